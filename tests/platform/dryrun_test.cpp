// The dry run against the real run on the same drive, on drives that make
// installs go wrong: the dry run changes nothing and leaves nothing, tells
// the real run's steps and exit status, and its diff, given to patch -p1
// in a copy of drive C, makes the real run's files byte for byte. And a dry
// run killed at any point leaves no file anywhere.
#include "files.h"
#include "program.h"
#include "platform/host/dryrun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef LOMSAP_PROGRAM
#error "LOMSAP_PROGRAM (the path of build/lomsap) comes from tests/term.cmake"
#endif

namespace fs = std::filesystem;
using files::slurp;
using files::spit;

namespace {

// Every entry below dir by its path, never following a link: a file by its
// bytes, a link by its text, a directory or anything else by its kind. The
// install reaches no deeper than C:\NET's files.
using Snapshot = std::map<std::string, std::string>;

// Recurses three levels deep: with depth 0 for drive C itself, an entry such as NET/D/D is still
// recorded, but a directory found at depth 2 is not entered. So a drive with thousands of nested
// directories stays cheap to compare.
Snapshot snapshot(const fs::path &dir, const std::string &rel = "", int depth = 0)
{
    // The error code goes to the iterator's constructor, so a directory that cannot be opened
    // counts as one with no entries instead of throwing.
    Snapshot s;
    std::error_code ec;
    for (auto &e : fs::directory_iterator(dir, ec)) {
        // rel ends in a slash below the top level, so keys read as NET/SYSTEM.INI and can be
        // joined to another root as they stand.
        std::string name = rel + e.path().filename().string();
        fs::file_status st = e.symlink_status(ec);
        if (fs::is_symlink(st))
            s[name] = "<link " + fs::read_symlink(e.path(), ec).string() + ">";
        else if (fs::is_directory(st)) {
            // The directory gets an entry of its own, so an empty one still shows. dry_then_real
            // drops these entries where only files can be compared.
            s[name] = "<dir>";
            if (depth < 2)
                for (auto &[k, v] : snapshot(e.path(), name + "/", depth + 1))
                    s[k] = v;
        } else if (fs::is_regular_file(st))
            s[name] = slurp(e.path());
        else
            s[name] = "<other>";
    }
    // The map is sorted by path, so two snapshots compare the same whatever order the file system
    // lists its entries in.
    return s;
}

// A copy of what snapshot sees of a drive: links and FIFOs as they are.
void copy_drive(const fs::path &from, const fs::path &to, int depth = 0)
{
    // An existing directory is accepted here, which own_fs relies on when it fills a freshly
    // mounted file system. The parent of to must exist.
    fs::create_directory(to);
    std::error_code ec;
    for (auto &e : fs::directory_iterator(from, ec)) {
        fs::path t = to / e.path().filename();
        // The kind is taken without following links, so a link is made again with its text
        // unchanged. A relative link then leads inside the copy, while an absolute one still leads
        // to the place it named before.
        fs::file_status st = e.symlink_status(ec);
        if (fs::is_symlink(st))
            fs::copy_symlink(e.path(), t);
        else if (fs::is_directory(st)) {
            // The same depth limit as in snapshot: what snapshot would not look into is made as an
            // empty directory here, so the two agree on a copied drive.
            if (depth < 2)
                copy_drive(e.path(), t, depth + 1);
            else
                fs::create_directory(t);
        } else if (fs::is_regular_file(st))
            fs::copy_file(e.path(), t);
        else
            mkfifo(t.c_str(), 0644);
    }
}

using program::lines_of;
using program::tree_diff;

// The suffix by which the dry run marks a step that it cannot promise. It is an array and not a
// pointer, so that sizeof gives its length: 29 characters and the closing null.
const char ROOM[] = " (if the disk still has room)";

// Everything a test makes lies below dir, and mounted lists the mount points still to be undone.
// The members are public because the helpers and the set-up lambdas outside the class use them
// through a reference.
struct DryRun : ::testing::Test {
    fs::path dir;
    std::vector<std::string> mounted;

