// Streams: Vorbis decoded chunk by chunk through the stream buffer.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <chrono>
#include <thread>

namespace
{
using namespace kittest;

class StreamTest : public KitFixture
{
protected:
    // Two seconds of mono sound: 96000 frames at 48000 a second. The tests count decoded frames
    // against this number, so it must match the length given to Sine below.
    const int kFrames = 2 * kRate;
    std::vector<uint8_t> ogg = audiokit::WriteOggVorbis(Sine(1000, kRate, 2 * kRate, 0.5f), 1, kRate);

    // The mix of blocks of the data decoded whole, as a sample.
    std::vector<float> WholeMix(int blocks)
    {
        // Stopping and releasing the sample leaves nothing of it in later mixes, so a test can
        // take this reference first and then mix its stream alone on the same system.
        FMOD::Sound* whole = nullptr;
        EXPECT_EQ(Create(ogg, &whole, FMOD_LOOP_OFF), FMOD_OK);
        FMOD::Channel* channel = Play(whole);
        const std::vector<float> frames = AudioKitTest::Mix(system, blocks);
        EXPECT_EQ(channel->stop(), FMOD_OK);
        EXPECT_EQ(whole->release(), FMOD_OK);
        return frames;
    }

    // A failed ASSERT returns only from this helper, so the calling test runs on. The size check
    // comes first because the loop indexes b by a's length.
    static void ExpectSame(const std::vector<float>& a, const std::vector<float>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6f) << "sample " << i;
    }
};

TEST_F(StreamTest, AStreamDecodesInChunksThroughA64000ByteBuffer)
{
    ASSERT_FALSE(ogg.empty());
    const int blocks = (kFrames + int(kBlock) - 1) / int(kBlock);
    const std::vector<float> whole = WholeMix(blocks);

    ASSERT_EQ(system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
    // With the stream thread held, the buffer waits for FillStream, so the decoded counts below do
    // not depend on timing.
    AudioKitTest::HoldStreams(system, true);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(Create(ogg, &stream, FMOD_CREATESTREAM | FMOD_LOOP_OFF), FMOD_OK);
    AudioKitTest::StreamState state = {};
    ASSERT_TRUE(AudioKitTest::GetStreamState(stream, &state));
    EXPECT_EQ(state.bufferbytes, 64000u);
    EXPECT_EQ(state.decoded, 0u);
    FMOD::Channel* channel = Play(stream);

    // Nothing decoded yet: the channel waits, silent, where it is.
    for (float v : AudioKitTest::Mix(system, 1))
        ASSERT_EQ(v, 0.0f);
    // Starts at 1 so that a call which leaves it unwritten cannot pass for position 0.
    unsigned int position = 1;
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channel, &position));
    EXPECT_EQ(position, 0u);

    // Fill, mix, fill: never more than the buffer's 16000 float frames
    // ahead of what played, and the mix is the whole sample's.
    std::vector<float> mixed;
    unsigned long long played = 0;
    while (mixed.size() < whole.size())
    {
        AudioKitTest::FillStream(stream);
        ASSERT_TRUE(AudioKitTest::GetStreamState(stream, &state));
        // 64000 bytes hold 16000 mono floats of 4 bytes. The subtraction is unsigned: were decoded
        // ever behind played, it would wrap to a huge number and fail here.
        EXPECT_LE(state.decoded - played, 16000u);
        const std::vector<float> block = AudioKitTest::Mix(system, 1);
        mixed.insert(mixed.end(), block.begin(), block.end());
        played = std::min<unsigned long long>(played + kBlock, kFrames);
    }
    ExpectSame(mixed, whole);
    ASSERT_TRUE(AudioKitTest::GetStreamState(stream, &state));
    EXPECT_EQ(state.decoded, static_cast<unsigned long long>(kFrames));
    EXPECT_GE(state.fills, 6u); // 96000 frames through 16000
    EXPECT_EQ(AudioKitTest::FillStream(stream), 0u);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE); // ended and freed by update
}

TEST_F(StreamTest, TheStreamThreadKeepsTheBufferFullAndASeekStartsItAgain)
{
    const std::vector<float> whole = WholeMix(8);
    // 16384 bytes at 4 bytes a float make the 4096 frames that waitForFull looks for. The size is
    // set before the stream is created, since it applies to streams opened afterwards.
    ASSERT_EQ(system->setStreamBufferSize(16384, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(Create(ogg, &stream, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL), FMOD_OK);
    // Starts paused, so the thread can fill the buffer while nothing is taken from it.
    FMOD::Channel* channel = Play(stream, true);
    AudioKitTest::StreamState state = {};
    // One deadline serves all waits in this test: a thread that stops filling ends in a failed
    // check, not a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto waitForFull = [&]
    {
        while (AudioKitTest::GetStreamState(stream, &state) && state.decoded < 4096 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitForFull();
    ASSERT_GE(state.decoded, 4096u);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    std::vector<float> mixed;
    for (int b = 0; b < 8; ++b)
    {
        // Each block waits for the thread to have refilled behind the last.
        const unsigned long long need = (unsigned long long)(b + 1) * kBlock;
        // The count is a running total, so the third block, b = 2, waits for 3 * kBlock frames.
        while (AudioKitTest::GetStreamState(stream, &state) && state.decoded < need &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<float> block = AudioKitTest::Mix(system, 1);
        mixed.insert(mixed.end(), block.begin(), block.end());
    }
    ExpectSame(mixed, whole);

    // Back to the start: the same frames again.
    ASSERT_EQ(channel->setPosition(0, FMOD_TIMEUNIT_PCM), FMOD_OK);
    waitForFull();
    const std::vector<float> again = AudioKitTest::Mix(system, 1);
    ExpectSame(again, std::vector<float>(whole.begin(), whole.begin() + kBlock * 2));
}

TEST_F(StreamTest, ACompressedSampleStaysEncodedAndDecodesWhileMixing)
{
    const std::vector<float> whole = WholeMix(6);
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(Create(ogg, &sample, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_LOOP_OFF), FMOD_OK);
    AudioKitTest::StreamState state = {};
    ASSERT_TRUE(AudioKitTest::GetStreamState(sample, &state));
    EXPECT_EQ(state.decoded, 0u);                    // nothing decoded before it plays
    EXPECT_EQ(AudioKitTest::FillStream(sample), 0u); // the mixer fills it, no one else
    Play(sample);
    ExpectSame(AudioKitTest::Mix(system, 6), whole);
    ASSERT_TRUE(AudioKitTest::GetStreamState(sample, &state));
    EXPECT_GE(state.decoded, 6u * kBlock);
    EXPECT_LT(state.decoded, static_cast<unsigned long long>(kFrames)); // only a little ahead
}

TEST_F(StreamTest, DamagedStreamDataIsAFormatError)
{
    // Sixty bytes keep the start of the Ogg file but not the Vorbis set-up data, so it is
    // recognisable yet cannot be decoded.
    std::vector<uint8_t> damaged(ogg.begin(), ogg.begin() + 60);
    FMOD::Sound* stream = nullptr;
    for (FMOD_MODE mode : {FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE})
    {
        // Both modes put decoding off, yet bad data must be reported at creation, with no sound
        // handed out.
        EXPECT_EQ(Create(damaged, &stream, mode), FMOD_ERR_FORMAT);
        EXPECT_EQ(stream, nullptr);
    }
}
} // namespace
