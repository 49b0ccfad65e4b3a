// A script filter processes on the kit's real-time mixer thread while the
// main thread enables, disables and destroys its behaviour and re-initialises
// the kit.
#include "Runtime/Audio/Tests/AudioFilterTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"

#include "Runtime/Core/Threads/Thread.h"

using namespace audiotest;

namespace
{
// Keeps one looping, filtered source going while the test's main thread changes everything around
// it.
class AudioFilterThreadTest : public AudioFilterTest
{
protected:
    void SetUp() override
    {
        // Chosen before the base set-up runs, so that start-up already sees the real output with
        // its own mixer thread.
        m_KitOutput = FMOD_OUTPUTTYPE_AUTODETECT;
        AudioFilterTest::SetUp();
    }

    MonoBehaviour* FilteredSpeaker(AudioSource*& source)
    {
        GameObject* gameObject = MakeGameObject("Speaker", {}, false);
        source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
        source->ResetToDefaults();
        source->SetPlayOnAwake(false);
        // Looping keeps the filter being called for the whole run, however short the clip.
        source->SetLoop(true);
        source->SetAudioClip(m_Clip);
        gameObject->AddComponentInternal(source);
        MonoBehaviour* behaviour = AddFilterScript(*gameObject, FilterScript::kNegate);
        gameObject->Activate();
        source->Play();
        return behaviour;
    }

    AudioClip* m_Clip = nullptr;
};
} // namespace

TEST_F(AudioFilterThreadTest, AFilterRunsOnTheMixerThreadWhileTheMainThreadChangesIt)
{
    m_Clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = nullptr;
    MonoBehaviour* behaviour = FilteredSpeaker(source);
    unsigned long long mixed = 0;
    AudioKitTest::RecentOutput(manager->GetFMODSystem(), 1, &mixed);
    const unsigned long long start = mixed;
    int step = 0;
    bool reinitialised = false;
    // Two seconds of output at 48 kHz.
    while (mixed - start < 96000 && step < 4000)
    {
        ++step;
        // Off at every third step. Since destruction comes at every 50th, it meets both states:
        // enabled at step 50, disabled at step 150.
        behaviour->SetEnabled(step % 3 != 0);
        if (step % 50 == 0)
        {
            DestroyObjectImmediate(behaviour);
            behaviour = AddFilterScript(source->GetGameObject(), FilterScript::kNegate);
            // The object is already active, so the new script is woken by hand before the source
            // is played again.
            behaviour->AwakeAfterLoad(4);
            source->Play();
        }
        // Once only, after about half of the 96000 frames, so the filter runs both before and
        // after the kit is remade.
        if (!reinitialised && mixed - start > 48000)
        {
            manager->ShutdownReinitializeAndReload();
            source->Play();
            reinitialised = true;
        }
        AudioFrame();
        Thread::Sleep(0.002);
        AudioKitTest::RecentOutput(manager->GetFMODSystem(), 1, &mixed);
        if (manager->GetFMODSystem() == nullptr)
            break;
    }
    EXPECT_TRUE(reinitialised);
    EXPECT_GT(FilterCalls().calls.load(), 0);
    // Closed while source and behaviour still exist, before the fixture starts taking objects
    // down.
    manager->CloseFMOD();
}
