// The copies of an install, judged by what they did: each file of net\ gets
// one step line, true against the disk, and row 24 and the exit status
// agree with it. Run with the host's own verdict on its copies and, as on
// DOS, with the command's result kept back, so that the disk alone tells.
#include "fixture.h"
#include "install/adim.h"
#include "install/install.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char *const SOURCE = "new content";

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

struct Copies : fixture::Drive {
    // net\ afresh with the client's settings file alone, which the install
    // patches rather than copies: every other step then succeeds.
    void fresh_net()
    {
        fs::remove_all(start / "net");
        fs::create_directories(start / "net");
        fs::copy_file(fixture::demo_dir() / "net" / "SYSTEM.INI", start / "net" / "SYSTEM.INI");
    }
    struct Run {
        std::vector<std::string> lines;
        int failed = 0;            // a step could not do its work: status 1
    };
    // An install with its report on.
    Run report()
    {
        Run r;
        testing::internal::CaptureStdout();
        adim_ac(0);
        lomsap();
        r.failed = adim_hatali();
        adim_kapat();
        std::stringstream out(testing::internal::GetCapturedStdout());
        for (std::string l; std::getline(out, l);)
            r.lines.push_back(l);
        return r;
    }
    // The step lines of the copies from net\ (C:\NET\NAME, but the settings
    // file's).
    static std::vector<std::string> copy_lines(const Run &r)
    {
        std::vector<std::string> out;
        for (const std::string &l : r.lines)
            if (l.rfind("C:\\NET\\", 0) == 0 && l.rfind("C:\\NET\\SYSTEM.INI:", 0) != 0)
                out.push_back(l);
        return out;
    }
};

// One file, ZZ.EXE, over what C:\NET holds of it, with faults in the copy.
TEST_F(Copies, AreJudgedByWhatTheyDid)
{
    enum { NONE, ENOSPC_ONCE, EIO_ONCE };
    const struct {
        const char *what;
        const char *target;        // C:\NET\ZZ.EXE before, or none
        bool same_time;            // with the source's time of last write
        bool read_only;
        int fault;                 // in the first copy's data
        const char *line;          // with the host's verdict
        const char *dos_line;      // judged by the disk alone, as on DOS
    } cases[] = {
        {"new", nullptr, false, false, NONE, "copied from net\\ (new)", nullptr},
        {"damaged, the source's size and time", "NEW CONTENT", true, false, NONE,
         "copied from net\\ (replaced)", nullptr},
        {"damaged, the source's size and time, read-only", "NEW CONTENT", true, true, NONE,
         "could not be copied from net\\", nullptr},
        {"the same, installed before", SOURCE, true, false, NONE, "unchanged (the same as in net\\)", nullptr},
        {"the same, read-only", SOURCE, true, true, NONE, "unchanged (the same as in net\\)", nullptr},
        {"the same under another time", SOURCE, false, false, NONE, "unchanged (the same as in net\\)",
         nullptr},
        {"an older one", "old", false, false, NONE, "copied from net\\ (replaced)", nullptr},
        // The disk full in the copy: the host says so; on DOS the command
        // without /Y copies.
        {"damaged, the disk full", "NEW CONTENT", true, false, ENOSPC_ONCE,
         "could not be copied from net\\: the disk is full", "copied from net\\ (replaced)"},
        {"new, a failing disk", nullptr, false, false, EIO_ONCE, "could not be copied from net\\",
         "copied from net\\ (new)"},
        {"the same, the disk full", SOURCE, true, false, ENOSPC_ONCE, "unchanged (the same as in net\\)",
         nullptr},
    };
    for (const auto &k : cases) {
        for (bool dos : {false, true}) {
            for (bool screen : {false, true}) {
                std::string what = std::string(k.what) + (dos ? ", judged as on DOS" : "") +
                                   (screen ? ", row 24" : "");
                std::error_code ec;
                fs::permissions(c / "NET" / "ZZ.EXE", fs::perms::owner_all, ec);
                fs::remove_all(c / "NET");
                fresh_net();
                putnet("ZZ.EXE", SOURCE);
                fs::create_directories(c / "NET");
                netvar = 1;
                if (k.target) {
                    fs::path t = c / "NET" / "ZZ.EXE";
                    files::spit(t, k.target);
                    fs::last_write_time(t, k.same_time ? fs::last_write_time(start / "net" / "ZZ.EXE")
                                                       : fs::file_time_type::clock::now() - std::chrono::hours(48));
                    if (k.read_only)
                        fs::permissions(t, fs::perms::owner_read);
                }
                fixture::changed();
                std::string before = onc("NET/ZZ.EXE").value_or("<none>");
                host::fault_reset();
                host::fault_hide_results(dos);
                if (k.fault != NONE) {
                    host::fault_fail(host::FAULT_COPY, 1);
                    host::fault_set_error(host::FAULT_COPY, k.fault == ENOSPC_ONCE ? ENOSPC : EIO);
                }
                const char *want = dos && k.dos_line ? k.dos_line : k.line;
                bool copied = std::string(want).rfind("could not", 0) != 0;
                std::string now;
                if (screen) {
                    lomsap();
                    EXPECT_EQ(std::string("ZZ.EXE ") + (copied ? "kopyalandi" : "kopyalanamadi"),
                              trim(headless::row(24)))
                        << what;
                } else {
                    Run r = report();
                    EXPECT_EQ(std::vector<std::string>{std::string("C:\\NET\\ZZ.EXE: ") + want},
                              copy_lines(r))
                        << what;
                    EXPECT_EQ(!copied, r.failed) << what;
                }
                // A copy said made, or a file said the same, holds the
                // source's bytes; one that could not be copied is as it was.
                EXPECT_EQ(copied ? SOURCE : before, onc("NET/ZZ.EXE").value_or("<none>")) << what;
            }
        }
    }
}

