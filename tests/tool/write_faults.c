/* Preloaded into the tool by interrupted_writes.py to interrupt a file
 * write part-way.  DRAVIN_FAULT=enospc|kill|term: the first write to a
 * regular file writes half its bytes; the next one fails with ENOSPC, or
 * the process sends itself SIGKILL or SIGTERM.  DRAVIN_FAULT_NO_TMPFILE=1:
 * unnamed temporary files are refused, as on a file system without them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Stands in front of the C library's write, open and open64 in the process it is loaded into,
   forwarding to the next definition that dlsym(RTLD_NEXT) finds. The environment is read on each
   call, so with neither variable set the calls pass straight through. Writes to pipes, sockets and
   terminals are neither faulted nor counted. */
static int regular(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

ssize_t write(int fd, const void *data, size_t n)
{
    static ssize_t (*real)(int, const void *, size_t);
    /* One count for the whole process, not per descriptor or file. */
    static int writes;
    if (real == NULL)
        real = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    const char *fault = getenv("DRAVIN_FAULT");
    if (fault == NULL || !regular(fd))
        return real(fd, data, n);
    /* A request for 100 bytes returns 50, a legal short write, so a caller that loops meets the
       fault on the remainder. One byte goes whole, as half would be 0. */
    if (writes++ == 0)
        return real(fd, data, n > 1 ? n / 2 : n);
    if (strcmp(fault, "enospc") == 0) {
        errno = ENOSPC;
        return -1;
    }
    /* SIGTERM can be caught or ignored; the write below then goes through in full. */
    raise(strcmp(fault, "kill") == 0 ? SIGKILL : SIGTERM);
    return real(fd, data, n);
}

static int refused(int flags)
{
    /* O_TMPFILE includes the O_DIRECTORY bit, so a plain nonzero test would also refuse directory
       opens. */
    return (flags & O_TMPFILE) == O_TMPFILE && getenv("DRAVIN_FAULT_NO_TMPFILE") != NULL;
}

/* The mode is fetched only when the flags require it, because reading an absent variadic argument
   is undefined. */
#define OPEN_WRAPPER(name)                                                     \
    int name(const char *path, int flags, ...)                                \
    {                                                                          \
        static int (*real)(const char *, int, ...);                            \
        mode_t mode = 0;                                                       \
        if (real == NULL)                                                      \
            real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name);   \
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {         \
            va_list args;                                                      \
            va_start(args, flags);                                             \
            mode = va_arg(args, mode_t);                                       \
            va_end(args);                                                      \
        }                                                                      \
        if (refused(flags)) {                                                  \
            errno = EOPNOTSUPP;                                                \
            return -1;                                                         \
        }                                                                      \
        return real(path, flags, mode);                                        \
    }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
