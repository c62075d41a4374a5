// The block functions of platform/str.h in the DOS program: plain loops,
// small in the image.
#include "../str.h"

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
