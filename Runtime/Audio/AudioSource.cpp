/*
 * Plays a clip, a script filter or overlapping one-shots for a game object and keeps their
 * channels in step with its settings, position and pause state. Play and PlayOneShot prepare the
 * groups, make a channel, attach the filters and push the stored settings through the setters,
 * which reach the live channels by ForEachChannel. Sound runs from a channel into the dry group,
 * then through the wet group with its filters, unless effects are bypassed, and on to a manager
 * group. Stop and RemoveChannel undo this, and ReleaseKitObjects drops the groups and spatializer
 * so that the next play builds them again.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRouting.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kAudioSourceFile = "Runtime/Audio/AudioSource";
// A macro rather than a function, so that __LINE__ names the line of the failing call.
#define SOURCE_REPORT(result, text) ReportAudioError((result), kAudioSourceFile, __LINE__, text)



void SourceWarning(const char* message, const Object* context)
{
    LogMessage(message, 0, "", __LINE__, kLogModeWarningWithLocation, context != nullptr ? context->GetInstanceID() : 0);
}

FMOD_VECTOR ToKitVector(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

bool SourceChannelAlive(const SoundChannel& channel)
{
    return channel.Get() != nullptr;
}

void SetCurveKeys(AnimationCurve& curve, std::initializer_list<std::pair<float, float>> keys)
{
    // The old keys go first, so the result holds just the given ones. The cache is dropped at the
    // end because the keys changed under it.
    curve.RemoveKeys(0, curve.GetKeyCount());
    for (const auto& [time, value] : keys)
        curve.AddKey(AnimationCurve::Keyframe(time, value));
    curve.InvalidateCache();
}

// A single key's value kept in range; empty curves get their reset keys.
void CheckSourceCurve(AnimationCurve& curve, float high, std::initializer_list<std::pair<float, float>> resetKeys)
{
    if (curve.GetKeyCount() == 0)
        SetCurveKeys(curve, resetKeys);
    else if (curve.GetKeyCount() == 1)
    {
        // With one key the curve is a constant, so clamping that value bounds the whole curve: 3.0
        // with a high of 1.1 becomes 1.1. Curves with two or more keys are left as they are; their
        // results are clamped where they are used.
        curve.GetKeys()[0].value = std::clamp(curve.GetKeys()[0].value, 0.0f, high);
        curve.InvalidateCache();
    }
}

// Key times from world units to the fraction of the maximum distance.
void ScaleSourceCurveTimes(AnimationCurve& curve, float maxDistance)
{
    // Written as a negated test so that NaN is refused along with zero and negative distances; the
    // curve then keeps its times.
    if (!(maxDistance > 0.0f))
        return;
    for (AnimationCurve::Keyframe& key : curve.GetKeys())
    {
        // Slopes are value per time, so they grow by the factor by which times shrink and the
        // shape stays the same. With a maximum of 500, a key at 250 moves to 0.5 and a slope of
        // -0.002 becomes -1.
        key.time *= 1.0f / maxDistance;
        key.inSlope *= maxDistance;
        key.outSlope *= maxDistance;
    }
    curve.InvalidateCache();
}
} // namespace

KAVEL_IMPLEMENT_CLASS(AudioSource)

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Mute(false),
      m_Spatialize(false), m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f),
      m_Pan2D(0.0f), m_RolloffMode(0), m_BypassEffects(false), m_BypassListenerEffects(false),
      m_BypassReverbZones(false), m_LastUpdatePosition(0.0f, 0.0f, 0.0f)
{
    // The rolloff curve stays empty here and gets its keys from CheckConsistency. The pan level
    // starts at 1, unlike the 0 that ResetToDefaults ends up with, so data that lacks this curve
    // keeps the value 1.
    SetCurveKeys(m_PanLevelCustomCurve, {{0.0f, 1.0f}});
    SetCurveKeys(m_SpreadCustomCurve, {{0.0f, 0.0f}});
    SetCurveKeys(m_ReverbZoneMixCustomCurve, {{0.0f, 1.0f}});
}

AudioSource::~AudioSource()
{
    // The pointer form is used because the manager may already be gone when the source is
    // destroyed.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnscheduleSource(*this);
    m_ScheduledNode.RemoveFromList();
    // A channel that outlives the source (its stop failed) must not call back into it.
    m_SourceNode.RemoveFromList();
    if (SoundChannelInstance* main = m_Channel.Get())
        main->SetOwnerSource(nullptr);
    // Takes the front node until the list is empty, so each pass has to unlink its node. The owner
    // is cleared before the one-shot is freed, as a channel may live on longer than its entry
    // here.
    while (AudioListNode<OneShot>* node = m_OneShots.front())
    {
        OneShot* oneShot = node->GetData();
        if (SoundChannelInstance* channel = oneShot->channel.Get())
            channel->SetOwnerSource(nullptr);
        node->RemoveFromList();
        KavelDelete(oneShot, kMemAudio);
    }
    m_Channel = SoundChannel();
}

void AudioSource::InitializeClass()
{
    // Lets the source hear of components added to its object later, so that a new script filter
    // joins the sound without a new Play. Before the wet group exists the handler does nothing,
    // and the next play attaches the filters.
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &AudioSource::OnDidAddComponent, 0);
}

void AudioSource::OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}

// ---------------------------------------------------------------- transfer

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the transfers and the Align calls below make up the stored layout. Changing
    // either breaks data already written unless the version is raised and the old layout is still
    // read.
    transfer.SetVersion(kVersion);
    if constexpr (TransferFunction::IsConverting())
    {
        // Remembered for CheckConsistency, which adjusts the pan level of upgraded sources once
        // their clip can be looked up.
        if (!transfer.IsCurrentVersion())
            m_UpgradedData = true;
        if (transfer.IsStoredVersion(1))
        {
            // These three values have no member any more. They are read into locals, baked into
            // the rolloff curve together with the volume, and dropped. The defaults apply when the
            // data lacks a field.
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            ConvertLegacyRolloff(m_RolloffCustomCurve, m_Volume, rolloffFactor, minVolume, maxVolume, m_MaxDistance);
            m_RolloffMode = 2;
            // Version 1 data holds none of the fields below, so they keep the values they had
            // before the transfer.
            return;
        }
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kMetaScriptField);
    // Pads after the single-byte flags so that the following float starts on an aligned offset;
    // the later Align calls do the same for their runs of flags.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 2 stored these key times in world units, while EvaluateCurveAtDistance expects
        // fractions of the maximum distance. The conversion has to come after m_MaxDistance has
        // been read, since it divides by it.
        if (transfer.IsStoredVersion(2))
        {
            ScaleSourceCurveTimes(m_RolloffCustomCurve, m_MaxDistance);
            ScaleSourceCurveTimes(m_PanLevelCustomCurve, m_MaxDistance);
            ScaleSourceCurveTimes(m_SpreadCustomCurve, m_MaxDistance);
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(AudioSource)

void AudioSource::ConvertLegacyRolloff(AnimationCurve& curve, float volume, float rolloffFactor, float minVolume,
                                       float maxVolume, float maxDistance)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    auto gain = [&](float x)
    {
        // Inverse distance gain that equals the volume at distance 1. With volume 1 and factor 2,
        // distance 3 gives q = 5 and a gain of 0.2. Close in, q can reach zero or below, and the
        // plain volume is used instead of dividing. The minimum is applied last, so it wins if the
        // two limits cross.
        const float q = (x - 1.0f) * rolloffFactor + 1.0f;
        float value = q > 0.0f ? volume / q : volume;
        value = std::min(value, maxVolume);
        return std::max(value, minVolume);
    };
    curve.AddKey(AnimationCurve::Keyframe(0.0f, gain(0.0f), 0.0f, 0.0f));
    // Keys double in distance, which puts most of them near the source where the gain changes
    // fastest. For a maximum of 500 they run from 0.1 to 409.6, 13 in all, plus one at each end of
    // the range.
    for (float x = 0.1f; x < maxDistance; x *= 2.0f)
    {
        // The slopes on each side are measured a tenth of the distance away, so the step grows
        // with the key spacing. Separate in and out slopes keep the corners that the volume limits
        // cut into the gain.
        const float step = x / 10.0f;
        const float value = gain(x);
        curve.AddKey(AnimationCurve::Keyframe(x, value, (value - gain(x - step)) / step, (gain(x + step) - value) / step));
    }
    curve.AddKey(AnimationCurve::Keyframe(maxDistance, gain(maxDistance), 0.0f, 0.0f));
    curve.InvalidateCache();
}

// ---------------------------------------------------------------- state

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Depends on the minimum clamped just above, so the order matters. The small margin keeps the
    // maximum above zero even with a minimum of 0, as curve lookups divide by it.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    // Times are fractions of the maximum distance: the reset rolloff falls from full gain at the
    // source to silence at time 1. The reverb mix alone may go up to 1.1, the range
    // ApplyReverbZoneMix works with.
    CheckSourceCurve(m_RolloffCustomCurve, 1.0f, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    CheckSourceCurve(m_PanLevelCustomCurve, 1.0f, {{0.0f, 0.0f}});
    CheckSourceCurve(m_SpreadCustomCurve, 1.0f, {{0.0f, 0.0f}});
    CheckSourceCurve(m_ReverbZoneMixCustomCurve, 1.1f, {{0.0f, 1.0f}});
    // Older data kept the 2D or 3D choice on the clip. A clip not marked 3D makes the upgraded
    // source fully 2D by setting its pan level and first reverb mix value to 0. A pan curve with
    // several keys is kept, and without a clip nothing changes.
    if (m_UpgradedData && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        const AudioClip* clip = GetAudioClip();
        if (clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKeys()[0].value = 0.0f;
            m_PanLevelCustomCurve.InvalidateCache();
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
            {
                m_ReverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
                m_ReverbZoneMixCustomCurve.InvalidateCache();
            }
        }
    }
}

void AudioSource::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = m_Spatialize = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = 0;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    // Emptied on purpose: CheckConsistency below fills empty curves with their reset keys, so it
    // has to run after this loop.
    for (AnimationCurve* curve :
         {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    {
        curve->RemoveKeys(0, curve->GetKeyCount());
        curve->InvalidateCache();
    }
    CheckConsistency();
}

void AudioSource::AwakeAfterLoad(int32_t awakeMode)
{
    if (IsActiveAndEnabled())
    {
        ApplyParameters();
        // While no channel is alive, UpdateParameters leaves the last position alone. Taking the
        // current one here keeps a move made in between from counting as speed: a jump of 100
        // units at 50 steps a second would read as 5000 units a second.
        if ((awakeMode & (1 | 4 | 8)) != 0)
            m_LastUpdatePosition = GetWorldPosition();
    }
    Super::AwakeAfterLoad(awakeMode);
}

void AudioSource::RegisterWithManager()
{
    // Sources start by themselves just while the world is playing, so enabling one in an idle
    // scene makes no sound.
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
}

void AudioSource::UnregisterFromManager()
{
    Stop(true);
    ReleaseKitObjects();
}

void AudioSource::Update()
{
    // Mode 0 means not decided yet, and the manager picks the mode from the game object the first
    // time. Mode 2 updates here and mode 1 in FixedUpdate, so a source gets its velocity from one
    // of the two loops and not from both.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2 && IsActiveAndEnabled())
        UpdateParameters();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1 && IsActiveAndEnabled())
        UpdateParameters();
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip.Dereference();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Setting the same clip again must not cut off the running sound. A different one stops the
    // main channel and the one-shots before the reference changes.
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip.SetInstanceID(id);
}

SoundChannelInstance* AudioSource::GetOneShotChannel(int index) const
{
    // Counts in list order, oldest first. An index outside the list gives null, and so does a
    // one-shot whose channel is gone.
    int i = 0;
    for (AudioListNode<OneShot>* node = m_OneShots.front(); node != nullptr; node = m_OneShots.next(node), ++i)
        if (i == index)
            return node->GetData()->channel.Get();
    return nullptr;
}

// Calls f on the main channel with true, then on each one-shot channel with false, skipping dead
// ones. f should not stop a channel, because stopping removes one-shots from the list being
// walked; Stop gathers its channels first for that reason.
template <class F> void AudioSource::ForEachChannel(F&& f)
{
    if (SoundChannelInstance* main = m_Channel.Get())
        f(*main, true);
    m_OneShots.ForEach(
        [&](OneShot& oneShot)
        {
            if (SoundChannelInstance* channel = oneShot.channel.Get())
                f(*channel, false);
        });
}

// ---------------------------------------------------------------- setters

void AudioSource::SetVolume(float volume)
{
    // NaN would pass the clamp and leave no volume in range: it is refused.
    if (!std::isnan(volume))
        m_Volume = std::clamp(volume, 0.0f, 1.0f);
    float value = m_Volume;
    // With a spatializer, the distance gain is blended in here by the spatial blend. Volume 0.8,
    // gain 0.25 and blend 0.5 give 0.8 * 0.625 = 0.5. The result goes to the channels alone;
    // m_Volume keeps the user's value, so repeated calls don't compound.
    if (m_SpatializerData != nullptr)
        value *= (GetDistanceGain() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
    ForEachChannel(
        [value](SoundChannelInstance& channel, bool)
        {
            channel.m_Volume = value;
            channel.UpdateVolume();
        });
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        SourceWarning("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", this);
        return;
    }
    if (std::isnan(pitch))
    {
        SourceWarning("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", this);
        return;
    }
    // A negative pitch plays backwards, which needs samples that can be read in any order.
    // Compressed clips that are not decompressed at load are refused, and the stored pitch stays
    // as it was.
    if (pitch < 0.0f)
    {
        const AudioClip* clip = GetAudioClip();
        if (clip != nullptr && clip->m_CompressionFormat != 0 && clip->m_LoadType != SampleClip::kDecompressOnLoad)
        {
            SourceWarning("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                          "supported for AudioClips which are stored in an uncompressed format or will be "
                          "decompressed at load time.",
                          this);
            return;
        }
    }
    // No clamp here: the range from -3 to 3 is enforced in CheckConsistency, so a script can go
    // beyond it until that runs.
    m_Pitch = pitch;
    ForEachChannel(
        [pitch](SoundChannelInstance& channel, bool)
        {
            channel.m_Pitch = pitch;
            channel.UpdatePitch();
        });
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([this](SoundChannelInstance& channel, bool) { channel.setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([this](SoundChannelInstance& channel, bool) { channel.set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ForEachChannel([this](SoundChannelInstance& channel, bool)
                   { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Uses the current minimum, so when both distances change the minimum has to be set first, as
    // ApplyParameters does.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([this](SoundChannelInstance& channel, bool)
                   { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are told false whatever the setting, since a looping one-shot would never end and
    // never leave the list.
    ForEachChannel([loop](SoundChannelInstance& channel, bool main) { channel.SetLoop(main ? loop : false); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([mute](SoundChannelInstance& channel, bool) { channel.setMute(mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // The groups are revisited just when the wanted state differs from the DSP's presence. If no
    // DSP could be made they still differ, so later calls try again.
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateAudioGroups();
}

void AudioSource::ApplyParameters()
{
    // Pushes the stored settings through their setters, which is how a new channel receives them.
    // UpdateParameters comes before SetVolume because it refreshes the spatial blend that
    // SetVolume reads.
    ApplyOutputRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    UpdateParameters();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// ---------------------------------------------------------------- groups and routing

void AudioSource::CreateAudioGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    // Existing groups are kept, so this can run before each play. A failed creation is reported
    // and leaves the pointer null, which ApplyOutputRouting and AttachFilterDSPs check.
    if (m_dryGroup == nullptr)
        SOURCE_REPORT(system->createChannelGroup("ASrcDryGroup", &m_dryGroup),
                      "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        SOURCE_REPORT(system->createChannelGroup("ASrcWetGroup", &m_wetGroup),
                      "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    if (!m_Spatialize)
    {
        // The data pointer was filled in when the DSP was instantiated, so both are dropped
        // together. With it null, SetVolume and the parameter updates go back to their plain
        // paths.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && HasSpatializerPlugin())
    {
        EffectDefinitionHolder* definition = FindSpatializerDefinition();
        if (definition == nullptr)
            SourceWarning("Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                          "the audio project settings, but the associated plugin was not found or initialized "
                          "properly. Please make sure that the selected spatializer is compatible with the target.",
                          this);
        else
        {
            m_SpatializerDSP = InstantiateEffect(*definition, system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP == nullptr)
            {
                m_SpatializerData = nullptr;
                SourceWarning("Audio source failed to initialize audio spatializer. Please check that the project "
                              "audio settings and make sure that the selected spatializer is compatible with the "
                              "target.",
                              this);
            }
            else if (m_dryGroup != nullptr)
                m_dryGroup->addDSP(m_SpatializerDSP, nullptr);
        }
    }
    // ApplyParameters must not be called from here: it ends in SetSpatialize, which comes back to
    // this method while no DSP could be made, and the two would recurse without end.
    ApplyOutputRouting();
    UpdateParameters();
}

void AudioSource::ApplyOutputRouting()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    // A mixer group the source names takes its output; none resolves here,
    // so the source plays through the manager's groups.
    FMOD::ChannelGroup* newParentGroup = GetAudioMixerGroupChannelGroup(m_OutputAudioMixerGroup.GetInstanceID());
    if (newParentGroup == nullptr)
        newParentGroup = m_IgnoreListenerVolume
            ? (m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                       : manager->GetChannelGroup_FX_IgnoreVolume())
            : (m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume()
                                       : manager->GetChannelGroup_FX_UseVolume());
    if (newParentGroup == nullptr)
        return;
    // The parents are compared first so that groups already in place are not moved again. Normally
    // the dry group sits inside the wet group; with effects bypassed it goes straight under the
    // output group, and the filters on the wet group no longer touch the sound.
    FMOD::ChannelGroup* parentGroup = nullptr;
    SOURCE_REPORT(m_dryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
    if (m_BypassEffects)
    {
        if (parentGroup != newParentGroup)
            SOURCE_REPORT(newParentGroup->addGroup(m_dryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parentGroup != m_wetGroup)
        SOURCE_REPORT(m_wetGroup->addGroup(m_dryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    parentGroup = nullptr;
    SOURCE_REPORT(m_wetGroup->getParentGroup(&parentGroup), "m_wetGroup->getParentGroup(&parentGroup)");
    if (parentGroup != newParentGroup)
        SOURCE_REPORT(newParentGroup->addGroup(m_wetGroup), "newParentGroup->addGroup(m_wetGroup)");
    UpdateEffectActivity(false);
}

void AudioSource::CollectFilterDSPs(dynamic_array<FMOD::DSP*>& dsps, bool create) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Filters come out in component order, and Play relies on this by using the first as its sound
    // source. With create false, just the DSPs that exist already are gathered, so Stop doesn't
    // make new ones merely to remove them.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kMonoBehaviourClassID))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        void* dsp = create ? behaviour.GetOrCreateAudioFilterDSP() : behaviour.GetAudioFilterDSP();
        if (dsp != nullptr)
            dsps.push_back(static_cast<FMOD::DSP*>(dsp));
    }
}

void AudioSource::AttachFilterDSPs()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // The filter that generates the sound already feeds the channel. Removing it and adding it
        // to the wet group would break that link.
        if (dsp == m_PlayingDSP)
            continue;
        // This runs again on later plays and when components are added, so a filter may already be
        // connected; it is unhooked before it is added once more.
        SOURCE_REPORT(dsp->remove(), "dsp->remove()");
        SOURCE_REPORT(m_wetGroup->addDSP(dsp, 0), "m_wetGroup->addDSP(dsp, 0)");
    }
}

// ---------------------------------------------------------------- playing

AudioManager* AudioSource::PrepareToPlay(AudioClip* clip)
{
    // A null result tells the caller not to play. A missing or disabled audio system is silent,
    // while an inactive source logs a warning.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    if (!IsActiveAndEnabled())
    {
        SourceWarning("Can not play a disabled audio source", this);
        return nullptr;
    }
    CreateAudioGroups();
    WakeAudioMixerOfGroup(m_OutputAudioMixerGroup.GetInstanceID());
    // Clips not loaded up front start loading here, before the caller asks them for a channel.
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kLoadStateNone)
        clip->LoadAudioData();
    return manager;
}

void AudioSource::Play(double time)
{
    AudioClip* clip = GetAudioClip();
    AudioManager* manager = PrepareToPlay(clip);
    if (manager == nullptr)
        return;

    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->setChannelGroup(m_dryGroup);
        // Play on a paused channel resumes it where it stood. UpdatePauseState works out the pause
        // afresh, so the channel stays silent while the manager itself is paused.
        if (channel->m_Paused)
        {
            ApplyParameters();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        // One-shots go on sounding. If there are none, Stop also unhooks the filters, which is why
        // they are attached again further down.
        Stop(false);
    }

    if (!SourceChannelAlive(m_Channel))
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true);
            if (SoundChannelInstance* channel = m_Channel.Get())
                channel->SetOwnerSource(this);
        }
        else
        {
            dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
            CollectFilterDSPs(dsps, true);
            if (dsps.empty())
            {
                char message[1024];
                std::snprintf(message, sizeof(message),
                              "Only custom filters can be played. Please add a custom filter or an audioclip to the "
                              "audiosource (%s).",
                              GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "");
                LogMessage(message, 0, "", __LINE__, kLogModeWarningWithLocation, 0);
                return;
            }
            // The first filter acts as the generator; the others are attached to the wet group
            // later and process its output.
            FMOD::DSP* dsp = dsps[0];
            AudioCustomFilter* filter = nullptr;
            SOURCE_REPORT(dsp->getUserData((void**)&filter), "m_PlayingDSP->getUserData((void**)&filter)");
            // A filter can serve a source or a listener but not both. The DSP's user data leads
            // back to its filter, where the one that claimed it first is recorded.
            if (filter != nullptr && filter->listener != nullptr)
            {
                SourceWarning("GameObject has both an AudioSource and an AudioListener attached. While built-in "
                              "filters like lowpass are instantiated separately, the custom script DSP filter "
                              "components may only be used by either the AudioSource or AudioListener at a time. In "
                              "this case it was attached to the AudioListener first, so it remains connected to this.",
                              this);
                return;
            }
            if (filter != nullptr)
                filter->playingSource = this;
            m_PlayingDSP = dsp;
            SOURCE_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
            FMOD::System* system = manager->GetFMODSystem();
            FMOD::Channel* fmodChannel = nullptr;
            // Started paused, so that mode, frequency, group and position are in place before
            // anything is heard.
            const FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
            if (result != FMOD_OK)
            {
                // Running out of channels can happen in normal play and is a warning; other
                // failures are logged as errors.
                if (result == FMOD_ERR_CHANNEL_ALLOC)
                    SourceWarning("Ran out of virtual channels. Sound will not be played.", this);
                else
                {
                    char message[512];
                    std::snprintf(message, sizeof(message), "Sound could not be played. FMOD Error: %s",
                                  FMOD_ErrorText(result));
                    LogMessage(message, 0, "", __LINE__, kLogModeError, GetInstanceID());
                }
                return;
            }
            const FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
            SOURCE_REPORT(fmodChannel->setMode(mode), "fmodChannel->setMode (mode)");
            int samplerate = 0;
            SOURCE_REPORT(system->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL),
                          "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, "
                          "NULL)");
            // Running the channel at the mixer's own rate avoids resampling, so the filter makes
            // one sample for each output sample.
            SOURCE_REPORT(fmodChannel->setFrequency(static_cast<float>(samplerate)),
                          "fmodChannel->setFrequency(samplerate)");
            // An empty sound handle, because there is no clip behind this channel; it just wraps
            // the FMOD channel started above.
            m_Channel = CreateSoundChannel(SoundHandle(), true);
            m_Channel->SetFMODChannel(fmodChannel);
            m_Channel->SetOwnerSource(this);
        }
    }

    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->setChannelGroup(m_dryGroup);
        // Has to run after m_PlayingDSP is set, since AttachFilterDSPs skips that one. The channel
        // is looked up again below, as it may be gone after the calls in between.
        AttachFilterDSPs();
        ApplyParameters();
        m_Paused = false;
        if (SoundChannelInstance* started = m_Channel.Get())
            started->SetPositionPCM(m_StartPosition);
        // The scheduler starts the channel. This comes last, so a sound begins with its settings,
        // filters and start position in place.
        manager->ScheduleSource(*this, time);
    }
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = PrepareToPlay(&clip);
    if (manager == nullptr)
        return;
    // Each call gets its own entry and channel, so one-shots overlap instead of replacing each
    // other. The entry is freed by RemoveChannel when its channel ends, or by the destructor.
    OneShot* oneShot = KavelNew<OneShot>(kMemAudio);
    oneShot->channel = clip.CreateChannel(true);
    SoundChannelInstance* channel = oneShot->channel.Get();
    if (channel == nullptr)
    {
        // The entry is not in the list yet, so it can be freed directly.
        KavelDelete(oneShot, kMemAudio);
        return;
    }
    channel->m_Flags |= SoundChannelInstance::kFlagOneShot;
    channel->m_OneShotScale = volumeScale;
    channel->SetLoop(false);
    channel->SetOwnerSource(this);
    AttachFilterDSPs();
    if (m_dryGroup != nullptr)
        channel->setChannelGroup(m_dryGroup);
    const FMOD_VECTOR position = ToKitVector(GetWorldPosition());
    channel->set3DAttributes(&position, nullptr);
    // Listed before ApplyParameters, because the setters find one-shots through this list and
    // would otherwise miss the new channel.
    m_OneShots.push_back(oneShot->node);
    ApplyParameters();
    if (SoundChannelInstance* alive = oneShot->channel.Get())
    {
        const Vector3f where = GetWorldPosition();
        const float invDeltaTime = GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetInvDeltaTime() : 1.0f;
        UpdateChannelParameters(*alive, where, (where - m_LastUpdatePosition) * invDeltaTime);
        m_LastUpdatePosition = where;
        SetVolume(m_Volume);
    }
    manager->AddAudioSource(*this);
    // The flag belongs to the whole source, so playing a one-shot also resumes a paused main
    // channel.
    m_Paused = false;
    UpdatePauseState();
}

void AudioSource::Stop(bool stopOneShots)
{
    // Forgets the scheduled times, so that a later pause doesn't shift delays of a channel that is
    // gone.
    m_HasScheduledStartDelay = false;
    m_HasScheduledEndDelay = false;
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    m_Channel = SoundChannel();
    if (stopOneShots && !m_OneShots.empty())
    {
        // Each stop removes its one-shot, so the channels are gathered first.
        dynamic_array<SoundChannelInstance*> stopList(kMemTempAlloc);
        m_OneShots.ForEach(
            [&](OneShot& oneShot)
            {
                SoundChannelInstance* channel = oneShot.channel.Get();
                if (channel != nullptr && std::find(stopList.begin(), stopList.end(), channel) == stopList.end())
                    stopList.push_back(channel);
            });
        for (SoundChannelInstance* channel : stopList)
            channel->Stop();
    }
    // The generator is taken off its channel and its filter released from this source, so that
    // another can play it. The user data is read before the pointer is cleared.
    if (m_PlayingDSP != nullptr)
    {
        SOURCE_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        AudioCustomFilter* filter = nullptr;
        SOURCE_REPORT(m_PlayingDSP->getUserData((void**)&filter), "m_PlayingDSP->getUserData((void**)&filter)");
        if (filter != nullptr)
            filter->playingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // The filters and the manager's registration are shared by the main channel and the one-shots.
    // After Stop(false) with a one-shot still sounding, both stay until a later Stop finds the
    // list empty.
    if (m_OneShots.empty())
    {
        dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
        CollectFilterDSPs(dsps, false);
        for (FMOD::DSP* dsp : dsps)
            SOURCE_REPORT(dsp->remove(), "dsp->remove()");
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(*this);
    }
}

void AudioSource::RemoveChannel(SoundChannelInstance* channel)
{
    if (channel == nullptr)
        return;
    // The main channel is not in the one-shot list, so clearing its handle, delays and schedule is
    // all it needs.
    if (channel == m_Channel.Get())
    {
        m_Channel = SoundChannel();
        m_HasScheduledStartDelay = false;
        m_HasScheduledEndDelay = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(*this);
        return;
    }
    m_OneShots.ForEach(
        [&](OneShot& oneShot)
        {
            if (oneShot.channel.Get() != channel)
                return;
            // Unlinked before it is freed, as the node lives inside the one-shot. The node being
            // visited disappears here, so nothing may use oneShot after the delete.
            oneShot.node.RemoveFromList();
            oneShot.channel = SoundChannel();
            KavelDelete(&oneShot, kMemAudio);
        });
}

bool AudioSource::IsPlaying()
{
    // A scheduled source counts as playing before it is heard, and so does one with one-shots
    // left, unless the source is paused.
    if ((m_ScheduledNode.IsInList() || !m_OneShots.empty()) && !m_Paused)
        return true;
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return false;
    bool playing = false;
    // A channel that can't answer may still be waiting to start, which counts as playing.
    if (channel->isPlaying(&playing) != FMOD_OK)
        return channel->IsWaiting();
    if (!playing)
        return false;
    return !channel->m_Paused;
}

void AudioSource::ReleaseKitObjects()
{
    // Channels play inside the groups, so they are stopped before the DSP and groups are released.
    // The pointers end up null, which makes CreateAudioGroups build new ones and lets this method
    // run twice without harm.
    Stop(true);
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        SOURCE_REPORT(m_dryGroup->release(), "m_dryGroup->release()");
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        SOURCE_REPORT(m_wetGroup->release(), "m_wetGroup->release()");
    m_wetGroup = nullptr;
}

// ---------------------------------------------------------------- pause and effects

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool pausedNow = manager->IsPaused(m_IgnoreListenerPause);
    // Notes the clock when the manager's pause begins. On resume, scheduled starts and ends move
    // by the time that passed: paused at clock 48000 and resumed at 96000, they shift by 48000. A
    // pause of the source alone doesn't do this.
    if (pausedNow && m_PauseStartClock == 0)
        m_PauseStartClock = manager->GetDSPClock();
    else if (!pausedNow && m_PauseStartClock != 0)
    {
        if (m_HasScheduledStartDelay || m_HasScheduledEndDelay)
            ShiftDelays(manager->GetDSPClock() - m_PauseStartClock);
        m_PauseStartClock = 0;
    }
    // Either pause silences the channels, so lifting the manager's pause doesn't resume a source
    // that was paused by itself.
    const bool paused = pausedNow || m_Paused;
    ForEachChannel(
        [paused](SoundChannelInstance& channel, bool)
        {
            channel.m_Paused = paused;
            channel.UpdatePauseState();
        });
    UpdateEffectActivity(false);
}

void AudioSource::ShiftDelays(uint64_t shift)
{
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return;
    const std::pair<bool, FMOD_DELAYTYPE> kinds[] = {{m_HasScheduledStartDelay, FMOD_DELAYTYPE_DSPCLOCK_START},
                                                      {m_HasScheduledEndDelay, FMOD_DELAYTYPE_DSPCLOCK_END}};
    for (const auto& [set, type] : kinds)
    {
        if (!set)
            continue;
        unsigned int hi = 0, lo = 0;
        channel->getDelay(type, &hi, &lo);
        // The clock is 64 bits wide but passed as two halves. Adding to the joined value carries
        // properly: hi 0 and lo 0xFFFFFFFF plus 1 becomes hi 1 and lo 0.
        const uint64_t delay = ((static_cast<uint64_t>(hi) << 32) | lo) + shift;
        channel->setDelay(type, static_cast<unsigned int>(delay >> 32), static_cast<unsigned int>(delay & 0xFFFFFFFFu));
    }
}

void AudioSource::UpdateEffectActivity(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    bool active = true;
    // Without virtualized effects the DSP stays as it is, unless force asks for it to be switched
    // on.
    if (!manager->GetVirtualizeEffects())
    {
        if (!force)
            return;
    }
    else
    {
        // Starts as true, so a source with no channels at all counts as virtual and its
        // spatializer is switched off. One audible channel is enough to keep it active.
        bool allVirtual = true;
        if (SoundChannelInstance* main = m_Channel.Get())
            main->isVirtual(&allVirtual);
        m_OneShots.ForEach(
            [&](OneShot& oneShot)
            {
                bool isVirtual = true;
                if (SoundChannelInstance* channel = oneShot.channel.Get())
                    channel->isVirtual(&isVirtual);
                allVirtual = allVirtual && isVirtual;
            });
        active = !allVirtual;
    }
    if (m_SpatializerDSP != nullptr)
        SOURCE_REPORT(m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive (active)");
}

// ---------------------------------------------------------------- per-frame parameters

Vector3f AudioSource::GetWorldPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float AudioSource::GetListenerDistance(const Vector3f& position) const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListenerLink* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    // Without a listener the distance is 0, so the source is treated as if it were right at the
    // ear.
    return listener != nullptr ? Magnitude(position - listener->GetLastPosition()) : 0.0f;
}

float AudioSource::EvaluateCurveAtDistance(AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // Curves run over fractions of the maximum distance: 125 units with a maximum of 500 is looked
    // up at 0.25. A single key is a constant and needs no lookup, which also covers a maximum of
    // 0. An empty curve gives 0.
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

void AudioSource::UpdateParameters()
{
    // One position and velocity for every channel of the pass: the last
    // position moves once per pass, not once per channel.
    const Vector3f position = GetWorldPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const Vector3f velocity = (position - m_LastUpdatePosition) * invDeltaTime;
    bool any = false;
    m_OneShots.ForEach(
        [&](OneShot& oneShot)
        {
            if (SoundChannelInstance* channel = oneShot.channel.Get())
            {
                UpdateChannelParameters(*channel, position, velocity);
                any = true;
            }
        });
    if (SoundChannelInstance* main = m_Channel.Get())
    {
        UpdateChannelParameters(*main, position, velocity);
        any = true;
    }
    if (!any)
        return;
    m_LastUpdatePosition = position;
    // Set again after each move, since with a spatializer the volume depends on the distance and
    // blend just updated.
    SetVolume(m_Volume);
}

void AudioSource::UpdateChannelParameters(SoundChannelInstance& channel, const Vector3f& position,
                                          const Vector3f& velocity)
{
    bool playing = false;
    // Skips a channel whose FMOD handle is no longer valid. Other errors don't stop the update,
    // because a channel still waiting to start needs its parameters as well.
    if (channel.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const FMOD_VECTOR pos = ToKitVector(position);
    const FMOD_VECTOR vel = ToKitVector(velocity);
    channel.set3DAttributes(&pos, &vel);
    const float distance = GetListenerDistance(position);
    ApplySpatialParameters(channel, distance);
    ApplyReverbZoneMix(channel, distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        Matrix4x4f sourceMatrix;
        // The identity stands in when the object has no transform, so the plugin doesn't read an
        // uninitialized matrix.
        sourceMatrix.SetIdentity();
        if (transform != nullptr)
            sourceMatrix = transform->GetLocalToWorldMatrix();
        std::memcpy(m_SpatializerData->sourceMatrix, sourceMatrix.GetPtr(), sizeof(float) * 16);
        AudioManager* manager = GetAudioManagerPtr();
        AudioListenerLink* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
        const Matrix4x4f listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : sourceMatrix;
        std::memcpy(m_SpatializerData->listenerMatrix, listenerMatrix.GetPtr(), sizeof(float) * 16);
    }
}

void AudioSource::ApplySpatialParameters(SoundChannelInstance& channel, float distance)
{
    const float spatialBlendLevel = std::clamp(EvaluateCurveAtDistance(m_PanLevelCustomCurve, distance), 0.0f, 1.0f);
    const float spread = EvaluateCurveAtDistance(m_SpreadCustomCurve, distance);
    // The curve's range from 0 to 1 covers a full circle: 0.25 gives 90 degrees, and values beyond
    // either end are held at 0 or 360.
    const float spreadDegrees = spread < 0.0f ? 0.0f : spread > 1.0f ? 360.0f : spread * 360.0f;
    const float stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    if (m_SpatializerDSP != nullptr)
    {
        // The spatializer does the placing itself, so FMOD gets fixed values here and the source's
        // own blend, spread and pan go to the plugin through its data below. Applying them in both
        // places would count them twice.
        channel.set3DPanLevel(1.0f);
        channel.set3DSpread(180.0f);
        channel.setPan(0.0f);
    }
    else
    {
        channel.set3DPanLevel(spatialBlendLevel);
        channel.set3DSpread(spreadDegrees);
        channel.setPan(stereoPan);
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = spatialBlendLevel;
        m_SpatializerData->spread = spreadDegrees;
        m_SpatializerData->stereoPan = stereoPan;
    }
}

void AudioSource::ApplyReverbZoneMix(SoundChannelInstance& channel, float distance)
{
    const float mix =
        m_BypassReverbZones ? 0.0f
                            : std::clamp(EvaluateCurveAtDistance(m_ReverbZoneMixCustomCurve, distance), 0.0f, 1.1f);
    // The current properties are read first, so that writing them back changes just Room.
    FMOD_REVERB_CHANNELPROPERTIES props{};
    channel.getReverbProperties(&props);
    // Room is in hundredths of a decibel. A mix of 1 gives 0, 0.1 about -2000 and 0 the floor of
    // -10000. Above 1 the scale turns linear and the top value of 1.1 gives 1000; the logarithm is
    // never taken of 0.
    if (mix > 1.0f)
        props.Room = static_cast<int>((mix - 1.0f) * 10000.0f);
    else if (mix > 0.0f)
        props.Room = static_cast<int>(2000.0f * std::log10(mix));
    else
        props.Room = -10000;
    channel.setReverbProperties(&props);
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = mix;
}

float AudioSource::GetDistanceGain()
{
    const float distance = GetListenerDistance(GetWorldPosition());
    AudioManager* manager = GetAudioManagerPtr();
    float gain = ComputeAudioRolloffGain(m_RolloffMode, m_MinDistance, m_MaxDistance, &m_RolloffCustomCurve,
                                         manager != nullptr ? manager->GetRolloffScale() : 1.0f, distance);
    // A spatializer may bring its own distance curve. It receives the computed gain and can
    // replace it; a return of 0 means success.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        AudioEffectState* state = nullptr;
        if (m_SpatializerDSP->getUserData((void**)&state) == FMOD_OK)
        {
            // Filled with the computed gain beforehand, so a callback that succeeds without
            // writing a result leaves the gain unchanged.
            float attenuation = gain;
            if (m_SpatializerData->distanceAttenuationCallback(state, distance, gain, &attenuation) == 0)
                gain = attenuation;
        }
    }
    return gain;
}

// ---------------------------------------------------------------- class passes

namespace
{
// Calls call on every live object of class T.
template <class T> void ForEachLiveAudioObject(void (*call)(T&))
{
    // The objects are gathered before the first call, and the list holds plain pointers. A
    // callback must therefore not destroy other objects of the same class, or a later step would
    // use a dead one.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(T::kClassID, objects);
    for (Object* object : objects)
        call(*static_cast<T*>(object));
}
} // namespace

void InstallAudioSourcePasses()
{
    // Fills in the hooks through which a reset of the audio system reaches sources and clips. They
    // have to be installed before such a reset runs them.
    AudioClassPasses& passes = GetAudioClassPasses();
    passes.releaseSourceKitObjects = []
    { ForEachLiveAudioObject<AudioSource>([](AudioSource& source) { source.ReleaseKitObjects(); }); };
    passes.awakeSourcesAfterReset = []
    { ForEachLiveAudioObject<AudioSource>([](AudioSource& source) { source.AwakeAfterLoad(0); }); };
    passes.unloadClips = [] { ForEachLiveAudioObject<AudioClip>([](AudioClip& clip) { clip.UnloadSound(); }); };
    passes.reloadPersistentClips = []
    { ForEachLiveAudioObject<AudioClip>([](AudioClip& clip) { clip.ReloadAfterReset(); }); };
}
