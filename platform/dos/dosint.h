// Every call of DOS (int 21h), the video BIOS (int 10h) and the multiplex
// interrupt (int 2Fh), and every access to memory outside the program's own
// segment, as small named wrappers. Each states the function and the
// registers in and out. The program is tiny-model: CS = DS = ES = SS, and
// g++ relies on ES = DS for its string instructions, so no wrapper leaves
// ES changed; other segments are reached through FS. Results are taken from
// the low 16 bits of the registers, since DOS and the BIOS are 16-bit.
#ifndef LOMSAP_DOS_DOSINT_H
#define LOMSAP_DOS_DOSINT_H

typedef unsigned char u8;
typedef unsigned short u16;

// The program's stack pointer while EXEC runs (exec.cpp).
extern "C" unsigned long lomsap_exec_esp;

// The volume label bit of a directory entry's attribute byte; the others
// are platform.h's DOS_ATTR_*.
enum { DOS_ATTR_VOLUME = 0x08 };

namespace dosint {

// ---- Segments and far memory ----------------------------------------------

// CS, which is also the segment of the PSP.
static inline u16 own_segment()
{
    u16 s;
    asm("movw %%cs, %0" : "=r"(s));
    return s;
}

// Byte at seg:off, read through FS.
static inline u8 peekb(u16 seg, u16 off)
{
    u8 v;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%%bx), %0"
                 : "=q"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

// Word at seg:off, read through FS.
static inline u16 peekw(u16 seg, u16 off)
{
    u16 v;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%%bx), %0"
                 : "=r"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

// Word to seg:off, written through FS.
static inline void pokew(u16 seg, u16 off, u16 v)
{
    asm volatile("movw %w0, %%fs\n\t"
                 "movw %w1, %%fs:(%%bx)"
                 : : "r"(seg), "r"(v), "b"(off) : "memory");
}

// n (at least 1) bytes of text at DS:text into the words from seg:off on,
// each with attr as its high byte.
static inline void put_text(u16 seg, u16 off, const char *text, u16 n, u8 attr)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "movb %b4, %%ah\n"
                 "1:\n\t"
                 "lodsb\n\t"
                 "stosw\n\t"
                 "loop 1b\n\t"
                 "popw %%es"
                 : "+S"(text), "+D"(off), "+c"(n)
                 : "r"(seg), "q"(attr)
                 : "eax", "memory");
}

// n bytes at DS:src to seg:off (off + n at most 64 KiB), through ES,
// which is put back.
static inline void far_put(u16 seg, u16 off, const char *src, u16 n)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(src), "+D"(off), "+c"(n)
                 : "r"(seg)
                 : "memory");
}

// n bytes at seg:off (off + n at most 64 KiB) to DS:dst, read through FS.
static inline void far_get(u16 seg, u16 off, char *dst, u16 n)
{
    asm volatile("movw %w3, %%fs\n\t"
                 "rep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(off), "+D"(dst), "+c"(n)
                 : "r"(seg)
                 : "memory");
}

// ---- Video BIOS (int 10h) ---------------------------------------------------

// int 10h AH=00h: set video mode AL (3: 80 x 25 colour text), clearing the screen.
static inline void bios_set_mode(int mode)
{
    asm volatile("int $0x10" : : "a"(mode & 0xFF) : "memory", "cc");
}

// int 10h AH=02h: cursor of page BH=0 to row DH, column DL (from 0).
static inline void bios_cursor_pos(int col, int row)
{
    asm volatile("int $0x10"
                 : : "a"(0x0200), "b"(0), "d"((row << 8) | col) : "memory", "cc");
}

// int 10h AH=01h: cursor shape, CH = start line, CL = end line; CX=2000h hides it.
static inline void bios_cursor_shape(u16 cx)
{
    asm volatile("int $0x10" : : "a"(0x0100), "c"(cx) : "memory", "cc");
}

// ---- Keyboard (int 21h, int 2Fh) -------------------------------------------

// int 21h AH=0Bh: AL=FFh when a character waits on standard input, else 00h.
static inline int input_status()
{
    int a = 0x0B00;
    asm volatile("int $0x21" : "+a"(a) : : "memory", "cc");
    return (a & 0xFF) != 0;
}

// int 21h AH=06h DL=FFh: next character of standard input in AL, without
// waiting or echo; ZF set (result -1) when there is none.
static inline int direct_input()
{
    int a = 0x0600;
    bool none;
    asm volatile("int $0x21" : "+a"(a), "=@ccz"(none) : "d"(0xFF) : "memory");
    return none ? -1 : (a & 0xFF);
}

// int 2Fh AX=1680h: give the rest of this time slice to other programs
// (multitaskers and emulators); does nothing on plain DOS.
static inline void release_time_slice()
{
    int a = 0x1680;
    asm volatile("int $0x2F" : "+a"(a) : : "memory", "cc");
}

// ---- Files (int 21h) ----------------------------------------------------------
// Each returns the result in AX, or minus the DOS error code when CF is set.

