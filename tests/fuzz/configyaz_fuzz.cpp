// Fuzz target: any bytes as C:\CONFIG.SYS (see editor.h).
#include "editor.h"

#include "install/install.h"

static const fuzzdrive::Editor editor = {"CONFIG.SYS", "CONFIG.BAK", configyaz, model::configyaz};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzdrive::init();
    fuzzdrive::run_editor(editor, nullptr, "missing CONFIG.SYS");   // taken as an empty one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdrive::fuzz_editor(editor, data, size, "configyaz");
    return 0;
}
