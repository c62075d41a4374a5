// The built-in command interpreter: the few commands the install runs,
// and nothing that reaches a shell.
#include "fixture.h"

namespace {

namespace fs = std::filesystem;

struct Command : fixture::Drive {
    // What a command printed on the row it started on and the row below.
    std::string run(const char *line)
    {
        con_clrscr();
        con_gotoxy(1, 10);
        EXPECT_EQ(0, dos_command(line)) << line;
        std::string r10 = headless::row(10), r11 = headless::row(11);
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            return s;
        };
        std::string out = trim(r10);
        if (!trim(r11).empty())
            out += "|" + trim(r11);
        return out;
    }
};

TEST_F(Command, MdCopyRen)
{
    putnet("UMB.COM", "umb");
    putnet("net.exe", "net");
    EXPECT_EQ("", run("md c:\\net"));
    EXPECT_TRUE(fs::is_directory(c / "NET"));
    EXPECT_EQ("Unable to create directory", run("md c:\\net"));
    EXPECT_EQ("        1 file(s) copied", run("copy/y net\\UMB.COM c:\\net"));
    EXPECT_EQ("umb", *onc("NET/UMB.COM"));
    // The switch apart, and a file of another case on the host reused.
    putc("NET/net.exe", "old");
    EXPECT_EQ("        1 file(s) copied", run("copy /y net\\NET.EXE c:\\net"));
    // The old file keeps its name until the copy's data is on the disk.
    EXPECT_EQ("old", *onc("NET/net.exe"));
    EXPECT_EQ(0, disk_flush());
    EXPECT_EQ("net", *onc("NET/net.exe"));
    EXPECT_FALSE(fs::exists(c / "NET/NET.EXE"));
    EXPECT_EQ("File not found - net\\NONE.EXE|        0 file(s) copied", run("copy/y net\\NONE.EXE c:\\net"));

    putc("CONFIG.BAK", "new");
    EXPECT_EQ("", run("ren c:\\config.bak config.sys"));
    EXPECT_EQ("new", *onc("CONFIG.SYS"));
    putc("CONFIG.BAK", "newer");
    EXPECT_EQ("Duplicate file name or file not found", run("ren c:\\config.bak config.sys"));
    EXPECT_EQ("new", *onc("CONFIG.SYS"));
    EXPECT_EQ("newer", *onc("CONFIG.BAK"));
}

TEST_F(Command, NothingReachesAShell)
{
    putc("CONFIG.SYS", "keep");
    for (const char *line : {"del c:\\config.sys", "echo hi > c:\\made.txt", "dir", "c:\\config.sys"})
        EXPECT_EQ("Bad command or file name", run(line)) << line;
    run("copy/y c:\\config.sys c:\\x.txt;touch c:\\made2.txt");
    run("md c:\\$(touch made3)");
    EXPECT_EQ("keep", *onc("CONFIG.SYS"));
    for (const char *n : {"made.txt", "MADE.TXT", "made2.txt", "MADE2.TXT", "X.TXT"})
        EXPECT_FALSE(fs::exists(c / n)) << n;
    EXPECT_FALSE(fs::exists(start / "made3"));
    // An interpreter that cannot run does nothing.
    host::fault_fail(host::FAULT_COMMAND, 1);
    EXPECT_NE(0, dos_command("md c:\\yok"));
    EXPECT_FALSE(fs::exists(c / "YOK"));
}

// Each command tells what it did, as DOS would say it: done, or the DOS
// error code of why not (a full disk apart from every other failure).
TEST_F(Command, EachCommandTellsWhatItDid)
{
    putnet("UMB.COM", "umb");
    const struct {
        const char *line;
        void (*before)(Command &t);
        int result;
    } cases[] = {
        {"md c:\\net", nullptr, 0},
        {"md c:\\net", nullptr, DOSERR_ACCESS},
        {"copy/y net\\UMB.COM c:\\net", nullptr, 0},
        {"copy/y net\\NONE.EXE c:\\net", nullptr, DOSERR_NOT_FOUND},
        {"copy/y net\\UMB.COM c:\\net",
         [](Command &t) { fs::permissions(t.c / "NET" / "UMB.COM", fs::perms::owner_read); },
         DOSERR_ACCESS},
        {"copy/y net\\UMB.COM c:\\net",
         [](Command &t) {
             fs::permissions(t.c / "NET" / "UMB.COM", fs::perms::owner_all);
             fixture::changed();
             host::fault_fail(host::FAULT_COPY, 1);
             host::fault_set_error(host::FAULT_COPY, ENOSPC);
         },
         DOSERR_DISK_FULL},
        {"copy/y net\\UMB.COM c:\\net",
         [](Command &) {
             host::fault_fail(host::FAULT_COPY, 1);
             host::fault_set_error(host::FAULT_COPY, EIO);
         },
         DOSERR_FAILURE},
        {"ren c:\\net\\umb.com x.com", nullptr, 0},
        {"ren c:\\net\\umb.com x.com", nullptr, DOSERR_ACCESS},
        {"dir", nullptr, DOSERR_FAILURE},
        {"md c:\\yok", [](Command &) { host::fault_fail(host::FAULT_COMMAND, 1); }, DOSERR_FAILURE},
    };
    for (const auto &k : cases) {
        if (k.before)
            k.before(*this);
        dos_command(k.line);
        EXPECT_EQ(k.result, dos_command_result()) << k.line;
    }
    EXPECT_EQ("umb", *onc("NET/X.COM"));
    EXPECT_FALSE(fs::exists(c / "YOK"));
    // Kept to themselves, as a DOS interpreter keeps them.
    host::fault_hide_results(true);
    dos_command("md c:\\yok");
    EXPECT_EQ(COMMAND_UNKNOWN, dos_command_result());
}

} // namespace
