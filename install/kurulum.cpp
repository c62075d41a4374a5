// The install: C:\NET is made when it is not known to exist, every ordinary
// file of net\ is copied into it with one copy command each, reported on
// row 24, and then the four writers run in their order.
#include "install.h"
#include "adim.h"
#include "ortak.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

enum { ILERLEME_SATIRI = 24 };
// C:\NET a directory that can take the copies (after DIZIN_YOK, DIZIN_BOZUK).
enum { DIZIN_SAGLAM = DIZIN_BOZUK + 1 };

namespace {

// A name that DOS takes for a device whatever its extension: copying from
// it would read the keyboard or a port, or never end.
int aygit_adi(const char *ad)
{
    static const char *const aygitlar[] = {
        "CON", "PRN", "AUX", "NUL", "CLOCK$",
        "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3",
    };
    char kok[9];
    int n = 0;
    while (ad[n] && ad[n] != '.' && n < 8) {
        kok[n] = ad[n];
        n++;
    }
    if (ad[n] && ad[n] != '.')
        return 0;
    kok[n] = 0;
    for (const char *a : aygitlar)
        if (str_cmp(kok, a) == 0)
            return 1;
    return 0;
}

// The first two bytes of a name, as one word.
unsigned short ilk_iki(const char *ad)
{
    unsigned short w;
    __builtin_memcpy(&w, ad, 2);
    return w;
}

// Whether C:\NET can take the copies: DIZIN_YOK when it is no directory
// (md could not make it, and a copy to "c:\net" would make a file of that
// name instead, each copy over the last), DIZIN_BOZUK when its first two
// entries are not "." and ".." (a power cut while DOS made it leaves its
// cluster unwritten, or free in the FAT, and DOS would hand that cluster to
// a copy as well: two files on one cluster), else DIZIN_SAGLAM. DOS's
// search gives a directory's entries in their order on the disk; the
// host's gives "." and ".." first for every directory but the root, as its
// file system keeps no such entries that could be lost. A directory that
// md has just made (yeni) is taken as whole: DOS wrote it a moment ago, and
// a dry run's, made only in its record, lists no entries at all.
// A C:\NET in which the search ends after ".." (bos_dizin) holds no file
// that a copy would find before it: no copy then looks for its target first.
int bos_dizin;

int istemci_dizini(int yeni)
{
    static dos_find f;
    // Known empty only by this search: never from an earlier install's.
    bos_dizin = 0;
    int rc = dos_findfirst("c:\\net\\*.*", DOS_ATTR_DIR, &f);
    if (rc == DOSERR_PATH_NOT_FOUND)
        return DIZIN_YOK;
    if (yeni)
        return DIZIN_SAGLAM;
    // "." first, then "..": their first two bytes, read as one word (no
    // other name of DOS begins with a dot). Where the search found nothing
    // (rc not 0), its record gives no next entry either.
    if (!(ilk_iki(f.name) == '.' && dos_findnext(&f) == 0 && ilk_iki(f.name) == ('.' | '.' << 8)))
        return DIZIN_BOZUK;
    // Only the search's proper end tells of no more entries (the search
    // finds ordinary files, as each copy's own search below does).
    bos_dizin = dos_findnext(&f) == DOSERR_NO_MORE_FILES;
    return DIZIN_SAGLAM;
}

// A file named with % cannot be copied by a command line: an interpreter
// takes % for the start of a variable.
int komut_adi_degil(const char *ad)
{
    for (; *ad; ad++)
        if (*ad == '%')
            return 1;
    return 0;
}

// The entry of the file hedef, with its size and time of last write;
// 0 when there is none.
int hedef_bul(const char *hedef, dos_find *h)
{
    return dos_findfirst(hedef, 0, h) == 0;
}

// What a search told of a file of net\: the head of its record, up to
// its size and time of last write (ENTRY bytes).
struct Girdi {
    char name[13];
    unsigned char attr;
    unsigned long size;
    unsigned short wtime, wdate;
};
enum { ENTRY = __builtin_offsetof(Girdi, wdate) + 2, BOY = __builtin_offsetof(Girdi, size) };
static_assert(__builtin_offsetof(dos_find, size) == BOY &&
              __builtin_offsetof(dos_find, wtime) == __builtin_offsetof(Girdi, wtime) &&
              __builtin_offsetof(dos_find, wdate) + 2 == ENTRY, "Girdi is the head of dos_find");

// The same size and time of last write.
int ayni_kayit(const void *a, const void *b)
{
    return mem_equal((const char *)a + BOY, (const char *)b + BOY, ENTRY - BOY);
}

// One file's copy (f the source): a file new in C:\NET, one replaced, one
// whose bytes were those of net\ already, or a copy that failed. A target
// of the source's size is compared with it first: only bytes known to be
// the same before make it "unchanged". Where the platform tells what the
// command did (the host makes its copies itself), that is the verdict; a
// copy that failed leaves the old file whole, so bytes that were the
// source's still are. Where it cannot (a DOS child interpreter), the
// directory entry tells it: a copy leaves the source's size, with the
// source's time (DOS) or a time of its own (an emulator's COPY), and a
// command that did not copy leaves the entry as it was. An entry as it was
// is told by the bytes: a COPY over a file of the source's size and time
// leaves the entry as it found it, and so may an emulator's COPY that
// stamps its own time within the two seconds of the old one. An
// interpreter whose COPY takes no /Y (those never ask before replacing)
// gets the command again without it. Non-zero when C:\NET holds the
// source's bytes.
int kopyala(const Girdi *f, const char *kaynak, const char *hedef)
{
    static char komut[80];
    static dos_find once, sonra;
    int vardi = !bos_dizin && hedef_bul(hedef, &once);
    int esit = vardi && once.size == f->size && file_equal(kaynak, hedef);
    // Bytes that are the source's already are not copied again: a copy
    // over them would only open a window in which a power cut leaves the
    // installed file partial.
    int kopyalandi = esit, sonuc = COMMAND_UNKNOWN;
    static const char *const komutlar[] = {"copy/y net\\%s c:\\net", "copy net\\%s c:\\net"};
    for (const char *bicim : komutlar) {
        if (esit)
            break;
        str_format(komut, sizeof komut, bicim, f->name);
        dos_command(komut);
        sonuc = dos_command_result();
        if (sonuc != COMMAND_UNKNOWN) {
            kopyalandi = sonuc == 0;
            break;
        }
        kopyalandi = hedef_bul(hedef, &sonra) && sonra.size == f->size &&
                     (!vardi || !ayni_kayit(&sonra, &once) || file_equal(kaynak, hedef));
        if (kopyalandi)
            break;
    }
    adim(ADIM_KOPYA, kopyalandi ? (esit ? KOPYA_AYNI : vardi ? KOPYA_DEGISTI : KOPYA_YENI)
                     : sonuc == DOSERR_DISK_FULL ? KOPYA_DOLU : KOPYA_HATA,
         f->name);
    return kopyalandi;
}

// The files of net\ for one round of copies, taken before its first copy:
// no search of net\ stays open while a command runs (an emulator or a
// network redirector may not keep it across the child's own searches). A
// net\ of more files is taken in rounds, each a new search that passes
// over the entries up to the last one of the round before. Each round
// walks net\ from its start, but on the host where its search still stands
// as the round before left it (nothing of net\ changed meanwhile): there
// the walk goes on.
Girdi liste[LISTE];

// One file of net\: copied, or its line says why not. Non-zero when
// C:\NET holds its bytes. Kept a function of its own: taken into the
// rounds' loop, it would leave that loop's variables no registers, and the
// DOS image would grow by about 100 bytes.
__attribute__((noinline)) int dosya_kopyala(const Girdi *f, char *ayar)
{
    static char kaynak[80], hedef[80];
    str_format(kaynak, sizeof kaynak, "net\\%s", f->name);
    str_format(hedef, sizeof hedef, "c:\\net\\%s", f->name);
    con_gotoxy(1, ILERLEME_SATIRI);
    int sonuc = aygit_adi(f->name) ? KOPYA_AYGIT : komut_adi_degil(f->name) ? KOPYA_ATLANDI : -1;
    if (sonuc < 0 && str_cmp(f->name, "SYSTEM.INI") == 0) {
        str_copy(ayar, kaynak);
        return 1;
    }
    // Started in the root of C:, net\ is C:\NET itself, and a copy onto
    // itself could empty the file.
    if (sonuc < 0 && file_same(kaynak, hedef))
        sonuc = KOPYA_AYNI;
    if (sonuc < 0)
        return kopyala(f, kaynak, hedef);
    adim(ADIM_KOPYA, sonuc, f->name);
    return sonuc == KOPYA_AYNI;
}

} // namespace

