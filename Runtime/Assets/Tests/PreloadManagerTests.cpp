/*
 * Drives the preload manager with fake operations to pin down its queue order, its thread handling
 * and what a stop does to work in each state. An operation is queued by the test thread, loaded on
 * the loading thread and then finished on the main thread by the per-frame step. The loading
 * thread starts only with the first step or wait, so a test can still change an operation's
 * switches after queueing it. Each operation carries a reference of the test besides the
 * manager's, which keeps it readable after the manager has let go.
 */
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records what the manager does with it; the loading step may be held until
// the test releases it.
class FakeOperation : public PreloadManagerOperation
{
public:
    FakeOperation(std::string name, int32_t priority = 0) : m_Name(std::move(name)) { SetPriority(priority); }

    // Signals the start, then polls until the test clears the hold, so that a test can catch the
    // operation in the middle of loading. The name is recorded before the ran flag is set; whoever
    // sees that flag set also finds the name in the run order.
    void RunOnLoadingThread() override
    {
        started = true;
        while (hold)
            Thread::Sleep(0.001);
        {
            std::lock_guard<std::mutex> lock(RunMutex());
            RunOrder().push_back(m_Name);
        }
        ran = true;
    }
    bool GetAllowSceneActivation() override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    // Runs the test's hook, if one is set, while the operation is being finished, which lets a
    // test look at other operations at exactly that moment.
    void FinishOnMainThread() override
    {
        if (onFinish)
            onFinish();
    }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool AllowLoadingThreadToContinue() override { return allowContinue; }

    // One lock for all operations, matching the one shared run order: the loading thread appends
    // to it while the test thread may copy or clear it.
    static std::mutex& RunMutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& RunOrder()
    {
        static std::vector<std::string> order;
        return order;
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the lock.
    static std::vector<std::string> RunOrderCopy()
    {
        std::lock_guard<std::mutex> lock(RunMutex());
        return RunOrder();
    }

    // These switches are atomic because the loading thread and the test thread touch them
    // concurrently; the polling loops rely on seeing the other side's write.
    std::atomic<bool> ran{false};
    std::atomic<bool> started{false};
    std::atomic<bool> hold{false};
    std::atomic<bool> allowActivation{true};
    bool allowContinue = true;
    bool mustComplete = false;
    std::function<void()> onFinish;

private:
    std::string m_Name;
};

class PreloadTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The manager goes first, while the operations it may still refer to are alive; only then
        // does the test give up its own references.
        DestroyPreloadManager();
        for (FakeOperation* op : m_Operations)
            op->Release();
        // The run order is shared by every operation; the next test starts with
        // none. Its block goes too, while the allocator that made it still exists.
        {
            std::lock_guard<std::mutex> lock(FakeOperation::RunMutex());
            std::vector<std::string>().swap(FakeOperation::RunOrder());
        }
        ObjectModelTest::TearDown();
    }

    // A new operation starts with one reference, which belongs to the test and is given back in
    // the teardown. Queueing adds the manager's, so the count is 2 until the manager drops its
    // own.
    FakeOperation* Queue(const char* name, int32_t priority = 0)
    {
        FakeOperation* op = new FakeOperation(name, priority);
        m_Operations.push_back(op);
        GetPreloadManager().AddToQueue(op);
        return op;
    }
    // Runs per-frame steps until the operation has been loaded.
    static void StepUntilLoaded(FakeOperation* op)
    {
        // Ends as soon as the status is no longer queued. The steps may also finish the operation,
        // so a test that needs it to stay loaded must forbid activation first.
        while (op->GetStatus() == kPreloadOperationQueued)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }
    static void StepUntilDone(FakeOperation* op)
    {
        // Never returns for an operation that is not allowed to activate, unless something else
        // finishes it, so activation has to be permitted before the call.
        while (!op->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }

    std::vector<FakeOperation*> m_Operations;
    LogCapture m_Log;
};

TEST_F(PreloadTest, LoadingThreadIsSetUpAndStartedOnlyForWork)
{
    PreloadManager& manager = GetPreloadManager();
    Thread& thread = manager.GetThread();
    EXPECT_STREQ(thread.GetName(), "KavelPreload");
    EXPECT_EQ(thread.GetTempAllocatorSize(), 262144u);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    EXPECT_EQ(PreloadManager::kStackSize, 131072u);
    // Indexed by level: level 0 gives 2, level 4 gives 50, and levels 1, 3 and 5 share 4.
    const int32_t budgets[] = {2, 4, 10, 4, 50, 4};
    for (int32_t level = 0; level < 6; ++level)
        EXPECT_EQ(PreloadManager::GetTimeBudget(level), budgets[level]) << level;

    manager.UpdatePreloading();
    EXPECT_FALSE(thread.IsRunning()) << "an empty queue starts nothing";
    FakeOperation* op = Queue("a");
    EXPECT_FALSE(thread.IsRunning()) << "queueing alone starts nothing";
    EXPECT_EQ(op->GetRefCount(), 2);
    StepUntilDone(op);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(op->GetRefCount(), 1) << "the manager dropped its reference";
    EXPECT_FALSE(manager.IsLoadingOrQueued());
}

TEST_F(PreloadTest, HigherPriorityRunsFirstAndEqualOnesKeepQueueOrder)
{
    // All three are in the queue before the loading thread exists, so the run order shows the
    // sorting and not the moment of queueing: both fives overtake the earlier zero and keep their
    // own order.
    Queue("low", 0);
    Queue("first five", 5);
    Queue("second five", 5);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(FakeOperation::RunOrderCopy(), (std::vector<std::string>{"first five", "second five", "low"}));
    EXPECT_EQ(GetPreloadManager().GetThread().GetPriority(), kBelowNormalPriority) << "restored after the wait";
}

