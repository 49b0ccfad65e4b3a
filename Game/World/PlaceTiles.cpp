/*
 * Runs the interactions of the map's smaller places: vaults and chests with rewards, tiles that
 * lift fog, deliveries, town bonuses and the place where the rival appears. Interact_impl either
 * works directly or starts a coroutine, and the opening routines trigger an animation, wait,
 * unlock the sprites and then deal with the item. FinishInteraction ends a tile's turn, so it
 * comes after any hand-over that is waited for. Tiles that listen to events keep their delegate in
 * a field. The delegates find their methods by the names registered at the end.
 */
#include "Game/World/PlaceTiles.h"
#include "Game/Core/SceneNames.h"
#include "ScriptAPI/Core/NewObject.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/GridCoord.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <string>
#include <vector>

namespace kvgame
{
namespace
{
using names::kDeliveryDefaultTerm;
using names::kDeliveryTitleTerm;
// The null test runs on a Ref, so Ref's comparison decides whether the object counts as present,
// not the raw pointer. A null pointer may be passed.
template <class T> bool PlaceAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
// Returns null both when there is no game controller and when its character fails the Ref test, so
// callers need one plain pointer check.
Character* PlacePlayer()
{
    MainGameController* game = MainGameController::GetInstance();
    Character* player = game != nullptr ? game->GetPlayerCharacter() : nullptr;
    return PlaceAlive(player) ? player : nullptr;
}
// The first slot whose piece is a key, or -1.
int32_t FirstKeySlot(Character* player)
{
    // A missing player leaves slots null, and the loop tests that before it reads Length, so the
    // result is -1. Empty slots are skipped: with nothing in slot 0, a sword in slot 1 and a key
    // in slot 2, the result is 2.
    srt::Array<Equipment*>* slots = PlaceAlive(player) ? player->GetEquipment() : nullptr;
    for (intptr_t slot = 0; slots != nullptr && slot < slots->Length(); ++slot)
        if (Equipment* piece = (*slots)[slot]; PlaceAlive(piece) && piece->isKey)
            return static_cast<int32_t>(slot);
    return -1;
}
constexpr int32_t kChestPieces[] = {16, 7, 23, 26, 40, 55};
} // namespace

// ---- Key vaults -------------------------------------------------------------

bool KeyVaultTile::IsNotable_impl()
{
    // Slot 0 is a valid find and -1 means no key, hence the comparison with >= 0.
    return PlaceAlive(sprites) && IsLocked() && FirstKeySlot(PlacePlayer()) >= 0;
}

void KeyVaultTile::Interact_impl()
{
    StartCoroutine(InteractRoutine());
}

srt::Enumerator KeyVaultTile::InteractRoutine()
{
    // OpenRoutine is the step that KeyVaultTileAlt replaces. Waiting for its coroutine keeps the
    // turn from ending while the vault is still opening; a null routine goes straight to the end.
    if (srt::Object* open = OpenRoutine())
        co_yield StartCoroutine(open);
    FinishInteraction();
}

srt::Object* KeyVaultTile::OpenRoutine_impl()
{
    return OpenSteps();
}

void KeyVaultTile::CreateReward_impl()
{
    // Stores the reward that OpenSteps later hands over.
    SetRewardItem(ItemDatabase::PickRegularEquipmentOfLevel(2, 2));
}

srt::Enumerator KeyVaultTile::OpenSteps()
{
    Character* player = PlacePlayer();
    if (player != nullptr)
        player->SetAnimatorTriggerB();
    // Leaves time for the animation triggered above before the sound and the unlocked sprite
    // follow. The other opening routines use the same 0.3 seconds.
    co_yield SecondsWait(0.3f);
    SoundPlayer::PlayClip(31, 1.0f, 1.0f);
    if (PlaceAlive(sprites))
        sprites->SetUnlocked(true);
    PlayBounce();
    // The key is looked up after the wait, so the slot fits the equipment as it is now.
    // FirstKeySlot tests the player again and gives -1 for a missing one, and checking the slot
    // first keeps the rest of the condition from using a null player. A special key opens the
    // vault but stays with the player.
    if (const int32_t slot = FirstKeySlot(player); slot >= 0 && !(*player->GetEquipment())[slot]->IsSpecial())
        player->TakeEquipmentAt(slot);
    // Null means that there was no reward or that nothing is left to wait for. Otherwise the
    // presentation is yielded, so the routine ends after it.
    if (srt::Object* handOver = GiveLootToPlayer(this, GetRewardItem()))
        co_yield handOver;
}

srt::Object* KeyVaultTileAlt::OpenRoutine_impl()
{
    return OpenToTheEnd();
}

srt::Enumerator KeyVaultTileAlt::OpenToTheEnd()
{
    // The qualified call picks the base class's steps; a virtual call would come back to this
    // class's override and nest without end. The steps run as an inner coroutine, and this routine
    // ends after them.
    co_yield StartCoroutine(KeyVaultTile::OpenRoutine_impl());
}

// ---- Reveal towers ----------------------------------------------------------

void RevealTowerTile::Interact_impl()
{
    // Nothing here waits, so the turn ends within the same call, even when there is no map to
    // reveal.
    RevealSurroundings();
    FinishInteraction();
}

// The disc of squared radius revealRadius^2, rows outside; cells off the
// map are left out.
void RevealTowerTile::RevealSurroundings()
{
    if (!PlaceAlive(worldMap))
        return;
    const GridCoord centre = GetGridPosition();
    // With a radius of 2 the loops visit 25 cells and 13 pass the distance test: offset (2, 0)
    // gives 4 <= 4, while (2, 1) gives 5 and is skipped. A radius of 0 leaves the tile's own cell.
    // The bounds test guards RevealTile against cells beyond the map's edge.
    const int32_t r = revealRadius;
    for (int32_t y = centre.y - r; y <= centre.y + r; ++y)
        for (int32_t x = centre.x - r; x <= centre.x + r; ++x)
            if ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) <= r * r && worldMap->IsInBounds(x, y))
                worldMap->RevealTile(GridCoord{x, y});
}

