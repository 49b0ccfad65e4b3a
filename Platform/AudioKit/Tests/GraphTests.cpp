// Channel groups and DSP units: volumes down the tree, description units,
// bypass, heads, the reverb unit's walk and re-routing, played units.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <cstring>
#include <string>

namespace
{
using namespace kittest;

using GraphTest = KitFixture;

// The read callbacks are plain functions and can't reach a test's locals, so they leave what they
// saw here. The two flags are combined with && on each sample or call, so one bad value keeps them
// false until the record is reset.
struct ReadRecord
{
    int calls = 0;
    bool outZeroed = true;
    bool separate = true;
    int released = 0;
};
// Counts carry over from one test to the next, so a test sets this to {} just before the part it
// counts.
ReadRecord g_reads;

// Flips the sign of its input and checks how the kit calls it. The loop bound uses inchannels for
// both buffers, which fits because the same call records whether both counts are 2.
FMOD_RESULT Negate(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    ++g_reads.calls;
    g_reads.separate = g_reads.separate && in != out && inchannels == 2 && outchannels == 2;
    for (unsigned int i = 0; i < length * unsigned(inchannels); ++i)
    {
        // This has to read out[i] before the next line writes it, or it would see the unit's own
        // result.
        g_reads.outZeroed = g_reads.outZeroed && out[i] == 0.0f;
        out[i] = -in[i];
    }
    return FMOD_OK;
}

// Ignores its input, so it acts as a source. 0.25 is exact in binary, which lets the tests compare
// mixes with ==.
FMOD_RESULT Quarter(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int outchannels)
{
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = 0.25f;
    return FMOD_OK;
}

FMOD_RESULT CountRelease(FMOD_DSP_STATE*)
{
    ++g_reads.released;
    return FMOD_OK;
}

// The buffer has 32 bytes because FMOD's getInfo fills a name of that size.
std::string Name(FMOD::DSP* dsp)
{
    char name[32] = {};
    EXPECT_EQ(dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    return name;
}

class UnitTest : public GraphTest
{
protected:
    // A null read is allowed and gives a unit that passes its input on, as "MasterDSP" does below.
    // The zeroed description and the "- 1" keep the name terminated even when it is cut.
    // CountRelease is set on each unit made here, so g_reads.released counts them all.
    FMOD::DSP* Unit(FMOD_DSP_READCALLBACK read, const char* name = "Unit")
    {
        FMOD_DSP_DESCRIPTION desc = {};
        std::strncpy(desc.name, name, sizeof desc.name - 1);
        desc.read = read;
        desc.release = CountRelease;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&desc, &dsp), FMOD_OK);
        return dsp;
    }

    // A left-panned DC channel of 0.5.
    FMOD::Channel* LeftDc()
    {
        // One second of samples that loops, so the level holds for as long as a test mixes. Full
        // left keeps 0.5 exact on that side; the centre would scale it by 0.7071.
        FMOD::Channel* channel = Play(Wav(Constant(0.5f, kRate)));
        EXPECT_EQ(channel->setPan(-1.0f), FMOD_OK);
        return channel;
    }
};

TEST_F(GraphTest, GroupVolumesMultiplyDownTheTree)
{
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr, *parent = nullptr;
    ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("inner", &inner), FMOD_OK);
    ASSERT_EQ(inner->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, master);
    ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
    ASSERT_EQ(inner->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, outer);
    EXPECT_EQ(inner->addGroup(outer), FMOD_ERR_INVALID_PARAM); // no cycles in the tree
    ASSERT_EQ(master->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, nullptr);

    FMOD::Channel* channel = Play(Wav(Constant(0.5f, kRate)));
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(inner), FMOD_OK);
    ASSERT_EQ(outer->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(inner->setVolume(0.5f), FMOD_OK);
    // 0.5 from the sound, times 0.5 for inner and 0.5 for outer, is 0.125. The master's 0.5 below
    // halves it again to 0.0625.
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.125f);
    ASSERT_EQ(master->setVolume(0.5f), FMOD_OK);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.0625f);

    // Releasing a group moves its channels (and children) to the master.
    ASSERT_EQ(outer->release(), FMOD_OK);
    // With outer gone its factor drops out: 0.5 * 0.5 (inner) * 0.5 (master) gives 0.125 again.
    EXPECT_EQ(inner->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, master);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.125f);
    // The master group belongs to the system, so a caller can't release it.
    EXPECT_EQ(master->release(), FMOD_ERR_BADCOMMAND);
}

