// A script filter's read callback on a block as large as the shared array
// (no allocation: the filter lookup, the enabled test, the attach test, the
// mutex, the copy in, the script call and the copy out) beside the same
// "OnAudioFilterRead" invoked directly through ScriptingInvocation on a
// managed array of the same size, with the same copy in and copy out, both
// on the main thread. And the callback on a block of another size, which
// takes a fresh managed array per call.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench_audio_filter
{
using namespace srt;

// The script: halves every sample.
struct HalvingFilter : bench_script::MonoBehaviour
{
    KV_CLASS(HalvingFilter);
    // The loop length comes from the managed array itself and the second argument goes unused, so
    // the result does not depend on how the samples are split into channels. The samples are
    // changed in place, which is why a caller must refill the array before each call.
    __attribute__((noinline)) void OnAudioFilterRead(Array<float>* data, int32_t)
    {
        float* samples = data->data();
        const int32_t n = data->Length();
        for (int32_t i = 0; i < n; ++i)
            samples[i] *= 0.5f;
    }
};
void HalvingFilter::RegisterClass(ClassBuilder<HalvingFilter>& c)
{
    c.extends<bench_script::MonoBehaviour>();
    c.method<&HalvingFilter::OnAudioFilterRead>("OnAudioFilterRead");
}
void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
}
void RegisterGame(ImageBuilder& image)
{
    // The class name registered here has to match the one StartFilterBench passes to script->Init,
    // together with the game image name.
    image.add<HalvingFilter>("", "HalvingFilter");
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_audio_filter

namespace
{
// StartFilterBench fills these three before the first row runs, and main exits when it fails, so
// the rows use them without a null test.
AudioManager* g_FilterBenchManager = nullptr;
MonoBehaviour* g_FilterBehaviour = nullptr;
FMOD::DSP* g_FilterDSP = nullptr;

// std::aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
// rounded up to 64: 1000 floats are 4000 bytes and become 4032, while 1024 floats stay at 4096.
// The contents start uninitialised, and the caller releases the block with std::free.
float* FilterBenchFloats(size_t count)
{
    return static_cast<float*>(std::aligned_alloc(64, (count * sizeof(float) + 63) / 64 * 64));
}

// Builds in dependency order what the rows need: classes, an active scene, the script manager, the
// audio system, the audio hooks, and last a game object carrying the script. False means there is
// no FMOD system, no filter DSP or no shared array to measure with.
bool StartFilterBench()
{
    StartObjectModel({
        {::Behaviour::kClassID, &::Behaviour::RegisterClass, &::Behaviour::InitializeClass, &::Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr},
        {AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr},
    });
    RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Bench.scene", "Bench", 0);
    scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(scene);
    auto* scripts = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    scripts->SetAssemblyNames({"KavelEngine.dll", srt::kGameImageName});
    scripts->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();

    g_FilterBenchManager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
    g_FilterBenchManager->ResetToDefaults();
    SetManagerInContext(ManagerContext::kAudioManager, g_FilterBenchManager);
    // The first InitFMOD runs with an error injected for the driver query, and its result is
    // ignored; only the system object it leaves behind matters. That object is switched to the
    // no-sound output, and the second InitFMOD, whose result does count, then runs with that
    // output selected.
    AudioKitTest::InjectResult("System::getNumDrivers", 1, FMOD_ERR_INTERNAL);
    g_FilterBenchManager->InitFMOD();
    if (g_FilterBenchManager->GetFMODSystem() == nullptr)
        return false;
    g_FilterBenchManager->GetFMODSystem()->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    if (!g_FilterBenchManager->InitFMOD())
        return false;
    MonoBehaviourModuleHooks hooks;
    FillAudioFilterHooks(hooks);
    SetMonoBehaviourModuleHooks(&hooks);
    InitializeAudioModule();

    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID));
    script->ResetToDefaults();
    script->Init("", "HalvingFilter", "", srt::kGameImageName, false);
    script->AwakeAfterLoad(4);
    GameObject* gameObject = MakeActiveGameObject();
    g_FilterBehaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID));
    g_FilterBehaviour->ResetToDefaults();
    g_FilterBehaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    gameObject->AddComponentInternal(g_FilterBehaviour);
    g_FilterDSP = static_cast<FMOD::DSP*>(g_FilterBehaviour->GetOrCreateAudioFilterDSP());
    // The length test matters as much as the DSP test: with a length of 0 SharedBlockShape would
    // yield 0 frames, and CheckHalved would pass without comparing a sample.
    return g_FilterDSP != nullptr && GetAudioScriptBufferManager().m_FilterLength > 0;
}

