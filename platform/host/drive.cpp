// DOS paths on the host: drive C is a host directory, the current directory
// is the host's. Components are matched without regard to case, so a DOS
// name always finds an existing entry whatever its case on the host, and a
// name that is new takes its upper-case DOS form.
#include "host.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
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

static std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

// Whether p exists (a dangling link counts), and what it is, links followed.
static bool probe(const fs::path &p, fs::file_type &type)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (!fs::exists(st))
        return false;
    if (fs::is_symlink(st))
        st = fs::status(p, ec);
    type = st.type();
    return true;
}

// The entry of dir whose name equals name without regard to case: the one
// spelt as given, else the upper-case one, else the lower-case one (the
// usual spellings, found without reading the directory), else the smallest
// name that differs from it only in case.
static bool find_entry(const fs::path &dir, const std::string &name, fs::path &out,
                       fs::file_type &type)
{
    std::string want = upper(name);
    const std::string tries[3] = {name, want, lower(name)};
    for (int i = 0; i < 3; i++) {
        if ((i > 0 && tries[i] == tries[0]) || (i == 2 && tries[2] == tries[1]))
            continue;                      // tried already
        if (probe(dir / tries[i], type)) {
            out = dir / tries[i];
            return true;
        }
    }
    // Plain readdir: this runs for every new name a command makes, and
    // building a path object for each entry costs far more than the
    // comparison.
    std::string best;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent *e = readdir(d)) {
        const char *n = e->d_name;
        size_t len = std::strlen(n);
        if (len != want.size())
            continue;
        size_t i = 0;
        while (i < len && (n[i] >= 'a' && n[i] <= 'z' ? n[i] - 'a' + 'A' : n[i]) == want[i])
            i++;
        if (i == len && (best.empty() || best > n))
            best = n;
    }
    closedir(d);
    if (best.empty())
        return false;
    out = dir / best;
    probe(out, type);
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
    fs::file_type type = fs::status(cur, ec).type();
    r.exists = true;
    for (size_t k = 0; k < parts.size(); k++) {
        const std::string &part = parts[k];
        bool last = k + 1 == parts.size();
        if (part == ".")
            continue;
        if (part == "..") {
            if (cur != root) {
                cur = cur.parent_path();
                type = fs::file_type::directory;
            }
            continue;
        }
        if (type != fs::file_type::directory)
            return r;                      // path not found
        fs::path found;
        if (find_entry(cur, part, found, type)) {
            cur = found;
        } else {
            if (!last)
                return r;
            cur = cur / upper(part);
            r.exists = false;
            type = fs::file_type::not_found;
        }
    }
    r.ok = true;
    r.host = cur;
    r.type = type;
    // cur is built from the root down and ".." never climbs above it, so
    // the root is the root by name.
    r.is_root = r.exists && cur.lexically_normal() == root.lexically_normal();
    return r;
}
Resolved resolve_in(const Resolved &dir, const std::string &name)
{
    Resolved r;
    if (!dir.ok || dir.type != fs::file_type::directory)
        return r;
    r.ok = true;
    r.exists = find_entry(dir.host, name, r.host, r.type);
    if (!r.exists)
        r.host = dir.host / upper(name);
    return r;
}
} // namespace host
