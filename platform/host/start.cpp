// Program start on the host: options, key source, terminal set-up and
// restore. (Placeholder until the terminal backend lands.)
#include "host.h"
#include "../platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace host {
[[noreturn]] void input_ended()
{
    std::fputs("key input ended\n", stderr);
    std::exit(3);
}
} // namespace host

void platform_start(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--drive-c") == 0 && i + 1 < argc)
            host::drive_c = argv[++i];
    }
    if (host::drive_c.empty()) {
        std::fputs("usage: lomsap --drive-c DIR\n", stderr);
        std::exit(2);
    }
    host::key_source = host::KeySource::file;
}

int platform_stop()
{
    return 0;
}
