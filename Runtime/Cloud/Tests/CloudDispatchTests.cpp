// Event grouping into blocks and their dispatch, with the cloud jobs run on
// the test's thread and a client that records its posts.
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/DataProducer.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

using namespace KavelEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
// Stands in for the dispatcher. It copies names and sizes at the moment of the call, because the
// producer uses its block slots again afterwards.
struct RecordingListener : IDataProducerListener
{
    void OnBlockStarted(DataBlock* block) override { started.push_back(block->name); }
    void OnBlockReady(DataBlock* block) override
    {
        readySizes.push_back(block->events.size());
        readyNames.push_back(block->name);
        // A held block keeps its slot occupied, as one in dispatch does; the slot test uses this
        // to fill the producer.
        block->held = hold;
    }
    std::vector<std::string> started;
    std::vector<size_t> readySizes;
    std::vector<std::string> readyNames;
    bool hold = false;
};

// A producer with a fixed clock and a scheduler that runs jobs when told to. Queuing an event
// therefore changes no block until RunAll, which lets a test put other calls in between.
class ProducerTest : public CloudArchiveTest
{
protected:
    void SetUp() override
    {
        CloudArchiveTest::SetUp();
        m_WallSeconds = 1700000000;
        ASSERT_TRUE(m_Producer.Initialize(m_Archive, &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
        // Limits of 300 events and 300 seconds for a block; the tests count against both.
        ASSERT_TRUE(m_Producer.Start("{\"appid\":\"p\"}", 300, 300));
    }
    void TearDown() override
    {
        m_Producer.Shutdown();
        // Shutdown comes first, then the jobs still queued are run so that they let go of their
        // events.
        m_Scheduler.RunAll();
        // Blocks that a listener held are not given back by anyone else, so each slot is emptied
        // here.
        for (int32_t i = 0; i < DataProducer::kSlotCount; ++i)
            m_Producer.GetSlot(i).Reset();
        CloudArchiveTest::TearDown();
    }
    void Queue(int32_t priority = 0, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // Create gives the caller one reference and the producer takes its own, so the Release
            // below leaves the event alive until its job has run. The numbering starts at 0 in
            // each call.
            SharedEventRecord* event = SharedEventRecord::Create("{\"n\":" + std::to_string(i) + "}", priority);
            EXPECT_TRUE(m_Producer.QueueEvent(event));
            event->Release();
        }
    }
    size_t ArchivedCount() const
    {
        // Each saved block is one folder in the archive, so counting entries counts blocks.
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_Archive), fs::directory_iterator()));
    }
    ManualJobScheduler m_Scheduler;
    RecordingListener m_Listener;
    DataProducer m_Producer;
};
} // namespace

TEST_F(ProducerTest, BlocksCloseWhenFullAndTheNextEventOpensAnother)
{
    Queue(0, 301);
    // One job for each event. The 300th fills and closes the first block; the 301st finds none
    // open and starts another.
    EXPECT_EQ(m_Scheduler.RunAll(), 301u);
    ASSERT_EQ(m_Listener.readySizes, std::vector<size_t>{300});
    // Just the closed block has been saved; the open one with a single event is still in memory.
    EXPECT_EQ(ArchivedCount(), 1u);
    ASSERT_NE(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
    EXPECT_EQ(m_Producer.GetSlot(m_Producer.GetCurrentBlockIndex()).events.size(), 1u);
    EXPECT_EQ(m_Producer.GetPendingAdds(), 0);
}

// Priority 1 closes the block right after adding its event. Priority 2 keeps it open but writes it
// to disk.
TEST_F(ProducerTest, PrioritiesCloseOrSaveAtOnce)
{
    Queue(1);
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.readySizes, std::vector<size_t>{1});
    EXPECT_EQ(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
    // Priority 2 as the first event: saved now, and the dispatcher learns its name.
    Queue(2);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.started.size(), 1u);
    EXPECT_TRUE(fs::exists(m_Archive + "/" + m_Listener.started[0] + "/e"));
    EXPECT_EQ(m_Listener.readySizes.size(), 1u);
    // Later priority-2 events save again but are not "started".
    Queue(2);
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.started.size(), 1u);
    // Each line is the priority in brackets followed by the event text. Both read n 0 because they
    // come from separate Queue calls, and each appears once although the block was saved twice.
    EXPECT_EQ(ReadCloudFile(m_Archive + "/" + m_Listener.started[0] + "/e"), "(2){\"n\":0}\n(2){\"n\":0}\n");
}

