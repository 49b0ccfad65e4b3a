// The game's generated world:
// - OuterMap::Generate on a fresh 10 x 10 map of level 1, beside a replay of
//   the same object work without the generator: the TilePrefabCache::
//   CreateTile and WorldMap::PlaceTile calls for the kinds and cells one
//   generation made (recorded once before timing; the tiles' set-up hooks
//   run in both), the same quest creations, the same rival creation and
//   placement, and the same TownTile::SetSpecial. Both start from the same
//   empty map and the same random sequence.
// - 1,000 TownTile::EvaluateTownType calls on a town without marker whose
//   plain type (P3) does not change, beside plain C++ doing the same work:
//   the four neighbour look-ups, GetComponent<TileInfluence> on each, the
//   two count tables as std::unordered_map filled the same way, the rule
//   checks, one Resources::Load of the type's path formatted from the same
//   pattern with the same class-library call, the old type's name read and
//   the same lifespan reads of the town's candidate.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Characters/Character.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Items/Lifespan.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::TileInfluence;
using kvgame::TownTile;
using kvgame::TownType;
using kvgame::WorldMap;

// Every engine object of these rows carries its own record behind its native
// pointer, so no table keyed by address outlives a collected object, and
// every object the fakes make stays rooted while it may be used (records
// hold references the collector does not see).
struct GenNative
{
    // Attach points this at the object itself when no owner is given; GenObject later redirects a
    // component's entry to its game object.
    ScriptingObject* owner = nullptr; // a component's game object; a game object's own wrapper
    KavelEngine::Vector3 position{};  // a game object's
    // Stays null until GenObjectTransform first needs it, then keeps the one transform made for
    // this game object.
    ScriptingObject* transform = nullptr;
    // In search order: GenFind returns the first match. A component's own record has an empty
    // list, so look-ups must start from the owner.
    std::vector<srt::Object*> components;
    bool active = true;
    std::string name;
};
// A runtime class rather than a plain struct, so that its registered static fields can hold
// references the collector sees.
struct GenRoots : srt::Object
{
    KV_CLASS(GenRoots);
    static inline srt::Array<srt::Object*>* s_Kept = nullptr;
    // Slots below this count hold live references; Release nulls the slots it gives back.
    static inline int32_t s_KeptCount = 0;
    static inline TownTile* s_Town = nullptr;
    static inline WorldMap* s_TownMap = nullptr;
    static void OnPlaced(MapTile* tile);
};
constexpr int32_t kKeptCapacity = 1 << 20;
std::unordered_map<std::string, srt::Object*> g_GenResources; // rooted through s_Kept
// State of the xorshift in GenRandomRange. It must not be 0, because shifts and xors of 0 give 0
// again and the sequence would stand still.
uint32_t g_GenRandom = 1;

