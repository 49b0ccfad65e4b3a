// Cloud service handlers with their real worker, over the scripted platform
// connection: folders, downloads, file helpers, and events from the queue to
// the endpoint, with the worker racing the main thread.
#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>

using namespace KavelEngine::CloudWebService;
using web_test::ScriptedTransport;
namespace fs = std::filesystem;

namespace
{
struct RecordingHandlerListener : ICloudServiceHandlerListener
{
    struct Download
    {
        std::string fileName;
        std::string tag;
        bool modified;
        int32_t status;
        size_t sentAtReport;
    };
    void OnConfigDownloaded(const std::string& fileName, const std::string& entityTag, bool modified,
                            int32_t status) override
    {
        downloads.push_back({fileName, entityTag, modified, status, ScriptedTransport::Get().Sent().size()});
    }
    void OnConfigRead(const CloudReadRequest& request, const std::string& content, bool result) override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(request.fileName + "=" + content + (result ? "" : "!") + "@" + name);
    }
    std::vector<Download> downloads;
    std::mutex mutex;
    std::vector<std::string> reads;
};

class HandlerTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        m_Scripted = &ScriptedTransport::Install();
        m_Root = MakeCloudTempFolder();
        CloudPlatformFacts& facts = GetCloudPlatformFacts();
        facts.persistentDataPath = [this] { return m_Persistent; };
        facts.temporaryCachePath = [this] { return m_Root + "/cache"; };
        // The worker reads the clock too.
        facts.wallClockSeconds = [this] { return m_Clock.load(); };
        m_Persistent = m_Root + "/docs";
        m_Manager = static_cast<CloudWebServicesManager*>(Object::Produce(CloudWebServicesManager::kClassID));
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInContext(ManagerContext::kCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kCloudWebServicesManager, nullptr);
        DestroySingleObject(m_Manager);
        m_Scripted->Drain();
        fs::remove_all(m_Root);
        CloudTest::TearDown();
    }
    // Frames until the condition holds (ten seconds at most).
    bool RunFramesUntil(const std::function<bool()>& condition)
    {
        return web_test::WaitUntil([&] {
            CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
            return condition();
        });
    }
    CloudServiceHandler* Analytics()
    {
        CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
        EXPECT_TRUE(handler->Initialize("proj"));
        return handler;
    }
    static DispatchSettings Settings(int32_t continuous = 20)
    {
        DispatchSettings settings;
        settings.legacyForm = true;
        settings.maxEventsPerRequest = 30;
        settings.maxContinuousRequests = continuous;
        settings.eventsUrl = "http://127.0.0.1:9/v1/events";
        settings.retryIntervals = {1, 2, 30, 60, 120, 300};
        return settings;
    }
    static bool Queue(CloudServiceHandler* handler, const std::string& text, int32_t priority = 0)
    {
        SharedEventRecord* event = SharedEventRecord::Create(text, priority);
        const bool queued = handler->QueueEvent(event);
        event->Release();
        return queued;
    }
    // Events that reached the endpoint, over every post.
    size_t PostedEvents()
    {
        size_t count = 0;
        for (const auto& sent : m_Scripted->Sent())
        {
            const std::string* header = sent.Header("event_count");
            if (header != nullptr && sent.body.find("delete_failed") == std::string::npos)
                count += std::stoul(*header);
        }
        return count;
    }
    size_t ArchivedFolders(CloudServiceHandler* handler) const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(handler->GetArchiveFolder()),
                                                 fs::directory_iterator()));
    }

    ScriptedTransport* m_Scripted = nullptr;
    std::string m_Root;
    std::string m_Persistent;
    std::atomic<int64_t> m_Clock{1700000000};
    CloudWebServicesManager* m_Manager = nullptr;
};
} // namespace

TEST_F(HandlerTest, HandlersExistForTheTwoServicesAndOnceEach)
{
    EXPECT_EQ(m_Manager->GetOrCreateHandler(0), nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(3), nullptr);
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(1);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(1), handler);
    EXPECT_EQ(handler->GetTypeName(), "Analytics");
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookCloudServicesUpdate], nullptr);
}