TEST_F(PreloadTest, AnUnactivatedOperationHoldsBackTheOnesBehindIt)
{
    FakeOperation* held = Queue("held");
    held->allowActivation = false;
    FakeOperation* next = Queue("next");
    // The second operation gets loaded although the first may not activate: a held operation
    // blocks the finishing of those behind it, not their loading.
    StepUntilLoaded(next);
    StepUntilLoaded(held);
    // Extra steps give the manager the chance to finish the second operation out of turn; both
    // must still be merely loaded afterwards.
    for (int i = 0; i < 3; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(held->GetStatus(), kPreloadOperationLoaded);
    EXPECT_EQ(next->GetStatus(), kPreloadOperationLoaded);

    bool heldFinishedFirst = false;
    // Sampled inside the first operation's finish, because after the loop both are done and their
    // order could no longer be told.
    held->onFinish = [&] { heldFinishedFirst = !next->IsDone(); };
    held->SetAllowSceneActivation(true);
    StepUntilDone(next);
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(heldFinishedFirst);
}

TEST_F(PreloadTest, SynchronousWaitFinishesUnactivatedOperations)
{
    FakeOperation* held = Queue("held");
    held->allowActivation = false;
    // A full synchronous wait overrides the activation hold, which would otherwise make it wait
    // forever.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held->IsDone());

    FakeOperation* urgent = Queue("urgent");
    urgent->mustComplete = true;
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(urgent->IsDone()) << "a must-complete operation is waited for in the same frame";
}

TEST_F(PreloadTest, BlockingOperationStopsLoadingUntilItsMainThreadFinish)
{
    FakeOperation* blocking = Queue("blocking");
    // While this operation is loaded but unfinished, the loading thread may not take the next one,
    // so the later operation must not have run when the finish hook looks.
    blocking->allowContinue = false;
    FakeOperation* later = Queue("later");
    bool laterRanBeforeFinish = true;
    blocking->onFinish = [&] { laterRanBeforeFinish = later->ran; };
    StepUntilDone(later);
    EXPECT_FALSE(laterRanBeforeFinish);
    EXPECT_TRUE(blocking->IsDone());
}

TEST_F(PreloadTest, StopFinishesLoadedAndReleasesQueuedOperations)
{
    // The callbacks are passed as lambdas without captures, which can still reach static locals.
    // Statics keep their values when the test is repeated in one process, hence the explicit
    // reset.
    static int resumed = 0;
    static int cleaned = 0;
    resumed = cleaned = 0;
    Object* target = Make<TestGameObject>();
    FakeOperation* loaded = Queue("loaded");
    // Both switches are needed to hold the two states apart: without the first the loading thread
    // could go on to the queued operation, and without the second the stepping could finish the
    // loaded one before the stop.
    loaded->allowContinue = false;
    loaded->allowActivation = false;
    FakeOperation* queued = Queue("queued");
    const auto resume = [](Object*, void*) { ++resumed; };
    const auto cleanup = [](void*) { ++cleaned; };
    loaded->SetCoroutineCallback(resume, target, nullptr, cleanup);
    queued->SetCoroutineCallback(resume, target, nullptr, cleanup);
    StepUntilLoaded(loaded);

    // The stop meets one loaded and one queued operation. The first is finished in spite of its
    // activation hold, the second is released without having run.
    GetPreloadManager().Stop();
    EXPECT_TRUE(loaded->IsDone());
    EXPECT_FALSE(queued->IsDone());
    EXPECT_FALSE(queued->ran);
    EXPECT_EQ(resumed, 1) << "only the finished operation resumes its coroutine";
    // Both cleanups run although only one coroutine resumes, so the callback data of an abandoned
    // operation is released too.
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(queued->GetRefCount(), 1);
    EXPECT_FALSE(GetPreloadManager().GetThread().IsRunning());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    DestroySingleObject(target);
}

TEST_F(PreloadTest, StopWaitsForTheOperationBeingLoaded)
{
    FakeOperation* loading = Queue("loading");
    // Set before the first step starts the loading thread, so the loading step cannot slip past
    // the hold.
    loading->hold = true;
    FakeOperation* queued = Queue("queued");
    // Waits for the start flag and not for the loaded status, which the held operation cannot
    // reach.
    while (!loading->started)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // Let the loading step end while Stop is already waiting for it.
    std::thread release([loading] {
        Thread::Sleep(0.02);
        loading->hold = false;
    });
    GetPreloadManager().Stop();
    // Joined before the checks, since a thread object destroyed while still joinable terminates
    // the program.
    release.join();
    EXPECT_TRUE(loading->IsDone());
    EXPECT_FALSE(queued->ran);
    EXPECT_FALSE(queued->IsDone());
}

TEST_F(PreloadTest, ScriptPriorityCannotBeNegative)
{
    // Lives on the stack and is never queued, so its lifetime is that of the test and not a matter
    // of references.
    FakeOperation op("op");
    SetAsyncOperationPriorityFromScript(op, 7);
    EXPECT_EQ(op.GetPriority(), 7);
    // A negative value is clamped to 0 with a logged message; the earlier 7 does not stay.
    SetAsyncOperationPriorityFromScript(op, -3);
    EXPECT_EQ(op.GetPriority(), 0);
    EXPECT_TRUE(m_Log.Contains("Priority can't be set to negative value"));
}
} // namespace
