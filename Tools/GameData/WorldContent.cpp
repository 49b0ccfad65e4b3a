// The generated world's content: the tile prefabs of every kind the map
// recipes place and every kind a town counts, the bonus tiles, the town
// types and the map types' prefabs, with the checks that refuse a world the
// generation cannot lay out.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// The kinds a town counts, in its table order (TileInfluence groups cycle 0-4 along it).
constexpr int kCountedKinds[] = {15, 14, 2, 58, 3, 1, 48, 34, 47, 27, 4, 11, 50, 37, 10, 32, 31, 9, 22, 51, 44, 36, 23};
// The kinds the base pass and the recipes place.
constexpr int kPlacedKinds[] = {0,  3,  7,  8,  11, 12, 13, 15, 16, 17, 20, 21, 23, 25, 28, 29, 32,
                                33, 34, 35, 42, 43, 45, 46, 49, 51, 52, 53, 56, 57, 59, 60, 24, 41};
// Cells a recipe takes after the base pass, by map class.
const std::map<std::string, int> kRecipeCells = {
    {"OuterMap", 2 + 2 + 2 + 2 + 8 + 6 + 1 + 2 + 1 + 1},
    {"RivalHuntMap", 28 + 2 + 2 + 1 + 1 + 2},
    {"WorldMapB", 6 + 2 + 2 + 2 + 2 + 6 + 4 + 1 + 1 + 1},
    {"WorldMapLayoutA", 1 + 1 + 1 + 3 + 8 + 8 + 1 + 1 + 1 + 1 + 4},
    {"WorldMapLayoutB", 8 + 3 + 1 + 2 + 6 + 2},
    {"WorldMapLayoutC", 6 + 3 + 1 + 1 + 2 + 2 + 9 + 1},
    {"WorldMap", 0},
};
// The layout with a single start instead of towns: its cell and the four around it.
constexpr char kSingleStartLayout[] = "WorldMapLayoutC";
constexpr int kSingleStartCells = 5;
constexpr const char* kWorldTileSpritePrefix = "world_tile_";
// What a town's empty plots (kind 8) can become, with each kind's price in
// gold and the generation from which it can be built; a built plot can be
// cleared back to an empty one.
struct BuildableKind
{
    int kind, cost, generation;
};
constexpr BuildableKind kBuildableKinds[] = {{15, 100, 1}, {3, 150, 1}, {34, 250, 2},
                                             {32, 300, 2}, {11, 400, 3}, {51, 500, 3}};
constexpr int kEmptyPlotKind = 8;

ContentBehaviour BuildSiteBehaviour(const std::vector<int>& kinds)
{
    FieldValue buildable{"int[]", "buildableKinds"};
    for (int kind : kinds)
        buildable.parts.push_back(kind);
    return {"BuildSite", {buildable}};
}

// The build site and cost data of the kinds the build menu deals with.
void AddBuildParts(int kind, ContentObject& o)
{
    if (kind == kEmptyPlotKind)
    {
        std::vector<int> kinds;
        for (const BuildableKind& b : kBuildableKinds)
            kinds.push_back(b.kind);
        o.behaviours.push_back(BuildSiteBehaviour(kinds));
        return;
    }
    for (const BuildableKind& b : kBuildableKinds)
        if (b.kind == kind)
        {
            o.behaviours.push_back(BuildSiteBehaviour({kEmptyPlotKind}));
            o.behaviours.push_back({"TileSettings", {Int("value", b.cost), Int("flag", b.generation)}});
        }
}

// A tile class's serialized fields: the tile base's, then the class's own.
ContentBehaviour WorldTileBehaviour(int kind)
{
    const std::string className = kind == 52   ? "TownTile"
                                  : kind == 13 ? "HomeTile"
                                  : kind == 59 ? "PortalTile"
                                  : kind == 9  ? "WeddingBonusTile"
                                  : kind == 10 ? "HeirBonusTile"
                                               : "MapTile";
    ContentBehaviour b = TileBehaviour(className, kind, "Kind" + std::to_string(kind));
    // The start tile is the player's home: a town whose type is fixed while
    // its resident count is set.
    if (kind == 52 || kind == 13)
    {
        b.fields[1] = Bool("isEnterable", true);
        b.fields.push_back(Reference("markerPrefab", "GameObject", {names::kTownMarkerPrefabPath}, false));
    }
    if (kind == 13)
        b.fields.push_back(Int("residentCount", 1));
    if (kind == 9 || kind == 10)
        b.fields.push_back(Int("bonusValue", kind == 9 ? 2 : 1));
    return b;
}

