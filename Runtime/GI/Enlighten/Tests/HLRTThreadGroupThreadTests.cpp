#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"

#include <mutex>
#include <pthread.h>
#include <random>
#include <set>
#include <vector>

namespace
{
// A task context the test routine understands: what ran where.
struct GIThreadTestTask
{
    // Atomic because workers raise it and the test thread reads it; the plain fields are written
    // in the first call and read after Execute returns.
    std::atomic<int> calls{0};
    int budget = 1; // calls that report more work
    pthread_t thread{};
    std::string threadName;
    int threadIndex = -1;
};

bool GIThreadTestRoutine(Enlighten::WorkerContext* context, Enlighten::s32 threadIndex)
{
    // An entry may carry no context, and must be answered before the pointer is used as a task.
    if (context == nullptr)
        return false;
    auto* task = reinterpret_cast<GIThreadTestTask*>(context);
    const int call = task->calls.fetch_add(1);
    // Later calls leave the notes alone, so they describe the thread that started the task.
    if (call == 0)
    {
        task->thread = pthread_self();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        task->threadName = name;
        task->threadIndex = threadIndex;
    }
    // With a budget of 3, calls 0, 1 and 2 return true and call 3 returns false, so the routine
    // runs four times. A task left to finish is thus called budget + 1 times.
    return call < task->budget;
}

class GIStopAtOnce : public Enlighten::ITaskStopQuery
{
public:
    bool ShouldStop() override
    {
        ++asked;
        return true;
    }
    std::atomic<int> asked{0};
};

// The entries point into the vector, so it must stay alive and unmoved until Execute returns. No
// stop query is set; a test that wants one fills it in afterwards.
std::vector<Enlighten::ThreadGroupTaskEntry> GIEntriesFor(std::vector<GIThreadTestTask>& tasks)
{
    std::vector<Enlighten::ThreadGroupTaskEntry> entries;
    for (size_t i = 0; i < tasks.size(); ++i)
        entries.push_back({reinterpret_cast<Enlighten::WorkerContext*>(&tasks[i]), nullptr, Enlighten::s32(i)});
    return entries;
}
} // namespace

TEST(HLRTThreadGroup, LaunchesNamedWorkersAndRunsEachEntryOnItsOwn)
{
    LogCapture log;
    HLRTThreadGroup* group = CreateHLRTThreadGroup(2, &GIThreadTestRoutine);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNumThreads(), 2);
    EXPECT_EQ(group->GetLiveThreadCount(), 0u);
    group->Launch();
    // A second Launch leaves two live workers but logs its lines again, which is why the log
    // checks at the end count both launches.
    group->Launch();
    EXPECT_EQ(group->GetLiveThreadCount(), 2u);
    EXPECT_STREQ(group->GetThread(0)->GetName(), "EnlightenWorker");

    std::vector<pthread_t> firstThreads;
    for (int round = 0; round < 3; ++round)
    {
        std::vector<GIThreadTestTask> tasks(2);
        // Uneven budgets let one worker finish before the other, so Execute has to wait for the
        // slower one.
        tasks[0].budget = 3;
        std::vector<Enlighten::ThreadGroupTaskEntry> entries = GIEntriesFor(tasks);
        group->Execute(entries.data(), "Enlighten Solvers");
        EXPECT_EQ(tasks[0].calls.load(), 4);
        EXPECT_EQ(tasks[1].calls.load(), 2);
        EXPECT_FALSE(pthread_equal(tasks[0].thread, tasks[1].thread));
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            EXPECT_EQ(tasks[i].threadName, "EnlightenWorker");
            EXPECT_EQ(tasks[i].threadIndex, int(i));
            EXPECT_FALSE(pthread_equal(tasks[i].thread, pthread_self()));
            // Later rounds must see the thread ids of the first: workers are reused rather than
            // started for each Execute, and entry i stays with worker i.
            if (round == 0)
                firstThreads.push_back(tasks[i].thread);
            else
                EXPECT_TRUE(pthread_equal(tasks[i].thread, firstThreads[i]));
        }
    }
    group->Release();

    EXPECT_EQ(log.Count("Setting up 2 worker threads for Enlighten.\n"), 2);
    // Two launches of two workers each.
    int workerLines = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const LogCapture::Line& line : log.lines())
        if (line.text.rfind("  Thread -> id: ", 0) == 0)
        {
            ++workerLines;
            EXPECT_NE(line.text.find(" -> priority: 1 \n"), std::string::npos) << line.text;
        }
    EXPECT_EQ(workerLines, 4);
}

