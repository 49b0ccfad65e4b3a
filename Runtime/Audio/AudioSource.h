/*
 * Holds the settings and the live playback state of one sound-emitting component, and declares the
 * calls that start, stop and update it. The serialized members are the settings; the runtime
 * members are the main channel, the one-shot list and the FMOD groups and DSPs, whose pointers
 * start out null. The audio manager drives a source through small overrides that forward to the
 * public update, parameter, effect and routing methods, so its passes and direct callers end in
 * the same code. Some setters merely store their value and touch no channel.
 */
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioLinks.h"
#include "Runtime/Audio/AudioList.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class AudioClip;
class AudioManager;
struct AudioSpatializerData;

// The mixer group a source may name as its output. No mixer group object
// exists in this system: the reference is read and kept.
struct AudioMixerGroupReference
{
    static constexpr int32_t kClassID = -1;
    static const char* GetClassStringStatic() { return "AudioMixerGroup"; }
};

// The component that plays clips from a point in the scene: one main
// channel, any number of one-shots, all through its dry and wet groups.
class AudioSource : public AudioBehaviour, public AudioSourceLink
{
    KAVEL_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    KAVEL_DECLARE_SERIALIZE(AudioSource)

public:
    static constexpr int32_t kVersion = 4;

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void CleanupBeforeDestroy() override {}
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    void FixedUpdate() override;

    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    // Not const, unlike the plain getters, so it cannot be asked through a const AudioSource.
    bool IsPlaying();

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    void SetPriority(int32_t priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    // From here to SetOutputMixerGroupID the setters write the member and stop there: the value is
    // kept as given, without a range check, and no channel, group or DSP is told of it. Code that
    // reads the member later is what makes the change heard.
    void SetPan2D(float pan) { m_Pan2D = pan; }
    void SetRolloffMode(int32_t mode) { m_RolloffMode = mode; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    void SetOutputMixerGroupID(InstanceID id) { m_OutputAudioMixerGroup.SetInstanceID(id); }

    int32_t GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    float GetPan2D() const { return m_Pan2D; }
    bool GetLoop() const { return m_Loop; }
    bool GetMute() const { return m_Mute; }
    bool GetSpatialize() const { return m_Spatialize; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    bool IsUpgradedData() const { return m_UpgradedData; }
    // These four hand out the member itself, not a copy. A key edited through the reference
    // changes the source's curve at once, and the source gets no notice of the edit.
    AnimationCurve& GetRolloffCustomCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCustomCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCustomCurve() { return m_SpreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCustomCurve() { return m_ReverbZoneMixCustomCurve; }

    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);

    float GetDistanceGain() override;
    void UpdatePauseState() override;
    void UpdateParameters();
    void UpdateEffectActivity(bool force);
    void ApplyOutputRouting();
    void ReleaseKitObjects();
    void RemoveChannel(SoundChannelInstance* channel) override;
    void AttachFilterDSPs();

    // The channels, for the audio manager's passes and for tests.
    SoundChannelInstance* GetMainChannel() const { return m_Channel.Get(); }
    int GetOneShotCount() const { return static_cast<int>(m_OneShots.size_slow()); }
    SoundChannelInstance* GetOneShotChannel(int index) const;
    // Null until the group has been created, so callers have to test it. The same holds for the
    // wet group and the two spatializer getters.
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    bool HasScheduledStart() const { return m_HasScheduledStartDelay; }

    // The gain curve of version-1 data: volume over distance with the old
    // rolloff factor, limited to [minVolume, maxVolume]; times in world units.
    static void ConvertLegacyRolloff(AnimationCurve& curve, float volume, float rolloffFactor, float minVolume,
                                     float maxVolume, float maxDistance);

    // The audio manager's side.
    void AudioFixedUpdate() override { FixedUpdate(); }
    void AudioUpdate() override { Update(); }
    // Passes force = true, while ChannelActivityChanged sends false to the same method. Keep the
    // two apart when changing UpdateEffectActivity.
    void ReevaluateEffectBypass() override { UpdateEffectActivity(true); }
    // Offers the main channel alone; one-shots take no part in scheduled starts through this
    // interface.
    SoundChannelInstance* GetScheduledChannel() override { return m_Channel.Get(); }
    void SetScheduledStartFlag() override { m_HasScheduledStartDelay = true; }
    void FinishScheduledStart() override { UpdateParameters(); }
    // With no mixer group objects to belong to, the answer is false for whatever mixer is asked
    // about, even when m_OutputAudioMixerGroup holds an ID.
    bool IsOutputInMixer(const void*) const override { return false; }
    void ReapplyOutputRouting() override { ApplyOutputRouting(); }
    // Tests the DSP pointer and not m_Spatialize: a source with the setting on but no DSP made yet
    // answers false.
    bool HasSpatializerDSP() const override { return m_SpatializerDSP != nullptr; }
    void ChannelActivityChanged() override { UpdateEffectActivity(false); }

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    // The node is given the address of the OneShot around it, so an entry must stay where it was
    // built: a copied node would still lead to the old object. Members are destroyed in reverse
    // order, so the channel goes before the node.
    struct OneShot
    {
        OneShot() : node(this) {}
        AudioListNode<OneShot> node;
        SoundChannel channel;
    };

    void ApplyParameters();
    // The checks and set-up Play and PlayOneShot share: the audio manager, or
    // null when the source may not play.
    AudioManager* PrepareToPlay(AudioClip* clip);
    void CreateAudioGroups();
    void UpdateChannelParameters(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity);
    void ApplySpatialParameters(SoundChannelInstance& channel, float distance);
    void ApplyReverbZoneMix(SoundChannelInstance& channel, float distance);
    float EvaluateCurveAtDistance(AnimationCurve& curve, float distance) const;
    void ShiftDelays(uint64_t shift);
    Vector3f GetWorldPosition() const;
    float GetListenerDistance(const Vector3f& position) const;
    // Every filter DSP of the game object, in component order.
    void CollectFilterDSPs(dynamic_array<FMOD::DSP*>& dsps, bool create) const;
    template <class F> void ForEachChannel(F&& f);
    // Static, so it can be handed over as a plain function pointer; the object concerned arrives
    // as receiver in place of this.
    static void OnDidAddComponent(Object* receiver, int32_t messageID, struct MessageData& data);

    // Serialized.
    PPtr<AudioMixerGroupReference> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_audioClip;
    // This and most of the settings below have no initializer, so they hold no usable value until
    // construction, a reset or loading has set them. A new setting needs the same care or a
    // default here.
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    bool m_IgnoreListenerPause = false;
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int32_t m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    // Runtime.
    AudioList<OneShot> m_OneShots;
    SoundChannel m_Channel;
    // A plain pointer, as are the wet group and the DSPs below: destroying the member releases
    // nothing, so the FMOD object behind it needs an explicit release.
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_HasScheduledStartDelay = false;
    bool m_HasScheduledEndDelay = false;
    int32_t m_VelocityUpdateMode = 0;
    Vector3f m_LastUpdatePosition;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_StartPosition = 0;
    // Starts true, so a new source counts as paused until something clears the flag.
    bool m_Paused = true;
    FMOD::DSP* m_PlayingDSP = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    // Kept out of the serialized group above, so it starts false in each new object and is not a
    // stored setting.
    bool m_UpgradedData = false;
};

// Every live source, clip and class pass the audio manager asks of them.
void InstallAudioSourcePasses();
