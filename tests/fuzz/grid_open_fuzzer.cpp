// Fuzz target "grid_open": the input is a grid file, opened as a grid object
// from memory.  A refused input must give no handle and a code of the
// closed list with a text.  An opened grid is probed at its range ends and
// the doubles beyond them, NaN, infinities, both zeros, points inside and
// points taken from the bytes after the last record; for every probe:
//   - each kernel this processor runs gives the scalar lookup's bits;
//   - dravin_grid_contains says inside exactly where the range test does,
//     and the defined area where the header carries one;
//   - the exact inverse gives a status of the list for every point.
// Every allocation the open makes is released by close (the sanitizer
// builds find a leak).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "batch.h"
#include "dravin_grid.h"
#include "grid_object.h"
#include "grid_range.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void fail(const char *what, double x, double y)
{
    std::fprintf(stderr, "grid_open fuzzer: %s at x=%a y=%a\n", what, x, y);
    std::abort();
}

// Equal bits, or both NaN: arithmetic on a signalling NaN may quiet it.
bool sameAnswer(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void probes(const DravinGridInfo &info, const std::uint8_t *data, std::size_t size, std::vector<double> *x,
            std::vector<double> *y)
{
    const double xs[] = {info.x_first, std::nextafter(info.x_first, -kInf), info.x_last,
                         std::nextafter(info.x_last, kInf), (info.x_first + info.x_last) / 2, kNaN, -0.0, kInf};
    const double ys[] = {info.y_first, std::nextafter(info.y_first, -kInf), info.y_last,
                         std::nextafter(info.y_last, kInf), (info.y_first + info.y_last) / 2, kNaN, 0.0, -kInf};
    for (double b : ys)
        for (double a : xs) {
            x->push_back(a);
            y->push_back(b);
        }
    // The bytes after the last record are not read by the loader: the
    // fuzzer steers points there, 16 bytes (x, y) each.
    const std::size_t recordsEnd = 128 + 24 * static_cast<std::size_t>(info.record_count);
    for (std::size_t at = recordsEnd; at + 16 <= size && x->size() < 256; at += 16) {
        double a, b;
        std::memcpy(&a, data + at, 8);
        std::memcpy(&b, data + at + 8, 8);
        x->push_back(a);
        y->push_back(b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using dravin::grid_api::Direction;
    using dravin::grid_api::Kernel;

    int failure = -1;
    DravinGrid *grid = dravin_grid_open_memory(data, size, &failure);
    if (grid == nullptr) {
        if (failure <= DRAVIN_LOAD_OK || dravin_failure_text(failure)[0] == '\0')
            fail("a refused grid gave no code of the list", failure, 0);
        return 0;
    }
    if (failure != DRAVIN_LOAD_OK)
        fail("an opened grid gave a failure code", failure, 0);
    DravinGridInfo info;
    dravin_grid_info(grid, &info);
    std::vector<double> x, y;
    probes(info, data, size, &x, &y);
    const std::size_t n = x.size();

    for (Direction d : {Direction::toMas, Direction::toGps}) {
        std::vector<double> wantX(n), wantY(n);
        const dravin::grid_api::PointArrays scalar = {
            reinterpret_cast<const char *>(x.data()), 8, reinterpret_cast<const char *>(y.data()), 8,
            reinterpret_cast<char *>(wantX.data()),   8, reinterpret_cast<char *>(wantY.data()),   8};
        dravin::grid_api::convertPoints(grid->grid, d, Kernel::scalar, scalar, 0, n);
        for (Kernel k : {Kernel::avx2, Kernel::avx512}) {
            if (!dravin::grid_api::kernelAvailable(k))
                continue;
            std::vector<double> gotX(n), gotY(n);
            const dravin::grid_api::PointArrays lanes = {
                reinterpret_cast<const char *>(x.data()), 8, reinterpret_cast<const char *>(y.data()), 8,
                reinterpret_cast<char *>(gotX.data()),    8, reinterpret_cast<char *>(gotY.data()),    8};
            dravin::grid_api::convertPoints(grid->grid, d, k, lanes, 0, n);
            for (std::size_t i = 0; i < n; ++i)
                if (!sameAnswer(gotX[i], wantX[i]) || !sameAnswer(gotY[i], wantY[i]))
                    fail("a kernel's bits differ from the scalar lookup's", x[i], y[i]);
        }
    }

    std::vector<unsigned char> inside(n);
    std::vector<double> ex(n), ey(n);
    std::vector<signed char> status(n);
    if (dravin_grid_contains(grid, n, x.data(), 8, y.data(), 8, inside.data(), 1, 1) != DRAVIN_OK ||
        dravin_grid_to_gps_exact(grid, n, x.data(), 8, y.data(), 8, ex.data(), 8, ey.data(), 8, status.data(), 1,
                                 1) != DRAVIN_OK)
        fail("an array call refused good arguments", 0, 0);
    std::vector<double> ax(n), ay(n);
    std::vector<signed char> areaStatus(n);
    if (dravin_grid_convert(grid, DRAVIN_TO_MAS, 0, n, x.data(), 8, y.data(), 8, ax.data(), 8, ay.data(), 8,
                            areaStatus.data(), 1, 1) != DRAVIN_OK)
        fail("convert refused good arguments", 0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const bool inRange =
            x[i] >= info.x_first && x[i] <= info.x_last && y[i] >= info.y_first && y[i] <= info.y_last;
        // The defined area: the accepted range and the tag's extent, edges
        // widened by the tag's tolerance and at least 1e-7 degrees, at the
        // longitude or 360 degrees away.
        bool in = false;
        const dravin::GridTag &t = grid->area;
        const double e = t.edgeTolerance > 1e-7 ? t.edgeTolerance : 1e-7;
        for (double shift : {0.0, 360.0, -360.0}) {
            const double xs = x[i] + shift;
            const bool range = xs >= info.x_first && xs <= info.x_last && y[i] >= info.y_first && y[i] <= info.y_last;
            in = in || (range && (!grid->hasArea || (xs >= t.west - e && xs <= t.east + e && y[i] >= t.south - e &&
                                                    y[i] <= t.north + e)));
        }
        if ((inside[i] == 1) != in || inside[i] > 1)
            fail("contains disagrees with the accepted range and the defined area", x[i], y[i]);
        if ((areaStatus[i] == DRAVIN_POINT_CONVERTED) != (inside[i] == 1))
            fail("convert and contains disagree", x[i], y[i]);
        if (areaStatus[i] == DRAVIN_POINT_OUTSIDE && std::memcmp(&ax[i], &x[i], 8) + std::memcmp(&ay[i], &y[i], 8) != 0)
            fail("convert changed a point outside", x[i], y[i]);
        if (status[i] < DRAVIN_EXACT_CONVERGED || status[i] > DRAVIN_EXACT_NOT_CONVERGED)
            fail("the exact inverse gave a status outside the list", x[i], y[i]);
        if (!inRange && status[i] == DRAVIN_EXACT_OUTSIDE && !(sameAnswer(ex[i], x[i]) && sameAnswer(ey[i], y[i])))
            fail("the exact inverse moved a point outside", x[i], y[i]);
    }
    dravin_grid_close(grid);
    return 0;
}
