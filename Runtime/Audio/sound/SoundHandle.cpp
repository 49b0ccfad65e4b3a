/*
 * Gives out counted handles to sounds and carries each sound from loading, through playback, to
 * disposal. A handle and its instance share one block of weak data: handles add references to it,
 * and when the last one goes the instance asks the sound manager to dispose of it. UpdateLoadState
 * has to be called repeatedly to move an instance from bank to sub-sound to loaded, and
 * CreateChannel either starts a channel at once or parks it on the pending list until then. Nearly
 * everything that changes shared state checks for the main thread first, since the counts and
 * lists carry no locks here.
 */
#include "Runtime/Audio/sound/SoundHandle.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstring>

template <> const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    // Used as data, not as a message: this text must differ from the one for SoundChannelInstance,
    // or the two types would hash to the same tag.
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

template <> const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

// The tag depends on the text alone, without its terminator, so equal strings give equal tags and
// editing a type's string changes its tag.
uint32_t SoundUserDataGeneric::TagOf(const char* typeString)
{
    return CRC32Finish(CRC32Update(CRC32Begin(), typeString, std::strlen(typeString)));
}

int32_t SoundClipInstanceID(const SampleClip* clip)
{
    // A clip is an object whose only base chain starts at Object.
    return clip != nullptr ? reinterpret_cast<const Object*>(clip)->GetInstanceID() : 0;
}

// ---------------------------------------------------------------- handle

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance != nullptr ? instance->m_WeakData : nullptr)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

// An empty handle touches nothing, so it may die on any thread (a batch
// deletion runs destructors on its own thread after the main thread's
// clean-up released the sound).
SoundHandle::~SoundHandle()
{
    if (m_Data == nullptr)
        return;
    CheckAudioMainThread("SoundHandle::~SoundHandle()");
    // The target is read before the reference is given up, because that release may free the
    // shared data.
    Instance* instance = m_Data->m_Target;
    m_Data->ReleaseWithLabel(kMemAudio);
    m_Data = nullptr;
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

void SoundHandle::Assign(const SoundHandle& other)
{
    CheckAudioMainThread("void SoundHandle::operator=(const SoundHandle &)");
    // Covers self-assignment as well as two handles to the same sound, where the count would end
    // up unchanged.
    if (m_Data == other.m_Data)
        return;
    SharedData* old = m_Data;
    m_Data = other.m_Data;
    // The new reference is taken and m_Data switched before the old one is dropped, so a disposal
    // set off below already finds this handle pointing at its new sound.
    if (m_Data != nullptr)
        m_Data->AddRef();
    if (old == nullptr)
        return;
    Instance* instance = old->m_Target;
    old->ReleaseWithLabel(kMemAudio);
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandleAPI* SoundHandle::operator->() const
{
    CheckAudioMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    // Null for an empty or disposed handle, so callers must test IsNull before using the arrow.
    return GetInstance();
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLoadState() : kLoadStateNone;
}

void SoundHandle::Release()
{
    CheckAudioMainThread("void SoundHandle::Release()");
    *this = SoundHandle();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // Passes this handle by reference: the instance may repoint it to a sibling that plays the
    // channel instead.
    return instance->CreateChannel(*this, paused);
}

// ---------------------------------------------------------------- API

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    CheckAudioMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
    // The downcast in these getters holds because a SoundHandleAPI exists as the base part of an
    // Instance; its protected constructor stops it from being created alone.
    return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

FMOD::Sound* SoundHandleAPI::GetSound() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Sound;
}

FMOD::Sound* SoundHandleAPI::GetBank() const
{
    // Null after ExtractSubSound found no sub-sound, since the bank has then moved to m_Sound.
    return static_cast<const SoundHandle::Instance*>(this)->m_FSB;
}

int SoundHandleAPI::GetSubSoundIndex() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_SubSoundIndex;
}

FMOD_MODE SoundHandleAPI::GetMode() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Mode;
}

SampleClip* SoundHandleAPI::GetClip() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Clip;
}

uint32_t SoundHandleAPI::GetFlags() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Flags;
}

const StreamedResource& SoundHandleAPI::GetResource() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Resource;
}

