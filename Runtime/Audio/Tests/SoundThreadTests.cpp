/*
 * Covers sound loads that overlap other work. The kit's loader can be held, which keeps a
 * non-blocking load in progress while handles, channels and clips are used, released or unloaded;
 * once the loader is let go and has finished, a manager update takes up the result. Other tests
 * run guarded operations on a second thread and look for the report in the log or in a dying
 * process's standard error. The final test lets the kit's own thread mix while the main thread
 * streams, updates and unloads.
 */
#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace audiotest;

namespace
{
class SoundLoadTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Start());
        sounds = manager->GetSoundManager();
        const std::vector<uint8_t> wav =
            audiokit::WriteWav(std::vector<float>(4800, 0.5f), 1, 48000, FMOD_SOUND_FORMAT_PCMFLOAT);
        resource.m_Source = WriteTestFile("kavel-load-" + std::to_string(::getpid()) + ".wav", wav);
        resource.m_Size = wav.size();
    }
    void TearDown() override
    {
        // Lets go of the loader even when a test ended early, so that shutting down does not meet
        // a load that cannot finish.
        AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
        std::remove(resource.m_Source.c_str());
        AudioManagerTest::TearDown();
    }

    // The hold has to come before the request; otherwise the load could be over before the test
    // looks at its state.
    SoundHandle LoadHeld()
    {
        AudioKitTest::HoldLoader(manager->GetFMODSystem(), true);
        return sounds->GetHandle(resource, -1, FMOD_2D | FMOD_NONBLOCKING, 0, nullptr, false);
    }
    // Waits for the loader alone. The tests call Update afterwards to have the manager integrate
    // the sound and start its waiting channels.
    void FinishLoads()
    {
        AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
        AudioKitTest::WaitForLoads(manager->GetFMODSystem());
    }

    SoundManager* sounds = nullptr;
    StreamedResource resource;
};
// Death tests read the dying process's standard error.
bool ConsoleToStderr(ConsoleKind, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}
} // namespace

TEST_F(SoundLoadTest, NonBlockingLoadsStartTheirWaitingChannelsWhenDone)
{
    SoundHandle handle = LoadHeld();
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoadingBank);
    // A channel can be made while the sound is still loading. It has no kit channel yet, and an
    // update during the hold must leave it waiting.
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    sounds->Update();
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    FinishLoads();
    sounds->Update();
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_EQ(sounds->GetLoaded().size_slow(), 1u);
}

TEST_F(SoundLoadTest, ReleasingWhileLoadingDisposesNothingButStoppedWaitersDispose)
{
    SoundHandle handle = LoadHeld();
    // This was the only handle, yet the sound stays on the loading list: a load in progress is not
    // disposed by losing its last reference.
    handle.Release();
    EXPECT_TRUE(sounds->GetDisposed().empty());
    EXPECT_EQ(sounds->GetLoading().size_slow(), 1u);

    SoundHandle waited = sounds->GetHandle(resource, -1, FMOD_2D | FMOD_NONBLOCKING, 0, nullptr, false);
    SoundChannel channel = waited.CreateChannel(false);
    SoundHandle::Instance* instance = waited.GetInstance();
    // Without a kit channel to stop, the waiting record is only marked as stopped; the effect
    // shows when the load completes.
    channel->Stop();
    FinishLoads();
    sounds->Update();
    // The instance is disposed although the handle waited still refers to it, because its only
    // waiting channel had been stopped.
    EXPECT_TRUE(instance->m_Disposed);
    EXPECT_EQ(sounds->GetLoaded().size_slow(), 1u); // the first one, loaded and still unreferenced
}

TEST_F(SoundLoadTest, UnloadClipWaitsForALoadInProgress)
{
    SampleClip* clip = MakeClip(resource);
    AudioKitTest::HoldLoader(manager->GetFMODSystem(), true);
    SoundHandle::Instance* instance = nullptr;
    ASSERT_EQ(CreateFMODSound(&instance, resource.m_Source.c_str(), FMOD_2D | FMOD_NONBLOCKING, clip, 0, 0, nullptr),
              FMOD_OK);
    SoundHandle handle = sounds->IntegrateFMODSound(instance, resource, 0, -1, SoundHandle::kLoadStateLoadingBank);
    std::atomic<bool> released{false};
    // UnloadClip blocks the main thread until the load is over, so another thread has to let go of
    // the loader. The 50 ms pause gives UnloadClip time to start waiting.
    std::thread releaser(
        [&]
        {
            Thread::Sleep(0.05);
            released = true;
            AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
        });
    AudioKitTest::ClearJournal();
    sounds->UnloadClip(clip);
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(handle.IsNull());
    EXPECT_TRUE(sounds->GetDisposed().empty());
    EXPECT_EQ(JournalWith("Sound::release").size(), 1u);
}