// ---- Chests -----------------------------------------------------------------

void ChestTile::Awake_impl()
{
    MapTile::Awake_impl();
    // A chest without this component can still be opened, because later uses test sprites, but
    // IsNotable_impl then reports false.
    if (kvapi::Ref<LocationSprites> found = GetComponent<LocationSprites>())
        sprites = found.object();
}

void ChestTile::Setup_impl()
{
    if (PlaceAlive(sprites))
        sprites->RandomizeVariant();
    MapTile::Setup_impl();
}

bool ChestTile::IsNotable_impl()
{
    return PlaceAlive(sprites) && !sprites->IsUnlocked();
}

// Locks the chest again and replaces its reward, so a call also refills a chest that has been
// opened.
void ChestTile::RollReward()
{
    if (PlaceAlive(sprites))
        sprites->SetUnlocked(false);
    // Piece 26 can come up in two ways: directly in 40% of the rolls, and as one of six table
    // entries in the other 60%, which adds 10%. With even draws it makes up half of the rewards
    // and the other five pieces 10% each. The upper bound is excluded, so the index runs from 0 to
    // 5.
    const float r = KavelEngine::Random::get_value();
    const int32_t id =
        r < 0.4f ? 26 : kChestPieces[KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(std::size(kChestPieces)))];
    Equipment* piece = ItemDatabase::CreateEquipment(id);
    if (PlaceAlive(piece) && piece->IsSpecial())
        KavelEngine::Debug::Log(srt::StringNew(("A chest holds special piece " + std::to_string(id)).c_str()));
    // A piece that could not be created is stored as well; GiveLootToPlayer treats a missing item
    // as nothing to hand over.
    reward = piece;
}

void ChestTile::Interact_impl()
{
    StartCoroutine(OpenRoutine());
}

srt::Enumerator ChestTile::OpenRoutine()
{
    if (Character* player = PlacePlayer())
        player->SetAnimatorTriggerA();
    co_yield SecondsWait(0.3f);
    SoundPlayer::PlayClip(31, 1.0f, 1.0f);
    if (PlaceAlive(sprites))
        sprites->SetUnlocked(true);
    if (srt::Object* handOver = GiveLootToPlayer(this, reward))
        co_yield handOver;
    // The chest's own quest, if there is one, is completed after the hand-over and before
    // FinishInteraction, so it is already done when the turn ends.
    if (Quest* own = GetQuest(); PlaceAlive(own))
        own->SetCompleted(true);
    FinishInteraction();
}

