/*
 * Forwards engine calls to the audio manager, builds clips fed by web requests and looks after the
 * DSPs of script filters. A web clip joins a new clip to a WWWAudio, which holds a reference on
 * the request and passes the clip's reads on to it. Filter DSPs can be made late, so a fresh one
 * picks up the bypass state of its owning behaviour. Calls through GetAudioManager need an
 * existing manager; the output driver calls accept a missing one.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstring>
#include <string>

// ---------------------------------------------------------------- web stream

WWWAudio::WWWAudio(AudioWebRequest& request) : m_Request(&request)
{
    m_Request->Retain();
}

WWWAudio::~WWWAudio()
{
    // The request can outlive this stream, so its clip pointer is cleared first. This must precede
    // Release, which may delete the request.
    m_Request->m_AudioClip = nullptr;
    m_Request->Release();
}

unsigned int WWWAudio::GetExpectedSize()
{
    // Extrapolates the full size from the part already loaded: 500 bytes at progress 0.25 give
    // 2000.
    const float downloaded = static_cast<float>(m_Request->GetDownloadedSize());
    return static_cast<unsigned int>(downloaded / m_Request->GetProgress());
}

// ---------------------------------------------------------------- the module

void AudioModule::SetPause(bool pause)
{
    GetAudioManager().SetPause(pause);
}

void AudioModule::SetPlayerPause(bool pause)
{
    GetAudioManager().SetPlayerPause(pause);
}

void AudioModule::FixedUpdate()
{
    GetAudioManager().FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager& manager = GetAudioManager();
    manager.Update();
    if (SoundManager* sounds = manager.GetSoundManager())
        sounds->Update();
}

AudioClip* AudioModule::CreateAudioClipFromWWW(AudioWebRequest& request, bool stream, bool trackerFlag,
                                               int32_t audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
    if (clip == nullptr)
        return nullptr;
    clip->ResetToDefaults();
    // Set before SetupWebStream runs, so the request already knows its clip during the setup.
    request.m_AudioClip = clip;
    WWWAudio* stream_ = new WWWAudio(request);
    if (clip->SetupWebStream(stream_, request.GetUrl() != nullptr ? request.GetUrl() : "", stream, trackerFlag,
                             static_cast<FMOD_SOUND_TYPE>(audioType)))
        return clip;
    // Deleting the stream also clears the request's clip pointer and drops its reference, so the
    // request no longer points at the clip destroyed next.
    delete stream_;
    DestroySingleObject(clip);
    return nullptr;
}

bool AudioModule::IsFormatSupported(const char* extension)
{
    return extension != nullptr && AudioClip::IsFormatSupported(extension);
}

namespace
{
// A DSP made after its behaviour was enabled missed the enable's bypass
// change: it takes the behaviour's state once made.
void FollowOwnerBypass(AudioCustomFilter& filter)
{
    MonoBehaviour* owner = filter.GetOwner();
    if (filter.GetDSP() != nullptr && owner != nullptr && owner->IsActiveAndEnabled())
        filter.GetDSP()->setBypass(false);
}
} // namespace

FMOD::DSP* AudioModule::GetOrCreateDSP(AudioCustomFilter* filter)
{
    if (filter == nullptr)
        return nullptr;
    // Read before the DSP is made: one that already existed keeps its current bypass state.
    const bool missing = filter->GetDSP() == nullptr;
    FMOD::DSP* dsp = filter->GetOrCreateDSP();
    if (missing)
        FollowOwnerBypass(*filter);
    return dsp;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    AudioCustomFilter* filter = new AudioCustomFilter(behaviour);
    FollowOwnerBypass(*filter);
    return filter;
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

FMOD::DSP* AudioModule::GetDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void AudioModule::SetBypassOnDSP(FMOD::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void AudioModule::AwakeAudioManager(int32_t mode)
{
    GetAudioManager().AwakeAfterLoad(mode);
}

bool AudioModule::SetOutputDriver(const FMOD_GUID* guid)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDriver(guid);
}

FMOD_GUID& AudioModule::PreferredDriverGUID()
{
    // A function-local static is built on first use, so callers don't depend on the start order of
    // other globals.
    static FMOD_GUID guid{};
    return guid;
}

void AudioModule::SetPreferredDriverGUID(const FMOD_GUID* guid)
{
    if (guid != nullptr)
        PreferredDriverGUID() = *guid;
    else
        PreferredDriverGUID() = FMOD_GUID{};
}

int AudioModule::GetNumOutputDrivers()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

// ---------------------------------------------------------------- camera frames

void CameraTextureFrameHook(void* nativeHandle, CameraTextureNativeRecord& record)
{
    // The handle and frame state are recorded even without a graphics device; just the
    // registration is skipped then. textureID is read here, so it must be filled beforehand.
    record.nativeHandle = nativeHandle;
    record.frameState = 1;
    if (GfxDevice* device = GetGfxDevice())
        device->RegisterNativeTexture(record.textureID, reinterpret_cast<intptr_t>(nativeHandle), kTexDim2D);
}
