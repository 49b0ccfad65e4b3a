// The prefabs of the tiles that change with the years: the recurring
// location with its overlay, water with its shore pieces, the gamble, upkeep
// and connector, the facing tile, the info tiles, the resident tax, the
// countdown dwelling with its town type, the two pickup tiles, and the
// companion with its two indicators.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// Kinds no other prefab of the data uses; the holiday pickup is the kind the
// world's layout places on one map with a countdown that spawns its pickup.
constexpr int kRecurringKind = 5;
constexpr int kWaterKind = 71;
constexpr int kGambleKind = 19;
constexpr int kUpkeepKind = 73;
constexpr int kConnectorKind = 26;
constexpr int kFacingKind = 30;
constexpr int kAmountKind = 38;
constexpr int kTaxKind = 39;
constexpr int kCountdownInfoKind = 40;
constexpr int kNumberedKind = 74;
constexpr int kYearsInfoKind = 54;
constexpr int kPlainKind = 55;
constexpr int kDwellingKind = 75;
constexpr int kHolidayKind = 18;
constexpr int kHintedKind = 72;
constexpr char kCompanionPrefabPath[] = "Prefabs/Companion";

ContentObject Part(const std::string& name, int parent, const std::string& sprite, bool active = true)
{
    ContentObject o{name};
    o.parent = parent;
    o.sprite = sprite;
    o.active = active;
    return o;
}

ContentBehaviour Pictures(const std::string& locked, const std::string& unlocked)
{
    const auto list = [](const char* name, std::vector<std::string> sprites)
    { return Reference(name, "Sprite", std::move(sprites), true); };
    return {"LocationSprites",
            {list("lockedSprites", {locked}), list("unlockedSprites", {unlocked}), list("halloweenLockedSprites", {}),
             list("halloweenUnlockedSprites", {}), list("christmasLockedSprites", {}),
             list("christmasUnlockedSprites", {})}};
}

ContentBehaviour Countdown(const std::string& className, int years)
{
    ContentBehaviour b{className, {Int("years", years), Reference("item", "Item", {}, false)}};
    if (className == "LootCountdown")
    {
        b.fields.push_back(Int("lootKind", 5));
        b.fields.push_back(Int("lootAmount", 250));
    }
    return b;
}

struct Made
{
    GameContent& content;
    std::vector<std::string> terms;

    // A tile prefab of a kind: the root with its class's behaviour and parts, then children.
    void Add(int kind, const std::string& sprite, ContentBehaviour tile, std::vector<ContentBehaviour> parts = {},
             std::vector<ContentObject> children = {})
    {
        ContentObject root{"Tile Kind " + std::to_string(kind)};
        root.sprite = sprite;
        root.behaviours.push_back(std::move(tile));
        for (ContentBehaviour& p : parts)
            root.behaviours.push_back(std::move(p));
        std::vector<ContentObject> objects{root};
        for (ContentObject& c : children)
            objects.push_back(std::move(c));
        const std::string path = names::kTileKindPrefabPrefix + std::to_string(kind);
        content.prefabs.push_back({path, objects});
        content.lookups.push_back({Lookup::kResource, "", path});
        terms.push_back("Tiles/Kind" + std::to_string(kind));
        terms.push_back("Tiles/Kind" + std::to_string(kind) + "Text");
    }
};

ContentBehaviour Tile(const std::string& className, int kind)
{
    return TileBehaviour(className, kind, "Kind" + std::to_string(kind));
}
} // namespace

