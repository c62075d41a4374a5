// The platform's file, command and search calls, and the dry run.
//
// Each call goes to the backend's disk_ call of the same job, but while a
// dry run is on. Then every read still reaches the disk through the drive
// layer of a real run, and every change goes into a picture of drive C
// instead: one entry for each path the run changed, telling what stands
// there now: bytes the run wrote (kept in the backend's store), a file of
// the disk read under another path (a copy's source, a file renamed), a
// directory it made, or nothing (removed, renamed away). Later reads of the
// run see the picture. Whether a change would succeed is asked of the disk
// without making it (disk_durum: the kind of the entry, its read-only bit,
// a directory that takes no change), and the space it would take is held
// against the free space of drive C at the start. At the end deneme_goster
// prints each file that would change as a unified diff against the disk.
//
// The copies of net\ are not repeated in the store: the picture names
// their sources, and their step lines tell them.
#include "deneme.h"
#include "backend.h"
#include "platform.h"
#include "str.h"

namespace {

// YOL holds the longest path of the install, "C:\NET\" and an 8.3 name.
// A handle of a file in the picture is TUTAMAK and its entry's number.
enum { YOL = 20, TUTAMAK = 0x40000000 };
enum { SILINDI, YAZILDI, KOPYA, TASINDI, DIZIN };

struct Kayit {
    char yol[YOL];               // upper case
    char kaynak[YOL];            // KOPYA, TASINDI: the disk's path of its content
    char tur;
    char acik;                   // open through a handle
    unsigned long bas;           // YAZILDI: where its bytes begin in the store
    unsigned long uzun;          // its size
    unsigned long konum;         // where its handle reads
};

char acik;
Kayit *kayit;                    // the entries, from the backend's memory
int sayi;
unsigned long bellek;            // bytes of that memory
unsigned long dolu;              // bytes in the store
unsigned long bos, blok;         // drive C's free space at the start, its block
long alinan;                     // the space the run's changes would take
char sikisik;

[[noreturn]] void yetmez()
{
    deneme_yetmez();
}

// Where the last component of a path begins.
int dizin_sonu(const char *path)
{
    int d = str_len(path);
    while (d > 0 && path[d - 1] != '\\' && path[d - 1] != ':')
        d--;
    return d;
}

// The entry of the first n characters of path, or 0.
Kayit *bul(const char *path, int n)
{
    for (Kayit *k = kayit; k < kayit + sayi; k++) {
        int i = 0;
        while (i < n && k->yol[i] == chr_upper(path[i]))
            i++;
        if (i == n && !k->yol[i])
            return k;
    }
    return 0;
}

Kayit *bul(const char *path)
{
    return bul(path, str_len(path));
}

// The path lies in a directory the run made.
int yeni_dizinde(const char *path)
{
    Kayit *d = bul(path, dizin_sonu(path) - 1);
    return d && d->tur == DIZIN;
}

// The entry of path, made when there is none, now of the kind tur.
Kayit *yeni(const char *path, int tur)
{
    Kayit *k = bul(path);
    if (!k) {
        if (str_len(path) >= YOL || (unsigned long)(sayi + 1) * sizeof *k > bellek)
            yetmez();
        k = kayit + sayi++;
        mem_fill(k, 0, sizeof *k);
        str_copy(k->yol, path);
        str_upper(k->yol);
    }
    k->tur = (char)tur;
    return k;
}

// What stands under path as the run sees it, in disk_durum's terms. The
// directory's protection is the disk's, but for a directory the run made.
int gorunum(const char *path)
{
    Kayit *k = bul(path);
    int d = yeni_dizinde(path) ? DISK_YOK : disk_durum(path);
    if (!k)
        return d;
    d &= DISK_KORUNUR;
    if (k->tur == SILINDI)
        return d;
    if (k->tur == DIZIN)
        return d | DISK_DIZIN;
    // A file renamed keeps its read-only bit; a copy or a new file has none.
    if (k->tur == TASINDI)
        d |= disk_durum(k->kaynak) & DISK_SALT;
    return d | DISK_DOSYA;
}

// Whether what gorunum told (g) can be removed: a file that is not
// read-only, or a link to anything but a directory, as a name.
int silinir(int g)
{
    int t = g & DISK_TUR;
    return !(g & DISK_KORUNUR) &&
           (t == DISK_DOSYA ? !(g & DISK_SALT) : (g & DISK_BAG) && t != DISK_DIZIN);
}

unsigned long bloklar(unsigned long n)
{
    return blok ? (n + blok - 1) / blok * blok : n;
}

// The space that a file growing from eski to yeni bytes takes more; 0 when
// the disk would not have it. Where the free space cannot be told (blok 0)
// nothing fails for want of room, and every step that takes some depends
// on room the run cannot know.
int al(unsigned long eski, unsigned long yeni_)
{
    long ek = (long)(bloklar(yeni_) - bloklar(eski));
    if (blok && alinan + ek > (long)bos)
        return 0;
    alinan += ek;
    if (ek > 0 && (!blok || (unsigned long)alinan * 2 > bos))
        sikisik = 1;
    return 1;
}

// The size of the disk's file path (0 when it has none).
unsigned long disk_boyu(const char *path)
{
    dos_find f;
    return disk_entry(path, &f) == 0 ? f.size : 0;
}

// Whatever file stands under path gives its space back.
void ver(const char *path)
{
    Kayit *k = bul(path);
    unsigned long n = !k ? disk_boyu(path) : k->tur == DIZIN ? 0 : k->uzun;
    alinan -= (long)bloklar(n);
}

// A rename in the picture: the entry of the new name takes what stood
// under the old one (a file of the disk is read under its old path), and
// the old name is free.
void tasi(const char *from, const char *to)
{
    Kayit *a = bul(from), *b = yeni(to, TASINDI);
    if (a) {
        mem_copy(b->kaynak, a->kaynak, sizeof b->kaynak + 1);
        b->bas = a->bas;
        b->uzun = a->uzun;
        b->tur = a->tur;
    } else {
        str_copy(b->kaynak, from);
        b->uzun = disk_boyu(from);
    }
    yeni(from, SILINDI);
}

// Ends the word at p at its blank; the next word.
char *sonraki(char *p)
{
    while (*p && *p != ' ')
        p++;
    if (*p)
        *p++ = 0;
    return p;
}

// The commands of the install, "md c:\net" and "copy/y SOURCE c:\net",
// told apart by their first letter, change the picture as they would
// change the disk: md makes a directory where no entry stands; copy puts
// a file of the disk into the directory under its name, over an ordinary
// file only, where the disk has room for it. Returns what the command
// would do, as dos_command_result tells it.
int komut(const char *line)
{
    char s[80], hedef[YOL];
    str_ncopy(s, line, sizeof s - 1);
    char *a = sonraki(s), *b = sonraki(a);
    if ((s[0] | 0x20) == 'm') {
        if (gorunum(a) != DISK_YOK)
            return DOSERR_ACCESS;
        yeni(a, DIZIN);
        return 0;
    }
    int n = str_len(b), d = dizin_sonu(a);
    if ((s[0] | 0x20) != 'c' || n + 1 + str_len(a + d) >= YOL)
        return DOSERR_FAILURE;
    mem_copy(hedef, b, n);
    hedef[n] = '\\';
    str_copy(hedef + n + 1, a + d);
    int g = gorunum(hedef), t = g & DISK_TUR;
    if ((disk_durum(a) & DISK_TUR) != DISK_DOSYA)
        return DOSERR_NOT_FOUND;
    if ((gorunum(b) & DISK_TUR) != DISK_DIZIN || (g & (DISK_SALT | DISK_KORUNUR)) ||
        (t != DISK_YOK && t != DISK_DOSYA))
        return DOSERR_ACCESS;
    unsigned long boy = disk_boyu(a);
    if (!al(0, boy))
        return DOSERR_DISK_FULL;
    ver(hedef);
    Kayit *k = yeni(hedef, KOPYA);
    str_copy(k->kaynak, a);
    k->uzun = boy;
    return 0;
}

#if !defined(LOMSAP_DOS)
int komut_sonucu;              // what the last command would have done
#endif

} // namespace

