// The line editor and the entry dialogs.
#include "fixture.h"
#include "console/console.h"
#include "platform/host/keys.h"
#include "platform/host/screen.h"

#include <cstring>
#include <string>

namespace {

using fixture::Screen;
using fixture::Drive;
using fixture::same;

const char isimler[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz";
const char yollar[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz:\\";

// ---- Line editor ---------------------------------------------------------------

// The editor runs on a field painted with '.' in red on light grey from
// column 32 to the end of row 12, so every cell it writes shows.
struct Editor : Drive {
    static void alan_boya()
    {
        con_textbackground(7);
        con_textcolor(4);
        con_gotoxy(32, 12);
        con_write(std::string(49, '.').c_str());
        con_textbackground(7);
    }
    // Row 12 from column 32, as written: the field's dots where untouched.
    static std::string satir12() { return headless::text(32, 12, 49); }
};

TEST_F(Editor, ComputerNameCases)
{
    const std::string up = headless::ext(72), del = headless::ext(83);
    struct Case {
        const char *start;      // computername before
        std::string keys;
        std::string result;
        std::string cells;      // row 12 from column 32 up to the first untouched cell
        int cursor;             // column of the cursor on row 12 when done
        size_t left;            // keys still waiting after the edit
    } cases[] = {
        // Opening shows the value and puts the cursor after it.
        {"ORMI", "\r", "ORMI", "ORMI", 36, 0},
        {"ORMI", "ab 9\r", "ORMIab 9", "ORMIab 9 ", 40, 0},
        {"ORMI", "\b\r", "ORM", "ORM  ", 35, 0},
        {"ORMI", "\b\b\b\b\b\b\r", "", "     ", 32, 0},
        {"", "\b\r", "", "", 32, 0},
        // Characters outside the set leave the text; the field is redrawn.
        {"ORMI", "-._!%'~\t\x80\r", "ORMI", "ORMI ", 36, 0},
        // Extended keys write nothing.
        {"ORMI", up + headless::ext(80) + headless::ext(75) + headless::ext(77) + headless::ext(71) +
                     headless::ext(79) + del + headless::ext(59) + headless::ext(66) + "\r",
         "ORMI", "ORMI", 36, 0},
        // Case and blanks stay as typed, trailing blanks too.
        {"ORMI", "x Y  \r", "ORMIx Y  ", "ORMIx Y   ", 41, 0},
        // The fifteenth character ends the edit as Enter would; what was
        // typed after it is left waiting.
        {"ORMI", "ABCDEFGHIJKZ\r", "ORMIABCDEFGHIJK", "ORMIABCDEFGHIJK", 47, 2},
        {"", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", 47, 0},
        // A value already at the limit: a key typed ahead is not appended and
        // the edit ends after the first pass.
        {"ABCDEFGHIJKLMNO", "Z\r", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO ", 47, 1},
        {"ABCDEFGHIJKLMNO", up + "\r", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", 47, 1},
        // Only a Backspace typed ahead gets through, and the edit goes on.
        {"ABCDEFGHIJKLMNO", "\bZ\r", "ABCDEFGHIJKLMNZ", "ABCDEFGHIJKLMNZ ", 47, 1},
        // Esc gives back the value from before; the field is not redrawn.
        {"ORMI", "\b\bXY\x1b", "ORMI", "ORXY ", 36, 0},
        {"ORMI", "\x1b", "ORMI", "ORMI", 36, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "start " << t.start << " keys "
                                        << testing::PrintToString(t.keys));
        fresh();
        std::strcpy(computername, t.start);
        alan_boya();
        headless::keys(t.keys);
        const char *r = stringal(32, 12, 15, isimler, computername);
        EXPECT_EQ(t.result, r);
        EXPECT_STREQ(t.start, computername);        // the editor never writes the field
        std::string want = t.cells + std::string(49 - t.cells.size(), '.');
        EXPECT_EQ(want, satir12());
        for (int x = 32; x < 32 + (int)t.cells.size(); x++)
            EXPECT_EQ(0x70, headless::attr(x, 12)) << "column " << x;
        for (int x = 32 + (int)t.cells.size(); x <= 80; x++)
            EXPECT_EQ(0x74, headless::attr(x, 12)) << "column " << x;
        EXPECT_EQ(t.cursor, headless::cursor_x());
        EXPECT_EQ(12, headless::cursor_y());
        EXPECT_FALSE(headless::cursor_shown());
        EXPECT_EQ(t.left, host::keyq.size());
        // Black on the caller's background is left set.
        con_gotoxy(1, 1);
        con_write("Q");
        EXPECT_EQ(0x70, headless::attr(1, 1));
    }
}

TEST_F(Editor, CursorShownWhileEditing)
{
    alan_boya();
    headless::keys("AB");
    EXPECT_THROW(stringal(32, 12, 15, isimler, grupname), headless::KeysExhausted);
    EXPECT_TRUE(headless::cursor_shown());
    EXPECT_EQ(43, headless::cursor_x());        // after "WORKGROUPAB"
    EXPECT_EQ("WORKGROUPAB ", satir12().substr(0, 12));
}

TEST_F(Editor, EscGivesBackEachField)
{
    struct Case {
        const char *name;
        char *field;
        int uzunluk;
        const char *legal;
    } cases[] = {
        {"computername", computername, 15, isimler},
        {"grupname", grupname, 15, isimler},
        {"lomsapyolu", lomsapyolu, 79, yollar},
        {"path", path, 79, yollar},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        fresh();
        std::string before = t.field;
        alan_boya();
        headless::keys("\b\b\bab:\\ \b\x1b");
        EXPECT_EQ(before, stringal(32, 12, t.uzunluk, t.legal, t.field));
        EXPECT_EQ(before, t.field);
        // Enter on the untouched field gives the same value.
        headless::keys("\r");
        EXPECT_EQ(before, stringal(32, 12, t.uzunluk, t.legal, t.field));
    }
}

// A field from column 32 has 49 cells; a longer text goes on at column 1 of
// row 13, and the cursor stays where the output left it.
TEST_F(Editor, LongTextWrapsPastColumn80)
{
    struct Case {
        int start_len;          // of path, all 'p'
        std::string keys;
        int row13;              // cells of row 13 written (text and blank)
        int cursor_x, cursor_y;
        size_t result_len;
    } cases[] = {
        {47, "Z\r", 0, 80, 12, 48},
        {48, "Z\r", 1, 2, 13, 49},
        {48, "ZY\r", 2, 3, 13, 50},
        {49, "\r", 0, 1, 13, 49},
        {50, "\b\r", 2, 2, 13, 49},
        {78, "Q", 30, 31, 13, 79},              // the 79th character ends the edit
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "length " << t.start_len << " keys "
                                        << testing::PrintToString(t.keys));
        fresh();
        std::memset(path, 0, sizeof path);
        std::memset(path, 'p', t.start_len);
        con_textbackground(7);
        headless::keys(t.keys);
        std::string r = stringal(32, 12, 79, yollar, path);
        EXPECT_EQ(t.result_len, r.size());
        EXPECT_EQ(r.substr(0, 49), headless::text(32, 12, 49).substr(0, std::min<size_t>(49, r.size())));
        int n13 = 0;
        for (int x = 1; x <= 80; x++)
            n13 += headless::attr(x, 13) != 0;
        EXPECT_EQ(t.row13, n13);
        if (r.size() > 49)
            EXPECT_EQ(r.substr(49), headless::text(1, 13, (int)r.size() - 49));
        EXPECT_EQ(t.cursor_x, headless::cursor_x());
        EXPECT_EQ(t.cursor_y, headless::cursor_y());
    }
}

// A text of no setting, and limits past what the length counter holds.
TEST_F(Editor, OtherTextAndOverlongLimit)
{
    alan_boya();
    headless::keys("abc\x1b");
    EXPECT_STREQ("", stringal(32, 12, 15, isimler, ""));
    headless::keys("abc\r");
    EXPECT_STREQ("abc", stringal(32, 12, 15, isimler, ""));
    EXPECT_STREQ("ORMI", computername);
    EXPECT_STREQ("WORKGROUP", grupname);

    // The limit is held to 127 characters.
    path[0] = 0;
    con_gotoxy(1, 1);
    headless::keys(std::string(130, 'A'));
    EXPECT_EQ(std::string(127, 'A'), stringal(1, 1, 200, yollar, path));
    EXPECT_EQ(3u, host::keyq.size());
}

// ---- Entry dialogs ---------------------------------------------------------------

// The dialog's screen while its editor waits for the first key.
Screen dialog_ekrani(unsigned char bos)
{
    Screen e(bos);
    e.text(1, 2, "Ormi Software Network Kurulumu Ver 1.0", 0x1F);
    e.text(1, 3, std::string(38, '\xCD'), 0x1F);
    e.text(1, 25, std::string("ENTER:DEVAM          ESC:\x80") + "IKIS" + std::string(49, ' '), 0x70);
    return e;
}

const std::string yasak = "!   #   $   %   &   (   )   ^   _   '   {   }   ~  ";

struct Dialog : Drive {};

TEST_F(Dialog, Screens)
{
    struct Case {
        short secim;
        std::vector<std::pair<std::pair<int, int>, std::string>> texts;
        int blanks;
        std::string value;
    } cases[] = {
        {0,
         {{{10, 5}, "Bilgisayar ismi agdaki hangi bilgisayar oldugunuzu"},
          {{10, 6}, "tanimlar. Agda ayni isimle baska bir bilgisayar olmamalidir."},
          {{10, 8}, "En fazla 15 karakter olabilir ve bilgisayar isminde "},
          {{10, 9}, "asagidaki karakterler kullanilmamalidir."},
          {{10, 10}, yasak},
          {{10, 12}, "BILGISAYAR ISMI : "}},
         14, "ORMI"},
        {1,
         {{{10, 5}, "Calisma Grubu ismi agda baglanmak istediginiz "},
          {{10, 8}, "calisma grubunun ismidir. En fazla 15 karakter olabilir ve "},
          {{10, 9}, "calisma grubu isminde asagidaki karakterler kullanilmamalidir."},
          {{10, 10}, yasak},
          {{10, 12}, "CALISMA GRUBU ISMI : "}},
         14, "WORKGROUP"},
        {2,
         {{{10, 10}, "Baglanacaginiz klasorun yolunu girin."},
          {{1, 11}, " (ORNEK: \"\\\\BILGADI\\KLASORADI\" SEKLINDE)"},
          {{10, 12}, "YOL                : "}},
         29, "\\\\bilgadi\\klasoradi"},
        {8,
         {{{10, 10}, "Lomsap Dosyalarinin oldugu dizin yolunu girin"},
          {{10, 12}, "YOL                : "}},
         29, "D:\\LOMSAP"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "secim " << t.secim);
        fresh();
        EXPECT_THROW(isimgir(t.secim), headless::KeysExhausted);
        Screen e = dialog_ekrani(0x17);
        for (auto &x : t.texts)
            e.text(x.first.first, x.first.second, x.second, 0x17);
        e.text(32, 12, std::string(t.blanks, ' '), 0x77);
        e.text(32, 12, t.value, 0x70);
        EXPECT_TRUE(same(e));
        EXPECT_TRUE(headless::cursor_shown());
        EXPECT_EQ(32 + (int)t.value.size(), headless::cursor_x());
        EXPECT_EQ(12, headless::cursor_y());
    }
}

// A selector without a dialog (F9 passes 9): the blank screen with the
// title and status lines, and no key read.
TEST_F(Dialog, NoDialogForOtherSelectors)
{
    for (short secim : {9, 3, -1}) {
        SCOPED_TRACE(secim);
        fresh();
        con_cursor(0);
        isimgir(secim);
        EXPECT_TRUE(same(dialog_ekrani(0x17)));
        EXPECT_FALSE(headless::cursor_shown());
    }
    // Light grey on blue is left set.
    con_write("Q");
    EXPECT_EQ(0x17, headless::attr(1, 1));
}

TEST_F(Dialog, Stores)
{
    const std::string bs9(9, '\b');
    struct Case {
        short secim;
        std::string keys;
        const char *computer, *group, *folder, *setup;   // after the dialog
        size_t left;
    } cases[] = {
        {0, "\b\b\b\bNEW pc 7\r", "NEW pc 7", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {0, "\b\bXY-_.!#\x1b", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {0, "ABCDEFGHIJKL\r", "ORMIABCDEFGHIJK", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 2},
        {0, "\b\b\b\b\r", "", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {1, bs9 + "\r", "ORMI", "", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {1, "-_.!#$%&()^'{}~ab:\\\r", "ORMI", "WORKGROUPab", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {1, "  \r", "ORMI", "WORKGROUP  ", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {1, bs9 + "ABCDEFGHIJKLMNO", "ORMI", "ABCDEFGHIJKLMNO", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {1, "\b\b\x1b", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {2, ".\\x 9:\r", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi\\x 9:", "D:\\LOMSAP", 0},
        {2, "\b\b\bX\x1b", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
        {8, "\b\b\b\b\b\b\b\b\b\bE:\\KUR.\r", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi", "E:\\KUR", 0},
        {8, "\\X\x1b", "ORMI", "WORKGROUP", "\\\\bilgadi\\klasoradi", "D:\\LOMSAP", 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "secim " << t.secim << " keys "
                                        << testing::PrintToString(t.keys));
        fresh();
        headless::keys(t.keys);
        isimgir(t.secim);
        EXPECT_STREQ(t.computer, computername);
        EXPECT_STREQ(t.group, grupname);
        EXPECT_STREQ(t.folder, path);
        EXPECT_STREQ(t.setup, lomsapyolu);
        EXPECT_EQ(t.left, host::keyq.size());
        EXPECT_FALSE(headless::cursor_shown());
        EXPECT_STREQ("", ethernetname);
        EXPECT_EQ(0, netvar);
    }
}

// The 79th character of a path ends its dialog and stores all 79.
TEST_F(Dialog, PathOf79Characters)
{
    for (short secim : {2, 8}) {
        SCOPED_TRACE(secim);
        fresh();
        char *field = secim == 2 ? path : lomsapyolu;
        std::string before = field;
        std::string typed(79 - before.size(), 'k');
        headless::keys(typed + "Z");
        isimgir(secim);
        EXPECT_EQ(before + typed, field);
        EXPECT_EQ(79u, std::strlen(field));
        EXPECT_EQ(1u, host::keyq.size());
    }
}

} // namespace
