#include "Game/Core/MainGameController.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/GameLog.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using game_test::g_Engine;
using KavelEngine::Vector3;
using kvgame::FogCell;
using kvgame::FogOfWar;
using kvgame::GateTile;
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::WorldLayout;
using kvgame::WorldMap;

namespace
{
// Each tile a load places gets a transform of its own at its cell, as the
// engine's tiles have, so that characters moved onto it stand there.
std::deque<game_test::FakeTransform> g_PlacedTransforms;

struct PlacedTileListener : srt::Object
{
    KV_CLASS(PlacedTileListener);
    static void OnPlaced(MapTile* tile)
    {
        g_PlacedTransforms.push_back({});
        g_PlacedTransforms.back().position = tile->worldMap->GridToWorld(tile->GetGridPosition());
        g_Engine.transforms[tile] = game_test::NewTransform(g_PlacedTransforms.back());
    }
};
// A tile whose renderer is its own, there before its record is read.
struct SkinnedTile : MapTile
{
    KV_CLASS(SkinnedTile);
    void Load_impl(srt::BinaryReader* reader, int32_t version)
    {
        spriteRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        MapTile::Load_impl(reader, version);
    }
};
} // namespace

void SkinnedTile::RegisterClass(srt::ClassBuilder<SkinnedTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&SkinnedTile::Load_impl>("Load");
}

void PlacedTileListener::RegisterClass(srt::ClassBuilder<PlacedTileListener>& c)
{
    c.method<&PlacedTileListener::OnPlaced>("OnPlaced");
}

namespace
{
const srt::ImageRegistration kWorldMapSaveTestImage[] = {
    [](srt::ImageBuilder& image) {
        image.add<PlacedTileListener>("GameTest", "PlacedTileListener");
        image.add<SkinnedTile>("GameTest", "SkinnedTile");
    },
};
const bool g_WorldMapSaveTestImage = (srt::DeclareImage("WorldMapSaveTests.dll", kWorldMapSaveTestImage, 1), true);

using Bytes = std::vector<uint8_t>;

Bytes FloatBytes(float value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    return Bytes(raw, raw + 4);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Maps whose tiles come from prefabs of the kinds 0 (plain), 3 (plain) and
// 7 (a gate), as a load creates them.
class WorldMapSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_WorldMapSaveTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(5);
        ASSERT_NE(m_Controller, nullptr);
        kvgame::TilePrefabCache::Clear();
        kvgame::GameLog::Clear();
        Prefab<MapTile>(0);
        Prefab<MapTile>(3);
        Prefab<game_test::TestGate>(7);
        m_World.Build(1, 1);
    }
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::TilePrefabCache::Clear();
    }

    template <class T> void Prefab(int32_t kind)
    {
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        auto* tile = game_test::NewAlive<T>();
        tile->kind = kind;
        g_Engine.componentOf[prefab] = tile;
        g_Engine.resources["Tiles/Kind" + std::to_string(kind)] = prefab;
    }
    // A map of width x height at `at`; `kinds` (rows from y = 0, columns
    // from x = 0) places a prefab's tile in each cell, empty leaves them none.
    WorldMap* NewMap(int32_t width, int32_t height, Vector3 at, const std::vector<int32_t>& kinds = {})
    {
        auto* map = game_test::NewGameObject<WorldMap>();
        map->width = width;
        map->height = height;
        map->tiles = srt::Array<MapTile*>::New(static_cast<intptr_t>(width) * height);
        m_World.Place(map, at);
        for (int32_t y = 0; y < height && !kinds.empty(); ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                MapTile* tile = map->CreateTileAt(kinds[static_cast<size_t>(y * width + x)], x, y, false);
                m_World.Place(tile, map->GridToWorld(x, y));
            }
        return map;
    }
    // Two plain tiles as the first map of the controller's world, whose
    // lookup finds tiles by position.
    WorldMap* NewMapOfTheWorld()
    {
        auto* layout = game_test::NewGameObject<WorldLayout>();
        layout->Awake_impl();
        m_World.Place(layout, Vector3{});
        m_Controller->currentWorld = layout;
        WorldMap* map = NewMap(2, 1, Vector3{}, {3, 3});
        (*layout->world)[0] = map;
        return map;
    }
    static Bytes Layout(WorldMap* map)
    {
        return game_test::Written([&](srt::BinaryWriter* w) { map->SaveLayout(w); });
    }
    static Bytes Contents(WorldMap* map)
    {
        return game_test::Written([&](srt::BinaryWriter* w) { map->SaveContents(w); });
    }
    static void LoadLayout(WorldMap* map, const Bytes& bytes)
    {
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { map->LoadLayout(r, 7); });
    }
    static bool Shown(MapTile* tile)
    {
        const auto found = g_Engine.active.find(tile);
        return found == g_Engine.active.end() || found->second;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};
} // namespace

