// The game's generated world:
// - 1,000 TownTile::EvaluateTownType calls on a town without marker whose
//   plain type (P3) does not change, beside plain C++ doing the same work:
//   the four neighbour look-ups, GetComponent<TileInfluence> on each, the
//   two count tables as std::unordered_map filled the same way, the rule
//   checks, one Resources::Load of the type's path formatted from the same
//   pattern with the same class-library call, the old type's name read and
//   the same lifespan reads of the town's candidate.
#include "Game/Characters/Character.h"
#include "Game/GameImage.h"
#include "Game/Items/Lifespan.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace
{
using kvgame::MapTile;
using kvgame::TileInfluence;
using kvgame::TownTile;
using kvgame::TownType;
using kvgame::WorldMap;

constexpr int32_t kSize = 5;
constexpr int32_t kCalls = 1000;
int64_t g_GenBenchNative = 1;
struct GenBenchPosition
{
    float x, y, z;
};
std::unordered_map<const void*, GenBenchPosition*> g_GenBenchPositions; // transform -> position
std::unordered_map<const void*, ScriptingObject*> g_GenBenchTransforms;  // component -> transform
std::unordered_map<const void*, srt::Object*> g_GenBenchInfluence;       // tile -> influence
std::unordered_map<std::string, srt::Object*> g_GenBenchResources;
std::unordered_map<const void*, std::string> g_GenBenchNames; // kept as text: the collector does not scan this map

ScriptingObject* GenBenchGetTransform(ScriptingObject* component)
{
    return g_GenBenchTransforms[component];
}
void GenBenchGetPosition(ScriptingObject* transform, void* value)
{
    *static_cast<GenBenchPosition*>(value) = *g_GenBenchPositions[transform];
}
void GenBenchFastPath(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    const auto found = g_GenBenchInfluence.find(self);
    static_cast<srt::Object**>(oneFurther)[-1] = found != g_GenBenchInfluence.end() ? found->second : nullptr;
}
ScriptingObject* GenBenchLoad(ScriptingObject* path, ScriptingObject*)
{
    const auto found = g_GenBenchResources.find(srt::StringToUTF8(kvapi::FromBinding<srt::String>(path)));
    return reinterpret_cast<ScriptingObject*>(found != g_GenBenchResources.end() ? found->second : nullptr);
}
ScriptingObject* GenBenchName(ScriptingObject* object)
{
    return kvapi::ToBinding(srt::StringNew(g_GenBenchNames[object].c_str()));
}

struct GenBenchRoots : srt::Object
{
    KV_CLASS(GenBenchRoots);
    static inline TownTile* s_Town = nullptr;
    static inline WorldMap* s_Map = nullptr;
    // What only the engine's tables point at, kept for the collector.
    static inline srt::Array<srt::Object*>* s_Kept = nullptr;
    static inline int32_t s_KeptCount = 0;
};
void GenBenchRoots::RegisterClass(srt::ClassBuilder<GenBenchRoots>& c)
{
    c.static_field<&GenBenchRoots::s_Town>("town", srt::Private);
    c.static_field<&GenBenchRoots::s_Map>("map", srt::Private);
    c.static_field<&GenBenchRoots::s_Kept>("kept", srt::Private);
}
const srt::ImageRegistration kGenBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<GenBenchRoots>("GameBench", "GenBenchRoots"); },
};

bool GenBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameWorldGenBenchmarks.dll", kGenBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &GenBenchGetTransform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &GenBenchGetPosition);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &GenBenchFastPath);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &GenBenchLoad);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &GenBenchName);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

template <class T> T* GenBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_GenBenchNative);
    if (GenBenchRoots::s_Kept == nullptr)
        GenBenchRoots::s_Kept = kvapi::NewArray<srt::Object*>(64);
    GenBenchRoots::s_Kept->data()[GenBenchRoots::s_KeptCount++] = object;
    return object;
}

// A component with its own transform at (x, y).
void Place(srt::Object* component, float x, float y)
{
    auto* transform = GenBenchAlive<KavelEngine::Transform>();
    g_GenBenchPositions[transform] = new GenBenchPosition{x, y, 0.0f};
    g_GenBenchTransforms[component] = kvapi::ToBinding(transform);
}

