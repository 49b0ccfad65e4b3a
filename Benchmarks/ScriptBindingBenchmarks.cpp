// Script-side calls through the engine bindings beside direct calls of the
// same engine functions: a key test by code, a random draw and an Euler
// conversion. The difference is the binding frame's cost.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Scripting/RandomDraws.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Input.h"

namespace
{
// Puts one InputManager into the manager context for as long as it lives, so the binding and the
// direct call ask the same instance.
struct BindingBenchInput
{
    InputManager* input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID));
    BindingBenchInput()
    {
        SetManagerInContext(ManagerContext::kInputManager, input);
        // Key 32 lies inside the 30 to 34 range the loops ask for, so one query in five answers
        // true and the rest false.
        input->SetKeyState(32, true);
    }
    ~BindingBenchInput()
    {
        // The context slot is emptied first, so it does not keep a pointer to the destroyed
        // manager.
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(input);
    }
};
LazyFixture<BindingBenchInput> g_BindingInput;

void BM_InputGetKeyThroughBinding(benchmark::State& state)
{
    g_BindingInput.Get();
    int32_t code = 30;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(KavelEngine::Input::GetKey(static_cast<KavelEngine::KeyCode>(code)));
        // The code runs 30, 31, 32, 33, 34 and then 30 again, with the same step in the direct
        // loop so both pay for it.
        code = code == 34 ? 30 : code + 1;
    }
    // The binding answers as the engine does, for every code the loop asks.
    for (int32_t c = 30; c <= 34; ++c)
        if (KavelEngine::Input::GetKey(static_cast<KavelEngine::KeyCode>(c)) != GetInputManager().GetKey(c))
            state.SkipWithError("the binding's answer differs from the engine's");
}
BENCHMARK(BM_InputGetKeyThroughBinding);

void BM_InputGetKeyDirect(benchmark::State& state)
{
    g_BindingInput.Get();
    int32_t code = 30;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(GetInputManager().GetKey(code));
        code = code == 34 ? 30 : code + 1;
    }
}
BENCHMARK(BM_InputGetKeyDirect);
// bench-target: BM_InputGetKeyThroughBinding <= 1.3x BM_InputGetKeyDirect

void BM_RandomValueThroughBinding(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KavelEngine::Random::get_value());
}
BENCHMARK(BM_RandomValueThroughBinding);

void BM_RandomValueDirect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomDrawFloat(GetGlobalRandom()));
}
BENCHMARK(BM_RandomValueDirect);
// bench-target: BM_RandomValueThroughBinding <= 1.3x BM_RandomValueDirect

void BM_QuaternionEulerThroughBinding(benchmark::State& state)
{
    float angle = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(KavelEngine::Quaternion::Euler(angle, 20.0f, 30.0f));
        // The test comes before the step, so the angle goes up to 361 and then returns to 0: 362
        // different inputs in both Euler loops.
        angle = angle > 360.0f ? 0.0f : angle + 1.0f;
    }
}
BENCHMARK(BM_QuaternionEulerThroughBinding);

void BM_QuaternionEulerDirect(benchmark::State& state)
{
    float angle = 0.0f;
    // The engine call takes radians while the script call is given degrees, so the direct side
    // does the conversion inside its timed loop.
    const float kDegToRad = 0.0174532924f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            EulerToQuaternion(Vector3f(angle * kDegToRad, 20.0f * kDegToRad, 30.0f * kDegToRad), OrderZXY));
        angle = angle > 360.0f ? 0.0f : angle + 1.0f;
    }
}
BENCHMARK(BM_QuaternionEulerDirect);
// bench-target: BM_QuaternionEulerThroughBinding <= 1.5x BM_QuaternionEulerDirect
} // namespace

int main(int argc, char** argv)
{
    // The class has to be registered before the fixture is first used, since its initializer
    // produces an InputManager by class ID.
    StartObjectModel({{InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                       &InputManager::CleanupClass}});
    RegisterBindingList();
    const bool ran = RunBenchmarks(argc, argv);
    // The fixture destroys an engine object, so it has to go while the object model is still
    // running.
    g_BindingInput.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
