// The game's map grid and turn queue:
// - 10^6 WorldMap::GetTile calls over a 10 x 10 map, a quarter of them
//   outside, beside a plain function doing the same bounds test and reading
//   the same managed tile array by index;
// - 10,000 actors that end their turn inside their start call, through
//   EnqueueTurn/RunNextTurn, beside plain C++ over a vector of deques doing
//   the same per-turn work besides the queue: the two log calls with the
//   same texts, the two HUD refreshes, one Delegate::Combine and one
//   Delegate::Remove, and the start call through the same interface
//   dispatch.
#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace
{
using kvgame::MainGameController;
using kvgame::MapTile;
using kvgame::TurnEndedHandler;
using kvgame::WorldMap;

int64_t g_BenchNative = 1; // a live engine object for every wrapper
int64_t g_BenchLogs = 0;

void BenchLog(int32_t, ScriptingObject*, ScriptingObject*)
{
    ++g_BenchLogs;
}
// The string is made on the first call and handed out again after that, so reading a name adds no
// further allocation to either row.
ScriptingObject* BenchName(ScriptingObject*)
{
    static srt::String* name = srt::StringNew("actor");
    return reinterpret_cast<ScriptingObject*>(name);
}

// What the controller's Awake asks of the engine: no camera, no named
// objects, no stored settings.
ScriptingObject* BenchNothing()
{
    return nullptr;
}
ScriptingObject* BenchFindNothing(ScriptingObject*)
{
    return nullptr;
}
void BenchNoComponent(ScriptingObject*, ScriptingObject*, void* oneFurther)
{
    // The caller passes the address one pointer past its result slot, so index -1 is the slot
    // itself; null there reports that no component was found.
    static_cast<srt::Object**>(oneFurther)[-1] = nullptr;
}
float BenchStoredFloat(ScriptingObject*, float defaultValue)
{
    return defaultValue;
}
int32_t BenchStoredInt(ScriptingObject*, int32_t defaultValue)
{
    return defaultValue;
}
bool BenchNo()
{
    return false;
}

// An actor that ends its turn inside its start call; the reference's actors
// are the same class with the reference's handler.
struct BenchActor : KavelEngine::MonoBehaviour
{
    KV_CLASS(BenchActor);
    TurnEndedHandler* turnEnded;
    // Not reset between rows or iterations, so the rows compare sums taken before and after a
    // pass.
    int32_t starts;

    void AddTurnEndedHandler(TurnEndedHandler* handler) { kvgame::AddTurnEnded(turnEnded, handler); }
    void RemoveTurnEndedHandler(TurnEndedHandler* handler) { kvgame::RemoveTurnEnded(turnEnded, handler); }
    bool CanAct() { return true; }
    // Raising the event here makes the turns nest: in the reference row it calls OnTurnEnded,
    // which calls RunNext, which starts the next actor before this call returns. Actors a, b and c
    // give StartTurn(a) around StartTurn(b) around StartTurn(c), so the stack depth grows with
    // kActors.
    void StartTurn()
    {
        ++starts;
        kvgame::RaiseTurnEnded(turnEnded, this);
    }
};

// The reference queue: the same per-turn work over std containers.
struct BenchReference : srt::Object
{
    KV_CLASS(BenchReference);
    // The outer index is the priority level, and each deque's front acts next. The pointer borrows
    // a local of BM_ReferenceTurnQueue, so it is valid just while that row runs.
    static inline std::vector<std::deque<srt::Object*>>* s_Queues = nullptr;
    static inline srt::Object* s_Current = nullptr;
    static inline bool s_Running = false;
    static inline TurnEndedHandler* s_Handler = nullptr;
    static inline MainGameController* s_Hud = nullptr;
    // The collector's roots for everything the benchmarks keep between runs.
    static inline srt::Array<BenchActor*>* s_Actors = nullptr;
    static inline WorldMap* s_Map = nullptr;
    static inline MainGameController* s_Controller = nullptr;
    static inline kvgame::DebugOptions* s_Options = nullptr;

    // Starts one actor, from the highest level that is not empty, and leaves the rest to
    // OnTurnEnded, which calls back here. With every level empty it falls through and the chain
    // ends.
    static void RunNext()
    {
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // without wrapping inside the body: one queue gives level 0, no queues give no pass.
        for (size_t level = s_Queues->size(); level-- > 0;)
        {
            std::deque<srt::Object*>& queue = (*s_Queues)[level];
            if (queue.empty())
                continue;
            srt::Object* actor = queue.front();
            // The actor leaves the queue before its turn starts, because StartTurn re-enters
            // RunNext; still at the front, it would be started again and again.
            queue.pop_front();
            s_Running = true;
            s_Hud->UpdateHud();
            // The reveal around the player, which the test scene leaves
            // without one, as the controller's row does.
            if (!srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<kvgame::Character>()))
                s_Hud->RevealAroundPlayer();
            s_Current = actor;
            // Has to precede StartTurn: the actor raises its event inside that call, and without
            // the handler the queue would stop after one actor.
            kvgame::ITurnTaker::AddTurnEndedHandler(actor, s_Handler);
            Log("Turn starts: ", actor);
            kvgame::ITurnTaker::StartTurn(actor);
            return;
        }
    }
    static void OnTurnEnded(srt::Object* actor)
    {
        Log("Turn ends: ", actor);
        s_Running = false;
        s_Hud->UpdateHud();
        // The same actors are queued again on the next pass, so a handler left behind would add up
        // and fire twice for one turn.
        kvgame::ITurnTaker::RemoveTurnEndedHandler(actor, s_Handler);
        // Done before RunNext, which sets the next actor and runs the remaining turns inside its
        // own call.
        if (actor == s_Current)
            s_Current = nullptr;
        RunNext();
    }
    static void Log(const char* text, srt::Object* actor)
    {
        KavelEngine::Debug::Log(
            srt::StringOps::Concat(srt::StringNew(text), static_cast<KavelEngine::Object*>(actor)->get_name()));
    }
};

