// The start-up batch C:\TCP.BAT, written anew on every install: it starts
// the client from C:\NET, logs on, connects the network folder as G: and
// shares C:\KELVODA.
#include "install.h"
#include "ortak.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

#define TCP_DOSYASI "c:\\", "tcp", "bat"
#define TCP_BAT KAYIT_ADI(TCP_DOSYASI)

// The batch is written whole under a name of its own and then takes the old
// one's place, so TCP.BAT is never missing or half written.
const Kayit tcp_kaydi = KAYIT(TCP_DOSYASI);

namespace {

// The texts before and after the network folder, each line end already
// CR LF as the file holds it.
const char bas[] =
    "\r\nC:\\NET\\net initialize"
    "\r\nC:\\NET\\netbind.com"
    "\r\nC:\\NET\\umb.com"
    "\r\nC:\\NET\\tcptsr.exe"
    "\r\nC:\\NET\\tinyrfc.exe"
    "\r\nC:\\NET\\nmtsr.exe"
    "\r\nC:\\NET\\emsbfr.exe"
    "\r\nC:\\NET\\net logon /yes"
    "\r\nC:\\NET\\delay.exe 5"
    "\r\nnet use g: \"";
const char son[] =
    "\""
    "\r\nC:\\NET\\net share kelvoda=c:\\kelvoda /full /yes";

} // namespace

void tcpbatyaz()
{
    if (!netvar) {
        file_remove(TCP_BAT);
        return;
    }
    // A TCP.BAT that cannot be removed (read-only, say) stays as it is.
    yarim_kaydi_tamamla(&tcp_kaydi);
    TFILE *cfptr = kayit_ac(&tcp_kaydi);
    if (!cfptr)
        return;
    tf_put(cfptr, bas, (int)sizeof bas - 1);
    tf_put(cfptr, path, str_len(path));
    tf_put(cfptr, son, (int)sizeof son - 1);
    kaydet(0, cfptr, &tcp_kaydi);
}
