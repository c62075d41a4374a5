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
#include "adim.h"
#include "../app/durum.h"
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
// named NET (no other attribute bit). The search asks for that one name, so
// it costs the same however many entries the root holds.
//
// A search that fails (a bad sector, say) rather than finding no such entry
// may have missed an installed client: its names are then unknown.
void istemci_ara()
{
    dos_find f;
    int rc = dos_findfirst("C:\\NET", DOS_ATTR_DIR, &f);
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

enum { SON_YAMA = 14 };     // the last line that isimyaz patches

// The end of a line of the patch: the value when the line reached its kept
// prefix, then the line end.
void satir_bitir(TFILE *yeni, int onek, int i, const char *deger)
{
    if (onek > 0 && i >= onek)
        tf_put(yeni, deger, str_len(deger));
    tf_put(yeni, "\r\n", 2);
}

// The column at which the value of a line that dosya_oku reads begins; -1
// for a line without a name.
int ad_sutunu(int satirno)
{
    return satirno == AD_SATIRI ? AD_SUTUNU : satirno == GRUP_SATIRI ? GRUP_SUTUNU : -1;
}

// The read-back's state: where in the file it is and what it has found.
struct Okuma {
    int satirno, i;            // line index; characters of the line so far
    char satir[AD_UZUNLUK];    // the value of the current line, its first 15 characters
    char ad[AD_UZUNLUK + 1], grup[AD_UZUNLUK + 1];
    int ad_var, grup_var, kart_harfi;
};

// Columns i.. of the current line: p[0..n).
void parca(Okuma *o, const char *p, int n)
{
    int sutun = ad_sutunu(o->satirno);
    if (sutun >= 0) {
        for (int k = 0; k < n; k++) {
            int j = o->i + k - sutun;
            if (j >= AD_UZUNLUK)
                break;
            if (j >= 0)
                o->satir[j] = p[k];
        }
    } else if (o->satirno == KART_SATIRI && o->i <= KART_SUTUNU && KART_SUTUNU < o->i + n) {
        o->kart_harfi = (unsigned char)p[KART_SUTUNU - o->i];
    }
    o->i += n;
}

// The current line has ended.
void satir_sonu(Okuma *o)
{
    int sutun = ad_sutunu(o->satirno);
    if (sutun >= 0) {
        int n = o->i - sutun;
        if (n < 0)
            n = 0;
        if (n > AD_UZUNLUK)
            n = AD_UZUNLUK;
        char *hedef = o->satirno == AD_SATIRI ? o->ad : o->grup;
        mem_copy(hedef, o->satir, n);
        hedef[n] = 0;
        if (o->satirno == AD_SATIRI)
            o->ad_var = 1;
        else
            o->grup_var = 1;
    }
    o->satirno++;
    o->i = 0;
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
    // The values are gathered apart and stored only when the file was read
    // without error as far as the last line that holds one, so a bad sector
    // never leaves half a name behind. Reading stops there.
    Okuma o;
    o.satirno = o.i = o.ad_var = o.grup_var = 0;
    o.kart_harfi = -1;
    char blok[TF_BLOCK];
    int n;
    while (o.satirno <= KART_SATIRI && (n = tf_read_crlf(d, blok, (int)sizeof blok)) > 0) {
        // Lines end in CR LF here, and a block never parts the two.
        const char *p = blok, *son = blok + n;
        while (p < son && o.satirno <= KART_SATIRI) {
            const char *nl = mem_chr(p, '\n', (int)(son - p));
            parca(&o, p, (int)((nl ? nl - 1 : son) - p));
            if (!nl)
                break;
            satir_sonu(&o);
            p = nl + 1;
        }
    }
    // The text after the last line feed is a line only when it holds
    // characters, as in the patch.
    if (o.satirno <= KART_SATIRI && o.i > 0 && tf_eof(d))
        satir_sonu(&o);
    int tamam = !tf_error(d);
    if (tf_close(d) != 0)
        tamam = 0;
    adlar_okunamadi = !tamam;
    if (!tamam)
        return;
    if (o.ad_var)
        str_copy(computername, o.ad);
    if (o.grup_var)
        str_copy(grupname, o.grup);
    const char *kart = o.satirno > KART_SATIRI && o.kart_harfi >= 0 ? kart_adi(o.kart_harfi) : 0;
    if (kart)
        str_copy(ethernetname, kart);
}

void isimyaz()
{
    isimyaz_kaynak(SYSTEM_INI);
}

void isimyaz_kaynak(const char *kaynak)
{
    if (!netvar) {           // no client installed: nowhere to write the names
        adim(ADIM_DOSYA, DOSYA_YOK, SYSTEM_INI);
        return;
    }
    if (adlar_okunamadi) {
        adim(ADIM_DOSYA, DOSYA_OKUNAMADI, SYSTEM_INI);
        return;
    }
    yarim_kaydi_tamamla(&ayar_kaydi);
    TFILE *eski = tf_open(kaynak, "rt");
    if (!eski) {             // no settings file: nothing is written or removed
        int e = tf_lasterror();
        adim(ADIM_DOSYA, e == DOSERR_NOT_FOUND || e == DOSERR_PATH_NOT_FOUND ? DOSYA_YOK
                                                                           : DOSYA_OKUNAMADI,
             SYSTEM_INI);
        return;
    }
    TFILE *yeni = kayit_ac(&ayar_kaydi);
    if (!yeni) {
        tf_close(eski);
        return;
    }
    // Lines end in CR LF here, and a block never parts the two. Past the
    // last patched line the rest of the file goes over in whole blocks.
    char blok[TF_BLOCK];
    int satirno = 0, i = 0;      // line index; characters of the line so far
    const char *deger = 0;
    int onek = kalan(0, &deger);
    int n;
    while ((n = tf_read_crlf(eski, blok, (int)sizeof blok)) > 0) {
        const char *p = blok, *son = blok + n;
        while (satirno <= SON_YAMA && p < son) {
            const char *nl = mem_chr(p, '\n', (int)(son - p));
            int k = (int)((nl ? nl - 1 : son) - p);
            // A patched line keeps its prefix; the rest gives way to the value.
            int yaz = k;
            if (onek > 0 && i + k > onek)
                yaz = onek > i ? onek - i : 0;
            tf_put(yeni, p, yaz);
            i += k;
            if (!nl)
                break;
            satir_bitir(yeni, onek, i, deger);
            satirno++;
            i = 0;
            onek = kalan(satirno, &deger);
            p = nl + 1;
        }
        if (satirno > SON_YAMA && p < son) {
            tf_put(yeni, p, (int)(son - p));
            i = son[-1] != '\n';
        }
        if (tf_error(yeni))
            break;
    }
    // The text after the last line feed is a line only when it holds
    // characters: a file that ends with a line feed gets no extra line.
    if (i > 0 && tf_eof(eski))
        satir_bitir(yeni, onek, i, deger);
    kaydet(eski, yeni, &ayar_kaydi);
}
