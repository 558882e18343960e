// The source formats the importer reads, told apart by their first bytes,
// and the checks every source's subgrids pass whatever their format.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "source_readers.h"
#include "subgrid_index.h"

namespace dravin::import {

const SourceReader kSourceReaders[] = {
    {"NTv2", isNtv2, readNtv2},
    {"GeoTIFF", isTiff, readGeoTiff},
};
const std::size_t kSourceReaderCount = sizeof kSourceReaders / sizeof kSourceReaders[0];

bool isNtv2(const unsigned char *bytes, std::size_t size)
{
    return size >= 8 && std::memcmp(bytes, "NUM_OREC", 8) == 0;
}

bool isTiff(const unsigned char *bytes, std::size_t size)
{
    return size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0) ||
                         (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43)));
}

namespace {

// The grid file keeps positions in millionths of a degree: a finer spacing
// has nodes no lattice of the file can hold apart.
constexpr double kFinestSpacing = 1e-6;
constexpr double kWidestSpacing = 360.0;

std::string checkSubgrids(const SourceGrid &g)
{
    for (const Subgrid &s : g.subgrids) {
        const std::string which = "subgrid " + s.name + ": ";
        if (s.columns < 2 || s.rows < 2)
            return which + "fewer than two nodes along an axis";
        for (const auto &[step, axis] : {std::pair{s.lonStep, "longitude"}, std::pair{s.latStep, "latitude"}}) {
            if (!(step >= kFinestSpacing))
                return which + axis + " spacing " + std::to_string(step) +
                       " degrees is finer than the grid file's unit of a millionth of a degree: no lattice "
                       "holds its nodes apart";
            if (!(step <= kWidestSpacing))
                return which + axis + " spacing " + std::to_string(step) + " degrees is wider than the globe";
        }
        if (!(std::isfinite(s.west) && std::isfinite(s.south) && std::isfinite(s.east()) && std::isfinite(s.north())))
            return which + "extent not finite";
        const std::size_t n = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
        if (s.latShift.size() != n || s.lonShift.size() != n)
            return which + "shifts missing";
    }
    return "";
}

}  // namespace

std::int64_t SourceGrid::nodes() const
{
    std::int64_t n = 0;
    for (const Subgrid &s : subgrids)
        n += std::int64_t{s.columns} * s.rows;
    return n;
}

Outcome readSource(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (bytes == nullptr)
        size = 0;
    for (std::size_t i = 0; i < kSourceReaderCount; ++i) {
        const SourceReader &r = kSourceReaders[i];
        if (!r.recognises(bytes, size))
            continue;
        SourceGrid g;
        Outcome o = r.read(bytes, size, &g, limits);
        if (!o.ok())
            return o;
        if (g.subgrids.empty())
            return Outcome(std::string(r.name) + ": no subgrid");
        if (std::string why = checkSubgrids(g); !why.empty())
            return Outcome(std::string(r.name) + " " + why);
        g.format = r.name;
        g.sourceBytes = static_cast<std::int64_t>(size);
        g.index = buildSubgridIndex(g);
        *out = std::move(g);
        return Outcome();
    }
    std::string names;
    for (std::size_t i = 0; i < kSourceReaderCount; ++i)
        names += std::string(i == 0 ? "" : i + 1 == kSourceReaderCount ? " nor " : ", ") + kSourceReaders[i].name;
    return Outcome(Status::unknownFormat, "neither " + names + " (told by the first bytes)");
}

std::string readSourceBytes(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    return readSource(bytes, size, out, limits).text;
}

std::string readSourceFile(const std::string &path, SourceGrid *out, const ReadLimits &limits)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return path + ": " + std::strerror(errno);
    std::vector<unsigned char> bytes;
    unsigned char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return path + ": read error";
    const std::string why = readSourceBytes(bytes.data(), bytes.size(), out, limits);
    return why.empty() ? why : path + ": " + why;
}

}  // namespace dravin::import
