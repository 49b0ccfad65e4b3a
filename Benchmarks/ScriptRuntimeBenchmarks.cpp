// The script runtime's hot paths beside their plain C++ references. The
// repetitions of the benchmarks take turns in random order unless the command
// line sets --benchmark_enable_random_interleaving itself.
#include "Benchmarks/ScriptImageBenchmarkMain.h"
#include "Platform/ScriptRuntime/Corlib.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace srt;

// Three runtime classes are registered into an image by RegisterBench, which main hands to the
// image's benchmark runner; the rows then reach them through ClassOf, ObjectNew and MethodInvoke.
// Each runtime path has a partner row that does matching work without it, and the bench-target
// lines give the ratio expected between the two. Lookups and set-up stay ahead of the timed loops.
// Where a row has a result to check, it does so after the loop and calls SkipWithError, so that a
// loop that did no work reports an error instead of a time.
struct Counter : Object
{
    KV_CLASS(Counter);
    int64_t count;
    void Tick() { ++count; }
    KV_VIRTUAL(void, Step, (int32_t by), (by));
    void Step_impl(int32_t by) { count += by; }
};
struct FastCounter : Counter
{
    KV_CLASS(FastCounter);
    // Step_impl is not a C++ virtual, so this only hides the base function; it is the registration
    // under "Step" that puts it behind Counter's Step. Step(1) adds 2 here and 1 in Counter.
    void Step_impl(int32_t by) { count += 2 * by; }
};
struct Small : Object // 32 bytes with the header
{
    KV_CLASS(Small);
    // The two fields take 16 of the 32 bytes. BM_Allocate32_MallocFree asks malloc for the same
    // 32, so a new field here means changing that size too.
    int64_t a;
    int64_t b;
};

void Counter::RegisterClass(ClassBuilder<Counter>& c)
{
    c.field<&Counter::count>("count");
    c.method<&Counter::Tick>("Tick");
    c.virtual_method<&Counter::Step_impl>("Step");
}
void FastCounter::RegisterClass(ClassBuilder<FastCounter>& c)
{
    c.extends<Counter>();
    // The name has to match the one Counter registers, since a call through a Counter pointer goes
    // by that entry.
    c.virtual_method<&FastCounter::Step_impl>("Step");
}
void Small::RegisterClass(ClassBuilder<Small>& c)
{
    c.field<&Small::a>("a");
    c.field<&Small::b>("b");
}

void RegisterBench(ImageBuilder& image)
{
    image.add<Counter>("Bench", "Counter");
    image.add<FastCounter>("Bench", "FastCounter");
    image.add<Small>("Bench", "Small");
}

// The C++ references.
struct CppCounter
{
    int64_t count = 0;
    void Tick() { ++count; }
};
struct CppBase
{
    int64_t count = 0;
    // BM_VirtualCall_Cpp deletes a CppDerived through a CppBase pointer, which is only defined
    // with a virtual destructor.
    virtual ~CppBase() = default;
    virtual void Step(int32_t by) { count += by; }
};
struct CppDerived : CppBase
{
    void Step(int32_t by) override { count += 2 * by; }
};

void BM_InvokeNoArgs_Runtime(benchmark::State& state)
{
    auto* c = static_cast<Counter*>(ObjectNew(ClassOf<Counter>()));
    // Looked up once, ahead of the loop, so that the time covers the invocation and not the search
    // by name.
    const Method* tick = ClassGetMethodByName(ClassOf<Counter>(), "Tick", 0);
    Object* exception = nullptr;
    c->count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MethodInvoke(tick, c, nullptr, &exception, false));
    // Each Tick adds exactly one, so 1000 iterations must leave 1000; a skipped or doubled call
    // shows up as well as an exception.
    if (c->count != int64_t(state.iterations()) || exception != nullptr)
        state.SkipWithError("the invocations did not all run the method");
}
BENCHMARK(BM_InvokeNoArgs_Runtime);

