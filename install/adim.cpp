#include "adim.h"
#include "../platform/platform.h"

static char acik;       // steps are reported
static char hatali;     // a step could not do its work

void adim_ac()
{
    acik = 1;
}

void adim_kapat()
{
    acik = hatali = 0;
}

int adim_acik()
{
    return acik;
}

int adim_hatali()
{
    return hatali;
}

void adim(int tur, int sonuc, const char *yol)
{
    if (!acik)
        return;
    if (tur == ADIM_KAYNAK || tur == ADIM_DIZIN ||
        (tur == ADIM_KOPYA && sonuc >= KOPYA_HATA) ||
        (tur == ADIM_DOSYA && sonuc >= DOSYA_OKUNAMADI))
        hatali = 1;
    rapor(tur, sonuc, yol);
}
