// The game's characters:
// - RecalculateBonuses of a non-player character wearing four pieces, beside
//   plain C++ that makes a record of the same size with the same collector
//   call (one zeroed managed allocation) and adds the same 19 fields of the
//   same four Equipment objects;
// - CharacterMover::PlanMove(0, true) for 100 characters on a 10 x 10 map,
//   beside a C++ loop over the same managed tile grid that finds the same
//   grid position, makes the same five neighbour look-ups per character, the
//   same gate and entry tests (the entry test through the same runtime vtable
//   slot) and rebuilds a std::vector<int> per character.
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

// Compares two pieces of character logic, the totalling of equipment bonuses and the planning of a
// move, with hand-written loops over the same managed objects. CharacterBenchStart must succeed
// first; Wearer and Walkers then build their fixtures on first use and keep them in
// CharacterBenchRoots, so both rows of a pair see identical data. Positions come from two
// address-keyed maps behind the fake transform calls. The reference functions serve twice: they
// give the expected result before timing starts, and they are the work being timed in the
// reference rows.
struct Vector3f;

namespace
{
using kvgame::Character;
using kvgame::CharacterMover;
using kvgame::Equipment;
using kvgame::MapTile;
using kvgame::StatBonus;
using kvgame::WorldMap;
using KavelEngine::Vector3;

int64_t g_CharacterBenchNative = 1; // a live engine object for every wrapper
// Each component's transform, and each transform's position.
std::unordered_map<const void*, KavelEngine::Transform*> g_CharacterBenchTransforms;
std::unordered_map<const void*, Vector3> g_CharacterBenchPositions;

// Lookup is by address, so a component has to go through CharacterBenchPlace before its transform
// is asked for.
ScriptingObject* CharacterBenchTransform(ScriptingObject* component)
{
    return kvapi::ToBinding(g_CharacterBenchTransforms[component]);
}
// Answers from the position table; the cast relies on Vector3f having the memory layout of
// Vector3.
void CharacterBenchPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = g_CharacterBenchPositions[transform];
}

// Holds what the benchmarks keep between runs, for the collector.
struct CharacterBenchRoots : srt::Object
{
    KV_CLASS(CharacterBenchRoots);
    static inline Character* s_Wearer = nullptr;
    static inline WorldMap* s_Map = nullptr;
    static inline srt::Array<Character*>* s_Walkers = nullptr;
    // Roots the expected totals while the timed loop allocates thousands of other records. Each
    // bonus benchmark overwrites it with its own.
    static inline StatBonus* s_Last = nullptr;
};
void CharacterBenchRoots::RegisterClass(srt::ClassBuilder<CharacterBenchRoots>& c)
{
    c.static_field<&CharacterBenchRoots::s_Wearer>("wearer", srt::Private);
    c.static_field<&CharacterBenchRoots::s_Map>("map", srt::Private);
    c.static_field<&CharacterBenchRoots::s_Walkers>("walkers", srt::Private);
    c.static_field<&CharacterBenchRoots::s_Last>("last", srt::Private);
}
const srt::ImageRegistration kCharacterBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<CharacterBenchRoots>("GameBench", "CharacterBenchRoots"); },
};

// Runs once, and a failure is remembered. The fake calls are registered before the runtime starts;
// the fixtures are left to Wearer and Walkers, which need it running.
bool CharacterBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameCharacterBenchmarks.dll", kCharacterBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &CharacterBenchTransform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &CharacterBenchPosition);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

// All wrappers share one native address. That is enough here because the fakes look objects up by
// wrapper address and never read through the native pointer.
template <class T> T* CharacterBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_CharacterBenchNative);
    return object;
}
// Gives a component a transform of its own and records both links, component to transform and
// transform to position. Only the map and its tiles are placed; a walker is located through its
// tile.
void CharacterBenchPlace(srt::Object* component, Vector3 position)
{
    auto* transform = CharacterBenchAlive<KavelEngine::Transform>();
    g_CharacterBenchTransforms[component] = transform;
    g_CharacterBenchPositions[transform] = position;
}

// ---- RecalculateBonuses ----------------------------------------------------

