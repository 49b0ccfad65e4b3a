/*
 * Implements map tiles that trade, store or hand over items, together with the lookups, save code
 * and class registration they share. A tile finds its components and the player in Awake or on
 * first need, draws its stock in Setup or reads it back in Load, and acts when it is entered,
 * revealed or told of an event. Markets keep goods and prices as two lists matched by index and
 * open one dialog on them; the item link and the bank work through handlers on pickups, items and
 * the year. Save and Load methods must stay mirror images, because the stream carries bare values
 * without names.
 */
#include "Game/Tiles/EconomyTiles.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemIds.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <string>

namespace kvgame
{
namespace
{
using tile_support::Alive;
using tile_support::GamePlayer;
using tile_support::Handler;
// A checked downcast that gives null for null or for an object of another class. It doesn't test
// whether the object is still alive, so callers put the result through Alive.
template <class T> T* As(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
// Looks up a component on the tile's own object and turns an empty result into a plain null. The
// tile itself must not be null.
template <class T> T* Own(MapTile* tile)
{
    kvapi::Ref<T> found = tile->GetComponent<T>();
    return found != nullptr ? found.object() : nullptr;
}
srt::List<Item*>* NewItemList()
{
    // NewObject is followed by an explicit ctor call, so the list is constructed before anyone
    // adds to it.
    auto* list = kvapi::NewObject<srt::List<Item*>>();
    list->ctor();
    return list;
}
// Writes a count and then the items in list order, the layout ReadItems expects. A null list is
// written as count 0 and so comes back as an empty one.
void WriteItems(srt::BinaryWriter* writer, srt::List<Item*>* items, const char* what)
{
    const int32_t count = items != nullptr ? items->get_Count() : 0;
    writer->Write(ByteCount(count, what));
    for (int32_t i = 0; i < count; ++i)
        ItemDatabase::WriteItem(writer, items->get_Item(i));
}
// Replaces the contents of a list that must already exist, which is why the market passes the
// results of GetOffers and GetPrices. The count is a single byte, so 255 items is the most a list
// can bring back.
void ReadItems(srt::BinaryReader* reader, int32_t version, srt::List<Item*>* into)
{
    into->Clear();
    const int32_t count = reader->ReadByte();
    for (int32_t i = 0; i < count; ++i)
        into->Add(ItemDatabase::ReadItem(reader, version));
}
} // namespace

// ---- Power gates and counters -------------------------------------------------------------------

void PowerGateTile::Interact_impl()
{
    // The tile's own player comes first and the game's player is the fallback. A visitor whose
    // power equals requiredPower already unlocks the tile.
    Character* visitor = Alive(player) ? player : GamePlayer();
    if (visitor != nullptr && visitor->GetPower() >= requiredPower)
        srt::Checked(sprites)->SetUnlocked(true);
    // Runs on both outcomes, so a visitor who is too weak also gets the interaction ended; the
    // tile then merely stays as it was.
    FinishInteraction();
}

void PowerGateTile::OnRevealed_impl()
{
    // The base reveal runs first and the reward is set after it, so this draw is the one that
    // stands when the method returns.
    LocationTile::OnRevealed_impl();
    SetRewardItem(ItemDatabase::CreateRandomReward(2, false, false));
}

void CounterTile::Awake_impl()
{
    MapTile::Awake_impl();
    counter = Own<TileCounter>(this);
}

srt::Array<srt::String*>* CounterTile::GetDescriptionArgs_impl()
{
    // Repeats the lookup from Awake_impl when the counter is missing or no longer alive, so the
    // description doesn't depend on Awake having found it.
    if (!Alive(counter))
        counter = Own<TileCounter>(this);
    // The text gets one argument, the counter's number in decimal: 7 becomes "7".
    auto* args = srt::Array<srt::String*>::New(1);
    (*args)[0] = srt::StringNew(std::to_string(srt::Checked(counter)->GetNumber()).c_str());
    return args;
}

// ---- Markets ------------------------------------------------------------------------------------

void MarketTile::Awake_impl()
{
    // Without a living game, player and dialogs are left unset here. OpenMarket_impl looks the
    // dialog manager up again, so a market that woke early can still open.
    MapTile::Awake_impl();
    offers = NewItemList();
    prices = NewItemList();
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
    {
        player = game->GetPlayerCharacter();
        dialogs = game->GetDialogManager();
    }
}

// Makes the list on first use, so callers can clear or fill it at once, even when Awake_impl
// hasn't run.
srt::List<Item*>* MarketTile::GetOffers()
{
    if (offers == nullptr)
        offers = NewItemList();
    return offers;
}

srt::List<Item*>* MarketTile::GetPrices()
{
    if (prices == nullptr)
        prices = NewItemList();
    return prices;
}

void MarketTile::OpenMarket_impl()
{
    // The qualified call runs MapTile's entry pass directly and bypasses the Enter override that
    // MarketTile registers.
    MapTile::Enter_impl();
    if (!Alive(dialogs))
        if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
            dialogs = game->GetDialogManager();
    // The handler is kept in a field because OnDialogOpenChanged must pass the same object to
    // remove it again.
    if (openHandler == nullptr)
        openHandler = Handler<OpenChangedHandler>(this, "OnDialogOpenChanged", 1);
    // Subscribing comes before Open, so a change reported during the opening isn't missed. The
    // tile hands itself to the dialog, so its goods and prices must be ready by now.
    srt::Checked(dialogs)->AddOpenChangedHandler(openHandler);
    dialogs->Open(DialogId::Market, this);
}

// Ignores the notice of opening and unsubscribes at the closing. A subscription thus lasts for one
// visit, and reopening the market doesn't stack a second one on top.
void MarketTile::OnDialogOpenChanged(bool open)
{
    if (!open && Alive(dialogs))
        dialogs->RemoveOpenChangedHandler(openHandler);
}

void MarketTile::Save_impl(srt::BinaryWriter* writer)
{
    // The order is base data, offers, prices. Load_impl reads in the same order, so a value added
    // to one must be added at the same place in the other.
    MapTile::Save_impl(writer);
    WriteItems(writer, offers, "a market's offers");
    WriteItems(writer, prices, "a market's prices");
}

void MarketTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    // The getters supply lists even when none exist yet, and ReadItems clears them first, so
    // loading replaces any stock drawn earlier.
    ReadItems(reader, version, GetOffers());
    ReadItems(reader, version, GetPrices());
}

void SpecialOfferTile::Setup_impl()
{
    MapTile::Setup_impl();
    const int32_t count = offerSprites != nullptr ? offerSprites->Length() : 0;
    // The number is both the index of the picture and the equipment category that RefillOffers and
    // the description use, so the pictures must stand in category order. A special market has the
    // fixed number 2 and therefore needs at least three pictures.
    spriteNumber = isSpecial ? 2 : KavelEngine::Random::RandomRangeInt(0, count);
    // Both calls read spriteNumber, so it has to be settled before them.
    ApplyOffer();
    RefillOffers();
}

// The special market draws its middle offer from its level or the one with
// bit 1 set, and its last a level up.
void SpecialOfferTile::RefillOffers()
{
    // Replaces the stock with three picks from one category. An ordinary market asks for levels 0,
    // 0 and 1; a special one for level 1, the drawn middle level, and level 2.
    srt::List<Item*>* goods = GetOffers();
    goods->Clear();
    const int32_t level = isSpecial ? 1 : 0;
    // For the special market level is 1 and level | 2 is 3, so the draw gets the bounds 1 and 3.
    // An ordinary market makes no draw here and uses level 0 again.
    const int32_t middle = isSpecial ? KavelEngine::Random::RandomRangeInt(level, level | 2) : level;
    for (int32_t drawn : {level, middle, level + 1})
        goods->Add(ItemDatabase::PickRegularEquipmentOfLevel(spriteNumber, drawn));
    // Prices are built from the finished goods so that price i belongs to good i.
    srt::List<Item*>* asked = GetPrices();
    asked->Clear();
    for (int32_t i = 0; i < goods->get_Count(); ++i)
    {
        Item* good = goods->get_Item(i);
        // A good worth 40 is priced as loot of type 5 with amount 40. A pick that gave nothing
        // still adds a null price, since skipping it would shift the later prices onto the wrong
        // goods.
        asked->Add(Alive(good) ? static_cast<Item*>(ItemDatabase::CreateLoot(5, good->GetValue())) : nullptr);
    }
}

// An index beyond the pictures raises, which ends a load that read it.
void SpecialOfferTile::ApplyOffer()
{
    // The picture is fetched before the renderer is tested, so the index is checked even on a tile
    // that has no renderer.
    KavelEngine::Sprite* picture = (*srt::Checked(offerSprites))[spriteNumber];
    if (Alive(spriteRenderer))
        spriteRenderer->set_sprite(picture);
    // An ordinary market builds its term from the category name between "Tiles/" and the common
    // suffix; a special market keeps its one fixed term whatever its number.
    std::string term = kSpecialTerm;
    if (!isSpecial)
        term = "Tiles/" + std::string(EquipmentCategoryName(spriteNumber)) + kOfferTermSuffix;
    descriptionTerm = srt::StringNew(term.c_str());
}

void SpecialOfferTile::Save_impl(srt::BinaryWriter* writer)
{
    MarketTile::Save_impl(writer);
    // One byte follows the market's own data. The picture and the term aren't saved, because
    // ApplyOffer derives both from this number.
    writer->Write(CutToByte(spriteNumber));
}

void SpecialOfferTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    // The base load has already restored the goods and prices, so only picture and term are
    // renewed. Calling RefillOffers here would replace the saved stock with a new draw.
    MarketTile::Load_impl(reader, version);
    spriteNumber = reader->ReadByte();
    ApplyOffer();
}

