/*
 * Exercises the process-wide table of global managers: how slots get their class ids, how objects
 * enter and leave slots, and how two loading phases fill them. The loading tests put objects into
 * a FakePersistentManager under a file path and local id, run a load function and read the slots
 * back. Both load functions return an empty string on success and an error text on failure. Class
 * ids have to be set up before slots are filled by class, and the slots must be emptied between
 * tests because the table outlives them.
 */
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// Path keys shared by AddObject and the load calls; both sides must use the same string for an
// object to be found.
const char kManagersFile[] = "globalgamemanagers";
const char kAssetsFile[] = "globalgamemanagers.assets";

class Managers : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because InitializeClassIDs depends on registered classes: a
        // slot whose class is not registered by then gets -1.
        ObjectModelTest::SetUp();
        GetManagerContext().InitializeClassIDs();
    }
    // Takes each slot by reference, so the table itself is overwritten. The managers are not
    // destroyed and the class ids stay, which lets table-driven tests call this between rows
    // without initializing again.
    static void ClearContext()
    {
        for (Object*& manager : GetManagerContext().managers)
            manager = nullptr;
    }
    void TearDown() override
    {
        // The accessor is global as well. If it stayed set, a later test that expects no
        // preloading would run the lambda of an earlier one.
        SetPreloadedInstanceIDsFunction(nullptr);
        // The context is process-wide: the next test starts without managers.
        ClearContext();
        ObjectModelTest::TearDown();
    }

    // A global managers file with the given classes at local id slot + 1.
    static void AddManagers(FakePersistentManager& persistent, const std::map<int32_t, int32_t>& classOfSlot)
    {
        // Slot 10, for example, is stored at local id 11. The map iterates by ascending slot, so
        // objects are added in slot order whatever order the caller wrote.
        for (const auto& entry : classOfSlot)
            persistent.AddObject(kManagersFile, entry.first + 1, entry.second);
    }
    static void AddFirstManagers(FakePersistentManager& persistent)
    {
        // The six slots the first phase insists on; leaving one out makes LoadFirstGlobalManagers
        // fail.
        AddManagers(persistent, {{0, TestPlayerSettings::kClassID},
                                 {1, TestInputManager::kClassID},
                                 {10, TestBuildSettings::kClassID},
                                 {6, TestGraphicsSettings::kClassID},
                                 {11, TestQualitySettings::kClassID},
                                 {19, TestRuntimeInitializeOnLoadManager::kClassID}});
    }
};

TEST_F(Managers, SlotClassIdsComeFromTheRegisteredNames)
{
    struct Case
    {
        int32_t slot;
        int32_t classID;
    };
    // A slot whose class name has no registered class holds -1, whether the class is unknown to
    // the system or merely left out of the test set-up.
    const Case cases[] = {
        {0, 129},
        {1, 13},
        {2, 78},
        {7, 5},
        {10, 141},
        {13, 149},
        {14, 155},
        {19, 300},
        {24, 104},
        // Never registered in this system.
        {15, -1},
        {17, -1},
        {18, -1},
        {23, -1},
        {26, -1},
        // Not registered in this test.
        {3, -1},
        {25, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetManagerContext().classIDs[c.slot], c.classID) << c.slot;
    // Names do not depend on registration. Index 27 yields an empty string rather than null.
    EXPECT_STREQ(ManagerContext::GetSlotClassName(22), "KavelConnectSettings");
    EXPECT_STREQ(ManagerContext::GetSlotClassName(27), "");
}

TEST_F(Managers, DestroyedManagerLeavesEverySlotThatHeldIt)
{
    // One object may sit in several slots. Here the time manager fills two, so its destruction has
    // to search the table instead of clearing a single slot.
    Object* time = Make<TestTimeManager>();
    Object* tags = Make<TestTagManager>();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    SetManagerInContext(ManagerContext::kDelayedCallManager, time);
    SetManagerInContext(ManagerContext::kTagManager, tags);
    EXPECT_TRUE(ManagerContextHasManager(ManagerContext::kDelayedCallManager));
    EXPECT_EQ(&GetManagerFromContext(ManagerContext::kTimeManager), time);

    DestroySingleObject(time);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTimeManager), nullptr);
    EXPECT_FALSE(ManagerContextHasManager(ManagerContext::kDelayedCallManager));
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), tags);

    // A slot can also be emptied by storing null, with no object being destroyed through it.
    SetManagerInContext(ManagerContext::kTagManager, nullptr);
    EXPECT_FALSE(ManagerContextHasManager(ManagerContext::kTagManager));
    EXPECT_EQ(GetManagerPtrFromContext(-1), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(27), nullptr);
}