TEST_F(UnitTest, DescriptionUnitGetsSeparateZeroedOutputAndNegates)
{
    LeftDc();
    FMOD::DSP* negate = Unit(Negate);
    ASSERT_EQ(master->addDSP(negate, nullptr), FMOD_OK);
    g_reads = {};
    std::vector<float> out = AudioKitTest::Mix(system, 2);
    EXPECT_EQ(out[0], -0.5f);
    // Samples are interleaved stereo, so 2 * kBlock is the start of the second block and + 10 is
    // the left side of its frame 5. It shows that the unit runs in both blocks.
    EXPECT_EQ(out[2 * kBlock + 10], -0.5f);
    EXPECT_EQ(g_reads.calls, 2);
    EXPECT_TRUE(g_reads.outZeroed);
    EXPECT_TRUE(g_reads.separate);

    // Bypass hands the input on untouched: the mix is 0.5 again and the read count stays at 2.
    ASSERT_EQ(negate->setBypass(true), FMOD_OK);
    bool bypass = false;
    ASSERT_EQ(negate->getBypass(&bypass), FMOD_OK);
    EXPECT_TRUE(bypass);
    out = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(g_reads.calls, 2);

    ASSERT_EQ(negate->setBypass(false), FMOD_OK);
    // An inactive unit also skips its read, but unlike a bypassed one it gives silence, and what
    // feeds it is lost too.
    ASSERT_EQ(negate->setActive(false), FMOD_OK);
    out = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(g_reads.calls, 2);

    ASSERT_EQ(negate->setActive(true), FMOD_OK);
    // After the removal the group's own unit is the head again and the signal reaches the output
    // without the negation. The unit itself lives on until its release.
    ASSERT_EQ(negate->remove(), FMOD_OK);
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), FMOD_OK);
    EXPECT_EQ(Name(head), "master");
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.5f);
    ASSERT_EQ(negate->release(), FMOD_OK);
    EXPECT_EQ(g_reads.released, 1);
}