void deneme_ac()
{
    kayit = (Kayit *)deneme_bellek(&bellek);
    bos = disk_bos("C:\\", &blok);
    acik = 1;
}

int deneme_sikisik()
{
    int s = sikisik;
    sikisik = 0;
    return s;
}

int raw_open(const char *path, int how)
{
    if (!acik)
        return disk_open(path, how);
    Kayit *k = bul(path);
    if (how == RAW_READ) {
        if (!k)
            return yeni_dizinde(path) ? -DOSERR_NOT_FOUND : disk_open(path, how);
        if (k->tur == KOPYA || k->tur == TASINDI)
            return disk_open(k->kaynak, how);
        if (k->tur != YAZILDI)
            return k->tur == DIZIN ? -DOSERR_ACCESS : -DOSERR_NOT_FOUND;
    } else {
        int g = gorunum(path), t = g & DISK_TUR;
        if (t == DISK_YOLSUZ)
            return -DOSERR_PATH_NOT_FOUND;
        if (t != DISK_YOK)
            return -DOSERR_EXISTS;
        if (g & DISK_KORUNUR)
            return -DOSERR_ACCESS;
        k = yeni(path, YAZILDI);
        k->bas = dolu;
        k->uzun = 0;
    }
    // One handle for each file at a time (the install opens none twice).
    if (k->acik)
        yetmez();
    k->acik = 1;
    k->konum = 0;
    return TUTAMAK + (int)(k - kayit);
}

