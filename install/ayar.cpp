// The network client's settings file C:\NET\SYSTEM.INI: the detection of an
// installed client, the read-back of its names and card (dosya_oku) and the
// patch that writes the names and three fixed values into it (isimyaz).
// Both find each value by line index and column alone.
//
// Neither gathers a whole line: the reader keeps at most the 15 characters of
// a name, the patcher copies a patched line's kept prefix as it comes and
// drops the rest, so lines of any length pass.
#include "install.h"
#include "ortak.h"
#include "../app/kipsiz.h"
#include "../app/lomsap.h"
#include "../platform/str.h"

namespace {

const char SYSTEM_INI[] = "c:\\net\\system.ini";
const char SYSTEM_BAK[] = "c:\\net\\system.bak";
const Kayit ayar_kaydi = {SYSTEM_INI, SYSTEM_BAK, "c:\\net\\system.$$$",
                          "ren c:\\net\\system.bak system.ini"};

enum { AD_SATIRI = 5, AD_SUTUNU = 13,       // computer name
       GRUP_SATIRI = 8, GRUP_SUTUNU = 10,   // workgroup
       KART_SATIRI = 18, KART_SUTUNU = 8,   // card letter
       AD_UZUNLUK = 15 };

// The client is installed when the root of drive C holds a plain directory
// named NET (no other attribute bit).
//
// A search that fails (a bad sector, say) rather than running out of
// entries may have missed an installed client: its names are then unknown.
void istemci_ara()
{
    dos_find f;
    int rc = dos_findfirst("C:\\*.*", DOS_ATTR_DIR, &f);
    for (; rc == 0; rc = dos_findnext(&f)) {
        if (f.attr == DOS_ATTR_DIR && str_cmp(f.name, "NET") == 0) {
            netvar = 1;
            return;
        }
    }
    if (rc != DOSERR_NO_MORE_FILES && rc != DOSERR_NOT_FOUND)
        adlar_okunamadi = 1;
}

const char *kart_adi(int harf)
{
    switch (harf) {
    case 'F': case 'f': return "VIA CHIPSETLI (LEVELONE)";
    case 'R': case 'r': return "RTL CHIPSETLI (REALTEK)";
    case 'D': case 'd': return "DAVICOM CHIPSETLI (CNET)";
    case 'E': case 'e': return "INTEL CHIPSETLI (INTEL)";
    default: return 0;
    }
}

// The kept prefix and the value of a line that isimyaz patches; 0 for a line
// that is copied as it is.
int kalan(int satirno, const char **deger)
{
    switch (satirno) {
    case 2: *deger = "yes"; return 12;
    case AD_SATIRI: *deger = computername; return AD_SUTUNU;
    case GRUP_SATIRI: *deger = grupname; return GRUP_SUTUNU;
    case 13: *deger = "full "; return 15;
    case 14: *deger = "full "; return 10;
    default: return 0;
    }
}

// The column at which the value of a line that dosya_oku reads begins; -1
// for a line without a name.
int ad_sutunu(int satirno)
{
    return satirno == AD_SATIRI ? AD_SUTUNU : satirno == GRUP_SATIRI ? GRUP_SUTUNU : -1;
}

} // namespace

int adlar_okunamadi;

void dosya_oku()
{
    adlar_okunamadi = 0;
    istemci_ara();
    if (!netvar)
        return;
    TFILE *d = tf_open(SYSTEM_INI, "rt");
    // Stopped between the removal of the old file and the rename, the last
    // settings are whole under the .BAK name; the next patch gives them
    // their name back.
    if (!d && tf_lasterror() == DOSERR_NOT_FOUND && file_exists(SYSTEM_BAK))
        d = tf_open(SYSTEM_BAK, "rt");
    if (!d) {
        adlar_okunamadi = tf_lasterror() != DOSERR_NOT_FOUND;
        return;
    }
    // The values are gathered apart and stored only when the whole file was
    // read without error, so a bad sector never leaves half a name behind.
    char ad[AD_UZUNLUK + 1], grup[AD_UZUNLUK + 1];
    int ad_var = 0, grup_var = 0;
    const char *kart = 0;
    char satir[AD_UZUNLUK];    // the value of the current line, its first 15 characters
    int satirno = 0, i = 0, kart_harfi = -1;
    for (;;) {
        int chr = tf_getc(d);
        if (tf_error(d))
            break;
        int son = tf_eof(d);
        int sutun = ad_sutunu(satirno);
        if (chr != '\n' && !son) {
            if (sutun >= 0 && i >= sutun && i - sutun < AD_UZUNLUK)
                satir[i - sutun] = (char)chr;
            else if (satirno == KART_SATIRI && i == KART_SUTUNU)
                kart_harfi = chr;
            i++;
            continue;
        }
        // The text after the last line feed is a line only when it holds
        // characters, as in the patch.
        if (son && i == 0)
            break;
        if (sutun >= 0) {
            int n = i - sutun;
            if (n < 0)
                n = 0;
            if (n > AD_UZUNLUK)
                n = AD_UZUNLUK;
            char *hedef = satirno == AD_SATIRI ? ad : grup;
            for (int k = 0; k < n; k++)
                hedef[k] = satir[k];
            hedef[n] = 0;
            if (satirno == AD_SATIRI)
                ad_var = 1;
            else
                grup_var = 1;
        } else if (satirno == KART_SATIRI && kart_harfi >= 0) {
            kart = kart_adi(kart_harfi);
        }
        satirno++;
        i = 0;
        if (son)
            break;
    }
    int tamam = !tf_error(d);
    if (tf_close(d) != 0)
        tamam = 0;
    adlar_okunamadi = !tamam;
    if (!tamam)
        return;
    if (ad_var)
        str_copy(computername, ad);
    if (grup_var)
        str_copy(grupname, grup);
    if (kart)
        str_copy(ethernetname, kart);
}

void isimyaz()
{
    isimyaz_kaynak(SYSTEM_INI);
}

void isimyaz_kaynak(const char *kaynak)
{
    if (!netvar)
        return;
    if (adlar_okunamadi) {
        adim(ADIM_DOSYA, DOSYA_OKUNAMADI, SYSTEM_INI);
        return;
    }
    yarim_kaydi_tamamla(&ayar_kaydi);
    TFILE *eski = tf_open(kaynak, "rt");
    if (!eski) {             // no settings file: nothing is written or removed
        adim(ADIM_DOSYA, tf_lasterror() == DOSERR_NOT_FOUND ? DOSYA_YOK : DOSYA_OKUNAMADI,
             SYSTEM_INI);
        return;
    }
    TFILE *yeni = kayit_ac(&ayar_kaydi);
    if (!yeni) {
        tf_close(eski);
        return;
    }
    int satirno = 0, i = 0;
    const char *deger = 0;
    int onek = kalan(0, &deger);
    for (;;) {
        int chr = tf_getc(eski);
        if (tf_error(eski))
            break;
        int son = tf_eof(eski);
        if (chr != '\n' && !son) {
            // A patched line keeps its prefix; the rest gives way to the value.
            if (onek == 0 || i < onek) {
                char c = (char)chr;
                tf_write(yeni, &c, 1);
            }
            i++;
            continue;
        }
        if (son && i == 0)
            break;           // a file that ends with a line feed gets no extra line
        if (onek > 0 && i >= onek)
            tf_write(yeni, deger, str_len(deger));
        tf_write(yeni, "\n", 1);
        satirno++;
        i = 0;
        onek = kalan(satirno, &deger);
        if (son || tf_error(yeni))
            break;
    }
    kaydet(eski, yeni, &ayar_kaydi);
}
