// The real-time null output: the "AudioKitMixer" thread against calls on the
// test's thread.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
using namespace kittest;
using Clock = std::chrono::steady_clock;

// Sets no output type, so the system mixes on its own thread in real time. The tests can't step it
// block by block; they wait on its frame count, always with a time limit.
class MixerThreadTest : public ::testing::Test
{
protected:
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR),
                  FMOD_OK);
        // 256 frames at 48 kHz is about 5.3 ms per block, short enough for many blocks to pass
        // within one test.
        ASSERT_EQ(system->setDSPBufferSize(256, 4), FMOD_OK);
        ASSERT_EQ(system->init(128, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    }

    void TearDown() override
    {
        if (system)
        {
            EXPECT_EQ(system->release(), FMOD_OK);
        }
    }

    // A tenth of a second of a constant level, looped, so it sounds until it is stopped.
    FMOD::Sound* Dc(float value)
    {
        const std::vector<uint8_t> wav =
            audiokit::WriteWav(Constant(value, kRate / 10), 1, kRate, FMOD_SOUND_FORMAT_PCMFLOAT);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned int>(wav.size());
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL,
                                      &info, &sound),
                  FMOD_OK);
        return sound;
    }

    FMOD::DSP* Unit(FMOD_DSP_READCALLBACK read)
    {
        FMOD_DSP_DESCRIPTION desc = {};
        std::strncpy(desc.name, "test unit", sizeof desc.name - 1);
        desc.read = read;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&desc, &dsp), FMOD_OK);
        return dsp;
    }

    // Asks for no samples, only for the total of frames mixed so far.
    unsigned long long Mixed()
    {
        unsigned long long frames = 0;
        AudioKitTest::RecentOutput(system, 0, &frames);
        return frames;
    }

    // Until the mixer has mixed frames more than now; false after 10 s.
    bool WaitForFrames(unsigned long long frames)
    {
        // The target is relative to the count at the call. The time limit turns a stuck mixer into
        // a failed test instead of a hang.
        const unsigned long long until = Mixed() + frames;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Mixed() < until)
        {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(MixerThreadTest, MixesAtTheClocksPaceIntoTheRingTestsRead)
{
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, Dc(0.5f), false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    // Taken before the first count, so the measured time covers the wait in full and the limit
    // below isn't too tight. For a wait of exactly 0.1 s it allows (0.1 + 0.1) * 48000 = 9600
    // frames.
    const auto start = Clock::now();
    const unsigned long long first = Mixed();
    ASSERT_TRUE(WaitForFrames(kRate / 10));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Paced, not free-running: never more than the elapsed time's frames
    // plus the few blocks a late start makes up.
    EXPECT_LE(double(Mixed() - first), (seconds + 0.1) * kRate);

    unsigned long long end = 0;
    // At least 4800 frames were mixed since the pan was set, so the latest 1024 hold only the
    // panned signal and nothing from before the play.
    const std::vector<float> frames = AudioKitTest::RecentOutput(system, 1024, &end);
    ASSERT_EQ(frames.size(), size_t(1024) * 2);
    for (size_t f = 0; f < 1024; ++f)
    {
        EXPECT_EQ(frames[f * 2], 0.5f) << f;
        EXPECT_EQ(frames[f * 2 + 1], 0.0f) << f;
    }
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    // The clock is read after the ring while the mixer runs on, so it may be ahead of end but not
    // behind it.
    EXPECT_GE(uint64_t(hi) << 32 | lo, end);
    // The ring keeps two seconds; asking for more gives what it has.
    EXPECT_LE(AudioKitTest::RecentOutput(system, 10 * kRate).size(), size_t(2 * kRate + 256) * 2);
}

// Taken by the read callback on the mixer thread and by the test around its calls to the kit.
std::mutex g_filterMutex;
// Atomic because the mixer thread raises it while the test's thread polls it.
std::atomic<int> g_filterReads{0};

// Stands for a script filter: its read callback takes the filter's mutex on
// the mixer thread.
FMOD_RESULT LockingRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outchannels)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    // The size is taken from outchannels alone, so the input must have as many channels as the
    // output.
    std::memcpy(out, in, sizeof(float) * length * size_t(outchannels));
    ++g_filterReads;
    return FMOD_OK;
}

