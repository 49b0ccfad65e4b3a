/*
 * Turns plug-in effect definitions into kit DSP units and keeps the audio manager's list of them
 * current. A holder in that list owns one reference to a wrapper, which carries a deep copy of the
 * definition and the kit description built from it. InstantiateEffect hangs a fresh effect state
 * on that description as user data. The static callbacks then fetch the state back from the unit,
 * and the definition's functions from the state's wrapper. Each state holds its own wrapper
 * reference until EffectRelease, so a unit outlives the removal of its holder from the list.
 */
#include "Runtime/Audio/AudioEffectDefinition.h"

#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Player/PlayerServices.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Equals sizeof(AudioEffectState), which the header asserts, so the engine's trailing wrapper and
// dsp pointers fit behind the part the effect sees.
constexpr size_t kEffectStateAllocation = 128;
constexpr size_t kEffectDefinitionsCapacity = 1024;

// The kit's name fields are not terminated when full.
void CopyText(char* destination, size_t capacity, const char* source)
{
    // Zeroing first pads short text: with capacity 16, a 4-character name is followed by 12 zero
    // bytes, while a 20-character one is cut to 16 with no terminator.
    std::memset(destination, 0, capacity);
    std::memcpy(destination, source, strnlen(source, capacity));
}

// The effect state of a kit unit, or the kit's answer when it has none.
FMOD_RESULT StateOf(FMOD_DSP_STATE* dspState, AudioEffectState*& state)
{
    void* userData = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(dspState->instance);
    if (FMOD_RESULT result = dsp->getUserData(&userData); result != FMOD_OK)
        return result;
    // The user data is null once EffectRelease has cleared it, so a later callback on the unit
    // gets an invalid-handle answer instead of freed memory.
    state = static_cast<AudioEffectState*>(userData);
    return state != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

void RefreshFromHostClock(AudioEffectState& state)
{
    const AudioHostClock& clock = *static_cast<const AudioHostClock*>(state.hostClock);
    const uint32_t hostFlags = clock.flags.load(std::memory_order_relaxed);
    // Only the two host bits are replaced; the side-chain bit set at instantiation has to survive.
    // With state flags 9 (side chain, update ran) and host flags 2 (paused), the result is (9 &
    // ~3) | 2 = 10.
    state.flags = (state.flags & ~(kAudioEffectStateUpdateRan | kAudioEffectStatePlayerPaused)) |
                  (hostFlags & (kAudioEffectStateUpdateRan | kAudioEffectStatePlayerPaused));
    state.currentDSPTick = clock.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = clock.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferLength = clock.dspBufferLength.load(std::memory_order_relaxed);
}

const AudioEffectDefinition& DefinitionOf(const AudioEffectState& state)
{
    return state.wrapper->GetDefinition();
}

// A null definition function is skipped; a failing one is unsupported for the kit.
FMOD_RESULT Answer(int result)
{
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

// Also frees the spatializer data a create made, even one the kit refused.
void FreeEffectState(AudioEffectState* state)
{
    KAVEL_FREE(kMemAudio, state->spatializerData);
    // The wrapper pointer lives in the state, so its reference is given back before the state's
    // memory goes.
    if (state->wrapper != nullptr)
        state->wrapper->Release();
    KAVEL_FREE(kMemAudio, state);
}

FMOD_RESULT EffectCreate(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    // Done before the definition's create function runs, so that function already sees a current
    // tick, sample rate and buffer length.
    RefreshFromHostClock(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    if ((definition.flags & kAudioEffectFlagSpatializer) != 0)
    {
        auto* data = static_cast<AudioSpatializerData*>(KAVEL_MALLOC(kMemAudio, sizeof(AudioSpatializerData)));
        std::memset(data, 0, sizeof(AudioSpatializerData));
        // Index i * 5 walks the diagonal of a 4x4 matrix (0, 5, 10, 15), so both matrices start as
        // identity.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        // From here FreeEffectState owns the block. InstantiateEffect reads this pointer after the
        // kit call returns, to pass it to its caller.
        state->spatializerData = data;
    }
    dspState->plugindata = state;
    state->dsp = reinterpret_cast<FMOD::DSP*>(dspState->instance);
    return definition.create != nullptr ? Answer(definition.create(state)) : FMOD_OK;
}

FMOD_RESULT EffectRelease(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    // Detaches the state before anything is freed, so StateOf cannot hand it out again.
    reinterpret_cast<FMOD::DSP*>(dspState->instance)->setUserData(nullptr);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    // The result is kept in a local and the definition used before FreeEffectState, since that may
    // drop the last wrapper reference and free the definition too. A failing release function does
    // not stop the freeing.
    const FMOD_RESULT result = definition.release != nullptr ? Answer(definition.release(state)) : FMOD_OK;
    FreeEffectState(state);
    return result;
}

// The clock fields are not refreshed here; the effect sees those of the last create or read.
FMOD_RESULT EffectReset(FMOD_DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.reset != nullptr ? Answer(definition.reset(state)) : FMOD_OK;
}

FMOD_RESULT EffectRead(FMOD_DSP_STATE* dspState, float* inBuffer, float* outBuffer, unsigned int length,
                       int inChannels, int outChannels)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    RefreshFromHostClock(*state);
    bool holdsThisBlock = false;
    // Needs both a buffer and the flag, which InstantiateEffect sets only for definitions that
    // declare a side chain.
    if (state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateSideChain) != 0)
    {
        // The buffer counts as current when exactly one block has passed since the last read. With
        // length 1024, ticks 4096 then 5120 match; a jump to 6144 gives 2048, so the buffer is
        // silenced. The ticks are unsigned, so a clock that went back gives a huge difference and
        // also fails the test.
        holdsThisBlock = state->currentDSPTick - state->previousDSPTick == length;
        // A buffer filled for an earlier block must not be heard now.
        if (!holdsThisBlock)
            std::memset(state->sideChainBuffer, 0, sizeof(float) * length * static_cast<size_t>(inChannels));
    }
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    const FMOD_RESULT result =
        definition.process != nullptr
            ? Answer(definition.process(state, inBuffer, outBuffer, length, inChannels, outChannels))
            : FMOD_OK;
    // Moved on only after process has run, so the effect can compare both ticks, and moved even
    // when process fails, so that the next block is still measured from this one.
    state->previousDSPTick = state->currentDSPTick;
    // The content has been consumed; clearing it lets the next block's side-chain input start from
    // silence.
    if (holdsThisBlock)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * length * static_cast<size_t>(inChannels));
    return result;
}

