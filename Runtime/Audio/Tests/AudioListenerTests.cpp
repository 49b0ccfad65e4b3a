/*
 * Checks where the kit's single listener ends up as engine listeners are enabled, moved, scaled
 * and disabled. Each test places listeners through MakeListener, runs the manager's update and
 * reads position, velocity, forward and up back from the kit. Several listeners write to the same
 * kit slot, so the order in which they send decides which one is heard.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>

using namespace audiotest;

namespace
{
// Registers the listener class on top of the audio source fixture and destroys live listeners
// before that fixture is taken down.
class AudioListenerTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                               nullptr, &AudioListener::CleanupClass);
        AudioSourceTest::SetUp();
    }
    void TearDown() override
    {
        DestroyLiveObjectsOfClass(AudioListener::kClassID);
        AudioSourceTest::TearDown();
    }

    AudioListener* MakeListener(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = MakeGameObject(name, {}, false);
        // Placed while the object is still inactive, so the first placement sent on activation
        // already has the right position.
        TransformOf(gameObject).SetPosition(position);
        AudioListener* listener = static_cast<AudioListener*>(Object::Produce(AudioListener::kClassID));
        listener->ResetToDefaults();
        gameObject->AddComponentInternal(listener);
        gameObject->Activate();
        return listener;
    }

    // Kit listener 0: position, velocity, forward, up.
    std::vector<Vector3f> KitListener()
    {
        FMOD_VECTOR attributes[4];
        AudioKitTest::ListenerAttributes(manager->GetFMODSystem(), attributes);
        std::vector<Vector3f> result;
        for (const FMOD_VECTOR& v : attributes)
            result.emplace_back(v.x, v.y, v.z);
        return result;
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}
} // namespace

TEST_F(AudioListenerTest, EnablingPlacesTheKitListenerInArgumentOrder)
{
    AudioKitTest::ClearJournal();
    AudioListener* listener = MakeListener("Ears", Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(manager->GetActiveListener(), listener);
    // Enabling alone sends the attributes, exactly once and without an update.
    EXPECT_EQ(JournalWith("System::set3DListenerAttributes(0,").size(), 1u);
    const std::vector<Vector3f> kit = KitListener();
    ExpectNear(kit[0], Vector3f(1.0f, 2.0f, 3.0f));
    ExpectNear(kit[1], Vector3f(0.0f, 0.0f, 0.0f));
    ExpectNear(kit[2], Vector3f(0.0f, 0.0f, 1.0f)); // forward
    ExpectNear(kit[3], Vector3f(0.0f, 1.0f, 0.0f)); // up
    ExpectNear(listener->GetLastPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f worldToLocal = listener->GetWorldToLocalMatrix();
    // The matrix maps the listener's own position to the origin.
    ExpectNear(worldToLocal.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(AudioListenerTest, VelocityIsTheFramesMovementOverItsTime)
{
    AudioListener* listener = MakeListener("Ears", Vector3f(0.0f, 0.0f, 0.0f));
    AdvanceFrame(0.02);
    manager->Update();
    // The first update settles the velocity mode while the listener is still at rest, so the next
    // movement is measured from a known position.
    EXPECT_EQ(listener->GetVelocityUpdateMode(), 2);
    ExpectNear(KitListener()[1], Vector3f(0.0f, 0.0f, 0.0f));

    TransformOf(listener->GetGameObjectPtr()).SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    AdvanceFrame(0.02);
    manager->Update();
    // One unit in 0.02 seconds is 50 units per second.
    EXPECT_NEAR(Magnitude(KitListener()[1]), 50.0f, 1e-2f);
    ExpectNear(KitListener()[0], Vector3f(1.0f, 0.0f, 0.0f));
}

TEST_F(AudioListenerTest, ZeroScaleGivesNoDirections)
{
    AudioListener* listener = MakeListener("Ears", Vector3f(0.0f, 0.0f, 0.0f));
    // With zero scale no axis has a length to normalise, so zero vectors are expected rather than
    // NaN or a stale direction.
    TransformOf(listener->GetGameObjectPtr()).SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
    manager->Update();
    ExpectNear(KitListener()[2], Vector3f(0.0f, 0.0f, 0.0f));
    ExpectNear(KitListener()[3], Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(AudioListenerTest, TheLatestEnabledListenerIsActiveAndSendsLast)
{
    AudioListener* first = MakeListener("First", Vector3f(1.0f, 0.0f, 0.0f));
    AudioListener* second = MakeListener("Second", Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(manager->GetActiveListener(), second);
    AudioKitTest::ClearJournal();
    manager->Update();
    // Both listeners write to kit slot 0 in one update; the later write wins, so the active
    // listener has to be the last.
    EXPECT_EQ(JournalWith("System::set3DListenerAttributes(0,").size(), 2u);
    ExpectNear(KitListener()[0], Vector3f(2.0f, 0.0f, 0.0f));

    second->SetEnabled(false);
    EXPECT_EQ(manager->GetActiveListener(), first);
    manager->Update();
    ExpectNear(KitListener()[0], Vector3f(1.0f, 0.0f, 0.0f));
    // Enabling again puts the listener back at the end of the order, ahead of one that stayed
    // enabled throughout.
    second->SetEnabled(true);
    EXPECT_EQ(manager->GetActiveListener(), second);
}
