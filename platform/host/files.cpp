// Files on the mapped drive, with DOS's answers: a directory cannot be
// opened or removed as a file, a read-only file cannot be written, and a
// write that writes fewer bytes than asked is a failure. Tests make any
// single operation fail through the fault counters.
#include "host.h"
#include "../backend.h"
#include "../platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace host {

static int calls[FAULT_COUNT];
static int fail_at[FAULT_COUNT];

void fault_fail(Fault op, int nth)
{
    fail_at[op] = nth ? calls[op] + nth : 0;
}

int fault_calls(Fault op)
{
    return calls[op];
}

void fault_reset()
{
    for (int i = 0; i < FAULT_COUNT; i++)
        calls[i] = fail_at[i] = 0;
}

bool fault_hit(Fault op)
{
    calls[op]++;
    return fail_at[op] != 0 && calls[op] == fail_at[op];
}

bool read_only(const fs::path &p)
{
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || access(p.c_str(), W_OK) != 0;
}

// Replacing a file by its .BAK is a removal followed by a rename, and
// between the two the content exists only under the .BAK name. On the host
// such a removal is held back: the file stays until the rename puts the .BAK
// over it in one step, so a program killed in between leaves the old file
// whole under its own name. The program sees the file as removed at once,
// and any other file operation, command, search or the end of the program
// carries the removal out first, so what the program observes is what DOS
// would show it.
static fs::path held_removal;

void settle_removal()
{
    if (held_removal.empty())
        return;
    unlink(held_removal.c_str());
    held_removal.clear();
}

bool removal_held(const fs::path &p)
{
    return !held_removal.empty() && p == held_removal;
}

bool rename_entry(const fs::path &from, const fs::path &to)
{
    bool over = removal_held(to);
    if (!over)
        settle_removal();
    if (fault_hit(FAULT_RENAME))
        return false;
    if (read_only(from.parent_path()) || read_only(to.parent_path()))
        return false;
    std::error_code ec;
    // DOS never replaces an existing file by renaming onto it.
    if (!over && fs::exists(fs::symlink_status(to, ec)) && !fs::equivalent(from, to, ec))
        return false;
    fs::rename(from, to, ec);
    if (ec)
        return false;
    if (over)
        held_removal.clear();
    return true;
}

} // namespace host

using namespace host;

// The host reads and writes in large blocks under the text streams' small
// ones: the data and the answers are the same, the system calls far fewer.
// A write that fails when its block goes out fails the next write or the
// close, which the writers check.
constexpr size_t HOST_BUFSIZE = 1 << 16;

struct Buffered {
    std::vector<char> data;
    size_t pos = 0, len = 0;   // reading: next byte and bytes held; writing: bytes held
    bool writing = false;
    bool failed = false;
};

static std::unordered_map<int, Buffered> buffers;

static bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= (size_t)put;
    }
    return true;
}

// Sends out what a write handle holds; a read handle holds nothing to send.
static bool flush_out(int fd, Buffered &b)
{
    if (b.failed)
        return false;
    if (b.writing && b.len > 0) {
        if (!write_all(fd, b.data.data(), b.len))
            b.failed = true;
        b.len = 0;
    }
    return !b.failed;
}

static int dos_error(int e)
{
    switch (e) {
    case ENOENT: return DOSERR_NOT_FOUND;
    case EEXIST: return DOSERR_EXISTS;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return 4;
    case EISDIR: case EACCES: case EPERM: case EROFS: return DOSERR_ACCESS;
    default: return DOSERR_ACCESS;
    }
}