TEST_F(SoundLoadTest, GuardedOperationsOffTheMainThreadAreReported)
{
    // With this argument the guard logs and carries on, so the loop can go through all its
    // operations. Without it, as in the death test further down, the process stops.
    SetArguments({"-runNativeTests"});
    SoundHandle handle = sounds->GetHandle(resource, -1, FMOD_2D, 0, nullptr, false);
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SoundManager *GetSoundManager()", [] { GetSoundManager(); }},
        {"void SoundManager::Update()", [&] { sounds->Update(); }},
        {"SoundHandleAPI *SoundHandle::operator->() const", [&] { (void)handle.operator->(); }},
        {"SoundChannel SoundHandle::CreateChannel(bool)", [&] { handle.CreateChannel(true); }},
        {"void SoundManager::FlushDisposedSounds()", [&] { sounds->FlushDisposedSounds(); }},
    };
    for (const auto& [signature, operation] : operations)
    {
        SCOPED_TRACE(signature);
        m_Log.clear();
        // Each operation gets a thread of its own that is joined at once, so it never overlaps
        // with work on the main thread.
        std::thread other(operation);
        other.join();
        EXPECT_TRUE(m_Log.Contains(std::string("Function ") + signature + " may only be called from main thread!"));
    }
    // Takes the argument away again so that it does not carry over into later tests.
    SetArguments({});
}

// A batch deletion runs destructors on its own thread after the main
// thread's clean-up released the sound: an empty handle may die there, a
// live one is still reported.
TEST_F(SoundLoadTest, OnlyALiveHandleMustDieOnTheMainThread)
{
    SetArguments({"-runNativeTests"});
    m_Log.clear();
    std::thread([] { SoundHandle empty; }).join();
    EXPECT_FALSE(m_Log.Contains("may only be called from main thread!"));
    // The handle lives on the heap so that delete can run its destructor on the other thread.
    auto* live = new SoundHandle(sounds->GetHandle(resource, -1, FMOD_2D, 0, nullptr, false));
    ASSERT_FALSE(live->IsNull());
    std::thread([live] { delete live; }).join();
    EXPECT_TRUE(m_Log.Contains("Function SoundHandle::~SoundHandle() may only be called from main thread!"));
    SetArguments({});
}

// The threadsafe style runs the test again in a new process instead of only forking, which matters
// because a fork carries over just the calling thread.
TEST_F(SoundLoadTest, GuardedOperationsOffTheMainThreadStopTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The hook is installed inside the dying statement because the match is made against that
    // process's standard error. The pattern is a regular expression, hence the escaped asterisk
    // and brackets.
    EXPECT_DEATH(
        {
            SetConsoleHook(&ConsoleToStderr);
            std::thread other([] { GetSoundManager(); });
            other.join();
        },
        "Function SoundManager \\*GetSoundManager\\(\\) may only be called from main thread!");
}

// The real-time output mixes on the kit's thread while the main thread
// updates, loads and unloads: the host clock and the sound lists are shared.
TEST_F(AudioManagerTest, LoadsAndStreamsPlayWhileTheMainThreadUpdates)
{
    ASSERT_TRUE(manager->InitFMOD() || manager->GetFMODSystem() != nullptr);
    ASSERT_NE(manager->GetSoundManager(), nullptr);
    SoundManager* sounds = manager->GetSoundManager();
    std::vector<float> samples(48000);
    // A square wave of 0.3 and -0.3 with a period of 100 samples, which is 480 Hz at 48000 Hz and
    // lasts one second.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>((i % 100) < 50 ? 1 : -1);
    const std::vector<uint8_t> ogg = audiokit::WriteOggVorbis(samples, 1, 48000);
    const std::vector<uint8_t> wav = audiokit::WriteWav(samples, 1, 48000, FMOD_SOUND_FORMAT_PCM16);
    const std::string oggPath = WriteTestFile("kavel-stream.ogg", ogg);
    const std::string wavPath = WriteTestFile("kavel-nonblocking.wav", wav);
    StreamedResource streamed{oggPath, 0, ogg.size()};
    StreamedResource loaded{wavPath, 0, wav.size()};

    SampleClip* clip = MakeClip(loaded);
    SoundHandle stream = sounds->GetHandle(streamed, -1, FMOD_2D | FMOD_CREATESTREAM, 0, nullptr, false);
    ASSERT_FALSE(stream.IsNull());
    SoundChannel streaming = stream.CreateChannel(false);
    ASSERT_TRUE(streaming);
    streaming->m_Paused = false;
    streaming->UpdatePauseState();
    SoundHandle::Instance* instance = nullptr;
    ASSERT_EQ(CreateFMODSound(&instance, wavPath.c_str(), FMOD_2D | FMOD_NONBLOCKING, clip, 0, 0, nullptr), FMOD_OK);
    SoundHandle later = sounds->IntegrateFMODSound(instance, loaded, 0, -1, SoundHandle::kLoadStateLoadingBank);
    SoundChannel waiting = later.CreateChannel(false);

    const uint64_t startTick = GetAudioHostClock().dspTick.load();
    // Forty rounds of 5 ms give the mixing thread at least 200 ms to advance the clock while the
    // main thread keeps updating.
    for (int frame = 0; frame < 40; ++frame)
    {
        manager->Update();
        sounds->Update();
        Thread::Sleep(0.005);
    }
    sounds->UnloadClip(clip);
    EXPECT_TRUE(later.IsNull());
    EXPECT_GT(GetAudioHostClock().dspTick.load(), startTick);
    // The system is closed before the files are removed, since the stream may still be reading
    // from its file.
    manager->CloseFMOD();
    std::remove(oggPath.c_str());
    std::remove(wavPath.c_str());
}
