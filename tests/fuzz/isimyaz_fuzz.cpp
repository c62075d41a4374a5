// Fuzz target: any bytes as C:\NET\SYSTEM.INI, patched with one of a few
// name pairs (chosen by the input's length, so the seeds stay plain files).
// The result must be the model's, byte for byte, with no SYSTEM.BAK left,
// and the setup state unchanged; then once more with one file operation or
// command failing: the file must be whole, old or new.
#include "drive.h"
#include "model.h"

#include "state/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/str.h"

#include <cstddef>
#include <cstdint>

static const char *const pairs[][2] = {
    {"ORMI", "WORKGROUP"},
    {"", ""},
    {"A", "B C"},
    {"PC 15 CHARACTER", "GROUP 0123456789"},   // 15 and 15 (the second cut below)
    {"X1", "MUHASEBE"},
};

static std::string listing(const std::string &dir)
{
    std::string s;
    for (auto &n : fuzzdrive::names(dir))
        s += n + " ";
    return s;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzdrive::init();
    // C:\NET without a settings file: nothing is read, nothing made.
    fuzzdrive::clear();
    netvar = 1;
    isimyaz();
    if (!fuzzdrive::names("NET").empty())
        fuzzdrive::mismatch("isimyaz made a file without SYSTEM.INI", "(no file)", "", listing("NET"));
    // No client known: the file is not touched.
    fuzzdrive::put("NET/SYSTEM.INI", "a\nb\nc\n");
    netvar = 0;
    isimyaz();
    if (fuzzdrive::get("NET/SYSTEM.INI") != "a\nb\nc\n" || fuzzdrive::names("NET").size() != 1)
        fuzzdrive::mismatch("isimyaz acted with netvar 0", "a\\nb\\nc\\n", "a\\nb\\nc\\n",
                            fuzzdrive::get("NET/SYSTEM.INI"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string old(reinterpret_cast<const char *>(data), size);
    const char *const *pair = pairs[size % (sizeof pairs / sizeof pairs[0])];
    fuzzdrive::clear();
    fuzzdrive::put("NET/SYSTEM.INI", old);
    str_ncopy(computername, pair[0], 15);
    str_ncopy(grupname, pair[1], 15);
    std::string cn = computername, gn = grupname;
    netvar = 1;
    isimyaz();
    std::string want = model::isimyaz(old, cn, gn);
    std::string got = fuzzdrive::get("NET/SYSTEM.INI");
    if (!fuzzdrive::exists("NET/SYSTEM.INI") || got != want)
        fuzzdrive::mismatch("isimyaz", old, want, got);
    if (listing("NET") != "SYSTEM.INI " || listing("") != "NET ")
        fuzzdrive::mismatch("files left on drive C", old, "NET/SYSTEM.INI", listing("") + "/ " + listing("NET"));
    if (cn != computername || gn != grupname || netvar != 1)
        fuzzdrive::mismatch("isimyaz changed the setup state", old, cn + "|" + gn,
                            std::string(computername) + "|" + grupname);
    // Once more with one file operation or command failing.
    fuzzdrive::Fault f = fuzzdrive::fault_for(old);
    fuzzdrive::clear();
    fuzzdrive::put("NET/SYSTEM.INI", old);
    host::fault_fail(f.op, f.nth);
    isimyaz();
    fuzzdrive::check_faulted("NET/SYSTEM.INI", "NET/SYSTEM.BAK", old, true, want, f);
    return 0;
}
