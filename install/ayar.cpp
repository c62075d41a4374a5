// The network client's settings file C:\NET\SYSTEM.INI: the detection of an
// installed client, the read-back of its names and card (dosya_oku) and the
// patch that writes the names and three fixed values into it (isimyaz).
// Both find each value by line index and column alone.
//
// Neither gathers a whole line: the reader keeps at most the ISIM_UZUNLUK
// characters of a name, the patcher copies a patched line's kept prefix as
// it comes and drops the rest, so lines of any length pass.
#include "install.h"
#include "ortak.h"
#include "adim.h"
#include "../state/durum.h"
#include "../platform/str.h"

namespace {

#define AYAR_DOSYASI "c:\\net\\", "system", "ini"
#define SYSTEM_INI KAYIT_ADI(AYAR_DOSYASI)

// The layout of the settings file: each value stands on a line (its index
// from 0) from a column to the end of that line. The patch keeps the first
// sutun characters of a line with a yazilan and puts yazilan after them;
// the reader takes the value of a line with a hedef back into it: a name
// of at most ISIM_UZUNLUK characters, or the card's letter, whose card name goes
// into ethernetname. A second layout would be a second table.
enum { YAMA = 1, OKUMA = 2 };
struct Alan {
    unsigned char satir, sutun;
    char kart;             // the value is the card's letter
    // YAMA: the patch writes it; OKUMA: the reader fills it (said apart from
    // the pointers, which no constant expression may compare under every
    // build's checks)
    unsigned char ne;
    const char *yazilan;   // what the patch writes, 0: it copies the line
    char *hedef;           // what the reader fills, 0: nothing
};
constexpr Alan yerlesim[] = {
    {2, 12, 0, YAMA, "yes", 0},
    {5, 13, 0, YAMA | OKUMA, computername, computername},
    {8, 10, 0, YAMA | OKUMA, grupname, grupname},
    {13, 15, 0, YAMA, "full ", 0},
    {14, 10, 0, YAMA, "full ", 0},
    {18, 8, 1, OKUMA, 0, ethernetname},
};
constexpr int ALAN_SAYISI = sizeof yerlesim / sizeof yerlesim[0];

// The row of line satirno that the patch (yama) or the reader handles; -1
// for none.
int alan(int satirno, bool yama)
{
    for (int k = 0; k < ALAN_SAYISI; k++)
        if (yerlesim[k].satir == satirno && (yerlesim[k].ne & (yama ? YAMA : OKUMA)))
            return k;
    return -1;
}

// The last line that the patch (yama) or the reader handles.
constexpr int son_satir(bool yama)
{
    int son = -1;
    for (const Alan &a : yerlesim)
        if ((a.ne & (yama ? YAMA : OKUMA)) && a.satir > son)
            son = a.satir;
    return son;
}
constexpr int SON_YAMA = son_satir(true), SON_OKUMA = son_satir(false);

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
    int k = alan(satirno, true);
    if (k < 0)
        return 0;
    *deger = yerlesim[k].yazilan;
    return yerlesim[k].sutun;
}

// The end of a line of the patch: the value when the line reached its kept
// prefix, then the line end.
void satir_bitir(TFILE *yeni, int onek, int i, const char *deger)
{
    if (onek > 0 && i >= onek)
        tf_put(yeni, deger, str_len(deger));
    tf_put(yeni, "\r\n", 2);
}

// The read-back's state: where in the file it is and what it has found.
struct Okuma {
    int satirno, i;            // line index; characters of the line so far
    int k;                     // the row of the layout the line has, -1: none
    char deger[ALAN_SAYISI][ISIM_UZUNLUK + 1];   // each row's value
    int var[ALAN_SAYISI];      // the row's line has ended: its value is whole
};

// The most characters the reader takes of row k's value.
int okunur(int k)
{
    return yerlesim[k].kart ? 1 : ISIM_UZUNLUK;
}

// Columns i.. of the current line: p[0..n).
void parca(Okuma *o, const char *p, int n)
{
    if (o->k >= 0) {
        for (int m = 0; m < n; m++) {
            int j = o->i + m - yerlesim[o->k].sutun;
            if (j >= okunur(o->k))
                break;
            if (j >= 0)
                o->deger[o->k][j] = p[m];
        }
    }
    o->i += n;
}

// The current line has ended.
void satir_sonu(Okuma *o)
{
    if (o->k >= 0) {
        int n = o->i - yerlesim[o->k].sutun;
        if (n < 0)
            n = 0;
        if (n > okunur(o->k))
            n = okunur(o->k);
        o->deger[o->k][n] = 0;
        o->var[o->k] = 1;
    }
    o->satirno++;
    o->i = 0;
    o->k = alan(o->satirno, false);
}

} // namespace

const Kayit ayar_kaydi = KAYIT(AYAR_DOSYASI);

int adlar_okunamadi;

void dosya_oku()
{
    adlar_okunamadi = 0;
    istemci_ara();
    if (!netvar)
        return;
    TFILE *d = tf_open(SYSTEM_INI, "rt");
    // Stopped between the removal of the old file and the rename, the last
    // settings are whole under their own temporary name; the next patch
    // gives them their name back.
    if (!d && tf_lasterror() == DOSERR_NOT_FOUND && file_exists(ayar_kaydi.tam))
        d = tf_open(ayar_kaydi.tam, "rt");
    if (!d) {
        adlar_okunamadi = tf_lasterror() != DOSERR_NOT_FOUND;
        return;
    }
    // The values are gathered apart and stored only when the file was read
    // without error as far as the last line that holds one, so a bad sector
    // never leaves half a name behind. Reading stops there.
    Okuma o;
    o.satirno = o.i = 0;
    o.k = alan(0, false);
    mem_fill(o.var, 0, (int)sizeof o.var);
    char blok[TF_BLOCK];
    int n;
    while (o.satirno <= SON_OKUMA && (n = tf_read_crlf(d, blok, (int)sizeof blok)) > 0) {
        // Lines end in CR LF here, and a block never parts the two.
        const char *p = blok, *son = blok + n;
        while (p < son && o.satirno <= SON_OKUMA) {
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
    if (o.satirno <= SON_OKUMA && o.i > 0 && tf_eof(d))
        satir_sonu(&o);
    int tamam = !tf_error(d);
    if (tf_close(d) != 0)
        tamam = 0;
    adlar_okunamadi = !tamam;
    if (!tamam)
        return;
    for (int k = 0; k < ALAN_SAYISI; k++) {
        const char *deger = o.var[k] ? o.deger[k] : 0;
        if (deger && yerlesim[k].kart)
            deger = kart_adi((unsigned char)deger[0]);
        if (deger)
            str_copy(yerlesim[k].hedef, deger);
    }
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
