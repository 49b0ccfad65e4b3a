/*
 * Runs three kinds of map location that give the player something on a visit. Awake and Setup
 * prepare a location; a queued turn or a visit then arrives in Interact, which starts a coroutine,
 * opens a hint or closes the interaction at once. Each of these routes has to end in
 * FinishInteraction, at the end of the coroutine or in the callback for the closed hint. Lock
 * state, reward item and map come from the base classes, so the place of the call to the base
 * version matters in each override.
 */
#include "Game/Tiles/SpecialLocations.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <limits>

namespace kvgame
{
namespace
{
using tile_support::Alive;
using tile_support::GamePlayer;
using tile_support::Handler;
// Looks in the tile's occupant list and not at positions, so the player has to be entered there.
// Without a player the answer is false.
bool PlayerStandsOn(MapTile* tile)
{
    Character* player = GamePlayer();
    return player != nullptr && tile->GetOccupants()->Contains(player);
}
} // namespace

// ---- The secret location ------------------------------------------------------------------------

bool SecretLocation::IsHidden()
{
    // The renderer's enabled state is the only record of being hidden, so switching the renderer
    // elsewhere also changes what IsLocked, IsNotable and Save report. Without a live renderer the
    // location counts as shown.
    KavelEngine::SpriteRenderer* renderer = GetSpriteRenderer();
    return Alive(renderer) && !renderer->get_enabled();
}

void SecretLocation::SetHidden(bool hidden)
{
    if (KavelEngine::SpriteRenderer* renderer = GetSpriteRenderer(); Alive(renderer))
        renderer->set_enabled(!hidden);
}

void SecretLocation::Awake_impl()
{
    LocationTile::Awake_impl();
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
    {
        // Kept in a field so that OnDestroy can remove the same object that was added here. The
        // quoted name is the one RegisterClass gives the method; the two have to change together.
        if (yearHandler == nullptr)
            yearHandler = Handler<YearChangedHandler>(this, "OnYearChanged", 1);
        game->AddYearChangedHandler(yearHandler);
    }
}

void SecretLocation::OnDestroy()
{
    // The controller may be gone before the tile, and yearHandler is still null if Awake_impl
    // found no controller.
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game) && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
    // OnDestroy is registered as a plain method and not a virtual one, so the base cleanup runs
    // only because it is called here.
    MapTile::OnDestroy();
}

void SecretLocation::Setup_impl()
{
    LocationTile::Setup_impl();
    SetHidden(true);
    CreateReward();
}

bool SecretLocation::IsLocked_impl()
{
    // While hidden the location never reports itself locked: with the base answering true, the
    // result is false when hidden and true once shown.
    return LocationTile::IsLocked_impl() && !IsHidden();
}

void SecretLocation::CreateReward()
{
    // The loot waits in the reward item until RewardSequence hands it over.
    SetRewardItem(ItemDatabase::CreateLoot(5, kRewardGold));
}

void SecretLocation::OnYearChanged(int32_t)
{
    // A failed test leaves things as they are, and the next year change tries again. The score
    // limit is inclusive: 9999 returns here, 10000 goes on. Once the location is shown, the
    // IsHidden test keeps later years from queuing another turn.
    Character* player = GamePlayer();
    if (!IsHidden() || IsUnlocked() || player == nullptr || player->GetScore() < kScoreNeeded || !Alive(worldMap) ||
        !worldMap->IsStarted())
        return;
    SetHidden(false);
    MainGameController::GetInstance()->EnqueueTurn(this, 0);
}

// Its queued turn at the round's start shows the hint; a visit of the
// player hands out the reward; anything else ends the turn at once.
void SecretLocation::Interact_impl()
{
    MainGameController* game = MainGameController::GetInstance();
    HintManager* hints = Alive(game) ? game->GetHintManager() : nullptr;
    // In phase 1 the hint takes precedence even if the player stands here, and that call pays no
    // reward. Without a hint manager the code falls through to the visit test.
    if (Alive(game) && game->GetPhase() == 1 && Alive(hints))
    {
        if (hintClosedHandler == nullptr)
            hintClosedHandler = Handler<TurnEndedHandler>(this, "OnHintClosed", 1);
        // Subscribed before the hint opens, so its closing cannot be missed. The interaction stays
        // open after the return below until OnHintClosed ends it.
        hints->AddClosedHandler(hintClosedHandler);
        hints->ShowHint(kHint, get_gameObject().object());
        return;
    }
    if (PlayerStandsOn(this))
        (void)StartCoroutine(RewardSequence());
    else
        FinishInteraction();
}

void SecretLocation::OnHintClosed(srt::Object*)
{
    MainGameController* game = MainGameController::GetInstance();
    // Removed after one use, so that hints closed later do not finish an interaction of this tile
    // again. FinishInteraction runs even if the hint manager is gone, or the turn would stay open.
    if (HintManager* hints = Alive(game) ? game->GetHintManager() : nullptr; Alive(hints))
        hints->RemoveClosedHandler(hintClosedHandler);
    FinishInteraction();
}

