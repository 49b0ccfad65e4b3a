// The fight's count widgets beside the same work done directly:
// - CountWidgetList::Roll over six rows, beside a loop making the same six
//   Random.Range draws, the same six number-to-text conversions of the class
//   library and the same six marker text writes through the marker's own
//   text operation.
// The engine's random draw is a plain xorshift; the marker stores its text.
#include "Game/GameImage.h"
#include "Game/Ui/CountWidget.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Random.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using kvgame::CountWidget;
using kvgame::CountWidgetList;

constexpr int kLootRows = 6;
uint32_t g_LootRandom = 2463534242u;

int32_t LootRandomRange(int32_t min, int32_t max)
{
    g_LootRandom ^= g_LootRandom << 13;
    g_LootRandom ^= g_LootRandom >> 17;
    g_LootRandom ^= g_LootRandom << 5;
    return max <= min ? min : min + static_cast<int32_t>(g_LootRandom % static_cast<uint32_t>(max - min));
}

// The value marker of a row: it keeps the text it was last given.
struct LootMarker : KavelEngine::MonoBehaviour
{
    KV_CLASS(LootMarker);
    srt::String* text;
    int64_t writes;
    void SetText(srt::String* value)
    {
        text = value;
        ++writes;
    }
};

// Keeps the benchmark's list alive across collections.
struct LootRoots : srt::Object
{
    KV_CLASS(LootRoots);
    static inline CountWidgetList* s_List = nullptr;
};
} // namespace

void LootMarker::RegisterClass(srt::ClassBuilder<LootMarker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LootMarker::text>("text", srt::Private);
    c.method<&LootMarker::SetText>("SetText");
}

void LootRoots::RegisterClass(srt::ClassBuilder<LootRoots>& c)
{
    c.static_field<&LootRoots::s_List>("list");
}

namespace
{
const srt::ImageRegistration kLootBenchImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<LootMarker>("GameBench", "LootMarker");
        image.add<LootRoots>("GameBench", "LootRoots");
    },
};

bool LootStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameLootBenchmarks.dll", kLootBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &LootRandomRange);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

int64_t g_LootAlive = 1; // the native side of wrappers that need none of their own

template <class T> T* LootWrapper()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_LootAlive);
    return object;
}

// Six rows of ranges 1-3, 2-5, 0-9, 4-4, 1-6 and 3-8.
CountWidgetList* LootMakeList()
{
    if (LootRoots::s_List != nullptr)
        return LootRoots::s_List;
    static const int32_t ranges[kLootRows][2] = {{1, 3}, {2, 5}, {0, 9}, {4, 4}, {1, 6}, {3, 8}};
    auto* list = LootWrapper<CountWidgetList>();
    list->Awake();
    for (const auto& range : ranges)
    {
        auto* widget = LootWrapper<CountWidget>();
        widget->SetMarker(LootWrapper<LootMarker>());
        widget->count = range[0];
        widget->maximum = range[1];
        list->GetWidgets()->Add(widget);
    }
    LootRoots::s_List = list;
    return list;
}

int64_t LootWrites(CountWidgetList* list)
{
    int64_t writes = 0;
    for (int32_t i = 0; i < list->GetWidgets()->get_Count(); ++i)
        writes += static_cast<LootMarker*>(list->GetWidgets()->get_Item(i)->GetMarker())->writes;
    return writes;
}

// Every iteration wrote all six rows, and each sum is at least the six lower ends.
void LootCheck(benchmark::State& state, CountWidgetList* list, int64_t before, int64_t sum)
{
    if (LootWrites(list) - before != static_cast<int64_t>(state.iterations()) * kLootRows ||
        sum < static_cast<int64_t>(state.iterations()) * 11)
        state.SkipWithError("the rows were not all rolled and shown");
    state.SetItemsProcessed(state.iterations() * kLootRows);
}

void BM_CountWidgetListRoll(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    CountWidgetList* list = LootMakeList();
    const int64_t before = LootWrites(list);
    int64_t sum = 0;
    for (auto _ : state)
        sum += list->Roll();
    benchmark::DoNotOptimize(sum);
    LootCheck(state, list, before, sum);
}

void BM_ReferenceRoll(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    CountWidgetList* list = LootMakeList();
    const int64_t before = LootWrites(list);
    int64_t sum = 0;
    for (auto _ : state)
    {
        kvgame::CountWidgetItems* widgets = list->GetWidgets();
        for (int32_t i = 0; i < widgets->get_Count(); ++i)
        {
            CountWidget* widget = widgets->get_Item(i);
            const int32_t value = KavelEngine::Random::Range(widget->count, widget->maximum + 1);
            static_cast<LootMarker*>(widget->marker)->SetText(srt::NumberToString(value));
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    LootCheck(state, list, before, sum);
}
} // namespace

BENCHMARK(BM_CountWidgetListRoll);
BENCHMARK(BM_ReferenceRoll);
// bench-target: BM_CountWidgetListRoll <= 1.2x BM_ReferenceRoll
BENCHMARK_MAIN();
