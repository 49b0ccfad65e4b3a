/*
 * Turns each score passed to UpdateView_impl into the score text, the best text and a rank sprite.
 * Awake has to run first, as it finds the widgets among the children by name; a widget that isn't
 * found stays null and its part of the update is skipped. bestShown holds the number last accepted
 * as best and is what a new score is measured against, so SetBest and UpdateView_impl both work
 * through it.
 */
#include "Game/Ui/ScoreRankView.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/SceneNames.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <climits>

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

void ScoreRankView::ctor()
{
    // The base part is set up by an explicit call, since ctor is an ordinary method that C++ does
    // not chain.
    BoundView::ctor();
    // Lies below any real score, so even a first score of 0 counts as a new best and fills the
    // text.
    bestShown = INT32_MIN;
}

void ScoreRankView::Awake()
{
    BoundView::Awake();
    panel = GetComponent<PanelAnimator>();
    // Replaced only when the child exists; otherwise a widget set earlier is kept.
    if (Ref<KavelEngine::Transform> target = ChildByName(this, names::kScoreLootTarget))
        targetWidget = target;
    rankImage = ChildComponentByName<Image>(this, names::kScoreRankImage);
    scoreText = ChildComponentByName<Text>(this, names::kScoreValue);
    bestText = ChildComponentByName<Text>(this, names::kBestValue);
    // Forgets a best set before the text was found, so that SetBest doesn't take the same number
    // for one already written.
    bestShown = INT32_MIN;
    // Comes after the lookups because it reaches the flasher through bestText.
    RefreshTutorialState();
    if (Ref<KavelEngine::Transform> found = ChildByName(this, names::kScoreBadge))
        badge = found->get_gameObject();
    SetBadgeShown(false);
}

int32_t ScoreRankView::RankOf(int32_t score)
{
    // The rank is the number of thresholds reached, from 0 to 6, and a score equal to a threshold
    // has reached it: 999 gives 0, 1000 gives 1, 4999 gives 2 and 20000 or more gives 6. Showing
    // each rank differently takes seven sprites.
    static constexpr int32_t kThresholds[] = {1000, 3000, 5000, 10000, 15000, 20000};
    int32_t rank = 0;
    for (const int32_t threshold : kThresholds)
        if (score >= threshold)
            ++rank;
    return rank;
}

// Accepts a lower value too; the rule that the best only rises is kept by the comparison in
// UpdateView_impl. An unchanged value returns before a new string is built.
void ScoreRankView::SetBest(int32_t value)
{
    if (value == bestShown)
        return;
    bestShown = value;
    if (bestText != nullptr)
        bestText->set_text(srt::ObjectToString(srt::Box(value)));
}

void ScoreRankView::UpdateView_impl(int32_t score)
{
    // A score equal to the best neither rewrites the text nor plays the pop. The pop belongs to
    // this path: a best set through SetBest alone appears without it.
    if (score > bestShown)
    {
        SetBest(score);
        if (bestText != nullptr)
            if (Ref<ScaleBounce> pop = bestText->GetComponent<ScaleBounce>())
                (void)pop->Play();
    }
    if (scoreText != nullptr)
        scoreText->set_text(srt::ObjectToString(srt::Box(score)));
    if (rankImage != nullptr && rankSprites != nullptr && rankSprites->Length() > 0)
    {
        const int32_t last = static_cast<int32_t>(rankSprites->Length()) - 1;
        // With fewer sprites than ranks the last one stands for the rest: 12000 has rank 4, but
        // with four sprites index 3 is used.
        rankImage->set_sprite((*rankSprites)[KavelEngine::Mathf::Clamp(RankOf(score), 0, last)]);
    }
}

// The tutorial keeps no best score.
void ScoreRankView::RefreshTutorialState()
{
    DebugOptions* options = DebugOptions::GetInstance();
    // Without the options the group stays as it was, shown or hidden.
    if (options == nullptr)
        return;
    Ref<KavelEngine::Transform> group = ChildByName(this, names::kBestGroup);
    if (group == nullptr)
        return;
    if (options->tutorialActive)
    {
        group->get_gameObject()->SetActive(false);
        return;
    }
    group->get_gameObject()->SetActive(true);
    if (bestText != nullptr)
        if (Ref<SpriteFlasher> flash = bestText->GetComponent<SpriteFlasher>())
            flash->StopFlash();
}

bool ScoreRankView::IsBadgeShown()
{
    // Reads the badge's own flag, so a badge switched on counts as shown even while a parent is
    // inactive.
    return badge != nullptr && badge->get_activeSelf();
}

void ScoreRankView::SetBadgeShown(bool shown)
{
    if (badge != nullptr)
        badge->SetActive(shown);
}

void ScoreRankView::RegisterClass(srt::ClassBuilder<ScoreRankView>& c)
{
    c.extends<BoundViewOf<int32_t>>();
    c.field<&ScoreRankView::rankImage>("rankImage", srt::Private);
    c.field<&ScoreRankView::scoreText>("scoreText", srt::Private);
    c.field<&ScoreRankView::badge>("badge", srt::Private);
    c.field<&ScoreRankView::bestText>("bestText", srt::Private);
    c.field<&ScoreRankView::bestShown>("bestShown", srt::Private);
    c.field<&ScoreRankView::rankSprites>("rankSprites");
    c.field<&ScoreRankView::targetWidget>("targetWidget", srt::Private);
    c.field<&ScoreRankView::panel>("panel", srt::Private);
    c.constructor<&ScoreRankView::ctor>();
    c.method<&ScoreRankView::Awake>("Awake", srt::Private);
    c.method<&ScoreRankView::RankOf>("RankOf");
    // The registered name differs from the C++ name here, so a rename of one does not carry over
    // to the other.
    c.virtual_method<&ScoreRankView::UpdateView_impl>("UpdateView");
    c.method<&ScoreRankView::GetBest>("GetBest");
    c.method<&ScoreRankView::SetBest>("SetBest");
    c.method<&ScoreRankView::RefreshTutorialState>("RefreshTutorialState");
    c.method<&ScoreRankView::IsBadgeShown>("IsBadgeShown");
    c.method<&ScoreRankView::SetBadgeShown>("SetBadgeShown");
    c.method<&ScoreRankView::GetTargetWidget>("GetTargetWidget");
    c.method<&ScoreRankView::SetTargetWidget>("SetTargetWidget");
    c.method<&ScoreRankView::GetPanel>("GetPanel");
    c.method<&ScoreRankView::SetPanel>("SetPanel");
}
} // namespace kvgame