// ---- Lookouts ---------------------------------------------------------------

void LookoutTile::Interact_impl()
{
    StartCoroutine(RevealRoutine());
}

srt::Enumerator LookoutTile::RevealRoutine()
{
    // Yields once before reading the fog, so the routine cannot finish inside the Interact call
    // that started it.
    co_yield nullptr;
    std::vector<GridCoord> hidden;
    // Without a map or its fog the list of hidden cells stays empty. The reveal loop then does not
    // run, which is why it can use worldMap without another test.
    FogOfWar* fog = PlaceAlive(worldMap) ? worldMap->GetFog() : nullptr;
    if (PlaceAlive(fog))
        for (int32_t x = 0; x < worldMap->width; ++x)
            for (int32_t y = 0; y < worldMap->height; ++y)
                if (!fog->IsRevealed(GridCoord{x, y}))
                    hidden.push_back(GridCoord{x, y});
    // Reveals up to three different cells. A pick is erased from the list, so it cannot be drawn
    // twice. With two hidden cells the loop stops after the second because the list is empty, and
    // with none the turn simply ends.
    for (int32_t i = 0; i < 3 && !hidden.empty(); ++i)
    {
        const int32_t pick = KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(hidden.size()));
        worldMap->RevealTile(hidden[static_cast<size_t>(pick)]);
        hidden.erase(hidden.begin() + pick);
    }
    FinishInteraction();
}

// ---- Key-locked places, deliveries and countdowns -------------------------------

bool KeyLockedTile::IsNotable_impl()
{
    Character* player = PlacePlayer();
    // These are the same two pieces that Interact_impl accepts as keys, so both places have to
    // change together.
    return PlaceAlive(sprites) && !sprites->IsUnlocked() && player != nullptr &&
           (player->HasEquipment(25) || player->HasEquipment(1));
}

void KeyLockedTile::Interact_impl()
{
    Character* player = PlacePlayer();
    // Piece 25 is looked for first and piece 1 when it is missing. A player who holds both pays
    // with 25.
    Equipment* key = player != nullptr ? player->FindEquipment(25) : nullptr;
    if (!PlaceAlive(key) && player != nullptr)
        key = player->FindEquipment(1);
    // Without a key OpenRoutine is not started, so the turn has to be ended here or it would stay
    // open.
    if (!PlaceAlive(key))
    {
        FinishInteraction();
        return;
    }
    StartCoroutine(OpenRoutine(key));
}

srt::Enumerator KeyLockedTile::OpenRoutine(Equipment* key)
{
    Character* player = PlacePlayer();
    if (player != nullptr)
        player->SetAnimatorTriggerB();
    co_yield SecondsWait(0.3f);
    SoundPlayer::PlayClip(34, 1.0f, 1.0f);
    if (PlaceAlive(sprites))
        sprites->SetUnlocked(true);
    PlayBounce();
    // The key chosen by Interact_impl is carried through the wait as the routine's parameter and
    // paid once the place is unlocked.
    if (player != nullptr)
        player->Pay(key);
    FinishInteraction();
}

bool DeliveryTile::IsNotable_impl()
{
    Character* player = PlacePlayer();
    return player != nullptr && player->HasEquipment(kDeliveredId);
}