// The placement, the two per-map numbers, each cell's shown flag, kind and
// tile record (a plain tile: no occupants, no items), then the started flag.
TEST_F(WorldMapSaveTest, TheLayoutRecordByteForByte)
{
    WorldMap* map = NewMap(2, 1, Vector3{11.0f, -22.0f, 0.0f}, {3, 0});
    map->level = 258;
    map->generationValue = 4;
    g_Engine.active[map->GetTile(1, 0)] = false;
    map->started = true;
    EXPECT_EQ(Layout(map),
              Join({FloatBytes(11.0f), FloatBytes(-22.0f), {2, 4}, {1, 3, 0, 0}, {0, 0, 0, 0}, {1}}));
}

// Hidden tiles come back inactive under closed fog; shown ones clear their
// fog cell. The load logs the map and every cell.
TEST_F(WorldMapSaveTest, HiddenTilesStayHiddenAndShownTilesClearTheirFog)
{
    WorldMap* source = NewMap(2, 2, Vector3{}, {0, 3, 3, 0});
    for (int32_t x = 0; x < 2; ++x)
        for (int32_t y = 0; y < 2; ++y)
            g_Engine.active[source->GetTile(x, y)] = x == 1 && y == 0;
    const Bytes bytes = Layout(source);

    WorldMap* loaded = NewMap(2, 2, Vector3{});
    game_test::GiveClosedFog(loaded);
    LoadLayout(loaded, bytes);
    for (int32_t x = 0; x < 2; ++x)
        for (int32_t y = 0; y < 2; ++y)
        {
            const bool shown = x == 1 && y == 0;
            MapTile* tile = loaded->GetTile(x, y);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->kind, source->GetTile(x, y)->kind);
            EXPECT_EQ(Shown(tile), shown) << x << "," << y;
            EXPECT_EQ(loaded->fog->IsRevealed(GridCoord{x, y}), shown) << x << "," << y;
        }
    EXPECT_TRUE(loaded->isLoaded);
    EXPECT_EQ(kvgame::SaveSlots::GetLogCount(), 5);
    EXPECT_EQ(Layout(loaded), bytes);
}

// A loaded map lists its locations again, towns and the home among them,
// in cell order; plain tiles stay out.
TEST_F(WorldMapSaveTest, ALoadedMapListsItsLocationsTownsIncluded)
{
    Prefab<kvgame::LocationTile>(20);
    Prefab<kvgame::TownTile>(52);
    Prefab<kvgame::HomeTile>(13);
    WorldMap* source = NewMap(2, 2, Vector3{}, {20, 0, 52, 13});
    const Bytes bytes = Layout(source);

    WorldMap* loaded = NewMap(2, 2, Vector3{});
    LoadLayout(loaded, bytes);
    std::vector<MapTile*> listed;
    for (int32_t i = 0; loaded->GetLocationTiles() != nullptr && i < loaded->GetLocationTiles()->get_Count(); ++i)
        listed.push_back(loaded->GetLocationTiles()->get_Item(i));
    EXPECT_EQ(listed, (std::vector<MapTile*>{loaded->GetTile(0, 0), loaded->GetTile(0, 1), loaded->GetTile(1, 1)}));
}

