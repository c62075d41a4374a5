// Files on the mapped drive, with DOS's answers: a directory cannot be
// opened or removed as a file, a read-only file cannot be written, and a
// write that writes fewer bytes than asked is a failure. Tests make any
// single operation fail through the seam (seam.h).
#include "drive.h"
#include "seam.h"
#include "files.h"
#include "image.h"
#include "keys.h"
#include "term.h"
#include "unattended.h"
#include "../backend.h"
#include "../platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace host {

const Seam *seam = nullptr;

static bool same_dir(const Dir *a, const Dir *b)
{
    return a && b && a->dev == b->dev && a->ino == b->ino;
}

// A handle kept for a flush, with the directory (or file system) it stands
// for, so that each further note of it costs no system call.
struct Kept {
    int fd;
    dev_t dev;
    ino_t ino;
};

// Directories that got a new name since they were last flushed, each as a
// handle of its own (a listing may be dropped meanwhile).
static std::vector<Kept> unflushed_dirs;

// Keeps a handle of d's directory in v, once for each directory (or, with
// whole_fs, for each file system).
static void keep_handle(std::vector<Kept> &v, const Dir *d, bool whole_fs)
{
    for (const Kept &h : v)
        if (h.dev == d->dev && (whole_fs || h.ino == d->ino))
            return;
    int fd = fcntl(d->fd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        v.push_back({fd, d->dev, d->ino});
}

void name_changed(const Dir *d)
{
    keep_handle(unflushed_dirs, d, false);
}

// The error of the last flush that failed, for the report.
static int last_flush_error = EIO;

int flush_error()
{
    return last_flush_error;
}

// Drive C as a disk image is a private copy that is thrown away: the image
// itself is flushed once, whole, when the changes are written into it, so
// the files and directories of that copy need no flush of their own (those
// of the start directory still have theirs).
static int flush_fd(int fd, int (*sync)(int))
{
    if (image_mode() && !drive_c.empty()) {
        char link[64], at[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, at, sizeof at - 1);
        const std::string &c = drive_c.native();
        if (n > 0 && (size_t)n >= c.size() && !std::memcmp(at, c.data(), c.size()) &&
            ((size_t)n == c.size() || at[c.size()] == '/'))
            return 0;
    }
    return sync(fd);
}

// Flushes what each handle of v stands for with sync, and lets them go.
// False when any of them failed: the file system could not write out all
// it held (a handle that takes no flush, EINVAL, has nothing to write out).
static bool flush_handles(std::vector<Kept> &v, int (*sync)(int))
{
    bool ok = true;
    for (const Kept &h : v) {
        if (flush_fd(h.fd, sync) != 0 && errno != EINVAL) {
            last_flush_error = errno;
            ok = false;
        }
        close(h.fd);
    }
    v.clear();
    return ok;
}

bool flush_dirs()
{
    return flush_handles(unflushed_dirs, fsync);
}

// The directories that files were copied into since the last flush. Their
// data is waited for in one pass over their file system (syncfs), before a
// file that names them is put in place: one pass costs what a sync after
// cp -r costs, where a flush of each file would cost a journal commit each.
static std::vector<Kept> unflushed_copies;

void copy_made(const Dir *d)
{
    keep_handle(unflushed_copies, d, true);
}

// The replacements waiting for the flush of the copies: a handle of the
// directory, the hidden name and the name it goes to. A target is kept
// once (the same target again: its hidden file is the new one), found by
// its directory and name.
struct Pending {
    Kept dir;
    std::string tmp, name;
};
static std::vector<Pending> pending_copies;
static std::unordered_set<std::string> pending_index;

static std::string pending_key(const Dir *d, const std::string &name)
{
    char id[48];
    int n = std::snprintf(id, sizeof id, "%llx:%llx:", (unsigned long long)d->dev, (unsigned long long)d->ino);
    return std::string(id, (size_t)n) + name;
}

bool copy_pending(const Dir *d, const std::string &tmp, const std::string &name)
{
    std::string key = pending_key(d, name);
    if (pending_index.count(key))
        return true;
    int fd = fcntl(d->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    pending_index.insert(std::move(key));
    pending_copies.push_back({{fd, d->dev, d->ino}, tmp, name});
    return true;
}

bool copies_unflushed()
{
    return !unflushed_copies.empty();
}

bool flush_copies(bool also)
{
    if (unflushed_copies.empty() && pending_copies.empty())
        return also;
    bool ok = flush_handles(unflushed_copies, syncfs) && also;
    // All the copies' data is on the disk before the first old file is
    // replaced; the renames then go out in one flush of each directory.
    std::vector<Kept> dirs;
    for (const Pending &p : pending_copies) {
        if (ok && renameat(p.dir.fd, p.tmp.c_str(), p.dir.fd, p.name.c_str()) != 0) {
            last_flush_error = errno;
            ok = false;
        }
        if (!ok)
            unlinkat(p.dir.fd, p.tmp.c_str(), 0);
        bool again = std::any_of(dirs.begin(), dirs.end(), [&](const Kept &h) {
            return h.dev == p.dir.dev && h.ino == p.dir.ino;
        });
        if (again)
            close(p.dir.fd);
        else
            dirs.push_back(p.dir);
    }
    pending_copies.clear();
    pending_index.clear();
    ok = flush_handles(dirs, fsync) && ok;
    copies_flushed(ok);
    return ok;
}

bool rename_entry(const Where &from, const Where &to)
{
    if (seam_fails(FAULT_RENAME))
        return false;
    if (!from.dir || !to.dir || from.dir->read_only || to.dir->read_only)
        return false;
    const Node *f = find_exact(from.dir, from.name);
    if (!f || kind_of(from.dir, *f) != K_FILE)
        return false;
    if (find_exact(to.dir, to.name))
        // DOS never replaces an existing file by renaming onto it; a name
        // renamed to itself stays.
        return same_dir(from.dir, to.dir) && from.name == to.name;
    unsigned char dtype = f->dtype;
    int rc = renameat2(from.dir->fd, from.name.c_str(), to.dir->fd, to.name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL)
        rc = renameat(from.dir->fd, from.name.c_str(), to.dir->fd, to.name.c_str());
    if (rc != 0)
        return false;
    std::string fname = from.name, tname = to.name;
    Dir *fdir = from.dir, *tdir = to.dir;
    note_removed(fdir, fname);
    note_added(tdir, tname, dtype);
    return true;
}

} // namespace host

using namespace host;

// Reads and writes go to the system as they come: the text streams above
// (textfile.cpp) hold the program's one buffer of each file, and the
// other readers (file_equal, the dry run's diff) read in blocks of their
// own. What a handle keeps is where a read that a seek moved stands, and
// how its writes went.
struct Handle {
    bool seeked = false;       // reading: moved by disk_seek; the next read is at at
    unsigned long long at = 0; // the position of the next read (with seeked)
    bool failed = false;       // a write failed: the close fails too
    bool full = false;         // the failure was the disk's (or the user's quota) running out
    bool sync = false;         // a new file: its data goes to the disk at the close
};

static std::unordered_map<int, Handle> handles;

bool host::read_all(int fd, unsigned long long at, void *p, size_t n)
{
    for (size_t done = 0; done < n;) {
        ssize_t got = pread(fd, (char *)p + done, n - done, (off_t)(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += (size_t)got;
    }
    return true;
}

bool host::write_all(int fd, const char *p, size_t n)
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

// A write of the handle failed with errno.
static void write_failed(Handle &b)
{
    b.failed = true;
    b.full = errno == ENOSPC || errno == EDQUOT;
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

// Makes a new, empty file in d, never through an existing entry.
static int create_new(Dir *d, const std::string &name)
{
    int fd = openat(d->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0)
        note_added(d, name, DT_REG);
    return fd;
}

static int open_where(const Where &w, int how)
{
    if (w.self)
        return -DOSERR_ACCESS;             // a directory
    if (!w.dir)
        return -DOSERR_PATH_NOT_FOUND;
    if (how == RAW_CREATE_NEW && w.node)
        return -DOSERR_EXISTS;            // whatever it is, even a link
    if (!w.node) {
        if (how == RAW_READ)
            return -DOSERR_NOT_FOUND;
        if (w.dir->read_only)
            return -DOSERR_ACCESS;          // a write-protected disk takes no new file
        int fd = create_new(w.dir, w.name);
        return fd >= 0 ? fd : -dos_error(errno);
    }
    // An entry that stands is opened for reading, and only a regular file:
    // a directory, a pipe, a socket or a device (which could block or never
    // end), or a link that leads out of the drive, is a file that cannot be
    // opened.
    if (kind_of(w.dir, *w.node) != K_FILE)
        return -DOSERR_ACCESS;
    int fd = open_in(w.dir, w.name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -dos_error(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -DOSERR_ACCESS;
    }
    return fd;
}

int disk_open(const char *dos_path, int how)
{
    if (seam_fails(how == RAW_READ ? FAULT_OPEN : FAULT_CREATE))
        return -DOSERR_ACCESS;
    int fd = open_where(locate(dos_path), how);
    if (fd < 0)
        return fd;
    handles[fd] = Handle();
    handles[fd].sync = how == RAW_CREATE_NEW;
    return fd;
}

int disk_read(int h, char *buf, int n)
{
    if (seam_fails(FAULT_READ))
        return -1;
    // A file read from its start to its end (a stream's) is read as it
    // comes; one that a seek moved (the dry run's diff, which goes back
    // and forth) at the position kept with the handle, so that a seek costs
    // no call of its own.
    Handle &b = handles[h];
    ssize_t got;
    do
        got = b.seeked ? pread(h, buf, (size_t)n, (off_t)b.at) : read(h, buf, (size_t)n);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    b.at += (unsigned long long)got;
    return (int)got;
}

int disk_write(int h, const char *buf, int n)
{
    if (seam_fails(FAULT_WRITE))
        return n / 2;                      // as a full disk does
    // A full disk writes fewer bytes than asked, any other failure none.
    Handle &b = handles[h];
    if (!b.failed && !write_all(h, buf, (size_t)n))
        write_failed(b);
    if (b.failed)
        return b.full ? 0 : -1;
    return n;
}

int disk_close(int h)
{
    bool fail = seam_fails(FAULT_CLOSE);
    bool full = false;
    auto it = handles.find(h);
    if (it != handles.end()) {
        if (it->second.failed)
            fail = true;
        // A rewrite's new content is on the disk before it takes the old
        // file's place.
        if (!fail && it->second.sync && ((seam_fails(FAULT_FLUSH) && (errno = EIO, true))
                                         || (flush_fd(h, fdatasync) != 0 && errno != EINVAL && errno != EROFS))) {
            write_failed(it->second);
            fail = true;
        }
        full = it->second.full;
        handles.erase(it);
    }
    int rc = close(h);
    if (rc != 0 && !fail && (errno == ENOSPC || errno == EDQUOT))
        full = true;
    return fail || rc != 0 ? (full ? RAW_DOLU : -1) : 0;
}

// A regular file (DOS refuses a read-only one) or a link that leads to no
// file of the drive, a link to a file included; never a directory, pipe or
// device.
static bool removable(const Where &w)
{
    Kind k = kind_of(w.dir, *w.node);
    return k == K_FILE ? !node_read_only(w.dir, *w.node) : k != K_DIR && w.node->dtype == DT_LNK;
}

int disk_remove(const char *dos_path)
{
    if (seam_fails(FAULT_REMOVE))
        return -1;
    Where w = locate(dos_path);
    if (!w.dir || !w.node || w.dir->read_only || !removable(w))
        return -1;
    std::string victim = w.name;
    if (unlinkat(w.dir->fd, victim.c_str(), 0) != 0)
        return -1;
    note_removed(w.dir, victim);
    return 0;
}

int disk_rename(const char *from, const char *to)
{
    Where a = locate(from);
    Where b = locate(to);
    if (!a.dir || !a.node || !b.dir)
        return -1;
    return rename_entry(a, b) ? 0 : -1;
}

int disk_exists(const char *dos_path)
{
    Where w = locate(dos_path);
    return w.dir && w.node && kind_of(w.dir, *w.node) == K_FILE;
}

// The new file a takes on what the old file b was: its permission bits,
// its owner and group where the program may set them (a user may give a
// file only a group of their own), and on a FAT file system its hidden and
// system attributes (the host has none of its own elsewhere). What was
// changed is written out, since the new file's data was flushed without
// it. False when the new file could not be so or written out; a link
// under the name is replaced by a plain file, as a new file is made.
static bool take_on(const Where &a, const Where &b)
{
    struct stat old;
    if (!b.node || b.node->dtype == DT_LNK
        || fstatat(b.dir->fd, b.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return true;
    int fd = open_in(a.dir, a.name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat now;
    if (fd < 0 || fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool ok = true, changed = false;
    if (b.dir->fat) {
        uint32_t was = 0, is = 0;
        int old_fd = open_in(b.dir, b.name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (old_fd >= 0 && ioctl(old_fd, FAT_IOCTL_GET_ATTRIBUTES, &was) == 0
            && ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &is) == 0
            && (was & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) != (is & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM))) {
            // As on DOS, a file system that refuses leaves an ordinary file.
            is = (is & ~(uint32_t)(DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) | (was & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM));
            changed = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &is) == 0;
        }
        if (old_fd >= 0)
            close(old_fd);
    } else {
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            if (fchown(fd, old.st_uid, old.st_gid) == 0
                || (now.st_gid != old.st_gid && fchown(fd, (uid_t)-1, old.st_gid) == 0))
                changed = true;
            fstat(fd, &now);
        }
        // After the owner: a change of owner may clear mode bits.
        if ((now.st_mode & 0777) != (old.st_mode & 0777)) {
            changed = true;
            ok = fchmod(fd, old.st_mode & 0777) == 0;
        }
    }
    if (ok && changed && (seam_fails(FAULT_FLUSH) || (flush_fd(fd, fsync) != 0 && errno != EINVAL)))
        ok = false;
    close(fd);
    return ok;
}

// One rename puts the new file over the old one, so the old file keeps its
// name until the new one has it: nothing is ever only under the new file's
// name. The copies and the new file's data are on the disk before, and the
// directory after; when that last flush fails, the new content is in place
// but not known to be on the disk, and nothing can be undone.
int disk_commit(const char *yeni, const char *dosya, const char *)
{
    Where a = locate(yeni);
    Where b = locate(dosya);
    if (!flush_copies(!seam_fails(FAULT_FLUSH))) {
        if (a.dir && a.node && unlinkat(a.dir->fd, a.name.c_str(), 0) == 0)
            note_removed(a.dir, a.name);
        return COMMIT_YAZILAMADI;
    }
    bool ok = !seam_fails(FAULT_RENAME);
    // What stands under the name is replaced only where DOS could remove
    // it: a file that is not read-only, or a link (never what it leads to);
    // a directory, pipe or device stays.
    if (!a.dir || !a.node || kind_of(a.dir, *a.node) != K_FILE || !b.dir || b.self
        || a.dir->read_only || b.dir->read_only || (b.node && !removable(b)))
        ok = false;
    int kept = -1;
    if (ok && !take_on(a, b)) {
        ok = false;
        kept = COMMIT_YAZILAMADI;
    }
    if (ok) {
        std::string aname = a.name, bname = b.name;
        Dir *adir = a.dir, *bdir = b.dir;
        bool replaced = b.node != nullptr;
        if (renameat(adir->fd, aname.c_str(), bdir->fd, bname.c_str()) != 0) {
            ok = false;
        } else {
            note_removed(adir, aname);
            if (replaced)
                note_removed(bdir, bname);
            note_added(bdir, bname, DT_REG);
            // Two names of one file: the rename leaves both.
            struct stat st;
            if (fstatat(adir->fd, aname.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                unlinkat(adir->fd, aname.c_str(), 0);
            bool flushed = !seam_fails(FAULT_FLUSH);
            return flush_dirs() && flushed ? 0 : COMMIT_YERINDE;
        }
    }
    if (a.dir && a.node && unlinkat(a.dir->fd, a.name.c_str(), 0) == 0)
        note_removed(a.dir, a.name);
    return kept;
}

// The directories first, then the copies' data: a copy is told as written
// out only when its name is too.
int disk_flush()
{
    // The flush may take a while (the copies' data): the screen shows the
    // last file copied meanwhile.
    if (key_source == KeySource::terminal)
        term_refresh();
    bool ok = !seam_fails(FAULT_FLUSH);
    // A directory on a file system whose copies wait for their pass is
    // written out by that pass (syncfs writes every inode of the file
    // system, directories too) before it returns: one barrier for both.
    std::vector<Kept> own;
    for (const Kept &h : unflushed_dirs) {
        bool covered = std::any_of(unflushed_copies.begin(), unflushed_copies.end(),
                                   [&](const Kept &c) { return c.dev == h.dev; });
        if (covered)
            close(h.fd);
        else
            own.push_back(h);
    }
    unflushed_dirs.swap(own);
    ok = flush_dirs() && ok;
    return flush_copies(ok) ? 0 : -1;
}

int disk_seek(int h, unsigned long at)
{
    Handle &b = handles[h];
    b.seeked = true;
    b.at = at;
    return 0;
}

unsigned long disk_boy(int h)
{
    struct stat st;
    return fstat(h, &st) == 0 ? (unsigned long)st.st_size : 0;
}

namespace {

// What the kernel asks before a name goes or is replaced, beyond the
// write bits: a directory that is immutable takes no change, one that is
// append-only lets no name go, and in a sticky one only its owner, the
// file's owner or root removes a name; a file that is immutable or
// append-only, or a mount point, keeps its name. Asked with statx, which
// changes nothing.
enum { D_IMMUTABLE = 1, D_APPEND = 2, D_STICKY = 4, D_KNOWN = 8 };

int dir_guard(const Dir *d)
{
    if (d->guard & D_KNOWN)
        return d->guard;
    struct statx sx;
    int g = D_KNOWN;
    if (statx(d->fd, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &sx) == 0) {
        g |= sx.stx_attributes & STATX_ATTR_IMMUTABLE ? D_IMMUTABLE : 0;
        g |= sx.stx_attributes & STATX_ATTR_APPEND ? D_APPEND : 0;
        if ((sx.stx_mode & S_ISVTX) && geteuid() != 0 && sx.stx_uid != geteuid())
            g |= D_STICKY;
    }
    return d->guard = g;
}

bool name_fixed(const Dir *d, int guard, const std::string &name)
{
    if (guard & D_APPEND)
        return true;
    struct statx sx;
    if (statx(d->fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID | STATX_INO, &sx) != 0)
        return false;
    if (sx.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND | STATX_ATTR_MOUNT_ROOT))
        return true;
    // A mount of a file system on a kernel that does not tell the
    // attribute: another device than its directory's.
    if (!(sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        makedev(sx.stx_dev_major, sx.stx_dev_minor) != d->dev)
        return true;
    return (guard & D_STICKY) && sx.stx_uid != geteuid();
}

} // namespace

bool host::name_kept(const Dir *d, const std::string &name)
{
    int guard = dir_guard(d);
    return (guard & D_IMMUTABLE) || name_fixed(d, guard, name);
}

int disk_durum(const char *dos_path)
{
    Where w = locate(dos_path);
    if (w.self)
        return DISK_DIZIN;
    if (!w.dir)
        return DISK_YOLSUZ;
    int guard = dir_guard(w.dir);
    int d = w.dir->read_only || (guard & D_IMMUTABLE) ? DISK_KORUNUR : 0;
    // In an append-only directory no name goes, not even one made now.
    if (guard & D_APPEND)
        d |= DISK_SABIT;
    if (!w.node)
        return d | DISK_YOK;
    Kind k = kind_of(w.dir, *w.node);
    if (w.node->dtype == DT_LNK)
        d |= DISK_BAG;
    if (name_fixed(w.dir, guard, w.name))
        d |= DISK_SABIT;
    if (k == K_FILE)
        return d | DISK_DOSYA | (node_read_only(w.dir, *w.node) ? DISK_SALT : 0) |
               (faccessat(w.dir->fd, w.name.c_str(), R_OK, AT_EACCESS) != 0 ? DISK_OKUNMAZ : 0);
    return d | (k == K_DIR ? DISK_DIZIN : DISK_DIGER);
}

int disk_bag(const char *dos_path, char *out, int n)
{
    Where w = locate(dos_path);
    if (!w.dir || !w.node || w.node->dtype != DT_LNK)
        return 0;
    ssize_t got = readlinkat(w.dir->fd, w.name.c_str(), out, (size_t)n);
    return got > 0 && got < n ? (int)got : 0;
}

// The entry's host names from the root of drive C; a name that is not
// there yet is the one a real run would give it.
int disk_adi(const char *dos_path, char *out, int n)
{
    Where w = locate(dos_path);
    if (!w.dir || w.dir->root != ROOT_C)
        return 0;
    // A directory reached through a link is named where it lies: git
    // apply takes no path beyond a link.
    std::string rel = w.dir->rel;
    char real[4096], *c = realpath(drive_c.c_str(), nullptr);
    ssize_t got = readlink(("/proc/self/fd/" + std::to_string(w.dir->fd)).c_str(), real, sizeof real - 1);
    std::string top = c ? c : "";
    std::free(c);
    if (got > 0 && !top.empty()) {
        std::string r(real, (size_t)got);
        if (r == top)
            rel.clear();
        else if (r.size() > top.size() && r.compare(0, top.size(), top) == 0 && r[top.size()] == '/')
            rel = r.substr(top.size() + 1);
    }
    std::string p = rel.empty() ? w.name : rel + "/" + w.name;
    if ((int)p.size() >= n)
        return 0;
    std::memcpy(out, p.c_str(), p.size() + 1);
    return 1;
}
