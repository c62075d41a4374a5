#include "str.h"

// The host has the C library's versions of the block functions, which take
// many bytes at a step; the DOS program has none and loops.
#ifndef LOMSAP_DOS
#include <string.h>
#endif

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

#ifndef LOMSAP_DOS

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

#else

void mem_copy(void *dst, const void *src, int n)
{
    char *d = (char *)dst;
    const char *s = (const char *)src;
    while (n-- > 0)
        *d++ = *s++;
}

void mem_move(void *dst, const void *src, int n)
{
    mem_copy(dst, src, n);       // front to back: right for a lower place
}

const char *mem_chr(const char *p, int c, int n)
{
    for (; n > 0; n--, p++)
        if (*p == (char)c)
            return p;
    return 0;
}

const char *mem_rchr(const char *p, int c, int n)
{
    while (n-- > 0)
        if (p[n] == (char)c)
            return p + n;
    return 0;
}

const char *mem_find(const char *hay, int n, const char *needle, int m)
{
    for (int i = 0; i + m <= n; i++) {
        int k = 0;
        while (k < m && hay[i + k] == needle[k])
            k++;
        if (k == m)
            return hay + i;
    }
    return 0;
}

#endif
