/*
 * Drives a MultithreadCpuUpdateManager through queued commands, solves, additions, removals and
 * shutdown, and checks what is left behind. The tests queue work on the manager's worker, call
 * Flush to wait for it, and then read the results on the test thread. Small helper commands log
 * their order and thread, or park the worker inside a gate so that the timing of queued solves can
 * be repeated. Logs and gates are reached by raw pointer, so queued commands have to finish before
 * such a local goes out of scope. Removed objects are destroyed by Update on the calling thread,
 * not by the worker.
 */
#include "Platform/LightingKit/LightingKit.h"
#include "Platform/LightingKit/Tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

using namespace Enlighten;
using namespace kittest;

namespace
{
// Records the order and the thread of the commands it runs.
struct KitOrderLog
{
    // Guards both vectors, since RecordCommand appends on the worker while a test may want to read
    // them.
    std::mutex lock;
    // Order and threads are appended together under one lock, so the same index in both describes
    // one command.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

// Keeps a bare pointer to its log. A log declared after the manager is destroyed first, so the
// queue has to be flushed before the test ends.
class RecordCommand : public BaseCommand
{
public:
    RecordCommand(KitOrderLog* log, int n, int sleepMs = 0) : m_Log(log), m_N(n), m_SleepMs(sleepMs) {}
    void Execute(MultithreadCpuWorker&) const override
    {
        // The sleep comes before the lock, so a slow command delays the queue without keeping the
        // log locked.
        if (m_SleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_SleepMs));
        std::lock_guard<std::mutex> lock(m_Log->lock);
        m_Log->order.push_back(m_N);
        m_Log->threads.push_back(std::this_thread::get_id());
    }

private:
    KitOrderLog* m_Log;
    int m_N;
    int m_SleepMs;
};

// Holds the worker inside a command until opened.
struct KitGate
{
    std::mutex lock;
    std::condition_variable cv;
    // Nothing sets this back to false: an opened gate lets later commands straight through.
    bool open = false;
    bool entered = false;
    void Open()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        cv.notify_all();
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> l(lock);
        // The predicate also covers a worker that entered before this call: the flag is already
        // true and the wait returns at once.
        cv.wait(l, [this] { return entered; });
    }
};

// Blocks whichever thread runs it until Open is called. Queue it only while the worker has its own
// thread: run on the caller, it would wait for an Open the caller can no longer reach.
class GateCommand : public BaseCommand
{
public:
    explicit GateCommand(KitGate* gate) : m_Gate(gate) {}
    void Execute(MultithreadCpuWorker&) const override
    {
        std::unique_lock<std::mutex> l(m_Gate->lock);
        m_Gate->entered = true;
        // One condition variable serves both directions: this call wakes WaitEntered, and the one
        // in Open wakes the wait below.
        m_Gate->cv.notify_all();
        // Waiting gives up the mutex, without which Open could not set the flag.
        m_Gate->cv.wait(l, [this] { return m_Gate->open; });
    }

private:
    KitGate* m_Gate;
};

// A system that tells where it was destroyed.
struct KitDestroyLog
{
    std::atomic<int> destroyed{0};
    std::thread::id thread;
};

class LoggedSystem : public CpuSystem
{
public:
    explicit LoggedSystem(KitDestroyLog* log) : m_Log(log) {}
    ~LoggedSystem() override
    {
        // The thread is stored before the counter goes up, so a reader that sees the new count
        // also sees the thread that belongs to it.
        m_Log->thread = std::this_thread::get_id();
        ++m_Log->destroyed;
    }

private:
    KitDestroyLog* m_Log;
};

// Overrides the factory so that systems made by the manager report their destruction. The log must
// outlive the manager, so the tests declare it first.
class LoggingManager : public MultithreadCpuUpdateManager
{
public:
    LoggingManager(const UpdateManagerProperties& p, KitDestroyLog* log) : MultithreadCpuUpdateManager(p), m_Log(log) {}
    CpuSystem* CreateCpuSystem() override { return Geo::GeoNew<LoggedSystem>(m_Log); }

private:
    KitDestroyLog* m_Log;
};

