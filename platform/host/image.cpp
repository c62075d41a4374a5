// Drive C as a disk image file, through mtools (see image.h).
//
// Only the boot sector's parameter block and the master boot record's
// partition table are read here, to find where the FAT volume starts and
// that it is one; every directory and file of the volume is read and
// written by mtools, started with an argument vector (never a shell), with
// the image handed to it as an open file (/dev/fd/3) so that no path of
// the user's reaches its command line.
#include "image.h"
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// ---- The run's state ----

bool active;                  // drive C is an image
bool dry;                     // a dry run: nothing is written back
std::string image_path;       // the image, its links followed
std::string image_dir, image_base;
int image_fd = -1;            // the image, open and locked for the run
struct stat image_st;
unsigned long long vol_off;   // where the FAT volume starts, in bytes
unsigned long long vol_len;   // its length in bytes
unsigned long cluster_bytes;
unsigned long long free_bytes;
std::string priv;             // the private directory
std::string cdir;             // drive C in it
std::string work_path;        // the working copy beside the image (empty: none)

// One entry of what was copied out, by its path below drive C ("" for
// none, "/" between components, DOS names in upper case).
struct Entry {
    bool dir = false;
    int attr = 0;             // DOS attributes as mtools gave them
    unsigned long long size = 0;
    ino_t ino = 0;
    struct timespec mtime = {}, ctime = {};
    mode_t mode = 0;
};
std::map<std::string, Entry> snap;

void join_copier(bool stop);
void join_remover();

[[noreturn]] void refuse(int status, const std::string &why)
{
    std::fprintf(stderr, "lomsap: drive C image %s: %s\n", image_path.c_str(), why.c_str());
    // The private directory and any working copy go (image_close's cleanup).
    join_remover();
    if (!priv.empty()) {
        std::error_code ec;
        fs::remove_all(priv, ec);
    }
    join_copier(true);
    if (!work_path.empty())
        unlink(work_path.c_str());
    std::exit(status);
}

std::string errtext(int e)
{
    return std::strerror(e);
}

// ---- Starting a tool ----

// The program's full path from PATH (execve takes no search); empty: none.
std::string find_tool(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string p = path && *path ? path : "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    // mkfs.fat and fsck.fat live in sbin, which a user's PATH may lack.
    p += ":/usr/sbin:/sbin";
    size_t at = 0;
    while (at <= p.size()) {
        size_t end = p.find(':', at);
        if (end == std::string::npos)
            end = p.size();
        std::string d = p.substr(at, end - at);
        at = end + 1;
        if (d.empty() || d[0] != '/')
            continue;
        std::string f = d + "/" + name;
        if (access(f.c_str(), X_OK) == 0)
            return f;
    }
    return "";
}

// The environment for mtools: the caller's, without what would bring in a
// configuration other than the system's and ours, with the C locale for
// output that can be read back, and without the checks of a disk's
// geometry that refuse images not made to a floppy's or a disk's sizes.
std::vector<std::string> tool_env()
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        const char *v = *e;
        if (!std::strncmp(v, "MTOOLS", 6) || !std::strncmp(v, "HOME=", 5) || !std::strncmp(v, "LC_", 3) ||
            !std::strncmp(v, "LANG=", 5) || !std::strncmp(v, "LANGUAGE=", 9))
            continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + priv + "/home");
    env.push_back("MTOOLSRC=" + priv + "/mtoolsrc");
    env.push_back("MTOOLS_SKIP_CHECK=1");
    env.push_back("LC_ALL=C");
    return env;
}

struct Result {
    int status = -1;          // the exit status; -1: not started or killed
    std::string out, err;
};

// A tool started and not yet waited for. Tools that only read run side by
// side: each opens the image afresh through /dev/fd/3, at its own offset.
struct Job {
    pid_t pid = -1;
    int outf = -1, errf = -1;
    const char *tool = "";
    Result r;                 // its result when it did not start
};

// Starts the tool with the arguments, the file fd as its descriptor 3 (-1:
// none), standard input from /dev/null, and standard output and error
// kept.
void start(Job &j, const char *tool, const std::vector<std::string> &args, int fd)
{
    Result &r = j.r;
    j.tool = tool;
    static std::map<std::string, std::string> found;
    std::string &path = found[tool];
    if (path.empty())
        path = find_tool(tool);
    if (path.empty()) {
        r.err = std::string(tool) + " is not installed (it comes with " +
                (std::strncmp(tool, "fsck", 4) ? "mtools" : "dosfstools") + ")";
        return;
    }
    std::vector<std::string> env = tool_env();
    std::vector<char *> argv, envp;
    argv.push_back(const_cast<char *>(tool));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    // Both outputs go to unnamed files in memory, read when the tool has
    // ended: nothing waits on a pipe's end.
    int outf = memfd_create("lomsap-tool-out", MFD_CLOEXEC);
    int errf = memfd_create("lomsap-tool-err", MFD_CLOEXEC);
    if (outf < 0 || errf < 0) {
        r.err = "cannot start " + std::string(tool) + ": " + errtext(errno);
        if (outf >= 0)
            close(outf);
        if (errf >= 0)
            close(errf);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outf, 1);
    posix_spawn_file_actions_adddup2(&fa, errf, 2);
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, fd, 3);
    posix_spawnattr_t sa;
    posix_spawnattr_init(&sa);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&sa, &none);
    posix_spawnattr_setsigdefault(&sa, &all);
    posix_spawnattr_setflags(&sa, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int e = posix_spawn(&pid, path.c_str(), &fa, &sa, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&sa);
    if (e != 0) {
        close(outf);
        close(errf);
        r.err = "cannot start " + path + ": " + errtext(e);
        return;
    }
    j.pid = pid;
    j.outf = outf;
    j.errf = errf;
}