// int 21h AH=3Ch: create or empty the file DS:DX with attribute CX=0; AX = handle.
static inline int file_create(const char *path)
{
    int a = 0x3C00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "c"(0), "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=5Bh: create a new file DS:DX, attribute CX = 0; fails (AX = 50h)
// where a file of that name exists; AX = handle.
static inline int file_create_new(const char *path)
{
    int a = 0x5B00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "c"(0), "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=3Dh: open the file DS:DX with access AL (0 read, 1 write); AX = handle.
static inline int file_open(const char *path, int access)
{
    int a = 0x3D00 | access;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=3Fh: read CX bytes from handle BX to DS:DX; AX = bytes read.
static inline int file_read(int h, char *buf, int n)
{
    int a = 0x3F00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h), "c"(n), "d"(buf) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=40h: write CX bytes from DS:DX to handle BX; AX = bytes written.
static inline int file_write(int h, const char *buf, int n)
{
    int a = 0x4000;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h), "c"(n), "d"(buf) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=3Eh: close handle BX.
static inline int file_close(int h)
{
    int a = 0x3E00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h) : "memory");
    return cf ? -(a & 0xFFFF) : 0;
}

// int 21h AH=42h: move the position of handle BX to CX:DX bytes from the
// start (AL 0) or the end (AL 2); DX:AX = the new position, or minus the
// DOS error code.
static inline long file_seek(int h, unsigned long at, int from)
{
    int a = 0x4200 | from, d = (int)(at & 0xFFFF);
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "+d"(d), "=@ccc"(cf) : "b"(h), "c"(at >> 16) : "memory");
    return cf ? -(long)(a & 0xFFFF) : (long)((unsigned long)(d & 0xFFFF) << 16 | (a & 0xFFFF));
}

// int 21h AX=4400h: device information of handle BX in DX (bit 7: a device).
static inline int device_info(int h)
{
    int a = 0x4400, d = 0;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "+d"(d), "=@ccc"(cf) : "b"(h) : "memory");
    return cf ? -1 : (d & 0xFFFF);
}

// int 21h AX=4406h: input status of handle BX: AL = FFh while a file has
// bytes left to read (or a device a character ready), 00h at the end.
static inline int input_ready(int h)
{
    int a = 0x4406;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h) : "memory");
    return !cf && (a & 0xFF) != 0;
}

// int 21h AH=60h: the canonical full name (drive, directory, 8.3 name in
// upper case) of the path DS:SI, to the 128 bytes at ES:DI. 0 on success.
static inline int file_truename(const char *path, char *out)
{
    int a = 0x6000;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "S"(path), "D"(out) : "memory");
    return cf ? -(a & 0xFFFF) : 0;
}

// int 21h AX=4300h: attributes of the file or directory DS:DX in CX.
static inline int file_attributes(const char *path)
{
    int a = 0x4300, c = 0;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "+c"(c), "=@ccc"(cf) : "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : (c & 0xFFFF);
}

// int 21h AX=4301h: set the attributes of the file DS:DX to CX.
static inline int file_set_attributes(const char *path, int attr)
{
    int a = 0x4301;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "c"(attr), "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : 0;
}

// int 21h AH=41h: delete the file DS:DX.
static inline int file_delete(const char *path)
{
    int a = 0x4100;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "d"(path) : "memory");
    return cf ? -(a & 0xFFFF) : 0;
}

// int 21h AH=56h: rename the file DS:DX to ES:DI.
static inline int file_rename(const char *from, const char *to)
{
    int a = 0x5600;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "d"(from), "D"(to) : "memory");
    return cf ? -(a & 0xFFFF) : 0;
}

// int 21h AH=36h: the free space of drive DL (3: C:): AX sectors per
// cluster (FFFFh: no such drive), BX free clusters, CX bytes per sector,
// DX clusters in all. The free bytes; *cluster the bytes of a cluster (0:
// not told).
static inline unsigned long disk_free(int drive, unsigned long *cluster)
{
    int a = 0x3600, b, c, d = drive;
    asm volatile("int $0x21" : "+a"(a), "=b"(b), "=c"(c), "+d"(d) : : "memory", "cc");
    a &= 0xFFFF;
    // A drive of no clusters at all (a redirector that does not tell) is
    // one whose space is not known, as an invalid drive.
    *cluster = a == 0xFFFF || !(d & 0xFFFF) ? 0 : (unsigned long)a * (c & 0xFFFF);
    return *cluster * (b & 0xFFFF);
}

// int 21h AH=0Dh: disk reset: writes every modified buffer out to its disk.
static inline void disk_reset()
{
    asm volatile("int $0x21" : : "a"(0x0D00) : "memory", "cc");
}

