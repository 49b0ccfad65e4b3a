// The tiles that change with the years, over a fake engine:
// (1) 100 year changes on a 3 x 3 world of 10 x 10 maps, each with 20
//     yearly tiles (10 recurring locations, 10 upkeep tiles whose connector
//     reaches a build site), through the controller's year event, beside the
//     same OnYearChanged calls made directly from C++: both rows do the same
//     neighbour look-ups, change-year writes (each recurring location opens
//     every 20 years and reveals its cross) and lifespan updates; the engine
//     row adds only the year event's delegate calls.
// (2) One frame of 100 water tiles' Update called directly, beside a loop
//     making the same engine calls per tile (the frame's delta time and the
//     overlay material's offset read and write).
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Material.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

namespace
{
// The maps stand three to a row: YearBenchStart takes m % 3 and m / 3 as a map's place in the
// world. Nine maps with ten tiles of two kinds make 180 yearly tiles.
constexpr int kMaps = 9;
constexpr int kSize = 10;
// Tile i of either kind stands at x = i, so this must not exceed kSize, or PlaceAt would be handed
// columns beyond the map's width.
constexpr int kPerKind = 10; // recurring and upkeep tiles per map
// SitesGrew expects this to be a whole number of 20-year openings. With 100, a location first due
// at year + 19 opens at + 19, 39, 59, 79 and 99 and is then due at + 119.
constexpr int kYears = 100;
constexpr int kWater = 100;

// Its address is what counts here, and the wrappers made by YearBenchAlive share it. A native
// pointer therefore can't tell two of them apart, so the maps below have to key on the script
// objects themselves.
int64_t g_YearBenchNative = 1; // a live engine object for every wrapper

// Positions of every object with a transform (the object stands for its
// transform), and each object's components by class.
std::map<const void*, KavelEngine::Vector3> g_Places;
// Order matters within a list: YearBenchComponent returns the first entry that fits the class
// asked for. The list is no owner; tiles in use are held by their map's array, the site components
// by YearBenchRoots.
std::map<const void*, std::vector<srt::Object*>> g_Parts;
// Keyed by the pointer the material's internal calls receive, so C++ code that looks an offset up
// has to pass the material through kvapi::ToBinding first.
std::map<const void*, KavelEngine::Vector2> g_Offsets;

// Holds the script objects that outlive one benchmark, so that both rows of a pair work on the
// same world. YearBenchStart fills it once, after the runtime has started.
struct YearBenchRoots : srt::Object
{
    KV_CLASS(YearBenchRoots);
    static inline srt::Array<kvgame::WorldMap*>* s_Maps = nullptr;
    // Alternates strictly: even slots hold an UpkeepTile, odd slots the RecurringLocationTile of
    // the same map and column. SitesGrew and the reference row cast by slot number without a type
    // check, so the filling order must stay.
    static inline srt::Array<kvgame::MapTile*>* s_Yearly = nullptr;
    // Holds the Lifespan of each build site, not the site's tile, at m * kPerKind + i: map 2,
    // column 3 is slot 23.
    static inline srt::Array<kvgame::Lifespan*>* s_Sites = nullptr;
    static inline srt::Array<kvgame::BuildSite*>* s_SiteParts = nullptr; // kept from the collector
    static inline srt::Array<kvgame::WaterTile*>* s_Water = nullptr;
    static inline kvgame::MainGameController* s_Controller = nullptr;
};
// The runtime learns of the statics through this builder, so a new script reference in the struct
// needs its own line here.
void YearBenchRoots::RegisterClass(srt::ClassBuilder<YearBenchRoots>& c)
{
    c.static_field<&YearBenchRoots::s_Maps>("maps", srt::Private);
    c.static_field<&YearBenchRoots::s_Yearly>("yearly", srt::Private);
    c.static_field<&YearBenchRoots::s_Sites>("sites", srt::Private);
    c.static_field<&YearBenchRoots::s_SiteParts>("siteParts", srt::Private);
    c.static_field<&YearBenchRoots::s_Water>("water", srt::Private);
    c.static_field<&YearBenchRoots::s_Controller>("controller", srt::Private);
}
// DeclareImage is given a count of 1 for this table. Another class can join the lambda, but
// another table entry needs that count raised too.
const srt::ImageRegistration kYearBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<YearBenchRoots>("GameBench", "YearBenchRoots"); },
};

