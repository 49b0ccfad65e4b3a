#pragma once

#include "Runtime/Audio/AudioList.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/ModuleSlot.h"

class SoundChannelInstance;

// What an audio source gives the audio manager: its nodes in the manager's
// sources and scheduled lists, with the scheduled time, and the operations
// the manager's passes call.
class AudioSourceLink
{
public:
    AudioSourceLink() : m_SourceNode(this), m_ScheduledNode(this) {}
    virtual ~AudioSourceLink() = default;

    virtual void AudioFixedUpdate() = 0;
    virtual void AudioUpdate() = 0;
    virtual void UpdatePauseState() = 0;
    // The manager's virtualize-effects setting changed.
    virtual void ReevaluateEffectBypass() = 0;
    // The channel a scheduled start delays; null when the source has none.
    virtual SoundChannelInstance* GetScheduledChannel() = 0;
    virtual void SetScheduledStartFlag() = 0;
    virtual void FinishScheduledStart() = 0;
    // Whether the source's output group belongs to the mixer.
    virtual bool IsOutputInMixer(const void* mixer) const = 0;
    virtual void ReapplyOutputRouting() = 0;
    virtual bool HasSpatializerDSP() const = 0;
    // The distance to the active listener put through the rolloff gain.
    virtual float GetDistanceGain() = 0;
    // A channel of the source stops or goes away: the source lets go of it.
    virtual void RemoveChannel(SoundChannelInstance* channel) { (void)channel; }
    // A channel became virtual, ended or received its kit channel.
    virtual void ChannelActivityChanged() {}

    AudioListNode<AudioSourceLink> m_SourceNode;
    AudioListNode<AudioSourceLink> m_ScheduledNode;
    double m_ScheduledTime = 0.0;
};

class AudioListenerLink
{
public:
    AudioListenerLink() : m_ListenerNode(this) {}
    virtual ~AudioListenerLink() = default;

    virtual void AudioFixedUpdate() = 0;
    virtual void AudioUpdate() = 0;
    virtual void ReapplyFilters() = 0;
    // The listener's position at its last update, and its world-to-local
    // matrix (16 floats, column-major).
    virtual Vector3f GetLastPosition() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Matrix4x4f GetWorldToLocalMatrix() const
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        return matrix;
    }

    AudioListNode<AudioListenerLink> m_ListenerNode;
};

class AudioMixerLink
{
public:
    AudioMixerLink() : m_MixerNode(this) {}
    virtual ~AudioMixerLink() = default;

    virtual void AdvanceMixer(double deltaTime) = 0;
    virtual bool UsesUnscaledTime() const = 0;

    AudioListNode<AudioMixerLink> m_MixerNode;
};

// The manager's passes over every live object of a class (sources, listeners,
// clips, script filters, mixers), whose code lives with those classes: each
// fills its slots when it registers. An empty slot is skipped.
struct AudioClassPasses
{
    // Shutdown of the kit objects, in this order.
    ModuleSlot<void (*)()> saveFilterBypassStates;
    ModuleSlot<void (*)()> releaseSourceKitObjects;
    ModuleSlot<void (*)()> releaseListenerFilters;
    ModuleSlot<void (*)()> releaseMixerKitObjects;
    ModuleSlot<void (*)()> unloadClips;
    // Full re-initialisation, after the new start-up.
    ModuleSlot<void (*)()> reloadPersistentClips;
    ModuleSlot<void (*)()> awakeSourcesAfterReset;
    ModuleSlot<void (*)()> restoreFilterBypassStates;
};
AudioClassPasses& GetAudioClassPasses();