// int 21h AH=68h (DOS 3.3 and later): commit the file of handle BX: its
// data, allocation table and directory entry go out to the disk. -1 when
// that failed, else 0. An older DOS has no such function: it answers
// AL = 0 with the carry as it was (cleared here), or the error 1, which
// is no failure here.
static inline int file_commit(int h)
{
    int a = 0x6800, r;
    asm volatile("clc\n\t"
                 "int $0x21\n\t"
                 "sbbl %1, %1\n\t"
                 "decw %w0\n\t"
                 "jnz 1f\n\t"
                 "xorl %1, %1\n"
                 "1:"
                 : "+a"(a), "=r"(r) : "b"(h) : "memory", "cc");
    return r;
}

// ---- Directory search (int 21h) ----------------------------------------------

// int 21h AH=1Ah: the disk transfer area (find results) to DS:DX.
static inline void set_dta(void *dta)
{
    asm volatile("int $0x21" : : "a"(0x1A00), "d"(dta) : "memory", "cc");
}

// int 21h AH=4Eh: find the first entry matching DS:DX with attributes CX;
// the entry goes to the DTA. 0, or the DOS error code (2, 3, 18).
static inline int find_first(const char *pattern, int attr)
{
    int a = 0x4E00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "c"(attr), "d"(pattern) : "memory");
    return cf ? (a & 0xFFFF) : 0;
}

// int 21h AH=4Fh: the next entry of the search held in the DTA. 0, or 18.
static inline int find_next()
{
    int a = 0x4F00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : : "memory");
    return cf ? (a & 0xFFFF) : 0;
}

// ---- Interrupt vectors (int 21h) ---------------------------------------------

// int 21h AH=25h: interrupt vector AL to DS:DX (DS is ours). DOS puts the
// Ctrl-C (23h) and critical-error (24h) vectors back from the PSP when the
// program ends.
static inline void set_vector(int vector, void (*handler)())
{
    asm volatile("int $0x21"
                 : : "a"(0x2500 | (vector & 0xFF)), "d"(handler) : "memory", "cc");
}

// int 21h AH=35h: interrupt vector AL as segment << 16 | offset (ES:BX;
// ES is put back).
static inline unsigned long get_vector(int vector)
{
    u16 seg, off;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %0\n\t"
                 "popw %%es"
                 : "=r"(seg), "=b"(off) : "a"(0x3500 | (vector & 0xFF)) : "memory", "cc");
    return (unsigned long)seg << 16 | off;
}

// int 21h AH=25h: interrupt vector AL to the far address seg << 16 | offset
// (DS:DX; DS is put back).
static inline void set_far_vector(int vector, unsigned long far)
{
    asm volatile("pushw %%ds\n\t"
                 "movw %w1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : : "a"(0x2500 | (vector & 0xFF)), "r"((u16)(far >> 16)), "d"((u16)far)
                 : "memory", "cc");
}

// ---- Processes (int 21h) -------------------------------------------------------

// int 21h AX=4B00h: load and run the program DS:DX with the parameter block
// ES:BX; returns when it has ended. DOS may lose every register but CS:IP
// in the call, so EBP, DS and ES go on the stack and SS:ESP is kept in our
// own segment, reached through CS. 0, or the DOS error code.
static inline int exec(const char *program, void *block)
{
    int a = 0x4B00;
    bool cf;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movl %%esp, %%cs:lomsap_exec_esp\n\t"
                 "int $0x21\n\t"
                 "cli\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl %%cs:lomsap_exec_esp, %%esp\n\t"
                 "sti\n\t"
                 "cld\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 "\n\tpopl %%ebp"
                 : "+a"(a), "=@ccc"(cf), "+d"(program), "+b"(block)
                 : : "ecx", "esi", "edi", "memory");
    return cf ? (a & 0xFFFF) : 0;
}

// int 21h AH=4Ch: end the program with exit code AL.
[[noreturn]] static inline void terminate(int code)
{
    asm volatile("int $0x21" : : "a"(0x4C00 | (code & 0xFF)) : "memory");
    __builtin_unreachable();
}

// ---- Standard handles and memory (int 21h) ----------------------------------

// int 21h AH=45h: a second handle (AX) for handle BX.
static inline int handle_dup(int h)
{
    int a = 0x4500;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h) : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

// int 21h AH=46h: make handle CX refer to what handle BX refers to.
static inline int handle_force(int h, int to)
{
    int a = 0x4600;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "b"(h), "c"(to) : "memory");
    return cf ? -1 : 0;
}

// int 21h AH=4Ah: resize the memory block ES (our PSP) to BX paragraphs.
static inline int mem_resize(int paras)
{
    int a = 0x4A00;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf), "+b"(paras) : : "memory");
    return cf ? -1 : 0;
}

// int 21h AH=48h: a block of BX paragraphs; AX = its segment. Where DOS
// has no block that large, the DOS error code (8: not enough memory) and
// in *paras the largest block it has.
static inline int mem_alloc(u16 *paras)
{
    int a = 0x4800;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf), "+b"(*paras) : : "memory");
    return cf ? -(a & 0xFFFF) : (a & 0xFFFF);
}

} // namespace dosint

#endif
