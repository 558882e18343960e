#include "point_conversion.h"

#include <cstring>

#include "dravin.h"
#include "exact_inverse.h"
#include "grid_range.h"
#include "interpolation.h"
#include "number_text.h"

namespace tool {
namespace {

// Whether a GPS point is served: inside the grid, and inside its defined
// area where the grid carries one.
bool served(const ConvertSettings &settings, double y, double x)
{
    return dravin::insideGrid(*settings.grid, y, x) &&
           (!settings.hasDefinedArea || dravin::insideTagExtent(settings.definedArea, y, x));
}

struct Converted {
    GeoPoint point;
    const char *failure;  // null when the point converted
    bool outside;         // passed through: outside the grid
};

ALWAYS_INLINE Converted convertPoint(const ConvertSettings &settings, double x, double y)
{
    const dravin::OffsetGrid &grid = *settings.grid;
    GeoPoint p;
    bool inside;
    // A point that comes back unchanged is looked at again: outside the
    // grid, or inside where the offset is zero.  Without --outside and
    // without a defined area, a point that moved was inside.
    const bool quick = !settings.markOutside && !settings.hasDefinedArea;
    switch (settings.direction) {
    case Direction::toMas:
        p = dravin::addOffset(grid, y, x);
        inside = (quick && (p.x != x || p.y != y)) || served(settings, y, x);
        break;
    case Direction::toGps:
        p = dravin::subtractOffset(grid, y, x);
        // The Mas point must be on the grid, and the GPS point found in its
        // defined area where it has one.
        inside = (quick && (p.x != x || p.y != y)) ||
                 (dravin::insideGrid(grid, y, x) && (!settings.hasDefinedArea || served(settings, p.y, p.x)));
        break;
    case Direction::toGpsExact: {
        const dravin::ExactInverse r = dravin::exactInverse(grid, y, x);
        // No GPS point inside maps to this Mas point: it passes through as
        // a point outside the grid.
        if (r.outcome == dravin::InverseOutcome::outside || r.outcome == dravin::InverseOutcome::preimageOutside) {
            p = GeoPoint{x, y};
            inside = false;
            break;
        }
        if (!r.converged)
            return {r.gps, dravin::inverseOutcomeText(r.outcome), false};
        // The GPS point found is what getMas would have to take in.
        inside = served(settings, r.gps.y, r.gps.x);
        p = r.gps;
        break;
    }
    default:
        return {{x, y}, "unknown direction", false};
    }
    if (!inside && settings.markOutside)
        return {p, "outside the grid", false};
    return {p, nullptr, !inside};
}

// The token starting at p (no blank there), up to the next blank or end.
inline const char *tokenEnd(const char *p, const char *end)
{
    while (p < end && !isBlank(*p))
        ++p;
    return p;
}

// The same, ending at a comma too.
inline const char *fieldEnd(const char *p, const char *end)
{
    while (p < end && *p != ',' && !isBlank(*p))
        ++p;
    return p;
}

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

// Reads the column begin..end into *v; null, or why not.
const char *readColumn(const char *begin, const char *end, bool isX, double *v)
{
    switch (readNumber(std::string_view(begin, static_cast<std::size_t>(end - begin)), v)) {
    case NumberRead::ok:
        return nullptr;
    case NumberRead::outOfRange:
        return isX ? "x is out of range" : "y is out of range";
    case NumberRead::notNumber:
        break;
    }
    // Blank-separated columns with commas in them: a comma-separated file
    // read as blank-separated.
    if (commaIn(begin, end))
        return isX ? "x is not a number (columns separated by commas? try --csv)"
                   : "y is not a number (columns separated by commas? try --csv)";
    return isX ? "x is not a number" : "y is not a number";
}

// The two columns of a line, found and read.
struct Columns {
    const char *xBegin, *xEnd, *yBegin, *yEnd;
    double x, y;
    const char *failure;
};

// Reads both columns once found; the reason for the first that fails.
Columns readBoth(Columns c)
{
    c.failure = readColumn(c.xBegin, c.xEnd, true, &c.x);
    if (c.failure == nullptr)
        c.failure = readColumn(c.yBegin, c.yEnd, false, &c.y);
    return c;
}

// "x y rest"; convertLine reads plain decimals itself, this takes the rest.
Columns blankColumns(const char *xBegin, const char *end)
{
    Columns c{xBegin, tokenEnd(xBegin, end), nullptr, nullptr, 0, 0, nullptr};
    c.yBegin = skipBlanks(c.xEnd, end);
    if (c.yBegin == end) {
        c.failure = commaIn(xBegin, end) ? "too few columns (columns separated by commas? try --csv)"
                                         : "too few columns";
        return c;
    }
    c.yEnd = tokenEnd(c.yBegin, end);
    return readBoth(c);
}

// "x,y,rest": blanks around a column are allowed and kept out of it.
Columns commaColumns(const char *xBegin, const char *end)
{
    Columns c{xBegin, fieldEnd(xBegin, end), nullptr, nullptr, 0, 0, nullptr};
    const char *comma = skipBlanks(c.xEnd, end);
    if (comma == end || *comma != ',') {
        c.failure = comma == end ? "too few columns" : "no comma after x";
        return c;
    }
    c.yBegin = skipBlanks(comma + 1, end);
    c.yEnd = fieldEnd(c.yBegin, end);
    const char *after = skipBlanks(c.yEnd, end);
    if (after != end && *after != ',') {
        c.failure = "no comma after y";
        return c;
    }
    if (c.yBegin == c.yEnd) {
        c.failure = "too few columns";
        return c;
    }
    return readBoth(c);
}

// Converts the point read from a line and writes it with the rest of the
// line, yEnd to end.  Returns null, or the reason the line is put out
// marked.
inline const char *putPoint(const ConvertSettings &settings, bool commas, double x, double y, const char *yEnd,
                            const char *end, BlockResult *result, std::uint64_t lineNumber)
{
    const Converted p = convertPoint(settings, x, y);
    if (p.failure != nullptr)
        return p.failure;
    ++result->points;
    if (p.outside) {
        if (result->outside++ == 0)
            result->firstOutside = lineNumber;
    }
    const std::size_t rest = static_cast<std::size_t>(end - yEnd);
    char *q = result->out.reserve(2 * kNumberRoom + 1 + rest);
    q = formatNumber(q, p.point.x, settings.decimals);
    *q++ = commas ? ',' : ' ';
    q = formatNumber(q, p.point.y, settings.decimals);
    std::memcpy(q, yEnd, rest);
    result->out.advanceTo(q + rest);
    return nullptr;
}

// Converts one line without its line end.  Returns null, or the reason the
// line is put out marked.
const char *convertLine(const ConvertSettings &settings, bool commas, const char *line, const char *end,
                        BlockResult *result, std::uint64_t lineNumber)
{
    const char *xBegin = skipBlanks(line, end);
    if (xBegin == end || *xBegin == '#') {
        result->out.append(line, static_cast<std::size_t>(end - line));
        return nullptr;
    }
    // The common line, two plain decimals and blanks, read in one pass.
    if (!commas) {
        double x, y;
        if (const char *xEnd = parseDecimalAt(xBegin, end, &x)) {
            const char *yBegin = skipBlanks(xEnd, end);
            if (yBegin != end)
                if (const char *yEnd = parseDecimalAt(yBegin, end, &y))
                    return putPoint(settings, commas, x, y, yEnd, end, result, lineNumber);
        }
    }
    const Columns c = commas ? commaColumns(xBegin, end) : blankColumns(xBegin, end);
    if (c.failure != nullptr && lineNumber == settings.skipLines + 1 &&
        std::strcmp(c.failure, "x is not a number") == 0)
        return "x is not a number (a header line? -s 1 passes it through)";
    if (c.failure != nullptr)
        return c.failure;
    return putPoint(settings, commas, c.x, c.y, c.yEnd, end, result, lineNumber);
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

}  // namespace

void convertBlock(const ConvertSettings &settings, LineFormat format, std::string_view input,
                  std::uint64_t firstLine, BlockResult *result)
{
    result->out.used = 0;
    result->failures.clear();
    result->lines = 0;
    result->points = 0;
    result->outside = 0;
    result->firstOutside = 0;
    forEachLine(format.lineEnd, input, firstLine, [&](const char *p, const char *lineEnd, std::uint64_t n, bool ended) {
        if (n <= settings.skipLines) {
            result->out.append(p, static_cast<std::size_t>(lineEnd - p));
        } else if (const char *why = convertLine(settings, format.commas, p, lineEnd, result, n)) {
            // In place of the converted line: the marker, then the line as read.
            const std::size_t length = static_cast<std::size_t>(lineEnd - p);
            result->out.append(settings.marker.data(), settings.marker.size());
            result->out.append(" ", 1);
            result->out.append(p, length);
            result->failures.push_back(LineFailure{n, why});
        }
        if (ended)
            result->out.append(&format.lineEnd, 1);
        ++result->lines;
        return true;
    });
}

bool detectCommas(const ConvertSettings &settings, char lineEnd, std::string_view input,
                  std::uint64_t firstLine, bool *commas)
{
    bool decided = false;
    forEachLine(lineEnd, input, firstLine, [&](const char *p, const char *end, std::uint64_t n, bool) {
        const char *first = skipBlanks(p, end);
        if (n <= settings.skipLines || first == end || *first == '#')
            return true;
        const Columns byComma = commaColumns(first, end);
        if (byComma.failure == nullptr) {
            *commas = decided = true;
            return false;
        }
        const Columns byBlank = blankColumns(first, end);
        if (byBlank.failure == nullptr || !commaIn(first, end)) {
            *commas = false;
            decided = true;
            return false;
        }
        return true;  // neither, such as a header "lon,lat": the next line decides
    });
    return decided;
}

}  // namespace tool
