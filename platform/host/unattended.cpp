// Runs without the screen on the host: the request from the options, the
// report of each step on standard output, and the dry run.
//
// A dry run runs the very same install on a scratch copy of what the
// install can touch on drive C (the files of the root, and C:\NET whole),
// so its report is what the real run would report, and then shows each
// start-up file and the settings file of the copy against the real one as
// a unified diff. The real drive is only read.
#include "unattended.h"
#include "drive.h"
#include "fold.h"
#include "keys.h"
#include "../platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using host::upper;

namespace {

bool requested;
Istek request;
std::string value[AYAR_SAYISI];
bool dry;
fs::path real_c, scratch;
bool header_shown;

// A dry run's output begins with what it is, once the values were taken.
void header()
{
    if (dry && !header_shown)
        std::puts("Dry run: nothing is changed. The install would do this:");
    header_shown = true;
}

// A copy of the root of drive C as far as the install can see it: every
// file of the root, every directory of the root (empty, so that a search
// finds the same names), and NET with all it holds. Permissions go with
// them, so a read-only file or a write-protected directory stays so. A link
// to anything but a directory stays a link, so that the install sees in the
// copy what it sees on the drive (one that leads out of the drive is no
// file there either); the copy never follows a link into a directory (a
// loop would never end): that directory stays empty.
bool copy_tree(const fs::path &from, const fs::path &to, bool whole)
{
    std::error_code ec;
    fs::create_directory(to, ec);
    if (ec)
        return false;
    for (const fs::directory_entry &e : fs::directory_iterator(from, ec)) {
        fs::file_status st = e.status(ec);
        fs::path target = to / e.path().filename();
        if (e.is_symlink(ec) && !fs::is_directory(st)) {
            fs::copy_symlink(e.path(), target, ec);
            if (ec)
                return false;
        } else if (fs::is_regular_file(st)) {
            if (!fs::copy_file(e.path(), target, ec))
                return false;
        } else if (fs::is_directory(st)) {
            bool into = (whole || upper(e.path().filename().string()) == "NET") &&
                        !e.is_symlink(ec);
            if (into ? !copy_tree(e.path(), target, true) : !fs::create_directory(target, ec))
                return false;
        }
    }
    if (ec)
        return false;
    fs::permissions(to, fs::status(from, ec).permissions(), ec);
    return !ec;
}

// Makes every directory of the scratch copy writable again so it can be
// removed.
void remove_scratch()
{
    if (scratch.empty())
        return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(scratch, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(scratch, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(scratch, ec);
    scratch.clear();
}

struct File {
    bool exists = false;
    std::vector<std::string> lines;   // each with its line feed, if it has one
};

// A file of a drive by its DOS path ("C:\\NET\\SYSTEM.INI"), found and
// opened by the drive layer as the install finds and opens it: a link that
// leads out of the drive is no file here either.
File read_dos_file(const fs::path &drive, const std::string &dos_path)
{
    File f;
    host::set_drive_c(drive);
    host::Where w = host::locate(dos_path);
    if (!w.node || host::kind_of(w.dir, *w.node) != host::K_FILE)
        return f;
    int fd = host::open_in(w.dir, w.name, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return f;
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buf, (size_t)n);
    }
    close(fd);
    f.exists = true;
    for (size_t i = 0; i < text.size();) {
        size_t j = text.find('\n', i);
        j = j == std::string::npos ? text.size() : j + 1;
        f.lines.push_back(text.substr(i, j - i));
        i = j;
    }
    return f;
}

void put_line(char mark, const std::string &line)
{
    std::fputc(mark, stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (line.empty() || line.back() != '\n')
        std::fputs("\n\\ No newline at end of file\n", stdout);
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
    if (!dry)
        return;
    real_c = drive_c;
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string templ = dir + "/lomsap-dry-run-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        std::perror(("lomsap: cannot make a scratch directory for the dry run in " + dir).c_str());
        std::exit(1);
    }
    scratch = buf.data();
    if (!copy_tree(real_c, scratch / "c", false)) {
        std::fprintf(stderr, "lomsap: cannot copy drive C (%s) to %s for the dry run\n",
                     real_c.string().c_str(), (scratch / "c").string().c_str());
        remove_scratch();
        std::exit(1);
    }
    set_drive_c(scratch / "c");
}

void unattended_stop()
{
    remove_scratch();
}

} // namespace host

const Istek *istek()
{
    return requested ? &request : nullptr;
}

void rapor(int adim, int sonuc, const char *yol)
{
    if (adim != ADIM_DEGER)
        header();
    std::string p = upper(yol);
    switch (adim) {
    case ADIM_KAYNAK:
        std::printf("%s: no file to copy (%s)\n", yol, host::empty_source_reason().c_str());
        break;
    case ADIM_DIZIN:
        std::printf("%s: could not be made: no file copied into it\n", yol);
        break;
    case ADIM_KOPYA: {
        static const char *const what[] = {
            "copied from net\\ (new)", "copied from net\\ (replaced)",
            "unchanged (the same as in net\\)", "could not be copied from net\\",
            "not copied: its name holds %, which a DOS command line cannot carry"};
        std::printf("C:\\NET\\%s: %s\n", p.c_str(), what[sonuc]);
        break;
    }
    case ADIM_DOSYA: {
        static const char *const what[] = {
            "changed", "unchanged", "written (new)",
            "kept as it was: it could not be read to its end",
            "kept as it was: the new content could not be written",
            "kept as it was: it could not be replaced (read-only?)",
            "not written: there is no such file"};
        std::printf("%s: %s\n", p.c_str(), what[sonuc]);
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

// A unified diff of each file the install writes, real drive against the
// scratch copy, with three lines of context. The lines are matched by the
// longest common subsequence of the part between the common head and tail
// (a start-up file is small); a part too large for that is shown replaced
// whole, which is still a correct diff.
void deneme_goster()
{
    static const char *const files[] = {"C:\\CONFIG.SYS", "C:\\AUTOEXEC.BAT",
                                        "C:\\NET\\SYSTEM.INI", "C:\\TCP.BAT"};
    header();
    for (const char *dos : files) {
        File a = read_dos_file(real_c, dos), b = read_dos_file(scratch / "c", dos);
        host::set_drive_c(scratch / "c");
        if (a.exists == b.exists && a.lines == b.lines)
            continue;
        std::printf("--- %s\n+++ %s\n", a.exists ? dos : "/dev/null", b.exists ? dos : "/dev/null");
        const std::vector<std::string> &x = a.lines, &y = b.lines;
        size_t head = 0;
        while (head < x.size() && head < y.size() && x[head] == y[head])
            head++;
        size_t tail = 0;
        while (tail < x.size() - head && tail < y.size() - head &&
               x[x.size() - 1 - tail] == y[y.size() - 1 - tail])
            tail++;
        size_t n = x.size() - head - tail, m = y.size() - head - tail;
        // ops: ' ' both, '-' only x, '+' only y, over the whole files.
        std::string ops(head, ' ');
        if (n * m <= 4000000) {
            std::vector<std::vector<unsigned>> l(n + 1, std::vector<unsigned>(m + 1, 0));
            for (size_t i = n; i-- > 0;)
                for (size_t j = m; j-- > 0;)
                    l[i][j] = x[head + i] == y[head + j] ? l[i + 1][j + 1] + 1
                                                         : std::max(l[i + 1][j], l[i][j + 1]);
            size_t i = 0, j = 0;
            while (i < n || j < m) {
                if (i < n && j < m && x[head + i] == y[head + j]) {
                    ops += ' ';
                    i++, j++;
                } else if (i < n && (j == m || l[i + 1][j] >= l[i][j + 1])) {
                    ops += '-';
                    i++;
                } else {
                    ops += '+';
                    j++;
                }
            }
        } else {
            ops += std::string(n, '-') + std::string(m, '+');
        }
        ops += std::string(tail, ' ');
        // Hunks: runs of changes with up to 3 lines of context around them,
        // merged when their context meets.
        const size_t CONTEXT = 3;
        size_t k = 0;
        while (k < ops.size()) {
            while (k < ops.size() && ops[k] == ' ')
                k++;
            if (k == ops.size())
                break;
            size_t start = k >= CONTEXT ? k - CONTEXT : 0;
            size_t end = k;
            for (;;) {
                while (end < ops.size() && ops[end] != ' ')
                    end++;
                size_t same = end;
                while (same < ops.size() && ops[same] == ' ')
                    same++;
                if (same < ops.size() && same - end <= 2 * CONTEXT) {
                    end = same;
                    continue;
                }
                end = std::min(ops.size(), end + CONTEXT);
                break;
            }
            size_t xi = 0, yi = 0;
            for (size_t q = 0; q < start; q++) {
                xi += ops[q] != '+';
                yi += ops[q] != '-';
            }
            size_t xn = 0, yn = 0;
            for (size_t q = start; q < end; q++) {
                xn += ops[q] != '+';
                yn += ops[q] != '-';
            }
            std::printf("@@ -%zu,%zu +%zu,%zu @@\n", xn ? xi + 1 : xi, xn, yn ? yi + 1 : yi, yn);
            for (size_t q = start; q < end; q++) {
                if (ops[q] == '+')
                    put_line('+', y[yi++]);
                else if (ops[q] == '-')
                    put_line('-', x[xi++]);
                else {
                    put_line(' ', x[xi++]);
                    yi++;
                }
            }
            k = end;
        }
    }
    std::fflush(stdout);
}
