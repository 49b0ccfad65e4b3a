#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundUserData.h"

class AudioSourceLink;

// One playing (or waiting) channel of a sound: the kit channel once it
// exists, the parameters buffered until then, and its places in the sound
// manager's and the sound's lists. Stopping it releases its handle; the sound
// manager destroys stopped channels.
class SoundChannelInstance
{
public:
    SoundChannelInstance(const SoundHandle& handle, bool paused);
    ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    // Applied at once to a kit channel, else kept until there is one.
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT setPaused(bool paused);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePauseState();
    // Notices a kit channel that has ended.
    void Update();
    void Stop();
    bool IsStopped() const { return m_Stopped; }
    const SoundHandle& GetHandle() const { return m_Handle; }

    AudioSourceLink* GetOwnerSource() const { return m_OwnerSource; }
    void SetOwnerSource(AudioSourceLink* source) { m_OwnerSource = source; }
    SoundChannel GetWeakHandle() const { return SoundChannel(m_WeakData); }

    AudioListNode<SoundChannelInstance> m_ManagerNode;
    AudioListNode<SoundChannelInstance> m_ChannelsNode;
    AudioListNode<SoundChannelInstance> m_PendingNode;
    SoundUserDataGeneric m_UserData;

private:
    SoundHandle m_Handle;
    FMOD::Channel* m_FMODChannel = nullptr;
    AudioSourceLink* m_OwnerSource = nullptr;
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
    bool m_Paused;
    bool m_Stopped = false;
    bool m_HasDelay = false;
    FMOD_DELAYTYPE m_DelayType = FMOD_DELAYTYPE_DSPCLOCK_START;
    unsigned int m_DelayHi = 0;
    unsigned int m_DelayLo = 0;
};
