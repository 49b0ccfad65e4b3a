// The game's saves, on a world of 3 x 3 maps of 10 x 10 plain tiles with the
// player on the first map:
// - SaveSlots.saveSlot: the progress file and the slot file, each through a
//   class-library file stream (8192-byte buffer), its side file and the
//   rename; beside a reference that makes the same object walk and encoding
//   (the version, SaveData::Write, WriteState, the progress record) with the
//   writer over a stream that keeps the bytes in memory, then writes each
//   file's bytes to the same side file with one write(2) from a 64-byte
//   aligned C-heap buffer and makes the same open, close and rename calls.
//   Both do the same file-system work, so the ratio is the cost of the
//   buffered stream.
// - SaveSlots.loadSlot of that slot over the same maps, beside a reference
//   that creates the same tiles at the same cells with CreateTileAt and makes
//   the same engine calls the records restore (the maps' positions; every
//   tile here is shown) and formats the same load-log lines into a C-heap
//   buffer, without reading a record. Instantiation is a member copy of the
//   prefab's one tile, the same in both rows.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Items/Lifespan.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kMapSize = 10;
constexpr int32_t kMaps = 9;
int64_t g_SaveBenchNative = 1;
char g_SaveBenchFolder[64] = "";

struct SaveBenchRoots : srt::Object
{
    KV_CLASS(SaveBenchRoots);
    static inline kvgame::MainGameController* s_Controller = nullptr;
    static inline KavelEngine::Transform* s_Transform = nullptr;
    static inline srt::MemoryStream* s_Memory = nullptr;
    static inline KavelEngine::GameObject* s_Prefab = nullptr;
    static inline srt::Object* s_PrefabTile = nullptr;
    static inline srt::Object* s_CopyTile = nullptr;
};
void SaveBenchRoots::RegisterClass(srt::ClassBuilder<SaveBenchRoots>& c)
{
    c.static_field<&SaveBenchRoots::s_Controller>("controller", srt::Private);
    c.static_field<&SaveBenchRoots::s_Transform>("transform", srt::Private);
    c.static_field<&SaveBenchRoots::s_Memory>("memory", srt::Private);
    c.static_field<&SaveBenchRoots::s_Prefab>("prefab", srt::Private);
    c.static_field<&SaveBenchRoots::s_PrefabTile>("prefabTile", srt::Private);
    c.static_field<&SaveBenchRoots::s_CopyTile>("copyTile", srt::Private);
}
const srt::ImageRegistration kSaveBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<SaveBenchRoots>("GameBench", "SaveBenchRoots"); },
};

template <class T> T* SaveBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_SaveBenchNative);
    return object;
}

// The engine members the save reaches: one transform at the origin for
// every component, a component standing in for its game object, every
// object active and named, no further components, logs dropped.
ScriptingObject* SaveBenchDataPath()
{
    return kvapi::ToBinding(srt::StringNew(g_SaveBenchFolder));
}
float SaveBenchClock()
{
    return 0.0f;
}
void SaveBenchLog(int32_t, ScriptingObject*, ScriptingObject*) {}
void SaveBenchLogException(ScriptingObject*, ScriptingObject*) {}
ScriptingObject* SaveBenchTransform(ScriptingObject*)
{
    return kvapi::ToBinding(SaveBenchRoots::s_Transform);
}
void SaveBenchPosition(ScriptingObject*, Vector3f* value)
{
    std::memset(value, 0, sizeof(float) * 3);
}
ScriptingObject* SaveBenchGameObject(ScriptingObject* component)
{
    return component;
}
bool SaveBenchActive(ScriptingObject*)
{
    return true;
}
ScriptingObject* SaveBenchName(ScriptingObject*)
{
    return kvapi::ToBinding(srt::StringNew("Wanderer"));
}
// A fixed sequence for the hint deck's shuffle.
uint32_t g_SaveBenchRandom = 2463534242u;
int32_t SaveBenchRandomRange(int32_t min, int32_t max)
{
    g_SaveBenchRandom ^= g_SaveBenchRandom << 13;
    g_SaveBenchRandom ^= g_SaveBenchRandom >> 17;
    g_SaveBenchRandom ^= g_SaveBenchRandom << 5;
    return max > min ? min + static_cast<int32_t>(g_SaveBenchRandom % static_cast<uint32_t>(max - min)) : min;
}
// The scene's first map, the only lookup a load makes.
ScriptingObject* SaveBenchFindObjects(ScriptingObject* type)
{
    const auto* klass = reinterpret_cast<const srt::Class*>(kvapi::FromBinding<srt::SystemType>(type)->_impl.value);
    if (!srt::ClassIsSubclassOf(srt::ClassOf<kvgame::WorldMap>(), klass))
        return nullptr;
    auto* found = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(1);
    found->data()[0] = SaveBenchRoots::s_Controller->currentWorld->maps->data()[0];
    return kvapi::ToBinding(found);
}
void SaveBenchNoComponent(ScriptingObject*, ScriptingObject*, void* oneFurther)
{
    static_cast<srt::Object**>(oneFurther)[-1] = nullptr;
}

