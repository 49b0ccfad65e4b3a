// The special places' year: 100 year changes of the controller on a 3 x 3
// world whose maps hold five lairs, five key gates and five town-bonus tiles
// each, raised through the controller's year event, beside a reference that
// calls every handler of that event's invocation list directly from C++, in
// the same order, on the same objects. Half the lairs are open and relock
// during the run, every lair comes due to spawn every five years, the gates'
// key countdowns pay every five years and the town-bonus countdowns every
// ten. Each batch starts from the same state, set outside the timing.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/LairTile.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int kMaps = 9;
constexpr int kEach = 5; // lairs, gates and town-bonus tiles per map
constexpr int kYears = 100;
constexpr int32_t kFirstYear = 200;

int64_t g_PlaceBenchNative = 1; // a live engine object for every wrapper
int64_t g_PlaceBenchClones = 0;   // items copied by the countdowns' payments
int64_t g_PlaceBenchExpectedClones = -1; // per batch, as the first batch made them

struct PlaceBenchRoots : srt::Object
{
    KV_CLASS(PlaceBenchRoots);
    static inline kvgame::MainGameController* s_Controller = nullptr;
    static inline srt::Array<kvgame::LairTile*>* s_Lairs = nullptr;
    static inline srt::Array<kvgame::YearCountdown*>* s_Countdowns = nullptr;
    static inline srt::Array<kvgame::WorldMap*>* s_Maps = nullptr;
};
void PlaceBenchRoots::RegisterClass(srt::ClassBuilder<PlaceBenchRoots>& c)
{
    c.static_field<&PlaceBenchRoots::s_Controller>("controller", srt::Private);
    c.static_field<&PlaceBenchRoots::s_Lairs>("lairs", srt::Private);
    c.static_field<&PlaceBenchRoots::s_Countdowns>("countdowns", srt::Private);
    c.static_field<&PlaceBenchRoots::s_Maps>("maps", srt::Private);
}
const srt::ImageRegistration kPlaceBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<PlaceBenchRoots>("GameBench", "PlaceBenchRoots"); },
};

template <class T> T* PlaceBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_PlaceBenchNative);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return object;
}
ScriptingObject* PlaceBenchClone(ScriptingObject* original)
{
    ++g_PlaceBenchClones;
    srt::Object* copy = GameBenchMemberwiseCopy(kvapi::FromBinding<srt::Object>(original));
    return kvapi::ToBinding(copy);
}
void PlaceBenchNoComponent(ScriptingObject*, ScriptingObject*, void* oneFurther)
{
    static_cast<srt::Object**>(oneFurther)[-1] = nullptr;
}
// No item tables and no pickup prefab: a countdown that pays copies its
// item and finds nowhere to show it (the warning is dropped).
ScriptingObject* PlaceBenchLoadAll(ScriptingObject*, ScriptingObject*)
{
    return kvapi::ToBinding(srt::Array<kvapi::Ref<KavelEngine::Object>>::New(0));
}
ScriptingObject* PlaceBenchLoad(ScriptingObject*, ScriptingObject*)
{
    return nullptr;
}
void PlaceBenchLog(int32_t, ScriptingObject*, ScriptingObject*) {}
// The settings keep their defaults; a release player.
int32_t PlaceBenchPrefInt(ScriptingObject*, int32_t defaultValue)
{
    return defaultValue;
}
bool PlaceBenchNotDebug()
{
    return false;
}

kvgame::LocationSprites* NewSprites(kvgame::MapTile* owner)
{
    auto* sprites = PlaceBenchAlive<kvgame::LocationSprites>();
    sprites->owner = owner;
    return sprites;
}

bool PlaceBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GamePlaceBenchmarks.dll", kPlaceBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &PlaceBenchClone);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &PlaceBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &PlaceBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &PlaceBenchLoadAll);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &PlaceBenchLoad);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &PlaceBenchLog);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &PlaceBenchPrefInt);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &PlaceBenchNotDebug);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        kvgame::HolidayCalendar::s_Holiday = 0; // a plain day: no holiday pictures
        auto* controller = PlaceBenchAlive<kvgame::MainGameController>();
        controller->year = kFirstYear;
        PlaceBenchRoots::s_Controller = controller;
        kvgame::MainGameController::s_Instance = controller;
        auto* key = PlaceBenchAlive<kvgame::Equipment>();
        key->id = kvgame::KeyGateTile::kKeyId;
        auto* gold = PlaceBenchAlive<kvgame::Loot>();
        gold->id = 5;
        gold->amount = 25;
        PlaceBenchRoots::s_Maps = srt::Array<kvgame::WorldMap*>::New(kMaps);
        PlaceBenchRoots::s_Lairs = srt::Array<kvgame::LairTile*>::New(kMaps * kEach);
        PlaceBenchRoots::s_Countdowns = srt::Array<kvgame::YearCountdown*>::New(2 * kMaps * kEach);
        int lairs = 0;
        int countdowns = 0;
        for (int m = 0; m < kMaps; ++m)
        {
            auto* map = PlaceBenchAlive<kvgame::WorldMap>();
            map->level = 1 + m % 3;
            map->spawnLimit = 6;
            (*PlaceBenchRoots::s_Maps)[m] = map;
            for (int i = 0; i < kEach; ++i)
            {
                // Registered in the order a map's tiles wake: lair, gate, town bonus.
                auto* lair = PlaceBenchAlive<kvgame::LairTile>();
                lair->worldMap = map;
                lair->sprites = NewSprites(lair);
                lair->spawnInterval = 5;
                lair->Awake();
                (*PlaceBenchRoots::s_Lairs)[lairs++] = lair;

                auto* gate = PlaceBenchAlive<kvgame::KeyGateTile>();
                gate->worldMap = map;
                gate->sprites = NewSprites(gate);
                auto* keys = PlaceBenchAlive<kvgame::EquipmentCountdown>();
                keys->years = 5;
                keys->equipmentId = kvgame::KeyGateTile::kKeyId;
                keys->item = key;
                keys->tile = gate;
                gate->countdown = keys;
                gate->Awake();
                keys->StartCounting();
                (*PlaceBenchRoots::s_Countdowns)[countdowns++] = keys;

                auto* bonus = PlaceBenchAlive<kvgame::TownBonusTile>();
                bonus->worldMap = map;
                auto* income = PlaceBenchAlive<kvgame::LootCountdown>();
                income->years = 10;
                income->lootKind = 5;
                income->lootAmount = 25;
                income->item = gold;
                income->tile = bonus;
                bonus->income = income;
                bonus->Awake();
                income->StartCounting();
                (*PlaceBenchRoots::s_Countdowns)[countdowns++] = income;
            }
        }
        return true;
    }();
    return started;
}

