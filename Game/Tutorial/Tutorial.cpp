/*
 * Runs the fixed two-map tutorial world, supplies the step helpers that the chapters inherit, and
 * plays the reveal scene. The map manager builds and links the maps, places the player and raises
 * PlayerReset once the player has been stripped and rebuilt; Tutorial answers by attaching its
 * pointer to the loot presenter. A chapter step sets the controller's awaited tile and the hint
 * text, and OnDestinationChosen uses both to turn the player back from other tiles.
 * SubscribeCommon and UnsubscribeCommon belong together as a pair. The tutorial ends through
 * Finish, which waits for an open dialog to close before Complete starts the new game.
 */
#include "Game/Tutorial/Tutorial.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/World/MapTypes.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"

namespace kvgame
{
using KavelEngine::Ref;
using tile_support::Alive;

void PlayerResetHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

// ---- The tutorial world -------------------------------------------------------------------------

bool TutorialRewardLocation::IsNotable_impl()
{
    // The lock is asked for only while the sprites object lives, so a place without its sprites is
    // never notable.
    return Alive(sprites) && IsLocked();
}

void TutorialMapManager::AddPlayerResetHandler(PlayerResetHandler* handler)
{
    CombineHandler(PlayerReset, handler);
}
void TutorialMapManager::RemovePlayerResetHandler(PlayerResetHandler* handler)
{
    RemoveHandler(PlayerReset, handler);
}

void TutorialMapManager::Awake_impl()
{
    // The base wakes first; the world object then stays hidden until GenerateMaps_impl has linked
    // the gates, so a half-built world is not shown.
    WorldMapManager::Awake_impl();
    if (Alive(worldObject))
        worldObject->SetActive(false);
}

// The scene guarantees both maps and a gate on each; without them the
// generation stops with an error.
void TutorialMapManager::GenerateMaps_impl()
{
    // The base must run first: the map array read below is expected to be filled by then.
    WorldMapManager::GenerateMaps_impl();
    srt::Array<WorldMap*>* all = srt::Checked(maps);
    if (all->Length() < 2)
        srt::Raise("System", "InvalidOperationException", "The tutorial world needs two maps.");
    WorldMap* first = (*all)[0];
    // A first map that is not a TutorialMap leaves startMap null instead of stopping, so users of
    // GetStartMap must expect null.
    startMap = Alive(first) && srt::ObjectIsInstanceOf(first, srt::ClassOf<TutorialMap>()) ? first : nullptr;
    // The first gate found on map 0 gets the first gate found on map 1 as its partner. Further
    // gates on either map are left alone here.
    GateTile* gate = srt::Checked(GetFirstTileOfType<GateTile>(first));
    gate->SetPartner(srt::Checked(GetFirstTileOfType<GateTile>((*all)[1])));
    if (Alive(worldObject))
        worldObject->SetActive(true);
}

// Looks for the tile under the marker map by map and puts the player on the first one found.
// Without a marker, a controller or maps, or with no tile under the marker, the player stays where
// it is.
void TutorialMapManager::PlacePlayerAtMarker()
{
    Ref<KavelEngine::Transform> marker = get_transform()->Find(srt::StringNew(kMarkerName));
    MainGameController* game = MainGameController::GetInstance();
    if (marker == nullptr || !Alive(game) || maps == nullptr)
        return;
    const KavelEngine::Vector3 at = marker->get_position();
    // The marker's depth is dropped, so a marker at (4, 2, -5) is looked up as (4, 2, 0).
    const KavelEngine::Vector3 flat{at.x, at.y, 0.0f};
    for (intptr_t i = 0; i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        if (!Alive(map))
            continue;
        if (MapTile* tile = map->GetTileAt(map->WorldToGrid(flat)); Alive(tile))
        {
            // The player moves: it leaves the tile it stood on.
            Character* player = srt::Checked(game->GetPlayerCharacter());
            // The old tile lets go of the player before the new one takes it, or the player would
            // be listed on both. If the player already stands on the target tile, that removal is
            // skipped.
            if (MapTile* old = player->GetTile(); Alive(old) && old != tile)
                old->RemoveOccupant(player);
            tile->AddOccupant(player, true, true);
            return;
        }
    }
}

// Puts the tutorial world out of sight: the world object is switched off, every live map is
// covered again, and the awaited tile is cleared so that no step keeps waiting for a tile of a
// hidden map.
void TutorialMapManager::CoverAll()
{
    if (Alive(worldObject))
        worldObject->SetActive(false);
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (Alive((*maps)[i]))
            (*maps)[i]->HideAll();
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
        game->SetAwaitedTile(nullptr);
}

// The maps each have their own fog, so a position counts as revealed as soon as one live map says
// so. With no maps, or no fog on them, the answer is false.
bool TutorialMapManager::IsRevealedAtPosition_impl(KavelEngine::Vector3 position)
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        if (Alive(map) && Alive(map->GetFog()) && map->GetFog()->IsRevealedAt(position))
            return true;
    }
    return false;
}

