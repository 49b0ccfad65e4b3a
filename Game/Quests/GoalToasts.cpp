/*
 * Finds the scene's toast panel and fetches localized texts for fixed keys.
 */
#include "Game/Quests/GoalToasts.h"

#include "Game/Localization/LocalizationCore.h"
#include "Game/Views/ToastPanel.h"
#include "ScriptAPI/Core/Object.h"

namespace kvgame
{
ToastPanel* FindToastPanel()
{
    // Searches afresh on every call and caches nothing.
    return KavelEngine::Object::FindObjectOfType<ToastPanel>().object();
}

srt::String* GoalTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
} // namespace kvgame
