/*
 * Checks the share sheet's calls into a native plug-in and a state behaviour that restarts an
 * animator state at a random point. Both are watched through fakes put in place of native
 * functions, which write their arguments to global lists that the tests compare. The lists have to
 * be cleared before use, because they outlive a single test.
 */
#include "Game/Core/PlatformServices.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Util/RandomStateStart.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;

namespace
{
class PlatformServiceTest : public ::testing::Test
{
protected:
    // The fakes are registered once for the suite; only the recorded calls are cleared for each
    // test.
    static void SetUpTestSuite() { game_test::RegisterSharePluginFakes(); }
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::RecordedShares().clear();
    }
};
} // namespace

// The record is text, URL, image, subject: the second argument is the image.
TEST_F(PlatformServiceTest, TheShareRecordTakesTheImageSecondAndTheUrlThird)
{
    auto* sheet = game_test::NewGameObject<kvgame::ShareSheet>();
    // The null subject arrives in the record as empty text.
    sheet->Share(game_test::S("Look"), game_test::S("/data/shot.png"), game_test::S("https://u"), nullptr);
    EXPECT_EQ(game_test::RecordedShares(), (std::vector<std::string>{"share text=Look url=https://u image=/data/shot.png subject="}));
}

TEST_F(PlatformServiceTest, TheAlertCopiesTheNativeTextsBack)
{
    auto* sheet = game_test::NewGameObject<kvgame::ShareSheet>();
    srt::String* title = game_test::S("Title");
    srt::String* message = game_test::S("Message");
    // The native answers are written into the caller's own string objects, so the two locals hold
    // new text after the call though they are not assigned here.
    sheet->ShowAlert(title, message);
    EXPECT_EQ(game_test::RecordedShares(), (std::vector<std::string>{"alert Title / Message"}));
    EXPECT_EQ(srt::StringToUTF8(title), "Answered");
    EXPECT_EQ(srt::StringToUTF8(message), "Seen");
}

namespace
{
// The animator's two members, recording; each animator's next state has a
// hash of its own.
std::vector<std::string> g_Fades;
kvapi::AnimatorStateInfoRecord FakeNextState(ScriptingObject* animator, int32_t layer)
{
    kvapi::AnimatorStateInfoRecord record{};
    // Depends only on the layer and the animator's address, so a test can call this function again
    // to learn the expected hash.
    record[2] = 1000 + layer + static_cast<int32_t>(reinterpret_cast<uintptr_t>(animator) % 7); // the full path
    return record;
}
std::vector<float> g_FadeTimes;
// Cuts the duration to four characters, so 0.05 reads "0.05", and keeps the normalised time apart
// as a float, to be compared without rounding through text.
void FakeCrossFade(ScriptingObject*, int32_t hash, float duration, int32_t layer, float normalizedTime)
{
    g_Fades.push_back(std::to_string(hash) + " " + std::to_string(duration).substr(0, 4) + " " + std::to_string(layer));
    g_FadeTimes.push_back(normalizedTime);
}
} // namespace

TEST_F(PlatformServiceTest, EnteringAStateRestartsTheNextStateAtARandomPoint)
{
    srt::RegisterInternalCall("KavelEngine.Animator::GetNextAnimatorStateInfo(System.Int32)", &FakeNextState);
    srt::RegisterInternalCall("KavelEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single)",
                              &FakeCrossFade);
    g_Fades.clear();
    g_FadeTimes.clear();
    // One value for each entry: the first animator starts at 0.25, the second at 0.75, which shows
    // that the behaviour draws anew each time.
    g_Engine.values = {0.25f, 0.75f};
    auto* behaviour = kvapi::NewObject<kvgame::RandomStateStart>();
    auto* first = game_test::NewAlive<KavelEngine::Animator>();
    auto* second = game_test::NewAlive<KavelEngine::Animator>();
    behaviour->OnStateEnter(first, KavelEngine::AnimatorStateInfo{}, 2);
    behaviour->OnStateEnter(second, KavelEngine::AnimatorStateInfo{}, 2);
    const kvapi::AnimatorStateInfoRecord expected = FakeNextState(kvapi::ToBinding(first), 2);
    ASSERT_EQ(g_Fades.size(), 2u);
    EXPECT_EQ(g_Fades[0], std::to_string(expected[2]) + " 0.05 2");
    ASSERT_EQ(g_FadeTimes.size(), 2u);
    EXPECT_EQ(g_FadeTimes, (std::vector<float>{0.25f, 0.75f}));
}