std::vector<int> WorldTileKinds()
{
    std::set<int> kinds(std::begin(kPlacedKinds), std::end(kPlacedKinds));
    kinds.insert(std::begin(kCountedKinds), std::end(kCountedKinds));
    kinds.insert(10);
    // The tool's own tile prefabs already give these.
    kinds.erase(0);
    kinds.erase(7);
    return {kinds.begin(), kinds.end()};
}

int GroupOf(int kind)
{
    for (size_t i = 0; i < std::size(kCountedKinds); ++i)
        if (kCountedKinds[i] == kind)
            return static_cast<int>(i % 5);
    return -1;
}

// A map class's serialized fields: the map's own defaults, and the piece of
// its look.
ContentBehaviour MapTypeBehaviour(const std::string& mapClass, int skin)
{
    return {mapClass,
            {Int("townCount", 4), Bool("hasTilePair", true), Int("width", names::kMapSize),
             Int("height", names::kMapSize), Int("spawnLimit", names::kMapSpawnLimit),
             Reference("musicClip", "AudioClip", {MapMusicPiece(skin)}, false)}};
}

const ContentBehaviour* MapBehaviour(const ContentObject& o);

// ---- The main world's maps ---------------------------------------------------------------------

// The three generated layouts, each with a skin of its own.
constexpr const char* kLayoutClasses[] = {"WorldMapLayoutA", "WorldMapLayoutB", "WorldMapLayoutC"};
// The nine maps in child order, each with its role's name, its map class
// and its skin: the start map (the single start, where the player begins)
// first, four fixed level-1 maps, three maps of no role (the outer map, the
// rival hunt and map type B, which some rules single out) and the final
// map. Maps of one name share a class.
struct MainWorldMap
{
    const char* name;
    const char* mapClass;
    int skin;
};
constexpr MainWorldMap kMainWorldMaps[] = {
    {names::kStartMapName, "WorldMapLayoutC", 2}, {names::kFixedMapName, "WorldMapLayoutA", 0},
    {names::kFixedMapName, "WorldMapLayoutA", 0}, {"Map 3", "OuterMap", 1},
    {names::kFixedMapName, "WorldMapLayoutA", 0}, {"Map 5", "RivalHuntMap", 2},
    {names::kFixedMapName, "WorldMapLayoutA", 0}, {"Map 7", "WorldMapB", 0},
    {names::kFinalMapName, "WorldMapLayoutB", 1}};
// The world grid the layout fills (its defaults).
constexpr int kWorldCells = 3 * 3;
constexpr int kRoleLevels = 3; // maps of no role draw their levels from {2, 2, 3}
constexpr int kMinimumOthers = 2; // maps that can take the two special tiles

// A skin's sprites of one use: "skin<n>_<use><i>".
std::vector<std::string> SkinSprites(int skin, const std::string& use, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("skin" + std::to_string(skin) + "_" + use + std::to_string(i));
    return names;
}
// The uses and counts of a skin's sprites: ground, plain tiles, the frame
// (corners in child order, then the four numbered arrays: side, top,
// bottom, and the six gate pictures), the location looks and the panels'
// backdrop.
const std::pair<const char*, int> kSkinUses[] = {
    {"ground", 1}, {"terrain", 3}, {"corner", 4},          {"side", 3},           {"top", 3},
    {"bottom", 3}, {"gate", 6},    {"locationLocked", 1},  {"locationUnlocked", 1}, {"treasureLocked", 1},
    {"treasureUnlocked", 1},       {"backdrop", 1}};
// The monster kind a skin's map breeds in its lairs (and an old save's
// resident stands for): one the character factory makes, 1 to 7. The maps
// take Goblin to Ghost in turn; Ogre is what late generations turn them to.
constexpr int kFirstMonsterKind = 1;
constexpr int kLastMonsterKind = 7;
constexpr int kSkinMonsterKinds = 6; // Goblin to Ghost
int SkinMonsterKind(int skin)
{
    return kFirstMonsterKind + skin % kSkinMonsterKinds;
}
// A skin's water: its picture (whose texture the overlay scrolls) and the
// shore's outer and inner corners, one per corner. Made after every other
// sprite, so the art before them stays as it is.
const std::pair<const char*, int> kSkinWaterUses[] = {{"water", 1}, {"outerCorner", 4}, {"innerCorner", 4}};

