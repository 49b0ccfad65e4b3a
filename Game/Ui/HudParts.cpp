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
void OpponentHandler::Invoke(Character* opponent)
{
    KavelEngine::EventAction<Character*>::InvokeAll(this, opponent);
}

void FightPanel::AddOpponentKilledHandler(OpponentHandler* handler)
{
    CombineHandler(OpponentKilled, handler);
}
void FightPanel::RemoveOpponentKilledHandler(OpponentHandler* handler)
{
    RemoveHandler(OpponentKilled, handler);
}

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

void LootPresenter::RegisterClass(srt::ClassBuilder<LootPresenter>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LootPresenter::iconPrefab>("iconPrefab", srt::Private);
    c.field<&LootPresenter::uiCamera>("uiCamera", srt::Private);
}

void OpponentHandler::RegisterClass(srt::ClassBuilder<OpponentHandler>& c)
{
    RegisterHandlerClass(c);
}

void FightPanel::RegisterClass(srt::ClassBuilder<FightPanel>& c)
{
    c.extends<StagePanel>();
    c.field<&FightPanel::playerFightPoint>("playerFightPoint", srt::Private);
    c.field<&FightPanel::markerA>("markerA", srt::Private);
    c.field<&FightPanel::opponent>("opponent", srt::Private);
    c.field<&FightPanel::opponentEntryPoint>("opponentEntryPoint", srt::Private);
    c.field<&FightPanel::markerB>("markerB", srt::Private);
    c.field<&FightPanel::opponentFightPoint>("opponentFightPoint", srt::Private);
    c.field<&FightPanel::markerC>("markerC", srt::Private);
    c.field<&FightPanel::playerYearsView>("playerYearsView", srt::Private);
    c.field<&FightPanel::playerLabel>("playerLabel", srt::Private);
    c.field<&FightPanel::opponentLabel>("opponentLabel", srt::Private);
    c.field<&FightPanel::opponentYearsView>("opponentYearsView", srt::Private);
    c.field<&FightPanel::verdictText>("verdictText", srt::Private);
    c.field<&FightPanel::verdictBounce>("verdictBounce", srt::Private);
    c.field<&FightPanel::resultText>("resultText", srt::Private);
    c.field<&FightPanel::stakesGroup>("stakesGroup", srt::Private);
    c.field<&FightPanel::penaltyLabel>("penaltyLabel", srt::Private);
    c.field<&FightPanel::fightButton>("fightButton", srt::Private);
    c.field<&FightPanel::fleePenalty>("fleePenalty", srt::Private);
    c.field<&FightPanel::OpponentKilled>("OpponentKilled", srt::Private);
    c.method<&FightPanel::AddOpponentKilledHandler>("AddOpponentKilledHandler");
    c.method<&FightPanel::RemoveOpponentKilledHandler>("RemoveOpponentKilledHandler");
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
    image.add<LootPresenter>("", "LootPresenter");
    image.add<OpponentHandler>("", "OpponentHandler");
    image.add<FightPanel>("", "FightPanel");
    image.add<BuildMenu>("", "BuildMenu");
}
} // namespace kvgame