Character* Wearer()
{
    // Built once, so the two bonus benchmarks total the very same four pieces.
    if (CharacterBenchRoots::s_Wearer != nullptr)
        return CharacterBenchRoots::s_Wearer;
    auto* wearer = CharacterBenchRoots::s_Wearer = CharacterBenchAlive<Character>();
    wearer->equipment = kvapi::NewArray<Equipment*>(4);
    // A fixed seed gives the same pieces in every run, so timings stay comparable.
    std::mt19937 random(11);
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        auto* e = CharacterBenchAlive<Equipment>();
        // Slots 0 to 3 get the ids 60, 61, 2 and 3.
        e->id = slot < 2 ? 60 + slot : slot;
        e->specialCount = static_cast<int32_t>(random() % 3);
        // Set on a single piece, as actionFlagB is on slot 3, so the total is true only if the
        // flags of all the slots are combined and not just taken from the last one.
        e->canEnterWater = slot == 1;
        e->goldTakenOnWin = 0.01f * static_cast<float>(random() % 10);
        e->yearsDrained = static_cast<int32_t>(random() % 4);
        e->priceDiscount = 0.05f;
        e->actionFlagB = slot == 3;
        e->extraStrikeChance = 0.02f;
        wearer->equipment->data()[slot] = e;
    }
    return wearer;
}

// The same sums of the same fields into a record of the same size.
[[gnu::noinline]] StatBonus* ReferenceTotals(srt::Array<Equipment*>* slots)
{
    // The new record starts zeroed, which the sums and the flag tests below depend on.
    auto* t = static_cast<StatBonus*>(srt::ObjectNew(srt::ClassOf<StatBonus>()));
    // Slots are visited in ascending order. Float addition depends on order, and SameTotals
    // compares the sums exactly.
    for (int32_t i = 0; i < 4; ++i)
    {
        // An empty slot adds nothing. The array must have at least four entries, as its length is
        // not read.
        const Equipment* e = slots->data()[i];
        if (e == nullptr)
            continue;
        t->specialCount += e->specialCount;
        // Flags are combined with "or", so one piece is enough to grant them, while numbers add
        // up: four discounts of 0.05 make about 0.2.
        t->canEnterWater = t->canEnterWater || e->canEnterWater;
        t->enterAnyLocation = t->enterAnyLocation || e->enterAnyLocation;
        t->attackProof = t->attackProof || e->attackProof;
        t->goldTakenOnWin += e->goldTakenOnWin;
        t->equipmentTakeChance += e->equipmentTakeChance;
        t->yearsDrained += e->yearsDrained;
        t->fleePenaltyDiscount += e->fleePenaltyDiscount;
        t->fightScoreBonus += e->fightScoreBonus;
        t->tileLootBonusA += e->tileLootBonusA;
        t->scoreLootBonus += e->scoreLootBonus;
        t->yearsTakenOnWin += e->yearsTakenOnWin;
        t->killScoreBonus += e->killScoreBonus;
        t->sellBonus += e->sellBonus;
        t->priceDiscount += e->priceDiscount;
        t->actionFlagA = t->actionFlagA || e->actionFlagA;
        t->actionFlagB = t->actionFlagB || e->actionFlagB;
        t->tileLootBonusB += e->tileLootBonusB;
        t->extraStrikeChance += e->extraStrikeChance;
    }
    return t;
}

// Compares the seven bonus fields that Wearer fills in; the others stay zero there. The floats are
// tested with ==, which holds only while both sides add the same values in the same order. A new
// field set in Wearer needs a line here too.
bool SameTotals(const StatBonus* a, const StatBonus* b)
{
    return a->specialCount == b->specialCount && a->yearsDrained == b->yearsDrained &&
           a->canEnterWater == b->canEnterWater && a->actionFlagB == b->actionFlagB &&
           a->priceDiscount == b->priceDiscount && a->goldTakenOnWin == b->goldTakenOnWin &&
           a->extraStrikeChance == b->extraStrikeChance;
}

// Repeats per iteration, so that the one comparison after them weighs little in the measured time.
constexpr int kRecalculations = 1000;

