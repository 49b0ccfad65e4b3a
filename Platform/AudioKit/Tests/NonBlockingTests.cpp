// Non-blocking loads on the loader thread: states, refusals while loading,
// failed loads, and releases while queued or while the loader reads.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
using namespace kittest;

using NonBlockingTest = KitFixture;

TEST_F(NonBlockingTest, LoadReturnsAtOnceInLoadingThenReady)
{
    // With the loader held, the load stays queued, so the LOADING state and the refusals below do
    // not depend on timing.
    AudioKitTest::HoldLoader(system, true);
    std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.5f, 2000), 1, kRate, FMOD_SOUND_FORMAT_PCMFLOAT);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(Create(wav, &sound, FMOD_NONBLOCKING), FMOD_OK);
    wav.assign(wav.size(), 0); // the load has its own copy of the data
    // The state starts as the opposite of what is expected, so a call that leaves it untouched
    // cannot pass.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_LOADING);
    FMOD::Channel* channel = nullptr;
    // A sound that is still loading answers with NOTREADY at once; neither call waits for the
    // load.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_NOTREADY);
    int count = 0;
    EXPECT_EQ(sound->getNumSubSounds(&count), FMOD_ERR_NOTREADY);

    // The hold has to end before the wait, because a held loader leaves the load queued.
    AudioKitTest::HoldLoader(system, false);
    AudioKitTest::WaitForLoads(system);
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
    channel = Play(sound);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    // The samples are float and the pan is full left, so 0.5 arrives exactly. It can only come
    // from a copy made before wav was zeroed above.
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.5f);
}

TEST_F(NonBlockingTest, DamagedDataEndsInErrorAndBanksGetTheirSubSounds)
{
    std::vector<audiokit::SubSound> subs(2);
    for (auto& s : subs)
        s.samples = Constant(0.25f, 100);
    FMOD::Sound* bank = nullptr;
    ASSERT_EQ(Create(audiokit::WriteSoundBank(subs), &bank, FMOD_NONBLOCKING), FMOD_OK);
    std::vector<uint8_t> damaged = audiokit::WriteWav(Constant(0.5f, 100), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    // Bytes 22 and 23 are the 16-bit channel count in the WAV header. Creation still returns
    // FMOD_OK below; the damage shows up later, in the open state.
    damaged[22] = 0; // zero channels
    damaged[23] = 0;
    FMOD::Sound* broken = nullptr;
    ASSERT_EQ(Create(damaged, &broken, FMOD_NONBLOCKING), FMOD_OK);
    AudioKitTest::WaitForLoads(system);

    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    ASSERT_EQ(broken->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
    FMOD::Channel* channel = nullptr;
    // Playing a failed sound returns the reason the load failed, not NOTREADY, and the failed
    // sound still has to be releasable.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, broken, false, &channel), FMOD_ERR_FORMAT);
    EXPECT_EQ(broken->release(), FMOD_OK);

    ASSERT_EQ(bank->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
    int count = 0;
    ASSERT_EQ(bank->getNumSubSounds(&count), FMOD_OK);
    EXPECT_EQ(count, 2);
    FMOD::Sound* second = nullptr;
    // Index 1 is the last of the two sub-sounds. It needs no wait of its own: once the bank is
    // ready, so are its sub-sounds.
    ASSERT_EQ(bank->getSubSound(1, &second), FMOD_OK);
    ASSERT_EQ(second->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
}

// A file whose reads take a while, so a release meets a running load.
struct SlowFile
{
    std::vector<uint8_t> bytes;
    // Atomic because the loader thread writes reads and open while the test thread polls them. The
    // plain bytes vector is filled before a load that uses it is created.
    std::atomic<int> reads{0};
    std::atomic<bool> open{false};
};
SlowFile g_slow;

// Ignores the name, so whatever is opened yields g_slow.bytes. The handle is a heap-allocated read
// position, which SlowClose deletes.
FMOD_RESULT SlowOpen(const char*, int, unsigned int* filesize, void** handle, void**)
{
    g_slow.open = true;
    *filesize = static_cast<unsigned int>(g_slow.bytes.size());
    *handle = new size_t(0);
    return FMOD_OK;
}

FMOD_RESULT SlowClose(void* handle, void*)
{
    delete static_cast<size_t*>(handle);
    g_slow.open = false;
    return FMOD_OK;
}

FMOD_RESULT SlowRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    // Sleeps before copying, so a load made of several reads is still running when the test calls
    // release.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    size_t& pos = *static_cast<size_t*>(handle);
    const size_t n = std::min<size_t>(size, g_slow.bytes.size() - pos);
    std::memcpy(buffer, g_slow.bytes.data() + pos, n);
    pos += n;
    *read = static_cast<unsigned int>(n);
    ++g_slow.reads;
    // A short read still delivers its bytes: with 10 left and 16 asked, 10 are copied, read is 10
    // and the result is EOF.
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT SlowSeek(void* handle, unsigned int pos, void*)
{
    *static_cast<size_t*>(handle) = pos;
    return FMOD_OK;
}

TEST_F(NonBlockingTest, ReleaseDropsAQueuedLoadAndWaitsForARunningOne)
{
    g_slow.bytes = audiokit::WriteWav(Constant(0.5f, 200000), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    g_slow.reads = 0;
    ASSERT_EQ(system->setFileSystem(SlowOpen, SlowClose, SlowRead, SlowSeek, nullptr, nullptr, -1), FMOD_OK);

    AudioKitTest::HoldLoader(system, true);
    FMOD::Sound* queued = nullptr;
    ASSERT_EQ(system->createSound("slow.wav", FMOD_NONBLOCKING, nullptr, &queued), FMOD_OK);
    ASSERT_EQ(queued->release(), FMOD_OK);
    AudioKitTest::HoldLoader(system, false);
    AudioKitTest::WaitForLoads(system);
    // The loader has run since the release, so a count of zero shows that the queued load was
    // dropped and not merely delayed.
    EXPECT_EQ(g_slow.reads.load(), 0);

    FMOD::Sound* running = nullptr;
    ASSERT_EQ(system->createSound("slow.wav", FMOD_NONBLOCKING, nullptr, &running), FMOD_OK);
    // The counter rises at the end of SlowRead, so leaving this loop means the loader has opened
    // the file and finished one read.
    while (g_slow.reads.load() == 0)
        std::this_thread::yield();
    ASSERT_EQ(running->release(), FMOD_OK);
    // The loader has left the file: no read or open comes after release.
    const int reads = g_slow.reads.load();
    EXPECT_FALSE(g_slow.open.load());
    // 50 ms is more than two of the 20 ms reads, so a loader still at work would have raised the
    // count by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_slow.reads.load(), reads);
}

TEST_F(NonBlockingTest, CloseStopsTheLoaderAndInitStartsItAgain)
{
    AudioKitTest::HoldLoader(system, true);
    FMOD::Sound* sound = nullptr;
    const std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.5f, 100), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    ASSERT_EQ(Create(wav, &sound, FMOD_NONBLOCKING), FMOD_OK);
    // Closes with a load still queued behind the hold, so close must not depend on that load
    // finishing. The old sound pointer is dead after this and is overwritten below.
    ASSERT_EQ(system->close(), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    ASSERT_EQ(Create(wav, &sound, FMOD_NONBLOCKING), FMOD_OK);
    // The hold is never lifted by hand, so the second load can become ready only if close and init
    // leave the loader free to run.
    AudioKitTest::WaitForLoads(system);
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
}
} // namespace
