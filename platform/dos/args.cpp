// The DOS program's switches and the report of a run without the screen.
// The switches come from the command tail in the PSP (80h: its length,
// 81h: the text): /KUR, /DENE, /?, and a setting's switch with its value
// (/AD:NAME, /GRUP:NAME, /KLASOR:PATH: ayarlar), in either case; a value
// with blanks stands in double quotes. The report
// goes to standard output, so it can be redirected to a file.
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

char kuyruk[128];
Istek istenen;
int okundu;

void yaz(const char *s)
{
    handles_report(s, str_len(s));
}

[[noreturn]] void hatali(const char *neden)
{
    yaz("LOMSAP: ");
    yaz(neden);
    yaz("\r\n\r\n");
    yaz(kullanim);
    dos_exit(2);
}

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
        hatali("deger eksik");
    char son = ' ';
    if (*p == '"') {
        son = '"';
        p++;
    }
    const char *bas = p;
    while (*p && *p != son)
        p++;
    if (son == '"' && !*p)
        hatali("tirnak kapanmadi");
    if (p == bas)
        hatali("deger eksik");
    if (*p)
        *p++ = 0;
    return bas;
}

// Whether a setting's value was given.
int degerli()
{
    for (const char *d : istenen.deger)
        if (d)
            return 1;
    return 0;
}

} // namespace

const Istek *istek()
{
    if (okundu)
        return istenen.kur || degerli() ? &istenen : 0;
    okundu = 1;
    u16 psp = dosint::own_segment();
    int n = dosint::peekb(psp, 0x80);
    if (n > 126)
        n = 126;
    for (int i = 0; i < n; i++)
        kuyruk[i] = (char)dosint::peekb(psp, (u16)(0x81 + i));
    kuyruk[n] = 0;
    char *p = kuyruk;
    int herhangi = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (*p++ != '/')
            hatali("anahtar / ile baslar");
        herhangi = 1;
        if (*p == '?') {
            yaz(kullanim);
            dos_exit(0);
        }
        // The settings' switches, then /KUR and /DENE.
        int i = 0;
        for (; i < AYAR_SAYISI + 2; i++) {
            const char *ad = i < AYAR_SAYISI ? ayarlar[i].komut : i == AYAR_SAYISI ? "KUR" : "DENE";
            if (ad && anahtar(p, ad))
                break;
        }
        if (i < AYAR_SAYISI)
            istenen.deger[i] = deger(p);
        // A switch without a value ends at a blank, the next switch or the
        // end of the line.
        else if (i == AYAR_SAYISI + 2 || (*p && *p != ' ' && *p != '\t' && *p != '/'))
            hatali("bilinmeyen anahtar");
        else if (i == AYAR_SAYISI)
            istenen.kur = 1;
        else
            istenen.deneme = 1;
    }
    for (int i = 0; i < AYAR_SAYISI; i++)
        if (istenen.deger[i] && ayarlar[i].kurulumla && !istenen.kur) {
            char neden[40];
            str_format(neden, sizeof neden, "/%s yalniz /KUR ile", ayarlar[i].komut);
            hatali(neden);
        }
    if (istenen.deneme && !istenen.kur && !degerli())
        hatali("/DENE yalniz /KUR veya adlarla");
    if (istenen.deneme)
        deneme_ac();
    if (herhangi)
        tty_off = 1;
    return istek();
}

void rapor(int adim, int sonuc, const char *yol)
{
    // No KOPYA_DOLU: a copy here runs in the command interpreter, whose
    // result does not come back (platform.h), so a full disk is not told
    // from any other reason.
    static const char *const kopya[] = {
        "kopyalandi (yeni)", "kopyalandi (eskisinin yerine)", "degismedi (net\\ ile ayni)",
        "kopyalanamadi", "kopyalanmadi: adindaki % komutla yazilamaz",
        "kopyalanmadi: adi bir aygitin"};
    static_assert(sizeof kopya / sizeof *kopya == KOPYA_DOLU, "a text for each copy but KOPYA_DOLU");
    // Up to DOSYA_YOK: the results after it come only from a flush that
    // answers, and DOS's answers nothing (commit.cpp).
    static const char *const dosya[] = {
        "degisti", "degismedi", "yazildi (yeni)", "sonuna kadar okunamadi",
        "yeni hali yazilamadi", "yerine yazilamadi (salt okunur?)", "dosya yok", "disk dolu"};
    char ad[80];
    const char *metin;
    // A dry run's report says first what it is, so that it does not read
    // as a past install's where it is kept in a file.
    static char baslik;
    if (istenen.deneme && !baslik && adim != ADIM_DEGER) {
        baslik = 1;
        yaz("Deneme: hicbir sey degistirilmez. Kurulum sunlari yapardi:\r\n");
    }
    if (adim == ADIM_DEGER) {
        yaz("LOMSAP: /");
        yaz(ayarlar[sonuc >> 2].komut);
        yaz(sonuc & 3 ? ": yalniz A-Z a-z 0-9 ve bosluk (/KLASOR: ayrica : \\): "
                      : ": en fazla 15 karakter (/KLASOR: 79): ");
        yaz(yol);
        yaz("\r\n");
        return;
    }
    str_format(ad, sizeof ad, adim == ADIM_KOPYA ? "C:\\NET\\%s: " : "%s: ", yol);
    str_upper(ad);
    yaz(ad);
    if (adim == ADIM_KAYNAK)
        metin = sonuc == KAYNAK_YARIM ? dosya[DOSYA_OKUNAMADI]
              : sonuc ? "kopyalanacak dosya yok: C:\\NET bos kaldi" : "kopyalanacak dosya yok";
    else if (adim == ADIM_DIZIN)
        metin = dizin_metni[sonuc] + 8;
    else if (adim == ADIM_KOPYA)
        metin = kopya[sonuc];
    else {
        if (sonuc >= DOSYA_OKUNAMADI)
            yaz(sonuc == DOSYA_YOK || !file_exists(yol)
                    ? "yazilmadi: " : "eski haliyle kaldi: ");
        metin = dosya[sonuc];
    }
    yaz(metin);
    // Only a step that is done can depend on room it may not find (a copy
    // and a file fail from the same value on).
    if (deneme_sikisik() && sonuc < KOPYA_HATA)
        yaz(" (diskte yer kalirsa)");
    yaz("\r\n");
}
