// Removal, rename and the test for a file on the host, as DOS does them.
#include "fixture.h"

namespace {

namespace fs = std::filesystem;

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

} // namespace
