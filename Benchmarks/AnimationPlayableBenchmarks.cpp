// The mixer node blending two stored poses of 1,000 floats beside a plain
// loop that copies the same two arrays into temporaries and does the same
// accumulation, default fill and mask by hand; and the state machine update
// of a five-layer controller node, reported alone.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kFloats = 1000;
// The two weights add up to 0.75, below one, so the default fill is part of the measured work for
// all values: a quarter of the default goes in where both poses write, and half of it where only
// pose a does.
constexpr float kWeightA = 0.5f;
constexpr float kWeightB = 0.25f;

// Value i of pose a is i, of pose b 2i; every fourth value of b is not
// written; the defaults are 1000 + i.
struct MixScene
{
    // The pointers below come out of this allocator and the struct has no destructor that frees
    // them. The one scene is held by a static in Mix(), so they stay valid for both mixer
    // benchmarks.
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    kinetra::ValueArrayConstant* constant = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    EvaluationInfo info;
    AnimationMixerPlayable* mixer = nullptr;
    AnimationPosePlayable* poses[2] = {};
    EvaluationOutput output;
};

// Builds the scene on the first call, before the caller's timed loop, and returns the same one
// afterwards. The mixer benchmark and its reference therefore read the same stored poses, weights
// and defaults.
MixScene& Mix()
{
    static MixScene scene = []
    {
        MixScene s;
        s.constant = kinetra::NewValueArrayConstant(kinetra::kFloatType, kFloats, s.allocator);
        // Defaults and output are created from the same constant, and the poses get it through the
        // info, so index i means the same float in every array of the scene.
        s.defaults = kinetra::NewValueArray(s.constant, s.allocator);
        for (uint32_t i = 0; i < kFloats; ++i)
            s.defaults->m_FloatValues[i] = 1000.0f + static_cast<float>(i);
        // The info has to be complete before the loop below, which passes it to
        // AllocateEvaluationMemory for each pose.
        s.info.valueConstant = s.constant;
        s.info.defaultValues = s.defaults;
        s.mixer = NewAnimationNode<AnimationMixerPlayable>(s.allocator);
        const float weights[2] = {kWeightA, kWeightB};
        for (int p = 0; p < 2; ++p)
        {
            s.poses[p] = NewAnimationNode<AnimationPosePlayable>(s.allocator);
            // storedPose is dereferenced in the next statement, so the evaluation memory has to be
            // there first.
            s.poses[p]->AllocateEvaluationMemory(s.info);
            EvaluationOutput& stored = *s.poses[p]->storedPose;
            for (uint32_t i = 0; i < kFloats; ++i)
            {
                stored.values->m_FloatValues[i] = static_cast<float>(i * (p + 1));
                // For p = 1 the mask is false at 0, 4, 8 and so on, which leaves 250 of the 1,000
                // values to pose a alone. The value is stored there all the same; only the mask
                // tells that it does not count.
                stored.mask->m_FloatValues[i] = p == 0 || i % 4 != 0;
            }
            // The weight is set by the index p, so it relies on the pose having just been
            // connected as input p: pose a is input 0 with 0.5, pose b is input 1 with 0.25.
            ConnectPlayables(s.poses[p], s.mixer, 0, -1);
            Playable::SetInputWeight(s.mixer, p, weights[p]);
        }
        s.output = EvaluationOutput::Create(s.constant, s.allocator);
        return s;
    }();
    return scene;
}

// Works out one blended value from the formulas that filled the scene, without reading its arrays.
// For i = 37 it is 0.5 * 37 + 0.25 * 74 + 0.25 * 1037 = 296.25; for i = 148, which pose b does not
// write, 0.5 * 148 + 0.5 * 1148 = 648. A change to the scene's values or mask has to be made here
// too.
float ExpectedMix(uint32_t i)
{
    const float a = static_cast<float>(i);
    const float b = 2.0f * static_cast<float>(i);
    const float d = 1000.0f + static_cast<float>(i);
    if (i % 4 == 0)
        return kWeightA * a + (1.0f - kWeightA) * d;
    return kWeightA * a + kWeightB * b + (1.0f - kWeightA - kWeightB) * d;
}

