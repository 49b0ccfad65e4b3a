// A raise of an event without arguments beside a vector of std::function
// calling the same listener methods: the event's walk over its execution list
// and the delegate calls should stay within a small factor of the plain calls.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace
{
// Both rows call Ping on objects of this type. The counter goes through DoNotOptimize so that no
// increment can be dropped, and its total lets the event row prove that its raises arrived.
struct BenchListener : srt::Object
{
    KV_CLASS(BenchListener);
    int32_t count;
    void Ping() { benchmark::DoNotOptimize(++count); }
};
// BM_ListenerEventInvoke finds Ping by the name given here, so the two strings have to change
// together.
void BenchListener::RegisterClass(srt::ClassBuilder<BenchListener>& c)
{
    c.field<&BenchListener::count>("count");
    c.method<&BenchListener::Ping>("Ping");
}
const srt::ImageRegistration kBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<BenchListener>("Bench", "BenchListener"); },
};

bool BenchStartRuntime()
{
    // The initializer runs once however many rows and arguments ask for the runtime; later calls
    // return the stored result, a failure included. Both images are declared before Start.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage("EventBenchmarks.dll", kBenchImage, 1);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

BenchListener* BenchNewListener()
{
    return static_cast<BenchListener*>(srt::ObjectNew(srt::ClassOf<BenchListener>()));
}

void BM_ListenerEventInvoke(benchmark::State& state)
{
    if (!BenchStartRuntime())
        return state.SkipWithError("runtime did not start");
    auto* event = kvapi::NewObject<KavelEngine::ListenerEvent<>>();
    event->ctor();
    const srt::Method* ping = srt::ClassGetMethodByName(srt::ClassOf<BenchListener>(), "Ping", 0);
    BenchListener* last = nullptr;
    // Objects and delegates are all made before the timed loop, so only the raises are measured.
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        last = BenchNewListener();
        // The check after the loop compares this with the iteration count, so it has to begin at
        // zero.
        last->count = 0;
        event->AddListener(static_cast<KavelEngine::EventAction<>*>(KavelEngine::DelegateReflection::CreateDelegate(
            srt::IntPtr{reinterpret_cast<intptr_t>(ping)},
            kvapi::TypeObjectOf(srt::ClassOf<KavelEngine::EventAction<>>()), last)));
    }
    for (auto _ : state)
        event->Invoke();
    // Every raise reached the last listener.
    if (last == nullptr || last->count != int32_t(state.iterations()))
        state.SkipWithError("the raises did not reach every listener");
    // An item is one listener call, not one raise: 100 iterations with 8 listeners count as 800
    // items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdFunctionVectorInvoke(benchmark::State& state)
{
    if (!BenchStartRuntime())
        return state.SkipWithError("runtime did not start");
    std::vector<std::function<void()>> listeners;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        BenchListener* listener = BenchNewListener();
        // The closure holds just the object pointer and calls Ping directly, without a delegate or
        // a method lookup.
        listeners.emplace_back([listener] { listener->Ping(); });
    }
    for (auto _ : state)
        for (const auto& listener : listeners)
            listener();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_ListenerEventInvoke)->Arg(1)->Arg(8);
BENCHMARK(BM_StdFunctionVectorInvoke)->Arg(1)->Arg(8);
// bench-target: BM_ListenerEventInvoke/1 <= 4x BM_StdFunctionVectorInvoke/1
// bench-target: BM_ListenerEventInvoke/8 <= 4x BM_StdFunctionVectorInvoke/8

BENCHMARK_MAIN();