TEST(HLRTThreadGroup, EmptyEntriesStopQueriesAndShutdownWithoutLaunch)
{
    LogCapture log;
    HLRTThreadGroup* idle = CreateHLRTThreadGroup(3);
    // Shutdown with no Launch before it has no threads to stop and must log nothing.
    idle->Shutdown();
    EXPECT_EQ(idle->GetLiveThreadCount(), 0u);
    EXPECT_TRUE(log.lines().empty());
    // The kit's own routine with no work behind the entries.
    idle->Launch();
    // Execute is given no count, so the array needs one entry for each of the three threads.
    std::vector<Enlighten::ThreadGroupTaskEntry> none(3, Enlighten::ThreadGroupTaskEntry{nullptr, nullptr, 0});
    idle->Execute(none.data(), "Enlighten Input Lighting");
    idle->Shutdown();
    EXPECT_EQ(idle->GetLiveThreadCount(), 0u);
    idle->Release();

    HLRTThreadGroup* group = CreateHLRTThreadGroup(1, &GIThreadTestRoutine);
    group->Launch();
    std::vector<GIThreadTestTask> tasks(1);
    // Left alone, this task would be called 101 times; the stop query is asked once, after the
    // first call, and ends it there.
    tasks[0].budget = 100;
    GIStopAtOnce stop;
    std::vector<Enlighten::ThreadGroupTaskEntry> entries = GIEntriesFor(tasks);
    entries[0].m_StopQuery = &stop;
    group->Execute(entries.data(), "Enlighten Solvers");
    EXPECT_EQ(tasks[0].calls.load(), 1);
    EXPECT_EQ(stop.asked.load(), 1);
    // Released with its worker still live, without a Shutdown call before it.
    group->Release();
    EXPECT_EQ(log.Count("Setting up 1 worker threads for Enlighten.\n"), 1);
}

TEST(HLRTThreadGroup, ManyLaunchExecuteShutdownCycles)
{
    LogCapture log;
    // A fixed seed, so each run goes through the same sequence.
    std::mt19937 random(153);
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        const int count = 1 + int(random() % 8);
        HLRTThreadGroup* group = CreateHLRTThreadGroup(count, &GIThreadTestRoutine);
        group->Launch();
        std::vector<GIThreadTestTask> tasks(count);
        // About half the tasks get no budget and finish in one call; the others get 0 to 49.
        for (GIThreadTestTask& task : tasks)
            task.budget = random() % 2 ? int(random() % 50) : 0;
        std::vector<Enlighten::ThreadGroupTaskEntry> entries = GIEntriesFor(tasks);
        if (random() % 2)
            entries[0].m_WorkerContext = nullptr;
        group->Execute(entries.data(), "Enlighten Solvers");
        // If entry 0 lost its context, its task is never called and the check starts at entry 1.
        for (int i = entries[0].m_WorkerContext ? 0 : 1; i < count; ++i)
            ASSERT_EQ(tasks[i].calls.load(), tasks[i].budget + 1);
        group->Shutdown();
        group->Release();
    }
}

TEST_F(GIDataFolderTest, ManagerMakesAtlasedSystemsOnTheEngineWorkers)
{
    LogCapture log;
    const Hash128 hash = GITestHash(0x42);
    const gidata::SystemFiles files = gidata::MakeSmallSystem(hash);
    Geo::GeoMemoryStream iwsStream(files.iws.data(), files.iws.size());
    Enlighten::InputWorkspace* input = Enlighten::ReadInputWorkspace(iwsStream, 0xFFFFFFFFu);
    ASSERT_NE(input, nullptr);
    // Taken once the workspace is loaded, so the later comparison covers the manager, its threads
    // and the system while the workspace is still held.
    const long before = allocator.outstanding.load();

    Enlighten::UpdateManagerProperties properties;
    // The group is handed over with the properties; this test never releases it.
    properties.m_ThreadGroup = CreateHLRTThreadGroup(2);
    HLRTManager* manager = CreateHLRTManager(properties);
    ASSERT_NE(manager, nullptr);
    Enlighten::CpuSystem* system = manager->AllocateSystem(input, nullptr, 1);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(dynamic_cast<AtlasedSystem*>(system), nullptr);
    EXPECT_EQ(static_cast<AtlasedSystem*>(system)->m_AtlasTextures, nullptr);
    ASSERT_TRUE(manager->AddSystem(system));
    manager->Update();
    manager->Flush();
    manager->RemoveSystem(system->GetId(), true);
    manager->Flush();
    manager->Release();
    EXPECT_EQ(allocator.outstanding.load(), before);
    EXPECT_EQ(log.Count("Setting up 2 worker threads for Enlighten.\n"), 1);
    // The workspace belongs to the test and may go only after the system built on it.
    Enlighten::DeleteInputWorkspace(input);
    EXPECT_EQ(allocator.outstanding.load(), 0);
}
