#include "Game/Util/FloatMotion.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The bob's height at a game time, in the script's single precision.
float GameOnPlayerHoverBobY(float time)
{
    return static_cast<float>(std::sin(static_cast<double>(time * 3.14159274f))) * 30.0f + 115.0f;
}
} // namespace

// The player's default data places the game's HoverBob on the root object;
// with the script runtime started, the behaviour's class comes from the game
// image through the script asset, and its Update runs every frame through
// the engine's own path. The runtime starts once per process, hence the
// fresh copy.
TEST_F(SandboxFixture, TheDefaultDataRunsTheGamesHoverBobOnTheRootObjectEveryFrame)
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
            ASSERT_NE(behaviour->GetScriptClass(), nullptr);
            EXPECT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()), "HoverBob");
            EXPECT_STREQ(ScriptingClassGetAssemblyName(behaviour->GetScriptClass()), "Assembly-CSharp.dll");
            EXPECT_NE(behaviour->GetInstance(), nullptr);

            Transform* transform = root->QueryTransform();
            ASSERT_NE(transform, nullptr);
            for (int frame = 0; frame < 5; ++frame)
            {
                PlayerLoop(true);
                const float time = static_cast<float>(GetTimeManager().GetCurTime());
                const Vector3f position = transform->GetLocalPosition();
                EXPECT_EQ(position.x, 0.0f) << frame;
                EXPECT_EQ(position.y, GameOnPlayerHoverBobY(time)) << frame << " at " << time;
                EXPECT_EQ(position.z, 0.0f) << frame;
            }
            for (const LogCapture::Line& line : log.lines())
                EXPECT_EQ(line.text.find("missing"), std::string::npos) << line.text;
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// A behaviour whose class has serialized fields, placed by the data tool
// without their values: the scene's converting read keeps the constructor's
// defaults, and Start then one step of Update run per frame.
TEST_F(SandboxFixture, AFloatMotionPlacedWithoutFieldValuesKeepsItsDefaultsAndStepsEveryFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            tools::DataFolderOptions options;
            options.behaviours.push_back({1, "FloatMotion", "", "Assembly-CSharp.dll"});
            StartPlayerWithScripts(m_Bundle, options);
            if (::testing::Test::HasFatalFailure())
                return;

            GameObject* object = FindLiveGameObject(tools::SceneObjectName(1));
            ASSERT_NE(object, nullptr);
            auto* behaviour = static_cast<MonoBehaviour*>(object->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(behaviour, nullptr);
            auto* motion = reinterpret_cast<kvgame::FloatMotion*>(behaviour->GetInstance());
            ASSERT_NE(motion, nullptr);
            EXPECT_EQ(motion->speed, 0.1f);
            EXPECT_EQ(motion->increment, 0.02f);
            EXPECT_EQ(motion->limit, 1.0f);

            float offset = 0.0f;
            for (int frame = 0; frame < 3; ++frame)
            {
                PlayerLoop(true);
                offset = offset + 0.02f;
                EXPECT_EQ(motion->offset, offset) << frame;
                EXPECT_EQ(motion->direction, 1.0f) << frame;
            }
            EXPECT_FALSE(log.Contains("missing"));
            EXPECT_FALSE(log.Contains("FloatMotion", kConsoleError));
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
