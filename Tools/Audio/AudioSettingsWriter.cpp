/*
 * Writes the audio manager object in its stored field order, with the shape options moving,
 * retyping or dropping single fields while the others keep their order.
 */
#include "Tools/Audio/AudioSettingsWriter.h"

namespace tools
{
BuiltObject WriteAudioManagerSettings(const AudioSettingsFields& fields, bool bigEndian)
{
    // The global volume is the one field scripts see.
    constexpr uint32_t kScriptFieldFlag = 0x800;
    FieldWriter w(11, "AudioManager", 1, bigEndian);
    // This test and its opposite further down write the sample rate exactly once, either before
    // the volume or after the speaker mode.
    if (fields.sampleRateFirst)
        w.Int("m_SampleRate", fields.sampleRate);
    w.Float("m_Volume", fields.volume, kScriptFieldFlag);
    w.Float("Rolloff Scale", fields.rolloffScale);
    w.Float("Doppler Factor", fields.dopplerFactor);
    // Only the stored type differs: mode 2 becomes 2.0f under the same field name.
    if (fields.speakerModeAsFloat)
        w.Float("Default Speaker Mode", static_cast<float>(fields.defaultSpeakerMode));
    else
        w.Int("Default Speaker Mode", fields.defaultSpeakerMode);
    if (!fields.sampleRateFirst)
        w.Int("m_SampleRate", fields.sampleRate);
    w.Int("m_DSPBufferSize", fields.dspBufferSize);
    if (!fields.withoutVoiceCounts)
    {
        w.Int("m_VirtualVoiceCount", fields.virtualVoiceCount);
        w.Int("m_RealVoiceCount", fields.realVoiceCount);
    }
    w.String("m_SpatializerPlugin", fields.spatializerPlugin);
    w.Align();
    // The two flags sit next to each other and share the one alignment after them.
    w.Bool("m_DisableAudio", fields.disableAudio);
    w.Bool("m_VirtualizeEffects", fields.virtualizeEffects);
    w.Align();
    return w.Finish();
}
} // namespace tools
