#include "point_conversion.h"

#include <cstring>

#include "dravin.h"
#include "exact_inverse.h"
#include "grid_range.h"
#include "interpolation.h"
#include "number_text.h"

namespace tool {
namespace {

struct Converted {
    GeoPoint point;
    const char *failure;  // null when the point converted
};

Converted convertPoint(const ConvertSettings &settings, double x, double y)
{
    const dravin::OffsetGrid &grid = *settings.grid;
    switch (settings.direction) {
    case Direction::toMas:
        if (settings.markOutside && !dravin::insideGrid(grid, y, x))
            return {{x, y}, "outside the grid"};
        return {dravin::addOffset(grid, y, x), nullptr};
    case Direction::toGps:
        if (settings.markOutside && !dravin::insideGrid(grid, y, x))
            return {{x, y}, "outside the grid"};
        return {dravin::subtractOffset(grid, y, x), nullptr};
    case Direction::toGpsExact: {
        const dravin::ExactInverse r = dravin::exactInverse(grid, y, x);
        if (!r.converged)
            return {r.gps, "exact inverse did not converge"};
        // The GPS point found is what getMas would have to take in.
        if (settings.markOutside && !dravin::insideGrid(grid, r.gps.y, r.gps.x))
            return {r.gps, "outside the grid"};
        return {r.gps, nullptr};
    }
    }
    return {{x, y}, "unknown direction"};
}

// The token starting at p (no blank there), up to the next blank or end.
inline const char *tokenEnd(const char *p, const char *end)
{
    while (p < end && !isBlank(*p))
        ++p;
    return p;
}

inline const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// Converts one line without its newline.  Returns null, or the reason the
// line is put out marked.
const char *convertLine(const ConvertSettings &settings, const char *line, const char *end,
                        OutputBuffer *out)
{
    const char *xBegin = skipBlanks(line, end);
    if (xBegin == end || *xBegin == '#') {
        out->append(line, static_cast<std::size_t>(end - line));
        return nullptr;
    }
    // A plain decimal is read as the column is found; anything else is
    // found first, then read.
    double x, y;
    const char *xEnd = parseDecimalAt(xBegin, end, &x);
    const bool xRead = xEnd != nullptr;
    if (!xRead)
        xEnd = tokenEnd(xBegin, end);
    const char *yBegin = skipBlanks(xEnd, end);
    if (yBegin == end)
        return "too few columns";
    const char *yEnd = parseDecimalAt(yBegin, end, &y);
    const bool yRead = yEnd != nullptr;
    if (!yRead)
        yEnd = tokenEnd(yBegin, end);

    if (!xRead && !parseNumber(std::string_view(xBegin, static_cast<std::size_t>(xEnd - xBegin)), &x))
        return "x is not a number";
    if (!yRead && !parseNumber(std::string_view(yBegin, static_cast<std::size_t>(yEnd - yBegin)), &y))
        return "y is not a number";
    const Converted c = convertPoint(settings, x, y);
    if (c.failure != nullptr)
        return c.failure;

    const std::size_t rest = static_cast<std::size_t>(end - yEnd);
    char *p = out->reserve(2 * kNumberRoom + 1 + rest);
    p = formatNumber(p, c.point.x, settings.decimals);
    *p++ = ' ';
    p = formatNumber(p, c.point.y, settings.decimals);
    std::memcpy(p, yEnd, rest);
    out->advanceTo(p + rest);
    return nullptr;
}

}  // namespace

void convertBlock(const ConvertSettings &settings, std::string_view input, std::uint64_t firstLine,
                  BlockResult *result)
{
    result->out.used = 0;
    result->failures.clear();
    result->lines = 0;

    const char *p = input.data();
    const char *const end = p + input.size();
    std::uint64_t lineNumber = firstLine;
    while (p < end) {
        const char *newline = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char *lineEnd = newline != nullptr ? newline : end;
        if (const char *why = convertLine(settings, p, lineEnd, &result->out)) {
            // In place of the converted line: the marker, then the line as read.
            const std::size_t n = static_cast<std::size_t>(lineEnd - p);
            result->out.append(settings.marker.data(), settings.marker.size());
            result->out.append(" ", 1);
            result->out.append(p, n);
            result->failures.push_back(LineFailure{lineNumber, why});
        }
        if (newline != nullptr)
            result->out.append("\n", 1);
        ++result->lines;
        ++lineNumber;
        p = newline != nullptr ? newline + 1 : end;
    }
}

}  // namespace tool
