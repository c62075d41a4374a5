// The block functions of platform/str.h on the host: the C library's, which
// take many bytes at a step.
#include "../str.h"

#include <string.h>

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
