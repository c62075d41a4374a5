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
#include "../app/lomsap.h"
#include "../platform/str.h"

namespace {

const char SYSTEM_INI[] = "c:\\net\\system.ini";
const char SYSTEM_BAK[] = "c:\\net\\system.bak";

enum { AD_SATIRI = 5, AD_SUTUNU = 13,       // computer name
       GRUP_SATIRI = 8, GRUP_SUTUNU = 10,   // workgroup
       KART_SATIRI = 18, KART_SUTUNU = 8,   // card letter
       AD_UZUNLUK = 15 };

// The client is installed when the root of drive C holds a plain directory
// named NET (no other attribute bit). The search asks for that one name, so
// it costs the same however many entries the root holds.
void istemci_ara()
{
    dos_find f;
    if (dos_findfirst("C:\\NET", DOS_ATTR_DIR, &f) != 0)
        return;
    do {
        if (f.attr == DOS_ATTR_DIR && str_cmp(f.name, "NET") == 0) {
            netvar = 1;
            return;
        }
    } while (dos_findnext(&f) == 0);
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

void dosya_oku()
{
    istemci_ara();
    if (!netvar)
        return;
    TFILE *d = tf_open(SYSTEM_INI, "rt");
    if (!d)
        return;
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
    tf_close(d);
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
    if (!netvar)
        return;
    yarim_kaydi_tamamla(SYSTEM_INI, SYSTEM_BAK);
    TFILE *eski = tf_open(SYSTEM_INI, "rt");
    if (!eski)
        return;              // no settings file: nothing is written or removed
    TFILE *yeni = tf_open(SYSTEM_BAK, "wt");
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
    kaydet(eski, yeni, SYSTEM_INI, SYSTEM_BAK, "ren c:\\net\\system.bak system.ini");
}
