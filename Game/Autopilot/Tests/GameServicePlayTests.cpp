// The menu scene's achievement tracker against the game-service stand-in,
// with the service's completions delivered on its worker thread: the
// tracker signs in, loads the descriptions and the achievements, and merges
// them into its entries, which only the main thread writes.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/AchievementTracker.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/Tests/GameKitFixture.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace names = kvgame::names;
using gkfixture::Dict;
using sys::PlistValue;

// A signed-in player, the descriptions of achievements 2 and 6, and the
// service's record of 6 as done and of 4 as begun.
PlistValue TrackerFixture()
{
    const auto achievement = [](int type, double percent)
    {
        return Dict({{"identifier", PlistValue::String(names::kAchievementIds[type])},
                     {"percentComplete", PlistValue::Real(percent)}});
    };
    return Dict({
        {"localPlayer", gkfixture::Player("Ada", "G:1", "")},
        {"achievementDescriptions",
         PlistValue::MakeArray({gkfixture::Description(names::kAchievementIds[2], "Rich", 10, gkfixture::Png(2, 2, 1)),
                                gkfixture::Description(names::kAchievementIds[6], "Hunter", 20, "")})},
        {"achievements", PlistValue::MakeArray({achievement(6, 100.0), achievement(4, 50.0)})},
    });
}
} // namespace

// The pictures of the descriptions become textures on the main thread,
// in the player's frame: the worker never touches the engine's objects.
TEST_F(GamePlay, TheTrackerMergesTheServicesStateDeliveredOnItsWorker)
{
    ExpectInFreshProcess(
        [this]
        {
            sys::gk::Reset();
            std::string error;
            ASSERT_TRUE(sys::gk::LoadFixtureFromValue(TrackerFixture(), &error)) << error;
            sys::gk::SetCompletionsOnWorkerThread(true);
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            kvgame::AchievementTracker* tracker = kvgame::AchievementTracker::GetInstance();
            ASSERT_NE(tracker, nullptr);
            // The shell's run loop serves the main queue between frames.
            const auto serve = []
            {
                sys::gk::DrainWorker();
                while (sys::RunLoop::Main().RunOnce() > 0)
                {
                }
            };
            const auto merged = [tracker, serve]
            {
                serve();
                return (*tracker->entries)[6]->reported;
            };
            StepUntil(merged, 120, "the service's achievements");
            EXPECT_TRUE(static_cast<kvgame::GameServiceAchievementTracker*>(tracker)->authenticated);
            EXPECT_FALSE((*tracker->entries)[4]->reported);
            StepUntil(
                [tracker, serve]
                {
                    serve();
                    return srt::StringToUTF8((*tracker->entries)[2]->description) == "Rich done";
                },
                60, "the service's descriptions");
            Finish();
            sys::gk::SetCompletionsOnWorkerThread(false);
            sys::gk::Reset();
        },
        [this] { TearDown(); });
}
