#include "Game/Ui/HudParts.h"

#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/ScrollbarStepper.h"
#include "Game/Ui/SpriteFlasher.h"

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
    RegisterBoundViews(image);
    image.add<ScaleBounce>("", "ScaleBounce");
    image.add<ScreenFader>("", "ScreenFader");
    image.add<SpriteFlasher>("", "SpriteFlasher");
    image.add<ScoreRankView>("", "ScoreRankView");
    image.add<FocusHighlight>("", "FocusHighlight");
    image.add<ScrollbarStepper>("", "ScrollbarStepper");
    image.add_generic<OriginalColors>();
    image.add<LootPresenter>("", "LootPresenter");
    image.add<OpponentHandler>("", "OpponentHandler");
    image.add<FightPanel>("", "FightPanel");
    image.add<BuildMenu>("", "BuildMenu");
}
} // namespace kvgame
