// The install: C:\NET is made when it is not known to exist, every ordinary
// file of net\ is copied into it with one copy command each, reported on
// row 24, and then the four writers run in their order.
#include "install.h"
#include "../app/lomsap.h"
#include "../platform/platform.h"
#include "../platform/str.h"

enum { ILERLEME_SATIRI = 24 };

short lomsap(short)
{
    if (!netvar) {
        dos_command("md c:\\net");
        netvar = 1;          // whether or not md could make it
    }
    char yol[80];
    str_copy(yol, "net\\");
    char desen[80];
    str_format(desen, sizeof desen, "%s*.*", yol);
    dos_find f;
    if (dos_findfirst(desen, 0, &f) == 0) {
        do {
            char kaynak[80];
            str_format(kaynak, sizeof kaynak, "%s", yol);
            str_format(kaynak + str_len(kaynak), (int)sizeof kaynak - str_len(kaynak), "%s", f.name);
            char komut[80];
            str_format(komut, sizeof komut, "copy/y %s c:\\net", kaynak);
            con_gotoxy(1, ILERLEME_SATIRI);
            dos_command(komut);
            // The command's own report stands on row 24; 56 blanks cover it.
            con_gotoxy(1, ILERLEME_SATIRI);
            con_write("                                                        ");
            con_gotoxy(1, ILERLEME_SATIRI);
            char satir[80];
            str_format(satir, sizeof satir, "%s kopyalandi", f.name);
            con_write(satir);
        } while (dos_findnext(&f) == 0);
    }
    isimyaz();
    configyaz();
    autoexecyaz();
    tcpbatyaz();
    return 0;
}
