/*
 * Exercises the game's generic helpers against the shared recording fakes: shuffling, tile scans,
 * the walk up the parents, argument checks, name lookup, the resource cache and the component
 * cache. A test first puts the engine's answers into g_Engine (draws, resources, names, parents),
 * then calls the helper, and compares both the result and the calls the fake recorded. The fixture
 * starts the engine before each test, which resets those records, so counts of loads, clones and
 * ranges begin at nothing. Objects come from NewAlive or NewGameObject, which hold them until the
 * next start, since the fake's tables are not seen by the collector.
 */
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tests/GameTestEngine.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Util/ResourceCache.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using game_test::g_Engine;
using kvgame::ArrayUtil;
using kvgame::MapTile;

namespace
{
class GenericHelperTest : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test touches script objects
    // without a started runtime.
    void SetUp() override { ASSERT_TRUE(game_test::StartGameTestEngine()); }

    // Runs f as a script call would and answers the class of what it raised.
    template <class F> static std::string RaisedBy(F f)
    {
        // The catch takes everything because the answer is the class of the managed exception,
        // whatever C++ type carried it. The conversion has to stay inside the handler, where the
        // current exception still exists.
        try
        {
            f();
        }
        catch (...)
        {
            srt::Object* exception = srt::CurrentExceptionToManaged();
            return exception != nullptr ? srt::ClassGetFullName(exception->klass) : "?";
        }
        return "";
    }
};

// Copies the elements out, so that a whole array can be compared in one expectation and printed
// when it differs.
std::vector<int32_t> HelperValues(srt::Array<int32_t>* array)
{
    return std::vector<int32_t>(array->data(), array->data() + array->Length());
}
srt::Array<int32_t>* HelperArray(std::vector<int32_t> values)
{
    auto* array = srt::Array<int32_t>::New(static_cast<intptr_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        array->data()[i] = values[i];
    return array;
}
} // namespace

// Draws Range(0, k + 1) for k = n - 1 down to 1, each swapping k with the draw.
TEST_F(GenericHelperTest, ShuffleDrawsFromTheEndDownAndSwapsWithTheDraw)
{
    srt::Array<int32_t>* deck = HelperArray({10, 11, 12, 13});
    // One draw for each step, taken in order. The fake gives the lower bound once the list is used
    // up, so a missing entry here would show up as a swap with index 0.
    g_Engine.draws = {1, 2, 0};
    ArrayUtil::Shuffle(deck);
    EXPECT_EQ(g_Engine.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {0, 3}, {0, 2}}));
    // k=3 <-> 1: 10 13 12 11; k=2 <-> 2: same; k=1 <-> 0: 13 10 12 11.
    EXPECT_EQ(HelperValues(deck), (std::vector<int32_t>{13, 10, 12, 11}));

    const struct
    {
        // With two elements there is a single step, k=1. A draw of 0 swaps them to 2, 1; a draw of
        // 1 swaps the last element with itself and leaves 1, 2.
        int32_t draw;
        std::vector<int32_t> after;
    } pairs[] = {{0, {2, 1}}, {1, {1, 2}}};
    for (const auto& p : pairs)
    {
        srt::Array<int32_t>* two = HelperArray({1, 2});
        g_Engine.draws = {p.draw};
        ArrayUtil::Shuffle(two);
        EXPECT_EQ(HelperValues(two), p.after) << p.draw;
    }
    // Nothing to draw for one element or none.
    g_Engine.ranges.clear();
    // The shuffles above have recorded ranges of their own, so the record was cleared first;
    // anything found in it now would come from these two calls.
    ArrayUtil::Shuffle(HelperArray({5}));
    ArrayUtil::Shuffle(HelperArray({}));
    EXPECT_TRUE(g_Engine.ranges.empty());
}

TEST_F(GenericHelperTest, TileScansByClassAreEmptyNotNullWithoutAMatch)
{
    auto* map = game_test::NewGameObject<kvgame::WorldMap>();
    // Only slot 1 gets a tile at first, so the scans also have to pass over null slots.
    map->tiles = kvapi::NewArray<MapTile*>(4);
    map->tiles->data()[1] = game_test::NewAlive<MapTile>();
    srt::List<kvgame::LocationTile*>* none = kvgame::GetTilesOfType<kvgame::LocationTile>(map);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_Count(), 0);
    EXPECT_EQ(kvgame::GetFirstTileOfType<kvgame::LocationTile>(map), nullptr);

    auto* town = game_test::NewAlive<kvgame::LocationTile>();
    // The town goes into slot 3, behind the plain tile in slot 1, so finding it first shows that
    // the scan skips a tile of another class.
    map->tiles->data()[3] = town;
    EXPECT_EQ(kvgame::GetTilesOfType<kvgame::LocationTile>(map)->get_Count(), 1);
    EXPECT_EQ(kvgame::GetFirstTileOfType<kvgame::LocationTile>(map), town);
    // A scan by the base class counts derived tiles too: the plain tile and the town make 2.
    EXPECT_EQ(kvgame::GetTilesOfType<MapTile>(map)->get_Count(), 2);
}

