// The install: C:\NET is made when it is not known to exist, every ordinary
// file of net\ is copied into it with one copy command each, reported on
// row 24, and then the four writers run in their order.
#include "install.h"
#include "adim.h"
#include "../app/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

enum { ILERLEME_SATIRI = 24 };

namespace {

// A name that DOS takes for a device whatever its extension: copying from
// it would read the keyboard or a port, or never end.
int aygit_adi(const char *ad)
{
    static const char *const aygitlar[] = {
        "CON", "PRN", "AUX", "NUL", "CLOCK$",
        "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3",
    };
    char kok[9];
    int n = 0;
    while (ad[n] && ad[n] != '.' && n < 8) {
        kok[n] = ad[n];
        n++;
    }
    if (ad[n] && ad[n] != '.')
        return 0;
    kok[n] = 0;
    for (const char *a : aygitlar)
        if (str_cmp(kok, a) == 0)
            return 1;
    return 0;
}

// Whether C:\NET is a directory. When md could not make it, a copy to
// "c:\net" would make a file of that name instead, each copy over the last.
int istemci_dizini()
{
    dos_find f;
    return dos_findfirst("c:\\net", DOS_ATTR_DIR, &f) == 0 && (f.attr & DOS_ATTR_DIR);
}

// One copy command. For the report of a run without the screen it tells
// what the copy did: a file new in C:\NET, one replaced, one that held the
// same bytes already, or a copy that failed (the target does not hold the
// source's bytes afterwards).
void kopyala(const char *kaynak, const char *hedef, const char *komut, const char *ad)
{
    int rapor = adim_acik();
    int sonuc = !rapor ? 0 : file_equal(kaynak, hedef) ? KOPYA_AYNI
              : file_exists(hedef) ? KOPYA_DEGISTI : KOPYA_YENI;
    dos_command(komut);
    if (rapor)
        adim(ADIM_KOPYA, file_equal(kaynak, hedef) ? sonuc : KOPYA_HATA, ad);
}

} // namespace

short lomsap(short)
{
    if (!netvar) {
        dos_command("md c:\\net");
        netvar = 1;          // whether or not md could make it
    }
    // The client's settings file is not copied over the installed one: its
    // patch takes it from net\ and puts the result in place in one step, so
    // the installed file keeps the user's names until the new one is whole.
    char ayar[80];
    ayar[0] = 0;
    dos_find f;
    int dizin = istemci_dizini();
    int kaynak_var = dos_findfirst("net\\*.*", 0, &f) == 0;
    if (!kaynak_var)
        adim(ADIM_KAYNAK, 0, "net\\");
    if (!dizin)
        adim(ADIM_DIZIN, 0, "C:\\NET");
    if (dizin && kaynak_var) {
        do {
            if (aygit_adi(f.name))
                continue;
            char kaynak[80], hedef[80], komut[80];
            str_format(kaynak, sizeof kaynak, "net\\%s", f.name);
            str_format(hedef, sizeof hedef, "c:\\net\\%s", f.name);
            str_format(komut, sizeof komut, "copy/y net\\%s c:\\net", f.name);
            con_gotoxy(1, ILERLEME_SATIRI);
            if (str_cmp(f.name, "SYSTEM.INI") == 0)
                str_copy(ayar, kaynak);
            // Started in the root of C:, net\ is C:\NET itself, and a copy
            // onto itself could empty the file.
            else if (file_same(kaynak, hedef))
                adim(ADIM_KOPYA, KOPYA_AYNI, f.name);
            else
                kopyala(kaynak, hedef, komut, f.name);
            // The command's own report stands on row 24; 56 blanks cover it.
            // The line goes out in one write, the blanks after its text, and
            // the cursor stays after the text, where the next command's
            // report begins.
            char satir[80];
            int n = str_format(satir, sizeof satir, "%s kopyalandi", f.name);
            int dolu = n;
            for (; dolu < 56; dolu++)
                satir[dolu] = ' ';
            con_gotoxy(1, ILERLEME_SATIRI);
            con_writen(satir, dolu);
            con_gotoxy(1 + n, ILERLEME_SATIRI);
        } while (dos_findnext(&f) == 0);
    }
    if (ayar[0])
        isimyaz_kaynak(ayar);
    else
        isimyaz();
    configyaz();
    autoexecyaz();
    tcpbatyaz();
    return 0;
}
