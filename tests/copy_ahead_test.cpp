// Copies made ahead of their commands change nothing that can be seen: the
// drive after an install, every command's answer, and what a full disk
// lets through are the same as with one copy at a time; a source changed
// after it was copied ahead is copied as it is when its command runs; and
// a copy made ahead and never asked for leaves nothing behind.
#include "fixture.h"
#include "install/install.h"

#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;

// Files big enough to be copied ahead, each of its own bytes.
std::string content(int i, size_t size)
{
    std::string s(size, '\0');
    for (size_t k = 0; k < size; k++)
        s[k] = (char)((k * 131 + (size_t)i * 7919) >> 3);
    return s;
}

struct CopyAhead : fixture::Drive {
    void TearDown() override
    {
        host::copies_ahead(true);
        fixture::Drive::TearDown();
    }
    // Runs the copy commands of an install by hand and gives each
    // command's answer on the progress row.
    std::vector<std::string> copy_all(const std::vector<std::string> &names)
    {
        std::vector<std::string> answers;
        for (const std::string &n : names) {
            con_clrscr();
            con_gotoxy(1, 24);
            dos_command(("copy/y net\\" + n + " c:\\net").c_str());
            answers.push_back(headless::row(24) + "|" + headless::row(25));
        }
        return answers;
    }
    // Puts n files F00.DAT, F01.DAT, ... of the given sizes into net\.
    std::vector<std::string> lay(int n, size_t (*size)(int))
    {
        std::vector<std::string> names;
        for (int i = 0; i < n; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.DAT", i);
            names.push_back(name);
            putnet(name, content(i, size(i)));
        }
        return names;
    }
    // An install under way: n files of net\, C:\NET made, the search that
    // begins the run, the first file copied (the next are copied ahead).
    void begin(int n)
    {
        for (int i = 0; i < n; i++)
            putnet("F" + std::to_string(i) + ".DAT", content(i, 100000));
        fs::create_directory(c / "NET");
        fixture::changed();
        dos_find f;
        ASSERT_EQ(0, dos_findfirst("net\\*.*", 0, &f));
        copy_all({"F0.DAT"});
    }
    std::map<std::string, std::string> net_dir() const
    {
        std::map<std::string, std::string> m;
        for (auto &e : fs::directory_iterator(c / "NET"))
            m[e.path().filename().string()] = fixture::slurp(e.path());
        return m;
    }
};

TEST_F(CopyAhead, SameDriveAndAnswersAsOneAtATime)
{
    std::vector<std::string> names = lay(30, [](int i) { return 70000 + (size_t)i * 3000; });
    putnet("SMALL.TXT", "a small one in between");
    std::map<std::string, std::string> result[2];
    std::vector<std::string> answers[2];
    for (bool ahead : {false, true}) {
        fs::remove_all(c / "NET");
        fs::create_directory(c / "NET");
        fixture::changed();
        host::copies_ahead(ahead);
        dos_find f;
        ASSERT_EQ(0, dos_findfirst("net\\*.*", 0, &f));   // a search begins the run
        answers[ahead] = copy_all(names);
        result[ahead] = net_dir();
    }
    EXPECT_EQ(result[0], result[1]);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(30u, result[1].size());
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(content(i, 70000 + (size_t)i * 3000), result[1][names[(size_t)i]]) << names[(size_t)i];
}

TEST_F(CopyAhead, SourceChangedAfterItWasCopiedAheadIsCopiedAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(begin(4));
    // F1 and F2 are being copied ahead; they change now, behind the
    // program's back (the start directory is not the program's alone).
    {
        std::ofstream(start / "net/F1.DAT", std::ios::binary | std::ios::trunc) << "shorter now";
        std::ofstream(start / "net/F2.DAT", std::ios::binary | std::ios::in | std::ios::out) << "XY";
    }
    copy_all({"F1.DAT", "F2.DAT", "F3.DAT"});
    EXPECT_EQ("shorter now", fixture::slurp(c / "NET/F1.DAT"));
    EXPECT_EQ(fixture::slurp(start / "net/F2.DAT"), fixture::slurp(c / "NET/F2.DAT"));
    EXPECT_EQ(content(3, 100000), fixture::slurp(c / "NET/F3.DAT"));
}

TEST_F(CopyAhead, CopiesNeverAskedForLeaveNothing)
{
    ASSERT_NO_FATAL_FAILURE(begin(8));
    // Any other operation ends the run of copies.
    dos_command("ren c:\\net\\f0.dat g0.dat");
    EXPECT_EQ((std::map<std::string, std::string>{{"G0.DAT", content(0, 100000)}}), net_dir());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(c / "NET"), fs::directory_iterator()));
}

// On a disk that holds only some of the files, the same files are copied,
// and the same fail, with copies made ahead as without.
TEST_F(CopyAhead, FullDiskLetsTheSameFilesThrough)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // More files than are copied ahead at once, so that some commands
    // copy alone while copies made ahead hold room.
    std::vector<std::string> names = lay(30, [](int i) { return 120000 - (size_t)i * 1500; });
    std::map<std::string, std::string> result[2];
    std::vector<std::string> answers[2];
    for (bool ahead : {false, true}) {
        fs::create_directories(c / "NET");
        if (mount("tmpfs", (c / "NET").c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        fixture::changed();
        host::copies_ahead(ahead);
        dos_find f;
        ASSERT_EQ(0, dos_findfirst("net\\*.*", 0, &f));
        answers[ahead] = copy_all(names);
        result[ahead] = net_dir();
        fixture::changed();
        umount2((c / "NET").c_str(), MNT_DETACH);
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(result[0], result[1]);
    EXPECT_GT(result[0].size(), 2u);
    EXPECT_LT(result[0].size(), names.size());
}

} // namespace
