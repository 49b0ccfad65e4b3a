#pragma once

// The HUD's score panel: the player's score, the best score shown so far
// (it only rises), a rank emblem by fixed thresholds and the news badge.
#include "Game/Ui/BoundView.h"

namespace KavelEngine
{
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;

struct ScoreRankView : BoundViewOf<int32_t>
{
    KV_CLASS(ScoreRankView);
    KavelEngine::Ref<KavelEngine::UI::Image> rankImage;
    KavelEngine::Ref<KavelEngine::UI::Text> scoreText;
    KavelEngine::Ref<KavelEngine::GameObject> badge;
    KavelEngine::Ref<KavelEngine::UI::Text> bestText;
    int32_t bestShown;
    srt::Array<KavelEngine::Sprite*>* rankSprites;
    KavelEngine::Ref<KavelEngine::Component> targetWidget;
    KavelEngine::Ref<PanelAnimator> panel;

    void ctor();
    void Awake();
    static int32_t RankOf(int32_t score);
    void UpdateView_impl(int32_t score);
    int32_t GetBest() { return bestShown; }
    void SetBest(int32_t value);
    void RefreshTutorialState();
    bool IsBadgeShown();
    void SetBadgeShown(bool shown);
    KavelEngine::Component* GetTargetWidget() { return targetWidget.object(); }
    void SetTargetWidget(KavelEngine::Component* value) { targetWidget = value; }
    PanelAnimator* GetPanel() { return panel.object(); }
    void SetPanel(PanelAnimator* value) { panel = value; }
};
} // namespace kvgame
