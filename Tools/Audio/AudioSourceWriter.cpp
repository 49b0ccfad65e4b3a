/*
 * Writes audio source and audio listener objects as ordered fields. A source starts with its game
 * object and enabled flag, then splits by version: version 1 takes a short layout and returns
 * early, other versions take the long one that ends in four curves. The order of the writer calls
 * is the stored order, so moving a call changes the format.
 */
#include "Tools/Audio/AudioSourceWriter.h"

namespace tools
{
namespace
{
// Wraps the keys in a curve whose infinity modes and rotation order are fixed. An empty key list
// still writes the curve with those three numbers.
void WriteSourceCurve(FieldWriter& w, const char* name, const std::vector<AudioCurveKey>& keys)
{
    w.Begin("AnimationCurve", name, 0, 2);
    w.Vector("m_Curve", keys,
             [](FieldWriter& f, const AudioCurveKey& k)
             {
                 f.Begin("Keyframe", "data")
                     .Float("time", k.time)
                     .Float("value", k.value)
                     .Float("inSlope", k.inSlope)
                     .Float("outSlope", k.outSlope)
                     .End();
             });
    w.Int("m_PreInfinity", 2).Int("m_PostInfinity", 2).Int("m_RotationOrder", 4);
    w.End();
}
} // namespace

BuiltObject WriteAudioSource(const AudioSourceFields& fields, bool bigEndian)
{
    // The play-on-awake flag is the one field scripts see.
    constexpr uint32_t kScriptFieldFlag = 0x800;
    // The version goes to the writer as given, but the layout below tests only for 1. Versions 2,
    // 3 and 4 therefore get the same fields, and keys are written unconverted, so the caller
    // supplies them in the units its version expects.
    FieldWriter w(82, "AudioSource", fields.version, bigEndian);
    w.PPtr("m_GameObject", "GameObject", fields.gameObject.first, fields.gameObject.second);
    w.UInt8("m_Enabled", fields.enabled ? 1 : 0).Align();
    // The mixer group, mute, priority, distances, curves and both shape options have no effect
    // here. In turn, the minimum and maximum volume and the rolloff factor are written in this
    // branch alone.
    if (fields.version == 1)
    {
        w.PPtr("m_audioClip", "AudioClip", fields.clip.first, fields.clip.second);
        w.Bool("m_PlayOnAwake", fields.playOnAwake).Align();
        w.Float("m_Volume", fields.volume).Float("m_Pitch", fields.pitch);
        w.Float("m_MinVolume", fields.minVolume).Float("m_MaxVolume", fields.maxVolume);
        w.Float("m_RolloffFactor", fields.rolloffFactor);
        w.Bool("Loop", fields.loop).Align();
        return w.Finish();
    }
    w.PPtr("OutputAudioMixerGroup", "AudioMixerGroup", fields.outputGroup.first, fields.outputGroup.second);
    w.PPtr("m_audioClip", "AudioClip", fields.clip.first, fields.clip.second);
    w.Bool("m_PlayOnAwake", fields.playOnAwake, kScriptFieldFlag).Align();
    w.Float("m_Volume", fields.volume).Float("m_Pitch", fields.pitch);
    w.Bool("Loop", fields.loop).Bool("Mute", fields.mute).Bool("Spatialize", fields.spatialize).Align();
    w.Int("Priority", fields.priority).Float("DopplerLevel", fields.dopplerLevel);
    if (!fields.withoutDistances)
        w.Float("MinDistance", fields.minDistance).Float("MaxDistance", fields.maxDistance);
    w.Float("Pan2D", fields.pan2D).Int("rolloffMode", fields.rolloffMode);
    w.Bool("BypassEffects", fields.bypassEffects)
        .Bool("BypassListenerEffects", fields.bypassListenerEffects)
        .Bool("BypassReverbZones", fields.bypassReverbZones)
        .Align();
    // Placed between the bypass flags and the curves, so a reader has to skip it by its type
    // description to find the curves.
    if (fields.withExtraField)
        w.Int("m_Extra", 77);
    WriteSourceCurve(w, "rolloffCustomCurve", fields.rolloffCurve);
    WriteSourceCurve(w, "panLevelCustomCurve", fields.panLevelCurve);
    WriteSourceCurve(w, "spreadCustomCurve", fields.spreadCurve);
    WriteSourceCurve(w, "reverbZoneMixCustomCurve", fields.reverbZoneMixCurve);
    return w.Finish();
}
BuiltObject WriteAudioListener(std::pair<int32_t, int64_t> gameObject, bool enabled, bool bigEndian)
{
    FieldWriter w(81, "AudioListener", 1, bigEndian);
    w.PPtr("m_GameObject", "GameObject", gameObject.first, gameObject.second);
    w.UInt8("m_Enabled", enabled ? 1 : 0).Align();
    return w.Finish();
}
} // namespace tools
