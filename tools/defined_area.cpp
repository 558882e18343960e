/*
 * Reads the defined-area tag from a loaded grid's header and uses its direction flag to sort the
 * two names into GPS and Mas.
 */
#include "defined_area.h"

namespace tool {

bool readDefinedArea(const dravin::OffsetGrid &grid, dravin::GridTag *tag)
{
    return dravin::decodeGridTag(grid.header, tag);
}

const char *gpsSystem(const dravin::GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.targetName : tag.sourceName;
}

const char *masSystem(const dravin::GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.sourceName : tag.targetName;
}

}  // namespace tool
