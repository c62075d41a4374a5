// The host's command interpreter: md, copy and ren with DOS's meaning and
// DOS's messages, on DOS paths. It is built in and never hands a command
// line to a shell, so nothing in a file name can run anything.
#include "host.h"
#include "../backend.h"
#include "../platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace host;

namespace {

void say(const std::string &line)
{
    tty_teletype((line + "\r\n").c_str());
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

// Splits a command line as COMMAND.COM does: the command word ends at a
// blank or a switch character; switches ("/y") are gathered apart.
void split(const std::string &line, std::string &cmd, std::vector<std::string> &args,
           std::vector<std::string> &switches)
{
    size_t i = 0, n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; };
    while (i < n && blank(line[i]))
        i++;
    size_t s = i;
    while (i < n && !blank(line[i]) && line[i] != '/')
        i++;
    cmd = lower(line.substr(s, i - s));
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
            switches.push_back(lower(line.substr(s, i - s)));
        } else {
            while (i < n && !blank(line[i]) && line[i] != '/')
                i++;
            args.push_back(line.substr(s, i - s));
        }
    }
}

void md(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        say(args.empty() ? "Required parameter missing" : "Too many parameters");
        return;
    }
    Resolved r = resolve(args[0]);
    std::error_code ec;
    if (!r.ok || r.exists || read_only(r.host.parent_path()) || !fs::create_directory(r.host, ec))
        say("Unable to create directory");
}

// Copies the bytes of from into to, in the kernel where it can. The copy
// goes to a hidden file beside the target (no valid DOS name, so no search
// lists it) that is renamed over the target once it is complete: a copy
// that fails, or a program killed while copying, leaves the old target
// whole and no partial file behind.
bool copy_bytes(const fs::path &from, const fs::path &final_to)
{
    fs::path to = final_to.parent_path() / ("." + final_to.filename().string() + ".lomsap-copy");
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    bool in_kernel = true;
    static char buf[1 << 16];
    for (;;) {
        ssize_t n;
        if (in_kernel) {
            n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL
                          || errno == EOPNOTSUPP || errno == EBADF)) {
                in_kernel = false;     // not between these files: plain reads
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            continue;
        }
        n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = write(out, buf + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    if (close(out) != 0)
        ok = false;
    if (ok && rename(to.c_str(), final_to.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::error_code ec;
        fs::remove(to, ec);
    }
    return ok;
}

void copy(const std::vector<std::string> &args)
{
    if (args.empty() || args.size() > 2) {
        say(args.empty() ? "Required parameter missing" : "Too many parameters");
        return;
    }
    Resolved src = resolve(args[0]);
    std::error_code ec;
    if (!src.ok || !src.exists || src.type != fs::file_type::regular) {
        say("File not found - " + args[0]);
        say("        0 file(s) copied");
        return;
    }
    Resolved target;
    if (args.size() == 2) {
        Resolved dst = resolve(args[1]);
        if (!dst.ok) {
            say("Invalid directory");
            say("        0 file(s) copied");
            return;
        }
        target = dst;
        // Into a directory: reuse an entry of the same name in any case.
        if (dst.exists && dst.type == fs::file_type::directory)
            target = resolve_in(dst, src.host.filename().string());
    } else {
        target = resolve_in(resolve("."), src.host.filename().string());
    }
    if (target.exists && fs::equivalent(src.host, target.host, ec)) {
        say("File cannot be copied onto itself");
        say("        0 file(s) copied");
        return;
    }
    bool refused = read_only(target.exists ? target.host : target.host.parent_path());
    if (refused || !copy_bytes(src.host, target.host)) {
        say("File creation error");
        say("        0 file(s) copied");
        return;
    }
    say("        1 file(s) copied");
}

void ren(const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        say(args.size() < 2 ? "Required parameter missing" : "Too many parameters");
        return;
    }
    Resolved from = resolve(args[0]);
    std::string newname = args[1];
    if (newname.find('\\') != std::string::npos || newname.find(':') != std::string::npos) {
        say("Invalid parameter");
        return;
    }
    std::error_code ec;
    if (!from.ok || !from.exists || fs::is_directory(from.host, ec)) {
        say("Duplicate file name or file not found");
        return;
    }
    std::string upper = newname;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    fs::path to = from.host.parent_path() / upper;
    Resolved existing = resolve(args[0].substr(0, args[0].find_last_of("\\:") + 1) + newname);
    if (existing.ok && existing.exists)
        to = existing.host;
    if (!rename_entry(from.host, to))
        say("Duplicate file name or file not found");
}

} // namespace

int dos_command(const char *line)
{
    // A DOS screen shows each step of an install as it is written; the
    // terminal is otherwise brought up to date only when keys are polled.
    if (key_source == KeySource::terminal)
        term_refresh();
    if (fault_hit(FAULT_COMMAND))
        return 1;
    std::string cmd;
    std::vector<std::string> args, switches;
    split(line, cmd, args, switches);
    if (cmd != "ren" && cmd != "rename")
        settle_removal();
    if (cmd.empty())
        return 0;
    if (cmd == "md" || cmd == "mkdir")
        md(args);
    else if (cmd == "copy")
        copy(args);
    else if (cmd == "ren" || cmd == "rename")
        ren(args);                     // may put a .BAK over a held removal
    else
        say("Bad command or file name");
    return 0;
}
