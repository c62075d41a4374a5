// The DOS program's switches and the lines of the report of a run without
// the screen. The switches come from the command tail in the PSP (80h: its
// length, 81h: the text): /?, and the core's (/KUR, /DENE, a setting's
// switch with its value: /AD:NAME), in either case; a value with blanks
// stands in double quotes. The report goes to standard output, so it can be
// redirected to a file.
#include "../backend.h"
#include "../platform.h"
#include "../str.h"
#include "../deneme.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"

namespace {

const char kullanim[] =
    "LOMSAP /KUR [/AD:ISIM] [/GRUP:ISIM] [/KLASOR:YOL] [/DENE]\r\n"
    "LOMSAP [/AD:ISIM] [/GRUP:ISIM] [/DENE]\r\n"
    " /KUR  ekransiz kurar   /DENE  degistirmez, degisecek satirlari gosterir\r\n"
    " ISIM: en fazla 15 karakter A-Z a-z 0-9 bosluk; YOL: 79, ayrica : \\\r\n"
    " /KUR olmadan adlar kurulu istemcinin ayar dosyasina yazilir\r\n"
    " Bosluklu deger tirnakta: /AD:\"OFIS PC1\"\r\n"
    "Cikis kodu: 0 tamam, 1 bir adim yapilamadi, 2 hatali komut veya deger\r\n";

void yaz(const char *s)
{
    handles_report(s, str_len(s));
}

} // namespace

[[noreturn]] void komut_hatali(const char *neden)
{
    yaz("LOMSAP: ");
    yaz(neden);
    yaz("\r\n\r\n");
    yaz(kullanim);
    dos_exit(2);
}

namespace {

// Whether the switch at p (upper-cased) is name; p then moves past it.
int anahtar(char *&p, const char *ad)
{
    int n = 0;
    while (ad[n] && chr_upper(p[n]) == ad[n])
        n++;
    if (ad[n])
        return 0;
    p += n;
    return 1;
}

// The value after a switch that takes one: ":" and the text up to a blank
// or the end, or in double quotes; terminated in place.
const char *deger(char *&p)
{
    if (*p++ != ':')
        komut_hatali("deger eksik");
    char son = ' ';
    if (*p == '"') {
        son = '"';
        p++;
    }
    const char *bas = p;
    while (*p && *p != son)
        p++;
    if (son == '"' && !*p)
        komut_hatali("tirnak kapanmadi");
    if (p == bas)
        komut_hatali("deger eksik");
    if (*p)
        *p++ = 0;
    return bas;
}

} // namespace

void args_read(const komut_anahtari *anahtarlar, int sayi, const char **verilen)
{
    for (int i = 0; i < sayi; i++)
        verilen[i] = 0;
    // The tail is read where it stands, in the program's own segment (CS =
    // DS), and its values are cut out of it in place: nothing uses the
    // default DTA that shares those bytes (a search sets its own, find.cpp),
    // and the core takes the values before any command runs. The address
    // goes through an empty asm, so that the compiler takes it for no more
    // than a pointer.
    char *p;
    asm("" : "=r"(p) : "0"(0x80));
    int n = (unsigned char)*p++;
    if (n > 126)
        n = 126;
    p[n] = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (*p++ != '/')
            komut_hatali("anahtar / ile baslar");
        if (*p == '?') {
            yaz(kullanim);
            dos_exit(0);
        }
        int i = 0;
        while (i < sayi && !anahtar(p, anahtarlar[i].ad))
            i++;
        if (i < sayi && anahtarlar[i].degerli)
            verilen[i] = deger(p);
        // A switch without a value ends at a blank, the next switch or the
        // end of the line.
        else if (i == sayi || (*p && *p != ' ' && *p != '\t' && *p != '/'))
            komut_hatali("bilinmeyen anahtar");
        else
            verilen[i] = "";
    }
}

void platform_run(int ekransiz, int deneme)
{
    if (deneme)
        deneme_ac();
    tty_off = (char)ekransiz;
}

void rapor_satiri(const char *metin)
{
    yaz(metin);
    yaz("\r\n");
}

void rapor_red(const char *metin, const char *deger)
{
    yaz(metin);
    rapor_satiri(deger);
}
