// Loading serialized files through the persistent manager, each beside its
// reference in the same run:
// - a whole-file load of many small objects, and of a few objects holding
//   large arrays, against fread of the same file; the mixed file also
//   against fread followed by building the same objects by hand;
// - the block cache read sequentially through a cursor against fread in
//   pieces of the cache's block size;
// - the activation queue's id map against std::unordered_map;
// - finishing a load of 10,000 objects on the main thread within the preload
//   manager's per-frame budget (frames and overrun as counters), against
//   integrating them all at once;
// - ordering a bundle's preload list of 100,000 ids for reading (scripts
//   first, then by file and local id) against std::sort of 100,000 32-byte
//   records;
// - the file identifiers and class ids of those ids in one batch look-up
//   against one look-up per id.
#include "Benchmarks/FreadReference.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileCacherRead.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Cache/CacheCursor.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sparsehash/dense_hash_map>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// A small stored asset: a value and two references.
class BenchAsset : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchAsset, EditorExtension, 246)
    KAVEL_DECLARE_SERIALIZE(BenchAsset)

public:
    BenchAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    PPtr<Object> m_First;
    PPtr<Object> m_Second;
};

template <class TransferFunction> void BenchAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Value);
    TRANSFER(m_First);
    TRANSFER(m_Second);
}

// An asset that is mostly array data.
class BenchArrays : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchArrays, EditorExtension, 247)
    KAVEL_DECLARE_SERIALIZE(BenchArrays)

public:
    BenchArrays(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    std::vector<int32_t> m_Ints;
    std::vector<float> m_Floats;
};

template <class TransferFunction> void BenchArrays::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Ints);
    TRANSFER(m_Floats);
}

KAVEL_IMPLEMENT_CLASS(BenchAsset)
KAVEL_IMPLEMENT_SERIALIZE(BenchAsset)
KAVEL_IMPLEMENT_CLASS(BenchArrays)
KAVEL_IMPLEMENT_SERIALIZE(BenchArrays)

