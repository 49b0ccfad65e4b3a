// Script-field reads of stored data that is not in the running layout:
// - the converting read (by name, against the stored type tree) of a behaviour
//   with 1000 int fields and a List<float> of 100k, stored by an older version
//   of the class that had one more int field before the list, beside the
//   plain positional read of bytes in the running layout (the same values);
// - the byte-swapped read of a List<int> of 1M big-endian values, beside a
//   plain __builtin_bswap32 loop over the same buffer.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace bench_read_fields
{
using namespace srt;
using bench_script::MonoBehaviour;

// i000 to i999: one macro per digit, as a macro cannot expand itself.
#define KV_TEN_A(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9)
// Each level hands on the digits it already has and adds one, so three levels give 10 x 10 x 10
// names.
#define KV_TEN_B(X, a) X(a, 0) X(a, 1) X(a, 2) X(a, 3) X(a, 4) X(a, 5) X(a, 6) X(a, 7) X(a, 8) X(a, 9)
#define KV_TEN_C(X, a, b)                                                                                              \
    X(a, b, 0) X(a, b, 1) X(a, b, 2) X(a, b, 3) X(a, b, 4) X(a, b, 5) X(a, b, 6) X(a, b, 7) X(a, b, 8) X(a, b, 9)
// Pastes three digits into one member: KV_DECLARE_INT1(4) reaches KV_DECLARE_INT2(4, 0), then
// KV_DECLARE_INT3(4, 0, 7), which declares i407. The digits vary from the last to the first, so
// the members lie in numeric order.
#define KV_DECLARE_INT3(a, b, c) int32_t i##a##b##c;
#define KV_DECLARE_INT2(a, b) KV_TEN_C(KV_DECLARE_INT3, a, b)
#define KV_DECLARE_INT1(a) KV_TEN_B(KV_DECLARE_INT2, a)

// The running layout and the target class of both wide reads. Its ints have to stay adjacent from
// i000 on, as the fixture fills them through one pointer.
struct Wide : MonoBehaviour
{
    KV_CLASS(Wide);
    KV_TEN_A(KV_DECLARE_INT1)
    List<float>* floats;
};
// The same class as an older version stored it: one more field before the list.
struct WideStored : MonoBehaviour
{
    KV_CLASS(WideStored);
    KV_TEN_A(KV_DECLARE_INT1)
    int32_t retired;
    List<float>* floats;
};
// A single list, so its serialized form is just a count and the elements, which SwappedFixture can
// write by hand.
struct Swapped : MonoBehaviour
{
    KV_CLASS(Swapped);
    List<int32_t>* values;
};

// The last parameter is c_ because the body uses the class builder c: a parameter named c would
// replace that as well.
#define KV_REGISTER_INT3(a, b, c_) c.field<&Wide::i##a##b##c_>("i" #a #b #c_);
#define KV_REGISTER_INT2(a, b) KV_TEN_C(KV_REGISTER_INT3, a, b)
#define KV_REGISTER_INT1(a) KV_TEN_B(KV_REGISTER_INT2, a)
void Wide::RegisterClass(ClassBuilder<Wide>& c)
{
    c.extends<MonoBehaviour>();
    KV_TEN_A(KV_REGISTER_INT1)
    c.field<&Wide::floats>("floats");
}
#undef KV_REGISTER_INT3
// Only the innermost macro is defined again. KV_REGISTER_INT1 and KV_REGISTER_INT2 look it up when
// they are expanded, so from here on the same two register the members of WideStored.
#define KV_REGISTER_INT3(a, b, c_) c.field<&WideStored::i##a##b##c_>("i" #a #b #c_);
void WideStored::RegisterClass(ClassBuilder<WideStored>& c)
{
    c.extends<MonoBehaviour>();
    KV_TEN_A(KV_REGISTER_INT1)
    c.field<&WideStored::retired>("retired");
    c.field<&WideStored::floats>("floats");
}
void Swapped::RegisterClass(ClassBuilder<Swapped>& c)
{
    c.extends<MonoBehaviour>();
    c.field<&Swapped::values>("values");
}

void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
}
void RegisterGame(ImageBuilder& image)
{
    image.add<Wide>("Game", "Wide");
    image.add<WideStored>("Game", "WideStored");
    image.add<Swapped>("Game", "Swapped");
    // The two list types that the fields above use are registered as instances of their own,
    // beside the classes.
    image.add_generic<List<float>>();
    image.add_generic<List<int32_t>>();
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_read_fields

namespace
{
using bench_read_fields::Swapped;
using bench_read_fields::Wide;
using bench_read_fields::WideStored;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kFloatCount = 100000;
constexpr int32_t kSwappedCount = 1000000;
// The size of the pieces the buffers are cut into. BlocksOf and each MemoryCacherReadBlocks have
// to use the same value, or positions would map to the wrong block.
constexpr size_t kReadBlock = 1 << 16;

template <class T> T* NewScript()
{
    return reinterpret_cast<T*>(ScriptingObjectNew(srt::ClassOf<T>()));
}

ScriptingObjectPtr AsObject(void* object)
{
    return static_cast<ScriptingObjectPtr>(object);
}

// Gives one pointer per started block: the 4000004 bytes of the swapped list give 62, the last one
// partly filled. The pointers go into the given vector, which must therefore outlive them and not
// be resized. An empty vector gives no blocks.
std::vector<uint8_t*> BlocksOf(Bytes& bytes)
{
    std::vector<uint8_t*> blocks;
    for (size_t start = 0; start < bytes.size(); start += kReadBlock)
        blocks.push_back(bytes.data() + start);
    return blocks;
}

// Two source objects with equal values, one per layout, and one target of the running class that
// both wide reads fill. The constructor serializes each source through its own cache record and
// records the older layout as a type tree.
struct WideFixture
{
    WideFixture()
        : source(NewScript<Wide>()), stored(NewScript<WideStored>()), target(NewScript<Wide>()),
          cache(srt::ClassOf<Wide>()), storedCache(srt::ClassOf<WideStored>())
    {
        // Both int runs are filled as arrays from i000, from -7 up to 2990 in i999.
        int32_t* ints = &source->i000;
        int32_t* storedInts = &stored->i000;
        for (int i = 0; i < 1000; ++i)
            ints[i] = storedInts[i] = i * 3 - 7;
        stored->retired = 1;
        source->floats = NewScript<srt::List<float>>();
        // NewScript calls no constructor, so the list's is called here before the first Add.
        source->floats->ctor();
        for (int i = 0; i < kFloatCount; ++i)
            source->floats->Add(static_cast<float>(i) * 0.5f);
        // Both objects refer to the same list, so the floats in the two serialized forms are equal
        // without a second copy.
        stored->floats = source->floats;
        bytes = bench_script::WriteScriptFieldBytes(source, cache);
        blocks = BlocksOf(bytes);
        storedBytes = bench_script::WriteScriptFieldBytes(stored, storedCache);
        storedBlocks = BlocksOf(storedBytes);
        // The tree comes from running the stored class through the same transfer as a write, with
        // a builder in place of the writer. It therefore lists the fields as storedBytes holds
        // them, retired included. The root's name and type are the ones ReadWideConverting asks
        // for.
        TypeTreeBuilder builder(0, storedTree, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptFields(builder, AsObject(stored), storedCache.klass, &storedCache);
        builder.EndTransfer();
    }
    Wide* source;
    WideStored* stored;
    Wide* target;
    MonoScriptCache cache;
    MonoScriptCache storedCache;
    TypeTree storedTree;
    // The running layout's bytes, for the positional read.
    Bytes bytes;
    std::vector<uint8_t*> blocks;
    // The older layout's bytes, for the converting read.
    Bytes storedBytes;
    std::vector<uint8_t*> storedBlocks;
};

WideFixture& GetWide()
{
    static WideFixture fixture;
    return fixture;
}

// Makes its bytes by hand, as the input has to be in the opposite byte order to the host's. The
// target starts without values in its list field.
struct SwappedFixture
{
    SwappedFixture() : target(NewScript<Swapped>()), cache(srt::ClassOf<Swapped>())
    {
        bytes.resize(4 + static_cast<size_t>(kSwappedCount) * 4);
        // On a little-endian host the swapped count of 1000000, 0x000F4240, lies in the buffer as
        // 00 0F 42 40.
        const uint32_t count = __builtin_bswap32(static_cast<uint32_t>(kSwappedCount));
        std::memcpy(bytes.data(), &count, 4);
        for (int32_t i = 0; i < kSwappedCount; ++i)
        {
            // The largest value is 999999 * 7 = 6999993, well inside an int32_t.
            const uint32_t value = __builtin_bswap32(static_cast<uint32_t>(i * 7));
            std::memcpy(bytes.data() + 4 + static_cast<size_t>(i) * 4, &value, 4);
        }
        blocks = BlocksOf(bytes);
    }
    Swapped* target;
    MonoScriptCache cache;
    Bytes bytes;
    std::vector<uint8_t*> blocks;
};

SwappedFixture& GetSwapped()
{
    static SwappedFixture fixture;
    return fixture;
}

// Reads the older bytes into the running class and returns what the cursor reports at its end. It
// is called once by main as a check and then on each pass of the benchmark.
size_t ReadWideConverting(WideFixture& f)
{
    MemoryCacherReadBlocks memory(f.storedBlocks.data(), f.storedBytes.size(), kReadBlock);
    ConvertingBinaryReader reader;
    // The reader gets the root of the stored tree and the data's size before the cursor is opened
    // on the bytes.
    CacheCursorReader& cursor = reader.SetupRead(f.storedTree.Root(), 0, f.storedBytes.size(), 0, kMemDefault);
    cursor.Begin(memory, 0, f.storedBytes.size());
    // The transfer runs only if the root was matched. Otherwise the target is left as it was, and
    // the cursor is still ended.
    if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != ConvertingBinaryReader::kNotFound)
    {
        // This is the record of Wide and not the stored one: the target's fields drive the read
        // and the tree tells where each lies. Wide has no field named retired, so those 4 bytes
        // are not taken for the list's count.
        TransferScriptFields(reader, AsObject(f.target), f.cache.klass, &f.cache);
        reader.EndTransfer();
    }
    return cursor.End();
}

// The same calls as a plain positional read, but with the swapping reader type and its flag, so
// the count is reversed too before it sizes the list.
size_t ReadSwappedList(SwappedFixture& f)
{
    MemoryCacherReadBlocks memory(f.blocks.data(), f.bytes.size(), kReadBlock);
    BinaryStreamReaderSwapped reader(kTransferSwapEndianness);
    reader.GetCursor().Begin(memory, 0, f.bytes.size());
    TransferScriptFields(reader, AsObject(f.target), f.cache.klass, &f.cache);
    return reader.GetCursor().End();
}

void BM_ConvertingReadWide(benchmark::State& state)
{
    WideFixture& f = GetWide();
    size_t read = 0;
    for (auto _ : state)
    {
        read = ReadWideConverting(f);
        // Passed as const, the value is only an input to DoNotOptimize and does not count as
        // changed by it.
        benchmark::DoNotOptimize(std::as_const(read));
        benchmark::ClobberMemory();
    }
    // Looks at the last pass only, after the loop, so the check adds nothing to the time.
    if (read == 0)
        state.SkipWithError("the converting read read nothing");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.storedBytes.size()));
}
BENCHMARK(BM_ConvertingReadWide);