// The walk of the audio manager's reverb re-routing, on the kit's graph.
TEST_F(UnitTest, AddDspPutsTheUnitAtTheHeadAndTheWalkReachesTheReverbUnit)
{
    FMOD::ChannelGroup* fx = nullptr;
    ASSERT_EQ(system->createChannelGroup("FX_IgnoreVol", &fx), FMOD_OK);
    FMOD::DSP* masterDsp = Unit(nullptr, "MasterDSP");
    ASSERT_EQ(master->addDSP(masterDsp, nullptr), FMOD_OK);

    // The chain from output to input is Soundcard, MasterDSP, master, FX_IgnoreVol. The group's
    // own unit "master" became the input of the added unit, and the new group hangs below it
    // because groups start under the master.
    FMOD::DSP *head = nullptr, *parent = nullptr, *target = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), FMOD_OK);
    EXPECT_EQ(head, masterDsp);
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), FMOD_OK);
    EXPECT_EQ(Name(parent), "Soundcard");
    ASSERT_EQ(head->getInput(0, &target, nullptr), FMOD_OK);
    EXPECT_EQ(Name(target), "master");
    ASSERT_EQ(target->getInput(0, &target, nullptr), FMOD_OK);
    EXPECT_EQ(Name(target), "FX_IgnoreVol");
    FMOD::DSP* missing = nullptr;
    // MasterDSP has a single output, so index 1 is out of range.
    EXPECT_EQ(head->getOutput(1, &missing, nullptr), FMOD_ERR_INVALID_PARAM);

    int inputs = 0;
    ASSERT_EQ(parent->getNumInputs(&inputs), FMOD_OK);
    // One input is the master chain and the other the reverb. The reverb is looked up by name, so
    // the test doesn't depend on their order.
    ASSERT_EQ(inputs, 2);
    FMOD::DSP* reverb = nullptr;
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        ASSERT_EQ(parent->getInput(i, &input, nullptr), FMOD_OK);
        if (Name(input) == "SFX Reverb")
            reverb = input;
    }
    ASSERT_NE(reverb, nullptr);

    // disconnectAll(false, true) drops the reverb's outputs only.
    FMOD::DSP* feed = Unit(Quarter, "feed");
    // The feed gives the reverb a constant 0.25, which makes its place in the graph audible.
    ASSERT_EQ(reverb->addInput(feed, nullptr), FMOD_OK);
    ASSERT_EQ(reverb->disconnectAll(false, true), FMOD_OK);
    ASSERT_EQ(reverb->getNumInputs(&inputs), FMOD_OK);
    EXPECT_EQ(inputs, 1);
    ASSERT_EQ(parent->getNumInputs(&inputs), FMOD_OK);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.0f);
    // Cut off from the Soundcard, the feed was silent. target is now the unit of FX_IgnoreVol, so
    // the feed runs through the reverb, that group and the master chain and arrives as 0.25. This
    // is also why masterDsp can't become an input of the reverb: it already lies downstream.
    ASSERT_EQ(target->addInput(reverb, nullptr), FMOD_OK);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.25f);
    // A connection that would make a cycle is refused.
    EXPECT_EQ(reverb->addInput(masterDsp, nullptr), FMOD_ERR_DSP_CONNECTION);
    // The reverb unit is the system's own, so its release is refused.
    EXPECT_EQ(reverb->release(), FMOD_ERR_BADCOMMAND);
}

TEST_F(UnitTest, PlayDspPlaysAUnitAsAChannelsSource)
{
    FMOD::DSP* quarter = Unit(Quarter);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, quarter, false, &channel), FMOD_OK);
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    // A played unit has no rate of its own and takes the output's.
    EXPECT_EQ(frequency, float(kRate));
    std::vector<float> out = AudioKitTest::Mix(system, 1);
    // The unit's output is stereo, so centre pan leaves both sides at full level instead of
    // applying the mono factor of 0.7071.
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.25f);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    out = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_EQ(out[1], 0.0f);
    // Releasing the unit stops its channel.
    g_reads = {};
    ASSERT_EQ(quarter->release(), FMOD_OK);
    EXPECT_EQ(g_reads.released, 1);
    bool playing = false;
    // The handle is already stale here, without an update call in between.
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.0f);
}

TEST_F(UnitTest, UnitUserDataStartsAsTheDescriptionsAndMixerTypeSumsItsInputs)
{
    int marker = 0;
    FMOD_DSP_DESCRIPTION desc = {};
    desc.userdata = &marker;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&desc, &dsp), FMOD_OK);
    void* userdata = nullptr;
    ASSERT_EQ(dsp->getUserData(&userdata), FMOD_OK);
    EXPECT_EQ(userdata, &marker);
    // The zeroed description has an empty name and no callbacks, and the kit still accepts it.
    EXPECT_EQ(Name(dsp), "");

    FMOD::DSP* mixer = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_MIXER, &mixer), FMOD_OK);
    ASSERT_EQ(mixer->addInput(Unit(Quarter), nullptr), FMOD_OK);
    ASSERT_EQ(mixer->addInput(Unit(Quarter), nullptr), FMOD_OK);
    ASSERT_EQ(master->addDSP(mixer, nullptr), FMOD_OK);
    // The two feeds add up to 0.25 + 0.25 = 0.5. The master group's unit is an input of the mixer
    // too, but nothing plays there.
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.5f);
    FMOD::DSP* other = nullptr;
    EXPECT_EQ(system->createDSPByType(static_cast<FMOD_DSP_TYPE>(5), &other), FMOD_ERR_UNSUPPORTED);
}
} // namespace
