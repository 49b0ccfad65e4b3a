// The plain and byte-swapped reads of a whole animator controller, twice into
// one controller; each read is checked and woken (building the clip set
// bindings of what it kept), then the controller is written back, its names
// and behaviours looked up, and destroyed.
#include "Fuzz/AnimationAssetFuzz.h"

namespace
{
volatile size_t g_ControllerStreamSink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeAnimationAssetFuzzClasses();
    if (size < 1)
        return 0;
    auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID));
    for (int pass = 0; pass < 2; ++pass)
    {
        ReadAnimationAssetInput(*controller, data, size);
        controller->AwakeAfterLoad(0);
        for (const auto& pair : controller->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.pairs)
            g_ControllerStreamSink = kinetra::FindStateBehaviourIndices(controller->GetStateMachineBehaviourVectorDescription(),
                                                                       pair.first.m_StateID, pair.first.m_LayerIndex,
                                                                       controller->GetStateMachineBehaviours().size())
                                         .size() +
                                     controller->LookupName(pair.first.m_StateID).size();
    }
    g_ControllerStreamSink = WriteAnimationAssetBack(*controller);
    DestroySingleObject(controller);
    return 0;
}