// A null group still gives a worker with a thread of its own, as the first test asserts. The tests
// do not delete a group passed here: the manager releases it, once, which the shutdown test
// counts.
UpdateManagerProperties KitProperties(IThreadGroup* group)
{
    UpdateManagerProperties p;
    p.m_ThreadGroup = group;
    return p;
}
} // namespace

TEST(LightingKitUpdate, CommandsRunOnTheWorkerInQueueOrderAndFlushWaits)
{
    MultithreadCpuUpdateManager manager(KitProperties(nullptr));
    MultithreadCpuWorker* worker = manager.GetWorker();
    ASSERT_TRUE(worker->HasOwnThread());
    KitOrderLog log;
    // Command 0 sleeps for 30 ms while the other 19 queue up behind it. If they could overtake it,
    // 0 would not be first in the log.
    for (int i = 0; i < 20; ++i)
        worker->EnqueueCommand(RecordCommand(&log, i, i == 0 ? 30 : 0));
    manager.Flush();
    {
        // This scope must close before command 99 is queued. That command runs on this thread and
        // locks the same mutex, which is not recursive, so still holding it would deadlock.
        std::lock_guard<std::mutex> lock(log.lock);
        ASSERT_EQ(log.order.size(), 20u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(log.order[size_t(i)], i);
        for (std::thread::id t : log.threads)
            EXPECT_NE(t, std::this_thread::get_id());
    }
    // Without the thread, commands run at once on the caller.
    manager.ShutdownWorkerThread();
    EXPECT_FALSE(worker->HasOwnThread());
    // No Flush is needed here: the command has finished when EnqueueCommand returns.
    worker->EnqueueCommand(RecordCommand(&log, 99));
    std::lock_guard<std::mutex> lock(log.lock);
    EXPECT_EQ(log.order.back(), 99);
    EXPECT_EQ(log.threads.back(), std::this_thread::get_id());
}

// The commands name their target by GUID and carry a pointer to the setter to call. Of the three,
// only the first names an object that was added.
TEST(LightingKitUpdate, ParameterCommandsFindTheirTargetByGuid)
{
    MultithreadCpuUpdateManager manager(KitProperties(nullptr));
    TestSystemData data(1, 2, 2);
    AddedTestSystem added(manager, data);
    ASSERT_NE(added.system, nullptr);
    Geo::GeoGuid env = Geo::GeoGuid::FromWords(0, 8);
    MultithreadCpuWorker* worker = manager.GetWorker();
    worker->EnqueueCommand(SetParameterCommand<BaseSystem, Geo::GeoGuid>(added.system->GetId(), &BaseSystem::SetEnvironmentGuid, env));
    // An unknown GUID is ignored.
    worker->EnqueueCommand(
        SetParameterCommand<BaseSystem, Geo::GeoGuid>(Geo::GeoGuid::FromWords(5, 5), &BaseSystem::SetEnvironmentGuid, env));
    worker->EnqueueCommand(SetParameterCommand<BaseProbeSet, Geo::GeoGuid>(Geo::GeoGuid::FromWords(5, 5),
                                                                            &BaseProbeSet::SetEnvironmentGuid, env));
    // The setter runs on the worker, so the value may be read only after this.
    manager.Flush();
    EXPECT_EQ(added.system->GetEnvironmentGuid(), env);
}

TEST(LightingKitUpdate, AddSystemRefusesASecondSystemWithTheSameGuid)
{
    MultithreadCpuUpdateManager manager(KitProperties(nullptr));
    TestSystemData data(4, 2, 2);
    CpuSystem* first = manager.AllocateSystem(data.input, data.visibility, 1);
    // Both systems are built from the same input and so share one GUID, though they are separate
    // objects.
    CpuSystem* second = manager.AllocateSystem(data.input, data.visibility, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(manager.AddSystem(first));
    EXPECT_FALSE(manager.AddSystem(second));
    EXPECT_FALSE(manager.AddSystem(first));
    // Removing by the GUID gives back the refused one; the first stays.
    manager.RemoveSystem(second->GetId(), false);
    manager.Flush();
    // The lookup has to give the first object itself, not merely some system with that GUID.
    EXPECT_EQ(manager.GetWorker()->FindSystem(first->GetId()), first);
    // Visibility that does not match the points is refused.
    std::vector<uint8_t> vis = WriteVisibilityData({1, 2, 3});
    Geo::GeoMemoryStream s(vis.data(), vis.size());
    VisibilityData* wrong = ReadVisibilityData(s);
    EXPECT_EQ(manager.AllocateSystem(data.input, wrong, 1), nullptr);
    // A refused allocation leaves the visibility data with the caller, so the test deletes it.
    DeleteVisibilityData(wrong);
}

// With the worker parked, solves pile up in a fixed way: one Update leaves the queue short of
// full, the second fills it and the third changes nothing.
TEST(LightingKitUpdate, TheQueueReportsFullAtItsBoundAndASynchronousLoopDrainsIt)
{
    auto* group = new TestThreadGroup(2);
    MultithreadCpuUpdateManager manager(KitProperties(group));
    TestSystemData a(1, 4, 4), b(2, 4, 4);
    AddedTestSystem sa(manager, a), sb(manager, b);
    manager.Flush();
    KitGate gate;
    manager.GetWorker()->EnqueueCommand(GateCommand(&gate));
    // From here the worker is known to be inside the gate, so nothing is drained between the
    // checks.
    gate.WaitEntered();
    EXPECT_FALSE(manager.IsUpdateQueueFull());
    manager.Update();
    EXPECT_FALSE(manager.IsUpdateQueueFull());
    manager.Update();
    EXPECT_TRUE(manager.IsUpdateQueueFull());
    // Update must return even when the queue is full, because this same thread opens the gate
    // afterwards. A call that waited for room would hang the test.
    manager.Update();
    EXPECT_TRUE(manager.IsUpdateQueueFull());
    gate.Open();
    manager.Flush();
    EXPECT_FALSE(manager.IsUpdateQueueFull());

    // The engine's synchronous loop: every count to 1, update until all 0.
    sa.system->SetPendingUpdateCount(1);
    sb.system->SetPendingUpdateCount(1);
    int updates = 0;
    // The worker lowers the counts while this thread reads them, so the loop may call Update more
    // often than there are solves to do.
    while (sa.system->GetPendingUpdateCount() > 0 || sb.system->GetPendingUpdateCount() > 0)
    {
        manager.Update();
        ++updates;
        std::this_thread::yield();
    }
    EXPECT_GE(updates, 1);
    EXPECT_GT(sa.outputs[0]->writes.load(), 0);
    manager.Flush();
    EXPECT_EQ(sa.system->GetPendingUpdateCount(), 0);
}

// Removal has two steps. After Flush the worker no longer finds the system, yet the object still
// exists; the next Update destroys it.
TEST(LightingKitUpdate, RemovalsCompleteInTheNextUpdateOnTheCallingThread)
{
    KitDestroyLog log;
    LoggingManager manager(KitProperties(new TestThreadGroup(1)), &log);
    TestSystemData data(7, 2, 2);
    AddedTestSystem added(manager, data);
    ASSERT_NE(added.system, nullptr);
    // Copied by value, since the system it comes from is destroyed before the test is over.
    const Geo::GeoGuid id = added.system->GetId();
    manager.ReleaseSystemSolutionSpaces(&added.space, 1);
    manager.RemoveSystem(id, false);
    manager.Flush();
    EXPECT_EQ(log.destroyed.load(), 0);
    EXPECT_EQ(manager.GetWorker()->FindSystem(id), nullptr);
    manager.Update();
    EXPECT_EQ(log.destroyed.load(), 1);
    EXPECT_EQ(log.thread, std::this_thread::get_id());
    // The GUID may be added again.
    AddedTestSystem again(manager, data);
    EXPECT_NE(again.system, nullptr);
    EXPECT_NE(again.space, nullptr);
    // The data outlives nothing the worker still solves.
    manager.Flush();
}

TEST(LightingKitUpdate, WorkerPropertiesWithoutAPositiveValueAtBytes20To23AreRefused)
{
    MultithreadCpuUpdateManager manager(KitProperties(nullptr));
    // 0 and -1 have to be refused, 1 and 0.5 accepted.
    for (float value : {0.0f, -1.0f, 1.0f, 0.5f})
    {
        SCOPED_TRACE(value);
        UpdateManagerWorkerProperties p;
        uint8_t bytes[36];
        // Replaces four bytes at offset 20 of the default properties; the round trip leaves the
        // other 32 bytes as they were.
        std::memcpy(bytes, &p, 36);
        std::memcpy(bytes + 20, &value, 4);
        std::memcpy(&p, bytes, 36);
        EXPECT_EQ(manager.SetWorkerProperties(p), value > 0.0f);
    }
}

// The inner scope ends before the count is read, so its locals are gone by then. A kit allocation
// that was not freed would leave the count above zero.
TEST(LightingKitUpdate, EveryKitAllocationGoesThroughTheInstalledAllocator)
{
    CountingAllocator allocator;
    ScopedKitAllocator scoped(&allocator);
    {
        std::atomic<int> groupReleased{0};
        auto* manager = Geo::GeoNew<MultithreadCpuUpdateManager>(KitProperties(new TestThreadGroup(2, &groupReleased)));
        TestSystemData data(1, 4, 4);
        AddedTestSystem added(manager[0], data);
        const float c[3] = {0.5f, 0.5f, 0.5f};
        std::vector<float> faces = UniformFaces(4, c);
        manager->UpdateEnvironment(Geo::GeoGuid::FromWords(0, 8), 4, faces.data());
        std::vector<uint8_t> rpc = WriteRadProbeSetCoreBlob(TestGuid(50), 2);
        Geo::GeoMemoryStream s(rpc.data(), rpc.size());
        RadProbeSetCore* core = ReadRadProbeSetCore(s, ~0u);
        float positions[8] = {};
        std::vector<float> out(54);
        // There are two probes: 8 position floats are four for each, and 54 outputs are 27 for
        // each.
        BaseProbeSet* probes = manager->AllocateProbeSet(core, 0, positions, 9, out.data());
        ASSERT_TRUE(manager->AddProbeSet(probes));
        LightRecord light;
        light.m_Id = Geo::GeoGuid::FromWords(1, 1);
        light.m_Colour[0] = 1;
        manager->GetWorker()->EnqueueCommand(UpdateLightCommandGeneric<DirectionalLight>(light));
        SolveOnce(*manager, {added.system});
        void* copied = nullptr;
        // The worker writes through the address of a local, so Flush has to come before copied is
        // read. The block belongs to the caller, who gives it back with GeoFree.
        manager->GetWorker()->EnqueueCommand(
            WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>({added.system->GetId(), &copied}));
        manager->Flush();
        ASSERT_NE(copied, nullptr);
        Geo::GeoFree(copied);
        manager->RemoveProbeSet(probes->GetId(), false);
        manager->Update();
        manager->Release();
        // The core stays the caller's: it is deleted after the probe set was removed and the
        // manager released.
        DeleteRadProbeSetCore(core);
        EXPECT_EQ(groupReleased.load(), 1);
    }
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

// Five systems on three threads still make one batch: Execute runs once with entries for threads
// 0, 1 and 2, and each system's output is written exactly once.
TEST(LightingKitUpdate, ExecuteRunsOncePerBatchWithOneEntryPerThread)
{
    auto* group = new TestThreadGroup(3);
    MultithreadCpuUpdateManager manager(KitProperties(group));
    TestSystemData a(1, 2, 2), b(2, 2, 2), c(3, 2, 2), d(4, 2, 2), e(5, 2, 2);
    AddedTestSystem sa(manager, a), sb(manager, b), sc(manager, c), sd(manager, d), se(manager, e);
    manager.Flush();
    EXPECT_EQ(group->launches.load(), 1);
    SolveOnce(manager, {sa.system, sb.system, sc.system, sd.system, se.system});
    EXPECT_EQ(group->executes.load(), 1);
    EXPECT_EQ(group->lastBatch, "Enlighten Solvers");
    EXPECT_EQ(group->lastEntryThreads, (std::vector<int>{0, 1, 2}));
    for (AddedTestSystem* s : {&sa, &sb, &sc, &sd, &se})
        EXPECT_EQ(s->outputs[0]->writes.load(), 1);
    // Nothing pending: no batch.
    manager.Update();
    manager.Flush();
    EXPECT_EQ(group->executes.load(), 1);
}

// Three systems are due, but the query asks to stop each time, so the single entry of the
// one-thread group solves one system. The writes are summed because it does not matter which one.
TEST(LightingKitUpdate, AStopQueryEndsAnEntryAfterOneTask)
{
    struct AlwaysStop : ITaskStopQuery
    {
        bool ShouldStop() override { return true; }
    } stop;
    auto* group = new TestThreadGroup(1);
    group->stopQuery = &stop;
    MultithreadCpuUpdateManager manager(KitProperties(group));
    TestSystemData a(1, 2, 2), b(2, 2, 2), c(3, 2, 2);
    AddedTestSystem sa(manager, a), sb(manager, b), sc(manager, c);
    // No pending count is set first: a system that was just added is already due for a solve.
    manager.Update();
    manager.Flush();
    EXPECT_EQ(sa.outputs[0]->writes.load() + sb.outputs[0]->writes.load() + sc.outputs[0]->writes.load(), 1);
    EXPECT_FALSE(ExecuteNextTask(nullptr, 0));
}

// ---- Thread stress (TSan) --------------------------------------------------

TEST(LightingKitUpdate, CommandsQueuedWhileSolvesRun)
{
    auto* group = new TestThreadGroup(3);
    MultithreadCpuUpdateManager manager(KitProperties(group));
    TestSystemData a(1, 16, 16), b(2, 16, 16);
    AddedTestSystem sa(manager, a), sb(manager, b);
    manager.SetUpdateCountForAll(-1);
    MultithreadCpuWorker* worker = manager.GetWorker();
    KitOrderLog log;
    for (int frame = 0; frame < 200; ++frame)
    {
        LightRecord light;
        // Three light GUIDs take turns, so lights are changed as well as added. GUID (1, 1) is
        // also removed every fifth frame: it is sent in frame 4, removed in frame 5 and sent again
        // in frame 7.
        light.m_Id = Geo::GeoGuid::FromWords(uint64_t(frame % 3), 1);
        light.m_Colour[1] = 0.1f * float(frame % 7);
        light.m_Direction[1] = -1;
        worker->EnqueueCommand(UpdateLightCommandGeneric<DirectionalLight>(light));
        if (frame % 5 == 0)
            manager.RemoveLight(Geo::GeoGuid::FromWords(1, 1));
        worker->EnqueueCommand(SetParameterCommand<BaseSystem, Geo::GeoGuid>(sa.system->GetId(), &BaseSystem::SetEnvironmentGuid,
                                                                              Geo::GeoGuid::FromWords(uint64_t(frame % 2), 8)));
        worker->EnqueueCommand(RecordCommand(&log, frame));
        // The first value runs from 1.0 in frame 0 to 2.99 in frame 199, so the properties differ
        // from frame to frame.
        manager.SetWorkerProperties(TestWorkerProperties(1.0f + 0.01f * float(frame), 0.5f));
        // The loop has no Flush, so commands and removals arrive while earlier solves may still be
        // running.
        manager.Update();
        (void)sa.system->GetPendingUpdateCount();
    }
    manager.Flush();
    std::lock_guard<std::mutex> lock(log.lock);
    // However full the solve queue gets, commands may not be dropped or reordered: all 200 must be
    // there, in frame order.
    ASSERT_EQ(log.order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(log.order[size_t(i)], i);
}

TEST(LightingKitUpdate, AddRemoveFlushCycles)
{
    KitDestroyLog log;
    LoggingManager manager(KitProperties(new TestThreadGroup(2)), &log);
    TestSystemData data(1, 8, 8), other(2, 8, 8);
    // Comes from the same logging manager but stays until the end, so it is not among the 50
    // destructions checked below.
    AddedTestSystem stays(manager, other);
    std::vector<uint8_t> rpc = WriteRadProbeSetCoreBlob(TestGuid(60), 4);
    Geo::GeoMemoryStream s(rpc.data(), rpc.size());
    RadProbeSetCore* core = ReadRadProbeSetCore(s, ~0u);
    float positions[16] = {};
    std::vector<float> out(4 * 27);
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        // The same GUID is added in each cycle, which works only once the removal of the cycle
        // before has taken effect.
        AddedTestSystem added(manager, data);
        ASSERT_NE(added.system, nullptr);
        BaseProbeSet* probes = manager.AllocateProbeSet(core, 0, positions, 9, out.data());
        ASSERT_TRUE(manager.AddProbeSet(probes));
        manager.Update();
        // Odd cycles remove the objects after the queued work has finished; even cycles may remove
        // them while a solve is still queued or running.
        if (cycle % 2)
            manager.Flush();
        manager.ReleaseSystemSolutionSpaces(&added.space, 1);
        manager.RemoveSystem(added.system->GetId(), false);
        // The flag is true in cycles 0, 3, 6 and so on, so both of its values are tried.
        manager.RemoveProbeSet(probes->GetId(), cycle % 3 == 0);
        manager.Update();
    }
    manager.Flush();
    EXPECT_EQ(log.destroyed.load(), 50);
    DeleteRadProbeSetCore(core);
    manager.ReleaseSystemSolutionSpaces(&stays.space, 1);
    manager.RemoveSystem(stays.system->GetId(), false);
    manager.Update();
    manager.Flush();
}

TEST(LightingKitUpdate, ShutdownWhileIdleAndWhileASolveIsQueued)
{
    {
        std::atomic<int> released{0};
        auto* group = new TestThreadGroup(2, &released);
        {
            MultithreadCpuUpdateManager manager(KitProperties(group));
            manager.ShutdownWorkerThread();
            // The second call finds no thread left and has to return without effect.
            manager.ShutdownWorkerThread();
            // Checked inside the scope, because the group goes away with the manager.
            EXPECT_EQ(group->launches.load(), 1);
        }
        EXPECT_EQ(released.load(), 1);
    }
    {
        MultithreadCpuUpdateManager manager(KitProperties(new TestThreadGroup(2)));
        TestSystemData data(1, 32, 32);
        AddedTestSystem added(manager, data);
        KitGate gate;
        manager.GetWorker()->EnqueueCommand(GateCommand(&gate));
        gate.WaitEntered();
        manager.Update();
        manager.Update();
        // ShutdownWorkerThread waits for the parked worker, so another thread has to open the
        // gate. The 5 ms make it likely that the wait has begun by then.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gate.Open();
        });
        manager.ShutdownWorkerThread();
        // Joined before the gate, which the thread uses by reference, leaves scope.
        opener.join();
        EXPECT_FALSE(manager.IsUpdateQueueFull());
        // Without the thread, Update solves on the caller.
        added.system->SetPendingUpdateCount(1);
        // The solve is done when Update returns, so the count can be checked without a Flush.
        manager.Update();
        EXPECT_EQ(added.system->GetPendingUpdateCount(), 0);
    }
}

TEST(LightingKitUpdate, SolutionSpacesOwnTheirTexturesWhateverTheOutcome)
{
    MultithreadCpuUpdateManager manager(KitProperties(nullptr));
    TestSystemData data(1, 2, 2);
    std::atomic<int> released{0};
    // Makes a fresh set for each call: textures in the first two slots, null in the other two.
    // Each texture holds the address of the shared release counter.
    auto textures = [&released]
    {
        std::array<IGpuTexture*, 4> t = {};
        for (int i = 0; i < 2; ++i)
            t[size_t(i)] = Geo::GeoNew<TestTexture>(Geo::GeoNew<TestUpdater>(2, 2, 8, 1), &released);
        return t;
    };
    // Refused (another format, no core): released at once.
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(data.core, textures().data(), 5), nullptr);
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(nullptr, textures().data(), kIrradianceFormatRGBM8), nullptr);
    // Two refused calls with two textures each make 4.
    EXPECT_EQ(released.load(), 4);
    // Accepted: released with the space, by the Update after its release.
    SolutionSpace* space = manager.AllocateSystemSolutionSpace(data.core, textures().data(), kIrradianceFormatRGBM8);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetCore(), data.core);
    manager.ReleaseSystemSolutionSpaces(&space, 1);
    manager.Flush();
    // The worker is finished with the space, but its textures wait for Update: the count stays at
    // 4 here and reaches 6 below.
    EXPECT_EQ(released.load(), 4);
    manager.Update();
    EXPECT_EQ(released.load(), 6);
}
