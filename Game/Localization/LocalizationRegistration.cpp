/*
 * Adds the localization's type groups to the game's image through each part's own registration
 * function, and puts the static state those types share back to its starting values.
 */
#include "Game/Localization/LocalizationRegistration.h"

#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationAssetCache.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationCsv.h"
#include "Game/Localization/LocalizationWeb.h"
#include "Game/Localization/LocalizedComponent.h"
#include "Game/Localization/RtlTextFixer.h"

namespace kvgame
{
void RegisterLocalizationTypes(srt::ImageBuilder& image)
{
    RegisterLanguageCodeTypes(image);
    RegisterLanguageSourceTypes(image);
    RegisterLocalizationCoreTypes(image);
    RegisterAssetCacheTypes(image);
    RegisterLocalizedComponentTypes(image);
    RegisterRtlTypes(image);
    RegisterLocalizationCsvTypes(image);
    RegisterLocalizationWebTypes(image);
}

void ResetLocalizationState()
{
    LocalizationCore::Reset();
    // Only the pointer is cleared; this function destroys no object itself.
    LocalizationAssetCache::s_Instance = nullptr;
    LocalizedComponent::s_CurrentComponent = nullptr;
    RtlTextFixer::InitOptions();
    // With both host pointers null, the next GetInstance or Start call builds a new holder object
    // with a new component.
    LocalizationCoroutineHost::s_Instance = nullptr;
    CoroutineHost::s_Instance = nullptr;
}
} // namespace kvgame
