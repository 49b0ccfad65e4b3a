#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioLinks.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

class EffectDefinitionHolder;
class GameObject;
class SoundManager;
struct Vector3f;

// The active configuration: what the running kit system was set up with.
struct AudioConfiguration
{
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    bool virtualizeEffects = false;
};

// The global manager that owns the audio kit's output system, the channel
// group tree, the sound manager and the lists of sources, listeners and mixers.
class AudioManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    KAVEL_DECLARE_SERIALIZE(AudioManager)

public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    bool InitFMOD();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    void InvokeOnAudioConfigurationChanged();

    void Update();
    void FixedUpdate();
    void ProcessScheduledSources();

    void SetPause(bool pause);
    void SetPlayerPause(bool pause);
    bool IsPaused(bool ignoreListenerPause) const;
    uint64_t GetDSPClock() const;
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                        const Vector3f& forward);

    void AddAudioSource(AudioSourceLink& source);
    void RemoveAudioSource(AudioSourceLink& source);
    void ScheduleSource(AudioSourceLink& source, double time);
    void UnscheduleSource(AudioSourceLink& source);
    void AddAudioListener(AudioListenerLink& listener);
    void RemoveAudioListener(AudioListenerLink& listener);
    AudioListenerLink* GetActiveListener() const;
    // The mixers the per-frame update advances; the mixer code links its own.
    AudioList<AudioMixerLink>& GetMixers() { return m_Mixers; }

    bool SetOutputDriver(const FMOD_GUID* guid);
    int GetNumOutputDrivers();

    // Re-applies the output routing of every source whose output belongs to
    // the mixer (of every source for null).
    void ReapplyMixerRouting(const void* mixer);
    // 1 (fixed) when the object or an ancestor has a 3D rigid body, else 2.
    static int GetAutomaticVelocityUpdateMode(GameObject& gameObject);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    dynamic_array<EffectDefinitionHolder*>& GetEffectDefinitions() { return m_EffectDefinitions; }
    const AudioConfiguration& GetActiveConfiguration() const { return m_ActiveConfiguration; }
    const FMOD_GUID& GetSelectedOutputDriver() const { return m_SelectedOutputDriver; }
    uint64_t GetPausedTicks() const { return m_PausedTicks; }
    bool IsResetRequested() const { return m_ResetRequested; }

    // The settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    int32_t GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetDefaultSpeakerMode(int32_t mode) { m_DefaultSpeakerMode = mode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int32_t size) { m_DSPBufferSize = size; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int32_t count) { m_VirtualVoiceCount = count; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    const std::string& GetSpatializerPluginName() const { return m_SpatializerPlugin; }
    void SetSpatializerPluginName(const std::string& name) { m_SpatializerPlugin = name; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetAudioDisabled(bool disabled) { m_DisableAudio = disabled; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }

    // The kit's callbacks.
    static void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char* source);
    static void* FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char* source);
    static void FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type, const char* source);
    static FMOD_RESULT FMODFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                    void** userData);
    static FMOD_RESULT FMODFileClose(void* handle, void* userData);
    static FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead,
                                    void* userData);
    static FMOD_RESULT FMODFileSeek(void* handle, unsigned int position, void* userData);
    static FMOD_RESULT SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);

private:
    bool InitNormal();
    bool StartupCheck(FMOD_RESULT result, const char* message) const;
    void CreateMasterDSP();
    void RerouteReverb();
    void UpdatePauseBookkeeping();
    void ApplyVolumeAndSettings();

    // Settings.
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int32_t m_DefaultSpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    std::string m_SpatializerPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

    // Runtime state.
    float m_AppliedVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_PlayerPause = false;
    AudioList<AudioSourceLink> m_Sources;
    AudioList<AudioListenerLink> m_Listeners;
    AudioList<AudioSourceLink> m_ScheduledSources;
    AudioList<AudioMixerLink> m_Mixers;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD_CAPS m_DriverCaps = 0;
    int32_t m_ControlPanelSpeakerMode = 2;
    AudioConfiguration m_ActiveConfiguration;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStartTick = 0;
    uint32_t m_DefaultDSPBufferLength = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int32_t m_NotificationDepth = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    dynamic_array<EffectDefinitionHolder*> m_EffectDefinitions;
    FMOD_GUID m_SelectedOutputDriver{};
};

// The manager of context slot 3, which must exist.
AudioManager& GetAudioManager();
// Null when it is not loaded.
AudioManager* GetAudioManagerPtr();

// The distance gain of the rolloff modes: 0 logarithmic (scaled by the
// rolloff scale), 1 linear, 2 the custom curve over distance / max; any other
// mode gives 1.
float ComputeAudioRolloffGain(int32_t mode, float minDistance, float maxDistance, AnimationCurve* customCurve,
                              float rolloffScale, float distance);

// The memory label of a kit allocation of that memory type.
MemLabelId FMODMemoryLabel(FMOD_MEMORY_TYPE type);

// The start of a scheduled source on the DSP time line: positive times are
// seconds on the time line without the paused ticks, negative ones a delay
// from now. Saturates instead of overflowing; NaN gives 0.
uint64_t ScheduledStartTick(double time, int sampleRate, uint64_t pausedTicks, uint64_t now);
