// An install never loses a start-up file. Every file operation and command
// of a whole install is made to fail in turn, and real disk situations are
// set up (a directory in a .BAK's place, a read-only drive, a full disk, a
// read error); after each, every start-up file is whole under its own name,
// with its old or its new content, no .BAK is left, and the writers after
// the failing step still did their work.
#include "fixture.h"
#include "install/install.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <map>

namespace {

namespace fs = std::filesystem;
using fixture::show;

const char *const FILES[] = {"NET/SYSTEM.INI", "CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT"};
// The commit step's other names: none may be left after an install.
const char *const BAKS[] = {"NET/SYSTEM.BAK", "CONFIG.BAK", "AUTOEXEC.BAK", "TCP.BAK",
                            "NET/SYSTEM.$$$", "CONFIG.$$$", "AUTOEXEC.$$$", "TCP.$$$"};
const char *const OP_NAMES[] = {"open", "create", "read", "write", "close", "remove", "rename", "command",
                                "copy"};

using Contents = std::map<std::string, std::optional<std::string>>;

struct Faults : fixture::Drive {
    // The drive before the install: the demo drive, and for a second install
    // a client already in C:\NET and an old TCP.BAT.
    void lay(bool installed)
    {
        demo_drive();
        fixture::reset_state();
        if (installed) {
            fs::copy(fixture::demo_dir() / "net", c / "NET");
            putc("TCP.BAT", "eski TCP.BAT\r\n");
            netvar = 1;
        }
        std::strcpy(computername, "YENIPC");
        std::strcpy(grupname, "YENIGRUP");
        headless::reset();
    }
    Contents contents() const
    {
        Contents m;
        for (const char *f : FILES)
            m[f] = onc(f);
        return m;
    }
    // Checks the drive after a faulted install against the contents before
    // and after a clean one.
    void check(const Contents &old, const Contents &clean, const std::string &what)
    {
        int behind = 0;
        for (const char *f : FILES) {
            std::optional<std::string> now = onc(f);
            bool is_new = now == clean.at(f);
            bool is_old = now == old.at(f);
            EXPECT_TRUE(is_new || is_old)
                << what << ": " << f << " is neither old nor new: " << (now ? show(*now) : "<none>");
            if (!is_new)
                behind++;
        }
        EXPECT_LE(behind, 1) << what << ": a failure held back more than one writer";
        for (const char *b : BAKS)
            EXPECT_FALSE(fs::exists(c / b)) << what << ": " << b << " left behind";
    }
};

TEST_F(Faults, EveryOperationOfAnInstallFailsInTurn)
{
    for (bool installed : {false, true}) {
        lay(installed);
        Contents old = contents();
        lomsap();
        Contents clean = contents();
        int calls[host::FAULT_COUNT];
        for (int op = 0; op < host::FAULT_COUNT; op++)
            calls[op] = host::fault_calls((host::Fault)op);
        // Each kind of operation is exercised by a clean install.
        for (int op = 0; op < host::FAULT_COUNT; op++)
            EXPECT_GT(calls[op], 0) << OP_NAMES[op];
        for (int op = 0; op < host::FAULT_COUNT; op++) {
            for (int nth = 1; nth <= calls[op]; nth++) {
                lay(installed);
                host::fault_fail((host::Fault)op, nth);
                lomsap();
                check(old, clean,
                      std::string(installed ? "second install, " : "first install, ") + OP_NAMES[op] +
                          " #" + std::to_string(nth));
            }
        }
    }
}

TEST_F(Faults, DirectoryInTheWayOfABak)
{
    for (const char *bak : BAKS) {
        lay(true);
        Contents old = contents();
        fs::create_directory(c / bak);
        lomsap();
        EXPECT_TRUE(fs::is_directory(c / bak)) << bak;
        fs::remove(c / bak);
        Contents now = contents();
        int same = 0;
        for (const char *f : FILES)
            same += now[f] == old[f];
        // Only the file behind that .BAK kept its old content.
        EXPECT_EQ(1, same) << bak;
        if (std::string(bak).rfind("TCP.", 0) != 0)
            EXPECT_EQ(260u, now["TCP.BAT"]->size()) << bak;
    }
}

TEST_F(Faults, CommitCutShortIsFinishedByTheNextRun)
{
    // The old files were removed and the renames never came: each file is
    // there only under its .BAK name.
    lay(true);
    const std::string config = "FILES=40\r\n\r\nDEVICE=C:\\NET\\IFSHLP.SYS";
    putc("CONFIG.BAK", config);
    fs::remove(c / "CONFIG.SYS");
    putc("AUTOEXEC.BAK", "PATH C:\\DOS;C:\\NET\r\n");
    fs::remove(c / "AUTOEXEC.BAT");
    fs::rename(c / "NET/SYSTEM.INI", c / "NET/SYSTEM.BAK");
    std::string ini = fixture::slurp(c / "NET/SYSTEM.BAK");
    lomsap();
    EXPECT_EQ(show(config + "\r\n"), show(onc("CONFIG.SYS").value_or("<none>")));
    EXPECT_EQ(show("PATH C:\\DOS;C:\\NET\r\n\r\n"), show(onc("AUTOEXEC.BAT").value_or("<none>")));
    EXPECT_NE(std::string::npos, onc("NET/SYSTEM.INI").value_or("").find("istasyon_adi=YENIPC\r\n"));
    for (const char *b : BAKS)
        EXPECT_FALSE(fs::exists(c / b)) << b;
}

TEST_F(Faults, ReadOnlyDrive)
{
    lay(true);
    Contents old = contents();
    for (auto it = fs::recursive_directory_iterator(c); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(c, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    lomsap();
    EXPECT_EQ(old, contents());
    for (const char *b : BAKS)
        EXPECT_FALSE(fs::exists(c / b)) << b;
}

TEST_F(Faults, ReadOnlyStartUpFileStays)
{
    lay(true);
    Contents old = contents();
    fs::permissions(c / "CONFIG.SYS", fs::perms::owner_read);
    lomsap();
    EXPECT_EQ(old["CONFIG.SYS"], onc("CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.BAK"));
    EXPECT_NE(old["AUTOEXEC.BAT"], onc("AUTOEXEC.BAT"));
}

TEST_F(Faults, WritesThatFailAsOnAFullDisk)
{
    lay(true);
    Contents old = contents();
    // A file size limit of a few bytes: every write past it fails (EFBIG),
    // as on a full disk, and the signal it would raise is ignored.
    struct rlimit was;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &was));
    struct rlimit tiny = {16, was.rlim_max};
    void (*sig)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tiny));
    netvar = 1;
    configyaz();
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, sig);
    EXPECT_EQ(old["CONFIG.SYS"], onc("CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "CONFIG.BAK")));
}

// A name of the commit step that already stands as a link, to the file
// itself or elsewhere, is a leftover name and nothing more: the new content
// goes to a file of its own, the file comes out whole and what a link
// points at stays as it was. So does a start-up file that is itself a link.
TEST_F(Faults, LinksNeverCarryTheNewContent)
{
    lay(true);
    lomsap();
    Contents clean = contents();
    struct Link {
        const char *name, *to;   // to: relative to drive C, or absolute
        bool hard;
    };
    const Link LINKS[] = {
        {"CONFIG.BAK", "CONFIG.SYS", true},
        {"CONFIG.BAK", "CONFIG.SYS", false},
        {"AUTOEXEC.BAK", "AUTOEXEC.BAT", true},
        {"AUTOEXEC.BAK", "AUTOEXEC.BAT", false},
        {"NET/SYSTEM.BAK", "NET/SYSTEM.INI", true},
        {"NET/SYSTEM.BAK", "NET/SYSTEM.INI", false},
        {"TCP.BAK", "TCP.BAT", true},
        {"CONFIG.$$$", "CONFIG.SYS", true},
        {"CONFIG.$$$", "CONFIG.SYS", false},
        {"NET/SYSTEM.$$$", "NET/SYSTEM.INI", false},
        {"CONFIG.BAK", "/dev/full", false},
        {"CONFIG.BAK", "KEEP.TXT", false},
        {"TCP.$$$", "KEEP.TXT", false},
        {"CONFIG.SYS", "KEEP.TXT", false},   // the old content is in KEEP.TXT
        {"AUTOEXEC.BAT", "KEEP.TXT", true},
    };
    for (const Link &l : LINKS) {
        std::string what = std::string(l.name) + (l.hard ? " hard" : " symbolic") + " link to " + l.to;
        lay(true);
        const std::string keep = "this file is no one's to change\r\n";
        putc("KEEP.TXT", keep);
        fs::path to = l.to[0] == '/' ? fs::path(l.to) : c / l.to;
        bool start_up = std::string(l.name) == "CONFIG.SYS" || std::string(l.name) == "AUTOEXEC.BAT";
        if (start_up) {
            putc("KEEP.TXT", *onc(l.name));
            fs::remove(c / l.name);
        }
        bool keep_file = std::string(l.to) == "KEEP.TXT";
        std::string target_before = keep_file ? fixture::slurp(to) : "";
        if (l.hard)
            fs::create_hard_link(to, c / l.name);
        else
            fs::create_symlink(to, c / l.name);
        lomsap();
        for (const char *f : FILES)
            EXPECT_EQ(clean.at(f), onc(f)) << what << ": " << f;
        for (const char *b : BAKS)
            EXPECT_FALSE(fs::exists(fs::symlink_status(c / b))) << what << ": " << b << " left behind";
        if (keep_file)
            EXPECT_EQ(target_before, fixture::slurp(to)) << what << ": the link's target changed";
        EXPECT_FALSE(fs::is_symlink(c / l.name) && start_up) << what;
    }
}

TEST_F(Faults, ReadErrorInTheOldFile)
{
    // Reading the process's own memory at offset 0 fails with an I/O error,
    // as a bad sector does.
    lay(true);
    fs::remove(c / "AUTOEXEC.BAT");
    fs::create_symlink("/proc/self/mem", c / "AUTOEXEC.BAT");
    char probe;
    int fd = open((c / "AUTOEXEC.BAT").c_str(), O_RDONLY);
    bool fails = fd >= 0 && read(fd, &probe, 1) < 0;
    if (fd >= 0)
        close(fd);
    if (!fails)
        GTEST_SKIP() << "no read error to be had here";
    lomsap();
    EXPECT_TRUE(fs::is_symlink(c / "AUTOEXEC.BAT"));
    EXPECT_FALSE(fs::exists(c / "AUTOEXEC.BAK"));
    EXPECT_EQ(260u, onc("TCP.BAT")->size());
}

} // namespace
