// The main loop, the main screen and the key loops of its two panes.
#include "lomsap.h"
#include "../state/durum.h"
#include "../console/console.h"
#include "../install/install.h"
#include "../platform/platform.h"
#include "../platform/str.h"

void calis()
{
    con_cursor(0);
    con_textbackground(MAVI);
    con_clrscr();
    while (cikis == 0) {
        ana_menu();
        if (TAB == 0)
            Eternet_Secim();
        else if (TAB == 1)
            Isim_Secim();
    }
    con_textbackground(SIYAH);
    con_textcolor(ACIKGRI);
    con_clrscr();
}

void ana_menu()
{
    char satir[80];

    con_textbackground(MAVI);
    con_clrscr();
    dosya_oku();
    baslik();

    con_textcolor(ACIKGRI);
    if (str_len(ethernetname) > 1) {
        str_format(satir, sizeof satir, "Ethernet Karti : %s", ethernetname);
        yaz(1, 4, satir);
    } else {
        yaz(1, 4, "Net Kurulu degil");
    }

    con_textcolor(BEYAZ);
    yaz(21, 6, "Eternet Kartinizin Markasini Seciniz");
    if (TAB == 0)
        cerceve(10, 7, 70, 12, BEYAZ, MAVI);
    else
        incecerceve(10, 7, 70, 12, BEYAZ, MAVI);

    // The install item is highlighted whichever pane is active; the names
    // pane heading keeps those colours.
    renk(SIYAH, ACIKGRI);
    for (int i = 0; i < MENU1_ITEMS; i++)
        yaz(11, 8 + i, menu1[i]);
    yaz(21, 14, "Bilgisayar Ismi ve Grup Isminizi Degistirin");

    if (TAB == 1)
        cerceve(10, 15, 70, 21, BEYAZ, MAVI);
    else
        incecerceve(10, 15, 70, 21, BEYAZ, MAVI);

    // A network folder too long for its line is cut so the line holds 49
    // characters.
    con_textcolor(ACIKGRI);
    for (int i = 0; i < ISIM_SATIRLARI; i++) {
        str_format(names[i], sizeof names[i], ayarlar[i].satir, ayarlar[i].deger);
        yaz(11, 16 + i, names[i]);
    }

    statusbar();
}

// The key loop of pane bolme (0 install, 1 names): its items, the chosen
// one highlighted, and the keys. Tab (to the other pane) and Esc (leave)
// end it; after Enter, F8 and F9 the main screen is drawn again. That draw
// highlights the install item itself, so only the names pane draws its
// highlight again; and it is drawn again only when it moved.
static void bolme_dongusu(short bolme)
{
    const int ilk = bolme == 0 ? 8 : 16;
    const int sayi = bolme == 0 ? (int)MENU1_ITEMS : (int)ISIM_SATIRLARI;
    short tab = 0, done = 0, refresh = 1;
    while (done == 0) {
        if (refresh == 1) {
            for (int i = 0; i < sayi; i++) {
                if (i == tab)
                    renk(SIYAH, ACIKGRI);
                else
                    renk(ACIKGRI, MAVI);
                yaz(11, ilk + i, bolme == 0 ? menu1[i] : names[i]);
            }
            refresh = 0;
        }
        short yeni = tab;
        switch (int k = kbhits()) {
        case KEY_ESC:
            cikis = 1;
            done = 1;
            break;
        case KEY_TAB:
            TAB = (short)(1 - bolme);
            done = 1;
            break;
        case KEY_ENTER:
        case KEY_F8:
        case KEY_F9:
            if (k != KEY_ENTER)
                isimgir(k == KEY_F8 ? 8 : 9);
            else if (bolme == 0)
                lomsap();
            else {
                isimgir(ayarlar[tab].secim);
                isimyaz();
            }
            ana_menu();
            refresh = (short)(bolme == 1);
            break;
        case KEY_UP:
            yeni = (short)(tab == 0 ? sayi - 1 : tab - 1);
            break;
        case KEY_DOWN:
            yeni = (short)(tab == sayi - 1 ? 0 : tab + 1);
            break;
        }
        if (yeni != tab) {
            tab = yeni;
            refresh = 1;
        }
    }
}

void Eternet_Secim()
{
    bolme_dongusu(0);
}

void Isim_Secim()
{
    bolme_dongusu(1);
}
