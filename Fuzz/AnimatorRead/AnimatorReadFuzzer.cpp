// The plain and byte-swapped reads of an Animator component (the first input
// byte picks the order), twice into one Animator, then its write back; the
// read values must stay usable by the component's own operations.
#include "Fuzz/AnimationAssetFuzz.h"
#include "Runtime/Animation/Animator.h"

namespace
{
volatile size_t g_AnimatorReadSink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool classes = []
    {
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClass, nullptr, nullptr, nullptr);
        InitializeAnimationAssetFuzzClasses();
        return true;
    }();
    (void)classes;
    if (size < 1)
        return 0;
    auto* animator = static_cast<Animator*>(Object::Produce(Animator::kClassID));
    for (int pass = 0; pass < 2; ++pass)
    {
        ReadAnimationAssetInput(*animator, data, size);
        g_AnimatorReadSink = static_cast<size_t>(animator->GetCullingMode()) + animator->GetUpdateMode() +
                             animator->GetTimeUpdateMode() + (animator->GetRuntimeAnimatorController() != nullptr) +
                             (animator->GetAvatar() != nullptr);
    }
    g_AnimatorReadSink = WriteAnimationAssetBack(*animator);
    DestroySingleObject(animator);
    return 0;
}
