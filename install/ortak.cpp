#include "ortak.h"

void ara_basla(Arayici *a, const char *aranan)
{
    a->aranan = aranan;
    a->uzunluk = 0;
    while (aranan[a->uzunluk])
        a->uzunluk++;
    a->eslesen = 0;
    a->bulundu = a->uzunluk == 0;
}

// After ch, the longest start of the text that ends the input: the longest
// j such that aranan[0..j) is a suffix of aranan[0..eslesen) followed by ch.
void ara_koy(Arayici *a, int ch)
{
    if (a->bulundu)
        return;
    const char *p = a->aranan;
    int k = a->eslesen;
    int j = k + 1;
    for (; j > 0; j--) {
        if ((unsigned char)p[j - 1] != (unsigned char)ch)
            continue;
        int i = 0;
        while (i < j - 1 && p[i] == p[k - j + 1 + i])
            i++;
        if (i == j - 1)
            break;
    }
    a->eslesen = j;
    if (j == a->uzunluk)
        a->bulundu = 1;
}

void kaydet(TFILE *eski, TFILE *yeni, const char *eskiyol, const char *yeniyol,
            const char *ren)
{
    int tamam = 1;
    if (eski) {
        if (!tf_eof(eski) || tf_error(eski))
            tamam = 0;
        if (tf_close(eski) != 0)
            tamam = 0;
    }
    if (tf_close(yeni) != 0)
        tamam = 0;
    if (!tamam) {
        file_remove(yeniyol);
        return;
    }
    if (eski) {
        file_remove(eskiyol);
        // Judged by what is on the disk, not by the call's answer: while the
        // old file is there it keeps its place, and no .BAK is left beside it.
        if (file_exists(eskiyol)) {
            file_remove(yeniyol);
            return;
        }
    }
    dos_command(ren);
    // The interpreter may not have run, or its ren may have failed: the
    // settings must not stay under the .BAK name alone.
    if (!file_exists(eskiyol))
        file_rename(yeniyol, eskiyol);
}

void yarim_kaydi_tamamla(const char *eskiyol, const char *yeniyol)
{
    if (!file_exists(eskiyol) && file_exists(yeniyol))
        file_rename(yeniyol, eskiyol);
}
