// Animators through their frame passes. (1) 200 generic Animators, each with
// 20 bound transforms and a two-layer controller, evaluated and written by
// the director's stages 3 and 4 with the job system's workers, beside the
// same frames with the job system limited to the main thread (run the
// program under `taskset -c 0-4` for four workers). (2) One Animator through
// the batch routine beside the same playable evaluation and write loops
// called directly on the main thread. (3) The StringToHash binding on a
// 12-character script string beside the bridge's UTF-8 conversion and zlib's
// crc32 of the bytes. (4) SetBoolString through the binding beside the same
// conversion, crc32 and the Animator's SetBool with that hash, on one
// Animator whose controller has the bool.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kAnimators = 200;
constexpr int kBones = 20;
constexpr float kDelta = 1.0f / 60.0f;

// CRC-32 of the text by the engine's own routine. The clip's binding paths and the controller's
// bool parameter are identified by it, so the names used there must match the bones' names and the
// script string byte for byte. It is also the value that both hash benchmarks are checked against.
uint32_t NameHash(const std::string& text)
{
    return CrcFinish(CrcUpdate(CrcBegin(), text.data(), text.size()));
}

// Bone b's local x follows b + clip time over a looping second.
AnimationClip* BoneClip()
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    kinetra_test::ClipSpec spec;
    // 61 frames at 60 per second cover one second with both ends included: frame 0 is at time 0
    // and frame 60 at the stop time of 1.0.
    spec.denseFrameCount = 61;
    // Three curves for each bone, its x, y and z, make 60 curves.
    spec.denseCurveCount = 3 * kBones;
    spec.denseSampleRate = 60;
    // Samples go in frame by frame, and within a frame bone by bone, so bone b's x in frame f is
    // at (f * 20 + b) * 3. Bone 2 in frame 30 gets 2.5, 1, 0. Bone 0's x is the clip time itself,
    // which is what the checks after the benchmarks look at.
    for (int f = 0; f < 61; ++f)
        for (int b = 0; b < kBones; ++b)
            spec.denseSamples.insert(spec.denseSamples.end(), {b + f / 60.0f, 1.0f, 0.0f});
    spec.stopTime = 1.0f;
    spec.loopTime = true;
    clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
    clip->m_MuscleClipSize = 1;
    for (int b = 0; b < kBones; ++b)
    {
        // The bindings are added in bone order, the same order as the curves, so binding b belongs
        // to the three curves from 3 * b on. The path is the hash of the bare name because
        // MakeAnimator hangs each bone directly under the actor.
        GenericBinding binding;
        binding.path = NameHash("B" + std::to_string(b));
        binding.attribute = 1;
        binding.classID = 4;
        clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    }
    return clip;
}

struct Scene
{
    AnimatorController* controller = nullptr;
    std::vector<Animator*> animators;
    Animator* single = nullptr;
    // Plays a controller with the bool kParameterName; reached through a
    // stand-in script wrapper.
    Animator* named = nullptr;
    // Points at the static wrapper in GetScene(), whose native pointer leads back to the Animator
    // above.
    ScriptingObjectPtr namedWrapper = nullptr;
};

constexpr char kParameterName[] = "IsGroundedOk"; // 12 characters

