// The setup state with its built-in defaults, in declaration order, and the
// table of the settings the user sets. Each default is said once, here: the
// variables start with it, and durum_sifirla puts it back.
#include "durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

#define ILK_COMPUTERNAME "ORMI"
#define ILK_GRUPNAME "WORKGROUP"
#define ILK_LOMSAPYOLU "D:\\LOMSAP"
#define ILK_PATH "\\\\bilgadi\\klasoradi"

char ethernetname[30] = "";
short TAB = 0;
short cikis = 0;
char names[ISIM_SATIRLARI][50] = {"", "", ""};
char netvar = 0;
char computername[ISIM_UZUNLUK + 1] = ILK_COMPUTERNAME;
char grupname[ISIM_UZUNLUK + 1] = ILK_GRUPNAME;
char lomsapyolu[YOL_UZUNLUK + 1] = ILK_LOMSAPYOLU;
char path[YOL_UZUNLUK + 1] = ILK_PATH;
const char *const menu1[MENU1_ITEMS] = {
    "                          KUR                              "};

void durum_sifirla()
{
    mem_fill(ethernetname, 0, (int)sizeof ethernetname);
    TAB = 0;
    cikis = 0;
    mem_fill(names, 0, (int)sizeof names);
    netvar = 0;
    mem_fill(computername, 0, (int)sizeof computername);
    str_copy(computername, ILK_COMPUTERNAME);
    mem_fill(grupname, 0, (int)sizeof grupname);
    str_copy(grupname, ILK_GRUPNAME);
    mem_fill(lomsapyolu, 0, (int)sizeof lomsapyolu);
    str_copy(lomsapyolu, ILK_LOMSAPYOLU);
    mem_fill(path, 0, (int)sizeof path);
    str_copy(path, ILK_PATH);
}

namespace {

// What the settings take: the characters of a name, and those of a path,
// which takes ":" and "\" besides; one string holds both sets.
#define ISIM_KARAKTERLERI "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789abcdefghijklmnopqrstuvwxyz"
#define YOL_EKI ":\\"
const char yol_kumesi[] = YOL_EKI ISIM_KARAKTERLERI;
const char *const isim_kumesi = yol_kumesi + sizeof YOL_EKI - 1;

const char yasak_satiri[] = "!   #   $   %   &   (   )   ^   _   '   {   }   ~  ";

const char yol_alani[] = "                             ";    // 29 blanks
const char *const isim_alani = yol_alani + 15;               // 14 blanks

} // namespace

const Ayar ayarlar[AYAR_SAYISI] = {
    {computername, ISIM_UZUNLUK, isim_kumesi, 0, "Bilgisayar Adi    : %s ",
     {{5, "Bilgisayar ismi agdaki hangi bilgisayar oldugunuzu"},
      {6, "tanimlar. Agda ayni isimle baska bir bilgisayar olmamalidir."},
      {8, "En fazla 15 karakter olabilir ve bilgisayar isminde "},
      {9, "asagidaki karakterler kullanilmamalidir."},
      {10, yasak_satiri}},
     "BILGISAYAR ISMI : ", isim_alani, 0},
    {grupname, ISIM_UZUNLUK, isim_kumesi, 1, "Calisma Grubu Adi : %s",
     {{5, "Calisma Grubu ismi agda baglanmak istediginiz "},
      {8, "calisma grubunun ismidir. En fazla 15 karakter olabilir ve "},
      {9, "calisma grubu isminde asagidaki karakterler kullanilmamalidir."},
      {10, yasak_satiri},
      {0, 0}},
     "CALISMA GRUBU ISMI : ", isim_alani, 0},
    // The line feed and carriage return put the example row at column 1.
    // Only the install writes the folder (into TCP.BAT).
    {path, YOL_UZUNLUK, yol_kumesi, 2, "Baglanti Yolu : %s",
     {{10, "Baglanacaginiz klasorun yolunu girin.\n\r"
           " (ORNEK: \"\\\\BILGADI\\KLASORADI\" SEKLINDE)"},
      {0, 0}},
     "YOL                : ", yol_alani, 1},
    {lomsapyolu, YOL_UZUNLUK, yol_kumesi, 8, 0,
     {{10, "Lomsap Dosyalarinin oldugu dizin yolunu girin"}, {0, 0}},
     "YOL                : ", yol_alani, 0},
};
