// Numbers as text: locale-independent parsing and shortest or fixed output,
// the tool's (a library of its own so that the benchmark measures the very
// code the tool runs).
#ifndef DRAVIN_NUMBER_TEXT_H
#define DRAVIN_NUMBER_TEXT_H

#include <string_view>

namespace tool {

// Room formatNumber needs at most: a fixed-notation double with up to
// kMaxDecimals decimals.
constexpr int kMaxDecimals = 17;
constexpr int kNumberRoom = 330;

// The characters that separate columns in a line of points and surround
// fields in a table: space, tab, CR, VT, FF.
constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Parses the whole of text as a finite double (an optional '+' or '-', then
// decimal digits with an optional fraction and exponent).  No locale.
bool parseNumber(std::string_view text, double *value);

enum class NumberRead {
    ok,
    notNumber,
    outOfRange,  // a number, but beyond the doubles (1e400) or below them (1e-400)
};
// parseNumber, saying why it failed.
NumberRead readNumber(std::string_view text, double *value);

// The quick case of parseNumber for a column in a line: reads a plain
// decimal ([+-]digits[.digits], up to 19 digits) at p and returns where it
// ends, at end or at a blank (isBlank); the value is
// parseNumber's.  Returns null where that doesn't apply, and the caller
// takes the column to parseNumber.
const char *parseDecimalAt(const char *p, const char *end, double *value);

// Writes v at out and returns the end: the shortest text that reads back to
// the same double when decimals < 0, else fixed with that many decimals.
char *formatNumber(char *out, double v, int decimals);

}  // namespace tool

#endif