// Makes a script object of class T that already has a native side, for T whose constructor takes
// no arguments.
template <class T> T* YearBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    // Set before the constructor runs, so that constructor code touching the engine object already
    // finds a native pointer that isn't null.
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_YearBenchNative);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return object;
}
// Serves both get_transform and get_gameObject. Component, transform and game object are thereby
// one pointer, and a tile has a single key in g_Places and g_Parts whichever way the game code
// reaches it.
ScriptingObject* YearBenchSelf(ScriptingObject* self)
{
    return self;
}
void YearBenchPosition(ScriptingObject* transform, KavelEngine::Vector3* value)
{
    *value = g_Places[transform];
}
// Stands in for the component look-up on both Component and GameObject. A part matches if its
// class is the wanted one or derives from it, so asking an upkeep tile for a MapTile gives the
// tile itself.
void YearBenchComponent(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    // The type arrives as a System.Type object; the runtime class to compare with is the handle
    // inside it.
    const auto* klass = reinterpret_cast<const srt::Class*>(kvapi::FromBinding<srt::SystemType>(type)->_impl.value);
    srt::Object* match = nullptr;
    if (const auto found = g_Parts.find(self); found != g_Parts.end())
        for (srt::Object* part : found->second)
            if (match == nullptr && srt::ClassIsSubclassOf(part->klass, klass))
                match = part;
    // The caller passes the address just after its result slot, hence the index -1. The slot is
    // written even without a match, so an object with no such component, or no list at all, yields
    // null.
    static_cast<srt::Object**>(oneFurther)[-1] = match;
}
// The draws give their lowest value: an opening lasts 20 years.
int32_t YearBenchDraw(int32_t min, int32_t)
{
    return min;
}
// None of the fakes reads an active flag, so dropping the change alters no later answer.
void YearBenchSetActive(ScriptingObject*, bool) {}
// Constant, so each frame moves an overlay by the same step. It must stay above zero, since
// OverlaysMoved demands that y grows: 0.02 / 30 is about 0.00067 a frame.
float YearBenchDeltaTime()
{
    return 0.02f;
}
// The record is four floats, scale x and y, then offset x and y. The scale is fixed at 1, while
// the offset is what YearBenchOffsetWrite last stored for this material.
void YearBenchOffsetRead(ScriptingObject* material, ScriptingObject*, Vector4f* record)
{
    auto* scaleAndOffset = reinterpret_cast<float*>(record);
    const KavelEngine::Vector2 o = g_Offsets[material];
    scaleAndOffset[0] = 1.0f, scaleAndOffset[1] = 1.0f, scaleAndOffset[2] = o.x, scaleAndOffset[3] = o.y;
}
// Unlike the read, the write passes two floats, the offset alone.
void YearBenchOffsetWrite(ScriptingObject* material, ScriptingObject*, const Vector2f* record)
{
    const auto* offset = reinterpret_cast<const float*>(record);
    g_Offsets[material] = KavelEngine::Vector2{offset[0], offset[1]};
}

// Puts a new tile of class T in one cell, replacing the tile that was there. The map's size, tile
// array and own place must be set before the call. Cells run column by column: with height 10, x =
// 3 and y = 2 is index 32.
template <class T> T* PlaceAt(kvgame::WorldMap* map, int32_t x, int32_t y, int32_t kind)
{
    T* tile = YearBenchAlive<T>();
    tile->kind = kind;
    tile->worldMap = map;
    g_Places[tile] = map->GridToWorld(x, y);
    // The tile starts as its own sole component; a build site's list is replaced by a longer one
    // afterwards.
    g_Parts[tile] = {tile};
    (*map->tiles)[static_cast<intptr_t>(x) * map->height + y] = tile;
    return tile;
}

