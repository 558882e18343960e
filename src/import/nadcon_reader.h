// NADCON grids: a pair of files, NAME.las (latitude shifts) and NAME.los
// (longitude shifts), each naming the other by its name.
#ifndef DRAVIN_IMPORT_NADCON_READER_H
#define DRAVIN_IMPORT_NADCON_READER_H

#include <cstddef>
#include <string>

#include "grid_import.h"

namespace dravin::import {

// The bytes of the one file at the front of bytes, as its header gives
// them; 0 when that is no NADCON header or more than size.
std::size_t nadconFileBytes(const unsigned char *bytes, std::size_t size);

// A pair given as one run of bytes: the .las, then the .los.
Outcome readNadcon(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits);

// The pair's two files for a path that names either, by its extension
// (.las or .los, in either case; the other file's extension takes the same
// case).  False when the path has neither extension.
bool nadconPair(const std::string &path, std::string *las, std::string *los);

// The pair from the bytes of both files.  name is the subgrid's.
Outcome readNadconPair(const unsigned char *las, std::size_t lasSize, const unsigned char *los, std::size_t losSize,
                       const std::string &name, SourceGrid *out, const ReadLimits &limits);

}  // namespace dravin::import

#endif
