// The host program's options as parsed.
#include "platform/host/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("lomsap-options-" + std::to_string(getpid()));
        fs::create_directories(dir / "c");
        std::ofstream(dir / "plain") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The options as the program takes them: the core's beside the host's,
    // and drive C checked where they are read without a fault.
    host::Options parse(std::vector<std::string> args)
    {
        static const komut_anahtari core[] = {{"--name", 1}, {"--go", 0}};
        args.insert(args.begin(), "lomsap");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        host::Options o = host::parse_options((int)args.size(), argv.data(), core, 2);
        if (o.action == host::Options::run)
            host::check_drive(o);
        return o;
    }
};

TEST_F(Options, ActionsAndErrors)
{
    std::string c = (dir / "c").string();
    std::string plain = (dir / "plain").string();
    std::string none = (dir / "none").string();
    const struct {
        std::vector<std::string> args;
        host::Options::Action action;
        std::string error;     // part of the message, for failures
    } cases[] = {
        {{}, host::Options::fail, "--drive-c DIR is required"},
        {{"--drive-c", c}, host::Options::run, ""},
        {{"--drive-c=" + c}, host::Options::run, ""},
        {{"--drive-c", c, "--screen-dump", "out.txt"}, host::Options::run, ""},
        {{"--screen-dump=out.txt", "--drive-c", c}, host::Options::run, ""},
        {{"--help"}, host::Options::help, ""},
        {{"-h"}, host::Options::help, ""},
        {{"--drive-c", c, "--help"}, host::Options::help, ""},
        {{"--version"}, host::Options::version, ""},
        {{"--drive-c"}, host::Options::fail, "option --drive-c needs a value"},
        {{"--drive-c="}, host::Options::fail, "option --drive-c needs a value"},
        {{"--drive-c", c, "--screen-dump"}, host::Options::fail, "option --screen-dump needs a value"},
        {{"--drive-c", none}, host::Options::fail, "drive C directory not found: " + none},
        // A file is a disk image: image.cpp opens it when the program starts.
        {{"--drive-c", plain}, host::Options::run, ""},
        {{"--drive-c", plain, "--partition", "2"}, host::Options::run, ""},
        {{"--drive-c", plain, "--partition", "5"}, host::Options::fail, "a number from 1 to 4: 5"},
        {{"--drive-c", plain, "--partition=x"}, host::Options::fail, "a number from 1 to 4: x"},
        {{"--drive-c", c, "--partition", "1"}, host::Options::fail, "--partition needs a disk image"},
        {{"--drive-c", plain + "/c"}, host::Options::fail, "drive C is not a directory: " + plain + "/c"},
        {{"--drive-c", c, "--bogus"}, host::Options::fail, "unknown option: --bogus"},
        {{"--drive-cx", c}, host::Options::fail, "unknown option: --drive-cx"},
        {{"--bogus", "--help"}, host::Options::fail, "unknown option: --bogus"},
        {{"--drive-c", c, "extra"}, host::Options::fail, "unexpected argument: extra"},
        // The core's options: one with a value in either form, one without.
        {{"--drive-c", c, "--name", "A", "--go"}, host::Options::run, ""},
        {{"--name=A", "--drive-c", c}, host::Options::run, ""},
        {{"--drive-c", c, "--name"}, host::Options::fail, "option --name needs a value"},
        {{"--drive-c", c, "--go=1"}, host::Options::fail, "unknown option: --go=1"},
        {{"--drive-c", c, "--go", "x"}, host::Options::fail, "unexpected argument: x"},
        {{"--go", "--name"}, host::Options::fail, "option --name needs a value"},
        // Help before drive C's rules.
        {{"--go", "--help"}, host::Options::help, ""},
    };
    for (const auto &k : cases) {
        std::string line;
        for (auto &a : k.args)
            line += a + " ";
        host::Options o = parse(k.args);
        EXPECT_EQ(k.action, o.action) << line;
        if (k.action == host::Options::fail)
            EXPECT_NE(std::string::npos, o.error.find(k.error)) << line << "-> " << o.error;
        if (k.action == host::Options::run)
            EXPECT_EQ(k.args.size() > 1 && k.args[1] == plain ? plain : "", o.image) << line;
    }
}

TEST_F(Options, CoreOptionsKeepTheirValues)
{
    std::string c = (dir / "c").string();
    host::Options o = parse({"--name", "--go", "--drive-c", c});
    ASSERT_EQ(host::Options::run, o.action) << o.error;
    ASSERT_EQ(2u, o.given.size());
    EXPECT_TRUE(o.given[0]);
    EXPECT_EQ("--go", o.value[0]);     // a value is the next argument, whatever it is
    EXPECT_FALSE(o.given[1]);
    o = parse({"--go", "--drive-c", c});
    EXPECT_FALSE(o.given[0]);
    EXPECT_TRUE(o.given[1]);
}

TEST_F(Options, DriveBecomesAbsoluteAndDumpIsKept)
{
    fs::path old = fs::current_path();
    fs::current_path(dir);
    host::Options o = parse({"--drive-c", "c/", "--screen-dump", "d.txt"});
    fs::current_path(old);
    ASSERT_EQ(host::Options::run, o.action) << o.error;
    EXPECT_TRUE(fs::path(o.drive_c).is_absolute()) << o.drive_c;
    EXPECT_TRUE(fs::equivalent(dir / "c", o.drive_c));
    EXPECT_EQ("d.txt", o.screen_dump);
}

} // namespace
