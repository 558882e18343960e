/*
 * Decodes the two offset samples of one image through libtiff and writes them into a subgrid as
 * shifts, rows from the south. The block sizes libtiff reports are checked first, then every strip
 * or tile against the file, and only after that is memory taken and pixel data read. Tiles, rows
 * of interleaved samples and rows of separate planes each have their own loop, but all hand their
 * samples to one helper that converts and places them. The first failed read or node without data
 * ends the work.
 */
#include "geotiff_pixels.h"

#include <string>
#include <vector>

namespace dravin::import {
namespace {

// Why a read failed, with libtiff's own reason when it gave one.
Outcome unreadable(const char *what, std::uint32_t which, tiff::TiffMemory *m)
{
    std::string text = std::string(what) + " " + std::to_string(which) + " unreadable";
    if (m->complaint.any())
        text += " (" + m->complaint.text + ")";
    return Outcome(Status::damaged, text);
}

// Every strip or tile of the image lies within the file, and decodes to no
// more than kMostExpansion times its stored bytes.
Outcome checkStriles(TIFF *tif, const tiff::TiffMemory &m, tmsize_t decodedBytes)
{
    // With separate planes libtiff counts the strips or tiles of all planes, so those of samples
    // not wanted are checked too.
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const char *what = TIFFIsTiled(tif) ? "tile" : "strip";
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = std::string(what) + " " + std::to_string(i);
        int err = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const std::uint64_t bytes = err == 0 ? TIFFGetStrileByteCountWithErr(tif, i, &err) : 0;
        if (err != 0)
            return Outcome(Status::damaged, name + ": no offset or byte count");
        // The offset is tested first so that the subtraction can't wrap: with 1000 bytes in the
        // file and an offset of 900, a block of 200 fails because 200 > 100.
        if (offset > m.size() || bytes > m.size() - offset)
            return Outcome(Status::damaged, name + " lies past the end of the file (" + std::to_string(offset) +
                                                " + " + std::to_string(bytes) + " bytes of " +
                                                std::to_string(m.size()) + ")");
        // The 64 bytes added leave room for very small blocks; uncompressed ones skip this test.
        if (compression != COMPRESSION_NONE && static_cast<std::uint64_t>(decodedBytes) > kMostExpansion * (bytes + 64))
            return Outcome(Status::damaged, name + " would decode " + std::to_string(decodedBytes) + " bytes from " +
                                                std::to_string(bytes) + ", more than " +
                                                std::to_string(kMostExpansion) + " times");
    }
    return Outcome();
}

}  // namespace

