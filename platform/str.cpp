#include "str.h"

// str_len, str_copy, str_ncopy, str_cmp, str_upper, str_format, mem_equal,
// mem_copy, mem_move, mem_chr, mem_rchr and mem_find are each backend's
// own: host mem.cpp (mostly the C library's), DOS strmem.cpp (the string
// instructions).

// Without a branch, so that a loop over many bytes becomes a few vector
// instructions for each 16 or 32 of them where the compiler can do that: a
// look-up table costs a load for every byte, ten times the time on the
// host's editors' blocks.
int chr_upper(int c)
{
    return c - ((unsigned)(c - 'a') < 26u) * 32;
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

void mem_fill(void *dst, int c, int n)
{
    unsigned char *p = (unsigned char *)dst;
    while (n-- > 0)
        *p++ = (unsigned char)c;
}

