// DOS text streams over the backend's raw file I/O. A fixed pool of two
// buffered streams: the core never has more than two files open at once
// (an old file and its new content), and on DOS every buffer is memory
// that the command interpreter does not get.
#include "platform.h"
#include "backend.h"

enum { NSTREAMS = 2, BUFSIZE = 512 };

struct TFILE {
    int used;
    int h;
    int writing;
    int eof;       // set by the read that found no more data (or a Ctrl-Z)
    int err;       // a read or write failed
    int pos, len;  // read: next byte and bytes in buf; write: bytes in buf
    char buf[BUFSIZE];
};

static TFILE streams[NSTREAMS];
static int last_error;

TFILE *tf_open(const char *path, const char *mode)
{
    int how;
    if (mode[0] == 'r')
        how = RAW_READ;
    else if (mode[0] == 'w')
        how = mode[1] == 'x' ? RAW_CREATE_NEW : RAW_CREATE;
    else if (mode[0] == 'a')
        how = RAW_APPEND;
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
    f->eof = f->err = 0;
    f->pos = f->len = 0;
    return f;
}

int tf_lasterror()
{
    return last_error;
}

int tf_getc(TFILE *f)
{
    if (f->writing) {
        f->err = 1;
        return TF_EOF;
    }
    for (;;) {
        if (f->eof || f->err)
            return TF_EOF;
        if (f->pos == f->len) {
            int n = raw_read(f->h, f->buf, BUFSIZE);
            if (n < 0) {
                f->err = 1;
                return TF_EOF;
            }
            if (n == 0) {
                f->eof = 1;
                return TF_EOF;
            }
            f->pos = 0;
            f->len = n;
        }
        unsigned char c = (unsigned char)f->buf[f->pos++];
        if (c == '\r')
            continue;
        if (c == 26) {
            f->eof = 1;
            return TF_EOF;
        }
        return c;
    }
}

int tf_read(TFILE *f, char *buf, int n)
{
    if (f->writing) {
        f->err = 1;
        return 0;
    }
    int got = 0;
    while (got < n && !f->eof && !f->err) {
        if (f->pos == f->len) {
            // Characters in hand go out first: the read that finds the end
            // (or the error) is one that delivers nothing.
            if (got > 0)
                break;
            int r = raw_read(f->h, f->buf, BUFSIZE);
            if (r < 0) {
                f->err = 1;
                break;
            }
            if (r == 0) {
                f->eof = 1;
                break;
            }
            f->pos = 0;
            f->len = r;
        }
        // The run up to the next CR or Ctrl-Z goes over whole.
        const char *p = f->buf + f->pos;
        int lim = f->len - f->pos;
        if (lim > n - got)
            lim = n - got;
        char *to = buf + got;
        int r = 0;
        for (char c; r < lim && (c = p[r]) != '\r' && c != 26; r++)
            to[r] = c;
        got += r;
        f->pos += r;
        if (r == lim)
            continue;
        if (p[r] == '\r') {
            f->pos++;                    // dropped
            continue;
        }
        if (got == 0)
            f->eof = 1;                  // the Ctrl-Z ends the text; with
        break;                           // characters in hand, the next read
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

static int flush(TFILE *f)
{
    if (f->len > 0 && !f->err) {
        int n = raw_write(f->h, f->buf, f->len);
        if (n != f->len)
            f->err = 1;
    }
    f->len = 0;
    return f->err ? -1 : 0;
}

int tf_write(TFILE *f, const char *data, int n)
{
    if (!f->writing)
        f->err = 1;
    int i = 0;
    while (i < n && !f->err) {
        if (f->len >= BUFSIZE - 1) {
            flush(f);
            continue;
        }
        // The run up to the next line feed goes over whole; the line
        // feed becomes CR LF, for which room is kept.
        int lim = BUFSIZE - 1 - f->len;
        if (lim > n - i)
            lim = n - i;
        const char *p = data + i;
        char *out = f->buf + f->len;
        int r = 0;
        for (char c; r < lim && (c = p[r]) != '\n'; r++)
            out[r] = c;
        f->len += r;
        i += r;
        if (r < lim) {
            f->buf[f->len++] = '\r';
            f->buf[f->len++] = '\n';
            i++;
        }
    }
    return f->err ? -1 : 0;
}

int tf_close(TFILE *f)
{
    if (f->writing)
        flush(f);
    if (raw_close(f->h) < 0)
        f->err = 1;
    f->used = 0;
    return f->err ? -1 : 0;
}
