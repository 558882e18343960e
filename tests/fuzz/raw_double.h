// The fuzz inputs' raw doubles: 8 bytes, least significant first, on every
// host, so that the committed corpus means the same points everywhere.
#ifndef DRAVIN_FUZZ_RAW_DOUBLE_H
#define DRAVIN_FUZZ_RAW_DOUBLE_H

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

inline double rawDouble(const std::uint8_t *p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void appendRawDouble(std::string &out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

}  // namespace fuzz

#endif
