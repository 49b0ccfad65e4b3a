#pragma once

// What the physics kit asks of its host: memory, an error stream, threads for
// its tasks, a task that tells the main thread a step is complete, and the
// connection to its visual debugger.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <atomic>

// The kit's memory comes from the Physics label, 16-byte aligned.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Debug and performance warnings are dropped, debug info is a plain log,
// everything else an error at the kit's source position.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Each kit task becomes one engine job that runs it and then releases it.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// The job body of a submitted kit task (user data: the task).
void RunKitTaskJob(void* task);

// The continuation of a scene's step. Its done flag is set as the very last
// thing the task does (at the end of release), so a waiter that sees it may
// prepare the task again at once.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override {}
    const char* getName() const override { return "Completion Task"; }
    void release() override;

    // Before a simulate call: the scene's task manager, no continuation, one
    // reference (the caller's), done false.
    void Prepare(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    physx::PxScene* m_Scene = nullptr;
    std::atomic<bool> m_Done{false};
};

// Simulates one step of the scene with the task as completion task, running
// queued engine jobs on this thread until the task is done, then fetches the
// results (the kit's event callbacks run inside, on this thread). A step
// that is not positive is not simulated.
void SimulateAndFetch(physx::PxScene& scene, CompletionTask& task, float timeStep);

// The services handed to the kit at start-up; one of each per process.
NovodexAllocator& GetNovodexAllocator();
ErrorStream& GetErrorStream();
PhysxJobDispatcher& GetPhysxJobDispatcher();
// The main scene's and the cloth scene's completion tasks.
CompletionTask& GetSceneCompletionTask();
CompletionTask& GetClothCompletionTask();

// The debugger endpoint: the local machine.
constexpr const char* kVisualDebuggerHost = "127.0.0.1";
constexpr int kVisualDebuggerPort = 5425;
constexpr physx::PxU32 kVisualDebuggerTimeout = 10;

// Connects the kit's visual debugger when no connection exists yet, the kit
// offers a connection manager and the session is interactive; then switches
// on the transmission of contacts, scene queries and constraints.
void ConnectVisualDebugger(physx::PxPhysics& physics);
void ReleaseVisualDebuggerConnection();
// Null when not connected.
physx::PxVisualDebuggerConnection* GetVisualDebuggerConnection();
