// DOS paths on the host: drive C is a host directory, the current directory
// is the host's. Components are matched without regard to case, so a DOS
// name always finds an existing entry whatever its case on the host, and a
// name that is new takes its upper-case DOS form.
//
// Each directory is read once for an action and kept while the action lasts:
// its open handle, its listing by DOS name, and what was learnt of its
// entries; the next action reads it again. Files are reached
// through the handles of their trees' roots by paths the kernel keeps
// beneath them (confine.cpp), so no symbolic link inside drive C or the
// start directory leads the program out of it.
#include "drive.h"
#include "files.h"
#include "fold.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>   // ST_RDONLY
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/magic.h>

namespace fs = std::filesystem;

namespace host {
fs::path drive_c;
std::string drive_c_shown;
unsigned listing_gen;
int dir_error;

namespace {

// Every directory opened since the last forget. Never destroyed: at the
// program's end the system takes the listings back at once, where freeing
// them node by node would cost about what reading them did.
std::vector<std::unique_ptr<Dir>> &dirs = *new std::vector<std::unique_ptr<Dir>>;
Dir *roots[NROOTS];
std::string root_real[NROOTS];   // the roots' real paths, for links written as absolute paths
unsigned changes;            // the program's own changes to any listing

bool dos_name_char(unsigned char c)
{
    if (c >= 128)
        return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Whether a host name is a valid 8.3 DOS name.
bool is_dos_name(const std::string &n)
{
    size_t dot = n.find('.');
    size_t base = dot == std::string::npos ? n.size() : dot;
    size_t ext = dot == std::string::npos ? 0 : n.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3 || (dot != std::string::npos && ext == 0))
        return false;
    for (size_t i = 0; i < n.size(); i++)
        if (i != dot && !dos_name_char((unsigned char)n[i]))
            return false;
    return true;
}

std::string path_in(const Dir *d, const std::string &name)
{
    return d->rel.empty() ? name : d->rel + "/" + name;
}

// ---- Directories ----

bool writable(mode_t mode, uid_t uid, gid_t gid)
{
    if ((mode & 0222) == 0)
        return false;
    // Who the program is does not change while it runs.
    static const uid_t me = geteuid();
    static const gid_t my_group = getegid();
    static gid_t groups[256];
    static const int ngroups = getgroups(256, groups);
    if (me == 0)
        return true;
    if (uid == me)
        return (mode & 0200) != 0;
    bool member = gid == my_group;
    for (int i = 0; i < ngroups && !member; i++)
        member = groups[i] == gid;
    return (mode & (member ? 0020 : 0002)) != 0;
}

Node make_node(const std::string &name, unsigned char dtype)
{
    Node n;
    n.name = name;
    n.dtype = dtype;
    return n;
}

void add_node(Dir *d, const std::string &name, unsigned char dtype)
{
    d->version++;
    const std::string &key = upper_tmp(name);
    // The install's copies come in name order: a name past the last goes
    // at the end without a search.
    auto it = !d->groups.empty() && d->groups.rbegin()->first < key ? d->groups.end()
            : d->groups.lower_bound(key);
    if (it == d->groups.end() || it->first != key) {
        Group g;
        g.dos = is_dos_name(name);
        fcb_form(key, g.fcb);
        it = d->groups.emplace_hint(it, key, std::move(g));
    }
    std::vector<Node> &v = it->second.nodes;
    if (v.empty()) {
        v.push_back(make_node(name, dtype));
        return;
    }
    auto at = std::lower_bound(v.begin(), v.end(), name,
                               [](const Node &n, const std::string &s) { return n.name < s; });
    if (at != v.end() && at->name == name) {
        Dir *sub = at->sub;
        *at = make_node(name, dtype);
        at->sub = sub;
    } else {
        v.insert(at, make_node(name, dtype));
    }
}

bool read_listing(Dir *d)
{
    static std::vector<char> buf(1 << 18);
    for (;;) {
        long n = syscall(SYS_getdents64, d->fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (long off = 0; off < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name
            const char *rec = buf.data() + off;
            unsigned short reclen;
            std::memcpy(&reclen, rec + 16, sizeof reclen);
            unsigned char type = (unsigned char)rec[18];
            const char *name = rec + 19;
            off += reclen;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            add_node(d, name, type);
        }
    }
}

// Takes a directory that fd holds open into the cache, listed.
Dir *take_dir(int fd, int root, const std::string &rel)
{
    struct stat st;
    if (fd < 0) {
        dir_error = errno;
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        dir_error = errno;
        close(fd);
        return nullptr;
    }
    auto d = std::make_unique<Dir>();
    d->root = root;
    d->rel = rel;
    d->fd = fd;
    d->dev = st.st_dev;
    d->ino = st.st_ino;
    struct statfs sfs;
    bool rofs = false;
    if (fstatfs(fd, &sfs) == 0) {
        d->fat = sfs.f_type == MSDOS_SUPER_MAGIC;
        rofs = (sfs.f_flags & ST_RDONLY) != 0;
    }
    d->mount_ro = rofs;
    d->read_only = rofs || !writable(st.st_mode, st.st_uid, st.st_gid);
    if (!read_listing(d.get())) {
        dir_error = errno;
        close(fd);
        return nullptr;
    }
    dirs.push_back(std::move(d));
    return dirs.back().get();
}

Dir *root_dir(int root)
{
    if (roots[root])
        return roots[root];
    int fd;
    if (root == ROOT_C) {
        if (drive_c.empty())
            return nullptr;
        fd = open(drive_c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // The kernel's own name of the directory, links resolved.
    char proc[40], real[PATH_MAX];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    ssize_t n = fd >= 0 ? readlink(proc, real, sizeof real - 1) : -1;
    root_real[root] = n > 0 && real[0] == '/' ? std::string(real, (size_t)n) : std::string();
    roots[root] = take_dir(fd, root, "");
    return roots[root];
}

void kill_dir(Dir *d)
{
    if (d->fd >= 0)
        close(d->fd);
    d->fd = -1;
    d->dead = true;
    d->groups.clear();
    d->version++;
    d->erasures++;
}

} // namespace

void fcb_form(const std::string &n, char out[11])
{
    std::memset(out, ' ', 11);
    size_t dot = n.rfind('.');
    size_t base_len = dot == std::string::npos ? n.size() : dot;
    size_t ext_at = dot == std::string::npos ? n.size() : dot + 1;
    auto fill = [&](const char *part, size_t len, size_t at, size_t width) {
        for (size_t i = 0; i < len && i < width; i++) {
            if (part[i] == '*') {
                for (size_t k = i; k < width; k++)
                    out[at + k] = '?';
                return;
            }
            out[at + i] = (char)to_upper((unsigned char)part[i]);
        }
    };
    fill(n.data(), base_len, 0, 8);
    fill(n.data() + ext_at, n.size() - ext_at, 8, 3);
}

int open_in(const Dir *d, const std::string &name, int flags, mode_t mode)
{
    Dir *r = roots[d->root];
    if (!r || d->dead) {
        errno = ENOENT;
        return -1;
    }
    return open_beneath(r->fd, root_real[d->root], path_in(d, name), flags, mode);
}

// Keeps what a stat of the node told, so that it is asked once a listing.
static void keep_stat(const Node &n, const struct stat &st)
{
    n.statted = true;
    n.mode = st.st_mode;
    n.uid = st.st_uid;
    n.gid = st.st_gid;
    n.nlink = st.st_nlink;
    n.dev = st.st_dev;
    n.ino = st.st_ino;
    n.size = st.st_size;
    n.mtime = st.st_mtime;
}

Kind kind_of(const Dir *d, const Node &n)
{
    if (n.kind != K_UNKNOWN && (n.dtype != DT_LNK || n.seen == changes))
        return n.kind;
    if (n.dtype == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(d->fd, n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return n.kind = K_OUT;
        n.dtype = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR
                : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
    }
    switch (n.dtype) {
    case DT_REG:
        return n.kind = K_FILE;
    case DT_DIR:
        return n.kind = K_DIR;
    case DT_LNK:
        break;
    default:
        return n.kind = K_OTHER;
    }
    // A link: what it leads to, if it stays within the tree.
    n.seen = changes;
    n.statted = false;
    int fd = open_in(d, n.name, O_PATH);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return n.kind = K_OUT;
    }
    close(fd);
    keep_stat(n, st);
    return n.kind = S_ISREG(st.st_mode) ? K_FILE : S_ISDIR(st.st_mode) ? K_DIR : K_OTHER;
}

bool stat_node(const Dir *d, const Node &n)
{
    Kind k = kind_of(d, n);
    if (n.statted)
        return true;
    if (k == K_OUT)
        return false;
    struct stat st;
    if (fstatat(d->fd, n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    keep_stat(n, st);
    return true;
}

bool node_read_only(const Dir *d, const Node &n)
{
    if (!stat_node(d, n))
        return true;
    if (d->mount_ro)
        return true;
    return !writable(n.mode, n.uid, n.gid);
}

const Node &winner(const Dir *d, const Group &g)
{
    for (const Node &n : g.nodes) {
        Kind k = kind_of(d, n);
        if (k == K_FILE || k == K_DIR)
            return n;
    }
    return g.nodes.front();
}

const Node *find_exact(const Dir *d, const std::string &name)
{
    auto it = d->group(upper_tmp(name));
    if (it == d->groups.end())
        return nullptr;
    for (const Node &n : it->second.nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

// The last entries looked up: a copy looks up its source and its target
// several times over (the check that they are not one file, the target's
// entry before, the command's own look-up), each time the same while the
// listing stays as it was. A group that holds a link is looked up afresh:
// what a link leads to may change with any change of the program's.
namespace {
struct Found {
    const Dir *dir = nullptr;
    unsigned version = 0, gen = 0;
    unsigned used = 0;            // when last found, on found_clock
    std::string asked;
    Where w;
};
Found found[4];
unsigned found_clock;
} // namespace

Where locate_in(Dir *dir, const std::string &name)
{
    Where w;
    if (!dir || dir->dead)
        return w;
    Found *oldest = &found[0];
    for (Found &f : found) {
        if (f.dir == dir && f.version == dir->version && f.gen == listing_gen && f.asked == name) {
            f.used = ++found_clock;
            return f.w;
        }
        if (f.used < oldest->used)
            oldest = &f;
    }
    w.dir = dir;
    const std::string &key = upper_tmp(name);
    auto it = dir->group(key);
    if (it == dir->groups.end()) {
        w.name = key;
    } else {
        w.node = &winner(dir, it->second);
        w.name = w.node->name;
        for (const Node &n : it->second.nodes)
            if (n.dtype == DT_LNK || n.dtype == DT_UNKNOWN)
                return w;
    }
    Found &f = *oldest;
    f.used = ++found_clock;
    f.dir = dir;
    f.version = dir->version;
    f.gen = listing_gen;
    f.asked = name;
    f.w = w;
    return w;
}

Dir *as_dir(const Where &w)
{
    if (w.self)
        return w.self;
    if (!w.dir || !w.node || kind_of(w.dir, *w.node) != K_DIR)
        return nullptr;
    if (w.node->sub && !w.node->sub->dead)
        return w.node->sub;
    std::string rel = path_in(w.dir, w.node->name);
    w.node->sub = take_dir(open_in(w.dir, w.node->name, O_RDONLY | O_DIRECTORY | O_NONBLOCK), w.dir->root, rel);
    return w.node->sub;
}

// Where the directory part of recent paths led: the install resolves
// "net\\NAME" and "c:\\net\\NAME" for each of thousands of files. A walk
// stays good while each directory it looked into keeps its listing (a
// change there could give a component another entry) and no link lay on
// its way (what one leads to may change with any change).
namespace {
struct Walk {
    std::string text;             // the path up to and including its last separator
    Dir *dir = nullptr;           // the directory it names
    Dir *via[8];                  // the directories looked into on the way
    unsigned version[8];
    int n = 0;
    unsigned gen = 0;
};
Walk walks[4];
unsigned walk_next;

bool still_good(const Walk &k)
{
    if (k.gen != listing_gen || !k.dir || k.dir->dead)
        return false;
    for (int i = 0; i < k.n; i++)
        if (k.via[i]->version != k.version[i])
            return false;
    return true;
}
} // namespace

Where locate(std::string_view dos_path)
{
    Where none;
    // A path whose last component names an entry: its directory part may
    // have been walked already.
    size_t cut = dos_path.size();
    while (cut > 0 && dos_path[cut - 1] != '\\' && dos_path[cut - 1] != '/')
        cut--;
    cut = cut ? cut - 1 : std::string::npos;
    bool keep = cut != std::string::npos && cut + 1 < dos_path.size() && dos_path.compare(cut + 1, 2, "..") != 0 &&
                dos_path.compare(cut + 1, std::string::npos, ".") != 0;
    if (keep)
        for (const Walk &k : walks)
            if (k.text.size() == cut + 1 && !std::memcmp(k.text.data(), dos_path.data(), cut + 1) && still_good(k))
                return locate_in(k.dir, std::string(dos_path.substr(cut + 1)));
    std::string p(dos_path);
    std::replace(p.begin(), p.end(), '/', '\\');
    int root = ROOT_START;
    std::vector<std::string> start;   // host names from the root to the base
    if (p.size() >= 2 && p[1] == ':') {
        char d = p[0];
        if ((d != 'c' && d != 'C') || drive_c.empty())
            return none;                   // no such drive
        root = ROOT_C;
        p = p.substr(2);
        if (p.empty() || p[0] != '\\') {
            // "C:name": relative to the current directory when it lies on
            // drive C, else to its root.
            std::error_code ec;
            fs::path rel = fs::current_path(ec).lexically_relative(drive_c);
            if (!ec && !rel.empty() && *rel.begin() != ".." && rel != ".")
                for (const fs::path &c : rel)
                    start.push_back(c.string());
        }
    } else if (!p.empty() && p[0] == '\\' && !drive_c.empty()) {
        root = ROOT_C;
    }
    Dir *d = root_dir(root);
    if (!d)
        return none;
    // The directories walked into; a DOS path has at most 40 components.
    Dir *stack[72];
    size_t depth = 0;
    stack[depth++] = d;
    for (const std::string &c : start) {
        const Node *n = find_exact(stack[depth - 1], c);
        Where w;
        w.dir = stack[depth - 1];
        w.node = n;
        Dir *sub = n ? as_dir(w) : nullptr;
        if (!sub || depth == 72)
            return none;
        stack[depth++] = sub;
    }
    // The components, and where the last that names an entry ends: trailing
    // "." and ".." name a directory.
    auto dots = [](const std::string &s, size_t i, size_t j) {
        return (j - i == 1 && s[i] == '.') || (j - i == 2 && s[i] == '.' && s[i + 1] == '.');
    };
    size_t last_end = std::string::npos;     // end of the entry component
    bool trailing = false;                   // dots after it
    for (size_t i = 0; i <= p.size();) {
        size_t j = p.find('\\', i);
        if (j == std::string::npos)
            j = p.size();
        if (j > i) {
            if (dots(p, i, j))
                trailing = true;
            else {
                last_end = j;
                trailing = false;
            }
        }
        i = j + 1;
    }
    std::string part;
    Walk walk;
    keep = keep && start.empty();
    for (size_t i = 0; i <= p.size();) {
        size_t j = p.find('\\', i);
        if (j == std::string::npos)
            j = p.size();
        size_t from = i;
        i = j + 1;
        if (j == from)
            continue;
        if (dots(p, from, j)) {
            if (j - from == 2 && depth > 1)
                depth--;
            continue;
        }
        part.assign(p, from, j - from);
        Where w = locate_in(stack[depth - 1], part);
        if (j == last_end && !trailing) {
            if (keep) {
                Walk &k = walks[walk_next++ % 4];
                k = walk;
                k.text.assign(dos_path, 0, cut + 1);
                k.dir = stack[depth - 1];
                k.gen = listing_gen;
            }
            return w;
        }
        if (keep && walk.n < 8 && (!w.node || w.node->dtype != DT_LNK)) {
            walk.via[walk.n] = stack[depth - 1];
            walk.version[walk.n++] = stack[depth - 1]->version;
        } else {
            keep = false;
        }
        Dir *sub = as_dir(w);
        if (!sub || depth == 72)
            return none;                   // path not found
        stack[depth++] = sub;
    }
    Where w;
    w.self = stack[depth - 1];
    w.is_root = w.self->rel.empty() && (w.self == roots[ROOT_C] || w.self == roots[ROOT_START]);
    return w;
}

// Every cached directory that is the same host directory as d.
template <class F> static void each_alias(const Dir *d, F f)
{
    dev_t dev = d->dev;
    ino_t ino = d->ino;
    for (auto &x : dirs)
        if (!x->dead && x->dev == dev && x->ino == ino)
            f(x.get());
}

void note_added(Dir *d, const std::string &name, unsigned char dtype)
{
    changes++;
    name_changed(d);
    each_alias(d, [&](Dir *x) { add_node(x, name, dtype); });
}

void note_removed(Dir *d, const std::string &name)
{
    changes++;
    std::string key = upper(name);
    each_alias(d, [&](Dir *x) {
        auto it = x->group(key);
        if (it == x->groups.end())
            return;
        std::vector<Node> &v = it->second.nodes;
        for (size_t k = 0; k < v.size(); k++) {
            if (v[k].name != name)
                continue;
            if (v[k].sub)
                kill_dir(v[k].sub);
            v.erase(v.begin() + (long)k);
            x->version++;
            break;
        }
        if (v.empty()) {
            x->groups.erase(it);
            x->erasures++;
        }
    });
}

void forget_listings()
{
    for (auto &d : dirs)
        if (d->fd >= 0)
            close(d->fd);
    dirs.clear();
    for (Dir *&r : roots)
        r = nullptr;
    listing_gen++;
}

void new_action()
{
    forget_listings();
}

void set_drive_c(const fs::path &dir)
{
    forget_listings();
    drive_c = dir;
}

Resolved resolve(const std::string &dos_path)
{
    Resolved r;
    Where w = locate(dos_path);
    Dir *d = w.self ? w.self : w.dir;
    if (!d)
        return r;
    std::error_code ec;
    fs::path base = d->root == ROOT_C ? drive_c : fs::current_path(ec);
    if (!d->rel.empty())
        base /= d->rel;
    r.ok = true;
    r.is_root = w.is_root;
    if (w.self) {
        r.host = base;
        r.exists = true;
        r.type = fs::file_type::directory;
        return r;
    }
    r.host = base / w.name;
    r.exists = w.node != nullptr;
    if (w.node) {
        Kind k = kind_of(w.dir, *w.node);
        r.type = k == K_FILE ? fs::file_type::regular : k == K_DIR ? fs::file_type::directory
               : k == K_OTHER ? fs::file_type::unknown : fs::file_type::not_found;
    }
    return r;
}

} // namespace host