void BM_CharacterRecalculateBonuses(benchmark::State& state)
{
    if (!CharacterBenchStart())
        return state.SkipWithError("the script runtime did not start");
    Character* wearer = Wearer();
    // Worked out before the timed loop, from the same equipment array that the character totals.
    const StatBonus* expected = CharacterBenchRoots::s_Last = ReferenceTotals(wearer->equipment);
    for (auto _ : state)
    {
        for (int i = 0; i < kRecalculations; ++i)
        {
            // Dropping the old record first means that whatever is found afterwards was made by
            // this call and is not left over from the one before.
            wearer->statBonus = nullptr;
            wearer->RecalculateBonuses();
            benchmark::DoNotOptimize(wearer->statBonus);
        }
        if (!SameTotals(wearer->statBonus, expected))
            return state.SkipWithError("the totals differ from the worn pieces' sums");
    }
    state.SetItemsProcessed(state.iterations() * kRecalculations);
}

void BM_ReferenceRecalculateBonuses(benchmark::State& state)
{
    if (!CharacterBenchStart())
        return state.SkipWithError("the script runtime did not start");
    Character* wearer = Wearer();
    const StatBonus* expected = CharacterBenchRoots::s_Last = ReferenceTotals(wearer->equipment);
    StatBonus* totals = nullptr;
    for (auto _ : state)
    {
        for (int i = 0; i < kRecalculations; ++i)
        {
            // Each pass drops the previous record for the collector, so the reference carries the
            // same allocation load. Only the last record is compared.
            totals = ReferenceTotals(wearer->equipment);
            benchmark::DoNotOptimize(totals);
        }
        if (!SameTotals(totals, expected))
            return state.SkipWithError("the reference's totals differ");
    }
    state.SetItemsProcessed(state.iterations() * kRecalculations);
}

// ---- PlanMove ----------------------------------------------------------------

constexpr int32_t kMapSize = 10;
// Must equal kMapSize * kMapSize, since walkers are stored by cell index, 0 to 99.
constexpr int32_t kWalkers = 100;

// A 10 x 10 map with one character on every cell; a fifth of the tiles
// refuse entry (kind 6).
srt::Array<Character*>* Walkers()
{
    // Built on the first call and then shared, so the plans of both rows and the expected count
    // refer to the same map.
    if (CharacterBenchRoots::s_Walkers != nullptr)
        return CharacterBenchRoots::s_Walkers;
    auto* map = CharacterBenchRoots::s_Map = CharacterBenchAlive<WorldMap>();
    map->width = kMapSize;
    map->height = kMapSize;
    map->tiles = kvapi::NewArray<MapTile*>(kMapSize * kMapSize);
    // The map gets its position before GridToWorld is called on it for the tiles below.
    CharacterBenchPlace(map, Vector3{0.0f, 0.0f, 0.0f});
    auto* walkers = CharacterBenchRoots::s_Walkers = kvapi::NewArray<Character*>(kWalkers);
    // The fixed seed decides which tiles refuse entry, so the expected number of moves is the same
    // in every run.
    std::mt19937 random(3);
    for (int32_t x = 0; x < kMapSize; ++x)
        for (int32_t y = 0; y < kMapSize; ++y)
        {
            auto* tile = CharacterBenchAlive<MapTile>();
            tile->kind = random() % 5 == 0 ? 6 : 0;
            tile->worldMap = map;
            CharacterBenchPlace(tile, map->GridToWorld(x, y));
            // Cells are stored column by column, x * height + y, so cell (3, 4) is at 34.
            // ReferencePlan uses the same formula, and the two must change together.
            map->tiles->data()[x * kMapSize + y] = tile;
            auto* walker = CharacterBenchAlive<Character>();
            auto* mover = CharacterBenchAlive<CharacterMover>();
            // The link goes both ways: the benchmark reaches the mover through the walker, and the
            // mover needs the walker it plans for.
            mover->character = walker;
            walker->mover = mover;
            walker->tile = tile;
            walkers->data()[x * kMapSize + y] = walker;
        }
    return walkers;
}

