#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Audio/sound/WeakPtr.h"
#include "Runtime/Files/StreamedResource.h"

#include <cstdint>

class SampleClip;
class SoundChannelInstance;
class SoundHandleAPI;
using SoundChannel = WeakPtr<SoundChannelInstance>;

// A weak, reference-counted handle to a kit sound held by the sound manager.
// Reads as empty once the sound is disposed.
class SoundHandle
{
public:
    enum LoadState : uint32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingBank = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    class Instance;
    using SharedData = WeakPtr<Instance>::SharedData;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other)
    {
        Assign(other);
        return *this;
    }
    ~SoundHandle();

    SoundHandleAPI* operator->() const;
    // The load state; 0 for an empty handle.
    LoadState GetLoadState() const;
    Instance* GetInstance() const { return m_Data != nullptr ? m_Data->m_Target : nullptr; }
    bool IsNull() const { return GetInstance() == nullptr; }
    void Release();
    SoundChannel CreateChannel(bool paused);

private:
    void Assign(const SoundHandle& other);
    SharedData* m_Data = nullptr;
};

class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const;
    FMOD::Sound* GetSound() const;
    FMOD::Sound* GetBank() const;
    int GetSubSoundIndex() const;
    FMOD_MODE GetMode() const;
    SampleClip* GetClip() const;
    uint32_t GetFlags() const;
    const StreamedResource& GetResource() const;
    bool IsDisposed() const;

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance(FMOD_MODE mode, SampleClip* clip, LoadState loadState);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    void ReleaseIfNotReferenced();
    void Dispose();
    // The sub-sound of the bank becomes the playable sound, or the bank itself
    // when it has none.
    void ExtractSubSound();

    AudioListNode<Instance> m_Node;
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    AudioList<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    LoadState m_LoadState;
    FMOD_MODE m_Mode;
    SampleClip* m_Clip;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    AudioList<SoundChannelInstance> m_PendingChannels;
    Instance* m_SiblingPrev;
    Instance* m_SiblingNext;
    bool m_Disposed = false;
    SharedData* m_WeakData;

private:
    void LeaveSiblingRing();
    // Plays the sound paused on a free kit channel for the channel instance,
    // logging the kit's refusal; the kit's answer.
    FMOD_RESULT PlayOnKitChannel(SoundChannelInstance& channel);
    friend class SoundManager;
};

// Sound flags: one instance per playing channel.
constexpr uint32_t kSoundFlagInstancePerChannel = 2;

// The instance id of a clip for log context; 0 for null.
int32_t SoundClipInstanceID(const SampleClip* clip);
