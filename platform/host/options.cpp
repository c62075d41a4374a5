// The host program's command line: drive C's directory, the screen dump's
// file, help and version, and the core's options beside them, read in the
// GNU style.
#include "options.h"
#include "image.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace host {

// The runs without the screen, and how to set up a room of PCs with them.
#define UNATTENDED_USAGE \
    "\n" \
    "Without the screen:\n" \
    "  lomsap --drive-c DIR --install [--computer-name NAME] [--workgroup NAME]\n" \
    "         [--network-folder PATH] [--dry-run]\n" \
    "  lomsap --drive-c DIR [--computer-name NAME] [--workgroup NAME] [--dry-run]\n" \
    "\n" \
    "  --install              install from net/ as Enter on KUR does, after\n" \
    "                         reading the installed client's settings\n" \
    "  --computer-name NAME   computer name (at most 15 of A-Z a-z 0-9 and blank)\n" \
    "  --workgroup NAME       workgroup (the same rule); without --install the\n" \
    "                         names go into the installed client's settings file\n" \
    "  --network-folder PATH  folder TCP.BAT connects as G: (at most 79 of\n" \
    "                         A-Z a-z 0-9, blank, : and \\); needs --install\n" \
    "  --dry-run              change nothing; print the steps, a unified diff of\n" \
    "                         CONFIG.SYS, AUTOEXEC.BAT, C:\\NET\\SYSTEM.INI and\n" \
    "                         TCP.BAT, and the files that would be copied\n" \
    "\n" \
    "  One line per step goes to standard output, after one that names drive C.\n" \
    "  Exit status: 0 every step did its work, 1 a step could not (a file kept\n" \
    "  as it was or not written, a failed copy, no net/), 2 a usage error or a\n" \
    "  value the dialog would not take (nothing is changed), 4 drive C is in use.\n" \
    "\n" \
    "Setting up many PCs (one computer name each, from the directory of net/):\n" \
    "  cd /srv/setup\n" \
    "  for d in /mnt/pc01 /mnt/pc02 /mnt/pc03; do\n" \
    "      name=$(basename \"$d\" | tr a-z A-Z)\n" \
    "      lomsap --drive-c \"$d\" --install --computer-name \"$name\" \\\n" \
    "          --workgroup MUHASEBE --network-folder '\\\\SUNUCU\\ORTAK' ||\n" \
    "          echo \"$d: status $?\" >&2\n" \
    "  done\n" \
    "  On DOS, a batch KUR.BAT on the setup floppy installs with the name given\n" \
    "  to it (KUR PC07); its line: LOMSAP /KUR /AD:%1 /GRUP:MUHASEBE\n" \
    "  /KLASOR:\\\\SUNUCU\\ORTAK (LOMSAP /? shows the switches).\n"

const char usage_text[] =
    "usage: lomsap --drive-c DIR|IMAGE [--partition N] [--screen-dump FILE]\n"
    "       lomsap --help | --version\n"
    "\n"
    "Runs the network setup on a host directory that stands for drive C.\n"
    "The current directory is the DOS current directory; the client's files\n"
    "are copied from its net subdirectory.\n"
    "\n"
    "  --drive-c DIR       the directory that is drive C (required)\n"
    "  --drive-c IMAGE     or a disk image file that is drive C: a floppy or a\n"
    "                      hard disk with a partition table (the first FAT\n"
    "                      partition), read and written with mtools; it is\n"
    "                      changed as one unit when lomsap ends (Esc, or the\n"
    "                      end of a run without the screen whose steps all did\n"
    "                      their work), else it stays as it was\n"
    "  --partition N       the image's partition N (1-4), not the first FAT one\n"
    "  --screen-dump FILE  when keys come from a file or pipe and run out,\n"
    "                      write the screen to FILE before ending (status 3)\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 after Esc, 1 when the terminal cannot be used (or this\n"
    "text cannot be written), 2 for a usage error, 3 when key input from a\n"
    "file ran out, 4 when drive C is in use by another run of lomsap (nothing\n"
    "is changed then).\n"
    // The keys and the screens' words. The screens are in Turkish and name
    // only Enter and Esc, so this is where a user finds the rest.
    "\n"
    "Keys:\n"
    "  Tab         switch between the install pane and the names pane\n"
    "  Enter       on KUR: install the client into C:\\NET and edit the\n"
    "              start-up files; on a line of the names pane: edit it;\n"
    "              in an entry: keep what was typed\n"
    "  Up, Down    choose a line of the names pane\n"
    "  F8          enter the directory of the setup files (it is kept only:\n"
    "              the install always copies from net in the current directory)\n"
    "  F9          opens nothing; the main screen is drawn again\n"
    "  Esc         leave lomsap; in an entry: leave the value as it was\n"
    "  Backspace   in an entry: take back the last character\n"
    "  Ctrl-C      end lomsap at once\n"
    "A name ends by itself at its 15th character, a path at its 79th.\n"
    "\n"
    "Words on the screens:\n"
    "  KUR                 install\n"
    "  ENTER:DEVAM         Enter: continue\n"
    "  ESC:\xc3\x87IKIS           Esc: leave\n"
    "  Net Kurulu degil    no client installed\n"
    "  Ethernet Karti      network card\n"
    "  Bilgisayar Adi      computer name\n"
    "  Calisma Grubu Adi   workgroup name\n"
    "  Baglanti Yolu, YOL  network folder, path; C:\\TCP.BAT connects the\n"
    "                      folder as G:, and a changed folder reaches it\n"
    "                      with the next install\n"
    UNATTENDED_USAGE;

