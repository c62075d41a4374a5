// Drive C for the fuzz targets: a fresh directory in memory (/dev/shm, a
// tmpfs, when there is one) mapped as drive C through the host backend, so
// the writers run through the whole platform layer (text streams, raw
// files, the interpreter's ren) without touching a disk.
#ifndef LOMSAP_FUZZ_DRIVE_H
#define LOMSAP_FUZZ_DRIVE_H

#include "../files.h"
#include "../support/headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <sanitizer/common_interface_defs.h>

namespace fuzzdrive {

namespace fs = std::filesystem;

inline fs::path &root()
{
    static fs::path r;
    return r;
}

inline void remove_root()
{
    std::error_code ec;
    if (!root().empty())
        fs::remove_all(root(), ec);
}

// Makes the drive once per process and maps it; the start directory (the
// host's current directory) is the drive's root.
inline void init()
{
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root() = base / ("lomsap-fuzz-" + std::to_string(getpid()));
    remove_root();
    fs::create_directories(root());
    std::atexit(remove_root);
    __sanitizer_set_death_callback(remove_root);
    headless::reset();
    headless::drive_c(root().string());
    fs::current_path(root());
}

// Empties the drive and gives it a C:\NET directory.
inline void clear(bool with_net = true)
{
    std::error_code ec;
    for (auto &e : fs::directory_iterator(root()))
        fs::remove_all(e.path(), ec);
    if (with_net)
        fs::create_directory(root() / "NET");
    headless::reset();
}

inline void put(const std::string &rel, const std::string &bytes)
{
    files::spit(root() / rel, bytes);
}

inline bool exists(const std::string &rel)
{
    std::error_code ec;
    return fs::exists(root() / rel, ec);
}

inline std::string get(const std::string &rel)
{
    return files::slurp(root() / rel);
}

// Names of the entries of a directory of the drive ("" for the root).
inline std::set<std::string> names(const std::string &rel = "")
{
    std::set<std::string> out;
    for (auto &e : fs::directory_iterator(root() / rel))
        out.insert(e.path().filename().string());
    return out;
}

// A mismatch: says what went in and what came out, then aborts so that
// libFuzzer keeps the input as a crash file.
[[noreturn]] inline void mismatch(const char *what, const std::string &input,
                                  const std::string &want, const std::string &got)
{
    auto show = [](const std::string &s) {
        std::string o;
        for (unsigned char c : s.substr(0, 400)) {
            char b[8];
            if (c >= 32 && c < 127 && c != '\\')
                o += (char)c;
            else {
                std::snprintf(b, sizeof b, "\\x%02x", c);
                o += b;
            }
        }
        if (s.size() > 400)
            o += "... (" + std::to_string(s.size()) + " bytes)";
        return o;
    };
    std::fprintf(stderr, "MODEL MISMATCH: %s\n input: %s\n want:  %s\n got:   %s\n", what,
                 show(input).c_str(), show(want).c_str(), show(got).c_str());
    remove_root();
    std::abort();
}

// One fault, chosen from the input's bytes: which operation fails (open,
// create, read, write, close, remove, rename, command, flush, copy) and at
// which call.
struct Fault {
    host::Fault op;
    int nth;
};

inline Fault fault_for(const std::string &input)
{
    unsigned h = 2166136261u;
    for (unsigned char c : input)
        h = (h ^ c) * 16777619u;
    return {(host::Fault)(h % host::FAULT_COUNT), 1 + (int)((h / host::FAULT_COUNT) % 3)};
}

inline const char *fault_name(host::Fault op)
{
    static const char *const n[] = {"open", "create", "read", "write", "close",
                                    "remove", "rename", "command", "flush", "copy"};
    static_assert(sizeof n / sizeof *n == host::FAULT_COUNT, "a name for each fault");
    return op < host::FAULT_COUNT ? n[op] : "?";
}

// After a writer ran with one fault: the file must be whole under its own
// name, the old content or the new, and a failure before the old file was
// removed must leave no .BAK behind.
inline void check_faulted(const char *file, const char *bak, const std::string &old, bool had_old,
                          const std::string &edited, Fault f)
{
    std::string tag = std::string(file) + " with the " + std::to_string(f.nth) + ". " + fault_name(f.op) +
                      " failing";
    std::string got = exists(file) ? get(file) : "<missing>";
    bool ok = got == edited || (had_old && got == old) || (!had_old && got == "<missing>");
    if (!ok)
        mismatch(tag.c_str(), old, had_old ? "the old or the new content" : "the new content or none", got);
    bool before_removal = f.op == host::FAULT_OPEN || f.op == host::FAULT_CREATE || f.op == host::FAULT_READ ||
                          f.op == host::FAULT_WRITE || f.op == host::FAULT_CLOSE;
    if (before_removal && exists(bak))
        mismatch((tag + ": .BAK left behind").c_str(), old, "no .BAK", get(bak));
}

} // namespace fuzzdrive

#endif