srt::Enumerator SecretLocation::RewardSequence()
{
    if (Character* player = GamePlayer())
        player->SetAnimatorTriggerA();
    // Unlocked before the first wait, so IsNotable is already false while the loot is handed over.
    SetUnlocked(true);
    if (srt::Object* handOver = GiveLootToPlayer(this, GetRewardItem()))
        co_yield handOver;
    FinishInteraction();
}

void SecretLocation::Save_impl(srt::BinaryWriter* writer)
{
    LocationTile::Save_impl(writer);
    // Follows the base data, and Load_impl reads it at the same place; a different order on one
    // side would shift the reads after it.
    writer->Write(IsHidden());
}

void SecretLocation::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    LocationTile::Load_impl(reader, version);
    SetHidden(reader->ReadBoolean());
}

// ---- The treasure -------------------------------------------------------------------------------

void TreasureLocation::ApplyTreasureSprites()
{
    // If the map, its skin or the sprites component is missing, the current arrays stay in place.
    TownSkin* skin = Alive(worldMap) ? worldMap->townSkin : nullptr;
    if (!Alive(skin) || !Alive(sprites))
        return;
    sprites->lockedSprites = skin->treasureLockedSprites;
    sprites->unlockedSprites = skin->treasureUnlockedSprites;
}

void TreasureLocation::Setup_impl()
{
    // The arrays are swapped before the base setup, so a picture it picks from them is already a
    // treasure picture.
    ApplyTreasureSprites();
    LocationTile::Setup_impl();
}

void TreasureLocation::OnRevealed_impl()
{
    // The base version is not called. Each reveal closes the location again and replaces a reward
    // that was still waiting.
    SetUnlocked(false);
    SetRewardItem(ItemDatabase::CreateRandomReward(1, false, false));
}

srt::Enumerator TreasureLocation::VisitRoutine()
{
    // Opened before the reward is examined, so a visit that finds nothing still leaves the
    // location unlocked.
    SetUnlocked(true);
    Item* reward = GetRewardItem();
    // The type is tested first because static_cast makes no check of its own. A reward that is not
    // Loot leaves loot null and skips the id test.
    Loot* loot = Alive(reward) && srt::ObjectIsInstanceOf(reward, srt::ClassOf<Loot>()) ? static_cast<Loot*>(reward)
                                                                                        : nullptr;
    // Loot with id 0 counts as no reward, like a missing item: no animation and no hand-over, but
    // the interaction is still finished.
    if (!Alive(reward) || (loot != nullptr && loot->id == 0))
    {
        FinishInteraction();
        co_return;
    }
    if (Character* visitor = Alive(player) ? player : GamePlayer())
        visitor->SetAnimatorTriggerA();
    if (srt::Object* handOver = GiveLootToPlayer(this, reward))
        co_yield handOver;
    FinishInteraction();
}

void TreasureLocation::Save_impl(srt::BinaryWriter* writer)
{
    LocationTile::Save_impl(writer);
    writer->Write(flag);
}

void TreasureLocation::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    ApplyTreasureSprites();
    LocationTile::Load_impl(reader, version);
    flag = reader->ReadBoolean();
}

// ---- The guide ----------------------------------------------------------------------------------

void GuideItemTile::Awake_impl()
{
    ItemLinkTile::Awake_impl();
    // Set after the base Awake, so these constants are the values that remain.
    itemId = kGuideId;
    linkValue = kGuideLink;
}

void GuideItemTile::Setup_impl()
{
    SetupQuest();
    ItemLinkTile::Setup_impl();
}

void GuideItemTile::SetupQuest()
{
    SetQuest(QuestFactory::CreateQuestType8());
}

bool GuideItemTile::IsGuiding()
{
    return Equipment::op_Inequality(linkedItem, nullptr) && TileOf(linkedItem) == nullptr;
}

void GuideItemTile::OnItemChanged_impl(Item* item)
{
    ItemLinkTile::OnItemChanged_impl(item);
    // A queued turn does not guarantee the tour: Interact_impl tests again that the player is here
    // and the piece is still on no tile.
    if (IsGuiding())
        MainGameController::GetInstance()->EnqueueTurn(this, 1);
}

void GuideItemTile::Interact_impl()
{
    if (PlayerStandsOn(this) && IsGuiding())
        (void)StartCoroutine(GuideSequence());
    else
        FinishInteraction();
}

