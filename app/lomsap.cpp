// Program entry: the screen, or a run without it when the command line
// asks for one.
#include "kipsiz.h"
#include "lomsap.h"
#include "../platform/platform.h"

int main(int argc, char **argv)
{
    platform_start(argc, argv);
    int durum = 0;
    if (const Istek *i = istek())
        durum = kipsiz(i);
    else
        calis();
    int son = platform_stop();
    return son ? son : durum;
}
