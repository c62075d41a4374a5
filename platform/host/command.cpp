// The host's command interpreter: md, copy and ren with DOS's meaning and
// DOS's messages, on DOS paths. It is built in and never hands a command
// line to a shell, so nothing in a file name can run anything.
#include "drive.h"
#include "seam.h"
#include "files.h"
#include "fold.h"
#include "keys.h"
#include "term.h"
#include "../backend.h"
#include "../platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <dirent.h>

namespace fs = std::filesystem;
using namespace host;

// Moves size bytes from in to out, in the kernel where it can; false with
// errno set when a read or write failed.
static bool copy_data(int in, int out, off_t size)
{
    if (seam_fails(FAULT_COPY)) {
        errno = seam->error(FAULT_COPY);
        return false;
    }
    static char buf[1 << 16];
    bool in_kernel = true;
    off_t left = size;
    while (left > 0) {
        if (in_kernel) {
            ssize_t n = copy_file_range(in, nullptr, out, nullptr, (size_t)std::min<off_t>(left, 1 << 30), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                          || errno == EBADF)) {
                in_kernel = false;         // not between these files: plain reads
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;               // the file became shorter meanwhile
            left -= n;
            continue;
        }
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        errno = EIO;             // a write that took nothing and said nothing
        if (!write_all(out, buf, (size_t)n))
            return false;
        left -= n;
    }
    return true;
}


namespace {

// What the last command did: 0, or the DOS error code it failed with.
int last_result;

// The DOS error code for why a file operation failed.
int dos_code(int e)
{
    switch (e) {
    case ENOSPC: return DOSERR_DISK_FULL;
    case ENOENT: return DOSERR_NOT_FOUND;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EEXIST: case ETXTBSY: return DOSERR_ACCESS;
    default: return DOSERR_FAILURE;
    }
}

void say(const char *line)
{
    tty_teletype(line);
    tty_teletype("\r\n");
}

void say(const std::string &line)
{
    say(line.c_str());
}

// Splits a command line as COMMAND.COM does: the command word ends at a
// blank or a switch character; switches ("/y") are gathered apart.
void split(std::string_view line, std::string &cmd, std::vector<std::string> &args,
           std::vector<std::string> &switches)
{
    size_t i = 0, n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; };
    while (i < n && blank(line[i]))
        i++;
    size_t s = i;
    while (i < n && !blank(line[i]) && line[i] != '/')
        i++;
    cmd = lower(std::string(line.substr(s, i - s)));
    while (i < n) {
        while (i < n && blank(line[i]))
            i++;
        if (i >= n)
            break;
        s = i;
        if (line[i] == '/') {
            i++;
            while (i < n && !blank(line[i]) && line[i] != '/')
                i++;
            switches.push_back(lower(std::string(line.substr(s, i - s))));
        } else {
            while (i < n && !blank(line[i]) && line[i] != '/')
                i++;
            args.emplace_back(line.substr(s, i - s));
        }
    }
}

void md(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        last_result = DOSERR_FAILURE;
        say(args.empty() ? "Required parameter missing" : "Too many parameters");
        return;
    }
    Where r = locate(args[0]);
    bool made = r.dir && !r.node && !r.dir->read_only && mkdirat(r.dir->fd, r.name.c_str(), 0777) == 0;
    if (!made) {
        last_result = !r.dir ? DOSERR_PATH_NOT_FOUND : r.node || r.dir->read_only ? DOSERR_ACCESS
                    : dos_code(errno);
        say("Unable to create directory");
        return;
    }
    note_added(r.dir, r.name, DT_DIR);
    last_result = 0;
}