namespace
{
constexpr int kSmallObjects = 20000;
constexpr int kArrayObjects = 10;
constexpr size_t kArrayBytes = 10 * 1024 * 1024;
constexpr size_t kCursorFileBytes = 64 * 1024 * 1024;
constexpr int kQueuedObjects = 10000;
constexpr int kQueueIDs = 100000;

bool Quiet(ConsoleKind, const char*, va_list)
{
    return false;
}

// Objects [1, count] referring to their neighbours, then `arrayObjects`
// objects sharing `arrayBytes` of int and float arrays.
std::vector<uint8_t> BuildFile(int smallCount, int arrayObjects, size_t arrayBytes,
                               tools::SerializedFileBuilder::Layout* layout = nullptr)
{
    tools::SerializedFileBuilder b;
    tools::TypeNode asset = tools::Leaf("BenchAsset", "Base", -1);
    asset.Add(tools::Leaf("int", "m_Value", 4));
    asset.Add(tools::PPtrField("m_First", "Object"));
    asset.Add(tools::PPtrField("m_Second", "Object"));
    tools::FinishTree(asset);
    const size_t assetType = b.AddType(BenchAsset::kClassID, asset);
    for (int i = 1; i <= smallCount; ++i)
    {
        tools::ByteWriter w(false);
        w.I32(i).PPtr(0, i > 1 ? i - 1 : 0).PPtr(0, i < smallCount ? i + 1 : 0);
        b.AddObject(i, assetType, w.Take());
    }
    if (arrayObjects > 0)
    {
        tools::TypeNode arrays = tools::Leaf("BenchArrays", "Base", -1);
        arrays.Add(tools::VectorField("m_Ints", tools::Leaf("int", "data", 4)));
        arrays.Add(tools::VectorField("m_Floats", tools::Leaf("float", "data", 4)));
        tools::FinishTree(arrays);
        const size_t arrayType = b.AddType(BenchArrays::kClassID, arrays);
        const size_t values = arrayBytes / static_cast<size_t>(arrayObjects) / 8;
        for (int i = 0; i < arrayObjects; ++i)
        {
            tools::ByteWriter w(false);
            w.I32(static_cast<int32_t>(values));
            for (size_t v = 0; v < values; ++v)
                w.I32(static_cast<int32_t>(v));
            w.I32(static_cast<int32_t>(values));
            for (size_t v = 0; v < values; ++v)
                w.F32(static_cast<float>(v) * 0.5f);
            b.AddObject(smallCount + 1 + i, arrayType, w.Take());
        }
    }
    return b.Build(layout);
}

// The runtime, the file system and the two classes, once per process; the
// files in a temporary folder removed at exit.
struct Runtime
{
    Runtime()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
        SetConsoleHook(&Quiet);
        CreateFileSystem();
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(BenchAsset::kClassID, &BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(BenchArrays::kClassID, &BenchArrays::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        char pattern[] = "/tmp/kavel-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;
    }
    ~Runtime()
    {
        for (const std::string& path : files)
            std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    std::string Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder + "/" + name;
        WriteBytesToFile(bytes.data(), bytes.size(), path.c_str());
        files.push_back(path);
        return path;
    }

    std::string folder;
    std::vector<std::string> files;
};

Runtime& GetRuntime()
{
    static Runtime runtime;
    return runtime;
}

struct MixedFileInfo
{
    std::string path;
    // Where each object's data starts, in the order the objects were added.
    std::vector<uint32_t> objectStarts;
};

const MixedFileInfo& MixedInfo()
{
    static const MixedFileInfo info = []
    {
        tools::SerializedFileBuilder::Layout layout;
        std::vector<uint8_t> bytes = BuildFile(kSmallObjects, kArrayObjects, kArrayBytes, &layout);
        return MixedFileInfo{GetRuntime().Write("mixed", bytes), layout.objectStarts};
    }();
    return info;
}

const std::string& MixedFile()
{
    return MixedInfo().path;
}

const std::string& ArrayFile()
{
    static const std::string path = GetRuntime().Write("arrays", BuildFile(0, kArrayObjects, kArrayBytes));
    return path;
}

const std::string& QueuedFile()
{
    static const std::string path = GetRuntime().Write("queued", BuildFile(kQueuedObjects, 0, 0));
    return path;
}

const std::string& CursorFile()
{
    static const std::string path = GetRuntime().Write("raw", std::vector<uint8_t>(kCursorFileBytes, 0x5a));
    return path;
}

size_t FileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// A fresh manager (and its read thread) with no file open.
void StartManager()
{
    CreateAsyncReadManager();
    InitPathNamePersistentManager();
}

// The number of objects that were loaded.
size_t DestroyLoadedAndStopManager(const std::string& path)
{
    std::set<InstanceID> loaded;
    GetPersistentManager().GetLoadedInstanceIDsAtPath(path.c_str(), loaded);
    size_t count = 0;
    for (InstanceID id : loaded)
        if (Object* object = Object::FindInIDMap(id))
        {
            DestroySingleObject(object);
            ++count;
        }
    CleanupPersistentManager();
    return count;
}

void SetRates(benchmark::State& state, size_t bytes, int objects)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects, benchmark::Counter::kIsRate);
}

void LoadCompletely(benchmark::State& state, const std::string& path, int objects)
{
    const size_t bytes = FileSize(path);
    for (auto _ : state)
    {
        state.PauseTiming();
        StartManager();
        state.ResumeTiming();
        benchmark::DoNotOptimize(GetPersistentManager().LoadFileCompletely(path.c_str()));
        benchmark::ClobberMemory();
        state.PauseTiming();
        const size_t loaded = DestroyLoadedAndStopManager(path);
        state.ResumeTiming();
        if (loaded != size_t(objects))
        {
            state.SkipWithError(
                ("loaded " + std::to_string(loaded) + " of " + std::to_string(objects) + " objects").c_str());
            break;
        }
    }
    SetRates(state, bytes, objects);
}

void FreadWhole(benchmark::State& state, const std::string& path, int objects)
{
    const size_t bytes = FileSize(path);
    sys::Bytes buffer(bytes);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, bytes, f));
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetRates(state, bytes, objects);
}