int raw_open(const char *dos_path, int how)
{
    settle_removal();
    if (fault_hit(how == RAW_READ ? FAULT_OPEN : FAULT_CREATE))
        return -DOSERR_ACCESS;
    Resolved r = resolve(dos_path);
    if (!r.ok)
        return -DOSERR_PATH_NOT_FOUND;
    std::error_code ec;
    if (r.exists && fs::is_directory(r.host, ec))
        return -DOSERR_ACCESS;
    // A pipe or socket would block or never end; DOS has no such file.
    if (r.exists && (fs::is_fifo(r.host, ec) || fs::is_socket(r.host, ec)))
        return -DOSERR_ACCESS;
    if (how == RAW_READ && !r.exists)
        return -DOSERR_NOT_FOUND;
    // DOS opens a read-only file for reading only, and a write-protected
    // disk takes no new file.
    if (how != RAW_READ && read_only(r.exists ? r.host : r.host.parent_path()))
        return -DOSERR_ACCESS;
    if (how == RAW_CREATE_NEW && r.exists)
        return -DOSERR_EXISTS;
    // O_EXCL: a new file is made here or not at all, never through a link.
    int flags = how == RAW_READ ? O_RDONLY
              : how == RAW_CREATE ? O_WRONLY | O_CREAT | O_TRUNC
              : how == RAW_CREATE_NEW ? O_WRONLY | O_CREAT | O_EXCL
              : O_WRONLY | O_CREAT | O_APPEND;
    int fd = open(r.host.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return -dos_error(errno);
    Buffered &b = buffers[fd];
    b = Buffered();
    b.data.resize(HOST_BUFSIZE);
    b.writing = how != RAW_READ;
    return fd;
}

int raw_read(int h, char *buf, int n)
{
    if (fault_hit(FAULT_READ))
        return -1;
    Buffered &b = buffers[h];
    if (b.pos == b.len) {
        ssize_t got;
        do
            got = read(h, b.data.data(), b.data.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return got < 0 ? -1 : 0;
        b.pos = 0;
        b.len = (size_t)got;
    }
    size_t k = std::min((size_t)n, b.len - b.pos);
    std::memcpy(buf, b.data.data() + b.pos, k);
    b.pos += k;
    return (int)k;
}

int raw_write(int h, const char *buf, int n)
{
    if (fault_hit(FAULT_WRITE))
        return n / 2;                      // as a full disk does
    Buffered &b = buffers[h];
    if (b.failed)
        return 0;
    if (b.len + (size_t)n > b.data.size() && !flush_out(h, b))
        return 0;
    if ((size_t)n >= b.data.size())
        return write_all(h, buf, (size_t)n) ? n : 0;
    std::memcpy(b.data.data() + b.len, buf, (size_t)n);
    b.len += (size_t)n;
    return n;
}

int raw_close(int h)
{
    bool fail = fault_hit(FAULT_CLOSE);
    auto it = buffers.find(h);
    if (it != buffers.end()) {
        if (!flush_out(h, it->second))
            fail = true;
        buffers.erase(it);
    }
    int rc = close(h);
    return fail || rc != 0 ? -1 : 0;
}

int file_remove(const char *dos_path)
{
    if (fault_hit(FAULT_REMOVE))
        return -1;
    Resolved r = resolve(dos_path);
    std::error_code ec;
    if (!r.ok || !r.exists || fs::is_directory(fs::symlink_status(r.host, ec)))
        return -1;
    if (read_only(r.host) || read_only(r.host.parent_path()))
        return -1;                         // DOS refuses to delete a read-only file
    settle_removal();
    // The first half of replacing NAME.EXT by NAME.BAK: held back until the
    // rename (see rename_entry).
    std::string name = dos_path;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("\\:", dot) != std::string::npos)
        dot = name.size();
    Resolved b = resolve(name.substr(0, dot) + ".bak");
    if (b.ok && b.exists && b.host != r.host && fs::is_regular_file(b.host, ec)) {
        held_removal = r.host;
        return 0;
    }
    return unlink(r.host.c_str()) == 0 ? 0 : -1;
}

int file_rename(const char *from, const char *to)
{
    // rename_entry carries out a held removal unless it renames over it.
    Resolved a = resolve(from);
    Resolved b = resolve(to);
    if (!a.ok || !a.exists || !b.ok)
        return -1;
    return rename_entry(a.host, b.host) ? 0 : -1;
}

int file_exists(const char *dos_path)
{
    Resolved r = resolve(dos_path);
    if (removal_held(r.host))
        return 0;
    settle_removal();
    std::error_code ec;
    return r.ok && r.exists && fs::is_regular_file(r.host, ec);
}
