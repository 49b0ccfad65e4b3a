/*
 * Tests how a town derives its type, level, slots and bonuses from the four tiles beside it, and
 * what follows from a type: candidates, champion, reward countdown, sprite and save records. Most
 * tests set the kinds of the neighbours, call EvaluateTownType and read the town back; others
 * write a slot or level field directly, which holds only until the next evaluation computes it
 * again. Characters and hints come from static hooks that the fixture points at recording
 * functions, and events arrive in static listeners, so the results are kept in globals that SetUp
 * clears. Random choices are fixed by queueing values in g_Engine, which makes the order of the
 * draws part of what is tested.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/MapTypes.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using game_test::g_Engine;
using kvgame::Character;
using kvgame::MapTile;
using kvgame::TileInfluence;
using kvgame::TownTile;
using kvgame::TownType;

namespace
{
// A candidate whose factory set-up is not under test.
struct TestCandidate : Character
{
    KV_CLASS(TestCandidate);
    void Initialize_impl() {}
};
// A town that counts its evaluations and year changes.
struct CountingTown : TownTile
{
    KV_CLASS(CountingTown);
    // Neither counter has an initialiser. The tests expect exactly 1 after one call, so they rely
    // on a new object starting at zero.
    int32_t evaluations;
    int32_t yearChanges;
    void EvaluateTownType_impl() { ++evaluations; }
    void OnYearChanged_impl(int32_t) { ++yearChanges; }
};
// What the towns raised.
struct TownListener : srt::Object
{
    KV_CLASS(TownListener);
    static void OnTypeChanged(TownType* type);
    static void OnCountChanged(int32_t count);
    static void OnFinished(MapTile* tile);
};
// The listeners are static and have no object to keep results in, so they record here.
std::vector<TownType*> g_TypeChanges;
std::vector<int32_t> g_CountChanges;
int g_TownFinished = 0;
void TownListener::OnTypeChanged(TownType* type)
{
    g_TypeChanges.push_back(type);
}
void TownListener::OnCountChanged(int32_t count)
{
    g_CountChanges.push_back(count);
}
void TownListener::OnFinished(MapTile*)
{
    ++g_TownFinished;
}
} // namespace

// The override is tied to its base by the registered name, so the string has to stay equal to the
// name the base class uses. The same holds for CountingTown below.
void TestCandidate::RegisterClass(srt::ClassBuilder<TestCandidate>& c)
{
    c.extends<Character>();
    c.virtual_method<&TestCandidate::Initialize_impl>("Initialize");
}
void CountingTown::RegisterClass(srt::ClassBuilder<CountingTown>& c)
{
    c.extends<TownTile>();
    c.virtual_method<&CountingTown::EvaluateTownType_impl>("EvaluateTownType");
    c.virtual_method<&CountingTown::OnYearChanged_impl>("OnYearChanged");
}
void TownListener::RegisterClass(srt::ClassBuilder<TownListener>& c)
{
    // TownListenerOf finds these methods by the same strings, so a renamed method must be changed
    // here and in the tests that ask for it.
    c.method<&TownListener::OnTypeChanged>("OnTypeChanged");
    c.method<&TownListener::OnCountChanged>("OnCountChanged");
    c.method<&TownListener::OnFinished>("OnFinished");
}

namespace
{
const srt::ImageRegistration kTownTestImage[] = {
    [](srt::ImageBuilder& image) {
        image.add<TestCandidate>("GameTest", "TestCandidate");
        image.add<CountingTown>("GameTest", "CountingTown");
        image.add<TownListener>("GameTest", "TownListener");
    },
};
// The comma expression runs DeclareImage while globals are initialised, before any test body, and
// then yields true. The count of 1 matches the single entry of kTownTestImage and has to grow with
// it.
const bool g_TownTestImage = (srt::DeclareImage("TownTileTests.dll", kTownTestImage, 1), true);

// Builds a delegate of type D without a target object, which is why the lookup accepts static
// methods only. The argument count is part of the lookup: OnTypeChanged has to be asked for with
// 1.
template <class D> D* TownListenerOf(const char* method, int32_t arguments)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), nullptr,
        srt::ClassGetMethodByName(srt::ClassOf<TownListener>(), method, arguments, srt::kLookupStaticOnly)));
}

// The maker hook is a plain function pointer and cannot carry the fixture along, so SetUp leaves
// the address of its world here.
game_test::TestWorld* g_TownWorld = nullptr;
std::vector<Character*> g_TownPeople;
std::vector<std::pair<int32_t, int32_t>> g_TownMakerCalls; // (gender, appearance kind)
// Stands in for the character factory. A negative gender means that the caller has not chosen one,
// as when a candidate is read from a record, and the character then keeps the gender it was made
// with.
Character* MakeTownCharacter(int32_t gender, int32_t kind)
{
    g_TownMakerCalls.emplace_back(gender, kind);
    Character* made = game_test::NewCharacter<TestCandidate>(*g_TownWorld, nullptr, 20);
    if (gender >= 0)
        made->gender = gender; // the appearance library builds the looks of the gender
    g_TownPeople.push_back(made);
    return made;
}

std::vector<std::pair<int32_t, TownTile*>> g_TownHints;
bool ShowTownHint(int32_t hint, TownTile* town)
{
    g_TownHints.emplace_back(hint, town);
    // With true the town takes the hint as shown and holds back the end of its turn until
    // OnHintClosed.
    return true;
}

class TownTileTest : public ::testing::Test
{
protected:
    // Starts the game in year 30, which the year sums in the tests build on, and puts a town in
    // the middle of a 5 x 5 map so that all four neighbours exist. A failed ASSERT here makes the
    // test framework skip the test body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(g_TownTestImage);
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        kvgame::MainGameController::s_Instance = m_Controller;
        // Prefabs cached by an earlier test would otherwise be used instead of the ones a test
        // registers.
        kvgame::TilePrefabCache::Clear();
        m_World.Build(5, 5);
        g_TownWorld = &m_World;
        g_TownPeople.clear();
        g_TownMakerCalls.clear();
        g_TypeChanges.clear();
        g_CountChanges.clear();
        g_TownHints.clear();
        g_TownFinished = 0;
        TownTile::s_CharacterMaker = &MakeTownCharacter;
        TownTile::s_ShowHint = &ShowTownHint;
        // Every type a neighbour rule can ask for needs a resource, since a missing one leaves the
        // town with its old type. "Home" is not in the list; the tests about homes add it
        // themselves.
        for (const char* name : {"Special", "Renowned", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10",
                                 "R11", "R12", "R13", "R14", "R15", "R16", "P0", "P1", "P2", "P3", "P4"})
            GiveType(name);
        m_Town = NewTown<TownTile>(2, 2);
    }
    void TearDown() override
    {
        TownTile::s_CharacterMaker = nullptr;
        // The hint hook gets its normal function back rather than null, so code that runs after
        // these tests finds it as it was.
        TownTile::s_ShowHint = &TownTile::ShowHintOfManager;
        kvgame::TilePrefabCache::Clear();
        kvgame::MainGameController::s_Instance = nullptr;
    }

    // The type is entered three times: with its term, under its bare name for TypeName, and under
    // the path the town loads it from. The term starts with "TownType/" but the path with
    // "TownTypes/".
    TownType* GiveType(const std::string& name)
    {
        auto* type = game_test::NewAsset<TownType>();
        type->nameTerm = srt::StringNew(("TownType/" + name).c_str());
        g_Engine.names[type] = name;
        g_Engine.resources["TownTypes/" + name] = type;
        return type;
    }
    // Reads the same table that GiveType fills, so ask only for names registered there.
    TownType* Type(const std::string& name)
    {
        return static_cast<TownType*>(g_Engine.resources["TownTypes/" + name]);
    }
    template <class T> T* NewTown(int32_t x, int32_t y)
    {
        T* town = m_World.Put<T>(x, y, 52);
        // INT32_MIN marks a town that never had a champion, so no vacancy has to run out before
        // the first one comes. A smaller distance in years, such as 0, would be an ordinary past
        // departure.
        town->championLeftYear = INT32_MIN;
        return town;
    }
    // A counted neighbour: a tile of the kind with an influence of the group.
    template <class T = MapTile> T* Neighbour(int32_t x, int32_t y, int32_t kind, int32_t group = 0)
    {
        T* tile = m_World.Put<T>(x, y, kind);
        auto* influence = game_test::NewAlive<TileInfluence>();
        influence->group = group;
        g_Engine.components[tile] = {tile, influence};
        g_Engine.ownerOf[influence] = kvapi::ToBinding(tile);
        return tile;
    }
    // Fills the cells left, (2, 3), right and (2, 1) of the town in that order and takes at most
    // four kinds. A kind without a matching group gets group 0, and cells beyond the list keep
    // what the map had.
    void Around(const std::vector<int32_t>& kinds, const std::vector<int32_t>& groups = {})
    {
        const std::pair<int32_t, int32_t> cells[] = {{1, 2}, {2, 3}, {3, 2}, {2, 1}};
        for (size_t i = 0; i < kinds.size(); ++i)
            Neighbour(cells[i].first, cells[i].second, kinds[i], i < groups.size() ? groups[i] : 0);
    }
    std::string TypeName(TownTile* town)
    {
        return town->GetTownType() != nullptr ? g_Engine.names[town->GetTownType()] : "none";
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    TownTile* m_Town = nullptr;
};
} // namespace

// In the P types the number counts the neighbours that matter: four ruins of kind 8 give P0, and
// {0, 2} gives P1. The R types answer to certain combinations, such as three of kind 31 for R3.
// The level is a separate result: the first row is P4 with level 4, the fourth is P4 with level 2.
TEST_F(TownTileTest, NeighboursGiveTypeLevelSlotsAndBonuses)
{
    const struct
    {
        std::vector<int32_t> kinds;
        std::vector<int32_t> groups;
        const char* type;
        int32_t level, dominant, slots, visitors, questBonus;
        bool freeMarriage, visitorsOnly;
    } cases[] = {
        {{31, 31, 47, 47}, {}, "P4", 4, 0, 1, 0, 0, true, false},
        {{31, 31, 31}, {}, "R3", 3, 0, 1, 0, 0, true, false},
        {{8, 8, 8, 8}, {}, "P0", 0, 0, 0, 0, 0, false, false},
        {{15, 14, 15, 14}, {1, 3, 1, 3}, "P4", 2, 1, 1, 0, 0, false, false},
        {{14, 15, 14, 15}, {3, 1, 3, 1}, "P4", 2, 1, 1, 0, 0, false, false},
        {{11, 50, 32, 58}, {2, 2, 4, 4}, "P4", 2, 2, 3, 1, 1, false, true},
        {{11, 11, 51}, {}, "R13", 3, 0, 3, 0, 0, false, false},
        {{47, 47, 31, 58}, {}, "R1", 4, 0, 1, 0, 0, true, true},
        {{0, 2}, {}, "P1", 1, 0, 1, 0, 0, false, false},
    };
    for (const auto& k : cases)
    {
        // A new map and a new town for each row, so no type, candidate or neighbour of the row
        // before can take part.
        m_World.Build(5, 5);
        TownTile* town = NewTown<TownTile>(2, 2);
        Around(k.kinds, k.groups);
        town->EvaluateTownType();
        const std::string label = k.type;
        EXPECT_EQ(TypeName(town), k.type) << label;
        EXPECT_EQ(town->GetLevel(), k.level) << label;
        EXPECT_EQ(town->GetDominantGroup(), k.dominant) << label;
        EXPECT_EQ(town->GetCandidateSlots(), k.slots) << label;
        EXPECT_EQ(town->GetVisitorSlots(), k.visitors) << label;
        EXPECT_EQ(town->GetQuestBonus(), k.questBonus) << label;
        EXPECT_EQ(town->GetFreeMarriage(), k.freeMarriage) << label;
        EXPECT_EQ(town->IsVisitorsOnly(), k.visitorsOnly) << label;
    }
}

TEST_F(TownTileTest, BonusTilesSumTheirFirstField)
{
    // The two wedding tiles add up to 3 + 4 = 7, while the heir tile counts on its own.
    auto* a = Neighbour<kvgame::WeddingBonusTile>(1, 2, 9);
    auto* b = Neighbour<kvgame::WeddingBonusTile>(2, 3, 9);
    auto* c = Neighbour<kvgame::HeirBonusTile>(3, 2, 10);
    a->bonusValue = 3;
    b->bonusValue = 4;
    c->bonusValue = 5;
    m_Town->EvaluateTownType();
    EXPECT_EQ(m_Town->GetWeddingBonus(), 7);
    EXPECT_EQ(m_Town->GetHeirBonus(), 5);
    // A diagonal bonus tile is no neighbour.
    auto* far = Neighbour<kvgame::HeirBonusTile>(3, 3, 10);
    far->bonusValue = 100;
    // The second evaluation also shows that sums start afresh: adding to the old value would give
    // 10 instead of 5.
    m_Town->EvaluateTownType();
    EXPECT_EQ(m_Town->GetHeirBonus(), 5);
}

TEST_F(TownTileTest, SpecialAndRenownedTypesOverrideTheRules)
{
    Around({31, 31, 31});
    // SetSpecial evaluates the town itself; the type is read on the next line without another
    // call. The flag beats the three kind-31 tiles, which alone would give R3.
    m_Town->SetSpecial(true);
    EXPECT_EQ(TypeName(m_Town), "Special");
    EXPECT_EQ(m_Town->GetLevel(), 4);

    // The player as champion: special still wins without a kind-9 neighbour.
    Character* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 20);
    m_Town->player = player;
    m_Town->SetChampion(player);
    player->score = 12000;
    m_Town->EvaluateTownType();
    EXPECT_EQ(TypeName(m_Town), "Special");

    // A kind-9 neighbour clears the flag for good.
    Neighbour(2, 1, 9);
    // The town reaches the quest through its map's manager, so the layout has to be in place
    // before the evaluation that completes it.
    auto* layout = game_test::NewGameObject<kvgame::WorldLayout>();
    auto* renown = game_test::NewAsset<kvgame::PlainQuest>();
    layout->quest4 = renown;
    m_World.map->manager = layout;
    m_Town->EvaluateTownType();
    EXPECT_FALSE(m_Town->IsSpecial());
    EXPECT_EQ(TypeName(m_Town), "Renowned");
    EXPECT_EQ(m_Town->GetLevel(), 5);
    EXPECT_EQ(m_Town->GetDominantGroup(), 4);
    EXPECT_TRUE(renown->IsCompleted());
    EXPECT_TRUE(m_Town->IsTypeChangePending());

    m_World.Tile(2, 1)->kind = 0; // the kind-9 tile gone: still not special
    // With the neighbour gone and the score one below the 12000 used above, the three kind-31
    // tiles decide again and give R3. Had the flag only been hidden by the kind-9 tile, Special
    // would come back here.
    player->score = 11999;
    m_Town->EvaluateTownType();
    EXPECT_FALSE(m_Town->IsSpecial());
    EXPECT_EQ(TypeName(m_Town), "R3");
}

TEST_F(TownTileTest, ATypeChangeRaisesOnceAndAMissingTypeKeepsTheOld)
{
    m_Town->AddTypeChangedHandler(TownListenerOf<kvgame::TownTypeChangedHandler>("OnTypeChanged", 1));
    Around({31, 31, 31});
    m_Town->EvaluateTownType();
    m_Town->EvaluateTownType();
    // Two evaluations, one event: finding the same type again is no change. The first type a town
    // ever gets is announced but not marked as pending, so its next turn has no change to show.
    EXPECT_EQ(g_TypeChanges, (std::vector<TownType*>{Type("R3")}));
    EXPECT_FALSE(m_Town->IsTypeChangePending());

    // R15's resource is missing: a warning names the path, R3 stays.
    g_Engine.resources.erase("TownTypes/R15");
    for (int32_t x : {1, 3})
        m_World.Tile(x, 2)->kind = 15;
    // Three of kind 15 now call for R15. Writing the kinds directly changes what the town reads
    // without an evaluation of its own, so the one warning counted below comes from the explicit
    // call.
    m_World.Tile(2, 3)->kind = 15;
    const int before = g_Engine.LogsOfType(2);
    m_Town->EvaluateTownType();
    EXPECT_EQ(g_Engine.LogsOfType(2), before + 1);
    EXPECT_NE(g_Engine.logs.back().second.find("TownTypes/R15"), std::string::npos);
    EXPECT_EQ(TypeName(m_Town), "R3");
    // The failed change raises no event; the one entry is still that of R3.
    EXPECT_EQ(g_TypeChanges.size(), 1u);
}

TEST_F(TownTileTest, ARuleTypeRefreshesItsCandidatesAndAPlainTypeKeepsThem)
{
    Around({31, 31, 47, 47}); // P4: one slot
    m_Town->EvaluateTownType();
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 1);
    Character* first = m_Town->GetCandidates()->get_Item(0);
    m_Town->EvaluateTownType();
    // The same pointer, not just an equal count: the plain type P4 left the candidate alone.
    EXPECT_EQ(m_Town->GetCandidates()->get_Item(0), first);

    m_World.Tile(3, 2)->kind = 31; // R3: cleared and made again at every evaluation
    m_Town->EvaluateTownType();
    Character* second = m_Town->GetCandidates()->get_Item(0);
    EXPECT_NE(second, first);
    m_Town->EvaluateTownType();
    EXPECT_NE(m_Town->GetCandidates()->get_Item(0), second);
    // Back to plain from a rule type clears once more.
    m_World.Tile(3, 2)->kind = 47;
    m_Town->EvaluateTownType();
    Character* third = m_Town->GetCandidates()->get_Item(0);
    m_Town->EvaluateTownType();
    EXPECT_EQ(m_Town->GetCandidates()->get_Item(0), third);
}

// Every build of the map (a new game's entry and each new generation run
// the same pass over the tiles) gives a town fresh candidates, even one
// whose plain type keeps them at a re-evaluation, and restocks a reward
// place every second time.
TEST_F(TownTileTest, EachBuildOfTheMapGivesTownsFreshCandidatesAndRestocksRewardPlaces)
{
    game_test::InstallItemPrototypes();
    Around({31, 31, 47, 47}); // P4
    m_Town->EvaluateTownType();
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 1);
    auto* place = m_World.Put<kvgame::RewardLocation>(0, 4, 30);
    // Starts without a reward, so that the first pass has to produce one to count as a restock.
    place->SetRewardItem(nullptr);
    Character* before = m_Town->GetCandidates()->get_Item(0);
    std::vector<bool> restocked;
    for (int32_t build = 0; build < 3; ++build)
    {
        SCOPED_TRACE(build);
        kvgame::Item* reward = place->GetRewardItem();
        // Cleared for each pass, so the list compared below holds what this pass destroyed: the
        // former candidate and nothing else.
        g_Engine.destroyed.clear();
        m_World.map->RunTileTurns();
        ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 1);
        Character* fresh = m_Town->GetCandidates()->get_Item(0);
        EXPECT_NE(fresh, before);
        EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{before}));
        before = fresh;
        // A restock is a new item that is not null; the same pointer means that the place kept its
        // stock. The passes give true, false, true.
        restocked.push_back(place->GetRewardItem() != reward && place->GetRewardItem() != nullptr);
    }
    EXPECT_EQ(restocked, (std::vector<bool>{true, false, true}));
}

TEST_F(TownTileTest, TheStateRecordIsTheFlagAndTwoColours)
{
    Around({31, 31, 31});
    m_Town->accentColor = KavelEngine::Color{1.0f, 0.0f, 0.5f, 0.25f};
    m_Town->skinColor = KavelEngine::Color{0.2f, 0.4f, 0.6f, 1.0f};
    // Written straight to the field, because SetSpecial would evaluate the town as well.
    m_Town->special = true;
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->Save(w); });
    ASSERT_GE(bytes.size(), 7u);
    // The last seven bytes are the flag and two colours of three bytes each. A channel is scaled
    // by 255 and rounded: 0.5 gives 127.5 and is stored as 128, 0.2 gives 51. What stands before
    // them is not compared here.
    const std::vector<uint8_t> tail(bytes.end() - 7, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 255, 0, 128, 51, 102, 153}));

    TownTile* copy = NewTown<TownTile>(2, 2);
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->Load(r, 7); });
    EXPECT_TRUE(copy->IsSpecial());
    EXPECT_EQ(TypeName(copy), "Special"); // evaluated at once
    // Alpha is not stored, so the accent colour saved with 0.25 comes back opaque.
    EXPECT_FLOAT_EQ(copy->accentColor.a, 1.0f);
    EXPECT_FLOAT_EQ(copy->accentColor.b, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(copy->skinColor.g, 102.0f / 255.0f);
}

TEST_F(TownTileTest, TheLinkRecordKeepsTheVacancyYearAndRejectsAChampionOnNoTile)
{
    const struct
    {
        int32_t leftYear;
        std::vector<uint8_t> tail;
    } cases[] = {{INT32_MIN, {0, 0, 0, 0}}, {1234, {0, 0xD2, 0x04, 0}}, {-3, {0, 0xFD, 0xFF, 0}}};
    // The four bytes are a zero for no champion, the year in two bytes with the low one first, and
    // a candidate count of zero. 1234 is 0x04D2 and becomes D2 04; -3 becomes FD FF. INT32_MIN has
    // only zeros in its low 16 bits, so a town that never had a champion reads back 0.
    for (const auto& k : cases)
    {
        m_Town->championLeftYear = k.leftYear;
        const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), k.tail) << k.leftYear;
        TownTile* copy = NewTown<TownTile>(2, 2);
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); });
        EXPECT_EQ(copy->GetChampionLeftYear(), k.leftYear == INT32_MIN ? 0 : k.leftYear);
        EXPECT_EQ(copy->GetCandidates()->get_Count(), 0);
    }
    // A champion at a position where the world has no tile ends the load.
    std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });
    bytes.resize(bytes.size() - 4);
    // Replaces the tail by one that starts with 1 for a champion, followed by his position as two
    // floats. The bytes 0, 0, 0x20, 0x41 are 10.0, so the position is (10, 10), outside the 5 x 5
    // map.
    bytes.insert(bytes.end(), {1, 0, 0, 0x20, 0x41, 0, 0, 0x20, 0x41, 3, 0});
    TownTile* copy = NewTown<TownTile>(2, 2);
    EXPECT_THROW(game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); }),
                 srt::ScriptException);
}

TEST_F(TownTileTest, SlotsFillAtMostThreeCandidatesAndLoweringThemRemovesTheRest)
{
    m_Town->AddCandidateCountChangedHandler(
        TownListenerOf<kvgame::CandidateCountChangedHandler>("OnCountChanged", 1));
    // Set directly, without neighbours. An evaluation would compute the slots anew and overwrite
    // the 5.
    m_Town->candidateSlots = 5;
    m_Town->RefreshCandidates(false);
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 3);
    // The event comes once with the final count, not once for each candidate added.
    EXPECT_EQ(g_CountChanges, (std::vector<int32_t>{3}));
    std::vector<Character*> three;
    for (int32_t i = 0; i < 3; ++i)
        three.push_back(m_Town->GetCandidates()->get_Item(i));
    g_Engine.destroyed.clear();
    m_Town->candidateSlots = 1;
    m_Town->RefreshCandidates(false);
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 1);
    EXPECT_EQ(m_Town->GetCandidates()->get_Item(0), three[0]);
    // Removal takes the entries behind the new limit and destroys them in list order; the first
    // candidate stays the same object.
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{three[1], three[2]}));
    EXPECT_EQ(g_CountChanges, (std::vector<int32_t>{3, 1}));
}

TEST_F(TownTileTest, ATownOfTheTutorialMakesNoChampion)
{
    // Town and year are the same in both halves, so the kind of map alone decides whether a
    // champion appears.
    m_Town->worldMap = game_test::NewAlive<kvgame::TutorialMap>();
    // The year field is written directly because SetYear would also notify the towns that listen;
    // here the town gets its one call by hand.
    m_Controller->year = 34;
    m_Town->OnYearChanged(34);
    EXPECT_EQ(m_Town->GetChampion(), nullptr);
    // The same town on a map of the main world makes its champion.
    m_Town->worldMap = game_test::NewAlive<kvgame::WorldMap>();
    m_Town->OnYearChanged(34);
    EXPECT_NE(m_Town->GetChampion(), nullptr);
}

TEST_F(TownTileTest, CandidatesLeaveAfterTheirYearsAndChampionsComeBack)
{
    m_Town->candidateSlots = 2;
    m_Town->visitorSlots = 1;
    m_Town->RefreshCandidates(false);
    // Visitor slots are part of the candidate slots and come first: with 2 and 1, entry 0 is the
    // visitor and entry 1 a local.
    Character* visitor = m_Town->GetCandidates()->get_Item(0);
    Character* local = m_Town->GetCandidates()->get_Item(1);
    EXPECT_EQ(visitor->GetArrivalYear(), 30);
    // The first year change brings a champion: the town never had one.
    m_Controller->year = 34;
    m_Town->OnYearChanged(34);
    ASSERT_NE(m_Town->GetChampion(), nullptr);
    EXPECT_EQ(m_Town->GetChampion()->GetTile(), m_Town);
    EXPECT_EQ(m_Town->GetCandidates()->get_Item(0), visitor);
    // The visitor came in year 30. After 4 years he is still there, after 5 his entry holds
    // someone else. The local in entry 1 stays until year 50, after 20 years.
    m_Controller->year = 35;
    m_Town->OnYearChanged(35);
    EXPECT_NE(m_Town->GetCandidates()->get_Item(0), visitor);
    EXPECT_EQ(m_Town->GetCandidates()->get_Item(1), local);
    m_Controller->year = 50;
    m_Town->OnYearChanged(50);
    EXPECT_NE(m_Town->GetCandidates()->get_Item(1), local);

    // A town-born champion's death vacates the town for 16 years.
    Character* champion = m_Town->GetChampion();
    m_Town->OnChampionDied(champion);
    EXPECT_EQ(m_Town->GetChampion(), nullptr);
    EXPECT_EQ(m_Town->GetChampionLeftYear(), 50);
    // 65 - 50 = 15 years are too few and 66 - 50 = 16 are enough. The controller still says 50, so
    // the vacancy is measured with the year passed in and not with the controller's.
    m_Town->OnYearChanged(65);
    EXPECT_EQ(m_Town->GetChampion(), nullptr);
    m_Town->OnYearChanged(66);
    EXPECT_NE(m_Town->GetChampion(), nullptr);

    // The player's death as champion vacates nothing.
    Character* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 20);
    m_Town->SetChampion(player);
    m_Town->OnChampionDied(player);
    EXPECT_EQ(m_Town->GetChampion(), player);
}

TEST_F(TownTileTest, ACandidatesGenderAgeLevelAndPrice)
{
    Character* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 90);
    player->gender = 0;
    player->GetLifespan()->Init(90, 80);
    m_Town->player = player;
    // Level 1 and the first draw of 1 give the rank 2 checked below. The level is set by hand, as
    // no evaluation runs in this test.
    m_Town->level = 1;
    const struct
    {
        int32_t dominant;
        int32_t lootKind;
        int32_t amount;
    } prices[] = {{1, 3, 14}, {2, 1, 600}, {3, 5, 1000}, {5, 3, 10}, {0, 1, 600}};
    for (const auto& k : prices)
    {
        m_Town->dominantGroup = k.dominant;
        // Gender draw, age draw (the common band: 60 - 10), then r = 1, a
        // priced draw, and one item fewer than the level.
        g_Engine.values = {0.5f, 0.5f};
        g_Engine.draws = {-10, 1, 1, -1};
        Character* c = m_Town->CreateCandidate(false);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetGender(), 1);
        // The gender is settled before the maker is called and passed to it, so that the looks can
        // be built to match.
        EXPECT_EQ(g_TownMakerCalls.back(), (std::pair<int32_t, int32_t>{1, 0}));
        EXPECT_EQ(c->GetLifespan()->GetAge(), 50);
        EXPECT_EQ(c->GetLifespan()->GetTotalYears(), 86);
        EXPECT_EQ(c->GetRank(), 2);
        auto* price = static_cast<kvgame::Loot*>(c->GetPrice());
        ASSERT_NE(price, nullptr);
        // The dominant group picks the kind of loot as well as the amount. Groups 0 and 2 lead to
        // the same price, 600 of kind 1.
        EXPECT_EQ(price->id, k.lootKind) << k.dominant;
        EXPECT_EQ(price->GetAmount(), k.amount) << k.dominant;
    }
    // The young and old bands, clamped; one in ten keeps the player's gender.
    const struct
    {
        float v, w;
        int32_t ageDraw;
        int32_t gender;
        int32_t age;
    } ages[] = {{0.05f, 0.01f, -5, 0, 16}, {0.5f, 0.99f, 5, 1, 65}, {0.1f, 0.5f, 10, 1, 66}};
    for (const auto& k : ages)
    {
        g_Engine.values = {k.v, k.w};
        g_Engine.draws = {k.ageDraw, 0, 0, 0};
        Character* c = m_Town->CreateCandidate(true);
        EXPECT_EQ(c->GetGender(), k.gender);
        EXPECT_EQ(c->GetLifespan()->GetAge(), k.age);
    }
    // From generation 4 the level may drop by one.
    m_Controller->generation = 4;
    g_Engine.values = {0.5f, 0.5f};
    g_Engine.draws = {0, 2, 1, 0};
    EXPECT_EQ(m_Town->CreateCandidate(false)->GetRank(), 1);
    // A candidate takes four whole-number draws: age, level, price and items. The third range from
    // the end is therefore that of the level, which runs from 0 to 3 in this generation.
    EXPECT_EQ(g_Engine.ranges[g_Engine.ranges.size() - 3], (std::pair<int32_t, int32_t>{0, 3}));
}

TEST_F(TownTileTest, TheTurnShowsTheChangeHintOrTakesDeliveries)
{
    m_Town->AddInteractionFinishedHandler(TownListenerOf<kvgame::TileHandler>("OnFinished", 1));
    // A change to the fixed-term type waits for hint 11 to close.
    m_Town->townType = Type("Renowned");
    m_Town->typeChangePending = true;
    m_Town->Interact();
    EXPECT_EQ(g_TownHints, (std::vector<std::pair<int32_t, TownTile*>>{{11, m_Town}}));
    EXPECT_EQ(g_TownFinished, 0);
    // The mark is cleared when the hint is shown, not when it closes, so the change cannot be
    // shown twice.
    EXPECT_FALSE(m_Town->IsTypeChangePending());
    m_Town->OnHintClosed(nullptr);
    EXPECT_EQ(g_TownFinished, 1);
    // Another type's change finishes at once.
    m_Town->townType = Type("R3");
    m_Town->typeChangePending = true;
    m_Town->Interact();
    EXPECT_EQ(g_TownFinished, 2);
    // Still the one hint from before: the change to R3 ended the turn without asking for another.
    EXPECT_EQ(g_TownHints.size(), 1u);

    // Deliveries: every equipment 25 goes, its quest paid by the quest bonus.
    game_test::InstallItemPrototypes();
    Character* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(0, 0), 20);
    m_Town->player = player;
    EXPECT_FALSE(m_Town->IsNotable());
    kvgame::Equipment* parcels[] = {game_test::NewEquipment(25), game_test::NewEquipment(25)};
    kvgame::Quest* quest = game_test::NewAsset<kvgame::PlainQuest>();
    quest->rewardScore = 100;
    // Only the first parcel belongs to a quest. The second shows that one without a quest is taken
    // too.
    parcels[0]->SetQuest(quest);
    player->ReceiveItem(parcels[0]);
    player->ReceiveItem(parcels[1]);
    // Carrying a parcel is what makes the town notable; before the player received them it was
    // not.
    EXPECT_TRUE(m_Town->IsNotable());
    m_Town->questBonus = 2;
    m_Town->Interact();
    EXPECT_FALSE(player->HasEquipment(25));
    EXPECT_EQ(parcels[0]->GetHolder(), m_Town);
    EXPECT_EQ(parcels[1]->GetHolder(), m_Town);
    EXPECT_TRUE(quest->IsCompleted());
    // A bonus of 2 adds twice the score: 100 + 2 x 100 = 300.
    EXPECT_EQ(quest->GetPendingReward(), 300);
    EXPECT_EQ(g_TownFinished, 3);
}

// Awake signs the town up for year changes and OnDestroy signs it off; otherwise the controller
// would go on calling a town that is gone. SetYear is used because it raises the event, which
// writing the year field does not.
TEST_F(TownTileTest, ADestroyedTownLeavesTheYearChange)
{
    auto* town = NewTown<CountingTown>(1, 1);
    town->Awake();
    m_Controller->SetYear(31);
    EXPECT_EQ(town->yearChanges, 1);
    town->OnDestroy();
    m_Controller->SetYear(32);
    EXPECT_EQ(town->yearChanges, 1);
}

TEST_F(TownTileTest, InfluenceNotifiesItsTownsAndFallsToSurroundings)
{
    auto* left = NewTown<CountingTown>(1, 2);
    auto* right = NewTown<CountingTown>(3, 2);
    auto* diagonal = NewTown<CountingTown>(3, 3);
    // Takes the middle cell from the fixture's town, so the counting towns at (1, 2) and (3, 2)
    // lie beside it and the one at (3, 3) only diagonally.
    MapTile* building = Neighbour(2, 2, 31);
    auto* influence = static_cast<TileInfluence*>(building->GetComponent<TileInfluence>().object());
    influence->Awake();
    EXPECT_EQ(influence->GetTileKind(), 31);
    // Counts of exactly 1 cover Awake and Setup together: the neighbours are told once, not once
    // by each.
    building->Setup();
    EXPECT_EQ(left->evaluations, 1);
    EXPECT_EQ(right->evaluations, 1);
    EXPECT_EQ(diagonal->evaluations, 0);

    // Its years used up: kind 8 takes the cell, the old object goes.
    auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
    auto* ground = game_test::NewAlive<MapTile>();
    ground->kind = 8;
    g_Engine.components[prefab] = {ground};
    // The replacement is loaded from this path, so the prefab has to be registered before the
    // years run out.
    g_Engine.resources["Tiles/Kind8"] = prefab;
    g_Engine.ownTransforms = true;
    g_Engine.destroyed.clear();
    influence->OnDepleted(nullptr);
    EXPECT_EQ(m_World.map->GetTile(2, 2)->kind, 8);
    EXPECT_NE(m_World.map->GetTile(2, 2), building);
    // Only the old tile is destroyed; the new one now stands in the map at the same cell.
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{building}));
}

TEST_F(TownTileTest, ANewTypeRestartsTheRewardCountdownWithACopyOfItsReward)
{
    auto* countdown = game_test::NewAlive<kvgame::YearCountdown>();
    m_Town->rewardCountdown = countdown;
    TownType* r3 = Type("R3");
    kvgame::Loot* reward = game_test::NewLoot(5, 1);
    // With a single entry it is certain which reward the town takes.
    r3->rewardItems = srt::Array<kvgame::Item*>::New(1);
    (*r3->rewardItems)[0] = reward;
    r3->rewardAmount = 250;
    r3->countdownYears = 12;
    Around({31, 31, 31});
    m_Town->EvaluateTownType();
    auto* given = static_cast<kvgame::Loot*>(countdown->GetItem());
    ASSERT_NE(given, nullptr);
    // The town hands out a copy. Setting 250 on the type's own item would change it for every town
    // of that type, so the original must still hold 1.
    EXPECT_NE(given, reward);
    EXPECT_EQ(given->GetAmount(), 250);
    EXPECT_EQ(reward->GetAmount(), 1);
    // Started in year 30 with 12 years, it falls due in 42.
    EXPECT_EQ(countdown->GetYears(), 12);
    EXPECT_EQ(countdown->GetDueYear(), 42);
    // The same type again keeps the running countdown.
    m_Controller->year = 35;
    m_Town->EvaluateTownType();
    EXPECT_EQ(countdown->GetItem(), given);
    EXPECT_EQ(countdown->GetDueYear(), 42);
    // A type without rewards clears the reward and keeps 0 years.
    m_World.Tile(3, 2)->kind = 47;
    m_Town->EvaluateTownType();
    EXPECT_EQ(TypeName(m_Town), "P3");
    EXPECT_EQ(countdown->GetItem(), nullptr);
    EXPECT_EQ(countdown->GetYears(), 0);
}

// A town read from a save takes its type's reward again, but its countdown
// goes on towards the due year it was saved with: neither the type the first
// pass finds (its neighbours not yet read) nor the one the second pass finds,
// nor the countdown's start, counts the years anew.
TEST_F(TownTileTest, ALoadedTownsRewardCountdownKeepsItsDueYear)
{
    const auto giveCountdown = [](TownTile* town)
    {
        auto* countdown = game_test::NewAlive<kvgame::YearCountdown>();
        town->rewardCountdown = countdown;
        // Town and countdown are linked in both directions, so each can be found from the other.
        g_Engine.components[town] = {town, countdown};
        g_Engine.componentOf[countdown] = town;
        return countdown;
    };
    kvgame::YearCountdown* countdown = giveCountdown(m_Town);
    TownType* r3 = Type("R3");
    r3->rewardItems = srt::Array<kvgame::Item*>::New(1);
    (*r3->rewardItems)[0] = game_test::NewLoot(5, 1);
    r3->rewardAmount = 250;
    r3->countdownYears = 12;
    Around({31, 31, 31});
    m_Town->EvaluateTownType();
    ASSERT_EQ(countdown->GetDueYear(), 42);
    // Saving in a later year than the start makes a recount visible: it would be due in 47 instead
    // of 42.
    m_Controller->year = 35;
    const std::vector<uint8_t> state = game_test::Written([&](srt::BinaryWriter* w) { m_Town->Save(w); });
    const std::vector<uint8_t> links = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });

    TownTile* copy = NewTown<TownTile>(2, 2);
    kvgame::YearCountdown* loaded = giveCountdown(copy);
    // Kind 8 stands for neighbours that have not been read yet. The first pass then finds P0,
    // which has no reward, and the saved due year has to survive that as well.
    for (const auto& cell : {std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 2}})
        m_World.Tile(cell.first, cell.second)->kind = 8;
    game_test::ReadFrom(state, [&](srt::BinaryReader* r) { copy->Load(r, 7); });
    EXPECT_EQ(TypeName(copy), "P0");
    EXPECT_EQ(loaded->GetDueYear(), 42);
    // The real kinds have to be back before the links are read, because LoadLinks evaluates the
    // town a second time and then finds R3.
    for (const auto& cell : {std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 2}})
        m_World.Tile(cell.first, cell.second)->kind = 31;
    game_test::ReadFrom(links, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); });
    ASSERT_EQ(TypeName(copy), "R3");
    EXPECT_EQ(loaded->GetYears(), 12);
    EXPECT_EQ(loaded->GetDueYear(), 42);
    auto* reward = static_cast<kvgame::Loot*>(loaded->GetItem());
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->GetAmount(), 250);
    // Start normally begins the count, so it is called after the load to show that it leaves a
    // loaded due year alone.
    loaded->Start();
    EXPECT_EQ(loaded->GetDueYear(), 42);
    // Saving the loaded town gives the same bytes, so repeated saving and loading does not drift.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { copy->Save(w); }), state);
    // Start was called by hand on this countdown, and the fixture does not end it, so the test
    // does.
    loaded->OnDestroy();
}

TEST_F(TownTileTest, TheLinkRecordBringsBackItsCandidatesHidden)
{
    m_Town->candidateSlots = 2;
    m_Town->RefreshCandidates(false);
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 2);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });
    TownTile* copy = NewTown<TownTile>(2, 2);
    Around({11, 31}); // two slots, so the evaluation after the load keeps both
    const size_t made = g_TownPeople.size();
    g_Engine.active.clear();
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); });
    // Two characters made from the record (and none by the evaluation that
    // follows), each hidden under the town.
    ASSERT_EQ(copy->GetCandidates()->get_Count(), 2);
    // The maker was called twice, once for each saved candidate. An evaluation that refilled the
    // slots would raise the number further.
    EXPECT_EQ(g_TownPeople.size(), made + 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Character* c = copy->GetCandidates()->get_Item(i);
        EXPECT_FALSE(g_Engine.active[kvapi::ToBinding(c)]);
        EXPECT_EQ(g_Engine.parents[kvapi::ToBinding(c->get_transform().object())], copy->get_transform().object());
    }
    // The gender -1 tells the maker that none was chosen; the record supplies it afterwards.
    EXPECT_EQ(g_TownMakerCalls.back(), (std::pair<int32_t, int32_t>{-1, 0}));
}

// The evaluation after a load keeps the saved candidates as they are: a
// town whose neighbours now give fewer slots (a ruin's kind 8 tells no town)
// or more slots neither drops nor adds one, so the load saves back the same.
TEST_F(TownTileTest, ALoadedTownKeepsItsSavedCandidatesWhateverItsSlots)
{
    m_Town->candidateSlots = 1;
    m_Town->RefreshCandidates(false);
    ASSERT_EQ(m_Town->GetCandidates()->get_Count(), 1);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });
    const struct
    {
        // The saved town has one candidate. The first row offers no slot for it and the second
        // offers three, so both dropping and filling up would be noticed.
        std::vector<int32_t> around;
        int32_t slots;
    } cases[] = {{{8, 8, 8, 8}, 0}, {{11, 11, 31}, 3}};
    for (const auto& c : cases)
    {
        TownTile* copy = NewTown<TownTile>(2, 2);
        Around(c.around);
        const size_t made = g_TownPeople.size();
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); });
        EXPECT_EQ(copy->candidateSlots, c.slots);
        EXPECT_EQ(copy->GetCandidates()->get_Count(), 1) << c.slots;
        EXPECT_EQ(g_TownPeople.size(), made + 1) << "only the saved candidate is made";
        // The whole records can be equal although the vacancy years differ in memory: INT32_MIN in
        // the saved town and the 0 it was loaded as are both written as 0.
        EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { copy->SaveLinks(w); }), bytes);
    }
}

// A place whose candidate could not be made is left out of the record.
TEST_F(TownTileTest, AnEmptyCandidatePlaceIsNotSaved)
{
    m_Town->candidateSlots = 2;
    m_Town->RefreshCandidates(false);
    Character* kept = m_Town->GetCandidates()->get_Item(1);
    // Empties the entry but keeps the list at two, as a candidate that could not be made would.
    m_Town->GetCandidates()->set_Item(0, nullptr);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); });
    const std::vector<uint8_t> one = game_test::Written([&](srt::BinaryWriter* w) { kept->SaveRecord(w); });
    m_Town->GetCandidates()->RemoveAt(0);
    // With the empty entry removed the record is the same, so the stored count covers only the
    // candidates actually written and a load does not expect one too many.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { m_Town->SaveLinks(w); }), bytes);
    EXPECT_GT(bytes.size(), one.size());
}

TEST_F(TownTileTest, ANewTypeShowsItsSpriteOrItsHolidaySpriteAtChristmas)
{
    (void)kvgame::HolidayCalendar::GetCurrentHoliday(); // today's holiday found first
    const int32_t today = kvgame::HolidayCalendar::s_Holiday;
    kvgame::HolidayCalendar::s_Holiday = 0;
    m_Town->spriteRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
    for (const char* name : {"R3", "R14"})
    {
        Type(name)->sprite = game_test::NewAlive<KavelEngine::Sprite>();
        Type(name)->holidaySprite = game_test::NewAlive<KavelEngine::Sprite>();
    }
    Around({31, 31, 31});
    m_Town->EvaluateTownType();
    ASSERT_FALSE(g_Engine.spritesSet.empty());
    EXPECT_EQ(g_Engine.spritesSet.back(), Type("R3")->sprite);
    // The normal sprite was shown with holiday 0; with 6 the next new type takes its holiday
    // sprite. The sprite is chosen when the type changes, so the kinds are changed as well.
    kvgame::HolidayCalendar::s_Holiday = 6;
    for (int32_t x : {1, 3})
        m_World.Tile(x, 2)->kind = 3;
    m_World.Tile(2, 3)->kind = 3;
    m_Town->EvaluateTownType();
    EXPECT_EQ(TypeName(m_Town), "R14");
    EXPECT_EQ(g_Engine.spritesSet.back(), Type("R14")->holidaySprite);
    // Unlike the first type a town gets, a change from one type to another is marked for the next
    // turn.
    EXPECT_TRUE(m_Town->IsTypeChangePending());
    // The holiday is static and shared with other tests, so today's value is put back.
    kvgame::HolidayCalendar::s_Holiday = today;
}

// A home with a resident count takes a copy of its fixed type whose people
// carry nothing and keeps the residents it has; with a count of 0 it rolls
// like any town. Its object gets its fixed name.
TEST_F(TownTileTest, AHomeKeepsItsFixedTypeAndItsResidents)
{
    TownType* home = GiveType("Home");
    // One empty entry is enough to tell the type's own goods from the emptied copy.
    home->goods = srt::Array<kvgame::Equipment*>::New(1);
    auto* rolled = NewTown<kvgame::HomeTile>(1, 1);
    rolled->residentCount = 0;
    rolled->EvaluateTownType();
    // The cells around (1, 1) hold nothing that counts, so rolling gives P0 and not the home's
    // type.
    EXPECT_EQ(TypeName(rolled), "P0");

    auto* fixed = NewTown<kvgame::HomeTile>(3, 3);
    fixed->residentCount = 2;
    fixed->EvaluateTownType();
    TownType* copy = fixed->GetTownType();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, home);
    ASSERT_NE(copy->goods, nullptr);
    // The copy gets an array of length 0, not null, and the shared type keeps its goods. Emptying
    // the type itself would take them from everything that uses it.
    EXPECT_EQ(copy->goods->Length(), 0);
    EXPECT_EQ(home->goods->Length(), 1);
    ASSERT_EQ(fixed->GetCandidates()->get_Count(), 2);
    const std::vector<Character*> residents{fixed->GetCandidates()->get_Item(0), fixed->GetCandidates()->get_Item(1)};
    // A higher count does not fill up a home that already has residents; both stay the same
    // objects in the same order.
    fixed->residentCount = 3;
    fixed->EvaluateTownType();
    ASSERT_EQ(fixed->GetCandidates()->get_Count(), 2);
    EXPECT_EQ(fixed->GetCandidates()->get_Item(0), residents[0]);
    EXPECT_EQ(fixed->GetCandidates()->get_Item(1), residents[1]);

    fixed->Awake();
    EXPECT_EQ(g_Engine.names[fixed->get_gameObject().object()], "Home");
}

// A resident whose years in the home are over leaves, and the home takes a
// new one in the emptied entry while keeping the other.
TEST_F(TownTileTest, AHomeFillsTheEntryALeavingResidentEmptied)
{
    GiveType("Home");
    auto* home = NewTown<kvgame::HomeTile>(3, 3);
    home->residentCount = 2;
    home->EvaluateTownType();
    ASSERT_EQ(home->GetCandidates()->get_Count(), 2);
    Character* stays = home->GetCandidates()->get_Item(1);
    Character* leaves = home->GetCandidates()->get_Item(0);
    // Both arrived in year 30. Moving this one to 40 means that in year 50 only the other has
    // completed the 20 years: 50 - 30 = 20 against 50 - 40 = 10.
    stays->SetArrivalYear(40);
    m_Controller->year = leaves->GetArrivalYear() + 20;
    home->OnYearChanged(m_Controller->year);
    ASSERT_EQ(home->GetCandidates()->get_Count(), 2);
    // The newcomer takes the entry that was emptied instead of being added at the end, so the
    // resident who stays keeps index 1.
    Character* newcomer = home->GetCandidates()->get_Item(0);
    EXPECT_NE(newcomer, nullptr);
    EXPECT_NE(newcomer, leaves);
    EXPECT_EQ(home->GetCandidates()->get_Item(1), stays);
}