int raw_read(int h, char *buf, int n)
{
    if (h < TUTAMAK)
        return disk_read(h, buf, n);
    Kayit *k = kayit + (h - TUTAMAK);
    unsigned long kalan = k->uzun - k->konum;
    if ((unsigned long)n > kalan)
        n = (int)kalan;
    if (n > 0 && deneme_getir(k->bas + k->konum, buf, n) != n)
        return -1;
    k->konum += n;
    return n;
}

int raw_write(int h, const char *buf, int n)
{
    if (h < TUTAMAK)
        return disk_write(h, buf, n);
    Kayit *k = kayit + (h - TUTAMAK);
    // A file's bytes are kept in one piece: only the file made last can
    // grow (the install writes one file at a time).
    if (k->bas + k->uzun != dolu)
        yetmez();
    if (!al(k->uzun, k->uzun + n))
        return 0;
    if (deneme_sakla(dolu, buf, n) != n)
        yetmez();
    dolu += n;
    k->uzun += n;
    return n;
}

int raw_close(int h)
{
    if (h < TUTAMAK)
        return disk_close(h);
    kayit[h - TUTAMAK].acik = 0;
    return 0;
}

int file_remove(const char *path)
{
    if (!acik)
        return disk_remove(path);
    if (!silinir(gorunum(path)))
        return -1;
    ver(path);
    yeni(path, SILINDI);
    return 0;
}

// Onto a free name only, as DOS renames.
int file_rename(const char *from, const char *to)
{
    if (!acik)
        return disk_rename(from, to);
    int a = gorunum(from), b = gorunum(to);
    if ((a & DISK_TUR) != DISK_DOSYA || b != DISK_YOK || (a & DISK_KORUNUR))
        return -1;
    tasi(from, to);
    return 0;
}

// The new file takes the old one's place where the old one could be
// removed; otherwise the old one stays and the new one goes.
int file_commit(const char *yeni_, const char *dosya, const char *ren)
{
    if (!acik)
        return disk_commit(yeni_, dosya, ren);
    int a = gorunum(yeni_), b = gorunum(dosya);
    if ((a & DISK_TUR) == DISK_DOSYA && !(a & DISK_KORUNUR) && (b == DISK_YOK || silinir(b))) {
        ver(dosya);
        tasi(yeni_, dosya);
        return 0;
    }
    file_remove(yeni_);
    return -1;
}

#if !defined(LOMSAP_DOS)
// A dry run leaves them: they are no file of the picture.
void copy_leftovers_remove()
{
    if (!acik)
        disk_copy_leftovers_remove();
}
#endif

int file_exists(const char *path)
{
    return acik ? (gorunum(path) & DISK_TUR) == DISK_DOSYA : disk_exists(path);
}

