/*
 * Connects the physics kit to the engine's allocator, log and job system, and drives a scene's
 * step to its end. During a step the kit submits tasks to the dispatcher, which runs them as jobs
 * or inline, while the calling thread helps with queued jobs until the completion task reports
 * done. The services are function statics, each made on first request and shared afterwards. The
 * debugger connection is one global pointer that is null while not connected.
 */
#include "Runtime/Physics/PhysicsKitServices.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"

#include <thread>

using namespace physx;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // The kit's type name and source position are not kept.
    return MallocWithLabel(size, 16, kMemPhysics, 0, nullptr, 0);
}

void NovodexAllocator::deallocate(void* ptr)
{
    FreeWithLabel(ptr, kMemPhysics);
}

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == PxErrorCode::eDEBUG_WARNING || code == PxErrorCode::ePERF_WARNING)
        return;
    // A null message becomes an empty text, as does a null file name below, so the log gets a
    // valid string for both.
    if (message == nullptr)
        message = "";
    if (code == PxErrorCode::eDEBUG_INFO)
        LogMessage(message, 0, "", 0, kLogModeLog);
    else
        LogMessage(message, 0, file != nullptr ? file : "", line, kLogModeError);
}

void RunKitTaskJob(void* task)
{
    PxBaseTask& kitTask = *static_cast<PxBaseTask*>(task);
    kitTask.run();
    // The last touch: release may hand the task back to its owner.
    kitTask.release();
}

void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    // Without workers (or without a queue) the kit's tasks run inline, as the
    // kit expects of 0 workers: a queue without workers would run them only
    // when somebody waits on their fence, which is dropped.
    if (GetJobWorkerCount() == 0)
    {
        RunKitTaskJob(&task);
        return;
    }
    JobFence fence;
    ScheduleJob(fence, &RunKitTaskJob, &task, kJobKickImmediate);
    // Nobody waits here: the kit follows its tasks through their reference counts, which the
    // release at the end of the job brings down.
    fence.Clear();
}

PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return static_cast<PxU32>(GetJobWorkerCount());
}

void CompletionTask::release()
{
    PxLightCpuTask::release();
    // This store pairs with the acquire load in IsDone, so a thread that sees true also sees
    // everything written before it.
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::Prepare(PxScene& scene)
{
    mTm = scene.getTaskManager();
    mCont = nullptr;
    // Relaxed order is enough, as the task is not handed to the kit until the simulate call that
    // follows.
    mRefCount.store(1, std::memory_order_relaxed);
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_relaxed);
}

void SimulateAndFetch(PxScene& scene, CompletionTask& task, float timeStep)
{
    // The kit refuses such a step without running the task: nothing would
    // ever set the flag.
    if (!(timeStep > 0.0f))
        return;
    task.Prepare(scene);
    scene.simulate(timeStep, &task, nullptr, 0, true);
    // Gives up the reference set by Prepare. The kit adds its own in simulate, so the count goes
    // from 1 to 2 and reaches 0 only after both are dropped; without this line the task would
    // never run and the loop below would not end.
    task.removeReference();
    while (!task.IsDone())
    {
        JobQueue* queue = GetJobQueue();
        // Main-thread jobs come first, and another queued job is tried only if there was none. The
        // thread yields when neither ran, so it keeps helping instead of blocking on work that may
        // need it.
        if (queue == nullptr || !(queue->ExecuteMainThreadJob() || queue->ExecuteOneJob()))
            std::this_thread::yield();
    }
    scene.fetchResults(true);
}

NovodexAllocator& GetNovodexAllocator()
{
    static NovodexAllocator allocator;
    return allocator;
}

ErrorStream& GetErrorStream()
{
    static ErrorStream stream;
    return stream;
}

PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    static PhysxJobDispatcher dispatcher;
    return dispatcher;
}

CompletionTask& GetSceneCompletionTask()
{
    static CompletionTask task;
    return task;
}

CompletionTask& GetClothCompletionTask()
{
    static CompletionTask task;
    return task;
}

namespace
{
PxVisualDebuggerConnection* g_DebuggerConnection = nullptr;
} // namespace

void ConnectVisualDebugger(PxPhysics& physics)
{
    if (g_DebuggerConnection != nullptr)
        return;
    PxVisualDebuggerConnectionManager* manager = physics.getPvdConnectionManager();
    if (manager == nullptr || !IsInteractiveSession())
        return;
    const PxU32 flags =
        PxVisualDebuggerConnectionFlag::eDEBUG | PxVisualDebuggerConnectionFlag::ePROFILE | PxVisualDebuggerConnectionFlag::eMEMORY;
    g_DebuggerConnection = manager->connect(kVisualDebuggerHost, kVisualDebuggerPort, kVisualDebuggerTimeout, flags);
    // A failed attempt leaves the pointer null, so a later call tries again; after a success
    // further calls return at the top until the connection is released.
    if (g_DebuggerConnection == nullptr)
        return;
    if (PxVisualDebugger* debugger = physics.getVisualDebugger())
    {
        debugger->setVisualDebuggerFlag(PxVisualDebuggerFlag::eTRANSMIT_CONTACTS, true);
        debugger->setVisualDebuggerFlag(PxVisualDebuggerFlag::eTRANSMIT_SCENEQUERIES, true);
        debugger->setVisualDebuggerFlag(PxVisualDebuggerFlag::eTRANSMIT_CONSTRAINTS, true);
    }
}

void ReleaseVisualDebuggerConnection()
{
    if (g_DebuggerConnection != nullptr)
        g_DebuggerConnection->release();
    g_DebuggerConnection = nullptr;
}

PxVisualDebuggerConnection* GetVisualDebuggerConnection()
{
    return g_DebuggerConnection;
}