// A script wrapper as the bindings read it: a header, then the engine object.
struct StandInWrapper
{
    // The engine pointer has to come right behind the header, where the bindings look for it. A
    // field put between the two would move it away.
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

// Builds an actor with a Transform, 20 child bones named B0 to B19 and an Animator playing the
// given controller. The index only makes the actor's name different. Each call builds a hierarchy
// of its own, while the controller is shared between the Animators it is passed for.
Animator* MakeAnimator(AnimatorController* controller, int index)
{
    // Nothing is loaded into these objects, so each is given its default values as soon as it is
    // produced.
    auto produce = [](int32_t classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return object;
    };
    auto* actor = static_cast<GameObject*>(produce(GameObject::kClassID));
    actor->SetName(("Actor" + std::to_string(index)).c_str());
    actor->AwakeAfterLoad(4);
    // The actor's Transform is added before the bones are made, since every bone is parented to it
    // in the loop.
    actor->AddComponentInternal(static_cast<Component*>(produce(Transform::kClassID)));
    for (int b = 0; b < kBones; ++b)
    {
        auto* bone = static_cast<GameObject*>(produce(GameObject::kClassID));
        // The name has to be the one whose hash BoneClip() put into the binding, or the clip would
        // find no transform to move.
        bone->SetName(("B" + std::to_string(b)).c_str());
        bone->AwakeAfterLoad(4);
        bone->AddComponentInternal(static_cast<Component*>(produce(Transform::kClassID)));
        // Bones are parented in order, which makes B0 the first child; Bone0X relies on that.
        bone->QueryTransform()->SetParent(actor->QueryTransform(), KeepLocalPose);
    }
    auto* animator = static_cast<Animator*>(produce(Animator::kClassID));
    // The Animator gets its controller before it is attached, and the actor is activated last,
    // when bones, controller and Animator are all in place.
    animator->SetRuntimeAnimatorController(controller);
    actor->AddComponentInternal(animator);
    actor->Activate();
    return animator;
}

// Builds everything the benchmarks of this program share, once, on the first call. The steps
// depend on each other: classes, then an active scene, then the clip, the controllers that refer
// to it, the Animators that play them, and last the script side. The state of the Animators
// carries over from one benchmark to the next.
Scene& GetScene()
{
    static Scene scene = []
    {
        const ClassCallbackFunction none = nullptr;
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, none, none, none);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, none,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, none, none, none);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, none, none, none);
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, none,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, none, none, none);
        RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, none,
                               &Animator::CleanupClass);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, none, none, none);
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, none, none, none);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               none, none);
        RegisterClassCallbacks(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass, none,
                               none, none);
        RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                               &AnimatorController::InitializeClass, none, none);
        // Registration, initialisation and the resolving of callbacks are finished before the
        // first object is produced, which happens in BoneClip() below.
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        // A loaded and active scene is set up before MakeAnimator creates and activates its game
        // objects.
        auto* main = GetRuntimeSceneManager().CreateScene("Assets/Main.scene", "Main", 0);
        main->SetLoadState(kSceneLoaded);
        GetRuntimeSceneManager().SetActiveScene(main);

        Scene s;
        AnimationClip* clip = BoneClip();
        s.controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        kinetra_test::MachineSpec machine;
        kinetra_test::StateSpec state;
        state.nameID = state.pathID = state.fullPathID = 1;
        // The leaf's clip index 0 is the only entry in the controller's clip list, the bone clip.
        // The state has no transition, so the machine stays in it and the clip keeps looping.
        state.trees = {kinetra_test::BlendTreeSpec{{kinetra_test::LeafSpec(0)}}};
        machine.states = {state};
        kinetra::AnimatorControllerFields& fields = s.controller->GetFields();
        // Both layers use the same machine, and the controller has no parameters.
        fields.m_Controller = kinetra_test::BuildMachineController({machine, machine}, {}, fields.m_Allocator);
        fields.m_AnimationClips = {{clip->GetInstanceID()}};
        // The controller is woken only after its constant and clip list are filled in, and before
        // any Animator is given it.
        s.controller->AwakeAfterLoad(0);
        for (int i = 0; i < kAnimators; ++i)
            s.animators.push_back(MakeAnimator(s.controller, i));
        s.single = MakeAnimator(s.controller, kAnimators);
        // MakeAnimator has already activated the actor, so the Animator is switched off
        // afterwards.
        s.single->SetEnabled(false);

        auto* named = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        kinetra::AnimatorControllerFields& namedFields = named->GetFields();
        // One layer and one bool that starts at 0. Its ID is the hash of the name, which is how a
        // call with the string and a call with the hash reach the same parameter. No transition
        // depends on it, so setting it does not change what is played.
        namedFields.m_Controller = kinetra_test::BuildMachineController(
            {machine}, {{NameHash(kParameterName), kinetra::kBoolType, 0}}, namedFields.m_Allocator);
        namedFields.m_AnimationClips = {{clip->GetInstanceID()}};
        named->AwakeAfterLoad(0);
        s.named = MakeAnimator(named, kAnimators + 1);
        s.named->SetEnabled(false);
        // Static because the scene keeps the wrapper's address after this lambda has returned. The
        // link is made both ways: the wrapper holds the Animator, and the Animator is told its
        // wrapper.
        static StandInWrapper wrapper;
        wrapper.native = s.named;
        s.namedWrapper = reinterpret_cast<ScriptingObjectPtr>(&wrapper);
        s.named->SetManagedWrapper(s.namedWrapper);
        // The script runtime is started only when it is not running yet, and the Animator bindings
        // are registered after that. ParameterString() and Binding() need both.
        if (!srt::IsRunning())
            ScriptingStart("Kavel Root Domain");
        RegisterAnimatorBindings();
        return s;
    }();
    return scene;
}

float Bone0X(Animator* animator)
{
    return animator->GetGameObject().QueryTransform()->GetChild(0).GetLocalPosition().x;
}

