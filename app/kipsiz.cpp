// Runs without the screen. The command line's switches are held to their
// rules, and the values to the rules of the entry dialogs (their
// characters and lengths), before anything is read or written; then the
// installed client's settings are read as the main screen reads them, the
// values take the place of what the dialogs would have set, and the
// install (or the names' write) runs as on the screen.
#include "kipsiz.h"
#include "../state/durum.h"
#include "../console/console.h"
#include "../install/adim.h"
#include "../install/install.h"
#include "../platform/platform.h"
#include "../platform/str.h"

#if defined(LOMSAP_DOS)
#define KOMUT_ADI(secenek, anahtar) anahtar
#else
#define KOMUT_ADI(secenek, anahtar) secenek
#endif

namespace {

// The switches, in the order of Istek's values: the settings of the names
// pane by their rows of ayarlar, then the install's and the dry run's.
const komut_anahtari anahtarlar[ANAHTAR_SAYISI] = {
    {KOMUT_ADI("--computer-name", "AD"), 1},
    {KOMUT_ADI("--workgroup", "GRUP"), 1},
    {KOMUT_ADI("--network-folder", "KLASOR"), 1},
    {KOMUT_ADI("--install", "KUR"), 0},
    {KOMUT_ADI("--dry-run", "DENE"), 0},
};

// 0 when the dialog of the setting of row satir would take the value (or
// none is given); else says which rule it breaks.
int gecersiz(const char *deger, int satir)
{
    if (!deger)
        return 0;
    const Ayar &a = ayarlar[satir];
    int uzun = str_len(deger) > a.uzunluk;
    int karakter = 0;
    for (const char *p = deger; *p && !uzun && !karakter; p++)
        karakter = !yasal((unsigned char)*p, a.legal);
    if (!uzun && !karakter)
        return 0;
    char metin[96];
#if defined(LOMSAP_DOS)
    str_format(metin, sizeof metin,
               karakter ? "LOMSAP: /%s: yalniz A-Z a-z 0-9 ve bosluk (/KLASOR: ayrica : \\): "
                        : "LOMSAP: /%s: en fazla 15 karakter (/KLASOR: 79): ",
               anahtarlar[satir].ad);
#else
    int n = str_format(metin, sizeof metin, "lomsap: %s: ", anahtarlar[satir].ad);
    if (karakter)    // a path takes ":" and "\" besides what a name takes
        str_format(metin + n, (int)sizeof metin - n, "only %s: ",
                   mem_chr(a.legal, '\\', str_len(a.legal)) ? "A-Z, a-z, 0-9, blank, : and \\"
                                                            : "A-Z, a-z, 0-9 and blank");
    else {
        char sayi[12], *s = sayi + sizeof sayi - 1;
        *s = 0;
        for (int u = a.uzunluk; u > 0 || !*s; u /= 10)
            *--s = (char)('0' + u % 10);
        str_format(metin + n, (int)sizeof metin - n, "at most %s characters: ", s);
    }
#endif
    rapor_red(metin, deger);
    return 1;
}

} // namespace

int komut_oku(int argc, char **argv, Istek *istek)
{
    const char **v = istek->verilen;
    platform_start(argc, argv, anahtarlar, ANAHTAR_SAYISI, v);
    int ad = 0;
    for (int i = 0; i < ISIM_SATIRLARI; i++) {
        if (!v[i])
            continue;
        ad = 1;
        if (ayarlar[i].kurulumla && !v[ANAHTAR_KUR]) {
            char neden[80];
            str_format(neden, sizeof neden,
                       DIL("%s is written only by an install: give --install too",
                           "/%s yalniz /KUR ile"),
                       anahtarlar[i].ad);
            komut_hatali(neden);
        }
    }
    if (v[ANAHTAR_DENE] && !v[ANAHTAR_KUR] && !ad)
        komut_hatali(DIL("--dry-run needs --install, --computer-name or --workgroup",
                         "/DENE yalniz /KUR veya adlarla"));
    int ekransiz = v[ANAHTAR_KUR] || ad;
    platform_run(ekransiz, v[ANAHTAR_DENE] != 0);
    return ekransiz;
}

int kipsiz(const Istek *istek)
{
    const char *const *v = istek->verilen;
    // Every value is checked, so that each refused one is reported.
    int red = 0;
    for (int i = 0; i < ISIM_SATIRLARI; i++)
        red |= gecersiz(v[i], i);
    if (red)
        return 2;
    adim_ac(v[ANAHTAR_DENE] != 0);
    dosya_oku();
#pragma GCC unroll 1    // one call in a loop is the smaller code on DOS
    for (int i = 0; i < ISIM_SATIRLARI; i++)
        if (v[i])
            str_ncopy(ayarlar[i].deger, v[i], ayarlar[i].uzunluk);
    if (v[ANAHTAR_KUR])
        lomsap();
    else
        isimyaz();
    if (v[ANAHTAR_DENE])
        deneme_goster();
    return adim_hatali();
}