// Takes an untyped pointer because callers pass both runtime objects and their ScriptingObject
// wrappers. The object must have been through Attach, since the record address is read from its
// m_NativePtr without a check.
GenNative& NativeOf(const void* object)
{
    return *reinterpret_cast<GenNative*>(reinterpret_cast<const KavelEngine::Object*>(object)->m_NativePtr.value);
}
// Makes the rooting array on first use and returns false once it is full. Attach drops that
// result, so the map rows compare s_KeptCount with the capacity after each pass instead.
bool Keep(srt::Object* object)
{
    if (GenRoots::s_Kept == nullptr)
        GenRoots::s_Kept = kvapi::NewArray<srt::Object*>(kKeptCapacity);
    if (GenRoots::s_KeptCount >= kKeptCapacity)
        return false;
    GenRoots::s_Kept->data()[GenRoots::s_KeptCount++] = object;
    return true;
}
// The records, reused from a mark on: each pass of the map row starts over
// from the objects made before timing, whose records stay.
std::deque<GenNative> g_Natives;
// Records below this index are in use. The deque itself never shrinks, and growing it at the end
// leaves existing records in place, so the addresses stored in m_NativePtr stay valid; a vector
// would move them.
size_t g_NativesUsed = 0;
GenNative* NewNative()
{
    // Grows only when the records left over from earlier passes are used up, so later passes of
    // the same size allocate no new records.
    if (g_NativesUsed == g_Natives.size())
        g_Natives.emplace_back();
    // A reused record still holds the previous pass's data and is cleared before use. A stale
    // transform, for instance, would make GenObjectTransform hand out an object that is no longer
    // rooted.
    GenNative* native = &g_Natives[g_NativesUsed++];
    *native = GenNative{};
    return native;
}
// Both counts advance together in Attach, so they are saved and rewound as a pair.
struct GenMark
{
    size_t natives;
    int32_t kept;
};
GenMark Mark()
{
    return {g_NativesUsed, GenRoots::s_KeptCount};
}
// Forgets what was made since the mark: nothing of it is used again.
void Release(const GenMark& mark)
{
    // Clears the slots before the count drops, because the loop needs the old count as its bound.
    // With a mark of 40 and a count of 900, slots 40 to 899 become null and their objects can be
    // collected.
    for (int32_t i = mark.kept; i < GenRoots::s_KeptCount; ++i)
        GenRoots::s_Kept->data()[i] = nullptr;
    GenRoots::s_KeptCount = mark.kept;
    g_NativesUsed = mark.natives;
}
// Gives the object a record and a root in one step. Whatever is made outside this path has
// neither, and NativeOf must not be called on it.
void Attach(srt::Object* object, ScriptingObject* owner)
{
    GenNative* native = NewNative();
    native->owner = owner != nullptr ? owner : kvapi::ToBinding(object);
    static_cast<KavelEngine::Object*>(object)->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
    (void)Keep(object);
}
// Allocates and attaches but does not call ctor(). A caller that depends on the constructor runs
// it itself, as FreshMap does for the map.
template <class T> T* GenNew()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    Attach(object, nullptr);
    return object;
}
// A game object holding these components.
KavelEngine::GameObject* GenObject(std::initializer_list<srt::Object*> components)
{
    auto* go = GenNew<KavelEngine::GameObject>();
    for (srt::Object* c : components)
    {
        // Replaces the self-ownership set by GenNew. Without this, GenComponent would search the
        // component's own empty list and find nothing.
        NativeOf(c).owner = kvapi::ToBinding(go);
        NativeOf(go).components.push_back(c);
    }
    return go;
}

