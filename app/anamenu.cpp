// Main screen and pane loops. (Placeholder.)
#include "lomsap.h"
#include "../platform/platform.h"

void calis() {}
void ana_menu() {}
void baslik() {}
void statusbar() {}
void Eternet_Secim() {}
void Isim_Secim() {}
