#include "line_blocks.h"

#include <cstring>

namespace tool {

LineBlockReader::LineBlockReader(std::FILE *in, std::size_t blockSize)
    : in_(in), buffer_(blockSize)
{
}

bool LineBlockReader::next(std::string_view *lines)
{
    *lines = {};
    if (failed_)
        return false;
    // What the last call left, a partial line, moves to the front.
    const std::size_t left = filled_ - handed_;
    if (left > 0 && handed_ > 0)
        std::memmove(buffer_.data(), buffer_.data() + handed_, left);
    filled_ = left;
    handed_ = 0;

    for (;;) {
        if (filled_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);  // one line fills the block
        if (!atEnd_) {
            const std::size_t room = buffer_.size() - filled_;
            const std::size_t got = std::fread(buffer_.data() + filled_, 1, room, in_);
            filled_ += got;
            if (got < room) {
                if (std::ferror(in_)) {
                    failed_ = true;
                    return false;
                }
                atEnd_ = std::feof(in_) != 0;
            }
        }
        if (filled_ == 0)
            return false;
        if (atEnd_) {
            handed_ = filled_;
            break;
        }
        // Up to the last newline; a partial line waits for more bytes.
        const char *data = buffer_.data();
        std::size_t end = filled_;
        while (end > 0 && data[end - 1] != '\n')
            --end;
        if (end > 0) {
            handed_ = end;
            break;
        }
    }
    *lines = std::string_view(buffer_.data(), handed_);
    return true;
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