bool SoundHandleAPI::IsDisposed() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Disposed;
}

// ---------------------------------------------------------------- instance

SoundHandle::Instance::Instance(FMOD_MODE mode, SampleClip* clip, LoadState loadState)
    : m_Node(this), m_LoadState(loadState), m_Mode(mode), m_Clip(clip), m_SiblingPrev(this), m_SiblingNext(this),
      m_WeakData(WeakPtr<Instance>::CreateSharedData(this))
{
    m_UserData.Set(this);
}

SoundHandle::Instance::~Instance()
{
    // An instance the manager never took over may go on the loading thread
    // that made it.
    if (m_Node.IsInList() || m_Disposed)
        CheckAudioMainThread("SoundHandle::Instance::~Instance()");
    // An attached channel is destroyed by its kit channel's end inside the
    // stop; a waiting one only marks itself stopped and is destroyed here.
    while (AudioListNode<SoundChannelInstance>* node = m_Channels.front())
    {
        SoundChannelInstance* channel = node->GetData();
        if (!channel->IsStopped())
            channel->Stop();
        // Stop may already have destroyed the channel, so only the node's address is compared and
        // the channel is not read again. If the node is still in front, nobody removed it and it
        // is deleted here, which also lets the loop advance.
        if (m_Channels.front() == node)
            KavelDelete(channel, kMemAudio);
    }
    m_PendingChannels.clear();
    WeakPtr<Instance>::ReleaseSharedData(m_WeakData);
    LeaveSiblingRing();
    // Releasing a bank frees its sub-sounds too, so m_Sound is released directly only when there
    // is no bank above it.
    if (m_FSB != nullptr)
        FMOD_REPORT(kSoundManagerFile, m_FSB->release());
    else if (m_Sound != nullptr)
        FMOD_REPORT(kSoundManagerFile, m_Sound->release());
    m_FSB = m_Sound = nullptr;
    m_Node.RemoveFromList();
    m_Resource = StreamedResource();
}

