// The entry dialogs: one full screen per setting with its help text, a
// prompt and an input field edited by stringal; the result replaces the
// setting (after Esc it is the value from before, so nothing changes).
#include "console.h"
#include "../app/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

const char yol_kumesi[] =
    ":\\ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz";

static const char yasak_satiri[] =
    "!   #   $   %   &   (   )   ^   _   '   {   }   ~  ";

// The blank field at (32, 12) in light grey, the edit of the setting that
// gelen names, and the result copied into it.
static void alan(const char *bos, int uzunluk, const char *legal, int gelen, char *ayar)
{
    con_textbackground(ACIKGRI);
    yaz(32, 12, bos);
    str_ncopy(ayar, stringal(32, 12, uzunluk, legal, gelen), uzunluk);
}

static const char yol_alani[] = "                             ";    // 29 blanks
static constexpr const char *isim_alani = yol_alani + 15;          // 14 blanks

// One dialog: its help text (lines at column 10 of the given rows, 0 where
// the text ends), its prompt on row 12, and the field with its setting.
struct Diyalog {
    short secim;                 // the selector that opens it
    struct { int satir; const char *metin; } yardim[5];
    const char *istem;
    const char *bos;             // the blank field
    int uzunluk;
    const char *legal;
    int gelen;                   // stringal's selector of the setting
    char *ayar;
};

static const Diyalog diyaloglar[] = {
    {0,
     {{5, "Bilgisayar ismi agdaki hangi bilgisayar oldugunuzu"},
      {6, "tanimlar. Agda ayni isimle baska bir bilgisayar olmamalidir."},
      {8, "En fazla 15 karakter olabilir ve bilgisayar isminde "},
      {9, "asagidaki karakterler kullanilmamalidir."},
      {10, yasak_satiri}},
     "BILGISAYAR ISMI : ", isim_alani, ISIM_UZUNLUK, isim_kumesi, 1, computername},
    {1,
     {{5, "Calisma Grubu ismi agda baglanmak istediginiz "},
      {8, "calisma grubunun ismidir. En fazla 15 karakter olabilir ve "},
      {9, "calisma grubu isminde asagidaki karakterler kullanilmamalidir."},
      {10, yasak_satiri},
      {0, 0}},
     "CALISMA GRUBU ISMI : ", isim_alani, ISIM_UZUNLUK, isim_kumesi, 2, grupname},
    // The line feed and carriage return put the example row at column 1.
    {2,
     {{10, "Baglanacaginiz klasorun yolunu girin.\n\r"
           " (ORNEK: \"\\\\BILGADI\\KLASORADI\" SEKLINDE)"},
      {0, 0}},
     "YOL                : ", yol_alani, YOL_UZUNLUK, yol_kumesi, 9, path},
    {8,
     {{10, "Lomsap Dosyalarinin oldugu dizin yolunu girin"}, {0, 0}},
     "YOL                : ", yol_alani, YOL_UZUNLUK, yol_kumesi, 8, lomsapyolu},
};

short isimgir(short secim)
{
    con_textbackground(MAVI);
    con_clrscr();
    baslik();
    statusbar();

    con_gotoxy(10, 5);
    con_textbackground(MAVI);
    con_textcolor(ACIKGRI);

    // No dialog answers to other selectors (F9 passes 9): the caller draws
    // the main screen again.
    for (const Diyalog &d : diyaloglar) {
        if (d.secim != secim)
            continue;
        for (int i = 0; i < 5 && d.yardim[i].metin; i++)
            yaz(10, d.yardim[i].satir, d.yardim[i].metin);
        yaz(10, 12, d.istem);
        alan(d.bos, d.uzunluk, d.legal, d.gelen, d.ayar);
        break;
    }
    return 0;
}
