// Drive C and the start directory are a boundary: no symbolic or hard link
// standing at a name the install touches makes it change, create or read a
// file outside them; a pipe, socket or device at such a name never holds
// it up; a directory without write bits takes nothing new, also as root;
// and of two host names that differ only in case, the one a directory
// search shows is the one that is edited.
#include "fixture.h"
#include "install/install.h"
#include "trust/proc.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using fixture::show;

// Every entry below dir: relative path -> what it is and holds.
std::map<std::string, std::string> snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = fs::relative(it->path(), dir).string();
        fs::file_status st = fs::symlink_status(it->path());
        struct stat s;
        lstat(it->path().c_str(), &s);
        std::string inode = " #" + std::to_string(s.st_ino);
        if (fs::is_symlink(st))
            t[rel] = "link " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            t[rel] = "dir";
        else if (fs::is_regular_file(st))
            t[rel] = fixture::slurp(it->path()) + inode;
        else
            t[rel] = "special" + inode;
    }
    return t;
}

const char *const START_UP[] = {"CONFIG.SYS", "AUTOEXEC.BAT", "NET/SYSTEM.INI", "TCP.BAT"};

struct Boundary : fixture::Drive {
    fs::path out;   // a directory beside drive C and the start directory

    // The demo drive, installed once when installed is set, and a tree
    // outside with a file and a directory that links may point at.
    void lay(bool installed)
    {
        demo_drive();
        fs::remove_all(dir / "out");
        out = dir / "out";
        put(out / "SECRET.TXT", "not the program's\r\n");
        put(out / "odir/UMB.COM", "outside UMB.COM");
        put(out / "odir/SYSTEM.INI", "[network]\r\n");
        fixture::reset_state();
        headless::reset();
        if (installed) {
            lomsap();
            headless::reset();
        }
        std::strcpy(computername, "YENIPC");
    }
};

// A link at each name the install touches, pointing out of drive C (or,
// for the source, out of the start directory), written as an absolute or
// a relative path, and hard links to a file outside; by openat2 and by the
// walk one component at a time. What is outside stays as it was, and
// nothing of it comes into drive C.
TEST_F(Boundary, LinksOutOfTheDriveLeadNowhere)
{
    struct Case {
        const char *name;     // below drive C, or "start/..." below the start directory
        const char *to;       // below the outside tree
        bool installed;       // on an installed drive (a second install)
        bool hard = false;
    };
    const Case CASES[] = {
        {"NET", "odir", false},
        {"NET", "odir", true},
        {"CONFIG.SYS", "SECRET.TXT", true},
        {"CONFIG.$$Y", "SECRET.TXT", true},
        {"CONFIG.$$$", "SECRET.TXT", true},
        {"AUTOEXEC.$$Y", "SECRET.TXT", false},
        {"TCP.BAT", "SECRET.TXT", true},
        {"TCP.$$$", "SECRET.TXT", true},
        {"NET/SYSTEM.INI", "odir/SYSTEM.INI", true},
        {"NET/SYSTEM.$$Y", "SECRET.TXT", true},
        {"NET/SYSTEM.$$$", "SECRET.TXT", true},
        {"NET/UMB.COM", "odir/UMB.COM", true},
        {"NET/.UMB.COM.lomsap-copy", "odir/UMB.COM", true},
        {"start/net", "odir", false},
        {"start/net", "odir", true},
        {"start/net/UMB.COM", "odir/UMB.COM", false},
        {"CONFIG.SYS", "SECRET.TXT", true, true},
        {"CONFIG.$$Y", "SECRET.TXT", true, true},
        {"NET/UMB.COM", "odir/UMB.COM", true, true},
        {"NET/.UMB.COM.lomsap-copy", "odir/UMB.COM", true, true},
    };
    for (bool steps : {false, true}) {
        host::resolve_by_steps(steps);
        for (const Case &k : CASES) {
            for (bool absolute : {true, false}) {
                if (k.hard && !absolute)
                    continue;
                std::string what = std::string(k.name) + (k.hard ? " hard link" : absolute ? " absolute link" : " relative link") +
                                   " to " + k.to + (steps ? ", step by step" : ", openat2");
                lay(k.installed);
                std::string name = k.name;
                fs::path at = name.rfind("start/", 0) == 0 ? dir / name : c / name;
                fs::path to = out / k.to;
                std::error_code ec;
                fs::remove_all(at, ec);
                if (k.hard)
                    fs::create_hard_link(to, at);
                else
                    fs::create_symlink(absolute ? to : fs::relative(to, at.parent_path()), at);
                fixture::changed();
                auto outside = snapshot(out);
                lomsap();
                lomsap();
                EXPECT_EQ(outside, snapshot(out)) << what << ": the tree outside changed";
                for (auto &[rel, v] : snapshot(c))
                    EXPECT_EQ(std::string::npos, v.find("outside UMB.COM")) << what << ": " << rel << " came from outside";
                // The other files' commits went on (without C:\NET, or
                // without a source on a first install, there is no SYSTEM.INI).
                bool no_ini = name == "NET" || (name == "start/net" && !k.installed);
                for (const char *f : START_UP)
                    if (std::string(f) != k.name && !(no_ini && std::string(f) == "NET/SYSTEM.INI"))
                        EXPECT_TRUE(onc(f).has_value()) << what << ": " << f << " missing";
            }
        }
    }
    host::resolve_by_steps(false);
}

