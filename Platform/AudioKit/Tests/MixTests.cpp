// Levels, timing, pitch, pan, loops and channel ends, read from the manual
// output.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <algorithm>

namespace
{
using namespace kittest;

using MixTest = KitFixture;

// Counts the END callbacks. endsWithUserData counts those in which the channel's handle still
// returned the user data the test had set.
struct EndRecord
{
    int ends = 0;
    int endsWithUserData = 0;
};
// Shared by the tests of this file, so each test that counts resets it first.
EndRecord g_ends;

FMOD_RESULT CountEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    // Callbacks of other types must not raise the count.
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    ++g_ends.ends;
    void* userdata = nullptr;
    // The handle still answers while its END is delivered.
    if (reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&userdata) == FMOD_OK && userdata != nullptr)
        ++g_ends.endsWithUserData;
    return FMOD_OK;
}

// Returns a frame index, or the number of frames when that side is silent throughout, a value no
// real frame can have.
size_t FirstNonZero(const std::vector<float>& frames, int channel)
{
    for (size_t i = 0; i * 2 < frames.size(); ++i)
        if (frames[i * 2 + static_cast<size_t>(channel)] != 0.0f)
            return i;
    return frames.size() / 2;
}

// Uses the same mark for silence as FirstNonZero: the number of frames, not 0, since 0 could be a
// real last frame.
size_t LastNonZero(const std::vector<float>& frames, int channel)
{
    size_t last = frames.size() / 2;
    for (size_t i = 0; i * 2 < frames.size(); ++i)
        if (frames[i * 2 + static_cast<size_t>(channel)] != 0.0f)
            last = i;
    return last;
}

TEST_F(MixTest, CentreSineAtHalfVolumeHasTheCentrePanLawRmsOnBothSides)
{
    FMOD::Channel* channel = Play(Wav(Sine(1000, kRate, kRate)));
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    const std::vector<float> out = AudioKitTest::Mix(system, 10);
    ASSERT_EQ(out.size(), size_t(10) * kBlock * 2);
    // Constant-power centre: 0.7071 per side, so 0.5 * 0.7071 * (1 / sqrt 2).
    const double expected = 0.5 * std::sqrt(0.5) * std::sqrt(0.5);
    // Ten blocks are 10240 frames, or 213 1/3 cycles of 48 frames, so the RMS only comes close to
    // the expected 0.25. The 0.2 % margin covers the part cycle.
    for (int side = 0; side < 2; ++side)
        EXPECT_NEAR(Rms(ChannelOf(out, side, 0, 10 * kBlock)), expected, expected * 0.002) << side;
}

TEST_F(MixTest, VolumeZeroGivesExactZerosFromTheNextBlock)
{
    FMOD::Channel* channel = Play(Wav(Sine(1000, kRate, kRate)));
    // A block at full volume goes first, so the zeros below show that the change leaves no fade or
    // tail behind.
    AudioKitTest::Mix(system, 1);
    ASSERT_EQ(channel->setVolume(0.0f), FMOD_OK);
    const std::vector<float> out = AudioKitTest::Mix(system, 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(MixTest, PausedChannelIsSilentAndItsPositionStops)
{
    FMOD::Channel* channel = Play(Wav(Sine(1000, kRate, kRate)));
    AudioKitTest::Mix(system, 2);
    unsigned int before = 0, after = 0;
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channel, &before));
    EXPECT_EQ(before, 2 * kBlock);
    ASSERT_EQ(channel->setPaused(true), FMOD_OK);
    const std::vector<float> out = AudioKitTest::Mix(system, 3);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channel, &after));
    EXPECT_EQ(after, before);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    // Position 2048 is 32 frames into a 48-frame cycle, where the sine is sin 240 degrees, about
    // -0.87. A channel restarted from 0 would begin with a zero sample and fail the check below.
    const std::vector<float> resumed = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(FirstNonZero(resumed, 0), 0u); // resumes mid-sine, where the value is not 0
}