    void SetUp() override
    {
        // mkdtemp writes the chosen name into the string's own buffer, so tmpl holds the real path
        // afterwards. The directory is made with mode 0700, which matters to the cases run as
        // another user.
        std::string tmpl = (fs::temp_directory_path() / "lomsap-dryrun-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir = tmpl;
        // The TMPDIR of the runs. It is kept apart from the PC's directories so that a check for
        // emptiness finds anything a run leaves behind.
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override
    {
        // Unmounting goes backwards, since a later mount may lie on an earlier one, and it comes
        // before the tree is removed, since a mount point cannot be deleted. MNT_DETACH takes the
        // mount away even while something still uses it.
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
        files::remove_tree(dir);
    }

    // A PC of the demo: drive C with its start-up files, the setup
    // directory with our client template in net\.
    fs::path pc(const std::string &name)
    {
        files::demo_pc(dir / name);
        return dir / name;
    }

    // lomsap on the PC, as the user prefix runs it (e.g. setpriv), its
    // temporary files in dir/tmp.
    program::Outcome run(const fs::path &p, const std::vector<std::string> &args,
                         const std::vector<std::string> &prefix = {}, fs::path tmp = {})
    {
        // With a prefix, its first word is the program to start and the rest go before lomsap's
        // path. {"setpriv", "--reuid=65534"} gives the program setpriv with the arguments
        // --reuid=65534, the path of lomsap, --drive-c and so on.
        std::vector<std::string> all(prefix.begin() + (prefix.empty() ? 0 : 1), prefix.end());
        all.push_back(LOMSAP_PROGRAM);
        all.push_back("--drive-c");
        all.push_back((p / "c").string());
        all.insert(all.end(), args.begin(), args.end());
        // The program's name must be copied out before the erase below takes it from the front of
        // the arguments.
        std::string bin = prefix.empty() ? all[0] : prefix[0];
        if (prefix.empty())
            all.erase(all.begin());
        // An empty tmp stands for the usual dir/tmp. Only a test that wants TMPDIR elsewhere
        // passes one.
        return program::run(bin, p / "start", all, "", dir,
                            {"TMPDIR=" + (tmp.empty() ? dir / "tmp" : tmp).string()});
    }
};

// Set-ups that mount or change owners ask this first and return false without it, so their case is
// reported as not tried and does not fail.
bool root()
{
    return geteuid() == 0;
}

// Makes the directory d of n levels below at, each named D.
void deep(const fs::path &at, int n)
{
    // The descent goes by directory descriptors and not by a path: 3000 levels of "/D" make 6000
    // characters, more than the 4096 that Linux takes in one path.
    int fd = open(at.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < n && fd >= 0; i++) {
        mkdirat(fd, "D", 0755);
        int next = openat(fd, "D", O_RDONLY | O_DIRECTORY);
        // The parent is closed as soon as its child is open, so no more than two descriptors are
        // held however deep it goes. If a level cannot be opened, fd turns negative and the loop
        // ends.
        close(fd);
        fd = next;
    }
    if (fd >= 0)
        close(fd);
}

// The dry run and then the real run of args, as prefix runs them, on the
// PC p: the comparison of the file's header.
void dry_then_real(DryRun &t, const fs::path &p, const std::vector<std::string> &args,
                   const std::string &what, const std::vector<std::string> &prefix = {}, bool tight = false)
{
    // The order matters: the dry run goes first on the untouched drive, then the drive is copied
    // for the diff, and only then does the real run change it.
    fs::path c = p / "c";
    Snapshot before = snapshot(c);
    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");
    program::Outcome dry = t.run(p, dry_args, prefix);
    EXPECT_EQ("", tree_diff(before, snapshot(c))) << what << ": the dry run changed drive C";
    EXPECT_TRUE(fs::is_empty(t.dir / "tmp")) << what << ": the dry run left a file";
    // The copy of the drive that the diff is given to, made now.
    fs::path patched = t.dir / "patched";
    // The test calls this once for each case with the same dir, so the copy left by the case
    // before must go first.
    fs::remove_all(patched);
    copy_drive(c, patched);

    program::Outcome real = t.run(p, args, prefix);
    std::vector<std::string> dl = lines_of(dry.out);
    // The lines below index dl[0] and dl[1]. A failure here returns from this function only, and
    // the caller goes on to its next case.
    ASSERT_GE(dl.size(), 2u) << what << ": " << dry.err;
    // Both name drive C first.
    EXPECT_EQ("drive C: " + fs::canonical(c).string(), dl[0]) << what;
    EXPECT_EQ("Dry run: nothing is changed. The install would do this:", dl[1]) << what;
    // Each step line is the real run's; a hedged one may be the same
    // step's failure instead.
    std::vector<std::string> rl = lines_of(real.out);
    // Differences are gathered in one string and checked once at the end, so that a failure shows
    // all the steps that differ and not just the first.
    std::string wrong = rl.empty() || rl[0] != dl[0] ? "real: " + (rl.empty() ? "" : rl[0]) + "\n" : "";
    // The dry run prints one line more than the real run, its "Dry run:" line, so dry line i
    // belongs to real line i - 1: dl[2] is held against rl[1].
    size_t i = 2;
    bool hedge_failed = false;
    // The steps end where the diff begins, at whichever header comes first. Without a diff, they
    // end with the output.
    for (; i < dl.size() && dl[i].rfind("--- ", 0) != 0 && dl[i].rfind("diff --git ", 0) != 0; i++) {
        std::string l = dl[i];
        size_t r = l.find(ROOM);
        // The suffix counts only at the very end of the line. sizeof includes the closing null,
        // hence the 1 taken off.
        bool hedged = r != std::string::npos && r + sizeof ROOM - 1 == l.size();
        // A drive with room for the install many times over hedges nothing.
        EXPECT_TRUE(tight || !hedged) << what << ": hedged with room to spare: " << dl[i];
        if (hedged) {
            l.erase(r);
            // Only a step that is done can depend on room.
            for (const char *failed : {": kept as it was", ": not written", "could not", ": not copied"})
                EXPECT_EQ(std::string::npos, l.find(failed)) << what << ": hedged: " << dl[i];
        }
        size_t k = i - 1;
        std::string got = k < rl.size() ? rl[k] : "";
        // A hedged step passes if both lines agree up to the first ": ", that is, if they name the
        // same thing with another result. Lines without ": " are compared whole and so count as
        // different.
        if (hedged && got != l && got.substr(0, got.find(": ")) == l.substr(0, l.find(": ")))
            hedge_failed = true;
        else if (got != l)
            wrong += "dry:  " + dl[i] + "\nreal: " + got + "\n";
    }
    // i counts the two opening lines and the steps. With three steps i is 5, and the real run must
    // have printed 4 lines: the drive and the three steps.
    EXPECT_EQ(rl.size(), i - 1) << what << "\n" << dry.out << "\n---\n" << real.out;
    EXPECT_EQ("", wrong) << what << "\n" << dry.out << "\n---\n" << real.out;
    // Once a hedged step has failed for real, the exit status can rightly differ from the
    // predicted one, so it is compared only when none has.
    if (!hedge_failed)
        EXPECT_EQ(real.status, dry.status) << what << "\n" << dry.out << dry.err << "\n---\n" << real.out;
    // The diff is cut from the raw output by stepping over i line feeds, not joined again from dl,
    // so that its carriage returns and a last line without a line feed reach patch as they were
    // printed.
    size_t at = 0;
    for (size_t k = 0; k < i; k++)
        at = dry.out.find('\n', at) + 1;
    std::string diff = dry.out.substr(at);

    // A diff that makes a file anew over something that is not a regular
    // file (a FIFO) says nothing of it: patch would write into the FIFO.
    // A link is no such thing: the diff deletes it, as git writes that.
    std::vector<std::string> dd = lines_of(diff);
    // The bound is k + 1 < size and not k < size - 1, which would wrap round to a huge number for
    // an empty diff.
    for (size_t k = 0; k + 1 < dd.size(); k++) {
        std::error_code ec;
        if (dd[k] == "--- /dev/null" && dd[k + 1].rfind("+++ b/", 0) == 0) {
            // The six characters dropped are "+++ b/", which leaves the path relative to drive C.
            fs::path f = patched / dd[k + 1].substr(6);
            fs::file_status st = fs::symlink_status(f, ec);
            if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st) && !fs::is_symlink(st))
                fs::remove(f);
        }
    }
    // The diff is stored outside both copies, so it never shows up in their snapshots.
    spit(t.dir / "dry.diff", diff);
    // git apply takes the same diff, in a copy of its own.
    fs::path applied = t.dir / "applied";
    fs::remove_all(applied);
    // The second copy is taken after the FIFOs are removed and before patch runs, so both tools
    // start from the same files.
    copy_drive(patched, applied);
    // --batch keeps patch from asking questions, which would hang the test, and
    // --no-backup-if-mismatch keeps it from leaving .orig files, which the snapshots would report
    // as differences.
    std::string cmd = "patch -p1 -s --batch --no-backup-if-mismatch -d '" + patched.string() + "' -i '" +
                      (t.dir / "dry.diff").string() + "' 2>&1";
    EXPECT_EQ(0, std::system(cmd.c_str())) << what << ": patch refused the diff:\n" << diff;
    // git apply treats an empty input as an error, so a run that changes no file skips it.
    if (!diff.empty()) {
        // git counts the carriage return at the end of a DOS line as trailing white space, and
        // nowarn makes it apply such lines without complaint.
        cmd = "cd '" + applied.string() + "' && git apply --whitespace=nowarn -p1 '" +
              (t.dir / "dry.diff").string() + "' 2>&1";
        EXPECT_EQ(0, std::system(cmd.c_str())) << what << ": git apply refused the diff:\n" << diff;
    }
    // What the real run left against the patched copy: every file the same
    // but the copies from net\, which their step lines tell.
    Snapshot after = snapshot(c), predicted = snapshot(patched), by_git = snapshot(applied);
    for (auto &l : rl) {
        size_t k = l.find(": copied from net\\");
        if (l.rfind("C:\\NET\\", 0) != 0 || k == std::string::npos)
            continue;
        // "C:\NET\" is 7 characters long. For "C:\NET\NET.EXE: copied from net\" k is 14, so 7
        // characters from position 7 give NET.EXE.
        std::string name = l.substr(7, k - 7);
        // The file is dropped by its name in whichever directory it lies, not only under NET/.
        // Where C:\NET is a link to CLIENT, the snapshot lists it as CLIENT/NET.EXE. A file of
        // that name in the root of drive C stays in the comparison.
        for (Snapshot *s : {&after, &predicted, &by_git})
            for (auto it = s->begin(); it != s->end();)
                it = fs::path(it->first).parent_path() != "" &&
                             fs::path(it->first).filename().string() == name
                         ? s->erase(it) : std::next(it);
        EXPECT_EQ(slurp(p / "start" / "net" / name), slurp(c / "NET" / name)) << what << ": " << name;
    }
    // A diff speaks of files only, so a directory that the real run makes and leaves empty could
    // not come out of patch. Directories are therefore left out on all three sides.
    for (Snapshot *s : {&after, &predicted, &by_git})
        for (auto it = s->begin(); it != s->end();)
            it = it->second == "<dir>" ? s->erase(it) : std::next(it);
    // A hedged step that failed leaves what the diff cannot tell.
    if (!hedge_failed) {
        EXPECT_EQ("", tree_diff(after, predicted)) << what << ": patch: the diff is not the real run's\n" << diff;
        EXPECT_EQ("", tree_diff(after, by_git)) << what << ": git apply: the diff is not the real run's\n" << diff;
    }
}

// Drive C of the PC p moved onto a file system of its own, mounted there by
// the shell command mount (with IMG and C for the image and the mount
// point): ext4 for the flags that chattr sets. False where it cannot be.
bool own_fs(DryRun &t, const fs::path &p, const std::string &how)
{
    // This comes before anything is moved, so without root the PC is left whole.
    if (!root())
        return false;
    fs::path keep = t.dir / "c-files", img = t.dir / "c.img";
    // The drive's files are set aside because a mount would hide them. They are copied into the
    // new file system once it is mounted.
    fs::rename(p / "c", keep);
    fs::create_directory(p / "c");
    std::string cmd = "IMG='" + img.string() + "' C='" + (p / "c").string() + "'; " + how + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    // Noted before the copying starts, so that TearDown still unmounts it if the copying throws.
    t.mounted.push_back((p / "c").string());
    copy_drive(keep, p / "c");
    return true;
}

// Run through own_fs, which sets IMG and C. -F lets mkfs.ext4 work on a plain file without asking,
// and -o loop mounts that file as if it were a disk.
const char EXT4[] = "truncate -s 8M \"$IMG\" && mkfs.ext4 -q -F \"$IMG\" && mount -o loop \"$IMG\" \"$C\"";

// The flags are kept in the ext4 image and bind root too. No case clears them: once the image is
// unmounted they no longer stand in the way of removing the PC.
bool chattr(const fs::path &f, const char *flags)
{
    return std::system(("chattr " + std::string(flags) + " '" + f.string() + "' 2>/dev/null").c_str()) == 0;
}

// One drive to try. A null setup takes the demo PC as it is, and the flags left out at the end of
// a case are false. args are those of the real run; dry_then_real adds --dry-run itself.
struct Fixture {
    const char *what;
    std::function<bool(DryRun &, const fs::path &)> setup;   // false: cannot be made here
    std::vector<std::string> args;
    bool as_nobody;
    bool tight;      // drive C has little room, or none it can tell
};

TEST_F(DryRun, PredictsTheRealRunOnEveryDrive)
{
    // Some cases need a drive that already has the client, so this does a real install first. It
    // is static so that the lambdas below can use it without capturing it.
    static const auto install = [](DryRun &t, const fs::path &p) { return t.run(p, {"--install"}).status == 0; };
    const Fixture cases[] = {
        {"fresh install", nullptr, {"--install", "--computer-name", "PC07", "--network-folder", "\\\\S\\P"}},
        {"install again", install, {"--install", "--workgroup", "MUHASEBE"}},
        {"names only", install, {"--computer-name", "YENI AD", "--workgroup", "G"}},
        {"names without a client", nullptr, {"--computer-name", "PC07"}},
        {"read-only CONFIG.SYS",
         [](DryRun &, const fs::path &p) {
             // Root is not held back by a missing write bit and an ordinary user is, so what comes
             // of the step depends on who runs the tests. Both runs must tell the same either way.
             fs::permissions(p / "c" / "CONFIG.SYS", fs::perms::owner_read);
             return true;
         }, {"--install"}},
        {"no net", [](DryRun &, const fs::path &p) { return fs::remove_all(p / "start" / "net") > 0; },
         {"--install"}},
        {"an empty net", [](DryRun &, const fs::path &p) {
             fs::remove_all(p / "start" / "net");
             return fs::create_directory(p / "start" / "net");
         }, {"--install"}},
        {"a net that the user may not read",
         [](DryRun &t, const fs::path &p) {
             if (!root())
                 return false;
             // The test directory was made with mode 0700. The other user needs the execute bit to
             // pass through it to the PC and to the temporary directory.
             fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             fs::permissions(t.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
             fs::permissions(p / "c", fs::perms::all);
             for (auto &e : fs::directory_iterator(p / "c"))
                 fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
             fs::permissions(p / "start" / "net", fs::perms::owner_all);
             return true;
         }, {"--install"}, true},
        {"an installed client file larger than the new one, and a copy's leftover",
         [](DryRun &t, const fs::path &p) {
             if (!install(t, p))
                 return false;
             // The old file is filled with a byte of its own, so a tail of it left behind a
             // shorter new one would show when dry_then_real compares the copy with its source.
             spit(p / "c" / "NET" / "DELAY.EXE", std::string(300000, 'D'));
             spit(p / "c" / "AUTOEXEC.$$$", std::string(100000, 'A'));
             return true;
         }, {"--install", "--computer-name", "PC08"}},
        {"CONFIG.SYS with configuration blocks, the last not [COMMON]",
         [](DryRun &, const fs::path &p) {
             // DOS reads a line as part of the block above it, so lines merely added at the end
             // would belong to [oyun]. The last line also lacks its line end, so added text could
             // run into it.
             spit(p / "c" / "CONFIG.SYS", "[menu]\r\nmenuitem=ag\r\nmenuitem=oyun\r\n[common]\r\nfiles=40\r\n"
                                          "[ag]\r\nlastdrive=z\r\n[oyun]\r\nbuffers=20");
             return true;
         }, {"--install"}},
        {"CONFIG.SYS a link out of drive C",
         [](DryRun &t, const fs::path &p) {
             spit(t.dir / "outside.txt", "DEVICE=OUTSIDE.SYS\r\n");
             fs::remove(p / "c" / "CONFIG.SYS");
             fs::create_symlink(t.dir / "outside.txt", p / "c" / "CONFIG.SYS");
             return true;
         }, {"--install"}},
        {"CONFIG.SYS a link into C:\\DOS, AUTOEXEC.BAT an absolute one into drive C",
         [](DryRun &, const fs::path &p) {
             // One link is relative and one absolute. In the copies made for patch the first leads
             // to the copy's own DOS directory, the second still to the PC's drive.
             fs::create_directory(p / "c" / "DOS");
             fs::rename(p / "c" / "CONFIG.SYS", p / "c" / "DOS" / "CONFIG.ORG");
             fs::create_symlink("DOS/CONFIG.ORG", p / "c" / "CONFIG.SYS");
             fs::rename(p / "c" / "AUTOEXEC.BAT", p / "c" / "DOS" / "AUTOEXEC.ORG");
             fs::create_symlink(p / "c" / "DOS" / "AUTOEXEC.ORG", p / "c" / "AUTOEXEC.BAT");
             return true;
         }, {"--install"}},
        {"C:\\NET a link to another directory of drive C",
         [](DryRun &t, const fs::path &p) {
             if (!install(t, p))
                 return false;
             // snapshot does not follow links, so the client's files are listed under CLIENT/ here
             // and NET is only a link's text.
             fs::rename(p / "c" / "NET", p / "c" / "CLIENT");
             fs::create_directory_symlink("CLIENT", p / "c" / "NET");
             return true;
         }, {"--install", "--computer-name", "PC08"}},
        {"CONFIG.SYS and SYSTEM.INI FIFOs",
         [](DryRun &t, const fs::path &p) {
             if (!install(t, p))
                 return false;
             // Opening a FIFO to read waits until someone opens it to write, so a run that took
             // these for plain files would hang.
             fs::remove(p / "c" / "CONFIG.SYS");
             fs::remove(p / "c" / "NET" / "SYSTEM.INI");
             return mkfifo((p / "c" / "CONFIG.SYS").c_str(), 0644) == 0 &&
                    mkfifo((p / "c" / "NET" / "SYSTEM.INI").c_str(), 0644) == 0;
         }, {"--install", "--computer-name", "PC08"}},
        {"a whole new content left by a cut run, a commit that never came, and a temporary file",
         [](DryRun &, const fs::path &p) {
             // CONFIG.SYS itself is gone and its text stands only in CONFIG.$$Y, while
             // AUTOEXEC.BAT is still there beside both kinds of leftover.
             fs::rename(p / "c" / "CONFIG.SYS", p / "c" / "CONFIG.$$Y");
             spit(p / "c" / "AUTOEXEC.$$Y", "REM WHOLE\r\n");
             spit(p / "c" / "AUTOEXEC.$$$", "REM HALF\r\n");
             return true;
         }, {"--install", "--computer-name", "PC07"}},
        {"the user's .BAKs, CONFIG.SYS missing beside its own",
         [](DryRun &, const fs::path &p) {
             fs::rename(p / "c" / "CONFIG.SYS", p / "c" / "CONFIG.BAK");
             spit(p / "c" / "AUTOEXEC.BAK", "REM USER\r\n");
             return true;
         }, {"--install", "--computer-name", "PC07"}},
        {"a large AUTOEXEC.BAT, changed here and there",
         [](DryRun &, const fs::path &p) {
             std::string text = "@ECHO OFF\r\npath c:\\dos\r\n";
             // Ten lines of the 200000 are in small letters, at 7, 20007 and so on up to 180007.
             // The others repeat every 97 numbers, so the lines around a change look alike in many
             // places and its line number has to be right.
             for (int i = 0; i < 200000; i++)
                 text += i % 20000 == 7 ? "rem small letters\r\n" : "REM LINE " + std::to_string(i % 97) + "\r\n";
             spit(p / "c" / "AUTOEXEC.BAT", text + "REM THE END");
             return true;
         }, {"--install"}},
        {"an AUTOEXEC.BAT of more changes than the diff keeps apart, lines longer than its blocks, the last "
         "line without its line feed",
         [](DryRun &, const fs::path &p) {
             std::string text = "@ECHO OFF\r\n";
             // Every second line is in small letters, so 200000 lines to change alternate with as
             // many others and no two of them are neighbours.
             for (int i = 0; i < 400000; i++)
                 text += i % 2 ? "SET A=" + std::to_string(i % 13) + "\r\n" : "rem x" + std::to_string(i % 7) + "\r\n";
             // Four lines of 70004, 70013, 70022 and 70031 characters before their line ends, with
             // capital and small letters in turn.
             for (int i = 0; i < 4; i++)
                 text += "rem " + std::string(70000 + 9 * i, i % 2 ? 'y' : 'Y') + "\r\n";
             spit(p / "c" / "AUTOEXEC.BAT", text + "rem the end");
             return true;
         }, {"--install"}},
        {"3000 files in net\\, a third of them installed before with other bytes",
         [](DryRun &t, const fs::path &p) {
             if (!install(t, p))
                 return false;
             // Each file holds its own number, so bytes copied under the wrong name would be
             // noticed. Those whose number divides by 3, 1000 in all, are there already with other
             // bytes.
             for (int i = 0; i < 3000; i++) {
                 char name[16];
                 std::snprintf(name, sizeof name, "F%04d.DAT", i);
                 spit(p / "start" / "net" / name, std::to_string(i));
                 if (i % 3 == 0)
                     spit(p / "c" / "NET" / name, "old");
             }
             return true;
         }, {"--install", "--computer-name", "PC08"}},
        {"C:\\NET 3000 directories deep",
         [](DryRun &t, const fs::path &p) {
             if (!install(t, p))
                 return false;
             // Made after the install, since C:\NET must exist to hold them.
             deep(p / "c" / "NET", 3000);
             return true;
         }, {"--install", "--computer-name", "PC08"}},
        {"a read-only mount",
         [](DryRun &t, const fs::path &p) {
             std::string c = (p / "c").string();
             // It takes two calls: Linux ignores MS_RDONLY when a bind mount is first made and
             // heeds it only in a remount. Between them the mount is noted, so it is undone even
             // if the second call fails.
             if (!root() || mount(c.c_str(), c.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return false;
             t.mounted.push_back(c);
             return mount(nullptr, c.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
         }, {"--install"}},
        {"a full disk, and a 4 GB sparse file in net\\",
         [](DryRun &t, const fs::path &p) {
             std::string c = (p / "c").string();
             fs::path keep = t.dir / "c-files";
             fs::rename(p / "c", keep);
             fs::create_directory(p / "c");
             if (!root() || mount("tmpfs", c.c_str(), "tmpfs", 0, "size=20k") != 0)
                 return false;
             t.mounted.push_back(c);
             for (auto &e : fs::directory_iterator(keep))
                 fs::copy_file(e.path(), p / "c" / e.path().filename());
             // The file is only given a length, 4ll << 30 or 4294967296 bytes, one more than 32
             // bits can hold. It takes up next to no disk where it lies but could never fit on the
             // 20 KB drive.
             int fd = open((p / "start" / "net" / "BIG.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
             bool ok = fd >= 0 && ftruncate(fd, 4ll << 30) == 0;
             if (fd >= 0)
                 close(fd);
             return ok;
         }, {"--install"}, false, true},
        {"a FAT32 image through fusefat, whose statfs tells no size",
         [](DryRun &t, const fs::path &p) {
             if (!root() || access("/dev/fuse", R_OK | W_OK) != 0)
                 return false;
             if (std::system("command -v fusefat >/dev/null && command -v mkfs.fat >/dev/null") != 0) {
                 // Without /dev/fuse the case is passed over, but missing tools are a failure, so
                 // that an incomplete set-up does not quietly drop the case.
                 ADD_FAILURE() << "fusefat or mkfs.fat is not installed (tools/packages.txt lists them)";
                 return false;
             }
             fs::path img = t.dir / "fat32.img", keep = t.dir / "c-files";
             std::string c = (p / "c").string();
             fs::rename(p / "c", keep);
             fs::create_directory(p / "c");
             std::string cmd = "truncate -s 64M '" + img.string() + "' && mkfs.fat -F 32 '" + img.string() +
                               "' >/dev/null && fusefat -o rw+ '" + img.string() + "' '" + c + "' >/dev/null 2>&1";
             if (std::system(cmd.c_str()) != 0)
                 return false;
             t.mounted.push_back(c);
             struct statvfs st;
             // A size told here does not end the case. It is still run, and the line printed says
             // that it then tests something else.
             if (statvfs(c.c_str(), &st) != 0 || st.f_blocks != 0)
                 std::printf("fusefat tells its size here: the case is one of a known size\n");
             for (auto &e : fs::directory_iterator(keep))
                 spit(p / "c" / e.path().filename(), slurp(e.path()));
             return true;
         }, {"--install", "--computer-name", "PC07"}, false, true},
        {"a sticky drive C whose AUTOEXEC.BAT another user owns and anyone may write",
         [](DryRun &t, const fs::path &p) {
             if (!root())
                 return false;
             fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             fs::permissions(t.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
             // In a sticky directory a file can be renamed or removed only by its owner, the
             // directory's owner or root. AUTOEXEC.BAT stays root's with mode 0666, so user 65534
             // can write into it but not replace it, while CONFIG.SYS, given to that user below,
             // can be replaced.
             fs::permissions(p / "c", fs::perms::all | fs::perms::sticky_bit);
             fs::permissions(p / "c" / "AUTOEXEC.BAT", fs::perms::all & ~fs::perms::owner_exec &
                                                       ~fs::perms::group_exec & ~fs::perms::others_exec);
             return chown((p / "c" / "CONFIG.SYS").c_str(), 65534, 65534) == 0;
         }, {"--install", "--computer-name", "PC07"}, true},
        {"CONFIG.SYS immutable, AUTOEXEC.BAT append-only",
         [](DryRun &t, const fs::path &p) {
             // An immutable file can be neither written, renamed nor removed. An append-only one
             // takes new bytes at its end, but its old ones cannot be changed, nor can it be
             // replaced.
             return own_fs(t, p, EXT4) && chattr(p / "c" / "CONFIG.SYS", "+i") &&
                    chattr(p / "c" / "AUTOEXEC.BAT", "+a");
         }, {"--install"}},
        {"drive C append-only",
         [](DryRun &t, const fs::path &p) { return own_fs(t, p, EXT4) && chattr(p / "c", "+a"); },
         {"--install"}},
        {"C:\\NET immutable",
         [](DryRun &t, const fs::path &p) {
             // The install must come before the flag, as C:\NET has to be filled first. Afterwards
             // no name can be added to or taken from it, though the files in it can still be
             // written.
             return own_fs(t, p, EXT4) && install(t, p) && chattr(p / "c" / "NET", "+i");
         }, {"--install", "--computer-name", "PC08"}},
        {"a client file of C:\\NET immutable, and a new one in net\\",
         [](DryRun &t, const fs::path &p) {
             if (!own_fs(t, p, EXT4) || !install(t, p))
                 return false;
             // Written after the install, so the NET.EXE in C:\NET differs from the new one and
             // cannot be passed over as the same.
             spit(p / "start" / "net" / "NET.EXE", "NEW");
             return chattr(p / "c" / "NET" / "NET.EXE", "+i");
         }, {"--install"}},
        {"CONFIG.SYS a mount point",
         [](DryRun &t, const fs::path &p) {
             spit(t.dir / "mounted.sys", "DEVICE=MOUNTED.SYS\r\n");
             std::string c = (p / "c" / "CONFIG.SYS").string();
             // A file that is a mount point can be written, but renaming another over it or
             // removing it fails with EBUSY, even for root.
             if (!root() || mount((t.dir / "mounted.sys").c_str(), c.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return false;
             t.mounted.push_back(c);
             return true;
         }, {"--install"}},
        {"a file of net\\ that the user may not read",
         [](DryRun &t, const fs::path &p) {
             if (!root())
                 return false;
             fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             fs::permissions(t.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
             fs::permissions(p / "c", fs::perms::all);
             for (auto &e : fs::directory_iterator(p / "c"))
                 fs::permissions(e.path(), fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                           ~fs::perms::others_exec);
             fs::permissions(p / "start" / "net" / "NET.EXE", fs::perms::owner_read);
             return true;
         }, {"--install", "--computer-name", "PC07"}, true},
        {"an unprivileged user and root's files",
         [](DryRun &t, const fs::path &p) {
             if (!root())
                 return false;
             fs::permissions(t.dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             fs::permissions(t.dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
             // One file of the root that this user cannot even read.
             spit(p / "c" / "SECRET.TXT", "x");
             // The drive's other files keep their owner and modes, so this case, unlike those that
             // open drive C to all, shows a user who has no rights there.
             fs::permissions(p / "c" / "SECRET.TXT", fs::perms::owner_read);
             return true;
         }, {"--install", "--computer-name", "PC07"}, true},
    };
    int tried = 0;
    for (const auto &k : cases) {
        // The mounts of the case before must go before its directories are removed, or the removal
        // would reach into them and stop at the mount points.
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
        mounted.clear();
        fs::remove_all(dir / "p");
        // own_fs and two of the cases move the drive to this name, and a directory cannot be
        // renamed over one that has files in it.
        fs::remove_all(dir / "c-files");
        fs::path p = pc("p");
        // A set-up that gives up may have moved or mounted things already. That does no harm,
        // since the next round unmounts and builds the PC anew.
        if (k.setup && !k.setup(*this, p)) {
            std::printf("not tried here: %s\n", k.what);
            continue;
        }
        tried++;
        // 65534 is the user and group usually called nobody. --clear-groups drops the groups
        // inherited from root, which might still open files to it. Each case that asks for this
        // has checked for root in its set-up.
        std::vector<std::string> prefix;
        if (k.as_nobody)
            prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        dry_then_real(*this, p, k.args, k.what, prefix, k.tight);
    }
    // Cases that cannot be made are passed over, so this keeps the test from passing with hardly
    // any of them tried.
    EXPECT_GT(tried, 10);
}

// The space that statfs tells: a file system of no blocks at all (fusefat
// on FAT32, some network ones) tells no size, which is not no room.
TEST(DrySpace, ASizeOfNoBlocksIsUnknown)
{
    struct statvfs st {};
    // Starts at 1 so that the 0 expected below can only have been written by the call.
    unsigned long blok = 1;
    st.f_frsize = 1024;
    EXPECT_EQ(0ul, host::space_of(st, false, &blok));
    EXPECT_EQ(0ul, blok) << "no blocks: no size known";
    st.f_blocks = 100;
    st.f_bfree = 10;
    // The two counts differ on purpose: 4 blocks of 1024 bytes make 4096 for an ordinary user, 10
    // make 10240 for root.
    st.f_bavail = 4;
    EXPECT_EQ(4096ul, host::space_of(st, false, &blok));
    EXPECT_EQ(1024ul, blok);
    EXPECT_EQ(10240ul, host::space_of(st, true, &blok)) << "root takes the blocks kept back for it";
    // Space 0 has two meanings, told apart by the block size: 0 if the size is unknown, 1024 here
    // because the disk is known and full.
    st.f_bavail = 0;
    EXPECT_EQ(0ul, host::space_of(st, false, &blok));
    EXPECT_EQ(1024ul, blok) << "a full disk is known to be full";
}

// Its temporary file has no name: a TMPDIR on drive C changes nothing there.
TEST_F(DryRun, TakesATmpdirOnDriveC)
{
    fs::path p = pc("p");
    // Made before the snapshot, so the directory itself does not count as a change.
    fs::create_directory(p / "c" / "TEMP");
    Snapshot before = snapshot(p / "c");
    program::Outcome r = run(p, {"--install", "--dry-run"}, {}, p / "c" / "TEMP");
    EXPECT_EQ(0, r.status) << r.err;
    // Shows that the run got as far as its diff. Without this, a run that did nothing would pass
    // the check below.
    EXPECT_NE(std::string::npos, r.out.find("+++ b/CONFIG.SYS")) << r.out;
    EXPECT_EQ("", tree_diff(before, snapshot(p / "c")));
}

TEST_F(DryRun, OfADriveWithALinkLoopEnds)
{
    fs::path p = pc("p");
    ASSERT_EQ(0, run(p, {"--install"}).status);
    // The link leads from C:\NET back to drive C, so a walk that followed it would go through
    // NET/LOOP/NET/LOOP without end. snapshot takes it by its text and stays out of it.
    fs::create_directory_symlink("..", p / "c" / "NET" / "LOOP");
    Snapshot before = snapshot(p / "c");
    program::Outcome r = run(p, {"--install", "--computer-name", "PC07", "--dry-run"});
    EXPECT_EQ(0, r.status) << r.err;
    // The new name from the arguments must stand in the diff as an added line, so the run did its
    // whole work in spite of the loop.
    EXPECT_NE(std::string::npos, r.out.find("+istasyon_adi=PC07")) << r.out;
    EXPECT_EQ("", tree_diff(before, snapshot(p / "c")));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A SIGKILL at each of the dry run's system calls in turn (strace's fault
// injection, by the call's name and its count), and the other signals that
// end a program: no file is left in TMPDIR, drive C or the start directory.
TEST_F(DryRun, EndedAnywhereLeavesNothing)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    fs::path p = pc("p");
    // On an installed PC the dry run also has C:\NET and its files to read, so there are more
    // places at which to end it.
    ASSERT_EQ(0, run(p, {"--install"}).status);
    Snapshot c = snapshot(p / "c"), start = snapshot(p / "start");
    std::vector<std::string> args = {"--install", "--computer-name", "PC07", "--dry-run"};
    // The calls of a whole dry run: strace's count of each.
    fs::path counts = dir / "counts";
    // With -c strace writes a table of counts in place of a trace, and -U sets its columns, the
    // name first and then the number, as the loop below reads them.
    run(p, args, {"/usr/bin/strace", "-f", "-c", "-U", "name,calls", "-o", counts.string()});
    std::map<std::string, int> calls;
    for (const std::string &l : lines_of(slurp(counts))) {
        std::istringstream in(l);
        std::string name;
        int n = 0;
        // The heading and the rule of dashes have no number in their second column, so reading n
        // fails and they are passed over. The total has one and must be left out by name.
        if (in >> name >> n && name != "total" && name.find('-') == std::string::npos)
            calls[name] = n;
    }
    // If the table could not be read, calls would be empty and the loops below would test nothing.
    ASSERT_GT(calls.size(), 10u) << slurp(counts);
    int kills = 0;
    // One run for each call counted: a call made 12 times gives 12 runs, ended at its first,
    // second and so on up to its twelfth.
    for (auto &[name, n] : calls)
        for (int k = 1; k <= n; k++) {
            std::string at = name + " call " + std::to_string(k);
            program::Outcome r = run(p, args, {"/usr/bin/strace", "-f", "-o", "/dev/null", "-e",
                                               "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(k)});
            // A run that makes fewer calls of this name than were counted ends normally and is not
            // counted as killed.
            kills += r.status != 0;
            // These stop at the first failure, since a file left by one run would make the checks
            // after all later runs fail as well.
            ASSERT_TRUE(fs::is_empty(dir / "tmp")) << at;
            ASSERT_EQ("", tree_diff(c, snapshot(p / "c"))) << at;
            ASSERT_EQ("", tree_diff(start, snapshot(p / "start"))) << at;
        }
    // Makes sure that the injected signal really ended runs. Otherwise the checks above would only
    // have looked at whole ones.
    EXPECT_GT(kills, 100);
    // Unlike SIGKILL, these can be caught or ignored, so the program's own handling of them may
    // come into play. The exit status is not looked at, only what is left.
    for (const char *sig : {"INT", "TERM", "HUP", "QUIT", "USR1", "ALRM"}) {
        // The signal at the first write of the dry run's temporary file.
        std::vector<std::string> prefix = {"/usr/bin/strace", "-f", "-o", "/dev/null", "-e",
                                           std::string("inject=pwrite64:signal=SIG") + sig + ":when=1"};
        run(p, args, prefix);
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << sig;
        EXPECT_EQ("", tree_diff(c, snapshot(p / "c"))) << sig;
    }
}

} // namespace

namespace {

// Another program swaps CONFIG.SYS for a link to a file outside drive C
// and back, again and again, while dry runs read the drive: no dry run
// ever shows that file's text.
TEST_F(DryRun, NeverReadsThroughALinkSwappedIn)
{
    fs::path p = pc("p");
    spit(dir / "outside.txt", "SECRET OUTSIDE DRIVE C\r\n");
    // The link starts under a name of its own beside CONFIG.SYS, ready for the swapper to exchange
    // the two.
    fs::create_symlink(dir / "outside.txt", p / "c" / "SWAP.LNK");
    pid_t swapper = fork();
    if (swapper == 0) {
        std::string a = (p / "c" / "CONFIG.SYS").string(), b = (p / "c" / "SWAP.LNK").string();
        // The child never leaves this loop, so it cannot return into the test framework and run
        // tests a second time. It ends only by the parent's SIGKILL.
        for (;;)
            renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
    int shown = 0;
    // Whether a swap falls between a run's look at the file and its reading is chance, so the run
    // is repeated 150 times.
    for (int i = 0; i < 150; i++) {
        program::Outcome r = run(p, {"--install", "--dry-run"});
        shown += r.out.find("SECRET") != std::string::npos;
    }
    kill(swapper, SIGKILL);
    // Waiting until the child is gone means that no more swaps happen while TearDown removes the
    // tree.
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(0, shown);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

} // namespace
