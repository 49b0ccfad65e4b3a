/*
 * Runs the kit's task batches on worker threads and supplies the kit's manager and systems. Launch
 * creates one record with two semaphores per thread and starts the workers, which sleep on their
 * start semaphore. Execute puts one entry into each record, wakes the workers and waits on the
 * done semaphores. Shutdown lets the workers exit before the records go; Launch and the destructor
 * both go through it.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include <pthread.h>

// ---- Update manager ------------------------------------------------------

void HLRTManager::Release()
{
    Geo::GeoDelete(this);
}

void HLRTManager::Update()
{
    Enlighten::MultithreadCpuUpdateManager::Update();
}

Enlighten::CpuSystem* HLRTManager::CreateCpuSystem()
{
    return Geo::GeoNew<AtlasedSystem>();
}

HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties)
{
    return Geo::GeoNew<HLRTManager>(properties);
}

// ---- Thread group --------------------------------------------------------

namespace
{
void* HLRTWorkerLoop(void* userData)
{
    auto* record = static_cast<HLRTThreadGroup::ThreadRecord*>(userData);
    Thread* thread = record->thread;
    ConsolePrintf("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(pthread_self()),
                  static_cast<int>(thread->GetPriority()));
    while (!thread->IsQuitSignaled())
    {
        record->start->WaitForSignal();
        // A wake-up can mean quit instead of work, so the flag is checked again before the task is
        // looked at.
        if (thread->IsQuitSignaled())
            break;
        if (const Enlighten::ThreadGroupTaskEntry* entry = record->task)
        {
            // Runs tasks until the routine returns false. The stop query is asked only after a
            // call that returned true, so each entry gets at least one call.
            while (record->routine(entry->m_WorkerContext, entry->m_ThreadIndex))
                if (entry->m_StopQuery != nullptr && entry->m_StopQuery->ShouldStop())
                    break;
        }
        // Done comes last: once it is signalled, Execute can return and the next batch can fill
        // this record, and clearing the task or resetting start after that would lose the new
        // work.
        record->task = nullptr;
        record->start->Reset();
        record->done->Signal();
    }
    return nullptr;
}
} // namespace

HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount, HLRTThreadGroup::TaskRoutine routine)
{
    return KavelNew<HLRTThreadGroup>(kMemGI, threadCount, routine);
}

void HLRTThreadGroup::Release()
{
    KavelDelete(this, kMemGI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Shutdown();
}

void HLRTThreadGroup::Launch()
{
    Shutdown();
    const size_t count = m_ThreadCount > 0 ? size_t(m_ThreadCount) : 0;
    if (m_Threads.capacity() < count)
        m_Threads.reserve(count);
    if (m_Records.capacity() < count)
        m_Records.reserve(count);
    m_Threads.assign(count, nullptr);
    m_Records.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = KavelNew<Thread>(kMemGI);
        m_Records[i] = KavelNew<ThreadRecord>(kMemGI);
        m_Records[i]->start = KavelNew<Semaphore>(kMemGI);
        m_Records[i]->done = KavelNew<Semaphore>(kMemGI);
    }
    ConsolePrintf("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        ThreadRecord* record = m_Records[i];
        // The record is complete before Run, because the worker reads its thread from it at once.
        record->task = nullptr;
        record->thread = m_Threads[i];
        record->routine = m_TaskRoutine;
        record->start->Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        // Set before the start: the thread applies it as it starts, and a
        // change from the running thread itself would race with its creation.
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&HLRTWorkerLoop, record, 0, -1);
    }
}

void HLRTThreadGroup::Shutdown()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // The quit flag is set before the wake-up, so the woken worker sees it.
        m_Threads[i]->SignalQuit();
        m_Records[i]->start->Signal();
        m_Threads[i]->WaitForExit();
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        KavelDelete(m_Threads[i], kMemGI);
        m_Threads[i] = nullptr;
    }
    // Records go only after the first loop has waited for the threads, since a worker uses its
    // record and semaphores until it exits.
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (ThreadRecord* record = m_Records[i])
        {
            KavelDelete(record->start, kMemGI);
            KavelDelete(record->done, kMemGI);
            KavelDelete(record, kMemGI);
            m_Records[i] = nullptr;
        }
    }
}

void HLRTThreadGroup::Execute(Enlighten::ThreadGroupTaskEntry* entries, const char*)
{
    const size_t count = m_Records.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (m_Records[i] == nullptr)
            continue;
        // The array needs one entry per record, valid until this returns: 4 workers use entries[0]
        // to entries[3]. All are woken before the first wait, so they run side by side.
        m_Records[i]->task = &entries[i];
        m_Records[i]->done->Reset();
        m_Records[i]->start->Signal();
    }
    for (size_t i = 0; i < count; ++i)
        if (m_Records[i] != nullptr)
            m_Records[i]->done->WaitForSignal();
}

size_t HLRTThreadGroup::GetLiveThreadCount() const
{
    size_t live = 0;
    // Shutdown nulls the slots but keeps the size, so after stopping 4 threads this gives 0 while
    // GetNumThreads still gives 4.
    for (Thread* thread : m_Threads)
        live += thread != nullptr;
    return live;
}
