// build/lomsap as scripts and users start it: options, exit statuses, and
// keys from a file with the screen dump at the end of the input.
#include "files.h"
#include "program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef LOMSAP_PROGRAM
#error "LOMSAP_PROGRAM (the path of build/lomsap) comes from tests/term.cmake"
#endif

namespace fs = std::filesystem;

namespace {

using files::slurp;

using program::Outcome;

struct Cli : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("lomsap-cli-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "c");
        fs::create_directories(dir / "start" / "net");
        // A DOS disk: its command interpreter, which the install leaves alone.
        std::ofstream(dir / "c" / "COMMAND.COM") << "MZ";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs lomsap in dir/start with the key bytes on standard input (a
    // file, so never a terminal), and standard output on to_file (default:
    // a file that Outcome::out reads back).
    Outcome run(const std::vector<std::string> &args, const std::string &keys = "",
                const fs::path &to_file = {})
    {
        return program::run(LOMSAP_PROGRAM, dir / "start", args, keys, dir, {}, to_file);
    }
    std::string c() { return (dir / "c").string(); }
};

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(Cli, HelpVersionAndBadCommandLines)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char *out, *err;   // parts that must appear
    } cases[] = {
        {{}, 2, "", "--drive-c DIR is required"},
        {{"--help"}, 0, "usage: lomsap --drive-c DIR", ""},
        {{"--version"}, 0, "lomsap 1.0\n", ""},
        {{"--bogus"}, 2, "", "unknown option: --bogus"},
        {{"--drive-c"}, 2, "", "needs a value"},
        {{"--drive-c", "no-such-dir"}, 2, "", "drive C directory not found: no-such-dir"},
        {{"--drive-c", "net/../../c", "stray"}, 2, "", "unexpected argument: stray"},
        // A file is a disk image, and this one is none.
        {{"--drive-c", "file"}, 2, "", "/file: it is too small to be a disk image (1 bytes)"},
        {{"--drive-c", "file/c"}, 2, "", "drive C is not a directory: file/c"},
    };
    std::ofstream(dir / "start" / "file") << "x";
    for (const auto &k : cases) {
        std::string line;
        for (auto &a : k.args)
            line += a + " ";
        Outcome r = run(k.args, "\x1b");
        EXPECT_EQ(k.status, r.status) << line << "\nstderr: " << r.err;
        EXPECT_TRUE(has(r.out, k.out)) << line << "\nstdout: " << r.out;
        EXPECT_TRUE(has(r.err, k.err)) << line << "\nstderr: " << r.err;
        // A usage error is one line and the way to the help, not the help.
        if (k.status == 2 && !has(r.err, "drive C image")) {
            EXPECT_EQ(0u, r.err.find("lomsap: ")) << line << "\nstderr: " << r.err;
            EXPECT_EQ("Try 'lomsap --help'\n", r.err.substr(r.err.find('\n') + 1))
                << line << "\nstderr: " << r.err;
        }
    }
}

TEST_F(Cli, HelpAndVersionThatCannotBeWrittenFail)
{
    // Standard output on a full disk.
    for (const char *option : {"--help", "--version"}) {
        Outcome r = run({option}, "", "/dev/full");
        EXPECT_EQ(1, r.status) << option << "\nstderr: " << r.err;
        EXPECT_TRUE(has(r.err, "cannot write the ")) << option << "\nstderr: " << r.err;
        EXPECT_TRUE(has(r.err, "to standard output: No space left on device")) << r.err;
    }
    Outcome r = run({"--version"}, "", "/dev/null");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
}

TEST_F(Cli, HelpListsEveryKeyAndTheScreensWords)
{
    // The screens name only Enter and Esc, in Turkish: --help is where the
    // other keys and the words' meaning are found.
    Outcome r = run({"--help"});
    ASSERT_EQ(0, r.status);
    for (const char *part : {"Tab ", "Enter ", "Up, Down ", "F8 ", "F9 ", "Esc ", "Backspace ",
                             "Ctrl-C ", "KUR ", "DEVAM ", "\xc3\x87IKIS ", "Net Kurulu degil ",
                             "Bilgisayar Adi ", "Calisma Grubu Adi ", "Baglanti Yolu"})
        EXPECT_TRUE(has(r.out, std::string("\n  ") + part) || has(r.out, std::string(":") + part))
            << "not in --help: " << part;
}

