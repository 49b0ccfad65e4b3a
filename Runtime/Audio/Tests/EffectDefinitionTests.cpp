/*
 * Checks how effect definitions offered by native plug-ins become units of the kit. Two recording
 * functions play the plug-in's effect and copy what they are given into g_Effect, which the
 * fixture resets for each test. ListA and ListB hand out lists that a test changes before
 * collecting the definitions again. Most tests call the kit's callbacks directly and set the host
 * clock by hand, so ticks and block lengths are exact; the last one mixes through the kit instead.
 * Reference counts are followed throughout: a holder keeps one on its wrapper and each live unit
 * another.
 */
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Player/PlayerServices.h"

#include <cstring>

using namespace audiotest;

namespace
{
// What the effect functions saw, per call.
struct EffectRecord
{
    int creates = 0;
    int processes = 0;
    AudioEffectState seen{};
    // Two 4x4 matrices, 32 floats, followed by six single values.
    float spatializer[32 + 6] = {};
    // Starts at -1, which neither a silenced buffer (0) nor a filled one (1) gives, so an effect
    // that saw no side chain can be told apart.
    float firstSideChainSample = -1.0f;
    // Returned by both functions below; a test sets it to non-zero to make the effect refuse.
    int result = 0;
};
EffectRecord g_Effect;

// Copies the state as it is at the time of the call, so the checks show what was filled in before
// create and not what was added later.
int RecordCreate(AudioEffectState* state)
{
    ++g_Effect.creates;
    g_Effect.seen = *state;
    if (state->spatializerData != nullptr)
        std::memcpy(g_Effect.spatializer, state->spatializerData, sizeof(g_Effect.spatializer));
    return g_Effect.result;
}

int RecordProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    ++g_Effect.processes;
    g_Effect.seen = *state;
    if (state->sideChainBuffer != nullptr)
        g_Effect.firstSideChainSample = state->sideChainBuffer[0];
    // Passes the input through. The length counts frames, so 256 frames of two channels are 2048
    // bytes. The output channel count is ignored, which holds because the tests pass two channels
    // each way.
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inChannels));
    return g_Effect.result;
}

// Everything not set here stays zero or null, so the effect has no parameters and no functions
// besides create and process.
AudioEffectDefinition MakeDefinition(const char* name, uint64_t flags = 0)
{
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name));
    definition.flags = flags;
    definition.create = &RecordCreate;
    definition.process = &RecordProcess;
    return definition;
}

// The plug-ins' definition lists, which tests change between refreshes.
std::vector<AudioEffectDefinition*> g_PluginA;
std::vector<AudioEffectDefinition*> g_PluginB;
// Hands out the vector's own storage and returns the count. The pointer holds only until the
// vector changes, so a test that changes it must collect again.
int32_t ListA(void* output)
{
    *static_cast<AudioEffectDefinition***>(output) = g_PluginA.data();
    return static_cast<int32_t>(g_PluginA.size());
}
int32_t ListB(void* output)
{
    *static_cast<AudioEffectDefinition***>(output) = g_PluginB.data();
    return static_cast<int32_t>(g_PluginB.size());
}

// Collects the definitions anew on every call, so calling it after a change to the plug-in lists
// is also what refreshes the holders.
std::vector<std::string> HolderNames()
{
    int count = 0;
    EffectDefinitionHolder** holders = CollectEffectDefinitions(count);
    std::vector<std::string> names;
    // A name may fill all 32 bytes with no terminator, so its length is bounded.
    for (int i = 0; i < count; ++i)
        names.emplace_back(holders[i]->GetDefinition()->name, strnlen(holders[i]->GetDefinition()->name, 32));
    return names;
}

class EffectDefinitionTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        g_Effect = EffectRecord();
        // A fatal failure here makes the test framework skip the test body, so the tests can rely
        // on a started system.
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        // The definitions are locals of the test body and are gone by now. The plug-ins that list
        // them are therefore unregistered before the manager is torn down.
        UnregisterAllNativePlugins();
        g_PluginA.clear();
        g_PluginB.clear();
        AudioManagerTest::TearDown();
    }

    // The kit's read callback of a unit, called as the mixer would.
    static FMOD_RESULT Read(EffectDefinitionHolder& holder, FMOD::DSP* dsp, unsigned int length)
    {
        // Two interleaved channels, so twice as many floats as frames.
        std::vector<float> in(length * 2, 0.5f), out(length * 2, 0.0f);
        FMOD_DSP_STATE state{};
        // The callbacks get no other link to the unit: they reach it, and its user data, through
        // this field.
        state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
        return holder.GetWrapper()->GetDescription().read(&state, in.data(), out.data(), length, 2, 2);
    }
};
} // namespace