TEST_F(HandlerTest, InitializeMakesTheFoldersAndOneWorker)
{
    CloudServiceHandler* handler = Analytics();
    EXPECT_FALSE(handler->Initialize("other"));
    EXPECT_EQ(handler->GetServiceFolder(), m_Root + "/docs/Kavel/proj/Analytics");
    EXPECT_EQ(handler->GetArchiveFolder(), m_Root + "/docs/Kavel/proj/Analytics/ArchivedEvents");
    EXPECT_TRUE(fs::is_directory(handler->GetArchiveFolder()));
    JobQueue* queue = handler->GetScheduler().GetQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->GetWorkerCount(), 1);
    EXPECT_STREQ(queue->GetQueueName(), "CloudJobScheduler");
    EXPECT_STREQ(queue->GetWorkerName(), "Worker Thread");
    EXPECT_EQ(queue->GetFlags(), 2);
    EXPECT_EQ(queue->GetWorker(0).GetPriority(), kBelowNormalPriority);
    EXPECT_FALSE(handler->GetScheduler().Start());
    EXPECT_EQ(m_Manager->GetUpdateList().size(), 1u);
    EXPECT_TRUE(handler->Shutdown());
    EXPECT_FALSE(handler->Shutdown());
    EXPECT_TRUE(m_Manager->GetUpdateList().empty());
    EXPECT_FALSE(handler->WriteFile("x", "a", 1));
    // Without a persistent folder the temporary cache serves; a second life
    // starts afresh.
    m_Persistent.clear();
    ASSERT_TRUE(handler->Initialize("proj"));
    EXPECT_EQ(handler->GetServiceFolder(), m_Root + "/cache/Kavel/proj/Analytics");
    EXPECT_TRUE(fs::is_directory(handler->GetArchiveFolder()));
}

TEST_F(HandlerTest, AnEditorHandlerLeavesTheUpdateListAtTheNextFrame)
{
    CloudServiceHandler* editor = m_Manager->GetOrCreateHandler(kCloudServiceEditorAnalytics);
    ASSERT_TRUE(editor->Initialize("proj"));
    CloudServiceHandler* analytics = Analytics();
    EXPECT_EQ(m_Manager->GetUpdateList().size(), 2u);
    CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
    ASSERT_EQ(m_Manager->GetUpdateList().size(), 1u);
    EXPECT_EQ(m_Manager->GetUpdateList().front(), analytics);
    EXPECT_EQ(editor->GetServiceFolder(), m_Root + "/docs/Kavel/proj/EditorAnalytics");
}

TEST_F(HandlerTest, DownloadsRunOneAfterAnotherAndCompareEntityTags)
{
    CloudServiceHandler* handler = Analytics();
    RecordingHandlerListener listener;
    handler->SetListener(&listener);
    m_Scripted->Queue(web_test::Answer(200, "{\"a\":1}", {{"ETag", "\"v1\""}}));
    m_Scripted->Queue(web_test::Answer(200, "{\"b\":2}", {{"ETag", "\"v2\""}}));
    m_Scripted->Queue(web_test::Answer(200, "{}", {}));
    m_Scripted->Queue(web_test::Failure(404, "404 Not Found"));
    const WWWRestHeaderMap match{{"If-None-Match", "\"v1\""}};
    ASSERT_TRUE(handler->DownloadFile("config", "http://127.0.0.1:9/config", &match));
    ASSERT_TRUE(handler->DownloadFile("other", "http://127.0.0.1:9/other", &match));
    ASSERT_TRUE(handler->DownloadFile("plain", "http://127.0.0.1:9/plain", nullptr));
    ASSERT_TRUE(handler->DownloadFile("config", "http://127.0.0.1:9/config", nullptr));
    EXPECT_EQ(m_Scripted->Sent().size(), 1u);
    ASSERT_TRUE(RunFramesUntil([&] { return listener.downloads.size() == 4; }));
    const struct
    {
        const char* name;
        const char* tag;
        bool modified;
        int32_t status;
    } expected[] = {{"config", "\"v1\"", false, 200},
                    {"other", "\"v2\"", true, 200},
                    {"plain", "", true, 200},
                    {"config", "", true, 404}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(listener.downloads[i].fileName, expected[i].name) << i;
        EXPECT_EQ(listener.downloads[i].tag, expected[i].tag) << i;
        EXPECT_EQ(listener.downloads[i].modified, expected[i].modified) << i;
        EXPECT_EQ(listener.downloads[i].status, expected[i].status) << i;
        EXPECT_EQ(listener.downloads[i].sentAtReport, i + 1) << "the next request waits for the report";
    }
    EXPECT_EQ(m_Scripted->Sent()[0].method, "GET");
    // The failed download left the earlier content in place.
    EXPECT_EQ(ReadCloudFile(handler->GetServiceFolder() + "/config"), "{\"a\":1}");
    EXPECT_EQ(ReadCloudFile(handler->GetServiceFolder() + "/plain"), "{}");
    EXPECT_EQ(handler->GetPendingDownloadCount(), 0u);
    WriteCloudFile(m_Root + "/docs/Kavel/proj/Analytics/blocked", "x");
    EXPECT_FALSE(handler->DownloadFile("blocked/config", "http://127.0.0.1:9/x", nullptr));
}