TEST_F(MixTest, DspClockGrowsByOneBlockPerMixedBlock)
{
    EXPECT_EQ(Clock(), 0u);
    AudioKitTest::Mix(system, 3);
    EXPECT_EQ(Clock(), 3 * kBlock);
    unsigned int length = 0;
    int buffers = 0;
    ASSERT_EQ(system->getDSPBufferSize(&length, &buffers), FMOD_OK);
    EXPECT_EQ(length, kBlock);
    // The buffer count is only reported back; it doesn't scale the clock, which moved by 3 * 1024.
    EXPECT_EQ(buffers, 4);
}

// Start, end and pause delays land on their exact frame inside a block.
TEST_F(MixTest, DspClockDelaysSplitBlocksAtTheirFrame)
{
    // Moves the clock to 3072 first. The delays below are absolute clock values, and at clock 0 a
    // delay taken as relative to the play would pass unnoticed.
    AudioKitTest::Mix(system, 3);
    FMOD::Sound* dc = Wav(Constant(0.5f, kRate));
    const uint64_t now = Clock();

    FMOD::Channel* start = Play(dc);
    // The two channels are panned to opposite sides, so one mix shows the timing of both
    // separately.
    ASSERT_EQ(start->setPan(-1.0f), FMOD_OK);
    ASSERT_EQ(start->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(now >> 32), unsigned(now + 1000)), FMOD_OK);
    // The end is exclusive: with 2500 the last audible frame is 2499, which lies inside the third
    // block. The pause at 700 likewise leaves 699 as its last frame.
    ASSERT_EQ(start->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, unsigned(now + 2500)), FMOD_OK);
    ASSERT_EQ(start->setCallback(CountEnd), FMOD_OK);

    FMOD::Channel* pause = Play(dc);
    ASSERT_EQ(pause->setPan(1.0f), FMOD_OK);
    ASSERT_EQ(pause->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, unsigned(now + 700)), FMOD_OK);

    // hi starts at 1 so that the expected 0 must have been written by getDelay.
    unsigned int hi = 1, lo = 0;
    ASSERT_EQ(start->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, now + 1000);

    g_ends = {};
    const std::vector<float> out = AudioKitTest::Mix(system, 4);
    EXPECT_EQ(FirstNonZero(out, 0), 1000u);
    EXPECT_EQ(LastNonZero(out, 0), 2499u);
    EXPECT_EQ(LastNonZero(out, 1), 699u);
    bool playing = false;
    // Between its natural end and the next update the channel no longer plays but its handle is
    // still valid. The update delivers END and then retires the handle.
    EXPECT_EQ(start->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(g_ends.ends, 0); // the END of a natural end comes from update
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_ends.ends, 1);
    EXPECT_EQ(start->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);

    unsigned int position = 0;
    // Four blocks were mixed, yet the position stayed where the pause fell.
    ASSERT_TRUE(AudioKitTest::ChannelPosition(pause, &position));
    EXPECT_EQ(position, 700u);
    // The pause time has already passed, and it must not stop the channel again when it is
    // resumed.
    ASSERT_EQ(pause->setPaused(false), FMOD_OK);
    EXPECT_EQ(FirstNonZero(AudioKitTest::Mix(system, 1), 1), 0u);
}

TEST_F(MixTest, DoublingTheFrequencyMovesTheSineAnOctaveUp)
{
    // Differs from the output rate, so this also runs the resampler.
    const int rate = 44100;
    FMOD::Channel* channel = Play(Wav(Sine(1000, rate, rate), rate));
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, float(rate));

    // The first block is left out so that only the settled signal is measured. Both powers come
    // from the same samples, so their ratio doesn't depend on length or level; 100 is 20 dB.
    const std::vector<double> plain = ChannelOf(AudioKitTest::Mix(system, 8), 0, kBlock, 7 * kBlock);
    EXPECT_GT(Goertzel(plain, 1000, kRate) / Goertzel(plain, 2000, kRate), 100.0);

    // The frequency is the playback rate. At 88200 the sound is read twice as fast and its 1000 Hz
    // comes out as 2000 Hz.
    ASSERT_EQ(channel->setFrequency(2.0f * rate), FMOD_OK);
    const std::vector<double> doubled = ChannelOf(AudioKitTest::Mix(system, 8), 0, kBlock, 7 * kBlock);
    EXPECT_GT(Goertzel(doubled, 2000, kRate) / Goertzel(doubled, 1000, kRate), 100.0);
}