// Builds the runtime and the world on the first call; later calls return the remembered result, a
// failed start included. Images and internal calls are declared before srt::Start, and script
// objects are made after it.
bool YearBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameYearlyTileBenchmarks.dll", kYearBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform()", &YearBenchSelf);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject()", &YearBenchSelf);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position(KavelEngine.Vector3&)",
                                  &YearBenchPosition);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &YearBenchComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &YearBenchComponent);
        srt::RegisterInternalCall("KavelEngine.Time::get_deltaTime()", &YearBenchDeltaTime);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt(System.Int32,System.Int32)", &YearBenchDraw);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive(System.Boolean)", &YearBenchSetActive);
        srt::RegisterInternalCall("KavelEngine.Material::Internal_GetTextureScaleAndOffset(KavelEngine.Material,"
                                  "System.String,KavelEngine.Vector4&)",
                                  &YearBenchOffsetRead);
        srt::RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetTextureOffset(KavelEngine.Material,"
                                  "System.String,KavelEngine.Vector2&)",
                                  &YearBenchOffsetWrite);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        auto* controller = YearBenchAlive<kvgame::MainGameController>();
        YearBenchRoots::s_Controller = controller;
        // The instance is set before any tile is made, so game code that asks for the controller
        // during Awake finds this one.
        kvgame::MainGameController::s_Instance = controller;
        YearBenchRoots::s_Maps = srt::Array<kvgame::WorldMap*>::New(kMaps);
        YearBenchRoots::s_Yearly = srt::Array<kvgame::MapTile*>::New(kMaps * 2 * kPerKind);
        YearBenchRoots::s_Sites = srt::Array<kvgame::Lifespan*>::New(kMaps * kPerKind);
        YearBenchRoots::s_SiteParts = srt::Array<kvgame::BuildSite*>::New(kMaps * kPerKind);
        int yearly = 0;
        for (int m = 0; m < kMaps; ++m)
        {
            auto* map = YearBenchAlive<kvgame::WorldMap>();
            map->width = kSize;
            map->height = kSize;
            map->tiles = srt::Array<kvgame::MapTile*>::New(kSize * kSize);
            // Map 5, for example, lies at (22, 11, 0). This comes before the tiles, whose
            // positions are asked of the map.
            g_Places[map] = KavelEngine::Vector3{11.0f * (m % 3), 11.0f * (m / 3), 0.0f};
            (*YearBenchRoots::s_Maps)[m] = map;
            // Every cell gets a plain tile first, so a look-up inside the map finds a tile even
            // where nothing special is placed later.
            for (int x = 0; x < kSize; ++x)
                for (int y = 0; y < kSize; ++y)
                    (void)PlaceAt<kvgame::MapTile>(map, x, y, 1);
            // Row 0..4: an upkeep tile, its connector above, a build site above that.
            for (int i = 0; i < kPerKind; ++i)
            {
                // A column holds upkeep, connector and site at y = 1, 2 and 3 and a recurring
                // location at y = 6, 7 or 8. The cross of a location thus stays off the site's
                // row, and neighbouring columns of a map never have their locations in the same
                // row.
                const int x = i;
                auto* upkeep = PlaceAt<kvgame::UpkeepTile>(map, x, 1, 41);
                // One year per change is what SitesGrew counts on: 100 changes must leave a site
                // at 100 years.
                upkeep->yearlyBonus = 1;
                // No handler is added here for the upkeep tile, unlike the recurring one below, so
                // the event row depends on this call for the tile to hear of new years.
                upkeep->Awake();
                (void)PlaceAt<kvgame::ConnectorTile>(map, x, 2, 42);
                auto* years = YearBenchAlive<kvgame::Lifespan>();
                years->absolute = true;
                kvgame::MapTile* site = PlaceAt<kvgame::MapTile>(map, x, 3, 40);
                auto* part = YearBenchAlive<kvgame::BuildSite>();
                (*YearBenchRoots::s_SiteParts)[m * kPerKind + i] = part;
                // Must follow PlaceAt, which has just written a list with the tile alone. With all
                // three listed, look-ups on the site find its BuildSite and its Lifespan.
                g_Parts[site] = {site, part, years};
                (*YearBenchRoots::s_Sites)[m * kPerKind + i] = years;
                (*YearBenchRoots::s_Yearly)[yearly++] = upkeep;

                // Without its sprites a location never counts as open, so
                // each change year opens it again; it keeps its state through
                // its own reveal, as the prefab's requirement makes it.
                auto* recurring = PlaceAt<kvgame::RecurringLocationTile>(map, x, 6 + (i % 3), 5);
                recurring->requiredPower = 1;
                // A handler the tile already has is kept. Otherwise a delegate is bound to this
                // tile and to the one-argument OnYearChanged found by name, so a renamed method
                // would no longer be found here.
                if (recurring->yearHandler == nullptr)
                    recurring->yearHandler = static_cast<kvgame::YearChangedHandler*>(srt::DelegateNew(
                        srt::ClassOf<kvgame::YearChangedHandler>(), recurring,
                        srt::ClassGetMethodByName(recurring->klass, "OnYearChanged", 1, srt::kLookupInstanceOnly)));
                controller->AddYearChangedHandler(recurring->yearHandler);
                (*YearBenchRoots::s_Yearly)[yearly++] = recurring;
            }
        }
        YearBenchRoots::s_Water = srt::Array<kvgame::WaterTile*>::New(kWater);
        for (int i = 0; i < kWater; ++i)
        {
            auto* water = YearBenchAlive<kvgame::WaterTile>();
            water->kind = 18;
            // Each tile has its own material and so its own entry in g_Offsets. A shared one would
            // be moved 100 times in a frame.
            water->overlayMaterial = YearBenchAlive<KavelEngine::Material>();
            (*YearBenchRoots::s_Water)[i] = water;
        }
        return true;
    }();
    return started;
}

