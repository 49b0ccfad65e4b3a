// The game's world:
// - FogOfWar::SetRevealed(true) over all 100 cells of a fogged 10 x 10 map,
//   beside a plain loop that makes the same get_activeSelf and SetActive
//   calls on the same cover and piece objects, knowing the answers. Both
//   rows fog the map again the same way between passes.
// - One world turn of 9 maps of 10 characters on fogged tiles, whose steps
//   are jumps, through WorldMapManager::StartTurns until TurnsFinished,
//   beside a plain loop that makes the jumps' own engine calls and tile
//   changes (the visibility TakeStep decides, Character::SetTile and the
//   position write) without the turn's events, counters and handlers. Both
//   rows aim every character at its other tile before each turn.
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/GameImage.h"
#include "Game/Tiles/MapTile.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

// Measures fog clearing and world turns against plain loops, with hash maps taking the engine's
// place. The registered calls look up or change activity, game objects, transforms and positions
// by object address, so the game's code and the references act on the same state. WorldBenchStart
// must succeed before Fog or TurnWorld builds its objects. Each of those builds once and hands the
// same objects to both rows of its pair. A pass first puts its state in order with FogAll or
// AimWalkers, and the end state is checked after the loop.
struct Vector3f;

namespace
{
using kvgame::CharacterMover;
using kvgame::FogCell;
using kvgame::MapTile;
using kvgame::FogOfWar;
using kvgame::GridCoord;
using kvgame::WorldMap;
using KavelEngine::GameObject;

// Side of the fog map and of each world map. The index formulas, the reference's array and the
// walkers' columns all build on it.
constexpr int32_t kSize = 10;
int64_t g_WorldBenchNative = 1;
// Activity by game object. Looking up an object that was never set adds it as false, so new
// objects read as inactive.
std::unordered_map<const void*, bool> g_WorldBenchActive;

// Each component's game object and transform, each transform's position.
std::unordered_map<const void*, ScriptingObject*> g_WorldBenchGameObjects;
std::unordered_map<const void*, KavelEngine::Transform*> g_WorldBenchTransforms;
std::unordered_map<const void*, KavelEngine::Vector3> g_WorldBenchPositions;
// Counts the calls of the handler on the manager's TurnsFinished. BM_WorldTurn sets it back to
// zero before its loop.
int64_t g_WorldBenchTurnsFinished = 0;

ScriptingObject* WorldBenchGameObject(ScriptingObject* component)
{
    // A component that was not made by WorldBenchPlaced has no entry here and gets null.
    return g_WorldBenchGameObjects[component];
}
ScriptingObject* WorldBenchTransform(ScriptingObject* component)
{
    return kvapi::ToBinding(g_WorldBenchTransforms[component]);
}
// Vector3f is only declared in this file, so its members can't be named. The value is written
// through KavelEngine::Vector3, which relies on both having the same layout.
void WorldBenchGetPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<KavelEngine::Vector3*>(value) = g_WorldBenchPositions[transform];
}
void WorldBenchSetPosition(ScriptingObject* transform, const Vector3f* value)
{
    g_WorldBenchPositions[transform] = *reinterpret_cast<const KavelEngine::Vector3*>(value);
}

bool WorldBenchActiveSelf(ScriptingObject* object)
{
    return g_WorldBenchActive[object];
}
void WorldBenchSetActive(ScriptingObject* object, bool value)
{
    g_WorldBenchActive[object] = value;
}