// A path the run changed is a file of its own.
int file_same(const char *a, const char *b)
{
    return acik && (bul(a) || bul(b)) ? 0 : disk_same(a, b);
}

int dos_command(const char *line)
{
    if (!acik)
        return disk_command(line);
#if !defined(LOMSAP_DOS)
    komut_sonucu = komut(line);
#else
    komut(line);
#endif
    return 0;
}

#if !defined(LOMSAP_DOS)
// The host tells what its commands did, and a dry run what they would do
// (DOS tells neither: platform.h).
int dos_command_result()
{
    return acik ? komut_sonucu : disk_command_result();
}
#endif

// A search by the name of a path the run changed finds what stands there
// now: the directory it made, the file it wrote (its size), a copy or a
// file renamed (its source's entry under the new name), or nothing. Such
// a search finds one entry; the last byte of the record marks it.
int dos_findfirst(const char *pattern, int attr, dos_find *f)
{
    Kayit *k = acik ? bul(pattern) : 0;
    f->priv[sizeof f->priv - 1] = k != 0;
    if (!k)
        return acik && yeni_dizinde(pattern) ? DOSERR_NO_MORE_FILES : disk_findfirst(pattern, attr, f);
    if (k->tur == KOPYA || k->tur == TASINDI) {
        if (disk_entry(k->kaynak, f))
            return DOSERR_NO_MORE_FILES;
    } else {
        if (k->tur == SILINDI || (k->tur == DIZIN && !(attr & DOS_ATTR_DIR)))
            return DOSERR_NO_MORE_FILES;
        f->attr = k->tur == DIZIN ? DOS_ATTR_DIR : DOS_ATTR_ARCHIVE;
        f->size = k->uzun;
        f->wtime = f->wdate = 0;
    }
    str_copy(f->name, k->yol + dizin_sonu(k->yol));
    return 0;
}

int dos_findnext(dos_find *f)
{
    return f->priv[sizeof f->priv - 1] ? DOSERR_NO_MORE_FILES : disk_findnext(f);
}

// ---- The diff ----------------------------------------------------------------
// Old file against new, in hunks of three lines of context. The lines both
// begin and end with are found first, block by block. The part between is
// matched line by line by its longest common subsequence where that and
// its table fit in the memory left; a larger one is walked once from its
// start: each run of lines both have goes by block by block, and where
// they part, the nearest pair of equal lines within the next lines of
// either (a window of them) takes up the walk again, or, when there is
// none, the window's lines count as changed. Either way the diff is one
// that patch applies, found in time linear in the files' size and in
// bounded memory.
//
// The DOS build has no room for it in its image (about 2 KiB): there the
// step lines alone tell what the dry run found.

#if !defined(LOMSAP_DOS)