void DeliveryTile::Interact_impl()
{
    Character* player = PlacePlayer();
    Equipment* piece = player != nullptr ? player->FindEquipment(kDeliveredId) : nullptr;
    // With nothing to deliver the turn ends at once and no message is shown.
    if (!PlaceAlive(piece))
    {
        FinishInteraction();
        return;
    }
    // The holder is set and the piece's quest completed before Pay, so both steps work on a piece
    // that the player still has.
    piece->SetHolder(this);
    if (Quest* its = piece->GetQuest(); PlaceAlive(its))
        its->SetCompleted(true);
    player->Pay(piece);
    // A missing or empty list of terms falls back to the default term. With three terms the draw
    // gives index 0, 1 or 2.
    const int32_t count = messageTerms != nullptr ? static_cast<int32_t>(messageTerms->Length()) : 0;
    srt::String* term = count > 0 ? (*messageTerms)[KavelEngine::Random::RandomRangeInt(0, count)]
                                  : srt::StringNew(kDeliveryDefaultTerm);
    // Built at the first delivery and reused afterwards. The lookup needs a method named
    // OnMessageClosed without parameters, so the name has to match the one in RegisterClass. This
    // path does not call FinishInteraction itself; what follows the message is left to the
    // handler.
    if (closedHandler == nullptr)
        closedHandler = static_cast<MessageBoxCloseHandler*>(srt::DelegateNew(
            srt::ClassOf<MessageBoxCloseHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<DeliveryTile>(), "OnMessageClosed", 0, srt::kLookupInstanceOnly)));
    KavelEngine::Sprite* icon = PlaceAlive(spriteRenderer) ? spriteRenderer->get_sprite().object() : nullptr;
    MessageBox::Show(TermLookup::Get(srt::StringNew(kDeliveryTitleTerm)), TermLookup::Get(term), closedHandler, icon,
                     nullptr);
}

namespace
{
// The pointer is taken by reference, so a countdown found here is kept in the caller's field and
// later calls skip the search. While none is found the search is repeated and the text reads 0.
// With 7 years left the array holds the single entry "7".
srt::Array<srt::String*>* YearsArgument(YearCountdown*& countdown, MapTile* tile)
{
    if (!PlaceAlive(countdown))
        if (kvapi::Ref<YearCountdown> found = tile->GetComponent<YearCountdown>())
            countdown = found.object();
    auto* args = srt::Array<srt::String*>::New(1);
    (*args)[0] = srt::StringNew(std::to_string(PlaceAlive(countdown) ? countdown->GetYears() : 0).c_str());
    return args;
}
} // namespace

srt::Array<srt::String*>* DeliveryTile::GetDescriptionArgs_impl()
{
    return YearsArgument(countdown, this);
}

srt::Array<srt::String*>* CountdownTile::GetDescriptionArgs_impl()
{
    return YearsArgument(countdown, this);
}

// ---- Town bonuses, reward places and plain places ---------------------------------

void TownBonusTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (kvapi::Ref<LootCountdown> found = GetComponent<LootCountdown>())
        income = found.object();
    // Read before UpdateIncome first writes to the income, whose amount includes the bonus from
    // then on. Starting from this stored value keeps repeated updates from adding the bonus on top
    // of itself.
    baseAmount = PlaceAlive(income) ? income->GetAmount() : 0;
    neighbourTowns = kvapi::NewObject<srt::List<TownTile*>>();
    neighbourTowns->ctor();
}

void TownBonusTile::Setup_impl()
{
    UpdateIncome();
    MapTile::Setup_impl();
}

void TownBonusTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    // The same update as in Setup_impl, so a loaded tile also gets its towns and bonus. Once towns
    // have been stored, a further call just counts them again.
    UpdateIncome();
    MapTile::LoadLinks_impl(reader, version);
}

