// The main loop, the main screen and the key loops of its two panes.
#include "lomsap.h"
#include "durum.h"
#include "../console/console.h"
#include "../install/install.h"
#include "../platform/platform.h"
#include "../platform/str.h"

static void renk(int yazi, int zemin)
{
    con_textcolor(yazi);
    con_textbackground(zemin);
}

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
    str_format(names[0], sizeof names[0], "Bilgisayar Adi    : %s ", computername);
    str_format(names[1], sizeof names[1], "Calisma Grubu Adi : %s", grupname);
    str_format(names[2], sizeof names[2], "Baglanti Yolu : %s", path);
    for (int i = 0; i < 3; i++)
        yaz(11, 16 + i, names[i]);

    statusbar();
}

void Eternet_Secim()
{
    short tab = 0, done = 0, refresh = 1;
    while (done == 0) {
        if (refresh == 1) {
            for (int i = 0; i < MENU1_ITEMS; i++) {
                if (i == tab)
                    renk(SIYAH, ACIKGRI);
                else
                    renk(ACIKGRI, MAVI);
                yaz(11, 8 + i, menu1[i]);
            }
            refresh = 0;
        }
        switch (kbhits()) {
        case KEY_ESC:
            cikis = 1;
            done = 1;
            break;
        case KEY_TAB:
            TAB = 1;
            done = 1;
            break;
        case KEY_ENTER:
            lomsap(tab);
            ana_menu();
            break;
        case KEY_F8:
            isimgir(8);
            ana_menu();
            break;
        case KEY_F9:
            isimgir(9);
            ana_menu();
            break;
        }
    }
}

void Isim_Secim()
{
    short tab = 0, done = 0, refresh = 1;
    while (done == 0) {
        if (refresh == 1) {
            for (int i = 0; i < 3; i++) {
                if (i == tab)
                    renk(SIYAH, ACIKGRI);
                else
                    renk(ACIKGRI, MAVI);
                yaz(11, 16 + i, names[i]);
            }
            refresh = 0;
        }
        switch (kbhits()) {
        case KEY_F8:
            isimgir(8);
            ana_menu();
            refresh = 1;
            break;
        case KEY_F9:
            isimgir(9);
            ana_menu();
            refresh = 1;
            break;
        case KEY_TAB:
            TAB = 0;
            done = 1;
            break;
        case KEY_ENTER:
            isimgir(tab);
            isimyaz();
            ana_menu();
            refresh = 1;
            break;
        case KEY_ESC:
            cikis = 1;
            done = 1;
            break;
        case KEY_UP:
            tab = (short)(tab == 0 ? 2 : tab - 1);
            refresh = 1;
            break;
        case KEY_DOWN:
            tab = (short)(tab == 2 ? 0 : tab + 1);
            refresh = 1;
            break;
        }
    }
}
