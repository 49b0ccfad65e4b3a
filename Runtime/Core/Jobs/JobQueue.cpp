#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobGroup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/Prefetch.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace
{
// The count step of the job run by the thread that took the group out of its
// queue: one job done and the queue's reference gone.
constexpr uint32_t kQueuedJobStep = kQueuedBit | 1u;
constexpr uint32_t kIndexBit = 0x80000000u;

// The function of a waiter record: wakes the thread sleeping on the semaphore.
void SignalSemaphoreJob(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

// The semaphore the calling thread sleeps on while it waits on a fence. Only
// the main thread sleeps, so only it ever makes one.
Semaphore& ThreadWaitSemaphore()
{
    thread_local Semaphore semaphore;
    return semaphore;
}

// Waking a sleeping thread costs a system call on the waking side and tens of
// microseconds until the sleeper runs, longer than many whole job groups. A
// worker out of work, and the main thread about to sleep on a fence, first keep
// looking for this long. Short enough that an idle pool costs next to nothing.
constexpr std::chrono::microseconds kIdleSpin{50};

// One stretch of finding nothing to do.
class IdleSpin
{
public:
    void Reset() { m_Since = {}; }
    // A new announcement of jobs starts the stretch over.
    void Follow(uint32_t announcement)
    {
        if (announcement == m_Announcement)
            return;
        m_Announcement = announcement;
        Reset();
    }
    // Yields and answers true while the stretch is shorter than kIdleSpin;
    // once it is not, answers false and starts over. Yielding, not pausing,
    // lets other threads of the process (the render thread, a driver's) have
    // the processor meanwhile.
    bool KeepLooking()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_Since == std::chrono::steady_clock::time_point{})
            m_Since = now;
        if (now - m_Since >= kIdleSpin)
        {
            Reset();
            return false;
        }
        std::this_thread::yield();
        return true;
    }

private:
    std::chrono::steady_clock::time_point m_Since{};
    uint32_t m_Announcement = 0;
};

uint32_t JobsOf(const JobGroup* group, uint32_t remaining)
{
    return (remaining & ~kQueuedBit) - (group->combine != nullptr ? 1u : 0u);
}

int32_t KickTypeFromFlags(int32_t flags)
{
    const int32_t kickType = flags & ~kJobNoDependency;
    if (kickType == kJobKickDeferred || kickType == kJobKickImmediate || kickType == kJobKickMainThread)
        return kickType;
    LogMessage(FormatString("Unknown job schedule flags %d; the jobs start at once", flags).c_str(), 0, "", __LINE__,
               kLogModeError);
    return kJobKickImmediate;
}

void LogShutDownQueue(const std::string& queueName)
{
    LogMessage(
        FormatString("Jobs scheduled on the shut-down job queue '%s' run on the calling thread", queueName.c_str())
            .c_str(),
        0, "", __LINE__, kLogModeError);
}
} // namespace

// ---------------------------------------------------------------------------
// Wake counter

void JobWakeCounter::Release(int32_t count)
{
    if (count <= 0)
        return;
    int32_t old = m_Value.load(std::memory_order_relaxed);
    int32_t raised;
    do
    {
        raised = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(old) + count, m_Maximum));
        if (raised <= old)
            return;
    } while (!m_Value.compare_exchange_weak(old, raised, std::memory_order_acq_rel, std::memory_order_relaxed));
    // Each unit that lifted the value from below zero belongs to one sleeper.
    for (int32_t i = std::min(old, 0); i < std::min(raised, 0); ++i)
        m_Semaphore.Signal();
}

