// DOS directory search on the host: find-first lists the directory once,
// in name order, and find-next walks that list. Only names that are valid
// 8.3 DOS names are listed, in upper case.
#include "drive.h"
#include "fold.h"
#include "keys.h"
#include "../backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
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

struct Search {
    Dir *dir = nullptr;
    unsigned listing = 0;   // the cache generation the directory belongs to
    unsigned gen = 0;       // which find-first filled the slot
    char pattern[11];
    bool any = false;       // the pattern is all '?': every name matches
    std::string exact;      // a pattern without wildcards: the one name it can match
    int attr = 0;
    bool dot = false, dotdot = false;   // "." and ".." still to come
    bool started = false;
    bool done = false;
    unsigned used = 0;      // when it last delivered, on next_gen's clock
    // The DOS name delivered last (a valid 8.3 name: 12 characters at
    // most), and its place in the listing while no group has gone from it
    // (the directory's erasures as they were then).
    char last[13];
    unsigned char last_len = 0;
    std::map<std::string, Group, std::less<>>::const_iterator at;
    unsigned erasures = 0;
    unsigned version = 0;   // the directory's version then
};

// A handful of searches may be open at once; a record names its slot. A
// new search takes a slot whose search has ended, else the one used least
// recently, so that a search walked entry by entry outlives the searches
// made for each of its entries.
constexpr int NSLOTS = 8;
Search slots[NSLOTS];
unsigned next_gen;

int free_slot()
{
    int best = 0;
    for (int i = 0; i < NSLOTS; i++) {
        unsigned u = slots[i].done ? 0 : slots[i].used;
        if (u < (slots[best].done ? 0 : slots[best].used))
            best = i;
    }
    return best;
}
constexpr unsigned char MAGIC = 0xA5;

bool matches(const char *p, const char *n)
{
    for (int i = 0; i < 11; i++)
        if (p[i] != '?' && p[i] != n[i])
            return false;
    return true;
}

// The attribute byte: directory, read-only when the host entry is not
// writable; on a FAT file system mounted by Linux the real DOS attributes.
unsigned char attributes(const Dir *d, const Node &n, Kind k)
{
    if (n.attr >= 0)
        return (unsigned char)n.attr;
    if (d->fat) {
        int fd = open_in(d, n.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0) {
            uint32_t a = 0;
            int rc = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &a);
            close(fd);
            if (rc == 0)
                return (unsigned char)(n.attr = (unsigned char)a);
        }
    }
    // A directory has no read-only bit (nor has one on a write-protected
    // DOS disk); one without write bits still takes nothing new.
    unsigned char attr = k == K_DIR ? DOS_ATTR_DIR : 0;
    if (k != K_DIR && node_read_only(d, n))
        attr |= DOS_ATTR_READONLY;
    n.attr = attr;
    return attr;
}

unsigned record_gen(const dos_find *f)
{
    return f->priv[2] | f->priv[3] << 8 | f->priv[4] << 16 | (unsigned)f->priv[5] << 24;
}