// ---- Skinned locations and equipment gates ------------------------------------------------------

void SkinnedLocationTile::ApplySkin()
{
    // If the map, its skin or the sprites component is missing, the location simply keeps the
    // pictures it has.
    TownSkin* skin = Alive(worldMap) ? worldMap->townSkin : nullptr;
    if (!Alive(skin) || !Alive(sprites))
        return;
    sprites->lockedSprites = skin->locationLockedSprites;
    sprites->unlockedSprites = skin->locationUnlockedSprites;
}

void SkinnedLocationTile::Setup_impl()
{
    // The skin goes in ahead of the base pass, so whatever that pass shows from the sprites comes
    // from the town's sets.
    ApplySkin();
    LocationTile::Setup_impl();
}

void SkinnedLocationTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    // This class adds nothing to the save for its skin; it takes the skin afresh from the current
    // map, again before the base pass.
    ApplySkin();
    LocationTile::Load_impl(reader, version);
}

// The pass lets a weak player in without the bounce of a won entry.
void SkinnedLocationTile::Interact_impl()
{
    // Strength is tested first and the pass only matters to a visitor who falls short. With
    // neither, the visit ends and the location stays locked.
    Character* visitor = Alive(player) ? player : GamePlayer();
    const bool strong = visitor != nullptr && visitor->GetPower() >= requiredPower;
    if (!strong && (visitor == nullptr || !visitor->HasEquipment(kPassId)))
    {
        FinishInteraction();
        return;
    }
    LocationSprites* look = srt::Checked(sprites);
    // The real bounce component is set aside for the one SetUnlocked call and put back right after
    // it. Without the restore, later bounces of this location would be lost as well.
    KavelEngine::Behaviour* bounce = scaleBounce;
    if (!strong)
        scaleBounce = this; // no bounce component: the unlock plays none
    look->SetUnlocked(true);
    scaleBounce = bounce;
    FinishInteraction();
}