void JobWakeCounter::Wait()
{
    int32_t old = m_Value.load(std::memory_order_relaxed);
    while (!m_Value.compare_exchange_weak(old, std::max(old - 1, -INT_MAX), std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }
    if (old <= 0)
        m_Semaphore.WaitForSignal();
}

void JobWakeCounter::WakeSleepers(int32_t count)
{
    if (count <= 0)
        return;
    int32_t old = m_Value.load(std::memory_order_relaxed);
    int32_t raised;
    do
    {
        if (old >= 0)
            return;
        raised = std::min(old + count, 0);
    } while (!m_Value.compare_exchange_weak(old, raised, std::memory_order_acq_rel, std::memory_order_relaxed));
    for (int32_t i = old; i < raised; ++i)
        m_Semaphore.Signal();
}

// ---------------------------------------------------------------------------
// Construction and shutdown

JobQueue::JobQueue(int32_t workerCount, size_t tempAllocatorSize, int32_t firstProcessor, int32_t flags,
                   const char* queueName, const char* workerName)
    : m_WorkerCount(std::max(workerCount, 0)), m_Workers(nullptr), m_Wake(std::max(workerCount, 0)), m_Flags(flags),
      m_QueueName(queueName ? queueName : ""), m_WorkerName(workerName ? workerName : "")
{
    m_ReadyStack = CreateAtomicStack();
    m_PendingQueue = CreateAtomicQueue();
    m_MainThreadQueue = CreateAtomicQueue();
    m_FreeGroups = CreateAtomicStack();
    m_FreeJobs = CreateAtomicStack();
    m_Sentinel = AllocateGroup(0, 0, JobFence());

    if (m_WorkerCount == 0)
        return;
    m_Workers = new Thread[m_WorkerCount];
    for (int32_t i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].SetName(m_WorkerName.c_str());
        m_Workers[i].SetTempAllocatorSize(tempAllocatorSize);
        // Recorded, not applied on this platform.
        const int32_t processor = firstProcessor >= 0 && firstProcessor + i < 31 ? 1 << (firstProcessor + i) : -1;
        m_Workers[i].Run(&WorkerEntry, this, 0, processor);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownNow);
}

void JobQueue::Shutdown(int32_t mode)
{
    if (m_ShutDown.exchange(true))
        return;
    m_QuitMode.store(mode == kShutdownWhenIdle ? kShutdownWhenIdle : kShutdownNow);
    m_Wake.Release(m_WorkerCount);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    delete[] m_Workers;
    m_Workers = nullptr;
    m_WorkerCount = 0;

    // Nothing scheduled is dropped: what the workers left runs here.
    while (ExecuteMainThreadJob() || ExecuteOneReadyJob() || ProcessPendingGroup())
    {
    }

    RecycleGroup(m_Sentinel.group);
    m_Sentinel.Clear();
    while (AtomicNode* node = m_FreeGroups->Pop())
    {
        KavelDelete(static_cast<JobGroup*>(node->Data(0)), kMemThread);
        FreeWithLabel(node, kMemThread);
    }
    while (AtomicNode* job = m_FreeJobs->Pop())
        KavelDelete(static_cast<JobInfo*>(job), kMemThread);
    DestroyAtomicStack(m_ReadyStack);
    DestroyAtomicQueue(m_PendingQueue);
    DestroyAtomicQueue(m_MainThreadQueue);
    DestroyAtomicStack(m_FreeGroups);
    DestroyAtomicStack(m_FreeJobs);
    m_ReadyStack = nullptr;
    m_PendingQueue = nullptr;
    m_MainThreadQueue = nullptr;
    m_FreeGroups = nullptr;
    m_FreeJobs = nullptr;
}

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

// ---------------------------------------------------------------------------
// Groups and records

JobFence JobQueue::AllocateGroup(int32_t jobCount, uint32_t extraCount, const JobFence& dependency)
{
    JobGroup* group;
    AtomicNode* node = m_FreeGroups->Pop();
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->Data(0));
    }
    else
    {
        group = KavelNew<JobGroup>(kMemThread);
        group->queue = this;
        node = static_cast<AtomicNode*>(
            MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
        node->Clear();
        node->SetData(0, group);
    }
    group->queueNode = node;

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (int32_t i = 0; i < jobCount; ++i)
    {
        JobInfo* job = AllocateJobRecord();
        job->group = group;
        if (last != nullptr)
            last->Link(job);
        else
            first = job;
        last = job;
    }
    if (last != nullptr)
        last->Link(nullptr);

    group->lastJob = last;
    group->remaining.store(static_cast<uint32_t>(jobCount) + extraCount, std::memory_order_relaxed);
    group->combine = nullptr;
    group->combineUserData = nullptr;
    group->dependency = dependency;
    group->kickType.store(kJobKickDeferred, std::memory_order_relaxed);
    // A recycled group keeps the tag of its last use.
    const uint64_t tag = group->state.LoadTag();
    group->state.Store(first, tag);
    return JobFence{group, tag + 2};
}

