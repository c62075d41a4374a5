// Bad input end to end: the real lomsap, started on a demo drive whose
// files hold what no one writes on purpose (megabyte lines, NUL and 0xFF
// bytes, a Ctrl-Z in the middle, bare CR or LF line ends, random bytes),
// or whose disk stands in the way (a missing file, a directory where a
// whole new content waits for its commit, a full disk, a .BAK of the
// user's), installs with Enter. Every file must then be exactly
// what the plain models of the rules give, or, where a writer cannot write,
// exactly what it was.
#include "fuzz/model.h"
#include "trust/proc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;
using trust::Tree;

// What a watched file must hold after the install.
enum Expect {
    EDITED,   // the model's output from the old file
    KEPT,     // the old file, unchanged
};

struct Case {
    const char *name;
    std::function<void(const fs::path &root)> setup;   // on a fresh demo drive
    Expect config, autoexec, settings;
};

std::string random_bytes(unsigned seed, size_t n)
{
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char &c : s)
        c = (char)(rng() & 0xFF);
    return s;
}

std::string mb_line(char c)
{
    return std::string(1 << 20, c);
}

void put(const fs::path &p, const std::string &bytes)
{
    trust::spit(p, bytes);
}

// The demo template's settings file with line index k replaced.
std::string settings_with(const fs::path &root, size_t k, const std::string &line)
{
    std::string t = trust::slurp(root / "start/net/SYSTEM.INI");
    size_t at = 0;
    for (size_t i = 0; i < k; i++)
        at = t.find('\n', at) + 1;
    size_t end = t.find('\n', at);
    size_t cr = end != std::string::npos && end > at && t[end - 1] == '\r' ? end - 1 : end;
    return t.substr(0, at) + line + t.substr(cr);
}

const Case CASES[] = {
    {"1 MB line in each start-up file",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", "files=30\r\nrem " + mb_line('x') + "\r\ndevice=c:\\net\\ifshlp.sys");
         put(r / "c/AUTOEXEC.BAT", "@echo off\r\npath c:\\dos;" + mb_line('p') + "\r\n");
     },
     EDITED, EDITED, EDITED},
    {"1 MB lines in the settings file, its name line among them",
     [](const fs::path &r) {
         std::string s = settings_with(r, 5, "computername=" + mb_line('N'));
         put(r / "start/net/SYSTEM.INI", s + mb_line('z') + "\r\n");
     },
     EDITED, EDITED, EDITED},
    {"NUL and 0xFF bytes",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", std::string("device=c:\\net\\ifshlp.sys\0\r\n\xff\xfe\r\n\0", 33));
         put(r / "c/AUTOEXEC.BAT", std::string("pa\0th=c:\\dos\r\n\xffPATH\r\n\xff", 23));
         put(r / "start/net/SYSTEM.INI", settings_with(r, 8, std::string("workgroup=GR\0UP\xff", 16)));
     },
     EDITED, EDITED, EDITED},
    {"Ctrl-Z in the middle",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", "FILES=30\r\nBUF\x1a" "FERS=20\r\nDEVICE=C:\\NET\\IFSHLP.SYS\r\n");
         put(r / "c/AUTOEXEC.BAT", "PROMPT $P$G\r\nPATH C:\\DOS\x1a;C:\\NET\r\n");
         put(r / "start/net/SYSTEM.INI", settings_with(r, 7, "\x1a"));
     },
     EDITED, EDITED, EDITED},
    {"CR-only line ends",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", "files=30\rbuffers=20\rdevice=c:\\net\\ifshlp.sys\r");
         put(r / "c/AUTOEXEC.BAT", "@echo off\rpath c:\\dos\r");
     },
     EDITED, EDITED, EDITED},
    {"LF-only line ends",
     [](const fs::path &r) {
         auto lf = [](std::string s) {
             std::string o;
             for (char c : s)
                 if (c != '\r')
                     o += c;
             return o;
         };
         for (const char *f : {"c/CONFIG.SYS", "c/AUTOEXEC.BAT", "start/net/SYSTEM.INI"})
             put(r / f, lf(trust::slurp(r / f)));
     },
     EDITED, EDITED, EDITED},
    {"random bytes as CONFIG.SYS and AUTOEXEC.BAT",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", random_bytes(1, 65536));
         put(r / "c/AUTOEXEC.BAT", random_bytes(2, 65536));
     },
     EDITED, EDITED, EDITED},
    {"random bytes with no Ctrl-Z in them",
     [](const fs::path &r) {
         for (auto [f, seed] : {std::pair{"c/CONFIG.SYS", 3u}, {"c/AUTOEXEC.BAT", 4u}}) {
             std::string s = random_bytes(seed, 200000);
             for (char &c : s)
                 if (c == '\x1a')
                     c = 'Z';
             put(r / f, s);
         }
     },
     EDITED, EDITED, EDITED},
    {"no CONFIG.SYS",
     [](const fs::path &r) { fs::remove(r / "c/CONFIG.SYS"); },
     EDITED, EDITED, EDITED},
    {"no start-up files at all",
     [](const fs::path &r) {
         fs::remove(r / "c/CONFIG.SYS");
         fs::remove(r / "c/AUTOEXEC.BAT");
     },
     EDITED, EDITED, EDITED},
    {"empty start-up files",
     [](const fs::path &r) {
         put(r / "c/CONFIG.SYS", "");
         put(r / "c/AUTOEXEC.BAT", "");
     },
     EDITED, EDITED, EDITED},
    {"a directory where CONFIG.$$Y goes",
     [](const fs::path &r) { fs::create_directory(r / "c/CONFIG.$$Y"); },
     KEPT, EDITED, EDITED},
    {"a directory where AUTOEXEC.$$Y goes",
     [](const fs::path &r) { fs::create_directory(r / "c/autoexec.$$y"); },
     EDITED, KEPT, EDITED},
    // A client's settings file made from nothing takes its name at once.
    {"a directory where SYSTEM.$$Y goes",
     [](const fs::path &r) { fs::create_directories(r / "c/NET/SYSTEM.$$Y"); },
     EDITED, EDITED, EDITED},
    // A .BAK is the user's: the install is as without it, and it stays.
    {"the user's .BAKs, beside the start-up files and without them",
     [](const fs::path &r) {
         fs::remove(r / "c/CONFIG.SYS");
         put(r / "c/CONFIG.BAK", "device=c:\\qemm\\qemm386.sys\r\n");
         put(r / "c/autoexec.bak", "path c:\\qemm\r\n");
         put(r / "c/TCP.BAK", "rem\r\n");
     },
     EDITED, EDITED, EDITED},
    {"directories named as the user's .BAKs",
     [](const fs::path &r) {
         fs::create_directory(r / "c/CONFIG.BAK");
         fs::create_directory(r / "c/AUTOEXEC.BAK");
     },
     EDITED, EDITED, EDITED},
};

