#include "ntv2_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cmath>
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

// The file's overview records, for count subgrids; the systems GPS and
// MAS where they are not named.
void overview(Writer &w, int count, const std::string &gps, const std::string &mas)
{
    const std::string from = gps.empty() ? "GPS" : gps, to = mas.empty() ? "MAS" : mas;
    w.recordInt("NUM_OREC", 11);
    w.recordInt("NUM_SREC", 11);
    w.recordInt("NUM_FILE", count);
    w.recordText("GS_TYPE", "SECONDS");
    w.recordText("VERSION", "NTv2.0");
    w.recordText("SYSTEM_F", from.substr(0, 8).c_str());
    w.recordText("SYSTEM_T", to.substr(0, 8).c_str());
    w.recordDouble("MAJOR_F", kMajorAxis);
    w.recordDouble("MINOR_F", kMinorAxis);
    w.recordDouble("MAJOR_T", kMajorAxis);
    w.recordDouble("MINOR_T", kMinorAxis);
}

// A subgrid's records, its extent in arc-seconds with longitudes positive
// west (the east edge is the smaller number), then its nodes: rows south
// to north and, inside a row, east to west, each the latitude and the
// longitude shift (positive west) and two zero accuracies.  offset(column
// from the west, row) is the node's shift in degrees, positive east.
template <class Offset>
void subgrid(Writer &w, const char *name, const char *parent, double south, double west, double latStep,
             double lonStep, long long rows, long long columns, const Offset &offset)
{
    w.recordText("SUB_NAME", name);
    w.recordText("PARENT", parent);
    w.recordText("CREATED", "");
    w.recordText("UPDATED", "");
    w.recordDouble("S_LAT", south);
    w.recordDouble("N_LAT", south + static_cast<double>(rows - 1) * latStep);
    w.recordDouble("E_LONG", west - static_cast<double>(columns - 1) * lonStep);
    w.recordDouble("W_LONG", west);
    w.recordDouble("LAT_INC", latStep);
    w.recordDouble("LONG_INC", lonStep);
    w.recordInt("GS_COUNT", static_cast<std::int32_t>(rows * columns));
    for (long long row = 0; row < rows; ++row)
        for (long long k = 0; k < columns; ++k) {
            const GeoPoint o = offset(columns - 1 - k, row);
            w.f32(static_cast<float>(o.y * kSecondsPerDegree));
            w.f32(static_cast<float>(-o.x * kSecondsPerDegree));
            w.f32(0.0f);
            w.f32(0.0f);
        }
}

void end(Writer &w)
{
    w.text("END", 8);
    w.u64(0);
}

}  // namespace

Outcome ntv2SetBytes(const GridSet &set, const GridTag *systems, std::vector<unsigned char> *bytes)
{
    if (set.count == 0)
        return Outcome(Status::badArgument, "no grid set to write");
    std::vector<unsigned char> out;
    Writer w(&out);
    overview(w, set.count, systems != nullptr ? gpsSystem(*systems) : "",
             systems != nullptr ? masSystem(*systems) : "");
    for (std::int32_t k = 0; k < set.count; ++k) {
        const SetMember &m = set.members[k];
        const SetEntry &e = m.entry;
        const char *parent = e.parent >= 0 ? set.members[e.parent].entry.name : "NONE";
        subgrid(w, e.name, parent, e.south * kSecondsPerDegree, -e.west * kSecondsPerDegree,
                e.latStep * kSecondsPerDegree, e.lonStep * kSecondsPerDegree, memberRows(m), memberColumns(m),
                [&m](long long i, long long j) { return memberNodeOffset(m, i, j); });
    }
    end(w);
    *bytes = std::move(out);
    return Outcome();
}


Outcome ntv2Bytes(const OffsetGrid &g, const ExportWindow &window, std::vector<unsigned char> *bytes)
{
    ExportWindow e;
    if (Outcome fits = windowToWrite(g, window, &e); !fits.ok())
        return fits;
    std::vector<unsigned char> out;
    const long long row0 = e.firstRow, column0 = e.firstColumn;
    out.reserve(static_cast<std::size_t>(11 + 11 + 1) * 16 + static_cast<std::size_t>(e.rows * e.columns) * 16);
    Writer w(&out);
    overview(w, 1, window.gps, window.mas);
    // Each node's shift is exportedOffset's (export_window.h).
    const double step = kSecondsPerDegree / g.subdivisions;
    subgrid(w, "DRAVIN", "NONE", g.yMin * kSecondsPerDegree + static_cast<double>(row0) * step,
            -g.xMin * kSecondsPerDegree - static_cast<double>(column0) * step, step, step, e.rows, e.columns,
            [&](long long column, long long row) { return exportedOffset(g, e, column, row); });
    end(w);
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
