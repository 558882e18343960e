// A grid's two systems as the tool names them, and a system named on the
// command line found among them.
#ifndef DRAVIN_TOOL_SYSTEM_NAMES_H
#define DRAVIN_TOOL_SYSTEM_NAMES_H

#include <string>

namespace tool {

// "NAME (EPSG:n)", "NAME", "EPSG:n", or "" for a system neither named nor
// coded.
std::string systemLabel(const char *name, int epsg);

// An EPSG code as an option gives it, "EPSG:n" or n, 1 to 999999: the
// code, or 0 when the text is none.
int parseEpsg(const char *text);

// Which of the two systems the text names, by its name (letters' case
// aside) or its EPSG code ("EPSG:n" or n): 0 GPS, 1 Mas, -1 neither.
int findSystem(const char *text, const char *gpsName, int gpsEpsg, const char *masName, int masEpsg);

}  // namespace tool

#endif
