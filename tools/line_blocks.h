// Large-block input and output for the line filters: a stream is read a
// megabyte at a time and handed out as runs of whole lines; output goes out
// in blocks just as large.  No call per line.
#ifndef DRAVIN_TOOL_LINE_BLOCKS_H
#define DRAVIN_TOOL_LINE_BLOCKS_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tool {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

class LineBlockReader {
public:
    explicit LineBlockReader(std::FILE *in, std::size_t blockSize = kBlockSize);

    // Sets *lines to the next run of whole lines, each ending in '\n' except
    // perhaps the stream's last one.  Returns false at the end of the stream
    // (lines empty) and on a read error (failed() then says so).  A line
    // longer than the block grows the buffer.
    bool next(std::string_view *lines);
    bool failed() const { return failed_; }

private:
    std::FILE *in_;
    std::vector<char> buffer_;
    std::size_t handed_ = 0;   // bytes handed out by the last call
    std::size_t filled_ = 0;   // bytes in the buffer
    bool atEnd_ = false;
    bool failed_ = false;
};

// Bytes built up for one block of output.  Grows only when a block needs
// more room than any block before it.
struct OutputBuffer {
    std::vector<char> bytes;
    std::size_t used = 0;

    // Room for at least n more bytes at end().
    char *reserve(std::size_t n)
    {
        if (bytes.size() - used < n)
            bytes.resize((used + n) * 2);
        return bytes.data() + used;
    }
    char *end() { return bytes.data() + used; }
    void advanceTo(const char *p) { used = static_cast<std::size_t>(p - bytes.data()); }
    void append(const char *p, std::size_t n)
    {
        std::memcpy(reserve(n), p, n);
        used += n;
    }
};

// Writes all n bytes to out; false on a write error (errno says which).
bool writeAll(std::FILE *out, const char *p, std::size_t n);

}  // namespace tool

#endif
