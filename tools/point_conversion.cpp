#include "point_conversion.h"

#include <cstring>

#include "number_text.h"

namespace tool {
namespace {

// The token starting at p (no blank there), up to the next blank or end.
inline const char *tokenEnd(const char *p, const char *end)
{
    while (p < end && !isBlank(*p))
        ++p;
    return p;
}

// The same, ending at the separator too.
inline const char *fieldEnd(const char *p, const char *end, char separator)
{
    while (p < end && *p != separator && !isBlank(*p))
        ++p;
    return p;
}

// How comma-separated columns are written: the separator, the decimal mark.
struct Csv {
    char separator = ',';
    bool decimalComma = false;
};

inline const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

inline bool commaIn(const char *p, const char *end)
{
    return std::memchr(p, ',', static_cast<std::size_t>(end - p)) != nullptr;
}

bool hasDigit(const char *p, const char *end)
{
    for (; p < end; ++p)
        if (*p >= '0' && *p <= '9')
            return true;
    return false;
}

// Reads the column begin..end into *v; null, or why not.
const char *readColumn(const char *begin, const char *end, bool isX, bool commas, const Csv &csv, double *v)
{
    // A decimal comma read as the point it stands for.
    char plain[64];
    std::string_view text(begin, static_cast<std::size_t>(end - begin));
    if (csv.decimalComma && text.size() < sizeof plain) {
        for (std::size_t i = 0; i < text.size(); ++i)
            plain[i] = text[i] == ',' ? '.' : text[i] == '.' ? ',' : text[i];
        text = std::string_view(plain, text.size());
    }
    switch (readNumber(text, v)) {
    case NumberRead::ok:
        return nullptr;
    case NumberRead::outOfRange:
        return isX ? "x is out of range" : "y is out of range";
    case NumberRead::notNumber:
        break;
    }
    // Blank-separated columns with commas in them: a comma-separated file
    // read as blank-separated.
    if (!commas && commaIn(begin, end))
        return isX ? "x is not a number (columns separated by commas? try --csv)"
                   : "y is not a number (columns separated by commas? try --csv)";
    return isX ? "x is not a number" : "y is not a number";
}

// The x and y columns of a line, found and read.
struct Columns {
    const char *xBegin = nullptr, *xEnd = nullptr, *yBegin = nullptr, *yEnd = nullptr;
    double x = 0, y = 0;
    const char *failure = nullptr;
    bool header = false;  // no number where x and y go
};

// Column k of a blank-separated line: its token, or false when the line
// has fewer columns.
bool blankColumn(const char *p, const char *end, int k, const char **begin, const char **tokenEnd_)
{
    p = skipBlanks(p, end);
    for (int i = 0; p < end; ++i) {
        const char *e = tokenEnd(p, end);
        if (i == k) {
            *begin = p;
            *tokenEnd_ = e;
            return true;
        }
        p = skipBlanks(e, end);
    }
    return false;
}

// Column k of a comma-separated line: the number's token inside the field,
// blanks around it allowed.  Null and the bounds, or why not.
const char *commaColumn(const char *p, const char *end, int k, bool isX, const Csv &csv, const char **begin,
                        const char **e)
{
    const char sep = csv.separator;
    for (int i = 0; i < k; ++i) {
        // A quoted field may hold the separator.
        const char *q = skipBlanks(p, end);
        if (q < end && *q == '"') {
            const void *close = std::memchr(q + 1, '"', static_cast<std::size_t>(end - q - 1));
            if (close == nullptr)
                return "too few columns";
            p = static_cast<const char *>(close) + 1;
        }
        const char *comma = static_cast<const char *>(std::memchr(p, sep, static_cast<std::size_t>(end - p)));
        if (comma == nullptr)
            return "too few columns";
        p = comma + 1;
    }
    *begin = skipBlanks(p, end);
    // A quoted number: the quotes stay, the number inside them is read.
    const bool quoted = *begin < end && **begin == '"';
    if (quoted) {
        const void *close = std::memchr(*begin + 1, '"', static_cast<std::size_t>(end - *begin - 1));
        if (close == nullptr)
            return isX ? "x's quote is not closed" : "y's quote is not closed";
        ++*begin;
        *e = static_cast<const char *>(close);
    } else {
        *e = fieldEnd(*begin, end, sep);
    }
    const char *after = skipBlanks(quoted ? *e + 1 : *e, end);
    if (after != end && *after != sep)
        return sep == ';' ? (isX ? "no ';' after x" : "no ';' after y") : (isX ? "no comma after x" : "no comma after y");
    if (*begin == *e)
        return "too few columns";
    return nullptr;
}

Columns findColumns(const ConvertSettings &s, bool commas, const Csv &csv, const char *line, const char *end)
{
    Columns c;
    const char *why[2] = {nullptr, nullptr};
    const char **b[2] = {&c.xBegin, &c.yBegin}, **e[2] = {&c.xEnd, &c.yEnd};
    const int column[2] = {s.xColumn, s.yColumn};
    for (int i = 0; i < 2; ++i) {
        if (commas)
            why[i] = commaColumn(line, end, column[i], i == 0, csv, b[i], e[i]);
        else if (!blankColumn(line, end, column[i], b[i], e[i]))
            why[i] = commaIn(line, end) ? "too few columns (columns separated by commas? try --csv)"
                                        : "too few columns";
    }
    double v;
    const bool xNumber = why[0] == nullptr && readNumber({c.xBegin, static_cast<std::size_t>(c.xEnd - c.xBegin)},
                                                         &v) != NumberRead::notNumber;
    const bool yNumber = why[1] == nullptr && readNumber({c.yBegin, static_cast<std::size_t>(c.yEnd - c.yBegin)},
                                                         &v) != NumberRead::notNumber;
    // A header names the columns: both there, no digit in either.
    c.header = why[0] == nullptr && why[1] == nullptr && !xNumber && !yNumber && !hasDigit(c.xBegin, c.xEnd) &&
               !hasDigit(c.yBegin, c.yEnd);
    c.failure = why[0] != nullptr ? why[0] : why[1];
    if (c.failure == nullptr)
        c.failure = readColumn(c.xBegin, c.xEnd, true, commas, csv, &c.x);
    if (c.failure == nullptr)
        c.failure = readColumn(c.yBegin, c.yEnd, false, commas, csv, &c.y);
    return c;
}

// Calls f(begin, end, lineNumber, hasEnd) for each line of input.
template <typename F>
void forEachLine(char lineEnd, std::string_view input, std::uint64_t firstLine, F f)
{
    const char *p = input.data();
    const char *const end = p + input.size();
    for (std::uint64_t n = firstLine; p < end; ++n) {
        const char *found = static_cast<const char *>(std::memchr(p, lineEnd, static_cast<std::size_t>(end - p)));
        const char *lineEnd_ = found != nullptr ? found : end;
        if (!f(p, lineEnd_, n, found != nullptr))
            return;
        p = found != nullptr ? found + 1 : end;
    }
}

bool isCommentOrBlank(const char *p, const char *end)
{
    const char *first = skipBlanks(p, end);
    return first == end || *first == '#';
}

// Reads one line into an entry, its point (if any) appended to the arrays.
void readLine(const ConvertSettings &s, bool commas, const Csv &csv, bool headerAllowed, const char *p,
              const char *end, bool ended, BlockResult *r, bool *headerSeen)
{
    LineEntry e = {p, end, ended, nullptr, nullptr, nullptr, nullptr, nullptr, true, -1};
    if (isCommentOrBlank(p, end)) {
        r->entries.push_back(e);
        return;
    }
    const bool firstContent = headerAllowed && !*headerSeen;
    *headerSeen = true;
    Columns c;
    bool found = false;
    // The common line, two plain decimals and blanks, read in one pass.
    if (!commas && s.xColumn == 0 && s.yColumn == 1) {
        const char *xBegin = skipBlanks(p, end);
        if (const char *xEnd = parseDecimalAt(xBegin, end, &c.x)) {
            const char *yBegin = skipBlanks(xEnd, end);
            if (yBegin != end)
                if (const char *yEnd = parseDecimalAt(yBegin, end, &c.y)) {
                    c.xBegin = xBegin;
                    c.xEnd = xEnd;
                    c.yBegin = yBegin;
                    c.yEnd = yEnd;
                    found = true;
                }
        }
    }
    if (!found)
        c = findColumns(s, commas, csv, p, end);
    if (c.failure != nullptr) {
        // A file's first line with no number where x and y go: a header.
        if (!(firstContent && c.header))
            e.failure = c.failure;
        r->entries.push_back(e);
        return;
    }
    e.xFirst = c.xBegin < c.yBegin;
    e.firstBegin = e.xFirst ? c.xBegin : c.yBegin;
    e.firstEnd = e.xFirst ? c.xEnd : c.yEnd;
    e.secondBegin = e.xFirst ? c.yBegin : c.xBegin;
    e.secondEnd = e.xFirst ? c.yEnd : c.xEnd;
    e.point = static_cast<std::int64_t>(r->x.size());
    r->x.push_back(c.x);
    r->y.push_back(c.y);
    r->entries.push_back(e);
}

void appendSpan(OutputBuffer *out, const char *begin, const char *end)
{
    out->append(begin, static_cast<std::size_t>(end - begin));
}

void putFailed(const ConvertSettings &s, const LineEntry &e, std::uint64_t n, const char *why, BlockResult *r)
{
    // In place of the converted line: the marker, then the line as read.
    r->out.append(s.marker.data(), s.marker.size());
    r->out.append(" ", 1);
    appendSpan(&r->out, e.begin, e.end);
    r->failures.push_back(LineFailure{n, why});
}

// The line with its two columns replaced by the converted numbers.
// A number written with a decimal comma, where the line has them.
char *putNumber(char *q, double v, int decimals, bool decimalComma)
{
    char *end = formatNumber(q, v, decimals);
    if (decimalComma)
        for (char *c = q; c < end; ++c)
            if (*c == '.')
                *c = ',';
    return end;
}

void putPoint(const ConvertSettings &s, const LineEntry &e, double x, double y, bool decimalComma, BlockResult *r)
{
    const std::size_t before = static_cast<std::size_t>(e.firstBegin - e.begin);
    const std::size_t between = static_cast<std::size_t>(e.secondBegin - e.firstEnd);
    const std::size_t after = static_cast<std::size_t>(e.end - e.secondEnd);
    char *q = r->out.reserve(before + between + after + 2 * kNumberRoom);
    std::memcpy(q, e.begin, before);
    q = putNumber(q + before, e.xFirst ? x : y, s.decimals, decimalComma);
    std::memcpy(q, e.firstEnd, between);
    q = putNumber(q + between, e.xFirst ? y : x, s.decimals, decimalComma);
    std::memcpy(q, e.secondEnd, after);
    r->out.advanceTo(q + after);
}

}  // namespace

void convertBlock(const ConvertSettings &settings, LineFormat format, std::string_view input,
                  std::uint64_t firstLine, BlockResult *result)
{
    BlockResult &r = *result;
    r.out.used = 0;
    r.failures.clear();
    r.lines = 0;
    r.points = 0;
    r.outside = 0;
    r.firstOutside = 0;
    r.entries.clear();
    r.x.clear();
    r.y.clear();
    const bool headerAllowed = firstLine == 1 && settings.skipLines == 0;
    bool headerSeen = false;
    forEachLine(format.lineEnd, input, firstLine, [&](const char *p, const char *end, std::uint64_t n, bool ended) {
        if (n <= settings.skipLines)
            r.entries.push_back(LineEntry{p, end, ended, nullptr, nullptr, nullptr, nullptr, nullptr, true, -1});
        else
            readLine(settings, format.commas, Csv{format.separator, format.decimalComma}, headerAllowed, p, end,
                     ended, &r, &headerSeen);
        return true;
    });

    // Every point of the block in one call.
    const std::size_t n = r.x.size();
    r.outX.resize(n);
    r.outY.resize(n);
    r.status.resize(n);
    if (n > 0)
        dravin_grid_convert(settings.grid, settings.direction, 0, n, r.x.data(), 8, r.y.data(), 8, r.outX.data(), 8,
                            r.outY.data(), 8, r.status.data(), 1, 1);

    std::uint64_t lineNumber = firstLine;
    for (const LineEntry &e : r.entries) {
        const std::uint64_t line = lineNumber++;
        ++r.lines;
        if (e.failure != nullptr) {
            putFailed(settings, e, line, e.failure, &r);
        } else if (e.point < 0) {
            appendSpan(&r.out, e.begin, e.end);
        } else {
            const std::size_t i = static_cast<std::size_t>(e.point);
            const signed char status = r.status[i];
            if (status == DRAVIN_POINT_NOT_CONVERGED) {
                putFailed(settings, e, line, dravin_point_status_text(status), &r);
            } else if (status == DRAVIN_POINT_OUTSIDE && settings.markOutside) {
                putFailed(settings, e, line, settings.outsideReason, &r);
            } else {
                ++r.points;
                if (status == DRAVIN_POINT_OUTSIDE && r.outside++ == 0) {
                    r.firstOutside = line;
                    r.firstOutsideX = r.x[i];
                    r.firstOutsideY = r.y[i];
                }
                putPoint(settings, e, r.outX[i], r.outY[i], format.commas && format.decimalComma, &r);
            }
        }
        if (e.ended)
            r.out.append(&format.lineEnd, 1);
    }
}

bool detectCommas(const ConvertSettings &settings, char lineEnd, std::string_view input,
                  std::uint64_t firstLine, bool *commas)
{
    bool decided = false;
    forEachLine(lineEnd, input, firstLine, [&](const char *p, const char *end, std::uint64_t n, bool) {
        if (n <= settings.skipLines || isCommentOrBlank(p, end))
            return true;
        if (findColumns(settings, true, Csv{}, p, end).failure == nullptr) {
            *commas = decided = true;
            return false;
        }
        if (findColumns(settings, false, Csv{}, p, end).failure == nullptr || !commaIn(p, end)) {
            *commas = false;
            decided = true;
            return false;
        }
        return true;  // neither, such as a header "lon,lat": the next line decides
    });
    return decided;
}

bool detectSeparator(const ConvertSettings &settings, char lineEnd, std::string_view input,
                     std::uint64_t firstLine, LineFormat *format)
{
    bool decided = false;
    forEachLine(lineEnd, input, firstLine, [&](const char *p, const char *end, std::uint64_t n, bool) {
        if (n <= settings.skipLines || isCommentOrBlank(p, end))
            return true;
        // ';' with decimal commas, ';' with points, then commas: the first
        // that reads the line's point.
        for (const Csv csv : {Csv{';', true}, Csv{';', false}, Csv{',', false}})
            if (std::memchr(p, csv.separator, static_cast<std::size_t>(end - p)) != nullptr &&
                findColumns(settings, true, csv, p, end).failure == nullptr) {
                format->separator = csv.separator;
                format->decimalComma = csv.decimalComma;
                decided = true;
                return false;
            }
        return !findColumns(settings, true, Csv{}, p, end).header;  // a header: the next line decides
    });
    return decided;
}

}  // namespace tool
