// Fixed-size fields of a binary grid file in either byte order, as the
// NTv2, NTv1 and CTable2 readers take them: integers, floats, doubles, and
// the 8-character names of NTv2's and NTv1's 16-byte records.
#ifndef DRAVIN_IMPORT_RECORD_FIELDS_H
#define DRAVIN_IMPORT_RECORD_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dravin::import {

class RecordFields {
public:
    RecordFields(const unsigned char *bytes, bool bigEndian) : p_(bytes), big_(bigEndian) {}

    std::uint32_t u32(std::size_t at) const
    {
        const unsigned char *b = p_ + at;
        return big_ ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                    : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) const
    {
        const std::uint32_t bits = u32(at);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double f64(std::size_t at) const
    {
        const std::uint64_t lo = u32(at + (big_ ? 4 : 0)), hi = u32(at + (big_ ? 0 : 4));
        const std::uint64_t bits = hi << 32 | lo;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The 8-character name of the record at, blanks and zeros at its end cut.
    std::string text(std::size_t at) const
    {
        std::size_t n = 8;
        while (n > 0 && (p_[at + n - 1] == ' ' || p_[at + n - 1] == '\0'))
            --n;
        return std::string(reinterpret_cast<const char *>(p_ + at), n);
    }
    bool named(std::size_t at, const char *name) const { return text(at) == name; }

private:
    const unsigned char *p_;
    bool big_;
};

}  // namespace dravin::import

#endif
