#include "ortak.h"
#include "adim.h"

void yarim_kalanlari_sil()
{
    static const Kayit *const kayitlar[] = {&config_kaydi, &autoexec_kaydi, &ayar_kaydi, &tcp_kaydi};
    for (const Kayit *k : kayitlar) {
        file_remove(k->gecici);
        yarim_kaydi_tamamla(k);
    }
    copy_leftovers_remove();
    disk_flush();
}

void yarim_kaydi_tamamla(const Kayit *k)
{
    // A tam that cannot take the missing file's name stays, for kayit_ac
    // to find: it may be all there is of the file.
    if (!file_exists(k->dosya))
        file_rename(k->tam, k->dosya);
    else
        file_remove(k->tam);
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
    int tamam = 1, okundu = 1;
    if (kaynak) {
        if (!tf_eof(kaynak) || tf_error(kaynak))
            tamam = okundu = 0;
        if (tf_close(kaynak) != 0)
            tamam = okundu = 0;
    }
    if (tf_close(yeni) != 0)
        tamam = 0;
    if (!tamam) {
        file_remove(k->gecici);
        adim(ADIM_DOSYA, okundu ? DOSYA_YAZILAMADI : DOSYA_OKUNAMADI, k->dosya);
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
        }
        adim(ADIM_DOSYA, sonuc, k->dosya);
        return;
    }
    // The old file stays until the new content has taken its place; a
    // commit that could not be made leaves the old file as it was.
    if (file_commit(k->tam, k->dosya, k->ren) != 0)
        sonuc = DOSYA_SILINEMEDI;
    adim(ADIM_DOSYA, sonuc, k->dosya);
}