// RunNext and OnTurnEnded know an actor as a plain srt::Object and reach it through ITurnTaker, so
// the interface and its methods have to be registered here.
void BenchActor::RegisterClass(srt::ClassBuilder<BenchActor>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.implements<kvgame::ITurnTaker>();
    c.field<&BenchActor::turnEnded>("turnEnded", srt::Private);
    c.method<&BenchActor::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&BenchActor::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&BenchActor::CanAct>("CanAct");
    c.method<&BenchActor::StartTurn>("StartTurn");
}
void BenchReference::RegisterClass(srt::ClassBuilder<BenchReference>& c)
{
    // These statics hold managed objects, so the collector has to know them. s_Queues points to
    // native memory and stays out; the actors in it are kept alive by s_Actors.
    c.static_field<&BenchReference::s_Current>("current", srt::Private);
    c.static_field<&BenchReference::s_Handler>("handler", srt::Private);
    c.static_field<&BenchReference::s_Hud>("hud", srt::Private);
    c.static_field<&BenchReference::s_Actors>("actors", srt::Private);
    c.static_field<&BenchReference::s_Map>("map", srt::Private);
    c.static_field<&BenchReference::s_Controller>("controller", srt::Private);
    c.static_field<&BenchReference::s_Options>("options", srt::Private);
    // BM_ReferenceTurnQueue looks the method up by this name and one argument to build s_Handler,
    // so the string must change together with that lookup.
    c.method<&BenchReference::OnTurnEnded>("OnTurnEnded");
}

const srt::ImageRegistration kBenchImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<BenchActor>("GameBench", "BenchActor");
        image.add<BenchReference>("GameBench", "BenchReference");
    },
};

