// Fuzz target: any bytes as C:\NET\SYSTEM.INI, read back into the setup
// state. The names and the card must be the model's; the file is only read.
#include "drive.h"
#include "model.h"

#include "state/durum.h"
#include "app/lomsap.h"
#include "install/install.h"
#include "platform/str.h"

#include <cstddef>
#include <cstdint>

static model::Settings state()
{
    return {computername, grupname, ethernetname};
}

static void start_state()
{
    netvar = 0;
    str_copy(computername, "ORMI");
    str_copy(grupname, "WORKGROUP");
    ethernetname[0] = 0;
}

static bool same(const model::Settings &a, const model::Settings &b)
{
    return a.computername == b.computername && a.grupname == b.grupname &&
           a.ethernetname == b.ethernetname;
}

static std::string show(const model::Settings &s)
{
    return s.computername + "|" + s.grupname + "|" + s.ethernetname + "|netvar " +
           std::to_string((int)netvar);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzdrive::init();
    // No C:\NET: nothing is read and nothing changes.
    fuzzdrive::clear(false);
    fuzzdrive::put("SYSTEM.INI", "0\n1\n2\n3\n4\n5 computer = OTHER\n");
    start_state();
    dosya_oku();
    if (netvar != 0 || show(state()) != "ORMI|WORKGROUP||netvar 0")
        fuzzdrive::mismatch("dosya_oku without C:\\NET", "", "ORMI|WORKGROUP||netvar 0", show(state()));
    // C:\NET without a settings file: the client is known, nothing else changes.
    fuzzdrive::clear();
    start_state();
    dosya_oku();
    if (netvar != 1 || show(state()) != "ORMI|WORKGROUP||netvar 1")
        fuzzdrive::mismatch("dosya_oku without SYSTEM.INI", "", "ORMI|WORKGROUP||netvar 1", show(state()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string raw(reinterpret_cast<const char *>(data), size);
    fuzzdrive::clear();
    fuzzdrive::put("NET/SYSTEM.INI", raw);
    start_state();
    model::Settings want = model::dosya_oku(raw, state());
    dosya_oku();
    if (netvar != 1 || !same(state(), want))
        {
        std::string w = show(want);
        fuzzdrive::mismatch("dosya_oku", raw, w.substr(0, w.rfind('|')) + "|netvar 1", show(state()));
    }
    if (fuzzdrive::get("NET/SYSTEM.INI") != raw || fuzzdrive::names("NET").size() != 1)
        fuzzdrive::mismatch("dosya_oku changed drive C", raw, raw, fuzzdrive::get("NET/SYSTEM.INI"));
    return 0;
}
