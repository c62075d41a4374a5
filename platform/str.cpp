#include "str.h"

// mem_copy, mem_move, mem_chr, mem_rchr and mem_find are each backend's
// own: the host's go to the C library, which takes many bytes at a step.

int str_len(const char *s)
{
    int n = 0;
    while (s[n])
        n++;
    return n;
}

char *str_copy(char *dst, const char *src)
{
    int i = 0;
    while ((dst[i] = src[i]) != 0)
        i++;
    return dst;
}

char *str_ncopy(char *dst, const char *src, int n)
{
    int i = 0;
    while (i < n && src[i]) {
        dst[i] = src[i];
        i++;
    }
    dst[i] = 0;
    return dst;
}

int str_cmp(const char *a, const char *b)
{
    const unsigned char *p = (const unsigned char *)a;
    const unsigned char *q = (const unsigned char *)b;
    while (*p && *p == *q) {
        p++;
        q++;
    }
    return *p - *q;
}

// Without a branch, so that a loop over many bytes becomes a few vector
// instructions for each 16 or 32 of them where the compiler can do that: a
// look-up table costs a load for every byte, ten times the time on the
// host's editors' blocks.
int chr_upper(int c)
{
    return c - ((unsigned)(c - 'a') < 26u) * 32;
}

void str_upper(char *s)
{
    for (; *s; s++)
        *s = (char)chr_upper(*s);
}

void mem_upper(char *p, int n)
{
    // The inner loop of a fixed count is the one the compiler vectorises.
    int i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 32; k++)
            p[i + k] = (char)chr_upper(p[i + k]);
    for (; i < n; i++)
        p[i] = (char)chr_upper(p[i]);
}

int str_format(char *dst, int size, const char *fmt, const char *arg)
{
    int n = 0;
    if (size <= 0)
        return 0;
    for (; *fmt && n < size - 1; fmt++) {
        if (fmt[0] == '%' && fmt[1] == 's') {
            for (const char *a = arg; *a && n < size - 1; a++)
                dst[n++] = *a;
            fmt++;
        } else {
            dst[n++] = *fmt;
        }
    }
    dst[n] = 0;
    return n;
}

void mem_fill(void *dst, int c, int n)
{
    unsigned char *p = (unsigned char *)dst;
    while (n-- > 0)
        *p++ = (unsigned char)c;
}