// Across the maps in order; a map whose first match is destroyed gives way
// to the next map's.
TEST_F(GenericHelperTest, TheFirstTileOfAClassAcrossMapsIsTheFirstLiveMatch)
{
    auto* manager = game_test::NewGameObject<kvgame::WorldMapManager>();
    EXPECT_EQ(kvgame::FindFirstTileOfType<kvgame::LocationTile>(manager), nullptr); // no maps
    manager->maps = kvapi::NewArray<kvgame::WorldMap*>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        manager->maps->data()[i] = game_test::NewGameObject<kvgame::WorldMap>();
        // Four empty slots in each map: the next search has maps to go through but no tile to
        // find, unlike the one before it, which had no maps.
        manager->maps->data()[i]->tiles = kvapi::NewArray<MapTile*>(4);
    }
    EXPECT_EQ(kvgame::FindFirstTileOfType<kvgame::LocationTile>(manager), nullptr);
    auto* gone = static_cast<kvgame::LocationTile*>(srt::ObjectNew(srt::ClassOf<kvgame::LocationTile>()));
    manager->maps->data()[0]->tiles->data()[0] = gone; // destroyed: no native object
    auto* later = game_test::NewAlive<kvgame::LocationTile>();
    // Map 0 holds only the destroyed tile and map 1 holds nothing, so the search has to go on to
    // map 2 to find this one.
    manager->maps->data()[2]->tiles->data()[3] = later;
    EXPECT_EQ(kvgame::FindFirstTileOfType<kvgame::LocationTile>(manager), later);
    auto* first = game_test::NewAlive<kvgame::LocationTile>();
    // Map 1 comes before map 2, so this tile now wins although it was made and placed last.
    manager->maps->data()[1]->tiles->data()[2] = first;
    EXPECT_EQ(kvgame::FindFirstTileOfType<kvgame::LocationTile>(manager), first);
}

// Up the parents to the first T; a root without one gives null.
TEST_F(GenericHelperTest, ComponentInParentsWalksUpToTheFirstMatch)
{
    // The native transforms are locals that outlive both wrappers' use in this test; the wrappers
    // are made on them by reference.
    game_test::FakeTransform rootNative, childNative;
    KavelEngine::Transform* root = game_test::NewTransform(rootNative);
    KavelEngine::Transform* child = game_test::NewTransform(childNative);
    g_Engine.parents[child] = root;
    // No component is listed yet, so the walk goes from the child to the root and ends there, as
    // the root has no parent. A null start gives null as well and raises nothing.
    EXPECT_EQ(kvgame::ComponentUtil::GetComponentInParents<MapTile>(child), nullptr);
    EXPECT_EQ(kvgame::ComponentUtil::GetComponentInParents<MapTile>(nullptr), nullptr);
    auto* tile = game_test::NewAlive<MapTile>();
    // The tile is put on the root alone, so an answer for the child can only come from the step
    // upwards.
    g_Engine.componentOf[root] = tile;
    EXPECT_EQ(kvgame::ComponentUtil::GetComponentInParents<MapTile>(child), tile);
}

TEST_F(GenericHelperTest, ChecksRaiseArgumentNull)
{
    EXPECT_EQ(RaisedBy([] { kvgame::CheckUtil::RequireHandle(srt::IntPtr{0}); }), "System.ArgumentNullException");
    // The handle only needs to be nonzero to pass the check; 8 stands for no object.
    EXPECT_EQ(RaisedBy([] { kvgame::CheckUtil::RequireHandle(srt::IntPtr{8}); }), "");
    EXPECT_EQ(RaisedBy([] { kvgame::CheckUtil::RequireNotNull<srt::Object>(nullptr, "no object"); }),
              "System.ArgumentNullException");
}

