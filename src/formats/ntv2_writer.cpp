#include "ntv2_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace dravin {
namespace {

// The format's header records are 16 bytes: an 8-character name padded
// with blanks, then the value.
class Writer {
public:
    explicit Writer(std::vector<unsigned char> *out) : out_(out) {}

    void text(const char *s, std::size_t width)
    {
        const std::size_t n = std::strlen(s);
        for (std::size_t i = 0; i < width; ++i)
            out_->push_back(static_cast<unsigned char>(i < n ? s[i] : ' '));
    }
    void u32(std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out_->push_back(static_cast<unsigned char>(v >> shift));
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }

    void recordInt(const char *name, std::int32_t v)
    {
        text(name, 8);
        u32(static_cast<std::uint32_t>(v));
        u32(0);
    }
    void recordText(const char *name, const char *v)
    {
        text(name, 8);
        text(v, 8);
    }
    void recordDouble(const char *name, double v)
    {
        text(name, 8);
        f64(v);
    }

private:
    std::vector<unsigned char> *out_;
};

constexpr double kSecondsPerDegree = 3600.0;
// The reference ellipsoid's axes (metres), which the format records for
// both systems; the shift itself doesn't depend on them.
constexpr double kMajorAxis = 6378137.0;
constexpr double kMinorAxis = 6356752.314245;

}  // namespace

Outcome ntv2Bytes(const OffsetGrid &g, const ExportWindow &window, std::vector<unsigned char> *bytes)
{
    const ExportWindow all = latticeWindow(g);
    if (all.rows == 0)
        return Outcome(Status::badArgument, "no grid to write");
    ExportWindow e = all;
    if (window.rows > 0) {
        if (window.firstRow < 0 || window.firstColumn < 0 || window.columns < 2 || window.rows < 2 ||
            window.firstRow + window.rows > all.rows || window.firstColumn + window.columns > all.columns)
            return Outcome(Status::badArgument, "the window lies outside the grid's lattice");
        e = window;
    }
    std::vector<unsigned char> out;
    const long long row0 = e.firstRow, column0 = e.firstColumn;
    const std::string from = window.gps.empty() ? "GPS" : window.gps;
    const std::string to = window.mas.empty() ? "MAS" : window.mas;
    out.reserve(static_cast<std::size_t>(11 + 11 + 1) * 16 + static_cast<std::size_t>(e.rows * e.columns) * 16);
    Writer w(&out);

    w.recordInt("NUM_OREC", 11);
    w.recordInt("NUM_SREC", 11);
    w.recordInt("NUM_FILE", 1);
    w.recordText("GS_TYPE", "SECONDS");
    w.recordText("VERSION", "NTv2.0");
    w.recordText("SYSTEM_F", from.substr(0, 8).c_str());
    w.recordText("SYSTEM_T", to.substr(0, 8).c_str());
    w.recordDouble("MAJOR_F", kMajorAxis);
    w.recordDouble("MINOR_F", kMinorAxis);
    w.recordDouble("MAJOR_T", kMajorAxis);
    w.recordDouble("MINOR_T", kMinorAxis);

    // Extents in arc-seconds, longitudes positive west: the east edge is the
    // smaller number.
    const double step = kSecondsPerDegree / g.subdivisions;
    const double south = g.yMin * kSecondsPerDegree + static_cast<double>(row0) * step;
    const double west = -g.xMin * kSecondsPerDegree - static_cast<double>(column0) * step;
    w.recordText("SUB_NAME", "DRAVIN");
    w.recordText("PARENT", "NONE");
    w.recordText("CREATED", "");
    w.recordText("UPDATED", "");
    w.recordDouble("S_LAT", south);
    w.recordDouble("N_LAT", south + static_cast<double>(e.rows - 1) * step);
    w.recordDouble("E_LONG", west - static_cast<double>(e.columns - 1) * step);
    w.recordDouble("W_LONG", west);
    w.recordDouble("LAT_INC", step);
    w.recordDouble("LONG_INC", step);
    w.recordInt("GS_COUNT", static_cast<std::int32_t>(e.rows * e.columns));

    // Rows run south to north and, inside a row, east to west; each record is
    // the latitude and the longitude shift (positive west), then the two
    // accuracies.  Each node's shift is exportedOffset's (export_window.h).
    for (long long row = 0; row < e.rows; ++row)
        for (long long k = 0; k < e.columns; ++k) {
            const GeoPoint o = exportedOffset(g, e, e.columns - 1 - k, row);
            w.f32(static_cast<float>(o.y * kSecondsPerDegree));
            w.f32(static_cast<float>(-o.x * kSecondsPerDegree));
            w.f32(0.0f);
            w.f32(0.0f);
        }
    w.text("END", 8);
    w.u64(0);
    *bytes = std::move(out);
    return Outcome();
}

Outcome writeNtv2File(const OffsetGrid &g, const std::string &path, const ExportWindow &window)
{
    std::vector<unsigned char> bytes;
    if (Outcome made = ntv2Bytes(g, window, &bytes); !made.ok())
        return made;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return Outcome(Status::cannotWrite, path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        return Outcome(Status::cannotWrite, path + ": write failed");
    return Outcome();
}

}  // namespace dravin
