// Runs without the screen. The values are held to the rules of the entry
// dialogs (their characters and lengths) before anything is read or
// written; then the installed client's settings are read as the main
// screen reads them, the values take the place of what the dialogs would
// have set, and the install (or the names' write) runs as on the screen.
#include "kipsiz.h"
#include "durum.h"
#include "../console/console.h"
#include "../install/adim.h"
#include "../install/install.h"
#include "../platform/platform.h"
#include "../platform/str.h"

// 0 when the dialog of value number alan would take the value (or none is
// given); else reports the rule it breaks.
static int gecersiz(const char *deger, int alan)
{
    if (!deger)
        return 0;
    const char *legal = alan == 2 ? yol_kumesi : isim_kumesi;
    int kural = -1;
    if (str_len(deger) > (alan == 2 ? YOL_UZUNLUK : ISIM_UZUNLUK))
        kural = DEGER_UZUN;
    for (const char *p = deger; *p && kural < 0; p++)
        if (!yasal((unsigned char)*p, legal))
            kural = DEGER_KARAKTER;
    if (kural < 0)
        return 0;
    rapor(ADIM_DEGER, kural + 4 * alan, deger);
    return 1;
}

int kipsiz(const Istek *istek)
{
    if (gecersiz(istek->ad, 0) | gecersiz(istek->grup, 1) | gecersiz(istek->klasor, 2))
        return 2;
    adim_ac();
    dosya_oku();
    if (istek->ad)
        str_ncopy(computername, istek->ad, ISIM_UZUNLUK);
    if (istek->grup)
        str_ncopy(grupname, istek->grup, ISIM_UZUNLUK);
    if (istek->klasor)
        str_ncopy(path, istek->klasor, YOL_UZUNLUK);
    if (istek->kur)
        lomsap(0);
    else
        isimyaz();
    if (istek->deneme)
        deneme_goster();
    return adim_hatali();
}
