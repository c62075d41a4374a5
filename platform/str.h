// The few string helpers the core needs. The core runs without a C library
// on DOS, so these are the project's own. chr_upper, mem_upper and
// mem_fill: str.cpp; the others: host mem.cpp, DOS strmem.cpp.
#ifndef LOMSAP_STR_H
#define LOMSAP_STR_H

int str_len(const char *s);
// Copies src into dst (which must have room) and returns dst.
char *str_copy(char *dst, const char *src);
// Copies at most n characters of src into dst and terminates it (dst holds n + 1).
char *str_ncopy(char *dst, const char *src, int n);
// <0, 0, >0 as for strcmp; bytes compared unsigned.
int str_cmp(const char *a, const char *b);
// The upper-case form of c: a to z become A to Z, every other value stays
// as it is. str_upper and mem_upper upper-case a string or n bytes in place.
int chr_upper(int c);
void str_upper(char *s);
void mem_upper(char *p, int n);
// Formats fmt into dst (size bytes with the terminator), putting arg where
// "%s" stands; any other character, "%" included, is copied as it is.
// The result is cut to fit. Returns the length written.
int str_format(char *dst, int size, const char *fmt, const char *arg);
// Sets n bytes to c.
void mem_fill(void *dst, int c, int n);
void mem_copy(void *dst, const void *src, int n);
// Whether a[0..n) and b[0..n) hold the same bytes.
int mem_equal(const void *a, const void *b, int n);
// A copy to a place at or below the source; the two may overlap.
void mem_move(void *dst, const void *src, int n);
// The first (mem_chr) or last (mem_rchr) byte c in p[0..n), or 0.
const char *mem_chr(const char *p, int c, int n);
const char *mem_rchr(const char *p, int c, int n);
// The first occurrence of needle[0..m) in hay[0..n), or 0.
const char *mem_find(const char *hay, int n, const char *needle, int m);

#endif
