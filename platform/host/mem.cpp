// The string and block functions of platform/str.h that are each backend's
// own, on the host: the C library's, which take many bytes at a step.
#include "../str.h"

#include <string.h>

int str_len(const char *s)
{
    return (int)strlen(s);
}

char *str_copy(char *dst, const char *src)
{
    return (char *)memmove(dst, src, strlen(src) + 1);
}

char *str_ncopy(char *dst, const char *src, int n)
{
    size_t k = n > 0 ? strnlen(src, (size_t)n) : 0;
    memmove(dst, src, k);
    dst[k] = 0;
    return dst;
}

void str_upper(char *s)
{
    mem_upper(s, (int)strlen(s));
}

int str_cmp(const char *a, const char *b)
{
    return strcmp(a, b);
}

// Each %s of fmt takes arg, the text cut to what size has room for. The
// text between goes over in blocks: the install formats several lines for
// each file it copies.
int str_format(char *dst, int size, const char *fmt, const char *arg)
{
    if (size <= 0)
        return 0;
    size_t n = 0, room = (size_t)size - 1, arg_len = 0;
    bool arg_known = false;
    while (*fmt && n < room) {
        const char *pc = strchr(fmt, '%');
        size_t lit = pc ? (size_t)(pc - fmt) : strlen(fmt);
        size_t k = lit < room - n ? lit : room - n;
        memcpy(dst + n, fmt, k);
        n += k;
        fmt += k;
        if (k < lit || !pc || n >= room)
            break;
        if (fmt[1] == 's') {
            if (!arg_known) {
                arg_len = strlen(arg);
                arg_known = true;
            }
            size_t m = arg_len < room - n ? arg_len : room - n;
            memcpy(dst + n, arg, m);
            n += m;
            fmt += 2;
        } else {
            dst[n++] = '%';
            fmt++;
        }
    }
    dst[n] = 0;
    return (int)n;
}

int mem_equal(const void *a, const void *b, int n)
{
    return n <= 0 || memcmp(a, b, (size_t)n) == 0;
}

void mem_copy(void *dst, const void *src, int n)
{
    if (n > 0)
        memcpy(dst, src, (size_t)n);
}

void mem_move(void *dst, const void *src, int n)
{
    if (n > 0)
        memmove(dst, src, (size_t)n);
}

const char *mem_chr(const char *p, int c, int n)
{
    return n > 0 ? (const char *)memchr(p, c, (size_t)n) : 0;
}

const char *mem_rchr(const char *p, int c, int n)
{
    return n > 0 ? (const char *)memrchr(p, c, (size_t)n) : 0;
}

// The needles are short and their first byte is rare in most text: the C
// library's memchr finds each candidate, a compare settles it.
const char *mem_find(const char *hay, int n, const char *needle, int m)
{
    if (m == 0)
        return hay;
    const char *son = hay + n - m + 1;   // past the last place a match can start
    for (const char *p = hay; p < son; p++) {
        p = (const char *)memchr(p, needle[0], (size_t)(son - p));
        if (!p)
            return 0;
        int k = 1;
        while (k < m && p[k] == needle[k])
            k++;
        if (k == m)
            return p;
    }
    return 0;
}
