#include "grid_tag.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grid_format.h"

namespace dravin {
namespace {

// Bytes 28 to 31: the mark; 32: the layout's version; 33: flags; 34, 35:
// the edge tolerance in nanodegrees, big-endian (layout 2; zero in layout
// 1); 36 to 67: west, south, east, north as big-endian float64; 68 to 97
// and 98 to 127: the names, each followed by its EPSG code where known
// (" EPSG:n", or "EPSG:n" alone, the field's last text).  Layout 1 is read
// as before.
constexpr unsigned char kMark[4] = {'D', 'R', 'V', 'A'};
constexpr unsigned char kVersion = 2;
constexpr unsigned char kFirstVersion = 1;
constexpr unsigned char kGpsIsTarget = 1;
constexpr int kExtentAt = 36;
constexpr int kSourceNameAt = 68;
constexpr int kTargetNameAt = kSourceNameAt + kTagNameSize;
static_assert(kTargetNameAt + kTagNameSize == kTagOffset + kTagSize, "the tag fills bytes 28 to 127");

// A name field: its bytes up to the first zero, and zeros after it.
bool decodeName(const unsigned char *field, char (&name)[kTagNameSize + 1])
{
    int n = 0;
    while (n < kTagNameSize && field[n] != 0)
        ++n;
    for (int i = n; i < kTagNameSize; ++i)
        if (field[i] != 0)
            return false;
    std::memcpy(name, field, static_cast<std::size_t>(n));
    name[n] = '\0';
    return true;
}

constexpr char kCodeMark[] = "EPSG:";
constexpr std::size_t kCodeMarkSize = sizeof kCodeMark - 1;

// Splits a field's text into its name and the code at its end, if any: a
// code is 1 to 6 digits, the first not 0, after "EPSG:" that starts the
// text or follows a space.  A text that is only the code stays the name.
void splitCode(char (&name)[kTagNameSize + 1], int *code)
{
    *code = 0;
    std::size_t n = std::strlen(name), digits = 0;
    while (digits < n && name[n - 1 - digits] >= '0' && name[n - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 6 || name[n - digits] == '0' || n < digits + kCodeMarkSize)
        return;
    const std::size_t mark = n - digits - kCodeMarkSize;
    if (std::memcmp(name + mark, kCodeMark, kCodeMarkSize) != 0 || (mark > 0 && name[mark - 1] != ' '))
        return;
    int value = 0;
    for (std::size_t i = n - digits; i < n; ++i)
        value = value * 10 + (name[i] - '0');
    *code = value;
    if (mark > 0)
        name[mark - 1] = '\0';
}

// A name's field: the name, cut to leave room for its code, then the code.
void encodeName(unsigned char *field, const char *name, int code)
{
    char text[kTagNameSize + 1] = {};
    std::size_t room = kTagNameSize;
    char suffix[16] = {};
    if (code > 0 && code <= kMostEpsgCode) {
        std::snprintf(suffix, sizeof suffix, "%s%d", kCodeMark, code);
        if (std::strcmp(name, suffix) == 0)
            suffix[0] = '\0';  // the name is the code
        else
            room -= std::strlen(suffix) + 1;
    }
    std::size_t n = std::strlen(name);
    if (n > room)
        n = room;
    std::memcpy(text, name, n);
    if (suffix[0] != '\0') {
        if (n > 0)
            text[n++] = ' ';
        std::memcpy(text + n, suffix, std::strlen(suffix));
    }
    std::memcpy(field, text, std::strlen(text));
}

}  // namespace

const char *gpsSystem(const GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.targetName : tag.sourceName;
}

const char *masSystem(const GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.sourceName : tag.targetName;
}

int gpsEpsg(const GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.targetEpsg : tag.sourceEpsg;
}

int masEpsg(const GridTag &tag)
{
    return tag.gpsIsSourceTarget ? tag.sourceEpsg : tag.targetEpsg;
}

void setTagName(char (&name)[kTagNameSize + 1], const char *text)
{
    std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > kTagNameSize)
        n = kTagNameSize;
    std::memset(name, 0, sizeof name);
    if (n > 0)
        std::memcpy(name, text, n);
}

void encodeGridTag(const GridTag &tag, unsigned char *header)
{
    unsigned char *t = header + kTagOffset;
    std::memset(t, 0, kTagSize);
    std::memcpy(t, kMark, sizeof kMark);
    t[4] = kVersion;
    t[5] = tag.gpsIsSourceTarget ? kGpsIsTarget : 0;
    // Rounded up: the tolerance is never narrower than the source's.
    const double nano = std::ceil(tag.edgeTolerance * 1e9);
    const unsigned tolerance = !(nano > 0) ? 0u : nano >= 65535 ? 65535u : static_cast<unsigned>(nano);
    t[6] = static_cast<unsigned char>(tolerance >> 8);
    t[7] = static_cast<unsigned char>(tolerance);
    const double extent[4] = {tag.west, tag.south, tag.east, tag.north};
    for (int i = 0; i < 4; ++i)
        writeFloat64BE(header + kExtentAt + 8 * i, extent[i]);
    encodeName(header + kSourceNameAt, tag.sourceName, tag.sourceEpsg);
    encodeName(header + kTargetNameAt, tag.targetName, tag.targetEpsg);
}

bool decodeGridTag(const unsigned char *header, GridTag *tag)
{
    const unsigned char *t = header + kTagOffset;
    if (std::memcmp(t, kMark, sizeof kMark) != 0 || (t[4] != kVersion && t[4] != kFirstVersion) ||
        (t[5] & ~kGpsIsTarget) != 0 || (t[4] == kFirstVersion && (t[6] != 0 || t[7] != 0)))
        return false;
    GridTag g;
    g.edgeTolerance = ((unsigned{t[6]} << 8) | t[7]) * 1e-9;
    g.west = readFloat64BE(header + kExtentAt);
    g.south = readFloat64BE(header + kExtentAt + 8);
    g.east = readFloat64BE(header + kExtentAt + 16);
    g.north = readFloat64BE(header + kExtentAt + 24);
    if (!(std::isfinite(g.west) && std::isfinite(g.east) && std::isfinite(g.south) &&
          std::isfinite(g.north) && g.west < g.east && g.south < g.north))
        return false;
    g.gpsIsSourceTarget = (t[5] & kGpsIsTarget) != 0;
    if (!decodeName(header + kSourceNameAt, g.sourceName) || !decodeName(header + kTargetNameAt, g.targetName))
        return false;
    splitCode(g.sourceName, &g.sourceEpsg);
    splitCode(g.targetName, &g.targetEpsg);
    *tag = g;
    return true;
}

}  // namespace dravin