// A 5 x 5 map with a town at (2, 2) and three counted neighbours (kinds
// 31, 47, 14 of groups 0, 1, 1) and one plain kind-8 cell: type P3, level 2.
TownTile* Town()
{
    if (GenBenchRoots::s_Town != nullptr)
        return GenBenchRoots::s_Town;
    auto* map = GenBenchRoots::s_Map = GenBenchAlive<WorldMap>();
    map->width = kSize;
    map->height = kSize;
    map->tiles = kvapi::NewArray<MapTile*>(kSize * kSize);
    Place(map, 0.0f, 0.0f);
    const struct
    {
        int32_t x, y, kind, group;
    } around[] = {{1, 2, 31, 0}, {2, 3, 47, 1}, {3, 2, 14, 1}, {2, 1, 8, -1}};
    for (const auto& n : around)
    {
        auto* tile = GenBenchAlive<MapTile>();
        tile->kind = n.kind;
        tile->worldMap = map;
        Place(tile, static_cast<float>(n.x - kSize / 2), static_cast<float>(n.y - kSize / 2));
        if (n.group >= 0)
        {
            auto* influence = GenBenchAlive<TileInfluence>();
            influence->group = n.group;
            g_GenBenchInfluence[tile] = influence;
        }
        map->tiles->data()[n.x * kSize + n.y] = tile;
    }
    auto* town = GenBenchRoots::s_Town = GenBenchAlive<TownTile>();
    town->kind = 52;
    town->worldMap = map;
    Place(town, 0.0f, 0.0f);
    map->tiles->data()[2 * kSize + 2] = town;
    for (const char* name : {"P0", "P1", "P2", "P3", "P4"})
    {
        auto* type = GenBenchAlive<TownType>();
        g_GenBenchNames[type] = name;
        g_GenBenchResources[std::string("TownTypes/") + name] = type;
    }
    // One candidate with a lifespan, as a town of one slot keeps.
    auto* candidate = GenBenchAlive<kvgame::Character>();
    candidate->lifespan = GenBenchAlive<kvgame::Lifespan>();
    candidate->lifespan->totalYears = 86;
    town->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
    town->candidates->ctor();
    town->candidates->Add(candidate);
    town->EvaluateTownType();
    return town;
}

bool IsP3(TownTile* town)
{
    return town->GetTownType() == g_GenBenchResources["TownTypes/P3"] && town->GetLevel() == 2 &&
           town->GetCandidates()->get_Count() == 1 && town->GetCandidateSlots() == 1;
}

void BM_TownEvaluate(benchmark::State& state)
{
    if (!GenBenchStart())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    TownTile* town = Town();
    for (auto _ : state)
        for (int32_t i = 0; i < kCalls; ++i)
            town->EvaluateTownType();
    if (!IsP3(town))
        state.SkipWithError("the town did not keep its plain type");
}

void BM_ReferenceTownEvaluate(benchmark::State& state)
{
    if (!GenBenchStart())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    TownTile* town = Town();
    WorldMap* map = GenBenchRoots::s_Map;
    static const kvgame::GridCoord kOffsets[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    int32_t lastCounted = 0;
    srt::Object* lastType = nullptr;
    int64_t yearsSeen = 0;
    for (auto _ : state)
        for (int32_t call = 0; call < kCalls; ++call)
        {
            std::unordered_map<int32_t, int32_t> kinds;
            for (int32_t kind : kvgame::CountedTileKinds::kKinds)
                kinds.emplace(kind, 0);
            std::unordered_map<int32_t, int32_t> groups;
            for (int32_t g = 0; g < TileInfluence::kGroupCount; ++g)
                groups.emplace(g, 0);
            const kvgame::GridCoord cell = town->GetGridPosition();
            int32_t counted = 0;
            for (const kvgame::GridCoord& offset : kOffsets)
            {
                MapTile* tile = map->GetTile(cell.x + offset.x, cell.y + offset.y);
                if (tile == nullptr)
                    continue;
                auto* influence = static_cast<TileInfluence*>(tile->GetComponent<TileInfluence>().object());
                const auto found = kinds.find(tile->kind);
                if (influence == nullptr || found == kinds.end())
                    continue;
                ++found->second;
                ++groups[influence->group];
                ++counted;
            }
            int32_t best = 0;
            for (int32_t g = 0; g < TileInfluence::kGroupCount; ++g)
                best = groups[g] > best ? groups[g] : best;
            const bool rule = (kinds[47] >= 2 && kinds[31] >= 1 && kinds[58] >= 1) || kinds[31] >= 3 ||
                              kinds[27] >= 3 || kinds[34] >= 3 || kinds[48] >= 3 || kinds[3] >= 3 ||
                              kinds[15] >= 3 || kinds[51] >= 3 || (kinds[14] >= 2 && kinds[27] >= 1) ||
                              (kinds[11] >= 2 && kinds[51] >= 1);
            benchmark::DoNotOptimize(rule);
            const std::string name = "P" + std::to_string(counted);
            srt::String* path =
                srt::StringOps::Format(srt::StringNew(kvgame::TownTypeNames::kPathPattern), srt::StringNew(name.c_str()));
            lastType = KavelEngine::Resources::Load<TownType>(path).object();
            benchmark::DoNotOptimize(static_cast<KavelEngine::Object*>(lastType)->get_name());
            kvgame::Character* candidate = town->GetCandidates()->get_Item(0);
            yearsSeen += candidate->IsOutOfYears() ? 0 : candidate->GetLifespan()->GetYearsLeft();
            lastCounted = counted + best;
        }
    if (lastType != g_GenBenchResources["TownTypes/P3"] || lastCounted != 5 || yearsSeen <= 0)
        state.SkipWithError("the reference did not find the plain type");
}
} // namespace

BENCHMARK(BM_TownEvaluate);
BENCHMARK(BM_ReferenceTownEvaluate);
BENCHMARK_MAIN();
