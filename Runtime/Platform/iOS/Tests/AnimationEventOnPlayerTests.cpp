#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// HoverBob's height at a game time, in the script's single precision.
float EventOnPlayerHoverBobY(float time)
{
    return static_cast<float>(std::sin(static_cast<double>(time * 3.14159274f))) * 30.0f + 115.0f;
}

AnimationEvent EventOnPlayerNamed(float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}
} // namespace

// Animation events reach the game's own script: the default data's HoverBob
// on the root object, whose Update the event names, runs through the
// scripting bridge from a single event and from a clip's range; an event
// naming no method of the script calls nothing and logs nothing. The script
// runtime starts once per process, hence the fresh copy.
TEST_F(SandboxFixture, AnimationEventsCallTheGamesScriptOnTheAnimatorsGameObject)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions());
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* root = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(root, nullptr);
            auto* behaviour = static_cast<MonoBehaviour*>(root->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(behaviour, nullptr);
            ASSERT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()), "HoverBob");
            Transform& transform = *root->QueryTransform();
            PlayerLoop(true);
            const float time = static_cast<float>(GetTimeManager().GetCurTime());
            const Vector3f moved(7, 7, 7);

            // One event naming the script's method, fired for a component of
            // the game object.
            transform.SetLocalPosition(moved);
            AnimationEvent update = EventOnPlayerNamed(0.5f, "Update");
            AnimatorStateInfo state;
            EXPECT_TRUE(FireAnimationEvent(update, transform, nullptr, &state, nullptr));
            EXPECT_EQ(transform.GetLocalPosition().x, 0.0f);
            EXPECT_EQ(transform.GetLocalPosition().y, EventOnPlayerHoverBobY(time));
            EXPECT_EQ(update.animatorStateInfo, nullptr);

            // A name the script lacks reaches nothing.
            transform.SetLocalPosition(moved);
            AnimationEvent missing = EventOnPlayerNamed(0.5f, "NoSuchEventHandler");
            EXPECT_TRUE(FireAnimationEvent(missing, transform, nullptr, nullptr, nullptr));
            EXPECT_EQ(transform.GetLocalPosition().x, 7.0f);

            // A clip's events in a range: only the one the range crosses.
            auto* clip = static_cast<AnimationClip*>(
                Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(clip, nullptr);
            clip->m_Events = {EventOnPlayerNamed(0.25f, "NoSuchEventHandler"), EventOnPlayerNamed(0.5f, "Update")};
            transform.SetLocalPosition(moved);
            FireAnimationEvents(*clip, transform, nullptr, nullptr, false, 0.0f, 0.4f);
            EXPECT_EQ(transform.GetLocalPosition().x, 7.0f);
            FireAnimationEvents(*clip, transform, nullptr, nullptr, false, 0.4f, 0.6f);
            EXPECT_EQ(transform.GetLocalPosition().y, EventOnPlayerHoverBobY(time));
            EXPECT_EQ(transform.GetLocalPosition().x, 0.0f);
            DestroySingleObject(clip);

            EXPECT_FALSE(log.Contains("AnimationEvent", kConsoleError));
            EXPECT_FALSE(log.Contains("HoverBob", kConsoleError));
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
