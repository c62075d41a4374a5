// DOS text streams over the backend's raw file I/O. A fixed pool of two
// buffered streams: the core never has more than two files open at once
// (an old file and its new content), and on DOS every buffer is memory
// that the command interpreter does not get.
//
// Each read of the file is searched once for a Ctrl-Z, which cuts the
// buffer there: past that, nothing of the file is text.
#include "platform.h"
#include "backend.h"
#include "str.h"

enum { NSTREAMS = 2, BUFSIZE = TF_BLOCK };

struct TFILE {
    int used;
    int h;
    int writing;
    int eof;       // set by the read that found no more data (or a Ctrl-Z)
    int err;       // a read or write failed (DOLU: a write found the disk full)
    int ctrlz;     // the buffer ends at a Ctrl-Z: no more text after it
    int cr;        // tf_read_crlf: a CR held back, its LF not yet seen
    int pos, len;  // read: next byte and bytes in buf; write: bytes in buf
    char buf[BUFSIZE];
};

enum { HATA = 1, DOLU = -TF_DOLU };

// No stream is open while a command runs: the pool is given to it.
GECICI_VERI static TFILE streams[NSTREAMS];
static int last_error;

TFILE *tf_open(const char *path, const char *mode)
{
    int how;
    if (mode[0] == 'r')
        how = RAW_READ;
    else if (mode[0] == 'w' && mode[1] == 'x')
        how = RAW_CREATE_NEW;
    else {
        last_error = 12;   // invalid access code
        return 0;
    }
    TFILE *f = 0;
    for (int i = 0; i < NSTREAMS; i++)
        if (!streams[i].used) {
            f = &streams[i];
            break;
        }
    if (!f) {
        last_error = 4;
        return 0;
    }
    int h = raw_open(path, how);
    if (h < 0) {
        last_error = -h;
        return 0;
    }
    f->used = 1;
    f->h = h;
    f->writing = how != RAW_READ;
    f->eof = f->err = f->ctrlz = f->cr = 0;
    f->pos = f->len = 0;
    return f;
}

int tf_lasterror()
{
    return last_error;
}

// Makes sure the buffer holds unread text, reading the file when it is used
// up. 0 at the end of the text or on a read error (which set eof or err).
static int fill(TFILE *f)
{
    if (f->eof || f->err)
        return 0;
    if (f->pos < f->len)
        return 1;
    if (f->ctrlz) {
        f->eof = 1;
        return 0;
    }
    int n = raw_read(f->h, f->buf, BUFSIZE);
    if (n < 0) {
        f->err = 1;
        return 0;
    }
    if (n == 0) {
        f->eof = 1;
        return 0;
    }
    const char *z = mem_chr(f->buf, 26, n);
    if (z) {
        n = (int)(z - f->buf);
        f->ctrlz = 1;
    }
    f->pos = 0;
    f->len = n;
    if (n == 0) {
        f->eof = 1;
        return 0;
    }
    return 1;
}

int tf_getc(TFILE *f)
{
    if (f->writing) {
        f->err = 1;
        return TF_EOF;
    }
    for (;;) {
        if (!fill(f))
            return TF_EOF;
        unsigned char c = (unsigned char)f->buf[f->pos++];
        if (c != '\r')
            return c;
    }
}