// The first two statics also tell Fog and TurnWorld whether their objects exist already, so a null
// there means not built yet.
struct WorldBenchRoots : srt::Object
{
    KV_CLASS(WorldBenchRoots);
    static inline FogOfWar* s_Fog = nullptr;
    static inline kvgame::WorldMapManager* s_World = nullptr;
    static inline srt::Array<kvgame::Character*>* s_Walkers = nullptr;
    static void OnTurnsFinished() { ++g_WorldBenchTurnsFinished; }
};
void WorldBenchRoots::RegisterClass(srt::ClassBuilder<WorldBenchRoots>& c)
{
    c.static_field<&WorldBenchRoots::s_Fog>("fog", srt::Private);
    c.static_field<&WorldBenchRoots::s_World>("world", srt::Private);
    c.static_field<&WorldBenchRoots::s_Walkers>("walkers", srt::Private);
    // TurnWorld finds this method by its name when it makes the delegate, so the string here and
    // the one there must stay the same.
    c.method<&WorldBenchRoots::OnTurnsFinished>("OnTurnsFinished");
}
const srt::ImageRegistration kWorldBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<WorldBenchRoots>("GameBench", "WorldBenchRoots"); },
};

bool WorldBenchStart()
{
    // Runs once and keeps the result for all four rows. Images and engine calls are registered
    // before the runtime starts, and no game object is made here.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameWorldBenchmarks.dll", kWorldBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &WorldBenchActiveSelf);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &WorldBenchSetActive);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &WorldBenchGameObject);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &WorldBenchTransform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &WorldBenchGetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &WorldBenchSetPosition);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

// Runs no constructor, so callers must assign the fields the measured code reads. Lists are made
// with NewObject instead and get an explicit ctor call.
template <class T> T* WorldBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_WorldBenchNative);
    return object;
}

// Builds the fog on the first call and returns the same one afterwards, in whatever state the last
// pass left it. Callers run FogAll before they measure anything.
FogOfWar* Fog()
{
    if (WorldBenchRoots::s_Fog != nullptr)
        return WorldBenchRoots::s_Fog;
    auto* map = WorldBenchAlive<WorldMap>();
    map->width = kSize;
    map->height = kSize;
    auto* fog = WorldBenchRoots::s_Fog = WorldBenchAlive<FogOfWar>();
    fog->worldMap = map;
    fog->cells = kvapi::NewArray<FogCell*>(kSize * kSize);
    for (int32_t i = 0; i < kSize * kSize; ++i)
    {
        auto* cell = WorldBenchAlive<FogCell>();
        // Piece 0 is the cover. Pieces 1 to 4 are the edges towards x - 1, y + 1, x + 1 and y - 1,
        // the order of kOffsets in the reference.
        cell->pieces = kvapi::NewArray<GameObject*>(5);
        for (int32_t p = 0; p < 5; ++p)
            cell->pieces->data()[p] = WorldBenchAlive<GameObject>();
        fog->cells->data()[i] = cell;
    }
    return fog;
}

GameObject* Piece(FogOfWar* fog, int32_t x, int32_t y, int32_t p)
{
    // Cells lie column by column: (5, 5) is at 5 x 10 + 5 = 55 and (0, 4) at 4. The coordinates
    // are not checked, so callers test the bounds first.
    return fog->cells->data()[x * kSize + y]->pieces->data()[p];
}

// Every cover on, every edge off: a fogged map.
void FogAll(FogOfWar* fog)
{
    // Part of the timed work in both rows: 100 cells of 5 pieces make 500 SetActive calls a pass.
    for (int32_t x = 0; x < kSize; ++x)
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t p = 0; p < 5; ++p)
                Piece(fog, x, y, p)->SetActive(p == 0);
}

void BM_FogRevealAll(benchmark::State& state)
{
    if (!WorldBenchStart())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    FogOfWar* fog = Fog();
    for (auto _ : state)
    {
        FogAll(fog);
        // The reference visits the cells in this same order. The order decides which neighbours
        // are already clear when a cell's turn comes, and so which edges are switched on first and
        // off later.
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                fog->SetRevealed(GridCoord{x, y}, true);
    }
    // The edge between (4, 5) and (5, 5) has clear ground on both sides and must be off. The left
    // edge of (0, 4) faces the outside of the map and must stay on.
    if (!fog->IsRevealed(GridCoord{9, 9}) || Piece(fog, 5, 5, 1)->get_activeSelf() || !Piece(fog, 0, 4, 1)->get_activeSelf())
        state.SkipWithError("the fog was not cleared with its outer edges");
}