TEST_F(HandlerTest, FileHelpersWriteAndReadTheServiceFolder)
{
    CloudServiceHandler* handler = Analytics();
    RecordingHandlerListener listener;
    handler->SetListener(&listener);
    std::string text = "stale";
    EXPECT_TRUE(handler->WriteFile("empty", "", 0));
    EXPECT_TRUE(fs::exists(handler->GetServiceFolder() + "/empty"));
    EXPECT_FALSE(handler->ReadFile("empty", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(handler->ReadFile("missing", text));
    EXPECT_TRUE(handler->WriteFile("values", "{\"k\":1}", 7));
    EXPECT_TRUE(handler->ReadFile("values", text));
    EXPECT_EQ(text, "{\"k\":1}");
    // A damaged file of more than a mebibyte is not read.
    fs::resize_file(handler->GetServiceFolder() + "/values", (1u << 20) + 1);
    EXPECT_FALSE(handler->ReadFile("values", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(handler->WriteFile("values", "{}", 2));
    for (const char* name : {"values", "missing", "values"})
        ASSERT_TRUE(handler->ReadFileAsync(name));
    ASSERT_TRUE(web_test::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(listener.mutex);
        return listener.reads.size() == 3;
    }));
    // Reads still queued at shutdown are dropped (and freed) on the drained worker.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(handler->ReadFileAsync("values"));
    ASSERT_TRUE(handler->Shutdown());
    listener.reads.resize(3);
    EXPECT_EQ(listener.reads, (std::vector<std::string>{"values={}@Worker Thread", "missing=!@Worker Thread",
                                                         "values={}@Worker Thread"}));
    EXPECT_FALSE(handler->ReadFileAsync("values"));
}

TEST_F(HandlerTest, EventsReachTheEndpointWithTheirHeaders)
{
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->SetCommonHeader("{\"appid\":\"p\"}", 300, 300));
    ASSERT_TRUE(handler->SetDispatchSettings(Settings(), {{"debug_device", "true"}}));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Queue(handler, "{\"type\":\"e\",\"n\":" + std::to_string(i) + "}"));
    ASSERT_TRUE(Queue(handler, "{\"type\":\"appStart\"}", 1));
    ASSERT_TRUE(RunFramesUntil([&] { return PostedEvents() == 41 && handler->GetDispatcher().IsIdle(); }));
    const auto sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/v1/events");
    EXPECT_EQ(sent[0].body.rfind("{\"header\":{\"appid\":\"p\"},\"events\":[{\"type\":\"e\",\"n\":0},", 0), 0u);
    for (const char* name : {"Accept", "Content-Type", "debug_device", "data_block_id", "data_retry_count"})
        EXPECT_NE(sent[0].Header(name), nullptr) << name;
    EXPECT_EQ(*sent[1].Header("event_count"), "11");
    EXPECT_EQ(*sent[1].Header("data_block_id"), DataDispatcher::DataBlockId(sent[1].body));
    ASSERT_TRUE(RunFramesUntil([&] { return ArchivedFolders(handler) == 0; }));

    // New settings while running: only the extra headers are set again.
    ASSERT_TRUE(handler->SetDispatchSettings(Settings(), {{"x-extra", "1"}}));
    ASSERT_TRUE(Queue(handler, "{\"type\":\"appStop\"}", 1));
    ASSERT_TRUE(RunFramesUntil([&] { return PostedEvents() == 42; }));
    const auto last = m_Scripted->Sent().back();
    EXPECT_EQ(last.Header("Accept"), nullptr);
    EXPECT_EQ(last.Header("debug_device"), nullptr);
    EXPECT_NE(last.Header("x-extra"), nullptr);
}

TEST_F(HandlerTest, TenThousandEventsRaceTheWorkerToTheEndpoint)
{
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->SetCommonHeader("{\"appid\":\"p\"}", 300, 300));
    ASSERT_TRUE(handler->SetDispatchSettings(Settings(0), {}));
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_TRUE(Queue(handler, "{\"n\":" + std::to_string(i) + "}"));
        if (i % 100 == 0)
            CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
    }
    // Paused, the last block closes too and every block is offered to the
    // dispatcher: after a stop, blocks the worker closes wait in the archive
    // for the dispatcher's next start, and a busy machine may hold the
    // worker back until then.
    ASSERT_TRUE(handler->Pause(true));
    ASSERT_TRUE(RunFramesUntil([&] { return PostedEvents() == 10000 && ArchivedFolders(handler) == 0; }));
    EXPECT_EQ(m_Scripted->Sent().size(), 334u);
}

