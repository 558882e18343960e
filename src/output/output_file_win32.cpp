/*
 * Writes output through a Windows handle, either straight to standard output, a device or a pipe,
 * or to a temporary beside the target that is renamed over it at the end. The calls go open, then
 * write as often as needed, then commit; the destructor cleans up whatever commit didn't finish. A
 * non-empty temporary name in State marks work still to be renamed or deleted. The path and flag
 * shared with the console handler are globals, so they hold one temporary at a time.
 */
#include "output_file.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace dravin {
namespace {

// The temporary, if any, for the console handler to remove on Ctrl-C.
char gTemporary[MAX_PATH + 16];
// Atomic because Windows runs console handlers on a thread of their own.
std::atomic<bool> gHaveTemporary{false};

BOOL WINAPI removeTemporary(DWORD)
{
    // The exchange lets one caller at most see true, so the path is used once.
    if (gHaveTemporary.exchange(false))
        DeleteFileA(gTemporary);
    return FALSE;  // the default handler then ends the process
}

std::string systemReason(DWORD code)
{
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             text, sizeof text, nullptr);
    // System messages end in a full stop and a line break, which would spoil a one-line error:
    // "Access is denied.\r\n" becomes "Access is denied".
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

}  // namespace

struct OutputFile::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string target;
    // Empty for standard output, a device or a pipe, and again after a successful commit.
    std::string temporary;
    bool borrowed = false;  // standard output: not closed here
    bool signals = true;    // the Ctrl-C handler is ours
};

OutputFile::OutputFile(Signals signals) : state_(std::make_unique<State>())
{
    state_->signals = signals == Signals::handled;
}

OutputFile::~OutputFile()
{
    State &s = *state_;
    // Closing comes before deleting: the temporary is opened with no sharing, and Windows won't
    // delete it while such a handle is open.
    if (s.handle != INVALID_HANDLE_VALUE && !s.borrowed)
        CloseHandle(s.handle);
    if (!s.temporary.empty()) {
        if (s.signals)
            gHaveTemporary = false;
        DeleteFileA(s.temporary.c_str());
        if (s.signals)
            SetConsoleCtrlHandler(removeTemporary, FALSE);
    }
}

bool OutputFile::open(const char *path)
{
    State &s = *state_;
    s.target = path;
    if (s.target == "-") {
        s.target = "standard output";
        s.handle = GetStdHandle(STD_OUTPUT_HANDLE);
        s.borrowed = true;
        return true;
    }
    auto fail = [&](const char *what, DWORD code) {
        error_ = std::string("cannot ") + what + " " + path + ": " + systemReason(code);
        return false;
    };
    const DWORD attributes = GetFileAttributesA(path);
    // The invalid value has all bits set, so without the first test a missing file would pass for
    // a directory.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail("write", ERROR_DIRECTORY);
    // A device (NUL, CON) or a pipe is written as it is.
    const HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            s.handle = existing;
            return true;
        }
        // OPEN_EXISTING truncates nothing, so the old file is still intact after this probe.
        CloseHandle(existing);
    }
    for (unsigned n = 0; n < 1000; ++n) {
        // For target out.bin and process 1234 the first try is out.bin.1234.0.tmp.
        const std::string name = s.target + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(n) + ".tmp";
        // Leaves room for the terminating null: with MAX_PATH at 260 the buffer has 276 bytes, so
        // 275 characters fit and 276 are refused.
        if (name.size() >= sizeof gTemporary)
            return fail("create", ERROR_FILENAME_EXCED_RANGE);
        s.handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.handle != INVALID_HANDLE_VALUE) {
            s.temporary = name;
            if (s.signals) {
                // The path is complete before the flag is raised, so the handler never reads half
                // a name.
                std::memcpy(gTemporary, name.c_str(), name.size() + 1);
                gHaveTemporary = true;
                SetConsoleCtrlHandler(removeTemporary, TRUE);
            }
            return true;
        }
        // Only a name already taken is worth another number.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return fail("create", GetLastError());
    }
    return fail("create", ERROR_FILE_EXISTS);
}

bool OutputFile::write(const void *data, std::size_t n)
{
    State &s = *state_;
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        // WriteFile counts in 32 bits, so larger blocks go out in pieces of at most 1 GiB.
        const DWORD chunk = n > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(n);
        DWORD wrote = 0;
        if (!WriteFile(s.handle, p, chunk, &wrote, nullptr) || wrote == 0) {
            error_ = "cannot write " + s.target + ": " + systemReason(GetLastError());
            return false;
        }
        p += wrote;
        n -= wrote;
    }
    return true;
}

bool OutputFile::commit()
{
    State &s = *state_;
    auto fail = [&](const char *what) {
        error_ = std::string("cannot ") + what + " " + s.target + ": " + systemReason(GetLastError());
        return false;
    };
    if (s.borrowed)
        return true;
    if (!s.temporary.empty() && !FlushFileBuffers(s.handle))
        return fail("write");
    const HANDLE h = s.handle;
    // Cleared before closing, so the destructor can't close the handle a second time.
    s.handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h))
        return fail("write");
    if (s.temporary.empty())
        return true;
    // On failure the temporary's name stays set, and the destructor deletes the file.
    if (!MoveFileExA(s.temporary.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("replace");
    if (s.signals) {
        gHaveTemporary = false;
        SetConsoleCtrlHandler(removeTemporary, FALSE);
    }
    s.temporary.clear();
    return true;
}

}  // namespace dravin
