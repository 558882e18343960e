// The reader of each source format, picked by the format its first bytes
// show, and the checks every source's subgrids pass whatever their format.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "earth_bounds.h"
#include "nadcon_reader.h"
#include "source_format.h"
#include "source_readers.h"
#include "subgrid_index.h"
#include "surface.h"

namespace dravin::import {

namespace {

using Reader = Outcome (*)(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

// Null means that no reader exists, which readSource turns into its unknown format answer. A new
// format needs a case here, or its files are refused the same way.
Reader readerOf(SourceFormat format)
{
    switch (format) {
    case SourceFormat::ntv2:
        return readNtv2;
    case SourceFormat::geotiff:
        return readGeoTiff;
    case SourceFormat::nadcon:
        return readNadcon;
    case SourceFormat::ntv1:
        return readNtv1;
    case SourceFormat::ctable2:
        return readCtable2;
    case SourceFormat::none:
        break;
    }
    return nullptr;
}

// The grid file keeps positions in millionths of a degree: a finer spacing
// has nodes no lattice of the file can hold apart.
constexpr double kFinestSpacing = 1e-6;
// Both limits are themselves allowed: a step of exactly 360 degrees passes.
constexpr double kWidestSpacing = 360.0;

std::string degreesText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// What every subgrid of a source needs: damaged with the first fault.
Outcome checkSubgrids(const SourceGrid &g)
{
    // The order matters: node counts are known to be at least 2 and steps to be in range before
    // the extent and the array sizes are worked out from them.
    for (const Subgrid &s : g.subgrids) {
        const std::string which = "subgrid " + s.name + ": ";
        if (s.columns < 2 || s.rows < 2)
            return Outcome(Status::damaged, which + "fewer than two nodes along an axis");
        for (const auto &[step, axis] : {std::pair{s.lonStep, "longitude"}, std::pair{s.latStep, "latitude"}}) {
            // Written as a negated comparison so that NaN fails as well; step < kFinestSpacing
            // would let it through. Zero and negative steps end here too.
            if (!(step >= kFinestSpacing))
                return Outcome(Status::damaged,
                               which + axis + " spacing " + degreesText(step) +
                                   " degrees is finer than the grid file's unit of a millionth of a degree: no lattice "
                                   "holds its nodes apart");
            // An infinite step passes the test above and is caught here.
            if (!(step <= kWidestSpacing))
                return Outcome(Status::damaged,
                               which + axis + " spacing " + degreesText(step) + " degrees is wider than the globe");
        }
        if (!(std::isfinite(s.west) && std::isfinite(s.south) && std::isfinite(s.east()) && std::isfinite(s.north())))
            return Outcome(Status::damaged, which + "extent not finite");
        // On the Earth, within the edge tolerance PROJ takes a point by.
        double lonTolerance, latTolerance;
        holdingTolerance(s, &lonTolerance, &latTolerance);
        if (std::string off = offTheEarth(s.west, s.south, s.east(), s.north(), lonTolerance, latTolerance);
            !off.empty())
            return Outcome(Status::damaged, which + off);
        // Widened before multiplying: 50000 by 50000 nodes is 2500000000, more than a 32-bit int
        // holds. Code that indexes the shifts by row times columns plus column relies on both
        // arrays having exactly this size.
        const std::size_t n = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
        if (s.latShift.size() != n || s.lonShift.size() != n)
            return Outcome(Status::damaged, which + "shifts missing");
    }
    return Outcome();
}

}  // namespace

// Nodes of a parent that lie under a child are counted as well as the child's. The product is
// taken in 64 bits, since two 32-bit counts can overflow their own type.
std::int64_t SourceGrid::nodes() const
{
    std::int64_t n = 0;
    for (const Subgrid &s : subgrids)
        n += std::int64_t{s.columns} * s.rows;
    return n;
}

// The larger of two allowances, so a caller's record limit can raise the bound but not lower it. A
// limit of 1000 records allows at least 24000 bytes; zero or less leaves only the bound from the
// source's size.
std::uint64_t mostDecodedBytes(std::uint64_t sourceBytes, const ReadLimits &limits)
{
    const std::uint64_t bySize = kMostDecodedPerSourceByte * sourceBytes + kDecodedFloorBytes;
    const std::uint64_t byRecords = limits.maxRecords > 0 ? 24 * static_cast<std::uint64_t>(limits.maxRecords) : 0;
    return bySize > byRecords ? bySize : byRecords;
}

ReadLimits readLimitsFor(const ImportOptions &options)
{
    ReadLimits limits;
    limits.maxRecords = options.maxRecords;
    return limits;
}

// The common last step for readSource and readNadconFiles. Format, size and index are set only
// once the subgrids have passed, and the index is built from them as they then stand, so subgrids
// changed later would leave it out of date.
Outcome finishSource(SourceGrid *g, const char *format, std::size_t size)
{
    if (g->subgrids.empty())
        return Outcome(Status::damaged, std::string(format) + ": no subgrid");
    if (Outcome why = checkSubgrids(*g); !why.ok()) {
        // With a format called F the text becomes "F subgrid A: extent not finite".
        why.text = std::string(format) + " " + why.text;
        return why;
    }
    g->format = format;
    g->sourceBytes = static_cast<std::int64_t>(size);
    g->index = buildSubgridIndex(*g);
    return Outcome();
}

// The reader fills a local grid that is moved to out only after finishSource accepts it, so a
// failure leaves the caller's grid untouched.
Outcome readSource(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    // A null buffer is treated as empty whatever size came with it, so it ends in the unknown
    // format answer.
    if (bytes == nullptr)
        size = 0;
    const SourceFormat format = sourceFormatOf(bytes, size);
    if (const Reader read = readerOf(format)) {
        SourceGrid g;
        Outcome o = read(bytes, size, &g, limits);
        if (o.ok())
            o = finishSource(&g, sourceFormatName(format), size);
        if (o.ok())
            *out = std::move(g);
        return o;
    }
    std::string names;
    // Three names A, B and C come out as "neither A, B nor C". The cast needs the formats numbered
    // from 0 to kSourceFormatCount - 1, with none outside that range.
    for (int k = 0; k < kSourceFormatCount; ++k)
        names += std::string(k == 0 ? "" : k + 1 == kSourceFormatCount ? " nor " : ", ") +
                 sourceFormatName(static_cast<SourceFormat>(k));
    return Outcome(Status::unknownFormat, "neither " + names + " (told by the first bytes)");
}

namespace {

// The size of an open regular file, or -1.
std::int64_t fileSize(std::FILE *f)
{
#if defined(_WIN32)
    struct _stat64 st;
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFREG) != 0 ? st.st_size : -1;
#else
    struct stat st;
    // Asks the open stream and not the path, so the size belongs to the file being read even if
    // the path is replaced meanwhile. Pipes and devices give -1.
    return ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
#endif
}

// The whole file at path, through one open; *error the system's reason.
Outcome readWhole(const std::string &path, std::vector<unsigned char> *bytes, int *error = nullptr)
{
    // *error gets errno when opening or reading fails and 0 on success, but is left alone when the
    // file is refused for its size. readNadconFiles tells the two kinds of failure apart by this.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (error != nullptr)
            *error = errno;
        return Outcome(Status::cannotRead, "cannot open " + path + ": " + std::strerror(errno));
    }
    // A regular file is read into room of its size, not into a buffer
    // grown by doubling, which would hold twice the file at its peak.
    const std::int64_t expected = fileSize(f);
    // An unknown size of -1 passes here; the loop below then holds the limit.
    if (expected > kMostSourceBytes) {
        std::fclose(f);
        return Outcome(Status::tooLarge, path + ": " + std::to_string(expected) +
                                             " bytes, more than a source may have (" +
                                             std::to_string(kMostSourceBytes) + ")");
    }
    // The comparison with SIZE_MAX keeps both the cast and the + 1 from wrapping where size_t has
    // 32 bits.
    if (expected > 0 && static_cast<std::uint64_t>(expected) < SIZE_MAX)
        bytes->reserve(static_cast<std::size_t>(expected) + 1);
    unsigned char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        // Tested before the block is added, so the vector never exceeds the limit, even for a pipe
        // or a file that grows while it is read.
        if (static_cast<std::int64_t>(bytes->size() + n) > kMostSourceBytes) {
            std::fclose(f);
            return Outcome(Status::tooLarge, path + ": more bytes than a source may have (" +
                                                 std::to_string(kMostSourceBytes) + ")");
        }
        bytes->insert(bytes->end(), block, block + n);
    }
    // errno is saved before fclose, which may change it.
    const int err = std::ferror(f) != 0 ? errno : 0;
    std::fclose(f);
    if (error != nullptr)
        *error = err;
    if (err != 0)
        return Outcome(Status::cannotRead, "cannot read " + path + ": " + std::strerror(err));
    return Outcome();
}