// Builds a new game object from copies of the original's components. Position, name and active
// flag are not carried over: the clone starts at the record's defaults.
ScriptingObject* GenClone(ScriptingObject* original)
{
    auto* clone = GenNew<KavelEngine::GameObject>();
    for (srt::Object* c : NativeOf(original).components)
    {
        // Attach gives the copy its own record, owned by the clone. It may also grow the deque
        // during this loop, which is fine because the vector being walked sits in a record that
        // does not move.
        srt::Object* copy = GameBenchMemberwiseCopy(c);
        Attach(copy, kvapi::ToBinding(clone));
        NativeOf(clone).components.push_back(copy);
    }
    return kvapi::ToBinding(clone);
}
// Unpacks the class from the type object and scans the owner's components in order. Derived
// classes match too, so asking for MapTile on a town's game object finds its TownTile. Returns
// null when nothing fits.
srt::Object* GenFind(const void* owner, ScriptingObject* type)
{
    const auto* klass = reinterpret_cast<const srt::Class*>(kvapi::FromBinding<srt::SystemType>(type)->_impl.value);
    for (srt::Object* c : NativeOf(owner).components)
        if (srt::ClassIsSubclassOf(c->klass, klass))
            return c;
    return nullptr;
}
void GenObjectComponent(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    // The pointer passed in addresses the slot just after the result, so the result belongs at
    // index -1.
    static_cast<srt::Object**>(oneFurther)[-1] = GenFind(self, type);
}
void GenComponent(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    static_cast<srt::Object**>(oneFurther)[-1] = GenFind(NativeOf(self).owner, type);
}
ScriptingObject* GenObjectTransform(ScriptingObject* go)
{
    // This reference is still good after Attach below adds a record, again because the deque does
    // not move its elements.
    GenNative& native = NativeOf(go);
    if (native.transform == nullptr)
    {
        auto* transform = static_cast<KavelEngine::Transform*>(srt::ObjectNew(srt::ClassOf<KavelEngine::Transform>()));
        // The game object becomes the transform's owner, which is how the position calls get from
        // a transform to the record that stores the position.
        Attach(transform, go);
        native.transform = kvapi::ToBinding(transform);
    }
    return native.transform;
}
ScriptingObject* GenTransform(ScriptingObject* component)
{
    return GenObjectTransform(NativeOf(component).owner);
}
// Two steps: from the transform's record to its owner, then to the owner's record, where the
// position is kept.
void GenGetPosition(ScriptingObject* transform, void* value)
{
    *static_cast<KavelEngine::Vector3*>(value) = NativeOf(NativeOf(transform).owner).position;
}
void GenSetPosition(ScriptingObject* transform, const void* value)
{
    NativeOf(NativeOf(transform).owner).position = *static_cast<const KavelEngine::Vector3*>(value);
}
// Parenting is ignored, so positions are stored as written and not relative to a parent.
void GenSetParent(ScriptingObject*, ScriptingObject*, bool) {}
ScriptingObject* GenGameObject(ScriptingObject* component)
{
    return NativeOf(component).owner;
}
// Does nothing: a destroyed object keeps its root and record until Release rewinds past it.
void GenDestroy(ScriptingObject*, float) {}
// Makes a new runtime string on each call, so reading a name has an allocation cost in both town
// rows.
ScriptingObject* GenName(ScriptingObject* object)
{
    return kvapi::ToBinding(srt::StringNew(NativeOf(object).name.c_str()));
}
void GenSetActive(ScriptingObject* go, bool value)
{
    NativeOf(go).active = value;
}
bool GenActiveSelf(ScriptingObject* go)
{
    return NativeOf(go).active;
}
// Looks up the full path and ignores the requested type. An unknown path gives null.
ScriptingObject* GenLoad(ScriptingObject* path, ScriptingObject*)
{
    const auto found = g_GenResources.find(srt::StringToUTF8(kvapi::FromBinding<srt::String>(path)));
    return reinterpret_cast<ScriptingObject*>(found != g_GenResources.end() ? found->second : nullptr);
}
// Returns a value from min up to but not including max. From state 1 the three steps give 8193,
// 8193 and 270369, so a range of 0 to 10 returns 9. An empty range returns min, yet the state
// still advances.
int32_t GenRandomRange(int32_t min, int32_t max)
{
    g_GenRandom ^= g_GenRandom << 13;
    g_GenRandom ^= g_GenRandom >> 17;
    g_GenRandom ^= g_GenRandom << 5;
    return max > min ? min + static_cast<int32_t>(g_GenRandom % static_cast<uint32_t>(max - min)) : min;
}
// Gives multiples of 1/1048576 from 0 up to just below 1. Both the numerator and the divisor are
// exact in a float.
float GenRandomValue()
{
    return static_cast<float>(GenRandomRange(0, 1 << 20)) / static_cast<float>(1 << 20);
}
// Acts as if no preference were stored, so results do not depend on the machine's saved settings.
int32_t GenGetInt(ScriptingObject*, int32_t fallback)
{
    return fallback;
}
bool GenDebugBuild()
{
    return false;
}
int64_t g_GenLogs = 0;
void GenLog(int32_t, ScriptingObject*, ScriptingObject*)
{
    ++g_GenLogs;
}

// A running total that is not reset; Recipe takes the difference around one generation.
int64_t g_GenQuests = 0;
kvgame::Quest* GenQuest(int32_t code, WorldMap*)
{
    ++g_GenQuests;
    auto* quest = GenNew<kvgame::PlainQuest>();
    quest->questType = static_cast<uint8_t>(code);
    return quest;
}
// Goes through GenQuest so that kill quests are counted in the same total.
kvgame::Quest* GenKillQuest(kvgame::Character*, int32_t, int32_t bonus)
{
    return GenQuest(bonus, nullptr);
}

