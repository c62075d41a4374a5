// Runs without the screen on the host: the start of one, and of a dry run
// (../deneme.cpp), and the lines of its report on standard output (a
// refused value's on standard error), as the core words them.
#include "unattended.h"
#include "drive.h"
#include "files.h"
#include "keys.h"
#include "../backend.h"
#include "../deneme.h"
#include "../platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

bool header_shown;

// The copies' step lines that wait for their flush, one after another in
// lines, each with its newline; and for each line that another takes the
// place of where the flush fails ("%s" the reason), where that other is in
// unwritten. An install of thousands of files holds thousands of lines:
// two texts that grow hold them without an allocation for each.
struct Held {
    size_t end;                   // where the line ends in lines, its newline after
    size_t from, to;              // its replacement in unwritten; from == to: the line stands
};
std::vector<Held> held;
std::string lines, unwritten;

// The output begins, once the values were taken, with the directory that
// is drive C (a log of many PCs' runs tells which one each is).
void header()
{
    if (header_shown)
        return;
    std::printf("drive C: %s\n", host::drive_c_shown.c_str());
    header_shown = true;
}

} // namespace

namespace host {

void unattended_start(bool dry_run)
{
    key_source = KeySource::script;    // the core reads no key
    tty_off = 1;                       // and draws nothing: no screen is shown
    if (dry_run)
        deneme_ac();
}

void copies_flushed(bool ok)
{
    if (ok) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
    } else {
        // Each line, or the line that takes its place where the flush failed.
        size_t at = 0;
        for (const Held &h : held) {
            if (h.from != h.to) {
                std::string line = unwritten.substr(h.from, h.to - h.from);
                size_t why = line.find("%s");
                if (why != std::string::npos)
                    line.replace(why, 2, std::strerror(flush_error()));
                std::printf("%s\n", line.c_str());
            } else {
                std::fwrite(lines.data() + at, 1, h.end + 1 - at, stdout);
            }
            at = h.end + 1;
        }
    }
    // The lines go out together, as the flush decided them all at once.
    std::fflush(stdout);
    held.clear();
    lines.clear();
    unwritten.clear();
}

} // namespace host

// The diff comes in large pieces: each goes out in one write, after what
// stdio holds of the step lines.
void rapor_yaz(const char *text, int n)
{
    std::fflush(stdout);
    host::write_all(STDOUT_FILENO, text, (size_t)n);
}

void rapor_satiri(const char *metin)
{
    header();
    std::printf("%s\n", metin);
    std::fflush(stdout);
}

void rapor_kopya(const char *metin, const char *yazilamazsa)
{
    header();
    if (!held.empty() || host::copies_unflushed()) {
        lines += metin;
        size_t end = lines.size();
        lines += '\n';
        size_t from = unwritten.size();
        if (yazilamazsa)
            unwritten += yazilamazsa;
        held.push_back({end, from, unwritten.size()});
        return;
    }
    rapor_satiri(metin);
}

void rapor_red(const char *metin, const char *deger)
{
    std::fprintf(stderr, "%s%s\n", metin, deger);
}

const char *kaynak_nedeni()
{
    return host::empty_source_reason().c_str();
}

const char *yazma_nedeni()
{
    return std::strerror(host::flush_error());
}