bool EquipmentGateTile::CanBeEnteredBy_impl(Character* visitor)
{
    // The key counts only while the gate is locked. Once VisitRoutine has unlocked it, the answer
    // is false even for a visitor who has the key.
    return IsLocked() && Alive(visitor) && visitor->HasEquipment(kKeyId);
}

void EquipmentGateTile::OnRevealed_impl()
{
    // A reveal gives the gate a new reward and locks it; VisitRoutine later hands over this same
    // reward.
    SetRewardItem(ItemDatabase::CreateRandomReward(2, true, false));
    SetUnlocked(false);
}

// Only starts the routine and returns. The interaction stays open until VisitRoutine reaches
// FinishInteraction.
void EquipmentGateTile::Interact_impl()
{
    (void)StartCoroutine(VisitRoutine());
}

srt::Enumerator EquipmentGateTile::VisitRoutine()
{
    // The animation is optional: without a player the routine still waits and opens the gate.
    if (Character* visitor = GamePlayer())
        visitor->SetAnimatorTriggerB();
    // Gives the player's animation 0.3 seconds before the sound and the open picture follow.
    co_yield SecondsWait(0.3f);
    SoundPlayer::PlayClip(6, 1.0f, 1.0f);
    SetUnlocked(true);
    // A null result means there is nothing to wait for. Otherwise the routine resumes after the
    // hand-over, so the interaction doesn't finish while the loot is still on its way.
    if (srt::Object* handOver = GiveLootToPlayer(this, GetRewardItem()))
        co_yield handOver;
    FinishInteraction();
}

// ---- Caches -------------------------------------------------------------------------------------

void CacheTile::Awake_impl()
{
    MapTile::Awake_impl();
    // The year countdown must sit on the same object as the cache, since Own looks nowhere else
    // and the next step needs it.
    holder = Own<YearCountdown>(this);
    if (spawnedHandler == nullptr)
        spawnedHandler = Handler<PickupHandler>(this, "OnPickupSpawned", 1);
    srt::Checked(holder)->AddPickupSpawnedHandler(spawnedHandler);
}

// The countdown drops the pack; the cache has nothing to add to it.
void CacheTile::OnPickupSpawned(ItemPickup*) {}

// Puts the piece into a newly made pack and gives that to the countdown. A null or dead piece
// leaves the pack empty, but the countdown still gets one.
void CacheTile::Hold(Equipment* piece)
{
    LootPack* pack = ItemDatabase::CreateLootPack(kPackType);
    srt::List<Item*>* contents = srt::Checked(pack)->GetContents();
    // Whatever the new pack came with is thrown out, so that the piece is its only content.
    // Save_impl relies on this, as it records just the first item.
    contents->Clear();
    if (Alive(piece))
        contents->Add(piece);
    srt::Checked(holder)->SetItem(pack);
}

// The draw of category 1 may give a pack; the cache then holds a piece of category 0.
void CacheTile::Setup_impl()
{
    // The cast turns anything that isn't a piece of equipment into null, and the second pick then
    // repeats the request with category 0 and the same last arguments.
    auto* piece = As<Equipment>(ItemDatabase::PickRegularEquipment(KavelEngine::Random::RandomRangeInt(0, 4), 0, 3));
    if (!Alive(piece))
        piece = As<Equipment>(ItemDatabase::PickRegularEquipment(0, 0, 3));
    // The pack is in the countdown before the base setup runs.
    Hold(piece);
    MapTile::Setup_impl();
}

void CacheTile::Save_impl(srt::BinaryWriter* writer)
{
    // Records only the id of the first item, or 0 when the pack is missing or empty. The pack
    // itself isn't saved, because Hold can rebuild it from the id.
    auto* pack = As<LootPack>(srt::Checked(holder)->GetItem());
    Item* first = pack != nullptr && pack->GetContents()->get_Count() > 0 ? pack->GetContents()->get_Item(0) : nullptr;
    // This byte stands ahead of the base data, unlike in the markets, and Load_impl reads it first
    // to match.
    writer->Write(CutToByte(Alive(first) ? first->id : 0));
    MapTile::Save_impl(writer);
}

void CacheTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    // Goes through Hold just as a fresh setup does, so a loaded cache has the same pack layout. An
    // id that yields no piece gives an empty pack.
    Hold(ItemDatabase::CreateEquipment(reader->ReadByte()));
    MapTile::Load_impl(reader, version);
}

