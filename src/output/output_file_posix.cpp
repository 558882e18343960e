#include "output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravin {
namespace {

// The named temporary, if any, for the signal handler to remove.  Set and
// cleared with the signals blocked.
char gTemporary[PATH_MAX + 1];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];

extern "C" void removeTemporaryAndDie(int signal)
{
    if (gTemporary[0] != '\0')
        ::unlink(gTemporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Blocks the cleanup signals for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Names path as the temporary the handlers remove (empty: none).
void registerTemporary(const std::string &path)
{
    if (path.empty()) {
        gTemporary[0] = '\0';
        for (int i = 0; i < 3; ++i)
            sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
        return;
    }
    std::memcpy(gTemporary, path.c_str(), path.size() + 1);
    struct sigaction sa {};
    sa.sa_handler = removeTemporaryAndDie;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kCleanupSignals[i], &sa, &gPrevious[i]);
}

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets: 0666 less the umask.  Linux tells the umask in
// /proc/self/status, so that it is read without being changed: setting it
// and back would, for a moment, change it for every thread of a program
// that calls the importer's library.
mode_t creationMode()
{
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

struct OutputFile::State {
    int fd = -1;
    std::string target;
    std::string temporary;  // the named temporary; empty for an unnamed one
    bool inPlace = false;   // a device or a pipe
    bool borrowed = false;  // standard output: not closed here
    bool targetExists = false;
    bool signals = true;    // the cleanup handlers and SIGXFSZ are ours
    mode_t mode = 0;
};

OutputFile::OutputFile(Signals signals) : state_(std::make_unique<State>())
{
    state_->signals = signals == Signals::handled;
}

OutputFile::~OutputFile()
{
    State &s = *state_;
    if (s.fd >= 0 && !s.borrowed)
        ::close(s.fd);
    if (!s.temporary.empty()) {
        SignalsBlocked blocked;
        ::unlink(s.temporary.c_str());
        if (s.signals)
            registerTemporary("");
    }
}

bool OutputFile::open(const char *path)
{
    State &s = *state_;
    // A file-size limit is then a write error (EFBIG), not a kill.
    if (s.signals)
        ::signal(SIGXFSZ, SIG_IGN);
    s.target = path;
    if (s.target == "-") {
        s.target = "standard output";
        s.fd = STDOUT_FILENO;
        s.inPlace = s.borrowed = true;
        return true;
    }
    auto fail = [&](const char *what, int err) {
        error_ = std::string("cannot ") + what + " " + path + ": " + std::strerror(err);
        return false;
    };

    struct stat st;
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail("write", EISDIR);
        if (!S_ISREG(st.st_mode)) {
            s.inPlace = true;
            s.fd = ::open(path, O_WRONLY | O_CLOEXEC);
            return s.fd >= 0 || fail("open", errno);
        }
        s.targetExists = true;
        s.mode = st.st_mode & 07777;
        // A link keeps pointing at the file it named.
        struct stat lst;
        if (::lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (char *real = ::realpath(path, nullptr)) {
                s.target = real;
                std::free(real);
            }
        }
    } else {
        s.mode = creationMode();
    }

    const std::string dir = directoryOf(s.target);
#if defined(O_TMPFILE)
    // Not every file system has unnamed files: then a named one.
    s.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, s.mode);
    if (s.fd >= 0) {
        ::fchmod(s.fd, s.mode);
        return true;
    }
#endif
    // A named temporary, removed on failure and on the usual signals.
    std::string name = dir + "/." + baseOf(s.target) + ".XXXXXX";
    if (name.size() > PATH_MAX)
        return fail("create", ENAMETOOLONG);
    {
        SignalsBlocked blocked;
        s.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (s.fd < 0)
            return fail("create", errno);
        s.temporary = name;
        if (s.signals)
            registerTemporary(name);
    }
    ::fchmod(s.fd, s.mode);
    return true;
}

bool OutputFile::write(const void *data, std::size_t n)
{
    State &s = *state_;
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        const ssize_t wrote = ::write(s.fd, p, n);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error_ = "cannot write " + s.target + ": " + std::strerror(wrote < 0 ? errno : EIO);
            return false;
        }
        p += wrote;
        n -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool OutputFile::commit()
{
    State &s = *state_;
    auto fail = [&](const char *what, int err) {
        error_ = std::string("cannot ") + what + " " + s.target + ": " + std::strerror(err);
        return false;
    };
    if (s.borrowed)
        return true;
    if (s.inPlace) {
        const int fd = s.fd;
        s.fd = -1;
        return ::close(fd) == 0 || fail("write", errno);
    }
    if (::fsync(s.fd) != 0)
        return fail("write", errno);

    if (s.temporary.empty()) {
        // The unnamed file gets its name: the target itself when there is
        // none yet, else a temporary name renamed over the target.
        const std::string self = "/proc/self/fd/" + std::to_string(s.fd);
        auto linkTo = [&](const std::string &name) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            // Without /proc: the descriptor itself (needs privilege).
            return errno == ENOENT && ::linkat(s.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
        };
        bool linked = !s.targetExists && linkTo(s.target);
        if (!linked && !s.targetExists && errno != EEXIST)
            return fail("create", errno);
        if (!linked) {
            SignalsBlocked blocked;
            for (unsigned n = 0; !linked && n < 1000; ++n) {
                const std::string name = directoryOf(s.target) + "/." + baseOf(s.target) + "." +
                                         std::to_string(::getpid()) + "." + std::to_string(n);
                if (linkTo(name)) {
                    linked = true;
                    s.temporary = name;
                    if (s.signals)
                        registerTemporary(name);
                } else if (errno != EEXIST) {
                    return fail("create", errno);
                }
            }
            if (!linked)
                return fail("create", EEXIST);
        }
    }
    const int fd = s.fd;
    s.fd = -1;
    if (::close(fd) != 0)
        return fail("write", errno);
    if (!s.temporary.empty()) {
        SignalsBlocked blocked;
        if (::rename(s.temporary.c_str(), s.target.c_str()) != 0)
            return fail("replace", errno);
        s.temporary.clear();
        if (s.signals)
            registerTemporary("");
    }
    // The new name on disk too.
    const int dir = ::open(directoryOf(s.target).c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace dravin
