// What the package's script (src/dravin.js) reads and writes in the
// modules' memory: the places of the info array, the import's result
// record, the option bits.  abi_module.cpp prints these, with the codes of
// the public headers, as dist/abi.js, the module the script takes every
// such number from; the asserts hold what the script assumes of the
// types themselves.
#ifndef DRAVIN_JS_LAYOUT_H
#define DRAVIN_JS_LAYOUT_H

#include <cstddef>

// The script reads pointers and sizes as 32-bit words, codes as Int32,
// coordinates as Float64 and statuses as bytes.
static_assert(sizeof(void *) == 4 && sizeof(std::size_t) == 4, "a 32-bit module");
static_assert(sizeof(int) == 4 && sizeof(double) == 8 && sizeof(signed char) == 1);

namespace js {

// The places of dravin_js_info()'s array of doubles.
enum InfoSlot {
    kSubdivisions,
    kRecordCount,
    kXMin,
    kXMax,
    kYMin,
    kYMax,
    kXFirst,
    kXLast,
    kYFirst,
    kYLast,
    kWest,
    kSouth,
    kEast,
    kNorth,
    kTolerance,
    kFromSource,
    kWrapsLongitude,
    kGpsIsSourceTarget,
    kGpsEpsg,
    kMasEpsg,
    kInfoSlots
};

constexpr int kNameBytes = 32;  // each system's name, NUL-terminated

// What dravin_js_import() hands back.
constexpr int kMessageBytes = 1024;
struct ImportResult {
    void *grid;              // the grid's bytes, for dravin_import_free()
    std::size_t grid_size;
    char message[kMessageBytes];
};

// Which options the script gives; the others keep the library's defaults.
enum GivenOption {
    kGivenSubdivisions = 1,
    kGivenMarginCells = 2,
    kGivenFill = 4,
    kGivenGps = 8,
    kGivenMaxRecords = 16,
    kGivenMaxErrorMetres = 32,
};

// A GeoTIFF's images as the script's JavaScript reader decodes them
// (geotiff_call.cpp): how each tag's values come, and what
// dravin_js_import_tiff() returns while it wants pixels.
enum TagKind {
    kTagNumber = 0,   // one number
    kTagDoubles = 1,  // Float64Array: TIFF's DOUBLE
    kTagShorts = 2,   // Uint16Array: TIFF's SHORT
    kTagText = 3,     // a string: TIFF's ASCII, as UTF-8 bytes
    kTagOther = 4,    // any other array, as doubles
};
constexpr int kPixelsWanted = 100;

}  // namespace js

#endif