const char *const dizin_metni[2] = {"C:\\NET: yapilamadi: hicbir dosya kopyalanmadi",
                                    "C:\\NET: bozuk, kurulmadi: once CHKDSK onarmali"};

void lomsap()
{
    yarim_kalanlari_sil();
    int yeni = !netvar;
    if (yeni) {
        dos_command("md c:\\net");
        netvar = 1;          // whether or not md could make it
    }
    // The client's settings file is not copied over the installed one: its
    // patch takes it from net\ and puts the result in place in one step, so
    // the installed file keeps the user's names until the new one is whole.
    char ayar[80];
    ayar[0] = 0;
    // A C:\NET that cannot take the copies gets none. A damaged one leaves
    // every start-up file as it is: the disk is its checker's first.
    int dizin = istemci_dizini(yeni);
    if (dizin != DIZIN_SAGLAM) {
        adim(ADIM_DIZIN, dizin, "C:\\NET");
        // Row 24 says it on the screen; a run without the screen draws
        // nothing, and has its step line.
        if (dizin) {
            con_gotoxy(1, ILERLEME_SATIRI);
            con_write(dizin_metni[DIZIN_BOZUK]);
            return;
        }
    } else {
        // gecen: the entries of net\ that the rounds took; rc how the last
        // search ended: 0 when the table was full and more may follow.
        int gecen = 0, rc;
        do {
            static dos_find f;
            int n = 0, atla = gecen;
#if !defined(LOMSAP_DOS)
            // The host's search may stand as the round before left it: its
            // entry, the one past the last taken, is this round's first, as
            // a new search would find it past all those before.
            if (atla && dos_find_stands(&f))
                rc = atla = 0;
            else
#endif
            rc = dos_findfirst("net\\*.*", 0, &f);
            for (; rc == 0 && n < LISTE; rc = dos_findnext(&f))
                if (atla)
                    atla = str_cmp(f.name, liste[LISTE - 1].name);
                else
                    mem_copy(liste + n++, &f, ENTRY);
            // The last entry of the round before is gone: net\ changed
            // meanwhile, and where to go on is not known.
            if (atla)
                rc = -1;
            for (int i = 0; i < n; i++) {
                int kopyalandi = dosya_kopyala(liste + i, ayar);
                // The command's own report stands on row 24; 56 blanks cover
                // it. The line goes out in one write, the blanks after its
                // text, and the cursor stays after the text, where the next
                // command's report begins. A run without the screen has its
                // step lines.
                if (!adim_acik()) {
                    static char satir[80];
                    int k = str_format(satir, sizeof satir,
                                       kopyalandi ? "%s kopyalandi" : "%s kopyalanamadi", liste[i].name);
                    int dolu = k;
                    for (; dolu < 56; dolu++)
                        satir[dolu] = ' ';
                    con_gotoxy(1, ILERLEME_SATIRI);
                    con_writen(satir, dolu);
                    con_gotoxy(1 + k, ILERLEME_SATIRI);
                }
            }
            gecen += n;
        } while (rc == 0);
        // Every entry the searches gave has its line. A search that found
        // none says so, and that the C:\NET md made just now stays empty;
        // one that failed on the way (a failing disk, or
        // net\ changed between two rounds) may have left others, and says
        // that.
        if (rc != DOSERR_NO_MORE_FILES || !gecen)
            adim(ADIM_KAYNAK, gecen ? KAYNAK_YARIM : yeni ? KAYNAK_BOS : 0, "net\\");
    }
    // The copies go out to the disk before any file names them. Where the
    // disk could not take them, the four files stay as they were: no
    // CONFIG.SYS names a driver that a power cut may take away.
    if (disk_flush() != 0) {
        for (const Kayit *k : kayitlar)
            adim(ADIM_DOSYA, DOSYA_KOPYALAR, k->dosya);
        return;
    }
    if (ayar[0])
        isimyaz_kaynak(ayar);
    else
        isimyaz();
    configyaz();
    autoexecyaz();
    tcpbatyaz();
}
