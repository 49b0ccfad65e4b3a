#pragma once

// Writes clip constants and the serialized fields of animator controllers,
// in the current layout and in the older versions readers convert, from the
// stored layouts alone.

#include "Tools/SerializedFile/FieldWriter.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tools::animation
{

using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;

struct Xform
{
    Float3 t{0, 0, 0};
    Float4 q{0, 0, 0, 1};
    Float3 s{1, 1, 1};
};

struct Goal
{
    Xform x;
    float weightT = 0, weightR = 0;
    Float3 hintT{0, 0, 0};
    float hintWeightT = 0;
};

struct Hand
{
    Xform grabX;
    std::vector<float> dof = std::vector<float>(20, 0.0f);
    float override_ = 0, closeOpen = 0, inOut = 0, grab = 0;
};

struct Pose
{
    Xform rootX;
    Float3 lookAtPosition{0, 0, 0};
    Float4 lookAtWeight{0, 0, 0, 0};
    std::vector<Goal> goals = std::vector<Goal>(4);
    Hand left, right;
    std::vector<float> dof = std::vector<float>(52, 0.0f);
    std::vector<Float3> tdof = std::vector<Float3>(7, Float3{0, 0, 0});
};

struct Value
{
    uint32_t id = 0, typeID = 0, type = 0, index = 0;
};

// The fields of a clip constant; version 1 differs in its node version only.
struct ClipConstantData
{
    int16_t version = 2;
    Pose deltaPose;
    Xform startX, leftFootStartX, rightFootStartX;
    Float3 averageSpeed{0, 0, 0};
    std::vector<uint32_t> streamedData;
    uint32_t streamedCurveCount = 0;
    int32_t denseFrameCount = 0;
    uint32_t denseCurveCount = 0;
    float denseSampleRate = 0, denseBeginTime = 0;
    std::vector<float> denseSamples;
    std::vector<float> constants;
    std::vector<Value> binding;
    float startTime = 0, stopTime = 1, orientationOffsetY = 0, level = 0, cycleOffset = 0, averageAngularSpeed = 0;
    std::vector<int32_t> indexArray = std::vector<int32_t>(155, -1);
    std::vector<std::pair<float, float>> valueDeltas;
    std::vector<float> referencePose;
    bool mirror = false, loopTime = false, loopBlend = false, loopBlendOrientation = false,
         loopBlendPositionY = false, loopBlendPositionXZ = false, keepOriginalOrientation = false,
         keepOriginalPositionY = true, keepOriginalPositionXZ = false, heightFromFeet = false;
};

// m_MuscleClipSize, then m_MuscleClip.
void WriteMuscleClip(FieldWriter& writer, const ClipConstantData& clip, uint32_t muscleClipSize);

struct Condition
{
    uint32_t mode = 1, eventID = 0;
    float threshold = 0, exitTime = 0;
};

struct Transition
{
    std::vector<Condition> conditions;
    uint32_t destination = 0, fullPathID = 0, id = 0, userID = 0;
    float duration = 0, offset = 0, exitTime = 0.9f;
    bool hasExitTime = false, hasFixedDuration = false;
    int32_t interruptionSource = 0;
    bool orderedInterruption = true, canTransitionToSelf = false;
};

struct NeighborList
{
    std::vector<uint32_t> neighbors;
};

// Version 2 stores the one-dimensional thresholds in m_Blend1dData; version 1
// stores them on the node, with none of the three blend data records.
struct BlendNode
{
    uint32_t blendType = 0, eventID = 0xFFFFFFFFu, eventYID = 0xFFFFFFFFu;
    std::vector<uint32_t> childIndices;
    std::vector<float> thresholds;
    std::vector<std::pair<float, float>> positions;
    std::vector<float> magnitudes;
    std::vector<std::pair<float, float>> pairVectors;
    std::vector<float> pairAvgMagInv;
    std::vector<NeighborList> neighbors;
    std::vector<uint32_t> directIDs;
    bool normalizedBlendValues = false;
    uint32_t clipID = 0xFFFFFFFFu;
    float duration = 0, cycleOffset = 0;
    bool mirror = false;
};

struct BlendTree
{
    std::vector<BlendNode> nodes;
};

struct LeafInfo
{
    std::vector<uint32_t> ids;
    uint32_t indexOffset = 0;
};

// Version 3 is current; 2 and 1 add m_LeafInfoArray (whose clip ids the
// reader turns into indices), and before version 2 the cycle offset is not
// kept.
struct State
{
    std::vector<Transition> transitions;
    std::vector<int32_t> blendTreeIndices;
    std::vector<BlendTree> blendTrees;
    uint32_t nameID = 0, pathID = 0, fullPathID = 0, tagID = 0, speedParamID = 0, mirrorParamID = 0,
             cycleOffsetParamID = 0;
    float speed = 1, cycleOffset = 0;
    bool ikOnFeet = true, writeDefaultValues = true, loop = false, mirror = false;
    std::vector<LeafInfo> leafInfos;
};

struct SelectorTransition
{
    uint32_t destination = 0;
    std::vector<Condition> conditions;
};

struct SelectorState
{
    std::vector<SelectorTransition> transitions;
    uint32_t fullPathID = 0;
    bool isEntry = false;
};

struct StateMachine
{
    std::vector<State> states;
    std::vector<Transition> anyStateTransitions;
    std::vector<SelectorState> selectors;
    uint32_t defaultState = 0, motionSetCount = 0;
};

struct Layer
{
    uint32_t stateMachineIndex = 0, stateMachineMotionSetIndex = 0;
    std::array<uint32_t, 3> bodyMask{0, 0, 0};
    std::vector<std::pair<uint32_t, float>> skeletonMask;
    uint32_t binding = 0;
    int32_t layerBlendingMode = 0;
    float defaultWeight = 0;
    bool ikPass = true, syncedLayerAffectsTiming = false;
};

struct DefaultValues
{
    std::vector<bool> bools;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<Float3> positions;
    std::vector<Float4> quaternions;
    std::vector<Float3> scales;
};

struct BehaviourRange
{
    uint32_t stateID = 0;
    int32_t layerIndex = -1;
    uint32_t startIndex = 0, count = 0;
};

struct ControllerData
{
    std::string name = "Controller";
    uint32_t controllerSize = 0;
    std::vector<Layer> layers;
    std::vector<StateMachine> stateMachines;
    std::vector<Value> values;
    DefaultValues defaults;
    std::vector<std::pair<uint32_t, std::string>> tos;
    std::vector<std::pair<int32_t, int64_t>> clips;
    std::vector<BehaviourRange> behaviourRanges;
    std::vector<uint32_t> behaviourIndices;
    std::vector<std::pair<int32_t, int64_t>> behaviours;
    bool multiThreadedStateMachine = true;

    // Layout versions of the records written.
    int16_t stateVersion = 3;
    int16_t blendNodeVersion = 2;
    // Fields (by name, in any record) and top-level fields left out.
    std::set<std::string> omit;
};

// The whole AnimatorController object: "Base" with the name part and its
// fields.
BuiltObject WriteAnimatorController(const ControllerData& controller, bool bigEndian = false);

constexpr int32_t kAnimatorControllerClassID = 91;

// The fields of an Animator component at class version 3.
struct AnimatorData
{
    std::pair<int32_t, int64_t> gameObject{0, 0};
    bool enabled = true;
    std::pair<int32_t, int64_t> avatar{0, 0};
    std::pair<int32_t, int64_t> controller{0, 0};
    int32_t cullingMode = 0, updateMode = 0;
    bool applyRootMotion = false, linearVelocityBlending = false, hasTransformHierarchy = true,
         allowConstantClipSamplingOptimization = true;
};

BuiltObject WriteAnimator(const AnimatorData& animator, bool bigEndian = false);

constexpr int32_t kAnimatorClassID = 95;

} // namespace tools::animation