// A link inside drive C that stays inside is followed: the start-up file it
// stands for is read through it, the commit replaces the link itself by the
// new file, and the file it pointed at keeps what it had.
TEST_F(Boundary, LinksWithinTheDriveAreReadAndReplacedNotWrittenThrough)
{
    for (bool steps : {false, true}) {
        host::resolve_by_steps(steps);
        for (bool absolute : {true, false}) {
            lay(true);
            lomsap();
            std::string clean = *onc("CONFIG.SYS");
            lay(true);
            std::string old = *onc("CONFIG.SYS");
            put(c / "BOOT/CONFIG.OLD", old);
            fs::remove(c / "CONFIG.SYS");
            fs::create_symlink(absolute ? c / "BOOT/CONFIG.OLD" : fs::path("BOOT/CONFIG.OLD"), c / "CONFIG.SYS");
            fixture::changed();
            lomsap();
            EXPECT_FALSE(fs::is_symlink(c / "CONFIG.SYS")) << absolute << steps;
            EXPECT_EQ(show(clean), show(onc("CONFIG.SYS").value_or("<none>"))) << absolute << steps;
            EXPECT_EQ(show(old), show(fixture::slurp(c / "BOOT/CONFIG.OLD"))) << absolute << steps;
        }
    }
    host::resolve_by_steps(false);
}

// Runs an install in a child process that is given seconds to finish;
// true when it ended normally in time.
bool install_in_time(int seconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm((unsigned)seconds);
        lomsap();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make_socket(const fs::path &p)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (s < 0 || p.string().size() >= sizeof a.sun_path)
        return false;
    std::strcpy(a.sun_path, p.c_str());
    bool ok = bind(s, (sockaddr *)&a, sizeof a) == 0;
    close(s);
    return ok;
}

// A FIFO, a socket or a device that never runs dry (/dev/zero's numbers)
// at each name the install touches: the install neither blocks nor loops,
// leaves the thing where it is, and does the rest of its work.
TEST_F(Boundary, PipesSocketsAndDevicesNeverHoldTheInstallUp)
{
    const char *const NAMES[] = {
        "CONFIG.SYS", "CONFIG.$$Y", "CONFIG.$$$", "AUTOEXEC.BAT", "AUTOEXEC.$$Y", "AUTOEXEC.$$$",
        "TCP.BAT", "TCP.$$Y", "TCP.$$$", "NET/SYSTEM.INI", "NET/SYSTEM.$$Y", "NET/SYSTEM.$$$",
        "NET/UMB.COM", "NET/.UMB.COM.lomsap-copy", "start/net/UMB.COM", "start/net/SYSTEM.INI",
    };
    for (const char *kind : {"fifo", "socket", "device"}) {
        for (const char *n : NAMES) {
            std::string what = std::string(kind) + " at " + n;
            lay(true);
            std::string name = n;
            fs::path at = name.rfind("start/", 0) == 0 ? dir / name : c / name;
            std::error_code ec;
            fs::remove(at, ec);
            bool made = std::string(kind) == "fifo" ? mkfifo(at.c_str(), 0666) == 0
                      : std::string(kind) == "socket" ? make_socket(at)
                      : mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
            if (!made) {
                if (std::string(kind) == "device")
                    continue;   // making a device node takes root
                ADD_FAILURE() << what << ": cannot be made";
                continue;
            }
            fixture::changed();
            EXPECT_TRUE(install_in_time(20)) << what << ": the install hung or failed";
            fs::file_status st = fs::symlink_status(at);
            // The copy's own temporary name is its own: whatever stands
            // there goes.
            if (name.find("lomsap-copy") == std::string::npos)
                EXPECT_FALSE(fs::is_regular_file(st)) << what << ": replaced by a file";
            for (const char *f : START_UP)
                if (std::string(f) != name)
                    EXPECT_TRUE(onc(f).has_value()) << what << ": " << f << " missing";
        }
    }
}

