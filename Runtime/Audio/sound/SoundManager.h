#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class SampleClip;
struct StreamedResource;

// Owns every kit sound of the engine behind weak handles: creates them,
// advances their loading once per frame, starts channels that waited for a
// load, and releases sounds nobody references. Main thread only.
class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                          SampleClip* clip, bool unused);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subSoundIndex, SoundHandle::LoadState loadState);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info,
                                    SoundHandle& handle, uint32_t flags, SampleClip* clip);
    void UnloadClip(SampleClip* clip);

    AudioList<SoundChannelInstance>& GetChannels() { return m_Channels; }
    AudioList<SoundHandle::Instance>& GetLoading() { return m_Loading; }
    AudioList<SoundHandle::Instance>& GetLoaded() { return m_Loaded; }
    AudioList<SoundHandle::Instance>& GetDisposed() { return m_Disposed; }

private:
    void StartPendingChannels(SoundHandle::Instance& instance, bool& allStopped);

    AudioList<SoundChannelInstance> m_Channels;
    AudioList<SoundHandle::Instance> m_Loading;
    AudioList<SoundHandle::Instance> m_Loaded;
    AudioList<SoundHandle::Instance> m_Disposed;
};

SoundManager* GetSoundManager();

// Creates the instance and its kit sound; also runs on the loading thread.
// Without creation info the data is read as a sound bank unless the mode is
// non-blocking; a bank the kit does not recognise is created again without
// the suggestion.
FMOD_RESULT CreateFMODSound(SoundHandle::Instance** instance, const char* name, FMOD_MODE mode, SampleClip* clip,
                            unsigned int length, unsigned int fileOffset, FMOD_CREATESOUNDEXINFO* info);
