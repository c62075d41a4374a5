// The entry dialogs: one full screen per setting (ayarlar) with its help
// text, a prompt and an input field edited by stringal; the result replaces
// the setting (after Esc it is the value from before, so nothing changes).
#include "console.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

void isimgir(short secim)
{
    con_textbackground(MAVI);
    con_clrscr();
    baslik();
    statusbar();

    con_gotoxy(10, 5);
    con_textbackground(MAVI);
    con_textcolor(ACIKGRI);

    // No dialog answers to other selectors (F9 passes 9): the caller draws
    // the main screen again.
    for (const Ayar &a : ayarlar) {
        if (a.secim != secim)
            continue;
        for (int i = 0; i < 5 && a.yardim[i].metin; i++)
            yaz(10, a.yardim[i].satir, a.yardim[i].metin);
        yaz(10, 12, a.istem);
        // The blank field at (32, 12) in light grey, the edit, and the
        // result copied into the setting.
        con_textbackground(ACIKGRI);
        yaz(32, 12, a.bos);
        str_ncopy(a.deger, stringal(32, 12, a.uzunluk, a.legal, a.deger), a.uzunluk);
        break;
    }
}
