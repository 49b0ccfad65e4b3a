// Reads an audio clip, an audio listener or an audio source from arbitrary
// bytes. The first byte chooses the object (low bits 7 a clip, 6 a listener)
// and, for a source, the stored layout the
// converting read goes against: versions 1 to 4 as the tools write them, with
// or without fields left out or added. After each read the clip must answer
// its mode and give no sound (audio is not started), and the source, once
// checked, must hold its fields in their ranges.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Tools/Audio/AudioSourceWriter.h"

#include <cmath>
#include <cstdlib>

namespace
{
bool StartAudioObjectsFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime(
        {{AudioClip::kClassID, &AudioClip::RegisterClass},
         {AudioSource::kClassID, &AudioSource::RegisterClass},
         {AudioListener::kClassID, &AudioListener::RegisterClass}});
}

bool AudioFuzzInRange(float value, float low, float high)
{
    return std::isnan(value) || (value >= low && value <= high);
}

void CheckAudioSourceRanges(AudioSource& source)
{
    source.CheckConsistency();
    const bool inRange = AudioFuzzInRange(source.GetVolume(), 0.0f, 1.0f) &&
                         AudioFuzzInRange(source.GetPitch(), -3.0f, 3.0f) && source.GetPriority() >= 0 &&
                         source.GetPriority() <= 256 && AudioFuzzInRange(source.GetDopplerLevel(), 0.0f, 5.0f) &&
                         AudioFuzzInRange(source.GetPan2D(), -1.0f, 1.0f) &&
                         source.GetRolloffCustomCurve().GetKeyCount() > 0 &&
                         source.GetPanLevelCustomCurve().GetKeyCount() > 0 &&
                         source.GetSpreadCustomCurve().GetKeyCount() > 0 &&
                         source.GetReverbZoneMixCustomCurve().GetKeyCount() > 0;
    if (!inRange)
        std::abort();
}

void CheckAudioClipAnswers(AudioClip& clip)
{
    (void)clip.GetMode();
    (void)clip.GetSoundFlags();
    if (clip.CreateChannel(false) || clip.GetLoadState() != SoundHandle::kLoadStateNone)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartAudioObjectsFuzzRuntime();
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    FuzzBlocks blocks(data + 1, size - 1);
    if ((selector & 7) == 7)
    {
        auto* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID, 0, kMemBaseObject,
                                                             kCreateObjectDefault));
        ReadObjectEveryWay(*clip, blocks, size - 1, 0, CheckAudioClipAnswers);
        DestroySingleObject(clip);
        return 0;
    }
    if ((selector & 7) == 6)
    {
        auto* listener = static_cast<AudioListener*>(Object::Produce(AudioListener::kClassID, 0, kMemBaseObject,
                                                                     kCreateObjectDefault));
        ReadObjectEveryWay(*listener, blocks, size - 1, 0, [](AudioListener&) {});
        DestroySingleObject(listener);
        return 0;
    }
    tools::AudioSourceFields shape;
    shape.version = static_cast<int16_t>((selector & 3) + 1);
    shape.withoutDistances = (selector & 8) != 0;
    shape.withExtraField = (selector & 16) != 0;
    TypeTree tree;
    ToTypeTree(tools::WriteAudioSource(shape, (selector & 32) != 0).tree, tree);
    auto* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID, 0, kMemBaseObject,
                                                             kCreateObjectDefault));
    source->ResetToDefaults();
    ReadObjectEveryWay(*source, blocks, size - 1, (selector & 32) != 0 ? kTransferSwapEndianness : 0,
                       CheckAudioSourceRanges, &tree);
    DestroySingleObject(source);
    return 0;
}
