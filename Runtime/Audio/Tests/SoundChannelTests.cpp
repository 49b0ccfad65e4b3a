/*
 * Exercises a channel made from a clip against the test audio kit: how setters adjust values on
 * their way to the kit, how a refused seek is retried, how a kit error is logged, and what the end
 * of playback does to the channel and the clip's handle. The fixture's helper supplies a channel
 * that already has a kit channel, so setters act at once instead of being buffered. Results are
 * read from the kit's journal, the log or the channel's own parameter buffer.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"

using namespace audiotest;

namespace
{
class SoundChannelTest : public AudioSourceTest
{
protected:
    // A loaded clip's channel, attached to its kit channel, paused.
    SoundChannel AttachedChannel(AudioClip*& clip, int frames = 48000)
    {
        clip = MakeWavClip(0.5f, frames);
        clip->ReloadSound();
        SoundChannel channel = clip->CreateChannel(true);
        EXPECT_TRUE(channel);
        if (channel)
            EXPECT_NE(channel->GetFMODChannel(), nullptr);
        return channel;
    }
};
} // namespace

TEST_F(SoundChannelTest, AttachedChannelsGetAdjustedDistancesAndClampedValues)
{
    AudioClip* clip = nullptr;
    SoundChannel channel = AttachedChannel(clip);
    AudioKitTest::ClearJournal();
    // A negative minimum is raised to 0 and the maximum is kept at least that large, so (-1, 0.5)
    // arrives as (0, 0.5). Spread is held to 0..360 and pan level to 0..1.
    channel->set3DMinMaxDistance(-1.0f, 0.5f);
    channel->set3DSpread(400.0f);
    channel->set3DPanLevel(-2.0f);
    EXPECT_EQ(JournalOf({"Channel::set3D"}),
              (std::vector<std::string>{"Channel::set3DMinMaxDistance(0, 0.5)", "Channel::set3DSpread(360)",
                                        "Channel::set3DPanLevel(0)"}));
    // The buffer keeps the values given.
    EXPECT_EQ(channel->GetParameters().minDistance, -1.0f);
    EXPECT_EQ(channel->GetParameters().spread, 400.0f);

    // The delay read back is the one last set, whatever the kit did since.
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 2);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 3, 4);
    Mix(2);
    unsigned int hi = 0, lo = 0;
    EXPECT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 3u);
    EXPECT_EQ(lo, 4u);
    // The stop raises the kit's end notification, which deletes the instance, so the weak handle
    // tests false straight afterwards.
    channel->Stop();
    EXPECT_FALSE(channel);
}

TEST_F(SoundChannelTest, APositionTheKitIsNotReadyForIsRetriedEveryUpdate)
{
    AudioClip* clip = nullptr;
    SoundChannel channel = AttachedChannel(clip);
    // Two refusals are queued: the first meets the direct call, the second meets the first update.
    // The second update is therefore the one that gets through.
    AudioKitTest::InjectResult("Channel::setPosition", 1, FMOD_ERR_NOTREADY);
    AudioKitTest::InjectResult("Channel::setPosition", 1, FMOD_ERR_NOTREADY);
    EXPECT_EQ(channel->SetPositionPCM(100), FMOD_OK);
    EXPECT_TRUE(channel->GetParameters().positionPCMPending);
    AudioKitTest::ClearJournal();
    manager->GetSoundManager()->Update();
    EXPECT_TRUE(channel->GetParameters().positionPCMPending);
    manager->GetSoundManager()->Update();
    EXPECT_FALSE(channel->GetParameters().positionPCMPending);
    EXPECT_EQ(JournalWith("Channel::setPosition(100").size(), 2u);
    EXPECT_TRUE(m_Log.lines().empty());
    unsigned int position = 0;
    ASSERT_TRUE(AudioKitTest::ChannelPosition(channel->GetFMODChannel(), &position));
    EXPECT_EQ(position, 100u);
}

TEST_F(SoundChannelTest, AKitFailureIsReportedWithTheCallTextAndFile)
{
    AudioClip* clip = nullptr;
    SoundChannel channel = AttachedChannel(clip);
    AudioKitTest::InjectResult("Channel::setFrequency", 1, FMOD_ERR_INTERNAL);
    // Setting m_Pitch alone reaches nothing; UpdatePitch multiplies it by the base frequency and
    // makes the kit call that fails here.
    channel->m_Pitch = 2.0f;
    channel->UpdatePitch();
    EXPECT_TRUE(m_Log.Contains("Runtime/Audio/sound/SoundChannel("));
    EXPECT_TRUE(m_Log.Contains(") : Error executing m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency) ("));
}

TEST_F(SoundChannelTest, TheEndOfAStreamReleasesTheClipsHandleAndASamplesDoesNot)
{
    for (bool streamed : {true, false})
    {
        SCOPED_TRACE(streamed ? "stream" : "sample");
        AudioClip* clip = MakeWavClip(0.5f, 2048, streamed ? SampleClip::kStreaming : SampleClip::kDecompressOnLoad);
        clip->m_Length = 1.0f; // long enough to stream
        ASSERT_EQ((clip->GetMode() & FMOD_CREATESTREAM) != 0, streamed);
        clip->ReloadSound();
        ASSERT_FALSE(clip->GetSoundHandle().IsNull());
        SoundChannel channel = clip->CreateChannel(false);
        ASSERT_TRUE(channel);
        channel->SetLoop(false);
        channel->UpdatePauseState();
        Mix(4);
        AudioFrame();
        EXPECT_FALSE(channel);
        EXPECT_EQ(clip->GetSoundHandle().IsNull(), streamed);
    }
}
