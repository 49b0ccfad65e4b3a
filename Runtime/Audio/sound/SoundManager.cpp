/*
 * Creates FMOD sounds, follows their loading and deletes them, while callers hold only handles.
 * CreateFMODSound builds an instance around a new FMOD sound, and IntegrateFMODSound files it as
 * loading or loaded. Update then drives the rest: it refreshes channels, polls loading sounds,
 * starts the channels that waited for them, and deletes disposed sounds whose loading has ended.
 * DisposeSound only queues an instance, so memory is released in Update, or in
 * FlushDisposedSounds, which repeats Update until the queue is empty. The lists are unlocked and
 * belong to the main thread; CreateFMODSound touches none of them.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/StreamedResource.h"

#include <cstdio>
#include <cstring>

namespace
{

// Unlike GetSoundManager this makes no thread check, because CreateFMODSound needs the system on
// the loading thread too. Null means there is no audio manager or it has no system.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}
} // namespace

SoundManager* GetSoundManager()
{
    CheckAudioMainThread("SoundManager *GetSoundManager()");
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// On success the caller owns an instance that is in no list yet and has to pass it on for
// integration; on failure *instance is null and nothing is left to free. The length and fileOffset
// arguments are read only when info is null. A caller's own info is written to: its userdata is
// replaced, and its suggested type too if the format is refused.
FMOD_RESULT CreateFMODSound(SoundHandle::Instance** instance, const char* name, FMOD_MODE mode, SampleClip* clip,
                            unsigned int length, unsigned int fileOffset, FMOD_CREATESOUNDEXINFO* info)
{
    if (instance == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *instance = nullptr;
    FMOD_CREATESOUNDEXINFO local;
    if (info == nullptr)
    {
        std::memset(&local, 0, sizeof(local));
        local.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
        local.length = length;
        local.fileoffset = fileOffset;
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = FMOD_SOUND_TYPE_SOUNDBANK;
        info = &local;
    }
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    SoundHandle::Instance* created = KavelNew<SoundHandle::Instance>(
        kMemAudio, mode, clip, nonBlocking ? SoundHandle::kLoadStateLoadingBank : SoundHandle::kLoadStateLoadingSubSound);
    // Set before createSound so that the sound carries its owner from the start. The record lives
    // inside the instance, so the instance has to outlive the FMOD sound.
    info->userdata = &created->m_UserData;

    FMOD::System* system = KitSystem();
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system != nullptr ? system->createSound(name, mode, info, &sound) : FMOD_ERR_UNINITIALIZED;
    // This result can come only from createSound itself, since a null system yields
    // FMOD_ERR_UNINITIALIZED, so the second call needs no null check.
    if (result == FMOD_ERR_FORMAT)
    {
        info->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(name, mode, info, &sound);
    }
    if (result != FMOD_OK)
    {
        char message[1024];
        // With FMOD_OPENMEMORY the name points at sound data rather than text, so printing it as a
        // string could run past its end; an empty name is logged instead.
        std::snprintf(message, sizeof(message), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                      name != nullptr && (mode & FMOD_OPENMEMORY) == 0 ? name : "", FMOD_ErrorText(result));
        LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
        KavelDelete(created, kMemAudio);
        return result;
    }
    // The new sound is first taken to be a bank; a caller that made a plain sound, as
    // CreateSoundInternal does, moves it to m_Sound afterwards.
    created->m_FSB = sound;
    created->m_Sound = nullptr;
    *instance = created;
    return FMOD_OK;
}

SoundManager::SoundManager()
{
    CheckAudioMainThread("SoundManager::SoundManager()");
}

// Blocks until no sound is loading, then disposes the loaded ones and waits for those as well.
// Update can still start waiting channels during the first loop, so the channels are deleted only
// after the sounds are gone.
SoundManager::~SoundManager()
{
    CheckAudioMainThread("SoundManager::~SoundManager()");
    FMOD::System* system = KitSystem();
    while (!m_Loading.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
        if (!m_Loading.empty())
            Thread::Sleep(0.01);
    }
    m_Loaded.ForEach([this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    FlushDisposedSounds();
    while (AudioListNode<SoundChannelInstance>* node = m_Channels.front())
    {
        node->RemoveFromList();
        KavelDelete(node->GetData(), kMemAudio);
    }
    m_Loading.clear();
    m_Loaded.clear();
    m_Disposed.clear();
}

void SoundManager::UpdateChannels()
{
    CheckAudioMainThread("void SoundManager::UpdateChannels()");
    m_Channels.ForEach(
        [](SoundChannelInstance& channel)
        {
            channel.Update();
            // A stopped channel is done once no sound waits to start it.
            if (channel.IsStopped() && !channel.m_PendingNode.IsInList())
                KavelDelete(&channel, kMemAudio);
        });
}

// Can be called repeatedly for one instance: the flag keeps a second call from queueing it again.
// The instance stays valid until the disposed pass of a later or still running Update deletes it.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    CheckAudioMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance->m_Disposed)
        return;
    m_Disposed.push_back(instance->m_Node);
    instance->m_Disposed = true;
}

// Waits for every queued sound, not just the caller's. Each round is a full Update, so other
// sounds also advance, and waiting channels may start or be deleted meanwhile. The sleep keeps the
// wait from spinning.
void SoundManager::FlushDisposedSounds()
{
    CheckAudioMainThread("void SoundManager::FlushDisposedSounds()");
    while (!m_Disposed.empty())
    {
        Update();
        if (FMOD::System* system = KitSystem())
            system->update();
        if (!m_Disposed.empty())
            Thread::Sleep(0.01);
    }
}

// Starts the channels waiting for this sound and unlinks those that started or were stopped. With
// no waiting channels allStopped stays true, so the caller has to tell an empty list from one
// whose channels were all stopped.
void SoundManager::StartPendingChannels(SoundHandle::Instance& instance, bool& allStopped)
{
    allStopped = true;
    instance.m_PendingChannels.ForEach(
        [&](SoundChannelInstance& channel)
        {
            if (channel.IsStopped())
            {
                channel.m_PendingNode.RemoveFromList();
                return;
            }
            allStopped = false;
            // The channel keeps its place in the pending list when it cannot start, so a later
            // pass over the loaded sounds tries it again.
            if (instance.PlayOnKitChannel(channel) != FMOD_OK)
                return;
            // Settings made while the channel waited can be applied only now that it plays on an
            // FMOD channel.
            channel.ApplyBufferedParameters();
            channel.UpdateVolume();
            channel.UpdatePauseState();
            channel.m_PendingNode.RemoveFromList();
        });
}

// The order matters: a sound that finishes loading here is also seen by the loaded pass below, and
// one that fails is queued and deleted within the same call.
void SoundManager::Update()
{
    CheckAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    m_Loading.ForEach(
        [this](SoundHandle::Instance& instance)
        {
            instance.UpdateLoadState();
            if (instance.m_LoadState == SoundHandle::kLoadStateLoaded)
            {
                const bool hadPending = !instance.m_PendingChannels.empty();
                bool allStopped = true;
                StartPendingChannels(instance, allStopped);
                // Everyone who asked for the sound gave up before it was ready, so it is not kept.
                // For example, two waiting channels that are both stopped lead to disposal; if one
                // is still wanted, or none ever waited, the sound goes to the loaded list.
                if (hadPending && allStopped)
                    DisposeSound(&instance);
                else
                    m_Loaded.push_back(instance.m_Node);
            }
            else if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
                DisposeSound(&instance);
        });
    // Channels deferred by a busy stream system are tried again once loaded.
    m_Loaded.ForEach(
        [this](SoundHandle::Instance& instance)
        {
            if (instance.m_PendingChannels.empty())
                return;
            bool allStopped = true;
            // The result is ignored on purpose of this pass: a sound already in the loaded list is
            // not disposed when its waiting channels have all stopped.
            StartPendingChannels(instance, allStopped);
        });
    m_Disposed.ForEach(
        [](SoundHandle::Instance& instance)
        {
            // A disposed sound still loading is polled here, or it would wait forever.
            if (instance.m_LoadState == SoundHandle::kLoadStateLoadingBank ||
                instance.m_LoadState == SoundHandle::kLoadStateLoadingSubSound)
                instance.UpdateLoadState();
            if (instance.m_LoadState == SoundHandle::kLoadStateLoaded ||
                instance.m_LoadState == SoundHandle::kLoadStateFailed)
                KavelDelete(&instance, kMemAudio);
        });
}

// Always asks for the bank state; IntegrateFMODSound changes it to loaded when the mode is
// blocking. A failed creation gives an empty handle.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode,
                                    uint32_t flags, SampleClip* clip, bool)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
                         "SampleClip *, bool)");
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(&instance, resource.m_Source.c_str(), mode, clip, static_cast<unsigned int>(resource.m_Size),
                        static_cast<unsigned int>(resource.m_Offset), nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingBank);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subSoundIndex, SoundHandle::LoadState loadState)
{
    CheckAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                         "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    instance->m_SubSoundIndex = subSoundIndex;
    // Without FMOD_NONBLOCKING the bank was already open when createSound returned, so the
    // subsound is taken at once and the instance skips the loading list. The index is stored first
    // so that it is in place for the extraction.
    if (loadState == SoundHandle::kLoadStateLoadingBank && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        instance->ExtractSubSound();
        loadState = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // A bank received its user data through the creation info; the sound played from it is a
    // separate FMOD object and needs its own.
    if (instance->m_Sound != nullptr)
        FMOD_REPORT(kSoundManagerFile, instance->m_Sound->setUserData(&instance->m_UserData));
    if (loadState == SoundHandle::kLoadStateLoaded)
        m_Loaded.push_back(instance->m_Node);
    else
        m_Loading.push_back(instance->m_Node);
    if (instance->m_Clip != nullptr)
        instance->m_Clip->ApplyAACLoopPoints(instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound);
    return SoundHandle(instance);
}

// Accepts an instance whose sound is in either field. If a loaded instance already plays that
// sound, its handle is returned and nothing is integrated; otherwise the sound is treated as a
// bank with subsound index -1.
SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, "
                         "SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_Sound != nullptr ? instance->m_Sound : instance->m_FSB;
    if (sound == nullptr)
        return SoundHandle();
    for (AudioListNode<SoundHandle::Instance>* node = m_Loaded.front(); node != nullptr; node = m_Loaded.next(node))
        if (node->GetData()->m_Sound == sound)
            return SoundHandle(node->GetData());
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingBank);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info,
                                              SoundHandle& handle, uint32_t flags, SampleClip* clip)
{
    CheckAudioMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, "
                         "FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = CreateFMODSound(&instance, name, mode, clip, 0, 0, info);
    if (result != FMOD_OK)
    {
        handle = SoundHandle();
        return result;
    }
    // The sound is played directly, with no subsound to extract, so it moves out of the bank field
    // and is integrated as already loaded.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    CheckAudioMainThread("void SoundManager::UnloadClip(SampleClip *)");
    if (clip == nullptr)
        return;
    const StreamedResource wanted = clip->GetResource();
    for (AudioList<SoundHandle::Instance>* list : {&m_Loading, &m_Loaded})
        list->ForEach(
            [&](SoundHandle::Instance& instance)
            {
                // A sound the clip made from an earlier resource would keep
                // pointing at the clip after it is gone.
                if (instance.m_Resource == wanted || instance.m_Clip == clip)
                    instance.Dispose();
            });
    // Returns only once the disposed list is empty, so no queued instance can still refer to the
    // clip when the caller destroys it.
    FlushDisposedSounds();
}