// The towns are collected once: a town placed next to the tile later does
// not count.
void TownBonusTile::UpdateIncome()
{
    // Covers a call that comes before Awake_impl has made the list.
    if (neighbourTowns == nullptr)
    {
        neighbourTowns = kvapi::NewObject<srt::List<TownTile*>>();
        neighbourTowns->ctor();
    }
    // The neighbours are scanned while the list is empty. After a town has been stored, later
    // calls go straight to the count and do not subscribe to it again; a tile without towns scans
    // anew at the next call.
    if (neighbourTowns->get_Count() == 0 && PlaceAlive(worldMap))
        if (srt::List<MapTile*>* around = worldMap->GetNeighbourTiles(this))
            for (int32_t i = 0; i < around->get_Count(); ++i)
            {
                MapTile* tile = around->get_Item(i);
                // The type has to be tested before the static_cast below, which makes no check of
                // its own.
                if (!PlaceAlive(tile) || !srt::ObjectIsInstanceOf(tile, srt::ClassOf<TownTile>()))
                    continue;
                auto* town = static_cast<TownTile*>(tile);
                neighbourTowns->Add(town);
                // One delegate serves the neighbouring towns, and it is kept because
                // RaiseChanged_impl needs it to unsubscribe.
                if (townHandler == nullptr)
                    townHandler = static_cast<TownTypeChangedHandler*>(srt::DelegateNew(
                        srt::ClassOf<TownTypeChangedHandler>(), this,
                        srt::ClassGetMethodByName(srt::ClassOf<TownBonusTile>(), "OnTownChanged", 1,
                                                  srt::kLookupInstanceOnly)));
                town->AddTypeChangedHandler(townHandler);
            }
    int32_t count = 0;
    // Counts from the towns' present types, so a town that has changed its type is added or
    // dropped here. A town without a type does not count.
    for (int32_t i = 0; i < neighbourTowns->get_Count(); ++i)
        if (TownTile* town = neighbourTowns->get_Item(i); PlaceAlive(town))
            if (TownType* type = town->GetTownType(); PlaceAlive(type) &&
                                                     srt::StringToUTF8(type->get_name()) == kCountedTownType)
                ++count;
    // With a base of 5, a bonus of 2 and three counted towns the amount becomes 5 + 2 * 3 = 11. If
    // one of them changes its type, the next update gives 9.
    if (PlaceAlive(income))
        income->SetAmount(baseAmount + bonusPerTown * count);
}

void TownBonusTile::RaiseChanged_impl()
{
    // Detaches the handler before the base class goes on, so these towns no longer call into this
    // tile. Towns that are gone are skipped.
    for (int32_t i = 0; neighbourTowns != nullptr && i < neighbourTowns->get_Count(); ++i)
        if (TownTile* town = neighbourTowns->get_Item(i); PlaceAlive(town) && townHandler != nullptr)
            town->RemoveTypeChangedHandler(townHandler);
    MapTile::RaiseChanged_impl();
}

srt::Array<srt::String*>* TownBonusTile::GetDescriptionArgs_impl()
{
    // The positions matter to the text that uses them: first the income with the bonus included,
    // then its years, then the bonus per town. Without an income the first two read 0.
    auto* args = srt::Array<srt::String*>::New(3);
    (*args)[0] = srt::StringNew(std::to_string(PlaceAlive(income) ? income->GetAmount() : 0).c_str());
    (*args)[1] = srt::StringNew(std::to_string(PlaceAlive(income) ? income->GetYears() : 0).c_str());
    (*args)[2] = srt::StringNew(std::to_string(bonusPerTown).c_str());
    return args;
}

bool RewardLocation::IsNotable_impl()
{
    Character* player = PlacePlayer();
    // A power equal to kRequiredPower is enough.
    return PlaceAlive(sprites) && IsLocked() && player != nullptr && player->GetPower() >= kRequiredPower;
}

void RewardLocation::Interact_impl()
{
    StartCoroutine(InteractRoutine());
}

// Interact_impl starts whatever this returns, so a derived class can replace the steps here. Its
// routine then has to call FinishInteraction itself, as InteractSteps does.
srt::Object* RewardLocation::InteractRoutine_impl()
{
    return InteractSteps();
}

srt::Enumerator RewardLocation::InteractSteps()
{
    if (Character* player = PlacePlayer())
        player->SetAnimatorTriggerA();
    co_yield SecondsWait(0.3f);
    SoundPlayer::PlayClip(20, 1.0f, 1.0f);
    if (PlaceAlive(sprites))
        sprites->SetUnlocked(true);
    // Sets the count so that the first Restock after the opening just counts down and the second
    // brings a new reward.
    restockCounter = 2;
    PlayBounce();
    if (srt::Object* handOver = GiveLootToPlayer(this, GetRewardItem()))
        co_yield handOver;
    FinishInteraction();
}

void RewardLocation::Restock()
{
    // The counter is compared before it is lowered. Starting from 2, the first call sees 2, leaves
    // 1 and returns; the second sees 1, goes on and sets it back to 2. A counter of 0 restocks at
    // once.
    if (restockCounter-- > 1)
        return;
    restockCounter = 2;
    // The upper bound is excluded, so the second argument is 1 or 2.
    SetRewardItem(ItemDatabase::PickRegularEquipmentOfLevel(3, KavelEngine::Random::RandomRangeInt(1, 3)));
}

