// What the dry run (../deneme.cpp) takes of the host: memory for its
// bookkeeping, and for the bytes it would write a temporary file without a
// name (O_TMPFILE) in TMPDIR, else in /var/tmp or /tmp, which the kernel
// drops with the process however it ends: nothing is left behind, and a
// large file costs disk space there rather than memory. Its space comes
// from that file system while the run lasts (drive C's own, where TMPDIR
// lies on it).
#include "drive.h"
#include "dryrun.h"
#include "files.h"
#include "image.h"
#include "../backend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <linux/magic.h>
#include <unistd.h>

namespace {

// The entries, and what the diff of the middle of a file may use.
constexpr unsigned long MEMORY = 24ul << 20;
alignas(16) char memory[MEMORY];
int store = -1;
std::string store_dir;
// The store's bytes read last: the core reads in small pieces.
char cache[1 << 16];
unsigned long cache_at, cache_n;

}

char *deneme_bellek(unsigned long *n)
{
    const char *tmp = std::getenv("TMPDIR");
    const char *dirs[] = {tmp && *tmp ? tmp : "/var/tmp", "/var/tmp", "/tmp"};
    int err = 0;
    for (const char *d : dirs) {
        store = open(d, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (store >= 0) {
            store_dir = d;
            break;
        }
        if (!err)
            err = errno;
    }
    if (store < 0) {
        std::fprintf(stderr, "lomsap: the dry run needs a temporary file in %s (TMPDIR) or /var/tmp: %s\n",
                     dirs[0], std::strerror(err));
        std::exit(1);
    }
    *n = MEMORY;
    return memory;
}

int deneme_sakla(unsigned long at, const char *buf, int n)
{
    if (at < cache_at + cache_n)
        cache_n = 0;
    for (int done = 0; done < n;) {
        ssize_t put = pwrite(store, buf + done, (size_t)(n - done), (off_t)(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        done += (int)put;
    }
    return n;
}

int deneme_getir(unsigned long at, char *buf, int n)
{
    if (at < cache_at || at + n > cache_at + cache_n) {
        // A block of the diff is read straight into its place.
        if ((size_t)n >= sizeof cache / 4)
            return host::read_all(store, at, buf, (size_t)n) ? n : -1;
        cache_at = at;
        cache_n = 0;
        // As much as the store holds from there, up to the cache's size.
        for (ssize_t got; cache_n < sizeof cache; cache_n += (unsigned long)got) {
            got = pread(store, cache + cache_n, sizeof cache - cache_n, (off_t)(at + cache_n));
            if (got < 0 && errno == EINTR)
                got = 0;
            else if (got <= 0)
                break;
        }
        if (cache_n < (unsigned long)n)
            return -1;
    }
    std::memcpy(buf, cache + (at - cache_at), (size_t)n);
    return n;
}

void deneme_yetmez()
{
    std::fflush(stdout);
    std::fprintf(stderr, "lomsap: the dry run cannot keep what this install would do (too many changes, its temporary "
                 "file in %s is full, or a file changed while it was read): nothing was changed\n",
                 store_dir.c_str());
    std::exit(1);
}

unsigned long host::space_of(const struct statvfs &st, bool root, unsigned long *blok)
{
    // A file system of no blocks at all does not tell its size (FUSE file
    // systems such as fusefat on FAT32 answer so, and a network one may):
    // its free space is not known, which is not none.
    if (st.f_blocks == 0 || st.f_frsize == 0) {
        *blok = 0;
        return 0;
    }
    *blok = st.f_frsize;
    return (root ? st.f_bfree : st.f_bavail) * st.f_frsize;
}

namespace {

// The part of the free space the drive may not give: set by disk_bos.
unsigned long not_promised;

// ext4 keeps some clusters back even from root (2 % of the disk, at most
// 4096), for the writes that must never fail; statfs counts them as free.
// Their number is in /sys/fs/ext4/<device>/reserved_clusters; -1 where it
// cannot be read.
long ext4_reserved(const struct stat &st)
{
    char link[64], target[256];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return -1;
    target[n] = 0;
    const char *dev = std::strrchr(target, '/');
    std::string path = std::string("/sys/fs/ext4/") + (dev ? dev + 1 : target) + "/reserved_clusters";
    std::FILE *f = std::fopen(path.c_str(), "r");
    long r = -1;
    if (f) {
        if (std::fscanf(f, "%ld", &r) != 1)
            r = -1;
        std::fclose(f);
    }
    return r;
}

} // namespace

// The space a process of this user may take: root may use the blocks kept
// back for it, but not those ext4 keeps from everyone. Where ext4 does not
// tell how many those are, at most as many as it may keep are free only
// maybe (disk_yer_ek).
unsigned long disk_bos(const char *, unsigned long *blok)
{
    not_promised = 0;
    if (host::image_mode())          // the image's volume, not the private copy's disk
        return host::image_free(blok);
    struct statvfs st;
    if (host::drive_c.empty() || statvfs(host::drive_c.c_str(), &st) != 0) {
        *blok = 0;
        return 0;
    }
    bool root = geteuid() == 0;
    unsigned long free = host::space_of(st, root, blok);
    struct statfs fs;
    struct stat dev;
    if (root && *blok && statfs(host::drive_c.c_str(), &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC &&
        stat(host::drive_c.c_str(), &dev) == 0) {
        long kept = ext4_reserved(dev);
        unsigned long most = std::min<unsigned long>(st.f_blocks / 45 + 1, 4096) * *blok;
        unsigned long held = kept >= 0 ? (unsigned long)kept * *blok : most;
        held = std::min(held, free);
        free -= kept >= 0 ? held : 0;
        not_promised = kept >= 0 ? 0 : held;
    }
    return free;
}

// A directory takes a block of its own but on a file system in memory,
// where it takes none.
unsigned long disk_yer_ek(unsigned long blok, unsigned long *belki)
{
    *belki = not_promised;
    struct statfs fs;
    if (!host::image_mode() && !host::drive_c.empty() && statfs(host::drive_c.c_str(), &fs) == 0 &&
        (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC))
        return 0;
    return blok;
}
