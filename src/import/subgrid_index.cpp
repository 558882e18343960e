// Subgrids in buckets: a regular array of about four buckets a subgrid over
// the box around them all, each subgrid listed in every bucket its held
// area (its extent and PROJ's tolerance, surface.h) reaches.
#include "subgrid_index.h"

#include <algorithm>
#include <cmath>

#include "surface.h"

namespace dravin::import {
namespace {

// The most bucket entries, all subgrids together: subgrids that overlap
// one another widely get fewer, larger buckets.
constexpr std::int64_t kMostEntries = std::int64_t{1} << 24;

// The inclusive bucket ranges one subgrid's held area covers, columns c0 to c1 and rows r0 to r1.
// They are kept from the sizing loop so that the counting and the filling pass walk the very same
// buckets.
struct Span {
    std::int32_t c0, c1, r0, r1;
};

std::int32_t clampIndex(double v, std::int32_t n)
{
    // Written as a negation so that a NaN goes to 0 along with the negatives.
    if (!(v >= 0))
        return 0;
    // The upper bound is tested on the double, before the cast, since converting a value beyond
    // int32 is undefined. With n = 4, 2.0 gives 2 and 9.0 gives 3.
    return v >= n - 1 ? n - 1 : static_cast<std::int32_t>(v);
}

}  // namespace

bool SubgridIndex::bucketOf(double lon, double lat, std::int32_t *column, std::int32_t *row) const
{
    if (std::isnan(lon) || std::isnan(lat))
        return false;
    *column = clampIndex(std::floor((lon - west) / width), columns);
    *row = clampIndex(std::floor((lat - south) / height), rows);
    return true;
}

std::shared_ptr<const SubgridIndex> buildSubgridIndex(const SourceGrid &g)
{
    auto index = std::make_shared<SubgridIndex>();
    SubgridIndex &x = *index;
    const std::size_t n = g.subgrids.size();
    // Without subgrids these infinities stay, and the spans below fall back to 1.0, as they do for
    // a box of no extent, so no bucket has zero width.
    double w = INFINITY, s = INFINITY, e = -INFINITY, north = -INFINITY;
    for (const Subgrid &sub : g.subgrids) {
        double ex, ey;
        holdingTolerance(sub, &ex, &ey);
        w = std::fmin(w, sub.west - ex);
        s = std::fmin(s, sub.south - ey);
        e = std::fmax(e, sub.east() + ex);
        north = std::fmax(north, sub.north() + ey);
    }
    x.west = w;
    x.south = s;
    const double spanX = e > w ? e - w : 1.0, spanY = north > s ? north - s : 1.0;

    std::vector<Span> spans(n);
    for (std::int64_t buckets = std::min<std::int64_t>(4 * static_cast<std::int64_t>(n) + 4, 1 << 22);;
         buckets = buckets / 2 + 1) {
        const double aspect = spanX / spanY;
        // Columns follow the box's aspect, to keep buckets roughly square in degrees: 9 subgrids
        // ask for 40 buckets, and a box 16 by 10 degrees gets sqrt(40 * 1.6) = 8 columns and 5
        // rows.
        x.columns = static_cast<std::int32_t>(
            std::clamp(std::sqrt(static_cast<double>(buckets) * aspect), 1.0, static_cast<double>(buckets)));
        x.rows = static_cast<std::int32_t>(std::max<std::int64_t>(1, buckets / x.columns));
        x.width = spanX / x.columns;
        x.height = spanY / x.rows;
        std::int64_t entries = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Subgrid &sub = g.subgrids[k];
            double ex, ey;
            holdingTolerance(sub, &ex, &ey);
            Span &sp = spans[k];
            // The corners take the same monotonic mapping as a looked-up point, so the buckets
            // between them cover the held area.
            x.bucketOf(sub.west - ex, sub.south - ey, &sp.c0, &sp.r0);
            x.bucketOf(sub.east() + ex, sub.north() + ey, &sp.c1, &sp.r1);
            entries += std::int64_t{sp.c1 - sp.c0 + 1} * (sp.r1 - sp.r0 + 1);
        }
        if (entries <= kMostEntries || buckets <= 1)
            break;
    }

    const std::size_t cells = static_cast<std::size_t>(x.columns) * static_cast<std::size_t>(x.rows);
    // Counts go one place up, so that the running sum turns them into starts: counts 2, 0, 3
    // become 0, 2, 2, 5, the last being the total.
    std::vector<std::uint32_t> allCount(cells + 1, 0), topCount(cells + 1, 0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::int32_t r = spans[k].r0; r <= spans[k].r1; ++r)
            for (std::int32_t c = spans[k].c0; c <= spans[k].c1; ++c) {
                const std::size_t b = static_cast<std::size_t>(r) * x.columns + c;
                ++allCount[b + 1];
                if (g.subgrids[k].parent < 0)
                    ++topCount[b + 1];
            }
    for (std::size_t b = 0; b < cells; ++b) {
        allCount[b + 1] += allCount[b];
        topCount[b + 1] += topCount[b];
    }
    // Copied before the filling pass, which advances allCount and topCount as write positions.
    x.allStarts = allCount;
    x.topStarts = topCount;
    x.all.resize(allCount[cells]);
    x.top.resize(topCount[cells]);
    // Filled in the order of k, so that each bucket lists its subgrids in
    // ascending order, as the lookup needs them.
    for (std::size_t k = 0; k < n; ++k)
        for (std::int32_t r = spans[k].r0; r <= spans[k].r1; ++r)
            for (std::int32_t c = spans[k].c0; c <= spans[k].c1; ++c) {
                const std::size_t b = static_cast<std::size_t>(r) * x.columns + c;
                x.all[allCount[b]++] = static_cast<std::uint32_t>(k);
                if (g.subgrids[k].parent < 0)
                    x.top[topCount[b]++] = static_cast<std::uint32_t>(k);
            }
    return index;
}

}  // namespace dravin::import
