/*
 * Tests that objects given to batch deletion vanish from the id map at once, while their
 * destructors run on a separate thread. A probe component counts its destructor runs in two global
 * counters, one of them for runs on the main thread, which the tests expect to stay at zero where
 * they check it. Totals are read only after a wait for idle or a cleanup, because before that the
 * deletion thread may still be working.
 */
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
// Atomic because the destructors run on the deletion thread while the test's own thread reads the
// totals.
std::atomic<int32_t> g_ProbesDeleted{0};
std::atomic<int32_t> g_ProbesDeletedOnMainThread{0};
} // namespace

// Counts its destructor runs and where they happen.
class DeletionProbe : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 252;
    static inline ClassType s_ClassType;

    DeletionProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    ~DeletionProbe() override
    {
        g_ProbesDeleted.fetch_add(1);
        if (IsMainThread())
            g_ProbesDeletedOnMainThread.fetch_add(1);
    }
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The base class is registered first, as its type is passed as the parent below.
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "DeletionProbe",
                                  static_cast<int32_t>(sizeof(DeletionProbe)), &ConstructObjectOfClass<DeletionProbe>,
                                  false);
    }
};

class BatchDeleteTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The counters are global and would otherwise carry over from the test before.
        g_ProbesDeleted = 0;
        g_ProbesDeletedOnMainThread = 0;
        RegisterClassCallbacks(DeletionProbe::kClassID, &DeletionProbe::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // The tests here have already cleaned up by themselves at this point, so a repeated
        // cleanup has to be accepted.
        CleanupBatchDelete();
        GameObjectTest::TearDown();
    }

    // The caller gets ids rather than pointers, so that it can still ask for the objects after
    // their deletion.
    static std::vector<InstanceID> MakeProbes(int32_t count)
    {
        std::vector<InstanceID> ids;
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(Object::Produce(DeletionProbe::kClassID)->GetInstanceID());
        return ids;
    }
};

TEST_F(BatchDeleteTest, ObjectsLeaveTheMapAtOnceAndAreDestroyedOnTheDeletionThread)
{
    EXPECT_TRUE(IsBatchDeleteRunning());
    std::vector<InstanceID> ids = MakeProbes(600);
    ids.push_back(0); // ids of objects that are gone are passed over
    ids.push_back(-424242);

    BatchDeleteObjects(ids.data(), static_cast<int32_t>(ids.size()));
    // Checked before any wait: leaving the map must not depend on how far the deletion thread has
    // got.
    for (InstanceID id : ids)
        EXPECT_EQ(Object::FindInIDMap(id), nullptr);

    // Ending the thread also finishes the work handed over, so the count is final from here on.
    CleanupBatchDelete();
    EXPECT_FALSE(IsBatchDeleteRunning());
    EXPECT_EQ(g_ProbesDeleted.load(), 600);
    EXPECT_EQ(g_ProbesDeletedOnMainThread.load(), 0);
}

// Shutdown waits for what was handed over without ending the thread.
TEST_F(BatchDeleteTest, WaitingForIdleReturnsOnceEveryCommittedBatchIsDeletedAndTheThreadRunsOn)
{
    WaitForBatchDeleteIdle(); // nothing handed over yet
    std::vector<InstanceID> ids = MakeProbes(600);
    BatchDeleteObjects(ids.data(), static_cast<int32_t>(ids.size()));
    WaitForBatchDeleteIdle();
    EXPECT_EQ(g_ProbesDeleted.load(), 600);
    EXPECT_TRUE(IsBatchDeleteRunning());

    // A second round after the wait shows that the thread still takes work; the total grows from
    // 600 to 610.
    ids = MakeProbes(10);
    BatchDeleteObjects(ids.data(), static_cast<int32_t>(ids.size()));
    WaitForBatchDeleteIdle();
    EXPECT_EQ(g_ProbesDeleted.load(), 610);
    EXPECT_EQ(g_ProbesDeletedOnMainThread.load(), 0);

    CleanupBatchDelete();
    WaitForBatchDeleteIdle(); // without a thread there is nothing to wait for
}

TEST_F(BatchDeleteTest, AFullBatchIsCommittedAndANewOneBegun)
{
    const std::vector<InstanceID> ids = MakeProbes(600);
    BatchDelete batch;
    BeginBatchDelete(batch, 600);
    // The request for 600 is limited to 256 objects per batch.
    EXPECT_EQ(batch.capacity, 256u);
    std::vector<uint32_t> committedAt;
    for (InstanceID id : ids)
    {
        // A count that drops across an add means that the full batch was committed and a new one
        // begun. This happens on the 257th and 513th object, each time with 256 before the add,
        // and leaves 600 - 512 = 88.
        const uint32_t before = batch.count;
        AddToBatchDelete(Object::FindInIDMap(id), batch);
        if (batch.count < before)
            committedAt.push_back(before);
    }
    EXPECT_EQ(committedAt, (std::vector<uint32_t>{256, 256}));
    EXPECT_EQ(batch.count, 88u);
    // The last, partly filled batch is not committed by adding, so it has to be handed over
    // explicitly.
    CommitBatchDelete(batch);
    CleanupBatchDelete();
    EXPECT_EQ(g_ProbesDeleted.load(), 600);
}

// The main thread keeps making and looking up objects, and a second thread
// keeps looking them up under the id-map lock, while the deletion thread
// destroys hierarchies of ten thousand objects.
TEST_F(BatchDeleteTest, HierarchiesAreDeletedWhileOtherThreadsKeepWorking)
{
    constexpr int32_t kRounds = 5;
    constexpr int32_t kGameObjectsPerRound = 1000;
    // These probes stay alive throughout, so a failed lookup in the reader thread means that the
    // map was disturbed by the deletions.
    const std::vector<InstanceID> watched = MakeProbes(16);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> missing{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
                for (InstanceID id : watched)
                    if (Object::IDToPointerThreadSafe(id, 1) == nullptr)
                        missing.fetch_add(1);
        });

    std::vector<InstanceID> kept;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        GameObject* root = MakeGameObject("Root", {DeletionProbe::kClassID});
        GameObject* parent = root;
        for (int32_t i = 1; i < kGameObjectsPerRound; ++i)
        {
            GameObject* child = MakeChild("Node", parent, {DeletionProbe::kClassID});
            // Builds chains of ten nodes under the root: node 10 hangs below node 9, and node 11
            // starts again at the root. The hierarchy is thus both wide and deep.
            parent = i % 10 == 0 ? root : child;
        }
        // A game object, a transform and a probe per node.
        const InstanceID rootID = root->GetInstanceID();
        DestroyGameObjectHierarchy(*root);
        EXPECT_EQ(Object::FindInIDMap(rootID), nullptr);
        // New objects are made while the deletion of the round's hierarchy may still be running,
        // and those kept from earlier rounds are looked up again as well.
        for (InstanceID id : MakeProbes(100))
            kept.push_back(id);
        for (InstanceID id : kept)
            ASSERT_NE(Object::IDToPointer(id), nullptr);
    }
    // The reader loops until this is set, so joining it first would never return.
    stop.store(true);
    reader.join();
    CleanupBatchDelete();
    EXPECT_EQ(missing.load(), 0);
    // One probe per node gives 5 * 1000 = 5000. The watched and kept probes are still alive and do
    // not count.
    EXPECT_EQ(g_ProbesDeleted.load(), kRounds * kGameObjectsPerRound);
    EXPECT_EQ(g_ProbesDeletedOnMainThread.load(), 0);
}