// What one generation placed, in order.
struct GenPlacement
{
    int32_t kind, x, y;
};
std::vector<GenPlacement> g_Placed;
// Bound to the map's onTilePlaced in Recipe, so the list follows the order in which the generator
// placed its tiles.
void GenRoots::OnPlaced(MapTile* tile)
{
    const GridCoord cell = tile->GetGridPosition();
    g_Placed.push_back({tile->kind, cell.x, cell.y});
}
// Registers the static fields that hold references; s_KeptCount is a plain number and is left out.
// OnPlaced is registered because Recipe finds it by name.
void GenRoots::RegisterClass(srt::ClassBuilder<GenRoots>& c)
{
    c.static_field<&GenRoots::s_Kept>("kept", srt::Private);
    c.static_field<&GenRoots::s_Town>("town", srt::Private);
    c.static_field<&GenRoots::s_TownMap>("townMap", srt::Private);
    c.method<&GenRoots::OnPlaced>("OnPlaced");
}
const srt::ImageRegistration kGenImage[] = {
    [](srt::ImageBuilder& image) { image.add<GenRoots>("GameBench", "GenRoots"); },
};

// The name goes into the record, where GenName reads it, and into the resource key, so "P3" is
// loaded as "TownTypes/P3".
TownType* GenType(const std::string& name)
{
    auto* type = GenNew<TownType>();
    NativeOf(type).name = name;
    g_GenResources["TownTypes/" + name] = type;
    return type;
}

// Runs its set-up once, however many rows call it, and remembers the outcome: if the runtime fails
// to start, later rows get false as well. Images and internal calls are registered before Start,
// and the prefabs, being runtime objects, are made after it.
bool GenStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameWorldGenBenchmarks.dll", kGenImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &GenClone);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &GenObjectComponent);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &GenComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &GenObjectTransform);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &GenTransform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &GenGetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &GenSetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::SetParent", &GenSetParent);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &GenGameObject);
        srt::RegisterInternalCall("KavelEngine.Object::Destroy", &GenDestroy);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &GenName);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &GenSetActive);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &GenActiveSelf);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &GenLoad);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &GenRandomRange);
        srt::RegisterInternalCall("KavelEngine.Random::get_value", &GenRandomValue);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &GenGetInt);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &GenDebugBuild);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &GenLog);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        // A prefab of every kind: towns are towns, the rest plain tiles.
        for (int32_t kind = 0; kind < kvgame::TilePrefabCache::kKindCount; ++kind)
        {
            MapTile* tile = kind == 52 ? GenNew<TownTile>() : GenNew<MapTile>();
            tile->kind = kind;
            g_GenResources["Tiles/Kind" + std::to_string(kind)] = GenObject({tile});
        }
        // A town has four neighbours, so its counted number runs from 0 to 4, and P0 to P4 cover
        // each plain result.
        for (const char* name : {"Special", "P0", "P1", "P2", "P3", "P4"})
            (void)GenType(name);
        kvgame::GenerationServices::s_MakeQuest = &GenQuest;
        kvgame::GenerationServices::s_MakeKillQuest = &GenKillQuest;
        return true;
    }();
    return started;
}

// ---- OuterMap::Generate --------------------------------------------------------------------------

constexpr uint32_t kGenSeed = 0x9E3779B9u;

// A fresh 10 x 10 outer map of level 1 with a town skin whose rival is ready to place.
kvgame::OuterMap* FreshMap()
{
    auto* map = GenNew<kvgame::OuterMap>();
    (void)GenObject({map});
    map->ctor();
    map->level = 1;
    // Comes after ctor() because the size is read from the map: 10 x 10 gives 100 empty cells.
    map->tiles = kvapi::NewArray<MapTile*>(map->width * map->height);
    map->quests = kvapi::NewObject<srt::List<kvgame::Quest*>>();
    map->quests->ctor();
    auto* skin = GenNew<kvgame::TownSkin>();
    auto* rival = GenNew<kvgame::Character>();
    rival->initialized = true;
    rival->equipment = kvapi::NewArray<kvgame::Equipment*>(4);
    skin->playerPrefab = GenObject({rival});
    map->townSkin = skin;
    // Reseeding for each map makes every pass draw the same numbers, which is what lets one
    // recorded recipe stand for all of them.
    g_GenRandom = kGenSeed;
    return map;
}

