// The work of `dravin convert` on one block of input lines: each line's
// first two columns converted, the rest kept.  It only reads the grid, so
// blocks can be converted on several threads at once.
#ifndef DRAVIN_TOOL_POINT_CONVERSION_H
#define DRAVIN_TOOL_POINT_CONVERSION_H

#include <cstdint>
#include <string_view>
#include <vector>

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
};

// Converts the whole lines of input (each ending in '\n', the last perhaps
// not), the first of them line number firstLine, into result (emptied
// first).  Comment lines (first non-blank character '#') and blank lines
// pass through unchanged.
void convertBlock(const ConvertSettings &settings, std::string_view input, std::uint64_t firstLine,
                  BlockResult *result);

}  // namespace tool

#endif
