// Placeholder until the installation writers land.
#include "install.h"

short lomsap(short) { return 0; }
void dosya_oku() {}
void isimyaz() {}
void configyaz() {}
void autoexecyaz() {}
void tcpbatyaz() {}