// The owner's lookup runs again with the part after the last separator.
TEST_F(GenericHelperTest, SuffixFallbackRetriesWithThePartAfterTheLastSeparator)
{
    auto* tile = game_test::NewAlive<MapTile>();
    std::vector<std::string> asked;
    // Records every name it is asked for, so the test sees the order of the attempts as well as
    // the result. It knows a single name, "grass".
    auto lookup = [&](srt::String* name) -> MapTile*
    {
        asked.push_back(srt::StringToUTF8(name));
        return asked.back() == "grass" ? tile : nullptr;
    };
    // The name has two separators, a slash and then a dot. The retry cuts at the dot, the last
    // one, and asks for "grass" and not for "big.grass".
    EXPECT_EQ(kvgame::NamedLookup::FindWithSuffixFallback<MapTile>(lookup, srt::StringNew("Tiles/big.grass")), tile);
    EXPECT_EQ(asked, (std::vector<std::string>{"Tiles/big.grass", "grass"}));
    asked.clear();
    // Without a separator there is no shorter name to try, so the lookup runs once.
    EXPECT_EQ(kvgame::NamedLookup::FindWithSuffixFallback<MapTile>(lookup, srt::StringNew("water")), nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"water"}));
    EXPECT_EQ(kvgame::NamedLookup::FindWithSuffixFallback<MapTile>(lookup, srt::StringNew("")), nullptr);
}

// A miss is cached too, until the clearing the first store scheduled.
TEST_F(GenericHelperTest, ResourceCacheKeepsMissesAndSchedulesOneClearing)
{
    auto* cache = game_test::NewGameObject<kvgame::ResourceCache>();
    auto* tile = game_test::NewAlive<MapTile>();
    g_Engine.resources["Prefabs/Tile"] = tile;
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Prefabs/Missing")), nullptr);
    // Asking again for the missing name must not reach the engine. The load list below proves it:
    // five calls leave two entries, one for each name.
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Prefabs/Missing")), nullptr);
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Prefabs/Tile")), tile);
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Prefabs/Tile")), tile);
    // The cached tile is not a LocationTile, so the answer is null, and the entry is neither
    // replaced nor loaded again.
    EXPECT_EQ(cache->Load<kvgame::LocationTile>(srt::StringNew("Prefabs/Tile")), nullptr); // another class
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{"Prefabs/Missing", "Prefabs/Tile"}));
    // Two results were stored, the miss and the tile, but just the first one scheduled the
    // clearing.
    EXPECT_EQ(g_Engine.invokes, (std::vector<std::pair<std::string, float>>{{"ClearCache", 0.1f}}));

    cache->ClearCache();
    // After the clearing the miss is forgotten: the name is loaded again as the third load, and
    // this new first store schedules a second clearing.
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Prefabs/Missing")), nullptr);
    EXPECT_EQ(g_Engine.loads.size(), 3u);
    EXPECT_EQ(g_Engine.invokes.size(), 2u);
    EXPECT_EQ(cache->Load<MapTile>(nullptr), nullptr);
}

TEST_F(GenericHelperTest, ResourceCacheResolvesASubAssetThroughLoadAll)
{
    auto* cache = game_test::NewGameObject<kvgame::ResourceCache>();
    auto* grass = game_test::NewAlive<MapTile>();
    auto* water = game_test::NewAlive<MapTile>();
    // Sub-assets are told apart by object name, so both need one; objects without an entry all
    // share the fake's default name.
    g_Engine.names[grass] = "grass";
    g_Engine.names[water] = "water";
    auto* all = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(2);
    all->data()[0] = grass;
    all->data()[1] = water;
    g_Engine.resourceSets["Sprites/Tiles"] = all;
    // The part before the bracket names the set to load and the part inside it the object wanted
    // from that set.
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Sprites/Tiles[water]")), water);
    EXPECT_EQ(cache->Load<MapTile>(srt::StringNew("Sprites/Tiles[sand]")), nullptr);
    // The fake marks a load of a whole set with "all:". Two entries show that the second sub-asset
    // loaded the set again, so the set is not kept from the first call.
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{"all:Sprites/Tiles", "all:Sprites/Tiles"}));
}

