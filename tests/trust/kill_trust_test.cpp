// Kill-safety: lomsap is killed with SIGKILL at every point of an install at
// which it changes a file (and, on big files, at random moments from
// outside). After each kill, CONFIG.SYS, AUTOEXEC.BAT, SYSTEM.INI and
// TCP.BAT must each be whole, old or new, under its own name, or, only
// between the removal of the old file and the rename, the new one under the
// name where a whole new content waits for its commit (.$$Y); the names in
// the settings file are the user's, old or new, never the client
// template's; no other file may be lost or damaged (a .BAK of the user's
// no more than any); and the next complete run leaves every file under its
// own name with nothing left over, also when its net\ is another.
#include "fuzz/model.h"
#include "trust/proc.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using trust::Tree;

const char *const KEYS = "\r\x1b";   // Enter on the install item, then Esc

struct Watched {
    const char *name, *bak;
};
const Watched WATCHED[] = {
    {"CONFIG.SYS", "CONFIG.$$Y"},
    {"AUTOEXEC.BAT", "AUTOEXEC.$$Y"},
    {"NET/SYSTEM.INI", "NET/SYSTEM.$$Y"},
    {"TCP.BAT", "TCP.$$Y"},
};

// A name of the commit step's temporary files, which a kill may leave.
bool temporary(const std::string &k)
{
    return k.size() > 4 && k.compare(k.size() - 4, 4, ".$$$") == 0;
}

// Any name of the program's own that a kill may leave: the commit step's,
// and the hidden file of a copy (".NAME.lomsap-copy").
bool own_leftover(const std::string &k)
{
    std::string base = k.substr(k.rfind('/') + 1);
    bool copy = base.size() > 13 && base[0] == '.' && base.compare(base.size() - 12, 12, ".lomsap-copy") == 0;
    return temporary(k) || (k.size() > 4 && k.compare(k.size() - 4, 4, ".$$Y") == 0) || copy;
}

// The names a run shows: those of the installed settings file, else the
// defaults.
std::pair<std::string, std::string> names_of(const trust::Tree &t)
{
    model::Settings s{"ORMI", "WORKGROUP", ""};
    if (t.count("NET/SYSTEM.INI"))
        s = model::dosya_oku(t.at("NET/SYSTEM.INI"), s);
    return {s.computername, s.grupname};
}

std::string big_text(const std::string &line, size_t bytes)
{
    std::string s;
    for (int i = 0; s.size() < bytes; i++)
        s += line + std::to_string(i) + "\r\n";
    return s;
}

struct Scenario {
    const char *name;
    void (*change)(const fs::path &dir);   // run after make_demo
    std::string keys = KEYS;
};

void nothing(const fs::path &) {}

// A second install over a complete first one: the settings file is copied
// over an installed, patched one, and both start-up files already hold
// their lines.
void installed(const fs::path &dir)
{
    trust::run_lomsap(TRUST_LOMSAP, dir / "start", dir / "c", KEYS);
    // Names of the user's own, unlike the defaults and the template's.
    fs::path ini = dir / "c/NET/SYSTEM.INI";
    trust::spit(ini, model::isimyaz(trust::slurp(ini), "KULLANICIPC", "EVGRUBU"));
    trust::spit(dir / "c/TCP.BAT", model::tcpbat("\\\\eski\\klasor"));
}

// Start-up files big enough that their writers make many writes, a long
// last line without a line end, and a bigger client file to copy.
void big(const fs::path &dir)
{
    trust::spit(dir / "c/CONFIG.SYS", big_text("DEVICE=C:\\DOS\\DRIVER", 40000) + std::string(3000, 'x'));
    trust::spit(dir / "c/AUTOEXEC.BAT", big_text("SET VAR=", 30000) + "PATH C:\\DOS");
    trust::spit(dir / "start/net/BIGFILE.DAT", std::string(300000, '\xAB'));
    // Files that the copy after the first one copies ahead, in threads.
    trust::spit(dir / "start/net/BIG2.DAT", std::string(200000, '\x22'));
    trust::spit(dir / "start/net/BIG3.DAT", std::string(200000, '\x33'));
}

// No start-up files at all: both editors write them from nothing.
void bare(const fs::path &dir)
{
    fs::remove(dir / "c/CONFIG.SYS");
    fs::remove(dir / "c/AUTOEXEC.BAT");
}

// .BAKs of the user's (another installer's), once beside the start-up
// files and once without them: no kill may take them for the files.
void user_baks(const fs::path &dir)
{
    trust::spit(dir / "c/CONFIG.BAK", "DEVICE=C:\\QEMM\\QEMM386.SYS RAM\r\nFILES=30\r\n");
    trust::spit(dir / "c/AUTOEXEC.BAK", "PATH C:\\DOS;C:\\QEMM\r\n");
    trust::spit(dir / "c/TCP.BAK", "REM 1994\r\n");
}