TEST_F(ProducerTest, TheTimeOutCountsFromTheFirstFrameThatSawTheBlock)
{
    Queue();
    m_Scheduler.RunAll();
    m_WallSeconds += 100; // the first check comes late
    // Starts the count, so the 100 seconds before it do not matter: 299 later nothing is due, and
    // one more second makes 300 and queues a single job.
    m_Producer.UpdateTimer();
    m_WallSeconds += 299;
    m_Producer.UpdateTimer();
    EXPECT_EQ(m_Scheduler.RunAll(), 0u);
    m_WallSeconds += 1;
    m_Producer.UpdateTimer();
    EXPECT_EQ(m_Scheduler.RunAll(), 1u);
    EXPECT_EQ(m_Listener.readySizes, std::vector<size_t>{1});
    // Paused: still grouping, never timing out.
    ASSERT_TRUE(m_Producer.Pause(false));
    Queue(0, 2);
    m_Scheduler.RunAll();
    m_Producer.UpdateTimer();
    m_WallSeconds += 1000;
    m_Producer.UpdateTimer();
    EXPECT_EQ(m_Scheduler.RunAll(), 0u);
    // Both events are still in the open block although 1000 seconds passed, more than three times
    // the limit.
    EXPECT_EQ(m_Producer.GetSlot(m_Producer.GetCurrentBlockIndex()).events.size(), 2u);
    // Pause with the close flag closes the block on the worker.
    ASSERT_TRUE(m_Producer.Start("{}", 1, 1));
    ASSERT_TRUE(m_Producer.Pause(true));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.readySizes, (std::vector<size_t>{1, 2}));
}