namespace {

enum { PARCA = TF_BLOCK, CIKTI = 1 << 16, PENCERE = 64, BAGLAM = 3 };

// A file's content: a disk file open for reading (h at least 0), or the
// store's bytes from bas on (h below 0); boy bytes. t holds n of them,
// from byte at on.
struct Icerik {
    int h;
    unsigned long bas, boy, at;
    int n;
    char *t;
};

// n bytes at offset at of c into buf.
void oku(const Icerik *c, unsigned long at, char *buf, int n)
{
    if (c->h < 0) {
        if (deneme_getir(c->bas + at, buf, n) != n)
            yetmez();
        return;
    }
    if (disk_seek(c->h, at) != 0)
        yetmez();
    while (n > 0) {
        int r = disk_read(c->h, buf, n);
        if (r <= 0)
            yetmez();
        buf += r;
        n -= r;
    }
}

// The block of c that begins at at, in c->t.
void yukle(Icerik *c, unsigned long at)
{
    c->at = at;
    c->n = c->boy - at > PARCA ? PARCA : (int)(c->boy - at);
    oku(c, at, c->t, c->n);
}

// Byte i of c, read with the block from it on.
int bayt(Icerik *c, unsigned long i)
{
    if (i - c->at >= (unsigned long)c->n)
        yukle(c, i);
    return (unsigned char)c->t[i - c->at];
}

char cikti[CIKTI];
int cikan;

void bosalt()
{
    rapor_yaz(cikti, cikan);
    cikan = 0;
}

void cik(int b)
{
    if (cikan == CIKTI)
        bosalt();
    cikti[cikan++] = (char)b;
}

void yaz(const char *s)
{
    while (*s)
        cik(*s++);
}

void sayi_yaz(unsigned long n)
{
    char s[24], *p = s + sizeof s - 1;
    *p = 0;
    do
        *--p = (char)('0' + n % 10);
    while (n /= 10);
    yaz(p);
}

// The lines of c in [i, son), each after the mark; a last line without its
// line feed gets one and patch's note.
void satirlar(int isaret, Icerik *c, unsigned long i, unsigned long son)
{
    int b = '\n';
    for (; i < son; i++) {
        if (b == '\n')
            cik(isaret);
        cik(b = bayt(c, i));
    }
    if (b != '\n')
        yaz("\n\\ No newline at end of file\n");
}

// Where the line that begins at i ends (after its line feed), at most son.
unsigned long satir_sonu(Icerik *c, unsigned long i, unsigned long son)
{
    while (i < son) {
        bayt(c, i);
        unsigned long k = i - c->at;
        const char *lf = mem_chr(c->t + k, '\n', (int)(c->n - k));
        if (lf) {
            unsigned long e = c->at + (unsigned long)(lf - c->t) + 1;
            return e < son ? e : son;
        }
        i = c->at + c->n;
    }
    return son;
}

// Where the lines of c from i on begin: line number -> start, for the last
// BAGLAM + 1 of them (the context before a change).
struct Halka {
    unsigned long bas[BAGLAM + 1];
    unsigned long satir;           // the line now reached
};

void ilerle(Halka *h, unsigned long bas)
{
    h->bas[++h->satir % (BAGLAM + 1)] = bas;
}

// A changed part: old lines [x0, x1) at bytes [xb0, xb1), new lines
// [y0, y1) at [yb0, yb1), and the c lines of context before, from byte xc.
struct Bolge {
    unsigned long x0, x1, y0, y1, xb0, xb1, yb0, yb1, xc, c;
};

struct Bolgeler {
    Bolge *b;
    unsigned long n, en;
    Bolge acik;                    // the one being found
};

// A change begins at line x0 (byte xb0) of the old and y0 (yb0) of the new.
void ac(Bolgeler *r, const Halka *h, unsigned long yb0, unsigned long y0)
{
    Bolge &g = r->acik;
    unsigned long once = r->n ? r->b[r->n - 1].x1 : 0;
    g.x0 = g.x1 = h->satir;
    g.xb0 = g.xb1 = h->bas[h->satir % (BAGLAM + 1)];
    g.y0 = g.y1 = y0;
    g.yb0 = g.yb1 = yb0;
    g.c = g.x0 - once < BAGLAM ? g.x0 - once : (unsigned long)BAGLAM;
    g.xc = h->bas[(g.x0 - g.c) % (BAGLAM + 1)];
}

// Ends the change being found at line x1 (xb1) and y1 (yb1); 0 when there is
// no room for another.
int kapa(Bolgeler *r, unsigned long x1, unsigned long xb1, unsigned long y1, unsigned long yb1)
{
    Bolge &g = r->acik;
    g.x1 = x1;
    g.xb1 = xb1;
    g.y1 = y1;
    g.yb1 = yb1;
    if (g.x0 == x1 && g.y0 == y1)
        return 1;
    r->b[r->n++] = g;
    return r->n < r->en;
}

// Advances *i and *j over the whole lines that x and y have in common from
// there on, within xe and ye; the lines of x go into h, *lj counts y's.
// Returns where the bytes of x that are the same ran to.
unsigned long ortak_yuru(Icerik *x, Icerik *y, unsigned long *i, unsigned long *j, unsigned long xe,
                unsigned long ye, Halka *h, unsigned long *lj)
{
    unsigned long a = *i, b = *j;
    for (;;) {
        unsigned long n = xe - a < ye - b ? xe - a : ye - b;
        if (n > PARCA)
            n = PARCA;
        if (!n)
            break;
        yukle(x, a);
        yukle(y, b);
        int k = 0;
        if (__builtin_memcmp(x->t, y->t, n) != 0)
            while (x->t[k] == y->t[k])
                k++;
        else
            k = (int)n;
        for (const char *p = x->t, *lf; (lf = mem_chr(p, '\n', (int)(x->t + k - p))) != 0; p = lf + 1) {
            unsigned long d = (unsigned long)(lf - x->t) + 1;
            ilerle(h, a + d);
            (*lj)++;
            *i = a + d;
            *j = b + d;
        }
        a += k;
        b += k;
        if (k < (int)n)
            break;
    }
    return a;
}

// The next lines of c from i (at most PENCERE, within son): where each
// begins (and the last ends) and a sum of its bytes; how many.
int pencere(Icerik *c, unsigned long i, unsigned long son, unsigned long *s, unsigned *toplam)
{
    int n = 0;
    s[0] = i;
    while (n < PENCERE && s[n] < son) {
        unsigned long e = satir_sonu(c, s[n], son);
        unsigned t = 0;
        for (unsigned long q = s[n]; q < e; q++)
            t = t * 31 + (unsigned)bayt(c, q);
        toplam[n] = t;
        s[++n] = e;
    }
    return n;
}

int esit(Icerik *x, unsigned long a, unsigned long ae, Icerik *y, unsigned long b, unsigned long be)
{
    if (ae - a != be - b)
        return 0;
    for (; a < ae; a++, b++)
        if (bayt(x, a) != bayt(y, b))
            return 0;
    return 1;
}

// The middle parts x[bas, xe) and y[bas, ye) walked as told above; their
// changes into r.
void yuru(Icerik *x, Icerik *y, unsigned long i, unsigned long xe, unsigned long ye, Halka *h,
          Bolgeler *r)
{
    unsigned long j = i, lj = h->satir;
    for (;;) {
        ortak_yuru(x, y, &i, &j, xe, ye, h, &lj);
        if (i == xe && j == ye)
            return;
        unsigned long xs[PENCERE + 1], ys[PENCERE + 1];
        unsigned xt[PENCERE], yt[PENCERE];
        int nx = pencere(x, i, xe, xs, xt), ny = pencere(y, j, ye, ys, yt), ri = nx, si = ny;
        for (int d = 0, bulundu = 0; d < nx + ny && !bulundu; d++)
            for (int q = d > ny ? d - ny : 0; q <= d && q < nx && !bulundu; q++) {
                int w = d - q;
                if (w < ny && xt[q] == yt[w] && esit(x, xs[q], xs[q + 1], y, ys[w], ys[w + 1])) {
                    ri = q;
                    si = w;
                    bulundu = 1;
                }
            }
        if (ri == 0 && si == 0) {
            // A last line both have, without its line feed.
            ilerle(h, xs[1]);
            i = xs[1];
            j = ys[1];
            lj++;
            continue;
        }
        ac(r, h, j, lj);
        for (int q = 1; q <= ri; q++)
            ilerle(h, xs[q]);
        i = xs[ri];
        j = ys[si];
        lj += si;
        if (!kapa(r, h->satir, i, lj, j)) {
            // No room for more: the rest counts as changed.
            Bolge &g = r->b[r->n - 1];
            for (; g.xb1 < xe; g.x1++)
                g.xb1 = satir_sonu(x, g.xb1, xe);
            for (; g.yb1 < ye; g.y1++)
                g.yb1 = satir_sonu(y, g.yb1, ye);
            return;
        }
    }
}

// Where the lines of a middle part begin (and the end after the last).
void satir_baslari(const char *p, unsigned long n, unsigned *s)
{
    unsigned k = 0;
    for (unsigned long i = 0; i < n; k++) {
        s[k] = (unsigned)i;
        const char *lf = mem_chr(p + i, '\n', (int)(n - i));
        i = lf ? (unsigned long)(lf - p) + 1 : n;
    }
    s[k] = (unsigned)n;
}

int ayni_satir(const char *x, const unsigned *xs, unsigned i, const char *y, const unsigned *ys, unsigned j)
{
    unsigned n = xs[i + 1] - xs[i];
    return n == ys[j + 1] - ys[j] && __builtin_memcmp(x + xs[i], y + ys[j], n) == 0;
}

unsigned long satir_say(Icerik *c, unsigned long i, unsigned long son, unsigned long en)
{
    unsigned long n = 0;
    for (; i < son && n < en; n++)
        i = satir_sonu(c, i, son);
    return n;
}

// The middle parts x[bas, xe) and y[bas, ye) matched by their longest
// common subsequence, when it and its table fit in the memory is (isboy
// bytes); their changes into r. 0 when they do not fit.
int ortak(Icerik *x, Icerik *y, unsigned long bas, unsigned long xe, unsigned long ye, Halka *h,
          Bolgeler *r, char *is, unsigned long isboy)
{
    unsigned long ma = xe - bas, mb = ye - bas;
    if (ma + mb >= isboy)
        return 0;
    unsigned long n1 = satir_say(x, bas, xe, isboy), n2 = satir_say(y, bas, ye, isboy);
    if (n1 + n2 >= 65535 || n1 + n2 >= r->en || ma + mb + 8 + 4 * (n1 + n2 + 2) + 2 * (n1 + 1) * (n2 + 1) > isboy)
        return 0;
    char *xm = is, *ym = xm + ma;
    unsigned *xs = (unsigned *)(((unsigned long)(ym + mb) + 3) & ~3UL), *ys = xs + n1 + 1;
    unsigned short *l = (unsigned short *)(ys + n2 + 1);
    oku(x, bas, xm, (int)ma);
    oku(y, bas, ym, (int)mb);
    satir_baslari(xm, ma, xs);
    satir_baslari(ym, mb, ys);
    unsigned w = (unsigned)n2 + 1;
    for (unsigned i = (unsigned)n1 + 1; i-- > 0;)
        for (unsigned j = w; j-- > 0;) {
            unsigned short *c = l + i * w + j;
            if (i == n1 || j == n2)
                *c = 0;
            else if (ayni_satir(xm, xs, i, ym, ys, j))
                *c = (unsigned short)(c[w + 1] + 1);
            else
                *c = c[w] > c[1] ? c[w] : c[1];
        }
    unsigned long ilk = h->satir;
    int degisik = 0;
    unsigned i = 0, j = 0;
    while (i < n1 || j < n2) {
        int ayni = i < n1 && j < n2 && ayni_satir(xm, xs, i, ym, ys, j);
        int sil = !ayni && i < n1 && (j == n2 || l[(i + 1) * w + j] >= l[i * w + j + 1]);
        if (ayni && degisik)
            kapa(r, ilk + i, bas + xs[i], ilk + j, bas + ys[j]);
        if (!ayni && !degisik)
            ac(r, h, bas + ys[j], ilk + j);
        degisik = !ayni;
        if (ayni || sil)
            ilerle(h, bas + xs[++i]);
        if (ayni || !sil)
            j++;
    }
    if (degisik)
        kapa(r, ilk + i, bas + xs[i], ilk + j, bas + ys[j]);
    return 1;
}

// The diff of old file x against new file y, headed by their names (eski,
// yeni: a/NAME and b/NAME, else /dev/null), when they differ.
void fark(Icerik *x, Icerik *y, const char *ad, int eski, int yeni_, char *is, unsigned long isboy)
{
    unsigned long A = x->boy, B = y->boy, m = A < B ? A : B, bas = 0, T = 0, lj = 0;
    Halka h = {{0, 0, 0, 0}, 0};
    // The head: whole lines both begin with.
    if (ortak_yuru(x, y, &bas, &T, A, B, &h, &lj) == A && A == B && eski == yeni_)
        return;
    // The tail: whole lines both end with, after the head.
    T = 0;
    for (unsigned long at = 0, lim = m - bas; at < lim;) {
        int n = lim - at > PARCA ? PARCA : (int)(lim - at), k = n;
        char *p = x->t, *q = y->t;
        oku(x, x->at = A - at - n, p, x->n = n);
        oku(y, y->at = B - at - n, q, y->n = n);
        if (__builtin_memcmp(p, q, n) != 0)
            while (p[k - 1] == q[k - 1])
                k--;
        else
            k = 0;
        const char *lf = mem_chr(p + k, '\n', n - k);
        if (lf)
            T = at + (unsigned long)(p + n - lf) - 1;
        at += n;
        if (k > 0)
            break;
    }
    yaz(eski ? "--- a/" : "--- /dev/null");
    yaz(eski ? ad : "");
    yaz(yeni_ ? "\n+++ b/" : "\n+++ /dev/null");
    yaz(yeni_ ? ad : "");
    yaz("\n");
    unsigned long xe = A - T, ye = B - T;
    // The changes, in the memory after the two blocks.
    Bolgeler r;
    r.b = (Bolge *)(((unsigned long)is + 15) & ~15UL);
    r.en = isboy / 2 / sizeof(Bolge);
    r.n = 0;
    char *lcs = (char *)(r.b + r.en);
    if (!ortak(x, y, bas, xe, ye, &h, &r, lcs, isboy - (unsigned long)(lcs - is)))
        yuru(x, y, bas, xe, ye, &h, &r);
    // The hunks: changes that fewer than two contexts' lines part go in one.
    for (unsigned long k = 0; k < r.n;) {
        unsigned long e = k;
        while (e + 1 < r.n && r.b[e + 1].x0 - r.b[e].x1 <= 2 * BAGLAM)
            e++;
        const Bolge &f = r.b[k], &l = r.b[e];
        unsigned long son = l.xb1, sonra = 0;
        for (; sonra < BAGLAM && son < A; sonra++)
            son = satir_sonu(x, son, A);
        unsigned long n1 = f.c + l.x1 - f.x0 + sonra, n2 = f.c + l.y1 - f.y0 + sonra;
        yaz("@@ -");
        sayi_yaz(f.x0 - f.c + (n1 != 0));
        yaz(",");
        sayi_yaz(n1);
        yaz(" +");
        sayi_yaz(f.y0 - f.c + (n2 != 0));
        yaz(",");
        sayi_yaz(n2);
        yaz(" @@\n");
        satirlar(' ', x, f.xc, f.xb0);
        for (unsigned long q = k; q <= e; q++) {
            satirlar('-', x, r.b[q].xb0, r.b[q].xb1);
            satirlar('+', y, r.b[q].yb0, r.b[q].yb1);
            satirlar(' ', x, r.b[q].xb1, q < e ? r.b[q + 1].xb0 : son);
        }
        k = e + 1;
    }
}

} // namespace

