// The host program's command line.
#ifndef LOMSAP_OPTIONS_H
#define LOMSAP_OPTIONS_H

#include "../platform.h"

#include <string>

namespace host {

struct Options {
    enum Action { run, help, version, fail } action = run;
    std::string drive_c;       // absolute, existing directory (run)
    std::string image;         // drive C is this disk image file (run; empty: a directory)
    int partition = 0;         // its partition (--partition N; 0: the first FAT one)
    std::string screen_dump;   // file for the screen dump, empty: none
    std::string error;         // what is wrong (fail)

    // A run without the screen: --install, --dry-run, and each setting's
    // option (ayarlar) with its value.
    bool install = false, dry_run = false;
    bool given[AYAR_SAYISI] = {};
    std::string value[AYAR_SAYISI];
    bool unattended() const
    {
        bool any = install;
        for (bool g : given)
            any |= g;
        return any;
    }
};

// Reads the options. "--drive-c DIR" is required and DIR must be an existing
// directory; "--screen-dump FILE", "--help" and "--version" are the others.
// Both "--opt VALUE" and "--opt=VALUE" are taken. "--install",
// "--computer-name NAME", "--workgroup NAME", "--network-folder PATH" and
// "--dry-run" ask for a run without the screen; the folder needs --install,
// and --dry-run needs --install or a name.
Options parse_options(int argc, char **argv);

extern const char usage_text[];
extern const char version_text[];

} // namespace host

#endif