FMOD_RESULT EffectSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.setPosition != nullptr ? Answer(definition.setPosition(state, position)) : FMOD_OK;
}

// The kit's index can go straight to the plug-in because Create fills the kit's parameter array in
// the same order as the definition's.
FMOD_RESULT EffectSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.setFloatParameter != nullptr ? Answer(definition.setFloatParameter(state, index, value))
                                                   : FMOD_OK;
}

FMOD_RESULT EffectGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(dspState, state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.getFloatParameter != nullptr
               ? Answer(definition.getFloatParameter(state, index, value, valueText))
               : FMOD_OK;
}

char* CopyDescriptionText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // The extra byte carries the terminator along; the copy belongs to the wrapper, which frees it
    // in Release.
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(KAVEL_MALLOC(kMemNewDelete, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

// The wrapper comes back with a count of 0, so the caller must AddRef before anything can release
// it. Names, units and descriptions are copied; the function pointers still lead into the plug-in.
EffectDefinitionWrapper* EffectDefinitionWrapper::Create(const AudioEffectDefinition& definition)
{
    void* memory = KAVEL_MALLOC(kMemAudio, sizeof(EffectDefinitionWrapper));
    auto* wrapper = new (memory) EffectDefinitionWrapper();
    FMOD_DSP_DESCRIPTION& description = wrapper->m_Description;
    std::memset(&description, 0, sizeof(description));
    wrapper->m_Definition = definition;
    CopyText(description.name, sizeof(description.name), definition.name);

    const uint32_t count = definition.parameterCount;
    description.numparameters = static_cast<int>(count);
    // At least one element is allocated, so an effect without parameters still has real arrays;
    // the loop below then never touches definition.parameters.
    auto* kitParameters = static_cast<FMOD_DSP_PARAMETERDESC*>(
        KAVEL_MALLOC(kMemNewDelete, std::max<size_t>(1, count) * sizeof(FMOD_DSP_PARAMETERDESC)));
    auto* parameters = static_cast<AudioEffectParameterDefinition*>(
        KAVEL_MALLOC(kMemNewDelete, std::max<size_t>(1, count) * sizeof(AudioEffectParameterDefinition)));
    std::memset(kitParameters, 0, std::max<size_t>(1, count) * sizeof(FMOD_DSP_PARAMETERDESC));
    std::memset(parameters, 0, std::max<size_t>(1, count) * sizeof(AudioEffectParameterDefinition));
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& source = definition.parameters[i];
        parameters[i] = source;
        FMOD_DSP_PARAMETERDESC& kit = kitParameters[i];
        kit.min = source.min;
        kit.max = source.max;
        kit.defaultval = source.defaultValue;
        CopyText(kit.name, sizeof(kit.name), source.name);
        CopyText(kit.label, sizeof(kit.label), source.unit);
        kit.description = CopyDescriptionText(source.description);
        // Both arrays share one description copy, so Release must free it through one of them
        // only.
        parameters[i].description = kit.description;
    }
    description.paramdesc = kitParameters;
    // Replaces the plug-in's own pointer, copied with the definition above, by the wrapper's
    // array, which Release frees.
    wrapper->m_Definition.parameters = parameters;

    description.create = &EffectCreate;
    description.release = &EffectRelease;
    description.reset = &EffectReset;
    description.read = &EffectRead;
    description.setposition = &EffectSetPosition;
    description.setparameter = &EffectSetParameter;
    description.getparameter = &EffectGetParameter;
    wrapper->m_RefCount = 0;
    return wrapper;
}

void EffectDefinitionWrapper::Release()
{
    if (--m_RefCount > 0)
        return;
    // The descriptions go first, as they are reached through paramdesc. The loop relies on
    // numparameters still being the count Create stored.
    for (int i = 0; i < m_Description.numparameters; ++i)
        KAVEL_FREE(kMemNewDelete, const_cast<char*>(m_Description.paramdesc[i].description));
    KAVEL_FREE(kMemNewDelete, m_Description.paramdesc);
    KAVEL_FREE(kMemNewDelete, m_Definition.parameters);
    // The object was built by placement new in a raw allocation, so it is destroyed by hand and
    // its memory freed separately.
    this->~EffectDefinitionWrapper();
    KAVEL_FREE(kMemAudio, this);
}

EffectDefinitionHolder::EffectDefinitionHolder(const AudioEffectDefinition& definition)
    : m_Wrapper(EffectDefinitionWrapper::Create(definition))
{
    // Raises the count from 0 to 1. With two live units it is 3; deleting the holder leaves 2, and
    // the last unit's release frees the wrapper.
    m_Wrapper->AddRef();
}

EffectDefinitionHolder::EffectDefinitionHolder(FMOD_DSP_TYPE builtinType) : m_BuiltinType(builtinType) {}

EffectDefinitionHolder::~EffectDefinitionHolder()
{
    if (m_Wrapper != nullptr)
        m_Wrapper->Release();
}

FMOD::DSP* InstantiateEffect(EffectDefinitionHolder& holder, FMOD::System* system, void* effectData,
                             float* sideChainBuffer, AudioSpatializerData** spatializerData)
{
    if (holder.GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN)
    {
        FMOD::DSP* dsp = nullptr;
        // Built-in units have no effect state: effectData and sideChainBuffer are not used, and
        // spatializerData is not written.
        return system->createDSPByType(holder.GetBuiltinType(), &dsp) == FMOD_OK ? dsp : nullptr;
    }
    EffectDefinitionWrapper* wrapper = holder.GetWrapper();
    auto* state = static_cast<AudioEffectState*>(KAVEL_MALLOC(kMemAudio, kEffectStateAllocation));
    // Later code counts on the zeros: spatializerData stays null unless EffectCreate sets it, and
    // the first read measures from tick 0.
    std::memset(state, 0, kEffectStateAllocation);
    state->structSize = 80;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostClock = &GetAudioHostClock();
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    state->wrapper = wrapper;
    wrapper->AddRef();
    if ((wrapper->GetDefinition().flags & kAudioEffectFlagSideChain) != 0)
        state->flags |= kAudioEffectStateSideChain;

    // The description is shared by all units of this wrapper, so the user data must be set right
    // before each createDSP call; EffectCreate picks up its state through it.
    wrapper->GetDescription().userdata = state;
    FMOD::DSP* dsp = nullptr;
    const FMOD_RESULT result = system->createDSP(&wrapper->GetDescription(), &dsp);
    if (result == FMOD_OK && dsp != nullptr)
    {
        state->dsp = dsp;
        if (spatializerData != nullptr && state->spatializerData != nullptr)
            *spatializerData = static_cast<AudioSpatializerData*>(state->spatializerData);
        return dsp;
    }
    // Gives back the reference taken above along with the state, leaving the holder's own.
    FreeEffectState(state);
    return nullptr;
}

EffectDefinitionHolder** CollectEffectDefinitions(int& count)
{
    count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<EffectDefinitionHolder*>& list = manager->GetEffectDefinitions();
    // Reserving up front keeps the array, and pointers returned by earlier calls, in place while
    // the list grows to at most this many entries.
    if (list.capacity() < kEffectDefinitionsCapacity)
        list.reserve(kEffectDefinitionsCapacity);
    // No plug-in reports the built-in units, so they are marked seen here or the sweep below would
    // delete them.
    for (EffectDefinitionHolder* holder : list)
        holder->SetSeen(holder->GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN);

    const int32_t pluginCount = GetAudioPluginCount();
    for (int32_t plugin = 0; plugin < pluginCount; ++plugin)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int32_t definitionCount = GetAudioPluginDefinitions(plugin, &definitions);
        for (int32_t i = 0; i < definitionCount && definitions != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            bool known = false;
            for (EffectDefinitionHolder* holder : list)
            {
                const AudioEffectDefinition* held = holder->GetDefinition();
                // The match is by name alone, bounded because a full name has no terminator. A
                // known name keeps its existing holder and copied definition, and of two plug-ins
                // offering one name the first wins.
                if (held != nullptr && std::strncmp(held->name, definition->name, sizeof(held->name)) == 0)
                {
                    holder->SetSeen(true);
                    known = true;
                    break;
                }
            }
            if (!known)
            {
                EffectDefinitionHolder* holder = KavelNew<EffectDefinitionHolder>(kMemAudio, *definition);
                holder->SetSeen(true);
                list.push_back(holder);
            }
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->IsSeen())
        {
            ++i;
            continue;
        }
        KavelDelete(list[i], kMemAudio);
        // The last entry fills the gap and i stays put, so the moved entry is checked next: [A, B,
        // C] with A unseen becomes [C, B], then C is tested. The list's order is therefore not
        // stable.
        list[i] = list[list.size() - 1];
        list.pop_back();
    }
    count = static_cast<int>(list.size());
    return list.size() != 0 ? list.data() : nullptr;
}