// Shared by both map rows, so generator and replay must meet the same conditions: at least 64 of
// the 100 cells filled, five quests, and a rival standing on a tile.
bool Generated(WorldMap* map)
{
    int32_t tiles = 0;
    for (int32_t i = 0; i < map->tiles->Length(); ++i)
        tiles += map->tiles->data()[i] != nullptr ? 1 : 0;
    kvgame::Character* rival = map->GetRival();
    return tiles >= 64 && map->quests->get_Count() == 5 && rival != nullptr && rival->GetTile() != nullptr;
}

// One generation's placements, the rival's cell and the special town's cell.
struct GenRecipe
{
    std::vector<GenPlacement> placed;
    GridCoord rivalCell{};
    GridCoord specialTown{};
    int64_t quests = 0;
};
// Needs GenStart first. The generation runs on the first call only, and the result holds plain
// numbers rather than object references, so a later Release cannot invalidate it.
const GenRecipe& Recipe()
{
    static const GenRecipe recipe = []
    {
        GenRecipe r;
        kvgame::OuterMap* map = FreshMap();
        // A static method, hence the null target. FreshMap does not set this callback, so the
        // timed passes do not pay for recording.
        map->onTilePlaced = static_cast<kvgame::TilePlacedCallback*>(srt::DelegateNew(
            srt::ClassOf<kvgame::TilePlacedCallback>(), nullptr,
            srt::ClassGetMethodByName(srt::ClassOf<GenRoots>(), "OnPlaced", 1, srt::kLookupStaticOnly)));
        g_Placed.clear();
        const int64_t before = g_GenQuests;
        map->Generate();
        r.placed = g_Placed;
        r.quests = g_GenQuests - before;
        r.rivalCell = map->GetRival()->GetTile()->GetGridPosition();
        // Keeps the cell of the last special town in the list; with none, the cell would stay at
        // its default.
        for (int32_t i = 0; i < map->GetTowns()->get_Count(); ++i)
            if (auto* town = static_cast<TownTile*>(map->GetTowns()->get_Item(i)); town->IsSpecial())
                r.specialTown = town->GetGridPosition();
        return r;
    }();
    return recipe;
}

void BM_OuterMapGenerate(benchmark::State& state)
{
    if (!GenStart())
        return state.SkipWithError("the script runtime did not start");
    (void)Recipe();
    // Taken after Recipe, so whatever the first generation left behind lies below the mark and
    // survives each Release.
    const GenMark mark = Mark();
    bool generated = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Released at the start of a pass rather than after Generate, because the check at the end
        // still reads the map.
        Release(mark);
        kvgame::OuterMap* map = FreshMap();
        state.ResumeTiming();
        map->Generate();
        state.PauseTiming();
        // One failed pass keeps this false for the rest of the run. A full root array counts as
        // failure too, since Keep would then have stopped rooting objects.
        generated = generated && Generated(map) && GenRoots::s_KeptCount < kKeptCapacity;
        state.ResumeTiming();
    }
    Release(mark);
    if (!generated)
        state.SkipWithError("the map was not generated");
}