// Guards against a deadlock. If the mixer held a kit lock during a read callback, it would wait
// for the filter's mutex while the test, holding that mutex, waits for the kit's lock. The loop
// repeats the overlap until 20 reads got through, or gives up after 10 s.
TEST_F(MixerThreadTest, AReadCallbackMayTakeAMutexThatACallerHoldsWhileCallingTheKit)
{
    FMOD::DSP* filter = Unit(LockingRead);
    ASSERT_EQ(master->addDSP(filter, nullptr), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, Dc(0.25f), false, &channel), FMOD_OK);
    const int before = g_filterReads.load();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The buffer manager's order: the filter mutex, then the kit.
    while (g_filterReads.load() < before + 20 && Clock::now() < deadline)
    {
        // Sleeping without the mutex gives the mixer a chance to finish a read.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::lock_guard<std::mutex> lock(g_filterMutex);
        unsigned int length = 0;
        int buffers = 0, rate = 0, outputs = 0, inputs = 0;
        ASSERT_EQ(system->getDSPBufferSize(&length, &buffers), FMOD_OK);
        ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &outputs, &inputs, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(length, 256u);
        EXPECT_EQ(rate, kRate);
        ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
        // Still holding the mutex, so the mixer is likely to reach its callback and block there
        // while the test is between calls.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // A standstill on the mixer's side shows here as too few reads.
    EXPECT_GE(g_filterReads.load(), before + 20);
    // Called without the mutex: release waits for a running read to finish, and that read may
    // itself be waiting for the mutex.
    ASSERT_EQ(filter->release(), FMOD_OK);
}

// True while SleepyRead runs on the mixer thread, so a test can tell that its call overlaps a
// read.
std::atomic<bool> g_inside{false};
std::atomic<int> g_sleepyReads{0};

FMOD_RESULT SleepyRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outchannels)
{
    g_inside = true;
    // Several times longer than a 5.3 ms block, which gives the test time to make its call while
    // the read is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::memcpy(out, in, sizeof(float) * length * size_t(outchannels));
    // Counted before g_inside is cleared, so whoever sees g_inside false also sees this read in
    // the count.
    ++g_sleepyReads;
    g_inside = false;
    return FMOD_OK;
}

// Once one of these calls returns, a caller may free what the callback uses, so no read may still
// be running or start later. Each of the three ways out of the graph is tried while a read is in
// progress.
TEST_F(MixerThreadTest, ReleaseAndRemoveReturnOnlyAfterTheMixerLeftTheUnit)
{
    enum class How
    {
        ReleaseUnit,
        RemoveUnit,
        ReleaseGroup,
    };
    for (How how : {How::ReleaseUnit, How::RemoveUnit, How::ReleaseGroup})
    {
        SCOPED_TRACE(static_cast<int>(how));
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(system->createChannelGroup("sleepy", &group), FMOD_OK);
        FMOD::DSP* unit = Unit(SleepyRead);
        ASSERT_EQ(group->addDSP(unit, nullptr), FMOD_OK);
        // Taken before waiting, so the read that is caught in progress counts as the + 1 below.
        const int reads = g_sleepyReads.load();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Yields instead of sleeping, to notice the read soon after it begins and leave most of
        // its 30 ms for the call under test.
        while (!g_inside.load() && Clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(g_inside.load());
        switch (how)
        {
        case How::ReleaseUnit:
            ASSERT_EQ(unit->release(), FMOD_OK);
            break;
        case How::RemoveUnit:
            ASSERT_EQ(unit->remove(), FMOD_OK);
            break;
        case How::ReleaseGroup:
            ASSERT_EQ(group->release(), FMOD_OK);
            break;
        }
        // The read that was running has finished; nothing runs it again.
        EXPECT_FALSE(g_inside.load());
        EXPECT_GE(g_sleepyReads.load(), reads + 1);
        const int after = g_sleepyReads.load();
        // Three more blocks are enough to raise the count if the unit were still reachable from
        // the output.
        ASSERT_TRUE(WaitForFrames(3 * 256));
        EXPECT_EQ(g_sleepyReads.load(), after);
        // Each case releases only part of what the round made. Removing a unit or releasing its
        // group leaves the unit alive, so the rest is cleaned up here.
        if (how != How::ReleaseGroup)
        {
            ASSERT_EQ(group->release(), FMOD_OK);
        }
        if (how != How::ReleaseUnit)
        {
            ASSERT_EQ(unit->release(), FMOD_OK);
        }
    }
}

std::atomic<int> g_passReads{0};

FMOD_RESULT PassRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outchannels)
{
    std::memcpy(out, in, sizeof(float) * length * size_t(outchannels));
    ++g_passReads;
    return FMOD_OK;
}