// Converts the world position to each map's own grid in turn. The array order decides if two maps
// should both have a tile there: the lower index wins.
MapTile* TutorialMapManager::GetTileAtPosition_impl(float x, float y)
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        if (!Alive(map))
            continue;
        if (MapTile* tile = map->GetTileAt(map->WorldToGrid(KavelEngine::Vector3{x, y, 0.0f})); Alive(tile))
            return tile;
    }
    return nullptr;
}

// Rebuilds the player in place and announces it. It does nothing while the controller is missing
// or says that the player cannot act, and in that case PlayerReset is not raised either.
void TutorialMapManager::ResetPlayer()
{
    MainGameController* game = MainGameController::GetInstance();
    if (!Alive(game) || !game->CanPlayerAct())
        return;
    Character* player = srt::Checked(game->GetPlayerCharacter());
    // Empty slots are skipped, and the pieces taken off are dropped rather than handed back to
    // anyone.
    if (srt::Array<Equipment*>* slots = player->GetEquipment())
        for (int32_t i = 0; i < slots->Length(); ++i)
            if (Alive(slots->data()[i]))
                (void)player->TakeEquipmentAt(i);
    if (srt::ObjectIsInstanceOf(player, srt::ClassOf<PlayerCharacter>()))
        static_cast<PlayerCharacter*>(player)->ResetStats();
    else
        player->Initialize();
    AppearanceLibrary::RandomizeAppearance(player, 0);
    // Input is released and the event raised last, so handlers see the player with its equipment,
    // stats and appearance already reset.
    game->SetInputLocked(false);
    if (PlayerReset != nullptr)
        PlayerReset->Invoke();
}

// ---- The base of the chapters -------------------------------------------------------------------

void Tutorial::Awake()
{
    // The player can still be missing at this point; SubscribeCommon asks for it again. The
    // manager is looked up on the root of the hierarchy, while the map sits on the chapter's own
    // object.
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
        player = game->GetPlayerCharacter();
    mapManager = get_transform()->get_root()->GetComponent<TutorialMapManager>().object();
    map = GetComponent<WorldMap>().object();
    // Every chapter makes its own pointer from the prefab. It starts hidden, and a step has to
    // call ShowPointer(true) to bring it up.
    highlight = static_cast<FocusHighlight*>(KavelEngine::Object::Instantiate(highlightPrefab).object());
    if (Alive(highlight))
        highlight->get_gameObject()->SetActive(false);
}

// Hooks up what every chapter needs. Handlers are found by method name and parameter count, so
// renaming OnPlayerReset, OnDestinationChosen or KeepPlayerAfterFight means changing the strings
// here and in UnsubscribeCommon too.
void Tutorial::SubscribeCommon()
{
    // The controller may have found its player after this component woke.
    if (!Alive(player))
        if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
            player = game->GetPlayerCharacter();
    if (Alive(mapManager))
        mapManager->AddPlayerResetHandler(tile_support::Handler<PlayerResetHandler>(this, "OnPlayerReset", 0));
    // The cast to PlayerMover is unchecked, so the controller's player must carry that kind of
    // mover.
    if (Alive(player))
        if (auto* mover = static_cast<PlayerMover*>(player->GetMover()); Alive(mover))
            mover->AddDestinationChosenHandler(tile_support::Handler<TileChosenHandler>(this, "OnDestinationChosen", 1));
    if (StagePanel* fight = Dialog(2); Alive(fight))
        fight->AddClosedHandler(tile_support::Handler<PanelEventHandler>(this, "KeepPlayerAfterFight", 0));
}