void BM_ReferenceOuterMapGenerate(benchmark::State& state)
{
    if (!GenStart())
        return state.SkipWithError("the script runtime did not start");
    const GenRecipe& recipe = Recipe();
    const GenMark mark = Mark();
    bool generated = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        Release(mark);
        kvgame::OuterMap* map = FreshMap();
        state.ResumeTiming();
        // Replays in recorded order, creating a new tile for each placement just before it is
        // placed.
        for (const GenPlacement& p : recipe.placed)
            map->PlaceTile(kvgame::TilePrefabCache::CreateTile(p.kind), p.x, p.y, true);
        // Only the number of quests matters here, so they all get code 0.
        for (int64_t q = 0; q < recipe.quests; ++q)
            map->quests->Add(GenQuest(0, map));
        kvgame::Character* rival = map->CreateRivalCharacter();
        map->AddCharacterAt(rival, recipe.rivalCell.x, recipe.rivalCell.y, true, true);
        // The cast is unchecked. It holds because the recipe took this cell from the map's town
        // list and the replay put the same kinds in the same cells.
        static_cast<TownTile*>(map->GetTileAt(recipe.specialTown))->SetSpecial(true);
        state.PauseTiming();
        generated = generated && Generated(map) && GenRoots::s_KeptCount < kKeptCapacity;
        state.ResumeTiming();
    }
    Release(mark);
    if (!generated)
        state.SkipWithError("the reference did not lay out the map");
}

// ---- TownTile::EvaluateTownType ------------------------------------------------------------------

constexpr int32_t kSize = 5;
// One benchmark iteration covers this many calls, so the reported time is per thousand, in both
// town rows.
constexpr int32_t kCalls = 1000;

// A negative group means the tile gets no TileInfluence, which keeps it out of the count. The
// components are joined before PlaceTile, so the tile is complete when placed.
MapTile* GenTileAt(WorldMap* map, int32_t x, int32_t y, int32_t kind, int32_t group)
{
    auto* tile = GenNew<MapTile>();
    tile->kind = kind;
    if (group >= 0)
    {
        auto* influence = GenNew<TileInfluence>();
        influence->group = group;
        (void)GenObject({tile, influence});
    }
    else
        (void)GenObject({tile});
    map->PlaceTile(tile, x, y, false);
    return tile;
}

// A 5 x 5 map with a town at (2, 2) and three counted neighbours (kinds
// 31, 47, 14 of groups 0, 1, 1) and one plain kind-8 cell: type P3, level 2.
TownTile* Town()
{
    // Built once and shared by both town rows. It is made outside any Mark and Release pair, so
    // its records are not handed out again.
    if (GenRoots::s_Town != nullptr)
        return GenRoots::s_Town;
    auto* map = GenRoots::s_TownMap = GenNew<WorldMap>();
    (void)GenObject({map});
    // GenNew ran no constructor, so the size and the cell array are set by hand before the first
    // PlaceTile.
    map->width = kSize;
    map->height = kSize;
    map->tiles = kvapi::NewArray<MapTile*>(kSize * kSize);
    const struct
    {
        int32_t x, y, kind, group;
    } around[] = {{1, 2, 31, 0}, {2, 3, 47, 1}, {3, 2, 14, 1}, {2, 1, 8, -1}};
    for (const auto& n : around)
        (void)GenTileAt(map, n.x, n.y, n.kind, n.group);
    auto* town = GenRoots::s_Town = GenNew<TownTile>();
    town->kind = 52;
    (void)GenObject({town});
    // One candidate with a lifespan, as a town of one slot keeps.
    auto* candidate = GenNew<kvgame::Character>();
    candidate->lifespan = GenNew<kvgame::Lifespan>();
    candidate->lifespan->totalYears = 86;
    town->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
    town->candidates->ctor();
    town->candidates->Add(candidate);
    map->PlaceTile(town, 2, 2, false);
    // Settles the type before timing, so the timed calls meet a town whose type is already P3.
    town->EvaluateTownType();
    return town;
}

// Also checks that repeated evaluation left the candidate list alone: still one candidate for one
// slot.
bool IsP3(TownTile* town)
{
    return town->GetTownType() == g_GenResources["TownTypes/P3"] && town->GetLevel() == 2 &&
           town->GetCandidates()->get_Count() == 1 && town->GetCandidateSlots() == 1;
}

void BM_TownEvaluate(benchmark::State& state)
{
    if (!GenStart())
        return state.SkipWithError("the script runtime did not start");
    TownTile* town = Town();
    for (auto _ : state)
        for (int32_t i = 0; i < kCalls; ++i)
            town->EvaluateTownType();
    if (!IsP3(town))
        state.SkipWithError("the town did not keep its plain type");
}

