// The dry run: the platform's file, command and search calls on a picture
// of drive C (calls.cpp routes them here while the dry run is on). Every
// read still reaches the disk through the drive layer of a real run, and
// every change goes into the picture instead: one entry for each path the run changed, telling what stands
// there now: bytes the run wrote (kept in the backend's store), a file of
// the disk read under another path (a copy's source, a file renamed), a
// directory it made, or nothing (removed, renamed away). Later reads of the
// run see the picture. Whether a change would succeed is asked of the disk
// without making it (disk_durum: the kind of the entry, its read-only bit,
// a name that cannot go, a file that cannot be read, a directory that
// takes no change), and the space it would take is held against the room
// drive C has left after the steps before, at the least and the most of
// their outcomes (al). At the end deneme_goster prints each file that
// would change as a unified diff against the disk (diff.cpp).
//
// The copies of net\ are not repeated in the store: the picture names
// their sources, and their step lines tell them.
#include "deneme.h"
#include "backend.h"
#include "diff.h"
#include "overlay.h"
#include "platform.h"
#include "str.h"

namespace {

// YOL holds the longest path of the install, "C:\NET\" and an 8.3 name.
enum { YOL = 20, TUTAMAK = DENEME_TUTAMAK };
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

DENEME_VERI Kayit *kayit;                    // the entries, from the backend's memory
DENEME_VERI int sayi;
DENEME_VERI unsigned long bellek;            // bytes of that memory
DENEME_VERI unsigned long dolu;              // bytes in the store
DENEME_VERI unsigned long blok;               // drive C's block (0: its free space is not known)
#if defined(LOMSAP_DOS)
#define DIZIN_BLOGU blok                     // a new directory takes a cluster
#else
unsigned long dizin_blogu;                   // the space a new directory takes
#define DIZIN_BLOGU dizin_blogu
#endif
// The room left after the steps reported so far, at the most and at the
// least of their outcomes: a step whose line is hedged may or may not be
// done, and every later step is judged against both. The least starts
// below the most by the part of the free space that the drive does not
// promise. Where the free space is not known, the most is more than any
// install takes and the least less than nothing.
DENEME_VERI long cok, az;
DENEME_VERI long adim_ek;                    // the space the step in hand took so far
DENEME_VERI char sikisik;
#if !defined(LOMSAP_DOS)
// The host's copies over an installed file keep the old one until the
// copies are flushed: the space it gives back then, from the copies that
// are certain and from those that are hedged.
long geri_kesin, geri_belki;
#endif

[[noreturn]] DENEME_KODU void yetmez()
{
    deneme_yetmez();
}

// Where the last component of a path begins.
DENEME_KODU int dizin_sonu(const char *path)
{
    int d = str_len(path);
    while (d > 0 && path[d - 1] != '\\' && path[d - 1] != ':')
        d--;
    return d;
}

// The index of the entries: yuva slots (a power of two, one for every 16
// to 32 bytes of the memory) at the top of the memory, each an entry's
// number + 1 (0: free), placed by a sum of its path's characters and then
// the next free slot; at most half of them are taken before the entries
// reach it. Where they do, it goes (yuva 0) and the entries are searched
// one by one. The diff takes its memory at the end (farklar), when no
// entry is sought any more.
DENEME_VERI unsigned *dizin, *bosta;         // bosta: where bul found none
DENEME_VERI unsigned yuva;

// The entry of the first n characters of path, or 0.
DENEME_KODU Kayit *bul(const char *path, int n)
{
    // No entry has so long a path.
    if ((unsigned)n >= YOL)
        return 0;
    char u[YOL];
    str_ncopy(u, path, n);
    str_upper(u);
    unsigned i = 0, e;
    for (const char *p = u; *p; p++)
        i = i * 31 + (unsigned char)*p;
    if (!yuva)
        i = 0;
    for (;;) {
        if (yuva) {
            bosta = dizin + (i++ & (yuva - 1));
            if (!(e = *bosta))
                return 0;
        } else if ((e = ++i) > (unsigned)sayi)
            return 0;
        Kayit *k = kayit + e - 1;
        if (!str_cmp(k->yol, u))
            return k;
    }
}

DENEME_KODU Kayit *bul(const char *path)
{
    return bul(path, str_len(path));
}

// The path lies in a directory the run made.
DENEME_KODU int yeni_dizinde(const char *path)
{
    Kayit *d = bul(path, dizin_sonu(path) - 1);
    return d && d->tur == DIZIN;
}

// The entry of path, made when there is none, now of the kind tur.
DENEME_KODU Kayit *yeni(const char *path, int tur)
{
    Kayit *k = bul(path);
    if (!k) {
        if (str_len(path) >= YOL || (unsigned long)(sayi + 1) * sizeof *k > bellek)
            yetmez();
        k = kayit + sayi++;
        mem_fill(k, 0, sizeof *k);
        str_copy(k->yol, path);
        str_upper(k->yol);
        // bul left bosta at the slot of path.
        if ((char *)(k + 1) > (char *)dizin)
            yuva = 0;
        if (yuva)
            *bosta = (unsigned)sayi;
    }
    k->tur = (char)tur;
    return k;
}

// What stands under path as the run sees it, in disk_durum's terms. The
// directory's protection is the disk's, but for a directory the run made.
DENEME_KODU int gorunum(const char *path)
{
    Kayit *k = bul(path);
    int d = yeni_dizinde(path) ? DISK_YOK : disk_durum(path);
    if (!k)
        return d;
    // What the directory forbids holds for the run's own entries too.
    d &= DISK_KORUNUR | DISK_SABIT;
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
// read-only, or a link to anything but a directory, as a name, where the
// name may go.
DENEME_KODU int silinir(int g)
{
    int t = g & DISK_TUR;
    return !(g & (DISK_KORUNUR | DISK_SABIT)) &&
           (t == DISK_DOSYA ? !(g & DISK_SALT) : (g & DISK_BAG) && t != DISK_DIZIN);
}

DENEME_KODU unsigned long bloklar(unsigned long n)
{
    return blok ? (n + blok - 1) / blok * blok : n;
}

// The space that a file growing from eski to yeni bytes takes more; 0 when
// the disk would not have it whatever the steps before did. The step is
// hedged where it needs more than half the room it surely has (another
// program may take some meanwhile), or room that only some outcomes of the
// steps before leave; and where the free space is not known, every step
// that takes some.
DENEME_KODU int al(unsigned long eski, unsigned long yeni_)
{
    long ek = (long)(bloklar(yeni_) - bloklar(eski)), t = adim_ek + ek;
    if (ek > 0) {
        if (t > cok)
            return 0;
        if (!sikisik && 2 * t > az) {
            // What the step did before this is certain.
            t -= ek;
            cok -= t;
            az -= t;
            t = ek;
            sikisik = 1;
        }
    }
    adim_ek = t;
    return 1;
}

#if !defined(LOMSAP_DOS)
// The copies' old files go once the copies are flushed, before the first
// file is written.
void geri_ver()
{
    cok += geri_kesin + geri_belki;
    az += geri_kesin;
    geri_kesin = geri_belki = 0;
}
#endif

// The size of the disk's file path (0 when it has none).
DENEME_KODU unsigned long disk_boyu(const char *path)
{
    dos_find f;
    return disk_entry(path, &f) == 0 ? f.size : 0;
}

// Whatever file stands under path gives its space back.
DENEME_KODU void ver(const char *path)
{
    Kayit *k = bul(path);
    unsigned long n = !k ? disk_boyu(path) : k->tur == DIZIN ? 0 : k->uzun;
    adim_ek -= (long)bloklar(n);
}

// A rename in the picture: the entry of the new name takes what stood
// under the old one (a file of the disk is read under its old path), and
// the old name is free.
DENEME_KODU void tasi(const char *from, const char *to)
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
DENEME_KODU int komut(const char *line)
{
    char s[80], hedef[YOL];
    str_ncopy(s, line, sizeof s - 1);
    char *a = sonraki(s), *b = sonraki(a);
    if ((s[0] | 0x20) == 'm') {
        // Its block is asked of the disk exactly: no step line of its own
        // could carry a hedge.
        if ((gorunum(a) & ~DISK_SABIT) != DISK_YOK || adim_ek + (long)DIZIN_BLOGU > cok)
            return DOSERR_ACCESS;
        adim_ek += DIZIN_BLOGU;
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
    // A file this process may not read it cannot copy either.
    if ((disk_durum(a) & (DISK_TUR | DISK_OKUNMAZ)) != DISK_DOSYA)
        return DOSERR_NOT_FOUND;
    if ((gorunum(b) & DISK_TUR) != DISK_DIZIN || (g & (DISK_SALT | DISK_KORUNUR | DISK_SABIT)) ||
        (t != DISK_YOK && t != DISK_DOSYA))
        return DOSERR_ACCESS;
    unsigned long boy = disk_boyu(a);
#if defined(LOMSAP_DOS)
    // COPY makes the target anew: its old clusters are free before it
    // writes.
    ver(hedef);
    if (!al(0, boy))
        return DOSERR_DISK_FULL;
#else
    // The old file keeps its name, and its space, until the copies are
    // flushed.
    Kayit *o = bul(hedef);
    long eski = (long)bloklar(!o ? disk_boyu(hedef) : o->tur == DIZIN ? 0 : o->uzun);
    if (!al(0, boy))
        return DOSERR_DISK_FULL;
    (sikisik ? geri_belki : geri_kesin) += eski;
#endif
    Kayit *k = yeni(hedef, KOPYA);
    str_copy(k->kaynak, a);
    k->uzun = boy;
    return 0;
}

} // namespace

char deneme_acik;

DENEME_GIRIS void deneme_ac()
{
    kayit = (Kayit *)deneme_bellek(&bellek);
    cok = az = (long)disk_bos("C:\\", &blok);
    if (!blok) {
        cok = 0x3FFFFFFFL;
        az = -cok;
    }
#if defined(LOMSAP_DOS)
    // DOS's long is 32 bits and tells up to 2 GB: what the install gives
    // back on top of that would overflow it. No step of the install needs
    // a gigabyte.
    if (cok > 0x3FFFFFFFL)
        cok = az = 0x3FFFFFFFL;
#else
    unsigned long belki;
    dizin_blogu = disk_yer_ek(blok, &belki);
    az -= (long)belki;
#endif
    unsigned n = (unsigned)(bellek >> 4);
    yuva = n ? 1u << (31 - __builtin_clz(n)) : 0;
    dizin = (unsigned *)((char *)kayit + bellek) - yuva;
    mem_fill(dizin, 0, (int)(yuva * sizeof *dizin));
    deneme_acik = 1;
}

namespace {

// The step just reported ends: what it took is certain, or, hedged, taken
// or not.
DENEME_GIRIS int adim_sonu()
{
    int s = sikisik;
    if (!s || adim_ek < 0)
        cok -= adim_ek;
    if (!s || adim_ek > 0)
        az -= adim_ek;
    adim_ek = 0;
    sikisik = 0;
    return s;
}

} // namespace

// Kept while a command runs, as its callers: the dry run's data is not.
int deneme_sikisik()
{
    return deneme_acik ? adim_sonu() : 0;
}

DENEME_GIRIS int deneme_open(const char *path, int how)
{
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
#if !defined(LOMSAP_DOS)
        geri_ver();
#endif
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

DENEME_GIRIS int deneme_read(int h, char *buf, int n)
{
    Kayit *k = kayit + (h - TUTAMAK);
    unsigned long kalan = k->uzun - k->konum;
    if ((unsigned long)n > kalan)
        n = (int)kalan;
    if (n > 0 && deneme_getir(k->bas + k->konum, buf, n) != n)
        return -1;
    k->konum += n;
    return n;
}

DENEME_GIRIS int deneme_write(int h, const char *buf, int n)
{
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

DENEME_GIRIS int deneme_close(int h)
{
    kayit[h - TUTAMAK].acik = 0;
    return 0;
}

DENEME_GIRIS int deneme_remove(const char *path)
{
    if (!silinir(gorunum(path)))
        return -1;
    ver(path);
    yeni(path, SILINDI);
    return 0;
}

// Onto a free name only, as DOS renames.
DENEME_GIRIS int deneme_rename(const char *from, const char *to)
{
    int a = gorunum(from), b = gorunum(to);
    if ((a & DISK_TUR) != DISK_DOSYA || b != DISK_YOK || (a & (DISK_KORUNUR | DISK_SABIT)))
        return -1;
    tasi(from, to);
    return 0;
}

// The new file takes the old one's place where the old one could be
// removed; otherwise the old one stays and the new one goes.
DENEME_GIRIS int deneme_commit(const char *yeni_, const char *dosya, const char *)
{
    int a = gorunum(yeni_), b = gorunum(dosya);
    if ((a & DISK_TUR) == DISK_DOSYA && !(a & DISK_KORUNUR) && (b == DISK_YOK || silinir(b))) {
        ver(dosya);
        tasi(yeni_, dosya);
        return 0;
    }
    deneme_remove(yeni_);
    return -1;
}

DENEME_GIRIS int deneme_exists(const char *path)
{
    return (gorunum(path) & DISK_TUR) == DISK_DOSYA;
}

// A path the run changed is a file of its own.
DENEME_GIRIS int deneme_same(const char *a, const char *b)
{
    return bul(a) || bul(b) ? 0 : disk_same(a, b);
}

DENEME_GIRIS int deneme_command(const char *line)
{
    return komut(line);
}

// A search by the name of a path the run changed finds what stands there
// now: the directory it made, the file it wrote (its size), a copy or a
// file renamed (its source's entry under the new name), or nothing. Such
// a search finds one entry; the last byte of the record marks it.
DENEME_GIRIS int deneme_findfirst(const char *pattern, int attr, dos_find *f)
{
    Kayit *k = bul(pattern);
    f->priv[sizeof f->priv - 1] = k != 0;
    if (!k)
        return yeni_dizinde(pattern) ? DOSERR_NO_MORE_FILES : disk_findfirst(pattern, attr, f);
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

DENEME_GIRIS int deneme_findnext(dos_find *f)
{
    return f->priv[sizeof f->priv - 1] ? DOSERR_NO_MORE_FILES : disk_findnext(f);
}

namespace {

// The output's buffer: large on the host, where each write's fixed cost
// would count, a block on DOS.
#if defined(LOMSAP_DOS)
enum { CIKTI = TF_BLOCK };
#else
enum { CIKTI = 1 << 16 };
#endif

#if !defined(LOMSAP_DOS)
void yazi(const char *s)
{
    fark_bitir();
    rapor_yaz(s, str_len(s));
}

// git's head of a file's diff, and the line of its mode.
void baslik(const char *ad, const char *kip)
{
    yazi("diff --git a/");
    yazi(ad);
    yazi(" b/");
    yazi(ad);
    yazi("\n");
    yazi(kip);
}

// A link that the run replaces with a file, or removes: patch and git apply
// take it as git writes it, the link deleted (its text the old content),
// then the new file made. The link's text waits in the store past the
// run's bytes.
int bag_farki(Icerik *x, Icerik *y, const char *yol, const char *ad, int yeni_var, char *fis,
              unsigned long fisboy)
{
    char metin[4096];
    int n = disk_bag(yol, metin, sizeof metin);
    if (n <= 0)
        return 0;
    if (deneme_sakla(dolu, metin, n) != n)
        yetmez();
    Icerik bag = {-1, dolu, (unsigned long)n, 0, 0, x->t};
    Icerik bos = {-1, 0, 0, 0, 0, y->t};
    baslik(ad, "deleted file mode 120000\n");
    fark(&bag, &bos, ad, 1, 0, fis, fisboy);
    if (yeni_var) {
        baslik(ad, "new file mode 100644\n");
        Icerik eski = {-1, 0, 0, 0, 0, x->t};
        fark(&eski, y, ad, 0, 1, fis, fisboy);
    }
    return 1;
}
#endif

// Each file the run changed (but the copies, which their step lines tell),
// against what the disk holds now. Its blocks, the output's buffer and the
// diff's work take the memory after the entries.
DENEME_GIRIS void farklar()
{
    char *is = (char *)(kayit + sayi);
    unsigned long isboy = bellek - (unsigned long)sayi * sizeof(Kayit);
    if (isboy < 2 * FARK_PARCA + CIKTI)
        yetmez();
    fark_cikti(is + 2 * FARK_PARCA, CIKTI);
    char *fis = is + 2 * FARK_PARCA + CIKTI;
    unsigned long fisboy = isboy - 2 * FARK_PARCA - CIKTI;
    for (Kayit *k = kayit; k < kayit + sayi; k++) {
        if (k->tur == DIZIN || k->tur == KOPYA)
            continue;
        Icerik x = {disk_open(k->yol, RAW_READ), 0, 0, 0, 0, is};
        Icerik y = {k->tur == TASINDI ? disk_open(k->kaynak, RAW_READ) : -1, k->bas, k->uzun, 0, 0,
                    is + FARK_PARCA};
        if (x.h >= 0)
            x.boy = disk_boy(x.h);
        if (y.h >= 0)
            y.boy = disk_boy(y.h);
        int yeni_var = k->tur == YAZILDI || y.h >= 0;
        if (!yeni_var)
            y.boy = 0;
#if defined(LOMSAP_DOS)
        if (x.h >= 0 || yeni_var) {
#else
        if (x.h >= 0 || yeni_var || (disk_durum(k->yol) & DISK_BAG)) {
#endif
            char ad[80];
            if (!disk_adi(k->yol, ad, sizeof ad)) {
                str_copy(ad, k->yol + 3);
                for (char *p = ad; *p; p++)
                    if (*p == '\\')
                        *p = '/';
            }
#if !defined(LOMSAP_DOS)
            if (!bag_farki(&x, &y, k->yol, ad, yeni_var, fis, fisboy))
#endif
                fark(&x, &y, ad, x.h >= 0, yeni_var, fis, fisboy);
        }
        if (x.h >= 0)
            disk_close(x.h);
        if (y.h >= 0)
            disk_close(y.h);
    }
    fark_bitir();
}

} // namespace

void deneme_goster()
{
    if (deneme_acik)
        farklar();
}
