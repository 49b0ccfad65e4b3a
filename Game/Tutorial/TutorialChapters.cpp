/*
 * Drives the two tutorial chapters as chains of event handlers. In chapter one each link takes off
 * its own handler, sets the pointer, awaited tile, hint and message for the next action, and hooks
 * the event that the action will raise, so the order of its steps lies in the handler names passed
 * along. Chapter two starts several independent waits in OnEnable and lets building, years, gold,
 * equipment and power advance beside each other. Both rely on the base for blocking wrong
 * destinations, and their OnDisable must be able to undo the chain from whatever point it has
 * reached. A new step therefore needs its removal there as well.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/GrowingCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/TownTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/Controls/Toggles.h"

#include <string>

namespace kvgame
{
using KavelEngine::Ref;
using tile_support::Alive;
using tile_support::Handler;

namespace
{
// The term keys of the chapters' messages and hints: "Tutorial/One/M3Title".
struct Terms
{
    std::string title;
    std::string text;
};
Terms TermsOf(const char* chapter, const char* message)
{
    // For "One" and "M3" the text key is "Tutorial/One/M3Text". Callers keep the result in a local
    // because they hand on c_str() pointers into it.
    const std::string base = std::string("Tutorial/") + chapter + "/" + message;
    return {base + "Title", base + "Text"};
}
std::string Hint(const char* chapter, const char* hint, bool mobile = false)
{
    // The suffix goes at the very end: "Two", "H2" and true give "Tutorial/Two/H2Mobile".
    return std::string("Tutorial/") + chapter + "/" + hint + (mobile ? "Mobile" : "");
}
constexpr char kOne[] = "One";
constexpr char kTwo[] = "Two";

bool NameIs(srt::String* name, const char* property)
{
    return srt::StringEquals(name, srt::StringNew(property));
}

// A dwelling's first resident (its first candidate), or else its first occupant.
Character* FirstResident(TownTile* dwelling)
{
    // The result can be null: for a missing dwelling, and for one with neither candidates nor
    // occupants. A dead first candidate also leads on to the occupants.
    if (!Alive(dwelling))
        return nullptr;
    if (srt::List<Character*>* residents = dwelling->GetCandidates(); residents != nullptr && residents->get_Count() > 0)
        if (Character* first = residents->get_Item(0); Alive(first))
            return first;
    srt::List<Character*>* occupants = dwelling->GetOccupants();
    return occupants != nullptr && occupants->get_Count() > 0 ? occupants->get_Item(0) : nullptr;
}

TownTile* AsDwelling(MapTile* tile)
{
    // Gives null for a missing, destroyed or differently typed tile, so callers need a single null
    // test.
    return Alive(tile) && srt::ObjectIsInstanceOf(tile, srt::ClassOf<TownTile>()) ? static_cast<TownTile*>(tile)
                                                                                   : nullptr;
}
MapTile* FirstLocation(WorldMap* map)
{
    // The first entry of the map's location list counts, so the order of that list decides which
    // place becomes the chapter's dwelling.
    srt::List<MapTile*>* locations = srt::Checked(map)->GetLocationTiles();
    return locations != nullptr && locations->get_Count() > 0 ? locations->get_Item(0) : nullptr;
}
FightPanel* AsFightPanel(StagePanel* panel)
{
    return Alive(panel) && srt::ObjectIsInstanceOf(panel, srt::ClassOf<FightPanel>()) ? static_cast<FightPanel*>(panel)
                                                                                     : nullptr;
}
MarriageScreen* AsMarriageScreen(StagePanel* panel)
{
    return Alive(panel) && srt::ObjectIsInstanceOf(panel, srt::ClassOf<MarriageScreen>())
               ? static_cast<MarriageScreen*>(panel)
               : nullptr;
}
MainGameController* Game()
{
    // Turns a destroyed controller into null, which is why callers compare with nullptr and do not
    // ask Alive again.
    MainGameController* game = MainGameController::GetInstance();
    return Alive(game) ? game : nullptr;
}
srt::Array<srt::String*>* NoLabels()
{
    return srt::Array<srt::String*>::New(0);
}
} // namespace

// ---- Chapter one --------------------------------------------------------------------------------

void TutorialChapterOne::SetTimeScale(float value)
{
    KavelEngine::Time::set_timeScale(value);
    // Remembers a stop so that OnDisable knows whether it has to start time again. Changing the
    // time scale elsewhere in the chapter would bypass this flag.
    timeStopped = value == 0.0f;
}

// Prepares the map's characters, rewards and panels, then opens the welcome message whose closing
// starts the chain. A missing player, opponent, town, fight panel or marriage screen stops the
// chapter here rather than in the middle of a later step.
void TutorialChapterOne::OnEnable()
{
    SubscribeCommon();
    Character* hero = srt::Checked(player);
    hero->SetFacing(false);
    if (TutorialRewardLocation* reward = GetFirstTileOfType<TutorialRewardLocation>(map); Alive(reward))
        reward->SetRewardItem(ItemDatabase::CreateLoot(1, 100));
    // The first live character on the map that is not a player character becomes the opponent; the
    // loop ends as soon as one is found.
    Character* opponent = nullptr;
    srt::List<Character*>* people = srt::Checked(srt::Checked(map)->GetCharacters());
    for (int32_t i = 0; i < people->get_Count() && opponent == nullptr; ++i)
        if (Character* c = people->get_Item(i); Alive(c) && !srt::ObjectIsInstanceOf(c, srt::ClassOf<PlayerCharacter>()))
            opponent = c;
    if (opponent == nullptr)
        srt::Raise("System", "InvalidOperationException", "The tutorial map has no opponent.");
    opponent->SetFacing(true);
    // The player goes into the first fight with 6 against 5, and OnFightPanelShown additionally
    // rigs that fight.
    opponent->SetPower(5);
    hero->SetPower(6);
    dwelling = AsDwelling(FirstLocation(map));
    if (dwelling == nullptr)
        srt::Raise("System", "InvalidOperationException", "The tutorial map's first location is no town.");
    if (YearCountdown* countdown = dwelling->GetComponent<YearCountdown>().object(); Alive(countdown))
        countdown->Pay();
    // The price is set on the same resident that OnDwellingPanelShown later points at, since both
    // ask FirstResident.
    if (Character* resident = FirstResident(dwelling); Alive(resident))
        resident->SetPrice(ItemDatabase::CreateLoot(5, 300));
    fightPanel = srt::Checked(AsFightPanel(Dialog(2)));
    dwellingPanel = srt::Checked(AsMarriageScreen(Dialog(1)));
    // These two handlers belong to no single step: they stay on until the last step starts, so
    // trying to leave either panel brings up the hint at any time before that.
    fightPanel->AddFleeRequestedHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    dwellingPanel->AddLeavingHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    // The search passes true to include inactive children, because the board may be hidden while
    // the panel is closed.
    if (PrizeBoard* board = dwellingPanel->GetComponentInChildren<PrizeBoard>(true).object(); Alive(board))
        board->SetNoGoldPrizes();
    const Terms m0 = TermsOf(kOne, "M0");
    CallbackMessage(m0.title.c_str(), m0.text.c_str(), "OnWelcomeClosed", nullptr);
}

void TutorialChapterOne::OnLeaveRequested()
{
    // This replaces the hint of the current step. The new text stays in force for wrong
    // destinations too, until a later step sets or clears the hint.
    SetHint(Hint(kOne, "H7").c_str());
    ShowHint();
}

void TutorialChapterOne::OnWelcomeClosed()
{
    ShowPointer(true);
    // One tile serves both as the pointer's target and as the awaited tile, so what is shown and
    // what is allowed agree.
    MapTile* right = RightTile();
    PointAtComponent(right);
    Await(right);
    const Terms m1 = TermsOf(kOne, "M1");
    Message(m1.title.c_str(), m1.text.c_str(), nullptr);
    SetHint(Hint(kOne, "H1").c_str());
    // The next link hangs on the player finishing a step, which OnDestinationChosen allows only
    // towards the awaited tile while the hint is set.
    player->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnFirstWalkDone", 1));
}

void TutorialChapterOne::OnFirstWalkDone(Character*)
{
    // The handler comes off first, as in the links that follow: otherwise the next finished walk
    // would run this step a second time.
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnFirstWalkDone", 1));
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetMapCursor()))
        PointAtComponent(game->GetMapCursor()->GetLootTarget(2));
    // The player has moved by now, so RightTile gives the next tile along the path. The pointer
    // meanwhile shows a loot display and not that tile.
    Await(RightTile());
    const Terms m2 = TermsOf(kOne, "M2");
    Message(m2.title.c_str(), m2.text.c_str(), LootIcon(2));
    player->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnSecondWalkDone", 1));
}

void TutorialChapterOne::OnSecondWalkDone(Character*)
{
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnSecondWalkDone", 1));
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetScoreView()))
        PointAtComponent(game->GetScoreView()->GetTargetWidget());
    // The pointer is turned half round for the score display. Rotate adds to the present rotation,
    // so OnScoreMessageClosed has to undo it before the pointer is aimed at a tile again.
    if (Alive(highlight))
        highlight->get_transform()->Rotate(KavelEngine::Vector3{0.0f, 0.0f, 180.0f});
    const Terms m3 = TermsOf(kOne, "M3");
    CallbackMessage(m3.title.c_str(), m3.text.c_str(), "OnScoreMessageClosed", LootIcon(1));
}

void TutorialChapterOne::OnScoreMessageClosed()
{
    // Sets the rotation outright instead of turning back by 180 degrees, so the pointer ends
    // upright whatever was done to it before.
    if (Alive(highlight))
        highlight->get_transform()->set_rotation(KavelEngine::Quaternion::get_identity());
    MapTile* right = RightTile();
    PointAtComponent(right);
    Await(right);
    player->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnThirdWalkDone", 1));
}

void TutorialChapterOne::OnThirdWalkDone(Character*)
{
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnThirdWalkDone", 1));
    ShowPointer(false);
    // The starting score is noted before the handler goes on, so the first notification already
    // has a value to be compared with.
    waitedFrom = player->GetScore();
    player->AddPropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnScoreChanged", 2));
}

void TutorialChapterOne::OnScoreChanged(srt::String* name, srt::Object*)
{
    // The score is read from the player and not from the event's value. With waitedFrom at 40, a
    // notification at 40 keeps the step waiting and one at 140 lets it go on.
    if (!NameIs(name, names::kScoreProperty) || player->GetScore() == waitedFrom)
        return;
    player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnScoreChanged", 2));
    const Terms m6 = TermsOf(kOne, "M6");
    CallbackMessage(m6.title.c_str(), m6.text.c_str(), "OnRewardMessageClosed", LootIcon(1));
}

void TutorialChapterOne::OnRewardMessageClosed()
{
    // The pointer was hidden while the score was awaited, so it is brought back before the next
    // walk.
    ShowPointer(true);
    MapTile* right = RightTile();
    PointAtComponent(right);
    Await(right);
    player->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnFourthWalkDone", 1));
}

void TutorialChapterOne::OnFourthWalkDone(Character*)
{
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnFourthWalkDone", 1));
    ShowPointer(false);
    const Terms m8 = TermsOf(kOne, "M8");
    // This link hangs on the message closing; no new tile is awaited until OnTileMessageClosed
    // runs.
    CallbackMessage(m8.title.c_str(), m8.text.c_str(), "OnTileMessageClosed", TilePrefabCache::GetSprite(25));
}

void TutorialChapterOne::OnTileMessageClosed()
{
    // The pointer shows the right tile while the one above it is awaited. The right tile is to be
    // selected first, so choosing it as a destination brings up hint H2 instead of a walk.
    PointAtComponent(RightTile());
    ShowPointer(true);
    Await(UpRightTile());
    const bool mobile = DebugOptions::IsMobile();
    SetHint(Hint(kOne, "H2", mobile).c_str());
    // Here the suffix belongs to the message name, giving "Tutorial/One/M9MobileTitle" and
    // "Tutorial/One/M9MobileText".
    const Terms m9 = TermsOf(kOne, mobile ? "M9Mobile" : "M9");
    Message(m9.title.c_str(), m9.text.c_str(), MessageIcon(1));
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetMapCursor()))
        game->GetMapCursor()->AddTileSelectedHandler(Handler<TileHandler>(this, "OnTileSelected", 1));
}

void TutorialChapterOne::OnTileSelected(MapTile* tile)
{
    // Selecting nothing or another tile leaves the handler in place, so the player can try as
    // often as needed.
    if (tile == nullptr || tile != RightTile())
        return;
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetMapCursor()))
        game->GetMapCursor()->RemoveTileSelectedHandler(Handler<TileHandler>(this, "OnTileSelected", 1));
    // From now on the right tile is also the awaited one, so the walk that was turned back a
    // moment ago is let through.
    Await(RightTile());
    SetHint(Hint(kOne, "H3").c_str());
    const Terms m10 = TermsOf(kOne, "M10");
    Message(m10.title.c_str(), m10.text.c_str(), LootIcon(3));
    // The step ends when the fight panel appears and not when a walk finishes.
    fightPanel->AddShownHandler(Handler<PanelEventHandler>(this, "OnFightPanelShown", 0));
}

void TutorialChapterOne::OnFightPanelShown()
{
    fightPanel->RemoveShownHandler(Handler<PanelEventHandler>(this, "OnFightPanelShown", 0));
    // Fleeing is switched off and the fight rigged before the player can press the fight button,
    // so the lesson goes on to its planned end.
    fightPanel->SetCanFlee(false);
    fightPanel->SetFirstFightRigged(true);
    const Terms m11 = TermsOf(kOne, "M11");
    ButtonMessage(m11.title.c_str(), m11.text.c_str(), LootIcon(3), NoLabels());
    if (KavelEngine::GameObject* button = fightPanel->GetFightButton(); Alive(button))
        PointAt(button->get_transform().object());
    SetHint(Hint(kOne, "H4").c_str());
    fightPanel->AddFightStartedHandler(Handler<PanelEventHandler>(this, "OnFightStarted", 0));
}

void TutorialChapterOne::OnFightStarted()
{
    fightPanel->RemoveFightStartedHandler(Handler<PanelEventHandler>(this, "OnFightStarted", 0));
    // With the hint gone, OnDestinationChosen returns at once and no toast appears during the
    // fight.
    ClearHint();
    ShowPointer(false);
    fightPanel->AddAttackedHandler(Handler<PanelEventHandler>(this, "OnFightAttack", 0));
}

void TutorialChapterOne::OnFightAttack()
{
    // Only the first attack is explained; later attacks of the same fight pass without a stop.
    fightPanel->RemoveAttackedHandler(Handler<PanelEventHandler>(this, "OnFightAttack", 0));
    // Game time stands still while the message is open, so anything timed by it waits for the
    // player to read. OnAttackMessageClosed starts it again, and OnDisable does so if the chapter
    // ends in between.
    SetTimeScale(0.0f);
    const Terms m13 = TermsOf(kOne, "M13");
    CallbackMessage(m13.title.c_str(), m13.text.c_str(), "OnAttackMessageClosed", LootIcon(4));
    ShowPointer(true);
    PointAtComponent(fightPanel->GetPlayerLabel());
}

void TutorialChapterOne::OnAttackMessageClosed()
{
    SetTimeScale(1.0f);
    // The closing of the panel is awaited only after the message is gone and time runs again.
    fightPanel->AddClosedHandler(Handler<PanelEventHandler>(this, "OnFightPanelClosed", 0));
}

void TutorialChapterOne::OnFightPanelClosed()
{
    fightPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnFightPanelClosed", 0));
    SetHint(Hint(kOne, "H1").c_str());
    ShowPointer(false);
    // The base's KeepPlayerAfterFight hangs on the same event and holds the player in its cell, so
    // this is the tile beside the place where it fought.
    Await(RightTile());
    player->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnFifthWalkDone", 1));
}

void TutorialChapterOne::OnFifthWalkDone(Character*)
{
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnFifthWalkDone", 1));
    ShowPointer(true);
    MapTile* right = RightTile();
    PointAtComponent(right);
    Await(right);
    // Gold is noted in the same field that held the score. That is possible because OnScoreChanged
    // has been removed long before this step.
    waitedFrom = player->GetGold();
    player->AddPropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnGoldChanged", 2));
}

void TutorialChapterOne::OnGoldChanged(srt::String* name, srt::Object*)
{
    // Other properties and repeats of the old amount are ignored. With 0 gold noted, a
    // notification at 0 waits on and the first differing amount continues.
    if (!NameIs(name, names::kGoldProperty) || player->GetGold() == waitedFrom)
        return;
    player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnGoldChanged", 2));
    // The pointer goes to the enter button while the tile up and to the right is awaited; the step
    // then ends with the dwelling's panel appearing.
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetEnterButton()))
        PointAtComponent(ComponentInChildrenByName(game->GetEnterButton(), kEnterMarkerType));
    Await(UpRightTile());
    SetHint(Hint(kOne, "H5").c_str());
    dwellingPanel->AddShownHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelShown", 0));
}

void TutorialChapterOne::OnDwellingPanelShown()
{
    dwellingPanel->RemoveShownHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelShown", 0));
    dwellingPanel->SetReady(false);
    PointAtComponent(FirstResident(dwelling));
    const Terms m18 = TermsOf(kOne, "M18");
    // This message carries one label, the localized OK, where the other button messages of the
    // chapter pass an empty list.
    auto* labels = srt::Array<srt::String*>::New(1);
    labels->data()[0] = TermLookup::Get(srt::StringNew(names::kTermOk));
    ButtonMessage(m18.title.c_str(), m18.text.c_str(), MessageIcon(2), labels);
    SetHint(Hint(kOne, "H6").c_str());
    // Two links are hooked at once: choosing a resident and the prize board appearing.
    // OnResidentChosen adds no follower, so the chain goes on through the board.
    dwellingPanel->AddWeddingStartedHandler(Handler<PanelEventHandler>(this, "OnResidentChosen", 0));
    dwellingPanel->AddPrizeBoardShownHandler(Handler<PanelEventHandler>(this, "OnChestPicksOffered", 0));
}

void TutorialChapterOne::OnResidentChosen()
{
    dwellingPanel->RemoveWeddingStartedHandler(Handler<PanelEventHandler>(this, "OnResidentChosen", 0));
    // The dwelling is closed to entering once the choice is made, so the player does not start the
    // same visit over.
    if (Alive(dwelling))
        dwelling->isEnterable = false;
    ClearHint();
    ShowPointer(false);
}

void TutorialChapterOne::OnChestPicksOffered()
{
    dwellingPanel->RemovePrizeBoardShownHandler(Handler<PanelEventHandler>(this, "OnChestPicksOffered", 0));
    ShowPointer(true);
    // Moves the pointer three units off its target for the prize board. OnSequenceFinished sets
    // the offset back to zero, or later targets would be missed by the same distance.
    if (Alive(highlight))
        highlight->offset = KavelEngine::Vector2{0.0f, 3.0f};
    PointAt(dwellingPanel->GetPrizeBoardTransform());
    const Terms m20 = TermsOf(kOne, "M20");
    ButtonMessage(m20.title.c_str(), m20.text.c_str(), MessageIcon(3), NoLabels());
    dwellingPanel->AddGenerationAnnouncedHandler(Handler<PanelEventHandler>(this, "OnSequenceFinished", 0));
}

void TutorialChapterOne::OnSequenceFinished()
{
    dwellingPanel->RemoveGenerationAnnouncedHandler(Handler<PanelEventHandler>(this, "OnSequenceFinished", 0));
    if (Alive(highlight))
        highlight->offset = KavelEngine::Vector2{0.0f, 0.0f};
    WaitForDwellingClose();
}

void TutorialChapterOne::WaitForDwellingClose()
{
    // Setting the scale through the helper also clears timeStopped, so OnDisable has nothing left
    // to restart.
    SetTimeScale(1.0f);
    dwellingPanel->AddClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
}

void TutorialChapterOne::OnDwellingPanelClosed()
{
    dwellingPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
    MapTile* right = RightTile();
    PointAtComponent(right);
    // The target is taken after the panel has closed, from the cell where the player then stands.
    Await(right);
    SetHint(Hint(kOne, "H1").c_str());
    // The last link waits for the step to start and not to finish, so the chapter is over before
    // the player arrives.
    player->AddStepStartedHandler(Handler<CharacterHandler>(this, "OnLastStepStarted", 1));
}

void TutorialChapterOne::OnLastStepStarted(Character*)
{
    player->RemoveStepStartedHandler(Handler<CharacterHandler>(this, "OnLastStepStarted", 1));
    ShowPointer(false);
    // The leave hints go first because no step is left that could replace their text.
    if (Alive(fightPanel))
        fightPanel->RemoveFleeRequestedHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    if (Alive(dwellingPanel))
        dwellingPanel->RemoveLeavingHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    // Disabling the component leads to OnDisable, which takes off whatever is still attached. It
    // stands last so that this method has finished its own work by then.
    set_enabled(false);
}

// Every handler the chain may still hold goes, the map cursor's and the last
// step's too for a chapter that ends early; a time scale the chapter stopped
// is started again, or the next scene's timed waits would never end.
void TutorialChapterOne::OnDisable()
{
    // The chapter can end at any link, so every handler is removed without asking whether it is
    // on. The strings must match those used when adding.
    UnsubscribeCommon();
    if (Alive(player))
    {
        // Covers the five walking steps; a further walk step has to be added to this list.
        for (const char* step : {"OnFirstWalkDone", "OnSecondWalkDone", "OnThirdWalkDone", "OnFourthWalkDone",
                                 "OnFifthWalkDone"})
            player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, step, 1));
        player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnScoreChanged", 2));
        player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnGoldChanged", 2));
        player->RemoveStepStartedHandler(Handler<CharacterHandler>(this, "OnLastStepStarted", 1));
    }
    if (Alive(fightPanel))
    {
        fightPanel->RemoveShownHandler(Handler<PanelEventHandler>(this, "OnFightPanelShown", 0));
        fightPanel->RemoveFightStartedHandler(Handler<PanelEventHandler>(this, "OnFightStarted", 0));
        fightPanel->RemoveAttackedHandler(Handler<PanelEventHandler>(this, "OnFightAttack", 0));
        fightPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnFightPanelClosed", 0));
        fightPanel->RemoveFleeRequestedHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    }
    if (Alive(dwellingPanel))
    {
        dwellingPanel->RemoveShownHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelShown", 0));
        dwellingPanel->RemoveWeddingStartedHandler(Handler<PanelEventHandler>(this, "OnResidentChosen", 0));
        dwellingPanel->RemovePrizeBoardShownHandler(Handler<PanelEventHandler>(this, "OnChestPicksOffered", 0));
        dwellingPanel->RemoveGenerationAnnouncedHandler(Handler<PanelEventHandler>(this, "OnSequenceFinished", 0));
        dwellingPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
        dwellingPanel->RemoveLeavingHandler(Handler<PanelEventHandler>(this, "OnLeaveRequested", 0));
    }
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetMapCursor()))
        game->GetMapCursor()->RemoveTileSelectedHandler(Handler<TileHandler>(this, "OnTileSelected", 1));
    // Touches the time scale only if this chapter stopped it, so a scale set by something else is
    // left alone.
    if (timeStopped)
        SetTimeScale(1.0f);
}

// ---- Chapter two --------------------------------------------------------------------------------

void TutorialChapterTwo::OnEnable()
{
    SubscribeCommon();
    // The player was reset before this map began, so the pointer joins the
    // HUD now, as the reset would have attached it; under the world it has no
    // canvas to be drawn on.
    OnPlayerReset();
    // Every reward place on the map gets the same reward, unlike chapter one, which fills just the
    // first one it finds.
    srt::Array<MapTile*>* tiles = srt::Checked(srt::Checked(map)->tiles);
    for (int32_t i = 0; i < tiles->Length(); ++i)
        if (MapTile* tile = tiles->data()[i];
            Alive(tile) && srt::ObjectIsInstanceOf(tile, srt::ClassOf<TutorialRewardLocation>()))
            static_cast<TutorialRewardLocation*>(tile)->SetRewardItem(ItemDatabase::CreateLoot(5, 100));
    srt::List<Character*>* people = srt::Checked(srt::Checked(map)->GetCharacters());
    // All live characters other than the player are set to power 5. The player's own power is left
    // as it is.
    for (int32_t i = 0; i < people->get_Count(); ++i)
        if (Character* c = people->get_Item(i); Alive(c) && !srt::ObjectIsInstanceOf(c, srt::ClassOf<PlayerCharacter>()))
            c->SetPower(5);
    // Unlike in chapter one, a missing panel does not stop this chapter; its handlers are simply
    // not attached, which is why later code asks Alive again.
    fightPanel = AsFightPanel(Dialog(2));
    dwellingPanel = AsMarriageScreen(Dialog(1));
    // The dwelling may be null here without an error. OnTilePlaced needs it and stops there if it
    // is missing.
    dwelling = AsDwelling(FirstLocation(map));
    Character* hero = srt::Checked(player);
    hero->AddStepFinishedHandler(Handler<CharacterHandler>(this, "OnArrived", 1));
    if (Alive(fightPanel))
        fightPanel->AddShownHandler(Handler<PanelEventHandler>(this, "OnFightPanelShown", 0));
    // The equipment and power waits start right away because either event may come at any time,
    // before or after the building and year steps.
    hero->AddPropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnEquipmentChanged", 2));
    hero->AddPropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnPowerChanged", 2));
    if (Alive(dwellingPanel))
        dwellingPanel->AddGenerationAnnouncedHandler(Handler<PanelEventHandler>(this, "OnDwellingSequenceFinished", 0));
    revealCutscene = GetComponent<RevealCutscene>().object();
    MainGameController* game = srt::Checked(Game());
    MapCursor* cursor = srt::Checked(game->GetMapCursor());
    Ref<KavelEngine::Transform> holder = cursor->get_transform()->Find(srt::StringNew(kHudButtonHolder));
    if (holder == nullptr)
        srt::Raise("System", "InvalidOperationException", "The map cursor has no HUD button holder.");
    hudButton = holder->GetChild(0)->GetComponent<KavelEngine::UI::Button>().object();
    // A piece with the taught id is created just to ask the cursor where such an item is shown.
    // The place is kept for OnEquipmentChanged.
    KavelEngine::Component* target = cursor->GetItemTarget(ItemDatabase::CreateEquipment(kEquipmentId));
    equipmentTarget = Alive(target) ? target->get_transform().object() : nullptr;
    game->SetGeneration(0);
}

void TutorialChapterTwo::OnFightPanelShown()
{
    // The handler stays on until OnDisable, so the panel is rigged anew each time it is shown.
    if (Alive(fightPanel))
        fightPanel->SetFirstFightRigged(true);
}

void TutorialChapterTwo::UpdateGoalPanel()
{
    if (!Alive(goalPanel))
        return;
    MainGameController* game = Game();
    // Visible only while no dialog is open and the player has at most 999 gold. At 1000 it hides,
    // which is the amount at which OnGoldChanged ends the wait.
    const bool dialogOpen = game != nullptr && Alive(game->GetDialogManager()) && game->GetDialogManager()->IsOpen();
    (void)goalPanel->SetVisibleAnimated(Alive(player) && player->GetGold() <= 999 && !dialogOpen, true);
}
void TutorialChapterTwo::HideGoalPanel()
{
    if (Alive(goalPanel))
        (void)goalPanel->SetVisibleAnimated(false, true);
}
void TutorialChapterTwo::OnDialogOpenChanged(bool open)
{
    // Opening hides the panel without conditions; closing goes through UpdateGoalPanel, which asks
    // the manager and the gold again, so the panel does not return once the goal is met.
    if (open)
        HideGoalPanel();
    else
        UpdateGoalPanel();
}

// The chapter's destination is its reward place, the build site where the
// next steps hold the player while they teach building: on any other place
// of the map there is nothing to build, and the player would be held there.
void TutorialChapterTwo::OnArrived(Character*)
{
    MapTile* at = player->GetTile();
    // Other stops leave the handler attached, so the player may wander over several tiles before
    // reaching the reward place.
    if (!Alive(at) || !srt::ObjectIsInstanceOf(at, srt::ClassOf<TutorialRewardLocation>()))
        return;
    player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnArrived", 1));
    const Terms m1 = TermsOf(kTwo, "M1");
    CallbackMessage(m1.title.c_str(), m1.text.c_str(), "OnArrivalMessageClosed", TilePrefabCache::GetSprite(8));
}

void TutorialChapterTwo::OnArrivalMessageClosed()
{
    MessageBox::RemoveHiddenHandler(Handler<MessageBoxCloseHandler>(this, "OnArrivalMessageClosed", 0));
    SetHint(Hint(kTwo, "H1").c_str());
    // The tile to build on is measured from the reward place, where the player stands at this
    // point.
    Await(UpRightTile());
    MainGameController* game = Game();
    if (game != nullptr && Alive(game->GetBuildMenu()) && Alive(game->GetBuildMenu()->GetPanel()))
        game->GetBuildMenu()->GetPanel()->AddVisibilityChangedHandler(
            Handler<VisibilityChangedHandler>(this, "OnBuildMenuVisibility", 1));
    // Combining keeps callbacks that others have put on the map; a plain assignment would drop
    // them.
    map->onTilePlaced = static_cast<TilePlacedCallback*>(
        srt::Delegate::Combine(map->onTilePlaced, Handler<TilePlacedCallback>(this, "OnTilePlaced", 1)));
}

void TutorialChapterTwo::OnBuildMenuVisibility(bool shown)
{
    // A report that the menu was hidden is skipped and the handler kept, so the pointer waits for
    // the first real opening.
    if (!shown)
        return;
    BuildMenu* menu = Game()->GetBuildMenu();
    menu->GetPanel()->RemoveVisibilityChangedHandler(Handler<VisibilityChangedHandler>(this, "OnBuildMenuVisibility", 1));
    ShowPointer(true);
    // The pointer aims at the first child of the holder, so the order of the children in the menu
    // matters.
    if (Ref<KavelEngine::Transform> holder = menu->get_transform()->Find(srt::StringNew(kBuildTargetHolder)))
        PointAt(holder->GetChild(0).object());
}

void TutorialChapterTwo::OnTilePlaced(MapTile* tile)
{
    // Other tiles may be placed first; the lesson goes on only when a location has been built.
    if (!Alive(tile) || !srt::ObjectIsInstanceOf(tile, srt::ClassOf<LocationTile>()))
        return;
    map->onTilePlaced = static_cast<TilePlacedCallback*>(
        srt::Delegate::Remove(map->onTilePlaced, Handler<TilePlacedCallback>(this, "OnTilePlaced", 1)));
    ClearHint();
    Await(nullptr);
    ShowPointer(false);
    Character* resident = srt::Checked(FirstResident(srt::Checked(dwelling)));
    resident->SetPrice(ItemDatabase::CreateLoot(5, 1000));
    // The resident's total years are tied to the player's: with 60 for the player the resident
    // gets 78.
    srt::Checked(resident->GetLifespan())->SetTotalYears(srt::Checked(player->GetLifespan())->GetTotalYears() + 18);
    Await(UpRightTile());
    const Terms m4a = TermsOf(kTwo, "M4a");
    // One letter is added to the text key by gender: 1 gives "Tutorial/Two/M4aTextA", anything
    // else "Tutorial/Two/M4aTextB".
    const std::string text = m4a.text + (resident->GetGender() == 1 ? "A" : "B");
    ButtonMessage(m4a.title.c_str(), text.c_str(), MessageIcon(2), NoLabels());
    const Terms m4b = TermsOf(kTwo, "M4b");
    CallbackMessage(m4b.title.c_str(), m4b.text.c_str(), "OnResidentMessageClosed", TilePrefabCache::GetSprite(21));
    MainGameController* game = srt::Checked(Game());
    // Two years must pass from the moment of building: placed in year 10, the target is 12. It is
    // set before the handler goes on, because OnYearChanged compares with it.
    targetYear = game->GetYear() + 2;
    game->AddYearChangedHandler(Handler<YearChangedHandler>(this, "OnYearChanged", 1));
}

void TutorialChapterTwo::OnResidentMessageClosed()
{
    // The goal panel appears at once if the gold is still short; from here on the gold and dialog
    // events keep it up to date.
    UpdateGoalPanel();
    Await(nullptr);
    player->AddPropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnGoldChanged", 2));
    if (MainGameController* game = Game(); game != nullptr && Alive(game->GetDialogManager()))
        game->GetDialogManager()->AddOpenChangedHandler(Handler<OpenChangedHandler>(this, "OnDialogOpenChanged", 1));
}

void TutorialChapterTwo::OnRevealFinished(srt::Object*)
{
    Await(UpRightTile());
    const bool mobile = DebugOptions::IsMobile();
    SetHint(Hint(kTwo, "H2", mobile).c_str());
    const Terms m6 = TermsOf(kTwo, "M6");
    // On mobile the suffix follows the whole text key, "Tutorial/Two/M6TextMobile", while the
    // title key stays the same. This differs from chapter one's M9.
    const std::string text = mobile ? m6.text + "Mobile" : m6.text;
    Message(m6.title.c_str(), text.c_str(), TilePrefabCache::GetSprite(44));
    (void)StartCoroutine(CameraLesson());
}

void TutorialChapterTwo::OnYearChanged(int32_t year)
{
    // Using "less than" also copes with jumps: with a target of 12, year 11 waits, and a change
    // straight from 11 to 13 still starts the scene.
    if (year < targetYear)
        return;
    MainGameController* game = srt::Checked(Game());
    game->RemoveYearChangedHandler(Handler<YearChangedHandler>(this, "OnYearChanged", 1));
    RevealCutscene* cutscene = srt::Checked(revealCutscene);
    // The handler is attached before the cutscene is queued, so its end cannot be missed.
    cutscene->AddTurnEndedHandler(Handler<TurnEndedHandler>(this, "OnRevealFinished", 1));
    game->EnqueueTurn(cutscene, 0);
    // Input stays locked through the scene and the camera lesson; OnHudButtonClicked releases it.
    game->SetInputLocked(true);
}

void TutorialChapterTwo::OnGoldChanged(srt::String* name, srt::Object* value)
{
    // The name is tested first, because the value is unboxed as a number and other properties may
    // carry another type. An amount of 999 waits on; 1000 ends the wait.
    if (!NameIs(name, names::kGoldProperty) || srt::Unbox<int32_t>(value) < 1000)
        return;
    HideGoalPanel();
    player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnGoldChanged", 2));
    const Terms m8a = TermsOf(kTwo, "M8a");
    ButtonMessage(m8a.title.c_str(), m8a.text.c_str(), MessageIcon(2), NoLabels());
    const Terms m8b = TermsOf(kTwo, "M8b");
    ButtonMessage(m8b.title.c_str(), m8b.text.c_str(), LootIcon(2), NoLabels());
}

// Waits until the main camera has moved far enough from where it stood when the delay ended, then
// hands over to OnCameraMoved.
srt::Enumerator TutorialChapterTwo::CameraLesson()
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(kLessonDelay);
    co_yield static_cast<srt::Object*>(wait);
    Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main();
    // The position is taken after the delay, so movement during those two seconds does not count.
    // Without a main camera the origin serves as the start.
    const KavelEngine::Vector3 recorded =
        camera != nullptr ? camera->get_transform()->get_position() : KavelEngine::Vector3{0.0f, 0.0f, 0.0f};
    float lastSquared = 0.0f;
    // The limit is squared, so 9 stands for a distance of 3. Moved by (2, 2, 0) the camera reaches
    // 8 and the loop goes on; by (3, 0, 0) it reaches 9 and the loop ends.
    while (lastSquared < kMoveSquared)
    {
        // The camera is fetched anew each frame, since the main camera can change or vanish during
        // the wait. A frame without one keeps the last measured distance.
        camera = KavelEngine::Camera::get_main();
        if (camera != nullptr)
        {
            const KavelEngine::Vector3 now = camera->get_transform()->get_position();
            const KavelEngine::Vector3 moved{now.x - recorded.x, now.y - recorded.y, now.z - recorded.z};
            // Measured from the fixed start and not added up frame by frame, so moving away and
            // back again does not count as distance covered.
            lastSquared = moved.get_sqrMagnitude();
        }
        co_yield static_cast<srt::Object*>(nullptr);
    }
    OnCameraMoved();
}

void TutorialChapterTwo::OnCameraMoved()
{
    Await(UpRightTile());
    ShowPointer(true);
    // The pointer is mirrored vertically for the HUD button. OnHudButtonClicked and
    // OnEquipmentChanged both set the scale back.
    if (Alive(highlight))
        highlight->get_transform()->set_localScale(KavelEngine::Vector3{1.0f, -1.0f, 1.0f});
    srt::Checked(hudButton)->get_onClick()->AddListener(static_cast<KavelEngine::EventAction<>*>(srt::DelegateNew(
        srt::ClassOf<KavelEngine::EventAction<>>(), this,
        srt::ClassGetMethodByName(klass, "OnHudButtonClicked", 0, srt::kLookupInstanceOnly))));
    PointAtComponent(hudButton);
    const bool mobile = DebugOptions::IsMobile();
    // The same term serves as the hint and as the body of the message, so only the title comes
    // from M9.
    const std::string h3 = Hint(kTwo, "H3", mobile);
    SetHint(h3.c_str());
    const Terms m9 = TermsOf(kTwo, "M9");
    Message(m9.title.c_str(), h3.c_str(), nullptr);
}

void TutorialChapterTwo::OnHudButtonClicked()
{
    // The listener is built again from the same object and method, which makes it equal to the one
    // OnCameraMoved added. A later click then no longer runs this step.
    srt::Checked(hudButton)->get_onClick()->RemoveListener(static_cast<KavelEngine::EventAction<>*>(srt::DelegateNew(
        srt::ClassOf<KavelEngine::EventAction<>>(), this,
        srt::ClassGetMethodByName(klass, "OnHudButtonClicked", 0, srt::kLookupInstanceOnly))));
    Await(nullptr);
    ShowPointer(false);
    if (Alive(highlight))
        highlight->get_transform()->set_localScale(KavelEngine::Vector3{1.0f, 1.0f, 1.0f});
    MessageBox::Hide();
    // Ends the lock set in OnYearChanged; until this click the lesson holds the player's input.
    if (MainGameController* game = Game())
        game->SetInputLocked(false);
}

void TutorialChapterTwo::OnEquipmentChanged(srt::String* name, srt::Object* value)
{
    // The event's value may be null or of any type, so it is tested before the cast. Emptying a
    // slot therefore leaves piece null and the wait goes on.
    auto* piece = value != nullptr && srt::ObjectIsInstanceOf(value, srt::ClassOf<Equipment>())
                      ? static_cast<Equipment*>(value)
                      : nullptr;
    // Three things must agree: the third slot property, a live piece and the taught id. Any other
    // equipment leaves the handler attached.
    if (!NameIs(name, names::kSlotProperties[2]) || !Alive(piece) || piece->id != kEquipmentId)
        return;
    player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnEquipmentChanged", 2));
    ShowPointer(true);
    PointAt(equipmentTarget);
    // This wait runs beside the camera lesson and may fall between its mirroring and the click, so
    // the pointer is set upright here too.
    if (Alive(highlight))
        highlight->get_transform()->set_localScale(KavelEngine::Vector3{1.0f, 1.0f, 1.0f});
    const Terms m11 = TermsOf(kTwo, "M11");
    CallbackMessage(m11.title.c_str(), m11.text.c_str(), "OnEquipmentMessageClosed", equipmentIcon);
}

void TutorialChapterTwo::OnEquipmentMessageClosed()
{
    ShowPointer(false);
}

void TutorialChapterTwo::OnPowerChanged(srt::String* name, srt::Object*)
{
    // A power change is just the moment to look; what counts is that the player has left stage 0.
    // A player that is no GrowingCharacter never passes.
    if (!NameIs(name, names::kPowerProperty) || !srt::ObjectIsInstanceOf(player, srt::ClassOf<GrowingCharacter>()) ||
        static_cast<GrowingCharacter*>(player)->GetStage() == 0)
        return;
    player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, "OnPowerChanged", 2));
    const Terms m13 = TermsOf(kTwo, "M13");
    ButtonMessage(m13.title.c_str(), m13.text.c_str(), LootIcon(2), NoLabels());
}

void TutorialChapterTwo::OnDwellingSequenceFinished()
{
    if (!Alive(dwellingPanel))
        return;
    dwellingPanel->RemoveGenerationAnnouncedHandler(Handler<PanelEventHandler>(this, "OnDwellingSequenceFinished", 0));
    // The closing is hooked only after the generation was announced, so closing the panel earlier
    // does not end the tutorial.
    dwellingPanel->AddClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
}

void TutorialChapterTwo::OnDwellingPanelClosed()
{
    dwellingPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
    // Finish comes before the component is disabled. If a dialog is still open, Finish leaves the
    // base's completion handler with the manager; OnDisable removes only the chapter's own handler
    // of that name, so the completion still arrives.
    Finish();
    set_enabled(false);
}

// Undoes the parallel waits, any of which may still be open. The panels, controller, map and
// cutscene are each tested first, since the chapter can be switched off while the scene is being
// taken down.
void TutorialChapterTwo::OnDisable()
{
    UnsubscribeCommon();
    HideGoalPanel();
    if (Alive(player))
    {
        player->RemoveStepFinishedHandler(Handler<CharacterHandler>(this, "OnArrived", 1));
        // The three property waits differ only in their method names; a new one belongs in this
        // list.
        for (const char* wait : {"OnEquipmentChanged", "OnPowerChanged", "OnGoldChanged"})
            player->RemovePropertyChangedHandler(Handler<PropertyChangedHandler>(this, wait, 2));
    }
    MainGameController* game = Game();
    if (game != nullptr && Alive(game->GetDialogManager()))
        game->GetDialogManager()->RemoveOpenChangedHandler(Handler<OpenChangedHandler>(this, "OnDialogOpenChanged", 1));
    if (Alive(dwellingPanel))
    {
        dwellingPanel->RemoveGenerationAnnouncedHandler(
            Handler<PanelEventHandler>(this, "OnDwellingSequenceFinished", 0));
        dwellingPanel->RemoveClosedHandler(Handler<PanelEventHandler>(this, "OnDwellingPanelClosed", 0));
    }
    if (Alive(fightPanel))
        fightPanel->RemoveShownHandler(Handler<PanelEventHandler>(this, "OnFightPanelShown", 0));
    if (game != nullptr)
    {
        game->RemoveYearChangedHandler(Handler<YearChangedHandler>(this, "OnYearChanged", 1));
        if (Alive(game->GetBuildMenu()) && Alive(game->GetBuildMenu()->GetPanel()))
            game->GetBuildMenu()->GetPanel()->RemoveVisibilityChangedHandler(
                Handler<VisibilityChangedHandler>(this, "OnBuildMenuVisibility", 1));
    }
    // The map outlives the chapter's wait for a building, so the callback is removed while other
    // callbacks on the map stay in place.
    if (Alive(map))
        map->onTilePlaced = static_cast<TilePlacedCallback*>(
            srt::Delegate::Remove(map->onTilePlaced, Handler<TilePlacedCallback>(this, "OnTilePlaced", 1)));
    // Sets the count on the home that exists now, if there is one. Complete sets it again after
    // StartNewGame, for the home of the new world.
    GiveHomeItsResidents();
    if (Alive(revealCutscene))
        revealCutscene->RemoveTurnEndedHandler(Handler<TurnEndedHandler>(this, "OnRevealFinished", 1));
}
} // namespace kvgame