// Whether the text of p[0..n) is, byte for byte, what it is in CR LF form:
// every CR followed by a LF and every LF preceded by a CR, the first byte
// no LF (the byte before it was no CR) and the last no CR.
#if defined(LOMSAP_DOS)
// 16-bit code has no vector unit, but a scan (mem_chr) takes a byte in one
// step: each LF must follow a CR, and as many CRs as LFs then means that
// each CR has its LF.
static int crlf_clean(const char *p, int n)
{
    if (p[n - 1] == '\r')
        return 0;
    const char *end = p + n;
    int lf = 0;
    for (const char *q = p; (q = mem_chr(q, '\n', (int)(end - q))) != 0; q++, lf++)
        if (q == p || q[-1] != '\r')
            return 0;
    for (const char *q = p; (q = mem_chr(q, '\r', (int)(end - q))) != 0; q++)
        lf--;
    return lf == 0;
}
#else
// One comparison of each byte with its successor, without branches; the
// inner loop of a fixed count is one the compiler can turn into a few
// instructions for many bytes.
static int crlf_clean(const char *p, int n)
{
    const unsigned char *u = (const unsigned char *)p;
    unsigned char bad = (u[0] == '\n') | (u[n - 1] == '\r');
    int i = 0;
    for (; i + 33 <= n; i += 32)
        for (int k = 0; k < 32; k++)
            bad |= (unsigned char)((u[i + k] == '\r') ^ (u[i + k + 1] == '\n'));
    for (; i + 1 < n; i++)
        bad |= (unsigned char)((u[i] == '\r') ^ (u[i + 1] == '\n'));
    return bad == 0;
}
#endif

int tf_read_crlf(TFILE *f, char *buf, int n)
{
    if (f->writing) {
        f->err = 1;
        return 0;
    }
    int got = 0;
    while (got + 1 < n) {
        // Characters in hand go out first: the read that finds the end
        // (or the error) is one that delivers nothing.
        if (f->pos == f->len && got > 0)
            break;
        if (!fill(f))
            break;
        const char *p = f->buf + f->pos;
        int lim = f->len - f->pos;
        if (lim > n - got)
            lim = n - got;
        // Text as most files hold it (CR LF line ends and no other CR)
        // is its own CR LF form and goes over whole.
        if (!f->cr && crlf_clean(p, lim)) {
            mem_copy(buf + got, p, lim);
            got += lim;
            f->pos += lim;
            continue;
        }
        // Otherwise byte by byte: a CR waits for the next byte (in this
        // buffer or the next), a LF gets its CR.
        int k = 0;
        while (k < lim && got + 1 < n) {
            char c = p[k++];
            if (f->cr) {
                f->cr = 0;
                if (c == '\n') {
                    buf[got++] = '\r';
                    buf[got++] = '\n';
                    continue;
                }
            }
            if (c == '\r') {
                f->cr = 1;
                continue;
            }
            if (c == '\n')
                buf[got++] = '\r';
            buf[got++] = c;
        }
        f->pos += k;
    }
    return got;
}

int tf_eof(TFILE *f)
{
    return f->eof;
}

int tf_error(TFILE *f)
{
    return f->err;
}

// A write of n bytes gave r: fewer is a full disk, below 0 another error.
static void yazildi(TFILE *f, int r, int n)
{
    if (r != n)
        f->err = r < 0 ? HATA : DOLU;
}

static int flush(TFILE *f)
{
    if (f->len > 0 && !f->err)
        yazildi(f, raw_write(f->h, f->buf, f->len), f->len);
    f->len = 0;
    return f->err ? -1 : 0;
}

int tf_put(TFILE *f, const char *data, int n)
{
    if (!f->writing)
        f->err = 1;
    while (n > 0 && !f->err) {
        if (f->len == BUFSIZE) {
            flush(f);
            continue;
        }
        if (f->len == 0 && n >= BUFSIZE) {
            // A whole buffer's worth goes out as it is, without the copy.
            int r = n - n % BUFSIZE;
            yazildi(f, raw_write(f->h, data, r), r);
            data += r;
            n -= r;
            continue;
        }
        int r = BUFSIZE - f->len;
        if (r > n)
            r = n;
        mem_copy(f->buf + f->len, data, r);
        f->len += r;
        data += r;
        n -= r;
    }
    return f->err ? -1 : 0;
}

int tf_close(TFILE *f)
{
    if (f->writing)
        flush(f);
    int r = raw_close(f->h);
    if (r < 0 && !f->err)
        f->err = r == RAW_DOLU ? DOLU : HATA;
    f->used = 0;
    return -f->err;      // 0, -1, or TF_DOLU
}
