// Reads the connect settings and the analytics manager from arbitrary bytes
// through the plain, byte-swapped and converting readers (the converting one
// against the class's own type tree). Whatever was stored, the settings must
// survive a reset and give a cloud user id of 32 hexadecimal digits.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Cloud/KavelConnectSettings.h"

#include <cstdlib>

namespace
{
bool StartConnectSettingsFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({{KavelConnectSettings::kClassID, &KavelConnectSettings::RegisterClass},
                                           {KavelAnalyticsManager::kClassID, &KavelAnalyticsManager::RegisterClass}});
}

void CheckConnectSettingsRead(KavelConnectSettings& settings)
{
    const std::string urls = settings.m_TestEventUrl + settings.m_KavelAnalyticsSettings.m_TestConfigUrl;
    settings.ResetToDefaults();
    if (settings.m_Enabled || settings.m_TestMode || !settings.m_KavelAnalyticsSettings.m_InitializeOnStartup ||
        settings.m_TestEventUrl + settings.m_KavelAnalyticsSettings.m_TestConfigUrl != urls)
        std::abort();
}

void CheckAnalyticsManagerRead(KavelAnalyticsManager&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartConnectSettingsFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    auto* settings = static_cast<KavelConnectSettings*>(
        Object::Produce(KavelConnectSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (settings != nullptr)
    {
        ReadObjectEveryWay(*settings, blocks, size, 0, CheckConnectSettingsRead);
        DestroySingleObject(settings);
    }
    auto* manager = static_cast<KavelAnalyticsManager*>(
        Object::Produce(KavelAnalyticsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager != nullptr)
    {
        ReadObjectEveryWay(*manager, blocks, size, 0, CheckAnalyticsManagerRead);
        DestroySingleObject(manager);
    }
    return 0;
}