void bare_with_user_baks(const fs::path &dir)
{
    bare(dir);
    user_baks(dir);
}

const Scenario SCENARIOS[] = {
    {"demo", nothing},
    {"reinstall", installed},
    {"big", big},
    {"bare", bare},
    {"user's .BAKs", user_baks},
    {"user's .BAKs alone", bare_with_user_baks},
    // A name entered in the names pane of an installed client: Tab, Enter
    // on the computer name, a letter, Enter (the settings file is patched),
    // Esc.
    {"names pane", installed, "\t\rQ\r\x1b"},
    // A network folder typed in, then the install: TCP.BAT, the only place
    // that keeps it, changes.
    {"network folder", installed, std::string("\t\0\x50\0\x50\rX\r\t\r\x1b", 11)},
};

int total_kills = 0;
int only_bak = 0;   // kills that left a file only under its whole-content name
int damaged = 0;    // kills after which something was lost or damaged

bool has(const Tree &t, const std::string &k)
{
    return t.count(k) != 0;
}

// What is wrong with drive C after a kill. before: the drive before the
// install; after: after a complete install.
std::vector<std::string> problems(const Tree &before, const Tree &after, const Tree &now)
{
    std::vector<std::string> out;
    std::set<std::string> handled;
    for (const Watched &w : WATCHED) {
        handled.insert(w.name);
        handled.insert(w.bak);
        bool had = has(before, w.name);
        std::string name = w.name;
        if (has(now, name)) {
            const std::string &c = now.at(name);
            bool ok = (had && c == before.at(name)) || c == after.at(name);
            if (!ok)
                out.push_back(name + " is neither old nor new: " + trust::show(c, 120));
        } else if (has(now, w.bak) && now.at(w.bak) == after.at(name)) {
            // Between the removal and the rename: the new content under its
            // whole-content name. (A file made from nothing is under that
            // name alone until its rename; nothing of it existed before.)
            if (had)
                only_bak++;
        } else if (had) {
            out.push_back(name + " lost" + (has(now, w.bak) ? " (" + std::string(w.bak) + " is not the new content)" : ""));
        } else if (has(now, w.bak)) {
            out.push_back(std::string(w.bak) + " is not the new content: " + trust::show(now.at(w.bak), 80));
        }
    }
    // The names the next run shows are the user's, before or after.
    auto shown = names_of(now);
    if (shown != names_of(before) && shown != names_of(after))
        out.push_back("the names shown are neither old nor new: " + shown.first + ", " + shown.second);
    for (const auto &[k, v] : before)
        if (!handled.count(k) && !has(now, k))
            out.push_back(k + " lost");
    for (const auto &[k, v] : now) {
        if (handled.count(k) || temporary(k))
            continue;                    // a new content being written
        bool ok = (has(before, k) && v == before.at(k)) || (has(after, k) && v == after.at(k));
        // The copy's own file, beside its target until it is renamed over
        // it: a name no DOS search lists.
        std::string base = k.substr(k.rfind('/') + 1);
        if (!ok && base[0] == '.' && k.size() > 12 && k.compare(k.size() - 12, 12, ".lomsap-copy") == 0)
            ok = true;
        if (!ok)
            out.push_back(k + (has(before, k) || has(after, k) ? " damaged: " + trust::show(v, 60)
                                                                : " should not exist"));
    }
    return out;
}

struct Op {
    std::string op, what;
};

std::vector<Op> read_log(const fs::path &log)
{
    std::vector<Op> ops;
    std::istringstream in(trust::slurp(log));
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        ops.push_back({line.substr(0, sp), sp == std::string::npos ? "" : line.substr(sp + 1)});
    }
    return ops;
}

