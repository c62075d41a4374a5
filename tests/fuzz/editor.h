// What the CONFIG.SYS and AUTOEXEC.BAT targets share: any bytes as the old
// start-up file. The editor's result must be the model's, byte for byte,
// under the file's own name, with no .BAK left and no other file made. Then
// the same file once more with one file operation or command failing
// (chosen from the input): the file must be whole, old or new, and a
// failure before the old file is removed leaves no .BAK.
#ifndef LOMSAP_FUZZ_EDITOR_H
#define LOMSAP_FUZZ_EDITOR_H

#include "drive.h"
#include "model.h"

#include "state/durum.h"
#include "app/lomsap.h"

#include <cstddef>
#include <cstdint>

namespace fuzzdrive {

struct Editor {
    const char *file;                             // "CONFIG.SYS"
    const char *bak;                              // "CONFIG.BAK"
    void (*edit)();                               // the editor under test
    std::string (*model)(const std::string &);    // its rule, plainly written
};

// One run on old (0: no file at all).
inline void run_editor(const Editor &e, const std::string *old, const char *tag)
{
    clear();
    if (old)
        put(e.file, *old);
    netvar = 1;
    e.edit();
    std::string want = e.model(old ? *old : "");
    std::string got = get(e.file);
    if (!exists(e.file) || got != want)
        mismatch(tag, old ? *old : "(no file)", want, got);
    if (names() != std::set<std::string>{e.file, "NET"}) {
        std::string left;
        for (auto &n : names())
            left += n + " ";
        mismatch("files left on drive C", old ? *old : "(no file)", std::string(e.file) + " NET", left);
    }
}

// One fuzz input: the clean run, then the run with a fault.
inline void fuzz_editor(const Editor &e, const uint8_t *data, size_t size, const char *tag)
{
    std::string old(reinterpret_cast<const char *>(data), size);
    run_editor(e, &old, tag);
    Fault f = fault_for(old);
    clear();
    put(e.file, old);
    netvar = 1;
    host::fault_fail(f.op, f.nth);
    e.edit();
    check_faulted(e.file, e.bak, old, true, e.model(old), f);
}

} // namespace fuzzdrive

#endif
