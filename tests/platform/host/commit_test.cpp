// Putting a rewrite's new content in the old file's place: one call, whose
// answer is what the drive holds afterwards. The old file keeps its name
// until the new one has taken it; a commit refused leaves the old file as
// it was and nothing of the new content.
#include "fixture.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The new file is what the old one was: its permission bits, and its owner
// and group (which a run as root may give; another user keeps its own).
TEST_F(Commit, TheNewFileTakesOnTheOldFilesModeAndOwner)
{
    bool root = geteuid() == 0;
    for (mode_t mode : {0600, 0640, 0755, 0604, 0666}) {
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
        ASSERT_EQ(0, chmod((c / "CONFIG.SYS").c_str(), mode));
        if (root)
            ASSERT_EQ(0, chown((c / "CONFIG.SYS").c_str(), 1234, 4321));
        ASSERT_EQ(0, chmod((c / "CONFIG.BAK").c_str(), 0644));
        ASSERT_EQ(0, commit()) << std::oct << mode;
        struct stat st;
        ASSERT_EQ(0, stat((c / "CONFIG.SYS").c_str(), &st));
        EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
        EXPECT_EQ(mode, st.st_mode & 07777) << std::oct << mode;
        EXPECT_EQ(root ? 1234u : geteuid(), st.st_uid) << std::oct << mode;
        EXPECT_EQ(root ? 4321u : getegid(), st.st_gid) << std::oct << mode;
    }
}

// The commit's flushes, each failing in turn: before the rename the old file
// stays and the new content goes (it could not be written out); after it the
// new content is in place, but the disk did not confirm it, and so it says.
TEST_F(Commit, AFailedFlushIsTold)
{
    // 1: the copies' data before the rename, 2: the new file's mode (it
    // differs from the old file's), 3: the directory after the rename.
    const struct {
        int nth, result;
        const char *holds;
    } cases[] = {{1, COMMIT_YAZILAMADI, "old\r\n"}, {2, COMMIT_YAZILAMADI, "old\r\n"},
                 {3, COMMIT_YERINDE, "new\r\n"}, {4, 0, "new\r\n"}};
    for (const auto &k : cases) {
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
        ASSERT_EQ(0, chmod((c / "CONFIG.SYS").c_str(), 0600));
        ASSERT_EQ(0, chmod((c / "CONFIG.BAK").c_str(), 0644));
        host::fault_reset();
        host::fault_fail(host::FAULT_FLUSH, k.nth);
        EXPECT_EQ(k.result, commit()) << k.nth;
        EXPECT_EQ(k.holds, slurp(c / "CONFIG.SYS")) << k.nth;
        EXPECT_FALSE(fs::exists(c / "CONFIG.BAK")) << k.nth;
        if (k.result == 0)
            EXPECT_EQ(3, host::fault_calls(host::FAULT_FLUSH));      // no other flush
    }
    host::fault_reset();
}

// On a FAT file system the host has DOS's attributes: a hidden and system
// CONFIG.SYS stays so. Needs a FAT file system the test may mount (root, a
// loop device, the kernel's vfat).
TEST_F(Commit, OnFatTheHiddenAndSystemAttributesStay)
{
    fs::path img = dir / "fat.img";
    std::string mk = "truncate -s 2M '" + img.string() + "' && mkfs.fat '" + img.string() + "' >/dev/null 2>&1";
    std::string mnt = "mount -o loop '" + img.string() + "' '" + c.string() + "' 2>/dev/null";
    if (geteuid() != 0 || std::system(mk.c_str()) != 0 || std::system(mnt.c_str()) != 0)
        GTEST_SKIP() << "no FAT file system can be mounted here";
    struct Unmount {
        fs::path at;
        ~Unmount()
        {
            host::forget_listings();    // its handles of the directories go first
            if (std::system(("umount '" + at.string() + "'").c_str()) != 0)
                ADD_FAILURE() << "cannot unmount " << at;
        }
    } unmount{c};
    headless::drive_c(c.string());
    put(c / "CONFIG.SYS", "old\r\n");
    put(c / "CONFIG.BAK", "new\r\n");
    auto attributes = [](const fs::path &p, uint32_t *set) {
        uint32_t a = 0;
        int fd = open(p.c_str(), O_RDONLY);
        if (fd < 0)
            return -1;
        int rc = set ? ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, set) : ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &a);
        close(fd);
        return rc == 0 ? (int)a : -1;
    };
    uint32_t hs = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
    ASSERT_EQ(0, attributes(c / "CONFIG.SYS", &hs));
    changed();
    ASSERT_EQ(0, commit());
    EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
    EXPECT_EQ(DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM,
              attributes(c / "CONFIG.SYS", nullptr) & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_READONLY));
}

// A removal is carried out at once, whatever stands beside the file.
TEST_F(Commit, ARemovalIsNotHeldBack)
{
    ASSERT_EQ(0, file_remove("c:\\config.sys"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.SYS"));
    EXPECT_EQ(0, file_exists("c:\\config.sys"));
}

} // namespace
