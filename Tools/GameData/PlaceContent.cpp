// The tile kinds' own classes: the plain ground, the closed border and the
// map-edge gates; the special places the map recipes put down, given the
// classes and parts of their kind; and the trade and location tiles of kinds
// no recipe places, which the game makes by kind.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

#include <string>
#include <utility>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
constexpr char kPlaceSpritePrefix[] = "place_";

// What a kind's prefab carries beside the tile: a lock state and its look,
// or one of the countdowns.
enum class Parts
{
    None,
    Sprites,            // locked and open pictures
    Countdown,          // a countdown paying nothing of its own
    KeyCountdown,       // sprites and a countdown paying the key, piece 57
    IncomeCountdown,    // a countdown paying gold, its amount raised by towns
    BalanceCountdown,   // the bank's balance as a gold loot
    Counter,            // the number a counter tile shows
    EveryRecordPart,    // a generated name, a lifespan, sprites and a countdown
};

struct PlaceKind
{
    int kind;
    const char* className;
    Parts parts;
    // A location's required power; -1 for a tile that is no location.
    int requiredPower;
    std::vector<FieldValue> ownFields;
};

FieldValue SpriteList(const std::string& name, std::vector<std::string> sprites)
{
    return Reference(name, "Sprite", std::move(sprites), true);
}

std::string OpenSprite(int kind)
{
    return kPlaceSpritePrefix + std::to_string(kind) + "_open";
}
std::string OwnSprite(int kind)
{
    return kPlaceSpritePrefix + std::to_string(kind);
}
std::string OfferSprite(int kind, int n)
{
    return kPlaceSpritePrefix + std::to_string(kind) + "_offer" + std::to_string(n);
}

// What a delivery says when it is made: the game's own delivery text.
FieldValue MessageTerms()
{
    FieldValue terms{"string[]", "messageTerms"};
    terms.texts = {names::kDeliveryDefaultTerm};
    return terms;
}

// The kinds the map recipes place, with the class each becomes. The kinds
// the generation names (towns, plots, the start, quest places, the linked
// pair, portals) keep theirs; the rest are the special places.
const std::vector<PlaceKind>& PlacedKinds()
{
    static const std::vector<PlaceKind> kinds = {
        {57, "KeyGateTile", Parts::KeyCountdown, -1, {}},
        {29, "LairTile", Parts::Sprites, -1, {}},
        {20, "ChestTile", Parts::Sprites, -1, {}},
        {45, "KeyVaultTile", Parts::Sprites, 0, {}},
        {21, "RevealTowerTile", Parts::None, -1, {Int("revealRadius", 2)}},
        {28, "LookoutTile", Parts::None, -1, {}},
        {16, "KeyLockedTile", Parts::Sprites, 0, {}},
        {46, "DeliveryTile", Parts::None, -1, {MessageTerms()}},
        {49, "CountdownTile", Parts::Countdown, -1, {}},
        {12, "TownBonusTile", Parts::IncomeCountdown, -1, {Int("bonusPerTown", 3)}},
        {41, "RewardLocation", Parts::Sprites, 0, {}},
        {24, "YearCountdownTile", Parts::Countdown, -1, {}},
        {33, "SimpleTile", Parts::None, -1, {}},
        {53, "RivalLocationTile", Parts::Sprites, 120, {}}, // opens for a strong player
        // The buildable places around towns.
        {15, "SpecialOfferTile", Parts::None, -1, {}},
        {3, "BankTile", Parts::BalanceCountdown, -1, {Float("interestRate", 0.02)}},
        {34, "EquipmentBuyerTile", Parts::None, -1, {}},
        {32, "CacheTile", Parts::Countdown, -1, {}},
        {11, "CounterTile", Parts::Counter, -1, {}},
    };
    return kinds;
}

// Kinds no recipe places: the game makes them by kind (the build menu, a
// save, a later map type).
const std::vector<PlaceKind>& OwnKinds()
{
    static const std::vector<PlaceKind> kinds = {
        {61, "SpecialOfferTile", Parts::None, -1, {}},
        {62, "ItemLinkTile", Parts::Sprites, -1, {Int("itemId", 25), Int("linkValue", 52)}},
        {63, "GuideItemTile", Parts::Sprites, -1, {Int("itemId", 25), Int("linkValue", 52)}},
        {64, "PowerGateTile", Parts::Sprites, 60, {}},
        {65, "EquipmentGateTile", Parts::Sprites, 0, {}},
        {66, "SkinnedLocationTile", Parts::Sprites, 30, {}},
        {67, "SecretLocation", Parts::Sprites, 0, {}},
        {68, "TreasureLocation", Parts::Sprites, 0, {}},
        {69, "KeyVaultTileAlt", Parts::Sprites, 0, {}},
        // A plain tile with every part a tile's record may carry.
        {70, "SimpleTile", Parts::EveryRecordPart, -1, {}},
    };
    return kinds;
}