const char version_text[] = "lomsap " LOMSAP_VERSION "\n";

// "--name VALUE" or "--name=VALUE" at argv[i]: true when argv[i] is this
// option; value is then set (or missing is set when no value follows).
static bool take_value(int argc, char **argv, int &i, const char *name,
                       std::string &value, bool &missing)
{
    const char *a = argv[i];
    size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0)
        return false;
    if (a[n] == '=') {
        value = a + n + 1;
        missing = value.empty();
        return true;
    }
    if (a[n] != 0)
        return false;
    if (i + 1 >= argc) {
        missing = true;
        return true;
    }
    value = argv[++i];
    missing = value.empty();
    return true;
}

// One of the core's options at argv[i] (take_value's rules for one that
// takes a value): true when it is one.
static bool take_core(int argc, char **argv, int &i, Options &o, bool &missing)
{
    for (size_t k = 0; k < o.value.size(); k++) {
        const komut_anahtari &s = o.switches[k];
        if (s.degerli ? take_value(argc, argv, i, s.ad, o.value[k], missing)
                      : std::strcmp(argv[i], s.ad) == 0)
            return o.given[k] = true;
    }
    return false;
}

Options parse_options(int argc, char **argv, const komut_anahtari *switches, int n)
{
    Options o;
    o.switches = switches;
    o.value.assign((size_t)n, std::string());
    o.given.assign((size_t)n, false);
    bool want_help = false, want_version = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool missing = false;
        if (a == "--help" || a == "-h") {
            want_help = true;
        } else if (a == "--version") {
            want_version = true;
        } else if (take_value(argc, argv, i, "--drive-c", o.drive_c, missing) ||
                   take_value(argc, argv, i, "--screen-dump", o.screen_dump, missing) ||
                   take_value(argc, argv, i, "--partition", o.partition_text, missing) ||
                   take_core(argc, argv, i, o, missing)) {
            if (missing) {
                o.action = Options::fail;
                o.error = "option " + a.substr(0, a.find('=')) + " needs a value";
                return o;
            }
        } else {
            o.action = Options::fail;
            o.error = (a.size() > 1 && a[0] == '-' ? "unknown option: " : "unexpected argument: ") + a;
            return o;
        }
    }
    if (want_help)
        o.action = Options::help;
    else if (want_version)
        o.action = Options::version;
    return o;
}

void check_drive(Options &o)
{
    if (o.drive_c.empty()) {
        o.action = Options::fail;
        o.error = "--drive-c DIR is required: lomsap works only on a directory named for drive C";
        return;
    }
    if (!o.partition_text.empty()) {
        char *end = nullptr;
        long n = std::strtol(o.partition_text.c_str(), &end, 10);
        if (*end || n < 1 || n > 4) {
            o.action = Options::fail;
            o.error = "--partition N: a number from 1 to 4: " + o.partition_text;
            return;
        }
        o.partition = (int)n;
    }
    // A file is a disk image (image.cpp opens it, and gives the directory).
    if (is_image_path(o.drive_c)) {
        o.image = o.drive_c;
        return;
    }
    if (o.partition) {
        o.action = Options::fail;
        o.error = "--partition needs a disk image as drive C: " + o.drive_c + " is a directory";
        return;
    }
    std::error_code ec;
    fs::path dir = fs::canonical(o.drive_c, ec);
    if (ec) {
        o.action = Options::fail;
        if (ec == std::errc::no_such_file_or_directory)
            o.error = "drive C directory not found: " + o.drive_c;
        else if (ec == std::errc::not_a_directory)
            o.error = "drive C is not a directory: " + o.drive_c;
        else
            o.error = "drive C directory " + o.drive_c + ": " + ec.message();
        return;
    }
    if (!fs::is_directory(dir, ec)) {
        o.action = Options::fail;
        // A status that cannot be had says nothing of what the entry is.
        o.error = ec ? "drive C directory " + o.drive_c + ": " + ec.message()
                     : "drive C is not a directory: " + o.drive_c;
        return;
    }
    o.drive_c = dir.string();
}

} // namespace host
