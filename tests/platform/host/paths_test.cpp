// DOS paths on the host: matched without regard to case, new names in
// upper case, and a path without a drive taken from the start directory.
#include "fixture.h"

namespace {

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