// The market kinds' own fields: a picture per category of goods; kind 61 is
// the special offer.
std::vector<FieldValue> OfferFields(int kind)
{
    std::vector<std::string> sprites;
    for (int n = 0; n < 3; ++n)
        sprites.push_back(OfferSprite(kind, n));
    return {SpriteList("offerSprites", sprites), Bool("isSpecial", kind == 61)};
}
bool IsOfferKind(const PlaceKind& p)
{
    return std::string(p.className) == "SpecialOfferTile";
}

void AddParts(const PlaceKind& p, const std::string& lockedSprite, ContentObject& o)
{
    ContentBehaviour& tile = o.behaviours[0];
    tile.className = p.className;
    if (p.requiredPower >= 0)
        tile.fields.push_back(Int("requiredPower", p.requiredPower));
    if (IsOfferKind(p))
        for (FieldValue& f : OfferFields(p.kind))
            tile.fields.push_back(std::move(f));
    tile.fields.insert(tile.fields.end(), p.ownFields.begin(), p.ownFields.end());
    const FieldValue noItem = Reference("item", "Item", {}, false);
    switch (p.parts)
    {
    case Parts::None:
        break;
    case Parts::EveryRecordPart:
        for (FieldValue& f : tile.fields)
            if (f.name == "hasGeneratedName")
                f.value = 1;
        o.behaviours.push_back({"Lifespan",
                                {Bool("absolute", true), Int("startYears", 40), Int("startAge", 0), Bool("capped", false)}});
        [[fallthrough]];
    case Parts::Sprites:
    case Parts::KeyCountdown:
        o.behaviours.push_back({"LocationSprites",
                                {SpriteList("lockedSprites", {lockedSprite}),
                                 SpriteList("unlockedSprites", {OpenSprite(p.kind)}),
                                 SpriteList("halloweenLockedSprites", {}), SpriteList("halloweenUnlockedSprites", {}),
                                 SpriteList("christmasLockedSprites", {}), SpriteList("christmasUnlockedSprites", {})}});
        if (p.parts == Parts::KeyCountdown)
            o.behaviours.push_back({"EquipmentCountdown", {Int("years", 5), noItem, Int("equipmentId", 57)}});
        if (p.parts == Parts::EveryRecordPart)
            o.behaviours.push_back({"YearCountdown", {Int("years", 10), noItem}});
        break;
    case Parts::Countdown:
        o.behaviours.push_back({"YearCountdown", {Int("years", 10), noItem}});
        break;
    case Parts::IncomeCountdown:
        o.behaviours.push_back({"LootCountdown", {Int("years", 10), noItem, Int("lootKind", 5), Int("lootAmount", 25)}});
        break;
    case Parts::BalanceCountdown:
        o.behaviours.push_back({"LootCountdown", {Int("years", 1), noItem, Int("lootKind", 5), Int("lootAmount", 0)}});
        break;
    case Parts::Counter:
        o.behaviours.push_back({"TileCounter", {Int("number", 0)}});
        break;
    }
}

bool UsesOpenSprite(const PlaceKind& p)
{
    return p.parts == Parts::Sprites || p.parts == Parts::KeyCountdown || p.parts == Parts::EveryRecordPart;
}
} // namespace

void AddPlaceTileParts(int kind, ContentObject& o)
{
    for (const PlaceKind& p : PlacedKinds())
        if (p.kind == kind)
            AddParts(p, o.sprite, o);
}

// The plain ground, the cell closed to everyone and the gate on the map's edge.
std::vector<ContentPrefab> TileKindPrefabs()
{
    const auto tile = [](int kind, const std::string& sprite, ContentBehaviour behaviour)
    {
        ContentObject o{"Tile Kind " + std::to_string(kind)};
        o.sprite = sprite;
        o.behaviours.push_back(std::move(behaviour));
        return ContentPrefab{names::kTileKindPrefabPrefix + std::to_string(kind), {o}};
    };
    std::vector<ContentPrefab> prefabs = {
        tile(0, names::kTileSpriteNames[0], TileBehaviour("MapTile", 0, "Ground")),
        tile(6, names::kTileSpriteNames[1], TileBehaviour("MapTile", 6, "Water")),
        tile(7, names::kTileSpriteNames[3], TileBehaviour("GateTile", 7, "Gate"))};
    for (const PlaceKind& p : OwnKinds())
    {
        ContentPrefab prefab = tile(p.kind, OwnSprite(p.kind), TileBehaviour("MapTile", p.kind, p.className));
        AddParts(p, OwnSprite(p.kind), prefab.objects[0]);
        prefabs.push_back(std::move(prefab));
    }
    return prefabs;
}

void AddPlaceSprites(GameContent& content, uint32_t& random)
{
    std::vector<std::pair<std::string, std::string>> sprites;
    for (const auto* list : {&PlacedKinds(), &OwnKinds()})
        for (const PlaceKind& p : *list)
        {
            if (list == &OwnKinds())
                sprites.emplace_back(OwnSprite(p.kind), "");
            if (UsesOpenSprite(p))
                sprites.emplace_back(OpenSprite(p.kind), "");
            if (IsOfferKind(p))
                for (int n = 0; n < 3; ++n)
                    sprites.emplace_back(OfferSprite(p.kind, n), "");
        }
    AddSprites(content, random, "places", sprites);
}
} // namespace gamedata