// A name of the commit step: the new content while it is written ($$$) or
// whole until its commit ($$Y).
bool own_temporary(const std::string &k)
{
    std::string u = model::upper(k);
    return u.size() > 4 && (u.compare(u.size() - 4, 4, ".$$$") == 0 || u.compare(u.size() - 4, 4, ".$$Y") == 0);
}

// Everything the install must leave, checked against the drive before it.
void check(const std::string &tag, const Tree &before, const Tree &net, const Tree &after,
           Expect config, Expect autoexec, Expect settings)
{
    SCOPED_TRACE(tag);
    auto old = [&](const char *k) { return before.count(k) ? before.at(k) : std::string(); };
    auto now = [&](const char *k) -> std::string {
        EXPECT_TRUE(after.count(k)) << k << " missing";
        return after.count(k) ? after.at(k) : std::string("<missing>");
    };
    // Compared by length and then in full: a megabyte difference is no
    // readable message.
    auto same = [&](const char *what, const std::string &want, const std::string &got) {
        EXPECT_EQ(want.size(), got.size()) << what;
        EXPECT_TRUE(want == got) << what << "\n want: " << trust::show(want) << "\n got:  " << trust::show(got);
    };
    same("CONFIG.SYS", config == KEPT ? old("CONFIG.SYS") : model::configyaz(old("CONFIG.SYS")),
         now("CONFIG.SYS"));
    same("AUTOEXEC.BAT", autoexec == KEPT ? old("AUTOEXEC.BAT") : model::autoexecyaz(old("AUTOEXEC.BAT")),
         now("AUTOEXEC.BAT"));
    // The names the program started with: read back from an installed
    // client, else the defaults.
    model::Settings start{"ORMI", "WORKGROUP", ""};
    if (before.count("NET/SYSTEM.INI"))
        start = model::dosya_oku(before.at("NET/SYSTEM.INI"), start);
    std::string tmpl = net.at("SYSTEM.INI");
    same("NET/SYSTEM.INI",
         settings == KEPT ? old("NET/SYSTEM.INI") : model::isimyaz(tmpl, start.computername, start.grupname),
         now("NET/SYSTEM.INI"));
    same("TCP.BAT", model::tcpbat("\\\\bilgadi\\klasoradi"), now("TCP.BAT"));
    // No temporary file and no half-made copy is left behind; a directory
    // that stood in the way stays, and so does every other file of the
    // drive, a .BAK as much as any.
    for (const auto &[k, v] : after) {
        bool own = own_temporary(k);
        if (own && v != "<dir>")
            ADD_FAILURE() << k << " left behind: " << trust::show(v, 60);
        if (k.find(".lomsap-copy") != std::string::npos)
            ADD_FAILURE() << k << " left behind";
        if (before.count(k) && !own && before.at(k) != v && k != "TCP.BAT" && k != "CONFIG.SYS" &&
            k != "AUTOEXEC.BAT" && k.rfind("NET/", 0) != 0)
            ADD_FAILURE() << k << " changed: " << trust::show(v, 60);
        if (!own && !before.count(k) && k != "TCP.BAT" && k != "NET" && k != "CONFIG.SYS" &&
            k != "AUTOEXEC.BAT" &&
            !(k.rfind("NET/", 0) == 0 && net.count(k.substr(4))))
            ADD_FAILURE() << k << " should not exist";
    }
    for (const auto &[k, v] : before)
        EXPECT_TRUE(after.count(k)) << k << " lost";
}

