// The host's platform services under the core: DOS text streams, removal and
// rename, directory search, the built-in command interpreter and the
// mapping of DOS paths onto drive C.
#include "drive_fixture.h"
#include "platform/host/host.h"

#include <vector>

namespace {

namespace fs = std::filesystem;
using fixture::show;

using Streams = fixture::Drive;

// Everything tf_getc delivers, with "|" for each TF_EOF, until the eof state.
std::string read_all(TFILE *f)
{
    std::string s;
    for (int guard = 0; guard < 100000 && !tf_eof(f) && !tf_error(f); guard++) {
        int c = tf_getc(f);
        if (c == TF_EOF)
            s += '|';
        else
            s += (char)c;
    }
    return s;
}

TEST_F(Streams, ReadingDropsCrAndEndsAtCtrlZ)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb", "a\nb|"},
        {"", "|"},
        {"\r\r\r", "|"},
        {"x\ry\r", "xy|"},
        {"ab\x1a" "cd\r\n", "ab|"},
        {"\x1a", "|"},
        {std::string("\xff\0\xff", 3), std::string("\xff\0\xff|", 4)},
        // Across the stream's buffer: a CR LF split by its boundary.
        {std::string(TF_BLOCK - 1, 'k') + "\r\n" + std::string(600, 'm'),
         std::string(TF_BLOCK - 1, 'k') + "\n" + std::string(600, 'm') + "|"},
    };
    for (const auto &k : cases) {
        putc("IN.TXT", k.first);
        TFILE *f = tf_open("c:\\in.txt", "rt");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(show(k.second), show(read_all(f))) << "input: " << show(k.first);
        EXPECT_EQ(0, tf_error(f));
        EXPECT_EQ(0, tf_close(f));
    }
}

