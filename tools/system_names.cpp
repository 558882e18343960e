#include "system_names.h"

#include <cstring>

namespace tool {
namespace {

bool sameText(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

}  // namespace

std::string systemLabel(const char *name, int epsg)
{
    const std::string code = epsg > 0 ? "EPSG:" + std::to_string(epsg) : "";
    if (name == nullptr || name[0] == '\0')
        return code;
    if (code.empty() || code == name)
        return name;
    return std::string(name) + " (" + code + ")";
}

int parseEpsg(const char *text)
{
    if (text == nullptr)
        return 0;
    if (std::strlen(text) > 5 && sameText(std::string(text, 5).c_str(), "EPSG:"))
        text += 5;
    int v = 0;
    if (*text == '\0' || *text == '0')
        return 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || v > 99999)
            return 0;
        v = v * 10 + (*text - '0');
    }
    return v;
}

int findSystem(const char *text, const char *gpsName, int gpsEpsg, const char *masName, int masEpsg)
{
    const int code = parseEpsg(text);
    const struct {
        const char *name;
        int epsg;
    } sides[2] = {{gpsName, gpsEpsg}, {masName, masEpsg}};
    for (int side = 0; side < 2; ++side) {
        const bool byName = sides[side].name != nullptr && sides[side].name[0] != '\0' && sameText(text, sides[side].name);
        const bool byCode = code > 0 && code == sides[side].epsg;
        if (byName || byCode || (text[0] != '\0' && sameText(text, systemLabel(sides[side].name, sides[side].epsg).c_str())))
            return side;
    }
    return -1;
}

}  // namespace tool