// Takes back the handlers by building equal ones from the same target, name and count. Each owner
// is tested first because it may be gone already when the tutorial is torn down.
void Tutorial::UnsubscribeCommon()
{
    if (Alive(mapManager))
        mapManager->RemovePlayerResetHandler(tile_support::Handler<PlayerResetHandler>(this, "OnPlayerReset", 0));
    if (Alive(player))
        if (auto* mover = static_cast<PlayerMover*>(player->GetMover()); Alive(mover))
            mover->RemoveDestinationChosenHandler(
                tile_support::Handler<TileChosenHandler>(this, "OnDestinationChosen", 1));
    if (StagePanel* fight = Dialog(2); Alive(fight))
        fight->RemoveClosedHandler(tile_support::Handler<PanelEventHandler>(this, "KeepPlayerAfterFight", 0));
}

void Tutorial::OnPlayerReset()
{
    MainGameController* game = MainGameController::GetInstance();
    if (Alive(game) && Alive(game->GetLootPresenter()) && Alive(highlight))
        game->GetLootPresenter()->AttachIcon(highlight);
}

// Holds the player to the path. Without a hint, an awaited tile or a chosen tile, the choice
// passes. With a hint set and tile A awaited, choosing A passes too, while choosing B shows the
// hint and clears the mover's next tile.
void Tutorial::OnDestinationChosen(MapTile* tile)
{
    if (hint == nullptr || hint->length == 0)
        return;
    MainGameController* game = MainGameController::GetInstance();
    MapTile* awaited = Alive(game) ? game->GetAwaitedTile() : nullptr;
    if (awaited == nullptr || tile == nullptr || tile == awaited)
        return;
    ShowHint();
    if (Alive(player) && Alive(player->GetMover()))
        player->GetMover()->SetNextTile(nullptr);
}

// A fight sends its loser, both fighters after a tie and a player who flees
// to a neighbouring cell as the panel closes. The chapters aim every step
// from the player's cell and let the player step only onto the tile they
// await, so a player sent away could never reach it: while a chapter runs,
// the player stays where it fought. This runs before the dialog manager
// reports the panel closed, which is when the fighters take that step.
void Tutorial::KeepPlayerAfterFight()
{
    // Aiming the next step at the player's own tile replaces whatever target the fight had set, so
    // the step leads nowhere.
    if (Alive(player) && Alive(player->GetMover()))
        player->GetMover()->SetNextTile(player->GetTile());
}

// Shows the stored hint as a toast. The text comes from the last SetHint, so a caller wanting
// another text must set it first, as chapter one's OnLeaveRequested does.
void Tutorial::ShowHint()
{
    MainGameController* game = MainGameController::GetInstance();
    ToastPanel* toasts = Alive(game) ? game->GetToastPanel() : nullptr;
    if (!Alive(toasts))
        return;
    toasts->Enqueue(ToastInfo{TermLookup::Get(srt::StringNew(kHintTitleTerm)), hint, MessageBox::GetIcon(1),
                              srt::StringNew(""), false});
}

namespace
{
// The base's own open-state handler, whatever the chapter: chapter two has a
// handler of the same name for its goal panel.
OpenChangedHandler* CompletionHandler(Tutorial* self)
{
    // The method is looked up on Tutorial itself, not on the object's own class. Finish adds and
    // OnDialogOpenChanged removes through this one function, so both always mean the same method.
    return static_cast<OpenChangedHandler*>(
        srt::DelegateNew(srt::ClassOf<OpenChangedHandler>(), self,
                         srt::ClassGetMethodByName(srt::ClassOf<Tutorial>(), "OnDialogOpenChanged", 1,
                                                   srt::kLookupInstanceOnly)));
}
} // namespace

