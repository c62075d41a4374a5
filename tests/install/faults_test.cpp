// An install never loses a start-up file. Every file operation and command
// of a whole install is made to fail in turn, and real disk situations are
// set up (a directory in the place of a name of the commit step, a
// read-only drive, a full disk, a read error); after each, every start-up
// file is whole under its own name, with its old or its new content,
// nothing of the commit step is left, and the writers after the failing
// step still did their work. What a cut run left is finished or cleared,
// and files of the same names with .BAK, the user's, are never touched.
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
const char *const COMMIT_NAMES[] = {"NET/SYSTEM.$$Y", "CONFIG.$$Y", "AUTOEXEC.$$Y", "TCP.$$Y",
                            "NET/SYSTEM.$$$", "CONFIG.$$$", "AUTOEXEC.$$$", "TCP.$$$"};
const char *const OP_NAMES[] = {"open", "create", "read", "write", "close", "remove", "rename", "command",
                                "flush", "copy"};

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
            // An older driver: replaced, where the other files are kept.
            putc("NET/IFSHLP.SYS", "eski IFSHLP.SYS\r\n");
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
    // and after a clean one. A failure holds back one writer at most; a
    // failed flush of the copies (flushes) holds back all four, since each
    // of them names the copies.
    void check(const Contents &old, const Contents &clean, const std::string &what,
               bool flushes = false)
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
        EXPECT_TRUE(behind <= 1 || (flushes && behind == 4))
            << what << ": a failure held back " << behind << " writers";
        for (const char *b : COMMIT_NAMES)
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
                          " #" + std::to_string(nth), op == host::FAULT_FLUSH);
            }
        }
    }
}

TEST_F(Faults, DirectoryInTheWayOfACommitName)
{
    for (const char *bak : COMMIT_NAMES) {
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
        // Only the file behind that name kept its old content.
        EXPECT_EQ(1, same) << bak;
        if (std::string(bak).rfind("TCP.", 0) != 0)
            EXPECT_EQ(260u, now["TCP.BAT"]->size()) << bak;
    }
}

TEST_F(Faults, CommitCutShortIsFinishedByTheNextRun)
{
    // The old files were removed and the renames never came: each file is
    // there only under its whole-content name. A .BAK of the user's beside
    // them is no part of it.
    lay(true);
    const std::string config = "FILES=40\r\n\r\nDEVICE=C:\\NET\\IFSHLP.SYS";
    const std::string user_bak = "device=c:\\qemm\\qemm386.sys ram\r\n";
    putc("CONFIG.$$Y", config);
    putc("CONFIG.BAK", user_bak);
    fs::remove(c / "CONFIG.SYS");
    putc("AUTOEXEC.$$Y", "PATH C:\\DOS;C:\\NET\r\n");
    fs::remove(c / "AUTOEXEC.BAT");
    fs::rename(c / "NET/SYSTEM.INI", c / "NET/SYSTEM.$$Y");
    lomsap();
    EXPECT_EQ(show(config + "\r\n"), show(onc("CONFIG.SYS").value_or("<none>")));
    EXPECT_EQ(show("PATH C:\\DOS;C:\\NET\r\n\r\n"), show(onc("AUTOEXEC.BAT").value_or("<none>")));
    EXPECT_NE(std::string::npos, onc("NET/SYSTEM.INI").value_or("").find("istasyon_adi=YENIPC\r\n"));
    EXPECT_EQ(user_bak, onc("CONFIG.BAK").value_or("<none>"));
    for (const char *b : COMMIT_NAMES)
        EXPECT_FALSE(fs::exists(c / b)) << b;
}

// DOS's commit sets the old file aside as NAME.$$X before the new content
// takes the name. A cut there leaves the name missing: the next run gives
// it the whole new content where there is one, else the old file back,
// and the old file set aside goes once the name stands.
TEST_F(Faults, OldFileSetAsideIsTakenBackOnlyWhereNothingNewer)
{
    const std::string old = "FILES=40\r\n", neu = "FILES=40\r\n\r\nDEVICE=C:\\NET\\IFSHLP.SYS";
    const struct {
        const char *what;
        bool name, whole;      // CONFIG.SYS there; a whole new content in CONFIG.$$Y
        std::string from;      // what the install edits
    } cases[] = {
        {"only the old file set aside", false, false, old},
        {"the new content beside it", false, true, neu},
        {"the name in place beside it", true, false, "REM THE FILE\r\n"},
        {"the name and a commit that never came", true, true, "REM THE FILE\r\n"},
    };
    for (const auto &k : cases) {
        lay(true);
        fs::remove(c / "CONFIG.SYS");
        putc("CONFIG.$$X", old);
        if (k.name)
            putc("CONFIG.SYS", "REM THE FILE\r\n");
        if (k.whole)
            putc("CONFIG.$$Y", neu);
        lomsap();
        std::string want = k.from + (k.from == neu ? "\r\n" : "\r\nDEVICE=C:\\NET\\IFSHLP.SYS");
        EXPECT_EQ(show(want), show(onc("CONFIG.SYS").value_or("<none>"))) << k.what;
        for (const char *b : COMMIT_NAMES)
            EXPECT_FALSE(fs::exists(c / b)) << k.what << ": " << b;
        EXPECT_FALSE(fs::exists(c / "CONFIG.$$X")) << k.what;
    }
}

