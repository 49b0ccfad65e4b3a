// The game's items and tiles:
// - ItemDatabase::CreateLoot of a gold loot, beside the same instantiation
//   done directly: Object::Instantiate of the same prototype and
//   Loot::SetAmount on the copy (the database adds its table lookup);
// - a cached TilePrefabCache::CreateTile, beside Object::Instantiate of the
//   same prefab and GetComponent<MapTile> on the copy.
// The engine's copy is a member copy of the script object (and of the
// prefab's one component), the same in both rows.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Replaces the engine calls behind item and tile creation with small in-memory ones, then times
// the game's factories against the same instantiation written out by hand. One-time setup
// registers these calls and builds a gold Loot, a prefab and the prefab's MapTile, all held by
// ItemBenchRoots. Each timed pass goes through the clone call, and a tile pass then asks the
// component call for the copy's tile. Those two calls share s_CopyTile and g_ItemBenchLastCopy, so
// a lookup has to follow its own clone before the prefab is cloned again.
int64_t g_ItemBenchNative = 1; // a live engine object for every wrapper
// The prefab's one component and the last copy's, as GetComponent answers them.
const void* g_ItemBenchLastCopy = nullptr;

// Managed objects that must outlive one pass sit in static fields registered with the runtime, so
// the collector can find them. Another such object needs both a field here and a line in
// RegisterClass.
struct ItemBenchRoots : srt::Object
{
    KV_CLASS(ItemBenchRoots);
    static inline kvgame::Loot* s_Gold = nullptr;
    static inline srt::Array<kvapi::Ref<KavelEngine::Object>>* s_Items = nullptr;
    static inline KavelEngine::GameObject* s_Prefab = nullptr;
    static inline srt::Object* s_PrefabTile = nullptr;
    // Overwritten by each clone of the prefab, so it holds just the newest copy's tile.
    static inline srt::Object* s_CopyTile = nullptr;
};
void ItemBenchRoots::RegisterClass(srt::ClassBuilder<ItemBenchRoots>& c)
{
    c.static_field<&ItemBenchRoots::s_Gold>("gold", srt::Private);
    c.static_field<&ItemBenchRoots::s_Items>("items", srt::Private);
    c.static_field<&ItemBenchRoots::s_Prefab>("prefab", srt::Private);
    c.static_field<&ItemBenchRoots::s_PrefabTile>("prefabTile", srt::Private);
    c.static_field<&ItemBenchRoots::s_CopyTile>("copyTile", srt::Private);
}
const srt::ImageRegistration kItemBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<ItemBenchRoots>("GameBench", "ItemBenchRoots"); },
};

// Makes a wrapper with a non-null native pointer. Every wrapper gets the same address, so the
// pointer marks an object as live but can't tell two objects apart; ItemBenchComponent compares
// the wrappers themselves instead.
template <class T> T* ItemBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_ItemBenchNative);
    return object;
}
srt::Object* ItemBenchCopy(srt::Object* original)
{
    return GameBenchMemberwiseCopy(original);
}
ScriptingObject* ItemBenchClone(ScriptingObject* original)
{
    auto* source = kvapi::FromBinding<srt::Object>(original);
    // Script objects such as the gold Loot are copied whole, which keeps their class and id.
    if (srt::ObjectIsInstanceOf(source, srt::ClassOf<KavelEngine::ScriptableObject>()))
        return kvapi::ToBinding(ItemBenchCopy(source));
    // Any other source yields a new GameObject that takes nothing from the original.
    auto* clone = ItemBenchAlive<KavelEngine::GameObject>();
    // Cloning the prefab costs two objects, the GameObject and a copy of its tile, in both tile
    // rows.
    if (source == ItemBenchRoots::s_Prefab)
    {
        ItemBenchRoots::s_CopyTile = ItemBenchCopy(ItemBenchRoots::s_PrefabTile);
        g_ItemBenchLastCopy = clone;
    }
    return kvapi::ToBinding(clone);
}
// Ignores the requested type: the prefab and its latest copy each answer with their one MapTile,
// anything else with null.
void ItemBenchComponent(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    srt::Object* found = nullptr;
    if (self == reinterpret_cast<ScriptingObject*>(ItemBenchRoots::s_Prefab))
        found = ItemBenchRoots::s_PrefabTile;
    else if (self == g_ItemBenchLastCopy)
        found = ItemBenchRoots::s_CopyTile;
    // The caller passes the address one pointer past its result slot, so the answer goes to index
    // -1. With 8-byte pointers, a slot at 0x1000 arrives as 0x1008. Null is written too, so the
    // slot is set on every path.
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
// Whatever path or type is asked for, hands out the same one-element array, not a fresh one.
ScriptingObject* ItemBenchLoadAll(ScriptingObject*, ScriptingObject*)
{
    return reinterpret_cast<ScriptingObject*>(ItemBenchRoots::s_Items);
}
ScriptingObject* ItemBenchLoad(ScriptingObject* path, ScriptingObject*)
{
    // Just this one path resolves; it is the one behind GetPrefab(0) in the tile benchmark.
    const std::string text = srt::StringToUTF8(kvapi::FromBinding<srt::String>(path));
    return kvapi::ToBinding(text == "Tiles/Kind0" ? ItemBenchRoots::s_Prefab : nullptr);
}
ScriptingObject* ItemBenchName(ScriptingObject*)
{
    return kvapi::ToBinding(srt::StringNew("Gold"));
}

// The static initializer runs once, so all benchmarks share one runtime and one set of objects. A
// failed start is remembered as well: later calls return false without retrying.
bool ItemBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        // The 1 is the entry count of kItemBenchImage and must grow with it.
        srt::DeclareImage("GameItemBenchmarks.dll", kItemBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &ItemBenchClone);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &ItemBenchComponent);
        srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &ItemBenchLoadAll);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &ItemBenchLoad);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &ItemBenchName);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        auto* gold = ItemBenchAlive<kvgame::Loot>();
        // Must equal the id that BM_ItemDatabaseCreateLoot passes to CreateLoot.
        gold->id = 5;
        ItemBenchRoots::s_Gold = gold;
        ItemBenchRoots::s_Items = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(1);
        ItemBenchRoots::s_Items->data()[0] = gold;
        auto* prefab = ItemBenchAlive<KavelEngine::GameObject>();
        // Nothing on the prefab refers to this tile; ItemBenchComponent alone ties them together.
        ItemBenchRoots::s_PrefabTile = ItemBenchAlive<kvgame::MapTile>();
        ItemBenchRoots::s_Prefab = prefab;
        return true;
    }();
    return started;
}

