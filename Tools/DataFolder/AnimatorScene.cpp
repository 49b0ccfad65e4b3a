#include "Runtime/Core/Utilities/Crc32.h"
#include "Tools/AnimationData/AnimationData.h"
#include "Tools/AnimationData/ClipData.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <string_view>

namespace tools
{
// Named, not anonymous: the tools build in batches of sources.
namespace animator_scene
{
namespace ad = animation;

constexpr int kFrames = 31; // one second at 30 per second, both ends
constexpr float kSampleRate = 30;
constexpr uint32_t kFloatValue = 1;
constexpr uint32_t kTriggerValue = 9;
constexpr uint32_t kConditionIf = 1;

uint32_t NameHash(std::string_view text)
{
    return CrcFinish(CrcUpdate(CrcBegin(), text.data(), text.size()));
}

// The child's position curve, stored both as the editor's curve and as the
// dense samples of the clip constant the runtime plays.
BuiltObject HandClip(int state, const char* name)
{
    ad::ClipData clip;
    clip.name = name;
    clip.sampleRate = kSampleRate;
    ad::Vec3CurveData curve;
    curve.path = kAnimatorSceneChild;
    const std::array<float, 3> start = AnimatorSceneHandPosition(state, 0);
    const std::array<float, 3> end = AnimatorSceneHandPosition(state, 1);
    const ad::Float3 slope{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    curve.keys = {{0, start, slope, slope}, {1, end, slope, slope}};
    clip.positionCurves = {curve};
    clip.muscleClipSize = 1;
    ad::ClipConstantData& c = clip.constant;
    c.denseFrameCount = kFrames;
    c.denseCurveCount = 3;
    c.denseSampleRate = kSampleRate;
    for (int f = 0; f < kFrames; ++f)
        for (float v : AnimatorSceneHandPosition(state, float(f) / kSampleRate))
            c.denseSamples.push_back(v);
    for (uint32_t i = 0; i < 3; ++i)
        c.binding.push_back({i, 0, kFloatValue, i});
    c.startTime = 0;
    c.stopTime = 1;
    c.loopTime = true;
    constexpr uint16_t kTransformClassID = 4;
    constexpr uint32_t kPositionAttribute = 1;
    clip.bindings = {{NameHash(kAnimatorSceneChild), kPositionAttribute, {0, 0}, kTransformClassID, 0, 0}};
    return ad::WriteAnimationClip(clip);
}

ad::State PlayingState(const char* name, uint32_t clipIndex)
{
    ad::State state;
    ad::BlendNode leaf;
    leaf.clipID = clipIndex;
    leaf.duration = 1;
    state.blendTreeIndices = {0};
    state.blendTrees = {ad::BlendTree{{leaf}}};
    state.nameID = NameHash(name);
    state.pathID = NameHash(std::string("Base Layer.") + name);
    state.fullPathID = state.pathID;
    state.loop = true;
    return state;
}

BuiltObject Controller()
{
    const uint32_t go = NameHash(kAnimatorSceneTrigger);
    ad::ControllerData c;
    c.name = "Animated";
    ad::Layer layer;
    layer.defaultWeight = 1;
    c.layers = {layer};
    ad::StateMachine machine;
    ad::State slide = PlayingState(kAnimatorSceneFirstState, 0);
    ad::Transition toLift;
    toLift.destination = 1;
    toLift.conditions = {{kConditionIf, go, 0, 0}};
    toLift.duration = 0;
    toLift.hasFixedDuration = true;
    slide.transitions = {toLift};
    machine.states = {slide, PlayingState(kAnimatorSceneSecondState, 1)};
    machine.defaultState = 0;
    machine.motionSetCount = 1;
    c.stateMachines = {machine};
    c.values = {{go, 0, kTriggerValue, 0}};
    c.defaults.bools = {false};
    c.tos = {{go, kAnimatorSceneTrigger}, {NameHash(kAnimatorSceneChild), kAnimatorSceneChild}};
    c.clips = {{0, kAnimatorSceneSlideClipID}, {0, kAnimatorSceneLiftClipID}};
    return ad::WriteAnimatorController(c);
}
} // namespace animator_scene

// State 0 slides along x, state 1 lifts along y, both from (0, 2, 0).
std::array<float, 3> AnimatorSceneHandPosition(int state, float clipTime)
{
    return state == 0 ? std::array<float, 3>{clipTime, 2, 0} : std::array<float, 3>{0, 2 + clipTime, 0};
}

std::vector<SceneObject> AnimatorSceneAssets()
{
    using namespace animator_scene;
    return {
        {kAnimatorSceneSlideClipID, HandClip(0, kAnimatorSceneFirstState)},
        {kAnimatorSceneLiftClipID, HandClip(1, kAnimatorSceneSecondState)},
        {kAnimatorSceneControllerID, Controller()},
    };
}

std::vector<SceneObject> AnimatorSceneObjects(int64_t firstLocalID, int32_t assetsFileID)
{
    namespace ad = animation;
    constexpr int32_t kTransformClassID = 4;
    const int64_t gameObject = firstLocalID;
    const int64_t transform = firstLocalID + 1;
    const int64_t animator = firstLocalID + 2;
    const int64_t child = firstLocalID + 3;
    const int64_t childTransform = firstLocalID + 4;

    ad::AnimatorData fields;
    fields.gameObject = {0, gameObject};
    fields.controller = {assetsFileID, kAnimatorSceneControllerID};
    return {
        {gameObject, GameObjectObject(kAnimatorSceneObject,
                                      {{kTransformClassID, transform}, {ad::kAnimatorClassID, animator}})},
        {transform, TransformObject(gameObject, {0, 0, 0}, {childTransform})},
        {animator, ad::WriteAnimator(fields)},
        {child, GameObjectObject(kAnimatorSceneChild, {{kTransformClassID, childTransform}})},
        {childTransform, TransformObject(child, AnimatorSceneHandPosition(0, 0), {}, transform)},
    };
}
} // namespace tools