TEST_F(Cli, AnInstallWithoutTheClientsFilesIsToldOnStandardError)
{
    // The screens show an install as done whether or not net\ had files;
    // standard error says what was missing, on each way of ending. A run
    // without the screen reports it as one of its steps instead.
    const struct {
        const char *what;
        bool make_net, file_in_net;
        const char *keys;
        int status;
        const char *err;     // "" : standard error stays empty
        const char *option;  // one more option, or ""
    } cases[] = {
        {"no net", false, false, "\r\x1b", 0, "there is no net directory in ", ""},
        {"empty net", true, false, "\r\x1b", 0, "net in ", ""},
        {"no net, input ends", false, false, "\r", 3, "there is no net directory in ", ""},
        {"net with a file", true, true, "\r\x1b", 0, "", ""},
        {"no net, no install", false, false, "\x1b", 0, "", ""},
        {"no net, --install", false, false, "", 1, "", "--install"},
    };
    for (const auto &k : cases) {
        fs::remove_all(dir / "c");
        fs::remove_all(dir / "start" / "net");
        fs::create_directories(dir / "c");
        std::ofstream(dir / "c" / "COMMAND.COM") << "MZ";
        if (k.make_net)
            fs::create_directories(dir / "start" / "net");
        if (k.file_in_net)
            std::ofstream(dir / "start" / "net" / "NET.EXE") << "x";
        std::vector<std::string> args = {"--drive-c", c()};
        if (*k.option)
            args.push_back(k.option);
        Outcome r = run(args, k.keys);
        EXPECT_EQ(k.status, r.status) << k.what << "\nstderr: " << r.err;
        if (*k.err == 0) {
            EXPECT_EQ("", r.err) << k.what;
            continue;
        }
        EXPECT_TRUE(has(r.err, std::string("lomsap: ") + k.err + (dir / "start").string()))
            << k.what << "\nstderr: " << r.err;
        EXPECT_TRUE(has(r.err, "copied none of the client's files into C:\\NET")) << k.what;
        EXPECT_TRUE(fs::is_directory(dir / "c" / "NET")) << k.what;
    }
}

TEST_F(Cli, ADriveCThatIsNoDosDiskIsWarnedOf)
{
    // An empty directory (an unmounted mount point, a mount that failed) is
    // installed as the user asked, with a warning on standard error; a
    // root that holds a start-up file or a system file of any DOS kind, in
    // any case of letters, is a DOS disk.
    const struct {
        const char *file;    // what the root of drive C holds, or ""
        bool warned;
    } cases[] = {
        {"", true},           {"README.TXT", true}, {"config.sys", false}, {"Autoexec.Bat", false},
        {"IO.SYS", false},    {"KERNEL.SYS", false}, {"IBMBIO.COM", false}, {"FDCONFIG.SYS", false},
        {"COMMAND.COM", false},
    };
    fs::copy(files::demo_dir() / "net", dir / "start" / "net");
    for (const auto &k : cases) {
        for (const char *how : {"screen", "--install"}) {
            std::string what = std::string(*k.file ? k.file : "empty") + ", " + how;
            fs::remove_all(dir / "c");
            fs::create_directories(dir / "c");
            if (*k.file)
                std::ofstream(dir / "c" / k.file) << "x";
            std::vector<std::string> args = {"--drive-c", c()};
            if (how[0] == '-')
                args.push_back(how);
            Outcome r = run(args, how[0] == '-' ? "" : "\r\x1b");
            std::string warning = "lomsap: warning: drive C (" + fs::canonical(dir / "c").string() +
                                  ") holds no CONFIG.SYS, AUTOEXEC.BAT or DOS system file: is it a DOS "
                                  "disk, and is it mounted?\n";
            EXPECT_EQ(0, r.status) << what << "\nstderr: " << r.err;
            EXPECT_EQ(k.warned ? warning : "", r.err) << what;
            EXPECT_TRUE(fs::is_regular_file(dir / "c" / "NET" / "NET.EXE")) << what;
            // A run without the screen names drive C first.
            if (how[0] == '-')
                EXPECT_EQ(0u, r.out.find("drive C: " + fs::canonical(dir / "c").string() + "\n")) << r.out;
        }
    }
}

