// The input manager's per-frame paths beside plain references: axis lookups
// by name (hash first) against a search that compares the names alone, the
// key-name table against a linear search of the names, and one frame of axis
// evaluation.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <string>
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
