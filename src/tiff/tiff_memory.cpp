/*
 * Lets libtiff read a caller's byte array or build a file in a growing vector. open() hands
 * libtiff the static callbacks with this object as their handle, so they share one position, one
 * size and one complaint. Writing goes open(), libtiff calls, close(), then takeBytes(), because
 * closing may still write through the callbacks.
 */
#include "tiff_memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace dravin::tiff {

void Complaint::note(Status s, std::string why)
{
    // The first cause wins: when write() notes outOfMemory, libtiff's follow-up error cannot turn
    // it into cannotWrite.
    if (status != Status::ok)
        return;
    status = s;
    text = std::move(why);
}

void Complaint::clear()
{
    status = Status::ok;
    text.clear();
}

TiffMemory::TiffMemory(const unsigned char *bytes, std::size_t size)
    : bytes_(bytes), size_(size), writing_(false)
{
}

TiffMemory::TiffMemory() : bytes_(nullptr), size_(0), writing_(true) {}

TiffMemory::~TiffMemory()
{
    close();
}

TIFF *TiffMemory::open(tmsize_t mostAllocation)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        complaint.note(Status::outOfMemory, "out of memory");
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, this);
    if (mostAllocation > 0)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, mostAllocation);
    // "l" writes little-endian; "m" turns off memory mapping, which has no callbacks here.
    tif_ = TIFFClientOpenExt("grid", writing_ ? "wl" : "rm", this, read, write, seek, closeNothing, sizeOf,
                             nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    return tif_;
}

void TiffMemory::close()
{
    if (tif_ != nullptr)
        TIFFClose(tif_);
    // Makes a second close(), such as the destructor's, do nothing.
    tif_ = nullptr;
}

std::size_t TiffMemory::size() const
{
    return size_;
}

std::vector<unsigned char> TiffMemory::takeBytes()
{
    grown_.resize(size_);
    return std::move(grown_);
}

tmsize_t TiffMemory::read(thandle_t h, void *buffer, tmsize_t n)
{
    TiffMemory *m = static_cast<TiffMemory *>(h);
    if (n < 0)
        return -1;
    const toff_t size = m->size_;
    // A position at or past the end leaves 0, where the unsigned subtraction would wrap. With size
    // 100, position 90 and n 20, 10 bytes are copied.
    const toff_t left = m->at_ < size ? size - m->at_ : 0;
    const toff_t take = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
    const unsigned char *from = m->writing_ ? m->grown_.data() : m->bytes_;
    if (take > 0)
        std::memcpy(buffer, from + m->at_, static_cast<std::size_t>(take));
    m->at_ += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t TiffMemory::write(thandle_t h, void *buffer, tmsize_t n)
{
    TiffMemory *m = static_cast<TiffMemory *>(h);
    if (!m->writing_ || n < 0)
        return -1;
    const toff_t end = m->at_ + static_cast<toff_t>(n);
    // Tested before resize(), which would throw length_error here, and only bad_alloc is caught
    // below.
    if (end > m->grown_.max_size()) {
        m->complaint.note(Status::tooLarge, "the file is too large for this machine's memory");
        return -1;
    }
    try {
        // Only growth resizes, so rewriting earlier bytes keeps the tail; a gap left by seeking
        // past the end is filled with zeros.
        if (end > m->grown_.size())
            m->grown_.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc &) {
        m->complaint.note(Status::outOfMemory, "out of memory");
        return -1;
    }
    if (n > 0)
        std::memcpy(m->grown_.data() + m->at_, buffer, static_cast<std::size_t>(n));
    m->at_ = end;
    if (end > m->size_)
        m->size_ = static_cast<std::size_t>(end);
    return n;
}

toff_t TiffMemory::seek(thandle_t h, toff_t offset, int whence)
{
    TiffMemory *m = static_cast<TiffMemory *>(h);
    const toff_t base = whence == SEEK_CUR ? m->at_ : whence == SEEK_END ? m->size_ : 0;
    // Refuses a sum that would wrap around 64 bits; the position then stays put.
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    m->at_ = base + offset;
    return m->at_;
}

int TiffMemory::closeNothing(thandle_t)
{
    return 0;
}

toff_t TiffMemory::sizeOf(thandle_t h)
{
    return static_cast<TiffMemory *>(h)->size_;
}

int TiffMemory::noteError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    TiffMemory *m = static_cast<TiffMemory *>(user);
    // Later errors are not even formatted; the first is cut to 255 characters.
    if (!m->complaint.any()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        m->complaint.note(m->writing_ ? Status::cannotWrite : Status::damaged,
                          std::string(module != nullptr ? module : "libtiff") + ": " + text);
    }
    // Nonzero tells libtiff the error is handled, so its global handler stays silent.
    return 1;
}

int TiffMemory::dropWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

}  // namespace dravin::tiff
