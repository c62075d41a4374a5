// Fuzz target: any bytes as C:\AUTOEXEC.BAT. The editor's result must be the
// model's, byte for byte, under the file's own name, with no .BAK left and
// no other file made. Then the same file once more with one file operation
// or command failing (chosen from the input): the file must be whole, old
// or new, and a failure before the old file is removed leaves no .BAK.
#include "drive.h"
#include "model.h"

#include "app/lomsap.h"
#include "install/install.h"

#include <cstddef>
#include <cstdint>

static void run(const std::string *old, const char *tag)
{
    fuzzdrive::clear();
    if (old)
        fuzzdrive::put("AUTOEXEC.BAT", *old);
    netvar = 1;
    autoexecyaz();
    std::string want = model::autoexecyaz(old ? *old : "");
    std::string got = fuzzdrive::get("AUTOEXEC.BAT");
    if (!fuzzdrive::exists("AUTOEXEC.BAT") || got != want)
        fuzzdrive::mismatch(tag, old ? *old : "(no file)", want, got);
    if (fuzzdrive::names() != std::set<std::string>{"AUTOEXEC.BAT", "NET"})
        fuzzdrive::mismatch("files left on drive C", old ? *old : "(no file)", "AUTOEXEC.BAT NET",
                            [] { std::string s; for (auto &n : fuzzdrive::names()) s += n + " "; return s; }());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzdrive::init();
    run(nullptr, "missing AUTOEXEC.BAT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string old(reinterpret_cast<const char *>(data), size);
    run(&old, "autoexecyaz");
    // The same file again with one operation failing.
    fuzzdrive::Fault f = fuzzdrive::fault_for(old);
    fuzzdrive::clear();
    fuzzdrive::put("AUTOEXEC.BAT", old);
    netvar = 1;
    host::fault_fail(f.op, f.nth);
    autoexecyaz();
    fuzzdrive::check_faulted("AUTOEXEC.BAT", "AUTOEXEC.BAK", old, true, model::autoexecyaz(old), f);
    return 0;
}
