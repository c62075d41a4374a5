// The fixture of the tests that run the core in this process: a temporary
// drive C and start directory of their own, the setup state at its built-in
// defaults before and after each test, and a model of the 80 x 25 screen to
// compare against cell by cell.
#ifndef LOMSAP_TEST_FIXTURE_H
#define LOMSAP_TEST_FIXTURE_H

#include "files.h"

#include "state/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/platform.h"
#include "support/headless.h"
#include "platform/host/drive.h"
#include "support/faults.h"
#include "platform/host/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fixture {

namespace fs = std::filesystem;
using files::slurp;
using files::spit;

// The setup state's built-in defaults, as the program starts with them, and
// the install's flag of names that could not be read.
inline void reset_state()
{
    durum_sifirla();
    adlar_okunamadi = 0;
}

// The program reads each directory once for an action (a key and what it
// does) and keeps its listing in step with its own changes; a test that
// calls the core with no key between and changes the drive behind its back
// ends the action, so that the next call reads them again.
inline void changed()
{
    host::forget_listings();
}

using files::demo_dir;
using files::show;

// C: is DIR/c, empty; the program starts in DIR/start, empty too (no net\
// until a test puts the client's files there). Both go afterwards.
struct Drive : ::testing::Test {
    fs::path dir, c, start, cwd;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "lomsap-test-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir = tmpl;
        c = dir / "c";
        start = dir / "start";
        fs::create_directories(c);
        fs::create_directories(start);
        cwd = fs::current_path();
        fs::current_path(start);
        headless::drive_c(c.string());
        fresh();
    }

    void TearDown() override
    {
        fs::current_path(cwd);
        reset_state();
        headless::reset();
        headless::drive_c("");
        files::remove_tree(dir);
    }

    // The demo drive: its C:\ as drive C and our client template in the
    // start directory's net\, in place of whatever stood there.
    void demo_drive()
    {
        fs::remove_all(c);
        fs::remove_all(start / "net");
        files::demo_pc(dir);
    }

    // A fresh start: a blank cell store, no keys, the state's defaults and
    // the console in the colours the program starts in, light grey on
    // black, at the top left.
    static void fresh()
    {
        headless::reset();
        reset_state();
        con_textcolor(7);
        con_textbackground(0);
        con_gotoxy(1, 1);
    }

    // Runs the program's body on a key script. True when it ended (Esc in a
    // pane), false when it polled past the end of the script.
    static bool run_keys(const std::string &keys)
    {
        headless::keys(keys);
        try {
            calis();
        } catch (const headless::KeysExhausted &) {
            return false;
        }
        return true;
    }

    // A file of drive C by its host path below C (e.g. "NET/SYSTEM.INI").
    std::optional<std::string> onc(const std::string &rel) const
    {
        fs::path p = c / rel;
        std::error_code ec;
        if (!fs::is_regular_file(p, ec))
            return std::nullopt;
        return slurp(p);
    }
    // A file written behind the program's back, its listings read again.
    static void put(const fs::path &p, const std::string &bytes)
    {
        spit(p, bytes);
        changed();
    }
    void putc(const std::string &rel, const std::string &bytes) const { put(c / rel, bytes); }
    void putnet(const std::string &name, const std::string &bytes) const
    {
        put(start / "net" / name, bytes);
    }
};

// ---- The screen model ----

struct Cell {
    unsigned char c, a;
};

// What the screen should hold.
struct Screen {
    Cell h[25][80];

    explicit Screen(unsigned char blank_attr)
    {
        for (auto &r : h)
            for (auto &x : r)
                x = {' ', blank_attr};
    }
    void text(int x, int y, const std::string &s, unsigned char a)
    {
        for (size_t i = 0; i < s.size(); i++)
            h[y - 1][x - 1 + i] = {(unsigned char)s[i], a};
    }
    void cell(int x, int y, unsigned char c, unsigned char a) { h[y - 1][x - 1] = {c, a}; }
    // A frame with its inside blanked, in attribute a.
    void box(int x1, int y1, int x2, int y2, bool dbl, unsigned char a)
    {
        const unsigned char *k = dbl ? (const unsigned char *)"\xC9\xBB\xC8\xBC\xCD\xBA"
                                     : (const unsigned char *)"\xDA\xBF\xC0\xD9\xC4\xB3";
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) {
                unsigned char ch = ' ';
                bool top = y == y1, bottom = y == y2, left = x == x1, right = x == x2;
                if (top && left) ch = k[0];
                else if (top && right) ch = k[1];
                else if (bottom && left) ch = k[2];
                else if (bottom && right) ch = k[3];
                else if (top || bottom) ch = k[4];
                else if (left || right) ch = k[5];
                cell(x, y, ch, a);
            }
    }
};

// Compares the cell store with the model and names the first differences.
inline ::testing::AssertionResult same(const Screen &e)
{
    std::ostringstream out;
    int n = 0;
    for (int y = 1; y <= 25; y++)
        for (int x = 1; x <= 80; x++) {
            unsigned char ch = headless::ch(x, y), a = headless::attr(x, y);
            const Cell &b = e.h[y - 1][x - 1];
            if (ch != b.c || a != b.a) {
                if (n < 12) {
                    char tmp[96];
                    std::snprintf(tmp, sizeof tmp,
                                  "  (%d,%d): have %02x/%02x want %02x/%02x\n", x, y, ch, a, b.c, b.a);
                    out << tmp;
                }
                n++;
            }
        }
    if (n == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << n << " cells differ:\n" << out.str()
                                         << headless::dump();
}

} // namespace fixture

#endif
