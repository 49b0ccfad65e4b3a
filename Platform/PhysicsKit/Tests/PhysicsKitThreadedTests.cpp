/*
 * Runs physics scenes on a dispatcher backed by real threads and checks which thread does what.
 * Each scene hands its tasks to the dispatcher's queue, where waiting workers pick them up, while
 * the test thread steps the scene and afterwards inspects the event log and the task counter. The
 * second test stops stepping and lets eight more threads query the scene together, with atomic
 * counters gathering the hits.
 */
#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <condition_variable>
#include <deque>
#include <functional>

namespace
{
using namespace kittest;

// A host dispatcher with worker threads that run each task, then release it.
class WorkerDispatcher : public PxCpuDispatcher
{
public:
    explicit WorkerDispatcher(unsigned workers)
    {
        // Threads start in the body, once every member is built, because a worker reads mStop and
        // that is declared after mThreads.
        for (unsigned i = 0; i < workers; ++i)
            mThreads.emplace_back([this] { work(); });
    }
    ~WorkerDispatcher() override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Set under the lock so a worker cannot test the wait condition, miss the change and
            // then sleep through the wake-up.
            mStop = true;
        }
        mWake.notify_all();
        for (auto& t : mThreads)
            t.join();
    }
    void submitTask(PxBaseTask& task) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(&task);
        }
        mWake.notify_one();
    }
    PxU32 getWorkerCount() const override { return PxU32(mThreads.size()); }
    std::atomic<int> ranOnWorker{0};

private:
    void work()
    {
        for (;;)
        {
            PxBaseTask* task;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [&] { return mStop || !mQueue.empty(); });
                // An empty queue here means mStop is set; tasks still queued at shutdown are run
                // before the worker leaves.
                if (mQueue.empty())
                    return;
                task = mQueue.front();
                mQueue.pop_front();
            }
            // The lock is already released, so a running task can submit another without deadlock
            // and other workers can proceed.
            ++ranOnWorker;
            task->run();
            task->release();
        }
    }
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<PxBaseTask*> mQueue;
    std::vector<std::thread> mThreads;
    bool mStop = false;
};

TEST(PhysicsKitThreads, StepsRunOnWorkersAndEventsOnTheFetchingThread)
{
    Kit kit;
    WorkerDispatcher workers(4);
    PxScene* s = kit.scene(ReportAllShader, &workers);
    EventLog log;
    s->setSimulationEventCallback(&log);
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(20, 0.5f, 20));
    PxRigidStatic* zone = kit.staticBox(*s, PxVec3(5, 1, 0), PxVec3(1, 1, 1));
    PxShape* zs;
    zone->getShapes(&zs, 1);
    zs->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    for (int i = 0; i < 10; ++i)
        kit.dynamicShape(*s, PxVec3(float(i), 2, 0), PxSphereGeometry(0.4f));
    for (int i = 0; i < 60; ++i)
        kit.step(*s);
    // 60 steps times two tasks; a task run inline by the stepping thread would leave the count
    // short.
    EXPECT_EQ(workers.ranOnWorker.load(), 120) << "each step: the simulation and the completion task";
    EXPECT_FALSE(log.contacts.empty());
    EXPECT_FALSE(log.triggers.empty());
    EXPECT_EQ(log.offThread.load(), 0);
}

TEST(PhysicsKitThreads, QueriesRunFromManyThreadsAtOnce)
{
    Kit kit;
    WorkerDispatcher workers(4);
    PxScene* s = kit.scene(ReportAllShader, &workers);
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(50, 0.5f, 50));
    std::vector<PxRigidActor*> boxes;
    for (int i = 0; i < 100; ++i)
        boxes.push_back(kit.staticBox(*s, PxVec3(float(i % 10) * 3, 1, float(i / 10) * 3), PxVec3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < 5; ++i)
        kit.step(*s);
    std::atomic<int> rayHits{0}, sweepHits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Thread t starts at box t * 37 % 100, so thread 3 starts at box 11, and 200
                // rounds visit each box twice.
                for (int i = 0; i < 200; ++i)
                {
                    const PxRigidActor* target = boxes[size_t((t * 37 + i) % 100)];
                    const PxVec3 at = target->getGlobalPose().p;
                    PxRaycastBuffer hit;
                    // The ray runs from 10 above the box centre to 10 below it, through the floor
                    // as well, so the actor check proves the box was hit first.
                    if (s->raycast(at + PxVec3(0, 10, 0), PxVec3(0, -1, 0), 20, hit) && hit.block.actor == target)
                        ++rayHits;
                    PxShape* shape;
                    target->getShapes(&shape, 1);
                    PxSweepHit sweep;
                    if (PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, PxSphereGeometry(0.25f),
                                               PxTransform(at - PxVec3(2, 0, 0)), shape->getGeometry().any(),
                                               target->getGlobalPose() * shape->getLocalPose(), sweep, PxHitFlags(519)))
                        ++sweepHits;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(rayHits.load(), 8 * 200);
    EXPECT_EQ(sweepHits.load(), 8 * 200);
}

} // namespace
