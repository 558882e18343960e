// A tag's systems as info reports them, for a grid and a set's first
// member alike; inside the facade only (a tag is no public type).
#ifndef DRAVIN_FACADE_SYSTEM_FACTS_H
#define DRAVIN_FACADE_SYSTEM_FACTS_H

#include "grid_facade.h"
#include "grid_tag.h"

namespace dravin::facade {

SystemFacts systemFacts(const GridTag &tag);

}  // namespace dravin::facade

#endif
