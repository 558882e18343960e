/*
 * Counts requests for grid arrays and answers the chosen ones with null, passing the rest to
 * malloc.
 */
#include "failing_allocation.h"

#include <cstdlib>

#include "grid_allocation.h"

namespace failing_allocation {
namespace {

int gFailAt = 0;
bool gPersistent = false;
int gMade = 0;

}  // namespace

void failAt(int k, bool persistent)
{
    gFailAt = k;
    gPersistent = persistent;
    gMade = 0;
}

int made()
{
    return gMade;
}

}  // namespace failing_allocation

namespace dravin {

void *allocateGridArray(std::size_t bytes)
{
    using namespace failing_allocation;
    ++gMade;
    // With gFailAt 2, request 2 gets null and request 3 reaches malloc unless gPersistent is set.
    if (gFailAt > 0 && (gMade == gFailAt || (gPersistent && gMade > gFailAt)))
        return nullptr;
    return std::malloc(bytes);
}

}  // namespace dravin