int SkinCount(const char* use)
{
    for (const auto& [name, count] : kSkinUses)
        if (std::string(name) == use)
            return count;
    for (const auto& [name, count] : kSkinWaterUses)
        if (std::string(name) == use)
            return count;
    return 0;
}

// A skin's rival: the map's player, a character that walks to its destinations.
std::string RivalPrefabPath(int skin)
{
    return "Rivals/Skin" + std::to_string(skin);
}

std::vector<ContentObject> RivalObjects(int skin)
{
    std::vector<ContentObject> rival = CharacterObjects("Character", "Rival " + std::to_string(skin));
    rival[0].behaviours[2] = {"DestinationMover",
                              {Bool("hasDestination", false),
                               Record("destination", "GridCoord", {Int("x", 0), Int("y", 0)})}};
    return rival;
}

ContentBehaviour TownSkinBehaviour(int skin)
{
    const auto list = [skin](const char* field, const char* use)
    { return Reference(field, "Sprite", SkinSprites(skin, use, SkinCount(use)), true); };
    const auto one = [skin](const char* field, const char* use)
    { return Reference(field, "Sprite", SkinSprites(skin, use, 1), false); };
    return {"TownSkin",
            {one("groundSprite", "ground"), list("terrainSprites", "terrain"), Int("residentKind", SkinMonsterKind(skin)),
             list("cornerSprites", "corner"), list("sideSprites", "side"), list("topSprites", "top"),
             list("bottomSprites", "bottom"), list("gateSprites", "gate"),
             Reference("playerPrefab", "GameObject", {RivalPrefabPath(skin)}, false),
             list("locationLockedSprites", "locationLocked"),
             list("locationUnlockedSprites", "locationUnlocked"), list("treasureLockedSprites", "treasureLocked"),
             list("treasureUnlockedSprites", "treasureUnlocked"), one("panelBackdrop", "backdrop"),
             one("waterSprite", "water"), Reference("waterTexture", "Texture", SkinSprites(skin, "water", 1), false),
             list("outerCornerSprites", "outerCorner"),
             list("innerCornerSprites", "innerCorner")}};
}

ContentObject Child(const std::string& name, int parent, std::array<float, 3> position, bool renderer = false)
{
    ContentObject o{name};
    o.parent = parent;
    o.position = position;
    o.emptyRenderer = renderer;
    return o;
}

// One map of a class with its skin, its frame, its fog and its ground
// container, appended to `objects` with its root under `parent`.
void AddMapObjects(std::vector<ContentObject>& objects, const std::string& name, const std::string& mapClass,
                   int skin, int parent, std::array<float, 3> position)
{
    const int root = static_cast<int>(objects.size());
    ContentObject map = Child(name, parent, position);
    map.behaviours.push_back(MapTypeBehaviour(mapClass, skin));
    map.behaviours.push_back(TownSkinBehaviour(skin));
    objects.push_back(map);
    // The frame lies on the outer ring: cells 0 and size - 1 from the map's
    // centre cell, four pieces of two cells each between the corners.
    const float low = -static_cast<float>(names::kMapSize / 2);
    const float high = low + static_cast<float>(names::kMapSize - 1);
    const int border = static_cast<int>(objects.size());
    ContentObject frame = Child(names::kBorderName, root, {0, 0, 0});
    frame.behaviours.push_back({"MapBorder", {}});
    objects.push_back(frame);
    const std::array<float, 2> sidePlaces[] = {{low, 0}, {0, high}, {high, 0}, {0, low}};
    for (int side = 0; side < 4; ++side)
    {
        const int sideIndex = static_cast<int>(objects.size());
        objects.push_back(Child(names::kBorderSides[side], border, {sidePlaces[side][0], sidePlaces[side][1], 0}));
        for (int piece = 0; piece < names::kMapSize / 2 - 1; ++piece)
        {
            const float along = low + 1.5f + 2.0f * static_cast<float>(piece);
            const bool vertical = side == 0 || side == 2;
            objects.push_back(Child("Piece " + std::to_string(piece), sideIndex,
                                    {vertical ? 0.0f : along, vertical ? along : 0.0f, 0}, true));
        }
    }
    const int corners = static_cast<int>(objects.size());
    objects.push_back(Child(names::kBorderCorners, border, {0, 0, 0}));
    const std::array<float, 2> cornerPlaces[] = {{low, low}, {high, low}, {high, high}, {low, high}};
    for (int c = 0; c < SkinCount("corner"); ++c)
        objects.push_back(
            Child("Corner " + std::to_string(c), corners, {cornerPlaces[c][0], cornerPlaces[c][1], 0}, true));
    ContentObject fog = Child(names::kFogName, root, {0, 0, 0});
    fog.behaviours.push_back({"FogOfWar", {}});
    objects.push_back(fog);
    objects.push_back(Child(names::kGroundContainer, root, {0, 0, 0}));
}