// A directory without write bits takes nothing new, as a write-protected
// disk: also when the program runs as root, and also for the copy, which
// would otherwise put new files in place of the old ones.
TEST_F(Boundary, DirectoryWithoutWriteBitsTakesNothing)
{
    for (const char *locked : {"NET", ""}) {
        lay(true);
        put(start / "net/NEW.EXE", "a file the drive does not have");
        put(start / "net/UMB.COM", "a newer UMB.COM");
        fs::path d = c / locked;
        auto before = snapshot(d);
        fs::permissions(d, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        fixture::changed();
        lomsap();
        fs::permissions(d, fs::perms::owner_write, fs::perm_options::add);
        auto after = snapshot(d);
        if (*locked) {
            EXPECT_EQ(before, after) << "C:\\" << locked << " changed (euid " << geteuid() << ")";
        } else {
            // The root is locked, C:\NET is not: the start-up files in the
            // root stay, the copy into C:\NET goes on.
            for (const char *f : {"CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT"})
                EXPECT_EQ(before[f], after[f]) << f;
            EXPECT_EQ("a newer UMB.COM", onc("NET/UMB.COM").value_or(""));
            for (auto &[k, v] : after)
                EXPECT_TRUE(before.count(k) || k.rfind("NET/", 0) == 0) << k << " is new in the root";
        }
    }
}

// Two host names for one DOS name: the directory search shows one of them,
// with its attributes, and that one is the file the editor reads and
// replaces; the other is left alone.
TEST_F(Boundary, OfTwoSpellingsTheOneTheSearchShowsIsEdited)
{
    struct Case {
        const char *what;
        bool upper_read_only, lower_read_only, upper_fifo;
        const char *edited;   // the host name edited, or "" for none
    };
    const Case CASES[] = {
        {"both plain", false, false, false, "CONFIG.SYS"},
        {"the lower one read-only", false, true, false, "CONFIG.SYS"},
        {"the upper one read-only", true, false, false, ""},
        {"the upper one a FIFO", false, false, true, "config.sys"},
    };
    for (const Case &k : CASES) {
        lay(true);
        fs::remove(c / "CONFIG.SYS");
        const std::string up = "FILES=10\r\n", low = "files=20\r\n";
        if (k.upper_fifo)
            mkfifo((c / "CONFIG.SYS").c_str(), 0666);
        else
            put(c / "CONFIG.SYS", up);
        put(c / "config.sys", low);
        if (k.upper_read_only)
            fs::permissions(c / "CONFIG.SYS", fs::perms::owner_read);
        if (k.lower_read_only)
            fs::permissions(c / "config.sys", fs::perms::owner_read);
        fixture::changed();
        // What the search shows.
        dos_find f;
        int shown = 0, attr = -1;
        for (int rc = dos_findfirst("C:\\CONFIG.*", 0, &f); rc == 0; rc = dos_findnext(&f))
            if (std::string(f.name) == "CONFIG.SYS") {
                shown++;
                attr = f.attr;
            }
        EXPECT_EQ(1, shown) << k.what;
        bool shown_read_only = (attr & DOS_ATTR_READONLY) != 0;
        netvar = 1;
        configyaz();
        std::string edited;
        if (!k.upper_fifo && fixture::slurp(c / "CONFIG.SYS") != up)
            edited = "CONFIG.SYS";
        if (fixture::slurp(c / "config.sys") != low)
            edited += edited.empty() ? "config.sys" : " and config.sys";
        EXPECT_EQ(k.edited, edited) << k.what;
        // A read-only entry shown is one left alone, and the other way round.
        EXPECT_EQ(shown_read_only, edited.empty()) << k.what;
        if (k.upper_fifo)
            EXPECT_FALSE(fs::is_regular_file(c / "CONFIG.SYS")) << k.what;
    }
}

// The same at the system-call boundary, on the real program: openat2
// missing (ENOSYS), the copy in the kernel refused (EXDEV), naming an
// unnamed file by its handle refused (ENOENT). Each install ends like a
// clean one, and links out of the drive still lead nowhere.
TEST(BoundarySyscalls, FallbacksOfTheRealProgram)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        FAIL() << "strace is not installed (tools/packages.txt lists it)";
    trust::Scratch s("boundary");
    fs::path pristine = s.dir / "pristine";
    ASSERT_TRUE(trust::make_demo(pristine));
    files::spit(s.dir / "out/SECRET.TXT", "not the program's\r\n");
    fs::create_symlink(s.dir / "out/SECRET.TXT", pristine / "c/CONFIG.$$Y");
    fs::create_symlink("../../out/SECRET.TXT", pristine / "c/TCP.$$$");
    auto run = [&](const fs::path &d, const std::string &inject) {
        fs::remove_all(d);
        fs::copy(pristine, d, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        files::spit(d / "keys", "\r\x1b");
        std::string cmd = "cd '" + (d / "start").string() + "' && strace -f -qq -o /dev/null " + inject + " '" +
                          TRUST_LOMSAP + "' --drive-c '" + (d / "c").string() + "' <'" + (d / "keys").string() +
                          "' >/dev/null 2>&1";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(0, run(s.dir / "clean", ""));
    trust::Tree clean = trust::tree(s.dir / "clean/c");
    for (const char *inject : {"-e inject=openat2:error=ENOSYS", "-e inject=copy_file_range:error=EXDEV",
                               "-e inject=linkat:error=ENOENT:when=1"}) {
        EXPECT_EQ(0, run(s.dir / "work", inject)) << inject;
        EXPECT_EQ(clean, trust::tree(s.dir / "work/c")) << inject;
        EXPECT_EQ("not the program's\r\n", trust::slurp(s.dir / "out/SECRET.TXT")) << inject;
    }
}

} // namespace
