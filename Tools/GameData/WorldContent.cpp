// The generated world's content: the tile prefabs of every kind the map
// recipes place and every kind a town counts, the bonus tiles, the town
// types and the map types' prefabs, with the checks that refuse a world the
// generation cannot lay out.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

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
    {"WorldMap", 0},
};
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
                                  : kind == 59 ? "PortalTile"
                                  : kind == 9  ? "WeddingBonusTile"
                                  : kind == 10 ? "HeirBonusTile"
                                               : "MapTile";
    ContentBehaviour b = TileBehaviour(className, kind, "Kind" + std::to_string(kind));
    if (kind == 52)
    {
        b.fields[1] = Bool("isEnterable", true);
        b.fields.push_back(Reference("markerPrefab", "GameObject", {}, false));
    }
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
    // Each town takes its cell and at most four around it; the pair two.
    const int base = std::max(0, towns) * 5 + (FieldOr(b, "hasTilePair", 1) != 0 ? 2 : 0);
    const int asked = base + kRecipeCells.at(b.className);
    if (asked > interior)
        return b.className + " on " + where + " may ask for " + std::to_string(asked) + " cells of the " +
               std::to_string(interior) + " its " + std::to_string(width) + " x " + std::to_string(height) +
               " map has free";
    return std::string();
}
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
        f.push_back(Reference("rewardItems", "Item", {}, true));
        f.push_back(Int("rewardAmount", plain ? 0 : 100));
        f.push_back(Int("countdownYears", plain ? 0 : 10));
        f.push_back(Reference("goods", "Equipment", {}, true));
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
        map.behaviours.push_back(ContentBehaviour{mapClass,
                                                  {Int("townCount", 4),
                                                   Bool("hasTilePair", true),
                                                   Int("width", names::kMapSize),
                                                   Int("height", names::kMapSize),
                                                   Int("spawnLimit", names::kMapSpawnLimit),
                                                   Reference("musicClip", "Object", {}, false)}});
        content.prefabs.push_back({std::string("Maps/") + mapClass, {map}});
    }
    return terms;
}

std::string CheckWorldContent(const GameContent& content)
{
    for (const ContentScene& scene : content.scenes)
        for (const ContentObject& o : scene.objects)
            if (const ContentBehaviour* map = MapBehaviour(o))
                if (std::string error = CheckMap(*map, "object \"" + o.name + "\" of scene \"" + scene.path + "\"");
                    !error.empty())
                    return error;
    std::set<std::string> prefabs;
    for (const ContentPrefab& prefab : content.prefabs)
    {
        prefabs.insert(prefab.resourcePath);
        for (const ContentObject& o : prefab.objects)
            if (const ContentBehaviour* map = MapBehaviour(o))
                if (std::string error = CheckMap(*map, "prefab \"" + prefab.resourcePath + "\""); !error.empty())
                    return error;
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