// Needs no started system, since a holder builds its description from the definition alone.
TEST(EffectDefinitionWrapper, TheKitDescriptionCopiesAndCutsTheDefinition)
{
    AudioEffectParameterDefinition parameters[2] = {};
    std::memcpy(parameters[0].name, "GainGainGainGain", 16); // full, not terminated
    std::strcpy(parameters[0].unit, "dB");
    parameters[0].description = "the gain";
    parameters[0].min = -10;
    parameters[0].max = 10;
    parameters[0].defaultValue = 1;
    std::strcpy(parameters[1].name, "Mix");
    AudioEffectDefinition definition = MakeDefinition("");
    // Fills the name to its last byte, leaving no terminator; the check below compares exactly 32
    // characters for that reason.
    std::memset(definition.name, 'n', sizeof(definition.name));
    definition.parameterCount = 2;
    definition.parameters = parameters;
    // Channels and version are set to non-zero values to show that the description reports 0 for
    // both.
    definition.channels = 6;
    definition.pluginVersion = 3;

    EffectDefinitionHolder holder(definition);
    EffectDefinitionWrapper* wrapper = holder.GetWrapper();
    EXPECT_EQ(wrapper->GetRefCount(), 1);
    const FMOD_DSP_DESCRIPTION& description = wrapper->GetDescription();
    EXPECT_EQ(std::string(description.name, 32), std::string(32, 'n'));
    EXPECT_EQ(description.version, 0u);
    EXPECT_EQ(description.channels, 0);
    ASSERT_EQ(description.numparameters, 2);
    EXPECT_EQ(std::string(description.paramdesc[0].name, 16), "GainGainGainGain");
    EXPECT_STREQ(description.paramdesc[0].label, "dB");
    EXPECT_STREQ(description.paramdesc[0].description, "the gain");
    // Same text at another address: the description has its own copy. A parameter without a
    // description keeps null.
    EXPECT_NE(description.paramdesc[0].description, parameters[0].description);
    EXPECT_EQ(description.paramdesc[0].min, -10.0f);
    EXPECT_EQ(description.paramdesc[0].max, 10.0f);
    EXPECT_EQ(description.paramdesc[0].defaultval, 1.0f);
    EXPECT_EQ(description.paramdesc[1].description, nullptr);
    // The parameter array is copied as well, so the wrapper does not lean on the plug-in's.
    EXPECT_NE(wrapper->GetDefinition().parameters, parameters);
    EXPECT_STREQ(wrapper->GetDefinition().parameters[1].name, "Mix");
    // The definition supplies only create and process, yet all seven kit callbacks are filled in.
    for (auto callback : {reinterpret_cast<const void*>(description.create),
                          reinterpret_cast<const void*>(description.release),
                          reinterpret_cast<const void*>(description.reset),
                          reinterpret_cast<const void*>(description.read),
                          reinterpret_cast<const void*>(description.setposition),
                          reinterpret_cast<const void*>(description.setparameter),
                          reinterpret_cast<const void*>(description.getparameter)})
        EXPECT_NE(callback, nullptr);

    EffectDefinitionHolder empty(MakeDefinition("Plain"));
    EXPECT_EQ(empty.GetWrapper()->GetDescription().numparameters, 0);
}

