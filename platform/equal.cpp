// Whether two files hold the same bytes: the report of a run without the
// screen tells a file that was replaced from one that stayed as it was.
#include "platform.h"
#include "backend.h"
#include "str.h"

// Reads until n bytes are in or the file ends; the count, or -1.
static int doldur(int h, char *buf, int n)
{
    int got = 0;
    while (got < n) {
        int r = raw_read(h, buf + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

int file_equal(const char *a, const char *b)
{
    int ha = raw_open(a, RAW_READ);
    if (ha < 0)
        return 0;
    int hb = raw_open(b, RAW_READ);
    if (hb < 0) {
        raw_close(ha);
        return 0;
    }
    // No buffer lies beneath these reads (each backend's disk_read goes to
    // its system as it comes): large blocks on the host, few bytes on DOS,
    // whose buffers lie past what is kept while a command runs.
#if defined(LOMSAP_DOS)
    enum { BLOK = 128 };
#else
    enum { BLOK = TF_BLOCK };
#endif
    GECICI_VERI static char ba[BLOK], bb[BLOK];
    int esit = 1;
    for (;;) {
        int na = doldur(ha, ba, sizeof ba), nb = doldur(hb, bb, sizeof bb);
        if (na < 0 || na != nb || !mem_equal(ba, bb, na)) {
            esit = 0;
            break;
        }
        if (na == 0)
            break;
    }
    raw_close(ha);
    raw_close(hb);
    return esit;
}
