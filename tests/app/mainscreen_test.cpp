// The main screen and the key loops of its two panes.
#include "fixture.h"
#include "console/console.h"
#include "platform/host/keys.h"
#include "platform/host/screen.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using fixture::Screen;
using fixture::Drive;
using fixture::same;
using fixture::slurp;

// ---- Main screen ----------------------------------------------------------------

const std::string kur = std::string(26, ' ') + "KUR" + std::string(30, ' ');

std::vector<std::string> satirlar()
{
    std::string s[3] = {
        "Bilgisayar Adi    : " + std::string(computername) + " ",
        "Calisma Grubu Adi : " + std::string(grupname),
        "Baglanti Yolu : " + std::string(path),
    };
    for (auto &x : s)
        if (x.size() > 49)
            x.resize(49);
    return {s[0], s[1], s[2]};
}

// The main screen as the current state should draw it; secili is the
// highlighted display line (-1 none), bos the attribute of cleared cells.
Screen ana_ekran(int tab, int secili, unsigned char bos, const std::string &kart = "")
{
    Screen e(bos);
    e.text(1, 2, "Ormi Software Network Kurulumu Ver 1.0", 0x1F);
    e.text(1, 3, std::string(38, '\xCD'), 0x1F);
    e.text(1, 4, kart.empty() ? "Net Kurulu degil" : "Ethernet Karti : " + kart, 0x17);
    e.text(21, 6, "Eternet Kartinizin Markasini Seciniz", 0x1F);
    e.box(10, 7, 70, 12, tab == 0, 0x1F);
    e.text(11, 8, kur, 0x70);
    e.text(21, 14, "Bilgisayar Ismi ve Grup Isminizi Degistirin", 0x70);
    e.box(10, 15, 70, 21, tab == 1, 0x1F);
    auto s = satirlar();
    for (int i = 0; i < 3; i++)
        e.text(11, 16 + i, s[i], i == secili ? 0x70 : 0x17);
    e.text(1, 25, std::string("ENTER:DEVAM          ESC:\x80") + "IKIS" + std::string(49, ' '), 0x70);
    return e;
}

struct AnaEkran : Drive {};

TEST_F(AnaEkran, AfterStart)
{
    EXPECT_FALSE(run_keys(""));
    EXPECT_TRUE(same(ana_ekran(0, -1, 0x17)));
    EXPECT_FALSE(headless::cursor_shown());
    EXPECT_EQ(0, TAB);
    EXPECT_EQ(0, cikis);
    EXPECT_STREQ("Bilgisayar Adi    : ORMI ", names[0]);
    EXPECT_STREQ("Calisma Grubu Adi : WORKGROUP", names[1]);
    EXPECT_STREQ("Baglanti Yolu : \\\\bilgadi\\klasoradi", names[2]);
    // Nothing was written to drive C.
    EXPECT_TRUE(std::filesystem::is_empty(c));
}

TEST_F(AnaEkran, TabSwapsFramesAndHighlight)
{
    EXPECT_FALSE(run_keys("\t"));
    EXPECT_EQ(1, TAB);
    EXPECT_TRUE(same(ana_ekran(1, 0, 0x10)));

    // The screen is cleared in the text colour the last drawn line left:
    // light grey, as line 2 was not highlighted.
    fresh();
    EXPECT_FALSE(run_keys("\t\t"));
    EXPECT_EQ(0, TAB);
    EXPECT_TRUE(same(ana_ekran(0, -1, 0x17)));
}

