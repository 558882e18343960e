// The source formats the importer reads, told apart by their first bytes:
// the one table the importer picks its reader by and dravin_source_format
// (the grid API, for the tool and the bindings) names a format from.
#ifndef DRAVIN_SOURCE_FORMAT_H
#define DRAVIN_SOURCE_FORMAT_H

#include <cstddef>

namespace dravin {

// In the order they are tried.
enum class SourceFormat : unsigned char { ntv2, geotiff, nadcon, ntv1, ctable2, none };
constexpr int kSourceFormatCount = static_cast<int>(SourceFormat::none);

// The most first bytes a mark is looked for in (DRAVIN_SOURCE_FORMAT_BYTES).
constexpr std::size_t kSourceFormatBytes = 128;

// Whether the bytes begin with format's mark.  Every mark lies in the
// first kSourceFormatBytes.
bool hasFormatMark(SourceFormat format, const unsigned char *bytes, std::size_t size);

// The first format whose mark the bytes begin with, or none.
SourceFormat sourceFormatOf(const unsigned char *bytes, std::size_t size);

// Its name as reports give it ("NTv2"); null for none.
const char *sourceFormatName(SourceFormat format);

}  // namespace dravin

#endif
