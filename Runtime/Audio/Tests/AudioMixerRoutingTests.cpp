/*
 * Checks that a source's mixer group ID changes neither its parent channel group nor its rendered
 * samples, and that the manager updates normally with no mixers.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"

using namespace audiotest;

namespace
{
class AudioMixerRoutingTest : public AudioSourceTest
{
};
} // namespace

TEST_F(AudioMixerRoutingTest, ASourceNamingAMixerGroupPlaysAsIfItNamedNone)
{
    std::vector<std::vector<float>> rendered;
    for (const InstanceID group : {InstanceID(0), InstanceID(424242)})
    {
        AudioSource* source = MakeSource("Speaker", MakeWavClip(0.25f, 48000));
        source->SetOutputMixerGroupID(group);
        AudioKitTest::ClearJournal();
        source->Play();
        AudioFrame();
        FMOD::ChannelGroup* parent = nullptr;
        ASSERT_NE(source->GetDryGroup(), nullptr);
        source->GetWetGroup()->getParentGroup(&parent);
        EXPECT_EQ(parent, manager->GetChannelGroup_FX_UseVolume()) << group;
        rendered.push_back(Mix(4));
        // The first speaker has to be gone before the second pass, or its sound would add to the
        // next mix and break the exact comparison below.
        source->Stop(true);
        AudioFrame();
        DestroySingleObject(source->GetGameObjectPtr());
    }
    EXPECT_EQ(rendered[0], rendered[1]);
    // Two empty buffers would also compare equal, so this keeps the comparison meaningful.
    EXPECT_FALSE(rendered[0].empty());
}

TEST_F(AudioMixerRoutingTest, TheManagersUpdateRunsOverAnEmptyMixerList)
{
    EXPECT_TRUE(manager->GetMixers().empty());
    AudioKitTest::ClearJournal();
    manager->Update();
    EXPECT_GE(JournalIndex(AudioKitTest::Journal(), "System::update"), 0);
}