void Tutorial::Finish()
{
    MessageBox::Hide();
    if (Alive(highlight))
        highlight->get_gameObject()->SetActive(false);
    MainGameController* game = MainGameController::GetInstance();
    DialogManager* dialogs = Alive(game) ? game->GetDialogManager() : nullptr;
    if (Alive(dialogs) && dialogs->IsOpen())
    {
        // The handler goes on before the close is asked for, so a close that is reported at once
        // is not missed. Complete then runs from OnDialogOpenChanged instead of here.
        dialogs->AddOpenChangedHandler(CompletionHandler(this));
        dialogs->CloseCurrent();
        return;
    }
    Complete();
}

void Tutorial::OnDialogOpenChanged(bool open)
{
    if (open)
        return;
    // The handler is taken off before Complete, or each later dialog that closes would complete
    // the tutorial again.
    MainGameController* game = MainGameController::GetInstance();
    if (Alive(game) && Alive(game->GetDialogManager()))
        game->GetDialogManager()->RemoveOpenChangedHandler(CompletionHandler(this));
    Complete();
}

void Tutorial::Complete()
{
    // The flag falls before StartNewGame, so the new game is already started as an ordinary one.
    if (DebugOptions* options = DebugOptions::GetInstance(); options != nullptr)
        options->tutorialActive = false;
    MessageBox::Show(TermLookup::Get(srt::StringNew(kCompleteTitleTerm)),
                     TermLookup::Get(srt::StringNew(kCompleteTextTerm)), MessageBox::GetIcon(4), nullptr);
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
        game->StartNewGame();
    // The new game's world makes the home only now: the chapter that
    // promised the residents was switched off with the tutorial's world.
    GiveHomeItsResidents();
}

void Tutorial::GiveHomeItsResidents()
{
    MainGameController* game = MainGameController::GetInstance();
    // The count is set, not added: a home with 4 residents ends with 15, not 19. Calling this
    // twice therefore does no harm, and chapter two's OnDisable calls it as well.
    if (Alive(game) && Alive(game->GetHomeTile()))
        game->GetHomeTile()->residentCount = kHomeResidents;
}

MapTile* Tutorial::RightTile()
{
    // Measured from the player's cell at the moment of the call. After a walk the result is
    // another tile, so steps ask again instead of keeping the old one.
    return srt::Checked(map)->GetTileAt(GridCoord::Step(srt::Checked(player)->GetGridPosition(), 3));
}
MapTile* Tutorial::UpRightTile()
{
    // Takes two grid steps, direction 3 and then direction 2, from the player's current cell.
    return srt::Checked(map)->GetTileAt(
        GridCoord::Step(GridCoord::Step(srt::Checked(player)->GetGridPosition(), 3), 2));
}
void Tutorial::PointAt(KavelEngine::Transform* target)
{
    if (Alive(highlight))
        (void)highlight->FollowTarget(target);
}
void Tutorial::PointAtComponent(KavelEngine::Component* target)
{
    // A missing or destroyed component becomes a null target, so the pointer does not keep
    // following a dead object.
    PointAt(Alive(target) ? target->get_transform().object() : nullptr);
}
void Tutorial::ShowPointer(bool shown)
{
    if (Alive(highlight))
        highlight->get_gameObject()->SetActive(shown);
}
void Tutorial::Await(MapTile* tile)
{
    // Passing null clears the awaited tile, and OnDestinationChosen then lets every choice pass.
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
        game->SetAwaitedTile(tile);
}
void Tutorial::SetHint(const char* term)
{
    // The term is looked up at once, so hint holds the finished text and not the key.
    hint = TermLookup::Get(srt::StringNew(term));
}
KavelEngine::Sprite* Tutorial::LootIcon(int32_t kind)
{
    return ItemDatabase::GetLootSprite(kind);
}
KavelEngine::Sprite* Tutorial::MessageIcon(int32_t index)
{
    return MessageBox::GetIcon(index);
}
void Tutorial::Message(const char* titleTerm, const char* textTerm, KavelEngine::Sprite* icon)
{
    MessageBox::Show(TermLookup::Get(srt::StringNew(titleTerm)), TermLookup::Get(srt::StringNew(textTerm)), icon,
                     nullptr);
}
void Tutorial::CallbackMessage(const char* titleTerm, const char* textTerm, const char* callback,
                               KavelEngine::Sprite* icon)
{
    // The callback is bound by name and must take no parameters; it is looked up on this object,
    // so a chapter can name its own methods.
    MessageBox::Show(TermLookup::Get(srt::StringNew(titleTerm)), TermLookup::Get(srt::StringNew(textTerm)),
                     tile_support::Handler<MessageBoxCloseHandler>(this, callback, 0), icon,
                     srt::Array<srt::String*>::New(0));
}
void Tutorial::ButtonMessage(const char* titleTerm, const char* textTerm, KavelEngine::Sprite* icon,
                             srt::Array<srt::String*>* labels)
{
    MessageBox::Show(TermLookup::Get(srt::StringNew(titleTerm)), TermLookup::Get(srt::StringNew(textTerm)), icon,
                     labels);
}