// The fog cell: its cover and, under the edges, one soft edge per direction
// (left, up, right, down), hidden until the cell clears.
std::vector<ContentObject> FogCellObjects()
{
    ContentObject cell = Child(names::kFogCellObject, -1, {0, 0, 0});
    cell.behaviours.push_back({"FogCell", {}});
    // The fog lies nearer the camera than the ground it covers.
    ContentObject cover = Child(names::kFogCover, 0, {0, 0, -1});
    cover.sprite = names::kFogCoverSprite;
    std::vector<ContentObject> objects{cell, cover, Child(names::kFogEdges, 0, {0, 0, -1})};
    const std::array<float, 2> offsets[] = {{-0.5f, 0}, {0, 0.5f}, {0.5f, 0}, {0, -0.5f}};
    for (int d = 0; d < 4; ++d)
    {
        ContentObject edge = Child(names::kBorderSides[d], 2, {offsets[d][0], offsets[d][1], 0});
        edge.sprite = names::kFogEdgeSprites[d];
        edge.active = false;
        objects.push_back(edge);
    }
    return objects;
}

std::string CheckTownSkin(const ContentBehaviour& skin, const std::string& where)
{
    for (const FieldValue& f : skin.fields)
        if (f.name == "residentKind" && (f.value < kFirstMonsterKind || f.value > kLastMonsterKind))
            return "the town skin of " + where + " breeds monster kind " + std::to_string(static_cast<int>(f.value)) +
                   " in its lairs, which the character factory does not make (kinds " +
                   std::to_string(kFirstMonsterKind) + " to " + std::to_string(kLastMonsterKind) + ")";
    std::map<std::string, std::string> arrayOf;
    for (const FieldValue& f : skin.fields)
    {
        if (f.name != "sideSprites" && f.name != "topSprites" && f.name != "bottomSprites" && f.name != "gateSprites")
            continue;
        for (const std::string& sprite : f.refs)
        {
            auto [at, fresh] = arrayOf.emplace(sprite, f.name);
            if (!fresh)
                return "the town skin of " + where + " has sprite \"" + sprite + "\" in " + at->second +
                       (at->second == f.name ? " twice" : " and in " + f.name) +
                       ": a border record names each sprite by one array and place";
        }
    }
    return std::string();
}

// The main world's maps as the layout reads them: at most three without a
// role, at least two that can take the special tiles, no more than the
// world has cells.
std::string CheckMainWorld(const ContentScene& scene)
{
    for (size_t w = 0; w < scene.objects.size(); ++w)
    {
        const ContentObject& world = scene.objects[w];
        const bool layout = std::any_of(world.behaviours.begin(), world.behaviours.end(),
                                        [](const ContentBehaviour& b) { return b.className == "WorldLayout"; });
        if (!layout)
            continue;
        int maps = 0, unnamed = 0, others = 0;
        for (const ContentObject& o : scene.objects)
        {
            if (o.parent != static_cast<int>(w) || MapBehaviour(o) == nullptr)
                continue;
            ++maps;
            const bool start = o.name == names::kStartMapName, final = o.name == names::kFinalMapName;
            if (!start && !final)
                ++others;
            if (!start && !final && o.name != names::kFixedMapName)
                ++unnamed;
        }
        const std::string where = "the world \"" + world.name + "\" of scene \"" + scene.path + "\"";
        if (unnamed > kRoleLevels)
            return where + " has " + std::to_string(unnamed) + " maps without a role; their levels allow " +
                   std::to_string(kRoleLevels);
        if (others < kMinimumOthers)
            return where + " has " + std::to_string(others) + " maps besides its start and final maps; the special "
                                                                 "tiles need " + std::to_string(kMinimumOthers);
        if (maps > kWorldCells)
            return where + " has " + std::to_string(maps) + " maps for its " + std::to_string(kWorldCells) +
                   " world cells";
    }
    return std::string();
}

