/*
 * Implements the record behind a sound that plays or waits to play: it keeps the wanted settings
 * and passes them to a kit channel once there is one. Setters store the value, then either apply
 * it or flag it as pending; SetFMODChannel links the kit channel to the record and sends what was
 * flagged. When the kit channel ends, by itself or through Stop, the kit's callback deletes the
 * record, so callers hold it through a weak SoundChannel. No lock guards the buffer or the lists,
 * hence the main-thread checks.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioLinks.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>

namespace
{
// The kit's reports name the call as this file's code spells it.
#define CHANNEL_REPORT(result, text) ReportAudioError((result), kSoundChannelFile, __LINE__, text)

// Setters share one shape: store, then apply now or flag for later.
template <class Apply> FMOD_RESULT ChannelSetterCommon(FMOD::Channel* channel, bool& pending, bool& anyPending,
                                                       const char* text, Apply&& apply)
{
    // Without a kit channel the value is only put off, so the answer is FMOD_OK. Both flags are
    // needed: Apply returns at once when anyPending is false, whatever the single flags say.
    if (channel == nullptr)
    {
        pending = true;
        anyPending = true;
        return FMOD_OK;
    }
    // A direct call replaces any value still waiting, so the flag is dropped first, even if the
    // kit then refuses the call.
    pending = false;
    return CHANNEL_REPORT(apply(channel), text);
}
} // namespace

// Copies the handle, so the record holds its own reference and keeps the sound in use after the
// caller lets go. The kit channel comes later, through SetFMODChannel.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Handle(handle), m_ChannelsNode(this), m_PendingNode(this), m_ManagerNode(this), m_Paused(paused),
      m_WeakData(WeakPtr<SoundChannelInstance>::CreateSharedData(this))
{
    CheckAudioMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // Stores this pointer along with the tag of its type; the kit callback checks both before it
    // uses the pointer.
    m_UserData.Set(this);
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().push_back(m_ManagerNode);
}

// The owner is told first, while the record is still whole. The record then leaves its lists, so
// that no list keeps a node inside freed memory.
SoundChannelInstance::~SoundChannelInstance()
{
    CheckAudioMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    DetachFromOwner();
    // A kit channel that outlives this record must not lead back to it.
    if (m_FMODChannel != nullptr)
        m_FMODChannel->setUserData(nullptr);
    m_ChannelsNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // From here on the weak handles held elsewhere test false.
    WeakPtr<SoundChannelInstance>::ReleaseSharedData(m_WeakData);
    // This may drop the last reference and dispose the sound, so it comes after the record has
    // left every list.
    m_Handle.Release();
}

// The member is cleared before the owner is called, so a call that comes back here from
// RemoveChannel finds no owner and ends at once.
void SoundChannelInstance::DetachFromOwner()
{
    AudioSourceLink* owner = m_Owner;
    m_Owner = nullptr;
    if (owner != nullptr)
        owner->RemoveChannel(this);
}

// Links a kit channel to this record. The user data goes in before the callback because the
// callback finds the record through it. Null only clears the pointer and leaves the buffered
// settings as they are.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    CheckAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    CHANNEL_REPORT(fmodchannel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    CHANNEL_REPORT(fmodchannel->setCallback(FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    // Has to be read before the buffered settings are applied, because UpdatePitch multiplies it.
    // With a rate of 44100 and a pitch of 2 the channel is set to 88200; read afterwards, 88200
    // would wrongly become the base.
    CHANNEL_REPORT(fmodchannel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

// Volume, pitch and pause have no pending flags; they are worked out from plain fields and sent
// each time. Pause comes last, so a kit channel handed over paused starts to sound only when the
// other settings are in place.
void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Parameters.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Owner != nullptr)
        m_Owner->ChannelActivityChanged();
}

// Sends just the settings flagged since the last time and clears their flags. The stored values
// stay, which is what lets getDelay answer after they have been applied.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    CheckAudioMainThread("void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
    if (!anyPending)
        return;
    anyPending = false;
    if (mutePending)
    {
        CHANNEL_REPORT(channel->setMute(mute), "channel->setMute(mute)");
        mutePending = false;
    }
    if (loopPending)
    {
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
        loopPending = false;
    }
    if (positionPCMPending)
    {
        CHANNEL_REPORT(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM),
                       "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
        positionPCMPending = false;
    }
    if (groupPending)
    {
        CHANNEL_REPORT(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
        groupPending = false;
    }
    if (priorityPending)
    {
        CHANNEL_REPORT(channel->setPriority(priority), "channel->setPriority(priority)");
        priorityPending = false;
    }
    if (reverbPending)
    {
        CHANNEL_REPORT(channel->setReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
        reverbPending = false;
    }
    // Indexed by delay type, so the unused slot 0 is null. Each text names its constant because
    // the log should show which of the delays failed.
    static const char* const kDelayTexts[4] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    // Each delay type has its own flag, so a start and an end set before the kit channel existed
    // are both sent.
    for (int type = FMOD_DELAYTYPE_DSPCLOCK_START; type <= FMOD_DELAYTYPE_DSPCLOCK_PAUSE; ++type)
    {
        if (!delayPending[type])
            continue;
        CHANNEL_REPORT(channel->setDelay(static_cast<FMOD_DELAYTYPE>(type), delayHi[type], delayLo[type]),
                       kDelayTexts[type]);
        delayPending[type] = false;
    }
    if (panPending)
    {
        CHANNEL_REPORT(channel->setPan(pan), "channel->setPan(pan)");
        panPending = false;
    }
    // A velocity without a position waits for one.
    if (positionPending)
    {
        // The kit takes both vectors in one call, so the stored velocity goes along with the
        // position and both flags are cleared.
        CHANNEL_REPORT(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
        positionPending = false;
        velocityPending = false;
    }
    if (dopplerLevelPending)
    {
        CHANNEL_REPORT(channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
        dopplerLevelPending = false;
    }
    if (minMaxDistancePending)
    {
        CHANNEL_REPORT(channel->set3DMinMaxDistance(minDistance, maxDistance),
                       "channel->set3DMinMaxDistance(minDist, maxDist)");
        minMaxDistancePending = false;
    }
    if (panLevelPending)
    {
        CHANNEL_REPORT(channel->set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
        panLevelPending = false;
    }
    if (spreadPending)
    {
        CHANNEL_REPORT(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
        spreadPending = false;
    }
}

// Either pointer may be null, which leaves that stored vector as it was. While there is no kit
// channel, only the vectors given are flagged.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    ParameterBuffer& p = m_Parameters;
    if (pos != nullptr)
        p.position = *pos;
    if (vel != nullptr)
        p.velocity = *vel;
    if (m_FMODChannel == nullptr)
    {
        if (pos != nullptr)
            p.positionPending = true;
        if (vel != nullptr)
            p.velocityPending = true;
        if (pos != nullptr || vel != nullptr)
            p.anyPending = true;
        return FMOD_OK;
    }
    // The call below hands the pointers on at once, so nothing flagged earlier is left waiting.
    p.positionPending = p.velocityPending = false;
    return CHANNEL_REPORT(m_FMODChannel->set3DAttributes(pos, vel), "m_FMODChannel->set3DAttributes(pos, vel)");
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Parameters.dopplerLevel = dopplerlevel;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.dopplerLevelPending, m_Parameters.anyPending,
                               "m_FMODChannel->set3DDopplerLevel(dopplerlevel)",
                               [&](FMOD::Channel* c) { return c->set3DDopplerLevel(dopplerlevel); });
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Parameters.minDistance = minDist;
    m_Parameters.maxDistance = maxDist;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.minMaxDistancePending, m_Parameters.anyPending,
                               "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)",
                               [&](FMOD::Channel* c)
                               {
                                   // The minimum is raised to at least 0 and the maximum to at
                                   // least the minimum: (-1, 0.5) becomes (0, 0.5) and (5, 2)
                                   // becomes (5, 5). A minimum that is not a number fails the
                                   // comparison and also gives 0.
                                   const float lower = minDist > 0.0f ? minDist : 0.0f;
                                   return c->set3DMinMaxDistance(lower, std::max(lower, maxDist));
                               });
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Parameters.panLevel = panlevel;
    // The limit applies to the value sent here and not to the stored one: a level of -2 is kept as
    // -2 and sent as 0.
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.panLevelPending, m_Parameters.anyPending,
                               "m_FMODChannel->set3DPanLevel(panlevel)",
                               [&](FMOD::Channel* c) { return c->set3DPanLevel(std::clamp(panlevel, 0.0f, 1.0f)); });
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Parameters.spread = spread;
    // As with the pan level, 400 is stored unchanged while the kit gets 360.
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.spreadPending, m_Parameters.anyPending,
                               "m_FMODChannel->set3DSpread(spread)",
                               [&](FMOD::Channel* c) { return c->set3DSpread(std::clamp(spread, 0.0f, 360.0f)); });
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Parameters.group = group;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.groupPending, m_Parameters.anyPending,
                               "m_FMODChannel->setChannelGroup(group)",
                               [&](FMOD::Channel* c) { return c->setChannelGroup(group); });
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    const int index = static_cast<int>(delaytype);
    // The type is used as an array index, so it is checked before anything is stored; a refused
    // type changes nothing.
    if (index < FMOD_DELAYTYPE_DSPCLOCK_START || index > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    m_Parameters.delayHi[index] = delayhi;
    m_Parameters.delayLo[index] = delaylo;
    // The flag belongs to this delay type alone, so setting one delay leaves another that is still
    // waiting untouched.
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.delayPending[index], m_Parameters.anyPending,
                               "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)",
                               [&](FMOD::Channel* c) { return c->setDelay(delaytype, delayhi, delaylo); });
}

// Answers from the buffer and never asks the kit, so the result is the pair last set even if the
// kit has changed its own since. Either output pointer may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    const int index = static_cast<int>(delaytype);
    if (index < FMOD_DELAYTYPE_DSPCLOCK_START || index > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi != nullptr)
        *delayhi = m_Parameters.delayHi[index];
    if (delaylo != nullptr)
        *delaylo = m_Parameters.delayLo[index];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Parameters.mute = mute;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.mutePending, m_Parameters.anyPending,
                               "m_FMODChannel->setMute(mute)", [&](FMOD::Channel* c) { return c->setMute(mute); });
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Parameters.pan = pan;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.panPending, m_Parameters.anyPending,
                               "m_FMODChannel->setPan(pan)", [&](FMOD::Channel* c) { return c->setPan(pan); });
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Parameters.priority = priority;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.priorityPending, m_Parameters.anyPending,
                               "m_FMODChannel->setPriority(priority)",
                               [&](FMOD::Channel* c) { return c->setPriority(priority); });
}

// Null leaves the stored properties alone. Without a kit channel it then does nothing at all; with
// one, the pointer is passed on as given.
FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties != nullptr)
        m_Parameters.reverb = *reverbproperties;
    if (m_FMODChannel == nullptr)
    {
        if (reverbproperties != nullptr)
            m_Parameters.reverbPending = m_Parameters.anyPending = true;
        return FMOD_OK;
    }
    m_Parameters.reverbPending = false;
    return CHANNEL_REPORT(m_FMODChannel->setReverbProperties(reverbproperties),
                          "m_FMODChannel->setReverbProperties(reverbproperties)");
}

// The stored properties are copied out first, so a caller gets an answer before a kit channel
// exists. With a kit channel, the kit is then asked to fill in the same structure.
FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties != nullptr)
        *reverbproperties = m_Parameters.reverb;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    return CHANNEL_REPORT(m_FMODChannel->getReverbProperties(reverbproperties),
                          "m_FMODChannel->getReverbProperties(reverbproperties)");
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Parameters.positionPCM = position;
    if (m_FMODChannel == nullptr)
    {
        m_Parameters.positionPCMPending = m_Parameters.anyPending = true;
        return FMOD_OK;
    }
    // A new seek takes the place of an older one that is still waiting, so the flag is cleared
    // first and raised again only if the kit is not ready.
    m_Parameters.positionPCMPending = false;
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    // Not ready is an expected answer: the position stays flagged for Update to retry and nothing
    // is logged. Other errors are logged and not retried, and the caller gets FMOD_OK in either
    // case.
    if (result == FMOD_ERR_NOTREADY)
        m_Parameters.positionPCMPending = m_Parameters.anyPending = true;
    else if (result != FMOD_OK)
        CHANNEL_REPORT(result, "result");
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Parameters.loop = loop;
    return ChannelSetterCommon(m_FMODChannel, m_Parameters.loopPending, m_Parameters.anyPending,
                               "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)",
                               [&](FMOD::Channel* c) { return c->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF); });
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // A record still waiting for its kit channel counts as not playing.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD_OK;
    }
    return CHANNEL_REPORT(m_FMODChannel->isPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    // Without a kit channel nothing can be heard, so the record counts as virtual.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD_OK;
    }
    return CHANNEL_REPORT(m_FMODChannel->isVirtual(isVirtual), "m_FMODChannel->isVirtual(isVirtual)");
}

void SoundChannelInstance::UpdateVolume()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // Only one-shots take the extra scale: a volume of 0.5 with a scale of 0.4 gives 0.2, while
    // any other channel keeps 0.5. The product is not stored, so repeated calls do not add up.
    const float mixVolume = (m_Flags & kFlagOneShot) != 0 ? m_Volume * m_OneShotScale : m_Volume;
    CHANNEL_REPORT(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

// Has to be called after m_Pitch changes, as the field alone has no effect on the kit. A pitch of
// 2 on a base of 48000 sets 96000. Before a kit channel exists it does nothing, and
// ApplyBufferedParameters catches up later.
void SoundChannelInstance::UpdatePitch()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    CHANNEL_REPORT(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency),
                   "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CHANNEL_REPORT(m_FMODChannel->setPaused(paused), "m_FMODChannel->setPaused(paused)");
}

// A waiting record has no kit channel whose end could delete it, so it is taken from its owner and
// marked as stopped. That part stands first because a kit stop can destroy the record, after which
// no member may be touched; callers must not use a raw pointer afterwards either.
void SoundChannelInstance::Stop()
{
    CheckAudioMainThread("void SoundChannelInstance::Stop()");
    if (m_PendingNode.IsInList())
    {
        DetachFromOwner();
        m_Stopped = true;
    }
    // The end notification from inside the stop destroys this record.
    if (m_FMODChannel != nullptr)
        CHANNEL_REPORT(m_FMODChannel->stop(), "m_FMODChannel->stop()");
}

// Retries a seek that the kit was not ready for. A failure is not logged and leaves the flag up,
// so the next update tries the same position again.
void SoundChannelInstance::Update()
{
    CheckAudioMainThread("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr || !m_Parameters.positionPCMPending)
        return;
    if (m_FMODChannel->setPosition(m_Parameters.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Parameters.positionPCMPending = false;
}

// The kit calls this as a plain function, so it is static and gets back to its record through the
// channel's user data.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*,
                                                      void*)
{
    CheckAudioMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                         "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    FMOD::Channel* fmodchannel = reinterpret_cast<FMOD::Channel*>(channel);
    void* userData = nullptr;
    CHANNEL_REPORT(fmodchannel->getUserData((void**)&userData), "fmodchannel->getUserData ((void**)&userData)");
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    // The user data is null once the record has been destroyed or its end already handled. The tag
    // has to match before the cast below, because sounds use the same kind of user data with a
    // different owner type.
    if (record == nullptr || record->m_Tag != SoundUserDataGeneric::GetUserDataTag<SoundChannelInstance>() ||
        record->m_Owner == nullptr)
        return FMOD_OK;
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(record->m_Owner);
    // The voice has only become virtual or real again. The owner is told, and the record lives on.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_Owner != nullptr)
            instance->m_Owner->ChannelActivityChanged();
        return FMOD_OK;
    }
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // The owner hears of the end while the record still exists; the delete further down then
    // removes the channel from it.
    if (instance->m_Owner != nullptr)
        instance->m_Owner->ChannelActivityChanged();
    // Cuts both links before the delete: a later callback finds no record, and the destructor does
    // not touch a kit channel that has ended.
    CHANNEL_REPORT(fmodchannel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    instance->m_FMODChannel = nullptr;
    // A stream has one decoder: the next playback of the clip needs a new one.
    SoundHandle::Instance* sound = instance->m_Handle.GetInstance();
    // Applies to streamed sounds that belong to a clip. A sound loaded as a sample can be played
    // again, so its clip keeps the handle.
    if (sound != nullptr && (sound->m_Mode & FMOD_CREATESTREAM) != 0 && sound->m_Clip != nullptr)
    {
        SoundHandle& clipSound = sound->m_Clip->GetSoundHandle();
        // The clip may hold a newer instance by now, and that one must stay. The ended sound
        // itself survives this release because the record still has its own handle to it.
        if (clipSound.GetInstance() == sound)
            clipSound.Release();
    }
    // The destructor detaches the owner, leaves the lists and drops the reference to the sound, so
    // the instance must not be used after this line.
    KavelDelete(instance, kMemAudio);
    return FMOD_OK;
}

// The caller gets a weak handle and no ownership. Once the record has a kit channel, the end
// callback frees it and the handle tests false.
SoundChannel CreateSoundChannel(const SoundHandle& handle, bool paused)
{
    CheckAudioMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    SoundChannelInstance* instance = KavelNew<SoundChannelInstance>(kMemAudio, handle, paused);
    return instance->GetWeakHandle();
}