TEST_F(Managers, ManagersAreNamedAfterTheirClass)
{
    EXPECT_STREQ(Make<TestTagManager>()->GetName(), "TagManager");
    EXPECT_STREQ(Make<TestRenderSettings>()->GetName(), "RenderSettings");
    // The game object is the contrast: it has no class-derived name and reports an empty one.
    EXPECT_STREQ(Make<TestGameObject>()->GetName(), "");
}

TEST_F(Managers, FirstManagersLoadInTheirOrder)
{
    // The load functions are not passed the store, yet its loadCalls records their requests, so
    // creating it is enough for them to find it.
    FakePersistentManager persistent;
    AddFirstManagers(persistent);
    AddManagers(persistent, {{2, TestTagManager::kClassID}});
    EXPECT_EQ(LoadFirstGlobalManagers(kManagersFile), "");

    // The load order is not numeric: slot 10 comes before 6. AddManagers stores slot 6 first, so
    // the order checked here cannot come from the file.
    const int32_t order[] = {0, 1, 10, 6, 11, 19};
    std::vector<InstanceID> expectedLoads;
    for (int32_t slot : order)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetClassID(), GetManagerContext().classIDs[slot]);
        expectedLoads.push_back(manager->GetInstanceID());
    }
    // Comparing the whole list also proves that nothing was loaded twice and that the tag manager,
    // though present in the file, was not requested.
    EXPECT_EQ(persistent.loadCalls, expectedLoads);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), nullptr); // not a first manager
}

TEST_F(Managers, FirstPhaseStopsAtTheFirstMissingOrWrongManager)
{
    // Begins with the bracket that closes "(internal index #10" in the messages below.
    const std::string tail =
        ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.";
    struct Case
    {
        std::map<int32_t, int32_t> files;
        std::string message;
        std::vector<int32_t> loadedSlots;
    };
    // Loading goes 0, 1, 10, 6, 11, 19 and ends at the first failure without undoing earlier
    // slots. With slot 10 missing, 0 and 1 stay loaded while 6, 11 and 19 are not tried. In the
    // second row slot 0 holds class 78 instead of 129, so nothing is loaded.
    const Case cases[] = {
        {{{0, 129}, {1, 13}, {6, 30}, {11, 47}, {19, 300}},
         "Failed to load BuildSettings (internal index #10" + tail,
         {0, 1}},
        {{{0, 78}, {1, 13}, {10, 141}, {6, 30}, {11, 47}, {19, 300}},
         "Failed to load PlayerSettings (internal index #0" + tail,
         {}},
        // A concrete class outside the manager tree is no manager.
        {{{0, 129}, {1, 13}, {10, 141}, {6, 30}, {11, 47}, {19, 1}},
         "Failed to load RuntimeInitializeOnLoadManager (internal index #19" + tail,
         {0, 1, 10, 6, 11}},
    };
    // ClearContext leaves the managers of earlier rows undestroyed, so each row takes ids from its
    // own range, starting at 2, 1002 and 2002.
    InstanceID firstID = 2;
    for (const Case& c : cases)
    {
        ClearContext();
        FakePersistentManager persistent(firstID);
        firstID += 1000;
        AddManagers(persistent, c.files);
        EXPECT_EQ(LoadFirstGlobalManagers(kManagersFile), c.message);
        // Visits every slot, so a manager loaded where none belongs fails the row too.
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            const bool loaded = std::find(c.loadedSlots.begin(), c.loadedSlots.end(), slot) != c.loadedSlots.end();
            EXPECT_EQ(ManagerContextHasManager(slot), loaded) << c.message << " slot " << slot;
        }
    }
}