TEST_F(HandlerTest, AStormOfStopsStartsAndPausesLosesNoEvent)
{
    CloudServiceHandler* handler = Analytics();
    // Retries a second apart: a post cut by a stop may wait out a retry, and
    // the longer intervals would outlast the wait for the last events.
    DispatchSettings storm = Settings(0);
    storm.retryIntervals = {1};
    ASSERT_TRUE(handler->SetDispatchSettings(storm, {}));
    std::mt19937 random(7);
    size_t queued = 0;
    for (int round = 0; round < 300; ++round)
    {
        switch (random() % 5)
        {
            case 0:
                handler->Stop();
                break;
            case 1:
                handler->SetCommonHeader("{\"r\":" + std::to_string(round) + "}", 1 + random() % 40, 300);
                break;
            case 2:
                handler->Pause(random() % 2 == 0);
                break;
            case 3:
                handler->StopDispatcher();
                handler->SetDispatchSettings(storm, {});
                break;
            default:
                break;
        }
        for (int i = 0; i < 5; ++i)
            queued += Queue(handler, "{\"r\":" + std::to_string(round) + "}", random() % 3) ? 1 : 0;
        CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
    }
    handler->SetCommonHeader("{}", 300, 300);
    handler->Stop();
    handler->SetDispatchSettings(storm, {});
    ASSERT_TRUE(RunFramesUntil([&] {
        // A stopped dispatcher leaves its block in the archive: start it again.
        handler->GetScheduler().ScheduleJob([](void* d) { static_cast<DataDispatcher*>(d)->DispatchNext(); },
                                            &handler->GetDispatcher());
        return PostedEvents() == queued && ArchivedFolders(handler) == 0;
    })) << PostedEvents() << " of " << queued;
}

TEST_F(HandlerTest, ShutdownWithJobsQueuedKeepsEveryEventForTheNextRun)
{
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->SetCommonHeader("{\"appid\":\"p\"}", 300, 300));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(Queue(handler, "{\"n\":" + std::to_string(i) + "}"));
    ASSERT_TRUE(handler->Shutdown());
    EXPECT_EQ(handler->GetProducer().GetPendingAdds(), 0);
    // The next run posts them from the archive.
    ASSERT_TRUE(handler->Initialize("proj"));
    ASSERT_TRUE(handler->SetDispatchSettings(Settings(0), {}));
    ASSERT_TRUE(RunFramesUntil([&] { return PostedEvents() == 1000 && ArchivedFolders(handler) == 0; }));
}

TEST_F(HandlerTest, TheRestClientCarriesOneExchangeOverWWW)
{
    struct Listener : IRestDownloaderListener
    {
        void OnRestDownloaderDone(RestDownloader*) override { ++done; }
        int done = 0;
    } listener;
    WWWRestClient client;
    RestDownloader downloader;
    downloader.SetListener(&listener);
    client.SetDownloader(&downloader);
    client.SetUrl("http://127.0.0.1:9/a");
    const struct
    {
        web_test::ScriptedAnswer answer;
        const char* body;
        const char* method;
        int32_t status;
        bool failed;
        const char* etag;
    } cases[] = {
        {web_test::Answer(200, "x", {{"ETag", "\"t\""}}), "", "GET", 200, false, "\"t\"\r"},
        {web_test::Answer(200, "", {}), "{}", "POST", 200, false, nullptr},
        {web_test::Failure(404, "404 Not Found"), "", "GET", 404, true, nullptr},
        {web_test::Failure(-1001, "The request timed out."), "", "GET", 0, true, nullptr},
    };
    size_t index = 0;
    for (const auto& c : cases)
    {
        m_Scripted->Queue(c.answer);
        client.SetBody(c.body, std::strlen(c.body));
        ASSERT_TRUE(client.Post());
        EXPECT_FALSE(downloader.IsDone());
        ASSERT_TRUE(web_test::WaitUntil([&] {
            client.Poll();
            return downloader.IsDone();
        })) << index;
        EXPECT_EQ(listener.done, static_cast<int>(index + 1));
        EXPECT_EQ(m_Scripted->Sent().back().method, c.method) << index;
        EXPECT_EQ(client.GetResponseCode(), c.status) << index;
        EXPECT_EQ(downloader.IsFailed(), c.failed) << index;
        std::string tag;
        EXPECT_EQ(client.GetResponseHeader("ETag", tag), c.etag != nullptr) << index;
        if (c.etag != nullptr)
            EXPECT_EQ(tag, c.etag);
        // The exchange is over: polling again changes nothing.
        client.Poll();
        EXPECT_EQ(listener.done, static_cast<int>(index + 1));
        ++index;
    }
}
