// The unified diff of the dry run (deneme_goster): old file against new, in
// hunks of three lines of context. The lines both begin and end with are
// found first, block by block. The part between is matched line by line by
// its longest common subsequence where that and its table fit in the
// memory left; a larger one is walked once from its start: each run of
// lines both have goes by block by block, and where they part, the nearest
// pair of equal lines within the next lines of either (a window of them)
// takes up the walk again, or, when there is none, the window's lines
// count as changed. Either way the diff is one that patch applies, found
// in time linear in the files' size and in bounded memory. Both builds
// print the same diff where the part between fits their memory for the
// subsequence: on DOS, what is left of the program's segment (a few KiB of
// changed lines); a larger change is walked there, in hunks of its own.
#include "diff.h"
#include "backend.h"
#include "overlay.h"
#include "platform.h"
#include "str.h"

namespace {

enum { PARCA = FARK_PARCA, PENCERE = 64, BAGLAM = 3 };

// n bytes at offset at of c into buf.
DENEME_KODU void oku(const Icerik *c, unsigned long at, char *buf, int n)
{
    if (c->h < 0) {
        if (deneme_getir(c->bas + at, buf, n) != n)
            deneme_yetmez();
        return;
    }
    if (disk_seek(c->h, at) != 0)
        deneme_yetmez();
    while (n > 0) {
        int r = disk_read(c->h, buf, n);
        if (r <= 0)
            deneme_yetmez();
        buf += r;
        n -= r;
    }
}

// The bytes of c from i on that its block holds, at most son - i of them:
// how many, and where (*p). A block that does not hold i is loaded from
// there on.
DENEME_KODU int parca(Icerik *c, unsigned long i, unsigned long son, const char **p)
{
    if (i - c->at >= (unsigned long)c->n) {
        c->at = i;
        c->n = c->boy - i > PARCA ? PARCA : (int)(c->boy - i);
        oku(c, i, c->t, c->n);
    }
    unsigned long k = i - c->at, n = c->n - k;
    *p = c->t + k;
    return (int)(son - i < n ? son - i : n);
}

DENEME_VERI char *cikti;     // the output's buffer, of cikti_boy bytes
DENEME_VERI int cikti_boy;
DENEME_VERI int cikan;

// The texts of the diff, with the code that writes them.
DENEME_SABIT const char SONU_YOK[] = "\n\\ No newline at end of file\n";
DENEME_SABIT const char ESKI[] = "--- a/";
DENEME_SABIT const char ESKI_YOK[] = "--- /dev/null";
DENEME_SABIT const char YENI[] = "\n+++ b/";
DENEME_SABIT const char YENI_YOK[] = "\n+++ /dev/null";
DENEME_SABIT const char SATIR_SONU[] = "\n";
DENEME_SABIT const char PARCA_BASI[] = "@@ -";
DENEME_SABIT const char VIRGUL[] = ",";
DENEME_SABIT const char ARTI[] = " +";
DENEME_SABIT const char PARCA_SONU[] = " @@\n";

DENEME_KODU void bosalt()
{
    rapor_yaz(cikti, cikan);
    cikan = 0;
}

#if defined(LOMSAP_DOS)
DENEME_KODU void cik(int b)
{
    if (cikan == cikti_boy)
        bosalt();
    cikti[cikan++] = (char)b;
}

DENEME_KODU void yaz(const char *s)
{
    while (*s)
        cik(*s++);
}
#else
// n bytes at p into the output, in pieces as large as its buffer takes.
DENEME_KODU void koy(const char *p, int n)
{
    while (n > 0) {
        if (cikan == cikti_boy)
            bosalt();
        int k = cikti_boy - cikan < n ? cikti_boy - cikan : n;
        __builtin_memcpy(cikti + cikan, p, k);
        cikan += k;
        p += k;
        n -= k;
    }
}

DENEME_KODU void yaz(const char *s)
{
    koy(s, str_len(s));
}
#endif

DENEME_KODU void sayi_yaz(unsigned long n)
{
    char s[24], *p = s + sizeof s - 1;
    *p = 0;
    do
        *--p = (char)('0' + n % 10);
    while (n /= 10);
    yaz(p);
}

// Where the line that begins at i ends (after its line feed), at most son.
DENEME_KODU unsigned long satir_sonu(Icerik *c, unsigned long i, unsigned long son)
{
    while (i < son) {
        const char *p;
        int n = parca(c, i, son, &p);
        const char *lf = mem_chr(p, '\n', n);
        if (lf)
            return i + (unsigned long)(lf - p) + 1;
        i += (unsigned long)n;
    }
    return son;
}

// The lines of c in [i, son), each after the mark; a last line without its
// line feed gets one and patch's note. On the host a line goes out in one
// piece, or in one for each block it spans; on DOS, whose blocks are
// small, a byte at a time, which takes the least code.
DENEME_KODU void satirlar(int isaret, Icerik *c, unsigned long i, unsigned long son)
{
    int b = '\n';
#if defined(LOMSAP_DOS)
    for (const char *p; i < son; i++) {
        parca(c, i, son, &p);
        if (b == '\n')
            cik(isaret);
        cik(b = (unsigned char)*p);
    }
#else
    // A block's bytes go into the output a word at a time, a word that
    // holds a line feed up to it; a piece of the block at a time that the
    // output has room for with a mark before each line (twice its bytes)
    // and the word written past its end.
    while (i < son) {
        const char *p;
        int n = parca(c, i, son, &p);
        i += (unsigned long)n;
        while (n > 0) {
            if (cikti_boy - cikan < 16)
                bosalt();
            int m = (cikti_boy - cikan - 8) / 2;
            if (m > n)
                m = n;
            n -= m;
            char *o = cikti + cikan;
            const char *e = p + m;
            while (p < e) {
                if (b == '\n')
                    *o++ = (char)isaret;
                b = 0;
                while (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && e - p >= 8) {
                    unsigned long long w, z, lf;
                    __builtin_memcpy(&w, p, 8);
                    __builtin_memcpy(o, &w, 8);
                    z = w ^ 0x0a0a0a0a0a0a0a0aULL;
                    lf = (z - 0x0101010101010101ULL) & ~z & 0x8080808080808080ULL;
                    if (lf) {
                        int k = __builtin_ctzll(lf) / 8 + 1;
                        p += k;
                        o += k;
                        b = '\n';
                        break;
                    }
                    p += 8;
                    o += 8;
                }
                while (b != '\n' && p < e)
                    b = *o++ = *p++;
            }
            cikan = (int)(o - cikti);
        }
    }
#endif
    if (b != '\n')
        yaz(SONU_YOK);
}

#if !defined(LOMSAP_DOS)
// The line feeds in p[0, n), in pieces of a fixed count, which the
// compiler vectorises.
DENEME_KODU unsigned long lf_say(const char *p, int n)
{
    unsigned long t = 0;
    for (; n >= 64; n -= 64, p += 64) {
        unsigned char m = 0;
        for (int k = 0; k < 64; k++)
            m += p[k] == '\n';
        t += m;
    }
    for (; n > 0; n--)
        t += *p++ == '\n';
    return t;
}
#endif

// The lines of c in [i, son), at most en: its line feeds, and a last line
// without one, a block at a time.
DENEME_KODU unsigned long satir_say(Icerik *c, unsigned long i, unsigned long son, unsigned long en)
{
    unsigned long n = 0;
#if defined(LOMSAP_DOS)
    for (; i < son && n < en; n++)
        i = satir_sonu(c, i, son);
#else
    int b = '\n';
    while (i < son && n < en) {
        const char *p;
        int k = parca(c, i, son, &p);
        n += lf_say(p, k);
        b = p[k - 1];
        i += (unsigned long)k;
    }
    n += b != '\n';
#endif
    return n < en ? n : en;
}

// Where the lines of c from i on begin: line number -> start, for the last
// BAGLAM + 1 of them (the context before a change).
struct Halka {
    unsigned long bas[BAGLAM + 1];
    unsigned long satir;           // the line now reached
};

DENEME_KODU void ilerle(Halka *h, unsigned long bas)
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
DENEME_KODU void ac(Bolgeler *r, const Halka *h, unsigned long yb0, unsigned long y0)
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
DENEME_KODU int kapa(Bolgeler *r, unsigned long x1, unsigned long xb1, unsigned long y1, unsigned long yb1)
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
// Returns where the bytes of x that are the same ran to. The blocks each
// holds are compared where they are, and loaded afresh only past their end.
DENEME_KODU unsigned long ortak_yuru(Icerik *x, Icerik *y, unsigned long *i, unsigned long *j, unsigned long xe,
                unsigned long ye, Halka *h, unsigned long *lj)
{
    unsigned long a = *i, b = *j;
    while (a < xe && b < ye) {
        const char *p, *q;
        int n = parca(x, a, xe, &p), m = parca(y, b, ye, &q), k = 0;
        if (m < n)
            n = m;
        if (__builtin_memcmp(p, q, n) != 0)
            while (p[k] == q[k])
                k++;
        else
            k = n;
        for (const char *s = p, *lf; (lf = mem_chr(s, '\n', (int)(p + k - s))) != 0; s = lf + 1) {
            unsigned long d = (unsigned long)(lf - p) + 1;
            ilerle(h, a + d);
            (*lj)++;
            *i = a + d;
            *j = b + d;
        }
        a += k;
        b += k;
        if (k < n)
            break;
    }
    return a;
}

// The next lines of c from i (at most PENCERE, within son): where each
// begins (and the last ends) and a sum of its bytes; how many. The n lines
// of the window before (the same son) that lie from i on are kept, where
// one of them begins at i.
DENEME_KODU int pencere(Icerik *c, unsigned long i, unsigned long son, unsigned long *s, unsigned *toplam, int n)
{
#if defined(LOMSAP_DOS)
    n = 0;
#else
    int q = 0;
    while (q < n && s[q] < i)
        q++;
    if (s[q] != i)
        q = n = 0;
    n -= q;
    mem_move(s, s + q, (n + 1) * (int)sizeof *s);
    mem_move(toplam, toplam + q, n * (int)sizeof *toplam);
#endif
    s[0] = i;
    while (n < PENCERE && s[n] < son) {
        unsigned long e = satir_sonu(c, s[n], son);
        unsigned t = 0;
        for (unsigned long q = s[n]; q < e;) {
            const char *p;
            int k = parca(c, q, e, &p);
#if defined(LOMSAP_DOS)
            k = 1;       // a byte at a time: the least code
#endif
            q += (unsigned long)k;
            while (k-- > 0)
                t = t * 31 + (unsigned char)*p++;
        }
        toplam[n] = t;
        s[++n] = e;
    }
    return n;
}

DENEME_KODU int esit(Icerik *x, unsigned long a, unsigned long ae, Icerik *y, unsigned long b, unsigned long be)
{
    if (ae - a != be - b)
        return 0;
    while (a < ae) {
        const char *p, *q;
        int n = parca(x, a, ae, &p), m = parca(y, b, be, &q);
        if (m < n)
            n = m;
        if (__builtin_memcmp(p, q, n) != 0)
            return 0;
        a += (unsigned long)n;
        b += (unsigned long)n;
    }
    return 1;
}

// The middle parts x[bas, xe) and y[bas, ye) walked as told above; their
// changes into r.
DENEME_KODU void yuru(Icerik *x, Icerik *y, unsigned long i, unsigned long xe, unsigned long ye, Halka *h,
          Bolgeler *r)
{
    unsigned long j = i, lj = h->satir;
    // The windows, kept from step to step. Not on the stack: the DOS
    // program's is small.
    DENEME_VERI static unsigned long xs[PENCERE + 1], ys[PENCERE + 1];
    DENEME_VERI static unsigned xt[PENCERE], yt[PENCERE];
    DENEME_VERI static int nx, ny;
    nx = ny = 0;
    for (;;) {
        ortak_yuru(x, y, &i, &j, xe, ye, h, &lj);
        if (i == xe && j == ye)
            return;
        nx = pencere(x, i, xe, xs, xt, nx);
        ny = pencere(y, j, ye, ys, yt, ny);
        int ri = nx, si = ny;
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
            g.x1 += satir_say(x, g.xb1, xe, ~0UL);
            g.y1 += satir_say(y, g.yb1, ye, ~0UL);
            g.xb1 = xe;
            g.yb1 = ye;
            return;
        }
    }
}

