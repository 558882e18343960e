// A double's bits as an integer and back, for tables that must hold
// results to the bit.
#ifndef DRAVIN_TEST_DOUBLE_BITS_H
#define DRAVIN_TEST_DOUBLE_BITS_H

#include <cstdint>
#include <cstring>

inline std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline double fromBits(std::uint64_t u)
{
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

#endif