void BM_LoadFileCompletely_Mixed(benchmark::State& state)
{
    LoadCompletely(state, MixedFile(), kSmallObjects + kArrayObjects);
}
BENCHMARK(BM_LoadFileCompletely_Mixed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fread_Mixed(benchmark::State& state)
{
    FreadWhole(state, MixedFile(), kSmallObjects + kArrayObjects);
}
BENCHMARK(BM_Fread_Mixed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fair reference for a load: fread of the file into a buffer that is
// reused (as the manager's cache blocks are), then the same objects built by
// hand from its bytes: one heap object of the loaded class's size per small
// object, its value and two references filled in, and for each array object
// its two vectors sized and copied. Objects and vectors come from the C heap,
// as a program without the engine would take them. Destroyed outside the
// timing, as the loaded objects are.
struct HandAsset : sys::CHeapObject
{
    int32_t value;
    int64_t first;
    int64_t second;
    unsigned char rest[sizeof(BenchAsset) > 24 ? sizeof(BenchAsset) - 24 : 1];
};

struct HandArrays : sys::CHeapObject
{
    sys::vector<int32_t> ints;
    sys::vector<float> floats;
};

template <class T> T ReadAt(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

const uint8_t* CopyArray(const uint8_t* at, auto& into)
{
    const int32_t count = ReadAt<int32_t>(at);
    into.resize(static_cast<size_t>(count));
    std::memcpy(into.data(), at + 4, into.size() * sizeof(into[0]));
    return at + 4 + into.size() * sizeof(into[0]);
}

void BM_FreadAndBuildObjects_Mixed(benchmark::State& state)
{
    const MixedFileInfo& info = MixedInfo();
    const size_t bytes = FileSize(info.path);
    sys::Bytes buffer(bytes);
    sys::vector<HandAsset*> assets(kSmallObjects);
    sys::vector<HandArrays*> arrays(kArrayObjects);
    for (auto _ : state)
    {
        FILE* f = std::fopen(info.path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, bytes, f));
        std::fclose(f);
        for (int i = 0; i < kSmallObjects; ++i)
        {
            const uint8_t* at = buffer.data() + info.objectStarts[static_cast<size_t>(i)];
            HandAsset* asset = new HandAsset;
            asset->value = ReadAt<int32_t>(at);
            asset->first = ReadAt<int64_t>(at + 8);
            asset->second = ReadAt<int64_t>(at + 20);
            assets[static_cast<size_t>(i)] = asset;
        }
        for (int i = 0; i < kArrayObjects; ++i)
        {
            const uint8_t* at = buffer.data() + info.objectStarts[static_cast<size_t>(kSmallObjects + i)];
            HandArrays* object = new HandArrays;
            CopyArray(CopyArray(at, object->ints), object->floats);
            arrays[static_cast<size_t>(i)] = object;
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (HandAsset* asset : assets)
            delete asset;
        for (HandArrays* object : arrays)
            delete object;
        state.ResumeTiming();
    }
    SetRates(state, bytes, kSmallObjects + kArrayObjects);
}
BENCHMARK(BM_FreadAndBuildObjects_Mixed)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_LoadFileCompletely_Mixed <= 3x BM_FreadAndBuildObjects_Mixed

void BM_LoadFileCompletely_Arrays(benchmark::State& state)
{
    LoadCompletely(state, ArrayFile(), kArrayObjects);
}
BENCHMARK(BM_LoadFileCompletely_Arrays)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fread_Arrays(benchmark::State& state)
{
    FreadWhole(state, ArrayFile(), kArrayObjects);
}
BENCHMARK(BM_Fread_Arrays)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_LoadFileCompletely_Arrays >= 0.4x BM_Fread_Arrays

// Sequential reads through a cursor over the block cache, in pieces of the
// argument's size.
void BM_FileCacherCursorRead(benchmark::State& state)
{
    const std::string& path = CursorFile();
    const size_t piece = static_cast<size_t>(state.range(0));
    sys::Bytes buffer(piece);
    CreateAsyncReadManager();
    for (auto _ : state)
    {
        FileCacherRead cacher(path, PersistentManager::kCacheBlockSize);
        CacheCursorReader cursor;
        cursor.Begin(cacher, 0, kCursorFileBytes);
        for (size_t done = 0; done < kCursorFileBytes; done += piece)
        {
            cursor.Read(buffer.data(), std::min(piece, kCursorFileBytes - done));
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::DoNotOptimize(cursor.End());
        benchmark::ClobberMemory();
    }
    DestroyAsyncReadManager();
    // The file is all 0x5a: the last piece read must be too.
    if (std::any_of(buffer.begin(), buffer.end(), [](uint8_t byte) { return byte != 0x5a; }))
        state.SkipWithError("the cursor did not read the file's bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCursorFileBytes));
}
BENCHMARK(BM_FileCacherCursorRead)->Arg(PersistentManager::kCacheBlockSize)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: fread of the same file in pieces of the same sizes.
void BM_FreadPieces(benchmark::State& state)
{
    const std::string& path = CursorFile();
    const size_t piece = static_cast<size_t>(state.range(0));
    sys::Bytes buffer(piece);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FreadInPieces(path.c_str(), buffer));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCursorFileBytes));
}
BENCHMARK(BM_FreadPieces)->Arg(PersistentManager::kCacheBlockSize)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_FileCacherCursorRead/7168 <= 1.2x BM_FreadPieces/7168

// The activation queue's map as the manager sets it up: dense, empty key -1,
// deleted key -2, from 32 buckets, keyed by even instance ids.
struct QueueHash
{
    size_t operator()(InstanceID id) const { return HashInstanceID(id); }
};

template <class Map> void InsertAndFind(benchmark::State& state, Map& map)
{
    for (auto _ : state)
    {
        map.clear();
        for (InstanceID id = 2; id <= 2 * kQueueIDs; id += 2)
            map[id].instanceID = id;
        int found = 0;
        for (InstanceID id = 2; id <= 2 * kQueueIDs; id += 2)
            found += map.find(id) != map.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQueueIDs);
}

void BM_ActivationQueueDenseHash(benchmark::State& state)
{
    google::dense_hash_map<InstanceID, ActivationEntry, QueueHash> map(32);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    map.set_resizing_parameters(0.2f, 0.5f);
    InsertAndFind(state, map);
}
BENCHMARK(BM_ActivationQueueDenseHash)->Unit(benchmark::kMicrosecond);

void BM_ActivationQueueUnorderedMap(benchmark::State& state)
{
    sys::unordered_map<InstanceID, ActivationEntry, QueueHash> map;
    InsertAndFind(state, map);
}
BENCHMARK(BM_ActivationQueueUnorderedMap)->Unit(benchmark::kMicrosecond);

// Loads a whole file on the loading thread; on the main thread integrates
// the queued objects one by one while the frame's budget lasts.
class BudgetedLoad : public PreloadManagerOperation
{
public:
    explicit BudgetedLoad(std::string path) : m_Path(std::move(path)) {}

    void RunOnLoadingThread() override
    {
        LoadProgress progress;
        GetPersistentManager().LoadFileThreaded(m_Path.c_str(), nullptr, nullptr, -1, false, progress);
        GetPersistentManager().CollectQueuedInstanceIDs(m_Queued);
    }
    bool ReadyToFinish(int32_t budgetMilliseconds) override
    {
        if (!m_Draining)
            return false;
        const auto start = std::chrono::steady_clock::now();
        PersistentManager& manager = GetPersistentManager();
        while (m_Next < m_Queued.size())
        {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() >= budgetMilliseconds)
                return false;
            if (!manager.GetIntegrationMutex().TryLock())
                return false;
            manager.IntegrateIfLoaded(m_Queued[m_Next++]);
        }
        return true;
    }
    // Until then the frames that start the loading thread integrate nothing.
    void StartDraining() { m_Draining = true; }

private:
    std::string m_Path;
    bool m_Draining = false;
    dynamic_array<InstanceID> m_Queued{kMemTempAlloc};
    size_t m_Next = 0;
};

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_IntegrateWithinFrameBudget(benchmark::State& state)
{
    const std::string& path = QueuedFile();
    const double budget = PreloadManager::GetTimeBudget(1);
    double frames = 0;
    double worstOverrun = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        StartManager();
        BudgetedLoad* operation = new BudgetedLoad(path);
        GetPreloadManager().AddToQueue(operation);
        // The loading thread starts with the first frame.
        while (operation->GetStatus() == kPreloadOperationQueued)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.0005);
        }
        operation->StartDraining();
        state.ResumeTiming();
        int used = 0;
        while (!operation->IsDone())
        {
            const auto start = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            worstOverrun = std::max(worstOverrun, Milliseconds(std::chrono::steady_clock::now() - start) - budget);
            ++used;
        }
        state.PauseTiming();
        frames = used;
        operation->Release();
        DestroyPreloadManager();
        const size_t integrated = DestroyLoadedAndStopManager(path);
        state.ResumeTiming();
        if (integrated < size_t(kQueuedObjects))
        {
            state.SkipWithError("the frames integrated fewer objects than were queued");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["worst_overrun_ms"] = std::max(worstOverrun, 0.0);
    state.SetItemsProcessed(state.iterations() * kQueuedObjects);
}
BENCHMARK(BM_IntegrateWithinFrameBudget)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same queue integrated in one go: the time a single unbudgeted frame takes.
void BM_IntegrateAllAtOnce(benchmark::State& state)
{
    const std::string& path = QueuedFile();
    for (auto _ : state)
    {
        state.PauseTiming();
        StartManager();
        LoadProgress progress;
        GetPersistentManager().LoadFileThreaded(path.c_str(), nullptr, nullptr, -1, false, progress);
        state.ResumeTiming();
        GetPersistentManager().IntegrateAllThreadedObjects();
        benchmark::ClobberMemory();
        state.PauseTiming();
        const size_t integrated = DestroyLoadedAndStopManager(path);
        state.ResumeTiming();
        if (integrated < size_t(kQueuedObjects))
        {
            state.SkipWithError("fewer objects were integrated than were queued");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueuedObjects);
}
BENCHMARK(BM_IntegrateAllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

constexpr int kPreloadIDs = 100000;

const std::string& PreloadFile()
{
    static const std::string path = GetRuntime().Write("preload", BuildFile(kPreloadIDs, 0, 0));
    return path;
}

// The file's objects in shuffled order, as a bundle's preload table lists them
// (their ids known to the running persistent manager, the objects not loaded).
dynamic_array<int32_t> ShuffledPreloadIDs()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (int i = 1; i <= kPreloadIDs; ++i)
        ids.push_back(GetPersistentManager().InstanceIDForPathAndLocalID(PreloadFile().c_str(), i));
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    return ids;
}

void BM_CollectPreloadDependencies(benchmark::State& state)
{
    StartManager();
    const dynamic_array<int32_t> shuffled = ShuffledPreloadIDs();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (auto _ : state)
    {
        state.PauseTiming();
        ids = shuffled;
        state.ResumeTiming();
        GetAssetBundleManager().CollectPreloadDependencies(nullptr, {}, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    if (ids.size() != size_t(kPreloadIDs))
        state.SkipWithError("the ordering lost ids");
    state.SetItemsProcessed(state.iterations() * kPreloadIDs);
    CleanupPersistentManager();
}
BENCHMARK(BM_CollectPreloadDependencies)->Unit(benchmark::kMillisecond);

struct PreloadBenchRecord
{
    int32_t scriptFlag;
    int32_t fileIndex;
    int64_t localID;
    int64_t instanceID;
    int64_t padding;
};
static_assert(sizeof(PreloadBenchRecord) == 32);

void BM_SortOf32ByteRecords(benchmark::State& state)
{
    std::vector<PreloadBenchRecord> shuffled;
    for (int i = 1; i <= kPreloadIDs; ++i)
        shuffled.push_back(PreloadBenchRecord{0, 0, i, i, 0});
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<PreloadBenchRecord> records;
    for (auto _ : state)
    {
        state.PauseTiming();
        records = shuffled;
        state.ResumeTiming();
        std::sort(records.begin(), records.end(),
                  [](const PreloadBenchRecord& a, const PreloadBenchRecord& b)
                  {
                      if (a.scriptFlag != b.scriptFlag)
                          return a.scriptFlag < b.scriptFlag;
                      if (a.fileIndex != b.fileIndex)
                          return a.fileIndex < b.fileIndex;
                      return a.localID < b.localID;
                  });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kPreloadIDs);
}
BENCHMARK(BM_SortOf32ByteRecords)->Unit(benchmark::kMillisecond);

// The identifiers and stored class ids of the shuffled list, one look-up per
// id (what the ordering did before) against one batch look-up.
void BM_SerializedLookUpsOneByOne(benchmark::State& state)
{
    StartManager();
    const dynamic_array<int32_t> ids = ShuffledPreloadIDs();
    std::vector<SerializedObjectIdentifier> identifiers(ids.size());
    std::vector<int32_t> classIDs(ids.size());
    PersistentManager& persistent = GetPersistentManager();
    for (auto _ : state)
    {
        for (size_t i = 0; i < ids.size(); ++i)
        {
            persistent.InstanceIDToSerializedObjectIdentifier(ids[i], identifiers[i]);
            classIDs[i] = persistent.GetSerializedClassID(ids[i]);
        }
        benchmark::DoNotOptimize(classIDs.data());
    }
    state.SetItemsProcessed(state.iterations() * kPreloadIDs);
    CleanupPersistentManager();
}
BENCHMARK(BM_SerializedLookUpsOneByOne)->Unit(benchmark::kMillisecond);

void BM_SerializedLookUpsBatched(benchmark::State& state)
{
    StartManager();
    const dynamic_array<int32_t> ids = ShuffledPreloadIDs();
    std::vector<SerializedObjectIdentifier> identifiers(ids.size());
    std::vector<int32_t> classIDs(ids.size());
    for (auto _ : state)
    {
        GetPersistentManager().GetSerializedIdentifiersAndClassIDs(ids.data(), ids.size(), identifiers.data(),
                                                                   classIDs.data());
        benchmark::DoNotOptimize(classIDs.data());
    }
    if (std::count(classIDs.begin(), classIDs.end(), BenchAsset::kClassID) != kPreloadIDs)
        state.SkipWithError("the batch gave other class ids");
    state.SetItemsProcessed(state.iterations() * kPreloadIDs);
    CleanupPersistentManager();
}
BENCHMARK(BM_SerializedLookUpsBatched)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    GetRuntime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
