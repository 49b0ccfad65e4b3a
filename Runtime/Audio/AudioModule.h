#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"

#include <atomic>
#include <cstdint>

class AudioCustomFilter;
class MonoBehaviour;

// What the audio module needs of a web request feeding a streamed clip: a
// counted reference, its URL, the clip it feeds and its downloaded data.
class AudioWebRequest
{
public:
    virtual ~AudioWebRequest() = default;
    virtual void Retain() = 0;
    // Drops one reference; the last one deletes the request.
    virtual void Release() = 0;
    virtual const char* GetUrl() const = 0;
    virtual bool IsDownloadDone() const = 0;
    virtual void LockData() {}
    virtual void UnlockData() {}
    virtual const uint8_t* GetDownloadedData() const = 0;
    virtual unsigned int GetDownloadedSize() const = 0;
    virtual float GetProgress() const = 0;

    // The clip the request feeds; set when the clip is made, cleared when the
    // stream goes away.
    AudioClip* m_AudioClip = nullptr;
};

// A web download seen as the stream of a streamed audio clip.
class WWWAudio : public AudioWebStream
{
public:
    explicit WWWAudio(AudioWebRequest& request);
    ~WWWAudio() override;

    bool IsDone() override { return m_Request->IsDownloadDone(); }
    void Lock() override { m_Request->LockData(); }
    void Unlock() override { m_Request->UnlockData(); }
    unsigned int GetExpectedSize() override;
    const uint8_t* GetData() override { return m_Request->GetDownloadedData(); }
    unsigned int GetAvailableSize() override { return m_Request->GetDownloadedSize(); }

private:
    AudioWebRequest* m_Request;
};

// The one interface through which the rest of the engine reaches audio
// (GetIAudio); null before the module starts and after it stops.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPause(bool pause) = 0;
    virtual void SetPlayerPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void MovieHookAtShutdown() = 0;
    virtual void MovieHookBeforeRender() = 0;
    virtual void MovieHookAtSceneUnload() = 0;
    virtual void MovieHookD() = 0;
    virtual void MovieHookE() = 0;
    virtual AudioClip* CreateAudioClipFromWWW(AudioWebRequest& request, bool stream, bool trackerFlag,
                                              int32_t audioType) = 0;
    virtual bool IsFormatSupported(const char* extension) = 0;
    virtual FMOD::DSP* GetOrCreateDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSP(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void AwakeAudioManager(int32_t mode) = 0;
    virtual bool SetOutputDriver(const FMOD_GUID* guid) = 0;
    virtual void SetPreferredDriverGUID(const FMOD_GUID* guid) = 0;
    virtual int GetNumOutputDrivers() = 0;
};

class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void SetPlayerPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    // No movie texture class exists: the movie list stays empty.
    void MovieHookAtShutdown() override {}
    void MovieHookBeforeRender() override {}
    void MovieHookAtSceneUnload() override {}
    void MovieHookD() override {}
    void MovieHookE() override {}
    AudioClip* CreateAudioClipFromWWW(AudioWebRequest& request, bool stream, bool trackerFlag,
                                      int32_t audioType) override;
    bool IsFormatSupported(const char* extension) override;
    FMOD::DSP* GetOrCreateDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetDSP(AudioCustomFilter* filter) override;
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override;
    void AwakeAudioManager(int32_t mode) override;
    bool SetOutputDriver(const FMOD_GUID* guid) override;
    void SetPreferredDriverGUID(const FMOD_GUID* guid) override;
    int GetNumOutputDrivers() override;

    // The GUID SetPreferredDriverGUID stores; nothing reads it.
    static FMOD_GUID& PreferredDriverGUID();
};

// The camera texture's native record as the camera capture fills it.
struct CameraTextureNativeRecord
{
    uint32_t textureID = 0;
    void* nativeHandle = nullptr;
    uint16_t frameState = 0;
};
// Called by the camera capture for every captured frame, on its own thread.
void CameraTextureFrameHook(void* nativeHandle, CameraTextureNativeRecord& record);
