// DOS paths on the host: drive C is a host directory, the current directory
// is the host's. Components are matched without regard to case, so a DOS
// name always finds an existing entry whatever its case on the host, and a
// name that is new takes its upper-case DOS form.
#include "host.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace host {
fs::path drive_c;

static std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// The entry of dir whose name equals name without regard to case; the
// smallest such name when several differ only in case (the upper-case one
// when it is there, so that needs no reading of the directory).
static bool find_entry(const fs::path &dir, const std::string &name, fs::path &out)
{
    std::error_code ec;
    std::string want = upper(name);
    if (fs::exists(fs::symlink_status(dir / want, ec))) {
        out = dir / want;
        return true;
    }
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (upper(n) == want && (best.empty() || n < best))
            best = n;
    }
    if (best.empty())
        return false;
    out = dir / best;
    return true;
}

Resolved resolve(const std::string &dos_path)
{
    Resolved r;
    std::string p = dos_path;
    std::replace(p.begin(), p.end(), '/', '\\');
    fs::path base;
    fs::path root;
    std::error_code ec;
    fs::path cwd;
    if (p.size() >= 2 && p[1] == ':') {
        char d = p[0];
        if ((d != 'c' && d != 'C') || drive_c.empty())
            return r;                      // no such drive
        root = drive_c;
        base = root;
        p = p.substr(2);
        if (p.empty() || p[0] != '\\') {
            // "C:name": relative to the current directory when it lies on
            // drive C, else to its root.
            cwd = fs::current_path(ec);
            fs::path rel = cwd.lexically_relative(drive_c);
            if (!rel.empty() && *rel.begin() != "..")
                base = cwd;
        }
    } else {
        cwd = fs::current_path(ec);
        base = cwd;
        root = cwd;
        if (!p.empty() && p[0] == '\\') {
            root = drive_c.empty() ? cwd : drive_c;
            base = root;
        }
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('\\', i);
        if (j == std::string::npos)
            j = p.size();
        std::string part = p.substr(i, j - i);
        if (!part.empty())
            parts.push_back(part);
        i = j + 1;
    }
    fs::path cur = base;
    r.exists = true;
    for (size_t k = 0; k < parts.size(); k++) {
        const std::string &part = parts[k];
        bool last = k + 1 == parts.size();
        if (part == ".")
            continue;
        if (part == "..") {
            if (cur != root)
                cur = cur.parent_path();
            continue;
        }
        if (!fs::is_directory(cur, ec))
            return r;                      // path not found
        fs::path found;
        if (find_entry(cur, part, found)) {
            cur = found;
        } else {
            if (!last)
                return r;
            cur = cur / upper(part);
            r.exists = false;
        }
    }
    r.ok = true;
    r.host = cur;
    // cur is built from the root down and ".." never climbs above it, so
    // the root is the root by name.
    r.is_root = r.exists && cur.lexically_normal() == root.lexically_normal();
    return r;
}
} // namespace host
