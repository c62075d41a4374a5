// Putting a rewrite's new content in the old file's place: one call, whose
// answer is what the drive holds afterwards. The old file keeps its name
// until the new one has taken it; a commit refused leaves the old file as
// it was and nothing of the new content.
#include "fixture.h"

#include <sys/stat.h>

namespace {

using namespace fixture;

struct Commit : Drive {
    void SetUp() override
    {
        Drive::SetUp();
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
    }
    int commit()
    {
        changed();
        return file_commit("c:\\config.bak", "c:\\config.sys", "ren c:\\config.bak config.sys");
    }
};

TEST_F(Commit, TheNewContentTakesTheOldFilesPlace)
{
    struct stat before;
    ASSERT_EQ(0, stat((c / "CONFIG.BAK").c_str(), &before));
    ASSERT_EQ(0, commit());
    EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
    struct stat after;
    ASSERT_EQ(0, stat((c / "CONFIG.SYS").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);     // renamed over it, not copied
    EXPECT_EQ(1, file_exists("c:\\config.sys"));
    EXPECT_EQ(0, file_exists("c:\\config.bak"));
}

TEST_F(Commit, AFileNotThereYetIsMade)
{
    fs::remove(c / "CONFIG.SYS");
    ASSERT_EQ(0, commit());
    EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
}

// A link under the name is replaced by the new file; what it leads to,
// inside drive C or out of it, keeps its content.
TEST_F(Commit, ALinkIsReplacedNeverWrittenThrough)
{
    put(dir / "outside", "theirs\r\n");
    put(c / "OTHER.SYS", "other\r\n");
    for (fs::path to : {dir / "outside", fs::path("OTHER.SYS"), fs::path("nowhere")}) {
        fs::remove(c / "CONFIG.SYS");
        fs::create_symlink(to, c / "CONFIG.SYS");
        put(c / "CONFIG.BAK", "new\r\n");
        ASSERT_EQ(0, commit()) << to;
        EXPECT_FALSE(fs::is_symlink(c / "CONFIG.SYS")) << to;
        EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS")) << to;
    }
    EXPECT_EQ("theirs\r\n", slurp(dir / "outside"));
    EXPECT_EQ("other\r\n", slurp(c / "OTHER.SYS"));
}

// What DOS could not remove stays, and the new content goes.
TEST_F(Commit, WhatCannotBeReplacedStaysAndTheNewContentGoes)
{
    struct Case {
        const char *what;
        void (*make)(const fs::path &c);
    } cases[] = {
        {"read-only file", [](const fs::path &c) { fs::permissions(c / "CONFIG.SYS", fs::perms::owner_read); }},
        {"directory", [](const fs::path &c) { fs::remove(c / "CONFIG.SYS"); fs::create_directory(c / "CONFIG.SYS"); }},
        {"FIFO", [](const fs::path &c) { fs::remove(c / "CONFIG.SYS"); mkfifo((c / "CONFIG.SYS").c_str(), 0644); }},
        {"link to a directory", [](const fs::path &c) {
             fs::remove(c / "CONFIG.SYS");
             fs::create_directory(c / "DOS");
             fs::create_directory_symlink("DOS", c / "CONFIG.SYS");
         }},
        {"refused rename", [](const fs::path &) { host::fault_fail(host::FAULT_RENAME, 1); }},
    };
    for (const Case &k : cases) {
        std::error_code ec;
        fs::permissions(c / "CONFIG.SYS", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove(c / "CONFIG.SYS", ec);
        fs::remove(c / "DOS", ec);
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
        k.make(c);
        fs::file_status before = fs::symlink_status(c / "CONFIG.SYS");
        EXPECT_NE(0, commit()) << k.what;
        EXPECT_EQ(before.type(), fs::symlink_status(c / "CONFIG.SYS").type()) << k.what;
        if (fs::is_regular_file(fs::symlink_status(c / "CONFIG.SYS")))
            EXPECT_EQ("old\r\n", slurp(c / "CONFIG.SYS")) << k.what;
        EXPECT_FALSE(fs::exists(c / "CONFIG.BAK")) << k.what;
        host::fault_reset();
    }
}

TEST_F(Commit, AWriteProtectedDiskTakesNoCommit)
{
    fs::permissions(c, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(0, commit());
    fs::permissions(c, fs::perms::owner_all);
    EXPECT_EQ("old\r\n", slurp(c / "CONFIG.SYS"));
}

// A removal is carried out at once, whatever stands beside the file.
TEST_F(Commit, ARemovalIsNotHeldBack)
{
    ASSERT_EQ(0, file_remove("c:\\config.sys"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.SYS"));
    EXPECT_EQ(0, file_exists("c:\\config.sys"));
}

} // namespace