// Loading: the one tile prefab, copies of it, and the calls that move,
// parent, hide and destroy objects, each kept to nothing.
const void* g_SaveBenchLastCopy = nullptr;
int64_t g_SaveBenchCalls = 0;
ScriptingObject* SaveBenchLoad(ScriptingObject*, ScriptingObject*)
{
    return kvapi::ToBinding(SaveBenchRoots::s_Prefab);
}
ScriptingObject* SaveBenchClone(ScriptingObject*)
{
    SaveBenchRoots::s_CopyTile = GameBenchMemberwiseCopy(SaveBenchRoots::s_PrefabTile);
    auto* clone = SaveBenchAlive<KavelEngine::GameObject>();
    g_SaveBenchLastCopy = clone;
    return kvapi::ToBinding(clone);
}
void SaveBenchGameObjectComponent(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    static_cast<srt::Object**>(oneFurther)[-1] = self == g_SaveBenchLastCopy ? SaveBenchRoots::s_CopyTile : nullptr;
}
void SaveBenchSetVector(ScriptingObject*, const Vector3f*)
{
    ++g_SaveBenchCalls;
}
void SaveBenchSetParent(ScriptingObject*, ScriptingObject*, bool)
{
    ++g_SaveBenchCalls;
}
void SaveBenchSetActive(ScriptingObject*, bool)
{
    ++g_SaveBenchCalls;
}
void SaveBenchDestroy(ScriptingObject*, float)
{
    ++g_SaveBenchCalls;
}

kvgame::WorldMap* SaveBenchMap()
{
    auto* map = SaveBenchAlive<kvgame::WorldMap>();
    map->width = kMapSize;
    map->height = kMapSize;
    map->tiles = srt::Array<kvgame::MapTile*>::New(kMapSize * kMapSize);
    for (intptr_t i = 0; i < map->tiles->Length(); ++i)
    {
        auto* tile = SaveBenchAlive<kvgame::MapTile>();
        tile->kind = i % 7 == 0 ? 0 : 3;
        tile->worldMap = map;
        map->tiles->data()[i] = tile;
    }
    return map;
}

bool SaveBenchStart()
{
    static const bool started = []
    {
        std::strcpy(g_SaveBenchFolder, "/tmp/kavel-save-bench-XXXXXX");
        if (mkdtemp(g_SaveBenchFolder) == nullptr)
            return false;
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(g_SaveBenchFolder, ignored);
            });
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameSaveBenchmarks.dll", kSaveBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Application::get_persistentDataPath", &SaveBenchDataPath);
        srt::RegisterInternalCall("KavelEngine.Time::get_realtimeSinceStartup", &SaveBenchClock);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &SaveBenchLog);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &SaveBenchLogException);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &SaveBenchTransform);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &SaveBenchPosition);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &SaveBenchGameObject);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &SaveBenchActive);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &SaveBenchName);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &SaveBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &SaveBenchFindObjects);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &SaveBenchRandomRange);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &SaveBenchGameObjectComponent);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &SaveBenchLoad);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &SaveBenchClone);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition", &SaveBenchSetVector);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &SaveBenchSetVector);
        srt::RegisterInternalCall("KavelEngine.Transform::SetParent", &SaveBenchSetParent);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &SaveBenchSetActive);
        srt::RegisterInternalCall("KavelEngine.Object::Destroy", &SaveBenchDestroy);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        SaveBenchRoots::s_Transform = SaveBenchAlive<KavelEngine::Transform>();
        auto* controller = SaveBenchAlive<kvgame::MainGameController>();
        kvgame::MainGameController::s_Instance = controller;
        SaveBenchRoots::s_Controller = controller;
        controller->year = 3;
        controller->generation = 1;
        auto* world = SaveBenchAlive<kvgame::WorldMapManager>();
        world->maps = srt::Array<kvgame::WorldMap*>::New(kMaps);
        for (int32_t i = 0; i < kMaps; ++i)
            world->maps->data()[i] = SaveBenchMap();
        controller->currentWorld = world;
        controller->questManager = SaveBenchAlive<kvgame::QuestManager>();
        controller->hintManager = SaveBenchAlive<kvgame::HintManager>();
        // Woken, as in the scene: the manager deals its hint deck there.
        controller->hintManager->Awake();
        auto* player = SaveBenchAlive<kvgame::Character>();
        player->equipment = srt::Array<kvgame::Equipment*>::New(4);
        auto* lifespan = SaveBenchAlive<kvgame::Lifespan>();
        lifespan->birthYear = 1;
        lifespan->totalYears = 30;
        player->lifespan = lifespan;
        controller->player = player;
        world->maps->data()[0]->player = player;
        SaveBenchRoots::s_Prefab = SaveBenchAlive<KavelEngine::GameObject>();
        SaveBenchRoots::s_PrefabTile = SaveBenchAlive<kvgame::MapTile>();
        SaveBenchRoots::s_Memory = kvapi::NewObject<srt::MemoryStream>();
        SaveBenchRoots::s_Memory->ctor_capacity(1 << 16);
        return true;
    }();
    return started;
}