// By object name among live entries of the class; the others are passed over.
TEST_F(GenericHelperTest, FindInListMatchesLiveEntriesOfTheClassByName)
{
    auto* plain = game_test::NewAlive<MapTile>();
    auto* town = game_test::NewAlive<kvgame::LocationTile>();
    auto* gone = game_test::NewAlive<kvgame::LocationTile>();
    // A zero native pointer is what makes a wrapper count as destroyed, while the managed object
    // still exists and keeps its name.
    gone->m_NativePtr.value = 0;
    g_Engine.names[plain] = "market";
    g_Engine.names[gone] = "market";
    g_Engine.names[town] = "market";
    auto* list = kvapi::NewObject<srt::List<MapTile*>>();
    list->ctor();
    list->Add(plain);
    list->Add(gone);
    list->Add(town);
    using kvgame::NamedLookup;
    // All three entries are named "market". The plain tile is of another class and the second
    // entry is destroyed, which leaves the town, the last one. Asked for as MapTile, the plain
    // tile at the front matches already.
    EXPECT_EQ((NamedLookup::FindInList<kvgame::LocationTile>(list, srt::StringNew("market"))), town);
    EXPECT_EQ((NamedLookup::FindInList<MapTile>(list, srt::StringNew("market"))), plain);
    EXPECT_EQ((NamedLookup::FindInList<MapTile>(list, srt::StringNew("bank"))), nullptr);
    EXPECT_EQ((NamedLookup::FindInList<MapTile>(list, srt::StringNew(""))), nullptr);
}

// A copy of the prototype of the class asked for; a missing one or one of
// another class makes nothing.
TEST_F(GenericHelperTest, InstantiateCopiesOnlyAPrototypeOfTheClass)
{
    auto* prototype = game_test::NewAlive<kvgame::Quest>();
    g_Engine.resources["Quests/Plain"] = prototype;
    auto* copy = kvgame::ResourceCache::Instantiate<kvgame::Quest>(srt::StringNew("Quests/Plain"));
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{"Quests/Plain"}));
    ASSERT_NE(copy, nullptr);
    // The caller must get the clone and not the shared prototype, which later calls copy again.
    EXPECT_NE(copy, prototype);
    EXPECT_EQ(g_Engine.clones, (std::vector<const void*>{copy}));

    // The prototype is a plain Quest, so asking for the derived class fails before anything is
    // cloned; the clone count below stays at 1 through all three failing calls.
    EXPECT_EQ(kvgame::ResourceCache::Instantiate<kvgame::KillQuest>(srt::StringNew("Quests/Plain")), nullptr);
    EXPECT_EQ(kvgame::ResourceCache::Instantiate<kvgame::Quest>(srt::StringNew("Quests/Missing")), nullptr);
    EXPECT_EQ(kvgame::ResourceCache::Instantiate<kvgame::Quest>(nullptr), nullptr);
    EXPECT_EQ(g_Engine.clones.size(), 1u);
}

// The factory runs only for an empty cache; the settings go on the owner
// only while the result lives; a cache of another class raises.
TEST_F(GenericHelperTest, CachedComponentMakesOnceAndPassesItsSettings)
{
    auto* made = game_test::NewAlive<MapTile>();
    auto* handler = game_test::NewAlive<MapTile>();
    int makes = 0;
    auto make = [&]() -> MapTile*
    {
        ++makes;
        return made;
    };
    const kvgame::CachedSettings settings{handler, nullptr, 1, 0, 1};
    // GetOrCreate takes the cache by reference and fills it, so the second call finds the first
    // one's result and leaves the factory alone.
    KavelEngine::Object* cache = nullptr;
    kvgame::CachedSettings owner;
    EXPECT_EQ(kvgame::CachedComponent::GetOrCreate<MapTile>(cache, make, settings, owner), made);
    EXPECT_EQ(kvgame::CachedComponent::GetOrCreate<MapTile>(cache, make, settings, owner), made);
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(cache, made);
    EXPECT_EQ(owner.first, handler);
    EXPECT_EQ((std::vector<int>{owner.third, owner.fourth, owner.fifth}), (std::vector<int>{1, 0, 1}));

    KavelEngine::Object* empty = nullptr;
    // The factory gives null here, so this owner must keep its initial values instead of taking
    // the handler from the settings.
    kvgame::CachedSettings untouched;
    EXPECT_EQ(kvgame::CachedComponent::GetOrCreate<MapTile>(empty, [] { return static_cast<MapTile*>(nullptr); },
                                                              settings, untouched),
              nullptr);
    EXPECT_EQ(untouched.first, nullptr);

    // A live object of the wrong class already sits in the cache. It is neither returned nor
    // replaced by a new component.
    KavelEngine::Object* wrong = game_test::NewAlive<KavelEngine::GameObject>();
    EXPECT_EQ(RaisedBy([&] { kvgame::CachedComponent::GetOrCreate<MapTile>(wrong, make, settings, owner); }),
              "System.InvalidCastException");
}
