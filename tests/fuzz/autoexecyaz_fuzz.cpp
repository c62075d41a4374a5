// Fuzz target: any bytes as C:\AUTOEXEC.BAT (see editor.h).
#include "editor.h"

#include "install/install.h"

static const fuzzdrive::Editor editor = {"AUTOEXEC.BAT", "AUTOEXEC.BAK", autoexecyaz, model::autoexecyaz};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzdrive::init();
    fuzzdrive::run_editor(editor, nullptr, "missing AUTOEXEC.BAT");   // taken as an empty one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdrive::fuzz_editor(editor, data, size, "autoexecyaz");
    return 0;
}
