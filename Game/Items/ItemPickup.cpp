/*
 * Runs an item lying on a tile: it shows the item's sprite, passes taps on to the Clicked
 * listeners and hands the item to the player in a coroutine. StartTurn leads to Collect, which
 * runs CollectRoutine; this finds the tile through the parent transform, gives over a single item
 * or a pack's contents, and then takes the pickup off the tile. A run that finds no tile or no
 * room still raises Collected and then the turn's end.
 */
#include "Game/Items/ItemPickup.h"
#include "Game/Ui/ScaleBounce.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
namespace
{
template <class T> bool PickupAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// The loot presenter comes with the encounters; until then the player
// receives each item at once and the hand-over takes one frame.
void PickupHandOver(Character* player, Item* item)
{
    if (PickupAlive(player))
        player->ReceiveItem(item);
}

// A missing player gives -1, which the callers read as no room, so past their check the player is
// known to be alive.
int32_t PickupRoomFor(Character* player, Item* item)
{
    return PickupAlive(player) ? player->GetFreeSlotFor(item) : -1;
}
} // namespace

void PickupHandler::Invoke(ItemPickup* pickup)
{
    KavelEngine::EventAction<ItemPickup*>::InvokeAll(this, pickup);
}

void PickupClickedHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

void ItemPickup::Awake()
{
    spriteRenderer = static_cast<KavelEngine::SpriteRenderer*>(GetComponent<KavelEngine::SpriteRenderer>().object());
    bounce = GetComponent<ScaleBounce>().object();
}

void ItemPickup::PlayBounce()
{
    ScaleBounce::PlayOn(bounce);
}

// A null item is stored but leaves the last sprite showing. The renderer must be known first, from
// Awake or SetSpriteRenderer, or the sprite is not set.
void ItemPickup::SetItem(Item* value)
{
    item = value;
    if (PickupAlive(item) && PickupAlive(spriteRenderer))
        spriteRenderer->set_sprite(item->GetSprite());
}

void ItemPickup::AddCollectedHandler(PickupHandler* handler)
{
    CombineHandler(Collected, handler);
}
void ItemPickup::RemoveCollectedHandler(PickupHandler* handler)
{
    RemoveHandler(Collected, handler);
}
void ItemPickup::AddClickedHandler(PickupClickedHandler* handler)
{
    CombineHandler(Clicked, handler);
}
void ItemPickup::RemoveClickedHandler(PickupClickedHandler* handler)
{
    RemoveHandler(Clicked, handler);
}

void ItemPickup::RaiseClicked()
{
    if (Clicked != nullptr)
        Clicked->Invoke();
}

// Every collect run ends here, once.
void ItemPickup::RaiseCollected()
{
    if (Collected != nullptr)
        Collected->Invoke(this);
    RaiseTurnEnded(turnEnded, this);
}

KavelEngine::Coroutine* ItemPickup::Collect()
{
    return StartCoroutine(CollectRoutine());
}

srt::Enumerator ItemPickup::CollectRoutine()
{
    MapTile* tile = nullptr;
    kvapi::Ref<KavelEngine::Transform> parent = get_transform()->get_parent();
    if (parent != nullptr)
        tile = static_cast<MapTile*>(parent->GetComponent<MapTile>().object());
    if (!PickupAlive(tile))
    {
        // Nothing can be handed over without a tile, but the turn must still end for the queue.
        RaiseCollected();
        co_return;
    }
    MainGameController* controller = MainGameController::GetInstance();
    Character* player = PickupAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
    LootPack* pack = srt::ObjectIsInstanceOf(item, srt::ClassOf<LootPack>()) ? static_cast<LootPack*>(item) : nullptr;
    if (pack == nullptr)
    {
        // With no room the pickup stays on its tile with its sprite still shown.
        if (PickupRoomFor(player, item) < 0)
        {
            RaiseCollected();
            co_return;
        }
        if (PickupAlive(spriteRenderer))
            spriteRenderer->set_enabled(false);
        PickupHandOver(player, item);
        co_yield nullptr;
        tile->RemovePickup(this);
        RaiseCollected();
        co_return;
    }
    if (PickupAlive(spriteRenderer))
        spriteRenderer->set_enabled(false);
    srt::List<Item*>* contents = pack->GetContents();
    // Each entry handed over takes a frame; one without room does not wait. An empty pack goes
    // straight to the removal below.
    for (int32_t index = 0; index < contents->get_Count(); ++index)
    {
        Item* entry = contents->get_Item(index);
        if (PickupRoomFor(player, entry) < 0)
        {
            // An entry that does not fit becomes a pickup of its own on the same tile, so removing
            // the pack does not lose it.
            tile->AddPickup(ItemDatabase::SpawnPickup(entry));
            continue;
        }
        StatBonus* bonus = player->GetStatBonus();
        const float packBonus = bonus != nullptr ? bonus->scoreLootBonus : 0.0f;
        Loot* loot = srt::ObjectIsInstanceOf(entry, srt::ClassOf<Loot>()) ? static_cast<Loot*>(entry) : nullptr;
        // The bonus is a fraction and the gain is cut toward zero: 10 with 0.25 gains 2 and
        // becomes 12, while 3 gains nothing. It is added before the hand-over so that the player
        // receives the raised amount.
        if (packBonus != 0.0f && pack->id == 1 && loot != nullptr && loot->amount > 0)
            loot->amount += static_cast<int32_t>(static_cast<float>(loot->amount) * packBonus);
        PickupHandOver(player, entry);
        co_yield nullptr;
    }
    tile->RemovePickup(this);
    RaiseCollected();
}

void BounceHolder::Awake()
{
    bounce = GetComponent<ScaleBounce>().object();
}
} // namespace kvgame