TEST_F(Cli, EscEndsNormallyAndNothingIsDrawn)
{
    // A relative drive C is taken from the current directory.
    Outcome r = run({"--drive-c", "../c", "--screen-dump", "dump.txt"}, "\t\x1b" "ignored");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(fs::exists(dir / "start" / "dump.txt"));
}

TEST_F(Cli, EndOfInputWritesTheDumpAndEndsWithStatus3)
{
    // Tab to the names pane, then Down as DOS delivers it: 0 and scan code 80.
    Outcome r = run({"--drive-c", c(), "--screen-dump", "dump.txt"}, std::string("\t\0\x50", 3));
    EXPECT_EQ(3, r.status);
    EXPECT_EQ("key input ended\n", r.err);
    EXPECT_EQ("", r.out);
    std::string dump = slurp(dir / "start" / "dump.txt");

    std::vector<std::string> lines;
    std::stringstream s(dump);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    ASSERT_EQ(52u, lines.size()) << dump;
    ASSERT_EQ('\n', dump.back());
    // 25 rows of 80 characters (UTF-8), counted as code points.
    for (int i = 0; i < 25; i++) {
        size_t n = 0;
        for (unsigned char ch : lines[i])
            n += (ch & 0xC0) != 0x80;
        EXPECT_EQ(80u, n) << "row " << i + 1 << ": " << lines[i];
    }
    EXPECT_EQ("", lines[25]);
    std::regex hexrow("[0-9a-f]{160}");
    for (int i = 26; i < 51; i++)
        EXPECT_TRUE(std::regex_match(lines[i], hexrow)) << "attribute row " << i - 25 << ": " << lines[i];
    EXPECT_TRUE(std::regex_match(lines[51], std::regex("cursor ([1-9]|[1-7][0-9]|80) ([1-9]|1[0-9]|2[0-5]) (shown|hidden)")))
        << lines[51];

    // The main screen with the names pane active and its line 1 selected.
    EXPECT_EQ(0u, lines[1].find("Ormi Software Network Kurulumu Ver 1.0")) << lines[1];
    EXPECT_EQ(0u, lines[2].find("══════")) << lines[2];
    EXPECT_NE(std::string::npos, lines[6].find("┌───")) << lines[6];
    EXPECT_NE(std::string::npos, lines[14].find("╔═══")) << lines[14];
    EXPECT_NE(std::string::npos, lines[24].find("ENTER:DEVAM          ESC:ÇIKIS")) << lines[24];
    auto attr = [&](int x, int y) { return lines[25 + y].substr((x - 1) * 2, 2); };
    EXPECT_EQ("17", attr(11, 16)) << "line 0 not highlighted";
    EXPECT_EQ("70", attr(11, 17)) << "line 1 highlighted";
    EXPECT_EQ("70", attr(1, 25)) << "status line";
    EXPECT_EQ("1f", attr(1, 2)) << "title";
    EXPECT_EQ(" hidden", lines[51].substr(lines[51].rfind(' ')));
}

TEST_F(Cli, DumpThatCannotBeWrittenIsReported)
{
    Outcome r = run({"--drive-c", c(), "--screen-dump", "no-such-dir/dump.txt"}, "");
    EXPECT_EQ(3, r.status);
    EXPECT_TRUE(has(r.err, "cannot write the screen dump to no-such-dir/dump.txt")) << r.err;
    EXPECT_TRUE(has(r.err, "key input ended")) << r.err;
}

} // namespace
