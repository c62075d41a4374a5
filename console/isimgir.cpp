// The entry dialogs: one full screen per setting with its help text, a
// prompt and an input field edited by stringal; the result replaces the
// setting (after Esc it is the value from before, so nothing changes).
#include "console.h"
#include "../app/lomsap.h"
#include "../platform/platform.h"
#include "../platform/str.h"

const char isim_kumesi[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz";
const char yol_kumesi[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz:\\";

static const char yasak_satiri[] =
    "!   #   $   %   &   (   )   ^   _   '   {   }   ~  ";

static void yaz(int x, int y, const char *s)
{
    con_gotoxy(x, y);
    con_write(s);
}

// The blank field at (32, 12) in light grey, the edit of the setting that
// gelen names, and the result copied into it.
static void alan(const char *bos, int uzunluk, const char *legal, int gelen, char *ayar)
{
    con_textbackground(ACIKGRI);
    yaz(32, 12, bos);
    str_ncopy(ayar, stringal(32, 12, uzunluk, legal, gelen), uzunluk);
}

static const char isim_alani[] = "              ";                  // 14 blanks
static const char yol_alani[] = "                             ";    // 29 blanks

short isimgir(short secim)
{
    con_textbackground(MAVI);
    con_clrscr();
    baslik();
    statusbar();

    con_gotoxy(10, 5);
    con_textbackground(MAVI);
    con_textcolor(ACIKGRI);

    switch (secim) {
    case 0:
        yaz(10, 5, "Bilgisayar ismi agdaki hangi bilgisayar oldugunuzu");
        yaz(10, 6, "tanimlar. Agda ayni isimle baska bir bilgisayar olmamalidir.");
        yaz(10, 8, "En fazla 15 karakter olabilir ve bilgisayar isminde ");
        yaz(10, 9, "asagidaki karakterler kullanilmamalidir.");
        yaz(10, 10, yasak_satiri);
        yaz(10, 12, "BILGISAYAR ISMI : ");
        alan(isim_alani, ISIM_UZUNLUK, isim_kumesi, 1, computername);
        break;
    case 1:
        yaz(10, 5, "Calisma Grubu ismi agda baglanmak istediginiz ");
        yaz(10, 8, "calisma grubunun ismidir. En fazla 15 karakter olabilir ve ");
        yaz(10, 9, "calisma grubu isminde asagidaki karakterler kullanilmamalidir.");
        yaz(10, 10, yasak_satiri);
        yaz(10, 12, "CALISMA GRUBU ISMI : ");
        alan(isim_alani, ISIM_UZUNLUK, isim_kumesi, 2, grupname);
        break;
    case 2:
        // The line feed and carriage return put the example row at column 1.
        yaz(10, 10, "Baglanacaginiz klasorun yolunu girin.\n\r"
                    " (ORNEK: \"\\\\BILGADI\\KLASORADI\" SEKLINDE)");
        yaz(10, 12, "YOL                : ");
        alan(yol_alani, YOL_UZUNLUK, yol_kumesi, 9, path);
        break;
    case 8:
        yaz(10, 10, "Lomsap Dosyalarinin oldugu dizin yolunu girin");
        yaz(10, 12, "YOL                : ");
        alan(yol_alani, YOL_UZUNLUK, yol_kumesi, 8, lomsapyolu);
        break;
    default:
        // No dialog answers to other selectors (F9 passes 9): the caller
        // draws the main screen again.
        break;
    }
    return 0;
}
