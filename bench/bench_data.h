// What the benchmarks run on, made at run time in a temporary folder: grid
// files of a given size, their NTv2 exports, and sets of points.
#ifndef DRAVIN_BENCH_DATA_H
#define DRAVIN_BENCH_DATA_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Point {
    double y, x;
};

struct GridLayout {
    const char *name;
    std::int32_t s, xMin, xMax, yMin, yMax;
};

// 10 x 10 degrees, S = 10: 10 000 samples, 320 kB of arrays, held in cache.
extern const GridLayout kCacheResident;
// 70 x 50 degrees, S = 40: 5.6 million samples, a 134 MB file and 179 MB of
// arrays, far beyond the caches.
extern const GridLayout kLarge;

// A folder of its own under TMPDIR (or /tmp), removed at exit.
const std::string &scratchDir();

// The grid file of layout, with the extra row the upper edges read, written
// on first use; and its NTv2 export (written through the library's loader
// and the NTv2 writer).  Both paths are absolute.
const std::string &gridFile(const GridLayout &layout);
const std::string &ntv2File(const GridLayout &layout);

// Records in the grid file of layout, and the bytes of its arrays once loaded.
std::int64_t recordCount(const GridLayout &layout);

// Points inside the grid's accepted range: uniform at random, or a track
// of steps of about 10 m that turns slowly and stays inside.
std::vector<Point> randomPoints(const GridLayout &layout, std::size_t count);
std::vector<Point> trackPoints(const GridLayout &layout, std::size_t count);

}  // namespace bench

#endif