// Every Animator wrote its bones: bone 0 is off its rest place.
bool AllWritten(const Scene& s)
{
    // Bone 0 rests at x = 0 and its curve equals the clip time, so a positive x shows that the
    // clip was sampled past its start and written to the transform.
    for (Animator* animator : s.animators)
        if (!animator->IsInitialized() || Bone0X(animator) <= 0.0f)
            return false;
    return true;
}

// Runs the same frames with or without workers, so the two benchmarks differ only in the job
// system. It is set up before the timed loop and taken down at the end, which leaves no workers
// running for the benchmarks that follow.
void RunFrames(benchmark::State& state, bool workers)
{
    Scene& s = GetScene();
    if (workers)
        CreateJobSystem();
    else
        DestroyJobSystem();
    DirectorManager& director = GetDirectorManager();
    for (auto _ : state)
    {
        // The graphs' time is moved on first, so that the stages see a new time each frame; stage
        // 3 runs before stage 4, because the poses have to be evaluated before they are written.
        director.AdvanceFrameGraphs(kDelta, kDelta, 1.0f);
        director.RunStage(3);
        director.RunStage(4);
    }
    // Read before the job system is destroyed below. Without a job queue the counter is 0, which
    // shows in the report that the reference had no workers.
    state.counters["workers"] = static_cast<double>(GetJobQueue() != nullptr ? GetJobWorkerCount() : 0);
    if (!AllWritten(s))
        state.SkipWithError("an Animator did not write its bones");
    DestroyJobSystem();
}