TEST_F(ProducerTest, ALateTimerJobLeavesABlockClosedMeanwhileAlone)
{
    Queue();
    m_Scheduler.RunAll();
    m_Producer.UpdateTimer();
    m_WallSeconds += 300;
    Queue(1);                 // closes the block first
    m_Producer.UpdateTimer(); // then the timer job runs
    // Both jobs run, the add and the timer's. The timer's was queued while the block was open, but
    // the add has closed it by then. A timer job that did not check this would act on a block
    // already handed over, so one ready block of 2 events is expected.
    EXPECT_EQ(m_Scheduler.RunAll(), 2u);
    EXPECT_EQ(m_Listener.readySizes, std::vector<size_t>{2});
    EXPECT_EQ(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
}

TEST_F(ProducerTest, StopClosesAndSavesAtOnceWithoutOfferingTheBlock)
{
    Queue(0, 3);
    m_Scheduler.RunAll();
    // No adds are waiting, so Stop does the work in the call itself: the checks below pass without
    // RunAll.
    ASSERT_TRUE(m_Producer.Stop());
    EXPECT_EQ(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
    EXPECT_TRUE(m_Listener.readySizes.empty());
    EXPECT_EQ(ArchivedCount(), 1u);
    EXPECT_FALSE(m_Producer.Stop());
    SharedEventRecord* event = SharedEventRecord::Create("{}", 0);
    EXPECT_FALSE(m_Producer.QueueEvent(event));
    // A refused event is not kept: the caller's reference is the only one.
    EXPECT_EQ(event->refCount.load(), 1);
    event->Release();
    // With adds still queued, the last of them closes the block.
    ASSERT_TRUE(m_Producer.Start("{}", 300, 300));
    Queue(0, 2);
    ASSERT_TRUE(m_Producer.Stop());
    // Still 1, because two adds are on their way. Closing now would leave them without a block, so
    // the archive grows to 2 only after they have run.
    EXPECT_EQ(ArchivedCount(), 1u);
    m_Scheduler.RunAll();
    EXPECT_EQ(ArchivedCount(), 2u);
    EXPECT_EQ(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
    EXPECT_TRUE(m_Listener.readySizes.empty());
}

TEST_F(ProducerTest, StartWhileRunningKeepsTheHeaderAndLimits)
{
    // Reports success because the producer is running, but the new header and limits are not
    // taken.
    EXPECT_TRUE(m_Producer.Start("{\"other\":1}", 1, 1));
    EXPECT_EQ(m_Producer.GetHeaderText(), "{\"appid\":\"p\"}");
    EXPECT_EQ(m_Producer.GetMaxEventsPerBlock(), 300);
    DataProducer idle;
    // Start needs an earlier Initialize, and Initialize works once.
    EXPECT_FALSE(idle.Start("{}", 1, 1));
    EXPECT_FALSE(m_Producer.Initialize(m_Archive, &m_Scheduler));
}

TEST_F(ProducerTest, BlocksInOneSecondGetConsecutiveCounters)
{
    // A name begins with ten digits of seconds and five of the counter. The counter goes from
    // 65535 to 0, so the second block reads 1700000000 followed by 00000.
    DataBlock::SetNextCounter(65535);
    Queue(1);
    Queue(1);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.readyNames.size(), 2u);
    EXPECT_EQ(m_Listener.readyNames[0].substr(0, 15), "170000000065535");
    EXPECT_EQ(m_Listener.readyNames[1].substr(0, 15), "170000000000000");
}

TEST_F(ProducerTest, WithEverySlotHeldAnEventIsDroppedAndReleased)
{
    m_Listener.hold = true;
    // Priority 1 closes a block for each event, and the listener holds each of them, so four
    // events take up every slot.
    Queue(1, 4);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.readySizes.size(), 4u);
    SharedEventRecord* event = SharedEventRecord::Create("{}", 0);
    // Accepted here, since a slot is looked for when the job runs. The count of 2 is the caller
    // and the queued job; after the drop the caller's remains.
    ASSERT_TRUE(m_Producer.QueueEvent(event));
    EXPECT_EQ(event->refCount.load(), 2);
    m_Scheduler.RunAll();
    EXPECT_EQ(event->refCount.load(), 1);
    EXPECT_EQ(m_Producer.GetCurrentBlockIndex(), DataProducer::kNoBlock);
    event->Release();
}

namespace
{
// A dispatcher with a manual scheduler and a client that records posts and answers when told to.
// Blocks are written straight to the archive, so no producer is needed.
class DispatcherTest : public CloudArchiveTest
{
protected:
    void SetUp() override
    {
        CloudArchiveTest::SetUp();
        m_WallSeconds = 1700000000;
        m_Settings.legacyForm = false;
        m_Settings.maxEventsPerRequest = 30;
        m_Settings.headerKey = "common";
        m_Settings.eventsUrl = "http://127.0.0.1:9/v1/events";
        m_Settings.retryIntervals = {1, 2, 30, 60, 120, 300};
        // The dispatcher works in the fixture's buffer and uses its scheduler and client, so they
        // are declared before it and destroyed after it.
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Archive, m_Buffer, sizeof(m_Buffer), &m_Scheduler, &m_Client));
    }
    void TearDown() override
    {
        // Shut down before the remaining jobs run, so that they do not post anything new.
        m_Dispatcher.Shutdown();
        m_Scheduler.RunAll();
        CloudArchiveTest::TearDown();
    }
    // A saved block of count events made at the given time.
    std::string Archive(int count, int64_t created, const std::string& header = "{\"appid\":\"p\"}")
    {
        const int64_t now = m_WallSeconds;
        // The clock is moved for as long as the block is built and saved, because the block takes
        // its creation time from it, and is put back afterwards. The given time can lie in the
        // past or the future.
        m_WallSeconds = created;
        DataBlock block;
        block.folder = m_Archive;
        block.headerText = header;
        for (int i = 0; i < count; ++i)
        {
            SharedEventRecord* event = SharedEventRecord::Create("{\"n\":" + std::to_string(i) + "}", 0);
            block.AddEvent(event);
            event->Release();
        }
        EXPECT_TRUE(block.Save());
        m_WallSeconds = now;
        return block.name;
    }
    void Start()
    {
        ASSERT_TRUE(m_Dispatcher.Start(&m_Settings));
        // Runs the archive scan and whatever follows, so on return the first request is in flight
        // if there was something to send.
        m_Scheduler.RunAll();
    }
    // Ends the request in flight and runs what follows.
    void Answer(int32_t status, bool failed = false)
    {
        ASSERT_TRUE(m_Client.inFlight);
        m_Client.Finish(status, failed);
        m_Scheduler.RunAll();
    }
    // Needs at least one recorded post.
    const RecordingRestClient::Sent& Last() const { return m_Client.sent.back(); }
    char m_Buffer[2048];
    ManualJobScheduler m_Scheduler;
    RecordingRestClient m_Client;
    DispatchSettings m_Settings;
    DataDispatcher m_Dispatcher;
};
} // namespace

