/*
 * Checks clips whose sound is made away from the main thread, and channels asked for before their
 * sound exists. A clip awakens in two steps: AwakeAfterLoadThreaded on a loading thread makes a
 * pending sound, then AwakeAfterLoad on the main thread takes it over. Other tests hold the kit's
 * loader to keep a sound loading, act on its channels, then release it, wait for the loads and run
 * an update to see what reaches the kit.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"

#include <atomic>
#include <thread>

using namespace audiotest;

namespace
{
class ClipLoadTest : public AudioSourceTest
{
protected:
    void TearDown() override
    {
        // A test that fails an ASSERT may leave the loader held. It is released first, while the
        // manager still exists, so no load is left waiting during the teardown.
        AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
        AudioSourceTest::TearDown();
    }

    // Runs the loading thread's step of the clips on a thread of its own.
    static void LoadOnThread(const std::vector<AudioClip*>& clips)
    {
        // The thread is joined before returning, so the step runs on another thread but never
        // alongside the test, and the list captured by reference stays alive.
        std::thread loader(
            [&]
            {
                for (AudioClip* clip : clips)
                    clip->AwakeAfterLoadThreaded();
            });
        loader.join();
    }
};
} // namespace

TEST_F(ClipLoadTest, PreloadedClipsMakeTheirSoundOnTheLoadingThreadAndTheMainThreadTakesItOver)
{
    AudioClip* preloaded = MakeWavClip(0.5f, 4800);
    AudioClip* streamed = MakeWavClip(0.5f, 48000, SampleClip::kStreaming);
    AudioClip* lazy = MakeWavClip(0.5f, 4800);
    lazy->m_PreloadAudioData = false;
    AudioKitTest::ClearJournal();
    LoadOnThread({preloaded, streamed, lazy});
    // Only the preloaded clip asked the kit, and only on the loading thread
    // (twice: a WAV file is no bank, so the bank suggestion is dropped).
    const size_t created = JournalWith("System::createSound(").size();
    EXPECT_EQ(created, 2u);
    EXPECT_NE(preloaded->GetPendingSound(), nullptr);
    EXPECT_EQ(streamed->GetPendingSound(), nullptr);
    EXPECT_EQ(lazy->GetPendingSound(), nullptr);
    // A pending sound does not count as loaded; the state changes only with the main thread's step
    // below.
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateNone);

    for (AudioClip* clip : {preloaded, streamed, lazy})
        clip->AwakeAfterLoad(kAwakeFromLoad);
    EXPECT_EQ(preloaded->GetPendingSound(), nullptr);
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateNone);
    // The same count as before: the takeover used the pending sound and asked the kit for no new
    // one.
    EXPECT_EQ(JournalWith("System::createSound(").size(), created);
}

TEST_F(ClipLoadTest, AChannelOfALoadingSoundHoldsItsSettingsUntilTheSoundIsThere)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    clip->m_LoadInBackground = true;
    // With the loader held, the reload stays in its loading state, so the channel made next has no
    // kit channel behind it.
    AudioKitTest::HoldLoader(manager->GetFMODSystem(), true);
    clip->ReloadSound();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoadingBank);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel);
    // Both start as the opposite of what is expected, so a call that wrote nothing would fail the
    // checks.
    bool playing = true, isVirtual = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(channel->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);

    const FMOD_VECTOR position{1, 2, 3};
    // These are set in a different order from the one checked below, which shows that the order of
    // applying does not depend on the order of the calls.
    channel->m_Volume = 0.25f;
    channel->m_Pitch = 2.0f;
    channel->set3DAttributes(&position, nullptr);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 4096);
    channel->SetLoop(false);
    channel->set3DMinMaxDistance(-1.0f, 0.5f);
    // A velocity alone waits for a position.
    SoundChannel velocityOnly = clip->CreateChannel(true);
    const FMOD_VECTOR velocity{5, 0, 0};
    velocityOnly->set3DAttributes(nullptr, &velocity);

    // Cleared before the release, so the journal holds only what follows the load. The kit channel
    // is looked for after Update, not straight after the wait.
    AudioKitTest::ClearJournal();
    AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
    AudioKitTest::WaitForLoads(manager->GetFMODSystem());
    manager->GetSoundManager()->Update();
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    const std::vector<std::string> applied =
        JournalOf({"Channel::setMode(", "Channel::setDelay(", "Channel::set3DAttributes(",
                   "Channel::set3DMinMaxDistance(", "Channel::setVolume(", "Channel::setFrequency("});
    // The first channel's pass, in the buffer's order; the base frequency is the sound's 48000.
    ASSERT_GE(applied.size(), 6u);
    EXPECT_EQ(applied[0], "Channel::setMode(1)");
    EXPECT_EQ(applied[1], "Channel::setDelay(1, 0, 4096)");
    EXPECT_EQ(applied[2], "Channel::set3DAttributes(ptr, ptr)");
    EXPECT_EQ(applied[3], "Channel::set3DMinMaxDistance(-1, 0.5)");
    EXPECT_EQ(applied[4], "Channel::setVolume(0.25)");
    // Pitch 2.0 times the base frequency 48000 gives 96000.
    EXPECT_EQ(applied[5], "Channel::setFrequency(96000)");
    // The second channel applies nothing of its velocity.
    ASSERT_NE(velocityOnly->GetFMODChannel(), nullptr);
    // Both channels were given 3D attributes, but only the one with a position passes them on.
    EXPECT_EQ(JournalWith("Channel::set3DAttributes(").size(), 1u);
}

TEST_F(ClipLoadTest, StoppingAWaitingChannelTakesItFromItsSourceAndItNeverStarts)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    clip->m_LoadInBackground = true;
    AudioKitTest::HoldLoader(manager->GetFMODSystem(), true);
    clip->ReloadSound();
    AudioSource* source = MakeSource("Waiting", clip);
    source->Play();
    SoundChannelInstance* channel = source->GetMainChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->IsWaiting());
    channel->Stop();
    EXPECT_EQ(source->GetMainChannel(), nullptr);
    AudioKitTest::ClearJournal();
    AudioKitTest::HoldLoader(manager->GetFMODSystem(), false);
    AudioKitTest::WaitForLoads(manager->GetFMODSystem());
    // Two frames with the sound loaded give a channel that was still queued the chance to start.
    AudioFrame();
    AudioFrame();
    EXPECT_TRUE(JournalWith("System::playSound(").empty());
}

TEST_F(ClipLoadTest, ClipsLoadOnTheLoadingThreadWhileTheMainThreadPlaysOthers)
{
    std::vector<AudioClip*> loading;
    for (int i = 0; i < 20; ++i)
        loading.push_back(MakeWavClip(0.1f * static_cast<float>(i % 5), 2400));
    // Players 0 and 2 are decompressed on load, 1 and 3 are streamed, so both kinds play during
    // the loading.
    std::vector<AudioSource*> playing;
    for (int i = 0; i < 4; ++i)
    {
        AudioClip* clip = MakeWavClip(0.5f, 4800, i % 2 == 0 ? SampleClip::kDecompressOnLoad : SampleClip::kStreaming);
        clip->AwakeAfterLoad(0);
        playing.push_back(MakeSource("Player", clip));
    }
    // Written by the loader and read by the main thread's loop, hence atomic.
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            for (AudioClip* clip : loading)
                clip->AwakeAfterLoadThreaded();
            done = true;
        });
    int frames = 0;
    // Runs until the loader is done, but for at least five frames, so a quick loader does not
    // leave playback untested.
    while (!done.load() || frames < 5)
    {
        for (AudioSource* source : playing)
            if (!source->IsPlaying())
                source->Play();
        AudioFrame();
        Mix(1);
        ++frames;
    }
    // The main thread touches the loading clips again only after the join.
    loader.join();
    for (AudioClip* clip : loading)
    {
        clip->AwakeAfterLoad(kAwakeFromLoad);
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    }
    for (AudioSource* source : playing)
        source->Stop(true);
}
