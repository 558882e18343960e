/*
 * Converts between text and doubles with the charconv functions, so the decimal mark is a point
 * whatever the locale.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace tool {

// The whole text must be one finite number: "1.5x", "inf" and "" fail and leave *value alone.
bool parseNumber(std::string_view text, double *value)
{
    const char *first = text.data();
    const char *last = first + text.size();
    // from_chars takes no leading '+'; users' files may carry one.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Negative decimals asks for the shortest text that reads back as the same double. No terminating
// null is written.
char *formatNumber(char *out, double v, int decimals)
{
    char *const end = out + kNumberRoom;
    const std::to_chars_result r =
        decimals < 0 ? std::to_chars(out, end, v)
                     : std::to_chars(out, end, v, std::chars_format::fixed, decimals);
    return r.ptr;
}

}  // namespace tool