// Gives a file made with O_TMPFILE the name name in d; fails when the name
// is taken.
bool link_unnamed(int fd, Dir *d, const std::string &name)
{
    // Naming the handle itself needs CAP_DAC_READ_SEARCH; its /proc name
    // works for everyone.
    static bool by_handle = true;
    if (by_handle) {
        if (linkat(fd, "", d->fd, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return false;
        by_handle = false;
    }
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, proc, d->fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives an unnamed file (O_TMPFILE) the name tmp in d, exclusively; a
// file of that name left by a run that was cut short (nothing else uses
// drive C during a run) goes first, whatever it is.
bool link_fresh(int fd, Dir *d, const std::string &tmp)
{
    if (link_unnamed(fd, d, tmp))
        return true;
    if (errno != EEXIST || unlinkat(d->fd, tmp.c_str(), 0) != 0)
        return false;
    note_removed(d, tmp);
    return link_unnamed(fd, d, tmp);
}

// Copies the open regular file in (status st) to name in d, replacing an
// existing regular file of that name when replace is set. The copy never
// shows half made: a new file is made without a name (O_TMPFILE) and named
// once it is complete; a file to be replaced is first given a hidden name
// beside it (no valid DOS name, so no search lists it), exclusively, and
// renamed over it only after the flush of the copies (flush_copies), so
// that no installed file's name ever stands for data not yet on the disk.
// Where the file system has no unnamed files, the hidden file is made
// exclusively and written. A copy that fails, or a program killed or cut
// off before the flush, leaves the old target whole. As DOS's COPY, the
// copy keeps the source's time of last write. Returns 0, or the errno of
// the step that failed.
// The hidden name of a copy to name while it is made: ".NAME.lomsap-copy".
const char COPY_SUFFIX[] = ".lomsap-copy";
constexpr size_t COPY_SUFFIX_LEN = sizeof COPY_SUFFIX - 1;

std::string copy_temp_name(const std::string &name)
{
    return "." + name + COPY_SUFFIX;
}

bool is_copy_temp_name(const std::string &n)
{
    return n.size() > COPY_SUFFIX_LEN + 1 && n[0] == '.' &&
           n.compare(n.size() - COPY_SUFFIX_LEN, COPY_SUFFIX_LEN, COPY_SUFFIX) == 0;
}

int copy_into(int in, const struct stat &st, Dir *d, const std::string &name, bool replace)
{
    int err = 0;
    auto failed = [&err] {
        if (!err)
            err = errno ? errno : EIO;
    };
    // The hidden name, where one is needed: a replacement, or a file
    // system without unnamed files.
    std::string tmp;
    int out = -1;
    if (d->tmpfile != 0) {
        out = openat(d->fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (out < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return errno;
        d->tmpfile = out >= 0;           // 0: this file system has no unnamed files
    }
    bool unnamed = out >= 0;
    if (!unnamed || replace)
        tmp = copy_temp_name(name);
    for (int tries = 0; out < 0 && tries < 2; tries++) {
        out = openat(d->fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (out < 0 && errno == EEXIST && tries == 0 && unlinkat(d->fd, tmp.c_str(), 0) == 0)
            note_removed(d, tmp);
        else if (out < 0)
            return errno;
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    errno = 0;
    bool ok = copy_data(in, out, st.st_size) && futimens(out, times) == 0;
    if (!ok)
        failed();
    // A large file's way to the disk begins now, beside the next copies
    // (small ones go together in the commit's one pass, cheaper than one
    // write each); the commit that relies on them waits for the rest.
    if (ok && st.st_size >= (1 << 18))
        sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (ok && unnamed) {
        // Complete and unnamed: named at once, or under the hidden name
        // to be renamed over the old file.
        ok = link_fresh(out, d, replace ? tmp : name);
        if (!ok)
            failed();
    }
    if (close(out) != 0) {
        ok = false;
        failed();
    }
    if (ok && unnamed && !replace) {
        note_added(d, name, DT_REG);
        copy_made(d);
        return 0;
    }
    if (!ok) {
        if (!unnamed || replace)
            unlinkat(d->fd, tmp.c_str(), 0);
        else if (find_exact(d, name) == nullptr)
            unlinkat(d->fd, name.c_str(), 0);   // named, then the close failed
        return err;
    }
    // A test that hides the commands' results has the core judge a copy
    // by the entry it left, as under a DOS interpreter, whose COPY writes
    // in place: there the copy takes the name at once.
    if (replace && !(seam && seam->results_hidden())) {
        // The old file keeps its name until the copy's data is on the
        // disk: the rename waits for the flush of the copies.
        if (!copy_pending(d, tmp, name)) {
            err = errno ? errno : EIO;
            unlinkat(d->fd, tmp.c_str(), 0);
            return err;
        }
        note_removed(d, name);
        note_added(d, name, DT_REG);
        copy_made(d);
        return 0;
    }
    int rc = renameat2(d->fd, tmp.c_str(), d->fd, name.c_str(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL)
        rc = renameat(d->fd, tmp.c_str(), d->fd, name.c_str());
    if (rc != 0) {
        err = errno;
        unlinkat(d->fd, tmp.c_str(), 0);
        return err;
    }
    if (replace)
        note_removed(d, name);
    note_added(d, name, DT_REG);
    copy_made(d);
    return 0;
}

void copy(const std::vector<std::string> &args)
{
    last_result = DOSERR_FAILURE;
    if (args.empty() || args.size() > 2) {
        say(args.empty() ? "Required parameter missing" : "Too many parameters");
        return;
    }
    auto failed = [](const std::string &why) {
        say(why);
        say("        0 file(s) copied");
    };
    Where src = locate(args[0]);
    if (!src.dir || !src.node || kind_of(src.dir, *src.node) != K_FILE) {
        last_result = DOSERR_NOT_FOUND;
        failed("File not found - " + args[0]);
        return;
    }
    Where target;
    if (args.size() == 2) {
        Where dst = locate(args[1]);
        if (!dst.dir && !dst.self) {
            failed("Invalid directory");
            return;
        }
        // Into a directory: reuse an entry of the same name in any case.
        Dir *into = as_dir(dst);
        target = into ? locate_in(into, src.name) : dst;
    } else {
        target = locate_in(as_dir(locate(".")), src.name);
    }
    if (!target.dir) {
        failed("Invalid directory");
        return;
    }
    struct stat st;
    int in = open_in(src.dir, src.name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        last_result = in >= 0 && !S_ISREG(st.st_mode) ? DOSERR_NOT_FOUND : dos_code(errno);
        if (in >= 0)
            close(in);
        failed("File not found - " + args[0]);
        return;
    }
    bool replace = target.node != nullptr;
    const char *why = "File creation error";
    // Only a regular file is replaced: a pipe, device, directory or a link
    // out of the drive stays as it is. A write-protected disk takes nothing,
    // not even a replacement.
    if (replace && kind_of(target.dir, *target.node) != K_FILE)
        last_result = DOSERR_ACCESS;
    else if (replace && !stat_node(target.dir, *target.node))
        last_result = dos_code(errno);
    else if (replace && target.node->dev == st.st_dev && target.node->ino == st.st_ino) {
        why = "File cannot be copied onto itself";
        last_result = DOSERR_ACCESS;
    } else if ((replace && (node_read_only(target.dir, *target.node) || name_kept(target.dir, target.name))) ||
               target.dir->read_only)
        // A file the rename of the copies' flush could not replace is
        // refused now, as DOS refuses one it cannot write.
        last_result = DOSERR_ACCESS;
    else {
        int err = copy_into(in, st, target.dir, target.name, replace);
        last_result = err ? dos_code(err) : 0;
    }
    if (last_result == 0)
        why = nullptr;
    close(in);
    if (why) {
        failed(why);
        return;
    }
    say("        1 file(s) copied");
}

void ren(const std::vector<std::string> &args)
{
    last_result = DOSERR_FAILURE;
    if (args.size() != 2) {
        say(args.size() < 2 ? "Required parameter missing" : "Too many parameters");
        return;
    }
    Where from = locate(args[0]);
    const std::string &newname = args[1];
    if (newname.find('\\') != std::string::npos || newname.find(':') != std::string::npos) {
        say("Invalid parameter");
        return;
    }
    if (!from.dir || !from.node || kind_of(from.dir, *from.node) != K_FILE
        || !rename_entry(from, locate_in(from.dir, newname))) {
        last_result = DOSERR_ACCESS;
        say("Duplicate file name or file not found");
        return;
    }
    last_result = 0;
}

} // namespace

// A copy killed before its hidden file got the target's name leaves that
// file for good when no later copy has the same target. Only regular files
// of exactly that form go; a directory, a link or anything else of such a
// name is no copy's.
void disk_copy_leftovers_remove()
{
    for (const char *dos_dir : {"c:\\", "c:\\net"}) {
        Dir *d = as_dir(locate(dos_dir));
        if (!d || d->read_only)
            continue;
        std::vector<std::string> names;
        for (const auto &[key, g] : d->groups)
            for (const Node &n : g.nodes)
                if (is_copy_temp_name(n.name) && n.dtype != DT_LNK && kind_of(d, n) == K_FILE)
                    names.push_back(n.name);
        for (const std::string &n : names)
            if (unlinkat(d->fd, n.c_str(), 0) == 0)
                note_removed(d, n);
    }
}

int disk_command(const char *line)
{
    // A DOS screen shows each step of an install as it is written; the
    // terminal is brought up to date at the commands as often as a screen
    // can show it, and otherwise when keys are polled.
    if (key_source == KeySource::terminal)
        term_refresh_paced();
    if (seam)
        seam->command_starts();
    // An interpreter that cannot be started runs nothing.
    last_result = DOSERR_FAILURE;
    if (seam_fails(FAULT_COMMAND))
        return 1;
    // Kept from command to command: their room is taken once.
    static std::string cmd;
    static std::vector<std::string> args, switches;
    cmd.clear();
    args.clear();
    switches.clear();
    split(line, cmd, args, switches);
    if (cmd.empty())
        last_result = 0;
    else if (cmd == "md" || cmd == "mkdir")
        md(args);
    else if (cmd == "copy")
        copy(args);
    else if (cmd == "ren" || cmd == "rename")
        ren(args);
    else
        say("Bad command or file name");
    return 0;
}

int disk_command_result()
{
    return seam && seam->results_hidden() ? COMMAND_UNKNOWN : last_result;
}