// The entry's size and time of last write as a DOS directory entry holds
// them: local time, in two-second steps, from 1980 on.
void dos_stamp(dos_find *f, const Node &n, Kind k)
{
    f->size = k == K_DIR ? 0 : (unsigned long)n.size;
    // The files of one client mostly share their time: the last one's
    // local time is taken again without the time zone's rules.
    static time_t last_when = 0;
    static unsigned short last_wtime = 0, last_wdate = 1 << 5 | 1;
    static bool last_valid = false;
    time_t when = n.mtime;
    if (!last_valid || when != last_when) {
        struct tm t;
        last_when = when;
        last_valid = true;
        if (!localtime_r(&when, &t) || t.tm_year < 80 || t.tm_year > 80 + 127) {
            last_wtime = 0;
            last_wdate = 1 << 5 | 1;         // 1 January 1980
        } else {
            last_wtime = (unsigned short)(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
            last_wdate = (unsigned short)((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
        }
    }
    f->wtime = last_wtime;
    f->wdate = last_wdate;
}

int deliver(dos_find *f)
{
    Search &s = slots[f->priv[1] % NSLOTS];
    // A record whose slot a later search has taken over ends its search
    // rather than go on with another directory's entries.
    if (f->priv[0] != MAGIC || s.gen != record_gen(f) || s.done || s.listing != listing_gen || s.dir->dead)
        return DOSERR_NO_MORE_FILES;
    s.used = ++next_gen;
    if (s.dot || s.dotdot) {
        std::snprintf(f->name, sizeof f->name, "%s", s.dot ? "." : "..");
        f->attr = DOS_ATTR_DIR;
        f->size = 0;
        f->wtime = f->wdate = 0;
        (s.dot ? s.dot : s.dotdot) = false;
        return 0;
    }
    // The listing is walked in DOS name order from the name delivered last,
    // so the program's own changes meanwhile do not upset the walk: from
    // its place, which an entry added meanwhile leaves where it was, else
    // (a group gone) from its name.
    auto &groups = s.dir->groups;
    auto it = !s.started ? (!s.exact.empty() ? s.dir->group(s.exact) : groups.begin())
            : s.erasures == s.dir->erasures ? std::next(s.at)
            : groups.upper_bound(std::string_view(s.last, s.last_len));
    for (; it != groups.end(); ++it) {
        if (!s.exact.empty() && it->first != s.exact)
            break;
        const Group &g = it->second;
        if (!g.dos || (!s.any && !matches(s.pattern, g.fcb)))
            continue;
        // Host names that differ only in case are one DOS name: the entry
        // that path resolution picks stands for it.
        // (A group of one name is that name: the walk passes over most
        // entries again and again, a round at a time, and takes them as
        // it found them.)
        const Node &n = g.nodes.size() == 1 ? g.nodes.front() : winner(s.dir, g);
        Kind k = n.kind != K_UNKNOWN && n.dtype != DT_LNK ? n.kind : kind_of(s.dir, n);
        if (k != K_FILE && k != K_DIR)
            continue;
        // An entry whose status cannot be had (a failing disk) is listed
        // all the same, where its directory entry gives its kind and the
        // file system keeps no DOS attributes (not FAT): by its name and
        // kind alone, with no size or time (0, and the date 0, which no DOS
        // entry has) and no read-only bit, which only the status would
        // give. A listing without it would hide a file that is there (its
        // copy then fails, and says so). On FAT, where its hidden and
        // system bits could keep it out, the search fails instead.
        bool status = n.attr >= 0 || stat_node(s.dir, n);
        if (!status && s.dir->fat)
            return DOSERR_ACCESS;
        unsigned char a = status ? attributes(s.dir, n, k) : k == K_DIR ? DOS_ATTR_DIR : 0;
        // DOS finds hidden, system and directory entries only when asked for.
        if ((a & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIR)) & ~s.attr)
            continue;
        s.started = true;
        s.at = it;
        s.erasures = s.dir->erasures;
        s.version = s.dir->version;
        // A search for one name has no more to give: it ends now, so that
        // its slot goes first to the next search.
        if (!s.exact.empty())
            s.done = true;
        size_t len = std::min(it->first.size(), sizeof s.last - 1);
        std::memcpy(s.last, it->first.data(), len);
        s.last_len = (unsigned char)len;
        std::memcpy(f->name, it->first.data(), len);
        f->name[len] = 0;
        f->attr = a;
        if (status)
            dos_stamp(f, n, k);
        else
            f->size = f->wtime = f->wdate = 0;
        return 0;
    }
    s.done = true;
    return DOSERR_NO_MORE_FILES;
}

} // namespace

// Without a search: no slot is taken from the searches under way.
int disk_entry(const char *path, dos_find *f)
{
    Where w = locate(path);
    Kind k = w.node ? kind_of(w.dir, *w.node) : K_UNKNOWN;
    if (k != K_FILE || !stat_node(w.dir, *w.node))
        return DOSERR_NO_MORE_FILES;
    std::snprintf(f->name, sizeof f->name, "%s", upper(w.name).c_str());
    f->attr = attributes(w.dir, *w.node, k);
    dos_stamp(f, *w.node, k);
    return 0;
}

int disk_findfirst(const char *pattern, int attr, dos_find *f)
{
    std::string_view p = pattern;
    size_t cut = p.size();
    while (cut > 0 && p[cut - 1] != '\\' && p[cut - 1] != ':')
        cut--;
    cut = cut ? cut - 1 : std::string::npos;
    std::string dir(cut == std::string::npos ? std::string_view() : p.substr(0, cut + 1));
    std::string name(cut == std::string::npos ? p : p.substr(cut + 1));
    if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':')
        dir.pop_back();
    Where r = locate(dir.empty() ? std::string_view(".") : std::string_view(dir));
    f->priv[0] = 0;
    Dir *d = as_dir(r);
    if (!d) {
        // What stands under the name, for the report. Where the directory
        // that holds it could not be read, nothing is known of it.
        Kind k = r.node ? kind_of(r.dir, *r.node) : K_UNKNOWN;
        note_empty_source(dir, !r.dir && !r.self ? std::string("it cannot be read: the start directory cannot "
                                                               "be read: ") + std::strerror(dir_error)
                               : !r.node ? "there is none"
                               : k == K_OUT ? "it leads out of the start directory, or nowhere"
                               : k != K_DIR ? "it is not a directory"
                               : std::string("it cannot be read: ") + std::strerror(dir_error));
        return DOSERR_PATH_NOT_FOUND;
    }
    int slot = free_slot();
    Search &s = slots[slot];
    s = Search();
    s.dir = d;
    s.listing = listing_gen;
    s.attr = attr;
    fcb_form(name, s.pattern);
    s.any = std::count(s.pattern, s.pattern + 11, '?') == 11;
    if (name.find_first_of("?*") == std::string::npos && !name.empty() && name.back() != '.') {
        s.exact = upper(name);
        // A name that is not there ends the search at once (the look-up
        // of a copy's target has mostly just been made).
        if (!locate_in(d, name).node)
            s.done = true;
    }
    bool root = r.is_root || (dir.size() >= 2 && dir[1] == ':' && dir.size() <= 3);
    if ((attr & DOS_ATTR_DIR) && !root) {
        bool all = name == "*.*" || name == "*";
        s.dot = all || name == ".";
        s.dotdot = all || name == "..";
    }
    s.gen = ++next_gen;
    f->priv[0] = MAGIC;
    f->priv[1] = (unsigned char)slot;
    for (int b = 0; b < 4; b++)
        f->priv[2 + b] = (unsigned char)(s.gen >> (8 * b));
    int rc = deliver(f);
    if (rc == DOSERR_ACCESS)
        note_empty_source(dir, std::string("it cannot be read: ") + std::strerror(errno));
    else if (rc != 0)
        note_empty_source(dir, "it holds no files");
    return rc;
}