void BM_ReferenceTownEvaluate(benchmark::State& state)
{
    if (!GenStart())
        return state.SkipWithError("the script runtime did not start");
    TownTile* town = Town();
    WorldMap* map = GenRoots::s_TownMap;
    static const GridCoord kOffsets[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    int32_t lastCounted = 0;
    srt::Object* lastType = nullptr;
    int64_t yearsSeen = 0;
    for (auto _ : state)
        for (int32_t call = 0; call < kCalls; ++call)
        {
            std::unordered_map<int32_t, int32_t> kinds;
            // Starting with a zero for each counted kind lets the find below tell whether a kind
            // counts at all.
            for (int32_t kind : kvgame::CountedTileKinds::kKinds)
                kinds.emplace(kind, 0);
            std::unordered_map<int32_t, int32_t> groups;
            for (int32_t g = 0; g < TileInfluence::kGroupCount; ++g)
                groups.emplace(g, 0);
            const GridCoord cell = town->GetGridPosition();
            int32_t counted = 0;
            for (const GridCoord& offset : kOffsets)
            {
                MapTile* tile = map->GetTile(cell.x + offset.x, cell.y + offset.y);
                if (tile == nullptr)
                    continue;
                auto* influence = static_cast<TileInfluence*>(tile->GetComponent<TileInfluence>().object());
                const auto found = kinds.find(tile->kind);
                // A neighbour needs both a TileInfluence and a counted kind. The kind-8 cell fails
                // on the first, which leaves three.
                if (influence == nullptr || found == kinds.end())
                    continue;
                ++found->second;
                ++groups[influence->group];
                ++counted;
            }
            // The largest group count: group 0 has one tile and group 1 has two, so this ends at
            // 2.
            int32_t best = 0;
            for (int32_t g = 0; g < TileInfluence::kGroupCount; ++g)
                best = groups[g] > best ? groups[g] : best;
            // Kinds 31, 47 and 14 occur once each here, so no rule holds and the comparisons run
            // through to the last alternative.
            const bool rule = (kinds[47] >= 2 && kinds[31] >= 1 && kinds[58] >= 1) || kinds[31] >= 3 ||
                              kinds[27] >= 3 || kinds[34] >= 3 || kinds[48] >= 3 || kinds[3] >= 3 ||
                              kinds[15] >= 3 || kinds[51] >= 3 || (kinds[14] >= 2 && kinds[27] >= 1) ||
                              (kinds[11] >= 2 && kinds[51] >= 1);
            // Without this the compiler could drop the rule checks, as nothing else reads their
            // result.
            benchmark::DoNotOptimize(rule);
            const std::string name = "P" + std::to_string(counted);
            srt::String* path =
                srt::StringOps::Format(srt::StringNew(kvgame::TownTypeNames::kPathPattern), srt::StringNew(name.c_str()));
            lastType = KavelEngine::Resources::Load<TownType>(path).object();
            benchmark::DoNotOptimize(static_cast<KavelEngine::Object*>(lastType)->get_name());
            kvgame::Character* candidate = town->GetCandidates()->get_Item(0);
            // Summing the years gives these reads a visible result, which the check after the loop
            // requires to be above 0.
            yearsSeen += candidate->IsOutOfYears() ? 0 : candidate->GetLifespan()->GetYearsLeft();
            // Three counted neighbours plus a best group of 2 make 5, the value checked below.
            lastCounted = counted + best;
        }
    if (lastType != g_GenResources["TownTypes/P3"] || lastCounted != 5 || yearsSeen <= 0)
        state.SkipWithError("the reference did not find the plain type");
}
} // namespace

BENCHMARK(BM_OuterMapGenerate);
BENCHMARK(BM_ReferenceOuterMapGenerate);
// bench-target: BM_OuterMapGenerate <= 1.2x BM_ReferenceOuterMapGenerate
BENCHMARK(BM_TownEvaluate);
BENCHMARK(BM_ReferenceTownEvaluate);
// bench-target: BM_TownEvaluate <= 2x BM_ReferenceTownEvaluate
BENCHMARK_MAIN();
