// A whole animator controller read from the input and woken, then played by
// a controller node: the internal graph built, one state machine update and
// one evaluation through the clip set bindings (with the root motion the
// first byte's flags ask for), the queries of every layer and a go-to-state
// request, and the node's teardown.
#include "Fuzz/AnimationAssetFuzz.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/Avatar.h"

namespace
{
volatile float g_ControllerPlayableSink;

// Bits of the first input byte above the byte-order bit.
constexpr uint8_t kGenericRootMotionBit = 2;
constexpr uint8_t kHumanRootMotionBit = 4;
constexpr uint8_t kWithoutSecondHumanBit = 8;
constexpr uint8_t kLinearVelocityBlendingBit = 16;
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
