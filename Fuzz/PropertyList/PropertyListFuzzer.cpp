// Parses fuzzed bytes as a property list, whole and entry by entry (as the
// preferences read them), and writes back what was read: damaged text gives
// a false answer or fewer entries, never a crash.

#include "Platform/System/PropertyList.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    sys::PlistValue whole;
    if (sys::ParsePropertyList(text, size, whole))
    {
        const std::string written = sys::WritePropertyList(whole);
        sys::PlistValue again;
        sys::ParsePropertyList(written.data(), written.size(), again);
    }
    sys::PlistValue entries;
    std::vector<std::string> dropped;
    if (sys::ParsePropertyListEntries(text, size, entries, dropped))
        sys::WritePropertyList(entries);
    return 0;
}