StagePanel* Tutorial::Dialog(int32_t id)
{
    MainGameController* game = MainGameController::GetInstance();
    DialogManager* dialogs = Alive(game) ? game->GetDialogManager() : nullptr;
    // The id is cast without a check. The chapters use 1 for the marriage screen and 2 for the
    // fight panel.
    return Alive(dialogs) ? dialogs->GetDialog(static_cast<DialogId>(id)) : nullptr;
}

// ---- The reveal cutscene ------------------------------------------------------------------------

void RevealCutscene::AddTurnEndedHandler(TurnEndedHandler* handler)
{
    AddTurnEnded(turnEnded, handler);
}
void RevealCutscene::RemoveTurnEndedHandler(TurnEndedHandler* handler)
{
    RemoveTurnEnded(turnEnded, handler);
}

void RevealCutscene::Awake()
{
    map = GetComponent<WorldMap>().object();
    // The scene uncovers the first SecretLocation among the children; PlayRoutine stops with an
    // error if there is none.
    hiddenTile = GetComponentInChildren<SecretLocation>().object();
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
        mapCamera = game->GetMapCamera();
}

// Starts the scene and returns at once. The turn is still running then and ends when EndTurn is
// called.
void RevealCutscene::TakeTurn()
{
    (void)StartCoroutine(PlayRoutine());
}

void RevealCutscene::EndTurn()
{
    // Passes the cutscene itself as the actor whose turn has ended.
    if (turnEnded != nullptr)
        RaiseTurnEnded(turnEnded, this);
}

srt::Enumerator RevealCutscene::PlayRoutine()
{
    srt::Checked(map)->RevealTile(srt::Checked(hiddenTile)->GetGridPosition());
    MapCamera* camera = srt::Checked(mapCamera);
    // The current view is saved before the move, because PopView at the end returns to it.
    camera->PushView();
    const KavelEngine::Vector3 at = hiddenTile->get_transform()->get_position();
    camera->MoveTo(KavelEngine::Vector2{at.x, at.y});
    // Waits frame by frame for the flight to end, so the message appears over the uncovered tile.
    // The camera is tested again each time since it may be destroyed between frames.
    while (Alive(camera) && camera->IsMoving())
        co_yield static_cast<srt::Object*>(nullptr);
    MessageBox::Show(TermLookup::Get(srt::StringNew(kTitleTerm)), TermLookup::Get(srt::StringNew(kTextTerm)),
                     tile_support::Handler<MessageBoxCloseHandler>(this, "EndTurn", 0), ItemDatabase::GetLootSprite(1),
                     srt::Array<srt::String*>::New(0));
    // The three seconds run from the moment the message is shown, not from its closing. A message
    // closed after one second ends the turn two seconds before the camera starts back.
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(3.0f);
    co_yield static_cast<srt::Object*>(wait);
    if (Alive(camera))
        co_yield static_cast<srt::Object*>(camera->PopView());
}
} // namespace kvgame