// ---- Item links ---------------------------------------------------------------------------------

void ItemLinkTile::ctor()
{
    // Starting values of two serialized fields. itemId chooses the piece to create, and linkValue
    // is compared with a tile's kind: with 52, laying the piece on a tile of kind 52 counts as
    // delivery.
    itemId = 25;
    linkValue = 52;
}

// Gives the tile that holds the item, or null if the holder is something else, such as a
// character. Callers read null as "not lying on the map".
MapTile* ItemLinkTile::TileOf(Item* item)
{
    MapTile* tile = Alive(item) ? As<MapTile>(item->GetHolder()) : nullptr;
    return Alive(tile) ? tile : nullptr;
}

void ItemLinkTile::Watch(ItemPickup* watched)
{
    if (takenHandler == nullptr)
        takenHandler = Handler<PickupHandler>(this, "OnPickupTaken", 1);
    // Removing first makes the call repeatable: a pickup that is watched twice still reports once.
    watched->RemoveCollectedHandler(takenHandler);
    watched->AddCollectedHandler(takenHandler);
}

void ItemLinkTile::Awake_impl()
{
    MapTile::Awake_impl();
    sprites = Own<LocationSprites>(this);
    ItemPickup* child = static_cast<ItemPickup*>(GetComponentInChildren<ItemPickup>().object());
    pickup = Alive(child) ? child : nullptr;
    if (pickup != nullptr)
    {
        // The starting place of the child pickup is remembered, so that a pickup made later by
        // DropItem can be put on the same spot.
        const KavelEngine::Vector3 at = pickup->get_transform()->get_localPosition();
        pickupPosition = KavelEngine::Vector2{at.x, at.y};
        Watch(pickup);
    }
}

void ItemLinkTile::Setup_impl()
{
    MapTile::Setup_impl();
    // The piece is created after the base setup, because RefreshItem hands it the tile's quest and
    // puts it among the tile's pickups.
    RefreshItem();
}

// Brings the linked piece back to this tile. It creates the piece if there is none, takes it off
// any other tile, finds or makes the pickup that shows it, and resets the look of the tile.
void ItemLinkTile::RefreshItem_impl()
{
    // True before the first refresh and again after a delivery, which clears the link. A refresh
    // in that state makes a new piece.
    if (Equipment::op_Equality(linkedItem, nullptr))
    {
        linkedItem = ItemDatabase::CreateEquipment(itemId);
        if (!Alive(linkedItem))
            return;
        // The cast gives null when the tile's quest is of another class, so the piece is then tied
        // to no delivery.
        linkedItem->SetQuest(As<DeliverQuest>(quest));
        if (itemHandler == nullptr)
            itemHandler = Handler<ItemHandler>(this, "OnItemHolderChanged", 1);
        linkedItem->AddHolderChangedHandler(itemHandler);
    }
    // A piece on another tile is removed there first, or it would lie in two places. If it already
    // lies here, the pickup that shows it is adopted instead, so that no second pickup appears for
    // the same piece.
    if (MapTile* lying = TileOf(linkedItem); lying != nullptr && kvapi::Ref<MapTile>(lying) != kvapi::Ref<MapTile>(this))
        lying->RemoveItem(linkedItem);
    else if (lying != nullptr)
    {
        srt::List<ItemPickup*>* own = GetPickups();
        for (int32_t i = 0; i < own->get_Count(); ++i)
        {
            ItemPickup* candidate = own->get_Item(i);
            if (kvapi::Ref<ItemPickup>(candidate) != kvapi::Ref<ItemPickup>(pickup) && Alive(candidate) &&
                kvapi::Ref<Item>(candidate->GetItem()) == kvapi::Ref<Item>(linkedItem))
            {
                pickup = candidate;
                Watch(pickup);
                break;
            }
        }
    }
    // A living pickup is reused and only given the piece again; a new one is dropped just when
    // there is none, and it must then be watched so that its collection is noticed.
    if (Alive(pickup))
    {
        pickup->SetItem(linkedItem);
        AddPickup(pickup);
    }
    else
    {
        pickup = DropItem(linkedItem);
        if (Alive(pickup))
            Watch(pickup);
    }
    if (Alive(sprites) && Alive(pickup))
    {
        // The locked picture stands for the piece being in place; OnPickupTaken switches to the
        // other one.
        sprites->SetUnlocked(false);
        pickup->get_transform()->set_localPosition(KavelEngine::Vector3{pickupPosition.x, pickupPosition.y, 0.0f});
        // One step above the tile's own sorting order, so the piece is drawn in front of the tile.
        if (Alive(pickup->GetSpriteRenderer()))
            pickup->GetSpriteRenderer()->set_sortingOrder(GetSortingOrder() + 1);
    }
}

// The piece is delivered on a tile of the link's kind; dropped on any other
// tile it comes back here.
void ItemLinkTile::OnItemChanged_impl(Item* item)
{
    // No tile means the piece is being carried or has no place, and the link stays as it is.
    MapTile* lying = TileOf(item);
    if (lying == nullptr)
        return;
    // Delivery drops the link, so SaveLinks_impl then writes only a false. The comparison with
    // this tile below also keeps a piece that RefreshItem has just laid here from setting off
    // another refresh.
    if (lying->kind == linkValue)
        linkedItem = nullptr;
    else if (kvapi::Ref<MapTile>(lying) != kvapi::Ref<MapTile>(this))
        RefreshItem();
}

