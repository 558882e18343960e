#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tool {
namespace {

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of a coordinate file, digits with perhaps a point and
// more digits, without a library call: when the digits make an integer w
// below 2^53 and there are k <= 22 of them after the point, w and 10^k are
// both exact doubles, so the one correctly rounded division w / 10^k is the
// double nearest the decimal number, which is what from_chars gives.
// Returns false for anything else (exponents, many digits, words), which
// then goes to from_chars.
// Reads such a number at p and returns where it ends: at end or at the
// first character for which stop() holds; null for anything else.
template <typename Stop>
inline const char *shortDecimalAt(const char *p, const char *end, Stop stop, double *value)
{
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t w = 0;
    const char *const first = p;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
        w = w * 10 + static_cast<std::uint64_t>(*p - '0');
    int digits = static_cast<int>(p - first), decimals = 0;
    if (p != end && *p == '.') {
        const char *const fraction = ++p;
        for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
            w = w * 10 + static_cast<std::uint64_t>(*p - '0');
        decimals = static_cast<int>(p - fraction);
        digits += decimals;
    }
    // At most 19 digits keep w from overflowing; 2^53 and 22 decimals keep
    // both operands exact.
    if ((p != end && !stop(*p)) || digits == 0 || digits > 19 || w >= (std::uint64_t{1} << 53) ||
        decimals > 22)
        return nullptr;
    const double v = static_cast<double>(w) / kExactPowersOfTen[decimals];
    *value = negative ? -v : v;
    return p;
}

bool parseShortDecimal(const char *p, const char *end, double *value)
{
    return shortDecimalAt(p, end, [](char) { return false; }, value) == end;
}

// Fixed notation with decimals <= 9 digits for |v| < 2^31, without a
// library call, exactly as to_chars writes it: v is m * 2^e (m an integer
// below 2^53), so v * 10^d is m * 5^d * 2^(e + d), with m * 5^d below 2^74:
// an exact 128-bit integer, shifted, then rounded to nearest with ties to
// even, which is the rounding to_chars applies to the exact binary value.
// Returns null where it doesn't apply.
char *formatSmallFixed(char *out, double v, int decimals)
{
#if defined(__SIZEOF_INT128__)
    if (decimals < 0 || decimals > 9 || !(std::fabs(v) < 2147483648.0))
        return nullptr;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = (field == 0 ? 1 : field) - 1075;

    static constexpr std::uint64_t kFives[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};
    static constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                              1000000000};
    const std::uint64_t five = kFives[decimals], ten = kTens[decimals];
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * five;
    const int shift = e + decimals;
    std::uint64_t n;  // |v| * 10^decimals, rounded
    if (shift >= 0) {
        n = static_cast<std::uint64_t>(product << shift);  // below 2^31 * 10^9 < 2^61
    } else if (shift < -100) {
        n = 0;  // product < 2^74 is less than half of 2^-shift
    } else {
        const int k = -shift;
        const unsigned __int128 one = 1;
        const unsigned __int128 rest = product & ((one << k) - 1);
        const unsigned __int128 half = one << (k - 1);
        n = static_cast<std::uint64_t>(product >> k);
        if (rest > half || (rest == half && (n & 1) != 0))
            ++n;
    }

    if (bits >> 63)
        *out++ = '-';
    out = std::to_chars(out, out + 24, n / ten).ptr;
    if (decimals > 0) {
        *out++ = '.';
        // The fraction's digits, two at a time from the right.
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        std::uint32_t f = static_cast<std::uint32_t>(n % ten);
        int i = decimals;
        for (; i >= 2; i -= 2) {
            std::memcpy(out + i - 2, kPairs + 2 * (f % 100), 2);
            f /= 100;
        }
        if (i == 1)
            out[0] = static_cast<char>('0' + f);
        out += decimals;
    }
    return out;
#else
    (void)out;
    (void)v;
    (void)decimals;
    return nullptr;
#endif
}

}  // namespace

bool parseNumber(std::string_view text, double *value)
{
    return readNumber(text, value) == NumberRead::ok;
}

NumberRead readNumber(std::string_view text, double *value)
{
    const char *first = text.data();
    const char *last = first + text.size();
    if (parseShortDecimal(first, last, value))
        return NumberRead::ok;
    // from_chars takes no leading '+'; users' files may carry one.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return NumberRead::notNumber;
    if (ec == std::errc::result_out_of_range)
        return NumberRead::outOfRange;
    if (!std::isfinite(v))
        return NumberRead::notNumber;  // "inf", "nan"
    *value = v;
    return NumberRead::ok;
}

const char *parseDecimalAt(const char *p, const char *end, double *value)
{
    return shortDecimalAt(p, end, isBlank, value);
}

char *formatNumber(char *out, double v, int decimals)
{
    if (char *end = formatSmallFixed(out, v, decimals))
        return end;
    char *const end = out + kNumberRoom;
    const std::to_chars_result r =
        decimals < 0 ? std::to_chars(out, end, v)
                     : std::to_chars(out, end, v, std::chars_format::fixed, decimals);
    return r.ptr;
}

}  // namespace tool