void BM_ItemDatabaseCreateLoot(benchmark::State& state)
{
    if (!ItemBenchStart())
        return state.SkipWithError("the script runtime did not start");
    int32_t amount = 0;
    for (auto _ : state)
    {
        // The amount changes each pass (1, 2, 3), so a copy still carrying an earlier amount fails
        // the check below.
        kvgame::Loot* loot = kvgame::ItemDatabase::CreateLoot(5, ++amount);
        if (loot == nullptr || loot->amount != amount)
            return state.SkipWithError("the database made no loot of the amount");
        benchmark::DoNotOptimize(loot);
    }
}

void BM_ReferenceCreateLoot(benchmark::State& state)
{
    if (!ItemBenchStart())
        return state.SkipWithError("the script runtime did not start");
    int32_t amount = 0;
    for (auto _ : state)
    {
        // Starts from the prototype itself, so no id lookup is timed. SetAmount then writes to the
        // copy, leaving s_Gold as it was.
        auto* loot = static_cast<kvgame::Loot*>(KavelEngine::Object::Instantiate(ItemBenchRoots::s_Gold).object());
        loot->SetAmount(++amount);
        if (loot->amount != amount)
            return state.SkipWithError("the copy has no amount");
        benchmark::DoNotOptimize(loot);
    }
}

void BM_TilePrefabCacheCreateTile(benchmark::State& state)
{
    if (!ItemBenchStart())
        return state.SkipWithError("the script runtime did not start");
    // Besides checking the prefab, this first request keeps the load by path out of the timed
    // loop.
    if (kvgame::TilePrefabCache::GetPrefab(0) != ItemBenchRoots::s_Prefab)
        return state.SkipWithError("the cache found no prefab");
    for (auto _ : state)
    {
        kvgame::MapTile* tile = kvgame::TilePrefabCache::CreateTile(0);
        if (tile == nullptr)
            return state.SkipWithError("the cache made no tile");
        benchmark::DoNotOptimize(tile);
    }
}

void BM_ReferenceCreateTile(benchmark::State& state)
{
    if (!ItemBenchStart())
        return state.SkipWithError("the script runtime did not start");
    for (auto _ : state)
    {
        auto* copy =
            static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(ItemBenchRoots::s_Prefab).object());
        // Must directly follow the clone above, since the component call knows only the latest
        // copy.
        auto* tile = static_cast<kvgame::MapTile*>(copy->GetComponent<kvgame::MapTile>().object());
        if (tile == nullptr)
            return state.SkipWithError("the copy has no tile");
        benchmark::DoNotOptimize(tile);
    }
}
} // namespace

// For the targets below: if each reference row took 100 ns, the loot row could take up to 120 ns
// and the tile row up to 110 ns.
BENCHMARK(BM_ItemDatabaseCreateLoot);
BENCHMARK(BM_ReferenceCreateLoot);
// bench-target: BM_ItemDatabaseCreateLoot <= 1.2x BM_ReferenceCreateLoot
BENCHMARK(BM_TilePrefabCacheCreateTile);
BENCHMARK(BM_ReferenceCreateTile);
// bench-target: BM_TilePrefabCacheCreateTile <= 1.1x BM_ReferenceCreateTile
BENCHMARK_MAIN();
