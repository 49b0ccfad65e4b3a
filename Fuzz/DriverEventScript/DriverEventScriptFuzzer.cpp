// Parses fuzzed bytes as the headless driver's event script: damaged text is
// refused with the line and the reason, and what is accepted holds frames
// the driver can reach.

#include "Platform/System/HeadlessDriver.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sys::DriverEvent> events;
    std::string error;
    if (!sys::ParseDriverEventScript(text, events, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const sys::DriverEvent& event : events)
    {
        if (event.frame < 0 || event.frame > 100000000)
            std::abort();
        // Key codes and mouse buttons stay within the engine's ranges.
        if (event.kind == sys::DriverEventKind::KeyCode && !(event.values[1] >= 0 && event.values[1] < 570))
            std::abort();
        if (event.kind == sys::DriverEventKind::Mouse && !(event.values[1] >= 0 && event.values[1] < 7))
            std::abort();
    }
    return 0;
}
