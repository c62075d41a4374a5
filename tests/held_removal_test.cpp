// Replacing a file by its .BAK on the host: the removal is held back until
// the rename puts the .BAK over the file in one step, so the old file is on
// the disk under its own name until the new one takes its place. The
// program sees the removal at once.
#include "fixture.h"

namespace {

using namespace fixture;

struct HeldRemoval : Drive {
    void SetUp() override
    {
        Drive::SetUp();
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
    }
};

TEST_F(HeldRemoval, RenameOverTheHeldFileReplacesItInOneStep)
{
    ASSERT_EQ(0, file_remove("c:\\config.sys"));
    EXPECT_EQ(0, file_exists("c:\\config.sys"));           // removed, as the program sees it
    EXPECT_EQ("old\r\n", slurp(c / "CONFIG.SYS"));          // still whole on the disk
    dos_command("ren c:\\config.bak config.sys");
    EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
    EXPECT_EQ(1, file_exists("c:\\config.sys"));
}

TEST_F(HeldRemoval, DirectRenameWorksTheSame)
{
    ASSERT_EQ(0, file_remove("c:\\config.sys"));
    ASSERT_EQ(0, file_rename("c:\\config.bak", "c:\\config.sys"));
    EXPECT_EQ("new\r\n", slurp(c / "CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
}

TEST_F(HeldRemoval, AnyOtherOperationCarriesTheRemovalOut)
{
    struct Case {
        const char *what;
        void (*op)();
    } cases[] = {
        {"open", [] { EXPECT_EQ(nullptr, tf_open("c:\\config.sys", "rt")); }},
        {"search", [] { dos_find f; dos_findfirst("c:\\*.*", 0, &f); }},
        {"other command", [] { dos_command("md c:\\x"); }},
        {"other removal", [] { file_remove("c:\\config.bak"); }},
        {"key poll", [] { headless::keys("\x1b"); kbd_waiting(); kbd_read(); }},
    };
    for (const Case &k : cases) {
        put(c / "CONFIG.SYS", "old\r\n");
        put(c / "CONFIG.BAK", "new\r\n");
        ASSERT_EQ(0, file_remove("c:\\config.sys")) << k.what;
        k.op();
        EXPECT_FALSE(fs::exists(c / "CONFIG.SYS")) << k.what;
    }
}

TEST_F(HeldRemoval, OnlyAFileWithABakBesideItIsHeld)
{
    put(c / "TCP.BAT", "x");
    ASSERT_EQ(0, file_remove("c:\\tcp.bat"));
    EXPECT_FALSE(fs::exists(c / "TCP.BAT"));
    ASSERT_EQ(0, file_remove("c:\\config.bak"));           // the .BAK itself goes at once
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
}

} // namespace
