// Loads the connect client's persistent values from arbitrary text and runs
// the legacy user-id search over it. A text that loads must save to a text
// that loads to the same values.

#include "Runtime/Cloud/PersistentValues.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string id = KavelEngine::Connect::FindCloudUserIdInValuesText(text);
    if (id.find('"') != std::string::npos)
        std::abort();
    KavelEngine::Connect::PersistentValues values;
    if (!KavelEngine::Connect::PersistentValues::Load(values, text))
        return 0;
    std::string saved;
    KavelEngine::Connect::PersistentValues::Save(values, saved);
    KavelEngine::Connect::PersistentValues again;
    if (!KavelEngine::Connect::PersistentValues::Load(again, saved) || again.configEntityTag != values.configEntityTag ||
        again.appInfoHash != values.appInfoHash || again.appInstalled != values.appInstalled ||
        again.customEventTime != values.customEventTime || again.customEventCount != values.customEventCount)
        std::abort();
    return 0;
}
