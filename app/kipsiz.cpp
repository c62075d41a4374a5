// Runs without the screen. The values are held to the rules of the entry
// dialogs (their characters and lengths) before anything is read or
// written; then the installed client's settings are read as the main
// screen reads them, the values take the place of what the dialogs would
// have set, and the install (or the names' write) runs as on the screen.
#include "kipsiz.h"
#include "../state/durum.h"
#include "../console/console.h"
#include "../install/adim.h"
#include "../install/install.h"
#include "../platform/platform.h"
#include "../platform/str.h"

// 0 when the dialog of the setting of row satir would take the value (or
// none is given); else reports the rule it breaks.
static int gecersiz(const char *deger, int satir)
{
    if (!deger)
        return 0;
    const Ayar &a = ayarlar[satir];
    int kural = -1;
    if (str_len(deger) > a.uzunluk)
        kural = DEGER_UZUN;
    for (const char *p = deger; *p && kural < 0; p++)
        if (!yasal((unsigned char)*p, a.legal))
            kural = DEGER_KARAKTER;
    if (kural < 0)
        return 0;
    rapor(ADIM_DEGER, kural + 4 * satir, deger);
    return 1;
}

int kipsiz(const Istek *istek)
{
    // Every value is checked, so that each refused one is reported.
    int red = 0;
    for (int i = 0; i < AYAR_SAYISI; i++)
        red |= gecersiz(istek->deger[i], i);
    if (red)
        return 2;
    adim_ac();
    dosya_oku();
    for (int i = 0; i < AYAR_SAYISI; i++)
        if (istek->deger[i])
            str_ncopy(ayarlar[i].deger, istek->deger[i], ayarlar[i].uzunluk);
    if (istek->kur)
        lomsap();
    else
        isimyaz();
    if (istek->deneme)
        deneme_goster();
    return adim_hatali();
}
