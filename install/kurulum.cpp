// The install: C:\NET is made when it is not known to exist, every ordinary
// file of net\ is copied into it with one copy command each, reported on
// row 24, and then the four writers run in their order.
#include "install.h"
#include "adim.h"
#include "ortak.h"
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

// A file named with % cannot be copied by a command line: an interpreter
// takes % for the start of a variable.
int komut_adi_degil(const char *ad)
{
    for (; *ad; ad++)
        if (*ad == '%')
            return 1;
    return 0;
}

// The entry of the file hedef, with its size and time of last write;
// 0 when there is none.
int hedef_bul(const char *hedef, dos_find *h)
{
    return dos_findfirst(hedef, 0, h) == 0;
}

int ayni_zaman(const dos_find *a, const dos_find *b)
{
    return a->wdate == b->wdate && a->wtime == b->wtime;
}

// One file's copy, told by the directory entries before and after it: a
// file new in C:\NET, one replaced, one that was as in net\ already (its
// size and time), or a copy that failed. A copy leaves the source's size,
// and the source's time (DOS) or a time of its own (an emulator's COPY);
// a command that did not copy leaves the entry as it was. Only where the
// entries cannot tell (the time the target had before, which a COPY that
// stamps its own time gives again within the same two seconds) are the
// bytes compared. An interpreter whose COPY takes no /Y (those never ask
// before replacing) gets the command again without it. Non-zero when it
// copied.
int kopyala(const dos_find *f, const char *kaynak, const char *hedef)
{
    char komut[80];
    dos_find once, sonra;
    int vardi = hedef_bul(hedef, &once);
    int kopyalandi = 0;
    static const char *const komutlar[] = {"copy/y net\\%s c:\\net", "copy net\\%s c:\\net"};
    for (const char *bicim : komutlar) {
        str_format(komut, sizeof komut, bicim, f->name);
        dos_command(komut);
        kopyalandi = hedef_bul(hedef, &sonra) && sonra.size == f->size &&
                     (ayni_zaman(&sonra, f) || !vardi || !ayni_zaman(&sonra, &once) ||
                      file_equal(kaynak, hedef));
        if (kopyalandi)
            break;
    }
    adim(ADIM_KOPYA, !kopyalandi ? KOPYA_HATA
                   : vardi && once.size == f->size && ayni_zaman(&once, f) ? KOPYA_AYNI
                   : vardi ? KOPYA_DEGISTI : KOPYA_YENI,
         f->name);
    return kopyalandi;
}

} // namespace

void lomsap()
{
    yarim_kalanlari_sil();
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
            char kaynak[80], hedef[80];
            str_format(kaynak, sizeof kaynak, "net\\%s", f.name);
            str_format(hedef, sizeof hedef, "c:\\net\\%s", f.name);
            con_gotoxy(1, ILERLEME_SATIRI);
            int kopyalandi = 1;
            if (str_cmp(f.name, "SYSTEM.INI") == 0)
                str_copy(ayar, kaynak);
            else if (komut_adi_degil(f.name)) {
                adim(ADIM_KOPYA, KOPYA_ATLANDI, f.name);
                kopyalandi = 0;
            }
            // Started in the root of C:, net\ is C:\NET itself, and a copy
            // onto itself could empty the file.
            else if (file_same(kaynak, hedef))
                adim(ADIM_KOPYA, KOPYA_AYNI, f.name);
            else
                kopyalandi = kopyala(&f, kaynak, hedef);
            // The command's own report stands on row 24; 56 blanks cover it.
            // The line goes out in one write, the blanks after its text, and
            // the cursor stays after the text, where the next command's
            // report begins. A run without the screen has its step lines.
            if (!adim_acik()) {
                char satir[80];
                int n = str_format(satir, sizeof satir,
                                   kopyalandi ? "%s kopyalandi" : "%s kopyalanamadi", f.name);
                int dolu = n;
                for (; dolu < 56; dolu++)
                    satir[dolu] = ' ';
                con_gotoxy(1, ILERLEME_SATIRI);
                con_writen(satir, dolu);
                con_gotoxy(1 + n, ILERLEME_SATIRI);
            }
        } while (dos_findnext(&f) == 0);
    }
    // The copies go out to the disk before any file names them. Where the
    // disk could not take them, the four files stay as they were: no
    // CONFIG.SYS names a driver that a power cut may take away.
    if (disk_flush() != 0) {
        static const char *const dortlu[] = {"c:\\net\\system.ini", "c:\\config.sys",
                                             "c:\\autoexec.bat", "c:\\tcp.bat"};
        for (const char *d : dortlu)
            adim(ADIM_DOSYA, DOSYA_KOPYALAR, d);
        return;
    }
    if (ayar[0])
        isimyaz_kaynak(ayar);
    else
        isimyaz();
    configyaz();
    autoexecyaz();
    tcpbatyaz();
}
