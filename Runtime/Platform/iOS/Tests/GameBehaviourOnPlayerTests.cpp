#include "Game/Util/FloatMotion.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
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
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#if KAVEL_SANITIZER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
// The bob's height at a game time, in the script's single precision.
float GameOnPlayerHoverBobY(float time)
{
    return static_cast<float>(std::sin(static_cast<double>(time * 3.14159274f))) * 30.0f + 115.0f;
}

// A coroutine that ends on its second step.
srt::Enumerator GameOnPlayerOneYield()
{
    co_yield nullptr;
}

// A full collection from another thread queues the finalizers of what it
// finds dead without running them; only the main thread runs them.
void GameOnPlayerCollectOffTheMainThread()
{
    std::thread collector(
        []
        {
            srt::Thread* thread = srt::ThreadAttach(srt::GetDomain());
            srt::GCCollect();
            srt::ThreadDetach(thread);
        });
    collector.join();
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

            // The images the player declares and the data's script
            // assemblies, by the plain names the README gives them.
            for (const char* image : {"mscorlib.dll", "KavelEngine.dll", "Game.dll"})
                EXPECT_NE(srt::ImageOpen(image), nullptr) << image;
            EXPECT_EQ(GetMonoManager().GetAssemblyNames(),
                      (std::vector<std::string>{"KavelEngine.dll", "Game.dll"}));

            GameObject* root = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(root, nullptr);
            auto* behaviour = static_cast<MonoBehaviour*>(root->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(behaviour, nullptr);
            ASSERT_NE(behaviour->GetScriptClass(), nullptr);
            EXPECT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()), "HoverBob");
            EXPECT_STREQ(ScriptingClassGetAssemblyName(behaviour->GetScriptClass()), srt::kGameImageName);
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
            options.behaviours.push_back({1, "FloatMotion", "", srt::kGameImageName});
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

// The handles of finished coroutines hold their engine records until the
// handles' finalizers run; the player loop runs pending finalizers every
// frame, so a long play does not pile them up until exit.
TEST_F(SandboxFixture, FinishedCoroutinesAreReleasedDuringPlayNotAtShutdown)
{
#ifdef KAVEL_SANITIZER_TSAN
    GTEST_SKIP() << "the collector does not collect under ThreadSanitizer";
#endif
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions());
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* root = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(root, nullptr);
            auto* behaviour = static_cast<MonoBehaviour*>(root->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(behaviour, nullptr);

            // Only the record addresses are kept, in memory the collector does not scan.
            constexpr int kCoroutines = 1000;
            std::vector<uintptr_t> records;
            for (int i = 0; i < kCoroutines; ++i)
            {
                auto* enumerator = reinterpret_cast<ScriptingObjectPtr>(GameOnPlayerOneYield().object());
                auto* handle =
                    reinterpret_cast<KavelEngine::Coroutine*>(StartCoroutineFromEnumerator(*behaviour, enumerator));
                ASSERT_NE(handle, nullptr) << i;
                records.push_back(static_cast<uintptr_t>(handle->m_NativeHandle.value));
            }
            BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemNewDelete);
            ASSERT_NE(allocator, nullptr);
            const auto released = [&]
            {
                int count = 0;
                for (uintptr_t record : records)
                    count += allocator->Contains(reinterpret_cast<const void*>(record)) ? 0 : 1;
                return count;
            };

            for (int frame = 0; frame < 2; ++frame)
                PlayerLoop(true);
            EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
            GameOnPlayerCollectOffTheMainThread();
            EXPECT_EQ(released(), 0);

            PlayerLoop(true);
            // The collector scans stacks conservatively: a stale word may keep a few handles.
            EXPECT_GE(released(), kCoroutines * 9 / 10);
#if KAVEL_SANITIZER_ASAN
            // What a stale word keeps is never finalized before this process
            // ends; that is the collector's nature, not a leak to report.
            for (uintptr_t record : records)
                if (allocator->Contains(reinterpret_cast<const void*>(record)))
                    __lsan_ignore_object(reinterpret_cast<const void*>(record));
#endif
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
