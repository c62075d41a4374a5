// The report of a run without the screen: which steps failed, and each
// step's line in the build's words (the host's English, the DOS program's
// Turkish), which the platform writes.
#include "adim.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

static char acik;       // steps are reported
static char hatali;     // a step could not do its work
static char deneme;     // the run is a dry run: its report says so first

void adim_ac(int d)
{
    acik = 1;
    deneme = (char)d;
}

void adim_kapat()
{
    acik = hatali = deneme = 0;
}

int adim_acik()
{
    return acik;
}

int adim_hatali()
{
    return hatali;
}

void adim(int tur, int sonuc, const char *yol)
{
    if (!acik)
        return;
    if (tur == ADIM_KAYNAK || tur == ADIM_DIZIN ||
        (tur == ADIM_KOPYA && sonuc >= KOPYA_HATA) ||
        (tur == ADIM_DOSYA && sonuc >= DOSYA_OKUNAMADI))
        hatali = 1;
    rapor(tur, sonuc, yol);
}

namespace {

#if defined(LOMSAP_DOS)
// No KOPYA_DOLU: a copy here runs in the command interpreter, whose result
// does not come back (platform.h), so a full disk is not told from any
// other reason.
const char *const kopya_metni[] = {
    "kopyalandi (yeni)", "kopyalandi (eskisinin yerine)", "degismedi (net\\ ile ayni)",
    "kopyalanamadi", "kopyalanmadi: adindaki % komutla yazilamaz",
    "kopyalanmadi: adi bir aygitin"};
static_assert(sizeof kopya_metni / sizeof *kopya_metni == KOPYA_DOLU,
              "a text for each copy but KOPYA_DOLU");
// Up to DOSYA_DOLU: the results after it come only from a flush that
// answers, and DOS's answers nothing (commit.cpp).
const char *const dosya_metni[] = {
    "degisti", "degismedi", "yazildi (yeni)", "sonuna kadar okunamadi",
    "yeni hali yazilamadi", "yerine yazilamadi (salt okunur?)", "dosya yok", "disk dolu"};
const char yazilmadi[] = "yazilmadi: ";
const char eski_haliyle[] = "eski haliyle kaldi: ";
const char yer_kalirsa[] = " (diskte yer kalirsa)";
enum { SATIR = 128 };
#else
const char *const kopya_metni[] = {
    "copied from net\\ (new)", "copied from net\\ (replaced)",
    "unchanged (the same as in net\\)", "could not be copied from net\\",
    "not copied: its name holds %, which a DOS command line cannot carry",
    "not copied: DOS takes its name for a device",
    "could not be copied from net\\: the disk is full"};
// "%s": why writing out to the disk failed (yazma_nedeni).
const char *const dosya_metni[] = {
    "changed", "unchanged", "written (new)",
    "it could not be read to its end",
    "the new content could not be written",
    "it could not be replaced (read-only?)",
    "there is no such file",
    "the disk is full",
    "the files copied into C:\\NET could not be written out to the disk (%s)",
    "new content in place, but it could not be written out to the disk (%s): a power cut may undo it"};
const char yazilmadi[] = "not written: ";
const char eski_haliyle[] = "kept as it was: ";
const char yer_kalirsa[] = " (if the disk still has room)";
// A line holds a DOS path, the words and the machine's reason.
enum { SATIR = 512 };
#endif

} // namespace

void rapor(int tur, int sonuc, const char *yol)
{
    // A dry run's report says first what it is, so that it does not read
    // as a past install's where it is kept in a file.
    static char baslik;
    if (deneme && !baslik) {
        baslik = 1;
        rapor_satiri(DIL("Dry run: nothing is changed. The install would do this:",
                         "Deneme: hicbir sey degistirilmez. Kurulum sunlari yapardi:"));
    }
    char satir[SATIR];
    int n = str_format(satir, SATIR, tur == ADIM_KOPYA ? "C:\\NET\\%s: " : "%s: ", yol);
    // The names in upper case, as DOS shows them (the host's net\ as it is
    // named in the current directory).
#if !defined(LOMSAP_DOS)
    if (tur != ADIM_KAYNAK)
#endif
        str_upper(satir);
    int ad = n;                   // the length of the name and its ": "
    const char *metin;
    const char *neden = 0;        // the machine's reason, in the place of "%s"
    if (tur == ADIM_KAYNAK) {
#if defined(LOMSAP_DOS)
        metin = sonuc == KAYNAK_YARIM ? dosya_metni[DOSYA_OKUNAMADI]
              : sonuc ? "kopyalanacak dosya yok: C:\\NET bos kaldi" : "kopyalanacak dosya yok";
#else
        metin = sonuc == KAYNAK_YARIM
                    ? "could not be read to its end: a file not named above was not copied"
              : sonuc ? "no file to copy (%s): C:\\NET was made, and stays empty"
                      : "no file to copy (%s)";
        neden = kaynak_nedeni();
#endif
    } else if (tur == ADIM_DIZIN) {
#if defined(LOMSAP_DOS)
        metin = dizin_metni[sonuc] + 8;
#else
        metin = sonuc == DIZIN_BOZUK
                    ? "damaged (its first entries are not . and ..): no file copied into it "
                      "and no start-up file changed; mend the disk with fsck.fat (CHKDSK on "
                      "DOS) first"
                    : "could not be made: no file copied into it";
#endif
    } else if (tur == ADIM_KOPYA) {
        metin = kopya_metni[sonuc];
    } else {
        // A file that could not be written and is not there was not kept
        // (one whose new content is in place says so itself).
        int kaldi = sonuc >= DOSYA_OKUNAMADI;
#if !defined(LOMSAP_DOS)
        kaldi = kaldi && sonuc != DOSYA_DISKTE_DEGIL;
        neden = yazma_nedeni();
#endif
        if (kaldi)
            n += str_format(satir + n, SATIR - n,
                            sonuc == DOSYA_YOK || !file_exists(yol) ? yazilmadi : eski_haliyle, 0);
        metin = dosya_metni[sonuc];
    }
    n += str_format(satir + n, SATIR - n, metin, neden);
    // Only a step that is done can depend on room it may not find (a copy
    // and a file fail from the same value on); the host tells it of the
    // copies and files.
    int sikisik = deneme_sikisik() && sonuc < KOPYA_HATA;
#if !defined(LOMSAP_DOS)
    sikisik = sikisik && tur <= ADIM_DOSYA;
#endif
    if (sikisik)
        str_format(satir + n, SATIR - n, yer_kalirsa, 0);
    if (tur != ADIM_KOPYA) {
        rapor_satiri(satir);
        return;
    }
#if defined(LOMSAP_DOS)
    (void)ad;
    rapor_kopya(satir, 0);
#else
    // A copy made waits for its flush: where that fails, a replacement
    // kept the old file, and a new one is there but not on the disk.
    if (sonuc != KOPYA_YENI && sonuc != KOPYA_DEGISTI) {
        rapor_kopya(satir, 0);
        return;
    }
    char yazilamazsa[SATIR];
    mem_copy(yazilamazsa, satir, ad);
    str_copy(yazilamazsa + ad,
             sonuc == KOPYA_DEGISTI
                 ? "kept as it was: its copy from net\\ could not be written out to the disk (%s)"
                 : "copied from net\\ (new), but it could not be written out to the disk (%s)");
    rapor_kopya(satir, yazilamazsa);
#endif
}
