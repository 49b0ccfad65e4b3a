// A whole animator controller read from the input and woken, then played by
// a controller node: the internal graph built, one state machine update and
// one evaluation through the clip set bindings (with the root motion the
// first byte's flags ask for), the queries of every layer and a go-to-state
// request, and the node's teardown. Bit 5 of the first byte adds a generic
// avatar with a root-motion chain, one of whose nodes is not in the avatar,
// and rewrites the chain's values of the output.
#include "Fuzz/AnimationAssetFuzz.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"

namespace
{
volatile float g_ControllerPlayableSink;

// Bits of the first input byte above the byte-order bit.
constexpr uint8_t kGenericRootMotionBit = 2;
constexpr uint8_t kHumanRootMotionBit = 4;
constexpr uint8_t kWithoutSecondHumanBit = 8;
constexpr uint8_t kLinearVelocityBlendingBit = 16;
constexpr uint8_t kAvatarRootNodeBit = 32;

// Chain root → 1 → 2 with node 2 carrying root motion; the avatar has the root
// and node 2 only, so node 1 maps to no avatar node. Avatar node 1 is bound
// to the first position and rotation slots the values have.
struct RootChainAvatar
{
    RootChainAvatar(const kinetra::ValueArrayConstant& values, kinetra::memory::Allocator& allocator)
        : allocator(allocator)
    {
        chain.m_NodeCount = 3;
        chain.m_Node.Set(chainNodes);
        chain.m_ID.Set(chainIDs);
        skeleton.m_NodeCount = 2;
        skeleton.m_Node.Set(chainNodes);
        skeleton.m_ID.Set(avatarIDs);
        avatar = kinetra::NewAvatarConstant(&skeleton, nullptr, nullptr, nullptr, &chain, 1, kinetra::xform(),
                                            allocator);
        for (const kinetra::ValueConstant& value : values.m_ValueArray)
        {
            if (value.m_Type == kinetra::kPositionType)
                slots[1].m_PositionIndex = 0;
            if (value.m_Type == kinetra::kQuaternionType)
                slots[1].m_QuaternionIndex = 0;
        }
    }
    ~RootChainAvatar() { kinetra::DeleteAvatarConstant(avatar, allocator); }

    kinetra::memory::Allocator& allocator;
    kinetra::SkeletonNode chainNodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    uint32_t chainIDs[3] = {0, 1, 2};
    uint32_t avatarIDs[2] = {0, 2};
    kinetra::Skeleton chain;
    kinetra::Skeleton skeleton;
    kinetra::AvatarConstant* avatar = nullptr;
    kinetra::TransformBinding slots[2];
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeAnimationAssetFuzzClasses();
    if (size < 1)
        return 0;
    auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID));
    ReadAnimationAssetInput(*controller, data, size);
    controller->AwakeAfterLoad(0);

    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    AnimatorControllerPlayable* playable = NewAnimationNode<AnimatorControllerPlayable>(allocator);
    playable->SetController(controller);
    FrameData frame;
    frame.frameCounter = 1;
    frame.time = 1.0 / 30.0;
    playable->PrepareFrame(frame);

    const ClipSetBindings* bindings = controller->GetClipSetBindings();
    if (bindings != nullptr && bindings->setConstant != nullptr && bindings->setConstant->m_BoundValues != nullptr)
    {
        const kinetra::ClipBindingSet& set = *bindings->setConstant;
        EvaluationInfo info;
        info.valueConstant = set.m_BoundValues;
        kinetra::ValueArray* defaults = kinetra::NewValueArray(set.m_BoundValues, allocator);
        info.defaultValues = defaults;
        info.clipCurveMaps = set.m_Clips;
        info.clipCurveMapCount = set.m_ClipCount;
        info.objectReferenceEntrySize = sizeof(PPtr<Object>);
        info.rootMotionGeneric = (data[0] & kGenericRootMotionBit) != 0;
        info.rootMotionHuman = (data[0] & kHumanRootMotionBit) != 0;
        info.withoutSecondHuman = (data[0] & kWithoutSecondHumanBit) != 0;
        RootChainAvatar rootChain(*set.m_BoundValues, allocator);
        if ((data[0] & kAvatarRootNodeBit) != 0)
        {
            info.avatar = rootChain.avatar;
            info.skeletonValueSlots = rootChain.slots;
            info.skeletonNodeCount = 2;
        }
        kinetra::AvatarInput avatar;
        avatar.m_DeltaTime = static_cast<float>(frame.time);
        avatar.m_LinearVelocityBlending = (data[0] & kLinearVelocityBlendingBit) != 0;
        EvaluationInput input;
        input.avatarInput = &avatar;
        AllocateTreeEvaluationMemory(playable, info);
        playable->PrepareEvaluation(info, nullptr);
        EvaluationOutput output = EvaluationOutput::Create(info, allocator);
        ClearEvaluationOutput(info, input, output);
        playable->EvaluateAnimation(info, input, output);
        FinishEvaluationOutput(info, input, output);
        // The controller's clips do not resolve here, so the clip nodes never
        // reach the chain rewrite: it is run on the evaluated output instead.
        if (info.avatar != nullptr && output.motion != nullptr && output.values != nullptr)
            ApplyGenericRootToValues(info, *output.motion, *output.values);
        playable->FinishFrame();
        EvaluationOutput::Destroy(output, allocator);
        kinetra::DeleteValueArray(defaults, allocator);
    }

    for (int32_t layer = -1; layer <= playable->GetLayerCount(); ++layer)
    {
        AnimatorStateInfo info;
        for (int32_t which = 0; which < 3; ++which)
            if (playable->GetStateInfo(layer, which, info))
                g_ControllerPlayableSink = GetStateInfoFloat(info, kStateInfoNormalizedTime);
        g_ControllerPlayableSink = playable->IsInTransition(layer) ? 1.0f : 0.0f;
        if (playable->GotoState(static_cast<uint32_t>(info.values[kStateInfoFullPathHash]), layer, 0.5f, 0.1f, 0))
            playable->UpdateStateMachines(0.1f);
    }
    playable->ReleaseResources();
    playable->DestroyNode(allocator);
    DestroySingleObject(controller);
    return 0;
}
