#pragma once

// The lighting kit's update manager and thread group on the engine's side:
// every system the kit allocates is an AtlasedSystem, and the kit's batches
// run on the engine's "EnlightenWorker" threads.

#include "Platform/LightingKit/LightingKit.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstdint>
#include <vector>

class Semaphore;
class Thread;

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties, nullptr)
    {
    }
    void Release() override;
    ~HLRTManager() override = default;
    void Update() override;
    Enlighten::CpuSystem* CreateCpuSystem() override;
};

// From the kit's allocator; the manager owns properties.m_ThreadGroup from
// here on.
HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties);

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    struct ThreadRecord
    {
        Thread* thread = nullptr;
        bool (*routine)(Enlighten::WorkerContext*, Enlighten::s32) = nullptr;
        Enlighten::ThreadGroupTaskEntry* task = nullptr;
        Semaphore* start = nullptr;
        Semaphore* done = nullptr;
    };

    // The kit's execute-next-task routine; tests and benchmarks hand in
    // their own to see where each entry runs.
    using TaskRoutine = bool (*)(Enlighten::WorkerContext* context, Enlighten::s32 threadIndex);

    explicit HLRTThreadGroup(int32_t threadCount, TaskRoutine routine = &Enlighten::ExecuteNextTask)
        : m_ThreadCount(threadCount), m_TaskRoutine(routine)
    {
    }
    void Release() override;
    ~HLRTThreadGroup() override;

    // Replaces any threads of an earlier launch.
    void Launch() override;
    void Shutdown() override;
    Enlighten::s32 GetNumThreads() const override { return m_ThreadCount; }
    // Entry i runs on worker i; returns when every worker has signalled done.
    void Execute(Enlighten::ThreadGroupTaskEntry* entries, const char* batchName) override;

    // Threads alive (not null) in the array.
    size_t GetLiveThreadCount() const;
    const Thread* GetThread(size_t index) const { return index < m_Threads.size() ? m_Threads[index] : nullptr; }

private:
    int32_t m_ThreadCount;
    TaskRoutine m_TaskRoutine;
    std::vector<Thread*, LabeledAllocator<Thread*>> m_Threads{LabeledAllocator<Thread*>(kMemDynamicArray)};
    std::vector<ThreadRecord*, LabeledAllocator<ThreadRecord*>> m_Records{
        LabeledAllocator<ThreadRecord*>(kMemDynamicArray)};
};

// No thread starts before the kit launches the group.
HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount,
                                       HLRTThreadGroup::TaskRoutine routine = &Enlighten::ExecuteNextTask);
