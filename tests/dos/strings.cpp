// STRINGS.COM: the DOS program's string and block functions (platform/
// dos/strmem.cpp, 16-bit code of their own) on cases read from CASES.TXT,
// one a line, their results written to RESULTS.TXT, a line each, for
// strings.py to compare with what the functions are to give. Built with
// LOMSAP.COM's flags, entry code and linker script.
//
// A case is an operation letter and its fields, each field ended by "|":
//   L s|            str_len
//   C a|b|          str_cmp: -, 0 or +
//   F size|fmt|arg| str_format: the count and the text
//   N s|n|          str_ncopy
//   U s|            str_upper
//   K s|            str_copy
//   H hay|needle|   mem_find: the offset, or -1
//   R s|c|          mem_chr and mem_rchr of the byte c: the offsets, or -1
//   E a|b|n|        mem_equal of the first n bytes
//   M s|            mem_copy and mem_move of s two bytes lower
// Each writing function writes into a buffer of guard bytes; the result
// line ends with the number of guard bytes past the result that changed.
#include "../../platform/dos/dosint.h"
#include "../../platform/str.h"

namespace {

char in[16384], out[24576];
int outn;
char buf[300];
const char *field[4];

void put(const char *s, int n)
{
    for (int i = 0; i < n && outn < (int)sizeof out; i++)
        out[outn++] = s[i];
}

void puts_(const char *s)
{
    put(s, str_len(s));
}

void number(long v)
{
    char t[12];
    int k = 0;
    unsigned long u = v < 0 ? -v : v;
    if (v < 0)
        put("-", 1);
    do {
        t[k++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    while (k)
        put(&t[--k], 1);
}

int to_int(const char *s)
{
    int v = 0, neg = *s == '-';
    for (s += neg; *s >= '0' && *s <= '9'; s++)
        v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

// Guard bytes around a result.
void guard()
{
    for (unsigned i = 0; i < sizeof buf; i++)
        buf[i] = (char)0xA5;
}

// The guard bytes past the first used ones that changed.
void guarded(int used)
{
    int bad = 0;
    for (unsigned i = 16 + used; i < sizeof buf; i++)
        bad += buf[i] != (char)0xA5;
    for (int i = 0; i < 16; i++)
        bad += buf[i] != (char)0xA5;
    put(" ", 1);
    number(bad);
}

void one(char op)
{
    char *d = buf + 16;
    const char *a = field[0], *b = field[1];
    switch (op) {
    case 'L':
        number(str_len(a));
        break;
    case 'C': {
        int r = str_cmp(a, b);
        put(r < 0 ? "-" : r > 0 ? "+" : "0", 1);
        break;
    }
    case 'F': {
        guard();
        int size = to_int(a);
        int n = str_format(d, size, b, field[2]);
        number(n);
        put(" ", 1);
        if (size > 0)
            puts_(d);
        guarded(size > 0 ? n + 1 : 0);
        break;
    }
    case 'N': {
        guard();
        int n = to_int(b);
        str_ncopy(d, a, n);
        puts_(d);
        guarded(str_len(d) + 1);
        break;
    }
    case 'U':
        guard();
        str_copy(d, a);
        str_upper(d);
        puts_(d);
        guarded(str_len(a) + 1);
        break;
    case 'K':
        guard();
        if (str_copy(d, a) != d)
            put("?", 1);
        puts_(d);
        guarded(str_len(a) + 1);
        break;
    case 'H': {
        const char *p = mem_find(a, str_len(a), b, str_len(b));
        number(p ? p - a : -1);
        break;
    }
    case 'R': {
        const char *p = mem_chr(a, b[0], str_len(a));
        const char *q = mem_rchr(a, b[0], str_len(a));
        number(p ? p - a : -1);
        put(" ", 1);
        number(q ? q - a : -1);
        break;
    }
    case 'E':
        number(mem_equal(a, b, to_int(field[2])));
        break;
    case 'M': {
        guard();
        int n = str_len(a);
        mem_copy(d + 2, a, n);
        mem_move(d, d + 2, n);
        put(d, n);
        guarded(n + 2);
        break;
    }
    }
}

} // namespace

int main()
{
    int h = dosint::file_open("CASES.TXT", 0);
    if (h < 0)
        return 3;
    int n = 0;
    for (int r; (r = dosint::file_read(h, in + n, (int)sizeof in - 1 - n)) > 0;)
        n += r;
    dosint::file_close(h);
    in[n] = 0;
    for (char *p = in; *p;) {
        char op = *p++;
        int k = 0;
        while (*p && *p != '\n') {
            field[k < 4 ? k : 3] = p;
            while (*p && *p != '|' && *p != '\n')
                p++;
            if (*p == '|')
                *p++ = 0;
            k++;
        }
        if (*p == '\n')
            p++;
        one(op);
        put("\r\n", 2);
    }
    h = dosint::file_create("RESULTS.TXT");
    if (h < 0)
        return 3;
    for (int i = 0; i < outn; i += 512)
        dosint::file_write(h, out + i, outn - i < 512 ? outn - i : 512);
    dosint::file_close(h);
    return 0;
}