void ItemLinkTile::OnPickupTaken(ItemPickup*)
{
    if (Alive(sprites))
        sprites->SetUnlocked(true);
}

// After the base pass: whether the piece is linked and, since the reader
// must know which place follows, whether it lies on a tile; then that tile's
// position and the piece's index among its pickups, or the player's slot.
void ItemLinkTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    MapTile::SaveLinks_impl(writer);
    const bool valid = Equipment::op_Inequality(linkedItem, nullptr);
    writer->Write(valid);
    if (!valid)
        return;
    MapTile* lying = TileOf(linkedItem);
    writer->Write(lying != nullptr);
    // Stays at -1 until the first match, and both search loops stop as soon as it changes.
    int32_t index = -1;
    if (lying != nullptr)
    {
        // The tile is identified by its world position, which LoadLinks_impl uses to find it on
        // the map again.
        const KavelEngine::Vector3 at = lying->get_transform()->get_position();
        writer->Write(at.x);
        writer->Write(at.y);
        srt::List<ItemPickup*>* there = lying->GetPickups();
        for (int32_t i = 0; i < there->get_Count() && index < 0; ++i)
            if (Alive(there->get_Item(i)) &&
                kvapi::Ref<Item>(there->get_Item(i)->GetItem()) == kvapi::Ref<Item>(linkedItem))
                index = i;
    }
    else
    {
        Character* carrier = GamePlayer();
        srt::Array<Equipment*>* slots = carrier != nullptr ? carrier->GetEquipment() : nullptr;
        for (int32_t i = 0; slots != nullptr && i < slots->Length() && index < 0; ++i)
            if (Equipment::op_Equality((*slots)[i], linkedItem))
                index = i;
    }
    // 255 marks a piece that was found in no place. On loading, it fails the bounds test of any
    // list or slot array with at most 255 entries, so the link isn't restored. A piece at index 2
    // is written as 2.
    writer->Write(static_cast<uint8_t>(index < 0 ? 255 : index));
}

void ItemLinkTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    // An unlinked piece was saved as a single false, so nothing more may be read here.
    if (!reader->ReadBoolean())
        return;
    Item* found = nullptr;
    if (reader->ReadBoolean())
    {
        // Position and index are read before any lookup, so the reader stays at the right place
        // even if the tile isn't found.
        const float x = reader->ReadSingle();
        const float y = reader->ReadSingle();
        const int32_t index = reader->ReadByte();
        MainGameController* game = MainGameController::GetInstance();
        WorldMapManager* world = Alive(game) ? game->GetWorldMapManager() : nullptr;
        MapTile* lying = Alive(world) ? world->GetTileAtPosition(x, y) : nullptr;
        // The index refers to the tile's pickups in their saved order, so they must already have
        // been loaded in that order.
        if (Alive(lying) && index < lying->GetPickups()->get_Count())
            found = lying->GetPickups()->get_Item(index)->GetItem();
    }
    else
    {
        const int32_t index = reader->ReadByte();
        Character* carrier = GamePlayer();
        srt::Array<Equipment*>* slots = carrier != nullptr ? carrier->GetEquipment() : nullptr;
        if (slots != nullptr && index < slots->Length())
            found = (*slots)[index];
    }
    // If the search found nothing, or something that isn't equipment, linkedItem is left as it
    // was.
    auto* piece = As<Equipment>(found);
    if (!Alive(piece))
        return;
    linkedItem = piece;
    if (itemHandler == nullptr)
        itemHandler = Handler<ItemHandler>(this, "OnItemHolderChanged", 1);
    // Removed before it is added, so the piece reports a change of holder once even if this
    // handler was already on it.
    linkedItem->RemoveHolderChangedHandler(itemHandler);
    linkedItem->AddHolderChangedHandler(itemHandler);
}

// ---- The equipment buyer ------------------------------------------------------------------------

int32_t EquipmentBuyerTile::SaleAmount(int32_t value, float sellBonus)
{
    // Half the value, raised by the bonus as a fraction and rounded at the end. A value of 100
    // with a bonus of 0.2 gives 50 + 10 = 60.
    const float v = static_cast<float>(value);
    return KavelEngine::Mathf::RoundToInt(v * 0.5f + v * 0.5f * sellBonus);
}

void EquipmentBuyerTile::OpenMarket_impl()
{
    // The lists are rebuilt at each opening from what the seller has at that moment. The usual
    // roles are swapped: the loot is the offer and the player's piece is the price.
    srt::List<Item*>* goods = GetOffers();
    srt::List<Item*>* asked = GetPrices();
    goods->Clear();
    asked->Clear();
    Character* seller = Alive(player) ? player : GamePlayer();
    if (seller != nullptr)
    {
        StatBonus* bonus = seller->GetStatBonus();
        const float sellBonus = bonus != nullptr ? bonus->sellBonus : 0.0f;
        for (Equipment* piece : {seller->GetSlot2(), seller->GetSlot3()})
        {
            // An empty slot adds to neither list, so the two stay matched. With only the second of
            // these slots filled, both lists have one entry at index 0.
            if (!Equipment::op_Inequality(piece, nullptr))
                continue;
            goods->Add(ItemDatabase::CreateLoot(5, SaleAmount(piece->GetValue(), sellBonus)));
            asked->Add(piece);
        }
    }
    // Comes last because this call opens the dialog on the lists just filled.
    MarketTile::OpenMarket_impl();
}