// tif must stand on the image's directory, with smp.lat and smp.lon below samplesPerPixel and
// rule.type matching the stored samples. On failure *s may be partly filled, so the caller must
// drop it.
Outcome readPixels(TIFF *tif, tiff::TiffMemory *m, std::uint32_t width, std::uint32_t length,
                   std::uint16_t samplesPerPixel, bool contig, bool bottomUp, const OffsetSamples &smp,
                   const SampleRule &rule, Subgrid *s)
{
    const std::size_t nodes = static_cast<std::size_t>(width) * length;
    const int wanted[2] = {smp.lat, smp.lon};
    std::vector<float> *into[2] = {&s->latShift, &s->lonShift};
    const std::size_t stepPerPixel = contig ? samplesPerPixel : 1;
    const std::size_t bytesPerSample = sampleBytes(rule.type);
    // The offset in the sample at p, at the image's row and column; false
    // where it holds no data.
    auto put = [&](int which, std::uint32_t row, std::uint32_t col, const unsigned char *p) {
        // In an image of 3 rows stored from the north, row 0 goes to row 2 of the shifts and row 2
        // to row 0.
        const std::size_t fromSouth = bottomUp ? row : length - 1 - row;
        return offsetValue(rule, which, p, &(*into[which])[fromSouth * width + col]);
    };

    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, tl = 0;
        if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl) != 1 ||
            tw == 0 || tl == 0)
            return Outcome(Status::damaged, "tile size missing");
        const tmsize_t bytes = TIFFTileSize(tif);
        // This keeps the sample addresses below inside the buffer: the last sample ends at byte tw
        // * tl * stepPerPixel * bytesPerSample at most.
        if (bytes <= 0 || static_cast<std::uint64_t>(bytes) < std::uint64_t{tw} * tl * stepPerPixel * bytesPerSample)
            return Outcome(Status::damaged, "tile size inconsistent");
        if (Outcome why = checkStriles(tif, *m, bytes); !why.ok())
            return why;
        s->latShift.assign(nodes, 0.0f);
        s->lonShift.assign(nodes, 0.0f);
        std::vector<unsigned char> tile(static_cast<std::size_t>(bytes));
        for (int which = 0; which < 2; ++which)
            for (std::uint32_t y = 0; y < length; y += tl)
                for (std::uint32_t x = 0; x < width; x += tw) {
                    // A separate plane is chosen here, in the read; an interleaved sample is
                    // chosen later, by its place within the pixel.
                    const std::uint16_t plane = contig ? 0 : static_cast<std::uint16_t>(wanted[which]);
                    // Cleared before each read, so that the reason unreadable() quotes belongs to
                    // this read and not to an earlier one.
                    m->complaint.clear();
                    if (TIFFReadTile(tif, tile.data(), x, y, 0, plane) < 0)
                        return unreadable("tile", TIFFComputeTile(tif, x, y, 0, plane), m);
                    // Tiles at the right and bottom edges decode to full size, so their padding is
                    // left out: at width 300 with tiles of 256, the second gives 44 columns.
                    for (std::uint32_t r = 0; r < tl && y + r < length; ++r)
                        for (std::uint32_t c = 0; c < tw && x + c < width; ++c) {
                            // Counted in samples, not bytes: with tw 256, 3 interleaved samples
                            // and sample 1 wanted, r 1 and c 2 give (256 + 2) * 3 + 1 = 775.
                            const std::size_t at = (static_cast<std::size_t>(r) * tw + c) * stepPerPixel +
                                                   (contig ? static_cast<std::size_t>(wanted[which]) : 0);
                            if (!put(which, y + r, x + c, tile.data() + at * bytesPerSample))
                                return noDataAt(y + r, x + c);
                        }
                }
        return Outcome();
    }
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) < std::uint64_t{width} * stepPerPixel * bytesPerSample)
        return Outcome(Status::damaged, "scanline size inconsistent");
    const tmsize_t stripBytes = TIFFStripSize(tif);
    if (stripBytes <= 0)
        return Outcome(Status::damaged, "strip size inconsistent");
    if (Outcome why = checkStriles(tif, *m, stripBytes); !why.ok())
        return why;
    s->latShift.assign(nodes, 0.0f);
    s->lonShift.assign(nodes, 0.0f);
    std::vector<unsigned char> line(static_cast<std::size_t>(lineBytes));
    if (contig) {
        for (std::uint32_t r = 0; r < length; ++r) {
            m->complaint.clear();
            if (TIFFReadScanline(tif, line.data(), r, 0) < 0)
                return unreadable("row", r, m);
            // Both offsets come from the one decoded row, so each row is read once.
            for (int which = 0; which < 2; ++which)
                for (std::uint32_t c = 0; c < width; ++c)
                    if (!put(which, r, c,
                             line.data() + (static_cast<std::size_t>(c) * samplesPerPixel + wanted[which]) *
                                               bytesPerSample))
                        return noDataAt(r, c);
        }
        return Outcome();
    }
    // Separate planes: each read front to back, as compressed strips need.
    for (int plane = 0; plane < samplesPerPixel; ++plane) {
        // Planes go in stored order, whichever offset comes first: with latitude in 2 and
        // longitude in 0, plane 0 fills lonShift, plane 1 is passed over and plane 2 fills
        // latShift.
        const int which = plane == smp.lat ? 0 : plane == smp.lon ? 1 : -1;
        if (which < 0)
            continue;
        for (std::uint32_t r = 0; r < length; ++r) {
            m->complaint.clear();
            if (TIFFReadScanline(tif, line.data(), r, static_cast<std::uint16_t>(plane)) < 0)
                return unreadable("row", r, m);
            for (std::uint32_t c = 0; c < width; ++c)
                if (!put(which, r, c, line.data() + static_cast<std::size_t>(c) * bytesPerSample))
                    return noDataAt(r, c);
        }
    }
    return Outcome();
}

}  // namespace dravin::import
