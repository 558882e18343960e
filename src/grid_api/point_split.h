// Splitting a call's points across threads.
#ifndef DRAVIN_GRID_API_POINT_SPLIT_H
#define DRAVIN_GRID_API_POINT_SPLIT_H

#include <cstddef>

#include "threads.h"

namespace dravin::grid_api {

// Fewer points than this a part are not worth a thread.
constexpr std::size_t kPointsPerPartAtLeast = 16384;

// How many parts n points go in for a thread count (0: every processor).
int partCount(std::size_t n, int threads);

// Calls work(first, count) over consecutive runs that together cover
// 0 .. n - 1, in parts run at once.  The runs start at multiples of 4, so
// each kernel's blocks fall where they fall in one run.
template <class Work>
void splitPoints(std::size_t n, int threads, const Work &work)
{
    const int parts = partCount(n, threads);
    if (parts <= 1) {
        work(std::size_t{0}, n);
        return;
    }
    struct Context {
        const Work *work;
        std::size_t n, run;
    };
    const std::size_t perPart = (n + static_cast<std::size_t>(parts) - 1) / static_cast<std::size_t>(parts);
    Context context = {&work, n, (perPart + 3) / 4 * 4};
    runParts(
        parts,
        [](void *c, int part) {
            const Context *ctx = static_cast<const Context *>(c);
            const std::size_t first = ctx->run * static_cast<std::size_t>(part);
            if (first < ctx->n)
                (*ctx->work)(first, ctx->n - first < ctx->run ? ctx->n - first : ctx->run);
        },
        &context);
}

}  // namespace dravin::grid_api

#endif
