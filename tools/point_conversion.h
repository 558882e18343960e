// The work of `dravin convert` on one block of input lines: each line's
// first two columns converted, the rest kept.  It only reads the grid, so
// blocks can be converted on several threads at once.
#ifndef DRAVIN_TOOL_POINT_CONVERSION_H
#define DRAVIN_TOOL_POINT_CONVERSION_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "grid_tag.h"
#include "line_blocks.h"
#include "offset_grid.h"

namespace tool {

enum class Direction {
    toMas,         // getMas
    toGps,         // getGPS: one lookup at the Mas point
    toGpsExact,    // the iterative inverse
};

struct ConvertSettings {
    const dravin::OffsetGrid *grid = nullptr;  // the grid to convert on
    Direction direction = Direction::toMas;
    int decimals = -1;          // < 0: shortest text that reads back exactly
    std::string_view marker = "*";
    bool markOutside = false;   // treat points outside the grid as failures
    // With a defined area (an imported grid's tag), a GPS point outside it
    // counts as outside the grid too.
    bool hasDefinedArea = false;
    dravin::GridTag definedArea = {};
    std::uint64_t skipLines = 0;  // a file's first lines, passed through
};

// How one input file is written.
struct LineFormat {
    char lineEnd = '\n';
    bool commas = false;  // columns separated by commas, not blanks
};

// A line put out as marker + ' ' + the line itself.
struct LineFailure {
    std::uint64_t line;  // 1-based within its file
    const char *reason;
};

struct BlockResult {
    OutputBuffer out;
    std::vector<LineFailure> failures;
    std::uint64_t lines = 0;
    std::uint64_t points = 0;        // lines that held a point
    std::uint64_t outside = 0;       // of them outside the grid, passed through
    std::uint64_t firstOutside = 0;  // the first such line; 0: none
};

// Converts the whole lines of input (each ending in format.lineEnd, the
// last perhaps not), the first of them line number firstLine, into result
// (emptied first).  Comment lines (first non-blank character '#'), blank
// lines and the first settings.skipLines lines pass through unchanged.
void convertBlock(const ConvertSettings &settings, LineFormat format, std::string_view input,
                  std::uint64_t firstLine, BlockResult *result);

// Whether the first line with a point in input (its first line number
// firstLine) separates its columns with commas: true or false in *commas,
// or false returned when no line of input decides it.
bool detectCommas(const ConvertSettings &settings, char lineEnd, std::string_view input,
                  std::uint64_t firstLine, bool *commas);

}  // namespace tool

#endif