TEST_F(EffectDefinitionTest, InstantiationGivesTheEffectItsStateBeforeCreate)
{
    int effectData = 0;
    float sideChain[16] = {};
    EffectDefinitionHolder sideChained(MakeDefinition("SideChained", kAudioEffectFlagSideChain));
    FMOD::DSP* dsp = InstantiateEffect(sideChained, manager->GetFMODSystem(), &effectData, sideChain);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(g_Effect.creates, 1);
    EXPECT_EQ(g_Effect.seen.structSize, 80u);
    EXPECT_EQ(g_Effect.seen.hostAPIVersion, 0x10300u);
    EXPECT_EQ(g_Effect.seen.flags & kAudioEffectStateSideChain, kAudioEffectStateSideChain);
    EXPECT_EQ(g_Effect.seen.effectData, &effectData);
    EXPECT_EQ(g_Effect.seen.sideChainBuffer, sideChain);
    EXPECT_EQ(g_Effect.seen.hostClock, &GetAudioHostClock());
    EXPECT_EQ(g_Effect.seen.sampleRate, 48000u);
    EXPECT_EQ(g_Effect.seen.dspBufferLength, 1024u);
    EXPECT_EQ(g_Effect.seen.spatializerData, nullptr);
    // One reference is the holder's and one the unit's; releasing the unit gives its own back.
    EXPECT_EQ(sideChained.GetWrapper()->GetRefCount(), 2);
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(sideChained.GetWrapper()->GetRefCount(), 1);

    EffectDefinitionHolder spatializer(MakeDefinition("Spatial", kAudioEffectFlagSpatializer));
    AudioSpatializerData* data = nullptr;
    dsp = InstantiateEffect(spatializer, manager->GetFMODSystem(), nullptr, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(g_Effect.seen.flags & kAudioEffectStateSideChain, 0u);
    ASSERT_NE(data, nullptr);
    // Both matrices must be the identity. The remainder by 16 gives the place within a matrix and
    // the remainder by 5 finds its diagonal: 0, 5, 10, 15, then 16, 21, 26, 31. For 21, 21 % 16 is
    // 5 and 5 % 5 is 0, so 1 is expected; 20 gives 4, so 0.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(g_Effect.spatializer[i], i % 16 % 5 == 0 ? 1.0f : 0.0f) << i;
    for (int i = 32; i < 38; ++i)
        EXPECT_EQ(g_Effect.spatializer[i], 0.0f);
    dsp->release();

    // A refusing create makes no unit and drops the state's reference.
    g_Effect.result = 1;
    EXPECT_EQ(InstantiateEffect(spatializer, manager->GetFMODSystem(), nullptr, nullptr), nullptr);
    // Only the holder's reference is left, as the earlier unit was released above.
    EXPECT_EQ(spatializer.GetWrapper()->GetRefCount(), 1);
}

TEST_F(EffectDefinitionTest, CallbacksForwardToTheDefinitionAndKeepTheTickBookkeeping)
{
    AudioEffectDefinition definition = MakeDefinition("Forward");
    // Without a create function the unit must still be made, and the record is then filled by
    // process alone.
    definition.create = nullptr;
    EffectDefinitionHolder holder(definition);
    FMOD::DSP* dsp = InstantiateEffect(holder, manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    AudioHostClock& clock = GetAudioHostClock();
    // Set by hand, as nothing is mixed here. The ticks below move on by 256, the length of each
    // block read.
    clock.dspTick.store(5000);
    clock.flags.store(3);
    EXPECT_EQ(Read(holder, dsp, 256), FMOD_OK);
    EXPECT_EQ(g_Effect.seen.currentDSPTick, 5000u);
    EXPECT_EQ(g_Effect.seen.flags & 3u, 3u);

    g_Effect.result = 1;
    clock.dspTick.store(5256);
    // A non-zero result from the effect reaches the kit as an unsupported error, but the tick of
    // that block is still remembered.
    EXPECT_EQ(Read(holder, dsp, 256), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(g_Effect.seen.previousDSPTick, 5000u);
    g_Effect.result = 0;
    clock.dspTick.store(5512);
    EXPECT_EQ(Read(holder, dsp, 256), FMOD_OK);
    EXPECT_EQ(g_Effect.seen.previousDSPTick, 5256u); // advanced by the refused call too

    FMOD_DSP_STATE state{};
    state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
    const FMOD_DSP_DESCRIPTION& description = holder.GetWrapper()->GetDescription();
    float value = 0;
    // The definition has none of these functions, and the callbacks answer with success all the
    // same.
    EXPECT_EQ(description.reset(&state), FMOD_OK);
    EXPECT_EQ(description.setposition(&state, 10), FMOD_OK);
    EXPECT_EQ(description.setparameter(&state, 0, 1.0f), FMOD_OK);
    EXPECT_EQ(description.getparameter(&state, 0, &value, nullptr), FMOD_OK);

    void* userData = nullptr;
    dsp->getUserData(&userData);
    // The callbacks find the effect's state through the unit's user data. Without it they report
    // an invalid handle instead of calling the effect.
    dsp->setUserData(nullptr);
    EXPECT_EQ(Read(holder, dsp, 256), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(description.reset(&state), FMOD_ERR_INVALID_HANDLE);
    // Put back so that the unit is released with the state it was made with.
    dsp->setUserData(userData);
    dsp->release();
}

TEST_F(EffectDefinitionTest, ASideChainBufferFromAnEarlierBlockIsSilenced)
{
    // 256 frames of two channels, the block length used below.
    float sideChain[512];
    EffectDefinitionHolder holder(MakeDefinition("Ducker", kAudioEffectFlagSideChain));
    FMOD::DSP* dsp = InstantiateEffect(holder, manager->GetFMODSystem(), nullptr, sideChain);
    ASSERT_NE(dsp, nullptr);
    AudioHostClock& clock = GetAudioHostClock();
    clock.dspTick.store(1000);
    // Only sets the previous tick to 1000, from which the first step is measured.
    Read(holder, dsp, 256);

    struct Step
    {
        uint64_t tick;
        float seen;
    };
    // Two blocks on: the buffer is stale. One block on: it is this block's signal.
    for (const Step& step : {Step{1512, 0.0f}, Step{1768, 1.0f}})
    {
        // Filled again for every step, because the buffer ends each one zeroed.
        std::fill(std::begin(sideChain), std::end(sideChain), 1.0f);
        clock.dspTick.store(step.tick);
        EXPECT_EQ(Read(holder, dsp, 256), FMOD_OK);
        EXPECT_EQ(g_Effect.firstSideChainSample, step.seen) << step.tick;
        EXPECT_EQ(sideChain[511], 0.0f); // zeroed before or after processing
    }
    dsp->release();
}

TEST_F(EffectDefinitionTest, TheListFollowsThePluginsAndFindsTheSpatializerByExactName)
{
    AudioEffectDefinition echo = MakeDefinition("Echo");
    AudioEffectDefinition echoAgain = MakeDefinition("Echo");
    AudioEffectDefinition room = MakeDefinition("Room", kAudioEffectFlagSpatializer);
    AudioEffectDefinition last = MakeDefinition("Last");
    g_PluginA = {&echo, &room, &last};
    // Another definition with the same name as the first plug-in's: the list must show a single
    // Echo.
    g_PluginB = {&echoAgain};
    NativePlugin a;
    a.audioDefinitions = &ListA;
    NativePlugin b;
    b.audioDefinitions = &ListB;
    RegisterNativePlugin(a);
    // A plug-in that offers no audio definitions, registered between the two others, must add
    // nothing and not stop the walk.
    RegisterNativePlugin(NativePlugin{});
    RegisterNativePlugin(b);
    EXPECT_EQ(HolderNames(), (std::vector<std::string>{"Echo", "Room", "Last"}));
    EXPECT_EQ(manager->GetEffectDefinitions().capacity(), 1024u);

    // Differs from the definition only in case, which is enough for no match.
    manager->SetSpatializerPluginName("room");
    EXPECT_EQ(FindSpatializerDefinition(), nullptr);
    manager->SetSpatializerPluginName("Room");
    EffectDefinitionHolder* spatializer = FindSpatializerDefinition();
    ASSERT_NE(spatializer, nullptr);
    EXPECT_STREQ(spatializer->GetDefinition()->name, "Room");
    manager->SetSpatializerPluginName("Echo"); // not a spatializer
    EXPECT_EQ(FindSpatializerDefinition(), nullptr);
    manager->SetSpatializerPluginName("");
    EXPECT_FALSE(HasSpatializerPlugin());

    // A unit made from a definition outlives its holder.
    int count = 0;
    EffectDefinitionHolder* echoHolder = CollectEffectDefinitions(count)[0];
    FMOD::DSP* dsp = InstantiateEffect(*echoHolder, manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EffectDefinitionWrapper* echoWrapper = echoHolder->GetWrapper();
    // The test's own reference keeps the wrapper, and the description used at the end, alive once
    // the list has dropped the holder.
    echoWrapper->AddRef();

    g_PluginA = {&room, &last}; // gone from the list's start
    EXPECT_EQ(HolderNames(), (std::vector<std::string>{"Echo", "Room", "Last"})); // the second plug-in offers it
    g_PluginB.clear();
    // With Echo gone from both plug-ins, the last entry moves into its place: Echo, Room, Last
    // becomes Last, Room. The order of the list is therefore not kept across removals.
    EXPECT_EQ(HolderNames(), (std::vector<std::string>{"Last", "Room"}));
    g_PluginA = {&room}; // gone from the list's end
    EXPECT_EQ(HolderNames(), (std::vector<std::string>{"Room"}));

    FMOD_DSP_STATE state{};
    state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
    std::vector<float> in(64, 0.5f), out(64, 0.0f);
    const int before = g_Effect.processes;
    // 32 frames of two channels are the 64 floats; finding 0.5 in the last one shows that the
    // whole block went through the effect.
    EXPECT_EQ(echoWrapper->GetDescription().read(&state, in.data(), out.data(), 32, 2, 2), FMOD_OK);
    EXPECT_EQ(g_Effect.processes, before + 1);
    EXPECT_EQ(out[63], 0.5f);
    // The unit gives up its reference first, then the test drops its own.
    dsp->release();
    echoWrapper->Release();
}

TEST_F(EffectDefinitionTest, TheMasterDSPAdvancesTheHostClockByEveryBlock)
{
    // The host clock is shared by all tests and keeps what they stored, so only the difference is
    // checked: 3 blocks of 1024 are 3072 ticks. The manager's own clock is compared with that
    // number directly.
    const uint64_t before = GetAudioHostClock().dspTick.load();
    AudioKitTest::Mix(manager->GetFMODSystem(), 3);
    EXPECT_EQ(GetAudioHostClock().dspTick.load(), before + 3 * 1024);
    EXPECT_EQ(manager->GetDSPClock(), 3u * 1024u);
}
