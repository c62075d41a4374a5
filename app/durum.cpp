// The setup state with its built-in defaults, in declaration order.
#include "durum.h"

char ethernetname[30] = "";
short TAB = 0;
short cikis = 0;
char names[3][50] = {"", "", ""};
char netvar = 0;
char computername[16] = "ORMI";
char grupname[16] = "WORKGROUP";
char lomsapyolu[80] = "D:\\LOMSAP";
char path[80] = "\\\\bilgadi\\klasoradi";
const char *const menu1[MENU1_ITEMS] = {
    "                          KUR                              "};