TEST_F(AnaEkran, NamesPaneSelection)
{
    const std::string up = headless::ext(72), down = headless::ext(80);
    struct Case {
        std::string keys;       // after the Tab into the names pane
        int line;
        unsigned char blank;    // the last redraw cleared in this text colour
    } cases[] = {
        {"", 0, 0x10},
        {up, 2, 0x10},
        {down, 1, 0x10},
        {down + down, 2, 0x10},
        {down + down + down, 0, 0x10},
        {up + up + up + up, 2, 0x10},
        {up + "\t\t", 0, 0x10},                   // re-entering selects line 0
        {down + headless::ext(75) + headless::ext(77) + headless::ext(71) + headless::ext(79) +
             "aZ5 .\b" + headless::ext(68),
         1, 0x10},                                 // Left Right Home End, letters, F10
        // F9 keeps the line; its blank screen leaves light grey set.
        {down + headless::ext(67), 1, 0x17},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << testing::PrintToString(t.keys));
        fresh();
        EXPECT_FALSE(run_keys("\t" + t.keys));
        EXPECT_EQ(1, TAB);
        EXPECT_TRUE(same(ana_ekran(1, t.line, t.blank)));
    }
}

// Keys the install pane does not know change nothing, not even by a redraw
// (which would clear the screen in other colours than the first draw).
TEST_F(AnaEkran, InstallPaneIgnoresOtherKeys)
{
    EXPECT_FALSE(run_keys(headless::ext(72) + headless::ext(80) + headless::ext(75) + "a1 \b" +
                           headless::ext(59) + headless::ext(71)));
    EXPECT_EQ(0, TAB);
    EXPECT_TRUE(same(ana_ekran(0, -1, 0x17)));
}

TEST_F(AnaEkran, EscEndsOnClearedScreenFromEitherPane)
{
    for (std::string keys : {std::string("\x1b"), std::string("\t\x1b"), std::string("\t\t\x1b"), "\t" + headless::ext(80) + "\x1b"}) {
        SCOPED_TRACE(testing::Message() << "keys " << testing::PrintToString(keys));
        fresh();
        headless::keys(keys + "\t");          // nothing after Esc is read
        calis();
        EXPECT_EQ(1, cikis);
        EXPECT_TRUE(same(Screen(0x07)));
        EXPECT_FALSE(headless::cursor_shown());
        EXPECT_EQ(1u, host::keyq.size());
    }
}

TEST_F(AnaEkran, F8AndF9RedrawWithPaneKept)
{
    const std::string f8 = headless::ext(66), f9 = headless::ext(67);
    // F8 then Esc in the dialog (the editor leaves black set); F9 shows no
    // dialog (its blank screen leaves light grey set).
    struct Case {
        std::string keys;
        unsigned char blank;
    } cases[] = {{f8 + "\x1b", 0x10}, {f9, 0x17}, {f9 + f8 + "\x1b", 0x10}};
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << testing::PrintToString(t.keys));
        fresh();
        EXPECT_FALSE(run_keys(t.keys));
        EXPECT_EQ(0, TAB);
        EXPECT_TRUE(same(ana_ekran(0, -1, t.blank)));
        EXPECT_STREQ("D:\\LOMSAP", lomsapyolu);
        fresh();
        EXPECT_FALSE(run_keys("\t" + headless::ext(80) + headless::ext(80) + t.keys));
        EXPECT_EQ(1, TAB);
        EXPECT_TRUE(same(ana_ekran(1, 2, t.blank)));
    }
}

TEST_F(AnaEkran, F8OpensSetupDirectoryDialogInBothPanes)
{
    const std::string f8 = headless::ext(66);
    for (std::string pane : {std::string(""), std::string("\t")}) {
        SCOPED_TRACE(pane.empty() ? "install pane" : "names pane");
        fresh();
        EXPECT_FALSE(run_keys(pane + f8));
        EXPECT_EQ("Lomsap Dosyalarinin oldugu dizin yolunu girin", headless::text(10, 10, 45));
        fresh();
        EXPECT_FALSE(run_keys(pane + f8 + "\\X\r"));
        EXPECT_STREQ("D:\\LOMSAP\\X", lomsapyolu);
        EXPECT_EQ(pane.empty() ? 0 : 1, TAB);
    }
}

