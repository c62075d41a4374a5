// Preloaded into lomsap by the kill test. It counts every call that changes
// a file (open for writing, write and close on such a file, a copy in the
// kernel, unlink, rename, link, mkdir, truncate) and, when LOMSAP_KILL_AT=N is set, kills the process with
// SIGKILL right before the Nth such call: every state that the drive can be
// left in by a kill is one of these points. With LOMSAP_KILL_LOG=FILE each
// call is also logged ("op name"), one a line, so the test knows how many
// points an install has and what stands at each.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long kill_at = -1;
std::atomic<long> count{0};   // the copies made ahead count from their own threads
int log_fd = -1;
bool ready = false;
bool tracked[4096];   // fds opened for writing through open()

void setup()
{
    if (ready)
        return;
    ready = true;
    if (const char *k = std::getenv("LOMSAP_KILL_AT"))
        kill_at = std::atol(k);
    if (const char *l = std::getenv("LOMSAP_KILL_LOG"))
        log_fd = (int)syscall(SYS_open, l, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// One changing call: log it, and die first when it is the chosen one.
void point(const char *op, const char *what)
{
    setup();
    if (++count == kill_at)
        syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
    if (log_fd >= 0) {
        char line[600];
        int n = std::snprintf(line, sizeof line, "%s %s\n", op, what ? what : "");
        if (n > (int)sizeof line - 1)
            n = (int)sizeof line - 1;
        syscall(SYS_write, log_fd, line, (size_t)n);
    }
}

const char *base(const char *p)
{
    const char *s = std::strrchr(p, '/');
    return s ? s + 1 : p;
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

template <class F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int do_open(const char *fn, int dirfd, const char *path, int flags, mode_t mode)
{
    bool w = writes(flags);
    if (w)
        point("open", base(path));
    int fd;
    if (dirfd == -1)
        fd = real<int (*)(const char *, int, ...)>(fn)(path, flags, mode);
    else
        fd = real<int (*)(int, const char *, int, ...)>(fn)(dirfd, path, flags, mode);
    if (fd >= 0 && fd < 4096)
        tracked[fd] = w;
    return fd;
}

mode_t mode_arg(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = mode_arg(flags, ap);
    va_end(ap);
    return do_open("open", -1, path, flags, m);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = mode_arg(flags, ap);
    va_end(ap);
    return do_open("open64", -1, path, flags, m);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = mode_arg(flags, ap);
    va_end(ap);
    return do_open("openat", dirfd, path, flags, m);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = mode_arg(flags, ap);
    va_end(ap);
    return do_open("openat64", dirfd, path, flags, m);
}

int creat(const char *path, mode_t mode)
{
    return do_open("open", -1, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char *path, mode_t mode)
{
    return creat(path, mode);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    if (fd >= 0 && fd < 4096 && tracked[fd]) {
        char what[32];
        std::snprintf(what, sizeof what, "%zu", n);
        point("write", what);
    }
    return real<ssize_t (*)(int, const void *, size_t)>("write")(fd, buf, n);
}

int close(int fd)
{
    if (fd >= 0 && fd < 4096 && tracked[fd]) {
        point("close", "");
        tracked[fd] = false;
    }
    return real<int (*)(int)>("close")(fd);
}

ssize_t copy_file_range(int in, loff_t *in_off, int out, loff_t *out_off, size_t n, unsigned flags)
{
    char what[32];
    std::snprintf(what, sizeof what, "%zu", n);
    point("copy", what);
    return real<ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned)>("copy_file_range")(
        in, in_off, out, out_off, n, flags);
}

ssize_t sendfile(int out, int in, off_t *off, size_t n)
{
    char what[32];
    std::snprintf(what, sizeof what, "%zu", n);
    point("copy", what);
    return real<ssize_t (*)(int, int, off_t *, size_t)>("sendfile")(out, in, off, n);
}

ssize_t sendfile64(int out, int in, off_t *off, size_t n)
{
    return sendfile(out, in, off, n);
}

int ftruncate(int fd, off_t len)
{
    point("ftruncate", "");
    return real<int (*)(int, off_t)>("ftruncate")(fd, len);
}

int truncate(const char *path, off_t len)
{
    point("truncate", base(path));
    return real<int (*)(const char *, off_t)>("truncate")(path, len);
}

int unlink(const char *path)
{
    point("unlink", base(path));
    return real<int (*)(const char *)>("unlink")(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    point("unlink", base(path));
    return real<int (*)(int, const char *, int)>("unlinkat")(dirfd, path, flags);
}

int remove(const char *path)
{
    point("unlink", base(path));
    return real<int (*)(const char *)>("remove")(path);
}

int rmdir(const char *path)
{
    point("rmdir", base(path));
    return real<int (*)(const char *)>("rmdir")(path);
}

int rename(const char *from, const char *to)
{
    char what[600];
    std::snprintf(what, sizeof what, "%s>%s", base(from), base(to));
    point("rename", what);
    return real<int (*)(const char *, const char *)>("rename")(from, to);
}

int renameat(int fd1, const char *from, int fd2, const char *to)
{
    char what[600];
    std::snprintf(what, sizeof what, "%s>%s", base(from), base(to));
    point("rename", what);
    return real<int (*)(int, const char *, int, const char *)>("renameat")(fd1, from, fd2, to);
}

int renameat2(int fd1, const char *from, int fd2, const char *to, unsigned flags)
{
    char what[600];
    std::snprintf(what, sizeof what, "%s>%s", base(from), base(to));
    point("rename", what);
    return real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2")(fd1, from, fd2, to, flags);
}

// Names a file: the copy's unnamed file (O_TMPFILE) gets its name so.
int linkat(int fd1, const char *from, int fd2, const char *to, int flags)
{
    point("link", base(to));
    return real<int (*)(int, const char *, int, const char *, int)>("linkat")(fd1, from, fd2, to, flags);
}

int mkdir(const char *path, mode_t mode)
{
    point("mkdir", base(path));
    return real<int (*)(const char *, mode_t)>("mkdir")(path, mode);
}

int mkdirat(int dirfd, const char *path, mode_t mode)
{
    point("mkdir", base(path));
    return real<int (*)(int, const char *, mode_t)>("mkdirat")(dirfd, path, mode);
}

} // extern "C"