MapTile* GuideItemTile::FindGoal()
{
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = Alive(game) ? game->GetWorldMapManager() : nullptr;
    srt::Array<WorldMap*>* maps = Alive(world) ? world->GetMaps() : nullptr;
    // Maps are searched in array order and the first hit wins. Dead maps and maps without tiles
    // are skipped, and GuideSequence copes with a null result.
    for (int32_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (WorldMap* map = (*maps)[i]; Alive(map) && map->tiles != nullptr)
            if (MapTile* goal = GetFirstTileOfType<DeliveryTile>(map))
                return goal;
    return nullptr;
}

srt::Enumerator GuideItemTile::GuideSequence()
{
    MainGameController* game = MainGameController::GetInstance();
    MapCamera* camera = srt::Checked(game)->GetMapCamera();
    MapTile* goal = FindGoal();
    game->HideMapCursorWidgets();
    // Pushed before the camera is changed, so that PopView can bring the earlier view back.
    // PopView stands outside the goal block and so runs without a goal too.
    srt::Checked(camera)->PushView();
    camera->SetPanelOffset(false);
    camera->SetZoom(std::numeric_limits<float>::max());
    // Each null yield hands control back while the camera travels; without the loop the next move
    // would begin before this one ends.
    while (camera->IsMoving())
        co_yield nullptr;
    // The goal was looked up before the wait and may have gone since, or never existed. Without it
    // the tour is only the zoom and the way back.
    if (Alive(goal))
    {
        const KavelEngine::Vector3 at = goal->get_transform()->get_position();
        camera->MoveTo(KavelEngine::Vector2{at.x, at.y});
        camera->SetZoom(kGoalZoom);
        while (camera->IsMoving())
            co_yield nullptr;
        if (ToastPanel* toasts = game->GetToastPanel(); Alive(toasts))
            toasts->Show(TermLookup::Get(srt::StringNew(kTitleTerm)), TermLookup::Get(srt::StringNew(kTextTerm)),
                         MessageBox::GetIcon(1), nullptr, false);
        goal->Highlight(srt::StringNew(names::kGuideGoalHighlight), 1, 1.5f);
        if (WorldMap* map = goal->GetWorldMap(); Alive(map))
            map->RevealTile(goal->GetGridPosition());
        co_yield SecondsWait(2.0f);
    }
    if (KavelEngine::Coroutine* back = camera->PopView())
        co_yield static_cast<srt::Object*>(back);
    while (camera->IsMoving())
        co_yield nullptr;
    game->UpdateHud();
    // Comes last, so the interaction stays open for the whole tour, the camera's return included.
    FinishInteraction();
}

// ---- Registration -------------------------------------------------------------------------------

void SecretLocation::RegisterClass(srt::ClassBuilder<SecretLocation>& c)
{
    c.extends<LocationTile>();
    c.field<&SecretLocation::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&SecretLocation::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&SecretLocation::Awake_impl>("Awake");
    c.virtual_method<&SecretLocation::Setup_impl>("Setup");
    c.virtual_method<&SecretLocation::IsLocked_impl>("IsLocked");
    c.virtual_method<&SecretLocation::IsNotable_impl>("IsNotable");
    c.virtual_method<&SecretLocation::Interact_impl>("Interact");
    c.virtual_method<&SecretLocation::Save_impl>("Save");
    c.virtual_method<&SecretLocation::Load_impl>("Load");
    c.method<&SecretLocation::OnDestroy>("OnDestroy", srt::Private);
    c.method<&SecretLocation::IsHidden>("IsHidden");
    c.method<&SecretLocation::SetHidden>("SetHidden");
    c.method<&SecretLocation::CreateReward>("CreateReward");
    c.method<&SecretLocation::OnYearChanged>("OnYearChanged");
    c.method<&SecretLocation::OnHintClosed>("OnHintClosed");
    c.method<&SecretLocation::RewardSequence>("RewardSequence", srt::Private);
}
void TreasureLocation::RegisterClass(srt::ClassBuilder<TreasureLocation>& c)
{
    c.extends<LocationTile>();
    c.field<&TreasureLocation::flag>("flag", srt::Private | srt::NotSerialized);
    c.virtual_method<&TreasureLocation::Setup_impl>("Setup");
    c.virtual_method<&TreasureLocation::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&TreasureLocation::IsNotable_impl>("IsNotable");
    c.virtual_method<&TreasureLocation::Interact_impl>("Interact");
    c.virtual_method<&TreasureLocation::Save_impl>("Save");
    c.virtual_method<&TreasureLocation::Load_impl>("Load");
    c.method<&TreasureLocation::GetFlag>("GetFlag");
    c.method<&TreasureLocation::SetFlag>("SetFlag");
    c.method<&TreasureLocation::ApplyTreasureSprites>("ApplyTreasureSprites");
    c.method<&TreasureLocation::VisitRoutine>("VisitRoutine", srt::Private);
}
void GuideItemTile::RegisterClass(srt::ClassBuilder<GuideItemTile>& c)
{
    // FindGoal has no entry, since GuideSequence calls it directly as a C++ function.
    c.extends<ItemLinkTile>();
    c.virtual_method<&GuideItemTile::Awake_impl>("Awake");
    c.virtual_method<&GuideItemTile::Setup_impl>("Setup");
    c.virtual_method<&GuideItemTile::OnItemChanged_impl>("OnItemChanged");
    c.virtual_method<&GuideItemTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&GuideItemTile::Interact_impl>("Interact");
    c.method<&GuideItemTile::SetupQuest>("SetupQuest");
    c.method<&GuideItemTile::IsGuiding>("IsGuiding");
    c.method<&GuideItemTile::GuideSequence>("GuideSequence", srt::Private);
}

void RegisterSpecialLocations(srt::ImageBuilder& image)
{
    image.add<SecretLocation>("", "SecretLocation");
    image.add<TreasureLocation>("", "TreasureLocation");
    image.add<GuideItemTile>("", "GuideItemTile");
}
} // namespace kvgame