void BM_InvokeNoArgs_MemberPointer(benchmark::State& state)
{
    CppCounter c;
    // The volatile pointer is read again for each call, which keeps the compiler from resolving it
    // to Tick and inlining the increment.
    void (CppCounter::*volatile tick)() = &CppCounter::Tick;
    for (auto _ : state)
    {
        (c.*tick)();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(c.count);
}
BENCHMARK(BM_InvokeNoArgs_MemberPointer);
// bench-target: BM_InvokeNoArgs_Runtime <= 5x BM_InvokeNoArgs_MemberPointer

void BM_VirtualCall_RuntimeVtable(benchmark::State& state)
{
    Counter* c = static_cast<Counter*>(ObjectNew(ClassOf<FastCounter>()));
    // Hides where the pointer came from, so the compiler cannot use the known class of the object
    // to shorten the call.
    benchmark::DoNotOptimize(c);
    c->count = 0;
    for (auto _ : state)
    {
        c->Step(1);
        benchmark::ClobberMemory();
    }
    if (c->count == 0)
        state.SkipWithError("the virtual calls did not reach the override");
}
BENCHMARK(BM_VirtualCall_RuntimeVtable);

// Made out of sight of the caller, so that the call below stays a virtual call.
__attribute__((noinline)) CppBase* MakeCpp(int kind)
{
    if (kind == 0)
        return new CppBase();
    return new CppDerived();
}

void BM_VirtualCall_Cpp(benchmark::State& state)
{
    // Arg(1) makes range(0) 1, which selects CppDerived; its override adds 2 per step, the same
    // work as FastCounter. The argument also gives the row its "/1" suffix in the target line.
    CppBase* c = MakeCpp(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(c);
    for (auto _ : state)
    {
        c->Step(1);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(c->count);
    delete c;
}
BENCHMARK(BM_VirtualCall_Cpp)->Arg(1);
// bench-target: BM_VirtualCall_RuntimeVtable <= 1.3x BM_VirtualCall_Cpp/1

void BM_Allocate32_Runtime(benchmark::State& state)
{
    const Class* small = ClassOf<Small>();
    Object* last = nullptr;
    for (auto _ : state)
    {
        // The row frees nothing itself: each new object simply replaces the last pointer, while
        // the malloc row pays for its free in every iteration.
        last = ObjectNew(small);
        benchmark::DoNotOptimize(std::as_const(last));
    }
    if (last == nullptr)
        state.SkipWithError("the allocation gave nothing");
}
BENCHMARK(BM_Allocate32_Runtime);

void BM_Allocate32_MallocFree(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(32);
        // Lets the pointer escape; without it the compiler may remove the malloc and free pair
        // altogether.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Allocate32_MallocFree);
// bench-target: BM_Allocate32_Runtime >= 0.5x BM_Allocate32_MallocFree

const std::string& SampleText()
{
    // Built on the first call and shared by both conversion rows. One round is 56 bytes with a
    // two-byte and a three-byte sequence, so the text is 448 bytes and converts to 424 UTF-16
    // units.
    static const std::string text = []
    {
        std::string t;
        for (int i = 0; i < 8; ++i)
            t += "The quick brown fox jumps over the lazy dog. Caf\xc3\xa9 \xe4\xb8\xad. ";
        return t;
    }();
    return text;
}

void BM_Utf8ToString_Runtime(benchmark::State& state)
{
    const std::string& text = SampleText();
    String* last = nullptr;
    for (auto _ : state)
    {
        last = StringNewUTF16(text.data(), text.size());
        benchmark::DoNotOptimize(std::as_const(last));
    }
    if (last == nullptr)
        state.SkipWithError("the conversion gave no string");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToString_Runtime);

void BM_Utf8ToUtf16_Iconv(benchmark::State& state)
{
    const std::string& text = SampleText();
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // No UTF-8 byte yields more than one two-byte unit, so twice the input is always enough: 912
    // bytes here for the 848 that are written.
    std::string out(text.size() * 2 + 16, '\0');
    for (auto _ : state)
    {
        // iconv moves both pointers and lowers both counts as it goes, so all four are set again
        // in each iteration; otherwise the second one would find no input left.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16_Iconv);
// bench-target: BM_Utf8ToString_Runtime >= 1x BM_Utf8ToUtf16_Iconv

void BM_IsSubclassOf_AncestorDisplay(benchmark::State& state)
{
    const Class* k = ClassOf<ArgumentNullException>();
    const Class* parent = ClassOf<SystemException>();
    benchmark::DoNotOptimize(k);
    bool found = false;
    for (auto _ : state)
    {
        found = ClassHasParent(k, parent);
        benchmark::DoNotOptimize(std::as_const(found));
    }
    if (!found)
        state.SkipWithError("the ancestor was not found");
}
BENCHMARK(BM_IsSubclassOf_AncestorDisplay);

void BM_IsSubclassOf_ParentWalk(benchmark::State& state)
{
    const Class* k = ClassOf<ArgumentNullException>();
    const Class* parent = ClassOf<SystemException>();
    benchmark::DoNotOptimize(k);
    for (auto _ : state)
    {
        bool found = false;
        // The walk starts at the class itself, so a class would count as its own descendant, and
        // it ends at the root, whose parent is null.
        for (const Class* c = k; c != nullptr; c = c->parent)
            if (c == parent)
            {
                found = true;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_IsSubclassOf_ParentWalk);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchImageBenchmarks(argc, argv, &RegisterBench);
}
