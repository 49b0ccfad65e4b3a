#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundUserData.h"

class AudioSourceLink;

// One playback of a sound. It exists before its kit channel does: settings
// made while it waits are held in the parameter buffer and applied in one
// pass when the kit channel arrives. The kit's end notification destroys it;
// every SoundChannel to it then reads null. Main thread only.
class SoundChannelInstance
{
public:
    // The settings held for the kit channel, each with its pending flag.
    struct ParameterBuffer
    {
        FMOD_VECTOR position{};
        FMOD_VECTOR velocity{};
        float dopplerLevel = 0.0f;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        FMOD::ChannelGroup* group = nullptr;
        unsigned int delayHi[4] = {};
        unsigned int delayLo[4] = {};
        float pan = 0.0f;
        unsigned int positionPCM = 0;
        int priority = 0;
        FMOD_REVERB_CHANNELPROPERTIES reverb{};
        bool mute = false;
        bool loop = false;

        bool positionPending = false;
        bool velocityPending = false;
        bool dopplerLevelPending = false;
        bool minMaxDistancePending = false;
        bool panLevelPending = false;
        bool spreadPending = false;
        bool groupPending = false;
        bool delayPending[4] = {};
        bool panPending = false;
        bool positionPCMPending = false;
        bool priorityPending = false;
        bool reverbPending = false;
        bool mutePending = false;
        bool loopPending = false;
        bool anyPending = false;

        void Apply(FMOD::Channel* channel);
    };

    enum Flags : uint8_t
    {
        kFlagOneShot = 1,
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Stops the channel; an attached one is destroyed by the kit's end
    // notification from inside the stop.
    void Stop();
    // Retries a PCM position the kit was not ready for.
    void Update();

    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                           void* data2);

    bool IsStopped() const { return m_Stopped; }
    // Whether it still waits for its sound to start it.
    bool IsWaiting() const { return m_PendingNode.IsInList(); }
    const SoundHandle& GetHandle() const { return m_Handle; }
    const ParameterBuffer& GetParameters() const { return m_Parameters; }
    AudioSourceLink* GetOwnerSource() const { return m_Owner; }
    void SetOwnerSource(AudioSourceLink* source) { m_Owner = source; }
    SoundChannel GetWeakHandle() const { return SoundChannel(m_WeakData); }

private:
    ParameterBuffer m_Parameters;

public:
    SoundUserDataGeneric m_UserData;

private:
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Handle;

public:
    AudioListNode<SoundChannelInstance> m_ChannelsNode;
    AudioListNode<SoundChannelInstance> m_PendingNode;
    AudioListNode<SoundChannelInstance> m_ManagerNode;

    // Written by the source, which then calls the matching update.
    float m_Volume = 1.0f;
    float m_OneShotScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;

private:
    bool m_Stopped = false;
    AudioSourceLink* m_Owner = nullptr;

public:
    uint8_t m_Flags = 0;

private:
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
    // The owner drops the channel and is forgotten.
    void DetachFromOwner();
};

// A new channel instance of the sound (label Audio) and a handle to it.
SoundChannel CreateSoundChannel(const SoundHandle& handle, bool paused);
