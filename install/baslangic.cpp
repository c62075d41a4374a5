// The editors of the DOS start-up files: configyaz makes C:\CONFIG.SYS load
// IFSHLP.SYS from C:\NET, autoexecyaz puts C:\NET on the PATH that
// C:\AUTOEXEC.BAT sets. Both copy the old file upper-cased into a .BAK, line
// by line, and commit it in the old file's place.
//
// One loop serves both. It writes the text on as it comes and runs the
// line tests on the fly (the CONFIG.SYS editor: does the line so far equal
// the device line; the AUTOEXEC.BAT editor: has "PATH" or "C:\NET" occurred
// in it), so what a line gets at its end is known when it ends, whatever its
// length. A NUL byte is an ordinary character of the line.
#include "install.h"
#include "ortak.h"
#include "../app/kipsiz.h"
#include "../app/lomsap.h"
#include "../platform/str.h"

namespace {

const char DEVICE[] = "DEVICE=C:\\NET\\IFSHLP.SYS";
enum { DEVICE_UZUNLUK = 24 };

enum Kip { CONFIG, AUTOEXEC };

struct Duzen {
    Kip kip;
    Kayit kayit;           // the file and the names its commit goes through
    const char *ek;        // written at the end when no line passed the test
};

const Duzen config_duzen = {CONFIG, {"c:\\config.sys", "c:\\config.bak", "c:\\config.$$$",
                                     "ren c:\\config.bak config.sys"},
                            "\n" "DEVICE=C:\\NET\\IFSHLP.SYS"};
const Duzen autoexec_duzen = {AUTOEXEC, {"c:\\autoexec.bat", "c:\\autoexec.bak", "c:\\autoexec.$$$",
                                         "ren c:\\autoexec.bak autoexec.bat"},
                              "\nPATH=C:\\NET"};

// The state of the line tests within one line.
struct Satir {
    int i;            // config: characters of the line so far, while device holds
    int device;       // config: the line so far is the start of the device line
    Arayici path;     // autoexec: "PATH" in the upper-cased line
    Arayici cnet;     // autoexec: "C:\NET" in the upper-cased line
};

void satir_basla(Satir *s)
{
    s->i = 0;
    s->device = 1;
    ara_sifirla(&s->path);
    ara_sifirla(&s->cnet);
}

// The line test of a complete line: sets satir_var when the line counts, and
// tells whether ";C:\NET" is to follow its text (a PATH line that lacks it).
int satir_testi(const Duzen *d, const Satir *s, int *satir_var)
{
    if (d->kip == CONFIG) {
        if (s->device && s->i == DEVICE_UZUNLUK)
            *satir_var = 1;
        return 0;
    }
    if (!s->path.bulundu)
        return 0;
    *satir_var = 1;
    return !s->cnet.bulundu;
}

// Upper-cases a block in place and feeds the line tests; at each line feed
// decides that line. Writes the block on, with ";C:\NET" put in where a line
// gets it.
void blok(const Duzen *d, char *satir, int n, Satir *s, int *satir_var, TFILE *yeni)
{
    int yazilmadi = 0;                   // start of the bytes not yet written
    int i = s->i, device = s->device;
    for (int k = 0; k < n; k++) {
        // Past the start of a CONFIG.SYS line that is not the device line
        // only the upper-casing is left, up to the line feed.
        if (d->kip == CONFIG && !device) {
            char c;
            while (k < n && (c = satir[k]) != '\n') {
                satir[k] = (char)(c - (((unsigned char)(c - 'a') < 26) << 5));
                k++;
            }
            if (k == n)
                break;
        }
        char c = satir[k];
        if (c == '\n') {
            s->i = i;
            s->device = device;
            if (satir_testi(d, s, satir_var)) {
                tf_write(yeni, satir + yazilmadi, k - yazilmadi);
                tf_write(yeni, ";C:\\NET", 7);
                yazilmadi = k;           // the line feed goes with the next write
            }
            satir_basla(s);
            i = 0;
            device = 1;
            continue;
        }
        c = (char)(c - (((unsigned char)(c - 'a') < 26) << 5));   // a to z only
        satir[k] = c;
        if (d->kip == CONFIG) {
            if (device) {
                device = i < DEVICE_UZUNLUK && c == DEVICE[i];
                i++;
            }
        } else {
            ara_koy(&s->path, c);
            ara_koy(&s->cnet, c);
        }
    }
    s->i = i;
    s->device = device;
    tf_write(yeni, satir + yazilmadi, n - yazilmadi);
}

void duzenle(const Duzen *d)
{
    if (!netvar)
        return;
    yarim_kaydi_tamamla(&d->kayit);
    TFILE *cfptr = tf_open(d->kayit.dosya, "rt");
    // A start-up file that does not exist is taken as an empty one; one that
    // is there but cannot be read is left alone.
    if (!cfptr && tf_lasterror() != DOSERR_NOT_FOUND) {
        adim(ADIM_DOSYA, DOSYA_OKUNAMADI, d->kayit.dosya);
        return;
    }
    TFILE *cfyazptr = kayit_ac(&d->kayit);
    if (!cfyazptr) {
        if (cfptr)
            tf_close(cfptr);
        return;
    }
    // satir holds a block of the old file's text at a time, upper-cased in
    // place and written on as it stands: as much as the stream holds.
    char satir[512];
    Satir s;
    ara_basla(&s.path, "PATH");
    ara_basla(&s.cnet, "C:\\NET");
    satir_basla(&s);
    int satir_var = 0;
    for (;;) {
        int n = cfptr ? tf_read(cfptr, satir, sizeof satir) : 0;
        if (cfptr && tf_error(cfptr))
            break;                       // the commit step keeps the old file
        if (n == 0) {
            // The end of the file ends the last line (empty when the file
            // ends with a line feed).
            if (satir_testi(d, &s, &satir_var))
                tf_write(cfyazptr, ";C:\\NET", 7);
            if (!satir_var)
                tf_write(cfyazptr, d->ek, str_len(d->ek));
            else
                tf_write(cfyazptr, "\n", 1);
            break;
        }
        blok(d, satir, n, &s, &satir_var, cfyazptr);
        if (tf_error(cfyazptr))
            break;                       // a failed write: no sense reading on
    }
    kaydet(cfptr, cfyazptr, &d->kayit);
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
