// The plain and byte-swapped reads of a whole animation clip, twice into one
// clip (the second into the constant the first made); the clip is then woken,
// written back (when not compressed) and its length and range taken as the
// runtime takes them.
#include "Fuzz/AnimationAssetFuzz.h"

namespace
{
volatile float g_ClipStreamSink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeAnimationAssetFuzzClasses();
    if (size < 1)
        return 0;
    auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
    for (int pass = 0; pass < 2; ++pass)
    {
        ReadAnimationAssetInput(*clip, data, size);
        clip->AwakeAfterLoad(0);
        g_ClipStreamSink = clip->GetLength() + clip->GetRange().second + clip->GetDuration();
    }
    // Compressed clips are not written back: packing non-finite rotation keys
    // is undefined in the curve packer, which is outside this target.
    if (clip->m_Compressed == 0)
        g_ClipStreamSink = static_cast<float>(WriteAnimationAssetBack(*clip));
    DestroySingleObject(clip);
    return 0;
}
