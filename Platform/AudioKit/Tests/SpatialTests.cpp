// 3D panning, distance gain, doppler and the choice of real and virtual
// voices, all worked out by System::update.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <algorithm>

namespace
{
using namespace kittest;

class SpatialTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // Facing +z with +y up puts +x on the listener's right, which the panning test relies on.
        const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
        ASSERT_EQ(system->set3DListenerAttributes(0, &origin, &origin, &forward, &up), FMOD_OK);
    }

    // Starts the sound and then places it. The position reaches the mix only with the next
    // System::update, so tests call that before mixing.
    FMOD::Channel* PlayAt(FMOD::Sound* sound, FMOD_VECTOR pos, FMOD_VECTOR vel = {0, 0, 0})
    {
        FMOD::Channel* channel = Play(sound);
        EXPECT_EQ(channel->set3DAttributes(&pos, &vel), FMOD_OK);
        return channel;
    }

    FMOD::Sound* Sound3D()
    {
        FMOD::Sound* sound = nullptr;
        // A full-scale tone that loops, so it does not run out during a test. EXPECT is used
        // because ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(Create(audiokit::WriteWav(Sine(1000, kRate, kRate), 1, kRate, FMOD_SOUND_FORMAT_PCMFLOAT), &sound,
                         FMOD_3D | FMOD_LOOP_NORMAL),
                  FMOD_OK);
        return sound;
    }
};

struct RolloffRecord
{
    int calls = 0;
    float distance = 0;
    float gain = 1;
};
// Global because the rolloff callback receives only a channel and a distance. A test resets it
// before its first update.
RolloffRecord g_rolloff;

float Rolloff(FMOD_CHANNEL*, float distance)
{
    ++g_rolloff.calls;
    g_rolloff.distance = distance;
    return g_rolloff.gain;
}

TEST_F(SpatialTest, SourceToTheRightIsLouderRightAndPanLevelZeroKeepsThe2DPan)
{
    FMOD::Channel* channel = PlayAt(Sound3D(), {5, 0, 0});
    ASSERT_EQ(channel->set3DMinMaxDistance(10, 100), FMOD_OK); // inside min: no distance gain
    ASSERT_EQ(system->update(), FMOD_OK);
    std::vector<float> out = AudioKitTest::Mix(system, 4);
    const double left = Rms(ChannelOf(out, 0, 0, 4 * kBlock));
    const double right = Rms(ChannelOf(out, 1, 0, 4 * kBlock));
    EXPECT_GT(right, 10 * left);
    // A full-scale sine has an RMS of the root of 0.5, about 0.707, so the right side carries the
    // whole signal.
    EXPECT_NEAR(right, std::sqrt(0.5), 0.01);

    // At level 0 only the 2D pan counts: full left must silence the right side completely,
    // although the source still sits on the right.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), FMOD_OK);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    out = AudioKitTest::Mix(system, 2);
    const std::vector<double> rightSide = ChannelOf(out, 1, 0, 2 * kBlock);
    EXPECT_TRUE(std::all_of(rightSide.begin(), rightSide.end(), [](double v) { return v == 0.0; }));
    EXPECT_NEAR(Rms(ChannelOf(out, 0, 0, 2 * kBlock)), std::sqrt(0.5), 0.01);

    // A full spread plays a source at the side from both sides alike.
    ASSERT_EQ(channel->set3DPanLevel(1.0f), FMOD_OK);
    ASSERT_EQ(channel->set3DSpread(360.0f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    out = AudioKitTest::Mix(system, 2);
    EXPECT_NEAR(Rms(ChannelOf(out, 0, 0, 2 * kBlock)), Rms(ChannelOf(out, 1, 0, 2 * kBlock)), 1e-6);
}

TEST_F(SpatialTest, RolloffCallbackIsAskedFor3DChannelsOnlyAndItsGainApplies)
{
    FMOD::Channel* flat = Play(Wav(Constant(0.5f, kRate)));
    // Silent, so it adds nothing to the levels measured below, yet it is still a playing 2D
    // channel that update must not ask about.
    ASSERT_EQ(flat->setVolume(0.0f), FMOD_OK);
    FMOD::Channel* spatial = PlayAt(Sound3D(), {0, 3, 4});
    ASSERT_EQ(system->set3DRolloffCallback(Rolloff), FMOD_OK);
    g_rolloff = {};
    g_rolloff.gain = 1.0f;
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_rolloff.calls, 1);
    // The listener is at the origin, so the distance is the root of 3 x 3 + 4 x 4, which is 5.
    EXPECT_FLOAT_EQ(g_rolloff.distance, 5.0f);
    const double full = Rms(ChannelOf(AudioKitTest::Mix(system, 4), 0, 0, 4 * kBlock));
    g_rolloff.gain = 0.5f;
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_rolloff.calls, 2);
    const double half = Rms(ChannelOf(AudioKitTest::Mix(system, 4), 0, 0, 4 * kBlock));
    // Comparing two measurements cancels the pan and the level of the tone, leaving only the
    // callback's gain.
    EXPECT_NEAR(half / full, 0.5, 0.002);
    // Turning the channel to 2D while it plays must end the questions, so the count stays at 2.
    ASSERT_EQ(spatial->setMode(FMOD_2D), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_rolloff.calls, 2);
}

