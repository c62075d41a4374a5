// The writers byte for byte: the CONFIG.SYS and AUTOEXEC.BAT editors, the
// settings file's patch and read-back, TCP.BAT, and the whole install on a
// temporary drive with its progress line.
#include "fixture.h"
#include "install/install.h"

#include <sys/stat.h>
#include <vector>

namespace {

using fixture::show;
namespace fs = std::filesystem;

const std::string DEV = "DEVICE=C:\\NET\\IFSHLP.SYS";
const std::optional<std::string> MISSING;

struct EditCase {
    std::optional<std::string> in;   // the old file; nullopt: there is none
    std::string out;                 // the new file's bytes
};

struct Editors : fixture::Drive {
    // Runs one editor on the old file and gives the new file's bytes.
    std::optional<std::string> edit(void (*writer)(), const char *name, const char *bak,
                                    const std::optional<std::string> &in)
    {
        fs::remove(c / name);
        fixture::changed();
        if (in)
            putc(name, *in);
        netvar = 1;
        writer();
        EXPECT_FALSE(fs::exists(c / bak)) << "the whole new content stayed under its own name";
        return onc(name);
    }
};

TEST_F(Editors, ConfigSys)
{
    const std::string L1000(1000, 'x'), U1000(1000, 'X');
    const std::vector<EditCase> cases = {
        {"files=40\r\nbuffers=20\r\n", "FILES=40\r\nBUFFERS=20\r\n\r\n" + DEV},
        {"files=40\r\nbuffers=20", "FILES=40\r\nBUFFERS=20\r\n" + DEV},
        {"", "\r\n" + DEV},
        {MISSING, "\r\n" + DEV},
        {"\r\n", "\r\n\r\n" + DEV},
        // The device line in any case counts; nothing is added.
        {"a\r\ndevice=c:\\net\\ifshlp.sys\r\nb\r\n", "A\r\n" + DEV + "\r\nB\r\n\r\n"},
        {"Device=C:\\Net\\IfsHlp.Sys", DEV + "\r\n"},
        {DEV + "\r\n", DEV + "\r\n\r\n"},
        // More or less than the device line does not count.
        {DEV + " /Q\r\n", DEV + " /Q\r\n\r\n" + DEV},
        {" " + DEV + "\r\n", " " + DEV + "\r\n\r\n" + DEV},
        {DEV + " \r\n", DEV + " \r\n\r\n" + DEV},
        {"DEVICE=C:\\NET\\IFSHLP.SY\r\n", "DEVICE=C:\\NET\\IFSHLP.SY\r\n\r\n" + DEV},
        {"DEVICEHIGH=C:\\NET\\IFSHLP.SYS\r\n", "DEVICEHIGH=C:\\NET\\IFSHLP.SYS\r\n\r\n" + DEV},
        {DEV + DEV + "\r\n", DEV + DEV + "\r\n\r\n" + DEV},
        // Text mode: LF alone, stray CRs, a Ctrl-Z and what follows it.
        {"a\nb\n", "A\r\nB\r\n\r\n" + DEV},
        {"a\rb\r\r\nc", "AB\r\nC\r\n" + DEV},
        {"rem x\r\n\x1a" "device=c:\\net\\ifshlp.sys\r\n", "REM X\r\n\r\n" + DEV},
        // Only a to z change; 0xFF and NUL are data; a NUL keeps a line
        // from being the device line.
        {"\xff\x81\xe7z{}\r\n", "\xff\x81\xe7Z{}\r\n\r\n" + DEV},
        {std::string("a\0b\r\n", 5), std::string("A\0B\r\n\r\n", 7) + DEV},
        {DEV + std::string(1, '\0') + "\r\n", DEV + std::string(1, '\0') + "\r\n\r\n" + DEV},
        {std::string("\0", 1), std::string("\0\r\n", 3) + DEV},
        // Long lines pass whole.
        {L1000 + "\r\n" + L1000, U1000 + "\r\n" + U1000 + "\r\n" + DEV},
        {std::string(79, 'q') + "\r\ndevice=c:\\net\\ifshlp.sys",
         std::string(79, 'Q') + "\r\n" + DEV + "\r\n"},
        {DEV + L1000 + "\r\n", DEV + U1000 + "\r\n\r\n" + DEV},
    };
    for (const EditCase &k : cases)
        EXPECT_EQ(show(k.out), show(edit(configyaz, "CONFIG.SYS", "CONFIG.$$Y", k.in).value_or("<none>")))
            << "input: " << (k.in ? show(*k.in) : "<no file>");
}

// DOS reads the lines of a configuration block only in the configuration
// chosen at start-up; the lines before the first block header and those of
// [COMMON] blocks in every one. The device line must stand there.
TEST_F(Editors, ConfigSysWithConfigurationBlocks)
{
    const std::string C = "[COMMON]\r\n";
    const std::string MENU = "[menu]\r\nmenuitem=ag, Ag\r\nmenuitem=oyun, Oyun\r\n";
    const std::string UMENU = "[MENU]\r\nMENUITEM=AG, AG\r\nMENUITEM=OYUN, OYUN\r\n";
    const std::vector<EditCase> cases = {
        // No [COMMON] block: the last block gets none of it.
        {MENU + "[ag]\r\ndevice=c:\\dos\\himem.sys\r\n[oyun]\r\nfiles=40\r\n",
         UMENU + "[AG]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[OYUN]\r\nFILES=40\r\n\r\n" + C + DEV},
        // The last block is [COMMON], in any case and with blanks around it:
        // the device line goes at its end as in a file without blocks.
        {MENU + "[ag]\r\n[oyun]\r\n[COMMON]\r\nbuffers=20\r\n",
         UMENU + "[AG]\r\n[OYUN]\r\n[COMMON]\r\nBUFFERS=20\r\n\r\n" + DEV},
        {MENU + "[ag]\r\n[common]\r\n", UMENU + "[AG]\r\n[COMMON]\r\n\r\n" + DEV},
        {"[ag]\r\n[Common]", "[AG]\r\n[COMMON]\r\n" + DEV},
        {"[ag]\r\n \t[common]\t \r\nfiles=40", "[AG]\r\n \t[COMMON]\t \r\nFILES=40\r\n" + DEV},
        // Any other header opens a block of its own: blanks inside the
        // brackets, more after them, a NUL, no closing bracket, no name.
        {"[ag]\r\n[ Common ]\r\n", "[AG]\r\n[ COMMON ]\r\n\r\n" + C + DEV},
        {"[ag]\r\n[com mon]\r\n", "[AG]\r\n[COM MON]\r\n\r\n" + C + DEV},
        {"[ag]\r\n[common] rem\r\n", "[AG]\r\n[COMMON] REM\r\n\r\n" + C + DEV},
        {"[ag]\r\n[common]]\r\n", "[AG]\r\n[COMMON]]\r\n\r\n" + C + DEV},
        {std::string("[ag]\r\n[common]\0\r\n", 17), std::string("[AG]\r\n[COMMON]\0\r\n\r\n", 19) + C + DEV},
        {"[ag]\r\n[common\r\n", "[AG]\r\n[COMMON\r\n\r\n" + C + DEV},
        {"[common]\r\n[\r\n", "[COMMON]\r\n[\r\n\r\n" + C + DEV},
        {"  [ag]", "  [AG]\r\n" + C + DEV},
        {"[]", "[]\r\n" + C + DEV},
        // [COMMON] in the middle, not last.
        {"[common]\r\nfiles=40\r\n[ag]\r\nbuffers=20\r\n",
         "[COMMON]\r\nFILES=40\r\n[AG]\r\nBUFFERS=20\r\n\r\n" + C + DEV},
        // The device line where every configuration reads it: in a [COMMON]
        // block, or before the first header. Nothing is added.
        {MENU + "[common]\r\ndevice=c:\\net\\ifshlp.sys\r\n[ag]\r\nfiles=40\r\n",
         UMENU + "[COMMON]\r\n" + DEV + "\r\n[AG]\r\nFILES=40\r\n\r\n"},
        {"device=c:\\net\\ifshlp.sys\r\n" + MENU + "[ag]\r\nfiles=40",
         DEV + "\r\n" + UMENU + "[AG]\r\nFILES=40\r\n"},
        {"[ag]\r\n[common]\r\n" + DEV, "[AG]\r\n[COMMON]\r\n" + DEV + "\r\n"},
        // The device line only in a block of one configuration counts not.
        {MENU + "[ag]\r\ndevice=c:\\net\\ifshlp.sys\r\n[oyun]\r\n",
         UMENU + "[AG]\r\n" + DEV + "\r\n[OYUN]\r\n\r\n" + C + DEV},
        {"[ag]\r\n" + DEV + "\r\n", "[AG]\r\n" + DEV + "\r\n\r\n" + C + DEV},
        {"[ag]\r\n" + DEV + "\r\n[common]\r\nfiles=40",
         "[AG]\r\n" + DEV + "\r\n[COMMON]\r\nFILES=40\r\n" + DEV},
        {"[ ag]\r\n" + DEV + "\r\n[ common]\r\n" + DEV,
         "[ AG]\r\n" + DEV + "\r\n[ COMMON]\r\n" + DEV + "\r\n" + C + DEV},
        // The last line without a line end, a header or not.
        {MENU + "[oyun]\r\nfiles=40", UMENU + "[OYUN]\r\nFILES=40\r\n" + C + DEV},
        {"[ag]\r\nx\r\n[oyun]", "[AG]\r\nX\r\n[OYUN]\r\n" + C + DEV},
        // Text mode: LF alone, a CR inside the brackets, a Ctrl-Z and the
        // header after it.
        {"[ag]\nfiles=40\n[common]\n", "[AG]\r\nFILES=40\r\n[COMMON]\r\n\r\n" + DEV},
        {"[ag]\r\n[com\rmon]\r\n", "[AG]\r\n[COMMON]\r\n\r\n" + DEV},
        {"[ag]\r\nx\r\n\x1a[common]\r\n", "[AG]\r\nX\r\n\r\n" + C + DEV},
        // A "[" that does not begin the line makes no header: a file without
        // blocks, edited as always.
        {"rem [ag]\r\nx[oyun]\r\n", "REM [AG]\r\nX[OYUN]\r\n\r\n" + DEV},
        {"files=40\r\n" + DEV + "\r\n", "FILES=40\r\n" + DEV + "\r\n\r\n"},
    };
    for (const EditCase &k : cases)
        EXPECT_EQ(show(k.out), show(edit(configyaz, "CONFIG.SYS", "CONFIG.BAK", k.in).value_or("<none>")))
            << "input: " << (k.in ? show(*k.in) : "<no file>");
}

// Lines longer than the editor's block go out in pieces; what a header is
// does not depend on where the pieces are cut. The first piece of a line
// at the file's start holds TF_BLOCK bytes, so each header below is cut at
// every place around TF_BLOCK.
TEST_F(Editors, ConfigSysBlockHeadersOfAnyLength)
{
    const std::string C = "[COMMON]\r\n";
    const int B = (int)TF_BLOCK;
    for (int cut = B - 12; cut <= B + 2; cut++) {
        std::string blanks(cut, ' ');
        struct { std::string in, out; } cases[] = {
            // Blanks before [COMMON], then the last header: nothing in between.
            {blanks + "[common]\r\n", blanks + "[COMMON]\r\n\r\n" + DEV},
            {"[ag]\r\n" + blanks + "[common]\r\n", "[AG]\r\n" + blanks + "[COMMON]\r\n\r\n" + DEV},
            // Blanks after it; then one more character that makes it another header.
            {"[ag]\r\n[common]" + blanks + "\r\n", "[AG]\r\n[COMMON]" + blanks + "\r\n\r\n" + DEV},
            {"[ag]\r\n[common]" + blanks + "x\r\n", "[AG]\r\n[COMMON]" + blanks + "X\r\n\r\n" + C + DEV},
            // A name as long, and a line that only ends in a header.
            {"[common]\r\n[" + std::string(cut, 'a') + "]\r\n",
             "[COMMON]\r\n[" + std::string(cut, 'A') + "]\r\n\r\n" + C + DEV},
            {"[ag]\r\n" + std::string(cut, 'x') + "[common]\r\n",
             "[AG]\r\n" + std::string(cut, 'X') + "[COMMON]\r\n\r\n" + C + DEV},
            // The device line right after a long [COMMON] header counts; after
            // a long header of another block it counts not.
            {"[ag]\r\n[common]" + blanks + "\r\n" + DEV, "[AG]\r\n[COMMON]" + blanks + "\r\n" + DEV + "\r\n"},
            {"[ag" + blanks + "]\r\n" + DEV, "[AG" + blanks + "]\r\n" + DEV + "\r\n" + C + DEV},
        };
        for (auto &k : cases)
            EXPECT_EQ(show(k.out), show(edit(configyaz, "CONFIG.SYS", "CONFIG.BAK", k.in).value_or("<none>")))
                << "cut " << cut << ", input of " << k.in.size() << " bytes";
    }
    // A header three blocks long, the device line in the block it opens.
    std::string name(3 * B, 'n');
    std::string out = *edit(configyaz, "CONFIG.SYS", "CONFIG.BAK", "[common]\r\n[" + name + "]\r\n" + DEV + "\r\n");
    EXPECT_EQ(show("[COMMON]\r\n[" + std::string(3 * B, 'N') + "]\r\n" + DEV + "\r\n\r\n" + C + DEV), show(out));
}

// The device line of a [COMMON] block across the cut between two reads.
TEST_F(Editors, ConfigSysDeviceLineAcrossTheReads)
{
    const int B = (int)TF_BLOCK;
    for (int at = B - 30; at <= B + 2; at++) {
        std::string head = "[ag]\r\n[common]\r\n";
        std::string filler = "rem " + std::string(at - head.size() - 6, 'f') + "\r\n";
        std::string in = head + filler + DEV + "\r\n";
        ASSERT_EQ((size_t)at, head.size() + filler.size());
        std::string want = "[AG]\r\n[COMMON]\r\nREM " + std::string(at - head.size() - 6, 'F') + "\r\n" + DEV + "\r\n\r\n";
        EXPECT_EQ(show(want), show(edit(configyaz, "CONFIG.SYS", "CONFIG.BAK", in).value_or("<none>")))
            << "device line at " << at;
    }
}

TEST_F(Editors, ConfigSysWithBlocksRunsAgainOnItsOwnResult)
{
    std::string once = *edit(configyaz, "CONFIG.SYS", "CONFIG.BAK",
                             std::string("[menu]\r\nmenuitem=ag\r\n[ag]\r\nfiles=40\r\n"));
    EXPECT_EQ(show("[MENU]\r\nMENUITEM=AG\r\n[AG]\r\nFILES=40\r\n\r\n[COMMON]\r\n" + DEV), show(once));
    netvar = 1;
    configyaz();
    EXPECT_EQ(show(once + "\r\n"), show(*onc("CONFIG.SYS")));
}

TEST_F(Editors, ConfigSysRunsAgainOnItsOwnResult)
{
    std::string once = *edit(configyaz, "CONFIG.SYS", "CONFIG.$$Y", std::string("files=40\r\n"));
    netvar = 1;
    configyaz();
    EXPECT_EQ(show("FILES=40\r\n\r\n" + DEV + "\r\n"), show(*onc("CONFIG.SYS")));
    configyaz();
    EXPECT_EQ(show("FILES=40\r\n\r\n" + DEV + "\r\n\r\n"), show(*onc("CONFIG.SYS")));
    EXPECT_NE(once, *onc("CONFIG.SYS"));
}

TEST_F(Editors, AutoexecBat)
{
    const std::string N = ";C:\\NET";
    const std::string P(500, 'p');
    const std::vector<EditCase> cases = {
        {"@echo off\r\npath c:\\dos\r\n", "@ECHO OFF\r\nPATH C:\\DOS" + N + "\r\n\r\n"},
        {"SET PATH=C:\\DOS\r\n", "SET PATH=C:\\DOS" + N + "\r\n\r\n"},
        {"PATH=C:\\DOS;\r\n", "PATH=C:\\DOS;" + N + "\r\n\r\n"},
        // Any mention of PATH makes a PATH line.
        {"rem pathfinder\r\nx\r\n", "REM PATHFINDER" + N + "\r\nX\r\n\r\n"},
        {"echo %path%\r\n", "ECHO %PATH%" + N + "\r\n\r\n"},
        // C:\NET anywhere, also as the start of a longer name, and in lower case.
        {"path c:\\network;c:\\dos\r\n", "PATH C:\\NETWORK;C:\\DOS\r\n\r\n"},
        {"path c:\\net\r\n", "PATH C:\\NET\r\n\r\n"},
        {"path a\r\npath b\r\n", "PATH A" + N + "\r\nPATH B" + N + "\r\n\r\n"},
        // The last line without a line end.
        {"path c:\\dos", "PATH C:\\DOS" + N + "\r\n"},
        {"@echo off\r\nprompt $p$g", "@ECHO OFF\r\nPROMPT $P$G\r\nPATH=C:\\NET"},
        {"prompt $p$g\r\n", "PROMPT $P$G\r\n\r\nPATH=C:\\NET"},
        {"", "\r\nPATH=C:\\NET"},
        {MISSING, "\r\nPATH=C:\\NET"},
        // Matches that restart inside a near miss, and ones a line end or a
        // NUL breaks.
        {"ppath\r\n", "PPATH" + N + "\r\n\r\n"},
        {"papath\r\n", "PAPATH" + N + "\r\n\r\n"},
        {"path c:c:\\net\r\n", "PATH C:C:\\NET\r\n\r\n"},
        {"path c:\\nec:\\net\r\n", "PATH C:\\NEC:\\NET\r\n\r\n"},
        {"pat\r\nh\r\n", "PAT\r\nH\r\n\r\nPATH=C:\\NET"},
        {std::string("pa\0th\r\n", 7), std::string("PA\0TH\r\n\r\n", 9) + "PATH=C:\\NET"},
        {std::string("path c:\\ne\0t\r\n", 14), std::string("PATH C:\\NE\0T", 12) + N + "\r\n\r\n"},
        {"path x\n\x1apath y\n", "PATH X" + N + "\r\n\r\n"},
        // A PATH line far longer than any buffer gets its ;C:\NET at the end.
        {"path " + P + "\r\n", "PATH " + std::string(500, 'P') + N + "\r\n\r\n"},
        {"path " + P + "c:\\net" + P, "PATH " + std::string(500, 'P') + "C:\\NET" + std::string(500, 'P') + "\r\n"},
    };
    for (const EditCase &k : cases)
        EXPECT_EQ(show(k.out), show(edit(autoexecyaz, "AUTOEXEC.BAT", "AUTOEXEC.$$Y", k.in).value_or("<none>")))
            << "input: " << (k.in ? show(*k.in) : "<no file>");
}

TEST_F(Editors, AutoexecBatRunsAgainOnItsOwnResult)
{
    edit(autoexecyaz, "AUTOEXEC.BAT", "AUTOEXEC.$$Y", std::string("prompt $p$g"));
    netvar = 1;
    autoexecyaz();
    EXPECT_EQ(show("PROMPT $P$G\r\nPATH=C:\\NET\r\n"), show(*onc("AUTOEXEC.BAT")));
    autoexecyaz();
    EXPECT_EQ(show("PROMPT $P$G\r\nPATH=C:\\NET\r\n\r\n"), show(*onc("AUTOEXEC.BAT")));
}

TEST_F(Editors, DoNothingWhileNoClientDirectoryIsKnown)
{
    putc("CONFIG.SYS", "files=40\r\n");
    putc("AUTOEXEC.BAT", "path c:\\dos\r\n");
    netvar = 0;
    configyaz();
    autoexecyaz();
    EXPECT_EQ("files=40\r\n", *onc("CONFIG.SYS"));
    EXPECT_EQ("path c:\\dos\r\n", *onc("AUTOEXEC.BAT"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.$$Y"));
    EXPECT_FALSE(fs::exists(c / "AUTOEXEC.$$Y"));
}

TEST_F(Editors, StartUpFileThatCannotBeOpenedIsLeftAlone)
{
    // A directory in the old file's place: no new file appears either.
    fs::create_directory(c / "CONFIG.SYS");
    netvar = 1;
    configyaz();
    EXPECT_TRUE(fs::is_directory(c / "CONFIG.SYS"));
    EXPECT_FALSE(fs::exists(c / "CONFIG.$$Y"));
}

// ---- The settings file ----

// The template's layout: the kept prefixes stand at line indexes 2, 5, 8,
// 13, 14 and the card letter at column 8 of line index 18.
std::vector<std::string> template_lines()
{
    return {
        "[ag]", "; not", "dosyapaylas=hayir", "x", "y", "istasyon_adi=ESKIAD", "z",
        "w", "calisgrup=ESKIGRUP", "a", "b", "", "[istemci]", "istemci_turu = basic",
        "baslangic=basic", "c", "", "[kart]", "agkarti=rtkpci", "son",
    };
}

std::string join(const std::vector<std::string> &lines, const char *end)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + end;
    return s;
}

struct Settings : fixture::Drive {
    void SetUp() override
    {
        fixture::Drive::SetUp();
        fs::create_directory(c / "NET");
    }
    std::optional<std::string> ini() const { return onc("NET/SYSTEM.INI"); }
    void read(const std::string &bytes)
    {
        putc("NET/SYSTEM.INI", bytes);
        dosya_oku();
    }
    std::string patch(const std::string &bytes)
    {
        putc("NET/SYSTEM.INI", bytes);
        netvar = 1;
        isimyaz();
        EXPECT_FALSE(fs::exists(c / "NET/SYSTEM.$$Y"));
        return ini().value_or("<none>");
    }
};

TEST_F(Settings, PatchWritesNamesAndFixedValues)
{
    std::strcpy(computername, "YENIAD");
    std::strcpy(grupname, "GRUP 2");
    std::vector<std::string> want = template_lines();
    want[2] = "dosyapaylas=yes";
    want[5] = "istasyon_adi=YENIAD";
    want[8] = "calisgrup=GRUP 2";
    want[13] = "istemci_turu = full ";
    want[14] = "baslangic=full ";
    EXPECT_EQ(show(join(want, "\r\n")), show(patch(join(template_lines(), "\r\n"))));
    // Bare line feeds come out as CR LF; a second patch changes nothing.
    EXPECT_EQ(show(join(want, "\r\n")), show(patch(join(template_lines(), "\n"))));
    std::string once = *ini();
    isimyaz();
    EXPECT_EQ(show(once), show(*ini()));
}

TEST_F(Settings, PatchEdgeCases)
{
    std::strcpy(computername, "AB");
    std::strcpy(grupname, "G");
    const std::string L300(300, 'l');
    struct Case {
        std::vector<std::string> in, out;
        const char *last;        // what ends the input's last line
    };
    auto lines = [](std::initializer_list<std::pair<int, std::string>> set) {
        std::vector<std::string> v(20, "-");
        for (auto &p : set)
            v[p.first] = p.second;
        return v;
    };
    const std::vector<Case> cases = {
        // Shorter than the kept prefix: copied; exactly as long: gets the value.
        {lines({{5, "istasyon_adi"}, {8, "calisgrup="}, {2, "dosyapaylas"}}),
         lines({{5, "istasyon_adi"}, {8, "calisgrup=G"}, {2, "dosyapaylas"}}), "\n"},
        // A long old name leaves no trace; long lines anywhere pass.
        {lines({{5, "istasyon_adi=" + L300}, {6, L300}, {13, std::string(15, 'k') + L300}}),
         lines({{5, "istasyon_adi=AB"}, {6, L300}, {13, std::string(15, 'k') + "full "}, {14, "-"}}), "\n"},
        // Lines that are not patched keep every byte, NUL included.
        {lines({{3, std::string("a\0b", 3)}, {5, std::string("istasyon_ad\0=x", 14)}}),
         lines({{3, std::string("a\0b", 3)}, {5, std::string("istasyon_ad\0=AB", 15)}}), "\n"},
        // Longer than the last patched line, its last line without a line
        // end: that line is copied and gets one.
        {lines({{5, "istasyon_adi=x"}, {19, "son"}}), lines({{5, "istasyon_adi=AB"}, {19, "son"}}), ""},
    };
    for (const Case &k : cases) {
        std::vector<std::string> most(k.in.begin(), k.in.end() - 1);
        std::string in = join(most, "\n") + k.in.back() + k.last;
        EXPECT_EQ(show(join(k.out, "\r\n")), show(patch(in))) << "input: " << show(in);
    }
    // A file shorter than the layout: only the lines there are change, and
    // the last line without a line feed keeps its place.
    EXPECT_EQ(show("a\r\nb\r\ndosyapaylas=yes\r\n"), show(patch("a\nb\ndosyapaylas=no")));
    EXPECT_EQ("", patch(""));
    EXPECT_EQ(show("\r\n\r\n\r\n"), show(patch("\n\n\n")));
    EXPECT_EQ(show("a\r\n"), show(patch("a\n\x1a" "b\nc\n")));
}

TEST_F(Settings, ReadBackNamesAndCard)
{
    read(join(template_lines(), "\r\n"));
    EXPECT_EQ(1, netvar);
    EXPECT_STREQ("ESKIAD", computername);
    EXPECT_STREQ("ESKIGRUP", grupname);
    EXPECT_STREQ("RTL CHIPSETLI (REALTEK)", ethernetname);

    // What the patch writes is what is read back.
    std::strcpy(computername, "PC 15 KARAKTER1");
    std::strcpy(grupname, "G");
    isimyaz();
    std::strcpy(computername, "?");
    std::strcpy(grupname, "?");
    dosya_oku();
    EXPECT_STREQ("PC 15 KARAKTER1", computername);
    EXPECT_STREQ("G", grupname);
}

// With the settings file missing, the names are read from the whole new
// content a cut run left under its own name, never from a SYSTEM.BAK,
// which is the user's; the next patch gives that content its name back.
TEST_F(Settings, ReadBackOfACutRun)
{
    std::vector<std::string> cut = template_lines(), user = template_lines();
    cut[5] = "istasyon_adi=KESIK";
    user[5] = "istasyon_adi=KULLANICI";
    putc("NET/SYSTEM.BAK", join(user, "\r\n"));
    dosya_oku();
    EXPECT_STREQ("ORMI", computername);
    putc("NET/SYSTEM.$$Y", join(cut, "\r\n"));
    fixture::changed();
    dosya_oku();
    EXPECT_STREQ("KESIK", computername);
    isimyaz();
    EXPECT_NE(std::string::npos, ini().value_or("").find("istasyon_adi=KESIK\r\n"));
    EXPECT_FALSE(fs::exists(c / "NET/SYSTEM.$$Y"));
    EXPECT_EQ(join(user, "\r\n"), onc("NET/SYSTEM.BAK").value_or("<none>"));
}

TEST_F(Settings, ReadBackEdgeCases)
{
    struct Case {
        std::string file;
        const char *name, *group;
    };
    auto file = [](const std::string &l5, const std::string &l8, const char *end = "\n") {
        std::vector<std::string> v(9, "-");
        v[5] = l5;
        v[8] = l8;
        return join(v, end);
    };
    const std::vector<Case> cases = {
        {file("istasyon_adi=", "calisgrup="), "", ""},
        {file("istasyon_adi", "calisgrup"), "", ""},
        {file("istasyon_adi=1234567890ABCDEFGH", "calisgrup=1234567890ABCDEFGH"),
         "1234567890ABCDE", "1234567890ABCDE"},
        {file("istasyon_adi=" + std::string(400, 'n'), "calisgrup=g"), "nnnnnnnnnnnnnnn", "g"},
        {file("istasyon_adi=A\r\r", "calisgrup=B\r"), "A", "B"},
        // The last line without a line feed is read; an empty one after the
        // last line feed is no line.
        {"0\n1\n2\n3\n4\nistasyon_adi=SON", "SON", "WORKGROUP"},
        {"0\n1\n2\n3\n4\nistasyon_adi=X\n6\n7\n", "X", "WORKGROUP"},
        {"0\n1\n2\n3\n4\n", "ORMI", "WORKGROUP"},
        {"", "ORMI", "WORKGROUP"},
    };
    for (const Case &k : cases) {
        std::strcpy(computername, "ORMI");
        std::strcpy(grupname, "WORKGROUP");
        read(k.file);
        EXPECT_STREQ(k.name, computername) << "input: " << show(k.file);
        EXPECT_STREQ(k.group, grupname) << "input: " << show(k.file);
    }
}

TEST_F(Settings, CardLetters)
{
    const std::vector<std::pair<std::string, const char *>> cases = {
        {"agkarti=F", "VIA CHIPSETLI (LEVELONE)"}, {"agkarti=f", "VIA CHIPSETLI (LEVELONE)"},
        {"agkarti=Rtl", "RTL CHIPSETLI (REALTEK)"}, {"agkarti=r", "RTL CHIPSETLI (REALTEK)"},
        {"agkarti=D", "DAVICOM CHIPSETLI (CNET)"}, {"agkarti=d", "DAVICOM CHIPSETLI (CNET)"},
        {"agkarti=E", "INTEL CHIPSETLI (INTEL)"}, {"agkarti=e", "INTEL CHIPSETLI (INTEL)"},
        {"12345678E", "INTEL CHIPSETLI (INTEL)"},
        {"agkarti=X", ""}, {"agkarti=", ""}, {"agkarti", ""}, {" agkarti=R", ""},
        {std::string("agkarti=\0R", 10), ""},
    };
    for (const auto &k : cases) {
        ethernetname[0] = 0;
        std::vector<std::string> v(19, "-");
        v[18] = k.first;
        read(join(v, "\r\n"));
        EXPECT_STREQ(k.second, ethernetname) << "line 18: " << show(k.first);
    }
    // Fewer than 19 lines, or another letter, leave a known card as it was.
    read("a\nb\n");
    EXPECT_STREQ("", ethernetname);
    std::strcpy(ethernetname, "RTL CHIPSETLI (REALTEK)");
    read(join(std::vector<std::string>(19, "agkarti=Q"), "\n"));
    EXPECT_STREQ("RTL CHIPSETLI (REALTEK)", ethernetname);
}

TEST_F(Settings, ClientDetection)
{
    fs::remove_all(c / "NET");
    // No directory, a file named NET, a read-only NET directory: not found.
    dosya_oku();
    EXPECT_EQ(0, netvar);
    putc("NET", "a file");
    dosya_oku();
    EXPECT_EQ(0, netvar);
    fs::remove(c / "NET");
    fs::create_directory(c / "net");
    fs::permissions(c / "net", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    dosya_oku();
    EXPECT_EQ(0, netvar);
    fs::permissions(c / "net", fs::perms::owner_write, fs::perm_options::add);
    // A plain directory in any host case is NET; it stays found when it goes.
    putc("net/SYSTEM.INI", join(template_lines(), "\n"));
    dosya_oku();
    EXPECT_EQ(1, netvar);
    EXPECT_STREQ("ESKIAD", computername);
    fs::remove_all(c / "net");
    std::strcpy(computername, "ORMI");
    dosya_oku();
    EXPECT_EQ(1, netvar);
    EXPECT_STREQ("ORMI", computername);
}

TEST_F(Settings, NoSettingsFileMeansNothingReadOrWritten)
{
    netvar = 1;
    dosya_oku();
    isimyaz();
    EXPECT_STREQ("ORMI", computername);
    EXPECT_TRUE(fs::is_empty(c / "NET"));
    // A directory in the settings file's place.
    fs::create_directory(c / "NET/SYSTEM.INI");
    isimyaz();
    dosya_oku();
    EXPECT_TRUE(fs::is_directory(c / "NET/SYSTEM.INI"));
    EXPECT_FALSE(fs::exists(c / "NET/SYSTEM.$$Y"));
    // With netvar 0 the patch touches nothing, even with a settings file.
    fs::remove(c / "NET/SYSTEM.INI");
    putc("NET/SYSTEM.INI", "a\n");
    netvar = 0;
    isimyaz();
    EXPECT_EQ("a\n", *ini());
}

// ---- TCP.BAT ----

std::string tcp_bat(const std::string &folder)
{
    return "\r\nC:\\NET\\net initialize\r\nC:\\NET\\netbind.com\r\nC:\\NET\\umb.com"
           "\r\nC:\\NET\\tcptsr.exe\r\nC:\\NET\\tinyrfc.exe\r\nC:\\NET\\nmtsr.exe"
           "\r\nC:\\NET\\emsbfr.exe\r\nC:\\NET\\net logon /yes\r\nC:\\NET\\delay.exe 5"
           "\r\nnet use g: \"" + folder + "\"\r\nC:\\NET\\net share kelvoda=c:\\kelvoda /full /yes";
}

using TcpBat = fixture::Drive;

TEST_F(TcpBat, WrittenWholeAndAnew)
{
    netvar = 1;
    putc("TCP.BAT", std::string(5000, 'o'));
    tcpbatyaz();
    std::string got = *onc("TCP.BAT");
    EXPECT_EQ(260u, got.size());
    EXPECT_EQ(show(tcp_bat("\\\\bilgadi\\klasoradi")), show(got));
    tcpbatyaz();
    EXPECT_EQ(show(got), show(*onc("TCP.BAT")));

    for (std::string folder : {std::string(), std::string(79, 'z'), std::string("\\\\a b\\c;d\"e")}) {
        std::strcpy(path, folder.c_str());
        tcpbatyaz();
        EXPECT_EQ(show(tcp_bat(folder)), show(*onc("TCP.BAT"))) << "path: " << folder;
    }
}

TEST_F(TcpBat, RemovedOnlyWhileNoClientIsKnown)
{
    putc("TCP.BAT", "old");
    netvar = 0;
    tcpbatyaz();
    EXPECT_FALSE(fs::exists(c / "TCP.BAT"));
}

TEST_F(TcpBat, ThatCannotBeReplacedStaysAsItWas)
{
    netvar = 1;
    putc("TCP.BAT", "old");
    fs::permissions(c / "TCP.BAT", fs::perms::owner_read);
    tcpbatyaz();
    EXPECT_EQ("old", *onc("TCP.BAT"));
    fs::permissions(c / "TCP.BAT", fs::perms::owner_all);
    fs::remove(c / "TCP.BAT");
    fs::create_directory(c / "TCP.BAT");
    tcpbatyaz();
    EXPECT_TRUE(fs::is_directory(c / "TCP.BAT"));
}

// ---- The whole install ----

struct Install : fixture::Drive {
    void SetUp() override
    {
        fixture::Drive::SetUp();
        demo_drive();
        // The install runs from the main screen, in its colours.
        con_textbackground(ACIKGRI);
        con_textcolor(SIYAH);
        con_clrscr();
    }
    std::string row24() { return headless::row(24); }
};

std::string demo(const std::string &rel)
{
    return fixture::slurp(fixture::demo_dir() / rel);
}

TEST_F(Install, OnTheDemoDrive)
{
    std::strcpy(lomsapyolu, "Q:\\BASKA");      // plays no part in the copy
    con_gotoxy(1, 24);
    con_write(std::string(80, '#').c_str());
    lomsap();
    EXPECT_EQ(1, netvar);
    ASSERT_TRUE(fs::is_directory(c / "NET"));
    std::vector<std::string> copied;
    for (auto &e : fs::directory_iterator(start / "net")) {
        std::string n = e.path().filename().string();
        if (n == "SYSTEM.INI")
            continue;
        copied.push_back(n);
        EXPECT_EQ(demo("net/" + n), onc("NET/" + n).value_or("<none>")) << n;
    }
    EXPECT_EQ(9u, copied.size());

    // The settings file: the template with the names and fixed values.
    std::string ini = demo("net/SYSTEM.INI");
    auto replace = [&](const std::string &from, const std::string &to) {
        size_t at = ini.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        ini.replace(at, from.size(), to);
    };
    replace("dosyapaylas=hayir\r\n", "dosyapaylas=yes\r\n");
    replace("istasyon_adi=SABLONPC\r\n", "istasyon_adi=ORMI\r\n");
    replace("calisgrup=SABLONGRUP\r\n", "calisgrup=WORKGROUP\r\n");
    replace("istemci_turu = basic\r\n", "istemci_turu = full \r\n");
    replace("baslangic=basic\r\n", "baslangic=full \r\n");
    EXPECT_EQ(show(ini), show(*onc("NET/SYSTEM.INI")));

    EXPECT_EQ(show("DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\n"
                   "DOS=HIGH,UMB\r\nFILES=40\r\nBUFFERS=25\r\nSTACKS=9,256\r\nLASTDRIVE=Z\r\n"
                   "REM SES KARTI\r\nDEVICEHIGH=C:\\SES\\SES.SYS /A:220 /I:5\r\n"
                   "SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P\r\n\r\n" + DEV),
              show(*onc("CONFIG.SYS")));
    EXPECT_EQ(show("@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS;C:\\ARACLAR;C:\\NET\r\n"
                   "SET TEMP=C:\\TEMP\r\nSET SES=A220 I5 D1\r\nLH C:\\DOS\\MOUSE.COM\r\n"
                   "LH C:\\DOS\\DOSKEY.COM\r\n\r\n"),
              show(*onc("AUTOEXEC.BAT")));
    EXPECT_EQ(show(tcp_bat("\\\\bilgadi\\klasoradi")), show(*onc("TCP.BAT")));
    for (const char *bak : {"CONFIG.$$Y", "AUTOEXEC.$$Y", "NET/SYSTEM.$$Y"})
        EXPECT_FALSE(fs::exists(c / bak)) << bak;

    // Row 24 holds the report of the last file alone, in the colours of the
    // screen; the copy command's own report is covered.
    std::string want = "UMB.COM kopyalandi";
    want.resize(56, ' ');
    want += std::string(24, '#');           // the blanks cover 56 columns
    EXPECT_EQ(want, row24());
    for (int x = 1; x <= 80; x++)
        ASSERT_EQ(0x70, headless::attr(x, 24)) << x;

    // The main screen's read-back now finds the template's card.
    dosya_oku();
    EXPECT_STREQ("RTL CHIPSETLI (REALTEK)", ethernetname);
    EXPECT_STREQ("ORMI", computername);
}

TEST_F(Install, SecondInstallCopiesAgainAndEndsTheSame)
{
    lomsap();
    putc("NET/NET.EXE", "changed");
    std::string tcp = *onc("TCP.BAT"), ini = *onc("NET/SYSTEM.INI");
    std::string config = *onc("CONFIG.SYS");
    lomsap();
    EXPECT_EQ(demo("net/NET.EXE"), *onc("NET/NET.EXE"));
    EXPECT_EQ(tcp, *onc("TCP.BAT"));
    EXPECT_EQ(ini, *onc("NET/SYSTEM.INI"));
    EXPECT_EQ(show(config + "\r\n"), show(*onc("CONFIG.SYS")));
}

// A second install over files of other modes: each rewritten file keeps
// the mode it had, whatever the modes of new files are.
TEST_F(Install, EachRewrittenFileKeepsItsMode)
{
    lomsap();
    std::string config = *onc("CONFIG.SYS");
    const struct {
        const char *file;
        mode_t mode;
    } files[] = {{"CONFIG.SYS", 0600}, {"AUTOEXEC.BAT", 0640}, {"TCP.BAT", 0755}, {"NET/SYSTEM.INI", 0604}};
    for (const auto &f : files)
        ASSERT_EQ(0, chmod((c / f.file).c_str(), f.mode)) << f.file;
    mode_t mask = umask(0077);                  // new files: 0600
    lomsap();
    umask(mask);
    for (const auto &f : files) {
        struct stat st;
        ASSERT_EQ(0, stat((c / f.file).c_str(), &st)) << f.file;
        EXPECT_EQ(f.mode, st.st_mode & 07777) << f.file;
    }
    EXPECT_EQ(show(config + "\r\n"), show(*onc("CONFIG.SYS")));     // rewritten
}

TEST_F(Install, OnlyOrdinaryFilesOfNetAreCopied)
{
    putnet("ALT/ICINDE.TXT", "x");
    putnet("uzun-bir-ad.metin", "not an 8.3 name");
    putnet("a.sys", "lower case on the host");
    lomsap();
    EXPECT_FALSE(fs::exists(c / "NET/ALT"));
    EXPECT_FALSE(fs::exists(c / "NET/ICINDE.TXT"));
    EXPECT_FALSE(fs::exists(c / "NET/uzun-bir-ad.metin"));
    EXPECT_EQ("lower case on the host", onc("NET/A.SYS").value_or("<none>"));
}

TEST_F(Install, WithoutNetDirectoryTheWritersStillRun)
{
    fs::remove_all(start / "net");
    lomsap();
    EXPECT_EQ(std::string(80, ' '), row24());
    EXPECT_TRUE(fs::is_directory(c / "NET"));
    EXPECT_TRUE(fs::is_empty(c / "NET"));         // no settings file made up
    EXPECT_NE(std::string::npos, onc("CONFIG.SYS")->find(DEV));
    EXPECT_NE(std::string::npos, onc("AUTOEXEC.BAT")->find(";C:\\NET\r\n"));
    EXPECT_EQ(260u, onc("TCP.BAT")->size());
}

TEST_F(Install, KnownClientDirectoryIsNotMadeAgain)
{
    // netvar says C:\NET exists although it does not: md is not run, and
    // no copy is made into a file named NET (each over the last, as DOS's
    // copy to a missing directory would do).
    netvar = 1;
    lomsap();
    EXPECT_FALSE(fs::exists(c / "NET"));
    EXPECT_EQ(std::string(80, ' '), row24());
    EXPECT_EQ(260u, onc("TCP.BAT")->size());
}

} // namespace

namespace {

// Started in the root of C: with the client already in C:\NET, net\ is
// C:\NET itself: no file is copied onto itself (DOS's copy would empty it),
// every file is still reported, and the settings file is patched in place.
TEST_F(Install, StartedInTheRootOfDriveCCopiesNothingOntoItself)
{
    fs::copy(start / "net", c / "NET");
    fs::current_path(c);
    netvar = 1;
    std::strcpy(computername, "KENDISI");
    lomsap();
    for (auto &e : fs::directory_iterator(start / "net")) {
        std::string n = e.path().filename().string();
        if (n != "SYSTEM.INI")
            EXPECT_EQ(demo("net/" + n), onc("NET/" + n).value_or("<none>")) << n;
    }
    EXPECT_NE(std::string::npos, onc("NET/SYSTEM.INI")->find("istasyon_adi=KENDISI\r\n"));
    EXPECT_EQ("UMB.COM kopyalandi", row24().substr(0, 18));
}

// Names DOS takes for devices, with any extension, are not copied: the
// copy would read the keyboard or a port, or never end.
TEST_F(Install, DeviceNamesAreNotCopied)
{
    const char *const DEVICES[] = {"CON", "PRN.TXT", "AUX", "NUL.DAT", "CLOCK$", "COM1", "COM4.X",
                                   "LPT1", "LPT3.BIN"};
    for (const char *d : DEVICES)
        putnet(d, "device");
    putnet("CONFIG.DAT", "an ordinary file");   // only starts like one
    putnet("COM5", "an ordinary file");
    lomsap();
    for (const char *d : DEVICES)
        EXPECT_FALSE(fs::exists(c / "NET" / d)) << d;
    EXPECT_EQ("an ordinary file", onc("NET/CONFIG.DAT").value_or("<none>"));
    EXPECT_EQ("an ordinary file", onc("NET/COM5").value_or("<none>"));
}

// Each copy is told by what the directory entries show after it: row 24
// says "kopyalanamadi" for a file that is not in C:\NET with the source's
// size afterwards, and a name with % (which a DOS command line takes for a
// variable) is not copied at all.
TEST_F(Install, RowTwentyFourSaysWhatTheCopyDid)
{
    const struct {
        const char *what, *name;
        void (*before)(const fs::path &c);
        const char *row;
        bool copied;
        int commands = -1;   // how many commands the install runs, when not -1
    } cases[] = {
        {"a name with %", "A%PATH%.EXE", nullptr, "A%PATH%.EXE kopyalanamadi", false},
        {"a read-only target", "ZZ.EXE",
         [](const fs::path &c) {
             fs::create_directories(c / "NET");
             std::ofstream(c / "NET" / "ZZ.EXE") << "old";
             fs::permissions(c / "NET" / "ZZ.EXE", fs::perms::owner_read);
         },
         "ZZ.EXE kopyalanamadi", false},
        // As with a DOS interpreter, whose result does not come back: the
        // first copy command fails, the second, without /Y, copies.
        {"copy/y refused", "ZZ.EXE",
         [](const fs::path &) {
             host::fault_hide_results(true);
             host::fault_fail(host::FAULT_COMMAND, 2);
         },
         "ZZ.EXE kopyalandi", true},
        // The bytes say the target holds the source already: no command
        // copies it again (the one command is the md).
        {"the same bytes under another time", "ZZ.EXE",
         [](const fs::path &c) {
             fs::create_directories(c / "NET");
             std::ofstream(c / "NET" / "ZZ.EXE") << "new content";
             fs::last_write_time(c / "NET" / "ZZ.EXE", fs::file_time_type::clock::now() - std::chrono::hours(48));
             host::fault_hide_results(true);
             host::fault_fail(host::FAULT_COMMAND, 2);
         },
         "ZZ.EXE kopyalandi", true, 1},
    };
    for (const auto &k : cases) {
        fs::remove_all(start / "net");
        std::error_code ec;
        fs::permissions(c / "NET" / "ZZ.EXE", fs::perms::owner_all, ec);
        fs::remove_all(c / "NET");
        putnet(k.name, "new content");
        netvar = 0;
        if (k.before)
            k.before(c);
        fixture::changed();
        int before = host::fault_calls(host::FAULT_COMMAND);
        lomsap();
        if (k.commands >= 0)
            EXPECT_EQ(k.commands, host::fault_calls(host::FAULT_COMMAND) - before) << k.what;
        host::fault_reset();
        EXPECT_EQ(k.row, row24().substr(0, std::string(k.row).size())) << k.what;
        EXPECT_EQ(k.copied, onc(std::string("NET/") + k.name) == "new content") << k.what;
    }
}

// The names the user has in the installed settings file survive an install
// in which they could not be read: a failed read, or a client directory the
// search could not list, leaves the file as it is.
TEST_F(Install, NamesThatCouldNotBeReadAreNotWrittenOver)
{
    lomsap();
    std::strcpy(computername, "KULLANICI");
    isimyaz();
    std::string ini = *onc("NET/SYSTEM.INI");
    for (host::Fault f : {host::FAULT_READ, host::FAULT_OPEN}) {
        std::strcpy(computername, "ORMI");
        host::fault_fail(f, 1);
        dosya_oku();
        EXPECT_EQ(1, adlar_okunamadi);
        lomsap();
        EXPECT_EQ(ini, *onc("NET/SYSTEM.INI")) << f;
        host::fault_reset();
        dosya_oku();
        EXPECT_STREQ("KULLANICI", computername);
    }
}

} // namespace
