// Drive C on a file system whose clock keeps whole seconds (ext4 with
// 128-byte inodes, as a loop image): another program changes drive C
// between two keys within the second of the directory's last change, so
// that no time of the directory tells of it, and the install that follows
// sees the change. Needs root and a loop device; skipped without them.
#include "fixture.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using fixture::show;

const std::string DEV = "DEVICE=C:\\NET\\IFSHLP.SYS";

struct CoarseClock : fixture::Drive {
    bool mounted = false;

    void SetUp() override
    {
        Drive::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "a loop mount needs root";
        // In a mount namespace of this process's own, so that the mount goes
        // with the process however it ends.
        static const bool own_mounts = unshare(CLONE_NEWNS) == 0 &&
                                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        (void)own_mounts;
        std::string img = (dir / "c.img").string();
        std::string cmd = "truncate -s 16M " + img + " && mkfs.ext4 -q -F -I 128 " + img +
                          " >/dev/null 2>&1 && mount -o loop " + img + " " + c.string();
        if (std::system(cmd.c_str()) != 0)
            GTEST_SKIP() << "no ext4 loop image could be mounted";
        mounted = true;
        headless::drive_c(c.string());
        fs::create_directories(start / "net");
        for (auto &e : fs::directory_iterator(files::demo_dir() / "net"))
            fs::copy_file(e.path(), start / "net" / e.path().filename());
    }

    void TearDown() override
    {
        headless::reset();
        headless::drive_c("");
        if (mounted)
            std::system(("umount -l " + c.string()).c_str());
        Drive::TearDown();
    }

    // Drive C emptied (lost+found is no DOS name and stays).
    void empty_c()
    {
        for (auto &e : fs::directory_iterator(c))
            if (e.path().filename() != "lost+found")
                fs::remove_all(e.path());
    }

    static std::string times(const fs::path &p)
    {
        struct stat st;
        stat(p.c_str(), &st);
        return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    }

    // The program starts on drive C as before() leaves it, the directory's
    // last change made just after a second began; before the key that
    // begins keys_after, change() acts within that second. False when the
    // machine was too slow for one second and the times of C:\ moved.
    bool in_one_second(const std::function<void()> &before, const std::function<void()> &change,
                       const std::string &keys_before, const std::string &keys_after)
    {
        fresh();
        empty_c();
        using namespace std::chrono;
        auto now = system_clock::now();
        auto next = time_point_cast<seconds>(now) + seconds(1);
        std::this_thread::sleep_until(next + milliseconds(10));
        fs::remove(c / "MARK");
        std::ofstream(c / "MARK") << "";
        fs::remove(c / "MARK");
        if (before)
            before();
        std::string was = times(c);
        // Well past the change, as a user's first key comes.
        std::this_thread::sleep_until(next + milliseconds(100));
        bool told = false;
        headless::then([&] {
            change();
            told = times(c) != was;
        }, keys_after);
        EXPECT_FALSE(run_keys(keys_before));
        return !told;
    }
};

// What another program does meanwhile, and what the install then leaves.
struct Case {
    const char *what;
    std::function<void(const fs::path &c)> before, change;
    std::function<void(const fs::path &c, const std::string &what)> check;
};

TEST_F(CoarseClock, AChangeBetweenTwoKeysIsSeenByTheInstall)
{
    const std::string user = "FILES=40\r\nBUFFERS=20\r\n";
    const std::vector<Case> cases = {
        {"CONFIG.SYS made", nullptr,
         [&](const fs::path &c) { files::spit(c / "CONFIG.SYS", user); },
         [&](const fs::path &c, const std::string &what) {
             EXPECT_EQ(show(user + "\r\n" + DEV), show(files::slurp(c / "CONFIG.SYS"))) << what;
         }},
        {"CONFIG.SYS removed", [&](const fs::path &c) { files::spit(c / "CONFIG.SYS", user); },
         [](const fs::path &c) { fs::remove(c / "CONFIG.SYS"); },
         [](const fs::path &c, const std::string &what) {
             EXPECT_EQ(show("\r\n" + DEV), show(files::slurp(c / "CONFIG.SYS"))) << what;
         }},
        {"C:\\NET made", nullptr, [](const fs::path &c) { fs::create_directory(c / "NET"); },
         [](const fs::path &c, const std::string &what) {
             EXPECT_EQ(files::slurp(files::demo_dir() / "net" / "IFSHLP.SYS"),
                       files::slurp(c / "NET" / "IFSHLP.SYS")) << what;
             EXPECT_NE(std::string::npos, files::slurp(c / "CONFIG.SYS").find(DEV)) << what;
         }},
    };
    // Between the two Tabs (the second draws the install pane afresh), and
    // after them, just before Enter on KUR.
    const std::pair<const char *, const char *> at[] = {{"\t", "\t\r"}, {"\t\t", "\r"}};
    for (const Case &k : cases)
        for (auto &keys : at) {
            std::string what = std::string(k.what) + " before \"" + show(keys.second) + "\"";
            bool hidden = false;
            for (int tries = 0; tries < 5 && !hidden; tries++)
                hidden = in_one_second([&] { if (k.before) k.before(c); }, [&] { k.change(c); },
                                       keys.first, keys.second);
            ASSERT_TRUE(hidden) << what << ": the times of C:\\ told of the change in every try";
            k.check(c, what);
        }
}

} // namespace