srt::Array<srt::String*>* YearCountdownTile::GetDescriptionArgs_impl()
{
    return YearsArgument(countdown, this);
}

// ---- The rival's location ----------------------------------------------------

void RivalLocationTile::Awake_impl()
{
    LocationTile::Awake_impl();
    if (MainGameController* game = MainGameController::GetInstance())
    {
        // The delegate is kept in a field because OnDestroy has to remove the one that was added
        // here.
        if (yearHandler == nullptr)
            yearHandler = static_cast<YearChangedHandler*>(srt::DelegateNew(
                srt::ClassOf<YearChangedHandler>(), this,
                srt::ClassGetMethodByName(srt::ClassOf<RivalLocationTile>(), "OnYearChanged", 1,
                                          srt::kLookupInstanceOnly)));
        game->AddYearChangedHandler(yearHandler);
    }
}

void RivalLocationTile::OnDestroy()
{
    MapTile::OnDestroy();
    // Without this the controller would go on calling a tile that has been destroyed. The handler
    // is null when Awake_impl found no controller.
    if (MainGameController* game = MainGameController::GetInstance(); game != nullptr && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
}

void RivalLocationTile::OnYearChanged(int32_t)
{
    Character* player = PlacePlayer();
    // While a condition fails, the handler leaves everything as it is and tries again at the next
    // change of year. Unlocking the place below makes IsUnlocked stop later calls, so the rival is
    // brought in once.
    if (!PlaceAlive(sprites) || IsUnlocked() || player == nullptr || player->GetPower() < requiredPower ||
        !PlaceAlive(worldMap) || !worldMap->started)
        return;
    SetUnlocked(true);
    worldMap->SpawnRival();
    Character* rival = worldMap->GetRival();
    MainGameController* game = MainGameController::GetInstance();
    if (PlaceAlive(rival))
    {
        // The rival is put on the tile and moved there before it is activated, so it does not show
        // up at its former position.
        rival->SetTile(this);
        rival->get_transform()->set_position(get_transform()->get_position());
        rival->get_gameObject()->SetActive(true);
        if (KillQuest* quest = QuestFactory::CreateKillQuest(rival, worldMap->GetLevel(), kKillBonus);
            PlaceAlive(quest))
        {
            // Marked as started first, so the quest manager receives a quest that is already
            // running.
            quest->SetStarted(true);
            if (QuestManager* quests = game != nullptr ? game->GetQuestManager() : nullptr; PlaceAlive(quests))
                quests->AddQuest(quest, worldMap);
        }
    }
    // Queues the tile so that Interact_impl gets a turn to show the hint. This happens even when
    // SpawnRival left no rival.
    if (game != nullptr)
        game->EnqueueTurn(this, 0);
}

// Outside the round's start the interaction finishes at once, so the queue
// the tile put itself into goes on.
void RivalLocationTile::Interact_impl()
{
    MainGameController* game = MainGameController::GetInstance();
    HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr;
    if (game == nullptr || game->GetPhase() != 1 || !PlaceAlive(hints))
    {
        FinishInteraction();
        return;
    }
    // Built once and kept, because OnHintClosed removes this same delegate again.
    if (hintClosedHandler == nullptr)
        hintClosedHandler = static_cast<TurnEndedHandler*>(srt::DelegateNew(
            srt::ClassOf<TurnEndedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<RivalLocationTile>(), "OnHintClosed", 1, srt::kLookupInstanceOnly)));
    // Subscribing comes before showing, so the closing of the hint cannot be missed. On this path
    // the turn is ended by OnHintClosed.
    hints->AddClosedHandler(hintClosedHandler);
    hints->ShowHint(12, get_gameObject().object());
}

void RivalLocationTile::OnHintClosed(srt::Object*)
{
    MainGameController* game = MainGameController::GetInstance();
    // Unsubscribes before the turn ends; otherwise the closing of a later hint would come here too
    // and finish an interaction that is not running.
    if (HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr; PlaceAlive(hints))
        hints->RemoveClosedHandler(hintClosedHandler);
    FinishInteraction();
}

