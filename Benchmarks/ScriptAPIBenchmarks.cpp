// The scripting API's hottest paths beside plain C++ references: the null test
// of engine objects (two compares and one field read, no engine call) and a
// binding call once its slot is filled (one load, one test, one indirect call).
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Object.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using KavelEngine::Object;

constexpr int kApiBenchCount = 1024;

// Wrappers with no collector behind them: the identity members read only the wrapper.
struct ApiBenchWrappers
{
    std::vector<Object> storage = std::vector<Object>(kApiBenchCount);
    std::vector<Object*> wrappers = std::vector<Object*>(kApiBenchCount);
    ApiBenchWrappers()
    {
        static int nativeObject = 0;
        for (int i = 0; i < kApiBenchCount; ++i)
        {
            storage[i] = Object{};
            // A third null, a third destroyed, a third alive.
            storage[i].m_NativePtr.value = i % 3 == 2 ? reinterpret_cast<intptr_t>(&nativeObject) : 0;
            wrappers[i] = i % 3 == 0 ? nullptr : &storage[i];
        }
    }
};

// Counts the wrappers that pass `test`, over and over.
template <class Test> void ApiBenchNullTests(benchmark::State& state, Test test)
{
    ApiBenchWrappers data;
    for (auto _ : state)
    {
        int count = 0;
        for (Object* w : data.wrappers)
            count += test(w);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kApiBenchCount);
}

// Reference: the null test of a plain C++ pointer.
void BM_RawPointerNullTest(benchmark::State& state)
{
    ApiBenchNullTests(state, [](Object* w) { return w != nullptr; });
}
BENCHMARK(BM_RawPointerNullTest);

void BM_ObjectEqualityWithNull(benchmark::State& state)
{
    ApiBenchNullTests(state, [](Object* w) { return Object::op_Equality(w, nullptr); });
}
BENCHMARK(BM_ObjectEqualityWithNull);

void BM_ObjectImplicit(benchmark::State& state)
{
    ApiBenchNullTests(state, [](Object* w) { return Object::op_Implicit(w); });
}
BENCHMARK(BM_ObjectImplicit);

void BM_RefTruthTest(benchmark::State& state)
{
    ApiBenchNullTests(state, [](Object* w) { return static_cast<bool>(kvapi::Ref<Object>(w)); });
}
BENCHMARK(BM_RefTruthTest);

int32_t ApiBenchEngineFunction(int32_t value)
{
    benchmark::ClobberMemory();
    return value + 1;
}

int32_t ApiBenchWrapper(int32_t value)
{
    return KV_BINDING(int32_t(int32_t), "KavelEngine.ApiBench::Next(System.Int32)")(value);
}

// Reference: the same engine function through a function pointer the compiler cannot see through.
void BM_DirectIndirectCall(benchmark::State& state)
{
    int32_t (*volatile function)(int32_t) = &ApiBenchEngineFunction;
    int32_t value = 0;
    for (auto _ : state)
        value = function(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_DirectIndirectCall);

void BM_BindingCallAfterFirst(benchmark::State& state)
{
    srt::RegisterInternalCall("KavelEngine.ApiBench::Next", &ApiBenchEngineFunction);
    int32_t value = ApiBenchWrapper(0);
    for (auto _ : state)
        value = ApiBenchWrapper(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_BindingCallAfterFirst);
} // namespace

BENCHMARK_MAIN();