const ContentBehaviour* MapBehaviour(const ContentObject& o)
{
    for (const ContentBehaviour& b : o.behaviours)
        if (kRecipeCells.count(b.className) != 0)
            return &b;
    return nullptr;
}

double FieldOr(const ContentBehaviour& b, const std::string& name, double fallback)
{
    for (const FieldValue& f : b.fields)
        if (f.name == name)
            return f.value;
    return fallback;
}

std::string CheckMap(const ContentBehaviour& b, const std::string& where)
{
    const int towns = static_cast<int>(FieldOr(b, "townCount", 4));
    if (towns > 4)
        return b.className + " on " + where + " asks for " + std::to_string(towns) +
               " towns, more than the four quarters of a map";
    const int width = static_cast<int>(FieldOr(b, "width", 10));
    const int height = static_cast<int>(FieldOr(b, "height", 10));
    const int interior = std::max(0, width - 2) * std::max(0, height - 2);
    // Each town takes its cell and at most four around it (a single start
    // likewise); the pair two.
    const int starts = b.className == kSingleStartLayout ? kSingleStartCells : std::max(0, towns) * 5;
    const int base = starts + (FieldOr(b, "hasTilePair", 1) != 0 ? 2 : 0);
    const int asked = base + kRecipeCells.at(b.className);
    if (asked > interior)
        return b.className + " on " + where + " may ask for " + std::to_string(asked) + " cells of the " +
               std::to_string(interior) + " its " + std::to_string(width) + " x " + std::to_string(height) +
               " map has free";
    return std::string();
}
} // namespace

namespace
{
// The gold loot's prototype, which the towns pay.
const std::string kTownRewardPath = std::string(names::kItemsFolder) + "/Loot/" + names::kLootKindNames[4];
} // namespace

const std::vector<std::string>& TownTypeNames()
{
    static const std::vector<std::string> names = {"Special", "Renowned", "R1",  "R2",  "R3",  "R4",
                                                   "R5",      "R6",       "R7",  "R8",  "R9",  "R10",
                                                   "R11",     "R12",      "R13", "R14", "R15", "R16",
                                                   "P0",      "P1",       "P2",  "P3",  "P4"};
    return names;
}