// Looks are not saved: a loaded map's plain cells take their skin's ground
// sprites again, one draw each, and other kinds keep their own.
TEST_F(WorldMapSaveTest, ALoadedMapsPlainCellsTakeTheirSkinsGroundAgain)
{
    kvgame::TilePrefabCache::Clear();
    Prefab<SkinnedTile>(0);
    Prefab<SkinnedTile>(3);
    WorldMap* source = NewMap(3, 1, Vector3{}, {0, 3, 0});
    WorldMap* loaded = NewMap(3, 1, Vector3{});
    auto* skin = game_test::NewAlive<kvgame::TownSkin>();
    skin->terrainSprites = srt::Array<KavelEngine::Sprite*>::New(2);
    for (int32_t i = 0; i < 2; ++i)
        (*skin->terrainSprites)[i] = game_test::NewNamedSprite("ground" + std::to_string(i));
    loaded->townSkin = skin;
    g_Engine.ranges.clear();
    g_Engine.draws = {1, 0};
    LoadLayout(loaded, Layout(source));
    EXPECT_TRUE(g_Engine.draws.empty());
    EXPECT_EQ(g_Engine.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, 2}}));
    const auto sprite = [&](int32_t x)
    { return g_Engine.rendererSprites[kvapi::ToBinding(loaded->GetTile(x, 0)->GetSpriteRenderer())]; };
    EXPECT_EQ(sprite(0), (*skin->terrainSprites)[1]);
    EXPECT_EQ(sprite(1), nullptr);
    EXPECT_EQ(sprite(2), (*skin->terrainSprites)[0]);
}

// Every kind-0 cell is free after a load, the outer ring included, in cell
// order; the started flag returns without the event.
TEST_F(WorldMapSaveTest, FreeCellsHoldEveryEmptyCellAndStartedRaisesNothing)
{
    WorldMap* source = NewMap(3, 3, Vector3{}, {0, 3, 3, 3, 0, 0, 3, 3, 3});
    source->started = true;
    WorldMap* loaded = NewMap(3, 3, Vector3{});
    loaded->AddStartedHandler(static_cast<kvgame::MapStartedHandler*>(
        game_test::NewListener(srt::ClassOf<kvgame::MapStartedHandler>(), "OnMapStarted")));
    loaded->freeCells = kvapi::NewObject<srt::List<GridCoord>>();
    loaded->freeCells->ctor();
    loaded->freeCells->Add(GridCoord{2, 2});
    LoadLayout(loaded, Layout(source));
    ASSERT_EQ(loaded->freeCells->get_Count(), 3);
    const GridCoord expected[] = {{0, 0}, {1, 1}, {2, 1}};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(GridCoord::op_Equality(loaded->freeCells->get_Item(i), expected[i])) << i;
    EXPECT_TRUE(loaded->IsStarted());
    EXPECT_TRUE(g_Engine.startedMaps.empty());
}

// A cell without a tile saves as a fresh empty tile and reads back as one;
// a kind that makes no tile at all ends the load with an error.
TEST_F(WorldMapSaveTest, ACellWithoutATileReadsBackAsAnEmptyCell)
{
    WorldMap* source = NewMap(2, 1, Vector3{}, {3, 3});
    (*source->tiles)[1] = nullptr;
    const Bytes bytes = Layout(source);
    WorldMap* loaded = NewMap(2, 1, Vector3{});
    LoadLayout(loaded, bytes);
    ASSERT_NE(loaded->GetTile(1, 0), nullptr);
    EXPECT_EQ(loaded->GetTile(1, 0)->kind, 0);
    EXPECT_FALSE(Shown(loaded->GetTile(1, 0)));
    EXPECT_EQ(Layout(loaded), bytes);
    const Bytes contents = Contents(source);
    EXPECT_EQ(Contents(loaded), contents);

    g_Engine.resources.clear();
    kvgame::TilePrefabCache::Clear();
    EXPECT_THROW(LoadLayout(NewMap(2, 1, Vector3{}), bytes), srt::ScriptException);
}

// Without quests or a player the contents are each tile's link record
// (no quest) and two zero bytes.
TEST_F(WorldMapSaveTest, AMapWithoutQuestsWritesTheCountZeroAndNothingAfter)
{
    WorldMap* map = NewMap(1, 1, Vector3{}, {3});
    map->quests = kvapi::NewObject<srt::List<kvgame::Quest*>>();
    map->quests->ctor();
    EXPECT_EQ(Contents(map), (Bytes{0, 0, 0}));
}

