// The editors of the DOS start-up files: configyaz makes C:\CONFIG.SYS load
// IFSHLP.SYS from C:\NET, autoexecyaz puts C:\NET on the PATH that
// C:\AUTOEXEC.BAT sets. Both copy the old file upper-cased into a new file
// and commit it in the old file's place.
//
// One loop serves both, a block of text at a time. The text comes in the
// form in which it is written back (every line end CR LF), so a block goes
// out as it stands once it is upper-cased, with ";C:\NET" put in before the
// line end of a PATH line that lacks it. Only what can need something is
// looked at: the CONFIG.SYS tests read the start of each line (a [COMMON]
// header to its end), the search for "PATH" runs over the whole block. A
// block holds whole lines: the unfinished last line moves to the front of
// the next block; a line longer than half a block goes out in pieces, with
// what the tests need of it kept apart. A NUL byte is an ordinary
// character of a line.
//
// A CONFIG.SYS may hold configuration blocks, each opened by a header line
// whose first character other than a blank (space, tab) is "[". DOS reads a
// block's lines only in the configuration chosen at start-up, but the lines
// before the first header and those of every [COMMON] block in all of them.
// So there the device line counts only before the first header or inside a
// [COMMON] block, and when it is added while the last block is another
// one, a "[COMMON]" line goes before it. Only "[COMMON]" itself, in any
// case, with blanks before or after it but none inside the brackets, opens
// a [COMMON] block here; any other header is a block of its own, so a
// header that a DOS might read either way gets a [COMMON] block of its own
// after it, never a device line that no configuration loads. A file
// without headers is edited as it always was.
#include "install.h"
#include "ortak.h"
#include "adim.h"
#include "../state/durum.h"
#include "../platform/str.h"

namespace {

// What a CONFIG.SYS gets: the device line, after a "[COMMON]" line when
// the last block is another one.
#define COMMON_SATIRI "[COMMON]\r\n"
const char COMMON_DEVICE[] = COMMON_SATIRI "DEVICE=C:\\NET\\IFSHLP.SYS";
enum { COMMON_UZUNLUK = sizeof COMMON_SATIRI - 1 };
enum { DEVICE_UZUNLUK = sizeof COMMON_DEVICE - 1 - COMMON_UZUNLUK };
const char *const DEVICE = COMMON_DEVICE + COMMON_UZUNLUK;
const char CNET[] = ";C:\\NET";     // what a PATH line gets; "C:\NET" is its tail
enum { CNET_UZUNLUK = sizeof CNET - 1 };

enum Kip { CONFIG, AUTOEXEC };

struct Duzen {
    Kip kip;
    const Kayit *kayit;    // the file and the names its commit goes through
    const char *ek;        // written after the last line when no line passed the test
};

} // namespace

#define CONFIG_SYS "c:\\", "config", "sys"
#define AUTOEXEC_BAT "c:\\", "autoexec", "bat"
const Kayit config_kaydi = KAYIT(CONFIG_SYS);
const Kayit autoexec_kaydi = KAYIT(AUTOEXEC_BAT);

