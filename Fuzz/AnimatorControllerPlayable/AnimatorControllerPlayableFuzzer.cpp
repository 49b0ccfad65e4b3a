// A whole animator controller read from the input and woken, then played by
// a controller node: the internal graph built, one state machine update and
// one evaluation through the clip set bindings, the queries of every layer
// and a go-to-state request, and the node's teardown.
#include "Fuzz/AnimationAssetFuzz.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipSetBindings.h"

namespace
{
volatile float g_ControllerPlayableSink;
}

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
        AllocateTreeEvaluationMemory(playable, info);
        playable->PrepareEvaluation(info, nullptr);
        EvaluationOutput output = EvaluationOutput::Create(set.m_BoundValues, allocator);
        ClearEvaluationOutput(info, EvaluationInput(), output);
        playable->EvaluateAnimation(info, EvaluationInput(), output);
        FinishEvaluationOutput(info, EvaluationInput(), output);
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
