// Program entry.
#include "lomsap.h"
#include "../platform/platform.h"

int main(int argc, char **argv)
{
    platform_start(argc, argv);
    calis();
    return platform_stop();
}
