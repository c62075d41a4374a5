// The directory search on the host: only DOS names, in upper case, with
// their attributes, and a search record that another search overtook.
#include "fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:00 LOCKED:10 NET:10 RO.TXT:01 ", listing("C:\\*.*", 0x10));
    EXPECT_EQ("CONFIG.SYS:00 ", listing("c:\\*.sys", 0));
    EXPECT_EQ("CONFIG.SYS:00 ", listing("c:\\CONFIG.*", 0));
    EXPECT_EQ("-", listing("c:\\*.com", 0));
    EXPECT_EQ("-", listing("c:\\nodir\\*.*", 0));
    putc("net/a.sys", "");
    putc("net/A.SYS", "");                       // one DOS name for both
    EXPECT_EQ(".:10 ..:10 A.SYS:00 ", listing("c:\\net\\*.*", 0x10));
    fs::current_path(c);
    fixture::changed();
    EXPECT_EQ("A.SYS:00 ", listing("net\\*.*", 0));
}

// A search walked entry by entry outlives the searches made for each of its
// entries (the install looks up each file's target between two find-next
// calls); one left alone while many others ran ends.
TEST_F(Find, RecordOfAnOverTakenSearchEnds)
{
    for (const char *n : {"A", "B", "C"})
        putc(n, "");
    fs::create_directory(c / "SUB");
    putc("SUB/X", "");
    dos_find walk, other;
    std::string seen;
    ASSERT_EQ(0, dos_findfirst("c:\\*.*", 0, &walk));
    do {
        seen += walk.name;
        for (int i = 0; i < 3; i++)
            dos_findfirst("c:\\sub\\x", 0, &other);
    } while (dos_findnext(&walk) == 0);
    EXPECT_EQ("ABC", seen);

    ASSERT_EQ(0, dos_findfirst("c:\\*.*", 0, &walk));
    for (int i = 0; i < 8; i++)
        dos_findfirst("c:\\sub\\*.*", 0, &other);
    // Its slot now holds another search: it ends rather than list SUB.
    EXPECT_NE(0, dos_findnext(&walk));
}

// A key begins an action, which sees what another program did meanwhile:
// an entry removed, one made, a file made read-only, however soon after the
// last reading, and with the directory's time of last change put back (its
// change time only the kernel sets).
TEST_F(Find, AKeyShowsWhatAnotherProgramDidMeanwhile)
{
    putc("CONFIG.SYS", "");
    putc("AUTOEXEC.BAT", "");
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:00 ", listing("c:\\*.*", 0));
    struct stat was;
    ASSERT_EQ(0, stat(c.c_str(), &was));
    auto key = [&] {
        struct timespec t[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(0, utimensat(AT_FDCWD, c.c_str(), t, 0));
        headless::keys("x");
        kbd_read();
    };
    key();
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:00 ", listing("c:\\*.*", 0));
    fs::permissions(c / "CONFIG.SYS", fs::perms::owner_read);
    key();
    EXPECT_EQ("AUTOEXEC.BAT:00 CONFIG.SYS:01 ", listing("c:\\*.*", 0));
    EXPECT_NE(0, file_remove("c:\\config.sys"));
    fs::remove(c / "AUTOEXEC.BAT");
    files::spit(c / "TCP.BAT", "");
    key();
    EXPECT_EQ("CONFIG.SYS:01 TCP.BAT:00 ", listing("c:\\*.*", 0));
    EXPECT_EQ(0, file_exists("c:\\autoexec.bat"));
    // A search lasts no longer than its action: at the next key, whose
    // listings it does not belong to, it ends.
    dos_find walk;
    ASSERT_EQ(0, dos_findfirst("c:\\*.*", 0, &walk));
    EXPECT_STREQ("CONFIG.SYS", walk.name);
    key();
    EXPECT_NE(0, dos_findnext(&walk));
}

} // namespace