bool BenchStart()
{
    // The benchmark library may enter a row's function several times while it settles the
    // iteration count, so the runtime is started once and the result remembered, a failure
    // included. Images and engine calls are registered before srt::Start.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameGridBenchmarks.dll", kBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &BenchLog);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &BenchName);
        srt::RegisterInternalCall("KavelEngine.Camera::get_main", &BenchNothing);
        srt::RegisterInternalCall("KavelEngine.GameObject::Find", &BenchFindNothing);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &BenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &BenchFindNothing);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetFloat", &BenchStoredFloat);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &BenchStoredInt);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &BenchNo);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

// Allocates without running a constructor, so a caller that needs one calls ctor() itself, as Grid
// does for the map.
template <class T> T* BenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_BenchNative);
    return object;
}

// ---- GetTile -------------------------------------------------------------

constexpr int kCalls = 1000000;

struct BenchGrid
{
    WorldMap* map = nullptr;
    std::vector<int32_t> xs, ys;
    int64_t inside = 0; // calls that find a tile
};

BenchGrid& Grid()
{
    static BenchGrid grid = []
    {
        BenchGrid g;
        // Kept in a registered static before the next allocation, so a collection during the setup
        // finds the map.
        g.map = BenchReference::s_Map = BenchAlive<WorldMap>();
        g.map->ctor();
        // The 100 slots have to agree with the width and height the map holds after ctor(), since
        // nothing here sets them. Each slot is filled below, so a null result means a call
        // outside.
        g.map->tiles = kvapi::NewArray<MapTile*>(100);
        for (int32_t i = 0; i < 100; ++i)
            g.map->tiles->data()[i] = BenchAlive<MapTile>();
        std::mt19937 random(5);
        for (int i = 0; i < kCalls; ++i)
        {
            int32_t x = static_cast<int32_t>(random() % 10);
            int32_t y = static_cast<int32_t>(random() % 10);
            // One random bit picks the axis and another the side, while the other coordinate stays
            // in range. From x = 3 comes -4 or 13; the moved coordinate lies in -10 to -1 or in 10
            // to 19. A quarter of the million calls takes this branch, which leaves 750,000 in
            // `inside`.
            if (i % 4 == 3) // outside: past one edge or the other
                (random() & 1) != 0 ? x = (random() & 1) != 0 ? -1 - x : 10 + x
                                    : y = (random() & 1) != 0 ? -1 - y : 10 + y;
            else
                ++g.inside;
            g.xs.push_back(x);
            g.ys.push_back(y);
        }
        return g;
    }();
    return grid;
}

// Kept out of line so that the loop pays for a real call and the compiler cannot fold the bounds
// test into it.
[[gnu::noinline]] MapTile* ReferenceGetTile(srt::Array<MapTile*>* tiles, int32_t width, int32_t height, int32_t x,
                                            int32_t y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    // Tiles are stored column by column: x = 3, y = 4 with height 10 is index 34. x is widened
    // first, so the multiplication is done in pointer width.
    return tiles->data()[static_cast<intptr_t>(x) * height + y];
}

