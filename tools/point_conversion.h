// The work of `dravin convert` on one block of input lines: each line's x
// and y columns read, converted through the grid API in one call, and
// written back in place, every other byte of the line kept.  It only reads
// the grid, so blocks can be converted on several threads at once.
#ifndef DRAVIN_TOOL_POINT_CONVERSION_H
#define DRAVIN_TOOL_POINT_CONVERSION_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "dravin_grid.h"
#include "line_blocks.h"

namespace tool {

struct ConvertSettings {
    const DravinGrid *grid = nullptr;  // the grid to convert on
    int direction = DRAVIN_TO_MAS;     // DRAVIN_TO_MAS, _TO_GPS, _TO_GPS_EXACT
    int decimals = -1;          // < 0: shortest text that reads back exactly
    std::string_view marker = "*";
    bool markOutside = false;   // treat points outside as failures
    const char *outsideReason = "outside the grid";
    std::uint64_t skipLines = 0;  // a file's first lines, passed through
    int xColumn = 0;            // the columns of x and y, from 0
    int yColumn = 1;
};

// How one input file is written.
struct LineFormat {
    char lineEnd = '\n';
    bool commas = false;  // columns separated by commas, not blanks
    // With commas: the separator (',' or ';', as spreadsheets write it
    // where the decimal mark is a comma) and the decimal mark the numbers
    // are read and written with.
    char separator = ',';
    bool decimalComma = false;
};

// A line put out as marker + ' ' + the line itself.
struct LineFailure {
    std::uint64_t line;  // 1-based within its file
    const char *reason;
};

// A line as read: what it is, and where its columns lie.
struct LineEntry {
    const char *begin, *end;  // the line's text, without its line end
    bool ended;               // a line end follows
    const char *failure;      // null unless the line failed
    // For a point: the two columns in the order they stand in the line,
    // and the index of its point in the block's arrays; -1 otherwise.
    const char *firstBegin, *firstEnd, *secondBegin, *secondEnd;
    bool xFirst;
    std::int64_t point;
};

struct BlockResult {
    OutputBuffer out;
    std::vector<LineFailure> failures;
    std::uint64_t lines = 0;
    std::uint64_t points = 0;        // lines that held a point
    std::uint64_t outside = 0;       // of them outside the grid, passed through
    std::uint64_t firstOutside = 0;  // the first such line; 0: none
    double firstOutsideX = 0, firstOutsideY = 0;  // and its point
    // Reused from block to block.
    std::vector<LineEntry> entries;
    std::vector<double> x, y, outX, outY;
    std::vector<signed char> status;
};

// Converts the whole lines of input (each ending in format.lineEnd, the
// last perhaps not), the first of them line number firstLine, into result
// (emptied first).  Comment lines (first non-blank character '#'), blank
// lines, the first settings.skipLines lines and a header pass through
// unchanged.  A header is a file's first line that is neither blank nor a
// comment and holds no number where x and y go; without -s it is looked
// for in the block that starts the file.
void convertBlock(const ConvertSettings &settings, LineFormat format, std::string_view input,
                  std::uint64_t firstLine, BlockResult *result);

// Whether the first line with a point in input (its first line number
// firstLine) separates its columns with commas: true or false in *commas,
// or false returned when no line of input decides it.
bool detectCommas(const ConvertSettings &settings, char lineEnd, std::string_view input,
                  std::uint64_t firstLine, bool *commas);

// With commas: the separator and decimal mark of input's first line with a
// point (';' where the line reads so, with decimal commas where its numbers
// have them), into *format; false when no line of input decides it.
bool detectSeparator(const ConvertSettings &settings, char lineEnd, std::string_view input,
                     std::uint64_t firstLine, LineFormat *format);

}  // namespace tool

#endif