// Each file the run changed (but the copies, which their step lines tell),
// against what the disk holds now.
void deneme_goster()
{
    if (!acik)
        return;
    char *is = (char *)(kayit + sayi);
    unsigned long isboy = bellek - (unsigned long)sayi * sizeof(Kayit);
    if (isboy < 2 * PARCA)
        yetmez();
    for (Kayit *k = kayit; k < kayit + sayi; k++) {
        if (k->tur == DIZIN || k->tur == KOPYA)
            continue;
        Icerik x = {disk_open(k->yol, RAW_READ), 0, 0, 0, 0, is};
        Icerik y = {k->tur == TASINDI ? disk_open(k->kaynak, RAW_READ) : -1, k->bas, k->uzun, 0, 0,
                    is + PARCA};
        if (x.h >= 0)
            x.boy = disk_boy(x.h);
        if (y.h >= 0)
            y.boy = disk_boy(y.h);
        int yeni_var = k->tur == YAZILDI || y.h >= 0;
        if (!yeni_var)
            y.boy = 0;
        if (x.h >= 0 || yeni_var) {
            char ad[80];
            if (!disk_adi(k->yol, ad, sizeof ad)) {
                str_copy(ad, k->yol + 3);
                for (char *p = ad; *p; p++)
                    if (*p == '\\')
                        *p = '/';
            }
            fark(&x, &y, ad, x.h >= 0, yeni_var, is + 2 * PARCA, isboy - 2 * PARCA);
        }
        if (x.h >= 0)
            disk_close(x.h);
        if (y.h >= 0)
            disk_close(y.h);
    }
    bosalt();
}
#else
void deneme_goster()
{
}
#endif
