#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/sound/SoundManager.h"

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_ManagerNode(this), m_ChannelsNode(this), m_PendingNode(this), m_Handle(handle),
      m_WeakData(WeakPtr<SoundChannelInstance>::CreateSharedData(this)), m_Paused(paused)
{
    m_UserData.Set(this);
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    if (!m_Stopped)
        Stop();
    WeakPtr<SoundChannelInstance>::ReleaseSharedData(m_WeakData);
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    FMOD_REPORT(kSoundChannelFile, m_FMODChannel->setUserData(&m_UserData));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    m_HasDelay = true;
    m_DelayType = type;
    m_DelayHi = hi;
    m_DelayLo = lo;
    return m_FMODChannel != nullptr ? FMOD_REPORT(kSoundChannelFile, m_FMODChannel->setDelay(type, hi, lo)) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setPaused(bool paused)
{
    m_Paused = paused;
    return m_FMODChannel != nullptr ? FMOD_REPORT(kSoundChannelFile, m_FMODChannel->setPaused(m_Paused)) : FMOD_OK;
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel != nullptr && m_HasDelay)
        FMOD_REPORT(kSoundChannelFile, m_FMODChannel->setDelay(m_DelayType, m_DelayHi, m_DelayLo));
}

void SoundChannelInstance::UpdateVolume() {}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel != nullptr)
        FMOD_REPORT(kSoundChannelFile, m_FMODChannel->setPaused(m_Paused));
}

void SoundChannelInstance::Update()
{
    if (m_Stopped || m_FMODChannel == nullptr)
        return;
    bool playing = false;
    if (m_FMODChannel->isPlaying(&playing) != FMOD_OK || !playing)
    {
        m_FMODChannel = nullptr;
        Stop();
    }
}

void SoundChannelInstance::Stop()
{
    if (m_FMODChannel != nullptr)
    {
        // A channel the kit has already ended answers with a stale handle.
        m_FMODChannel->setUserData(nullptr);
        m_FMODChannel->stop();
        m_FMODChannel = nullptr;
    }
    m_Stopped = true;
    m_ChannelsNode.RemoveFromList();
    m_Handle.Release();
}
