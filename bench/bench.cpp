// Runs one writer of the install on a drive for the benchmarks, headless:
//   lomsap_bench config DRIVE_C          the CONFIG.SYS editor
//   lomsap_bench autoexec DRIVE_C        the AUTOEXEC.BAT editor
//   lomsap_bench isimyaz DRIVE_C         the patch of C:\NET\SYSTEM.INI
//   lomsap_bench install DRIVE_C START   the whole install, started in START
//   lomsap_bench start DRIVE_C           nothing: what starting and ending cost
#include "app/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/host/headless.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "install") == 0 && argc < 4)) {
        std::fputs("usage: lomsap_bench start|config|autoexec|isimyaz DRIVE_C | install DRIVE_C START\n", stderr);
        return 2;
    }
    headless::reset();
    headless::drive_c(argv[2]);
    if (std::strcmp(argv[1], "start") == 0) {
    } else if (std::strcmp(argv[1], "config") == 0) {
        netvar = 1;
        configyaz();
    } else if (std::strcmp(argv[1], "autoexec") == 0) {
        netvar = 1;
        autoexecyaz();
    } else if (std::strcmp(argv[1], "isimyaz") == 0) {
        netvar = 1;
        isimyaz();
    } else if (std::strcmp(argv[1], "install") == 0) {
        if (chdir(argv[3]) != 0) {
            std::perror(argv[3]);
            return 1;
        }
        lomsap();
    } else {
        std::fputs("unknown benchmark\n", stderr);
        return 2;
    }
    return 0;
}