TEST_F(MixTest, PanMovesAMonoSoundBetweenTheSides)
{
    // The expected gains are the cosine and sine of (pan + 1) * 45 degrees. Pan 0.5 gives 67.5
    // degrees: 0.383 left and 0.924 right, so the 0.5 signal comes out as about 0.191 and 0.462.
    const struct
    {
        float pan;
        double left, right;
    } cases[] = {
        {-1.0f, 1.0, 0.0},
        {1.0f, 0.0, 1.0},
        {0.0f, std::sqrt(0.5), std::sqrt(0.5)},
        {0.5f, std::cos(0.375 * 3.14159265358979), std::sin(0.375 * 3.14159265358979)},
    };
    FMOD::Sound* dc = Wav(Constant(0.5f, kRate));
    for (const auto& c : cases)
    {
        FMOD::Channel* channel = Play(dc);
        ASSERT_EQ(channel->setPan(c.pan), FMOD_OK);
        const std::vector<float> out = AudioKitTest::Mix(system, 1);
        // Indices 100 and 101 are the left and right samples of frame 50.
        EXPECT_NEAR(out[100], 0.5 * c.left, 1e-6) << c.pan;
        EXPECT_NEAR(out[101], 0.5 * c.right, 1e-6) << c.pan;
        if (c.pan == -1.0f)
        {
            EXPECT_EQ(LastNonZero(out, 1), out.size() / 2) << "right must be all zero";
        }
        // Without this the next case would be mixed on top of this one.
        ASSERT_EQ(channel->stop(), FMOD_OK);
    }
    EXPECT_EQ(Play(dc)->setPan(1.5f), FMOD_ERR_INVALID_PARAM);
}

TEST_F(MixTest, StereoSoundPansByBalance)
{
    std::vector<float> samples;
    for (int i = 0; i < kRate; ++i)
    {
        samples.push_back(0.25f);
        samples.push_back(0.5f);
    }
    FMOD::Channel* channel = Play(Wav(samples, kRate, true, 2));
    std::vector<float> out = AudioKitTest::Mix(system, 1);
    // At centre a stereo sound keeps both sides at full level, unlike a mono one. The sides differ
    // in level so that a swap would show.
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.5f);
    ASSERT_EQ(channel->setPan(-0.5f), FMOD_OK);
    out = AudioKitTest::Mix(system, 1);
    // Balance lowers only the side the pan moves away from: right is 0.5 * (1 - 0.5) = 0.25, and
    // left stays as it was. Nothing of the right side is moved over to the left.
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.25f);
}