std::vector<std::string> AddWorldContent(GameContent& content, uint32_t& random)
{
    std::vector<std::string> terms;
    const std::vector<int> kinds = WorldTileKinds();
    std::vector<std::pair<std::string, std::string>> tileSprites;
    for (int kind : kinds)
        tileSprites.emplace_back(kWorldTileSpritePrefix + std::to_string(kind), "");
    std::vector<std::pair<std::string, std::string>> townSprites;
    for (const std::string& name : TownTypeNames())
        for (const char* use : {"sprite", "icon", "holiday_sprite", "holiday_icon"})
            townSprites.emplace_back("town_" + name + "_" + use, "");
    AddSprites(content, random, "worldtiles", tileSprites);
    AddSprites(content, random, "towns", townSprites);

    for (int kind : kinds)
    {
        ContentObject o{"Tile Kind " + std::to_string(kind)};
        o.sprite = kWorldTileSpritePrefix + std::to_string(kind);
        o.behaviours.push_back(WorldTileBehaviour(kind));
        AddPlaceTileParts(kind, o);
        if (const int group = GroupOf(kind); group >= 0)
            o.behaviours.push_back({"TileInfluence",
                                    {Int("weight", 1000), Int("rank", 1), Int("group", group),
                                     Int("variant", 0)}});
        AddBuildParts(kind, o);
        // The town's reward countdown, whose item and length its type gives.
        if (kind == 52 || kind == 13)
            o.behaviours.push_back({"YearCountdown", {Int("years", 0), Reference("item", "Item", {}, false)}});
        const std::string path = names::kTileKindPrefabPrefix + std::to_string(kind);
        content.prefabs.push_back({path, {o}});
        content.lookups.push_back({Lookup::kResource, "", path});
        terms.push_back("Tiles/Kind" + std::to_string(kind));
        terms.push_back("Tiles/Kind" + std::to_string(kind) + "Text");
    }

    for (size_t t = 0; t < TownTypeNames().size(); ++t)
    {
        const std::string& name = TownTypeNames()[t];
        const bool plain = name[0] == 'P';
        ContentAsset type{name, "TownTypes/" + name, {"TownType", {}}};
        std::vector<FieldValue>& f = type.behaviour.fields;
        f.push_back(Text("nameTerm", "TownType/" + name));
        f.push_back(Reference("sprite", "Sprite", {"town_" + name + "_sprite"}, false));
        f.push_back(Reference("icon", "Sprite", {"town_" + name + "_icon"}, false));
        // Every town pays gold now and then, a town of a kind more and more
        // often than a plain one.
        f.push_back(Reference("rewardItems", "Item", {kTownRewardPath}, true));
        f.push_back(Int("rewardAmount", plain ? 300 : 500));
        f.push_back(Int("countdownYears", plain ? 15 : 10));
        // Three pieces its people carry, a different three per type.
        std::vector<std::string> goods;
        for (size_t i = 0; i < 3; ++i)
        {
            const size_t id = 1 + (t * 3 + i) % 30;
            goods.push_back(std::string(names::kItemsFolder) + "/Equipment/Piece" + (id < 10 ? "0" : "") +
                            std::to_string(id));
        }
        f.push_back(Reference("goods", "Equipment", goods, true));
        FieldValue shown{"int[]", "shownTileKinds"};
        for (size_t i = 0; i < 4; ++i)
            shown.parts.push_back(kCountedKinds[(t + i) % std::size(kCountedKinds)]);
        f.push_back(shown);
        f.push_back(Text("descriptionTerm", "TownType/" + name + "Text"));
        f.push_back(Text("note", ""));
        f.push_back(Bool("listed", true));
        f.push_back(Int("spare1", 0));
        f.push_back(Int("spare2", 0));
        f.push_back(Reference("holidaySprite", "Sprite", {"town_" + name + "_holiday_sprite"}, false));
        f.push_back(Reference("holidayIcon", "Sprite", {"town_" + name + "_holiday_icon"}, false));
        content.assets.push_back(type);
        content.lookups.push_back({Lookup::kResource, "", type.resourcePath});
        terms.push_back("TownType/" + name);
        terms.push_back("TownType/" + name + "Text");
    }

    for (const char* mapClass : {"OuterMap", "RivalHuntMap", "WorldMapB"})
    {
        ContentObject map{std::string(mapClass)};
        // The look the main world gives maps of the class.
        int skin = 0;
        for (const MainWorldMap& m : kMainWorldMaps)
            if (std::string(m.mapClass) == mapClass)
                skin = m.skin;
        map.behaviours.push_back(MapTypeBehaviour(mapClass, skin));
        content.prefabs.push_back({std::string("Maps/") + mapClass, {map}});
    }
    return terms;
}

void AddMainWorld(ContentScene& game)
{
    const int world = static_cast<int>(game.objects.size());
    ContentObject worldObject{names::kMainWorld};
    worldObject.behaviours.push_back({"WorldLayout", {}});
    game.objects.push_back(worldObject);
    // The cloud over the world, whose particles fade out above cleared ground.
    ContentObject cloud = Child(names::kWorldParticles, world, {0, 0, -2});
    cloud.particleSystem = true;
    cloud.behaviours.push_back({"FogParticleFader", {{"byte", "fadeOutStep", 18}}});
    game.objects.push_back(cloud);
    // Where the maps stand until the layout places them: on the world grid
    // in child order.
    for (int m = 0; m < static_cast<int>(std::size(kMainWorldMaps)); ++m)
        AddMapObjects(game.objects, kMainWorldMaps[m].name, kMainWorldMaps[m].mapClass, kMainWorldMaps[m].skin, world,
                      {static_cast<float>(m % 3) * names::kMapSpacing, static_cast<float>(m / 3) * names::kMapSpacing,
                       0});
}

