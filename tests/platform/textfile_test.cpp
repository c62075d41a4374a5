// DOS text streams on the host's files: CR and Ctrl-Z on reading, CR LF on
// writing, DOS error codes, failures told apart from the end of the file.
#include "fixture.h"
#include "support/faults.h"

#include <vector>

namespace {

namespace fs = std::filesystem;
using fixture::show;

using Streams = fixture::Drive;

// Everything tf_getc delivers, with "|" for each TF_EOF, until the eof state.
std::string read_all(TFILE *f)
{
    std::string s;
    for (int guard = 0; guard < 100000 && !tf_eof(f) && !tf_error(f); guard++) {
        int c = tf_getc(f);
        if (c == TF_EOF)
            s += '|';
        else
            s += (char)c;
    }
    return s;
}

TEST_F(Streams, ReadingDropsCrAndEndsAtCtrlZ)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb", "a\nb|"},
        {"", "|"},
        {"\r\r\r", "|"},
        {"x\ry\r", "xy|"},
        {"ab\x1a" "cd\r\n", "ab|"},
        {"\x1a", "|"},
        {std::string("\xff\0\xff", 3), std::string("\xff\0\xff|", 4)},
        // Across the stream's buffer: a CR LF split by its boundary.
        {std::string(TF_BLOCK - 1, 'k') + "\r\n" + std::string(600, 'm'),
         std::string(TF_BLOCK - 1, 'k') + "\n" + std::string(600, 'm') + "|"},
    };
    for (const auto &k : cases) {
        putc("IN.TXT", k.first);
        TFILE *f = tf_open("c:\\in.txt", "rt");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(show(k.second), show(read_all(f))) << "input: " << show(k.first);
        EXPECT_EQ(0, tf_error(f));
        EXPECT_EQ(0, tf_close(f));
    }
}

