// build/lomsap without the screen: --install and the names with their
// values, the report and the exit status, the dry run, and the drive C they
// leave against the interactive install with the same values typed.
#include "files.h"
#include "program.h"
#include "trust/proc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef LOMSAP_PROGRAM
#error "LOMSAP_PROGRAM (the path of build/lomsap) comes from tests/term.cmake"
#endif

namespace fs = std::filesystem;

namespace {

using files::slurp;

using trust::Tree;
using trust::tree;

using program::lines_of;
using program::tree_diff;
using program::Outcome;

struct Unattended : ::testing::Test {
    fs::path dir;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "lomsap-unattended-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir = tmpl;
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override
    {
        files::remove_tree(dir);
    }

    // A PC of the demo: drive C with its start-up files, the setup
    // directory with our client template in net\.
    fs::path pc(const std::string &name)
    {
        files::demo_pc(dir / name);
        return dir / name;
    }

    // Runs lomsap on the PC with the arguments after --drive-c, keys on
    // standard input (a file), scratch files in dir/tmp.
    Outcome run(const fs::path &p, const std::vector<std::string> &args, const std::string &keys = "")
    {
        std::vector<std::string> all = {"--drive-c", (p / "c").string()};
        all.insert(all.end(), args.begin(), args.end());
        return program::run(LOMSAP_PROGRAM, p / "start", all, keys, dir,
                            {"TMPDIR=" + (dir / "tmp").string()});
    }
};

const std::string BS8 = std::string(8, '\b'), BS20 = std::string(20, '\b');

// The first line of every run's report: the directory that is drive C.
std::string drive_line(const fs::path &p)
{
    return "drive C: " + fs::canonical(p / "c").string() + "\n";
}

// The same values typed into the dialogs: names pane, each line, install.
std::string typed(const std::string &name, const std::string &group, const std::string &folder)
{
    // An entry ends by itself at its longest.
    auto enter = [](const std::string &v, size_t longest) { return v.size() < longest ? "\r" : ""; };
    return "\t\r" + BS20 + name + enter(name, 15) + std::string("\0\x50", 2) + "\r" + BS20 + group +
           enter(group, 15) + std::string("\0\x50", 2) + "\r" + BS20 + BS20 + folder +
           enter(folder, 79) + "\t\r\x1b";
}

TEST_F(Unattended, InstallGivesTheDriveOfTheInteractiveInstall)
{
    const struct {
        const char *name, *group, *folder;
        bool installed_first;     // a client with other names is installed already
    } cases[] = {
        {"PC07", "MUHASEBE", "\\\\SUNUCU\\ORTAK", false},
        {"OFIS PC1", "muhasebe", "C:\\YEREL", true},
        {"ABCDEFGHIJKLMNO", "W", "\\\\S\\P", false},
    };
    for (const auto &k : cases) {
        std::string what = std::string(k.name) + " / " + k.group + " / " + k.folder;
        fs::remove_all(dir / "a");
        fs::remove_all(dir / "b");
        fs::path a = pc("a"), b = pc("b");
        if (k.installed_first) {
            ASSERT_EQ(0, run(a, {"--install", "--computer-name", "ESKI"}).status);
            ASSERT_EQ(0, run(b, {}, "\t\r" + BS20 + "ESKI\r\t\r\x1b").status);
            ASSERT_EQ(tree(a / "c"), tree(b / "c")) << what;
        }
        Outcome r = run(a, {"--install", "--computer-name", k.name, "--workgroup", k.group,
                            "--network-folder", k.folder});
        EXPECT_EQ(0, r.status) << what << "\n" << r.out << r.err;
        Outcome t = run(b, {}, typed(k.name, k.group, k.folder));
        ASSERT_EQ(0, t.status) << t.err;
        Tree ta = tree(a / "c"), tb = tree(b / "c");
        EXPECT_EQ(ta, tb) << what << "\n" << tree_diff(ta, tb);
        EXPECT_NE(std::string::npos, ta["TCP.BAT"].find(std::string("net use g: \"") + k.folder + "\""))
            << what;
        // The drive, one line for each file of net\ but the settings file,
        // and one for each of the four files the install writes.
        EXPECT_EQ(0u, r.out.find(drive_line(a))) << r.out;
        EXPECT_EQ(1u + 9u + 4u, lines_of(r.out).size()) << r.out;
        EXPECT_EQ("", r.err) << what;
    }
}

TEST_F(Unattended, ReportTellsEachStep)
{
    fs::path p = pc("p");
    Outcome r = run(p, {"--install"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(drive_line(p), lines_of(r.out)[0] + "\n");
    EXPECT_EQ("C:\\NET\\DELAY.EXE: copied from net\\ (new)", lines_of(r.out)[1]);
    std::string tail = r.out.substr(r.out.find("C:\\NET\\SYSTEM.INI"));
    EXPECT_EQ("C:\\NET\\SYSTEM.INI: written (new)\nC:\\CONFIG.SYS: changed\n"
              "C:\\AUTOEXEC.BAT: changed\nC:\\TCP.BAT: written (new)\n", tail);

    // Again, with one client file changed in net\ and the names given.
    std::ofstream(p / "start" / "net" / "UMB.COM", std::ios::binary) << "another";
    r = run(p, {"--install", "--computer-name", "PC07"});
    ASSERT_EQ(0, r.status) << r.err;
    for (const char *want : {"C:\\NET\\DELAY.EXE: unchanged (the same as in net\\)",
                             "C:\\NET\\UMB.COM: copied from net\\ (replaced)",
                             "C:\\NET\\SYSTEM.INI: changed", "C:\\TCP.BAT: unchanged"})
        EXPECT_NE(std::string::npos, r.out.find(std::string(want) + "\n")) << want << "\n" << r.out;

    // The names alone go into the installed settings file.
    r = run(p, {"--workgroup", "OFIS"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(drive_line(p) + "C:\\NET\\SYSTEM.INI: changed\n", r.out);
    EXPECT_NE(std::string::npos, slurp(p / "c" / "NET" / "SYSTEM.INI").find("calisgrup=OFIS\r\n"));
    EXPECT_NE(std::string::npos, slurp(p / "c" / "NET" / "SYSTEM.INI").find("istasyon_adi=PC07\r\n"));
}

TEST_F(Unattended, StepsThatCannotBeDoneEndWithStatus1)
{
    // No client installed: the names have nowhere to go.
    fs::path p = pc("p");
    Tree before = tree(p / "c");
    Outcome r = run(p, {"--computer-name", "PC07"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(drive_line(p) + "C:\\NET\\SYSTEM.INI: not written: there is no such file\n", r.out);
    EXPECT_EQ(before, tree(p / "c"));

    // No net\: the rest of the install runs as on the screen.
    fs::remove_all(p / "start" / "net");
    r = run(p, {"--install"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find(drive_line(p) + "net\\: no file to copy")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("C:\\CONFIG.SYS: changed")) << r.out;

    // A read-only CONFIG.SYS stays as it was; the other files are written.
    fs::path q = pc("q");
    fs::permissions(q / "c" / "CONFIG.SYS", fs::perms::owner_read | fs::perms::group_read);
    std::string config = slurp(q / "c" / "CONFIG.SYS");
    r = run(q, {"--install"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.out.find("C:\\CONFIG.SYS: kept as it was: it could not be replaced (read-only?)\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("C:\\AUTOEXEC.BAT: changed\n")) << r.out;
    EXPECT_EQ(config, slurp(q / "c" / "CONFIG.SYS"));

    // Drive C takes nothing new: C:\NET cannot be made, so nothing is
    // copied into it and its settings file is not there to patch.
    fs::path d = pc("d");
    fs::permissions(d / "c", fs::perms::owner_read | fs::perms::owner_exec);
    r = run(d, {"--install"});
    fs::permissions(d / "c", fs::perms::owner_all);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find(drive_line(d) + "C:\\NET: could not be made: no file copied into it\n"
                                             "C:\\NET\\SYSTEM.INI: not written: there is no such file\n"))
        << r.out;
    EXPECT_FALSE(fs::exists(d / "c" / "NET"));
}

// Faults made by the kernel, on one file each (strace -P): the report names
// the file kept and why, the status is 1, and the file is as it was.
TEST_F(Unattended, FaultsOfTheSystemCallsAreReported)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        FAIL() << "strace is not installed (tools/packages.txt lists it)";
    const struct {
        const char *file, *call, *error, *line;
    } cases[] = {
        {"CONFIG.$$$", "write", "ENOSPC", "C:\\CONFIG.SYS: kept as it was: the disk is full"},
        {"AUTOEXEC.$$$", "write", "EDQUOT", "C:\\AUTOEXEC.BAT: kept as it was: the disk is full"},
        {"CONFIG.$$$", "write", "EIO", "C:\\CONFIG.SYS: kept as it was: the new content could not be written"},
        {"AUTOEXEC.BAT", "read", "EIO", "C:\\AUTOEXEC.BAT: kept as it was: it could not be read to its end"},
        {"TCP.$$$", "close", "EIO", "C:\\TCP.BAT: kept as it was: the new content could not be written"},
        {"../start/net/UMB.COM", "read,copy_file_range,sendfile", "EIO",
         "C:\\NET\\UMB.COM: could not be copied from net\\"},
    };
    for (const auto &k : cases) {
        fs::remove_all(dir / "p");
        fs::path p = pc("p");
        std::ofstream(p / "c" / "TCP.BAT") << "old batch\r\n";
        Tree before = tree(p / "c");
        std::string cmd = "cd " + (p / "start").string() + " && strace -f -qq -o /dev/null -P '" +
                          (p / "c" / k.file).string() + "' -e trace=" + k.call + " -e inject=" + k.call +
                          ":error=" + k.error + " " + LOMSAP_PROGRAM + " --drive-c " + (p / "c").string() +
                          " --install >" + (dir / "out").string() + " 2>&1";
        int st = std::system(cmd.c_str());
        std::string out = slurp(dir / "out");
        EXPECT_EQ(1, WEXITSTATUS(st)) << k.file << "\n" << out;
        EXPECT_NE(std::string::npos, out.find(std::string(k.line) + "\n")) << k.file << "\n" << out;
        Tree after = tree(p / "c");
        std::string kept = std::string(k.file).find('$') != std::string::npos
                               ? std::string(k.file).substr(0, std::string(k.file).find('.')) +
                                     (std::string(k.file)[0] == 'C' ? ".SYS" : ".BAT")
                               : std::string(k.file);
        if (before.count(kept))
            EXPECT_EQ(before[kept], after[kept]) << k.file;
        for (auto &[name, bytes] : after)
            EXPECT_EQ(std::string::npos, name.find('$')) << k.file << ": left " << name;
    }
}

TEST_F(Unattended, ADriveInUseIsLeftAlone)
{
    fs::path p = pc("p");
    Tree before = tree(p / "c");
    // Another run holds drive C.
    int fd = open((p / "c").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    for (auto args : {std::vector<std::string>{"--install", "--computer-name", "PC07"},
                      std::vector<std::string>{"--install", "--dry-run"}}) {
        Outcome r = run(p, args);
        EXPECT_EQ(4, r.status) << args.back();
        EXPECT_EQ("", r.out);
        EXPECT_NE(std::string::npos, r.err.find("is in use")) << r.err;
    }
    close(fd);
    EXPECT_EQ(before, tree(p / "c"));
}

TEST_F(Unattended, RefusedValuesAndUsageErrorsChangeNothing)
{
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"--install", "--computer-name", "PC-07"}, "--computer-name: only A-Z, a-z, 0-9 and blank: PC-07"},
        {{"--install", "--computer-name", "ABCDEFGHIJKLMNOP"}, "--computer-name: at most 15 characters"},
        {{"--workgroup", "is_gucu"}, "--workgroup: only A-Z, a-z, 0-9 and blank"},
        {{"--install", "--workgroup", "T\xc3\xbcrk"}, "--workgroup: only"},
        {{"--install", "--network-folder", "//SUNUCU/ORTAK"}, "--network-folder: only A-Z, a-z, 0-9, blank, : and \\"},
        {{"--install", "--network-folder", std::string(80, 'A')}, "--network-folder: at most 79 characters"},
        {{"--install", "--computer-name", "PC07", "--workgroup", "A-B", "--dry-run"}, "--workgroup: only"},
        {{"--network-folder", "C:\\X"}, "--network-folder is written only by an install"},
        {{"--dry-run"}, "--dry-run needs --install, --computer-name or --workgroup"},
        {{"--install", "--computer-name="}, "option --computer-name needs a value"},
        {{"--install", "--workgroup"}, "option --workgroup needs a value"},
    };
    fs::path p = pc("p");
    ASSERT_EQ(0, run(p, {"--install"}).status);
    Tree before = tree(p / "c");
    for (const auto &k : cases) {
        std::string line;
        for (auto &a : k.args)
            line += a + " ";
        Outcome r = run(p, k.args);
        EXPECT_EQ(2, r.status) << line;
        EXPECT_NE(std::string::npos, r.err.find(k.err)) << line << "\n" << r.err;
        EXPECT_EQ("", r.out) << line;
        EXPECT_EQ(before, tree(p / "c")) << line;
    }
    // The longest values the dialogs take are taken.
    Outcome r = run(p, {"--install", "--computer-name", std::string(15, 'z'), "--network-folder",
                        std::string(79, ':')});
    EXPECT_EQ(0, r.status) << r.err;
}

TEST_F(Unattended, TheLoopOfTheHelpSetsUpEachPc)
{
    // The shell loop of --help, with its directories here and lomsap on the PATH.
    Outcome help = run(pc("h"), {"--help"});
    size_t a = help.out.find("  cd /srv/setup\n"), b = help.out.find("  done\n");
    ASSERT_NE(std::string::npos, a);
    ASSERT_NE(std::string::npos, b);
    std::string loop = help.out.substr(a, b + 7 - a);
    for (std::string from : {"/srv/setup", "/mnt/pc01", "/mnt/pc02", "/mnt/pc03"}) {
        size_t at = loop.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        std::string to = from == "/srv/setup" ? (dir / "setup").string()
                                              : (dir / from.substr(5)).string();
        loop.replace(at, from.size(), to);
    }
    fs::create_directories(dir / "setup" / "net");
    fs::copy(files::demo_dir() / "net", dir / "setup" / "net");
    for (const char *d : {"pc01", "pc02", "pc03"})
        fs::create_directories(dir / d);
    fs::permissions(dir / "pc03", fs::perms::owner_read | fs::perms::owner_exec);   // write-protected
    std::string script = "PATH=" + fs::path(LOMSAP_PROGRAM).parent_path().string() + ":$PATH\n" + loop;
    std::ofstream(dir / "loop.sh") << script;
    int st = std::system(("bash " + (dir / "loop.sh").string() + " >/dev/null 2>" + (dir / "err").string()).c_str());
    EXPECT_EQ(0, WEXITSTATUS(st));
    for (const char *d : {"pc01", "pc02"}) {
        std::string ini = slurp(dir / d / "NET" / "SYSTEM.INI");
        std::string name = std::string("istasyon_adi=PC") + (d + 2) + "\r\n";
        EXPECT_NE(std::string::npos, ini.find(name)) << d << ": " << ini;
        EXPECT_NE(std::string::npos, slurp(dir / d / "TCP.BAT").find("net use g: \"\\\\SUNUCU\\ORTAK\"")) << d;
    }
    // The empty directories are no DOS disks: each run warns of its own.
    std::string warned;
    for (const char *d : {"pc01", "pc02", "pc03"})
        warned += "lomsap: warning: drive C (" + fs::canonical(dir / d).string() +
                  ") holds no CONFIG.SYS, AUTOEXEC.BAT or DOS system file: is it a DOS disk, and is it mounted?\n";
    EXPECT_EQ(warned + (dir / "pc03").string() + ": status 1\n", slurp(dir / "err"));
}

} // namespace