// The shared array's block: its length at the kit's largest channel count.
void SharedBlockShape(unsigned int& frames, int& channels)
{
    int outputs = 0, maxInputs = 0;
    g_FilterBenchManager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputs, &maxInputs, nullptr, nullptr);
    // With 2 outputs, 6 inputs and a shared length of 6144, for example, this gives 6 channels and
    // 1024 frames. The division truncates, so frames times channels equals the shared length only
    // when the channel count divides it.
    channels = std::max(outputs, maxInputs);
    frames = static_cast<unsigned int>(GetAudioScriptBufferManager().m_FilterLength / channels);
}

// Exact comparison is right here because the script computes the same product, a multiplication by
// 0.5. Only the block left by the last iteration is examined, and the first wrong sample ends the
// check.
void CheckHalved(benchmark::State& state, const float* in, const float* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (out[i] != in[i] * 0.5f)
        {
            state.SkipWithError("the filter did not process the block");
            return;
        }
}

void RunReadCallback(benchmark::State& state, unsigned int frames, int channels)
{
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    float* in = FilterBenchFloats(n);
    float* out = FilterBenchFloats(n);
    // A repeating ramp from 0 to 0.96: sample 96 gets 0.96, sample 97 starts again at 0 and sample
    // 100 gets 0.03.
    for (size_t i = 0; i < n; ++i)
        in[i] = static_cast<float>(i % 97) * 0.01f;
    FMOD_DSP_STATE dspState{};
    // The callback is called directly, not by the mixer, so the state it would be handed is built
    // here: zeroed except for the DSP handle of the script's filter.
    dspState.instance = reinterpret_cast<FMOD_DSP*>(g_FilterDSP);
    for (auto _ : state)
    {
        // Input and output are separate buffers, so each iteration starts from the same samples
        // and the halving does not add up over iterations.
        AudioCustomFilter::ReadCallback(&dspState, in, out, frames, channels, channels);
        benchmark::DoNotOptimize(out);
    }
    CheckHalved(state, in, out, n);
    // Items are single samples, frames times channels, in all the rows, so their rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    std::free(in);
    std::free(out);
}

void BM_ScriptFilterReadCallback(benchmark::State& state)
{
    unsigned int frames = 0;
    int channels = 0;
    SharedBlockShape(frames, channels);
    RunReadCallback(state, frames, channels);
}
BENCHMARK(BM_ScriptFilterReadCallback);

void BM_DirectScriptFilterInvocation(benchmark::State& state)
{
    unsigned int frames = 0;
    int channels = 0;
    SharedBlockShape(frames, channels);
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    float* in = FilterBenchFloats(n);
    float* out = FilterBenchFloats(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = static_cast<float>(i % 97) * 0.01f;
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingManager().GetCommonClasses().floatSingle, sizeof(float), static_cast<intptr_t>(n));
    // Only native locals refer to the array, so the handle keeps the collector from reclaiming it
    // during the loop.
    const ScriptingGCHandle handle = ScriptingGCHandleNew(array);
    const ScriptingMethodPtr method = g_FilterBehaviour->GetScriptCache()->GetMethod(kScriptMethodAudioFilterRead);
    const ScriptingObjectPtr instance = g_FilterBehaviour->GetInstance();
    float* data = static_cast<float*>(ScriptingArrayGetElementAddress(array, 0, sizeof(float)));
    for (auto _ : state)
    {
        // The script halves the array in place; without this copy the second iteration would
        // produce quarters and CheckHalved would fail.
        std::memcpy(data, in, n * sizeof(float));
        ScriptingInvocation invocation(instance, method);
        // Arguments are appended in the order of the script's parameters, the array first and the
        // channel count second, on a fresh invocation per call.
        invocation.AddArray(array);
        invocation.AddInt(channels);
        invocation.objectInstanceID = g_FilterBehaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception, false);
        // When the script throws, out is not written in that iteration.
        if (exception == nullptr)
            std::memcpy(out, data, n * sizeof(float));
        benchmark::DoNotOptimize(out);
    }
    CheckHalved(state, in, out, n);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    ScriptingGCHandleFree(handle);
    std::free(in);
    std::free(out);
}
BENCHMARK(BM_DirectScriptFilterInvocation);
// bench-target: BM_ScriptFilterReadCallback <= 1.3x BM_DirectScriptFilterInvocation

// A 512-frame stereo block: not the shared array's size, so a fresh array per call.
void BM_ScriptFilterReadCallbackOtherSize(benchmark::State& state)
{
    RunReadCallback(state, 512, 2);
}
BENCHMARK(BM_ScriptFilterReadCallbackOtherSize);
} // namespace

int main(int argc, char** argv)
{
    // The images come first because StartFilterBench names the game image and its class when it
    // sets up the script. A failed setup exits with 1 before a row is timed.
    if (!bench_script::StartBenchScriptImages(bench_audio_filter::kEngine, bench_audio_filter::kGame))
        return 1;
    if (!StartFilterBench())
        return 1;
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