void RivalLocationTile::RegisterClass(srt::ClassBuilder<RivalLocationTile>& c)
{
    c.extends<LocationTile>();
    // The handlers are created at run time when they are first needed, so they are kept out of the
    // serialized data.
    c.field<&RivalLocationTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&RivalLocationTile::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&RivalLocationTile::Awake_impl>("Awake");
    c.virtual_method<&RivalLocationTile::Interact_impl>("Interact");
    c.method<&RivalLocationTile::OnDestroy>("OnDestroy", srt::Private);
    // The delegates look up OnYearChanged and OnHintClosed by these strings with one parameter, so
    // renaming one here means changing its lookup as well.
    c.method<&RivalLocationTile::OnYearChanged>("OnYearChanged");
    c.method<&RivalLocationTile::OnHintClosed>("OnHintClosed");
}

void TownBonusTile::RegisterClass(srt::ClassBuilder<TownBonusTile>& c)
{
    c.extends<MapTile>();
    // The bonus is the field left open to serialization; the fields below are filled again by
    // Awake_impl and UpdateIncome.
    c.field<&TownBonusTile::bonusPerTown>("bonusPerTown");
    c.field<&TownBonusTile::income>("income", srt::Private | srt::NotSerialized);
    c.field<&TownBonusTile::neighbourTowns>("neighbourTowns", srt::Private | srt::NotSerialized);
    c.field<&TownBonusTile::baseAmount>("baseAmount", srt::Private | srt::NotSerialized);
    c.field<&TownBonusTile::townHandler>("townHandler", srt::Private | srt::NotSerialized);
    c.constructor<&TownBonusTile::ctor>();
    c.virtual_method<&TownBonusTile::Awake_impl>("Awake");
    c.virtual_method<&TownBonusTile::Setup_impl>("Setup");
    c.virtual_method<&TownBonusTile::RaiseChanged_impl>("RaiseChanged");
    c.virtual_method<&TownBonusTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&TownBonusTile::LoadLinks_impl>("LoadLinks");
    c.method<&TownBonusTile::UpdateIncome>("UpdateIncome");
    // UpdateIncome finds this method by name, with one parameter, when it builds the town handler.
    c.method<&TownBonusTile::OnTownChanged>("OnTownChanged");
}
void RewardLocation::RegisterClass(srt::ClassBuilder<RewardLocation>& c)
{
    c.extends<LocationTile>();
    c.field<&RewardLocation::restockCounter>("restockCounter", srt::Private | srt::NotSerialized);
    c.virtual_method<&RewardLocation::IsNotable_impl>("IsNotable");
    c.virtual_method<&RewardLocation::Interact_impl>("Interact");
    c.virtual_method<&RewardLocation::OnMapBuilt_impl>("OnMapBuilt");
    c.virtual_method<&RewardLocation::InteractRoutine_impl>("InteractRoutine");
    c.method<&RewardLocation::Restock>("Restock");
    c.method<&RewardLocation::InteractSteps>("InteractSteps", srt::Private);
}
void YearCountdownTile::RegisterClass(srt::ClassBuilder<YearCountdownTile>& c)
{
    c.extends<MapTile>();
    c.field<&YearCountdownTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&YearCountdownTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
void SimpleTile::RegisterClass(srt::ClassBuilder<SimpleTile>& c)
{
    c.extends<MapTile>();
}

void KeyLockedTile::RegisterClass(srt::ClassBuilder<KeyLockedTile>& c)
{
    c.extends<LocationTile>();
    c.virtual_method<&KeyLockedTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&KeyLockedTile::Interact_impl>("Interact");
    c.method<&KeyLockedTile::OpenRoutine>("OpenRoutine", srt::Private);
}
void DeliveryTile::RegisterClass(srt::ClassBuilder<DeliveryTile>& c)
{
    c.extends<MapTile>();
    c.field<&DeliveryTile::messageTerms>("messageTerms");
    c.field<&DeliveryTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.field<&DeliveryTile::closedHandler>("closedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&DeliveryTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&DeliveryTile::Interact_impl>("Interact");
    c.virtual_method<&DeliveryTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    // Interact_impl looks this name up without parameters for the message box's close handler.
    c.method<&DeliveryTile::OnMessageClosed>("OnMessageClosed");
}
void CountdownTile::RegisterClass(srt::ClassBuilder<CountdownTile>& c)
{
    c.extends<MapTile>();
    c.field<&CountdownTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&CountdownTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}

void KeyVaultTile::RegisterClass(srt::ClassBuilder<KeyVaultTile>& c)
{
    c.extends<LocationTile>();
    c.virtual_method<&KeyVaultTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&KeyVaultTile::Interact_impl>("Interact");
    c.virtual_method<&KeyVaultTile::OpenRoutine_impl>("OpenRoutine");
    c.virtual_method<&KeyVaultTile::CreateReward_impl>("CreateReward");
    c.method<&KeyVaultTile::InteractRoutine>("InteractRoutine", srt::Private);
    c.method<&KeyVaultTile::OpenSteps>("OpenSteps", srt::Private);
}
void KeyVaultTileAlt::RegisterClass(srt::ClassBuilder<KeyVaultTileAlt>& c)
{
    c.extends<KeyVaultTile>();
    // The opening step is the one override; the interaction around it, the reward and the notable
    // test come from KeyVaultTile.
    c.virtual_method<&KeyVaultTileAlt::OpenRoutine_impl>("OpenRoutine");
    c.method<&KeyVaultTileAlt::OpenToTheEnd>("OpenToTheEnd", srt::Private);
}
void RevealTowerTile::RegisterClass(srt::ClassBuilder<RevealTowerTile>& c)
{
    c.extends<MapTile>();
    c.field<&RevealTowerTile::revealRadius>("revealRadius");
    c.virtual_method<&RevealTowerTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&RevealTowerTile::Interact_impl>("Interact");
    c.method<&RevealTowerTile::RevealSurroundings>("RevealSurroundings");
}
void ChestTile::RegisterClass(srt::ClassBuilder<ChestTile>& c)
{
    c.extends<MapTile>();
    c.field<&ChestTile::sprites>("sprites", srt::Private | srt::NotSerialized);
    c.field<&ChestTile::owner>("owner", srt::Private | srt::NotSerialized);
    c.field<&ChestTile::reward>("reward", srt::Private | srt::NotSerialized);
    c.virtual_method<&ChestTile::Awake_impl>("Awake");
    c.virtual_method<&ChestTile::Setup_impl>("Setup");
    c.virtual_method<&ChestTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&ChestTile::Interact_impl>("Interact");
    c.method<&ChestTile::RollReward>("RollReward");
    c.method<&ChestTile::GetReward>("GetReward");
    c.method<&ChestTile::SetReward>("SetReward");
    c.method<&ChestTile::GetOwner>("GetOwner");
    c.method<&ChestTile::OpenRoutine>("OpenRoutine", srt::Private);
}
void LookoutTile::RegisterClass(srt::ClassBuilder<LookoutTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&LookoutTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&LookoutTile::Interact_impl>("Interact");
    c.method<&LookoutTile::RevealRoutine>("RevealRoutine", srt::Private);
}

void RegisterSmallPlaceTiles(srt::ImageBuilder& image)
{
    image.add<KeyVaultTile>("", "KeyVaultTile");
    // Added after KeyVaultTile, which it extends.
    image.add<KeyVaultTileAlt>("", "KeyVaultTileAlt");
    image.add<RevealTowerTile>("", "RevealTowerTile");
    image.add<ChestTile>("", "ChestTile");
    image.add<LookoutTile>("", "LookoutTile");
    image.add<KeyLockedTile>("", "KeyLockedTile");
    image.add<DeliveryTile>("", "DeliveryTile");
    image.add<CountdownTile>("", "CountdownTile");
    image.add<TownBonusTile>("", "TownBonusTile");
    image.add<RewardLocation>("", "RewardLocation");
    image.add<YearCountdownTile>("", "YearCountdownTile");
    image.add<SimpleTile>("", "SimpleTile");
    image.add<RivalLocationTile>("", "RivalLocationTile");
    // TownBonusTile creates this list type for its neighbouring towns, so the instantiation is
    // added along with the classes.
    image.add_generic<srt::List<TownTile*>>();
}
} // namespace kvgame
