// Case as DOS folds it in names and command words: only the letters a to z
// and A to Z; every other byte, the CP437 letters above 127 among them,
// stays as it is.
#include "fold.h"
#include "../str.h"

namespace host {

int to_upper(int c)
{
    return chr_upper(c);        // the core's own, so both sides fold alike
}

int to_lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

std::string upper(std::string s)
{
    mem_upper(&s[0], (int)s.size());
    return s;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)to_lower((unsigned char)c);
    return s;
}

// A buffer of its own, kept until the next call: look-ups in the listings
// make no copies.
const std::string &upper_tmp(const std::string &s)
{
    static std::string buf;
    buf.assign(s);
    mem_upper(&buf[0], (int)buf.size());
    return buf;
}

} // namespace host
