// Program entry: the screen, or a run without it when the command line
// asks for one.
#include "kipsiz.h"
#include "lomsap.h"
#include "../install/adim.h"
#include "../platform/platform.h"

int main(int argc, char **argv)
{
    Istek istek;
    int durum = 0;
    if (komut_oku(argc, argv, &istek))
        durum = kipsiz(&istek);
    else
        calis();
    int son = platform_stop(!adim_hatali());
    return son ? son : durum;
}
