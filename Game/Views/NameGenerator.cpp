/*
 * Picks random names out of an XML text resource and, separately, fades a music source between
 * silence and the stored volume. The parsed document and its list nodes are class-wide: the first
 * request with a valid category loads them, later ones reuse them, and Reset drops them so that
 * the next request loads again. The fade is a coroutine that Start launches only when the stored
 * music volume is above zero.
 */
#include "Game/Views/NameGenerator.h"

#include "Game/Core/GameSettings.h"
#include "Game/Core/SceneNames.h"
#include "Game/Util/XmlDocument.h"
#include "Game/Views/SoundPlayer.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/TextAsset.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvgame
{
void NameGenerator::Load()
{
    KavelEngine::Ref<KavelEngine::TextAsset> asset =
        KavelEngine::Resources::Load<KavelEngine::TextAsset>(srt::StringNew(names::kNameListsPath));
    auto* document = kvapi::NewObject<XmlDocument>();
    document->ctor();
    document->LoadXml(srt::Checked(asset.object())->get_text());
    // Generate tests only this pointer to decide whether to load, so it stands for the root and
    // the lists as well.
    s_Document = document;
    s_Root = document->get_DocumentElement();
    XmlNode** lists[] = {&s_List1, &s_List2, &s_List3, &s_List4, &s_List5};
    for (int i = 0; i < 5; ++i)
        *lists[i] = s_Root->SelectSingleNode(srt::StringNew(names::kNameListElements[i]));
}

XmlNode* NameGenerator::ListOf(int32_t category)
{
    switch (category)
    {
    case 0:
        return s_List1;
    case 1:
        return s_List3;
    case 2:
        return s_List4;
    case 3:
        return s_List5;
    case 4:
        return s_List2;
    default:
        return nullptr;
    }
}

// Tiles ask from their wake-up and nothing else loads the lists, so the
// first request loads them.
srt::String* NameGenerator::Generate(int32_t category)
{
    // Checked before loading, so an unknown category gets the fixed text without reading the
    // resource.
    if (category < 0 || category > 4)
        return srt::StringNew(names::kNoListName);
    if (s_Document == nullptr)
        Load();
    XmlNodeList* names = srt::Checked(ListOf(category))->get_ChildNodes();
    // The upper bound is excluded: with 4 names the pick is 0 to 3.
    const int32_t pick = KavelEngine::Random::RandomRangeInt(0, names->get_Count());
    return srt::Checked(names->Item(pick))->get_InnerText();
}

void NameGenerator::Reset()
{
    s_Document = nullptr;
    s_Root = nullptr;
    s_List1 = s_List2 = s_List3 = s_List4 = s_List5 = nullptr;
}

void MusicFadeIn::Start()
{
    if (GameSettings::GetMusicVolume() > 0.0f)
        StartCoroutine(Fade(false));
}

srt::Enumerator MusicFadeIn::Fade(bool fallToSilence)
{
    const float stored = GameSettings::GetMusicVolume();
    const float from = fallToSilence ? stored : 0.0f;
    const float to = fallToSilence ? 0.0f : stored;
    KavelEngine::Ref<KavelEngine::AudioSource> source = GetComponent<KavelEngine::AudioSource>();
    // No duration is no fade: 1 / 0 would make the first step infinite, and
    // a paused frame (delta 0) would then set a NaN volume.
    if (!(duration > 0.0f))
    {
        source->set_volume(to);
        co_return;
    }
    float t = 0.0f;
    const float step = 1.0f / duration;
    // The test follows the step, so the loop ends only after a volume has been set for a t above
    // 1, the far end of the fade.
    do
    {
        const float delta = KavelEngine::Time::get_deltaTime();
        t += step * delta;
        source->set_volume(KavelEngine::Mathf::Lerp(from, to, t));
        auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
        wait->ctor(step * delta);
        co_yield static_cast<srt::Object*>(wait);
    } while (t <= 1.0f);
}
} // namespace kvgame