int64_t SaveBenchFileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

// The bytes of one record, encoded by the game's own writers into memory.
template <class Body> int32_t SaveBenchEncode(Body body)
{
    srt::MemoryStream* memory = SaveBenchRoots::s_Memory;
    memory->set_Position(0);
    memory->_length = 0;
    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
    writer->ctor(memory);
    body(writer);
    writer->Flush();
    return memory->_length;
}

// One write(2) of the bytes to the side file, then the rename over the file.
bool SaveBenchWrite(const std::string& path, uint8_t* buffer, int32_t length)
{
    std::memcpy(buffer, SaveBenchRoots::s_Memory->_buffer->data(), static_cast<size_t>(length));
    const std::string side = path + ".tmp";
    const int fd = ::open(side.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, buffer, static_cast<size_t>(length)) == length;
    return ::close(fd) == 0 && written && ::rename(side.c_str(), path.c_str()) == 0;
}

void BM_SaveSlotsSaveSlot(benchmark::State& state)
{
    if (!SaveBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = SaveBenchRoots::s_Controller;
    const std::string path = srt::StringToUTF8(kvgame::SaveSlots::slotPath(1));
    for (auto _ : state)
        if (!kvgame::SaveSlots::saveSlot(controller, 1))
            return state.SkipWithError("the slot was not saved");
    if (SaveBenchFileSize(path) <= 0 || SaveBenchFileSize(srt::StringToUTF8(kvgame::SaveSlots::GetProgressPath())) != 16)
        return state.SkipWithError("the slot or the progress file was not written");
    state.counters["slot bytes"] = static_cast<double>(SaveBenchFileSize(path));
}

void BM_ReferenceSaveSlot(benchmark::State& state)
{
    if (!SaveBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = SaveBenchRoots::s_Controller;
    const std::string slot = srt::StringToUTF8(kvgame::SaveSlots::slotPath(2));
    const std::string progress = srt::StringToUTF8(kvgame::SaveSlots::GetProgressPath());
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(64, 1 << 16));
    int32_t length = 0;
    for (auto _ : state)
    {
        const int32_t progressLength =
            SaveBenchEncode([](srt::BinaryWriter* writer) { kvgame::SaveSlots::WriteProgress(writer); });
        if (!SaveBenchWrite(progress, buffer, progressLength))
            return std::free(buffer), state.SkipWithError("the progress file was not written");
        length = SaveBenchEncode(
            [&](srt::BinaryWriter* writer)
            {
                writer->Write(kvgame::SaveData::kSaveVersion);
                kvgame::SaveSlots::WriteSlot(controller, writer);
                controller->WriteState(writer);
            });
        if (!SaveBenchWrite(slot, buffer, length))
            return std::free(buffer), state.SkipWithError("the slot file was not written");
    }
    std::free(buffer);
    // The same bytes as the game's save.
    const std::string saved = srt::StringToUTF8(kvgame::SaveSlots::slotPath(1));
    if (SaveBenchFileSize(saved) >= 0 && SaveBenchFileSize(saved) != SaveBenchFileSize(slot))
        return state.SkipWithError("the reference wrote another file than the game");
    state.counters["slot bytes"] = length;
}
// The controller's marker; each pass's line, then per map a line and a line
// per cell (layouts) or per tile's links (contents).
int32_t SaveBenchExpectedLogLines()
{
    return 3 + kMaps * (2 + 2 * kMapSize * kMapSize);
}

void BM_SaveSlotsLoadSlot(benchmark::State& state)
{
    if (!SaveBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = SaveBenchRoots::s_Controller;
    if (!kvgame::SaveSlots::saveSlot(controller, 3))
        return state.SkipWithError("the slot was not saved");
    for (auto _ : state)
        if (!kvgame::SaveSlots::loadSlot(controller, 3))
            return state.SkipWithError("the slot did not load");
    kvgame::MapTile* last = controller->currentWorld->maps->data()[kMaps - 1]->GetTile(kMapSize - 1, kMapSize - 1);
    if (last == nullptr || !last->worldMap->isLoaded)
        return state.SkipWithError("the maps were not loaded");
    if (kvgame::SaveSlots::GetLogCount() != SaveBenchExpectedLogLines())
        return state.SkipWithError("the load did not log every map, cell and tile");
}

// The load log's lines, formatted as the load formats them, into one
// C-heap buffer that every load starts again.
struct SaveBenchLines
{
    char* data = static_cast<char*>(std::aligned_alloc(64, kCapacity));
    size_t used = 0;
    int32_t count = 0;
    static constexpr size_t kCapacity = 1 << 18;
    ~SaveBenchLines() { std::free(data); }
    bool Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(data + used, kCapacity - used, format, args);
        va_end(args);
        if (written < 0 || used + static_cast<size_t>(written) + 1 >= kCapacity)
            return false;
        used += static_cast<size_t>(written) + 1;
        ++count;
        return true;
    }
};

void BM_ReferenceLoadSlot(benchmark::State& state)
{
    if (!SaveBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<kvgame::WorldMap*>* maps = SaveBenchRoots::s_Controller->currentWorld->maps;
    // The kinds the records hold, read once before timing.
    std::vector<int32_t> kinds;
    for (int32_t m = 0; m < kMaps; ++m)
        for (int32_t y = 0; y < kMapSize; ++y)
            for (int32_t x = 0; x < kMapSize; ++x)
                kinds.push_back(maps->data()[m]->GetTile(x, y)->kind);
    SaveBenchLines lines;
    int64_t tiles = 0;
    for (auto _ : state)
    {
        lines.used = 0;
        lines.count = 0;
        lines.Add("Reading the game's state");
        lines.Add("Loading the maps");
        size_t next = 0;
        for (int32_t m = 0; m < kMaps; ++m)
        {
            kvgame::WorldMap* map = maps->data()[m];
            lines.Add("Loading map %s", srt::StringToUTF8(map->get_gameObject()->get_name()).c_str());
            map->get_transform()->set_localPosition(KavelEngine::Vector3{});
            for (int32_t y = 0; y < kMapSize; ++y)
                for (int32_t x = 0; x < kMapSize; ++x)
                {
                    const int32_t kind = kinds[next++];
                    lines.Add("Cell %d, %d of kind %d", x, y, kind);
                    if (map->CreateTileAt(kind, x, y, false) == nullptr)
                        return state.SkipWithError("no tile was made");
                    ++tiles;
                }
            map->isLoaded = true;
        }
        lines.Add("Loading the maps' contents");
        next = 0;
        for (int32_t m = 0; m < kMaps; ++m)
        {
            lines.Add("Loading the contents of map %s",
                      srt::StringToUTF8(maps->data()[m]->get_gameObject()->get_name()).c_str());
            for (int32_t cell = 0; cell < kMapSize * kMapSize; ++cell)
                lines.Add("Tile links of kind %d", kinds[next++]);
        }
    }
    if (lines.count != SaveBenchExpectedLogLines())
        return state.SkipWithError("the reference did not write the load's log");
    if (tiles != static_cast<int64_t>(state.iterations()) * kMaps * kMapSize * kMapSize)
        return state.SkipWithError("the reference did not make every tile");
}
} // namespace

BENCHMARK(BM_SaveSlotsSaveSlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSaveSlot)->Unit(benchmark::kMicrosecond);
// bench-target: BM_SaveSlotsSaveSlot <= 1.3x BM_ReferenceSaveSlot
BENCHMARK(BM_SaveSlotsLoadSlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceLoadSlot)->Unit(benchmark::kMicrosecond);
// bench-target: BM_SaveSlotsLoadSlot <= 1.5x BM_ReferenceLoadSlot

BENCHMARK_MAIN();