std::vector<std::string> AddYearTileContent(GameContent& content)
{
    Made made{content, {}};
    const std::string ground = names::kTileSpriteNames[0];
    const std::string water = names::kTileSpriteNames[1];
    const std::string stone = names::kTileSpriteNames[3];
    const std::string road = names::kTileSpriteNames[5];
    const std::string field = names::kTileSpriteNames[6];
    const std::string marker = names::kMarkerSprite;

    ContentBehaviour recurring = Tile("RecurringLocationTile", kRecurringKind);
    recurring.fields[1] = Bool("isEnterable", true);
    // A requirement keeps the lock state through its own reveal at an opening.
    recurring.fields.push_back(Int("requiredPower", 1));
    made.Add(kRecurringKind, stone, recurring, {Pictures(stone, field)}, {Part("Overlay", 0, marker)});

    // Water: the overlay, four edge pieces (Left, Up, Right, Down), the outer
    // corners and the inner corners (hidden until the shore asks for them).
    std::vector<ContentObject> shore{Part("Overlay", 0, water), Part("Edges", 0, "")};
    for (const char* side : {"Left", "Up", "Right", "Down"})
        shore.push_back(Part(side, 2, road));
    shore.push_back(Part("OuterCorners", 0, ""));
    for (int j = 0; j < 4; ++j)
        shore.push_back(Part("Outer" + std::to_string(j), 7, road));
    shore.push_back(Part("InnerCorners", 0, ""));
    for (int j = 0; j < 4; ++j)
        shore.push_back(Part("Inner" + std::to_string(j), 12, road, false));
    made.Add(kWaterKind, water, Tile("WaterTile", kWaterKind), {}, shore);

    made.Add(kGambleKind, stone, Tile("GambleTile", kGambleKind), {}, {Part("Overlay", 0, marker)});
    ContentBehaviour upkeep = Tile("UpkeepTile", kUpkeepKind);
    upkeep.fields.push_back(Int("yearlyBonus", 2));
    made.Add(kUpkeepKind, field, upkeep);
    made.Add(kConnectorKind, road, Tile("ConnectorTile", kConnectorKind));
    ContentBehaviour facing = Tile("FacingTile", kFacingKind);
    for (const auto& [name, sprite] : {std::pair<const char*, std::string>{"leftSprite", road},
                                       {"upSprite", stone},
                                       {"rightSprite", field},
                                       {"downSprite", ground}})
        facing.fields.push_back(Reference(name, "Sprite", {sprite}, false));
    made.Add(kFacingKind, road, facing);
    ContentBehaviour amount = Tile("AmountInfoTile", kAmountKind);
    amount.fields.push_back(Int("amount", 2500));
    made.Add(kAmountKind, stone, amount);
    ContentBehaviour tax = Tile("ResidentTaxTile", kTaxKind);
    tax.fields.push_back(Reference("countdown", "LootCountdown", {}, false));
    tax.fields.push_back(Int("goldPerResident", 100));
    made.Add(kTaxKind, field, tax, {Countdown("LootCountdown", 5)});
    made.Add(kCountdownInfoKind, field, Tile("CountdownInfoTile", kCountdownInfoKind),
             {Countdown("LootCountdown", 4)});
    ContentBehaviour numbered = Tile("NumberedInfoTile", kNumberedKind);
    numbered.fields.push_back(Int("shownNumber", 4));
    made.Add(kNumberedKind, stone, numbered);
    made.Add(kYearsInfoKind, field, Tile("YearsInfoTile", kYearsInfoKind), {Countdown("YearCountdown", 6)});
    made.Add(kPlainKind, ground, Tile("PlainMapTile", kPlainKind));

    // The countdown dwelling: a town of its own type, with its lock, its
    // flasher and the town's reward countdown.
    ContentBehaviour dwelling = Tile("CountdownDwellingTile", kDwellingKind);
    dwelling.fields[1] = Bool("isEnterable", true);
    dwelling.fields.push_back(Reference("markerPrefab", "GameObject", {names::kTownMarkerPrefabPath}, false));
    made.Add(kDwellingKind, stone, dwelling,
             {Pictures(stone, field), {"SpriteFlasher", {}}, Countdown("YearCountdown", 0)});
    ContentAsset type{"Countdown", "TownTypes/Countdown", {"TownType", {}}};
    std::vector<FieldValue>& f = type.behaviour.fields;
    f.push_back(Text("nameTerm", "TownType/Countdown"));
    f.push_back(Reference("sprite", "Sprite", {stone}, false));
    f.push_back(Reference("icon", "Sprite", {stone}, false));
    f.push_back(Reference("rewardItems", "Item", {}, true));
    f.push_back(Int("rewardAmount", 0));
    f.push_back(Int("countdownYears", 0));
    f.push_back(Reference("goods", "Equipment", {}, true));
    FieldValue shown{"int[]", "shownTileKinds"};
    shown.parts = {15, 14, 2, 58};
    f.push_back(shown);
    f.push_back(Text("descriptionTerm", "TownType/CountdownText"));
    f.push_back(Text("note", ""));
    f.push_back(Bool("listed", false));
    f.push_back(Int("spare1", 0));
    f.push_back(Int("spare2", 0));
    f.push_back(Reference("holidaySprite", "Sprite", {}, false));
    f.push_back(Reference("holidayIcon", "Sprite", {}, false));
    content.assets.push_back(type);
    content.lookups.push_back({Lookup::kResource, "", type.resourcePath});
    for (const char* term : {"TownType/Countdown", "TownType/CountdownText", "Tiles/CountdownDwelling",
                             "Tiles/CountdownResetTitle", "Tiles/CountdownResetText", "Tiles/StrikeTitle",
                             "Tiles/StrikeText"})
        made.terms.push_back(term);

    made.Add(kHolidayKind, field, Tile("HolidayPickupTile", kHolidayKind), {Countdown("YearCountdown", 8)});
    made.Add(kHintedKind, field, Tile("HintedPickupTile", kHintedKind), {Countdown("LootCountdown", 3)});

    // The companion: a character whose mover follows the player, with the
    // two indicators beside its flip root (the parent of its sprite group).
    std::vector<ContentObject> companion = CharacterObjects("Character", "Companion");
    companion[0].behaviours[2] = {"CompanionMover",
                                  {Bool("hasDestination", false),
                                   Record("destination", "GridCoord", {Int("x", 0), Int("y", 0)})}};
    companion.push_back(Part("IndicatorA", 0, marker, false));
    companion.push_back(Part("IndicatorB", 0, marker, false));
    content.prefabs.push_back({kCompanionPrefabPath, companion});
    content.lookups.push_back({Lookup::kResource, "", kCompanionPrefabPath});
    return made.terms;
}
} // namespace gamedata
