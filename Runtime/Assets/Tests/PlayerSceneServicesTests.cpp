/*
 * Checks the scene teardown services of the player: which game objects outlive an unload, which
 * callbacks fire and how long the preload pause lasts. The fixture registers two plain functions
 * with the global callbacks; each appends a line to one shared list, and the tests compare that
 * list with the exact events expected. Registration and unregistration bracket each fixture test,
 * so a line in the list comes from the test that is running.
 */
#include "Runtime/Assets/PlayerSceneServices.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <chrono>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& PlayerSceneEvents()
{
    // A function-local static, because the callbacks are plain functions without a fixture pointer
    // and need shared storage that they and the tests can both reach.
    static std::vector<std::string> events;
    return events;
}
void PlayerSceneObjectsUnloaded()
{
    PlayerSceneEvents().push_back("objects unloaded");
}
void PlayerSceneLevelLoaded()
{
    PlayerSceneEvents().push_back("level loaded");
}

class PlayerSceneServicesTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The list outlives a single test, so it is emptied before the callbacks are registered;
        // otherwise an earlier test's events would break the exact comparisons.
        PlayerSceneEvents().clear();
        GlobalCallbacks::Get().didUnloadSceneObjects.Register(&PlayerSceneObjectsUnloaded);
        GlobalCallbacks::Get().didLoadLevel.Register(&PlayerSceneLevelLoaded);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().didUnloadSceneObjects.Unregister(&PlayerSceneObjectsUnloaded);
        GlobalCallbacks::Get().didLoadLevel.Unregister(&PlayerSceneLevelLoaded);
        GameObjectTest::TearDown();
    }
    LogCapture m_Log;
};

TEST_F(PlayerSceneServicesTest, UnloadingLeavesPersistentAndKeptGameObjectsAndDropsTheScenes)
{
    struct Case
    {
        const char* name;
        int32_t hideFlags;
        bool persistent;
        bool survives;
    };
    // Flag value 4 alone saves "Kept", while 3 sets only the two lower bits and "OtherFlags" is
    // destroyed. "Stored" has no flags and survives through persistence alone.
    const Case cases[] = {
        {"Plain", 0, false, false},
        {"Kept", 4, false, true},
        {"OtherFlags", 3, false, false},
        {"Stored", 0, true, true},
    };
    // Ids are recorded instead of pointers, since most of these objects are destroyed by the
    // unload and a pointer to them would dangle.
    std::vector<InstanceID> ids, children;
    for (const Case& c : cases)
    {
        GameObject* root = MakeGameObject(c.name);
        root->SetHideFlags(c.hideFlags);
        root->SetIsPersistent(c.persistent);
        ids.push_back(root->GetInstanceID());
        children.push_back(MakeChild("Child", root)->GetInstanceID());
    }
    UnloadPreviousSceneObjects();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Object::FindInIDMap(ids[i]) != nullptr, cases[i].survives);
        // A child carries no flags of its own: it goes even below a kept root.
        EXPECT_EQ(Object::FindInIDMap(children[i]) != nullptr, false);
    }
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 0);
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), nullptr);
    EXPECT_EQ(PlayerSceneEvents(), (std::vector<std::string>{"objects unloaded"}));
    EXPECT_EQ(m_Log.Count("UnloadTime: "), 1);
    // Only the survivors are still found by id, here "Kept" and "Stored"; their persistent mark is
    // removed again before the fixture is torn down.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (Object* object = Object::FindInIDMap(ids[i]))
            object->SetIsPersistent(false);
}

TEST_F(PlayerSceneServicesTest, AfterLevelLoadedRaisesTheLevelLoadedEvent)
{
    AfterLevelLoaded();
    EXPECT_EQ(PlayerSceneEvents(), (std::vector<std::string>{"level loaded"}));
}
} // namespace

// The wait loop's pause lasts at least its 10 ms (an upper bound would time the machine).
TEST(PlayerSceneServicesSleep, PreloadSleepPausesTenMilliseconds)
{
    // A steady clock never runs backwards, so a change of the system time cannot make the measured
    // pause look shorter.
    const auto start = std::chrono::steady_clock::now();
    PreloadSleep();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}