// Waits for the tool to end: its exit status and what it wrote.
Result finish(Job &j)
{
    Result r = j.r;
    if (j.pid < 0)
        return r;
    pid_t pid = j.pid;
    int outf = j.outf, errf = j.errf;
    j.pid = -1;
    const char *tool = j.tool;
    int st = 0;
    pid_t w;
    while ((w = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
    }
    r.status = w == pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // What it wrote, read whole (a short read is an error like any other).
    char buf[65536];
    for (int f : {outf, errf}) {
        std::string &to = f == outf ? r.out : r.err;
        bool ok = lseek(f, 0, SEEK_SET) == 0;
        for (ssize_t n; ok && (n = read(f, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            else
                to.append(buf, (size_t)n);
        }
        if (!ok && f == outf)
            r.status = -1;
        close(f);
    }
    if (r.status < 0 && r.err.empty())
        r.err = std::string(tool) + " did not end normally";
    while (!r.err.empty() && r.err.back() == '\n')
        r.err.pop_back();
    return r;
}

// The mtools name of the volume on descriptor 3.
std::string vol_arg()
{
    std::string a = "/dev/fd/3";
    if (vol_off)
        a += "@@" + std::to_string(vol_off);
    return a;
}

// Runs an mtools command on the volume of fd; false (with the reason in
// why) when it failed.
void mtool_start(Job &j, const char *tool, std::vector<std::string> args, int fd)
{
    args.insert(args.begin(), {"-i", vol_arg()});
    start(j, tool, args, fd);
}

bool mtool_finish(Job &j, std::string *why, Result *res = nullptr)
{
    Result r = finish(j);
    if (res)
        *res = r;
    if (r.status == 0)
        return true;
    if (why)
        *why = j.tool + std::string(": ") + (r.err.empty() ? "failed" : r.err);
    return false;
}

bool mtool(const char *tool, std::vector<std::string> args, int fd, std::string *why, Result *res = nullptr)
{
    Job j;
    mtool_start(j, tool, args, fd);
    return mtool_finish(j, why, res);
}

// ---- The volume ----

unsigned le16(const unsigned char *p) { return p[0] | p[1] << 8; }
unsigned long le32(const unsigned char *p)
{
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

// A FAT boot sector's parameter block: true when it is one, with the
// volume's length and cluster size.
bool fat_bpb(const unsigned char *b, unsigned long long *len, unsigned long *cluster)
{
    if (b[0] != 0xEB && b[0] != 0xE9)
        return false;
    unsigned bps = le16(b + 11), spc = b[13], reserved = le16(b + 14), fats = b[16];
    unsigned media = b[21];
    if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096)
        return false;
    if (spc == 0 || (spc & (spc - 1)) != 0 || reserved == 0 || fats == 0 || fats > 4 || media < 0xF0)
        return false;
    unsigned long total = le16(b + 19) ? le16(b + 19) : le32(b + 32);
    unsigned long fatsz = le16(b + 22) ? le16(b + 22) : le32(b + 36);
    if (total == 0 || fatsz == 0)
        return false;
    unsigned long rootsec = (le16(b + 17) * 32ul + bps - 1) / bps;
    unsigned long meta = reserved + fats * fatsz + rootsec;
    if (meta >= total)
        return false;
    *len = (unsigned long long)total * bps;
    *cluster = (unsigned long)bps * spc;
    return true;
}

bool fat_type(unsigned char t)
{
    switch (t) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x1B: case 0x1C: case 0x1E:
        return true;
    }
    return false;
}

// Finds the volume: the whole image when its first sector is a FAT boot
// sector, else the partition of the master boot record (0: the first FAT
// one). Refuses the image when there is none.
void find_volume(int partition)
{
    unsigned long long size = (unsigned long long)image_st.st_size;
    unsigned char b[512];
    if (size < 512 || !host::read_all(image_fd, 0, b, sizeof b))
        refuse(2, size < 512 ? "it is too small to be a disk image (" + std::to_string(size) + " bytes)"
                             : "it cannot be read: " + errtext(errno));
    unsigned long long len;
    unsigned long cl;
    if (fat_bpb(b, &len, &cl)) {
        if (partition)
            refuse(2, "it is a floppy or super-floppy image (a FAT file system from its first sector): "
                      "it has no partition " + std::to_string(partition));
        if (len > size)
            refuse(2, "it is truncated: its FAT file system is " + std::to_string(len) +
                      " bytes long, the file " + std::to_string(size));
        vol_off = 0;
        vol_len = len;
        cluster_bytes = cl;
        return;
    }
    if (b[510] != 0x55 || b[511] != 0xAA)
        refuse(2, "it holds no FAT file system and no partition table (is it a raw disk image?)");
    const unsigned char *pt = b + 446;
    for (int i = 0; i < 4; i++)
        if (pt[16 * i + 4] == 0xEE)
            refuse(2, "it has a GPT partition table; only a master boot record's partitions are read");
    if (partition > 4)
        refuse(2, "partition " + std::to_string(partition) + ": only the four primary partitions (1-4) are read");
    std::string seen;
    for (int i = 0; i < 4; i++) {
        const unsigned char *e = pt + 16 * i;
        unsigned char type = e[4];
        if (partition && partition != i + 1)
            continue;
        if (type == 0) {
            if (partition)
                refuse(2, "it has no partition " + std::to_string(partition));
            continue;
        }
        char t[8];
        std::snprintf(t, sizeof t, "0x%02X", type);
        if (!fat_type(type)) {
            if (partition)
                refuse(2, "partition " + std::to_string(partition) + " is not a FAT partition (type " + t + ")");
            seen += std::string(seen.empty() ? "" : ", ") + std::to_string(i + 1) + ": " + t;
            continue;
        }
        unsigned long long start = (unsigned long long)le32(e + 8) * 512;
        unsigned long long plen = (unsigned long long)le32(e + 12) * 512;
        unsigned char s[512];
        std::string which = "partition " + std::to_string(i + 1);
        if (start + 512 > size)
            refuse(2, "it is truncated: " + which + " starts at byte " + std::to_string(start) +
                      ", the file is " + std::to_string(size) + " bytes long");
        if (!host::read_all(image_fd, start, s, sizeof s))
            refuse(2, which + " cannot be read: " + errtext(errno));
        if (!fat_bpb(s, &len, &cl)) {
            if (partition)
                refuse(2, which + " is marked FAT, but holds no FAT file system");
            seen += std::string(seen.empty() ? "" : ", ") + std::to_string(i + 1) + ": " + t + " without a FAT file system";
            continue;
        }
        if (start + len > size)
            refuse(2, "it is truncated: the FAT file system of " + which + " ends at byte " +
                      std::to_string(start + len) + ", the file is " + std::to_string(size) + " bytes long");
        (void)plen;
        vol_off = start;
        vol_len = len;
        cluster_bytes = cl;
        return;
    }
    refuse(2, "it has no FAT partition" + (seen.empty() ? std::string(" (no partition at all)") : " (" + seen + ")"));
}

// ---- Copying out ----

struct Listed {
    std::string name;          // upper case
    bool dir;
    unsigned long long size;
};

// The next line of text from at on, without its line feed; false past the
// end.
bool next_line(const std::string &text, size_t &at, std::string &l)
{
    if (at >= text.size())
        return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    l = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// The entries of directories of the volume (DOS paths, "" for the root),
// as "mdir -a" lists them, by directory: each short name in its columns
// (name, blank, extension), then the size or <DIR>. The free bytes, from
// the listing's last line.
void parse_listing(const Result &r, std::map<std::string, std::vector<Listed>> &out)
{
    size_t at = 0;
    std::vector<Listed> *in = nullptr;
    for (std::string l; next_line(r.out, at, l);) {
        if (!l.compare(0, 16, "Directory for ::")) {
            std::string d = l.substr(16);
            while (!d.empty() && d.back() == '/')
                d.pop_back();
            for (char &c : d)
                if (c >= 'a' && c <= 'z')
                    c = (char)(c - 'a' + 'A');
            in = &out[d];
            continue;
        }
        if (l.find("bytes free") != std::string::npos) {
            unsigned long long v = 0;
            for (char c : l.substr(0, l.find("bytes free")))
                if (c >= '0' && c <= '9')
                    v = v * 10 + (unsigned)(c - '0');
            free_bytes = v;
            continue;
        }
        if (!in || l.size() < 14 || l[8] != ' ' || l[0] == ' ')
            continue;
        std::string base = l.substr(0, 8), ext = l.substr(9, 3);
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        while (!ext.empty() && ext.back() == ' ')
            ext.pop_back();
        std::string rest = l.substr(12);
        size_t p = rest.find_first_not_of(' ');
        if (p == std::string::npos)
            continue;
        Listed e;
        e.dir = !rest.compare(p, 5, "<DIR>");
        e.size = 0;
        if (!e.dir) {
            if (rest[p] < '0' || rest[p] > '9')
                continue;
            while (p < rest.size() && rest[p] >= '0' && rest[p] <= '9')
                e.size = e.size * 10 + (unsigned)(rest[p++] - '0');
        }
        std::string n = base + (ext.empty() ? "" : "." + ext);
        for (char &c : n)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        if (n == "." || n == "..")
            continue;
        // Only names that the host side can hold as they are: no blank,
        // no character outside ASCII (mtools shows those in its own form).
        bool ok = true;
        for (unsigned char c : n)
            if (c <= ' ' || c >= 127 || c == '/' || c == '\\')
                ok = false;
        if (ok) {
            e.name = n;
            in->push_back(e);
        }
    }
}

// The attributes of the named entries ("::/NET/A.EXE") from mattrib's
// listing of them, by name.
void parse_attributes(const Result &r, std::map<std::string, int> &attr)
{
    size_t at = 0;
    for (std::string l; next_line(r.out, at, l);) {
        size_t p = l.find("::/");
        if (p == std::string::npos)
            continue;
        int a = 0;
        for (size_t k = 0; k < p; k++)
            switch (l[k]) {
            case 'R': a |= 0x01; break;
            case 'H': a |= 0x02; break;
            case 'S': a |= 0x04; break;
            case 'A': a |= 0x20; break;
            }
        std::string n = l.substr(p);
        for (char &c : n)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        attr[n] = a;
    }
}

// A DOS path ("/NET/A.EXE") as the host path in drive C.
std::string host_of(const std::string &dos)
{
    return cdir + dos;
}

void note(const std::string &dos, bool dir, int attr)
{
    struct stat st;
    Entry e;
    e.dir = dir;
    e.attr = attr;
    if (lstat(host_of(dos).c_str(), &st) != 0)
        refuse(2, "its file " + dos + " was copied out, but its copy cannot be looked at: " + errtext(errno));
    e.size = (unsigned long long)st.st_size;
    e.ino = st.st_ino;
    e.mtime = st.st_mtim;
    e.ctime = st.st_ctim;
    e.mode = st.st_mode;
    snap[dos] = e;
}

// Removes from the host directory of the DOS directory dos what a copy by
// a wildcard brought out that the listing does not hold (names the host
// side cannot hold as they are, see parse_listing).
void drop_unlisted(const std::string &dos, const std::vector<Listed> &listed)
{
    std::map<std::string, bool> keep;
    for (const Listed &e : listed)
        keep[e.name] = e.dir;
    std::vector<std::string> extra;
    if (DIR *d = opendir(host_of(dos).c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..") && !keep.count(e->d_name))
                extra.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string &n : extra) {
        std::error_code ec;
        fs::remove_all(host_of(dos + "/" + n), ec);
        if (ec)
            refuse(2, "cannot remove " + host_of(dos + "/" + n) + " (a name DOS cannot use) from " + priv + ": " +
                      ec.message());
    }
}

// Copies into drive C the root's files and directories, and C:\NET with
// all below it. All of it is asked for at once, as the tools only read the
// image: the listings of the root and of C:\NET with all below it, their
// attributes, and the copies (the root's files by a wildcard, C:\NET's
// whole tree), six starts of mtools side by side. A copy whose files turn
// out not to be there (no C:\NET, nothing in it, no file in the root)
// fails with nothing to copy, and is not counted; the attributes are
// judged by what they list (mattrib fails on a tree without a file in it),
// each listed file's attributes are needed.
void copy_out(int fd)
{
    free_bytes = 0;
    // C:\NET's tree goes into a directory of its own that is there before
    // the copy (the root may hold a file of that name), and into place
    // when the listing says C:\NET is a directory.
    std::string net_tree = priv + "/net";
    if (mkdir(net_tree.c_str(), 0755) != 0)
        refuse(2, "cannot make a directory in " + priv + ": " + errtext(errno));
    Job root_ls, net_ls, root_attr, net_attr, root_copy, net_copy;
    mtool_start(root_ls, "mdir", {"-a", "::/"}, fd);
    mtool_start(net_ls, "mdir", {"-/", "-a", "::/NET"}, fd);
    mtool_start(root_attr, "mattrib", {"::/*"}, fd);
    mtool_start(net_attr, "mattrib", {"-/", "::/NET"}, fd);
    mtool_start(root_copy, "mcopy", {"-m", "-n", "::/*", host_of("") + "/"}, fd);
    mtool_start(net_copy, "mcopy", {"-s", "-m", "-n", "::/NET/*", net_tree + "/"}, fd);
    // All of them ended before any is judged: none is left running.
    Result r_root_ls, r_net_ls, r_root_attr, r_net_attr, r_root_copy, r_net_copy;
    std::string w_root_ls, w_net_ls, w_root_attr, w_net_attr, w_root_copy, w_net_copy;
    bool ok_root_ls = mtool_finish(root_ls, &w_root_ls, &r_root_ls);
    bool ok_net_ls = mtool_finish(net_ls, &w_net_ls, &r_net_ls);
    mtool_finish(root_attr, &w_root_attr, &r_root_attr);
    mtool_finish(net_attr, &w_net_attr, &r_net_attr);
    bool ok_root_copy = mtool_finish(root_copy, &w_root_copy, &r_root_copy);
    bool ok_net_copy = mtool_finish(net_copy, &w_net_copy, &r_net_copy);

    std::map<std::string, std::vector<Listed>> ls;
    if (!ok_root_ls)
        refuse(2, "its root directory cannot be read: " + w_root_ls);
    parse_listing(r_root_ls, ls);
    std::vector<Listed> &top = ls[""];
    bool net = false, files = false;
    for (const Listed &e : top) {
        net |= e.dir && e.name == "NET";
        files |= !e.dir;
    }
    if (net) {
        if (!ok_net_ls)
            refuse(2, "its directory \\NET cannot be read: " + w_net_ls);
        unsigned long long f = free_bytes;
        parse_listing(r_net_ls, ls);
        free_bytes = f;
    }
    if (files && !ok_root_copy)
        refuse(2, "its files in \\ cannot be read: " + w_root_copy);
    bool below = false;
    for (const auto &kv : ls)
        below |= (kv.first == "/NET" || !kv.first.compare(0, 5, "/NET/")) && !kv.second.empty();
    if (below && !ok_net_copy)
        refuse(2, "its files in \\NET cannot be read: " + w_net_copy);
    std::map<std::string, int> attr;
    parse_attributes(r_root_attr, attr);
    if (net)
        parse_attributes(r_net_attr, attr);

    for (const auto &kv : ls)
        for (const Listed &e : kv.second)
            if (!e.dir && !attr.count("::" + kv.first + "/" + e.name)) {
                std::string w = kv.first.empty() ? w_root_attr : w_net_attr;
                refuse(2, "the attributes of its files cannot be read: " +
                          (w.empty() ? "mattrib did not list " + kv.first + "/" + e.name : w));
            }
    // C:\NET's tree into place; what the wildcards brought out that the
    // listings leave out goes; the root's other directories are made, empty.
    if (net && rename(net_tree.c_str(), host_of("/NET").c_str()) != 0)
        refuse(2, "cannot move its directory NET into place in " + priv + ": " + errtext(errno));
    if (!net) {
        std::error_code ec;
        fs::remove_all(net_tree, ec);
    }
    drop_unlisted("", top);
    for (const auto &kv : ls)
        if (kv.first == "/NET" || !kv.first.compare(0, 5, "/NET/"))
            drop_unlisted(kv.first, kv.second);
    for (const auto &kv : ls)
        for (const Listed &e : kv.second) {
            std::string h = host_of(kv.first + "/" + e.name);
            struct stat st;
            if (e.dir && mkdir(h.c_str(), 0755) != 0 && !(errno == EEXIST && lstat(h.c_str(), &st) == 0 &&
                                                           S_ISDIR(st.st_mode)))
                refuse(2, "cannot make its directory " + e.name + " in " + priv + ": " + errtext(errno));
        }
    for (const auto &kv : ls)
        for (const Listed &e : kv.second) {
            std::string d = kv.first + "/" + e.name;
            int a = attr.count("::" + d) ? attr["::" + d] : 0;
            if (!e.dir && (a & 0x01))
                chmod(host_of(d).c_str(), 0444);
            note(d, e.dir, a);
            // mcopy ends with status 0 after a failed write of a file it
            // copies out: a copy of another size than the listing's is one.
            if (!e.dir && snap[d].size != e.size)
                refuse(2, "its file " + d + " could not be copied out whole (" + std::to_string(snap[d].size) +
                          " of " + std::to_string(e.size) + " bytes)");
        }
}

// ---- Private files ----

void cleanup();

void remove_stale()
{
    // Working copies of runs that were killed: this run holds the lock, so
    // no other run is writing one.
    std::string prefix = "." + image_base + ".lomsap-";
    if (DIR *d = opendir(image_dir.c_str())) {
        while (dirent *e = readdir(d))
            if (!std::strncmp(e->d_name, prefix.c_str(), prefix.size()))
                unlinkat(dirfd(d), e->d_name, 0);
        closedir(d);
    }
    // Private directories of killed runs of this user.
    const char *t = std::getenv("TMPDIR");
    std::string tmp = t && *t ? t : "/tmp";
    if (DIR *d = opendir(tmp.c_str())) {
        while (dirent *e = readdir(d)) {
            int pid;
            char tail[16];
            struct stat st;
            std::string p = tmp + "/" + e->d_name;
            if (std::sscanf(e->d_name, "lomsap-image-%d-%15s", &pid, tail) == 2 && pid > 0 &&
                kill(pid, 0) != 0 && errno == ESRCH && lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                st.st_uid == geteuid()) {
                std::error_code ec;
                fs::remove_all(p, ec);
            }
        }
        closedir(d);
    }
}

void make_private()
{
    const char *t = std::getenv("TMPDIR");
    std::string tmp = t && *t ? t : "/tmp";
    std::string templ = tmp + "/lomsap-image-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        refuse(2, "cannot make a private directory in " + tmp + " (TMPDIR): " + errtext(errno));
    priv = buf.data();
    cdir = priv + "/c";
    std::atexit(cleanup);
    // The configuration of mtools for the run: the system's, and over it
    // what this program relies on. No long names are made (DOS cannot use
    // them), and listings keep the columns that are read back: short names
    // in upper case, name and extension apart.
    FILE *f = std::fopen((priv + "/mtoolsrc").c_str(), "w");
    bool ok = f && std::fputs("MTOOLS_SKIP_CHECK=1\nMTOOLS_NO_VFAT=1\nMTOOLS_LOWER_CASE=0\nMTOOLS_DOTTED_DIR=0\n", f) >= 0;
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok || mkdir((priv + "/home").c_str(), 0700) != 0 || mkdir(cdir.c_str(), 0755) != 0)
        refuse(2, "cannot set up its private directory " + priv + ": " + errtext(errno));
}

// Another program's lock on the image: qemu holds open file description
// locks on an image it has open (on bytes past 100); a write lock over the
// whole file meets any of them.
bool locked_by_other(pid_t *who)
{
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    if (fcntl(image_fd, F_OFD_GETLK, &l) != 0)
        return false;
    *who = l.l_pid;
    return l.l_type != F_UNLCK;
}

// ---- The working copy ----

// The working copy is made while the install runs: a thread copies the
// image into it (sharing its blocks where the file system can, a reflink,
// else a copy of its data that keeps its holes) and writes the copy out to
// the disk, so that at the end only what the changes wrote is left to
// flush. The image is locked and read only for the run, so a copy made at
// the start is the image as it is at the end.
int work_fd = -1;
pthread_t copier;
bool copying;                 // the thread was started and not yet joined
std::atomic<bool> stop_copy;  // the run ends without the copy
bool copy_ok;
std::string copy_why;

bool copy_data(int wfd, std::string &why)
{
    if (ioctl(wfd, FICLONE, image_fd) == 0)
        return true;
    off_t size = image_st.st_size;
    if (ftruncate(wfd, size) != 0) {
        why = "cannot make its working copy: " + errtext(errno);
        return false;
    }
    off_t at = 0;
    while (at < size) {
        off_t data = lseek(image_fd, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;              // holes to the end
            data = at;              // no hole information: copy it all
        }
        off_t hole = lseek(image_fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        off_t in = data, out = data;
        while (in < hole) {
            if (stop_copy.load()) {
                why = "the run ended";
                return false;
            }
            ssize_t n = copy_file_range(image_fd, &in, wfd, &out, (size_t)std::min<off_t>(hole - in, 16 << 20), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Where the kernel cannot copy between the two, by hand.
                char buf[1 << 16];
                ssize_t g = pread(image_fd, buf, (size_t)std::min<off_t>(sizeof buf, hole - in), in);
                if (g <= 0 || pwrite(wfd, buf, (size_t)g, out) != g) {
                    why = "cannot make its working copy: " + errtext(g < 0 || n < 0 ? errno : EIO);
                    return false;
                }
                in += g;
                out += g;
            }
        }
        at = hole;
    }
    return true;
}

void *copy_main(void *)
{
    copy_ok = copy_data(work_fd, copy_why);
    // The copy's blocks start going out to the disk now, while the install
    // runs, and nothing waits for them here; the flush at the end (fsync)
    // waits for what is left of them and for what the changes wrote.
    if (copy_ok && !stop_copy.load())
        sync_file_range(work_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return nullptr;
}

// Makes the working copy's file beside the image and starts the thread
// that fills it; a failure is kept for the end, where it stops the
// write-back (a run that changes nothing needs no copy).
void start_working_copy()
{
    static const char hex[] = "0123456789abcdef";
    copy_ok = false;
    for (int tries = 0; tries < 100; tries++) {
        unsigned long long r = ((unsigned long long)getpid() << 20) ^ (unsigned long long)random() ^
                               ((unsigned long long)random() << 31);
        std::string n = "." + image_base + ".lomsap-";
        for (int i = 0; i < 12; i++, r >>= 4)
            n += hex[r & 15];
        std::string p = image_dir + "/" + n;
        work_fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (work_fd >= 0) {
            work_path = p;
            break;
        }
        if (errno != EEXIST) {
            copy_why = "cannot make its working copy in " + image_dir + ": " + errtext(errno);
            return;
        }
    }
    if (work_fd < 0) {
        copy_why = "cannot find a free name for its working copy in " + image_dir;
        return;
    }
    // No signal reaches the thread: the program's handlers run in the main
    // one.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int e = pthread_create(&copier, nullptr, copy_main, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (e != 0) {
        // Without a thread, the copy is made now.
        copy_main(nullptr);
        return;
    }
    copying = true;
}

// Waits for the thread (stop: tells it to give up first).
void join_copier(bool stop)
{
    if (!copying)
        return;
    if (stop)
        stop_copy.store(true);
    pthread_join(copier, nullptr);
    copying = false;
}

// The working copy, made: its descriptor, or false with the reason.
bool make_working_copy(int &wfd, std::string &why)
{
    join_copier(false);
    if (!copy_ok) {
        why = copy_why;
        return false;
    }
    wfd = work_fd;
    work_fd = -1;
    return true;
}

// fsck.fat -n on the volume of fd: the whole file, or the volume copied
// out to a file of its own (fsck.fat takes no offset). It runs while the
// caller goes on; check_finish waits for its verdict.
//
// On a large FAT32 volume most of fsck.fat's time goes into the clusters
// that nothing uses: it reads and weighs the entry of every cluster in
// every table. Where all the tables' entries from some cluster on are zero
// (mtools allocates from the start, so on most drives C the far end of the
// volume is free), the check is made on a copy of the volume cut short
// before that cluster: its boot sector (and the backup) counts fewer
// sectors, its information sector's free count (and the backup's) is
// less by the clusters cut off, and nothing else in it differs. fsck.fat
// finds that copy clean exactly when it finds the whole volume clean: the
// clusters cut off are free in every table, so no file, directory or lost
// chain holds one; an entry of a directory or a table that points to one
// points past the copy's end, a fault there as a pointer to a free cluster
// is one on the whole volume; and the free count agrees with the copy's
// tables exactly when it agrees with the whole volume's. Where that cannot
// be said (another kind of FAT, no information sector, tables too short
// for the clusters, a free count above what the volume holds, too little
// to cut off), the whole volume is checked, and a cut copy that fsck.fat
// does not pass is checked whole again, for its own verdict and words.
struct Check {
    Job job;
    int vfd = -1;             // the volume's own file (-1: the check reads fd)
    int fd = -1;              // the file checked
    bool cut = false;         // vfd is a copy cut short
};

// The smallest count of clusters a FAT32 volume has.
const unsigned long FAT32_LEAST = 65525;

struct Cut {
    unsigned long long len = 0;              // bytes of the volume the copy takes
    std::vector<std::pair<unsigned long long, unsigned long>> patch;  // (byte in the copy, new value)
};

// The last cluster from lo to end (not included) whose entry in the table
// at fat is not zero, in last (lo - 1: none of them); false when the
// table cannot be read. Holes are zeros.
bool last_used(int fd, unsigned long long fat, unsigned long lo, unsigned long end, unsigned long &last)
{
    static unsigned char buf[1 << 16];
    last = lo - 1;
    off_t at = (off_t)(fat + 4ull * lo), stop = (off_t)(fat + 4ull * end);
    while (at < stop) {
        off_t d = lseek(fd, at, SEEK_DATA);
        if (d < 0 && errno == ENXIO)
            return true;
        if (d < 0)
            d = at;
        if (d >= stop)
            return true;
        d -= (d - (off_t)fat) % 4;
        if (d < at)
            d = at;
        off_t h = lseek(fd, d, SEEK_HOLE);
        if (h < 0 || h > stop)
            h = stop;
        while (d < h) {
            size_t n = (size_t)std::min<off_t>(sizeof buf, h - d);
            n -= n % 4;
            if (n == 0)
                n = 4;
            if (!host::read_all(fd, (unsigned long long)d, buf, n))
                return false;
            for (size_t i = 0; i < n; i += 4)
                if (buf[i] | buf[i + 1] | buf[i + 2] | buf[i + 3])
                    last = (unsigned long)(((unsigned long long)d + i - fat) / 4);
            d += (off_t)n;
        }
        at = h;
    }
    return true;
}

// Where the volume of fd can be checked cut short (see above): the copy's
// length and the fields to change in it. False: checked whole.
bool plan_cut(int fd, Cut &c)
{
    unsigned char b[512], info[512];
    if (!host::read_all(fd, vol_off, b, sizeof b))
        return false;
    unsigned bps = le16(b + 11), spc = b[13], res = le16(b + 14), nf = b[16];
    // FAT32: no root directory entries, no 16-bit counts.
    if (le16(b + 17) || le16(b + 19) || le16(b + 22) || !le32(b + 36) || !bps || !spc || !nf)
        return false;
    unsigned long long fatsz = le32(b + 36), total = le32(b + 32);
    unsigned long long data0 = res + nf * fatsz;
    if (data0 >= total)
        return false;
    unsigned long long clusters = (total - data0) / spc;
    if (clusters < 2 * FAT32_LEAST || clusters > 0x0FFFFFF5 || fatsz * bps / 4 < clusters + 2)
        return false;
    unsigned fsi = le16(b + 48), bk = le16(b + 50);
    auto info_at = [&](unsigned sec, unsigned long &free) {
        if (sec == 0 || sec >= res || !host::read_all(fd, vol_off + (unsigned long long)sec * bps, info, sizeof info) ||
            le32(info) != 0x41615252 || le32(info + 484) != 0x61417272 || le32(info + 508) != 0xAA550000)
            return false;
        free = le32(info + 488);
        return true;
    };
    unsigned long free;
    if (!info_at(fsi, free))
        return false;
    if (free != 0xFFFFFFFF && free > clusters)
        return false;
    // The tables' entries past the last used one of the first table, zero
    // in every table.
    unsigned long long fat = vol_off + (unsigned long long)res * bps;
    unsigned long last;
    if (!last_used(fd, fat, FAT32_LEAST + 2, (unsigned long)clusters + 2, last))
        return false;
    unsigned long long cut = std::max<unsigned long long>(FAT32_LEAST + 2, last + 1ull);
    unsigned long long gone = clusters + 2 - cut;
    if (gone < clusters / 2 || (free != 0xFFFFFFFF && free < gone))
        return false;
    for (unsigned k = 1; k < nf; k++) {
        unsigned long other;
        if (!last_used(fd, fat + k * fatsz * bps, (unsigned long)cut, (unsigned long)clusters + 2, other) ||
            other != cut - 1)
            return false;
    }
    unsigned long long sectors = data0 + (cut - 2) * spc;
    c.len = sectors * bps;
    c.patch.push_back({32, (unsigned long)sectors});
    if (free != 0xFFFFFFFF)
        c.patch.push_back({(unsigned long long)fsi * bps + 488, (unsigned long)(free - gone)});
    // The backup boot sector and its information sector, where they say
    // the same as the first ones (else fsck.fat sees them differ as on the
    // whole volume).
    unsigned char bb[512];
    unsigned long bfree;
    if (bk && bk < res && host::read_all(fd, vol_off + (unsigned long long)bk * bps, bb, sizeof bb) &&
        le32(bb + 32) == total)
        c.patch.push_back({(unsigned long long)bk * bps + 32, (unsigned long)sectors});
    if (bk && free != 0xFFFFFFFF && info_at(bk + fsi, bfree) && bfree == free)
        c.patch.push_back({(unsigned long long)(bk + fsi) * bps + 488, (unsigned long)(free - gone)});
    return true;
}

// Copies len bytes of the volume of fd into vfd, sharing blocks where the
// file system can, else with its holes kept; false with the reason.
bool copy_volume(int fd, int vfd, unsigned long long len, std::string &why)
{
    struct file_clone_range cr = {};
    cr.src_fd = fd;
    cr.src_offset = vol_off;
    // A length that is no whole block is taken only to the end of the file.
    unsigned long long whole = (len + 65535) & ~65535ull;
    cr.src_length = vol_off + whole <= (unsigned long long)image_st.st_size ? whole : 0;
    cr.dest_offset = 0;
    if (ioctl(vfd, FICLONERANGE, &cr) == 0 && ftruncate(vfd, (off_t)len) == 0)
        return true;
    if (ftruncate(vfd, 0) != 0 || ftruncate(vfd, (off_t)len) != 0) {
        why = "cannot copy the volume to check it: " + errtext(errno);
        return false;
    }
    off_t at = (off_t)vol_off, end = (off_t)(vol_off + len);
    while (at < end) {
        off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        if (data < 0)
            data = at;
        if (data >= end)
            break;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        off_t in = data, out = data - (off_t)vol_off;
        while (in < hole) {
            ssize_t n = copy_file_range(fd, &in, vfd, &out, (size_t)(hole - in), 0);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            char buf[1 << 16];
            ssize_t g = pread(fd, buf, (size_t)std::min<off_t>(sizeof buf, hole - in), in);
            if (g <= 0 || pwrite(vfd, buf, (size_t)g, out) != g) {
                why = "cannot copy the volume to check it: " + errtext(g < 0 ? errno : EIO);
                return false;
            }
            in += g;
            out += g;
        }
        at = hole;
    }
    return true;
}

// whole: the whole volume, and on a copy of it even where it starts the
// file (the file may have been given a mode that keeps fsck.fat out by now).
bool check_start(int fd, Check &check, std::string &why, bool whole = false)
{
    Cut cut;
    bool short_copy = !whole && plan_cut(fd, cut);
    int vfd = fd;
    if (vol_off || short_copy || whole) {
        // Unnamed, beside the image, where its blocks can be shared with
        // the working copy's; in the private directory where not.
        vfd = open(image_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (vfd < 0)
            vfd = open(priv.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (vfd < 0) {
            why = "cannot make a file to check the volume in: " + errtext(errno);
            return false;
        }
        bool ok = copy_volume(fd, vfd, short_copy ? cut.len : vol_len, why);
        for (const auto &p : cut.patch) {
            unsigned char v[4] = {(unsigned char)p.second, (unsigned char)(p.second >> 8),
                                  (unsigned char)(p.second >> 16), (unsigned char)(p.second >> 24)};
            if (ok && pwrite(vfd, v, 4, (off_t)p.first) != 4) {
                why = "cannot make the copy of the volume to check: " + errtext(errno);
                ok = false;
            }
        }
        if (!ok) {
            close(vfd);
            return false;
        }
    }
    start(check.job, "fsck.fat", {"-n", "/dev/fd/3"}, vfd);
    check.vfd = vfd != fd ? vfd : -1;
    check.fd = fd;
    check.cut = short_copy;
    return true;
}

// Waits for the check begun by check_start: true when the volume is clean.
bool check_finish(Check &check, std::string &why)
{
    Result r = finish(check.job);
    if (check.vfd >= 0)
        close(check.vfd);
    check.vfd = -1;
    if (r.status == 0)
        return true;
    if (check.cut) {
        // fsck.fat's verdict on the whole volume, in its own words.
        Check again;
        return check_start(check.fd, again, why, true) && check_finish(again, why);
    }
    why = r.status < 0 && !r.err.empty() ? r.err : "fsck.fat -n found faults:\n" + r.out + r.err;
    while (!why.empty() && why.back() == '\n')
        why.pop_back();
    return false;
}

bool check_volume(int fd, std::string &why)
{
    Check check;
    return check_start(fd, check, why) && check_finish(check, why);
}

// ---- Writing back ----

bool valid_dos_name(const std::string &n)
{
    size_t dot = n.find('.');
    size_t base = dot == std::string::npos ? n.size() : dot;
    size_t ext = dot == std::string::npos ? 0 : n.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3 || (dot != std::string::npos && ext == 0))
        return false;
    for (size_t i = 0; i < n.size(); i++) {
        unsigned char c = (unsigned char)n[i];
        if (i == dot)
            continue;
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c)) || c == 0)
            return false;
    }
    return true;
}

struct Change {
    std::vector<std::string> del_files, del_dirs, new_dirs;
    std::map<std::string, std::vector<std::string>> put;      // by directory: the files to copy in
    std::map<std::string, int> attr;                          // files whose attributes to set
    long long clusters = 0;                                   // clusters needed, less those freed
    std::vector<std::pair<std::string, long long>> grow;      // what takes more clusters, and how many
    std::string bad;                                          // why it cannot be written
    bool any() const { return !del_files.empty() || !del_dirs.empty() || !new_dirs.empty() || !put.empty() || !attr.empty(); }
};

long long clusters_of(unsigned long long size)
{
    return (long long)((size + cluster_bytes - 1) / cluster_bytes);
}

void scan(const std::string &dos, Change &c)
{
    std::string hp = host_of(dos);
    DIR *d = opendir(hp.empty() ? "/" : hp.c_str());
    if (!d) {
        c.bad = "drive C's directory " + hp + " cannot be read: " + errtext(errno);
        return;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        dirent *e = readdir(d);
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    }
    // A listing cut short would leave out what the run made.
    if (errno != 0) {
        c.bad = "drive C's directory " + hp + " cannot be read to its end: " + errtext(errno);
        closedir(d);
        return;
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::string p = dos + "/" + n;
        struct stat st;
        if (lstat(host_of(p).c_str(), &st) != 0) {
            c.bad = host_of(p) + ": " + errtext(errno);
            return;
        }
        auto it = snap.find(p);
        bool known = it != snap.end();
        if (S_ISDIR(st.st_mode)) {
            if (known && !it->second.dir) {
                c.del_files.push_back(p);
                c.clusters -= clusters_of(it->second.size);
                known = false;
            }
            if (!known) {
                if (!valid_dos_name(n)) {
                    c.bad = "the directory " + p + " has no DOS name";
                    return;
                }
                c.new_dirs.push_back(p);
                c.clusters += 1;
                c.grow.push_back({p, 1});
            }
            scan(p, c);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            c.bad = p + " is neither a file nor a directory";
            return;
        }
        if (known && it->second.dir) {
            c.del_dirs.push_back(p);
            known = false;
        }
        bool ro = (st.st_mode & 0222) == 0;
        if (known) {
            const Entry &e = it->second;
            bool same = e.ino == st.st_ino && (unsigned long long)st.st_size == e.size &&
                        e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                        e.ctime.tv_sec == st.st_ctim.tv_sec && e.ctime.tv_nsec == st.st_ctim.tv_nsec;
            if (same)
                continue;
            int a = (e.attr & ~0x01) | (ro ? 0x01 : 0);
            bool content = e.ino != st.st_ino || (unsigned long long)st.st_size != e.size ||
                           e.mtime.tv_sec != st.st_mtim.tv_sec || e.mtime.tv_nsec != st.st_mtim.tv_nsec;
            if (content) {
                c.put[dos].push_back(p);
                long long more = clusters_of((unsigned long long)st.st_size) - clusters_of(e.size);
                c.clusters += more;
                if (more > 0)
                    c.grow.push_back({p, more});
                a |= 0x20;
                if (a != 0x20)
                    c.attr[p] = a;
            } else if (a != e.attr) {
                c.attr[p] = a;
            }
            continue;
        }
        if (!valid_dos_name(n)) {
            c.bad = "the file " + p + " has no DOS name";
            return;
        }
        c.put[dos].push_back(p);
        c.clusters += clusters_of((unsigned long long)st.st_size);
        c.grow.push_back({p, clusters_of((unsigned long long)st.st_size)});
        if (ro)
            c.attr[p] = 0x21;
    }
}

// Whether the entry is gone: only "no such file" says so; any other
// failure to look stops the write-back.
bool gone(const std::string &dos, Change &c)
{
    struct stat st;
    if (lstat(host_of(dos).c_str(), &st) == 0)
        return false;
    if (errno == ENOENT)
        return true;
    c.bad = host_of(dos) + ": " + errtext(errno);
    return false;
}

void removed(Change &c)
{
    for (const auto &kv : snap) {
        if (!gone(kv.first, c)) {
            if (!c.bad.empty())
                return;
            continue;
        }
        // Below a directory that went, it goes with it.
        size_t slash = kv.first.rfind('/');
        std::string parent = kv.first.substr(0, slash);
        if (!parent.empty() && (gone(parent, c) || !c.bad.empty()))
            continue;
        if (!c.bad.empty())
            return;
        if (kv.second.dir) {
            c.del_dirs.push_back(kv.first);
        } else {
            c.del_files.push_back(kv.first);
            c.clusters -= clusters_of(kv.second.size);
        }
    }
}

// Writes the changes into the working copy; false with the reason.
bool apply(int wfd, const Change &c, std::string &why)
{
    std::vector<std::string> a;
    if (!c.del_files.empty()) {
        a.clear();
        a = {"-r", "-h", "-s"};
        for (const std::string &p : c.del_files)
            a.push_back("::" + p);
        if (!mtool("mattrib", a, wfd, &why))
            return false;
        a.clear();
        for (const std::string &p : c.del_files)
            a.push_back("::" + p);
        if (!mtool("mdel", a, wfd, &why))
            return false;
    }
    if (!c.del_dirs.empty()) {
        a = {"-/"};
        for (const std::string &p : c.del_dirs)
            a.push_back("::" + p);
        if (!mtool("mdeltree", a, wfd, &why))
            return false;
    }
    // A directory the run made goes in whole, with all it holds, in the
    // copy into its parent (mcopy -s): one start of mtools for C:\ and a new
    // C:\NET together. Everything below it is new too.
    auto below = [](const std::string &p, const std::string &d) {
        return p.size() > d.size() && !p.compare(0, d.size(), d) && p[d.size()] == '/';
    };
    std::map<std::string, std::vector<std::string>> put;
    std::vector<std::string> tops;
    for (const std::string &d : c.new_dirs) {
        bool inner = false;
        for (const std::string &t : tops)
            inner |= below(d, t);
        if (!inner) {
            tops.push_back(d);
            put[d.substr(0, d.rfind('/'))].push_back(d);
        }
    }
    for (const auto &kv : c.put) {
        bool inner = false;
        for (const std::string &t : tops)
            inner |= kv.first == t || below(kv.first, t);
        if (!inner)
            put[kv.first].insert(put[kv.first].end(), kv.second.begin(), kv.second.end());
    }
    for (const auto &kv : put) {
        for (size_t i = 0; i < kv.second.size(); i += 200) {
            a = {"-s", "-o", "-m"};
            for (size_t k = i; k < std::min(kv.second.size(), i + 200); k++)
                a.push_back(host_of(kv.second[k]));
            a.push_back("::" + kv.first + "/");
            if (!mtool("mcopy", a, wfd, &why))
                return false;
        }
    }
    // The attributes, one call for each set of them.
    std::map<int, std::vector<std::string>> by;
    for (const auto &kv : c.attr)
        by[kv.second].push_back("::" + kv.first);
    for (const auto &kv : by) {
        int v = kv.first;
        a = {v & 0x01 ? "+r" : "-r", v & 0x02 ? "+h" : "-h", v & 0x04 ? "+s" : "-s", v & 0x20 ? "+a" : "-a"};
        a.insert(a.end(), kv.second.begin(), kv.second.end());
        if (!mtool("mattrib", a, wfd, &why))
            return false;
    }
    return true;
}

// The new image as the old one was (owner, group and mode), written out to
// the disk; false with the reason.
bool give_and_flush(int wfd, std::string &why)
{
    if (fchown(wfd, image_st.st_uid, image_st.st_gid) != 0 || fchmod(wfd, image_st.st_mode & 07777) != 0) {
        why = "the new image cannot be given the old one's owner, group and mode: " + errtext(errno);
        return false;
    }
    if (fsync(wfd) != 0) {
        why = "the new image could not be written out to the disk: " + errtext(errno);
        return false;
    }
    return true;
}

// Drive C's private copy, spent once its changes are in the working copy,
// is removed by a thread of its own while the check runs and the new image
// takes its place (removing many files takes longer than the check of the
// cut-short copy); the run waits for it before it ends.
pthread_t remover;
bool removing;                // the thread was started and not yet joined

void *remove_main(void *)
{
    std::error_code ec;
    fs::remove_all(cdir, ec);
    return nullptr;
}

void start_remover()
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int e = pthread_create(&remover, nullptr, remove_main, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (e != 0)
        remove_main(nullptr);
    else
        removing = true;
}

void join_remover()
{
    if (!removing)
        return;
    pthread_join(remover, nullptr);
    removing = false;
}

void cleanup()
{
    join_remover();
    if (!priv.empty()) {
        std::error_code ec;
        fs::remove_all(priv, ec);
        priv.clear();
    }
    join_copier(true);
    if (work_fd >= 0) {
        close(work_fd);
        work_fd = -1;
    }
    if (!work_path.empty()) {
        unlink(work_path.c_str());
        work_path.clear();
    }
}

} // namespace

namespace host {

bool is_image_path(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool image_mode()
{
    return active;
}

std::string image_open(const std::string &image, int partition, bool dry_run)
{
    image_path = image;
    std::error_code ec;
    fs::path real = fs::canonical(image, ec);
    if (ec)
        refuse(2, ec.message());
    image_path = real.string();
    image_dir = real.parent_path().string();
    image_base = real.filename().string();
    dry = dry_run;

    // Open and lock it for the run; a lock on a file that another run
    // renamed its new image over is taken again on the new one.
    for (int tries = 0;; tries++) {
        image_fd = open(image_path.c_str(), (dry ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY);
        if (image_fd < 0) {
            int e = errno;
            if (e == EACCES || e == EROFS || e == EPERM)
                refuse(2, e == EROFS ? "it is on a read-only file system: nothing can be written into it"
                                     : "it is read-only to you (" + errtext(e) + "): nothing can be written into it");
            refuse(2, "it cannot be opened: " + errtext(e));
        }
        if (flock(image_fd, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            if (e == EWOULDBLOCK) {
                std::fprintf(stderr, "lomsap: drive C (%s) is in use by another run of lomsap\n", image_path.c_str());
                std::exit(4);
            }
            std::fprintf(stderr, "lomsap: drive C image %s cannot be locked (%s): two runs of lomsap on it "
                         "at once are not kept apart\n", image_path.c_str(), errtext(e).c_str());
        }
        struct stat now;
        if (fstat(image_fd, &image_st) != 0)
            refuse(2, "it cannot be read: " + errtext(errno));
        if (stat(image_path.c_str(), &now) == 0 && now.st_ino == image_st.st_ino && now.st_dev == image_st.st_dev)
            break;
        close(image_fd);
        if (tries > 10)
            refuse(4, "it is being replaced by another program again and again");
    }
    // No write bit at all is a write-protected disk, root or not (as a
    // file of a directory drive is read-only then).
    if (!dry && (image_st.st_mode & 0222) == 0)
        refuse(2, "it is read-only (it has no write permission bits): nothing can be written into it");
    // The new image takes this name alone: another name of the same file
    // would keep the old content.
    if (!dry && image_st.st_nlink > 1)
        refuse(2, "it has " + std::to_string(image_st.st_nlink) + " names (hard links), and the new image would "
                  "take only this one: give it one name (cp it) first");
    pid_t who = 0;
    if (locked_by_other(&who))
        refuse(2, "it is in use by another program (" + (who > 0 ? "process " + std::to_string(who) + ", " : std::string()) +
                  "a running emulator such as qemu holds a lock on it): end it first, or work on a copy");
    if (!dry) {
        if (access(image_dir.c_str(), W_OK) != 0)
            refuse(2, "its directory " + image_dir + " cannot be written (" + errtext(errno) +
                      "): the new image is made beside the old one, and takes its place in one step");
        struct statvfs sv;
        if (fstatvfs(image_fd, &sv) == 0 && (sv.f_flag & ST_RDONLY))
            refuse(2, "it is on a read-only file system: nothing can be written into it");
    }
    // The tools, before anything is done: mtools for the files, fsck.fat
    // for the check of a changed image.
    for (const char *t : {"mdir", "mattrib", "mcopy", "mmd", "mdel", "mdeltree", "fsck.fat"})
        if (find_tool(t).empty() && !(dry && !std::strcmp(t, "fsck.fat")))
            refuse(2, std::string(t) + " is not installed: lomsap reads and writes a disk image with mtools and "
                      "checks it with fsck.fat (apt-get install mtools dosfstools)");
    find_volume(partition);
    if (!dry)
        remove_stale();
    make_private();
    active = true;
    if (!dry)
        start_working_copy();
    copy_out(image_fd);
    return cdir;
}

unsigned long image_free(unsigned long *cluster)
{
    *cluster = cluster_bytes;
    return (unsigned long)free_bytes;
}

int image_close(bool commit, const char *why_not)
{
    if (!active)
        return 0;
    active = false;
    int status = 0;
    if (commit && !dry) {
        Change c;
        scan("", c);
        if (c.bad.empty())
            removed(c);
        std::string why;
        int wfd = -1;
        bool ok = c.bad.empty();
        if (!ok)
            why = c.bad;
        if (ok && c.any()) {
            if (c.clusters > 0 && (unsigned long long)c.clusters * cluster_bytes > free_bytes) {
                // What does not fit, in the order the install made it (C:\NET
                // first), after what the changes free.
                long long grown = 0, room = (long long)(free_bytes / cluster_bytes);
                for (const auto &g : c.grow)
                    grown += g.second;
                room += grown - c.clusters;
                std::vector<std::pair<std::string, long long>> order;
                for (const auto &g : c.grow)
                    if (g.first.compare(0, 5, "/NET/") == 0 || g.first == "/NET")
                        order.push_back(g);
                for (const auto &g : c.grow)
                    if (!(g.first.compare(0, 5, "/NET/") == 0 || g.first == "/NET"))
                        order.push_back(g);
                std::string names;
                int n = 0;
                for (const auto &g : order) {
                    room -= g.second;
                    if (room >= 0)
                        continue;
                    if (n++ < 8) {
                        std::string d = "C:" + g.first;
                        std::replace(d.begin(), d.end(), '/', '\\');
                        names += (names.empty() ? "" : ", ") + d;
                    }
                }
                if (n > 8)
                    names += " and " + std::to_string(n - 8) + " more";
                why = "there is no room in it for " + names + " (the changes need " +
                      std::to_string((unsigned long long)c.clusters * cluster_bytes) + " bytes more, " +
                      std::to_string(free_bytes) + " bytes are free)";
                ok = false;
            }
            ok = ok && make_working_copy(wfd, why) && apply(wfd, c, why);
            if (ok)
                start_remover();
            // While fsck.fat reads a copy of the volume (a partition's own,
            // or one cut short), the new image is given the old one's owner,
            // group and mode, and written out to the disk; a check of the
            // whole file comes first (a mode without read permission would
            // keep fsck.fat out of it).
            Check check;
            bool checked = ok && check_start(wfd, check, why);
            bool early = checked && check.vfd >= 0;
            std::string flush_why;
            bool flushed = early && give_and_flush(wfd, flush_why);
            if (checked && !check_finish(check, why))
                checked = false;
            if (checked && !early)
                flushed = give_and_flush(wfd, flush_why);
            if (ok && !checked) {
                // An image that was not clean before is not one this run made
                // so: say which.
                std::string before;
                if (!check_volume(image_fd, before))
                    why = "fsck.fat -n finds faults in it as it is, before any change, so lomsap writes nothing "
                          "into it (repair it with fsck.fat first):\n" + before;
                else
                    why = "the changed image did not pass fsck.fat -n: " + why;
                ok = false;
            }
            if (ok && !flushed) {
                why = flush_why;
                ok = false;
            }
            if (ok && rename(work_path.c_str(), image_path.c_str()) != 0) {
                why = "the new image cannot take the old one's place: " + errtext(errno);
                ok = false;
            }
            if (ok) {
                work_path.clear();
                int dfd = open(image_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (dfd < 0 || fsync(dfd) != 0) {
                    std::fprintf(stderr, "lomsap: drive C image %s: the new image is in place, but its directory "
                                 "could not be written out to the disk (%s): a power cut may undo the install\n",
                                 image_path.c_str(), errtext(errno).c_str());
                    status = 1;
                }
                if (dfd >= 0)
                    close(dfd);
            }
        }
        if (wfd >= 0)
            close(wfd);
        if (!ok) {
            std::fprintf(stderr, "lomsap: drive C image %s: nothing was written into it, it is as it was: %s\n",
                         image_path.c_str(), why.c_str());
            status = 1;
        }
    } else if (!dry) {
        std::fprintf(stderr, "lomsap: drive C image %s: nothing was written into it, it is as it was: %s\n",
                     image_path.c_str(), why_not ? why_not : "a step could not do its work (all of the install goes in, or none of it)");
    }
    cleanup();
    return status;
}

} // namespace host
