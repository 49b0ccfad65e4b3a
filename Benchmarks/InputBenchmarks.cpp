// The input manager's per-frame paths beside plain references: axis lookups
// by name (hash first) against a search that compares the names alone, the
// key-name table against a linear search of the names, and one frame of axis
// evaluation; the GUI event queue against a plain double-ended queue of
// events; the keyboard's emoji filter against a plain walk over the text.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Classes/UI/Keyboard.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The names a game asks for each frame, the default axes' and one that no axis has.
const std::string kAxisQueries[] = {"Horizontal", "Vertical", "Fire1", "Jump", "Submit", "Cancel", "Mouse X", "Unknown"};
constexpr size_t kAxisQueryCount = std::size(kAxisQueries);

const std::string kKeyQueries[] = {"space", "left ctrl", "joystick 11 button 19", "f12", "mouse 0", "a", "no key"};
constexpr size_t kKeyQueryCount = std::size(kKeyQueries);

struct InputBenchManager
{
    InputManager* input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID));
    ~InputBenchManager() { DestroySingleObject(input); }
};
LazyFixture<InputBenchManager> g_InputBench;

void BM_InputManagerGetAxisRaw(benchmark::State& state)
{
    const InputManager& input = *g_InputBench.Get().input;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(input.GetAxisRaw(kAxisQueries[i++ % kAxisQueryCount]));
}
BENCHMARK(BM_InputManagerGetAxisRaw);

// Reference: the same answer from comparing every axis name as text.
void BM_AxisRawByNameCompare(benchmark::State& state)
{
    const std::vector<InputAxis> axes = InputManager::MakeDefaultAxes();
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string& name = kAxisQueries[i++ % kAxisQueryCount];
        float result = 0.0f;
        for (const InputAxis& axis : axes)
        {
            if (axis.m_Name != name)
                continue;
            const float reading = axis.type == InputAxis::kKeyOrButton ? axis.rawValue : axis.value;
            if (std::fabs(reading) > std::fabs(result))
                result = reading;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AxisRawByNameCompare);

void BM_StringToKey(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(StringToKey(kKeyQueries[i++ % kKeyQueryCount]));
    // The table answers as the names read.
    if (StringToKey("space") <= 0 || GetKeyName(StringToKey("space")) != std::string("space") ||
        StringToKey("no key") != 0)
        state.SkipWithError("the key table gave wrong codes");
}
BENCHMARK(BM_StringToKey);

// Reference: a linear search of the 570 names.
void BM_KeyNameLinearSearch(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        names.push_back(GetKeyName(code));
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string& name = kKeyQueries[i++ % kKeyQueryCount];
        const auto found = std::find(names.begin() + 1, names.end(), name);
        benchmark::DoNotOptimize(found != names.end() ? static_cast<int32_t>(found - names.begin()) : 0);
    }
}
BENCHMARK(BM_KeyNameLinearSearch);

// One frame: controller rows combined and the 18 default axes evaluated.
void BM_InputManagerProcessInput(benchmark::State& state)
{
    InputManager& input = *g_InputBench.Get().input;
    input.SetKeyState(StringToKey("right"), true);
    input.SetJoystickPosition(2, 1, 0.5f);
    for (auto _ : state)
    {
        input.ProcessInput(1.0f / 60.0f);
        benchmark::DoNotOptimize(input.GetAxes().data());
    }
    input.ResetInput();
}
BENCHMARK(BM_InputManagerProcessInput);

constexpr int kQueuedEvents = 1000;

// A frame's events queued, then popped one by one.
void BM_GUIEventQueueAndPop(benchmark::State& state)
{
    GUIEventManager queue;
    InputEvent event(0);
    event.type = 3;
    InputEvent out;
    int popped = 0;
    for (auto _ : state)
    {
        popped = 0;
        for (int i = 0; i < kQueuedEvents; ++i)
            queue.QueueEvent(event);
        while (queue.PopEvent(out))
        {
            benchmark::DoNotOptimize(out.mousePosition[0]);
            ++popped;
        }
    }
    if (popped != kQueuedEvents || out.type != 3)
        state.SkipWithError("the queue gave back other events than were queued");
    state.SetItemsProcessed(state.iterations() * kQueuedEvents);
}
BENCHMARK(BM_GUIEventQueueAndPop);

// Reference: push and pop on a plain double-ended queue, its blocks from the
// C heap.
void BM_DequeInputEventPushAndPop(benchmark::State& state)
{
    sys::deque<InputEvent> queue;
    InputEvent event(0);
    event.type = 3;
    InputEvent out;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueuedEvents; ++i)
            queue.push_back(event);
        while (!queue.empty())
        {
            out = queue.front();
            queue.pop_front();
            benchmark::DoNotOptimize(out.mousePosition[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueuedEvents);
}
BENCHMARK(BM_DequeInputEventPushAndPop);
// bench-target: BM_GUIEventQueueAndPop <= 1.5x BM_DequeInputEventPushAndPop

// Typed text with accents, a combining mark and no emoji, so the filter walks it all.
std::u16string MakeTypedText()
{
    const std::u16string pattern = u"Hello, w\u00F6rld e\u0301 #1 \u00E7a va? ";
    std::u16string text;
    while (text.size() < 4096)
        text += pattern;
    text.resize(4096);
    return text;
}

void BM_EmojiFilter(benchmark::State& state)
{
    const std::u16string text = MakeTypedText();
    bool found = true;
    for (auto _ : state)
    {
        found = ContainsEmoji(text);
        benchmark::DoNotOptimize(std::as_const(found));
    }
    // The text has none; the same text with one must be caught.
    if (found || !ContainsEmoji(text + u"\U0001F600"))
        state.SkipWithError("the filter misjudged the text");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EmojiFilter);

// Reference: one pass over the units with a range test each.
void BM_PlainLoopOverUnits(benchmark::State& state)
{
    const std::u16string text = MakeTypedText();
    for (auto _ : state)
    {
        bool found = false;
        for (char16_t c : text)
            found |= (c >= 0x2600 && c <= 0x27BF) || (c >= 0xD800 && c <= 0xDBFF);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainLoopOverUnits);
// bench-target: BM_EmojiFilter <= 4x BM_PlainLoopOverUnits
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                       &InputManager::CleanupClass}});
    const bool ran = RunBenchmarks(argc, argv);
    g_InputBench.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