// The same work as the base plan, over std::vector.
[[gnu::noinline]] int64_t ReferencePlan(Character* walker, std::vector<int>& out)
{
    // Assigning a new vector gives up the old buffer, so each plan that allows a move allocates
    // again. Calling clear() would keep the capacity and make the reference cheaper than a list
    // built afresh.
    out = std::vector<int>();
    WorldMap* map = walker->tile->GetWorldMap();
    const kvgame::GridCoord here = walker->tile->GetGridPosition();
    for (int32_t d = 0; d <= 4; ++d)
    {
        const kvgame::GridCoord c = kvgame::GridCoord::Step(here, d);
        // Must come before the index is worked out. On this map (0, 10) would give 0 * 10 + 10 =
        // 10, which is really cell (1, 0), and a negative x would point before the array.
        if (!map->IsInBounds(c))
            continue;
        MapTile* tile = map->tiles->data()[c.x * map->height + c.y];
        // The null test comes first because the type test needs an object. The map here holds
        // plain MapTile objects and no gates, so the type test costs time but rejects nothing.
        if (tile == nullptr || srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::GateTile>()))
            continue;
        // The tile itself decides, and a refused direction is left out, so the list holds just the
        // open ones in ascending order.
        if (tile->CanBeEnteredBy(walker))
            out.push_back(d);
    }
    return static_cast<int64_t>(out.size());
}

int64_t ExpectedAllowed()
{
    // Summed once, outside the timed loops, over all walkers. With five directions each the total
    // cannot exceed 500. The runtime must already be running, because Walkers may allocate here.
    static const int64_t allowed = []
    {
        int64_t total = 0;
        std::vector<int> directions;
        srt::Array<Character*>* walkers = Walkers();
        for (int32_t i = 0; i < kWalkers; ++i)
            total += ReferencePlan(walkers->data()[i], directions);
        return total;
    }();
    return allowed;
}

void BM_CharacterPlanMove(benchmark::State& state)
{
    if (!CharacterBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<Character*>* walkers = Walkers();
    // Fetched before the loop, so that neither building the map nor the first reference pass is
    // timed.
    const int64_t expected = ExpectedAllowed();
    for (auto _ : state)
    {
        int64_t allowed = 0;
        for (int32_t i = 0; i < kWalkers; ++i)
        {
            // Planning goes through the mover, and its result is read back from allowedDirections.
            // Just the number of directions is added up, so the check compares totals and not the
            // single directions.
            CharacterMover* mover = walkers->data()[i]->mover;
            mover->PlanMove(0, true);
            allowed += mover->allowedDirections->get_Count();
        }
        if (allowed != expected)
            return state.SkipWithError("the plans differ from the reference's");
        benchmark::DoNotOptimize(allowed);
    }
    state.SetItemsProcessed(state.iterations() * kWalkers);
}

void BM_ReferencePlanMove(benchmark::State& state)
{
    if (!CharacterBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<Character*>* walkers = Walkers();
    const int64_t expected = ExpectedAllowed();
    // Reused as a variable only; ReferencePlan replaces its contents, buffer included, for each
    // walker.
    std::vector<int> directions;
    for (auto _ : state)
    {
        int64_t allowed = 0;
        for (int32_t i = 0; i < kWalkers; ++i)
            allowed += ReferencePlan(walkers->data()[i], directions);
        if (allowed != expected)
            return state.SkipWithError("the reference's plans changed");
        benchmark::DoNotOptimize(allowed);
    }
    state.SetItemsProcessed(state.iterations() * kWalkers);
}
} // namespace

// Whichever benchmark of a pair runs first builds the shared fixture, so the order of registration
// does not affect the results.
BENCHMARK(BM_CharacterRecalculateBonuses);
BENCHMARK(BM_ReferenceRecalculateBonuses);
// bench-target: BM_CharacterRecalculateBonuses <= 3x BM_ReferenceRecalculateBonuses
BENCHMARK(BM_CharacterPlanMove);
BENCHMARK(BM_ReferencePlanMove);
// bench-target: BM_CharacterPlanMove <= 2x BM_ReferencePlanMove
BENCHMARK_MAIN();
