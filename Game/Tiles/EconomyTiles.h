#pragma once

// The tiles of trade and of the places they guard: markets and their buyer,
// the bank, gates by power or equipment, caches, counters and the tiles that
// keep one quest item linked to themselves.
#include "Game/Tiles/MapTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct Coroutine;
}

namespace kvgame
{
struct ItemHandler;
struct PickupHandler;
struct PickupClickedHandler;
struct OpenChangedHandler;
struct YearCountdown;
struct LootCountdown;
struct YearChangedHandler;

// A location that opens once the player has the power it asks for.
struct PowerGateTile : LocationTile
{
    KV_CLASS(PowerGateTile);
    bool IsNotable_impl() { return IsLocked(); }
    void Interact_impl();
    void OnRevealed_impl();
};

// The number a counter tile shows in its description.
struct TileCounter : KavelEngine::MonoBehaviour
{
    KV_CLASS(TileCounter);
    int32_t number;
    int32_t GetNumber() { return number; }
    void SetNumber(int32_t value) { number = value; }
};

// A tile whose description carries the number of its counter.
struct CounterTile : MapTile
{
    KV_CLASS(CounterTile);
    TileCounter* counter;
    void Awake_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// Sells its offers: entry i of `prices` (a gold loot, or none) is the price
// of entry i of `offers`. The market screen (dialog 3) makes the exchange.
struct MarketTile : MapTile
{
    KV_CLASS(MarketTile);
    Character* player;
    DialogManager* dialogs;
    srt::List<Item*>* offers;
    srt::List<Item*>* prices;
    OpenChangedHandler* openHandler; // OnDialogOpenChanged, made once

    void Awake_impl();
    void Enter_impl() { OpenMarket(); }
    void OpenMarket_impl();
    KV_VIRTUAL(void, OpenMarket, (), ());
    void OnDialogOpenChanged(bool open);
    srt::List<Item*>* GetOffers();
    srt::List<Item*>* GetPrices();
    void SetGoods(srt::List<Item*>* value) { offers = value; }
    void SetPrices(srt::List<Item*>* value) { prices = value; }
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// A market of one category of goods, drawn by its picture; the special one
// always shows picture 2 and sells a level higher.
struct SpecialOfferTile : MarketTile
{
    KV_CLASS(SpecialOfferTile);
    static constexpr const char* kSpecialTerm = "Tiles/SpecialOfferText";
    static constexpr const char* kOfferTermSuffix = "OffersText";
    srt::Array<KavelEngine::Sprite*>* offerSprites;
    bool isSpecial;
    int32_t spriteNumber;

    void Setup_impl();
    void RefillOffers();
    // The picture of `spriteNumber`, and the description that goes with it.
    void ApplyOffer();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// A location drawn with its map's town skin; the power it asks or the
// pass (equipment 51) lets the player in.
struct SkinnedLocationTile : LocationTile
{
    KV_CLASS(SkinnedLocationTile);
    static constexpr int32_t kPassId = 51;
    srt::Object* variantSprites;

    srt::Object* GetVariantSprites() { return variantSprites; }
    void SetVariantSprites(srt::Object* value) { variantSprites = value; }
    void ApplySkin();
    void Setup_impl();
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    bool IsNotable_impl() { return IsLocked(); }
    void Interact_impl();
};

// A location only the holder of its key piece (equipment 31) may enter.
struct EquipmentGateTile : LocationTile
{
    KV_CLASS(EquipmentGateTile);
    static constexpr int32_t kKeyId = 31;
    bool CanBeEnteredBy_impl(Character* visitor);
    bool IsNotable_impl() { return IsLocked(); }
    void OnRevealed_impl();
    void Interact_impl();
    srt::Enumerator VisitRoutine();
};

// Holds one piece of equipment in its countdown's pack.
struct CacheTile : MapTile
{
    KV_CLASS(CacheTile);
    static constexpr int32_t kPackType = 3;
    YearCountdown* holder;
    PickupHandler* spawnedHandler; // OnPickupSpawned, made once

    void Awake_impl();
    void Setup_impl();
    void OnPickupSpawned(ItemPickup* pickup);
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    // A new pack of the cache's type holding `piece`.
    void Hold(Equipment* piece);
};

// Owns one piece of equipment (25 by default), shows it on its own pickup
// and pulls it back wherever it is dropped; the piece leaves the link once
// it lies on a tile of kind `linkValue` (a town by default).
struct ItemLinkTile : MapTile
{
    KV_CLASS(ItemLinkTile);
    int32_t itemId;
    int32_t linkValue;
    Equipment* linkedItem;
    ItemPickup* pickup;
    KavelEngine::Vector2 pickupPosition;
    LocationSprites* sprites;
    ItemHandler* itemHandler;     // OnItemChanged, made once
    PickupHandler* takenHandler;  // OnPickupTaken, made once

    void ctor();
    void Awake_impl();
    void Setup_impl();
    void RefreshItem_impl();
    void OnItemChanged_impl(Item* item);
    KV_VIRTUAL(void, RefreshItem, (), ());
    KV_VIRTUAL(void, OnItemChanged, (Item * item), (item));
    void OnItemHolderChanged(Item* item) { OnItemChanged(item); }
    void OnPickupTaken(ItemPickup* taken);
    Equipment* GetLinkedItem() { return linkedItem; }
    ItemPickup* GetPickup() { return pickup; }
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);

    // The tile the item lies on as a pickup, or null.
    static MapTile* TileOf(Item* item);

private:
    void Watch(ItemPickup* watched);
};

// A market that buys: its offers are gold for the player's two lower
// pieces, and each price is the piece itself.
struct EquipmentBuyerTile : MarketTile
{
    KV_CLASS(EquipmentBuyerTile);
    void OpenMarket_impl();
    // What the buyer pays for a piece of `value` at the seller's bonus.
    static int32_t SaleAmount(int32_t value, float sellBonus);
};

// Keeps the player's gold, up to 1000 a use, and pays a yearly interest;
// its countdown holds the balance as a loot and drops it as a pickup.
struct BankTile : MapTile
{
    KV_CLASS(BankTile);
    static constexpr int32_t kMaxDeposit = 1000;
    float interestRate;
    LootCountdown* countdown;
    KavelEngine::Coroutine* depositRoutine;
    YearChangedHandler* yearHandler;    // OnYearChanged, made once
    PickupClickedHandler* takenHandler; // OnItemTaken, made once

    void ctor() { interestRate = 0.02f; }
    void Awake_impl();
    // A destroyed bank leaves the year's event, so a year change never reaches it.
    void OnDestroy();
    void OnItemTaken();
    void OnYearChanged(int32_t year);
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    srt::String* GetCategoryName_impl();
    void Enter_impl() { Deposit(); }
    void Deposit();
    int32_t GetBalance();
    srt::Enumerator DepositRoutine();
    static int32_t GetDepositAmount();

private:
    LootCountdown* Countdown();
};

// On a plot the player can build on: the plot's tile and the kinds that
// can be built there.
struct BuildSite : KavelEngine::MonoBehaviour
{
    KV_CLASS(BuildSite);
    MapTile* tile;
    srt::Array<int32_t>* buildableKinds;

    void Awake();
    // The kind of the plot's tile; -1 without one.
    int32_t GetKind();
    MapTile* GetTile() { return tile; }
    srt::Array<int32_t>* GetBuildableKinds() { return buildableKinds; }
};

void RegisterEconomyTiles(srt::ImageBuilder& image);
// The tiles above, the special locations, the build menu's and the chests' views.
void RegisterEconomyTypes(srt::ImageBuilder& image);
} // namespace kvgame