// The state every batch starts from: the year before the run, lairs due in
// turn (every second one open since 150 years before the end, so it relocks
// on the way), and every countdown due in its first years.
void ResetWorld()
{
    kvgame::MainGameController* controller = PlaceBenchRoots::s_Controller;
    controller->year = kFirstYear;
    g_PlaceBenchClones = 0;
    for (intptr_t i = 0; i < PlaceBenchRoots::s_Lairs->Length(); ++i)
    {
        kvgame::LairTile* lair = (*PlaceBenchRoots::s_Lairs)[i];
        const bool open = i % 2 == 0;
        lair->sprites->unlocked = open;
        lair->isEnterable = open;
        lair->unlockYear = kFirstYear - 50;
        lair->nextSpawnYear = kFirstYear + 1 + static_cast<int32_t>(i % 5);
    }
    for (intptr_t i = 0; i < PlaceBenchRoots::s_Countdowns->Length(); ++i)
    {
        kvgame::YearCountdown* countdown = (*PlaceBenchRoots::s_Countdowns)[i];
        countdown->dueYear = kFirstYear + 1 + static_cast<int32_t>(i % countdown->years);
    }
}
// Every open lair relocked and every lair came due in turn; the countdowns
// paid as often as in every other batch (their due years stay, as no pickup
// showed, so they pay every year once due).
bool PlacesDidTheirYears()
{
    if (g_PlaceBenchClones == 0 || (g_PlaceBenchExpectedClones >= 0 && g_PlaceBenchClones != g_PlaceBenchExpectedClones))
        return false;
    g_PlaceBenchExpectedClones = g_PlaceBenchClones;
    for (intptr_t i = 0; i < PlaceBenchRoots::s_Lairs->Length(); ++i)
    {
        kvgame::LairTile* lair = (*PlaceBenchRoots::s_Lairs)[i];
        if (lair->IsUnlocked() || lair->nextSpawnYear <= kFirstYear + kYears)
            return false;
    }
    return true;
}

void BM_PlaceYearEvent(benchmark::State& state)
{
    if (!PlaceBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = PlaceBenchRoots::s_Controller;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetWorld();
        state.ResumeTiming();
        for (int y = 1; y <= kYears; ++y)
            controller->SetYear(kFirstYear + y);
        if (!PlacesDidTheirYears())
            return state.SkipWithError("a place missed its year");
    }
    state.SetItemsProcessed(state.iterations() * kYears);
}

// The event's handlers, called as the event would call them.
void CallHandler(srt::Delegate* handler, int32_t year)
{
    srt::Object* target = handler->_target;
    if (srt::ObjectIsInstanceOf(target, srt::ClassOf<kvgame::LairTile>()))
        static_cast<kvgame::LairTile*>(target)->OnYearChanged(year);
    else
        static_cast<kvgame::YearCountdown*>(target)->OnYearChanged(year);
}

void BM_ReferencePlaceYearCalls(benchmark::State& state)
{
    if (!PlaceBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = PlaceBenchRoots::s_Controller;
    srt::MulticastDelegate* event = controller->yearChanged;
    srt::Array<srt::Delegate*>* list = event != nullptr ? event->_invocationList : nullptr;
    if (list == nullptr || list->Length() != 3 * kMaps * kEach)
        return state.SkipWithError("the year event does not hold every place's handler");
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetWorld();
        state.ResumeTiming();
        for (int y = 1; y <= kYears; ++y)
        {
            const int32_t year = kFirstYear + y;
            controller->year = year;
            for (intptr_t i = 0; i < list->Length(); ++i)
                CallHandler((*list)[i], year);
        }
        if (!PlacesDidTheirYears())
            return state.SkipWithError("a place missed its year");
    }
    state.SetItemsProcessed(state.iterations() * kYears);
}
} // namespace

// bench-target: BM_PlaceYearEvent <= 1.3x BM_ReferencePlaceYearCalls
BENCHMARK(BM_PlaceYearEvent);
BENCHMARK(BM_ReferencePlaceYearCalls);
BENCHMARK_MAIN();
