// Helpers of the end-to-end trust tests: run the real lomsap on a drive C
// in a scratch directory with a key script on standard input, and read the
// drive back as a map of files.
#ifndef LOMSAP_TRUST_PROC_H
#define LOMSAP_TRUST_PROC_H

#include "../files.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace trust {

namespace fs = std::filesystem;

using files::slurp;
using files::spit;

// A scratch directory, removed again at the end of the test.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string &tag)
    {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("lomsap-trust-" + tag + "-" + std::to_string(getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The whole tree below dir: relative path -> content ("<dir>" for a directory).
using Tree = std::map<std::string, std::string>;

inline Tree tree(const fs::path &dir)
{
    Tree t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = fs::relative(it->path(), dir).string();
        t[rel] = it->is_directory() ? std::string("<dir>") : slurp(it->path());
    }
    return t;
}

struct Run {
    int exit_code = -1;   // when it exited
    int signal = 0;       // when a signal ended it
};

// Runs lomsap in start_dir with drive C at drive_c, the key bytes on
// standard input, extra environment entries ("NAME=value"), and, when
// kill_after_us >= 0, SIGKILL after that many microseconds.
inline Run run_lomsap(const std::string &bin, const fs::path &start_dir, const fs::path &drive_c,
                      const std::string &keys, const std::vector<std::string> &env = {},
                      long kill_after_us = -1, const std::vector<std::string> &extra_args = {})
{
    fs::path keyfile = start_dir.parent_path() / ("keys-" + std::to_string(getpid()));
    spit(keyfile, keys);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(start_dir.c_str()) != 0)
            _exit(120);
        int in = ::open(keyfile.c_str(), O_RDONLY);
        int null = ::open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<std::string> args = {bin, "--drive-c", drive_c.string()};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    if (kill_after_us >= 0) {
        usleep((useconds_t)kill_after_us);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove(keyfile, ec);
    Run r;
    if (WIFEXITED(status))
        r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

// A fresh demo drive in dir: dir/c is drive C, dir/start the start
// directory with the client's files in net\. False when it could not be made.
inline bool make_demo(const fs::path &dir)
{
    files::demo_pc(dir);
    return fs::exists(dir / "start/net/SYSTEM.INI");
}

using files::show;

} // namespace trust

#endif