JobInfo* JobQueue::AllocateJobRecord()
{
    if (AtomicNode* recycled = m_FreeJobs->Pop())
    {
        // A group takes its records one after another, each last written by
        // the thread that recycled it. The one below is usually taken next:
        // asked for now, and in the state a write needs, it arrives while
        // this one is set up, in one trip instead of a read and then a write.
        // Only a hint: any other thread may take it first.
        if (const AtomicNode* below = recycled->Next())
        {
            PrefetchForWrite(below);
        }
        return static_cast<JobInfo*>(recycled);
    }
    return KavelNew<JobInfo>(kMemThread);
}

void JobQueue::RecycleJobRecord(JobInfo* job)
{
    m_FreeJobs->Push(job);
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    m_FreeGroups->Push(group->queueNode);
}

JobFence JobQueue::ResolveDependency(const JobFence& dependency, int32_t flags) const
{
    if (!dependency.IsClear())
        return dependency;
    return (flags & kJobNoDependency) != 0 ? JobFence() : m_Sentinel;
}

bool JobQueue::IsRealDependency(const JobGroup* dependency) const
{
    return dependency != nullptr && dependency != m_Sentinel.group;
}

// ---------------------------------------------------------------------------
// Scheduling

bool JobQueue::RunInlineIfShutDown(JobFence& fence, const JobFence& dependency)
{
    if (!m_ShutDown.load(std::memory_order_acquire))
        return false;
    LogShutDownQueue(m_QueueName);
    WaitForFence(dependency);
    fence.Clear();
    return true;
}

void JobQueue::ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags)
{
    const JobDescription job{function, userData};
    ScheduleDifferentJobs(fence, &job, 1, dependency, flags);
}

