// Opening a path beneath a tree's root so that no symbolic link leads out
// of it: openat2 with RESOLVE_BENEATH, or one component at a time where the
// kernel has none, and for links into the tree written as absolute paths.
#include "drive.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/openat2.h>

namespace host {

namespace {

std::atomic<bool> by_steps;  // no openat2 (or a test asked for the fallback)

// One component at a time from the root, never following a link by the
// kernel: a link's text is walked in its place, from the link's directory,
// or, written as an absolute path that begins with the root's own, from the
// root. Any other absolute link, or a ".." above the root, leads out. This
// stands in where the kernel has no openat2, and for the links into the
// tree written as absolute paths, which openat2 refuses.
int open_steps(int rootfd, const std::string &real, const std::string &path, int flags, mode_t mode)
{
    std::vector<std::string> todo;   // components still to walk, the next one last
    auto push = [&todo](const std::string &p) {
        std::vector<std::string> parts;
        size_t i = 0;
        while (i <= p.size()) {
            size_t j = p.find('/', i);
            if (j == std::string::npos)
                j = p.size();
            parts.push_back(p.substr(i, j - i));
            i = j + 1;
        }
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    std::vector<int> held;            // the directories walked into below the root
    auto cur = [&] { return held.empty() ? rootfd : held.back(); };
    int links = 0, result = -1, err = 0;
    bool opened = false;
    while (!todo.empty() && !opened) {
        std::string c = todo.back();
        todo.pop_back();
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            if (held.empty()) {
                err = EXDEV;
                break;
            }
            close(held.back());
            held.pop_back();
            continue;
        }
        bool last = std::none_of(todo.begin(), todo.end(),
                                 [](const std::string &t) { return !t.empty() && t != "."; });
        struct stat st;
        if (fstatat(cur(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            if (last && ((flags & O_NOFOLLOW) || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))) {
                err = (flags & O_EXCL) ? EEXIST : ELOOP;
                break;
            }
            char text[PATH_MAX];
            ssize_t n = readlinkat(cur(), c.c_str(), text, sizeof text - 1);
            if (n <= 0 || ++links > 40) {
                err = n < 0 ? errno : ELOOP;
                break;
            }
            text[n] = 0;
            if (text[0] == '/') {
                std::string t = text;
                size_t skip = real == "/" ? 0 : real.size();
                if (real.empty() || t.compare(0, skip, real, 0, skip) != 0 || (t.size() > skip && t[skip] != '/')) {
                    err = EXDEV;
                    break;
                }
                for (int fd : held)
                    close(fd);
                held.clear();
                push(t.substr(skip));
                continue;
            }
            push(text);
            continue;
        }
        if (last) {
            result = openat(cur(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            err = errno;
            opened = true;
            break;
        }
        int fd = openat(cur(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            break;
        }
        held.push_back(fd);
    }
    if (!opened && err == 0) {
        // The path ends in a directory (".", "..", or a link to one).
        result = openat(cur(), ".", flags | O_CLOEXEC, mode);
        err = errno;
    }
    for (int fd : held)
        close(fd);
    if (result < 0)
        errno = err;
    return result;
}

} // namespace

int open_beneath(int rootfd, const std::string &real, const std::string &path, int flags, mode_t mode)
{
    const std::string &p = path.empty() ? std::string(".") : path;
    if (!by_steps) {
        open_how how;
        std::memset(&how, 0, sizeof how);
        how.flags = (unsigned long long)(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (int tries = 0;; tries++) {
            long fd = syscall(SYS_openat2, rootfd, p.c_str(), &how, sizeof how);
            if (fd >= 0)
                return (int)fd;
            // EAGAIN: a rename elsewhere raced a ".." of the walk.
            if ((errno == EINTR || errno == EAGAIN) && tries < 8)
                continue;
            // EXDEV: the walk would leave the tree, or met a link written
            // as an absolute path, which may yet lead into it.
            if (errno == EXDEV)
                break;
            if (errno != ENOSYS)
                return -1;
            by_steps = true;
            break;
        }
    }
    return open_steps(rootfd, real, p, flags, mode);
}

void resolve_by_steps(bool on)
{
    by_steps = on;
}

} // namespace host
