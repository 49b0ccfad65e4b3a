#include "Game/Ui/HudParts.h"

#include "Game/Characters/Character.h"
#include "Game/Tiles/Item.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void BuildMenu::AddBuiltHandler(PanelEventHandler* handler)
{
    CombineHandler(Built, handler);
}
void BuildMenu::RemoveBuiltHandler(PanelEventHandler* handler)
{
    RemoveHandler(Built, handler);
}

void ScreenFader::RegisterClass(srt::ClassBuilder<ScreenFader>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ScreenFader::image>("image", srt::Private);
    c.field<&ScreenFader::fadeRoutine>("fadeRoutine", srt::Private);
    c.method<&ScreenFader::SetColor>("SetColor");
    c.method<&ScreenFader::FadeTo>("FadeTo");
}

void BoundView::RegisterClass(srt::ClassBuilder<BoundView>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BoundView::source>("source", srt::Private);
    c.field<&BoundView::propertyName>("propertyName", srt::Private);
    c.field<&BoundView::bounce>("bounce", srt::Private);
    c.field<&BoundView::flasher>("flasher", srt::Private);
    c.field<&BoundView::flashTarget>("flashTarget", srt::Private);
    c.field<&BoundView::flashColour>("flashColour", srt::Private);
    c.constructor<&BoundView::ctor>();
    c.method<&BoundView::SetSource>("SetSource");
}

void ScoreRankView::RegisterClass(srt::ClassBuilder<ScoreRankView>& c)
{
    c.extends<BoundView>();
    c.field<&ScoreRankView::rankImage>("rankImage", srt::Private);
    c.field<&ScoreRankView::scoreText>("scoreText", srt::Private);
    c.field<&ScoreRankView::badge>("badge", srt::Private);
    c.field<&ScoreRankView::bestText>("bestText", srt::Private);
    c.field<&ScoreRankView::bestShown>("bestShown", srt::Private);
    c.field<&ScoreRankView::rankSprites>("rankSprites", srt::Private);
    c.field<&ScoreRankView::targetWidget>("targetWidget", srt::Private);
    c.field<&ScoreRankView::panel>("panel", srt::Private);
    c.constructor<&ScoreRankView::ctor>();
    c.method<&ScoreRankView::Refresh>("Refresh");
    c.method<&ScoreRankView::SetBestScore>("SetBestScore");
}

void BuildMenu::RegisterClass(srt::ClassBuilder<BuildMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BuildMenu::optionPrefab>("optionPrefab", srt::Private);
    c.field<&BuildMenu::container>("container", srt::Private);
    c.field<&BuildMenu::title>("title", srt::Private);
    c.field<&BuildMenu::Built>("Built", srt::Private);
    c.field<&BuildMenu::panel>("panel", srt::Private);
    c.method<&BuildMenu::AddBuiltHandler>("AddBuiltHandler");
    c.method<&BuildMenu::RemoveBuiltHandler>("RemoveBuiltHandler");
}

void RegisterHudParts(srt::ImageBuilder& image)
{
    image.add<ScreenFader>("", "ScreenFader");
    image.add<BoundView>("", "BoundView");
    image.add<ScoreRankView>("", "ScoreRankView");
    image.add<BuildMenu>("", "BuildMenu");
}
} // namespace kvgame
