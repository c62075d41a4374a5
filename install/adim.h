// The report of a run without the screen: the install's driver and writers
// tell each step here (ADIM_ and its result), rapor.cpp words it in the
// build's words, and the platform writes the line. On the screen nothing
// is reported.
#ifndef LOMSAP_ADIM_H
#define LOMSAP_ADIM_H

// What each step of such a run did. yol names the file (or directory) of
// the step.
enum {
    ADIM_KOPYA,          // a file of net\ copied into C:\NET: sonuc a KOPYA_ value
    ADIM_DOSYA,          // a file written or edited: sonuc a DOSYA_ value
    ADIM_KAYNAK,         // net\ (yol "net\"): sonuc 0 it holds no file to copy,
                         // KAYNAK_YARIM it could not be listed to its end,
                         // KAYNAK_BOS none, and C:\NET was made for nothing
    ADIM_DIZIN           // C:\NET cannot take the copies: nothing copied (yol
                         // "C:\NET"); sonuc a DIZIN_ value; DIZIN_BOZUK: no start-up
                         // file changed either
};
enum { KAYNAK_YARIM = 1, KAYNAK_BOS };
// C:\NET is no directory (it could not be made), or one whose first two
// entries are not "." and "..": a disk that its checker must mend first.
enum { DIZIN_YOK, DIZIN_BOZUK };
// The DOS texts of the two, "C:\NET: " and what is wrong: row 24 gives the
// second whole, the DOS step line each from its 9th character on
// (kurulum.cpp, so the DOS image holds them once).
extern const char *const dizin_metni[2];
// A copy: new in C:\NET, replacing another content, leaving it as it was
// (its bytes were those of net\ already, or the source is the installed
// file itself), failed, not tried (a name that no command line can carry),
// not tried (a name that DOS takes for a device), or failed for want of
// room on the disk (told where the platform knows what its commands did:
// the host). From KOPYA_HATA on the step could not do its work.
enum { KOPYA_YENI, KOPYA_DEGISTI, KOPYA_AYNI, KOPYA_HATA, KOPYA_ATLANDI, KOPYA_AYGIT,
       KOPYA_DOLU };
enum {
    DOSYA_DEGISTI,       // edited, its content changed
    DOSYA_AYNI,          // rewritten with the content it had
    DOSYA_YENI,          // made anew where there was none
    DOSYA_OKUNAMADI,     // kept as it was: the old file could not be read to its end
    DOSYA_YAZILAMADI,    // kept as it was: the new content could not be written
    DOSYA_SILINEMEDI,    // kept as it was: the old file could not be replaced
    DOSYA_YOK,           // not written: there is no such file to edit
    DOSYA_DOLU,          // kept as it was: the new content found the disk full
    // Only where a flush answers (the host; DOS's disk reset answers nothing):
    DOSYA_KOPYALAR,      // kept as it was: the copies into C:\NET could not be written out
    DOSYA_DISKTE_DEGIL   // the new content is in place, but writing it out failed
};
// A failure (from DOSYA_OKUNAMADI on) of a file that is not there kept
// nothing: its report says it was not written.
// A copy and a file fail from the same value on.
static_assert((int)KOPYA_HATA == (int)DOSYA_OKUNAMADI, "a step fails from one value on");

// Turns the report on, for the rest of the run; deneme: the run is a dry
// run, and its report says so first.
void adim_ac(int deneme);
// Turns it off again and forgets the steps that failed: a new run, for a
// program that runs more than one in a process (the tests).
void adim_kapat();
// Reports one step; a failed one makes adim_hatali true.
void adim(int tur, int sonuc, const char *yol);
// Non-zero while steps are reported, so a writer spends nothing on telling
// a changed file from an unchanged one on the screen.
int adim_acik();
// Non-zero once a reported step could not do its work.
int adim_hatali();
// The line of one step, in the build's words, to the platform (rapor.cpp).
void rapor(int adim, int sonuc, const char *yol);

#endif
