// Runs a program of the build as a user would, for the tests that drive
// build/lomsap from outside: its keys on standard input from a file (so
// never a terminal), what it writes on standard output and error read back.
#ifndef LOMSAP_TEST_PROGRAM_H
#define LOMSAP_TEST_PROGRAM_H

#include "files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace program {

struct Outcome {
    int status = -1;          // exit status, or 128 + signal
    std::string out, err;
};

// Runs bin with args in cwd, keys on standard input, each "NAME=value" of
// env set; scratch holds the files of standard input, output and error.
// Standard output goes to out_file instead when one is given (out is then
// empty).
inline Outcome run(const std::string &bin, const std::filesystem::path &cwd,
                   const std::vector<std::string> &args, const std::string &keys,
                   const std::filesystem::path &scratch, const std::vector<std::string> &env = {},
                   const std::filesystem::path &out_file = {})
{
    std::filesystem::path in = scratch / "keys", err = scratch / "stderr",
                          out = out_file.empty() ? scratch / "stdout" : out_file;
    std::ofstream(in, std::ios::binary) << keys;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(120);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        int fi = open(in.c_str(), O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(bin.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(121);
    }
    Outcome r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = out_file.empty() ? files::slurp(out) : "";
    r.err = files::slurp(err);
    return r;
}

// The lines of a program's output, without their line feeds.
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// How two trees of files (relative path -> content) differ, a line each.
inline std::string tree_diff(const std::map<std::string, std::string> &a,
                             const std::map<std::string, std::string> &b)
{
    std::string out;
    for (auto &[k, v] : a)
        if (!b.count(k))
            out += "  only before: " + k + "\n";
        else if (b.at(k) != v)
            out += "  differs: " + k + "\n";
    for (auto &[k, v] : b)
        if (!a.count(k))
            out += "  only after: " + k + "\n";
    return out;
}

} // namespace program

#endif
