// libtiff over a file in memory, for the GeoTIFF reader and the GeoTIFF
// writer alike: the one set of I/O callbacks (a caller's bytes read, or a
// file grown in memory) and the one rule for libtiff's complaints (the
// first since the last clear() is kept, with the kind of failure it is;
// warnings are dropped).
#ifndef DRAVIN_TIFF_MEMORY_H
#define DRAVIN_TIFF_MEMORY_H

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include <tiffio.h>

#include "outcome.h"

namespace dravin::tiff {

// The first complaint about a file since the last clear(): libtiff's own
// ("MODULE: text") or the caller's.
struct Complaint {
    Status status = Status::ok;  // ok: none
    std::string text;

    void note(Status s, std::string why);
    void clear();
    bool any() const { return status != Status::ok; }
};

class TiffMemory {
public:
    // A file to read: the size bytes at bytes, which outlive this.
    // libtiff's complaints about it are damaged.
    TiffMemory(const unsigned char *bytes, std::size_t size);
    // A file to write, grown in memory; libtiff's complaints are
    // cannotWrite.
    TiffMemory();
    ~TiffMemory();
    TiffMemory(const TiffMemory &) = delete;
    TiffMemory &operator=(const TiffMemory &) = delete;

    // Opens the file through libtiff with the complaints hooked, asking it
    // for no single allocation above mostAllocation (0: libtiff's own
    // bound).  Null when libtiff refuses, with complaint set where it said
    // why (out of memory where it could not start).
    TIFF *open(tmsize_t mostAllocation = 0);
    // Closes the file; a written one is then whole in bytes().
    void close();

    std::size_t size() const;
    // The written file's bytes, once closed.
    std::vector<unsigned char> takeBytes();

    Complaint complaint;

private:
    static tmsize_t read(thandle_t h, void *buffer, tmsize_t n);
    static tmsize_t write(thandle_t h, void *buffer, tmsize_t n);
    static toff_t seek(thandle_t h, toff_t offset, int whence);
    static int closeNothing(thandle_t);
    static toff_t sizeOf(thandle_t h);
    static int noteError(TIFF *, void *user, const char *module, const char *format, va_list args);
    static int dropWarning(TIFF *, void *, const char *, const char *, va_list);

    const unsigned char *bytes_;  // reading: the caller's
    std::vector<unsigned char> grown_;  // writing
    std::size_t size_;
    toff_t at_ = 0;
    bool writing_;
    TIFF *tif_ = nullptr;
};

}  // namespace dravin::tiff

#endif
