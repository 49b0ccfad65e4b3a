// The kit's tasks on the engine's job workers, and messages queued from
// other threads while the scene steps.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <atomic>
#include <sched.h>
#include <thread>

using namespace physx;
using namespace physics_test;

namespace
{
// The engine job system with (at most) four workers: it makes one worker per
// usable processor but one, so it is created while this thread may use five.
struct FourWorkerJobSystem
{
    // Affinity calls with pid 0 act on the calling thread alone. The mask is narrowed just around
    // CreateJobSystem and then put back, so the test thread and threads it starts later are not
    // confined to the five processors.
    FourWorkerJobSystem()
    {
        cpu_set_t all;
        CPU_ZERO(&all);
        sched_getaffinity(0, sizeof(all), &all);
        cpu_set_t five;
        CPU_ZERO(&five);
        // Takes the lowest-numbered usable processors. With 2 to 9 usable it picks 2 to 6 and so
        // gets four workers; with three usable it takes all three and gets two.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 5; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &five);
                ++taken;
            }
        sched_setaffinity(0, sizeof(five), &five);
        CreateJobSystem();
        sched_setaffinity(0, sizeof(all), &all);
    }
    ~FourWorkerJobSystem() { DestroyJobSystem(); }
};

// The flags are atomic because a worker sets them while the test thread polls. The plain members
// are written before a release store, so a thread that has seen the flag set by an acquire load
// also sees them.
struct WorkerRecordedTask : PxLightCpuTask
{
    void run() override
    {
        ranOn = std::this_thread::get_id();
        ran.store(true, std::memory_order_release);
    }
    void release() override
    {
        // Has to be written before released is set: the test reads it, and may destroy the task,
        // as soon as it sees that flag.
        releasedAfterRun = ran.load(std::memory_order_acquire);
        released.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "Recording"; }
    std::thread::id ranOn;
    std::atomic<bool> ran{false}, released{false};
    bool releasedAfterRun = false;
};

class PhysicsThreadedTest : public PhysicsTest
{
protected:
    // The job system is up before the base fixture's SetUp and goes down after its TearDown, so
    // the workers outlast whatever the fixture starts and stops.
    void SetUp() override
    {
        m_Jobs = std::make_unique<FourWorkerJobSystem>();
        PhysicsTest::SetUp();
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        m_Jobs.reset();
    }
    std::unique_ptr<FourWorkerJobSystem> m_Jobs;
};
} // namespace

TEST_F(PhysicsThreadedTest, ASubmittedTaskIsOneEngineJobThatRunsThenReleases)
{
    // The rest relies on a worker picking the task up, so without one the test ends before the
    // wait.
    ASSERT_GT(GetJobWorkerCount(), 0);
    EXPECT_LE(GetJobWorkerCount(), 4);
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), static_cast<PxU32>(GetJobWorkerCount()));
    WorkerRecordedTask task;
    GetPhysxJobDispatcher().submitTask(task); // returns without waiting for the job
    // Waits for released, not ran: the task is on this stack frame and release is still to be
    // called on it after run.
    while (!task.released.load(std::memory_order_acquire))
        std::this_thread::yield();
    EXPECT_TRUE(task.releasedAfterRun);
}

TEST_F(PhysicsThreadedTest, StepsOnWorkersWhileOtherThreadsQueueMessages)
{
    GameObject* ground = MakeGameObject("Ground", {MessageRecorder::kClassID});
    PxRigidStatic* groundActor = Physics().createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    AddCollider(ground, *groundActor, PxBoxGeometry(PxVec3(20, 0.5f, 20)), false);
    Scene().addActor(*groundActor);
    std::vector<GameObject*> boxes;
    // The boxes stand at x = -8 to 6, two apart and one wide, so they fall without touching each
    // other. The ground's top is at y = -0.5 + 0.5 = 0, which puts a resting box's centre at 0.5.
    for (int i = 0; i < 8; ++i)
    {
        GameObject* box = MakeGameObject("Box", {MessageRecorder::kClassID});
        PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform(PxVec3(float(i * 2 - 8), 1.0f + i, 0)));
        AddCollider(box, *actor, PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), false, 0, kReportTouches);
        Scene().addActor(*actor);
        LinkBody(*actor, box, i % 2 == 0 ? kPhysicsInterpolate : kPhysicsInterpolationNone);
        boxes.push_back(box);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> queued{0};
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 2000 && !stop.load(std::memory_order_acquire); ++i)
            {
                // The four texts repeat, and i % 4 has the same parity as i, so a given text comes
                // with the same flag each time. That leaves four distinct messages however many
                // are queued.
                Manager().QueueMessage(nullptr, "queued from a worker " + std::to_string(i % 4), i % 2 == 0);
                queued.fetch_add(1, std::memory_order_relaxed);
                std::this_thread::yield();
            }
        });
    int enters = 0;
    for (int step = 0; step < 500; ++step)
    {
        Manager().Simulate();
        for (const Received& r : Take())
            enters += r.message == "OnCollisionEnter" && r.receiver == "Box" ? 1 : 0;
    }
    stop.store(true, std::memory_order_release);
    producer.join();
    // With the producer joined nothing more can be queued, and this last step picks up what
    // arrived after the loop's final one.
    Manager().Simulate();

    EXPECT_GT(queued.load(), 0);
    // A repeated text is logged once, so the count stops at four; it is lower if the producer got
    // fewer than four messages in.
    EXPECT_EQ(m_Log.Count("queued from a worker"), std::min(queued.load(), 4));
    // One enter for each of the eight boxes at least; a box that bounces may add more.
    EXPECT_GE(enters, 8);
    for (GameObject* box : boxes)
        EXPECT_NEAR(box->QueryTransform()->GetPosition().y, 0.5f, 0.05f);
}

TEST_F(PhysicsThreadedTest, ACompletionTaskMayBeFreedAsSoonAsItIsDone)
{
    PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform(PxVec3(0, 5, 0)));
    actor->createShape(PxSphereGeometry(0.5f), KitMaterial());
    Scene().addActor(*actor);
    // The task's job may still be inside release when the flag is seen; the
    // flag is its last write, so freeing the task then is safe.
    for (int step = 0; step < 200; ++step)
    {
        auto task = std::make_unique<CompletionTask>();
        SimulateAndFetch(Scene(), *task, 0.02f);
        ASSERT_TRUE(task->IsDone());
    }
    // Shows that the steps moved the scene, so the tasks completed real work.
    EXPECT_LT(actor->getGlobalPose().p.y, 5.0f);
}