TEST_F(SpatialTest, OwnRolloffHalvesTheGainAtTwiceTheMinimumDistance)
{
    FMOD::Channel* channel = PlayAt(Sound3D(), {0, 0, 2});
    ASSERT_EQ(channel->set3DMinMaxDistance(1, 100), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    const double near = Rms(ChannelOf(AudioKitTest::Mix(system, 4), 0, 0, 4 * kBlock));
    // Distance 2 with minimum 1 gives a gain of 1 / (1 + 1 x 1) = 0.5. One root of 0.5 is the
    // sine's RMS, the other the share of each side for a source straight ahead: 0.25 in all.
    EXPECT_NEAR(near, 0.5 * std::sqrt(0.5) * std::sqrt(0.5), 0.002);
    // The third setting scales the rolloff: the gain falls from 0.5 to 0.25, so the level halves.
    ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, 3.0f), FMOD_OK); // 1 / (1 + 3 x 1)
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_NEAR(Rms(ChannelOf(AudioKitTest::Mix(system, 4), 0, 0, 4 * kBlock)), near / 2, 0.002);
}

TEST_F(SpatialTest, DopplerRaisesTheRateOfAnApproachingSource)
{
    FMOD::Channel* still = PlayAt(Sound3D(), {0, 0, 100});
    FMOD::Channel* coming = PlayAt(Sound3D(), {0, 0, 100}, {0, 0, -34});
    FMOD::Channel* going = PlayAt(Sound3D(), {0, 0, 100}, {0, 0, 34});
    ASSERT_EQ(system->update(), FMOD_OK);
    // Ten blocks let the rates drift apart measurably. No update runs in between, so each factor
    // stays constant.
    AudioKitTest::Mix(system, 10);
    unsigned int a = 0, b = 0, c = 0;
    ASSERT_TRUE(AudioKitTest::ChannelPosition(still, &a));
    ASSERT_TRUE(AudioKitTest::ChannelPosition(coming, &b));
    ASSERT_TRUE(AudioKitTest::ChannelPosition(going, &c));
    EXPECT_EQ(a, 10 * kBlock);
    // With sound at 340 units a second, approaching at 34 gives 340 / (340 - 34), about 1.11 times
    // the rate; moving away gives 340 / (340 + 34), about 0.91.
    EXPECT_NEAR(b, 10 * kBlock * 340.0 / 306.0, 2);
    EXPECT_NEAR(c, 10 * kBlock * 340.0 / 374.0, 2);
    float frequency = 0;
    ASSERT_EQ(coming->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, float(kRate)); // the factor is not the channel's frequency
}

struct VoiceRecord
{
    int becameVirtual = 0;
    int becameReal = 0;
};
VoiceRecord g_voices;

FMOD_RESULT OnVoice(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void*)
{
    // Other callback types are ignored. For this one, data1 tells the direction: not null means
    // the voice became virtual, null that it became real again.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
        ++(data1 != nullptr ? g_voices.becameVirtual : g_voices.becameReal);
    return FMOD_OK;
}

class VoiceTest : public KitFixture
{
protected:
    void SetUp() override
    {
        // Builds its own system without calling the base SetUp, because the number of real voices
        // is set before init. It therefore has to fill both system and master itself.
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_MANUAL), FMOD_OK);
        ASSERT_EQ(system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR),
                  FMOD_OK);
        // Two real voices against 16 channels, so a third playing sound forces a choice.
        ASSERT_EQ(system->setSoftwareChannels(2), FMOD_OK);
        ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    }
};

TEST_F(VoiceTest, LargestPriorityNumberGoesVirtualFirstThenTheLeastAudible)
{
    FMOD::Sound* dc = Wav(Constant(0.25f, kRate));
    FMOD::Channel* channels[3];
    // A larger number means less important, so channel 1 with 200 is the one expected to give way.
    const int priorities[3] = {10, 200, 20};
    for (int i = 0; i < 3; ++i)
    {
        channels[i] = Play(dc);
        ASSERT_EQ(channels[i]->setPan(-1.0f), FMOD_OK);
        ASSERT_EQ(channels[i]->setPriority(priorities[i]), FMOD_OK);
        ASSERT_EQ(channels[i]->setCallback(OnVoice), FMOD_OK);
    }
    g_voices = {};
    AudioKitTest::Mix(system, 1);
    EXPECT_EQ(g_voices.becameVirtual, 0); // only update decides
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_voices.becameVirtual, 1);
    bool isVirtual = false;
    ASSERT_EQ(channels[1]->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(channels[0]->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(isVirtual);
    unsigned int before = 0, after = 0;
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channels[1], &before));
    const std::vector<float> out = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(out[0], 0.5f); // two real voices of 0.25
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channels[1], &after));
    // A virtual voice is not heard but keeps its place in time: its position advances by the full
    // block.
    EXPECT_EQ(after, before + kBlock);

    // Equal priorities: the quietest yields.
    ASSERT_EQ(channels[1]->setPriority(10), FMOD_OK);
    ASSERT_EQ(channels[2]->setPriority(10), FMOD_OK);
    // All three now have priority 10, so loudness decides: channel 2 at 0.25 x 0.5 = 0.125 is the
    // quietest and changes places with channel 1.
    ASSERT_EQ(channels[2]->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(channels[2]->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(channels[1]->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(isVirtual);
    // Running totals: channel 1 and then channel 2 became virtual, and channel 1 came back once.
    EXPECT_EQ(g_voices.becameVirtual, 2);
    EXPECT_EQ(g_voices.becameReal, 1);

    // A stopped real voice makes room.
    ASSERT_EQ(channels[0]->stop(), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(channels[2]->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(isVirtual);
    EXPECT_EQ(g_voices.becameReal, 2);
}
} // namespace