void BM_TwoHundredAnimatorsWithWorkers(benchmark::State& state)
{
    RunFrames(state, true);
}
// Measured in real time, because the CPU time of the main thread would leave out what the workers
// do.
BENCHMARK(BM_TwoHundredAnimatorsWithWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoHundredAnimatorsOnTheMainThreadReference(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_TwoHundredAnimatorsOnTheMainThreadReference)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_TwoHundredAnimatorsWithWorkers >= 1.5x BM_TwoHundredAnimatorsOnTheMainThreadReference

// The single Animator is disabled so that the director's stages skip it;
// the batch is forced to take it, and a forced batch updates the state
// machines itself.
void BM_OneAnimatorThroughTheBatch(benchmark::State& state)
{
    Scene& s = GetScene();
    Animator* animator = s.single;
    PlayableGraph* graph = animator->GetGraph();
    for (auto _ : state)
    {
        // The director does not run in this benchmark, so the graph's time is moved on by hand;
        // without a graph the step is left out.
        if (graph != nullptr)
            AdvancePlayableGraph(graph, kDelta, 1.0f);
        // The batch takes an array of Animators, and the address of the one pointer serves as an
        // array of length 1.
        Animator::UpdateBatch(&animator, 1, kDelta, true, true, true);
    }
    if (!animator->IsInitialized() || Bone0X(animator) <= 0.0f)
        state.SkipWithError("the Animator did not write its bones");
}
BENCHMARK(BM_OneAnimatorThroughTheBatch);

// The same state update, playable evaluation and transform write, called
// directly.
void BM_OneAnimatorDirectReference(benchmark::State& state)
{
    Scene& s = GetScene();
    Animator* animator = s.single;
    ::AnimatorControllerPlayable* playable = animator->GetOwnPlayable();
    // The info, the workspace and the root are looked up once before the loop, so that it times
    // only the update, evaluation and write calls.
    const EvaluationInfo& info = animator->GetEvaluationInfo();
    const kinetra::AvatarWorkspace& workspace = *animator->GetAvatarSetup().records.m_Workspace;
    EvaluationOutput output;
    // The output borrows the arrays of the Animator's own workspace, so the evaluation below
    // writes there and this function has nothing to free.
    output.values = workspace.m_Values;
    output.mask = workspace.m_Mask;
    output.motion = workspace.m_Motion;
    Transform* root = animator->GetGameObject().QueryTransform();
    for (auto _ : state)
    {
        // The order matters: the state machines settle what plays and at what time, the tree is
        // prepared and given memory for that, and only then is it evaluated. The output is cleared
        // before the evaluation and finished after it, so the writes see complete values.
        playable->UpdateStateMachines(kDelta);
        playable->PrepareEvaluation(info, nullptr);
        AllocateTreeEvaluationMemory(playable, info);
        EvaluationInput input;
        ClearEvaluationOutput(info, input, output);
        playable->EvaluateAnimation(info, input, output);
        FinishEvaluationOutput(info, input, output);
        WriteTransformProperties(*animator->GetPropertyBindings(), *output.values, root);
        WriteFloatProperties(*animator->GetPropertyBindings(), *output.values);
        // Flushed after both writes, so that an iteration does not leave its transform changes to
        // the next one.
        root->FlushPendingChanges();
    }
    if (Bone0X(animator) <= 0.0f)
        state.SkipWithError("the reference did not write the bones");
}
BENCHMARK(BM_OneAnimatorDirectReference);
// bench-target: BM_OneAnimatorThroughTheBatch <= 1.3x BM_OneAnimatorDirectReference

// ---- Bindings by name -------------------------------------------------------------------

template <class F> F* Binding(const char* name)
{
    // F is a plain function type such as int32_t(ScriptingObjectPtr). Its typeid goes along with
    // the name, and the raw address that comes back is cast to F*, so F has to be the signature
    // the binding was registered with.
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
}

ScriptingStringPtr ParameterString()
{
    // The script string is made once, on the first call, and then reused, so its creation is not
    // part of a timed loop. Callers call GetScene() first, because that is where the script
    // runtime is started.
    static const ScriptingStringPtr name = ScriptingStringNew(kParameterName);
    return name;
}

uint32_t ZlibHash(const std::string& bytes)
{
    // Starting from 0, zlib's crc32 gives the same number as NameHash for the same bytes; the
    // benchmark that uses it alone checks this at its end.
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void BM_StringToHashBinding(benchmark::State& state)
{
    // Called only for its side effects: the running script runtime and the registered bindings.
    GetScene();
    auto* hash = Binding<int32_t(ScriptingObjectPtr)>("KavelEngine.Animator::StringToHash");
    const ScriptingStringPtr name = ParameterString();
    int32_t result = 0;
    for (auto _ : state)
    {
        result = hash(name);
        benchmark::DoNotOptimize(result);
    }
    // The binding returns the hash as a signed number. The cast brings it back to unsigned, so a
    // hash with its top bit set, which arrives as a negative number, still compares equal.
    if (hash == nullptr || static_cast<uint32_t>(result) != NameHash(kParameterName))
        state.SkipWithError("the binding did not hash the name");
}
BENCHMARK(BM_StringToHashBinding);

void BM_StringToHashReference(benchmark::State& state)
{
    GetScene();
    const ScriptingStringPtr name = ParameterString();
    uint32_t result = 0;
    for (auto _ : state)
    {
        // The conversion to UTF-8 is repeated in every iteration, because the call being compared
        // also starts from a script string each time.
        result = ZlibHash(ScriptingStringToUTF8(name));
        benchmark::DoNotOptimize(result);
    }
    if (result != NameHash(kParameterName))
        state.SkipWithError("the reference did not hash the name");
}
BENCHMARK(BM_StringToHashReference);
// bench-target: BM_StringToHashBinding <= 1.3x BM_StringToHashReference

bool NamedBool(Animator* animator)
{
    bool value = false;
    // The value counts only if the Animator reports that the parameter was read; otherwise the
    // answer is false.
    return animator->GetBool(NameHash(kParameterName), value) == kParameterDone && value;
}

void BM_SetBoolStringBinding(benchmark::State& state)
{
    Scene& s = GetScene();
    auto* setBool = Binding<void(ScriptingObjectPtr, ScriptingObjectPtr, bool)>("KavelEngine.Animator::SetBoolString");
    const ScriptingStringPtr name = ParameterString();
    bool value = false;
    for (auto _ : state)
    {
        // Flipped before each call, so every call stores a value different from the last one.
        value = !value;
        setBool(s.namedWrapper, name, value);
    }
    // After the loop the bool depends on whether the number of iterations was odd or even: 3 would
    // leave true, 4 false. One more call outside the timing sets it to true, so the check has a
    // fixed value to expect.
    setBool(s.namedWrapper, name, true);
    if (!NamedBool(s.named))
        state.SkipWithError("the binding did not reach the controller");
}
BENCHMARK(BM_SetBoolStringBinding);

void BM_SetBoolStringReference(benchmark::State& state)
{
    Scene& s = GetScene();
    const ScriptingStringPtr name = ParameterString();
    bool value = false;
    int32_t result = 0;
    for (auto _ : state)
    {
        value = !value;
        // Goes straight to the Animator with the hash, so neither the wrapper nor the binding is
        // involved. The result of the last call in the loop is checked below along with the stored
        // value.
        result = s.named->SetBool(ZlibHash(ScriptingStringToUTF8(name)), value);
        benchmark::DoNotOptimize(result);
    }
    s.named->SetBool(ZlibHash(ScriptingStringToUTF8(name)), true);
    if (result != kParameterDone || !NamedBool(s.named))
        state.SkipWithError("the reference did not reach the controller");
}
BENCHMARK(BM_SetBoolStringReference);
// bench-target: BM_SetBoolStringBinding <= 1.3x BM_SetBoolStringReference
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