// Where the lines of a middle part begin (and the end after the last).
DENEME_KODU void satir_baslari(const char *p, unsigned long n, unsigned *s)
{
    unsigned k = 0;
    for (unsigned long i = 0; i < n; k++) {
        s[k] = (unsigned)i;
        const char *lf = mem_chr(p + i, '\n', (int)(n - i));
        i = lf ? (unsigned long)(lf - p) + 1 : n;
    }
    s[k] = (unsigned)n;
}

DENEME_KODU int ayni_satir(const char *x, const unsigned *xs, unsigned i, const char *y, const unsigned *ys, unsigned j)
{
    unsigned n = xs[i + 1] - xs[i];
    return n == ys[j + 1] - ys[j] && __builtin_memcmp(x + xs[i], y + ys[j], n) == 0;
}

// The middle parts x[bas, xe) and y[bas, ye) matched by their longest
// common subsequence, when it and its table fit in the memory is (isboy
// bytes); their changes into r. 0 when they do not fit.
DENEME_KODU int ortak(Icerik *x, Icerik *y, unsigned long bas, unsigned long xe, unsigned long ye, Halka *h,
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

} // namespace

// The diff of old file x against new file y, headed by their names (eski,
// yeni: a/NAME and b/NAME, else /dev/null), when they differ.
DENEME_KODU void fark(Icerik *x, Icerik *y, const char *ad, int eski, int yeni_, char *is, unsigned long isboy)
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
    // SATIR_SONU + 1: an empty text.
    yaz(eski ? ESKI : ESKI_YOK);
    yaz(eski ? ad : SATIR_SONU + 1);
    yaz(yeni_ ? YENI : YENI_YOK);
    yaz(yeni_ ? ad : SATIR_SONU + 1);
    yaz(SATIR_SONU);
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
        yaz(PARCA_BASI);
        sayi_yaz(f.x0 - f.c + (n1 != 0));
        yaz(VIRGUL);
        sayi_yaz(n1);
        yaz(ARTI);
        sayi_yaz(f.y0 - f.c + (n2 != 0));
        yaz(VIRGUL);
        sayi_yaz(n2);
        yaz(PARCA_SONU);
        satirlar(' ', x, f.xc, f.xb0);
        for (unsigned long q = k; q <= e; q++) {
            satirlar('-', x, r.b[q].xb0, r.b[q].xb1);
            satirlar('+', y, r.b[q].yb0, r.b[q].yb1);
            satirlar(' ', x, r.b[q].xb1, q < e ? r.b[q + 1].xb0 : son);
        }
        k = e + 1;
    }
}

DENEME_KODU void fark_cikti(char *buf, int n)
{
    cikti = buf;
    cikti_boy = n;
}

DENEME_KODU void fark_bitir()
{
    bosalt();
}
