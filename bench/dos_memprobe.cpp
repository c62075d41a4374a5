// Stands in for the command interpreter (COMSPEC) while LOMSAP.COM runs in
// DOSBox: it walks DOS's memory control blocks and writes to MEMPROBE.TXT
// how much memory its parent, LOMSAP.COM, keeps while a command runs: the
// program's own block and every other block it owns (its environment).
// Built with LOMSAP.COM's entry code and linker script.
#include "../platform/dos/dosint.h"

// int 21h AH=52h: ES:BX = DOS's list of lists; the word before it is the
// segment of the first memory control block.
static u16 first_mcb()
{
    u16 es, bx;
    asm volatile("pushw %%es\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %0\n\t"
                 "popw %%es"
                 : "=r"(es), "=b"(bx) : : "eax", "memory", "cc");
    return dosint::peekw(es, (u16)(bx - 2));
}

static int put_number(char *out, unsigned long n)
{
    char tmp[12];
    int k = 0, len = 0;
    do {
        tmp[k++] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    while (k)
        out[len++] = tmp[--k];
    return len;
}

static int put_text(char *out, const char *s)
{
    int n = 0;
    while (s[n]) {
        out[n] = s[n];
        n++;
    }
    return n;
}

int main()
{
    u16 parent = dosint::peekw(dosint::own_segment(), 0x16);
    unsigned long program = 0, other = 0;
    u16 seg = first_mcb();
    for (int guard = 0; guard < 4096; guard++) {
        u8 type = dosint::peekb(seg, 0);
        u16 owner = dosint::peekw(seg, 1);
        u16 size = dosint::peekw(seg, 3);
        if (owner == parent) {
            if ((u16)(seg + 1) == parent)
                program += size * 16UL;
            else
                other += size * 16UL;
        }
        if (type == 'Z' || (type != 'M'))
            break;
        seg = (u16)(seg + size + 1);
    }
    static char out[80];
    int n = put_text(out, "program ");
    n += put_number(out + n, program);
    n += put_text(out + n, " other ");
    n += put_number(out + n, other);
    n += put_text(out + n, "\r\n");
    int h = dosint::file_create("MEMPROBE.TXT");
    if (h >= 0) {
        dosint::file_write(h, out, n);
        dosint::file_close(h);
    }
    return 0;
}