void JobQueue::ScheduleDifferentJobs(JobFence& fence, const JobDescription* jobs, int32_t count,
                                     const JobFence& dependency, int32_t flags)
{
    if (count <= 0)
        return;
    WaitForFence(fence);
    if (RunInlineIfShutDown(fence, dependency))
    {
        for (int32_t i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    const int32_t kickType = KickTypeFromFlags(flags);
    const JobFence scheduled = AllocateGroup(count, 0, ResolveDependency(dependency, flags));
    int32_t i = 0;
    JobInfo* head;
    uint64_t tag;
    scheduled.group->state.Load(head, tag);
    for (JobInfo* job = head; job != nullptr; job = job->NextJob(), ++i)
    {
        job->function.single = jobs[i].function;
        job->userData = jobs[i].userData;
        job->index = 0;
    }
    fence = scheduled;
    Kick(scheduled.group, kickType);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int32_t count,
                                  JobFunc combine, const JobFence& dependency, int32_t flags)
{
    if (count <= 0)
        return;
    WaitForFence(fence);
    if (RunInlineIfShutDown(fence, dependency))
    {
        for (int32_t i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    const int32_t kickType = KickTypeFromFlags(flags);
    const JobFence scheduled = AllocateGroup(count, combine != nullptr ? 1 : 0, ResolveDependency(dependency, flags));
    JobGroup* group = scheduled.group;
    group->combine = combine;
    group->combineUserData = userData;
    JobInfo* head;
    uint64_t tag;
    group->state.Load(head, tag);
    uint32_t index = 0;
    for (JobInfo* job = head; job != nullptr; job = job->NextJob(), ++index)
    {
        job->function.forEach = function;
        job->userData = userData;
        job->index = index | kIndexBit;
    }
    fence = scheduled;
    Kick(group, kickType);
}

void JobQueue::Kick(JobGroup* group, int32_t kickType)
{
    const int32_t jobs = static_cast<int32_t>(JobsOf(group, group->remaining.load(std::memory_order_relaxed)));
    m_PendingJobs.fetch_add(jobs);
    group->kickType.store(kickType, std::memory_order_relaxed);
    if (kickType == kJobKickImmediate)
    {
        JobInfo* head;
        uint64_t tag;
        group->state.Load(head, tag);
        // Nobody else knows the group yet, so the take succeeds.
        group->state.TakeIfEqual(head, tag);
        if (IsRealDependency(group->dependency.group))
            AttachToDependency(group, head, group->lastJob, jobs);
        else
            PushReady(head, group->lastJob, jobs);
        return;
    }
    group->remaining.fetch_or(kQueuedBit);
    if (kickType == kJobKickMainThread)
    {
        // Only the main thread takes it; no worker needs waking.
        m_MainThreadQueue->Enqueue(group->queueNode);
        return;
    }
    m_PendingQueue->Enqueue(group->queueNode);
    m_Wake.Release(std::min(m_WorkerCount, jobs));
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, int32_t jobCount)
{
    m_ReadyStack->PushAll(first, last);
    m_Wake.Release(std::min(m_WorkerCount, jobCount));
}

void JobQueue::AttachToDependency(JobGroup* group, JobInfo* first, JobInfo* last, int32_t jobCount)
{
    JobGroup* current = group;
    for (;;)
    {
        const JobFence dependency = current->dependency;
        if (!IsRealDependency(dependency.group))
            break;
        JobGroup* target = dependency.group;
        JobInfo* targetHead;
        uint64_t targetTag;
        target->state.Load(targetHead, targetTag);
        if (targetTag == dependency.version - 1)
        {
            // Running: the thread that finishes it releases the chain.
            if (target->state.PrependIfTag(first, last, targetTag))
                return;
            break;
        }
        if (targetTag != dependency.version - 2)
            break;
        // Only the main thread may start a main-thread group; the chain's jobs
        // wait for it when they run.
        if (target->kickType.load(std::memory_order_relaxed) == kJobKickMainThread)
            break;
        if (!target->state.TakeIfEqual(targetHead, targetTag))
            continue;
        // Started here. None of its jobs has run, so it cannot finish before the
        // chain is attached.
        target->state.PrependIfTag(first, last, targetTag + 1);
        first = targetHead;
        last = target->lastJob;
        jobCount = static_cast<int32_t>(JobsOf(target, target->remaining.load(std::memory_order_relaxed)));
        current = target;
    }
    PushReady(first, last, jobCount);
}

// ---------------------------------------------------------------------------
// Running

bool JobQueue::ExecuteJob(JobInfo* job, uint64_t version, uint32_t countStep)
{
    m_PendingJobs.fetch_sub(1);
    JobGroup* group = job->group;
    JobQueue* owner = group->queue;
    const JobFence dependency = group->dependency;
    // Read while this job still keeps the group alive.
    const JobFunc combine = group->combine;
    void* const combineUserData = group->combineUserData;

    // Jobs may reach the ready stack before their dependency is done (a
    // main-thread dependency is never started here): wait for it first.
    if (owner->IsRealDependency(dependency.group))
        dependency.group->queue->WaitForJobGroup(dependency.group, dependency.version, false);

    if ((job->index & kIndexBit) != 0)
        job->function.forEach(job->userData, job->index & ~kIndexBit);
    else
        job->function.single(job->userData);

    uint32_t left = group->remaining.fetch_sub(countStep, std::memory_order_acq_rel) - countStep;
    if (combine != nullptr && (left & ~kQueuedBit) == 1)
    {
        combine(combineUserData);
        left = group->remaining.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if ((left & ~kQueuedBit) != 0)
    {
        owner->RecycleJobRecord(job);
        return false;
    }

    // The last job: the group is done, and this thread owns its waiter list.
    owner->ReleaseWaiters(group->state.ExchangeForTag(version));
    if (left == 0)
        owner->RecycleGroup(group);
    owner->RecycleJobRecord(job);
    return true;
}

void JobQueue::ReleaseWaiters(JobInfo* waiters)
{
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int32_t count = 0;
    while (waiters != nullptr)
    {
        JobInfo* next = waiters->NextJob();
        if (waiters->function.single == &SignalSemaphoreJob)
        {
            void* semaphore = waiters->userData;
            waiters->group->queue->RecycleJobRecord(waiters);
            SignalSemaphoreJob(semaphore);
        }
        else
        {
            // A job of a dependent group: ready now.
            if (last != nullptr)
                last->Link(waiters);
            else
                first = waiters;
            last = waiters;
            ++count;
        }
        waiters = next;
    }
    if (first != nullptr)
    {
        last->Link(nullptr);
        PushReady(first, last, count);
    }
}

bool JobQueue::ExecuteOneReadyJob()
{
    JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
    if (job == nullptr)
        return false;
    // Its group runs (tag v - 1) and cannot finish before this job does.
    ExecuteJob(job, job->group->state.PeekTag() + 1, 1);
    return true;
}

int32_t JobQueue::KickGroupNow(JobGroup* group, JobInfo* first, uint64_t tag, uint32_t countStep, bool runFirstJob)
{
    const bool fromQueue = (countStep & kQueuedBit) != 0;
    if (!group->state.TakeIfEqual(first, tag))
    {
        // Someone else started it.
        if (fromQueue)
            ReleaseQueueReference(group);
        return 0;
    }
    const int32_t jobs = static_cast<int32_t>(JobsOf(group, group->remaining.load(std::memory_order_relaxed)));
    if (IsRealDependency(group->dependency.group) || !runFirstJob)
    {
        if (IsRealDependency(group->dependency.group))
            AttachToDependency(group, first, group->lastJob, jobs);
        else
            PushReady(first, group->lastJob, jobs);
        if (fromQueue)
            ReleaseQueueReference(group);
        return -1;
    }
    JobInfo* rest = first->NextJob();
    if (rest != nullptr)
        PushReady(rest, group->lastJob, jobs - 1);
    ExecuteJob(first, tag + 2, countStep);
    return rest == nullptr ? 1 : -1;
}

void JobQueue::ReleaseQueueReference(JobGroup* group)
{
    const uint32_t left = group->remaining.fetch_sub(kQueuedBit, std::memory_order_acq_rel) - kQueuedBit;
    if (left != 0)
        return;
    // Every job is done, but the thread that ran the last one may not have
    // marked the group finished yet; recycling before that would let its
    // finishing step land on the group's next use.
    while ((group->state.PeekTag() & 1) != 0)
        SpinWaitPause();
    (void)group->state.LoadTag();
    RecycleGroup(group);
}

void JobQueue::StartQueuedGroup(AtomicNode* node, bool runFirstJob)
{
    JobGroup* group = static_cast<JobGroup*>(node->Data(0));
    // The queue handed back another node carrying the group; it is the group's now.
    group->queueNode = node;
    JobInfo* head;
    uint64_t tag;
    group->state.Load(head, tag);
    if (head != nullptr && (tag & 1) == 0)
        KickGroupNow(group, head, tag, kQueuedJobStep, runFirstJob);
    else
        ReleaseQueueReference(group);
}

bool JobQueue::ProcessPendingGroup()
{
    AtomicNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return false;
    StartQueuedGroup(node, true);
    return true;
}

bool JobQueue::MovePendingGroupToReady()
{
    AtomicNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return false;
    StartQueuedGroup(node, false);
    return true;
}

bool JobQueue::ExecuteMainThreadJob()
{
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(node->Data(0));
    group->queueNode = node;
    JobInfo* head;
    uint64_t tag;
    group->state.Load(head, tag);
    if (head == nullptr || (tag & 1) != 0 || !group->state.TakeIfEqual(head, tag))
    {
        ReleaseQueueReference(group);
        return true;
    }
    // Every job of the group runs here; the first also drops the queue's reference.
    uint32_t countStep = kQueuedJobStep;
    for (JobInfo* job = head; job != nullptr;)
    {
        JobInfo* next = job->NextJob();
        ExecuteJob(job, tag + 2, countStep);
        countStep = 1;
        job = next;
    }
    return true;
}

void JobQueue::AnnounceJobs(int32_t jobCount)
{
    if (jobCount <= 0 || m_ShutDown.load(std::memory_order_acquire) || m_WorkerCount == 0)
        return;
    // Only a change matters to the watchers, not the count of changes: a
    // plain store does, and costs the announcer no locked instruction.
    m_Announcements.store(m_Announcements.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_Wake.WakeSleepers(std::min(jobCount, m_WorkerCount));
}

bool JobQueue::ExecuteOneJob()
{
    if (m_ShutDown.load(std::memory_order_acquire))
        return false;
    return ExecuteOneReadyJob() || ProcessPendingGroup();
}

void* JobQueue::WorkerEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkLoop();
    return nullptr;
}

void JobQueue::WorkLoop()
{
    m_ActiveWorkers.fetch_add(1);
    IdleSpin idle;
    bool lookedAgain = false;
    while (m_QuitMode.load() != kShutdownNow)
    {
        if (ExecuteOneReadyJob() || ProcessPendingGroup())
        {
            idle.Reset();
            lookedAgain = false;
            continue;
        }
        if (m_QuitMode.load() == kShutdownWhenIdle)
            break;
        // Sleep only when the work in flight would not keep every awake worker busy.
        if (m_PendingJobs.load() < m_ActiveWorkers.load())
        {
            // Jobs often come in quick rounds: stay awake (and counted active,
            // so nobody signals this worker) for a short while first, longer
            // while jobs are announced.
            lookedAgain = false;
            idle.Follow(m_Announcements.load(std::memory_order_relaxed));
            if (idle.KeepLooking())
                continue;
            m_ActiveWorkers.fetch_sub(1);
            m_Wake.Wait();
            m_ActiveWorkers.fetch_add(1);
        }
        else if (!lookedAgain)
        {
            // A kick counts its jobs pending just before they reach the ready
            // stack, so a worker looking for work often lands here in
            // between; and the nap below lasts the timer slack, tens of
            // microseconds, which would miss the start of the group. Yield and
            // look once more first.
            lookedAgain = true;
            std::this_thread::yield();
        }
        else
        {
            lookedAgain = false;
            idle.Reset();
            Thread::Sleep(0.0);
        }
    }
    m_ActiveWorkers.fetch_sub(1);
}

// ---------------------------------------------------------------------------
// Waiting

void JobQueue::WaitForFence(const JobFence& fence)
{
    if (fence.group != nullptr)
        fence.group->queue->WaitForJobGroup(fence.group, fence.version, true);
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const uint64_t tag = fence.group->state.LoadTag();
    return tag != fence.version - 2 && tag != fence.version - 1;
}

void JobQueue::SleepOnGroup(JobGroup* group, uint64_t runningTag)
{
    Semaphore& semaphore = ThreadWaitSemaphore();
    JobInfo* waiter = group->queue->AllocateJobRecord();
    waiter->function.single = &SignalSemaphoreJob;
    waiter->userData = &semaphore;
    waiter->group = group;
    waiter->index = 0;
    // Attached only while the group still runs; the thread that finishes it
    // signals the semaphore exactly once and recycles the record.
    if (group->state.PrependIfTag(waiter, waiter, runningTag))
        semaphore.WaitForSignal();
    else
        group->queue->RecycleJobRecord(waiter);
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint64_t version, bool helpMainThread)
{
    if (group == nullptr)
        return;
    const uint64_t scheduledTag = version - 2;
    const uint64_t runningTag = version - 1;
    const bool mainThread = IsMainThread();
    auto pending = [&](uint64_t tag) { return tag == scheduledTag || tag == runningTag; };

    uint64_t tag = group->state.LoadTag();
    if (!pending(tag))
        return;

    if (group->kickType.load(std::memory_order_relaxed) == kJobKickMainThread)
    {
        // Only the main thread runs it; others help with ready jobs meanwhile.
        while (pending(tag))
        {
            const bool ran = (mainThread && ExecuteMainThreadJob()) || ExecuteOneReadyJob();
            if (!ran)
                SpinWaitPause();
            tag = group->state.LoadTag();
        }
    }
    else
    {
        IdleSpin idle;
        if (tag == scheduledTag)
        {
            JobInfo* head;
            group->state.Load(head, tag);
            if (tag == scheduledTag && head != nullptr)
                KickGroupNow(group, head, tag, 1, true);
            tag = group->state.LoadTag();
        }
        while (tag == runningTag)
        {
            if ((mainThread && helpMainThread && ExecuteMainThreadJob()) || ExecuteOneReadyJob())
            {
                idle.Reset();
            }
            else if (mainThread && m_WorkerCount > 0)
            {
                // The group's last jobs usually run on workers and end soon:
                // look again for a short while before paying for a wake-up.
                if (!idle.KeepLooking())
                    SleepOnGroup(group, runningTag);
            }
            else
            {
                // Without workers nobody else is woken for jobs that another
                // thread releases meanwhile: the waiter must stay awake to run them.
                if (m_WorkerCount == 0)
                    std::this_thread::yield();
                else
                    SpinWaitPause();
                if (group->state.PeekTag() == runningTag)
                    continue;
            }
            tag = group->state.LoadTag();
        }
    }
    // Without workers, waiting threads are the only ones that start deferred groups.
    if (m_WorkerCount == 0 && !m_ShutDown.load(std::memory_order_relaxed))
        MovePendingGroupToReady();
}