// The player's place is read even when its position lies on no tile; on a
// tile the place picks the occupant.
TEST_F(WorldMapSaveTest, ThePlayersPlaceIsAlwaysRead)
{
    WorldMap* map = NewMapOfTheWorld();
    kvgame::Character* player = game_test::NewCharacter<kvgame::Character>(m_World, map->GetTile(1, 0));
    map->player = player;
    const Bytes saved = Contents(map);
    ASSERT_GE(saved.size(), 11u);
    EXPECT_EQ(saved[saved.size() - 11], 1);
    EXPECT_EQ(saved[saved.size() - 2], 0);
    for (const bool onTile : {false, true})
    {
        Bytes bytes = saved;
        if (!onTile)
        {
            const Bytes far = FloatBytes(500.0f);
            std::copy(far.begin(), far.end(), bytes.end() - 10);
        }
        bytes.push_back(0x5A);
        map->player = nullptr;
        uint8_t after = 0;
        game_test::ReadFrom(bytes,
                            [&](srt::BinaryReader* r)
                            {
                                map->LoadContents(r, 7);
                                after = r->ReadByte();
                            });
        EXPECT_EQ(after, 0x5A) << onTile;
        EXPECT_EQ(map->player, onTile ? player : nullptr) << onTile;
    }
}

// A map's player that died stays in the world, off its tile, until the
// year's end; the map then saves no player, as a load could never find it
// again, and the loaded map saves back the same bytes.
TEST_F(WorldMapSaveTest, APlayerOffItsTileIsSavedAsNoneAndSavesBackTheSame)
{
    WorldMap* map = NewMapOfTheWorld();
    kvgame::Character* player = game_test::NewCharacter<kvgame::Character>(m_World, map->GetTile(1, 0));
    map->player = player;
    map->OnCharacterDied(player);
    ASSERT_EQ(map->player, player);
    const Bytes saved = Contents(map);
    EXPECT_EQ(saved, (Bytes{0, 0, 0, 0}));
    map->player = nullptr;
    game_test::ReadFrom(saved, [&](srt::BinaryReader* r) { map->LoadContents(r, 7); });
    EXPECT_EQ(Contents(map), saved);
}

// Neighbours' gates point at each other again; an edge without a neighbour
// links nothing.
TEST_F(WorldMapSaveTest, GatesRelinkWithTheirNeighboursFacingGate)
{
    WorldMap* left = NewMap(3, 3, Vector3{}, {3, 3, 3, 3, 3, 7, 3, 7, 3});
    WorldMap* right = NewMap(3, 3, Vector3{11.0f, 0.0f, 0.0f}, {3, 3, 3, 7, 3, 3, 3, 3, 3});
    WorldMap* below = NewMap(3, 3, Vector3{0.0f, -11.0f, 0.0f}, {3, 3, 3, 3, 3, 3, 3, 7, 3});
    // `left`'s upper gate at (1, 2) faces nothing; its right gate (2, 1) faces right's (0, 1).
    left->neighbours = srt::Array<WorldMap*>::New(4);
    (*left->neighbours)[2] = right;
    (*left->neighbours)[3] = below;
    right->neighbours = srt::Array<WorldMap*>::New(4);
    auto gate = [](WorldMap* map, int32_t x, int32_t y) { return static_cast<GateTile*>(map->GetTile(x, y)); };
    // A gate on the lower edge of `left` is needed for direction 4.
    MapTile* lowerGate = left->CreateTileAt(7, 1, 0, false);
    ASSERT_NE(lowerGate, nullptr);

    left->RelinkGates(3);
    left->RelinkGates(4);
    right->RelinkGates(3);
    right->RelinkGates(2);
    EXPECT_EQ(gate(left, 2, 1)->GetPartner(), gate(right, 0, 1));
    EXPECT_EQ(gate(right, 0, 1)->GetPartner(), gate(left, 2, 1));
    EXPECT_EQ(gate(left, 1, 0)->GetPartner(), gate(below, 1, 2));
    EXPECT_EQ(gate(below, 1, 2)->GetPartner(), gate(left, 1, 0));
    EXPECT_EQ(gate(left, 1, 2)->GetPartner(), nullptr);
}

