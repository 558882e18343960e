/*
 * Forwards array requests to malloc, where zero bytes may also give null.
 */
#include "grid_allocation.h"

#include <cstdlib>

namespace dravin {

void *allocateGridArray(std::size_t bytes)
{
    return std::malloc(bytes);
}

}  // namespace dravin
