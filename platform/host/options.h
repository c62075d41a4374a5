// The host program's command line.
#ifndef LOMSAP_OPTIONS_H
#define LOMSAP_OPTIONS_H

#include <string>

namespace host {

struct Options {
    enum Action { run, help, version, fail } action = run;
    std::string drive_c;       // absolute, existing directory (run)
    std::string screen_dump;   // file for the screen dump, empty: none
    std::string error;         // what is wrong (fail)
};

// Reads the options. "--drive-c DIR" is required and DIR must be an existing
// directory; "--screen-dump FILE", "--help" and "--version" are the others.
// Both "--opt VALUE" and "--opt=VALUE" are taken.
Options parse_options(int argc, char **argv);

extern const char usage_text[];
extern const char version_text[];

} // namespace host

#endif