// Every file of net\ gets its line, however many there are (the listing is
// taken in rounds) and whether or not a search survives the commands run
// between its calls.
TEST_F(Copies, EveryFileOfNetGetsItsLine)
{
    auto lay = [this](int files) {
        fs::remove_all(c / "NET");
        fresh_net();
        for (int i = 0; i < files; i++) {
            char n[16];
            std::snprintf(n, sizeof n, "F%04d.DAT", i);
            files::spit(start / "net" / n, n);
        }
        netvar = 0;
        fixture::changed();
        host::fault_reset();
    };
    for (int files : {1, (int)LISTE - 1, (int)LISTE, (int)LISTE + 1, 2 * (int)LISTE + 6}) {
        for (bool searches_end : {false, true}) {
            std::string what = std::to_string(files) + " files" +
                               (searches_end ? ", every command ending the searches" : "");
            lay(files);
            // A child interpreter that takes DOS's search state with it.
            if (searches_end)
                host::fault_before_commands([](int) { host::forget_listings(); });
            Run r = report();
            std::vector<std::string> want;
            for (int i = 0; i < files; i++) {
                char l[64];
                std::snprintf(l, sizeof l, "C:\\NET\\F%04d.DAT: copied from net\\ (new)", i);
                want.push_back(l);
            }
            EXPECT_EQ(want, copy_lines(r)) << what;
            EXPECT_EQ(0, r.failed) << what;
            for (int i = 0; i < files; i++) {
                char n[16];
                std::snprintf(n, sizeof n, "NET/F%04d.DAT", i);
                EXPECT_EQ(n + 4, onc(n).value_or("<none>")) << what;
            }
        }
    }

    // net\ changes between two rounds: the last file of the first round is
    // gone before its copy. Its line says so, and where the next round
    // should go on is not known: the line of net\ says that a file was
    // left out, and the status is 1.
    lay(LISTE + 8);
    host::fault_before_commands([](int n) {
        // md, then the copies: command LISTE + 1 copies the last file of
        // the first round.
        if (n == LISTE + 1) {
            char last[16];
            std::snprintf(last, sizeof last, "net/F%04d.DAT", LISTE - 1);
            fs::remove(last);
            fixture::changed();
        }
    });
    Run r = report();
    std::vector<std::string> lines = copy_lines(r);
    ASSERT_EQ((size_t)LISTE, lines.size()) << r.lines.size();
    char gone[64];
    std::snprintf(gone, sizeof gone, "C:\\NET\\F%04d.DAT: could not be copied from net\\", LISTE - 1);
    EXPECT_EQ(gone, lines[LISTE - 1]);
    EXPECT_NE(r.lines.end(), std::find(r.lines.begin(), r.lines.end(),
                                       "net\\: could not be read to its end: a file not named above "
                                       "was not copied"));
    EXPECT_EQ(1, r.failed);
    char next[16];
    std::snprintf(next, sizeof next, "F%04d.DAT", LISTE);
    EXPECT_FALSE(fs::exists(c / "NET" / next));

    // The program's own change to net\ between two rounds, with the
    // listing kept: a file made there, between the last of the first round
    // and the next, is copied in its place. (The round goes on from where
    // the search stood only where net\ stayed as it was.)
    lay(LISTE + 8);
    static char late[16];
    std::snprintf(late, sizeof late, "F%04dA.DAT", LISTE - 1);
    host::fault_before_commands([](int n) {
        if (n == LISTE + 1) {
            files::spit(fs::path("net") / late, late);
            host::note_added(host::as_dir(host::locate("net")), late, DT_REG);
        }
    });
    r = report();
    lines = copy_lines(r);
    ASSERT_EQ((size_t)LISTE + 9, lines.size()) << r.lines.size();
    EXPECT_EQ(std::string("C:\\NET\\") + late + ": copied from net\\ (new)", lines[LISTE]);
    EXPECT_EQ(0, r.failed);
    EXPECT_EQ(late, onc(std::string("NET/") + late).value_or("<none>"));
}

} // namespace
