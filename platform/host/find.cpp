// DOS directory search on the host: find-first lists the directory once,
// in name order, and find-next walks that list. Only names that are valid
// 8.3 DOS names are listed, in upper case.
#include "host.h"
#include "../platform.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>
#include <linux/magic.h>
#include <linux/msdos_fs.h>

namespace fs = std::filesystem;
using namespace host;

namespace {

struct Entry {
    std::string name;
    unsigned char attr;
};

struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
    unsigned gen = 0;    // which find-first filled the slot
};

// A handful of searches may be open at once; a record names its slot.
constexpr int NSLOTS = 4;
Search slots[NSLOTS];
int next_slot;
unsigned next_gen;
constexpr unsigned char MAGIC = 0xA5;

bool dos_name_char(unsigned char c)
{
    if (c >= 128)
        return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// The 8.3 form of a host name, or "" when the name is no valid DOS name.
std::string dos_name(const std::string &n)
{
    size_t dot = n.find('.');
    std::string base = n.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return "";
    if (dot != std::string::npos && ext.empty())
        return "";
    for (unsigned char c : base + ext)
        if (!dos_name_char(c))
            return "";
    std::string out = n;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return out;
}

// Name and extension padded to 11 characters, as DOS compares them; '*'
// fills the rest of its part with '?'.
std::string fcb(const std::string &n)
{
    std::string out(11, ' ');
    size_t dot = n.rfind('.');
    std::string base = dot == std::string::npos ? n : n.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
    auto fill = [&](const std::string &part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; i++) {
            if (part[i] == '*') {
                for (size_t k = i; k < width; k++)
                    out[at + k] = '?';
                return;
            }
            char c = part[i];
            out[at + i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool matches(const std::string &pattern, const std::string &name)
{
    if (name == "." || name == "..")
        return pattern == "*.*" || pattern == "*" || pattern == name;
    std::string p = fcb(pattern), n = fcb(name);
    for (int i = 0; i < 11; i++)
        if (p[i] != '?' && p[i] != n[i])
            return false;
    return true;
}

// The attribute byte: directory, read-only when the host entry is not
// writable; on a FAT file system mounted by Linux the real DOS attributes.
unsigned char attributes(const fs::path &p, bool is_dir, bool fat)
{
    int fd = fat ? open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
    if (fd >= 0) {
        uint32_t a = 0;
        int rc = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &a);
        close(fd);
        if (rc == 0)
            return (unsigned char)a;
    }
    unsigned char attr = is_dir ? DOS_ATTR_DIR : 0;
    if (read_only(p))
        attr |= DOS_ATTR_READONLY;
    return attr;
}

unsigned record_gen(const dos_find *f)
{
    return f->priv[2] | f->priv[3] << 8 | f->priv[4] << 16 | (unsigned)f->priv[5] << 24;
}

int deliver(dos_find *f)
{
    Search &s = slots[f->priv[1] % NSLOTS];
    // A record whose slot a later search has taken over ends its search
    // rather than go on with another directory's entries.
    if (f->priv[0] != MAGIC || s.gen != record_gen(f) || s.next >= s.entries.size())
        return 18;                         // no more files
    const Entry &e = s.entries[s.next++];
    std::snprintf(f->name, sizeof f->name, "%s", e.name.c_str());
    f->attr = e.attr;
    return 0;
}

} // namespace

int dos_findfirst(const char *pattern, int attr, dos_find *f)
{
    settle_removal();
    std::string p = pattern;
    size_t cut = p.find_last_of("\\:");
    std::string dir = cut == std::string::npos ? "" : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':')
        dir.pop_back();
    Resolved r = resolve(dir.empty() ? "." : dir);
    f->priv[0] = 0;
    std::error_code ec;
    if (!r.ok || !r.exists || !fs::is_directory(r.host, ec)) {
        note_empty_source(dir, false);
        return 3;
    }
    int slot = next_slot++ % NSLOTS;
    Search &s = slots[slot];
    s.entries.clear();
    s.next = 0;
    // Only a FAT file system has the DOS attributes to ask for.
    struct statfs sfs;
    bool fat = statfs(r.host.c_str(), &sfs) == 0 && sfs.f_type == MSDOS_SUPER_MAGIC;
    bool root = r.is_root || (dir.size() >= 2 && dir[1] == ':' && dir.size() <= 3);
    if ((attr & DOS_ATTR_DIR) && !root) {
        for (const char *dot : {".", ".."})
            if (matches(name, dot))
                s.entries.push_back({dot, DOS_ATTR_DIR});
    }
    struct Found {
        Entry e;
        std::string host;
    };
    std::vector<Found> found;
    for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = dos_name(it->path().filename().string());
        if (n.empty() || !matches(name, n))
            continue;
        bool is_dir = it->is_directory(ec);
        if (!is_dir && !it->is_regular_file(ec))
            continue;
        unsigned char a = attributes(it->path(), is_dir, fat);
        // DOS finds hidden, system and directory entries only when asked for.
        if ((a & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIR)) & ~attr)
            continue;
        found.push_back({{n, a}, it->path().filename().string()});
    }
    // Host names that differ only in case are one DOS name; the first in
    // host name order stands for it, as the path resolution picks it.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.e.name != b.e.name ? a.e.name < b.e.name : a.host < b.host;
    });
    for (size_t k = 0; k < found.size(); k++)
        if (k == 0 || found[k].e.name != found[k - 1].e.name)
            s.entries.push_back(found[k].e);
    s.gen = ++next_gen;
    f->priv[0] = MAGIC;
    f->priv[1] = (unsigned char)slot;
    for (int b = 0; b < 4; b++)
        f->priv[2 + b] = (unsigned char)(s.gen >> (8 * b));
    int rc = deliver(f);
    if (rc != 0)
        note_empty_source(dir, true);
    return rc;
}

int dos_findnext(dos_find *f)
{
    return deliver(f);
}