// ---- Banks --------------------------------------------------------------------------------------

LootCountdown* BankTile::Countdown()
{
    // Finds the component again when needed, so the balance can be asked for whether or not
    // Awake_impl has run.
    if (!Alive(countdown))
        countdown = Own<LootCountdown>(this);
    return srt::Checked(countdown);
}

void BankTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game))
    {
        if (yearHandler == nullptr)
            yearHandler = Handler<YearChangedHandler>(this, "OnYearChanged", 1);
        // The year handler hangs on the game, not on this object, which is why OnDestroy has to
        // take it off again.
        game->AddYearChangedHandler(yearHandler);
    }
    if (takenHandler == nullptr)
        takenHandler = Handler<PickupClickedHandler>(this, "OnItemTaken", 0);
    Countdown()->AddPickupTakenHandler(takenHandler);
}

void BankTile::OnDestroy()
{
    // Without this the game would keep a handler to a tile that is gone. The null test covers a
    // bank that never subscribed.
    if (MainGameController* game = MainGameController::GetInstance(); Alive(game) && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
    MapTile::OnDestroy();
}

int32_t BankTile::GetBalance()
{
    // The bank keeps no balance of its own. The countdown's amount is the account, so deposits,
    // interest and withdrawal all change that one number.
    return Countdown()->GetAmount();
}

void BankTile::OnItemTaken()
{
    // Taking the item pays out the whole account, so the balance starts again from 0.
    Countdown()->SetAmount(0);
}

void BankTile::OnYearChanged(int32_t)
{
    // Interest is rounded to whole units and joins the balance, so it compounds. At a rate of
    // 0.05, 100 becomes 105, but a balance of 5 earns 0.25, which rounds to 0, and stays at 5.
    const int32_t balance = GetBalance();
    Countdown()->SetAmount(balance + KavelEngine::Mathf::RoundToInt(static_cast<float>(balance) * interestRate));
}

srt::Array<srt::String*>* BankTile::GetDescriptionArgs_impl()
{
    auto* args = srt::Array<srt::String*>::New(2);
    char rate[32];
    // The rate is shown as a percentage with one decimal: 0.05 gives "5.0".
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(interestRate * 100.0f));
    (*args)[0] = srt::StringNew(rate);
    (*args)[1] = srt::StringNew(std::to_string(GetBalance()).c_str());
    return args;
}

int32_t BankTile::GetDepositAmount()
{
    Character* depositor = GamePlayer();
    // The smaller of the player's gold and kMaxDeposit; without a player it is 0.
    const int32_t gold = depositor != nullptr ? depositor->GetGold() : 0;
    return gold < kMaxDeposit ? gold : kMaxDeposit;
}

srt::String* BankTile::GetCategoryName_impl()
{
    // The base label serves as a format string and gets the amount a deposit would take right now,
    // so it changes with the player's gold.
    srt::String* label = MapTile::GetCategoryName_impl();
    auto* args = kvapi::NewArray<srt::Object*>(1);
    args->data()[0] = srt::StringNew(std::to_string(GetDepositAmount()).c_str());
    return srt::StringOps::Format(label, args);
}

void BankTile::Deposit()
{
    // While a routine is recorded, a further request is dropped, so two deposits can't overlap.
    if (depositRoutine != nullptr)
        return;
    depositRoutine = StartCoroutine(DepositRoutine());
}

srt::Enumerator BankTile::DepositRoutine()
{
    MainGameController* game = MainGameController::GetInstance();
    Character* depositor = GamePlayer();
    if (depositor == nullptr || depositor->GetGold() <= 0)
    {
        depositRoutine = nullptr;
        co_return;
    }
    // Taken once and kept, because the payment lowers the player's gold and a second call could
    // then give another amount.
    const int32_t amount = GetDepositAmount();
    // The balance and the payment both change before the first wait, so the money has moved
    // whatever happens to the animation.
    Countdown()->SetAmount(GetBalance() + amount);
    // The payment is loot with a negative amount: depositing 80 hands the player a loot of -80.
    Loot* paid = ItemDatabase::CreateLoot(5, -amount);
    depositor->ReceiveItem(paid);
    SoundPlayer::PlayClip(14, 1.0f, 1.0f);
    LootPresenter* presenter = Alive(game) ? game->GetLootPresenter() : nullptr;
    KavelEngine::Behaviour* icon = Alive(presenter) ? presenter->CreateItemIcon(paid) : nullptr;
    // Without an icon the flight is left out and the deposit ends at once. Otherwise the icon
    // grows at the player, bounces and shrinks into the bank, each step waiting for the one
    // before.
    if (icon != nullptr)
    {
        co_yield static_cast<srt::Object*>(Flight::GrowIn(icon, depositor->get_transform().object()));
        co_yield static_cast<srt::Object*>(Flight::Bounce(icon));
        co_yield static_cast<srt::Object*>(Flight::ShrinkOut(icon, get_transform().object()));
    }
    PlayBounce();
    if (Alive(game))
        game->UpdateHud();
    depositRoutine = nullptr;
}

// ---- Build sites --------------------------------------------------------------------------------

void BuildSite::Awake()
{
    tile = static_cast<MapTile*>(GetComponent<MapTile>().object());
}

