// Script-field serialization of a behaviour with 50 mixed fields (ints,
// floats, Vector3s, a string and an int[100]):
// - write and read through the cached command lists beside a hand-written
//   memcpy serializer producing the same bytes;
// - the cached read lists beside building the list again for each transfer.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Platform/ScriptRuntime/Corlib.h"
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

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench_fields
{
using namespace srt;
using bench_script::MonoBehaviour;

// Three floats in a row, 12 bytes. The fixed block's size and the walk over all floats in
// MakeMixed both count on there being no padding here.
struct Vector3
{
    KV_CLASS(Vector3);
    float x, y, z;
};

// The one list of the fields, expanded once to declare the members and once to register them, so
// the two cannot drift apart. Its order is also the byte order that WriteByHand and ReadByHand
// repeat: a field that is added, moved or retyped here needs the same change in both, and in
// kFixedBytes if it belongs to the fixed block.
#define KV_BENCH_FIELDS(X)                                                                                             \
    X(int32_t, i0) X(int32_t, i1) X(int32_t, i2) X(int32_t, i3) X(int32_t, i4) X(int32_t, i5) X(int32_t, i6)            \
    X(int32_t, i7) X(int32_t, i8) X(int32_t, i9) X(int32_t, i10) X(int32_t, i11) X(int32_t, i12) X(int32_t, i13)        \
    X(int32_t, i14) X(int32_t, i15) X(int32_t, i16) X(int32_t, i17) X(int32_t, i18) X(int32_t, i19)                     \
    X(float, f0) X(float, f1) X(float, f2) X(float, f3) X(float, f4) X(float, f5) X(float, f6) X(float, f7)             \
    X(float, f8) X(float, f9) X(float, f10) X(float, f11) X(float, f12) X(float, f13) X(float, f14) X(float, f15)       \
    X(float, f16) X(float, f17) X(float, f18) X(float, f19)                                                             \
    X(Vector3, v0) X(Vector3, v1) X(Vector3, v2) X(Vector3, v3) X(Vector3, v4) X(Vector3, v5) X(Vector3, v6)            \
    X(String*, name) X(Array<int32_t>*, values) X(int32_t, tail)

// The fixed-size fields first, laid out without gaps: the reference
// serializer copies them in one block.
struct Mixed : MonoBehaviour
{
    KV_CLASS(Mixed);
#define KV_DECLARE_FIELD(type, member) type member;
    KV_BENCH_FIELDS(KV_DECLARE_FIELD)
#undef KV_DECLARE_FIELD
};

void Vector3::RegisterClass(ClassBuilder<Vector3>& c)
{
    c.field<&Vector3::x>("x");
    c.field<&Vector3::y>("y");
    c.field<&Vector3::z>("z");
}
void Mixed::RegisterClass(ClassBuilder<Mixed>& c)
{
    c.extends<MonoBehaviour>();
// The member's own name becomes the registered field name: i0 is registered as "i0".
#define KV_REGISTER_FIELD(type, member) c.field<&Mixed::member>(#member);
    KV_BENCH_FIELDS(KV_REGISTER_FIELD)
#undef KV_REGISTER_FIELD
}

// The base classes and Vector3 go into the engine image and Mixed into the game image, the two
// that StartBenchScriptRuntime declares.
void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
    image.add<Vector3>("KavelEngine", "Vector3");
}
void RegisterGame(ImageBuilder& image)
{
    image.add<Mixed>("Game", "Mixed");
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_fields

namespace
{
using bench_fields::Mixed;

using Bytes = std::vector<uint8_t>;

// 20 ints, 20 floats and 7 Vector3s, all 4-byte aligned.
constexpr size_t kFixedBytes = 20 * 4 + 20 * 4 + 7 * sizeof(bench_fields::Vector3);
constexpr int32_t kValues = 100;

// Fills a new object with fixed values, so each call gives equal contents. The fixture uses one
// object as the source and the read benchmarks create their own targets.
Mixed* MakeMixed()
{
    auto* m = reinterpret_cast<Mixed*>(ScriptingObjectNew(srt::ClassOf<Mixed>()));
    // The 20 ints are declared one after another and are filled as an array from i0: -30, -23 and
    // so on up to 103 in i19.
    int32_t* ints = &m->i0;
    for (int i = 0; i < 20; ++i)
        ints[i] = i * 7 - 30;
    // The walk goes on past f19 into the vectors, as they follow without a gap: 20 floats and 21
    // components make 41 steps. Step 20 is v0.x and gets 5.0.
    float* floats = &m->f0;
    for (int i = 0; i < 20 + 7 * 3; ++i)
        floats[i] = static_cast<float>(i) * 0.25f;
    m->name = reinterpret_cast<srt::String*>(ScriptingStringNew("behaviour name"));
    m->values = srt::Array<int32_t>::New(kValues);
    for (int i = 0; i < kValues; ++i)
        m->values->data()[i] = i * i;
    m->tail = 99;
    return m;
}

// The same layout by hand: the fixed block, the string as count + ASCII bytes
// aligned to 4, the array as count + elements, the last int.
size_t WriteByHand(const Mixed& m, uint8_t* out)
{
    // With the values of MakeMixed the offset goes from 244 after the fixed block to 248 after the
    // string's length, 262 after its 14 characters, 264 after padding, 668 after the array and 672
    // after the tail. Nothing checks the room in out, so the caller has to provide enough.
    uint8_t* p = out;
    std::memcpy(p, &m.i0, kFixedBytes);
    p += kFixedBytes;
    const int32_t length = m.name->length;
    std::memcpy(p, &length, 4);
    p += 4;
    const char16_t* chars = m.name->chars();
    // Each UTF-16 unit is cut to its low byte, which gives the engine's bytes only for ASCII text.
    // A name with other characters would make the comparison in Fixture fail.
    for (int32_t i = 0; i < length; ++i)
        *p++ = static_cast<uint8_t>(chars[i]);
    // Alignment is counted from the start of the output and not from the address. It equals
    // padding the string alone, because the fixed block and the length are multiples of 4.
    while ((p - out) % 4 != 0)
        *p++ = 0;
    const int32_t count = static_cast<int32_t>(m.values->Length());
    std::memcpy(p, &count, 4);
    std::memcpy(p + 4, m.values->data(), static_cast<size_t>(count) * 4);
    p += 4 + static_cast<size_t>(count) * 4;
    std::memcpy(p, &m.tail, 4);
    return static_cast<size_t>(p + 4 - out);
}

// Takes the fields in the order WriteByHand puts them. The input has to be a complete record,
// since the lengths in it are used as they are.
void ReadByHand(Mixed& m, const uint8_t* in)
{
    const uint8_t* p = in;
    std::memcpy(&m.i0, p, kFixedBytes);
    p += kFixedBytes;
    int32_t length;
    std::memcpy(&length, p, 4);
    // The stored characters have no terminator, so they pass through a std::string to get one. A
    // new script string is made on each call, and that allocation is part of the timed read.
    m.name = reinterpret_cast<srt::String*>(
        ScriptingStringNew(std::string(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(length)).c_str()));
    // Skips the length and the characters rounded up to 4: for 14 characters (14 + 3) & ~3 is 16,
    // so p moves by 20.
    p += 4 + ((static_cast<size_t>(length) + 3) & ~size_t{3});
    int32_t count;
    std::memcpy(&count, p, 4);
    // An array of the right length is kept and overwritten. With a constant count the loop
    // therefore allocates at most one array per target.
    if (m.values == nullptr || static_cast<int32_t>(m.values->Length()) != count)
        m.values = srt::Array<int32_t>::New(count);
    std::memcpy(m.values->data(), p + 4, static_cast<size_t>(count) * 4);
    p += 4 + static_cast<size_t>(count) * 4;
    std::memcpy(&m.tail, p, 4);
}

ScriptingObjectPtr AsScripting(Mixed* m)
{
    return reinterpret_cast<ScriptingObjectPtr>(m);
}

// The source object, its cache record and its serialized bytes, shared by the benchmarks. The
// constructor also serializes the object by hand and keeps the result of the comparison in same,
// which main checks before anything is timed.
struct Fixture
{
    Fixture() : object(MakeMixed()), cache(ScriptingClassPtr(srt::ClassOf<Mixed>()))
    {
        bytes = Write();
        Bytes byHand(4096);
        // Cut to the length WriteByHand returned, so the comparison covers the size as well as the
        // contents.
        byHand.resize(WriteByHand(*object, byHand.data()));
        same = byHand == bytes;
        // The blocks point into bytes, so bytes must not be resized after this. The 672 bytes need
        // one block only.
        for (size_t start = 0; start < bytes.size(); start += kBlock)
            blocks.push_back(bytes.data() + start);
    }
    Bytes Write() { return bench_script::WriteScriptFieldBytes(object, cache); }

    // The step used to cut bytes into blocks. The readers are given the same number, as they have
    // to find a position's block by it.
    static constexpr size_t kBlock = 1 << 16;
    Mixed* object;
    MonoScriptCache cache;
    Bytes bytes;
    std::vector<uint8_t*> blocks;
    bool same = false;
};

// Built on the first call, which creates script objects, so the script runtime has to be started
// before. main makes that first call.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ScriptFieldsWrite(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // One writer for all passes: after the first its blocks exist, as the
    // reference's buffer does.
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    for (auto _ : state)
    {
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
        cursor.Begin(memory);
        TransferScriptFields(writer, AsScripting(f.object), f.cache.klass, &f.cache);
        cursor.End();
        benchmark::DoNotOptimize(memory.GetBlocks());
        benchmark::ClobberMemory();
    }
    // Beginning again on the same memory has to replace the last pass and not append to it, so the
    // size must still be that of a single write.
    if (memory.GetFileSize() != f.bytes.size())
        state.SkipWithError("the reused writer wrote another size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_ScriptFieldsWrite);

void BM_HandWrittenWrite(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Allocated once outside the loop and larger than the 672 bytes written, so the loop times
    // only the copying.
    Bytes out(4096);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(WriteByHand(*f.object, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_HandWrittenWrite);
// bench-target: BM_ScriptFieldsWrite <= 10x BM_HandWrittenWrite

template <class Transfer> void ReadWith(benchmark::State& state, Transfer&& transfer)
{
    Fixture& f = GetFixture();
    Mixed* target = MakeMixed();
    for (auto _ : state)
    {
        // The block view and the reader are made anew on each pass so that reading starts at
        // offset 0 again. Both read benchmarks that come through here pay this cost, which leaves
        // the transfer as their difference.
        MemoryCacherReadBlocks memory(f.blocks.data(), f.bytes.size(), Fixture::kBlock);
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(memory, 0, f.bytes.size());
        transfer(reader, target);
        benchmark::DoNotOptimize(reader.GetCursor().End());
        benchmark::ClobberMemory();
    }
    if (target->tail != f.object->tail)
        state.SkipWithError("the read did not reach the last field");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void BM_ScriptFieldsRead(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Passing the cache record lets the transfer use the command list kept there.
    ReadWith(state, [&](BinaryStreamReader& reader, Mixed* target) {
        TransferScriptFields(reader, AsScripting(target), f.cache.klass, &f.cache);
    });
}
BENCHMARK(BM_ScriptFieldsRead);

void BM_HandWrittenRead(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Mixed* target = MakeMixed();
    for (auto _ : state)
    {
        ReadByHand(*target, f.bytes.data());
        benchmark::DoNotOptimize(target->tail);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_HandWrittenRead);

// The read list compiled again for every transfer, as a transfer without a cache record does.
void BM_ScriptFieldsReadRebuildingList(benchmark::State& state)
{
    Fixture& f = GetFixture();
    ReadWith(state, [&](BinaryStreamReader& reader, Mixed* target) {
        // The list is created, built and released inside the timed call. What this takes beyond
        // BM_ScriptFieldsRead is the price of not keeping it.
        FieldCommandList list(kMemTempAlloc);
        bool depthReported = false;
        BuildFieldCommandList(kFieldKeyRead, f.cache.klass, list, &depthReported);
        // The commands work on an address and its class, so the target object itself is the root
        // value they start from.
        ManagedValueRef ref;
        ref.address = target;
        ref.klass = f.cache.klass;
        RunFieldCommands(list.data(), list.data() + list.size(), &reader, ref);
    });
}
BENCHMARK(BM_ScriptFieldsReadRebuildingList);
} // namespace

int main(int argc, char** argv)
{
    if (!bench_script::StartBenchScriptRuntime(bench_fields::kEngine, bench_fields::kGame))
        return 1;
    // The first GetFixture call does the serializing. If the two outputs differ, the ratio of
    // their times would compare different work, so the run ends with an error.
    if (!GetFixture().same)
    {
        std::fprintf(stderr, "the hand-written serializer does not produce the engine's %zu bytes\n",
                     GetFixture().bytes.size());
        return 1;
    }
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