int disk_findnext(dos_find *f)
{
    return deliver(f);
}

int disk_find_stands(const dos_find *f)
{
    const Search &s = slots[f->priv[1] % NSLOTS];
    return f->priv[0] == MAGIC && s.gen == record_gen(f) && s.started && !s.done && !s.dot && !s.dotdot &&
           s.listing == listing_gen && !s.dir->dead && s.version == s.dir->version;
}

// What a search found of the install's copy source (drive.h): told when the
// program ends, or in the step line of a run without the screen.
namespace {
// What a search found of a relative directory that gave no files, as the
// end of a sentence about it; empty: none.
std::string empty_source, empty_source_host, empty_source_why;
} // namespace

namespace host {

void note_empty_source(const std::string &dos_dir, std::string_view why)
{
    // Only the install searches below the current directory; searches of
    // drive C are the settings reader's, and an empty result is no news.
    if (dos_dir.empty() || dos_dir[0] == '\\' || (dos_dir.size() > 1 && dos_dir[1] == ':'))
        return;
    if (!empty_source.empty())
        return;
    std::error_code ec;
    empty_source = dos_dir;
    empty_source_host = std::filesystem::current_path(ec).string();
    empty_source_why = why;
}

const std::string &empty_source_reason()
{
    return empty_source_why;
}

void tell_empty_source()
{
    // A run without the screen reports the step itself.
    if (empty_source.empty() || key_source == KeySource::script)
        return;
    if (empty_source_why == "there is none")
        std::fprintf(stderr, "lomsap: there is no %s directory in %s, so the install copied none "
                     "of the client's files into C:\\NET (start lomsap in the directory that holds %s)\n",
                     empty_source.c_str(), empty_source_host.c_str(), empty_source.c_str());
    else
        std::fprintf(stderr, "lomsap: %s in %s: %s, so the install copied none of the client's "
                     "files into C:\\NET\n", empty_source.c_str(), empty_source_host.c_str(),
                     empty_source_why.c_str());
}

} // namespace host