namespace {

const Duzen config_duzen = {CONFIG, &config_kaydi, DEVICE};
const Duzen autoexec_duzen = {AUTOEXEC, &autoexec_kaydi, "PATH=C:\\NET"};

// What is known of the line at the front of the block whose start has
// already gone out in an earlier piece.
struct Onceki {
    int var;       // the line's start went out earlier
    int path;      // autoexec: "PATH" in that part
    int cnet;      // autoexec: "C:\NET" in that part
};

int icinde(const char *p, int n, const char *aranan, int m)
{
    return mem_find(p, n, aranan, m) != 0;
}

// The CONFIG.SYS tests, run over whole lines and the pieces of long lines
// in the order of the file, the state of the line being read (Tarama::h)
// carried from one call to the next. h is 0 at the start of a line. From 1
// to 11 it is the place in DESEN of what the line must go on with to be a
// [COMMON] header, a blank in DESEN standing for any number of blanks
// (space, tab, and CR, which stands only before a line end): 1 and 2,
// blanks only so far; 3 to 9, "[" and part of "COMMON]"; COMMON_SON, a
// whole "[COMMON]" and blanks. BASLIK: another header (the first character
// other than a blank was "["). SATIR: neither a header nor the device
// line. DEVICE_SATIRI: the device line, which, far shorter than half a
// block, is always whole where it starts. In these last three the rest of
// the line is skipped.
const char DESEN[] = "  [COMMON] \n";
enum { COMMON_SON = 10, BASLIK = 12, SATIR, DEVICE_SATIRI };

struct Tarama {
    unsigned char h;
    unsigned char diger;   // the last header opened a block other than [COMMON]
    int var;               // the device line stands where every configuration reads it
};

void config_tara(Tarama *t, const char *p, int n)
{
    unsigned char h = t->h;
    for (; n > 0; p++, n--) {
        char c = *p;
        if (c == '\n') {
            if (h > 2 && h <= BASLIK)
                t->diger = h != COMMON_SON;
            if (h == DEVICE_SATIRI && !t->diger)
                t->var = 1;
            h = 0;
            continue;
        }
        if (h >= BASLIK) {
            // Nothing more to learn of this line: on to its end.
            const char *lf = mem_chr(p, '\n', n);
            int k = (lf ? (int)(lf - p) : n) - 1;
            p += k;
            n -= k;
            continue;
        }
        if (h == 0) {
            if (n > DEVICE_UZUNLUK && p[DEVICE_UZUNLUK] == '\r' &&
                mem_equal(p, DEVICE, DEVICE_UZUNLUK)) {
                h = DEVICE_SATIRI;
                continue;
            }
            h = 1;
        }
        if (DESEN[h] == ' ') {
            if (c == ' ' || c == '\t' || c == '\r')
                continue;
            h++;
        }
        if (c == DESEN[h])
            h++;
        else
            h = h > 2 ? BASLIK : SATIR;   // past the "[": a header
    }
    t->h = h;
}

// Writes whole autoexec lines p[0..n), each ended by CR LF, with ";C:\NET"
// before the line end of every PATH line without "C:\NET". The first line
// may have begun in an earlier piece (o).
void path_satirlari(const char *p, int n, const Onceki *o, int *satir_var, TFILE *yeni)
{
    const char *son = p + n, *yazilmadi = p, *ara = p;
    while (ara < son) {
        const char *satir, *h;
        if (ara == p && o->var && o->path) {
            satir = p;                   // "PATH" came in the earlier part
            h = p;
        } else {
            h = mem_find(ara, (int)(son - ara), "PATH", 4);
            if (!h)
                break;
            for (satir = h; satir > p && satir[-1] != '\n'; satir--)
                ;
        }
        // The line's CR: the block ends with a LF, so there is one.
        const char *cr = mem_chr(h, '\n', (int)(son - h)) - 1;
        *satir_var = 1;
        int cnet = icinde(satir, (int)(cr - satir), CNET + 1, CNET_UZUNLUK - 1) ||
                   (satir == p && o->var && o->cnet);
        if (!cnet) {
            tf_put(yeni, yazilmadi, (int)(cr - yazilmadi));
            tf_put(yeni, CNET, CNET_UZUNLUK);
            yazilmadi = cr;
        }
        ara = cr + 2;
    }
    tf_put(yeni, yazilmadi, (int)(son - yazilmadi));
}

void duzenle(const Duzen *d)
{
    if (!netvar)
        return;
    yarim_kaydi_tamamla(d->kayit);
    TFILE *cfptr = tf_open(d->kayit->dosya, "rt");
    // A start-up file that does not exist is taken as an empty one; one that
    // is there but cannot be read is left alone.
    if (!cfptr && tf_lasterror() != DOSERR_NOT_FOUND) {
        adim(ADIM_DOSYA, DOSYA_OKUNAMADI, d->kayit->dosya);
        return;
    }
    TFILE *cfyazptr = kayit_ac(d->kayit);
    if (!cfyazptr) {
        if (cfptr)
            tf_close(cfptr);
        return;
    }
    char blok[TF_BLOCK];
    int tut = 0;                         // bytes of the unfinished line at the front
    Onceki o = {0, 0, 0};
    Tarama t = {0, 0, 0};
    for (;;) {
        int n = cfptr ? tf_read_crlf(cfptr, blok + tut, (int)sizeof blok - tut) : 0;
        if (cfptr && tf_error(cfptr))
            break;                       // the commit step keeps the old file
        mem_upper(blok + tut, n);
        // The end of the file ends the last line (empty when the file ends
        // with a line feed), which is then written with a line end as
        // every other line; what is added comes after it.
        int son = n == 0;
        if (son) {
            blok[tut] = '\r';
            blok[tut + 1] = '\n';
            n = 2;
        }
        int dolu = tut + n;
        const char *nl = mem_rchr(blok, '\n', dolu);
        int tam = nl ? (int)(nl - blok) + 1 : 0;     // bytes of whole lines
        if (tam > 0) {
            if (d->kip == CONFIG) {
                if (!t.var)
                    config_tara(&t, blok, tam);
                tf_put(cfyazptr, blok, tam);
            } else {
                path_satirlari(blok, tam, &o, &t.var, cfyazptr);
            }
            o.var = o.path = o.cnet = 0;
        }
        if (son) {
            if (!t.var) {
                const char *ek = d->ek;
                if (t.diger)
                    ek -= COMMON_UZUNLUK;
                tf_put(cfyazptr, ek, str_len(ek));
            }
            break;
        }
        tut = dolu - tam;
        if (tut > (int)sizeof blok / 2) {
            // A long line: its start goes out now. The config tests go on
            // through it; the autoexec tests keep what they found in it,
            // and its last few bytes stay, so that a "C:\NET" across the
            // cut is still found.
            int kalsin = 0;
            if (d->kip == CONFIG) {
                config_tara(&t, blok + tam, tut);
            } else {
                o.path = o.path || icinde(blok + tam, tut, "PATH", 4);
                o.cnet = o.cnet || icinde(blok + tam, tut, CNET + 1, CNET_UZUNLUK - 1);
                kalsin = CNET_UZUNLUK - 2;
            }
            tf_put(cfyazptr, blok + tam, tut - kalsin);
            tam += tut - kalsin;
            tut = kalsin;
            o.var = 1;
        }
        mem_move(blok, blok + tam, tut);
        if (tf_error(cfyazptr))
            break;                       // a failed write: no sense reading on
    }
    kaydet(cfptr, cfyazptr, d->kayit);
}

} // namespace

void configyaz()
{
    duzenle(&config_duzen);
}

void autoexecyaz()
{
    duzenle(&autoexec_duzen);
}