void BM_ReferenceFogRevealAll(benchmark::State& state)
{
    if (!WorldBenchStart())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    FogOfWar* fog = Fog();
    static const GridCoord kOffsets[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    // Remembers what is clear in a plain array, so the loop takes no decision from the engine
    // calls it makes.
    bool revealed[kSize][kSize];
    for (auto _ : state)
    {
        FogAll(fog);
        for (auto& column : revealed)
            for (bool& cell : column)
                cell = false;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                (void)Piece(fog, x, y, 0)->get_activeSelf();
                // The activity read just before is thrown away. It is there to make the same
                // engine call as the game's row.
                Piece(fog, x, y, 0)->SetActive(false);
                // Set before the edges are handled, so that cells visited later find this one
                // clear.
                revealed[x][y] = true;
                for (int32_t d = 1; d <= 4; ++d)
                {
                    const int32_t nx = x + kOffsets[d - 1].x;
                    const int32_t ny = y + kOffsets[d - 1].y;
                    const bool inside = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize;
                    if (inside)
                        (void)Piece(fog, nx, ny, 0)->get_activeSelf();
                    // After (0, 0) all four of its edges are on, as no neighbour is clear yet.
                    // Then (1, 0) finds (0, 0) clear to its left and switches off its own edge 1
                    // and edge 3 of (0, 0).
                    if (inside && revealed[nx][ny])
                    {
                        Piece(fog, x, y, d)->SetActive(false);
                        // The facing edge is two directions further on, wrapped within 1 to 4: 1
                        // gives 3, 2 gives 4, 3 gives 1 and 4 gives 2.
                        Piece(fog, nx, ny, (d + 1) % 4 + 1)->SetActive(false);
                    }
                    else
                        Piece(fog, x, y, d)->SetActive(true);
                }
            }
    }
    if (Piece(fog, 5, 5, 1)->get_activeSelf() || !Piece(fog, 0, 4, 1)->get_activeSelf())
        state.SkipWithError("the reference did not clear the fog");
}

// ---- One world turn --------------------------------------------------------------------------

constexpr int32_t kMaps = 9;
// Each character has a column of its map to itself, so this must not exceed kSize.
constexpr int32_t kWalkersPerMap = 10;

// A component on a game object of its own with a transform at `position`.
template <class T> T* WorldBenchPlaced(KavelEngine::Vector3 position, bool active)
{
    T* component = WorldBenchAlive<T>();
    auto* object = WorldBenchAlive<GameObject>();
    // The keys follow what each engine call is handed: the component for its game object and
    // transform, the game object for its activity, the transform for its position.
    g_WorldBenchGameObjects[component] = kvapi::ToBinding(object);
    g_WorldBenchActive[kvapi::ToBinding(object)] = active;
    auto* transform = WorldBenchAlive<KavelEngine::Transform>();
    g_WorldBenchTransforms[component] = transform;
    g_WorldBenchPositions[kvapi::ToBinding(transform)] = position;
    return component;
}

