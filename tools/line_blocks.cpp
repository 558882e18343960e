#include "line_blocks.h"

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace tool {

LineBlockReader::LineBlockReader(std::FILE *in) : in_(in), buffer_(kMaxLineBytes + 1) {}

// Reads once, waiting for the writer if need be, then on while more bytes
// are waiting and there is room.  False on a read error.
bool LineBlockReader::fill()
{
    bool first = true;
    while (filled_ < buffer_.size() && !atEnd_ && (first || inputReady(in_))) {
        first = false;
        const long got = readSome(in_, buffer_.data() + filled_, buffer_.size() - filled_);
        if (got < 0) {
            failed_ = true;
            error_ = errno;
            return false;
        }
        if (got == 0)
            atEnd_ = true;
        filled_ += static_cast<std::size_t>(got);
    }
    return true;
}

// The first line end at or after from, in *at.  Until the first one is
// seen the line end is not known: a CR followed by LF, or LF, makes it LF;
// a lone CR makes it CR.
bool LineBlockReader::findLineEnd(std::size_t from, std::size_t *at)
{
    const char *data = buffer_.data();
    if (lineEnd_ == 0) {
        for (std::size_t i = from; i < filled_; ++i) {
            if (data[i] == '\n') {
                lineEnd_ = '\n';
            } else if (data[i] == '\r') {
                if (i + 1 == filled_ && !atEnd_)
                    return false;  // the next byte decides
                lineEnd_ = i + 1 < filled_ && data[i + 1] == '\n' ? '\n' : '\r';
                if (lineEnd_ == '\n')
                    ++i;
            } else {
                continue;
            }
            *at = i;
            return true;
        }
        return false;
    }
    const void *p = std::memchr(data + from, lineEnd_, filled_ - from);
    if (p == nullptr)
        return false;
    *at = static_cast<std::size_t>(static_cast<const char *>(p) - data);
    return true;
}

// The bytes up to and with the last line end in the first kBlockSize
// bytes of the buffer, or the first line end after them; 0 when there is
// none.
std::size_t LineBlockReader::wholeLines()
{
    std::size_t at = 0;
    if (!findLineEnd(scanned_, &at))
        return 0;
    const char *data = buffer_.data();
    std::size_t end = filled_ < kBlockSize ? filled_ : kBlockSize;
    while (end > at + 1 && data[end - 1] != lineEnd_)
        --end;
    return end > at ? end : at + 1;
}

bool LineBlockReader::next(std::string_view *lines)
{
    *lines = {};
    skipped_ = false;
    if (failed_)
        return false;
    // What the last call left, a partial line (or, after a skipped line,
    // anything), moves to the front.
    const std::size_t left = filled_ - handed_;
    if (left > 0 && handed_ > 0)
        std::memmove(buffer_.data(), buffer_.data() + handed_, left);
    filled_ = left;
    handed_ = 0;
    scanned_ = 0;  // a run may have left whole lines

    bool skipping = false;
    for (;;) {
        if (!started_ && (filled_ >= 3 || atEnd_ || (filled_ > 0 && buffer_[0] != '\xEF'))) {
            started_ = true;
            if (filled_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
                bom_ = true;
                filled_ -= 3;
                std::memmove(buffer_.data(), buffer_.data() + 3, filled_);
            }
        }
        if (started_ && skipping) {
            // The rest of a line too long to hand out, up to its end.
            std::size_t at = 0;
            if (findLineEnd(0, &at)) {
                handed_ = at + 1;
                skipped_ = true;
                return true;
            }
            filled_ = 0;
            if (atEnd_) {
                skipped_ = true;
                return true;
            }
        } else if (started_) {
            if (const std::size_t end = wholeLines(); end > 0) {
                handed_ = end;
                break;
            }
            scanned_ = filled_;
            if (atEnd_) {
                if (filled_ == 0)
                    return false;
                handed_ = filled_;
                break;
            }
            if (filled_ == buffer_.size()) {
                skipping = true;  // no line end in kMaxLineBytes + 1 bytes
                filled_ = 0;
                scanned_ = 0;
            }
        }
        if (!fill())
            return false;
    }
    *lines = std::string_view(buffer_.data(), handed_);
    return true;
}

bool LineBlockReader::wouldWait() const
{
    if (failed_ || atEnd_)
        return false;
    const char *rest = buffer_.data() + handed_;
    if (lineEnd_ != 0 && std::memchr(rest, lineEnd_, filled_ - handed_) != nullptr)
        return false;
    return !inputReady(in_);
}

bool writeAll(std::FILE *out, const char *p, std::size_t n)
{
    while (n > 0) {
        const std::size_t wrote = std::fwrite(p, 1, n, out);
        if (wrote == 0)
            return false;
        p += wrote;
        n -= wrote;
    }
    return true;
}

}  // namespace tool
