// Reads a scene's RenderSettings from arbitrary bytes through the plain,
// byte-swapped and converting readers, repairs it as loading does after each
// and computes what applying it computes. Input: the object. Out-of-range
// values must be repaired, never refused or crash.

#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/GI/RenderSettings.h"

namespace
{
bool InitializeRenderSettingsRuntime()
{
    return StartManagerClassesFuzzRuntime({{RenderSettings::kClassID, &RenderSettings::RegisterClass}});
}

// Without a device or pass context these compute and store only.
void UseRenderSettings(RenderSettings& settings)
{
    settings.CheckConsistency();
    settings.UpdateAmbientProbe();
    settings.UpdateIndirectSpecularColor();
    settings.UpdateFog();
    settings.CalcFogFactor(100.0f);
    settings.GetSun();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeRenderSettingsRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::kClassID));
    settings->ResetToDefaults();
    ReadObjectEveryWay(*settings, blocks, size, 0, &UseRenderSettings);
    DestroySingleObject(settings);
    return 0;
}