// Runs the install (Enter, then the key input ends) and returns the status.
trust::Run install(const fs::path &root, const fs::path &dump)
{
    return trust::run_lomsap(TRUST_LOMSAP, root / "start", root / "c", "\r",
                             {"ASAN_OPTIONS=detect_leaks=0"}, -1, {"--screen-dump", dump.string()});
}

// The card line of the dump's fourth row, as the settings file gives it.
void check_card(const fs::path &dump, const std::string &settings)
{
    model::Settings s = model::dosya_oku(settings, {"", "", ""});
    std::string want = s.ethernetname.size() > 1 ? "Ethernet Karti : " + s.ethernetname : "Net Kurulu degil";
    std::string d = trust::slurp(dump);
    size_t row4 = 0;
    for (int i = 0; i < 3 && row4 != std::string::npos; i++)
        row4 = d.find('\n', row4) + 1;
    EXPECT_EQ(want, d.substr(row4, want.size())) << "card line";
}

TEST(BadInput, ScenarioTable)
{
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.name);
        trust::Scratch s("bad");
        ASSERT_TRUE(trust::make_demo(s.dir)) << "no demo drive";
        c.setup(s.dir);
        Tree before = trust::tree(s.dir / "c");
        Tree net = trust::tree(s.dir / "start/net");
        fs::path dump = s.dir / "screen.txt";
        trust::Run r = install(s.dir, dump);
        EXPECT_EQ(3, r.exit_code) << "signal " << r.signal;
        Tree after = trust::tree(s.dir / "c");
        check(c.name, before, net, after, c.config, c.autoexec, c.settings);
        if (after.count("NET/SYSTEM.INI"))
            check_card(dump, after.at("NET/SYSTEM.INI"));
        EXPECT_EQ(net, trust::tree(s.dir / "start/net")) << "the client's files changed";
    }
}

// A second install over an installed client with names of its own: they
// are read back and written again.
TEST(BadInput, ReinstallKeepsTheNames)
{
    trust::Scratch s("bad-again");
    ASSERT_TRUE(trust::make_demo(s.dir));
    ASSERT_EQ(3, install(s.dir, s.dir / "d1").exit_code);
    fs::path ini = s.dir / "c/NET/SYSTEM.INI";
    std::string named = model::isimyaz(trust::slurp(ini), "KASA 3", "MAGAZA");
    put(ini, named);
    Tree before = trust::tree(s.dir / "c");
    ASSERT_EQ(3, install(s.dir, s.dir / "d2").exit_code);
    check("reinstall", before, trust::tree(s.dir / "start/net"), trust::tree(s.dir / "c"), EDITED, EDITED,
          EDITED);
}