// The CR LF form of text: what tf_write makes of what tf_read gives.
std::string crlf_form(const std::string &raw)
{
    std::string out;
    for (char c : raw) {
        if (c == '\x1a')
            break;
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

TEST_F(Streams, CrLfFormInBlocksOfAnySize)
{
    const std::string edge(TF_BLOCK - 1, 'k');
    const std::vector<std::string> cases = {
        "a\r\nb", "", "\r\r\r", "x\ry\r", "\n\n", "a\nb\r\n", "\r\r\n\r", "ab\x1a" "cd\r\n",
        "\r\x1a\n", std::string("\xff\0\r\n\xff", 5),
        // At the stream buffer's end: a CR whose LF is in the next read, a
        // CR without one, a bare LF first in the next read.
        edge + "\r\n" + "mm\r\n", edge + "\rm\n", edge + "m\nm\r\n", edge + "\r", edge + "\r\x1a\n",
        std::string(3 * TF_BLOCK + 7, '\n'), std::string(3 * TF_BLOCK + 7, '\r'),
    };
    for (const std::string &raw : cases)
        for (int n : {2, 3, 7, (int)TF_BLOCK, 4 * (int)TF_BLOCK}) {
            putc("IN.TXT", raw);
            TFILE *f = tf_open("c:\\in.txt", "rt");
            ASSERT_NE(nullptr, f);
            std::string got, block(n, '\0');
            int k;
            while ((k = tf_read_crlf(f, &block[0], n)) > 0) {
                ASSERT_LE(k, n);
                got.append(block, 0, k);
            }
            EXPECT_EQ(show(crlf_form(raw)), show(got)) << "input: " << show(raw) << ", blocks of " << n;
            EXPECT_NE(0, tf_eof(f));
            EXPECT_EQ(0, tf_close(f));
        }

    // tf_put writes as it stands.
    TFILE *f = tf_open("c:\\out.txt", "wt");
    std::string big(3 * TF_BLOCK + 1, '\n');
    EXPECT_EQ(0, tf_put(f, "a\nb\r", 4));
    EXPECT_EQ(0, tf_put(f, big.data(), (int)big.size()));
    EXPECT_EQ(0, tf_close(f));
    EXPECT_EQ(show("a\nb\r" + big), show(*onc("OUT.TXT")));
}

TEST_F(Streams, EndOfFileOnlyAfterTheReadThatFindsNoMore)
{
    putc("IN.TXT", "z\xff");
    TFILE *f = tf_open("c:\\in.txt", "rt");
    EXPECT_EQ('z', tf_getc(f));
    EXPECT_EQ(0xFF, tf_getc(f));
    EXPECT_EQ(0, tf_eof(f));
    EXPECT_EQ(TF_EOF, tf_getc(f));
    EXPECT_NE(0, tf_eof(f));
    EXPECT_EQ(TF_EOF, tf_getc(f));
    tf_close(f);
}

TEST_F(Streams, WritingTurnsLfIntoCrLfAndAddsNoCtrlZ)
{
    TFILE *f = tf_open("c:\\out.txt", "wt");
    ASSERT_NE(nullptr, f);
    std::string big(700, '\n');
    EXPECT_EQ(0, tf_write(f, "a\nb\r", 4));
    EXPECT_EQ(0, tf_write(f, big.data(), (int)big.size()));
    EXPECT_EQ(0, tf_write(f, "\0z", 2));
    EXPECT_EQ(0, tf_close(f));
    std::string crlf;
    for (int i = 0; i < 700; i++)
        crlf += "\r\n";
    EXPECT_EQ(show("a\r\nb\r" + crlf + std::string("\0z", 2)), show(*onc("OUT.TXT")));

    // "wt" empties, "a" appends.
    f = tf_open("c:\\OUT.txt", "wt");
    tf_write(f, "1\n", 2);
    tf_close(f);
    f = tf_open("c:\\out.TXT", "a");
    tf_write(f, "2", 1);
    EXPECT_EQ(0, tf_close(f));
    EXPECT_EQ("1\r\n2", *onc("OUT.TXT"));
}

TEST_F(Streams, OpenFailuresGiveDosCodes)
{
    fs::create_directory(c / "DIR");
    putc("RO.TXT", "keep");
    fs::permissions(c / "RO.TXT", fs::perms::owner_read);
    struct Case {
        const char *path, *mode;
        int code;
    };
    for (const Case &k : std::vector<Case>{{"c:\\none.txt", "rt", DOSERR_NOT_FOUND},
                                           {"c:\\nodir\\x.txt", "rt", DOSERR_PATH_NOT_FOUND},
                                           {"c:\\nodir\\x.txt", "wt", DOSERR_PATH_NOT_FOUND},
                                           {"d:\\x.txt", "rt", DOSERR_PATH_NOT_FOUND},
                                           {"c:\\dir", "rt", DOSERR_ACCESS},
                                           {"c:\\dir", "wt", DOSERR_ACCESS},
                                           {"c:\\ro.txt", "wt", DOSERR_ACCESS},
                                           {"c:\\ro.txt", "a", DOSERR_ACCESS}}) {
        EXPECT_EQ(nullptr, tf_open(k.path, k.mode)) << k.path << " " << k.mode;
        EXPECT_EQ(k.code, tf_lasterror()) << k.path << " " << k.mode;
    }
    EXPECT_EQ("keep", *onc("RO.TXT"));
    TFILE *f = tf_open("c:\\ro.txt", "rt");
    EXPECT_NE(nullptr, f);
    tf_close(f);
}

TEST_F(Streams, FailuresAreReportedNotTakenForTheEnd)
{
    putc("IN.TXT", "abc");
    host::fault_fail(host::FAULT_READ, 1);
    TFILE *f = tf_open("c:\\in.txt", "rt");
    EXPECT_EQ(TF_EOF, tf_getc(f));
    EXPECT_NE(0, tf_error(f));
    EXPECT_EQ(0, tf_eof(f));
    EXPECT_NE(0, tf_close(f));

    // A short write (full disk) shows at the latest at the close.
    host::fault_fail(host::FAULT_WRITE, 1);
    f = tf_open("c:\\out.txt", "wt");
    EXPECT_EQ(0, tf_write(f, "x", 1));
    EXPECT_NE(0, tf_close(f));
    std::string big(4 * TF_BLOCK, 'y');
    host::fault_fail(host::FAULT_WRITE, 1);
    f = tf_open("c:\\out.txt", "wt");
    EXPECT_NE(0, tf_write(f, big.data(), (int)big.size()));
    EXPECT_NE(0, tf_close(f));

    host::fault_fail(host::FAULT_CLOSE, 1);
    f = tf_open("c:\\out.txt", "wt");
    EXPECT_NE(0, tf_close(f));
    host::fault_fail(host::FAULT_CREATE, 1);
    EXPECT_EQ(nullptr, tf_open("c:\\out.txt", "wt"));
    host::fault_fail(host::FAULT_OPEN, 1);
    EXPECT_EQ(nullptr, tf_open("c:\\in.txt", "rt"));
}

TEST_F(Streams, PoolOfTwoStreams)
{
    putc("IN.TXT", "abc");
    std::vector<TFILE *> open;
    for (int i = 0; i < 2; i++)
        open.push_back(tf_open("c:\\in.txt", "rt"));
    for (TFILE *f : open)
        ASSERT_NE(nullptr, f);
    EXPECT_EQ(nullptr, tf_open("c:\\in.txt", "rt"));
    EXPECT_EQ(4, tf_lasterror());
    tf_close(open[1]);
    open[1] = tf_open("c:\\in.txt", "rt");
    EXPECT_NE(nullptr, open[1]);
    for (TFILE *f : open)
        tf_close(f);
}

// ---- Removal, rename, exists ----

using Files = fixture::Drive;

TEST_F(Files, RemoveRenameExistsAsDosDoes)
{
    putc("A.TXT", "a");
    putc("b.txt", "b");
    fs::create_directory(c / "D");
    EXPECT_TRUE(file_exists("C:\\a.txt"));
    EXPECT_TRUE(file_exists("c:\\B.TXT"));
    EXPECT_FALSE(file_exists("c:\\d"));          // a directory is no file
    EXPECT_FALSE(file_exists("c:\\none"));
    EXPECT_NE(0, file_rename("c:\\a.txt", "c:\\b.txt"));   // never onto another file
    EXPECT_EQ("b", *onc("b.txt"));
    EXPECT_EQ(0, file_rename("c:\\a.txt", "c:\\new.txt"));
    EXPECT_EQ("a", *onc("NEW.TXT"));
    EXPECT_NE(0, file_remove("c:\\d"));
    EXPECT_TRUE(fs::is_directory(c / "D"));
    EXPECT_NE(0, file_remove("c:\\none"));
    fs::permissions(c / "b.txt", fs::perms::owner_read);
    EXPECT_NE(0, file_remove("c:\\b.txt"));      // read-only
    EXPECT_TRUE(fs::exists(c / "b.txt"));
    EXPECT_EQ(0, file_remove("c:\\NEW.TXT"));
    EXPECT_FALSE(fs::exists(c / "NEW.TXT"));
}

// ---- Directory search ----

using Find = fixture::Drive;

std::string listing(const char *pattern, int attr)
{
    std::string s;
    dos_find f;
    if (dos_findfirst(pattern, attr, &f) != 0)
        return "-";
    do {
        char a[8];
        std::snprintf(a, sizeof a, ":%02X ", f.attr);
        s += std::string(f.name) + a;
    } while (dos_findnext(&f) == 0);
    return s;
}

TEST_F(Find, NamesAttributesAndSearchAttribute)
{
    putc("config.sys", "");
    putc("AutoExec.Bat", "");
    putc("RO.TXT", "");
    fs::permissions(c / "RO.TXT", fs::perms::owner_read);
    fs::create_directory(c / "net");
    fs::create_directory(c / "LOCKED");
    fs::permissions(c / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
    // Not DOS names: never listed.
    for (const char *n : {"uzundosyaadi.txt", "a.b.c", "bosluk var", "x.uzun", ".gizli", "noktali."})
        putc(n, "");
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:00 RO.TXT:01 ", listing("C:\\*.*", 0));
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:00 LOCKED:11 NET:10 RO.TXT:01 ", listing("C:\\*.*", 0x10));
    EXPECT_EQ("CONFIG.SYS:00 ", listing("c:\\*.sys", 0));
    EXPECT_EQ("CONFIG.SYS:00 ", listing("c:\\CONFIG.*", 0));
    EXPECT_EQ("-", listing("c:\\*.com", 0));
    EXPECT_EQ("-", listing("c:\\nodir\\*.*", 0));
    putc("net/a.sys", "");
    putc("net/A.SYS", "");                       // one DOS name for both
    EXPECT_EQ(".:10 ..:10 A.SYS:00 ", listing("c:\\net\\*.*", 0x10));
    fs::current_path(c);
    EXPECT_EQ("A.SYS:00 ", listing("net\\*.*", 0));
}

TEST_F(Find, RecordOfAnOverTakenSearchEnds)
{
    for (const char *n : {"A", "B", "C"})
        putc(n, "");
    dos_find first;
    ASSERT_EQ(0, dos_findfirst("c:\\*.*", 0, &first));
    dos_find other;
    fs::create_directory(c / "SUB");
    putc("SUB/X", "");
    for (int i = 0; i < 4; i++)
        dos_findfirst("c:\\sub\\*.*", 0, &other);
    // Its slot now holds another search: it ends rather than list SUB.
    EXPECT_NE(0, dos_findnext(&first));
}

// ---- Command interpreter ----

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

// ---- DOS paths on the host ----

using Paths = fixture::Drive;

TEST_F(Paths, MatchedWithoutCaseNewNamesUpperCase)
{
    putc("Net/System.Ini", "x");
    host::Resolved r = host::resolve("c:\\NET\\system.ini");
    EXPECT_TRUE(r.ok && r.exists);
    EXPECT_EQ(c / "Net/System.Ini", r.host);
    r = host::resolve("C:\\net\\new.bak");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.exists);
    EXPECT_EQ(c / "Net/NEW.BAK", r.host);
    EXPECT_FALSE(host::resolve("c:\\nodir\\x").ok);
    EXPECT_FALSE(host::resolve("d:\\x").ok);
    EXPECT_TRUE(host::resolve("C:\\").is_root);
    // Without a drive: the current directory.
    putnet("A.SYS", "");
    r = host::resolve("net\\a.sys");
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(start / "net/A.SYS", r.host);
}

} // namespace
