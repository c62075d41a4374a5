// Program start and end on the host: the options, drive C taken, where keys
// come from, and the terminal taken and given back.
#include "drive.h"
#include "files.h"
#include "image.h"
#include "keys.h"
#include "screen.h"
#include "options.h"
#include "term.h"
#include "unattended.h"
#include "../platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::string screen_dump_file;

// One run per drive at a time: two runs' commit steps on the same files
// would interleave and could lose one. The lock is taken on drive C's
// directory and held until the program ends (the kernel drops it then,
// however it ends). False when another run holds it; a drive whose lock
// cannot be taken for another reason (a file system without locks) is run
// on unlocked, and the user is told so.
bool lock_drive(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;                 // fd stays open for the whole run
    int e = errno;
    close(fd);
    if (e == EWOULDBLOCK)
        return false;
    std::fprintf(stderr, "lomsap: drive C (%s) cannot be locked (%s): two runs of lomsap on it "
                 "at once are not kept apart\n", dir.c_str(), std::strerror(e));
    return true;
}

// Whether the directory of drive C holds, in any case of letters, a name
// that only a DOS disk's root holds: the start-up files (FreeDOS's and
// DR-DOS's names for them too), the system files of the DOS kinds, or the
// command interpreter. An empty directory, an unmounted mount point or a
// mount that failed holds none. True, too, where it cannot be read: then
// nothing is known to say.
bool looks_like_dos(const std::string &dir)
{
    static const char *const names[] = {
        "CONFIG.SYS", "AUTOEXEC.BAT", "FDCONFIG.SYS", "FDAUTO.BAT", "DCONFIG.SYS",
        "IO.SYS", "MSDOS.SYS", "IBMBIO.COM", "IBMDOS.COM", "DRBIOS.SYS", "DRBDOS.SYS",
        "KERNEL.SYS", "COMMAND.COM"};
    DIR *d = opendir(dir.c_str());
    if (!d)
        return true;
    bool found = false;
    errno = 0;
    while (!found) {
        struct dirent *e = readdir(d);
        if (!e)
            break;
        for (const char *n : names)
            found = found || strcasecmp(e->d_name, n) == 0;
    }
    bool read_whole = errno == 0;
    closedir(d);
    return found || !read_whole;
}

// Said once drive C is known; a screen run says it when the terminal is
// given back, where it stays in sight.
bool not_dos;

void tell_not_dos(const char *holds)
{
    if (not_dos)
        std::fprintf(stderr, "lomsap: warning: drive C (%s) %s no CONFIG.SYS, AUTOEXEC.BAT or DOS "
                     "system file: is it a DOS disk, and is it mounted?\n", host::drive_c_shown.c_str(), holds);
}
}

namespace host {
[[noreturn]] void input_ended()
{
    disk_flush();
    if (!screen_dump_file.empty()) {
        std::string dump = screen_dump();
        FILE *f = std::fopen(screen_dump_file.c_str(), "wb");
        bool ok = f && std::fwrite(dump.data(), 1, dump.size(), f) == dump.size();
        if (f && std::fclose(f) != 0)
            ok = false;
        if (!ok)
            std::fprintf(stderr, "lomsap: cannot write the screen dump to %s: %s\n",
                         screen_dump_file.c_str(), std::strerror(errno));
    }
    tell_empty_source();
    std::fputs("key input ended\n", stderr);
    if (image_mode())
        image_close(false, "the key input ended before Esc");
    std::exit(3);
}
} // namespace host

namespace {
// --help and --version: a text that did not reach standard output (a full
// disk, a closed pipe, no standard output at all) is a failure, status 1.
[[noreturn]] void print_or_fail(const char *text, const char *what)
{
    if (std::fputs(text, stdout) != EOF && std::fflush(stdout) == 0 && !std::ferror(stdout))
        std::exit(0);
    std::fprintf(stderr, "lomsap: cannot write %s to standard output: %s\n", what, std::strerror(errno));
    std::exit(1);
}
} // namespace

namespace {
host::Options options;

[[noreturn]] void refuse_line(const std::string &why)
{
    std::fprintf(stderr, "lomsap: %s\nTry 'lomsap --help'\n", why.c_str());
    std::exit(2);
}
} // namespace

void platform_start(int argc, char **argv, const komut_anahtari *switches, int n,
                    const char **given)
{
    options = host::parse_options(argc, argv, switches, n);
    host::Options &o = options;
    switch (o.action) {
    case host::Options::help:
        print_or_fail(host::usage_text, "the help");
    case host::Options::version:
        print_or_fail(host::version_text, "the version");
    case host::Options::fail:
        refuse_line(o.error);
    case host::Options::run:
        break;
    }
    for (int k = 0; k < n; k++)
        given[k] = o.given[(size_t)k] ? o.value[(size_t)k].c_str() : nullptr;
}

void komut_hatali(const char *neden)
{
    refuse_line(neden);
}

void platform_run(int unattended, int dry_run)
{
    host::Options &o = options;
    host::check_drive(o);
    if (o.action == host::Options::fail)
        refuse_line(o.error);
    // A disk image is copied to a private directory that is drive C for
    // the run (image.cpp); the image itself is locked there.
    // o.drive_c stays the image's name, for what the program says of it.
    host::set_drive_c(o.image.empty() ? o.drive_c : host::image_open(o.image, o.partition, dry_run));
    screen_dump_file = o.screen_dump;
    if (o.image.empty() && !lock_drive(o.drive_c)) {
        std::fprintf(stderr, "lomsap: drive C (%s) is in use by another run of lomsap\n", o.drive_c.c_str());
        std::exit(4);
    }
    // A write past a file size limit, or to a closed pipe, fails with an
    // error instead of ending the program, so the commit step keeps the old
    // file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // What the program calls drive C in what it says: the directory, or
    // the image file (not its private copy).
    host::drive_c_shown = o.drive_c;
    not_dos = !looks_like_dos(host::drive_c.string());
    if (unattended) {
        tell_not_dos("holds");
        host::unattended_start(dry_run);
        return;
    }
    // Keys typed at a terminal, or a key script on a file or pipe; in the
    // second case nothing is drawn anywhere.
    if (isatty(0)) {
        host::key_source = host::KeySource::terminal;
        host::term_start();
    } else {
        tell_not_dos("holds");
        host::key_source = host::KeySource::file;
    }
}

int platform_stop(int whole_run)
{
    disk_flush();
    if (host::image_mode()) {
        if (host::key_source == host::KeySource::terminal) {
            host::term_stop();
            tell_not_dos("held");
        }
        host::tell_empty_source();
        // An image takes the run's changes only when every step did its
        // work; a run without the screen that failed leaves it as it was.
        bool whole = host::key_source != host::KeySource::script || whole_run;
        return host::image_close(whole);
    }
    if (host::key_source == host::KeySource::terminal) {
        host::term_stop();
        tell_not_dos("held");
    }
    host::tell_empty_source();
    return 0;
}
