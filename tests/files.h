// What the tests share of the host's files: a file's bytes read and written
// whole, bytes shown readably, the demo PC laid out, and a scratch tree
// removed whatever its permissions (for the tests, the fuzz targets and the
// runs of the real program alike).
#ifndef LOMSAP_TEST_FILES_H
#define LOMSAP_TEST_FILES_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace files {

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file made or emptied to hold bytes, its directories made first.
inline void spit(const std::filesystem::path &p, const std::string &bytes)
{
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes shown with the control characters spelled out, for failure
// messages; at most max of them.
inline std::string show(const std::string &s, size_t max = std::string::npos)
{
    std::string out;
    for (unsigned char c : s.substr(0, max)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127 || c == '\\') {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else
            out += (char)c;
    }
    if (s.size() > max)
        out += "...(" + std::to_string(s.size()) + " bytes)";
    return out;
}

// The folder of the repository's demo drive templates.
inline std::filesystem::path demo_dir()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "demo";
}

// A PC of the demo below dir: dir/c is drive C with the demo's start-up
// files, dir/start (where lomsap starts) holds our client template in
// net\ and KUR.BAT, as tools/make-demo.sh lays them out.
inline void demo_pc(const std::filesystem::path &dir)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "c");
    fs::create_directories(dir / "start" / "net");
    const auto over = fs::copy_options::overwrite_existing;
    for (auto &e : fs::directory_iterator(demo_dir() / "c"))
        fs::copy_file(e.path(), dir / "c" / e.path().filename(), over);
    for (auto &e : fs::directory_iterator(demo_dir() / "net"))
        fs::copy_file(e.path(), dir / "start" / "net" / e.path().filename(), over);
    fs::copy_file(demo_dir() / "KUR.BAT", dir / "start" / "KUR.BAT", over);
}

// Removes a scratch tree, first giving back the write bits that tests take
// away (never through a link).
inline void remove_tree(const std::filesystem::path &dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

} // namespace files

#endif
