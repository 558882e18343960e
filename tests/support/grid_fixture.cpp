/*
 * Samples a field at evenly spaced points into a Grid and turns it into the bytes of a grid file,
 * which can then be written to disk. A 128-byte header comes first, then 24 bytes a record, all
 * through putU32, so the byte order doesn't depend on the host. Nothing checks the header against
 * the records, so a test can alter either before encoding.
 */
#include "grid_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace fixture {
namespace {

void putU32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void putU64(std::string &out, std::uint64_t v)
{
    putU32(out, static_cast<std::uint32_t>(v >> 32));
    putU32(out, static_cast<std::uint32_t>(v));
}

}  // namespace

void smoothField(double x, double y, double *dx, double *dy)
{
    *dx = 2.5e-4 + 1.0e-4 * std::sin(0.9 * x + 0.4 * y);
    *dy = -1.5e-4 + 0.8e-4 * std::cos(0.5 * x - 1.1 * y);
}

Grid makeGrid(std::int32_t s, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin,
              std::int32_t yMax, bool extraRow, const Field &field)
{
    Grid g;
    g.header.subdivisions = s;
    g.header.xMin = xMin;
    g.header.xMax = xMax;
    g.header.yMin = yMin;
    g.header.yMax = yMax;
    // With s = 4 and both axes 0 to 1, stride is 4 and count is 16, or 5 * 4 + 1 = 21 with
    // extraRow.
    const std::int64_t stride = std::int64_t{xMax - xMin} * s;
    const std::int64_t rows = std::int64_t{yMax - yMin} * s + (extraRow ? 1 : 0);
    const std::int64_t count = rows * stride + (extraRow ? 1 : 0);
    g.header.recordCount = count;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t row = i / stride, col = i % stride;
        // Whole degrees and fraction are added separately: with s = 4 and xMin = 0, column 6 gives
        // 1 + 2/4 = 1.5.
        const double x = xMin + static_cast<double>(col / s) + static_cast<double>(col % s) / s;
        const double y = yMin + static_cast<double>(row / s) + static_cast<double>(row % s) / s;
        Record r;
        r.x = static_cast<float>(x);
        r.y = static_cast<float>(y);
        double dx = 0, dy = 0;
        // Sampled at the rounded float position, the one the file stores, so the offset belongs to
        // exactly that point.
        field(r.x, r.y, &dx, &dy);
        r.shiftedX = static_cast<double>(r.x) + dx;
        r.shiftedY = static_cast<double>(r.y) + dy;
        g.records.push_back(r);
    }
    return g;
}

std::string encodeHeader(const Header &h, unsigned char headerFill)
{
    std::string out;
    putU32(out, static_cast<std::uint32_t>(h.subdivisions));
    putU64(out, static_cast<std::uint64_t>(h.recordCount));
    putU32(out, static_cast<std::uint32_t>(h.xMin));
    putU32(out, static_cast<std::uint32_t>(h.xMax));
    putU32(out, static_cast<std::uint32_t>(h.yMin));
    putU32(out, static_cast<std::uint32_t>(h.yMax));
    // The fields above take 28 bytes, so 100 bytes of fill follow.
    out.append(128 - out.size(), static_cast<char>(headerFill));
    return out;
}

std::string encodeRecord(const Record &r)
{
    std::string out;
    std::uint32_t u32;
    std::uint64_t u64;
    // Copies the bits rather than converting the value, so a NaN set by a test reaches the file.
    std::memcpy(&u32, &r.x, 4);
    putU32(out, u32);
    std::memcpy(&u32, &r.y, 4);
    putU32(out, u32);
    std::memcpy(&u64, &r.shiftedX, 8);
    putU64(out, u64);
    std::memcpy(&u64, &r.shiftedY, 8);
    putU64(out, u64);
    return out;
}

std::string encode(const Grid &g, unsigned char headerFill)
{
    std::string out = encodeHeader(g.header, headerFill);
    for (const Record &r : g.records)
        out += encodeRecord(r);
    return out;
}

std::string writeTempFile(const std::string &name, const std::string &bytes)
{
    const char *dir = std::getenv("TMPDIR");
    // The process id keeps concurrent test processes apart; within one process, reusing a name
    // overwrites the earlier file.
    const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/dravin-test-" +
                             std::to_string(::getpid()) + "-" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace fixture
