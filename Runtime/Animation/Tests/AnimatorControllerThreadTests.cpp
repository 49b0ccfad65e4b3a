#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace animation_test;
namespace ad = tools::animation;

// The read touches only its controller and its blob allocator, so it may run
// on the loading thread while the main thread wakes another controller that
// links itself to the same clips.
TEST_F(ClipTest, AControllerReadsOnTheLoadingThreadWhileAnotherSharingItsClipsAwakes)
{
    AnimationClip* walk = NewClip("Walk");
    AnimationClip* run = NewClip("Run");
    const ad::ControllerData data = SmallControllerData({walk->GetInstanceID(), run->GetInstanceID()});
    const std::vector<uint8_t> bytes = ad::WriteAnimatorController(data).data;
    AnimatorController* awake = NewTestController();
    ASSERT_FALSE(ReadStreamObject(*awake, bytes, false));
    AnimatorController* loading = NewTestController();
    bool loadingFailed = true;
    std::thread loader([&] { loadingFailed = ReadStreamObject(*loading, bytes, false, kTransferOnLoadingThread); });
    awake->AwakeAfterLoad(0);
    loader.join();
    EXPECT_FALSE(loadingFailed);
    ASSERT_NE(awake->GetClipSetBindings(), nullptr);
    ASSERT_NE(loading->GetControllerConstant(), nullptr);
    EXPECT_EQ(loading->GetClipSetBindings(), nullptr);
    loading->AwakeAfterLoad(0);
    EXPECT_EQ(walk->GetUserList().GetCount(), 2);
    EXPECT_EQ(WriteStreamObject(*loading), WriteStreamObject(*awake));
}
