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

    // A run without the screen: --install, the names, --dry-run.
    bool install = false, dry_run = false;
    bool has_name = false, has_group = false, has_folder = false;
    std::string name, group, folder;
    bool unattended() const { return install || has_name || has_group; }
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
