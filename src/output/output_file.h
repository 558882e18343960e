// The one way the tool and the importer write an output file: beside the
// target, put in place only when whole, so a failed or interrupted run never
// leaves a half-written file and never spoils the one already there.
#ifndef DRAVIN_OUTPUT_FILE_H
#define DRAVIN_OUTPUT_FILE_H

#include <cstddef>
#include <memory>
#include <string>

namespace dravin {

// A new name or a regular file is written to a temporary in the target's
// directory (on Linux an unnamed one, which nothing can leave behind), then
// flushed to disk and renamed over the target by commit().  A device or a
// pipe (/dev/stdout, /dev/full) is written as it is, and so is standard
// output, named "-".  Destroying the object
// before commit() removes the temporary.  With Signals::handled (a
// program's own writes) so does SIGINT, SIGTERM or SIGHUP on POSIX systems
// (Ctrl-C on Windows), and a file-size limit gives a write error, not a
// kill; a library leaves the process's signals alone (Signals::untouched).
// A replaced file's permissions carry over to the new one.
class OutputFile {
public:
    enum class Signals { handled, untouched };
    explicit OutputFile(Signals signals = Signals::handled);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Each returns false after a failure; error() then says why, with the
    // system's reason ("cannot write OUT: No space left on device").
    bool open(const char *path);
    bool write(const void *data, std::size_t n);
    bool commit();
    const std::string &error() const { return error_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
};

}  // namespace dravin

#endif