TEST_F(MixTest, LoopPointsInPcmFramesAreHonoured)
{
    // Each value is distinct and none is zero, so an output sample tells which source frame it
    // came from.
    std::vector<float> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(0.01f * static_cast<float>(i + 1));
    FMOD::Sound* sound = Wav(ramp);
    // The end is inclusive, so 20 to 29 is a loop of 10 frames. The last valid end is 99, and the
    // two refused calls below must leave this loop in place.
    ASSERT_EQ(sound->setLoopPoints(20, FMOD_TIMEUNIT_PCM, 29, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(sound->setLoopPoints(20, FMOD_TIMEUNIT_PCM, 100, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(sound->setLoopPoints(30, FMOD_TIMEUNIT_PCM, 20, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
    FMOD::Channel* channel = Play(sound);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    // Frames 0 to 29 play straight through, then the loop repeats: frame 45 gives (45 - 30) % 10 =
    // 5, which is ramp[25].
    const std::vector<float> out = AudioKitTest::Mix(system, 1);
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(out[i * 2], ramp[i]) << i;
    for (size_t i = 30; i < kBlock; ++i)
        ASSERT_EQ(out[i * 2], ramp[20 + (i - 30) % 10]) << i;

    // Loop off by mode: the sound plays once from where it is and ends.
    ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
    // Ten frames are left from 90 to 99, so the last sound is in frame 9 of the block. Position
    // 100 is one past the end and is refused.
    ASSERT_EQ(channel->setPosition(90, FMOD_TIMEUNIT_PCM), FMOD_OK);
    const std::vector<float> tail = AudioKitTest::Mix(system, 1);
    EXPECT_EQ(tail[0], ramp[90]);
    EXPECT_EQ(LastNonZero(tail, 0), 9u);
    EXPECT_EQ(channel->setPosition(100, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
}

TEST_F(MixTest, StopDeliversEndBeforeItReturnsAndTheHandleGoesStale)
{
    FMOD::Sound* dc = Wav(Constant(0.5f, kRate));
    FMOD::Channel* channels[3];
    int marker = 0;
    for (FMOD::Channel*& c : channels)
    {
        c = Play(dc);
        ASSERT_EQ(c->setUserData(&marker), FMOD_OK);
        ASSERT_EQ(c->setCallback(CountEnd), FMOD_OK);
    }
    g_ends = {};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(channels[i]->stop(), FMOD_OK);
        // No update is called here: stop itself runs the callback, once per channel.
        EXPECT_EQ(g_ends.ends, i + 1);
    }
    EXPECT_EQ(g_ends.endsWithUserData, 3);
    bool playing = true;
    EXPECT_EQ(channels[0]->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channels[0]->stop(), FMOD_ERR_INVALID_HANDLE);
    // A new channel on the freed slot has a handle of its own.
    FMOD::Channel* next = Play(dc);
    // A new handle keeps a caller that still holds the old one from acting on the new channel.
    EXPECT_NE(next, channels[0]);
    EXPECT_EQ(next->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    const std::vector<float> out = AudioKitTest::Mix(system, 1);
    // One centred channel alone gives 0.5 * 0.7071 = 0.354, so none of the three stopped ones is
    // still mixed.
    EXPECT_NEAR(out[0], 0.5 * std::sqrt(0.5), 1e-6);
}

TEST_F(MixTest, OneShotEndsNaturallyAndEndArrivesFromUpdate)
{
    FMOD::Channel* channel = Play(Wav(Constant(0.5f, 1500), kRate, false));
    ASSERT_EQ(channel->setCallback(CountEnd), FMOD_OK);
    g_ends = {};
    const std::vector<float> out = AudioKitTest::Mix(system, 2);
    // The 1500 frames run out at frame 476 of the second block, and the rest of that block is
    // silent.
    EXPECT_EQ(LastNonZero(out, 0), 1499u);
    EXPECT_EQ(g_ends.ends, 0);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_ends.ends, 1);
    // A second update must not deliver the same END again.
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_ends.ends, 1);
}

class TwoChannelMixTest : public KitFixture
{
protected:
    int MaxChannels() const override { return 2; }
};

TEST_F(TwoChannelMixTest, PlayingBeyondTheChannelCountFailsWithChannelAlloc)
{
    FMOD::Sound* dc = Wav(Constant(0.5f, kRate));
    // Takes one of the two slots; second takes the other, index 1, which the play by index below
    // relies on.
    Play(dc);
    FMOD::Channel* second = Play(dc);
    FMOD::Channel* third = nullptr;
    // A full set of channels makes the play fail: no playing channel is stolen for it, and third
    // stays null.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, dc, false, &third), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(third, nullptr);
    // A channel index reuses its slot: the channel there stops.
    EXPECT_EQ(system->playSound(1, dc, false, &third), FMOD_OK);
    bool playing = false;
    EXPECT_EQ(second->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    // Valid indices here are 0 and 1.
    EXPECT_EQ(system->playSound(2, dc, false, &third), FMOD_ERR_INVALID_PARAM);
}
} // namespace
