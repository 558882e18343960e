// What a text names among a grid's two systems, and a source's format by
// its first bytes: the calls the tool and every binding ask instead of
// reading names, codes and marks themselves.
#include "dravin_grid.h"
#include "grid_tag.h"
#include "source_format.h"

static_assert(DRAVIN_SOURCE_FORMAT_BYTES == dravin::kSourceFormatBytes);

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text begins with prefix, letters' case aside: the rest of text,
// or null.
const char *after(const char *text, const char *prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
        if (upper(*text) != upper(*prefix))
            return nullptr;
    return text;
}

int epsgCode(const char *text)
{
    if (const char *rest = after(text, "EPSG:"))
        text = rest;
    if (*text == '0')
        return 0;
    int v = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || v > dravin::kMostEpsgCode / 10)
            return 0;
        v = v * 10 + (*text - '0');
    }
    return v <= dravin::kMostEpsgCode ? v : 0;
}

// Whether text names the system called name with code epsg (code: the
// text's own, or 0).
bool names(const char *text, int code, const char *name, int epsg)
{
    const char *rest = name[0] != '\0' ? after(text, name) : nullptr;
    return (code > 0 && code == epsg) || (rest != nullptr && *rest == '\0');
}

}  // namespace

extern "C" {

DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_source_format(const void *bytes, std::size_t size)
{
    return dravin::sourceFormatName(dravin::sourceFormatOf(static_cast<const unsigned char *>(bytes), size));
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_epsg_code(const char *text)
{
    return text != nullptr ? epsgCode(text) : 0;
}

DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_system_side(const DravinGrid *grid, const char *text)
{
    if (grid == nullptr || text == nullptr)
        return DRAVIN_BAD_ARGUMENT;
    DravinGridArea area;
    dravin_grid_area(grid, &area, sizeof area);
    const int code = epsgCode(text);
    if (names(text, code, area.gps_system, area.gps_epsg))
        return DRAVIN_SIDE_GPS;
    if (names(text, code, area.mas_system, area.mas_epsg))
        return DRAVIN_SIDE_MAS;
    return DRAVIN_SIDE_NEITHER;
}

}  // extern "C"
