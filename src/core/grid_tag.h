// The defined-area tag: what an imported grid carries in the header's
// bytes 28 to 127, which the loader does not interpret.  It names the area
// the source grid defines (the frame around it only holds filled margins),
// the two systems and which of them is the GPS side.  A header without the
// tag's mark has none.  Where a point counts as inside it is the defined
// area's rule (defined_area.h).
#ifndef DRAVIN_GRID_TAG_H
#define DRAVIN_GRID_TAG_H

namespace dravin {

constexpr int kTagOffset = 28;
constexpr int kTagSize = 100;
constexpr int kTagNameSize = 30;  // bytes per name, padded with zeros

struct GridTag {
    double west, south, east, north;  // the source extent, degrees
    bool gpsIsSourceTarget;  // GPS is the source grid's target system
    char sourceName[kTagNameSize + 1];  // the source grid's own source system
    char targetName[kTagNameSize + 1];
    // How far beyond an edge the source's own reader still takes a point
    // as on it, degrees (PROJ: a hundred-thousandth of the two spacings);
    // 0 when the tag does not say (layout 1).  Held in whole nanodegrees,
    // up to 65535.
    double edgeTolerance;
    // The two systems' EPSG codes, 0 where unknown.
    int sourceEpsg, targetEpsg;
};

// The most a tag holds of an edge tolerance, degrees.
constexpr double kMostTagTolerance = 65535e-9;

// Writes the tag into bytes 28 to 127 of a 128-byte header.  A known code
// goes into its name's field after the name, as " EPSG:n" ("EPSG:n" alone
// for an empty name), so that readers that know no codes still read the
// same tag; the name is cut to leave it room, and any name to 30 bytes.
void encodeGridTag(const GridTag &tag, unsigned char *header);

// Reads the tag from a 128-byte header: false when the bytes hold none (no
// mark, or values no tag writes: an empty or non-finite extent, a name
// that runs on without its zero padding).
bool decodeGridTag(const unsigned char *header, GridTag *tag);

// The tag's two systems by side: the one getMas takes (GPS) and the one it
// gives (Mas), and their EPSG codes (0 where unknown).
const char *gpsSystem(const GridTag &tag);
const char *masSystem(const GridTag &tag);
int gpsEpsg(const GridTag &tag);
int masEpsg(const GridTag &tag);

// The largest EPSG code a tag holds.
constexpr int kMostEpsgCode = 999999;

// Sets a tag's name from text, cut to 30 bytes.
void setTagName(char (&name)[kTagNameSize + 1], const char *text);

}  // namespace dravin

#endif
