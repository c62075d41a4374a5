// The command interpreter: the program named by COMSPEC in our environment
// runs "/C" and the command line (int 21h 4Bh), and we wait for it.
//
// The command must neither move the screen nor stop or ask: its standard
// output and error are NUL (handles.cpp), so that what it prints (a real
// COPY reports every file, and a line break at the bottom row scrolls the
// whole screen) stays off the screen; its standard input is NUL, so that a
// question gets the end of input; and while it runs, int 21h passes through
// lomsap_int21, which keeps the interpreter from putting its own Ctrl-C and
// critical-error handlers in place of ours: Ctrl-Break does not break off a
// copy, and a failing disk makes the command's call fail instead of asking
// "Abort, Retry, Ignore, Fail?".
#include "../backend.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"
#include "video.h"

extern "C" void lomsap_int21();
extern "C" unsigned long lomsap_dos_vector;

unsigned long lomsap_exec_esp;

namespace {

struct __attribute__((packed)) ExecBlock {
    u16 env;                 // 0: the child gets a copy of our environment
    u16 tail_off, tail_seg;  // command tail: length, text, CR
    u16 fcb1_off, fcb1_seg;
    u16 fcb2_off, fcb2_seg;
};

enum { ENV_LIMIT = 0x8000 };

// The value of COMSPEC in the environment block whose segment is at PSP:2Ch,
// copied to out (size bytes); 0 when there is none or it does not fit.
int comspec(char *out, int size)
{
    u16 psp = dosint::own_segment();
    u16 env = dosint::peekw(psp, 0x2C);
    if (env == 0)
        return 0;
    static const char key[] = "COMSPEC=";
    u16 off = 0;
    while (off < ENV_LIMIT && dosint::peekb(env, off) != 0) {
        int k = 0;
        while (key[k] && dosint::peekb(env, (u16)(off + k)) == (u8)key[k])
            k++;
        if (key[k] == 0) {
            u16 v = (u16)(off + k);
            int n = 0;
            for (u8 c; (c = dosint::peekb(env, v)) != 0; v++) {
                if (n + 1 >= size)
                    return 0;
                out[n++] = (char)c;
            }
            out[n] = 0;
            return n > 0;
        }
        while (off < ENV_LIMIT && dosint::peekb(env, off) != 0)
            off++;
        off++;
    }
    return 0;
}

} // namespace

int disk_command(const char *line)
{
    // Our environment does not change while we run: it is read once.
    static char program[80];
    if (!program[0] && !comspec(program, sizeof program)) {
        program[0] = 0;
        return 1;
    }
    // The tail: its length, " /C ", the line and a CR, 128 bytes at most.
    static char tail[128];
    static const char prefix[] = " /C ";
    int n = 0;
    for (int i = 0; prefix[i]; i++)
        tail[1 + n++] = prefix[i];
    for (int i = 0; line[i]; i++) {
        if (n >= 126)
            return 1;
        tail[1 + n++] = line[i];
    }
    tail[0] = (char)n;
    tail[1 + n] = '\r';

    u16 seg = dosint::own_segment();
    static ExecBlock block;
    block.env = 0;
    block.tail_off = (u16)(unsigned long)tail;
    block.tail_seg = seg;
    block.fcb1_off = 0x5C;   // our PSP's two FCBs, empty
    block.fcb1_seg = seg;
    block.fcb2_off = 0x6C;
    block.fcb2_seg = seg;
    video_sync_cursor();
    lomsap_dos_vector = dosint::get_vector(0x21);
    dosint::set_vector(0x21, lomsap_int21);
    handles_child_input(1);
    int rc = dosint::exec(program, &block);
    handles_child_input(0);
    dosint::set_far_vector(0x21, lomsap_dos_vector);
    video_restore_cursor();
    return rc != 0;
}
