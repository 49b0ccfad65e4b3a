// The game's world:
// - FogOfWar::SetRevealed(true) over all 100 cells of a fogged 10 x 10 map,
//   beside a plain loop that makes the same get_activeSelf and SetActive
//   calls on the same cover and piece objects, knowing the answers. Both
//   rows fog the map again the same way between passes.
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

namespace
{
using kvgame::FogCell;
using kvgame::FogOfWar;
using kvgame::GridCoord;
using kvgame::WorldMap;
using KavelEngine::GameObject;

constexpr int32_t kSize = 10;
int64_t g_WorldBenchNative = 1;
std::unordered_map<const void*, bool> g_WorldBenchActive;

bool WorldBenchActiveSelf(ScriptingObject* object)
{
    return g_WorldBenchActive[object];
}
void WorldBenchSetActive(ScriptingObject* object, bool value)
{
    g_WorldBenchActive[object] = value;
}

struct WorldBenchRoots : srt::Object
{
    KV_CLASS(WorldBenchRoots);
    static inline FogOfWar* s_Fog = nullptr;
};
void WorldBenchRoots::RegisterClass(srt::ClassBuilder<WorldBenchRoots>& c)
{
    c.static_field<&WorldBenchRoots::s_Fog>("fog", srt::Private);
}
const srt::ImageRegistration kWorldBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<WorldBenchRoots>("GameBench", "WorldBenchRoots"); },
};

bool WorldBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameWorldBenchmarks.dll", kWorldBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &WorldBenchActiveSelf);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &WorldBenchSetActive);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

template <class T> T* WorldBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_WorldBenchNative);
    return object;
}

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
        cell->pieces = kvapi::NewArray<GameObject*>(5);
        for (int32_t p = 0; p < 5; ++p)
            cell->pieces->data()[p] = WorldBenchAlive<GameObject>();
        fog->cells->data()[i] = cell;
    }
    return fog;
}

GameObject* Piece(FogOfWar* fog, int32_t x, int32_t y, int32_t p)
{
    return fog->cells->data()[x * kSize + y]->pieces->data()[p];
}

// Every cover on, every edge off: a fogged map.
void FogAll(FogOfWar* fog)
{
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
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                fog->SetRevealed(GridCoord{x, y}, true);
    }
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
                Piece(fog, x, y, 0)->SetActive(false);
                revealed[x][y] = true;
                for (int32_t d = 1; d <= 4; ++d)
                {
                    const int32_t nx = x + kOffsets[d - 1].x;
                    const int32_t ny = y + kOffsets[d - 1].y;
                    const bool inside = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize;
                    if (inside)
                        (void)Piece(fog, nx, ny, 0)->get_activeSelf();
                    if (inside && revealed[nx][ny])
                    {
                        Piece(fog, x, y, d)->SetActive(false);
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
} // namespace

BENCHMARK(BM_FogRevealAll);
BENCHMARK(BM_ReferenceFogRevealAll);
// bench-target: BM_FogRevealAll <= 1.2x BM_ReferenceFogRevealAll
BENCHMARK_MAIN();
