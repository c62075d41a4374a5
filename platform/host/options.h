// The host program's command line.
#ifndef LOMSAP_OPTIONS_H
#define LOMSAP_OPTIONS_H

#include "../platform.h"

#include <string>
#include <vector>

namespace host {

struct Options {
    enum Action { run, help, version, fail } action = run;
    std::string drive_c;       // absolute, existing directory (run, after check_drive)
    std::string image;         // drive C is this disk image file (run; empty: a directory)
    std::string partition_text;// --partition's value as given
    int partition = 0;         // its partition (--partition N; 0: the first FAT one)
    std::string screen_dump;   // file for the screen dump, empty: none
    std::string error;         // what is wrong (fail)

    // The core's options (platform_start), each given or not, with its value.
    const komut_anahtari *switches = nullptr;
    std::vector<bool> given;
    std::vector<std::string> value;
};

// Reads the options: "--drive-c DIR", "--partition N", "--screen-dump
// FILE", "--help" and "--version", and the core's switches (n of them),
// each by its name, with a value where it takes one. Both "--opt VALUE"
// and "--opt=VALUE" are taken. Fails on an unknown option, an argument that
// is none and an option without its value; gives help or version where
// asked (before any other rule).
Options parse_options(int argc, char **argv, const komut_anahtari *switches, int n);

// Checks drive C once the core took its options: "--drive-c" is required,
// and names an existing directory (made absolute) or a disk image file
// (o.image); "--partition" is a number from 1 to 4, for an image only.
// Sets o.action to fail, with o.error, where one of these is broken.
void check_drive(Options &o);

extern const char usage_text[];
extern const char version_text[];

} // namespace host

#endif