// The CR LF form of text: what tf_read_crlf gives, line ends as CR LF.
std::string crlf_form(const std::string &raw)
{
    std::string out;
    for (char c : raw) {
        if (c == '\x1a')
            break;
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

TEST_F(Streams, CrLfFormInBlocksOfAnySize)
{
    const std::string edge(TF_BLOCK - 1, 'k');
    const std::vector<std::string> cases = {
        "a\r\nb", "", "\r\r\r", "x\ry\r", "\n\n", "a\nb\r\n", "\r\r\n\r", "ab\x1a" "cd\r\n",
        "\r\x1a\n", std::string("\xff\0\r\n\xff", 5),
        // At the stream buffer's end: a CR whose LF is in the next read, a
        // CR without one, a bare LF first in the next read.
        edge + "\r\n" + "mm\r\n", edge + "\rm\n", edge + "m\nm\r\n", edge + "\r", edge + "\r\x1a\n",
        std::string(3 * TF_BLOCK + 7, '\n'), std::string(3 * TF_BLOCK + 7, '\r'),
    };
    for (const std::string &raw : cases)
        for (int n : {2, 3, 7, (int)TF_BLOCK, 4 * (int)TF_BLOCK}) {
            putc("IN.TXT", raw);
            TFILE *f = tf_open("c:\\in.txt", "rt");
            ASSERT_NE(nullptr, f);
            std::string got, block(n, '\0');
            int k;
            while ((k = tf_read_crlf(f, &block[0], n)) > 0) {
                ASSERT_LE(k, n);
                got.append(block, 0, k);
            }
            EXPECT_EQ(show(crlf_form(raw)), show(got)) << "input: " << show(raw) << ", blocks of " << n;
            EXPECT_NE(0, tf_eof(f));
            EXPECT_EQ(0, tf_close(f));
        }

    // tf_put writes as it stands.
    TFILE *f = tf_open("c:\\out.txt", "wx");
    std::string big(3 * TF_BLOCK + 1, '\n');
    EXPECT_EQ(0, tf_put(f, "a\nb\r", 4));
    EXPECT_EQ(0, tf_put(f, big.data(), (int)big.size()));
    EXPECT_EQ(0, tf_close(f));
    EXPECT_EQ(show("a\nb\r" + big), show(*onc("OUT.TXT")));
}

TEST_F(Streams, EndOfFileOnlyAfterTheReadThatFindsNoMore)
{
    putc("IN.TXT", "z\xff");
    TFILE *f = tf_open("c:\\in.txt", "rt");
    EXPECT_EQ('z', tf_getc(f));
    EXPECT_EQ(0xFF, tf_getc(f));
    EXPECT_EQ(0, tf_eof(f));
    EXPECT_EQ(TF_EOF, tf_getc(f));
    EXPECT_NE(0, tf_eof(f));
    EXPECT_EQ(TF_EOF, tf_getc(f));
    tf_close(f);
}

// As the writers copy a file: its text in CR LF form, put as it stands.
TEST_F(Streams, WritingTurnsLfIntoCrLfAndAddsNoCtrlZ)
{
    const std::string raw = "a\nb\r" + std::string(700, '\n') + std::string("\0z", 2);
    putc("IN.TXT", raw);
    TFILE *in = tf_open("c:\\in.txt", "rt");
    TFILE *f = tf_open("c:\\out.txt", "wx");
    ASSERT_NE(nullptr, in);
    ASSERT_NE(nullptr, f);
    char block[64];
    for (int n; (n = tf_read_crlf(in, block, (int)sizeof block)) > 0;)
        EXPECT_EQ(0, tf_put(f, block, n));
    EXPECT_EQ(0, tf_close(in));
    EXPECT_EQ(0, tf_close(f));
    std::string crlf;
    for (int i = 0; i < 700; i++)
        crlf += "\r\n";
    EXPECT_EQ(show("a\r\nb" + crlf + std::string("\0z", 2)), show(*onc("OUT.TXT")));

    // "wx" makes a new file only: one that stands keeps what it holds.
    EXPECT_EQ(nullptr, tf_open("c:\\OUT.txt", "wx"));
    EXPECT_EQ(DOSERR_EXISTS, tf_lasterror());
    EXPECT_EQ(show("a\r\nb" + crlf + std::string("\0z", 2)), show(*onc("OUT.TXT")));
}

TEST_F(Streams, OpenFailuresGiveDosCodes)
{
    fs::create_directory(c / "DIR");
    putc("RO.TXT", "keep");
    fs::permissions(c / "RO.TXT", fs::perms::owner_read);
    fs::create_directory(c / "RODIR");
    fs::permissions(c / "RODIR", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char *path, *mode;
        int code;
    };
    for (const Case &k : std::vector<Case>{{"c:\\none.txt", "rt", DOSERR_NOT_FOUND},
                                           {"c:\\nodir\\x.txt", "rt", DOSERR_PATH_NOT_FOUND},
                                           {"c:\\nodir\\x.txt", "wx", DOSERR_PATH_NOT_FOUND},
                                           {"d:\\x.txt", "rt", DOSERR_PATH_NOT_FOUND},
                                           {"c:\\dir", "rt", DOSERR_ACCESS},
                                           {"c:\\dir", "wx", DOSERR_EXISTS},
                                           {"c:\\ro.txt", "wx", DOSERR_EXISTS},
                                           {"c:\\rodir\\x.txt", "wx", DOSERR_ACCESS},
                                           {"c:\\ro.txt", "wt", 12}}) {
        EXPECT_EQ(nullptr, tf_open(k.path, k.mode)) << k.path << " " << k.mode;
        EXPECT_EQ(k.code, tf_lasterror()) << k.path << " " << k.mode;
    }
    EXPECT_EQ("keep", *onc("RO.TXT"));
    EXPECT_FALSE(fs::exists(c / "RODIR" / "X.TXT"));
    fs::permissions(c / "RODIR", fs::perms::owner_all);
    TFILE *f = tf_open("c:\\ro.txt", "rt");
    EXPECT_NE(nullptr, f);
    tf_close(f);
}

TEST_F(Streams, FailuresAreReportedNotTakenForTheEnd)
{
    putc("IN.TXT", "abc");
    host::fault_fail(host::FAULT_READ, 1);
    TFILE *f = tf_open("c:\\in.txt", "rt");
    EXPECT_EQ(TF_EOF, tf_getc(f));
    EXPECT_NE(0, tf_error(f));
    EXPECT_EQ(0, tf_eof(f));
    EXPECT_NE(0, tf_close(f));

    // A short write (full disk) shows at the latest at the close.
    host::fault_fail(host::FAULT_WRITE, 1);
    f = tf_open("c:\\out1.txt", "wx");
    EXPECT_EQ(0, tf_put(f, "x", 1));
    EXPECT_NE(0, tf_close(f));
    std::string big(4 * TF_BLOCK, 'y');
    host::fault_fail(host::FAULT_WRITE, 1);
    f = tf_open("c:\\out2.txt", "wx");
    EXPECT_NE(0, tf_put(f, big.data(), (int)big.size()));
    EXPECT_NE(0, tf_close(f));

    host::fault_fail(host::FAULT_CLOSE, 1);
    f = tf_open("c:\\out3.txt", "wx");
    EXPECT_NE(0, tf_close(f));
    host::fault_fail(host::FAULT_CREATE, 1);
    EXPECT_EQ(nullptr, tf_open("c:\\out4.txt", "wx"));
    host::fault_fail(host::FAULT_OPEN, 1);
    EXPECT_EQ(nullptr, tf_open("c:\\in.txt", "rt"));
}

TEST_F(Streams, PoolOfTwoStreams)
{
    putc("IN.TXT", "abc");
    std::vector<TFILE *> open;
    for (int i = 0; i < 2; i++)
        open.push_back(tf_open("c:\\in.txt", "rt"));
    for (TFILE *f : open)
        ASSERT_NE(nullptr, f);
    EXPECT_EQ(nullptr, tf_open("c:\\in.txt", "rt"));
    EXPECT_EQ(4, tf_lasterror());
    tf_close(open[1]);
    open[1] = tf_open("c:\\in.txt", "rt");
    EXPECT_NE(nullptr, open[1]);
    for (TFILE *f : open)
        tf_close(f);
}

} // namespace