// Edits the graph from this thread while the mixer walks it, with a unit on the master so that
// reads run all the time. It checks that each call succeeds, that mixing goes on and that nothing
// is left sounding.
TEST_F(MixerThreadTest, ChannelsAndGroupsChangeWhileTheMixerRenders)
{
    FMOD::Sound* sound = Dc(0.01f);
    FMOD::DSP* pass = Unit(PassRead);
    ASSERT_EQ(master->addDSP(pass, nullptr), FMOD_OK);
    std::vector<FMOD::ChannelGroup*> groups;
    std::vector<FMOD::Channel*> live;
    const unsigned long long start = Mixed();
    for (int i = 0; i < 1000; ++i)
    {
        // Twenty groups are made in all, each under the one before. Once there are five, the
        // oldest is released, so its child moves up to the master while channels may still play in
        // both.
        if (i % 50 == 0)
        {
            FMOD::ChannelGroup* group = nullptr;
            ASSERT_EQ(system->createChannelGroup("edit", &group), FMOD_OK);
            if (!groups.empty())
            {
                ASSERT_EQ(groups.back()->addGroup(group), FMOD_OK);
            }
            ASSERT_EQ(group->setVolume(0.9f), FMOD_OK);
            groups.push_back(group);
            if (groups.size() > 4)
            {
                ASSERT_EQ(groups.front()->release(), FMOD_OK);
                groups.erase(groups.begin());
            }
        }
        // Started paused so that group, volume, pan and rate are set before the mixer plays it.
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        ASSERT_EQ(channel->setChannelGroup(groups[size_t(i) % groups.size()]), FMOD_OK);
        ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
        // Cycles through left, centre and right: i % 3 - 1 is -1, 0 or 1.
        ASSERT_EQ(channel->setPan(float(i % 3) - 1.0f), FMOD_OK);
        ASSERT_EQ(channel->setFrequency(float(kRate + i)), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        live.push_back(channel);
        // Keeps at most 40 channels between rounds, well under the 128 given to init. The sound
        // loops, so channels don't end by themselves and have to be stopped.
        if (live.size() > 40)
        {
            ASSERT_EQ(live.front()->stop(), FMOD_OK);
            live.erase(live.begin());
        }
        if (i % 10 == 0)
        {
            ASSERT_EQ(system->update(), FMOD_OK);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (FMOD::Channel* channel : live)
        ASSERT_EQ(channel->stop(), FMOD_OK);
    for (FMOD::ChannelGroup* group : groups)
        ASSERT_EQ(group->release(), FMOD_OK);
    ASSERT_TRUE(WaitForFrames(256));
    EXPECT_GT(Mixed(), start);
    EXPECT_GT(g_passReads.load(), 0);
    // Everything stopped: the mix falls silent.
    ASSERT_TRUE(WaitForFrames(2 * 256));
    // More than two blocks have been mixed since the last stop, so the latest 256 frames can't
    // hold anything from before it.
    for (float v : AudioKitTest::RecentOutput(system, 256))
        ASSERT_EQ(v, 0.0f);
}
TEST(AudioKitSdlOutput, SdlsDeviceTakesTheMixWhereSdl2IsBuilt)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    // The output is chosen here, but a missing SDL shows only at init, which is where the two
    // builds differ.
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_SDL), FMOD_OK);
    ASSERT_EQ(system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
    ASSERT_EQ(system->setDSPBufferSize(512, 4), FMOD_OK);
#if KAVEL_AUDIOKIT_SDL2
    // SDL's silent device driver: its thread asks for the mix like a sound card's.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL reads the driver's name from the environment when its audio starts, so the variable is
    // set before this.
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::vector<uint8_t> wav =
        audiokit::WriteWav(Constant(0.5f, kRate / 10), 1, kRate, FMOD_SOUND_FORMAT_PCMFLOAT);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(wav.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL, &info,
                                  &sound),
              FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    // RecentOutput with 0 frames gives just the running total.
    auto mixed = [&]
    {
        unsigned long long frames = 0;
        AudioKitTest::RecentOutput(system, 0, &frames);
        return frames;
    };
    // Counted from the play: on a busy machine the device may have mixed
    // more than this of silence between init and the play.
    const unsigned long long playedAt = mixed();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // 4096 frames after the pan was set, the last 512 can hold only the panned sound. The time
    // limit keeps a silent device from hanging the test.
    while (mixed() < playedAt + 4096 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<float> frames = AudioKitTest::RecentOutput(system, 512);
    ASSERT_EQ(frames.size(), size_t(512) * 2);
    EXPECT_EQ(frames[0], 0.5f);
    EXPECT_EQ(frames[1], 0.0f);
    // The device is closed before the variable is taken back, so the driver choice holds for as
    // long as it is open.
    ASSERT_EQ(system->close(), FMOD_OK);
    unsetenv("SDL_AUDIODRIVER");
#else
    // A build without SDL2 reports the failure at init and doesn't fall back to another output.
    // The system must still release cleanly afterwards.
    EXPECT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
#endif
    EXPECT_EQ(system->release(), FMOD_OK);
}
} // namespace
