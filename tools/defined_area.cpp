#include "defined_area.h"

#include <cstdio>

#include "grid_format.h"

namespace tool {

bool readDefinedArea(const char *path, dravin::GridTag *tag)
{
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    unsigned char header[dravin::kHeaderSize];
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    return read && dravin::decodeGridTag(header, tag);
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
