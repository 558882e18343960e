// The lookup against the plain model on points drawn at random, on grids
// whose stored positions are nudged off their lattice by a float32 step
// here and there: the lookup's integer forms of the arithmetic must give
// the model's bits everywhere, not only on the lines the other tests probe.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "interpolation.h"
#include "library_state.h"
#include "reference_model.h"

namespace {

using testing_state::sameBits;

class InterpolationAtRandom : public testing_state::EmptyGridTest {};

TEST_F(InterpolationAtRandom, random_points_match_the_model_to_the_bit)
{
    struct Layout {
        std::int32_t s, xMin, xMax, yMin, yMax;
        bool extraRow;
    };
    // Bounds above and below zero on each axis, S with and without an
    // exact K / S, and the large grid's S.
    const Layout layouts[] = {
        {40, 3, 5, 44, 46, true}, {7, -5, -2, 10, 12, false}, {10, 178, 180, -2, 1, true},
        {3, -1, 2, -60, -58, true}, {1, 0, 3, 0, 2, false},
    };
    std::mt19937_64 rng(7);
    for (const Layout &l : layouts) {
        SCOPED_TRACE("S=" + std::to_string(l.s) + " x " + std::to_string(l.xMin) + " y " + std::to_string(l.yMin));
        fixture::Grid file = fixture::makeGrid(l.s, l.xMin, l.xMax, l.yMin, l.yMax, l.extraRow);
        // Nudge positions past the first row (whose x starts the
        // subdivisions) by one float32 step either way.
        for (std::size_t i = static_cast<std::size_t>(l.s) * (l.xMax - l.xMin); i < file.records.size(); ++i)
            if (rng() % 4 == 0) {
                fixture::Record &r = file.records[i];
                r.x = std::nextafter(r.x, rng() % 2 ? 1e9f : -1e9f);
                r.y = std::nextafter(r.y, rng() % 2 ? 1e9f : -1e9f);
            }
        const reference::Grid m = testing_state::loadWithModel(file);
        const double last = m.starts[l.s - 1] / 1e6;
        std::uniform_real_distribution<double> x(l.xMin - 0.01, l.xMax - 1 + last + 0.01);
        std::uniform_real_distribution<double> y(l.yMin - 0.01, l.yMax - 1 + last + 0.01);
        std::size_t inside = 0;
        for (int i = 0; i < 40000; ++i) {
            double px = x(rng), py = y(rng);
            // A quarter of the points sit on a lattice line or a few doubles
            // off it, where the divisions round closest to whole numbers.
            if (i % 4 == 1) {
                px = l.xMin + static_cast<double>(rng() % ((l.xMax - l.xMin) * l.s)) / l.s;
                for (int k = static_cast<int>(rng() % 4); k > 0; --k)
                    px = std::nextafter(px, rng() % 2 ? 1e9 : -1e9);
            }
            const GeoPoint got = dravin::interpolateOffset(dravin::gLoadedGrid, py, px);
            const reference::Point want = reference::offsetAt(m, py, px);
            ASSERT_TRUE(sameBits(got, GeoPoint{want.x, want.y})) << "x=" << px << " y=" << py;
            inside += got.x != 0.0 || got.y != 0.0;
        }
        EXPECT_GT(inside, 30000u);  // most points were inside
    }
}

}  // namespace
