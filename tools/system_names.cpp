/*
 * Builds a system's label from its name and code, either of which may be missing.
 */
#include "system_names.h"

namespace tool {

std::string systemLabel(const char *name, int epsg)
{
    const std::string code = epsg > 0 ? "EPSG:" + std::to_string(epsg) : "";
    if (name == nullptr || name[0] == '\0')
        return code;
    // Name "EPSG:4326" with code 4326 gives "EPSG:4326", not the code twice.
    if (code.empty() || code == name)
        return name;
    return std::string(name) + " (" + code + ")";
}

}  // namespace tool
