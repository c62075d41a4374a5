// Shared by the main-screen, editor and dialog tests: a clean setup state,
// an empty drive C and current directory of their own, and a model of the
// 80 x 25 screen to compare against cell by cell.
#ifndef LOMSAP_SPINE_FIXTURE_H
#define LOMSAP_SPINE_FIXTURE_H

#include "app/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/platform.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace spine {

// The built-in defaults of the setup state.
inline void reset_state()
{
    std::memset(ethernetname, 0, sizeof ethernetname);
    TAB = 0;
    cikis = 0;
    std::memset(names, 0, sizeof names);
    netvar = 0;
    adlar_okunamadi = 0;
    std::memset(computername, 0, sizeof computername);
    std::strcpy(computername, "ORMI");
    std::memset(grupname, 0, sizeof grupname);
    std::strcpy(grupname, "WORKGROUP");
    std::memset(lomsapyolu, 0, sizeof lomsapyolu);
    std::strcpy(lomsapyolu, "D:\\LOMSAP");
    std::memset(path, 0, sizeof path);
    std::strcpy(path, "\\\\bilgadi\\klasoradi");
}

// Each test gets an empty drive C and an empty current directory (no net\),
// both removed afterwards, and a fresh start (bastan).
struct Ortam : ::testing::Test {
    std::filesystem::path kok, c, cwd, eski_cwd;

    void SetUp() override
    {
        std::random_device rd;
        kok = std::filesystem::temp_directory_path() /
              ("lomsap-spine-" + std::to_string(rd()) + std::to_string(rd()));
        c = kok / "c";
        cwd = kok / "cwd";
        std::filesystem::create_directories(c);
        std::filesystem::create_directories(cwd);
        eski_cwd = std::filesystem::current_path();
        std::filesystem::current_path(cwd);
        headless::drive_c(c.string());
        bastan();
    }

    // A blank cell store, no keys, the state's defaults and the console in
    // the colours the program starts in: light grey on black.
    static void bastan()
    {
        headless::reset();
        reset_state();
        con_textcolor(7);
        con_textbackground(0);
        con_gotoxy(1, 1);
    }

    void TearDown() override
    {
        std::filesystem::current_path(eski_cwd);
        headless::drive_c("");
        std::error_code ec;
        std::filesystem::remove_all(kok, ec);
    }

    // Runs the program's body on a key script. True when it ended (Esc in a
    // pane), false when it polled past the end of the script.
    static bool calis_ile(const std::string &tuslar)
    {
        headless::keys(tuslar);
        try {
            calis();
        } catch (const headless::KeysExhausted &) {
            return false;
        }
        return true;
    }
};

struct Hucre {
    unsigned char c, a;
};

// What the screen should hold.
struct Ekran {
    Hucre h[25][80];

    explicit Ekran(unsigned char bos_attr)
    {
        for (auto &r : h)
            for (auto &x : r)
                x = {' ', bos_attr};
    }
    void yaz(int x, int y, const std::string &s, unsigned char a)
    {
        for (size_t i = 0; i < s.size(); i++)
            h[y - 1][x - 1 + i] = {(unsigned char)s[i], a};
    }
    void hucre(int x, int y, unsigned char c, unsigned char a) { h[y - 1][x - 1] = {c, a}; }
    // A frame with its inside blanked, in attribute a.
    void kutu(int x1, int y1, int x2, int y2, bool cift, unsigned char a)
    {
        const unsigned char *k = cift ? (const unsigned char *)"\xC9\xBB\xC8\xBC\xCD\xBA"
                                      : (const unsigned char *)"\xDA\xBF\xC0\xD9\xC4\xB3";
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) {
                unsigned char c = ' ';
                bool ust = y == y1, alt = y == y2, sol = x == x1, sag = x == x2;
                if (ust && sol) c = k[0];
                else if (ust && sag) c = k[1];
                else if (alt && sol) c = k[2];
                else if (alt && sag) c = k[3];
                else if (ust || alt) c = k[4];
                else if (sol || sag) c = k[5];
                hucre(x, y, c, a);
            }
    }
};

// Compares the cell store with the model and names the first differences.
inline ::testing::AssertionResult ayni(const Ekran &e)
{
    std::ostringstream out;
    int n = 0;
    for (int y = 1; y <= 25; y++)
        for (int x = 1; x <= 80; x++) {
            unsigned char c = headless::ch(x, y), a = headless::attr(x, y);
            const Hucre &b = e.h[y - 1][x - 1];
            if (c != b.c || a != b.a) {
                if (n < 12) {
                    char tmp[96];
                    std::snprintf(tmp, sizeof tmp,
                                  "  (%d,%d): have %02x/%02x want %02x/%02x\n", x, y, c, a, b.c, b.a);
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

} // namespace spine

#endif
