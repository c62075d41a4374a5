// A temporary drive C and start directory for the install and platform
// tests: C: is DIR/c, the program starts in DIR/start (whose net\ holds the
// client's files), the screen is blank black on light grey, and the setup
// state is put back as it was after each test.
#ifndef LOMSAP_DRIVE_FIXTURE_H
#define LOMSAP_DRIVE_FIXTURE_H

#include "app/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/platform.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fixture {

namespace fs = std::filesystem;

// The setup state, saved and put back whole.
struct State {
    char ethernetname_[30];
    short TAB_, cikis_;
    char names_[3][50];
    char netvar_;
    char computername_[16], grupname_[16], lomsapyolu_[80], path_[80];

    void save()
    {
        std::memcpy(ethernetname_, ethernetname, sizeof ethernetname_);
        TAB_ = TAB;
        cikis_ = cikis;
        std::memcpy(names_, names, sizeof names_);
        netvar_ = netvar;
        std::memcpy(computername_, computername, sizeof computername_);
        std::memcpy(grupname_, grupname, sizeof grupname_);
        std::memcpy(lomsapyolu_, lomsapyolu, sizeof lomsapyolu_);
        std::memcpy(path_, path, sizeof path_);
    }
    void restore() const
    {
        std::memcpy(ethernetname, ethernetname_, sizeof ethernetname_);
        TAB = TAB_;
        cikis = cikis_;
        std::memcpy(names, names_, sizeof names_);
        netvar = netvar_;
        std::memcpy(computername, computername_, sizeof computername_);
        std::memcpy(grupname, grupname_, sizeof grupname_);
        std::memcpy(lomsapyolu, lomsapyolu_, sizeof lomsapyolu_);
        std::memcpy(path, path_, sizeof path_);
        adlar_okunamadi = 0;
    }
};

inline std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program reads each directory once and then keeps its listing in step
// with its own changes; a test that changes the drive behind its back
// between two calls makes it read them again.
inline void changed()
{
    host::forget_listings();
}

inline void spit(const fs::path &p, const std::string &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    changed();
}

// The folder of the repository's demo drive templates.
inline fs::path demo_dir()
{
    return fs::path(__FILE__).parent_path().parent_path() / "demo";
}

// Shows bytes with the control characters spelled out, for failure messages.
inline std::string show(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else
            out += (char)c;
    }
    return out;
}

struct Drive : ::testing::Test {
    fs::path dir, c, start, cwd;
    State state;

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
        headless::reset();
        headless::drive_c(c.string());
        state.save();
        netvar = 0;
        con_textbackground(ACIKGRI);
        con_textcolor(SIYAH);
        con_clrscr();
    }

    void TearDown() override
    {
        fs::current_path(cwd);
        state.restore();
        headless::reset();
        headless::drive_c("");
        // Read-only tests take write bits away; give them back so the
        // directory can go.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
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
    void putc(const std::string &rel, const std::string &bytes) const { spit(c / rel, bytes); }
    void putnet(const std::string &name, const std::string &bytes) const
    {
        spit(start / "net" / name, bytes);
    }
};

} // namespace fixture

#endif