bool CheckMix(const float* values, const bool* mask)
{
    // The step of 37 leaves a remainder of 1 when divided by 4, so the 28 samples go in turn
    // through values that pose b writes and values that it skips. The mask must be set at each of
    // them, because pose a writes every value. Floats near 1,500 lie about 0.0001 apart, so the
    // tolerance of 0.001 leaves room for sums rounded in another order.
    for (uint32_t i = 0; i < kFloats; i += 37)
        if (std::fabs(values[i] - ExpectedMix(i)) > 1e-3f || !mask[i])
            return false;
    return true;
}

void BM_MixerTwoPoses(benchmark::State& state)
{
    MixScene& s = Mix();
    for (auto _ : state)
    {
        // The same output is used in each iteration and is not cleared here, so a mixer that added
        // to the values of the iteration before would fail the check after the loop.
        s.mixer->EvaluateAnimation(s.info, EvaluationInput(), s.output);
        benchmark::DoNotOptimize(s.output.values->m_FloatValues[0]);
    }
    if (!CheckMix(s.output.values->m_FloatValues.data(), s.output.mask->m_FloatValues.data()))
        state.SkipWithError("the mixer's values are wrong");
}
BENCHMARK(BM_MixerTwoPoses);

template <class T> T* AlignedArray(size_t count)
{
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
    // rounded up to the next 64: 1,000 floats take 4,032 bytes instead of 4,000, and 1,000 bools
    // take 1,024. The memory is not initialised, and the caller releases it with std::free.
    const size_t bytes = (count * sizeof(T) + 63) / 64 * 64;
    return static_cast<T*>(std::aligned_alloc(64, bytes));
}

// The same work by hand: both stored arrays copied into temporaries, the
// weighted sums with their weight totals, the default fill below a total of
// one and the written mask.
void BM_MixerTwoPosesReference(benchmark::State& state)
{
    MixScene& s = Mix();
    const float* stored[2] = {s.poses[0]->storedPose->values->m_FloatValues.data(),
                              s.poses[1]->storedPose->values->m_FloatValues.data()};
    const bool* storedMask[2] = {s.poses[0]->storedPose->mask->m_FloatValues.data(),
                                 s.poses[1]->storedPose->mask->m_FloatValues.data()};
    const float weights[2] = {kWeightA, kWeightB};
    const float* defaults = s.defaults->m_FloatValues.data();
    float* out = AlignedArray<float>(kFloats);
    bool* outMask = AlignedArray<bool>(kFloats);
    for (auto _ : state)
    {
        // The temporaries and the sums are allocated and freed inside the loop, so their cost is
        // timed; the output arrays are made once, as the mixer's output is.
        float* temp = AlignedArray<float>(kFloats);
        bool* tempMask = AlignedArray<bool>(kFloats);
        float* sums = AlignedArray<float>(kFloats);
        // Only the mask is cleared. The values and sums hold leftovers until the first pose that
        // writes an index sets them to zero below, so neither may be read where the mask is still
        // false.
        std::memset(outMask, 0, kFloats);
        for (int p = 0; p < 2; ++p)
        {
            std::memcpy(temp, stored[p], kFloats * sizeof(float));
            std::memcpy(tempMask, storedMask[p], kFloats);
            for (uint32_t i = 0; i < kFloats; ++i)
            {
                if (!tempMask[i])
                    continue;
                if (!outMask[i])
                {
                    out[i] = 0;
                    sums[i] = 0;
                    outMask[i] = true;
                }
                out[i] += weights[p] * temp[i];
                sums[i] += weights[p];
            }
        }
        // At i = 4 only pose a has written, the sum is 0.5 and half the default is added; at i = 5
        // the sum is 0.75 and a quarter is added. An index that no pose wrote would be passed
        // over, since its sum was never set.
        for (uint32_t i = 0; i < kFloats; ++i)
            if (outMask[i] && sums[i] < 1.0f)
                out[i] += (1.0f - sums[i]) * defaults[i];
        benchmark::DoNotOptimize(out[0]);
        std::free(sums);
        std::free(tempMask);
        std::free(temp);
    }
    if (!CheckMix(out, outMask))
        state.SkipWithError("the reference's values are wrong");
    std::free(outMask);
    std::free(out);
}
BENCHMARK(BM_MixerTwoPosesReference);
// bench-target: BM_MixerTwoPoses <= 1.5x BM_MixerTwoPosesReference

