// Placeholder until the console toolkit lands.
#include "console.h"

void cerceve(int, int, int, int, int, int) {}
void incecerceve(int, int, int, int, int, int) {}
int kbhits() { return 0; }
char *stringal(int, int, int, const char *, int) { static char s[1]; return s; }
short isimgir(short) { return 0; }