TEST_F(AnaEkran, EnterOpensTheLinesDialog)
{
    const std::string down = headless::ext(80);
    struct Case {
        std::string keys;
        int x, y;
        std::string text;
        int cursor_x;
    } cases[] = {
        {"", 10, 12, "BILGISAYAR ISMI : ", 36},
        {down, 10, 12, "CALISMA GRUBU ISMI : ", 41},
        {down + down, 10, 10, "Baglanacaginiz klasorun yolunu girin.", 51},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.text);
        fresh();
        EXPECT_FALSE(run_keys("\t" + t.keys + "\r"));
        EXPECT_EQ(t.text, headless::text(t.x, t.y, (int)t.text.size()));
        EXPECT_TRUE(headless::cursor_shown());
        EXPECT_EQ(t.cursor_x, headless::cursor_x());
        EXPECT_EQ(12, headless::cursor_y());
    }
}

// Without a client the names change in the state and on the screen only;
// the line stays selected after the dialog.
TEST_F(AnaEkran, NameChangedWithoutClientIsOnlyHeld)
{
    const std::string down = headless::ext(80);
    EXPECT_FALSE(run_keys("\t" + down + "\r\b\b\b\bLAN 2\r"));
    EXPECT_STREQ("WORKGLAN 2", grupname);
    EXPECT_STREQ("Calisma Grubu Adi : WORKGLAN 2", names[1]);
    EXPECT_TRUE(same(ana_ekran(1, 1, 0x10)));
    EXPECT_EQ(0, netvar);
    EXPECT_TRUE(std::filesystem::is_empty(c));
    EXPECT_TRUE(std::filesystem::is_empty(start));
}

// Esc in a dialog opened from a line keeps the value and the selection.
TEST_F(AnaEkran, EscInDialogKeepsLineSelected)
{
    EXPECT_FALSE(run_keys("\t" + headless::ext(80) + headless::ext(80) + "\rXYZ\x1b"));
    EXPECT_STREQ("\\\\bilgadi\\klasoradi", path);
    EXPECT_TRUE(same(ana_ekran(1, 2, 0x10)));
}

