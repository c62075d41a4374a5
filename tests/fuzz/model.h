// Plain models of what the editors and the settings-file reader must do,
// written straight from the rules and nothing else, so that the fuzzers and
// the end-to-end tests can check the program's output against something
// that does not share its code. std::string throughout: a NUL byte is data
// here like any other byte, and no line has a length limit.
#ifndef LOMSAP_FUZZ_MODEL_H
#define LOMSAP_FUZZ_MODEL_H

#include <string>
#include <vector>

namespace model {

// DOS text-mode read: every CR is dropped and the first Ctrl-Z ends the text.
inline std::string text_read(const std::string &raw)
{
    std::string t;
    for (char c : raw) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            t += c;
    }
    return t;
}

// DOS text-mode write: every LF becomes CR LF.
inline std::string text_write(const std::string &t)
{
    std::string out;
    for (char c : t) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// The lines of a text as the editors see them: every piece ended by a LF,
// then the text after the last LF as the last line (empty when the text
// ends with a LF, or is empty).
struct EditorLines {
    std::vector<std::string> complete;
    std::string last;
};

inline EditorLines editor_lines(const std::string &text)
{
    EditorLines l;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            l.complete.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    l.last = cur;
    return l;
}

// The lines of the settings file: the same, but the text after the last LF
// is a line only when it holds characters.
inline std::vector<std::string> settings_lines(const std::string &text)
{
    EditorLines l = editor_lines(text);
    if (!l.last.empty())
        l.complete.push_back(l.last);
    return l.complete;
}

// ---- CONFIG.SYS ----
// A block header: a line whose first character other than a blank (space,
// tab) is "["; it opens a [COMMON] block when it is "[COMMON]" (upper-cased)
// with only blanks before and after it. A line counts as the device line
// when it equals it without regard to case and stands before the first
// header or in a [COMMON] block. Every line upper-cased and written with CR
// LF; when no line counts, the last line is followed by CR LF, then by
// "[COMMON]" and CR LF when the last header opened another block, and by
// the device line with no line end after it.
inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// 0: no header; 1: a [COMMON] header; 2: another header.
inline int header_kind(const std::string &u)
{
    size_t a = 0, b = u.size();
    while (a < b && is_blank(u[a]))
        a++;
    if (a == b || u[a] != '[')
        return 0;
    while (b > a && is_blank(u[b - 1]))
        b--;
    return u.compare(a, b - a, "[COMMON]") == 0 ? 1 : 2;
}

inline std::string configyaz(const std::string &old_raw)
{
    const std::string device = "DEVICE=C:\\NET\\IFSHLP.SYS";
    EditorLines l = editor_lines(text_read(old_raw));
    std::vector<std::string> lines = l.complete;
    lines.push_back(l.last);
    std::string out;
    bool seen = false;
    int block = 0;     // the kind of the last header
    for (const std::string &line : lines) {
        std::string u = upper(line);
        if (int kind = header_kind(u))
            block = kind;
        else if (u == device && block != 2)
            seen = true;
        out += u + "\n";
    }
    if (!seen)
        out += (block == 2 ? "[COMMON]\n" : "") + device;
    return text_write(out);
}

// ---- AUTOEXEC.BAT ----
// Every line upper-cased; a line holding "PATH" gets ";C:\NET" at its end
// unless it holds "C:\NET"; when no line holds "PATH", the last line is
// followed by CR LF and "PATH=C:\NET" with no line end after it.
inline std::string autoexecyaz(const std::string &old_raw)
{
    EditorLines l = editor_lines(text_read(old_raw));
    std::vector<std::string> lines = l.complete;
    lines.push_back(l.last);
    std::string out;
    bool seen = false;
    for (size_t k = 0; k < lines.size(); k++) {
        std::string u = upper(lines[k]);
        bool is_last = k + 1 == lines.size();
        if (u.find("PATH") != std::string::npos) {
            seen = true;
            if (u.find("C:\\NET") == std::string::npos)
                u += ";C:\\NET";
        }
        if (is_last && !seen)
            out += u + "\nPATH=C:\\NET";
        else
            out += u + "\n";
    }
    return text_write(out);
}

// ---- C:\NET\SYSTEM.INI ----
struct Patch {
    size_t index;
    size_t prefix;
    const char *value;
};

// The patched lines: line index, kept prefix, and what follows the prefix
// (the two names at lines 5 and 8).
inline std::string isimyaz(const std::string &old_raw, const std::string &computername,
                           const std::string &grupname)
{
    std::vector<std::string> lines = settings_lines(text_read(old_raw));
    struct { size_t index, prefix; std::string value; } patches[] = {
        {2, 12, "yes"}, {5, 13, computername}, {8, 10, grupname},
        {13, 15, "full "}, {14, 10, "full "}};
    std::string out;
    for (size_t k = 0; k < lines.size(); k++) {
        std::string line = lines[k];
        for (const auto &p : patches)
            if (p.index == k && line.size() >= p.prefix)
                line = line.substr(0, p.prefix) + p.value;
        out += line + "\n";
    }
    return text_write(out);
}

// What the reader leaves in the three settings it reads back. The names are
// C strings in the program, so a NUL byte in a name ends it there; a value
// longer than 15 characters is read as its first 15.
struct Settings {
    std::string computername, grupname, ethernetname;
};

inline std::string c_string(const std::string &s)
{
    return s.substr(0, s.find('\0'));
}

inline Settings dosya_oku(const std::string &raw, Settings s)
{
    std::vector<std::string> lines = settings_lines(text_read(raw));
    if (lines.size() > 5)
        s.computername = lines[5].size() > 13 ? c_string(lines[5].substr(13, 15)) : "";
    if (lines.size() > 8)
        s.grupname = lines[8].size() > 10 ? c_string(lines[8].substr(10, 15)) : "";
    if (lines.size() > 18 && lines[18].size() > 8) {
        switch (lines[18][8]) {
        case 'F': case 'f': s.ethernetname = "VIA CHIPSETLI (LEVELONE)"; break;
        case 'R': case 'r': s.ethernetname = "RTL CHIPSETLI (REALTEK)"; break;
        case 'D': case 'd': s.ethernetname = "DAVICOM CHIPSETLI (CNET)"; break;
        case 'E': case 'e': s.ethernetname = "INTEL CHIPSETLI (INTEL)"; break;
        default: break;
        }
    }
    return s;
}

// C:\TCP.BAT for a network folder.
inline std::string tcpbat(const std::string &path)
{
    return text_write(
        "\nC:\\NET\\net initialize"
        "\nC:\\NET\\netbind.com"
        "\nC:\\NET\\umb.com"
        "\nC:\\NET\\tcptsr.exe"
        "\nC:\\NET\\tinyrfc.exe"
        "\nC:\\NET\\nmtsr.exe"
        "\nC:\\NET\\emsbfr.exe"
        "\nC:\\NET\\net logon /yes"
        "\nC:\\NET\\delay.exe 5"
        "\nnet use g: \"" + path + "\""
        "\nC:\\NET\\net share kelvoda=c:\\kelvoda /full /yes");
}

} // namespace model

#endif
