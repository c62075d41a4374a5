// Runs without the screen on the host: the request from the options, the
// report of each step on standard output, and the start of a dry run
// (../deneme.cpp), which prints the same steps and then its diff.
#include "unattended.h"
#include "drive.h"
#include "fold.h"
#include "keys.h"
#include "../backend.h"
#include "../deneme.h"
#include "../platform.h"

#include <cstdio>
#include <cstring>
#include <string>

using host::upper;

namespace {

bool requested;
Istek request;
std::string value[AYAR_SAYISI];
bool dry;
bool header_shown;

// A dry run's output begins with what it is, once the values were taken.
void header()
{
    if (dry && !header_shown)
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

} // namespace host

const Istek *istek()
{
    return requested ? &request : nullptr;
}

void rapor_yaz(const char *text, int n)
{
    std::fwrite(text, 1, (size_t)n, stdout);
}

void rapor(int adim, int sonuc, const char *yol)
{
    if (adim != ADIM_DEGER)
        header();
    // A step whose space a dry run found scarce may not find it when it
    // runs: another program may take some meanwhile.
    const char *room = deneme_sikisik() ? " (if the disk still has room)" : "";
    std::string p = upper(yol);
    switch (adim) {
    case ADIM_KAYNAK:
        if (sonuc == KAYNAK_YARIM)
            std::printf("%s: could not be read to its end: a file not named above was not copied\n", yol);
        else
            std::printf("%s: no file to copy (%s)\n", yol, host::empty_source_reason().c_str());
        break;
    case ADIM_DIZIN:
        std::printf("%s: could not be made: no file copied into it\n", yol);
        break;
    case ADIM_KOPYA: {
        static const char *const what[] = {
            "copied from net\\ (new)", "copied from net\\ (replaced)",
            "unchanged (the same as in net\\)", "could not be copied from net\\",
            "not copied: its name holds %, which a DOS command line cannot carry",
            "not copied: DOS takes its name for a device",
            "could not be copied from net\\: the disk is full"};
        std::printf("C:\\NET\\%s: %s%s\n", p.c_str(), what[sonuc], room);
        break;
    }
    case ADIM_DOSYA: {
        static const char *const what[] = {
            "changed", "unchanged", "written (new)",
            "kept as it was: it could not be read to its end",
            "kept as it was: the new content could not be written",
            "kept as it was: it could not be replaced (read-only?)",
            "not written: there is no such file"};
        std::printf("%s: %s%s\n", p.c_str(), what[sonuc], room);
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