// Drive C on a small tmpfs, filled up to a little room that grows from run
// to run, so that each writer in turn meets the full disk: what cannot be
// written whole must stay as it was.
TEST(BadInput, FullDisk)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "full-disk cases need root to mount a small tmpfs; skipped";
    int edited_files = 0, kept_files = 0;
    for (bool again : {false, true}) {
        for (int room = 0; room <= 48; room += 4) {
            std::string tag = std::string(again ? "reinstall" : "install") + " with " + std::to_string(room) +
                              " KB free";
            SCOPED_TRACE(tag);
            trust::Scratch s("full");
            ASSERT_TRUE(trust::make_demo(s.dir));
            if (again) {
                ASSERT_EQ(3, install(s.dir, s.dir / "d0").exit_code);
                // A newer client whose settings file is bigger than the
                // installed one: copying it needs room the disk may lack.
                fs::path ini = s.dir / "start/net/SYSTEM.INI";
                put(ini, trust::slurp(ini) + "; " + std::string(10000, 'u') + "\r\n");
            }
            // Bigger start-up files, so their new content needs room of its own.
            put(s.dir / "c/CONFIG.SYS", trust::slurp(s.dir / "c/CONFIG.SYS") + std::string(9000, 'c') + "\r\n");
            put(s.dir / "c/AUTOEXEC.BAT", trust::slurp(s.dir / "c/AUTOEXEC.BAT") + std::string(9000, 'a') + "\r\n");
            fs::path keep = s.dir / "c-files";
            fs::rename(s.dir / "c", keep);
            fs::create_directory(s.dir / "c");
            if (mount("tmpfs", (s.dir / "c").c_str(), "tmpfs", 0, "size=256k") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); full-disk cases skipped";
            struct Unmount {
                fs::path p;
                ~Unmount() { umount2(p.c_str(), MNT_DETACH); }
            } unmount{s.dir / "c"};
            fs::copy(keep, s.dir / "c", fs::copy_options::recursive);
            // Fill the disk, then free the room this run gets.
            {
                std::ofstream fill(s.dir / "c/FILL.DAT", std::ios::binary);
                std::string block(4096, 'F');
                while (fill.write(block.data(), block.size()))
                    ;
            }
            fs::resize_file(s.dir / "c/FILL.DAT", fs::file_size(s.dir / "c/FILL.DAT") - (uintmax_t)room * 1024);
            Tree before = trust::tree(s.dir / "c");
            Tree net = trust::tree(s.dir / "start/net");
            trust::Run r = install(s.dir, s.dir / "dump");
            EXPECT_EQ(3, r.exit_code) << "signal " << r.signal;
            Tree after = trust::tree(s.dir / "c");
            // Each file is the model's output or the old one; which, the
            // room decides.
            for (const char *k : {"CONFIG.SYS", "AUTOEXEC.BAT", "NET/SYSTEM.INI"}) {
                model::Settings st{"ORMI", "WORKGROUP", ""};
                if (before.count("NET/SYSTEM.INI"))
                    st = model::dosya_oku(before.at("NET/SYSTEM.INI"), st);
                std::string old = before.count(k) ? before.at(k) : "<missing>";
                std::string edited = std::string(k) == "CONFIG.SYS"     ? model::configyaz(old)
                                     : std::string(k) == "AUTOEXEC.BAT" ? model::autoexecyaz(old)
                                                                        : model::isimyaz(net.at("SYSTEM.INI"), st.computername, st.grupname);
                std::string got = after.count(k) ? after.at(k) : "<missing>";
                bool ok = got == old || got == edited ||
                          (std::string(k) == "NET/SYSTEM.INI" && got == net.at("SYSTEM.INI"));
                (got == edited ? edited_files : kept_files)++;
                EXPECT_TRUE(ok) << k << " is neither old nor new: " << trust::show(got, 80);
            }
            for (const auto &[k, v] : after)
                if (own_temporary(k) || k.find(".lomsap-copy") != std::string::npos)
                    ADD_FAILURE() << k << " left behind";
            for (const auto &[k, v] : before)
                if (k != "TCP.BAT")
                    EXPECT_TRUE(after.count(k)) << k << " lost";
        }
    }
    std::printf("full disk: %d files written, %d left as they were for want of room\n", edited_files,
                kept_files);
    // The room must have run out for some writers and sufficed for others,
    // or the cases test nothing.
    EXPECT_GT(edited_files, 0);
    EXPECT_GT(kept_files, 0);
}

} // namespace