TEST_F(Managers, RemainingManagersTolerateGapsAndLoadThePreloadedAssets)
{
    FakePersistentManager persistent;
    AddFirstManagers(persistent);
    AddManagers(persistent, {{2, TestTagManager::kClassID},
                             {7, TestTimeManager::kClassID},
                             // Wrong class: the slot stays empty.
                             {8, TestTagManager::kClassID}});
    // The preload object has to be at local id 1 of the assets file; the other two are the assets
    // it will list.
    persistent.AddObject(kAssetsFile, 1, TestPreloadData::kClassID);
    persistent.AddObject(kAssetsFile, 2, TestGameObject::kClassID);
    persistent.AddObject(kAssetsFile, 3, TestTransform::kClassID);
    ASSERT_EQ(LoadFirstGlobalManagers(kManagersFile), "");
    // Kept to show that the second phase leaves an already loaded manager in place, even with its
    // mask bit set.
    Object* playerSettings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);

    // The accessor lambda captures nothing, so the ids reach it through a static. They are
    // assigned separately because an initializer would run only once if the test is repeated in
    // one process.
    static std::vector<InstanceID> s_Preloaded;
    s_Preloaded = {persistent.InstanceIDForPathAndLocalID(kAssetsFile, 3),
                   persistent.InstanceIDForPathAndLocalID(kAssetsFile, 2)};
    SetPreloadedInstanceIDsFunction(
        [](Object& preload, dynamic_array<InstanceID>& ids)
        {
            EXPECT_EQ(preload.GetClassID(), TestPreloadData::kClassID);
            ids.assign(s_Preloaded.data(), s_Preloaded.data() + s_Preloaded.size());
        });

    // The mask has all bits set, so no slot is skipped because of it.
    EXPECT_EQ(LoadRemainingGlobalManagers(kManagersFile, kAssetsFile, 0xFFFFFFFFu), "");
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kPlayerSettings), playerSettings);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager)->GetClassID(), TestTagManager::kClassID);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTimeManager)->GetClassID(), TestTimeManager::kClassID);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kNetworkManager), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface), nullptr);
    // The listed ids are requested in one batch and in the listed order, local id 3 before 2.
    EXPECT_EQ(persistent.loadObjectsCalls, std::vector<std::vector<InstanceID>>{s_Preloaded});
    EXPECT_EQ(persistent.loadFileCalls, std::vector<std::string>{kAssetsFile});
    for (InstanceID id : s_Preloaded)
        EXPECT_NE(Object::FindInIDMap(id), nullptr);

    // After destroying the quality settings their slot is empty.
    DestroySingleObject(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kQualitySettings), nullptr);
}

TEST_F(Managers, RemainingManagersFollowTheSlotMask)
{
    FakePersistentManager persistent;
    AddManagers(persistent, {{2, TestTagManager::kClassID}, {7, TestTimeManager::kClassID}});
    persistent.AddObject(kAssetsFile, 1, TestPreloadData::kClassID);
    // Bit n stands for slot n, so 1u << 7 selects the time manager only. The tag manager in slot 2
    // is in the file but stays unloaded. This phase also works without the first one.
    EXPECT_EQ(LoadRemainingGlobalManagers(kManagersFile, kAssetsFile, 1u << 7), "");
    EXPECT_FALSE(ManagerContextHasManager(ManagerContext::kTagManager));
    EXPECT_TRUE(ManagerContextHasManager(ManagerContext::kTimeManager));
    EXPECT_TRUE(persistent.loadObjectsCalls.empty()); // no preload accessor, nothing listed
}

TEST_F(Managers, RemainingManagersFailOnlyOnTheAssetsFile)
{
    struct Case
    {
        int32_t classAtLocalIDOne; // 0: nothing there
        int32_t loadFileResult;
        std::string message;
    };
    // The preload object is checked first, and a wrong class counts as missing. Only then does the
    // result of loading the whole file matter, where 1 means failure. The last row succeeds
    // although the managers file is empty.
    const Case cases[] = {
        {0, 0, "PreloadData is missing. It should always be there."},
        {TestGameObject::kClassID, 0, "PreloadData is missing. It should always be there."},
        {TestPreloadData::kClassID, 1, "PlayerInitEngineGraphics: Loading game manager assets failed"},
        {TestPreloadData::kClassID, 0, ""},
    };
    InstanceID firstID = 2;
    for (const Case& c : cases)
    {
        ClearContext();
        FakePersistentManager persistent(firstID);
        firstID += 1000;
        if (c.classAtLocalIDOne != 0)
            persistent.AddObject(kAssetsFile, 1, c.classAtLocalIDOne);
        persistent.loadFileResult = c.loadFileResult;
        EXPECT_EQ(LoadRemainingGlobalManagers(kManagersFile, kAssetsFile, 0xFFFFFFFFu), c.message);
        // Managers that are missing are no failure.
        EXPECT_FALSE(ManagerContextHasManager(ManagerContext::kPlayerSettings));
    }
}

// Uses no fixture and creates no store, so both phases must return their usual error text instead
// of relying on one being there.
TEST(ManagersWithoutPersistentStore, FirstPhaseFailsCleanly)
{
    RuntimeForTest runtime;
    // Slot 0 is first in the load order, so it is the one reported. Searching for a part avoids
    // repeating the long tail of the message.
    EXPECT_NE(LoadFirstGlobalManagers(kManagersFile).find("Failed to load PlayerSettings (internal index #0)"),
              std::string::npos);
    EXPECT_EQ(LoadRemainingGlobalManagers(kManagersFile, kAssetsFile, 0xFFFFFFFFu),
              "PreloadData is missing. It should always be there.");
}
} // namespace
