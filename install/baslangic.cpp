// The editors of the DOS start-up files: configyaz makes C:\CONFIG.SYS load
// IFSHLP.SYS from C:\NET, autoexecyaz puts C:\NET on the PATH that
// C:\AUTOEXEC.BAT sets. Both copy the old file upper-cased into a .BAK, line
// by line, and commit it in the old file's place.
//
// One loop serves both. It writes every character as it comes and runs the
// line tests on the fly (the CONFIG.SYS editor: does the line so far equal
// the device line; the AUTOEXEC.BAT editor: has "PATH" or "C:\NET" occurred
// in it), so what a line gets at its end is known when it ends, whatever its
// length. A NUL byte is an ordinary character of the line.
#include "install.h"
#include "ortak.h"
#include "../app/lomsap.h"
#include "../platform/str.h"

namespace {

const char DEVICE[] = "DEVICE=C:\\NET\\IFSHLP.SYS";
enum { DEVICE_UZUNLUK = 24 };

enum Kip { CONFIG, AUTOEXEC };

struct Duzen {
    Kip kip;
    const char *eski;      // the old file
    const char *yeni;      // its new content, committed by renaming
    const char *ren;       // the rename command of the commit step
    const char *ek;        // written at the end when no line passed the test
};

const Duzen config_duzen = {CONFIG, "c:\\config.sys", "c:\\config.bak",
                            "ren c:\\config.bak config.sys", "\n" "DEVICE=C:\\NET\\IFSHLP.SYS"};
const Duzen autoexec_duzen = {AUTOEXEC, "c:\\autoexec.bat", "c:\\autoexec.bak",
                              "ren c:\\autoexec.bak autoexec.bat", "\nPATH=C:\\NET"};

// The state of the line tests within one line.
struct Satir {
    int i;            // characters of the line so far
    int device;       // config: the line so far is the start of the device line
    Arayici path;     // autoexec: "PATH" in the upper-cased line
    Arayici cnet;     // autoexec: "C:\NET" in the upper-cased line
};

void satir_basla(Satir *s)
{
    s->i = 0;
    s->device = 1;
    ara_basla(&s->path, "PATH");
    ara_basla(&s->cnet, "C:\\NET");
}

void duzenle(const Duzen *d)
{
    if (!netvar)
        return;
    TFILE *cfptr = tf_open(d->eski, "rt");
    // A start-up file that does not exist is taken as an empty one; one that
    // is there but cannot be read is left alone.
    if (!cfptr && tf_lasterror() != DOSERR_NOT_FOUND)
        return;
    TFILE *cfyazptr = tf_open(d->yeni, "wt");
    if (!cfyazptr) {
        if (cfptr)
            tf_close(cfptr);
        return;
    }
    Cikti out;
    cikti_ac(&out, cfyazptr);
    Satir s;
    satir_basla(&s);
    int satir_var = 0;
    for (;;) {
        int chr = cfptr ? tf_getc(cfptr) : TF_EOF;
        if (cfptr && tf_error(cfptr))
            break;                           // the commit step keeps the old file
        int son = cfptr ? tf_eof(cfptr) : 1;
        if (chr != '\n' && !son) {
            char c = (char)chr_upper(chr);
            cikti_koy(&out, c);
            if (d->kip == CONFIG) {
                if (s.i >= DEVICE_UZUNLUK || c != DEVICE[s.i])
                    s.device = 0;
            } else {
                ara_koy(&s.path, c);
                ara_koy(&s.cnet, c);
            }
            s.i++;
            continue;
        }
        // The line is complete, ended by a line feed or by the end of the file.
        if (d->kip == CONFIG) {
            if (s.device && s.i == DEVICE_UZUNLUK)
                satir_var = 1;
        } else if (s.path.bulundu) {
            satir_var = 1;
            if (!s.cnet.bulundu)
                cikti_yaz(&out, ";C:\\NET");
        }
        if (!satir_var && son)
            cikti_yaz(&out, d->ek);
        else
            cikti_koy(&out, '\n');
        satir_basla(&s);
        if (son || cikti_bosalt(&out))
            break;
    }
    cikti_bosalt(&out);
    kaydet(cfptr, cfyazptr, d->eski, d->yeni, d->ren);
}

} // namespace

void configyaz()
{
    duzenle(&config_duzen);
}

void autoexecyaz()
{
    duzenle(&autoexec_duzen);
}
