#include "headless.h"

#include <cstring>
#include <deque>
#include <utility>

namespace headless {

namespace {
std::deque<std::pair<std::function<void()>, std::string>> chapters;
}

void reset()
{
    std::memset(host::cells, 0, sizeof host::cells);
    host::cursor_col = host::cursor_row = 0;
    host::cursor_shown = true;
    host::keyq.clear();
    host::key_source = host::KeySource::script;
    chapters.clear();
    host::script_more = nullptr;
    host::fault_reset();
    host::forget_listings();
}

void keys(const std::string &bytes)
{
    for (char c : bytes)
        host::keyq.push_back((unsigned char)c);
}

void then(std::function<void()> act, const std::string &keys)
{
    chapters.emplace_back(std::move(act), keys);
    host::script_more = [] {
        if (chapters.empty())
            return false;
        auto next = std::move(chapters.front());
        chapters.pop_front();
        if (next.first)
            next.first();
        headless::keys(next.second);
        return true;
    };
}

std::string ext(unsigned char scan)
{
    return std::string(1, '\0') + (char)scan;
}

unsigned char ch(int x, int y)
{
    return (unsigned char)(host::cells[y - 1][x - 1] & 0xFF);
}

unsigned char attr(int x, int y)
{
    return (unsigned char)(host::cells[y - 1][x - 1] >> 8);
}

std::string text(int x, int y, int n)
{
    std::string s;
    for (int i = 0; i < n && x + i <= 80; i++)
        s += (char)ch(x + i, y);
    return s;
}

std::string row(int y)
{
    return text(1, y, 80);
}

int cursor_x() { return host::cursor_col + 1; }
int cursor_y() { return host::cursor_row + 1; }
bool cursor_shown() { return host::cursor_shown; }
std::string dump() { return host::screen_dump(); }

void drive_c(const std::string &dir)
{
    host::set_drive_c(dir);
}

} // namespace headless