TEST_F(AnaEkran, DisplayLines)
{
    struct Case {
        const char *computer, *group, *folder;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", "\\\\a\\b"},
        {"", "", ""},
        // 33 characters fit exactly, longer ones are cut to a 49-character line.
        {"x", "y", "\\\\abcdefghijklmnopqrstuvwxyz\\abcd"},
        {"x", "y", "\\\\abcdefghijklmnopqrstuvwxyz\\abcde"},
        {"x", "y", "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.computer << " | " << t.group << " | " << t.folder);
        fresh();
        std::strcpy(computername, t.computer);
        std::strcpy(grupname, t.group);
        std::strcpy(path, t.folder);
        EXPECT_FALSE(run_keys("\t"));
        EXPECT_TRUE(same(ana_ekran(1, 0, 0x10)));
        for (int i = 0; i < 3; i++)
            EXPECT_LE(std::strlen(names[i]), 49u);
        EXPECT_EQ(satirlar()[0], names[0]);
        EXPECT_EQ(satirlar()[2], names[2]);
    }
    fresh();
    std::strcpy(computername, "ABCDEFGHIJKLMNO");
    run_keys("");
    EXPECT_EQ(36u, std::strlen(names[0]));
    EXPECT_EQ(' ', names[0][35]);
}

TEST_F(AnaEkran, CardLine)
{
    struct Case {
        const char *card;
        std::string shown;      // empty: "Net Kurulu degil"
    } cases[] = {
        {"", ""},
        {"X", ""},
        {"XY", "XY"},
        {"RTL CHIPSETLI (REALTEK)", "RTL CHIPSETLI (REALTEK)"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABC", "ABCDEFGHIJKLMNOPQRSTUVWXYZABC"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.card);
        fresh();
        std::strcpy(ethernetname, t.card);
        EXPECT_FALSE(run_keys(""));
        EXPECT_TRUE(same(ana_ekran(0, -1, 0x17, t.shown)));
    }
}

// Enter on the install item runs the install and draws the main screen
// again in the same pane.
TEST_F(AnaEkran, EnterOnInstallItemRedrawsInstallPane)
{
    EXPECT_FALSE(run_keys("\r"));
    EXPECT_EQ(0, TAB);
    EXPECT_TRUE(same(ana_ekran(0, -1, 0x10)));
}


// ---- Names pane with an installed client ------------------------------------------

struct Istemci : Drive {
    std::filesystem::path ini;
    void SetUp() override
    {
        Drive::SetUp();
        ini = c / "NET" / "SYSTEM.INI";
        put(ini, ini_metni("OLDPC", "OLDGRP", "no", "\r\n"));
    }
    // A settings file of our own with the values at their columns.
    static std::string ini_metni(const std::string &pc, const std::string &grp,
                                 const std::string &paylas, const std::string &son)
    {
        const char *satir[20] = {"[network]", "", "filesharing=", "", "",
                                 "computername=", "", "", "workgroup=", "", "", "", "",
                                 "lanabasicmode1=", "basicmode=", "", "", "", "netcard=r100", ""};
        std::string out;
        for (int i = 0; i < 20; i++) {
            out += satir[i];
            if (i == 2) out += paylas;
            if (i == 5) out += pc;
            if (i == 8) out += grp;
            if (i == 13 || i == 14) out += "std";
            out += son;
        }
        return out;
    }
};

// Enter on a line rewrites the settings file with the names at once, and
// the main screen reads them back; a changed name keeps the pane and line.
TEST_F(Istemci, NameEnteredReachesSettingsFile)
{
    EXPECT_FALSE(run_keys("\t\r\b\b\b\b\bNew pc\r"));
    EXPECT_EQ(1, netvar);
    EXPECT_STREQ("New pc", computername);
    EXPECT_STREQ("OLDGRP", grupname);
    EXPECT_STREQ("RTL CHIPSETLI (REALTEK)", ethernetname);
    std::string want = ini_metni("New pc", "OLDGRP", "yes", "\r\n");
    // Lines 13 and 14 take the fixed "full " after their prefixes.
    want.replace(want.find("lanabasicmode1=std"), 18, "lanabasicmode1=full ");
    want.replace(want.find("basicmode=std"), 13, "basicmode=full ");
    EXPECT_EQ(want, slurp(ini));
    EXPECT_FALSE(std::filesystem::exists(c / "NET" / "SYSTEM.$$Y"));
    EXPECT_TRUE(same(ana_ekran(1, 0, 0x10, "RTL CHIPSETLI (REALTEK)")));
}

// The names shown are those of the settings file from the first draw on;
// Enter on the network folder's line rewrites the file too, F8 does not.
TEST_F(Istemci, FileIsRewrittenAfterEnterOnEveryLineOnly)
{
    std::string orig = slurp(ini);
    EXPECT_FALSE(run_keys("\t" + headless::ext(66) + "\\X\r"));
    EXPECT_STREQ("OLDPC", computername);
    EXPECT_EQ(orig, slurp(ini));
    EXPECT_TRUE(same(ana_ekran(1, 0, 0x10, "RTL CHIPSETLI (REALTEK)")));

    fresh();
    EXPECT_FALSE(run_keys("\t" + headless::ext(72) + "\r\x1b"));
    EXPECT_NE(orig, slurp(ini));
    EXPECT_NE(std::string::npos, slurp(ini).find("filesharing=yes\r\n"));
    EXPECT_NE(std::string::npos, slurp(ini).find("computername=OLDPC\r\n"));
    EXPECT_TRUE(same(ana_ekran(1, 2, 0x10, "RTL CHIPSETLI (REALTEK)")));
}

} // namespace
