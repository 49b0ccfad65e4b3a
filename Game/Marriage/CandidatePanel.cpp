/*
 * Fills a panel with the details of one character at a time. Awake looks up the widgets below the
 * panel and keeps them, so it has to run before SetCharacter can show anything. SetCharacter then
 * passes the character to the bound views and the portrait and writes the headline and score
 * itself. Widgets that were not found stay null and are skipped, so the rest of the panel still
 * works.
 */
#include "Game/Marriage/CandidatePanel.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/SceneNames.h"
#include "Game/Ui/BoundView.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
namespace
{
// Comparing through Ref also catches an object the engine has destroyed while the raw pointer is
// still set.
template <class T> bool PanelAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
} // namespace

void CandidatePanel::Awake()
{
    views = GetComponentsInChildren<BoundView>();
    if (Ref<KavelEngine::Transform> title = get_transform()->Find(srt::StringNew(names::kCandidateTitle)))
        headline = title->GetComponent<KavelEngine::UI::Text>().object();
    // The label is searched for below the group, so without the group there is no label either.
    if (Ref<KavelEngine::Transform> group = get_transform()->Find(srt::StringNew(names::kCandidateScoreGroup)))
    {
        weddingScoreGroup = group->get_gameObject().object();
        if (Ref<KavelEngine::Transform> value = group->Find(srt::StringNew(names::kCandidateScorePath)))
            weddingScoreLabel = value->GetComponent<KavelEngine::UI::Text>().object();
    }
    portrait = GetComponentInChildren<CharacterPortrait>().object();
}

void CandidatePanel::SetCharacter(Character* value)
{
    // Setting the same character again does nothing, so this call cannot refresh the panel after
    // that character's values change.
    if (Ref<Character>(value) == Ref<Character>(character))
        return;
    character = value;
    // Runs before the check for null, so the views receive a null character too.
    for (int32_t i = 0; views != nullptr && i < views->Length(); ++i)
        if (BoundView* view = views->data()[i].object(); PanelAlive(view))
            view->SetSource(value);
    if (!PanelAlive(value))
        return;
    if (PanelAlive(headline))
    {
        auto* parts = srt::Array<srt::String*>::New(6);
        parts->data()[0] = value->get_name();
        parts->data()[1] = srt::StringNew(names::kCandidateHeadSeparator);
        // Rank 3 and above gets the noble mark, rank 2 and below the common one.
        parts->data()[2] =
            srt::StringNew(value->GetRank() >= 3 ? names::kCandidateNobleMark : names::kCandidateCommonMark);
        parts->data()[3] = srt::StringNew(names::kCandidateTitleOpen);
        parts->data()[4] = value->GetRankTitle();
        parts->data()[5] = srt::StringNew(names::kCandidateTitleClose);
        headline->set_text(srt::StringOps::Concat(parts));
    }
    const int32_t score = value->GetRankValue();
    if (PanelAlive(weddingScoreLabel))
        weddingScoreLabel->set_text(srt::StringOps::Concat(srt::StringNew(""), srt::NumberToString(score)));
    // A score of 0 or less hides the whole group, whatever the label says.
    if (PanelAlive(weddingScoreGroup))
        weddingScoreGroup->SetActive(score > 0);
    // Kept after the SetSource loop, so the views already have this character when it notifies.
    value->NotifyAllProperties();
    if (PanelAlive(portrait))
        portrait->SetCharacter(value);
}

void CandidatePanel::RegisterClass(srt::ClassBuilder<CandidatePanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CandidatePanel::character>("character", srt::Private | srt::NotSerialized);
    c.field<&CandidatePanel::portrait>("portrait", srt::Private | srt::NotSerialized);
    c.field<&CandidatePanel::weddingScoreLabel>("weddingScoreLabel", srt::Private | srt::NotSerialized);
    c.field<&CandidatePanel::weddingScoreGroup>("weddingScoreGroup", srt::Private | srt::NotSerialized);
    c.field<&CandidatePanel::headline>("headline", srt::Private | srt::NotSerialized);
    c.field<&CandidatePanel::views>("views", srt::Private | srt::NotSerialized);
    c.method<&CandidatePanel::Awake>("Awake", srt::Private);
    c.method<&CandidatePanel::GetCharacter>("GetCharacter");
    c.method<&CandidatePanel::SetCharacter>("SetCharacter");
}

void RegisterCandidatePanel(srt::ImageBuilder& image)
{
    image.add<CandidatePanel>("", "CandidatePanel");
}
} // namespace kvgame