// Nine fogged maps (every tile hidden) of ten characters each, under a
// manager whose maps report to it, with one handler on its TurnsFinished.
// Character i of a map jumps between tiles (i, 1) and (i, 2).
kvgame::WorldMapManager* TurnWorld()
{
    // A second caller gets the world as the last turn left it, with characters on row 1 or row 2.
    // AimWalkers copes with either.
    if (WorldBenchRoots::s_World != nullptr)
        return WorldBenchRoots::s_World;
    auto* world = WorldBenchRoots::s_World = WorldBenchAlive<kvgame::WorldMapManager>();
    world->maps = kvapi::NewArray<WorldMap*>(kMaps);
    // One delegate bound to the manager, added to every map below, so each map's end of turn
    // reaches the same OnMapTurnsFinished.
    world->mapTurnsHandler = static_cast<kvgame::TurnsFinishedCallback*>(srt::DelegateNew(
        srt::ClassOf<kvgame::TurnsFinishedCallback>(), world,
        srt::ClassGetMethodByName(srt::ClassOf<kvgame::WorldMapManager>(), "OnMapTurnsFinished", 0,
                                  srt::kLookupInstanceOnly)));
    // OnTurnsFinished is static, so this delegate has no target object.
    world->AddTurnsFinishedHandler(static_cast<kvgame::TurnsFinishedCallback*>(
        srt::DelegateNew(srt::ClassOf<kvgame::TurnsFinishedCallback>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<WorldBenchRoots>(), "OnTurnsFinished", 0))));
    auto* walkers = WorldBenchRoots::s_Walkers = kvapi::NewArray<kvgame::Character*>(kMaps * kWalkersPerMap);
    for (int32_t m = 0; m < kMaps; ++m)
    {
        // The maps stand in a 3 x 3 grid, 11 units apart: map 5 has column 2 and row 1 and lies at
        // (22, 11).
        auto* map = WorldBenchPlaced<WorldMap>(
            KavelEngine::Vector3{11.0f * static_cast<float>(m % 3), 11.0f * static_cast<float>(m / 3), 0.0f}, true);
        map->width = kSize;
        map->height = kSize;
        map->tiles = kvapi::NewArray<MapTile*>(kSize * kSize);
        map->characters = kvapi::NewObject<srt::List<kvgame::Character*>>();
        map->characters->ctor();
        map->onTurnsFinished = static_cast<kvgame::TurnsFinishedCallback*>(
            srt::Delegate::Combine(map->onTurnsFinished, world->mapTurnsHandler));
        world->maps->data()[m] = map;
        for (int32_t x = 0; x < kSize; ++x)
            for (int32_t y = 0; y < kSize; ++y)
            {
                // Created inactive, which is what hides the ground. Over visible ground the
                // characters would walk instead of jump, and the rows would time something else.
                auto* tile = WorldBenchPlaced<MapTile>(map->GridToWorld(x, y), false);
                tile->worldMap = map;
                tile->occupants = kvapi::NewObject<srt::List<kvgame::Character*>>();
                tile->occupants->ctor();
                // Same column order as the fog's cells: tile (3, 2) is at index 32.
                map->tiles->data()[x * kSize + y] = tile;
            }
        for (int32_t i = 0; i < kWalkersPerMap; ++i)
        {
            MapTile* home = map->GetTile(i, 1);
            // Starts exactly at its tile's position and inactive, like the ground below it.
            auto* walker = WorldBenchPlaced<kvgame::Character>(home->get_transform()->get_position(), false);
            auto* mover = WorldBenchAlive<CharacterMover>();
            // Mover and character point at each other, and both links are needed: the turn's aim
            // is set through the character's mover.
            mover->character = walker;
            walker->mover = mover;
            // The character's tile and the tile's occupants must agree from the start, since
            // WalkersArrived checks both after the turns.
            walker->tile = home;
            home->occupants->Add(walker);
            map->characters->Add(walker);
            // Character 7 of map 4 is at index 47. AimWalkers gets the column back as 47 % 10 = 7,
            // so the two formulas must change together.
            walkers->data()[m * kWalkersPerMap + i] = walker;
        }
    }
    return world;
}

// Every character aims at the other of its two tiles.
void AimWalkers(srt::Array<kvgame::Character*>* walkers)
{
    for (int32_t i = 0; i < walkers->Length(); ++i)
    {
        kvgame::Character* walker = walkers->data()[i];
        WorldMap* map = walker->tile->worldMap;
        const int32_t x = i % kWalkersPerMap;
        // Chosen from where the character stands now, so turns alternate between the rows and no
        // turn aims a character at its own tile. This holds whichever benchmark ran before.
        walker->mover->nextTile = map->GetTile(x, walker->tile == map->GetTile(x, 1) ? 2 : 1);
    }
}