// With 30 events to a request, 75 make three: 30, 30 and 15. The folder stays until the last part
// has been answered, so an interruption cannot lose the rest.
TEST_F(DispatcherTest, SeventyFiveEventsGoAsThirtyThirtyAndFifteen)
{
    const std::string name = Archive(75, m_WallSeconds - 10);
    Start();
    const char* counts[] = {"30", "30", "15"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(m_Client.sent.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(Last().Header("event_count"), counts[i]);
        // Counts attempts and not repeats, so the first is 1; each new part begins there again.
        EXPECT_EQ(Last().Header("data_retry_count"), "1");
        // The id is computed from the body, which is why a resend of the same body carries the
        // same id.
        EXPECT_EQ(Last().Header("data_block_id"), DataDispatcher::DataBlockId(Last().body));
        EXPECT_EQ(Last().url, "http://127.0.0.1:9/v1/events");
        EXPECT_TRUE(fs::exists(m_Archive + "/" + name));
        Answer(200);
    }
    EXPECT_EQ(m_Client.sent[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(m_Client.sent[0].Header("Accept"), "*/*");
    EXPECT_EQ(m_Client.sent[0].Header("continuous_request"), "1");
    EXPECT_EQ(m_Client.sent[2].Header("continuous_request"), "3");
    // The line form: the header line, then one event a line.
    EXPECT_EQ(m_Client.sent[2].body.rfind("{\"common\":{\"appid\":\"p\"}}\n{\"n\":60}\n", 0), 0u);
    // 16 line ends are one header line and 15 events, so the last line is ended too.
    EXPECT_EQ(std::count(m_Client.sent[2].body.begin(), m_Client.sent[2].body.end(), '\n'), 16);
    EXPECT_FALSE(fs::exists(m_Archive + "/" + name));
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    // Becoming idle ends the series, so the next request would count from 1 again.
    EXPECT_EQ(m_Dispatcher.GetContinuousCount(), 0);
}

// Creation times one second apart keep the 21 blocks distinct. The twentieth answer in a row
// brings a pause of 60 seconds in place of another post.
TEST_F(DispatcherTest, TheTwentyFirstRequestWaitsOutTheContinuousPause)
{
    for (int i = 0; i < 21; ++i)
        Archive(1, m_WallSeconds - 100 + i);
    Start();
    for (int i = 0; i < 20; ++i)
        Answer(200);
    EXPECT_EQ(m_Client.sent.size(), 20u);
    EXPECT_FALSE(m_Client.inFlight);
    EXPECT_EQ(m_Dispatcher.GetWait(), 60);
    // One second short of the pause, so not even a job is queued.
    m_WallSeconds += 59;
    m_Dispatcher.Update();
    EXPECT_EQ(m_Scheduler.RunAll(), 0u);
    m_WallSeconds += 1;
    m_Dispatcher.Update();
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Client.sent.size(), 21u);
    EXPECT_EQ(Last().Header("continuous_request"), "1");
}

TEST_F(DispatcherTest, AServerFailureResendsTheSameBodyWithGrowingWaits)
{
    Archive(1, m_WallSeconds - 10);
    Start();
    const std::string id = Last().Header("data_block_id");
    // The first wait is 2 and not 1, since a failure moves to the next interval before it is read.
    // From the fifth failure on the last interval, 300, is used again and again.
    const int32_t waits[] = {2, 30, 60, 120, 300, 300, 300};
    for (int i = 0; i < 7; ++i)
    {
        Answer(503, true);
        EXPECT_EQ(m_Dispatcher.GetWait(), waits[i]);
        // Stops one second early to show that nothing is resent yet; the next second brings
        // exactly one more post.
        m_WallSeconds += waits[i] - 1;
        m_Dispatcher.Update();
        m_Scheduler.RunAll();
        ASSERT_EQ(m_Client.sent.size(), static_cast<size_t>(i + 1));
        m_WallSeconds += 1;
        m_Dispatcher.Update();
        m_Scheduler.RunAll();
        ASSERT_EQ(m_Client.sent.size(), static_cast<size_t>(i + 2));
        EXPECT_EQ(Last().Header("data_retry_count"), std::to_string(i + 2));
        EXPECT_EQ(Last().Header("data_block_id"), id);
    }
    // A new session shortens the pending wait to the first interval.
    Answer(503, true);
    m_Dispatcher.ResetRetry();
    // Back at the first interval. The following failure moves on from there and gives 2, as at the
    // beginning.
    EXPECT_EQ(m_Dispatcher.GetWait(), 1);
    m_WallSeconds += 1;
    m_Dispatcher.Update();
    m_Scheduler.RunAll();
    Answer(0, true); // no number in the error text: retried
    EXPECT_EQ(m_Dispatcher.GetWait(), 2);
    // New settings replace the headers during the wait: the resend still
    // carries its body's statistics.
    m_Client.SetRequestHeaders({{"debug_device", "true"}});
    m_WallSeconds += 2;
    m_Dispatcher.Update();
    m_Scheduler.RunAll();
    EXPECT_EQ(Last().Header("debug_device"), "true");
    EXPECT_EQ(Last().Header("event_count"), "1");
    EXPECT_EQ(Last().Header("data_block_id"), id);
    EXPECT_EQ(Last().Header("expired_session_dropped"), "0");
    // Ten attempts with the same body: the first, seven from the loop, one after the reset and one
    // after the failure without a status.
    EXPECT_EQ(Last().Header("data_retry_count"), "10");
}

// A 404 is treated as final for the events it concerns: the first 30 are given up, and the
// remaining one goes out without a wait, where a 503 would have repeated the same body.
TEST_F(DispatcherTest, AClientErrorDropsTheEventsAndTheNextRequestFollowsAtOnce)
{
    const std::string name = Archive(31, m_WallSeconds - 10);
    Start();
    Answer(404, true);
    ASSERT_EQ(m_Client.sent.size(), 2u);
    EXPECT_EQ(Last().Header("event_count"), "1");
    EXPECT_EQ(m_Dispatcher.GetWait(), 0);
    Answer(200);
    EXPECT_FALSE(fs::exists(m_Archive + "/" + name));
}

TEST_F(DispatcherTest, ScansDropExpiredStrayAndEmptyFoldersButNotFutureBlocks)
{
    // 31 days is beyond the age at which archived blocks are dropped.
    const std::string old = Archive(2, m_WallSeconds - 31 * 86400);
    // A time ahead of the clock gives a negative age, which must not count as expired, for example
    // after the device's clock was set back.
    const std::string future = Archive(1, m_WallSeconds + 86400);
    WriteCloudFile(m_Archive + "/notes.txt", "x");
    // The name is in block form, ten seconds before the current time, so the folder goes for being
    // empty and not for its age.
    fs::create_directories(m_Archive + "/169999999000000.00000000");
    Start();
    EXPECT_FALSE(fs::exists(m_Archive + "/" + old));
    EXPECT_FALSE(fs::exists(m_Archive + "/169999999000000.00000000"));
    ASSERT_EQ(m_Client.sent.size(), 1u);
    // Counts blocks and not events: the expired one held two. The empty folder is not included.
    EXPECT_EQ(Last().Header("expired_session_dropped"), "1");
    Answer(200);
    EXPECT_FALSE(fs::exists(m_Archive + "/" + future));
    EXPECT_FALSE(fs::exists(m_Archive + "/notes.txt"));
    EXPECT_TRUE(m_Dispatcher.IsIdle());
}

TEST_F(DispatcherTest, AnEmptyArchiveOrAnEmptyUrlPostsNothing)
{
    Start();
    EXPECT_TRUE(m_Client.sent.empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_EQ(m_Dispatcher.GetContinuousCount(), 0);
    m_Dispatcher.Stop();
    m_Settings.eventsUrl.clear();
    const std::string name = Archive(3, m_WallSeconds - 10);
    Start();
    EXPECT_TRUE(m_Client.sent.empty());
    // Without an address the block is not used up; it stays in the archive for a later start.
    EXPECT_TRUE(fs::exists(m_Archive + "/" + name));
}

// The dispatcher knows the filling block by the name it was told, although its folder looks like
// any other saved block. That block is the older of the two, and nothing is posted, so the newer
// one stays as well.
TEST_F(DispatcherTest, TheFillingBlockIsNeverTakenFromTheArchive)
{
    const std::string filling = Archive(2, m_WallSeconds - 20);
    Archive(2, m_WallSeconds - 10);
    DataBlock block;
    block.name = filling;
    m_Dispatcher.OnBlockStarted(&block);
    Start();
    EXPECT_TRUE(m_Client.sent.empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
}

// The object form puts the events into one array. An empty header text leaves the header key out.
TEST_F(DispatcherTest, TheObjectFormAndItsKeys)
{
    m_Settings.legacyForm = true;
    m_Settings.headerKey = "header";
    Archive(2, m_WallSeconds - 10, "");
    Start();
    EXPECT_EQ(Last().body, "{\"events\":[{\"n\":0},{\"n\":1}]}");
    DataBlock block;
    block.headerText = "{\"appid\":\"p\"}";
    // An event with no text adds nothing to the array, not even a comma, although it counts as one
    // of the block's events.
    SharedEventRecord* empty = SharedEventRecord::Create("", 0);
    block.AddEvent(empty);
    empty->Release();
    EXPECT_EQ(DataDispatcher::BuildBody(block, 1, m_Settings), "{\"header\":{\"appid\":\"p\"},\"events\":[]}");
}

TEST_F(DispatcherTest, StartOnARunningDispatcherSetsNoHeaders)
{
    Start();
    // Headers set from outside while the dispatcher runs. If the second Start set its own again,
    // this one would be lost; the missing Accept below shows that it did not.
    m_Client.SetRequestHeaders({{"debug_device", "true"}});
    EXPECT_TRUE(m_Dispatcher.Start(&m_Settings));
    m_Scheduler.RunAll();
    // Saved while the dispatcher is idle, so it waits in the archive until the next request has
    // ended.
    Archive(1, m_WallSeconds - 10);
    DataBlock block; // a block the producer closes reaches the idle dispatcher
    block.folder = m_Archive;
    SharedEventRecord* event = SharedEventRecord::Create("{}", 1);
    block.AddEvent(event);
    event->Release();
    m_Dispatcher.OnBlockReady(&block);
    ASSERT_EQ(m_Client.sent.size(), 1u);
    EXPECT_EQ(Last().Header("Accept"), "(none)");
    EXPECT_EQ(Last().Header("debug_device"), "true");
    EXPECT_EQ(Last().Header("event_count"), "1");
    // Held while its request is in flight, so the producer cannot use the slot for new events. The
    // answer gives it back, and inUse turns false.
    EXPECT_TRUE(block.held);
    Answer(200);
    EXPECT_FALSE(block.inUse);
    // Then the archive's block follows.
    EXPECT_EQ(m_Client.sent.size(), 2u);
}

TEST_F(DispatcherTest, AFolderThatCannotBeDeletedIsReportedOnceAndDeletedOnSight)
{
    const std::string name = Archive(1, m_WallSeconds - 10, "");
    // Refuses to delete this one block's folder, so the events are sent but the folder stays.
    RefusingDeleteFileSystem refusing(m_Archive + "/" + name);
    ASSERT_TRUE(GetFileSystem()->MountHandler(&refusing));
    Start();
    Answer(200);
    ASSERT_EQ(m_Client.sent.size(), 2u);
    // The failed delete is reported as an event of its own, in the object form although the
    // fixture chose the line form.
    EXPECT_EQ(Last().body.rfind("{\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\"", 0), 0u);
    EXPECT_EQ(Last().Header("event_count"), "1");
    // The name is remembered. Without it the next scan would load the folder and send the same
    // events twice.
    EXPECT_EQ(m_Dispatcher.GetDeleteFailures().count(name), 1u);
    EXPECT_TRUE(fs::exists(m_Archive + "/" + name + "/d"));
    // Removed before the answer, so the scan that follows is able to delete the folder. After that
    // the name is forgotten too.
    GetFileSystem()->UnmountHandler(&refusing);
    Answer(200);
    // The next scan deletes it without loading it.
    EXPECT_FALSE(fs::exists(m_Archive + "/" + name));
    EXPECT_EQ(m_Client.sent.size(), 2u);
    EXPECT_TRUE(m_Dispatcher.GetDeleteFailures().empty());
}

TEST_F(DispatcherTest, AStoppedDispatcherSavesWhatIsLeftOfItsBlock)
{
    const std::string name = Archive(40, m_WallSeconds - 10);
    Start();
    // The result has arrived but its job has not run, so Stop comes between the two. The job must
    // still take off the 30 sent events and save the other 10.
    m_Client.Finish(200, false); // its job is queued
    ASSERT_TRUE(m_Dispatcher.Stop());
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Dispatcher.GetInFlightBlock(), nullptr);
    const std::string events = ReadCloudFile(m_Archive + "/" + name + "/e");
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 10);
    // Not running: the end of a request is not taken.
    m_Client.Finish(200, false);
    // A stopped dispatcher queues nothing for a finished request.
    EXPECT_EQ(m_Scheduler.Queued(), 0u);
    Start();
    ASSERT_EQ(m_Client.sent.size(), 2u);
    EXPECT_EQ(Last().Header("event_count"), "10");
    // The new request begins with event 30, so none is sent twice and none is missing.
    EXPECT_EQ(Last().body.rfind("{\"common\":{\"appid\":\"p\"}}\n{\"n\":30}\n", 0), 0u);
}

TEST_F(DispatcherTest, AnOpenBlockSavedByALaterEventStaysTheProducersUntilItCloses)
{
    DataProducer producer;
    ASSERT_TRUE(producer.Initialize(m_Archive, &m_Scheduler));
    // Here the real dispatcher is the producer's listener, and both use the same archive and
    // scheduler.
    producer.SetListener(&m_Dispatcher);
    ASSERT_TRUE(producer.Start("{\"appid\":\"p\"}", 300, 300));
    const auto queue = [&](const char* text, int32_t priority) {
        SharedEventRecord* event = SharedEventRecord::Create(text, priority);
        EXPECT_TRUE(producer.QueueEvent(event));
        event->Release();
        m_Scheduler.RunAll();
    };
    // The second event saves the open block: its folder is in the archive
    // while the producer still fills it.
    queue("{\"n\":0}", 0);
    queue("{\"n\":1}", 2);
    // Makes sure the folder exists, since otherwise the empty result of the scan would prove
    // nothing.
    ASSERT_EQ(std::distance(fs::directory_iterator(m_Archive), fs::directory_iterator()), 1);
    Start();
    // Taking the block now would post two events that the producer sends again when it closes the
    // block, and would delete a folder still in use.
    EXPECT_TRUE(m_Client.sent.empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    // Closed, it goes out whole, once.
    queue("{\"n\":2}", 1);
    ASSERT_EQ(m_Client.sent.size(), 1u);
    // The three events go in one request, the two saved earlier included, and after the answer
    // neither a second post nor a folder is left.
    EXPECT_EQ(Last().Header("event_count"), "3");
    Answer(200);
    EXPECT_EQ(m_Client.sent.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Archive), fs::directory_iterator()), 0);
    // The fixture shuts down just the dispatcher, so the test's own producer is ended here.
    producer.Shutdown();
}

TEST_F(DispatcherTest, AStartWhileTheStoppedBlockEndsLeavesNoBlockWaiting)
{
    const std::string first = Archive(30, m_WallSeconds - 20);
    Start();
    // Saved after the start, so the first block is the one in flight and this one waits in the
    // archive.
    const std::string second = Archive(5, m_WallSeconds - 10);
    // The main thread starts the dispatcher again while the worker ends the
    // stopped block: Start still sees that block in flight.
    struct RestartingFileSystem : LocalFileSystemiPhone
    {
        std::string prefix;
        std::function<void()> onDelete;
        // Limits the handler to the first block's folder; other paths are not its concern.
        bool CanHandle(const char* path) override { return std::string(path).rfind(prefix, 0) == 0; }
        bool Delete(FileSystemEntry& entry, bool recursive) override
        {
            // The callback is taken out before it is called, so it runs once, even if calling it
            // or a later delete comes back here.
            if (onDelete)
                std::exchange(onDelete, nullptr)();
            return LocalFileSystemiPhone::Delete(entry, recursive);
        }
    } restarting;
    restarting.prefix = m_Archive + "/" + first;
    // Runs in the middle of the job that ends the first block, after the stop and before the block
    // has been let go.
    restarting.onDelete = [&] { EXPECT_TRUE(m_Dispatcher.Start(&m_Settings)); };
    ASSERT_TRUE(GetFileSystem()->MountHandler(&restarting));
    // The answer is queued first and the stop follows, so the job finds a stopped dispatcher. With
    // its 30 events sent, the block is empty and its folder gets deleted, which calls the start
    // above.
    m_Client.Finish(200, false);
    ASSERT_TRUE(m_Dispatcher.Stop());
    m_Scheduler.RunAll();
    // The handler is a local object, so it must be unmounted before the test returns.
    GetFileSystem()->UnmountHandler(&restarting);
    EXPECT_FALSE(fs::exists(m_Archive + "/" + first));
    // The start could not take a block while the first was still in flight, so the ending job has
    // to go on to the next one. Otherwise the 5 events would wait with nothing left to send them.
    ASSERT_EQ(m_Client.sent.size(), 2u);
    EXPECT_EQ(Last().Header("event_count"), "5");
}