// Reference: the positional read of the same bytes.
void BM_PlainReadWide(benchmark::State& state)
{
    WideFixture& f = GetWide();
    for (auto _ : state)
    {
        // Uses the same target as the converting read. The read in main has already given it a
        // list, so neither benchmark starts from an empty field.
        MemoryCacherReadBlocks memory(f.blocks.data(), f.bytes.size(), kReadBlock);
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(memory, 0, f.bytes.size());
        TransferScriptFields(reader, AsObject(f.target), f.cache.klass, &f.cache);
        benchmark::DoNotOptimize(reader.GetCursor().End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_PlainReadWide);
// bench-target: BM_ConvertingReadWide <= 1.5x BM_PlainReadWide

void BM_SwappedReadIntList(benchmark::State& state)
{
    SwappedFixture& f = GetSwapped();
    size_t read = 0;
    for (auto _ : state)
    {
        read = ReadSwappedList(f);
        benchmark::DoNotOptimize(std::as_const(read));
        benchmark::ClobberMemory();
    }
    if (read == 0)
        state.SkipWithError("the swapped read read nothing");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_SwappedReadIntList);

// Reference: reversing the same buffer's values into an array by hand.
void BM_Bswap32Loop(benchmark::State& state)
{
    SwappedFixture& f = GetSwapped();
    // Allocated before the loop, so the reference times the reversing and storing alone.
    std::vector<int32_t> values(static_cast<size_t>(kSwappedCount));
    for (auto _ : state)
    {
        uint32_t count;
        std::memcpy(&count, f.bytes.data(), 4);
        // The count is taken from the buffer as a reader would take it. It equals kSwappedCount,
        // the size of values, so the writes stay inside the vector.
        const size_t n = __builtin_bswap32(count);
        const uint8_t* in = f.bytes.data() + 4;
        for (size_t i = 0; i < n; ++i)
        {
            // Copying through memcpy asks no alignment of the byte buffer.
            uint32_t word;
            std::memcpy(&word, in + i * 4, 4);
            values[i] = static_cast<int32_t>(__builtin_bswap32(word));
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_Bswap32Loop);
} // namespace

int main(int argc, char** argv)
{
    // The fixtures create script objects, so the runtime has to be up before GetWide and
    // GetSwapped are first called.
    if (!bench_script::StartBenchScriptRuntime(bench_read_fields::kEngine, bench_read_fields::kGame))
        return 1;

    // Both readers must give the values that were written before they are timed.
    WideFixture& wide = GetWide();
    SwappedFixture& swapped = GetSwapped();
    ReadWideConverting(wide);
    ReadSwappedList(swapped);
    // The last int and the last float are compared because they lie behind everything else: if
    // retired were not skipped, the list's count and its elements would be read 4 bytes off. The
    // null test comes first, as the target has no list until a read gives it one.
    const bool wideOk = wide.target->i999 == wide.source->i999 && wide.target->floats != nullptr &&
                        wide.target->floats->_size == kFloatCount &&
                        wide.target->floats->get_Item(kFloatCount - 1) == wide.source->floats->get_Item(kFloatCount - 1);
    // Expects 6999993 in the last element, which checks the count and the byte order together.
    const bool swappedOk = swapped.target->values != nullptr && swapped.target->values->_size == kSwappedCount &&
                           swapped.target->values->get_Item(kSwappedCount - 1) == (kSwappedCount - 1) * 7;
    if (!wideOk || !swappedOk)
    {
        std::fprintf(stderr, "a read did not restore the written values\n");
        return 1;
    }
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