// One row: every call through `lookup`, checked against the tiles it must find.
template <class Lookup> void RunGetTileRow(benchmark::State& state, Lookup lookup)
{
    if (!BenchStart())
        return state.SkipWithError("the script runtime did not start");
    BenchGrid& g = Grid();
    for (auto _ : state)
    {
        int64_t found = 0;
        for (int i = 0; i < kCalls; ++i)
            found += lookup(g.map, g.xs[i], g.ys[i]) != nullptr;
        if (found != g.inside)
            return state.SkipWithError("the lookup missed tiles");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_WorldMapGetTile(benchmark::State& state)
{
    RunGetTileRow(state, [](WorldMap* map, int32_t x, int32_t y) { return map->GetTile(x, y); });
}

void BM_ReferenceGetTile(benchmark::State& state)
{
    RunGetTileRow(state, [](WorldMap* map, int32_t x, int32_t y)
                  { return ReferenceGetTile(map->tiles, map->width, map->height, x, y); });
}

// ---- The turn queue --------------------------------------------------------

constexpr int kActors = 10000;

std::vector<BenchActor*>& Actors()
{
    static std::vector<BenchActor*> actors = []
    {
        std::vector<BenchActor*> all;
        // The managed array keeps the actors alive; the vector beside it is native memory the
        // collector does not see. It is stored in s_Actors before the first actor is allocated.
        auto* keep = BenchReference::s_Actors = kvapi::NewArray<BenchActor*>(kActors);
        for (int i = 0; i < kActors; ++i)
            all.push_back(keep->data()[i] = BenchAlive<BenchActor>());
        return all;
    }();
    return actors;
}

int64_t StartsOf(const std::vector<BenchActor*>& actors)
{
    int64_t starts = 0;
    for (BenchActor* actor : actors)
        starts += actor->starts;
    return starts;
}

void BM_TurnQueueRun(benchmark::State& state)
{
    if (!BenchStart())
        return state.SkipWithError("the script runtime did not start");
    // A second entry into this function builds a new controller, so any instance from an earlier
    // entry is dropped before Awake runs.
    MainGameController::s_Instance = nullptr;
    // The round's end saves nothing: the queue's work is what is measured.
    auto* options = BenchReference::s_Options = BenchAlive<kvgame::DebugOptions>();
    options->tutorialActive = true;
    kvgame::DebugOptions::s_Instance = options;
    auto* controller = BenchReference::s_Controller = BenchAlive<MainGameController>();
    controller->ctor();
    controller->Awake();
    std::vector<BenchActor*>& actors = Actors();
    for (auto _ : state)
    {
        const int64_t before = StartsOf(actors);
        // Put back on each pass, because a finished pass leaves the player-turn phase; without
        // this the phase test below would pass on the previous result.
        controller->phase = kvgame::GamePhaseRoundStart;
        for (BenchActor* actor : actors)
            controller->EnqueueTurn(actor, 0);
        controller->RunNextTurn();
        if (StartsOf(actors) - before != kActors || controller->phase != kvgame::GamePhasePlayerTurn)
            return state.SkipWithError("the queue did not run every actor");
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}

void BM_ReferenceTurnQueue(benchmark::State& state)
{
    if (!BenchStart())
        return state.SkipWithError("the script runtime did not start");
    std::vector<std::deque<srt::Object*>> queues(1);
    BenchReference::s_Queues = &queues;
    BenchReference::s_Hud = BenchAlive<MainGameController>();
    // The target is null because OnTurnEnded is static. One delegate serves every actor, so the
    // timed work is adding and removing it, not making it.
    BenchReference::s_Handler = static_cast<TurnEndedHandler*>(
        srt::DelegateNew(srt::ClassOf<TurnEndedHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<BenchReference>(), "OnTurnEnded", 1)));
    std::vector<BenchActor*>& actors = Actors();
    for (auto _ : state)
    {
        const int64_t before = StartsOf(actors);
        for (BenchActor* actor : actors)
            queues[0].push_back(actor);
        // The nested turns have emptied the deque when this returns, so the next pass starts from
        // an empty queue.
        BenchReference::RunNext();
        if (StartsOf(actors) - before != kActors)
            return state.SkipWithError("the reference did not run every actor");
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
} // namespace

BENCHMARK(BM_WorldMapGetTile);
BENCHMARK(BM_ReferenceGetTile);
// bench-target: BM_WorldMapGetTile <= 1.5x BM_ReferenceGetTile
BENCHMARK(BM_TurnQueueRun);
BENCHMARK(BM_ReferenceTurnQueue);
// bench-target: BM_TurnQueueRun <= 1.3x BM_ReferenceTurnQueue
BENCHMARK_MAIN();