// Appends without clearing the result. The holders stay owned by the audio manager's list, and a
// later refresh may delete them.
void CollectSpatializerDefinitions(dynamic_array<EffectDefinitionHolder*>& result)
{
    int count = 0;
    EffectDefinitionHolder** holders = CollectEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectDefinition* definition = holders[i]->GetDefinition();
        if (definition != nullptr && (definition->flags & kAudioEffectFlagSpatializer) != 0)
            result.push_back(holders[i]);
    }
}

// Tells only whether the settings name a plug-in, not whether one of that name is registered.
bool HasSpatializerPlugin()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->GetSpatializerPluginName().empty();
}

EffectDefinitionHolder* FindSpatializerDefinition()
{
    if (!HasSpatializerPlugin())
        return nullptr;
    const std::string& wanted = GetAudioManagerPtr()->GetSpatializerPluginName();
    dynamic_array<EffectDefinitionHolder*> spatializers(kMemTempAlloc);
    CollectSpatializerDefinitions(spatializers);
    for (EffectDefinitionHolder* holder : spatializers)
    {
        const AudioEffectDefinition* definition = holder->GetDefinition();
        // Comparing lengths first rules out prefixes: a wanted "Room" does not match "RoomPlus" (4
        // against 8). strnlen also copes with a name that fills its whole field.
        if (strnlen(definition->name, sizeof(definition->name)) == wanted.size() &&
            std::memcmp(definition->name, wanted.data(), wanted.size()) == 0)
            return holder;
    }
    return nullptr;
}

void ReleaseEffectDefinitions(dynamic_array<EffectDefinitionHolder*>& list)
{
    for (EffectDefinitionHolder* holder : list)
        KavelDelete(holder, kMemAudio);
    // Assigning a new array drops the pointers just deleted together with their storage. Units
    // still alive keep their wrappers through their own references.
    list = dynamic_array<EffectDefinitionHolder*>(kMemAudio);
}