// Either file of a NADCON pair, whose bytes are read: the other is read
// by its name.
Outcome readNadconFiles(const std::string &path, std::vector<unsigned char> bytes, SourceGrid *out,
                        const ReadLimits &limits, std::int64_t *sourceBytes)
{
    std::string las, los;
    if (!nadconPair(path, &las, &los))
        return Outcome(Status::damaged, "a NADCON file, but named neither .las nor .los: its pair can't be found");
    std::vector<unsigned char> other;
    const bool isLas = path == las;
    // Must start at 0: readWhole doesn't write it for a file over the size limit, and a failure
    // with 0 here keeps its tooLarge status instead of becoming damaged.
    int err = 0;
    // A pair without its other file is a damaged source; one past the
    // size limit says so.
    if (const Outcome read = readWhole(isLas ? los : las, &other, &err); !read.ok())
        return err != 0 ? Outcome(Status::damaged, "its pair " + (isLas ? los : las) + ": " + std::strerror(err))
                        : Outcome(read.status, "its pair " + read.text);
    *sourceBytes = static_cast<std::int64_t>(bytes.size() + other.size());
    // References put the two files in latitude, longitude order without copying either.
    const std::vector<unsigned char> &lasBytes = isLas ? bytes : other, &losBytes = isLas ? other : bytes;
    std::string name = las.substr(0, las.size() - 4);
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    SourceGrid g;
    if (Outcome why =
            readNadconPair(lasBytes.data(), lasBytes.size(), losBytes.data(), losBytes.size(), name, &g, limits);
        !why.ok()) {
        // Only the reader's own faults get the prefix here, since finishSource puts the format's
        // name before its texts itself.
        why.text = "NADCON: " + why.text;
        return why;
    }
    // The size recorded is that of both files: 600 and 400 bytes give 1000.
    Outcome o = finishSource(&g, sourceFormatName(SourceFormat::nadcon), static_cast<std::size_t>(*sourceBytes));
    if (o.ok())
        *out = std::move(g);
    return o;
}

}  // namespace

// *sourceBytes is written as soon as the first file is read, so it is set even when its content is
// then refused; for a NADCON pair it grows to the sum once the second file is in. If the first
// read fails, it keeps the caller's value.
Outcome readSourcePath(const std::string &path, SourceGrid *out, const ReadLimits &limits,
                       std::int64_t *sourceBytes)
{
    std::int64_t ignored = 0;
    std::int64_t &size = sourceBytes != nullptr ? *sourceBytes : ignored;
    std::vector<unsigned char> whole;
    if (Outcome o = readWhole(path, &whole); !o.ok())
        return o;
    size = static_cast<std::int64_t>(whole.size());
    // NADCON is split off before readSource, which sees only bytes and could not find the second
    // file. The buffer is moved only in that branch, after the mark has been checked.
    Outcome o = hasFormatMark(SourceFormat::nadcon, whole.data(), whole.size())
                    ? readNadconFiles(path, std::move(whole), out, limits, &size)
                    : readSource(whole.data(), whole.size(), out, limits);
    // readWhole's own texts already name the path, which is why its failure returned earlier
    // without this prefix.
    if (!o.ok())
        o.text = path + ": " + o.text;
    return o;
}

}  // namespace dravin::import
