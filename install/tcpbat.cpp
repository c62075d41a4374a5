// The start-up batch C:\TCP.BAT, written anew on every install: it starts
// the client from C:\NET, logs on, connects the network folder as G: and
// shares C:\KELVODA.
#include "install.h"
#include "ortak.h"
#include "../app/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

namespace {

const char TCP_BAT[] = "c:\\tcp.bat";
// The batch is written whole under a name of its own and then takes the old
// one's place, so TCP.BAT is never missing or half written.
const Kayit tcp_kaydi = {TCP_BAT, "c:\\tcp.bak", "c:\\tcp.$$$", "ren c:\\tcp.bak tcp.bat"};

// The texts in their order; 0 stands for the network folder.
const char *const metinler[] = {
    "\nC:\\NET\\net initialize",
    "\nC:\\NET\\netbind.com",
    "\nC:\\NET\\umb.com",
    "\nC:\\NET\\tcptsr.exe",
    "\nC:\\NET\\tinyrfc.exe",
    "\nC:\\NET\\nmtsr.exe",
    "\nC:\\NET\\emsbfr.exe",
    "\nC:\\NET\\net logon /yes",
    "\nC:\\NET\\delay.exe 5",
    "\nnet use g: \"",
    0,
    "\"",
    "\nC:\\NET\\net share kelvoda=c:\\kelvoda /full /yes",
};

} // namespace

void tcpbatyaz()
{
    char satir[80];
    mem_fill(satir, 0, sizeof satir);
    if (!netvar) {
        file_remove(TCP_BAT);
        return;
    }
    // A TCP.BAT that cannot be removed (read-only, say) stays as it is.
    TFILE *cfptr = kayit_ac(&tcp_kaydi);
    if (!cfptr)
        return;
    for (const char *metin : metinler) {
        str_ncopy(satir, metin ? metin : path, (int)sizeof satir - 1);
        tf_write(cfptr, satir, str_len(satir));
        mem_fill(satir, 0, sizeof satir);
    }
    kaydet(0, cfptr, &tcp_kaydi);
}