void AddWorldMapContent(GameContent& content, uint32_t& random)
{
    std::vector<std::pair<std::string, std::string>> skinSprites;
    for (int skin = 0; skin < static_cast<int>(std::size(kLayoutClasses)); ++skin)
        for (const auto& [use, count] : kSkinUses)
            for (const std::string& name : SkinSprites(skin, use, count))
                skinSprites.emplace_back(name, "");
    AddSprites(content, random, "skins", skinSprites);
    std::vector<std::pair<std::string, std::string>> fogSprites = {{names::kFogCoverSprite, ""}};
    for (const char* edge : names::kFogEdgeSprites)
        fogSprites.emplace_back(edge, "");
    fogSprites.emplace_back(names::kGateEffectSprite, "");
    AddSprites(content, random, "fog", fogSprites);

    content.prefabs.push_back({names::kFogCellPrefabPath, FogCellObjects()});
    ContentObject gateEffect = Child(names::kGateEffectObject, -1, {0, 0, 0});
    gateEffect.sprite = names::kGateEffectSprite;
    content.prefabs.push_back({names::kGateEffectPath, {gateEffect}});
    for (const char* path : {names::kFogCellPrefabPath, names::kGateEffectPath})
        content.lookups.push_back({Lookup::kResource, "", path});
    for (const char* child : {names::kFogCover, names::kFogEdges})
        content.lookups.push_back({Lookup::kPrefabObject, names::kFogCellPrefabPath, child});
    for (int skin = 0; skin < static_cast<int>(std::size(kLayoutClasses)); ++skin)
        content.prefabs.push_back({RivalPrefabPath(skin), RivalObjects(skin)});
    // The three layouts as prefabs, each map as the main world holds it.
    for (int layout = 0; layout < static_cast<int>(std::size(kLayoutClasses)); ++layout)
    {
        std::vector<ContentObject> objects;
        AddMapObjects(objects, kLayoutClasses[layout], kLayoutClasses[layout], layout, -1, {0, 0, 0});
        content.prefabs.push_back({std::string("Maps/") + kLayoutClasses[layout], objects});
    }
}

void AddSkinWaterSprites(GameContent& content, uint32_t& random)
{
    std::vector<std::pair<std::string, std::string>> water;
    for (int skin = 0; skin < static_cast<int>(std::size(kLayoutClasses)); ++skin)
        for (const auto& [use, count] : kSkinWaterUses)
            for (const std::string& name : SkinSprites(skin, use, count))
                water.emplace_back(name, "");
    AddSprites(content, random, "skins", water);
}

std::string CheckWorldContent(const GameContent& content)
{
    for (const ContentScene& scene : content.scenes)
    {
        for (const ContentObject& o : scene.objects)
        {
            const std::string where = "object \"" + o.name + "\" of scene \"" + scene.path + "\"";
            if (const ContentBehaviour* map = MapBehaviour(o))
                if (std::string error = CheckMap(*map, where); !error.empty())
                    return error;
            for (const ContentBehaviour& b : o.behaviours)
                if (b.className == "TownSkin")
                    if (std::string error = CheckTownSkin(b, where); !error.empty())
                        return error;
        }
        if (std::string error = CheckMainWorld(scene); !error.empty())
            return error;
    }
    std::set<std::string> prefabs;
    for (const ContentPrefab& prefab : content.prefabs)
    {
        prefabs.insert(prefab.resourcePath);
        for (const ContentObject& o : prefab.objects)
        {
            const std::string where = "prefab \"" + prefab.resourcePath + "\"";
            if (const ContentBehaviour* map = MapBehaviour(o))
                if (std::string error = CheckMap(*map, where); !error.empty())
                    return error;
            for (const ContentBehaviour& b : o.behaviours)
                if (b.className == "TownSkin")
                    if (std::string error = CheckTownSkin(b, where); !error.empty())
                        return error;
        }
    }
    std::set<int> needed(std::begin(kPlacedKinds), std::end(kPlacedKinds));
    needed.insert(std::begin(kCountedKinds), std::end(kCountedKinds));
    for (int kind : needed)
        if (prefabs.count(names::kTileKindPrefabPrefix + std::to_string(kind)) == 0)
            return "the map generation places or counts tile kind " + std::to_string(kind) +
                   ", which has no tile prefab";
    std::set<std::string> types;
    for (const ContentAsset& a : content.assets)
        if (a.behaviour.className == "TownType")
            types.insert(a.resourcePath);
    for (const std::string& name : TownTypeNames())
        if (types.count("TownTypes/" + name) == 0)
            return "the towns load the town type \"" + name + "\", which the content does not hold";
    return std::string();
}
} // namespace gamedata