std::vector<std::string> env_with(const std::vector<std::string> &more)
{
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + TRUST_KILLSHIM,
                                    "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

void copy_tree(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::copy(from, to, fs::copy_options::recursive);
}


TEST(KillSafety, EveryChangingCallOfAnInstall)
{
    for (const Scenario &sc : SCENARIOS) {
        SCOPED_TRACE(sc.name);
        trust::Scratch s(std::string("kill-") + sc.name);
        fs::path pristine = s.dir / "pristine";
        ASSERT_TRUE(trust::make_demo(pristine)) << "no demo drive with a client template in net/";
        sc.change(pristine);
        Tree before = trust::tree(pristine / "c");
        Tree net = trust::tree(pristine / "start/net");

        // The complete install, with every changing call logged.
        fs::path ref = s.dir / "ref";
        copy_tree(pristine, ref);
        fs::path log = s.dir / "ops.log";
        trust::Run r = trust::run_lomsap(TRUST_LOMSAP, ref / "start", ref / "c", sc.keys,
                                         env_with({"LOMSAP_KILL_LOG=" + log.string()}));
        ASSERT_EQ(0, r.exit_code) << "the install without a kill did not end normally";
        Tree after = trust::tree(ref / "c");
        std::vector<Op> ops = read_log(log);
        ASSERT_GE(ops.size(), 4u) << "the kill library saw almost no file calls";
        // The commit steps replace each file by renaming its whole new
        // content over it (one rename over the old file), so renames are seen
        // and removals only where a file goes for good.
        bool saw_rename = false;
        for (const Op &o : ops)
            saw_rename |= o.op == "rename";
        ASSERT_TRUE(saw_rename) << "no rename seen: the library misses calls";
        ASSERT_TRUE(has(after, "CONFIG.SYS") && has(after, "AUTOEXEC.BAT") && has(after, "NET/SYSTEM.INI") &&
                    has(after, "TCP.BAT"));

        // Kill before each call in turn (every call but writes when there
        // are very many: then every 7th write).
        std::vector<size_t> points;
        size_t writes = 0;
        for (size_t i = 0; i < ops.size(); i++)
            if (ops[i].op != "write" || ops.size() < 1500 || writes++ % 7 == 0)
                points.push_back(i + 1);
        fs::path work = s.dir / "work";
        for (size_t n : points) {
            copy_tree(pristine, work);
            trust::Run k = trust::run_lomsap(TRUST_LOMSAP, work / "start", work / "c", sc.keys,
                                             env_with({"LOMSAP_KILL_AT=" + std::to_string(n)}));
            total_kills++;
            const Op &op = ops[n - 1];
            ASSERT_EQ(SIGKILL, k.signal) << "not killed before call " << n << " (" << op.op << " " << op.what << ")";
            std::vector<std::string> p = problems(before, after, trust::tree(work / "c"));
            EXPECT_TRUE(p.empty()) << "killed before call " << n << " of " << ops.size() << ": " << op.op
                                   << " " << op.what << "\n  " << ::testing::PrintToString(p);
            EXPECT_EQ(net, trust::tree(work / "start/net")) << "the client's files changed";
            // Run again to the end: whatever the kill cut short is finished,
            // every file is under its own name and nothing is left over.
            if (p.empty()) {
                trust::Run again = trust::run_lomsap(TRUST_LOMSAP, work / "start", work / "c", sc.keys,
                                                     {"ASAN_OPTIONS=detect_leaks=0"});
                Tree t = trust::tree(work / "c");
                for (const Watched &w : WATCHED)
                    if (!has(t, w.name))
                        p.push_back(std::string(w.name) + " missing after the next run");
                // A start-up file is then the old or the new one, edited
                // once more or not: its content came through.
                for (auto [name, edit] : {std::pair{"CONFIG.SYS", model::configyaz},
                                          std::pair{"AUTOEXEC.BAT", model::autoexecyaz}}) {
                    std::string old = has(before, name) ? before.at(name) : "";
                    const std::string &nu = after.at(name);
                    if (has(t, name) && t.at(name) != old && t.at(name) != nu && t.at(name) != edit(old) &&
                        t.at(name) != edit(nu))
                        p.push_back(std::string(name) + " after the next run is neither old nor new, edited or not: " +
                                    trust::show(t.at(name), 80));
                }
                for (const auto &[k, v] : t)
                    if (own_leftover(k))
                        p.push_back(k + " left after the next run");
                // The user's files are as they were.
                for (const auto &[k, v] : before)
                    if (k.size() > 4 && k.compare(k.size() - 4, 4, ".BAK") == 0 && (!has(t, k) || t.at(k) != v))
                        p.push_back(k + " changed or lost");
                if (names_of(t) != names_of(after) && names_of(t) != names_of(before))
                    p.push_back("the names after the next run are neither old nor new");
                EXPECT_EQ(0, again.exit_code);
                EXPECT_TRUE(p.empty()) << "killed before call " << n << " (" << op.op << " " << op.what
                                       << "), then run again: " << ::testing::PrintToString(p);
            }
            if (!p.empty()) {
                damaged++;
                break;
            }
        }
        std::printf("kill test, %s: %zu points\n", sc.name, points.size());
    }
    std::printf("kill test: %d kills before single file calls, %d files found only under the whole-content name, %d with a file lost\n",
                total_kills, only_bak, damaged);
    // On the host no kill finds a file that was there before only under its
    // whole-content name: that is renamed over the old file in one step.
    EXPECT_EQ(0, only_bak);
}

// A kill during the copies can leave a copy's hidden file beside its
// target; the next install, from a net\ that no longer holds that file
// (another version of the client), makes no copy of that name, and must
// still leave nothing of the program's own names in C:\ or C:\NET.
TEST(KillSafety, CopiesCutShortLeaveNothingForTheNextNet)
{
    trust::Scratch s("kill-copies");
    fs::path pristine = s.dir / "pristine";
    ASSERT_TRUE(trust::make_demo(pristine)) << "no demo drive with a client template in net/";
    installed(pristine);
    // An older client installed: every file is copied again (one whose
    // bytes are the source's is not).
    for (const auto &e : fs::directory_iterator(pristine / "c/NET"))
        if (e.path().filename() != "SYSTEM.INI")
            trust::spit(e.path(), "an older version");
    fs::path ref = s.dir / "ref", log = s.dir / "ops.log";
    copy_tree(pristine, ref);
    ASSERT_EQ(0, trust::run_lomsap(TRUST_LOMSAP, ref / "start", ref / "c", KEYS,
                                   env_with({"LOMSAP_KILL_LOG=" + log.string()})).exit_code);
    std::vector<Op> ops = read_log(log);
    // The calls of the copies: up to the first of the commit step.
    size_t copies = 0;
    while (copies < ops.size() && ops[copies].what.find('$') == std::string::npos)
        copies++;
    ASSERT_GT(copies, 10u);
    fs::path work = s.dir / "work";
    int kills = 0, left = 0, after_next = 0;
    for (size_t n = 1; n <= copies; n++) {
        copy_tree(pristine, work);
        trust::Run k = trust::run_lomsap(TRUST_LOMSAP, work / "start", work / "c", KEYS,
                                         env_with({"LOMSAP_KILL_AT=" + std::to_string(n)}));
        ASSERT_EQ(SIGKILL, k.signal) << n;
        kills++;
        Tree t = trust::tree(work / "c");
        bool any = false;
        for (const auto &[name, v] : t)
            any |= own_leftover(name);
        left += any;
        // The next version of the client: other files, none of the old names.
        fs::remove_all(work / "start/net");
        fs::create_directories(work / "start/net");
        trust::spit(work / "start/net/SYSTEM.INI", trust::slurp(pristine / "start/net/SYSTEM.INI"));
        trust::spit(work / "start/net/NEWDRV.EXE", "a driver of the next version");
        EXPECT_EQ(0, trust::run_lomsap(TRUST_LOMSAP, work / "start", work / "c", KEYS,
                                       {"ASAN_OPTIONS=detect_leaks=0"}).exit_code);
        for (const auto &[name, v] : trust::tree(work / "c"))
            if (own_leftover(name)) {
                ADD_FAILURE() << "killed before call " << n << " (" << ops[n - 1].op << " " << ops[n - 1].what
                              << "): " << name << " left after the next run";
                after_next++;
            }
    }
    std::printf("kill test, copies: %d kills, %d left a name of the program's own, %d names left after the next run\n",
                kills, left, after_next);
    EXPECT_GT(left, 0) << "no kill left a copy's hidden file: the test shows nothing";
}

// SIGKILL from outside at random moments of installs on big files.
TEST(KillSafety, RandomMomentsFromOutside)
{
    trust::Scratch s("kill-timed");
    fs::path pristine = s.dir / "pristine";
    ASSERT_TRUE(trust::make_demo(pristine)) << "no demo drive with a client template in net/";
    trust::spit(pristine / "c/CONFIG.SYS", big_text("rem a line of config.sys ", 3000000));
    trust::spit(pristine / "c/AUTOEXEC.BAT", big_text("echo path line ", 2000000));
    Tree before = trust::tree(pristine / "c");
    Tree net = trust::tree(pristine / "start/net");
    fs::path ref = s.dir / "ref";
    // The shortest of three complete runs: kills spread over it land
    // inside the install rather than after it.
    long us = 0;
    for (int i = 0; i < 3; i++) {
        copy_tree(pristine, ref);
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(0, trust::run_lomsap(TRUST_LOMSAP, ref / "start", ref / "c", KEYS).exit_code);
        long t = (long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
        us = i == 0 ? t : std::min(us, t);
    }
    Tree after = trust::tree(ref / "c");

    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> when(0, us);
    fs::path work = s.dir / "work";
    int kills = 0, finished = 0;
    for (int i = 0; i < 40; i++) {
        copy_tree(pristine, work);
        long at = when(rng);
        trust::Run k = trust::run_lomsap(TRUST_LOMSAP, work / "start", work / "c", KEYS, {}, at);
        (k.signal == SIGKILL ? kills : finished)++;
        std::vector<std::string> p = problems(before, after, trust::tree(work / "c"));
        EXPECT_TRUE(p.empty()) << "killed after " << at << " us of " << us << ": " << ::testing::PrintToString(p);
        if (!p.empty())
            break;
    }
    std::printf("kill test: %d timed kills over an install of %ld us (%d runs ended first)\n", kills, us, finished);
}

} // namespace
