// The animators of the game's data on the player: the title logo plays its
// breathing state, and every character idles in the state whose behaviour
// restarted it at a random point of its cycle.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/SceneNames.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/Tests/PlayerSceneChecks.h"
#include "TestSupport/FreshProcess.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>

namespace
{
namespace names = kvgame::names;

// Without an active scene this gives -1, so the wait for the game scene keeps stepping through
// such frames.
int AnimatedSceneIndex()
{
    const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

// The animators on the game objects of live characters.
std::vector<Animator*> CharacterAnimators()
{
    std::vector<Animator*> found;
    dynamic_array<Object*> animators;
    Object::FindObjectsOfType(Animator::kClassID, animators);
    for (Object* object : animators)
    {
        auto* animator = static_cast<Animator*>(object);
        GameObject* owner = animator->GetGameObjectPtr();
        // Animators on inactive objects are left out, because the test expects every animator
        // returned here to be idling.
        if (owner == nullptr || !owner->IsActiveInHierarchy())
            continue;
        for (int i = 0; i < owner->GetComponentCount(); ++i)
        {
            auto* behaviour = dynamic_cast<MonoBehaviour*>(&owner->GetComponentAtIndex(i));
            // A behaviour without a script instance is passed over. The subclass test also accepts
            // classes derived from Character.
            if (behaviour != nullptr && behaviour->GetInstance() != nullptr &&
                srt::ClassIsSubclassOf(behaviour->GetScriptClass(), srt::ClassOf<kvgame::Character>()))
            {
                found.push_back(animator);
                // One match is enough. Going on could list the same animator twice, and the test's
                // minimum of two could then be met by a single character.
                break;
            }
        }
    }
    return found;
}
} // namespace

TEST_F(GamePlay, TheLogoBreathesAndTheCharactersIdleFromRandomPoints)
{
    ExpectInFreshProcess(
        [this]
        {
            // Capturing starts before the game does, so the log check at the end covers the start,
            // the title scene and the game scene.
            LogCapture log;
            StartGame();
            // A fatal assertion inside StartGame returns only from the function it is in, so the
            // failure has to be checked for here.
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* logo = FindLiveGameObject("Logo");
            ASSERT_NE(logo, nullptr);
            auto* logoAnimator = static_cast<Animator*>(logo->QueryComponentExactClassID(Animator::kClassID));
            ASSERT_NE(logoAnimator, nullptr);
            // Both start values lie outside the expected range, so the first frame replaces them:
            // a scale of 1 makes both 1.
            float smallest = 2, largest = 0;
            for (int i = 0; i < 70; ++i)
            {
                Step();
                const float scale = logo->QueryTransform()->GetLocalScale().x;
                smallest = std::min(smallest, scale);
                largest = std::max(largest, scale);
            }
            EXPECT_EQ(player_scene_checks::CurrentStateHash(*logoAnimator), Animator::StringToHash("Base Layer.Logo"));
            // The bounds want a swing between about 1 and 1.05, with some slack for rounding and
            // for frames that miss the peak. A logo standing still at 1 passes the first bound but
            // fails the 1.04 one.
            EXPECT_GE(smallest, 0.999f);
            EXPECT_GT(largest, 1.04f);
            EXPECT_LE(largest, 1.0501f);

            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
            ASSERT_NE(load, nullptr);
            StepUntil([] { return AnimatedSceneIndex() == names::kGameSceneIndex; }, 60, "the game scene");
            load->Release();
            for (int i = 0; i < 30; ++i)
                Step();
            const std::vector<Animator*> animators = CharacterAnimators();
            // With fewer than two animators the comparison of times below could not succeed.
            ASSERT_GE(animators.size(), 2u);
            // The set merges equal times: 0.25, 0.25 and 0.7 leave two entries and pass, while
            // characters all started at the same point leave one and fail.
            std::set<float> times;
            for (Animator* animator : animators)
            {
                EXPECT_EQ(player_scene_checks::CurrentStateHash(*animator), Animator::StringToHash("Base Layer.Idle"));
                EXPECT_FALSE(animator->IsInTransition(0));
                AnimatorStateInfo info;
                animator->GetStateInfo(0, 0, info);
                float normalized = 0;
                // Copies the float's bytes out of the values array, so no numeric conversion can
                // change the time.
                std::memcpy(&normalized, &info.values[kStateInfoNormalizedTime], sizeof normalized);
                times.insert(normalized);
            }
            EXPECT_GT(times.size(), 1u);
            EXPECT_FALSE(log.Contains("could not be found"));
            Finish();
        },
        [this] { TearDown(); });
}
