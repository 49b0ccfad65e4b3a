#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstdint>

// Effect definitions: the record layout native plug-ins use to offer audio
// effects, turned here into kit DSP units whose callbacks run the
// definition's functions with an effect state carrying the engine's DSP clock.

struct AudioEffectState;

using AudioEffectCallback = int (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(AudioEffectState* state, float* inBuffer, float* outBuffer,
                                           unsigned int length, int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int (*)(AudioEffectState* state, unsigned int position);
using AudioEffectSetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float* value,
                                                     char* valueText);
using AudioEffectGetFloatBufferCallback = int (*)(AudioEffectState* state, const char* name, float* buffer,
                                                  int sampleCount);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t reserved;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64);
static_assert(offsetof(AudioEffectParameterDefinition, unit) == 16);
static_assert(offsetof(AudioEffectParameterDefinition, description) == 32);
static_assert(offsetof(AudioEffectParameterDefinition, min) == 40);
static_assert(offsetof(AudioEffectParameterDefinition, defaultValue) == 48);
static_assert(offsetof(AudioEffectParameterDefinition, displayExponent) == 56);

// Definition flags.
constexpr uint64_t kAudioEffectFlagSideChain = 1;
constexpr uint64_t kAudioEffectFlagSpatializer = 2;

struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136);
static_assert(offsetof(AudioEffectDefinition, parameterCount) == 20);
static_assert(offsetof(AudioEffectDefinition, flags) == 24);
static_assert(offsetof(AudioEffectDefinition, name) == 32);
static_assert(offsetof(AudioEffectDefinition, create) == 64);
static_assert(offsetof(AudioEffectDefinition, process) == 88);
static_assert(offsetof(AudioEffectDefinition, parameters) == 104);
static_assert(offsetof(AudioEffectDefinition, getFloatBuffer) == 128);

class EffectDefinitionWrapper;

// State flags.
constexpr uint32_t kAudioEffectStateUpdateRan = 1;
constexpr uint32_t kAudioEffectStatePlayerPaused = 2;
constexpr uint32_t kAudioEffectStateSideChain = 8;
constexpr uint32_t kAudioEffectHostAPIVersion = 0x10300;

// One per kit unit: 128 bytes, of which the effect sees the first 80.
struct AudioEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t reserved0;
    void* hostClock;
    void* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostAPIVersion;
    uint8_t reserved1[40];
    EffectDefinitionWrapper* wrapper;
    FMOD::DSP* dsp;
};
static_assert(sizeof(AudioEffectState) == 128);
static_assert(offsetof(AudioEffectState, currentDSPTick) == 8);
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24);
static_assert(offsetof(AudioEffectState, effectData) == 32);
static_assert(offsetof(AudioEffectState, flags) == 40);
static_assert(offsetof(AudioEffectState, hostClock) == 48);
static_assert(offsetof(AudioEffectState, spatializerData) == 56);
static_assert(offsetof(AudioEffectState, dspBufferLength) == 64);
static_assert(offsetof(AudioEffectState, hostAPIVersion) == 68);
static_assert(offsetof(AudioEffectState, wrapper) == 112);
static_assert(offsetof(AudioEffectState, dsp) == 120);

// What a spatializer gets: two matrices filled by the audio source and room
// for its own values.
// The distance callback answers 0 when it wrote the gain to use.
using AudioDistanceAttenuationCallback = int (*)(AudioEffectState* state, float distance, float gain,
                                                 float* attenuation);
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioDistanceAttenuationCallback distanceAttenuationCallback;
};
static_assert(offsetof(AudioSpatializerData, distanceAttenuationCallback) == 144);
static_assert(sizeof(AudioSpatializerData) == 152);

// The kit description built from one definition, with the copies it points
// into; reference counted, freed with its last reference.
class EffectDefinitionWrapper
{
public:
    static EffectDefinitionWrapper* Create(const AudioEffectDefinition& definition);
    void AddRef() { ++m_RefCount; }
    void Release();

    FMOD_DSP_DESCRIPTION& GetDescription() { return m_Description; }
    const AudioEffectDefinition& GetDefinition() const { return m_Definition; }
    int GetRefCount() const { return m_RefCount; }

private:
    EffectDefinitionWrapper() = default;
    ~EffectDefinitionWrapper() = default;

    FMOD_DSP_DESCRIPTION m_Description;
    AudioEffectDefinition m_Definition;
    int m_RefCount;
};
static_assert(sizeof(EffectDefinitionWrapper) == 280);

// One entry of the effect definitions list.
class EffectDefinitionHolder
{
public:
    explicit EffectDefinitionHolder(const AudioEffectDefinition& definition);
    // A holder of a built-in kit unit type, which instantiation creates instead.
    explicit EffectDefinitionHolder(FMOD_DSP_TYPE builtinType);
    ~EffectDefinitionHolder();
    EffectDefinitionHolder(const EffectDefinitionHolder&) = delete;
    EffectDefinitionHolder& operator=(const EffectDefinitionHolder&) = delete;

    EffectDefinitionWrapper* GetWrapper() const { return m_Wrapper; }
    const AudioEffectDefinition* GetDefinition() const
    {
        return m_Wrapper != nullptr ? &m_Wrapper->GetDefinition() : nullptr;
    }
    FMOD_DSP_TYPE GetBuiltinType() const { return static_cast<FMOD_DSP_TYPE>(m_BuiltinType); }
    // Marks the holders a refresh of the list found again.
    bool IsSeen() const { return m_Seen; }
    void SetSeen(bool seen) { m_Seen = seen; }

private:
    EffectDefinitionWrapper* m_Wrapper = nullptr;
    bool m_Seen = false;
    int32_t m_BuiltinType = 0;
};
static_assert(sizeof(EffectDefinitionHolder) == 16);

// A kit unit for the holder's definition (or its built-in type), with the
// effect data and side-chain buffer in its state; null on failure, nothing
// logged. spatializerData, when given, receives the state's spatializer data.
FMOD::DSP* InstantiateEffect(EffectDefinitionHolder& holder, FMOD::System* system, void* effectData,
                             float* sideChainBuffer, AudioSpatializerData** spatializerData = nullptr);

// The audio manager's effect definitions list, refreshed from the registered
// native plug-ins: count 0 and null when audio is disabled or the list is empty.
EffectDefinitionHolder** CollectEffectDefinitions(int& count);
void CollectSpatializerDefinitions(dynamic_array<EffectDefinitionHolder*>& result);
bool HasSpatializerPlugin();
// The first spatializer whose name is the settings' spatializer plug-in
// exactly; null when none is named or none matches.
EffectDefinitionHolder* FindSpatializerDefinition();

// Frees every holder of the list and the list itself.
void ReleaseEffectDefinitions(dynamic_array<EffectDefinitionHolder*>& list);
