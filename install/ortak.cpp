#include "ortak.h"
#include "adim.h"
#include "../platform/str.h"

const Kayit *const kayitlar[KAYIT_SAYISI] = {&ayar_kaydi, &config_kaydi, &autoexec_kaydi, &tcp_kaydi};

void yarim_kalanlari_sil()
{
    for (const Kayit *k : kayitlar) {
        file_remove(k->gecici);
        yarim_kaydi_tamamla(k);
    }
    copy_leftovers_remove();
    // Should the disk fail to take the removals, a power cut brings back
    // only what the next run removes again; what follows has flushes of
    // its own.
    disk_flush();
}

namespace {

// ad takes the name of the file dosya when that is missing, and goes when
// it is there.
__attribute__((noinline)) void geri_al(const char *dosya, const char *ad)
{
    if (!file_exists(dosya))
        file_rename(ad, dosya);
    else
        file_remove(ad);
}

} // namespace

void yarim_kaydi_tamamla(const Kayit *k)
{
    // First the whole new content under tam, then the old file that DOS's
    // commit set aside (tam with its last letter x): the first of them
    // there takes the missing file's name, and beside a file that is
    // there, they go. A tam that cannot take the name stays, for kayit_ac
    // to find: it may be all there is of the new content.
    geri_al(k->dosya, k->tam);
    static char kenar[24];
    str_copy(kenar, k->tam)[str_len(kenar) - 1] = 'x';
    geri_al(k->dosya, kenar);
}

TFILE *kayit_ac(const Kayit *k)
{
    // A temporary file is only ever half a content: a stopped run's is
    // dropped. Whatever stands under the name and cannot be removed (a
    // directory, a read-only file) makes the exclusive create fail. A whole
    // content still under tam is the missing file's, and is not written
    // over.
    file_remove(k->gecici);
    TFILE *f = file_exists(k->tam) ? 0 : tf_open(k->gecici, "wx");
    if (!f)
        adim(ADIM_DOSYA, DOSYA_YAZILAMADI, k->dosya);
    return f;
}

void kaydet(TFILE *kaynak, TFILE *yeni, const Kayit *k)
{
    // A writer stops reading at a failed write: then the old file's end
    // not reached says nothing of its reading.
    int okundu = 1;
    if (kaynak) {
        if (tf_error(kaynak) || (!tf_eof(kaynak) && !tf_error(yeni)))
            okundu = 0;
        if (tf_close(kaynak) != 0)
            okundu = 0;
    }
    int yazildi = tf_close(yeni);
    if (!okundu || yazildi != 0) {
        file_remove(k->gecici);
        adim(ADIM_DOSYA, !okundu ? DOSYA_OKUNAMADI : yazildi == TF_DOLU ? DOSYA_DOLU : DOSYA_YAZILAMADI,
             k->dosya);
        return;
    }
    // What the new content does to the file, for the report, found while
    // the old file is still there.
    int sonuc = 0;
    if (adim_acik())
        sonuc = !file_exists(k->dosya) ? DOSYA_YENI
              : file_equal(k->dosya, k->gecici) ? DOSYA_AYNI : DOSYA_DEGISTI;
    // What stands under tam is a leftover name (a link, say, even to the
    // file itself): it goes as a name, and the new content never passes
    // through it.
    file_remove(k->tam);
    if (file_rename(k->gecici, k->tam) != 0) {
        // Something that cannot be removed stands under tam. A file that
        // is not there yet has nothing to lose: the new content takes its
        // name at once. Else the old file stays.
        if (file_exists(k->dosya) || file_rename(k->gecici, k->dosya) != 0) {
            file_remove(k->gecici);
            sonuc = DOSYA_SILINEMEDI;
        } else if (disk_flush() != 0) {
            sonuc = DOSYA_DISKTE_DEGIL;
        }
        adim(ADIM_DOSYA, sonuc, k->dosya);
        return;
    }
    // The old file stays until the new content has taken its place; a
    // commit that could not be made leaves the old file as it was. One
    // made whose last flush failed is in place but may not stay.
    int r = file_commit(k->tam, k->dosya, k->ren);
    if (r == COMMIT_YERINDE)
        sonuc = DOSYA_DISKTE_DEGIL;
    else if (r)
        sonuc = r == COMMIT_YAZILAMADI ? DOSYA_YAZILAMADI : DOSYA_SILINEMEDI;
    adim(ADIM_DOSYA, sonuc, k->dosya);
}