// ---- the state machine update ----

struct ControllerScene
{
    AnimatorController* controller = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
};

// Five layers, each a machine of three states in a cycle on a float
// parameter, the middle one a 1D blend of three clips.
kinetra_test::MachineSpec CycleMachine()
{
    using namespace kinetra_test;
    MachineSpec machine;
    for (uint32_t s = 0; s < 3; ++s)
    {
        StateSpec state;
        state.nameID = state.pathID = state.fullPathID = 100 + s;
        // The middle state's first node blends the three leaves listed after it, nodes 1 to 3, at
        // the thresholds 0, 0.5 and 1. Its parameter ID, 1, must match the one that Controllers()
        // gives the controller.
        if (s == 1)
            state.trees = {
                BlendTreeSpec{{Blend1dSpec(1, {1, 2, 3}, {0, 0.5f, 1}), LeafSpec(0), LeafSpec(1), LeafSpec(2)}}};
        else
            state.trees = {BlendTreeSpec{{LeafSpec(s)}}};
        TransitionSpec next;
        // The destinations run 0 to 1, 1 to 2 and 2 back to 0. Only an exit time is set and no
        // condition, so the passing of time alone keeps the machine going round.
        next.destination = (s + 1) % 3;
        next.hasExitTime = true;
        next.exitTime = 0.8f;
        next.duration = 0.2f;
        state.transitions = {next};
        machine.states.push_back(state);
    }
    return machine;
}

ControllerScene& Controllers()
{
    static ControllerScene scene = []
    {
        const ClassCallbackFunction none = nullptr;
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, none, none, none);
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, none, none, none);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               none, none);
        RegisterClassCallbacks(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass, none,
                               none, none);
        RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                               &AnimatorController::InitializeClass, none, none);
        // The classes are registered and initialised before the first Object::Produce below, which
        // asks for a class by its ID.
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        ControllerScene s;
        s.controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        kinetra::AnimatorControllerFields& fields = s.controller->GetFields();
        // The same machine is used for all five layers, and they share the one float parameter.
        // Its value 0.3 lies between the thresholds 0 and 0.5, so the middle state has two clips
        // to blend instead of landing on one. The constant is in place before the playable is
        // given the controller.
        fields.m_Controller =
            kinetra_test::BuildMachineController(std::vector<kinetra_test::MachineSpec>(5, CycleMachine()),
                                                 {{1, kinetra::kFloatType, 0.3f}}, fields.m_Allocator);
        s.playable = NewAnimationNode<AnimatorControllerPlayable>(s.allocator);
        s.playable->SetController(s.controller);
        return s;
    }();
    return scene;
}

void BM_UpdateStateMachinesFiveLayers(benchmark::State& state)
{
    ControllerScene& s = Controllers();
    for (auto _ : state)
        s.playable->UpdateStateMachines(1.0f / 60.0f);
    // Every layer went round its cycle and blends through its states.
    const kinetra::ControllerMemory& memory = *s.playable->GetControllerMemory();
    // The previous time of a state that has moved on is not zero. Runs of 100 iterations or fewer,
    // such as the library's short trial runs, are not judged; more than 100 steps of 1/60 second
    // make over 1.6 seconds of playing.
    for (uint32_t i = 0; i < memory.m_StateMachineCount; ++i)
        if (memory.m_StateMachineMemory[i]->m_CurrentStatePreviousTime == 0 && state.iterations() > 100)
            state.SkipWithError("a state machine did not advance");
}
BENCHMARK(BM_UpdateStateMachinesFiveLayers);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