// Gives every iteration the same starting state without turning the year back: the controller's
// year keeps rising, and the tiles are set relative to it. From year 300, slot 13 is next due in
// 313. The locations sit in odd slots, so they fall due 11, 13, 15, 17 or 19 years on. Both rows
// call this inside the timed loop, so its cost falls on both.
void ResetYears()
{
    srt::Array<kvgame::Lifespan*>* sites = YearBenchRoots::s_Sites;
    for (intptr_t i = 0; i < sites->Length(); ++i)
        (*sites)[i]->totalYears = 0;
    srt::Array<kvgame::MapTile*>* yearly = YearBenchRoots::s_Yearly;
    const int32_t year = YearBenchRoots::s_Controller->GetYear();
    for (intptr_t i = 0; i < yearly->Length(); ++i)
        if (srt::ObjectIsInstanceOf((*yearly)[i], srt::ClassOf<kvgame::UpkeepTile>()))
            static_cast<kvgame::UpkeepTile*>((*yearly)[i])->lastYear = year;
        else
            static_cast<kvgame::RecurringLocationTile*>((*yearly)[i])->nextChangeYear =
                year + 10 + static_cast<int32_t>(i % 10);
}
// Every build site gained one year a year, and every recurring location
// opened five times (its next change 100 years on).
bool SitesGrew()
{
    srt::Array<kvgame::MapTile*>* yearly = YearBenchRoots::s_Yearly;
    const int32_t year = YearBenchRoots::s_Controller->GetYear();
    // Repeats the sum of ResetYears from the year the run began, then adds the 100 years that five
    // openings move it. Slot 13, reset in year 300 to 313, must stand at 413 in year 400; a missed
    // or an extra opening ends on another year.
    for (intptr_t i = 1; i < yearly->Length(); i += 2)
        if (static_cast<kvgame::RecurringLocationTile*>((*yearly)[i])->nextChangeYear !=
            year - kYears + 10 + static_cast<int32_t>(i % 10) + kYears)
            return false;
    srt::Array<kvgame::Lifespan*>* sites = YearBenchRoots::s_Sites;
    // Each site is reached by one upkeep tile, so a call that was lost or made twice shows as a
    // total other than 100.
    for (intptr_t i = 0; i < sites->Length(); ++i)
        if ((*sites)[i]->GetTotalYears() != kYears)
            return false;
    return true;
}