// A whole game through the slot file: two maps with hidden and shown tiles,
// gates and the player on a tile. Loaded into fresh maps and saved again,
// the file is the same, byte for byte.
TEST_F(WorldMapSaveTest, ASavedWorldLoadsAndSavesToTheSameFile)
{
    m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
    m_Controller->questManager->Awake();
    m_Controller->hintManager = game_test::NewGameObject<kvgame::HintManager>();
    m_Controller->hintManager->Awake();
    m_Controller->generation = 3;
    auto newWorld = [&](bool withTiles)
    {
        // A fresh scene's quest manager.
        m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
        m_Controller->questManager->Awake();
        auto* layout = game_test::NewGameObject<WorldLayout>();
        layout->Awake_impl();
        m_World.Place(layout, Vector3{});
        const std::vector<int32_t> first = {3, 0, 3, 3, 3, 7, 0, 3, 3};
        const std::vector<int32_t> second = {3, 3, 3, 7, 0, 3, 3, 3, 0};
        WorldMap* a = NewMap(3, 3, Vector3{}, withTiles ? first : std::vector<int32_t>{});
        WorldMap* b = NewMap(3, 3, Vector3{11.0f, 0.0f, 0.0f}, withTiles ? second : std::vector<int32_t>{});
        for (WorldMap* map : {a, b})
            map->onTilePlaced = static_cast<kvgame::TilePlacedCallback*>(srt::DelegateNew(
                srt::ClassOf<kvgame::TilePlacedCallback>(), nullptr,
                srt::ClassGetMethodByName(srt::ClassOf<PlacedTileListener>(), "OnPlaced", 1)));
        a->level = 1;
        b->level = 2;
        layout->maps = srt::Array<WorldMap*>::New(2);
        (*layout->maps)[0] = a;
        (*layout->maps)[1] = b;
        (*layout->world)[0] = a;
        (*layout->world)[3] = b;
        return layout;
    };
    WorldLayout* saved = newWorld(true);
    WorldMap* home = (*saved->maps)[0];
    g_Engine.active[home->GetTile(0, 0)] = false;
    g_Engine.active[(*saved->maps)[1]->GetTile(2, 2)] = false;
    home->started = true;
    auto* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, home->GetTile(1, 1), 25);
    player->characterType = 10;
    g_Engine.names[player] = "Ada";
    m_Controller->player = player;
    home->player = player;
    m_Controller->currentWorld = saved;
    ASSERT_TRUE(kvgame::SaveSlots::saveSlot(m_Controller, 90));
    const std::filesystem::path first = srt::StringToUTF8(kvgame::SaveSlots::slotPath(90));
    std::ifstream one(first, std::ios::binary);
    const Bytes firstBytes(std::istreambuf_iterator<char>(one), {});

    WorldLayout* loaded = newWorld(false);
    m_Controller->currentWorld = loaded;
    home->player = nullptr;
    ASSERT_TRUE(kvgame::SaveSlots::loadSlot(m_Controller, 90));
    WorldMap* back = (*loaded->maps)[0];
    EXPECT_EQ(back->player, player);
    EXPECT_TRUE(back->IsStarted());
    ASSERT_NE(back->neighbours, nullptr);
    EXPECT_EQ((*back->neighbours)[2], (*loaded->maps)[1]);
    ASSERT_TRUE(kvgame::SaveSlots::saveSlot(m_Controller, 91));
    const std::filesystem::path second = srt::StringToUTF8(kvgame::SaveSlots::slotPath(91));
    std::ifstream two(second, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(two), {}), firstBytes);
    if (::testing::Test::HasFailure())
        std::printf("kept %s and %s\n", first.c_str(), second.c_str());
    else
    {
        std::filesystem::remove(first);
        std::filesystem::remove(second);
    }
}