// A .BAK is the user's (or another installer's): whether or not the file
// it goes with is there, it is never read, taken for the file or removed,
// and the install does with it exactly what it does without it (a missing
// start-up file is made from nothing). A whole content of this program's
// own beside a file that is there is a commit that never came: it goes,
// and the file is edited from its old content.
TEST_F(Faults, UserBakIsNeverTakenOrRemoved)
{
    const std::map<std::string, std::string> user = {
        {"CONFIG.BAK", "DEVICE=C:\\QEMM\\QEMM386.SYS RAM\r\nFILES=30\r\n"},
        {"AUTOEXEC.BAK", "PATH C:\\DOS;C:\\QEMM\r\n"},
        {"NET/SYSTEM.BAK", "[user]\r\n"},
        {"TCP.BAK", "rem user\r\n"},
    };
    for (bool config : {true, false}) {
        for (bool autoexec : {true, false}) {
            auto setup = [&](bool baks, bool stale) {
                lay(true);
                if (!config)
                    fs::remove(c / "CONFIG.SYS");
                if (!autoexec)
                    fs::remove(c / "AUTOEXEC.BAT");
                if (baks)
                    for (const auto &[name, bytes] : user)
                        putc(name, bytes);
                if (stale && config)
                    putc("CONFIG.$$Y", "REM NOT THE BASE\r\n");
                if (stale && autoexec)
                    putc("AUTOEXEC.$$Y", "REM NOT THE BASE\r\n");
            };
            setup(false, false);
            lomsap();
            Contents want = contents();
            for (bool stale : {false, true}) {
                std::string what = std::string(config ? "CONFIG.SYS" : "no CONFIG.SYS") +
                                   (autoexec ? ", AUTOEXEC.BAT" : ", no AUTOEXEC.BAT") +
                                   (stale ? ", a commit that never came" : "");
                setup(true, stale);
                lomsap();
                EXPECT_EQ(want, contents()) << what;
                for (const auto &[name, bytes] : user)
                    EXPECT_EQ(bytes, onc(name).value_or("<none>")) << what << ": " << name;
                for (const char *b : COMMIT_NAMES)
                    EXPECT_FALSE(fs::exists(c / b)) << what << ": " << b;
            }
        }
    }
}

// A copy cut short leaves its hidden file beside the target; the next
// install removes every one in C:\ and C:\NET before it copies, whatever
// net\ now holds, and nothing else of a like name.
TEST_F(Faults, CopiesCutShortLeaveNothing)
{
    lay(true);
    const char *const gone[] = {"NET/.DELAY.EXE.lomsap-copy", "NET/.OLD.DAT.lomsap-copy",
                                "NET/.delay.exe.lomsap-copy", ".CONFIG.SYS.lomsap-copy",
                                "NET/.A B.lomsap-copy"};
    const char *const kept[] = {"NET/DELAY.EXE.lomsap-copy", "NET/.DELAY.EXE.lomsap-copy.txt",
                                "NET/.lomsap-copy", "NET/..lomsap-copy", "NET/.X.LOMSAP-COPY",
                                "OTHER/.DELAY.EXE.lomsap-copy", "NET/.X.lomsap-cop"};
    for (const char *g : gone)
        putc(g, "half a copy");
    for (const char *k : kept)
        putc(k, "someone's");
    fs::create_directory(c / "NET/.D.lomsap-copy");
    fs::create_symlink("DELAY.EXE", c / "NET/.L.lomsap-copy");
    lomsap();
    for (const char *g : gone)
        EXPECT_FALSE(fs::exists(c / g)) << g;
    for (const char *k : kept)
        EXPECT_EQ("someone's", onc(k).value_or("<none>")) << k;
    EXPECT_TRUE(fs::is_directory(c / "NET/.D.lomsap-copy"));
    EXPECT_TRUE(fs::is_symlink(c / "NET/.L.lomsap-copy"));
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
    for (const char *b : COMMIT_NAMES)
        EXPECT_FALSE(fs::exists(c / b)) << b;
}

TEST_F(Faults, ReadOnlyStartUpFileStays)
{
    lay(true);
    Contents old = contents();
    fs::permissions(c / "CONFIG.SYS", fs::perms::owner_read);
    lomsap();
    EXPECT_EQ(old["CONFIG.SYS"], onc("CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.$$Y"));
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
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "CONFIG.$$Y")));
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
        {"CONFIG.$$Y", "CONFIG.SYS", true},
        {"CONFIG.$$Y", "CONFIG.SYS", false},
        {"AUTOEXEC.$$Y", "AUTOEXEC.BAT", true},
        {"AUTOEXEC.$$Y", "AUTOEXEC.BAT", false},
        {"NET/SYSTEM.$$Y", "NET/SYSTEM.INI", true},
        {"NET/SYSTEM.$$Y", "NET/SYSTEM.INI", false},
        {"TCP.$$Y", "TCP.BAT", true},
        {"CONFIG.$$$", "CONFIG.SYS", true},
        {"CONFIG.$$$", "CONFIG.SYS", false},
        {"NET/SYSTEM.$$$", "NET/SYSTEM.INI", false},
        {"CONFIG.$$Y", "/dev/full", false},
        {"CONFIG.$$Y", "KEEP.TXT", false},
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
        for (const char *b : COMMIT_NAMES)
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
    EXPECT_FALSE(fs::exists(c / "AUTOEXEC.$$Y"));
    EXPECT_EQ(260u, onc("TCP.BAT")->size());
}

} // namespace
