/*
 * Exposes audio sources to scripts as internal calls and keeps a lazily built cache of the
 * scripting methods and class that audio code needs. The calls turn the script object into its
 * native source, raise a null exception when there is none, and forward to it. The cache sits
 * behind one global pointer: its getter builds it on first use and registers callbacks that
 * rebuild or clear it later.
 */
#include "Runtime/Audio/AudioBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>
#include <new>

namespace
{
constexpr const char* kAudioEngineAssembly = "KavelEngine.dll";

AudioScriptingClasses* g_AudioScriptingClasses = nullptr;
// Stays set when the cache is cleared, so building it again does not register the callbacks twice.
bool g_AudioScriptingCallbacksRegistered = false;

AudioSource* AudioSourceOrNull(ScriptingObjectPtr self)
{
    Object* object = ScriptingObjectGetCachedPtr(self);
    // The class check is what makes the static_cast valid; an object of another class yields null,
    // just like a missing one.
    return object != nullptr && object->IsDerivedFrom(AudioSource::kClassID) ? static_cast<AudioSource*>(object)
                                                                             : nullptr;
}

AudioSource& AudioSourceOrRaise(ScriptingObjectPtr self)
{
    AudioSource* source = AudioSourceOrNull(self);
    if (source == nullptr)
        RaiseNullExceptionForObject(self);
    // Relies on the raise not returning, since source is null in that case.
    return *source;
}

AudioClip* AudioClipOrNull(ScriptingObjectPtr clip)
{
    Object* object = ScriptingObjectGetCachedPtr(clip);
    return object != nullptr && object->IsDerivedFrom(AudioClip::kClassID) ? static_cast<AudioClip*>(object) : nullptr;
}

// Warnings carry the source's id, 0 for a dead one.
void AudioBindingWarning(const char* message, ScriptingObjectPtr self)
{
    // Uses the lookup that returns null, so warning about a dead source does not itself raise.
    AudioSource* source = AudioSourceOrNull(self);
    LogMessage(message, 0, "", __LINE__, kLogModeWarningWithLocation, source != nullptr ? source->GetInstanceID() : 0);
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return AudioSourceOrRaise(self).GetVolume();
}

void AudioSource_set_volume(ScriptingObjectPtr self, float volume)
{
    AudioSourceOrRaise(self).SetVolume(volume);
}

void AudioSource_set_pitch(ScriptingObjectPtr self, float pitch)
{
    // Infinite and NaN pitches are dropped before the source is resolved, so on a dead source they
    // log a warning instead of raising.
    if (std::isinf(pitch))
    {
        AudioBindingWarning("Attempt to set pitch to infinite value from script ignored!", self);
        return;
    }
    if (std::isnan(pitch))
    {
        AudioBindingWarning("Attempt to set pitch to NaN value from script ignored!", self);
        return;
    }
    AudioSourceOrRaise(self).SetPitch(pitch);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = AudioSourceOrRaise(self).GetAudioClip();
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // A null clip and an object that is not an AudioClip both reach the source as null.
    AudioSourceOrRaise(self).SetAudioClip(AudioClipOrNull(clip));
}

void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // A nonzero delay only draws a warning here; it is still passed on below.
    if (delay != 0)
        AudioBindingWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            self);
    // The delay is divided by 44100 and negated, so 22050 becomes -0.5. The cast comes first to
    // avoid an integer division.
    AudioSourceOrRaise(self).Play(-(static_cast<double>(delay) / 44100.0));
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return AudioSourceOrRaise(self).IsPlaying();
}

void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = AudioClipOrNull(clip);
    // A missing clip ends the call before self is resolved, so even a dead source raises nothing
    // in that case.
    if (native == nullptr)
        return;
    AudioSourceOrRaise(self).PlayOneShot(*native, volumeScale);
}
} // namespace

void RegisterAudioSourceBindings()
{
    RegisterInternalCall("KavelEngine.AudioSource::get_volume", &AudioSource_get_volume);
    RegisterInternalCall("KavelEngine.AudioSource::set_volume", &AudioSource_set_volume);
    RegisterInternalCall("KavelEngine.AudioSource::set_pitch", &AudioSource_set_pitch);
    RegisterInternalCall("KavelEngine.AudioSource::get_clip", &AudioSource_get_clip);
    RegisterInternalCall("KavelEngine.AudioSource::set_clip", &AudioSource_set_clip);
    RegisterInternalCall("KavelEngine.AudioSource::Play", &AudioSource_Play);
    RegisterInternalCall("KavelEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
    RegisterInternalCall("KavelEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot);
}

void AddAudioScriptBindings()
{
    AddBindingFamily("AudioSource", &RegisterAudioSourceBindings);
}

// Allocates the cache if there is none and otherwise refills it in place, so references already
// handed out survive a rebuild that had no clear before it.
void RebuildAudioScriptingClasses()
{
    if (g_AudioScriptingClasses == nullptr)
        g_AudioScriptingClasses = new (MallocWithLabel(sizeof(AudioScriptingClasses), alignof(AudioScriptingClasses),
                                                       kMemScriptManager, 0, nullptr, 0)) AudioScriptingClasses();
    AudioScriptingClasses& classes = *g_AudioScriptingClasses;
    classes.invokePCMReaderCallback = FindScriptingMethodOrReport(kAudioEngineAssembly, "KavelEngine", "AudioClip",
                                                                  "InvokePCMReaderCallback_Internal");
    classes.invokePCMSetPositionCallback = FindScriptingMethodOrReport(
        kAudioEngineAssembly, "KavelEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    // Copied from the class table instead of being looked up by name, so the table must hold this
    // method before the rebuild runs.
    classes.invokeOnAudioConfigurationChanged =
        GetScriptingClassTable().method_AudioSettings_InvokeOnAudioConfigurationChanged;
    classes.webCamDevice = FindScriptingClass(kAudioEngineAssembly, "KavelEngine", "WebCamDevice");
}

void ClearAudioScriptingClasses()
{
    if (g_AudioScriptingClasses == nullptr)
        return;
    // The object was built with placement new in labelled memory, so it is destroyed by hand and
    // then freed under the same label.
    g_AudioScriptingClasses->~AudioScriptingClasses();
    FreeWithLabel(g_AudioScriptingClasses, kMemScriptManager);
    // Makes the next get or rebuild allocate afresh; references taken before the clear are no
    // longer valid.
    g_AudioScriptingClasses = nullptr;
}

// Tells whether the cache exists without building it, unlike the getter.
bool HasAudioScriptingClasses()
{
    return g_AudioScriptingClasses != nullptr;
}

// Builds the cache on demand, also after a clear, so callers should fetch it again instead of
// keeping the reference.
AudioScriptingClasses& GetAudioScriptingClasses()
{
    if (g_AudioScriptingClasses == nullptr)
    {
        RebuildAudioScriptingClasses();
        if (!g_AudioScriptingCallbacksRegistered)
        {
            RegisterScriptingClassCacheCallbacks(&RebuildAudioScriptingClasses, &ClearAudioScriptingClasses);
            g_AudioScriptingCallbacksRegistered = true;
        }
    }
    return *g_AudioScriptingClasses;
}