void BM_YearlyTilesThroughTheYearEvent(benchmark::State& state)
{
    if (!YearBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = YearBenchRoots::s_Controller;
    for (auto _ : state)
    {
        ResetYears();
        const int32_t first = controller->GetYear();
        // The years go up one at a time, because the tiles act on the change itself; a single jump
        // of 100 would raise the event once.
        for (int y = 1; y <= kYears; ++y)
            controller->SetYear(first + y);
        if (!SitesGrew())
            return state.SkipWithError("a build site missed a year");
    }
    // An item is one tile's handling of one year: 100 years times 180 tiles, 18,000 an iteration.
    state.SetItemsProcessed(state.iterations() * kYears * kMaps * 2 * kPerKind);
}

void BM_ReferenceYearlyTileCalls(benchmark::State& state)
{
    if (!YearBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = YearBenchRoots::s_Controller;
    srt::Array<kvgame::MapTile*>* yearly = YearBenchRoots::s_Yearly;
    for (auto _ : state)
    {
        ResetYears();
        const int32_t first = controller->GetYear();
        // Writing the year field keeps GetYear in step with the event row, which SitesGrew and the
        // next ResetYears rely on, while no handler is called.
        for (int y = 1; y <= kYears; ++y)
        {
            // The year itself, without its event.
            controller->year = first + y;
            // Steps over pairs: slot i is an upkeep tile and i + 1 the location beside it, which
            // is what makes the two casts valid.
            for (intptr_t i = 0; i < yearly->Length(); i += 2)
            {
                static_cast<kvgame::UpkeepTile*>((*yearly)[i])->OnYearChanged(first + y);
                static_cast<kvgame::RecurringLocationTile*>((*yearly)[i + 1])->OnYearChanged(first + y);
            }
        }
        if (!SitesGrew())
            return state.SkipWithError("a build site missed a year");
    }
    state.SetItemsProcessed(state.iterations() * kYears * kMaps * 2 * kPerKind);
}

// The offsets moved by one frame each.
bool OverlaysMoved(float before)
{
    srt::Array<kvgame::WaterTile*>* water = YearBenchRoots::s_Water;
    // Every overlay is measured against the first one's old y. That works because all materials
    // take the same steps in every frame and so stay level.
    for (intptr_t i = 0; i < water->Length(); ++i)
        if (g_Offsets[kvapi::ToBinding((*water)[i]->overlayMaterial)].y <= before)
            return false;
    return true;
}

void BM_WaterFrame(benchmark::State& state)
{
    if (!YearBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<kvgame::WaterTile*>* water = YearBenchRoots::s_Water;
    for (auto _ : state)
    {
        // Read anew for each frame, as the offsets are never reset and carry on from one iteration
        // and benchmark to the next.
        const float before = g_Offsets[kvapi::ToBinding((*water)[0]->overlayMaterial)].y;
        for (intptr_t i = 0; i < water->Length(); ++i)
            (*water)[i]->Update();
        if (!OverlaysMoved(before))
            return state.SkipWithError("an overlay stood still");
    }
    state.SetItemsProcessed(state.iterations() * kWater);
}

void BM_ReferenceWaterFrame(benchmark::State& state)
{
    if (!YearBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<kvgame::WaterTile*>* water = YearBenchRoots::s_Water;
    for (auto _ : state)
    {
        const float before = g_Offsets[kvapi::ToBinding((*water)[0]->overlayMaterial)].y;
        for (intptr_t i = 0; i < water->Length(); ++i)
        {
            KavelEngine::Material* material = (*water)[i]->overlayMaterial;
            // Fetched inside the loop on purpose: the row has to make this engine call once per
            // tile, not once per frame.
            const float dt = KavelEngine::Time::get_deltaTime();
            KavelEngine::Vector2 offset = material->get_mainTextureOffset();
            // At 0.02 seconds a frame, x falls by 0.001 and y rises by about 0.00067.
            offset.x += dt / -20.0f;
            offset.y += dt / 30.0f;
            material->set_mainTextureOffset(offset);
        }
        if (!OverlaysMoved(before))
            return state.SkipWithError("an overlay stood still");
    }
    state.SetItemsProcessed(state.iterations() * kWater);
}
} // namespace

// Any of the four can run alone or in another order, as each one calls YearBenchStart and the
// yearly rows reset their tiles themselves.
BENCHMARK(BM_YearlyTilesThroughTheYearEvent);
BENCHMARK(BM_ReferenceYearlyTileCalls);
// bench-target: BM_YearlyTilesThroughTheYearEvent <= 1.2x BM_ReferenceYearlyTileCalls
BENCHMARK(BM_WaterFrame);
BENCHMARK(BM_ReferenceWaterFrame);
// bench-target: BM_WaterFrame <= 1.2x BM_ReferenceWaterFrame
BENCHMARK_MAIN();