void SoundHandle::Instance::LeaveSiblingRing()
{
    // With A, B and C in a ring, B leaving links A to C and leaves B pointing at itself. On a lone
    // instance this changes nothing, so both Dispose and the destructor can call it.
    m_SiblingPrev->m_SiblingNext = m_SiblingNext;
    m_SiblingNext->m_SiblingPrev = m_SiblingPrev;
    m_SiblingPrev = m_SiblingNext = this;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    CheckAudioMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // A count of 1 is the instance's own reference, meaning no handle is left. With two handles
    // the count is 3, and dropping both brings it to 1.
    if (m_WeakData == nullptr || m_WeakData->GetRefCount() != 1)
        return;
    // A sound still loading is kept even without handles; nothing here retries, so the check has
    // to be made again after loading ends.
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    CheckAudioMainThread("void SoundHandle::Instance::Dispose()");
    // Keeps the count above 1 while channels stop and drop their handles, so none of them can
    // start a second disposal halfway through.
    SoundHandle hold(this);
    m_Channels.ForEach([](SoundChannelInstance& channel) { channel.Stop(); });
    WeakPtr<Instance>::ReleaseSharedData(m_WeakData);
    LeaveSiblingRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ExtractSubSound()
{
    // On success m_FSB stays set as the owner of the sub-sound. Otherwise, including when
    // getSubSound fails, the bank becomes m_Sound and m_FSB turns null, which tells
    // UpdateLoadState that no second open is left to wait for.
    FMOD::Sound* sound = m_FSB;
    FMOD::Sound* subSound = nullptr;
    int numSubSounds = 0;
    if (FMOD_REPORT(kSoundManagerFile, sound->getNumSubSounds (&numSubSounds)) == FMOD_OK && numSubSounds >= 1 &&
        sound->getSubSound(m_SubSoundIndex, &subSound) == FMOD_OK && subSound != nullptr)
    {
        m_Sound = subSound;
        return;
    }
    m_Sound = sound;
    m_FSB = nullptr;
}

void SoundHandle::Instance::UpdateLoadState()
{
    // Makes at most one transition per call. A bank with a sub-sound goes from 1 to 2, then to 3
    // on a later call; one without goes straight from 1 to 3.
    CheckAudioMainThread("void SoundHandle::Instance::UpdateLoadState()");
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kLoadStateLoadingBank)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            ExtractSubSound();
            m_LoadState = m_FSB != nullptr ? kLoadStateLoadingSubSound : kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // The kit keeps this address, so m_UserData must outlive the sound; the destructor
            // releases the sound before the members go.
            FMOD_REPORT(kSoundManagerFile, m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

FMOD_RESULT SoundHandle::Instance::PlayOnKitChannel(SoundChannelInstance& channel)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    FMOD::Channel* kitChannel = nullptr;
    // Started paused so that the buffered settings can reach the kit channel before anything is
    // heard.
    const FMOD_RESULT result = system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &kitChannel);
    const int32_t context = SoundClipInstanceID(m_Clip);
    if (result == FMOD_OK)
        channel.SetFMODChannel(kitChannel);
    else if (result == FMOD_ERR_CHANNEL_ALLOC)
        LogMessage("Ran out of virtual channels. Sound will not be played.", 0, "", __LINE__,
                   kLogModeWarningWithLocation, context);
    else
    {
        char message[512];
        // Not ready is only a warning because CreateChannel keeps that channel waiting; after
        // other failures it deletes it.
        const bool deferred = result == FMOD_ERR_NOTREADY;
        std::snprintf(message, sizeof(message),
                      deferred ? "Streaming system overload -- deferring playback. FMOD Error: %s"
                               : "Sound could not be played. FMOD Error: %s",
                      FMOD_ErrorText(result));
        LogMessage(message, 0, "", __LINE__, deferred ? kLogModeWarningWithLocation : kLogModeError, context);
    }
    return result;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        LogMessage("Error: Trying to play disposed sound!\n", 0, "", __LINE__, kLogModeError, 0);
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    // Waiting channels are in m_Channels too, so even one that has not started yet sends the next
    // request to a sibling.
    if ((m_Flags & kSoundFlagInstancePerChannel) != 0 && !m_Channels.empty())
    {
        SoundHandle sibling = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, false);
        Instance* other = sibling.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        // Join this instance's ring.
        other->m_SiblingNext = m_SiblingNext;
        other->m_SiblingPrev = this;
        // Must come before m_SiblingNext is overwritten, or the old neighbour would be lost. With
        // A followed by B, the result is A, other, B. The sibling's previous links are simply
        // replaced, so it must not be in another ring.
        m_SiblingNext->m_SiblingPrev = other;
        m_SiblingNext = other;
        if (other->m_LoadState == kLoadStateFailed)
        {
            other->Dispose();
            return SoundChannel();
        }
        // Repoints the caller's handle to the sibling; from here on only the sibling is used, not
        // this instance.
        handle = sibling;
        if (other->m_LoadState == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannelInstance* channel = KavelNew<SoundChannelInstance>(kMemAudio, handle, paused);
        // On both lists: the pending one marks it as waiting to start, the other ties its lifetime
        // to the instance.
        other->m_PendingChannels.push_back(channel->m_PendingNode);
        other->m_Channels.push_back(channel->m_ChannelsNode);
        return channel->GetWeakHandle();
    }
    SoundChannelInstance* channel = KavelNew<SoundChannelInstance>(kMemAudio, handle, paused);
    if (m_LoadState == kLoadStateLoaded)
    {
        const FMOD_RESULT result = PlayOnKitChannel(*channel);
        if (result == FMOD_OK || result == FMOD_ERR_NOTREADY)
        {
            // Listed only after the kit has answered, so a refused channel is in neither list when
            // it is deleted below.
            m_Channels.push_back(channel->m_ChannelsNode);
            if (result == FMOD_ERR_NOTREADY)
                m_PendingChannels.push_back(channel->m_PendingNode);
            return channel->GetWeakHandle();
        }
        KavelDelete(channel, kMemAudio);
        return SoundChannel();
    }
    m_PendingChannels.push_back(channel->m_PendingNode);
    m_Channels.push_back(channel->m_ChannelsNode);
    return channel->GetWeakHandle();
}
