// Runs without the screen on the host: the request from the options, the
// report of each step on standard output, and the start of a dry run
// (../deneme.cpp), which prints the same steps and then its diff.
#include "unattended.h"
#include "drive.h"
#include "files.h"
#include "fold.h"
#include "keys.h"
#include "../backend.h"
#include "../deneme.h"
#include "../platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

using host::upper;

namespace {

bool requested;
Istek request;
std::string value[AYAR_SAYISI];
bool dry;
bool header_shown;

// The step lines of copies that wait for their flush: the result and the
// line's beginning (the file's name) and end.
struct Held {
    int sonuc;
    std::string name, end;
};
std::vector<Held> held;

// The output begins, once the values were taken, with the directory that
// is drive C (a log of many PCs' runs tells which one each is), and a dry
// run's then with what it is.
void header()
{
    if (header_shown)
        return;
    std::printf("drive C: %s\n", host::drive_c_shown.c_str());
    if (dry)
        std::puts("Dry run: nothing is changed. The install would do this:");
    header_shown = true;
}

} // namespace

namespace host {

void unattended_start(const Options &o)
{
    requested = true;
    request.kur = o.install;
    request.deneme = o.dry_run;
    for (int k = 0; k < AYAR_SAYISI; k++) {
        value[k] = o.value[k];
        request.deger[k] = o.given[k] ? value[k].c_str() : nullptr;
    }
    key_source = KeySource::script;    // the core reads no key
    dry = o.dry_run;
    if (dry)
        deneme_ac();
}

void copies_flushed(bool ok)
{
    for (const Held &h : held) {
        if (ok || (h.sonuc != KOPYA_YENI && h.sonuc != KOPYA_DEGISTI))
            std::printf("%s%s\n", h.name.c_str(), h.end.c_str());
        else if (h.sonuc == KOPYA_DEGISTI)
            // A replacement waits for the flush: the old file stayed.
            std::printf("%skept as it was: its copy from net\\ could not be written out to the disk (%s)\n",
                        h.name.c_str(), std::strerror(flush_error()));
        else
            std::printf("%scopied from net\\ (%s), but it could not be written out to the disk (%s)\n",
                        h.name.c_str(), h.sonuc == KOPYA_YENI ? "new" : "replaced",
                        std::strerror(flush_error()));
    }
    // The lines go out together, as the flush decided them all at once.
    std::fflush(stdout);
    held.clear();
}

} // namespace host

const Istek *istek()
{
    return requested ? &request : nullptr;
}

// The diff comes in large pieces: each goes out in one write, after what
// stdio holds of the step lines.
void rapor_yaz(const char *text, int n)
{
    std::fflush(stdout);
    host::write_all(STDOUT_FILENO, text, (size_t)n);
}

void rapor(int adim, int sonuc, const char *yol)
{
    if (adim != ADIM_DEGER)
        header();
    // A step that a dry run found done but with scarce space, or with
    // space it cannot know, may not find it when it runs: another program
    // may take some meanwhile. A step that fails does so whatever the room.
    bool scarce = deneme_sikisik() != 0;
    const char *room = scarce && sonuc < KOPYA_HATA ? " (if the disk still has room)" : "";
    std::string p = upper(yol);
    switch (adim) {
    case ADIM_KAYNAK:
        if (sonuc == KAYNAK_YARIM)
            std::printf("%s: could not be read to its end: a file not named above was not copied\n", yol);
        else
            std::printf("%s: no file to copy (%s)%s\n", yol, host::empty_source_reason().c_str(),
                        sonuc == KAYNAK_BOS ? ": C:\\NET was made, and stays empty" : "");
        break;
    case ADIM_DIZIN:
        std::printf(sonuc == DIZIN_BOZUK
                        ? "%s: damaged (its first entries are not . and ..): no file copied "
                          "into it and no start-up file changed; mend the disk with fsck.fat "
                          "(CHKDSK on DOS) first\n"
                        : "%s: could not be made: no file copied into it\n", yol);
        break;
    case ADIM_KOPYA: {
        static const char *const what[] = {
            "copied from net\\ (new)", "copied from net\\ (replaced)",
            "unchanged (the same as in net\\)", "could not be copied from net\\",
            "not copied: its name holds %, which a DOS command line cannot carry",
            "not copied: DOS takes its name for a device",
            "could not be copied from net\\: the disk is full"};
        std::string name = "C:\\NET\\" + p + ": ";
        std::string end = std::string(what[sonuc]) + room;
        if (!held.empty() || host::copies_unflushed()) {
            held.push_back({sonuc, name, end});
            return;
        }
        std::printf("%s%s\n", name.c_str(), end.c_str());
        break;
    }
    case ADIM_DOSYA: {
        static const char *const what[] = {
            "changed", "unchanged", "written (new)",
            "it could not be read to its end",
            "the new content could not be written",
            "it could not be replaced (read-only?)",
            "there is no such file",
            "the disk is full",
            "the files copied into C:\\NET could not be written out to the disk (%s)",
            "new content in place, but it could not be written out to the disk (%s): a power cut may undo it"};
        std::string line = what[sonuc];
        size_t why = line.find("%s");
        if (why != std::string::npos)
            line.replace(why, 2, std::strerror(host::flush_error()));
        // A file that could not be written and is not there was not kept;
        // one whose new content is in place says so itself.
        const char *head = sonuc < DOSYA_OKUNAMADI || sonuc == DOSYA_DISKTE_DEGIL ? ""
                         : sonuc == DOSYA_YOK || !file_exists(yol)
                             ? "not written: " : "kept as it was: ";
        std::printf("%s: %s%s%s\n", p.c_str(), head, line.c_str(), room);
        break;
    }
    case ADIM_DEGER: {
        const Ayar &a = ayarlar[sonuc / 4];
        if (sonuc % 4 == DEGER_UZUN)
            std::fprintf(stderr, "lomsap: %s: at most %d characters: %s\n", a.komut, a.uzunluk, yol);
        else    // a path takes ":" and "\" besides what a name takes
            std::fprintf(stderr, "lomsap: %s: only %s: %s\n", a.komut,
                         std::strchr(a.legal, '\\') ? "A-Z, a-z, 0-9, blank, : and \\"
                                                     : "A-Z, a-z, 0-9 and blank",
                         yol);
        break;
    }
    }
    std::fflush(stdout);
}
