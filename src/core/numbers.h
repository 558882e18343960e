// The tolerances and limits of the conversions, in one place: the exact
// inverse's, the defined area's edge, and how the grid API splits a call
// across threads.  docs/numbers.md tables them; each is referred to by name
// elsewhere, never restated.
#ifndef DRAVIN_NUMBERS_H
#define DRAVIN_NUMBERS_H

#include <cstddef>

namespace dravin {

// The exact inverse (exact_inverse.h): the steps it takes at most; the
// residual below which it stops at once; and the resolution it settles
// for.  Where the grid's surface steps across a lattice line (by up to a
// few 1e-9 degrees where 10^6 / S is no whole number and the latitudes are
// large: float32 positions there are 3.8 grid units apart), a Mas point
// can fall between the images of the two sides, and the iteration cycles
// across the line without getting below the tolerance.  It then settles
// for the best point found when its residual is below the resolution
// (1e-9 degrees, 0.1 mm), or when the cycle's points lie within the cycle
// span (1e-8 degrees, 1 mm) of each other with their images on either side
// of the Mas point on each axis: the grid has a step there, and no point of
// it maps closer.
constexpr int kExactInverseMaxSteps = 20;
constexpr double kExactInverseTolerance = 1e-12;   // degrees, on each axis
// The resolution as a literal, so that the text of a point that does not
// converge (exact_inverse.cpp) states it from here.
#define DRAVIN_EXACT_INVERSE_RESOLUTION 1e-9
#define DRAVIN_NUMBER_TEXT(literal) DRAVIN_NUMBER_TEXT_OF(literal)
#define DRAVIN_NUMBER_TEXT_OF(literal) #literal
constexpr double kExactInverseResolution = DRAVIN_EXACT_INVERSE_RESOLUTION;  // degrees, on each axis
constexpr double kExactInverseCycleSpan = 1e-8;    // degrees, on each axis

// How far beyond an edge of an imported grid's source extent a point
// still counts as on it, degrees (defined_area.h): at least this, so that
// a coordinate written with seven decimals, as one on an edge such as
// 15 40' is (15.6666667), falls within it; and as far as the source's own
// reader takes a point (the tag's tolerance: PROJ's hundred-thousandth of
// the spacings, 2.67e-6 degrees on BETA2007).
constexpr double kEdgeTolerance = 1e-7;

namespace grid_api {

// Fewer points than this a part are not worth a thread.
constexpr std::size_t kPointsPerPartAtLeast = 16384;

// The most threads one call runs on.
constexpr int kMostParts = 256;

// A part's points go in about this many chunks, each of kSmallestChunk to
// kLargestChunk points, a multiple of kChunkMultiple, so that each kernel's
// blocks fall where they fall in one run.
constexpr std::size_t kChunksPerPart = 8;
constexpr std::size_t kSmallestChunk = 2048;
constexpr std::size_t kLargestChunk = 65536;
constexpr std::size_t kChunkMultiple = 64;

// Calls of fewer points than this go to threads kept between calls; the
// start of a thread would cost them a good part of their time.  Larger
// calls start threads of their own.
constexpr std::size_t kPooledBelow = 1000000;

// A kept thread ends after this many idle seconds.
constexpr int kIdleSeconds = 2;

}  // namespace grid_api

}  // namespace dravin

#endif