// Older files, written here from the format's tables: from version 3 to 6
// every tile record carries its name, below version 6 the world has three
// quest bytes and gets a fresh fourth quest, below version 4 the opening
// record no equipment. Each reads to its end; the wrong number of quest
// bytes for the version fails. The quest list holds a plain quest (kind 18)
// and a map-counting one (kind 17): the second and third world quests keep
// only the map-counting kind.
TEST_F(WorldMapSaveTest, OlderVersionsReadTheirOwnLayouts)
{
    m_Controller->hintManager = game_test::NewGameObject<kvgame::HintManager>();
    m_Controller->hintManager->Awake();
    game_test::InstallQuestAssets();
    auto* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 20);
    m_Controller->player = player;
    const auto file = [](int32_t version, int32_t questBytes)
    {
        Bytes bytes = {static_cast<uint8_t>(version), 0, 3, 'O', 'l', 'd', 20, 0, 0, 0, 0, 0, 2, 0};
        if (version >= 4)
            bytes.insert(bytes.end(), {4, 0, 0, 0, 0});
        bytes.insert(bytes.end(), {8, 0});           // the year
        bytes.insert(bytes.end(), size_t{14}, uint8_t{0}); // the five counters
        bytes.insert(bytes.end(), {8, 0, 2}); // the controller's year and generation
        const Bytes place = Join({FloatBytes(0.0f), FloatBytes(0.0f)});
        bytes.insert(bytes.end(), place.begin(), place.end());
        bytes.insert(bytes.end(), {1, 0, 1, 3, 0, 0}); // level, value, shown, kind 3, no occupants or items
        if (version >= 3 && version < 7)
            bytes.insert(bytes.end(), {4, 'W', 'e', 'l', 'l'});
        bytes.push_back(1);                       // started
        // Two quests without a map: kind, started, completed, updated, number,
        // the kind's own fields (kind 17: no visited maps), the map index.
        bytes.insert(bytes.end(), {2, 18, 1, 0, 0, 1, 0xFF, 17, 1, 0, 0, 2, 0, 0xFF});
        bytes.insert(bytes.end(), {0, 0});    // an empty hint record (count, position)
        bytes.insert(bytes.end(), {0, 0, 0}); // the tile's links (no quest), no player, no quests
        const Bytes worldQuests = {0, 1, 0, 1};
        bytes.insert(bytes.end(), worldQuests.begin(), worldQuests.begin() + questBytes);
        bytes.push_back(0); // no special tile
        return bytes;
    };
    const struct
    {
        int32_t version, questBytes;
        bool loads;
    } cases[] = {{3, 3, true}, {5, 3, true}, {6, 4, true}, {7, 4, true}, {6, 3, false}, {5, 4, false}};
    const std::filesystem::path path = srt::StringToUTF8(kvgame::SaveSlots::slotPath(92));
    for (const auto& c : cases)
    {
        // A fresh scene's quest manager.
        m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
        m_Controller->questManager->Awake();
        auto* layout = game_test::NewGameObject<WorldLayout>();
        layout->Awake_impl();
        m_World.Place(layout, Vector3{});
        WorldMap* map = NewMap(1, 1, Vector3{});
        layout->maps = srt::Array<WorldMap*>::New(1);
        (*layout->maps)[0] = map;
        m_Controller->currentWorld = layout;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            const Bytes bytes = file(c.version, c.questBytes);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(kvgame::SaveSlots::loadSlot(m_Controller, 92), c.loads) << c.version << "/" << c.questBytes;
        if (!c.loads)
            continue;
        MapTile* tile = map->GetTile(0, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->kind, 3);
        EXPECT_EQ(g_Engine.names[tile], c.version < 7 ? "Well" : "") << c.version;
        EXPECT_TRUE(map->IsStarted());
        EXPECT_EQ(m_Controller->year, 8);
        kvgame::QuestManager* quests = m_Controller->questManager;
        EXPECT_EQ(layout->GetQuest1(), quests->GetQuest(0));
        EXPECT_EQ(layout->GetQuest2(), quests->GetQuest(1));
        EXPECT_EQ(layout->GetQuest3(), nullptr); // of the plain kind
        if (c.version > 5)
            EXPECT_EQ(layout->GetQuest4(), quests->GetQuest(1)) << c.version;
        else
        {
            kvgame::Quest* fourth = layout->GetQuest4();
            ASSERT_NE(fourth, nullptr) << c.version;
            EXPECT_EQ(fourth->questType, WorldLayout::kFourthQuestType);
            EXPECT_TRUE(fourth->started);
            EXPECT_FALSE(fourth->updated);
            EXPECT_EQ(quests->GetQuestIndex(fourth), 2);
        }
    }
    std::filesystem::remove(path);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind("load-error-", 0) == 0)
            std::filesystem::remove(entry.path());
}
