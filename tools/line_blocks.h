// Large-block input and output for the line filters: a stream is read in
// blocks of up to a megabyte and handed out as runs of whole lines; output
// goes out a run at a time.  No call per line.
#ifndef DRAVIN_TOOL_LINE_BLOCKS_H
#define DRAVIN_TOOL_LINE_BLOCKS_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tool {

// A run of lines handed out holds up to this many bytes, or one longer line.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// The longest line a reader hands out, its line end not counted.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class LineBlockReader {
public:
    explicit LineBlockReader(std::FILE *in);

    // Sets *lines to the next run of whole lines, each ending in lineEnd()
    // except perhaps the stream's last one, as soon as a read has brought
    // at least one; while more bytes are waiting it reads on, up to a
    // block.  Returns false at the end of the stream (lines empty) and on a
    // read error (failed() then says so).  A line longer than the cap is
    // read and thrown away: the call then returns true with lines empty and
    // skippedLine() true.
    bool next(std::string_view *lines);
    bool failed() const { return failed_; }
    int error() const { return error_; }
    bool skippedLine() const { return skipped_; }

    // The line end: '\n' (CR LF too, the CR then ends the line's text), or
    // '\r' when the stream's first line ends in a lone CR.
    char lineEnd() const { return lineEnd_ != 0 ? lineEnd_ : '\n'; }

    // True when the stream began with a UTF-8 byte order mark, which is
    // not handed out.
    bool hadByteOrderMark() const { return bom_; }

    // True when the next call would wait for the writer of a pipe or a
    // terminal.
    bool wouldWait() const;

private:
    bool fill();
    std::size_t wholeLines();
    bool findLineEnd(std::size_t from, std::size_t *at);

    std::FILE *in_;
    std::vector<char> buffer_;
    std::size_t handed_ = 0;    // bytes handed out by the last call
    std::size_t filled_ = 0;    // bytes in the buffer
    std::size_t scanned_ = 0;   // bytes known to hold no line end
    char lineEnd_ = 0;          // 0 until the first line end is seen
    bool started_ = false;
    bool bom_ = false;
    bool atEnd_ = false;
    bool failed_ = false;
    bool skipped_ = false;
    int error_ = 0;
};

// Bytes built up for one block of output.  Grows only when a block needs
// more room than any block before it; the room is not filled in advance,
// so memory the output does not reach is not taken.
struct OutputBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;

    // Room for at least n more bytes at end().
    char *reserve(std::size_t n)
    {
        if (size - used < n) {
            const std::size_t grown = (used + n) * 2;
            std::unique_ptr<char[]> more(new char[grown]);
            if (used > 0)
                std::memcpy(more.get(), bytes.get(), used);
            bytes = std::move(more);
            size = grown;
        }
        return bytes.get() + used;
    }
    const char *data() const { return bytes.get(); }
    char *end() { return bytes.get() + used; }
    void advanceTo(const char *p) { used = static_cast<std::size_t>(p - bytes.get()); }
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