// Every character stands on its aimed tile, there in position.
bool WalkersArrived(srt::Array<kvgame::Character*>* walkers)
{
    for (int32_t i = 0; i < walkers->Length(); ++i)
    {
        kvgame::Character* walker = walkers->data()[i];
        const KavelEngine::Vector3 at = walker->get_transform()->get_position();
        const KavelEngine::Vector3 there = walker->tile->get_transform()->get_position();
        // Compares x and y exactly, without a tolerance, and leaves z out. The list check catches
        // a tile change that did not move the character between occupants.
        if (walker->tile != walker->mover->nextTile || at.x != there.x || at.y != there.y ||
            !walker->tile->occupants->Contains(walker))
            return false;
    }
    return true;
}

void BM_WorldTurn(benchmark::State& state)
{
    if (!WorldBenchStart())
        return state.SkipWithError("runtime did not start");
    kvgame::WorldMapManager* world = TurnWorld();
    srt::Array<kvgame::Character*>* walkers = WorldBenchRoots::s_Walkers;
    int64_t turns = 0;
    // The library may call this function several times with growing iteration counts, while turns
    // starts at zero each time.
    g_WorldBenchTurnsFinished = 0;
    for (auto _ : state)
    {
        AimWalkers(walkers);
        // The next pass aims the characters again right after this returns, so the turn has to be
        // over by then. The counts compared after the loop show whether it was.
        world->StartTurns();
        ++turns;
    }
    // One call of the handler per pass, not one per map, and no map left pending.
    if (g_WorldBenchTurnsFinished != turns || !WalkersArrived(walkers) || world->mapsPending != 0)
        state.SkipWithError("the world's turn did not end once per round with every character arrived");
    // One item is one character's jump, 90 to a pass in both rows.
    state.SetItemsProcessed(state.iterations() * kMaps * kWalkersPerMap);
}

void BM_ReferenceWorldTurn(benchmark::State& state)
{
    if (!WorldBenchStart())
        return state.SkipWithError("runtime did not start");
    (void)TurnWorld();
    srt::Array<kvgame::Character*>* walkers = WorldBenchRoots::s_Walkers;
    for (auto _ : state)
    {
        AimWalkers(walkers);
        for (int32_t i = 0; i < walkers->Length(); ++i)
        {
            kvgame::Character* walker = walkers->data()[i];
            MapTile* next = walker->mover->nextTile;
            kvapi::Ref<GameObject> self = walker->get_gameObject();
            // A character on visible ground is shown, otherwise it takes the visibility of the
            // tile it goes to. With all tiles hidden, the second branch runs and sets false. This
            // must come before SetTile, which changes the tile read here.
            if (walker->tile->get_gameObject()->get_activeSelf())
                self->SetActive(true);
            else
                self->SetActive(next->get_gameObject()->get_activeSelf());
            // Guards the comparison: a visible character means the set-up no longer leads to
            // jumps.
            if (self->get_activeSelf())
                return state.SkipWithError("a walker on fogged ground would walk, not jump");
            walker->SetTile(next);
            // Copies the tile's position as it is, which lets WalkersArrived compare for equality.
            walker->get_transform()->set_position(next->get_transform()->get_position());
        }
    }
    if (!WalkersArrived(walkers))
        state.SkipWithError("the reference's characters did not arrive");
    state.SetItemsProcessed(state.iterations() * kMaps * kWalkersPerMap);
}
} // namespace

BENCHMARK(BM_WorldTurn);
BENCHMARK(BM_ReferenceWorldTurn);
// bench-target: BM_WorldTurn <= 1.5x BM_ReferenceWorldTurn
BENCHMARK(BM_FogRevealAll);
BENCHMARK(BM_ReferenceFogRevealAll);
// bench-target: BM_FogRevealAll <= 1.2x BM_ReferenceFogRevealAll
BENCHMARK_MAIN();