int32_t BuildSite::GetKind()
{
    // Looks for the tile again if Awake found none or it has died; -1 tells the caller that there
    // is no tile to take a kind from.
    if (!Alive(tile))
        tile = static_cast<MapTile*>(GetComponent<MapTile>().object());
    return Alive(tile) ? tile->kind : -1;
}

// ---- Registration -------------------------------------------------------------------------------

void PowerGateTile::RegisterClass(srt::ClassBuilder<PowerGateTile>& c)
{
    c.extends<LocationTile>();
    c.virtual_method<&PowerGateTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&PowerGateTile::Interact_impl>("Interact");
    c.virtual_method<&PowerGateTile::OnRevealed_impl>("OnRevealed");
}
void TileCounter::RegisterClass(srt::ClassBuilder<TileCounter>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TileCounter::number>("number");
    c.method<&TileCounter::GetNumber>("GetNumber");
    c.method<&TileCounter::SetNumber>("SetNumber");
}
void CounterTile::RegisterClass(srt::ClassBuilder<CounterTile>& c)
{
    c.extends<MapTile>();
    // Flagged as not serialized because Awake_impl finds the component again.
    c.field<&CounterTile::counter>("counter", srt::Private | srt::NotSerialized);
    c.virtual_method<&CounterTile::Awake_impl>("Awake");
    c.virtual_method<&CounterTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
void MarketTile::RegisterClass(srt::ClassBuilder<MarketTile>& c)
{
    c.extends<MapTile>();
    c.field<&MarketTile::player>("player", srt::Private | srt::NotSerialized);
    c.field<&MarketTile::dialogs>("dialogs", srt::Private | srt::NotSerialized);
    c.field<&MarketTile::offers>("offers", srt::Private | srt::NotSerialized);
    c.field<&MarketTile::prices>("prices", srt::Private | srt::NotSerialized);
    c.field<&MarketTile::openHandler>("openHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&MarketTile::Awake_impl>("Awake");
    c.virtual_method<&MarketTile::Enter_impl>("Enter");
    c.virtual_method<&MarketTile::Save_impl>("Save");
    c.virtual_method<&MarketTile::Load_impl>("Load");
    c.virtual_method<&MarketTile::OpenMarket_impl>("OpenMarket");
    // OpenMarket_impl gives this name to Handler as a string, so renaming the method means
    // changing both places.
    c.method<&MarketTile::OnDialogOpenChanged>("OnDialogOpenChanged");
    c.method<&MarketTile::GetOffers>("GetOffers");
    c.method<&MarketTile::GetPrices>("GetPrices");
    c.method<&MarketTile::SetGoods>("SetGoods");
    c.method<&MarketTile::SetPrices>("SetPrices");
}
void SpecialOfferTile::RegisterClass(srt::ClassBuilder<SpecialOfferTile>& c)
{
    c.extends<MarketTile>();
    c.field<&SpecialOfferTile::offerSprites>("offerSprites");
    c.field<&SpecialOfferTile::isSpecial>("isSpecial");
    // Unlike the two fields above it, the number isn't serialized with the object; Setup_impl
    // chooses it and the tile's own Save and Load carry it.
    c.field<&SpecialOfferTile::spriteNumber>("spriteNumber", srt::Private | srt::NotSerialized);
    c.virtual_method<&SpecialOfferTile::Setup_impl>("Setup");
    c.virtual_method<&SpecialOfferTile::Save_impl>("Save");
    c.virtual_method<&SpecialOfferTile::Load_impl>("Load");
    c.method<&SpecialOfferTile::RefillOffers>("RefillOffers");
    c.method<&SpecialOfferTile::ApplyOffer>("ApplyOffer");
}
void SkinnedLocationTile::RegisterClass(srt::ClassBuilder<SkinnedLocationTile>& c)
{
    c.extends<LocationTile>();
    c.field<&SkinnedLocationTile::variantSprites>("variantSprites", srt::Private | srt::NotSerialized);
    c.virtual_method<&SkinnedLocationTile::Setup_impl>("Setup");
    c.virtual_method<&SkinnedLocationTile::Load_impl>("Load");
    c.virtual_method<&SkinnedLocationTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&SkinnedLocationTile::Interact_impl>("Interact");
    c.method<&SkinnedLocationTile::GetVariantSprites>("GetVariantSprites");
    c.method<&SkinnedLocationTile::SetVariantSprites>("SetVariantSprites");
    c.method<&SkinnedLocationTile::ApplySkin>("ApplySkin");
}
void EquipmentGateTile::RegisterClass(srt::ClassBuilder<EquipmentGateTile>& c)
{
    c.extends<LocationTile>();
    c.virtual_method<&EquipmentGateTile::CanBeEnteredBy_impl>("CanBeEnteredBy");
    c.virtual_method<&EquipmentGateTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&EquipmentGateTile::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&EquipmentGateTile::Interact_impl>("Interact");
    c.method<&EquipmentGateTile::VisitRoutine>("VisitRoutine", srt::Private);
}
void CacheTile::RegisterClass(srt::ClassBuilder<CacheTile>& c)
{
    c.extends<MapTile>();
    c.field<&CacheTile::holder>("holder", srt::Private | srt::NotSerialized);
    c.field<&CacheTile::spawnedHandler>("spawnedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&CacheTile::Awake_impl>("Awake");
    c.virtual_method<&CacheTile::Setup_impl>("Setup");
    c.virtual_method<&CacheTile::Save_impl>("Save");
    c.virtual_method<&CacheTile::Load_impl>("Load");
    c.method<&CacheTile::OnPickupSpawned>("OnPickupSpawned");
    c.method<&CacheTile::Hold>("Hold");
}
void ItemLinkTile::RegisterClass(srt::ClassBuilder<ItemLinkTile>& c)
{
    c.extends<MapTile>();
    c.field<&ItemLinkTile::itemId>("itemId");
    c.field<&ItemLinkTile::linkValue>("linkValue");
    c.field<&ItemLinkTile::linkedItem>("linkedItem", srt::Private | srt::NotSerialized);
    c.field<&ItemLinkTile::pickup>("pickup", srt::Private | srt::NotSerialized);
    c.field<&ItemLinkTile::pickupPosition>("pickupPosition", srt::Private | srt::NotSerialized);
    c.field<&ItemLinkTile::sprites>("sprites", srt::Private | srt::NotSerialized);
    c.field<&ItemLinkTile::itemHandler>("itemHandler", srt::Private | srt::NotSerialized);
    c.field<&ItemLinkTile::takenHandler>("takenHandler", srt::Private | srt::NotSerialized);
    // The constructor is registered because it supplies the default item id and tile kind.
    c.constructor<&ItemLinkTile::ctor>();
    c.virtual_method<&ItemLinkTile::Awake_impl>("Awake");
    c.virtual_method<&ItemLinkTile::Setup_impl>("Setup");
    c.virtual_method<&ItemLinkTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&ItemLinkTile::LoadLinks_impl>("LoadLinks");
    c.virtual_method<&ItemLinkTile::RefreshItem_impl>("RefreshItem");
    c.virtual_method<&ItemLinkTile::OnItemChanged_impl>("OnItemChanged");
    c.method<&ItemLinkTile::OnItemHolderChanged>("OnItemHolderChanged");
    c.method<&ItemLinkTile::OnPickupTaken>("OnPickupTaken");
    c.method<&ItemLinkTile::GetLinkedItem>("GetLinkedItem");
    c.method<&ItemLinkTile::GetPickup>("GetPickup");
}
void EquipmentBuyerTile::RegisterClass(srt::ClassBuilder<EquipmentBuyerTile>& c)
{
    c.extends<MarketTile>();
    // The one override: closing the dialog and saving the lists are inherited from MarketTile.
    c.virtual_method<&EquipmentBuyerTile::OpenMarket_impl>("OpenMarket");
}
void BankTile::RegisterClass(srt::ClassBuilder<BankTile>& c)
{
    c.extends<MapTile>();
    // The rate is the bank's only serialized field here; the others are looked up or made while
    // the game runs.
    c.field<&BankTile::interestRate>("interestRate");
    c.field<&BankTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.field<&BankTile::depositRoutine>("depositRoutine", srt::Private | srt::NotSerialized);
    c.field<&BankTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&BankTile::takenHandler>("takenHandler", srt::Private | srt::NotSerialized);
    c.constructor<&BankTile::ctor>();
    c.virtual_method<&BankTile::Awake_impl>("Awake");
    c.virtual_method<&BankTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&BankTile::GetCategoryName_impl>("GetCategoryName");
    c.virtual_method<&BankTile::Enter_impl>("Enter");
    c.method<&BankTile::OnDestroy>("OnDestroy", srt::Private);
    c.method<&BankTile::OnItemTaken>("OnItemTaken");
    c.method<&BankTile::OnYearChanged>("OnYearChanged");
    c.method<&BankTile::Deposit>("Deposit");
    c.method<&BankTile::GetBalance>("GetBalance");
    c.method<&BankTile::GetDepositAmount>("GetDepositAmount");
    c.method<&BankTile::DepositRoutine>("DepositRoutine", srt::Private);
}

void BuildSite::RegisterClass(srt::ClassBuilder<BuildSite>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BuildSite::tile>("tile", srt::Private | srt::NotSerialized);
    c.field<&BuildSite::buildableKinds>("buildableKinds");
    c.method<&BuildSite::Awake>("Awake", srt::Private);
    c.method<&BuildSite::GetKind>("GetKind");
    c.method<&BuildSite::GetTile>("GetTile");
    c.method<&BuildSite::GetBuildableKinds>("GetBuildableKinds");
}

// Adds the classes to the image under their own names, with MarketTile ahead of the two classes
// that extend it. A new tile class here needs both a RegisterClass and a line in this list.
void RegisterEconomyTiles(srt::ImageBuilder& image)
{
    image.add<PowerGateTile>("", "PowerGateTile");
    image.add<TileCounter>("", "TileCounter");
    image.add<CounterTile>("", "CounterTile");
    image.add<MarketTile>("", "MarketTile");
    image.add<SpecialOfferTile>("", "SpecialOfferTile");
    image.add<SkinnedLocationTile>("", "SkinnedLocationTile");
    image.add<EquipmentGateTile>("", "EquipmentGateTile");
    image.add<CacheTile>("", "CacheTile");
    image.add<ItemLinkTile>("", "ItemLinkTile");
    image.add<EquipmentBuyerTile>("", "EquipmentBuyerTile");
    image.add<BankTile>("", "BankTile");
    image.add<BuildSite>("", "BuildSite");
}
} // namespace kvgame
