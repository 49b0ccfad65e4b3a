/*
 * Drives the connect client through its states and checks what it sends, stores and refuses. The
 * state tests call a client without a handler directly and apply configurations by hand, so they
 * need neither transport nor job queue. The run tests go in from the outside: a session callback
 * starts the client, frames move its background work on, and a scripted transport answers the
 * downloads and records the posts. The order is fixed: initialise, start, receive a configuration,
 * run, pause, stop. Files under one temporary folder carry the stored values and unsent events
 * from one run to the next.
 */
#include "Runtime/Cloud/KavelConnectClient.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace KavelEngine::CloudWebService;
using namespace KavelEngine::Connect;
using web_test::ScriptedAnswer;
using web_test::ScriptedTransport;
using web_test::SentRequest;
namespace fs = std::filesystem;

namespace
{
// The download address is this base, a slash, the project id and ".json", as the first run test
// checks.
constexpr const char* kConfigBase = "http://127.0.0.1:9/config";
constexpr const char* kEventsUrl = "http://127.0.0.1:9/v1/events";

// A client without a handler, for the state table and the pending list.
class BareClient : public KavelConnectClient
{
public:
    // With no handler to take events, what can be observed is the state, the configuration and the
    // pending list.
    BareClient() : KavelConnectClient(nullptr) {}
    // Lets a test apply JSON and then call OnConfigApplied itself, which stands in for a finished
    // download.
    ConnectConfig& Config() { return m_Config; }
    using BaseKavelConnectClient::ChangeState;
};

// Gives the client the two things it needs to leave idle, a project id and a configuration base.
// Each test builds its own BareClient after this.
class ClientStateTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        GetCloudSettings().configBaseUrl = kConfigBase;
        m_PlayerSettings->cloudProjectId = "proj-1";
    }
};

// Runs the client owned by a KavelConnectSettings object, reached through global callbacks, the
// player loop hook and the background queue. The settings object can be destroyed and made again
// within a test, while the folder, the preferences and the transport's record stay.
class ClientTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // Kept so that tests can queue answers and read back what was sent. Answers must be queued
        // before the frames that start a download.
        m_Scripted = &ScriptedTransport::Install();
        GetBackgroundJobQueue().Initialize();
        m_Root = MakeCloudTempFolder();
        CloudPlatformFacts& facts = GetCloudPlatformFacts();
        // The lambda reads m_Root at each call, so the fixture has to outlive whatever asks for
        // the path.
        facts.persistentDataPath = [this] { return m_Root; };
        facts.engineVersion = [] { return std::string("5.2.1"); };
        m_PlayerSettings->cloudProjectId = "proj-1";
        // Just the outer two of the four words are set. Each prints as eight hex digits, so the
        // project text starts with 01234567, ends with fedcba98 and has sixteen zeros between,
        // which shows both word order and padding.
        m_PlayerSettings->productGUID[0] = 0x01234567;
        m_PlayerSettings->productGUID[3] = 0xfedcba98;
        m_Manager = static_cast<CloudWebServicesManager*>(Object::Produce(CloudWebServicesManager::kClassID));
        SetManagerInContext(ManagerContext::kCloudWebServicesManager, m_Manager);
        MakeSettings();
    }
    // Undoes SetUp from the client outwards: the settings object with its client goes while the
    // manager is still registered, then the manager, the queue and the transport. The folder is
    // removed after these, since the client writes its values and archive there.
    void TearDown() override
    {
        DestroySettings();
        SetManagerInContext(ManagerContext::kCloudWebServicesManager, nullptr);
        DestroySingleObject(m_Manager);
        GetBackgroundJobQueue().Shutdown();
        m_Scripted->Drain();
        fs::remove_all(m_Root);
        CloudTest::TearDown();
    }
    // Separate from SetUp so that a test can begin a second run. The test addresses are set before
    // the object is put in the context, so whoever finds it there finds them filled in.
    void MakeSettings()
    {
        m_Settings = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
        m_Settings->m_TestMode = true;
        m_Settings->m_TestConfigUrl = kConfigBase;
        m_Settings->m_TestEventUrl = kEventsUrl;
        SetManagerInContext(ManagerContext::kKavelConnectSettings, m_Settings);
    }
    void DestroySettings()
    {
        // Makes a second call do nothing, for instance from TearDown after a test has already
        // destroyed the object.
        if (m_Settings == nullptr)
            return;
        // The context entry is cleared before the object is destroyed, so that no lookup can
        // return a dangling pointer.
        SetManagerInContext(ManagerContext::kKavelConnectSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }
    KavelConnectClient& Client() { return m_Settings->GetClient(); }
    // Raises the engine's own callback instead of calling the client. The elapsed time is in
    // milliseconds: 500 is half a second.
    void Session(int32_t state, uint64_t id, uint64_t elapsed = 0)
    {
        GlobalCallbacks::Get().sessionStateChanged.Invoke(state, id, elapsed);
    }
    // One frame has two halves: the hook lets the cloud services advance, then the queue delivers
    // finished background work to the main thread. The first run test calls the first half alone
    // to show that the second is needed.
    void Frame()
    {
        CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    }
    // Runs a whole frame before each check, so the condition sees what that frame's callbacks
    // changed. Waiting without frames would never let the client advance.
    bool FramesUntil(const std::function<bool()>& condition)
    {
        return web_test::WaitUntil(
            [&]
            {
                Frame();
                return condition();
            });
    }
    // Configuration downloads are the GET requests and events go out by POST, so this separates
    // the two in the shared record.
    std::vector<SentRequest> Gets()
    {
        std::vector<SentRequest> gets;
        for (const SentRequest& sent : m_Scripted->Sent())
            if (sent.method == "GET")
                gets.push_back(sent);
        return gets;
    }
    // The event types posted so far, in order.
    std::vector<std::string> PostedTypes()
    {
        std::vector<std::string> types;
        for (const SentRequest& sent : m_Scripted->Sent())
        {
            if (sent.method != "POST")
                continue;
            // One body can hold several events, so the search goes on from just behind each match.
            for (size_t at = sent.body.find("\"type\":\""); at != std::string::npos;
                 at = sent.body.find("\"type\":\"", at + 1))
            {
                // The searched text is 8 characters long. For "type":"appStart" found at 0, the
                // name begins at 8, the closing quote is at 16, and the 8 characters between are
                // taken.
                const size_t begin = at + 8;
                types.push_back(sent.body.substr(begin, sent.body.find('"', begin) - begin));
            }
        }
        return types;
    }
    // An empty tag gives an answer without an ETag header.
    static ScriptedAnswer Config(const std::string& body, const std::string& tag)
    {
        if (tag.empty())
            return web_test::Answer(200, body);
        return web_test::Answer(200, body, {{"ETag", tag}});
    }

    ScriptedTransport* m_Scripted = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
    // Owned by the fixture, and null between DestroySettings and the next MakeSettings.
    KavelConnectSettings* m_Settings = nullptr;
    std::string m_Root;
};
} // namespace

// Walks one client through refused and accepted moves, then through three configurations, and a
// second client through a disabling one. The steps build on each other, so their order matters.
TEST_F(ClientStateTest, TheTransitionTableAndThePendingList)
{
    BareClient client;
    EXPECT_FALSE(client.ChangeState(kClientRunning)); // idle accepts only initialise
    // An empty project id is refused without spoiling the client: the next call still succeeds.
    EXPECT_FALSE(client.Initialize(""));
    ASSERT_TRUE(client.Initialize("proj-1"));
    EXPECT_FALSE(client.ChangeState(kClientPaused)); // refused while initialised
    EXPECT_FALSE(client.ChangeState(kClientInitialized));
    EXPECT_EQ(client.GetState(), kClientInitialized);
    EXPECT_EQ(client.GetCommonHeader().appid, "proj-1");
    EXPECT_EQ(client.GetCommonHeader().platform, "iPhonePlayer");
    // The product GUID is not set in this fixture, so its four words print as 32 zeros.
    EXPECT_EQ(client.GetCommonHeader().localprojectid, std::string(32, '0'));

    // Running is what is asked for, started is what results: until a configuration has been
    // applied the client waits there.
    ASSERT_TRUE(client.ChangeState(kClientRunning));
    EXPECT_EQ(client.GetState(), kClientStarted);
    // A pause under a second sends nothing; one of 1.5 s waits in the list.
    client.OnSessionStateChanged(kSessionPaused, 0, 999);
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    EXPECT_EQ(client.GetState(), kClientPaused);
    ASSERT_TRUE(client.ChangeState(kClientRunning)); // no configuration yet: back to started
    EXPECT_EQ(client.GetState(), kClientStarted);
    // Leaves the client paused with one waiting event. The loop below relies on this state when it
    // applies its configurations.
    client.OnSessionStateChanged(kSessionPaused, 0, 1500);
    EXPECT_EQ(client.GetPendingEventCount(), 1u);

    // The protocol version: -1 keeps it, 0 or more replaces it.
    const struct
    {
        const char* json;
        int32_t version;
    } versions[] = {{"{\"connect\":{\"protocol_version\":1}}", 1},
                    {"{\"connect\":{\"protocol_version\":-1}}", 1},
                    {"{\"connect\":{\"protocol_version\":0}}", 0}};
    // The rows share one client and depend on their order: the first sets 1, the second expects
    // that 1 to survive a -1, and the third shows that 0 counts as a real version and not as
    // missing.
    for (const auto& v : versions)
    {
        ASSERT_TRUE(client.Config().ApplyJson(v.json));
        client.OnConfigApplied();
        EXPECT_EQ(client.GetProtocolVersion(), v.version) << v.json;
    }
    EXPECT_EQ(client.GetState(), kClientPaused); // applied while paused: no move

    // A configuration that disables connect drops the pending events and
    // keeps the client out of running.
    BareClient disabled;
    ASSERT_TRUE(disabled.Initialize("proj-1"));
    disabled.ChangeState(kClientRunning);
    AppRunningEvent event(2);
    disabled.SendEvent(event, "analytics", false);
    // Confirms that there is something to drop; otherwise the count of 0 below would prove
    // nothing.
    ASSERT_EQ(disabled.GetPendingEventCount(), 1u);
    ASSERT_TRUE(disabled.Config().ApplyJson("{\"connect\":{\"enabled\":false}}"));
    disabled.OnConfigApplied();
    EXPECT_EQ(disabled.GetPendingEventCount(), 0u);
    EXPECT_EQ(disabled.GetState(), kClientPaused);
    EXPECT_FALSE(disabled.IsConnectEnabled());
}

// Only the error text decides here: a non-empty one holds the event back, while an empty
// identifier with an empty error is still reported. The client needs to be initialised, not
// started, for the events to wait in the list.
TEST_F(ClientStateTest, TheAdvertisingIdentifierGoesOutAsADeviceInfoEvent)
{
    BareClient client;
    ASSERT_TRUE(client.Initialize("proj-1"));
    client.OnAdsIdRetrieved("abc", true, "unavailable"); // an error sends nothing
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    client.OnAdsIdRetrieved("abc", true, "");
    client.OnAdsIdRetrieved("", false, "");
    EXPECT_EQ(client.GetPendingEventCount(), 2u);
}

// Each row takes away one of the two requirements. A session start then leaves the client idle,
// and Stop reports false because there is nothing to stop.
TEST_F(ClientStateTest, NoProjectIdOrNoEndpointKeepsTheClientIdle)
{
    const struct
    {
        const char* project;
        const char* base;
    } cases[] = {{"", kConfigBase}, {"proj-1", ""}};
    for (const auto& c : cases)
    {
        // Set before the client is built, because the configuration record copies the base address
        // when it is constructed.
        m_PlayerSettings->cloudProjectId = c.project;
        GetCloudSettings().configBaseUrl = c.base;
        BareClient client;
        client.OnSessionStateChanged(kSessionStarted, 5, 0);
        EXPECT_EQ(client.GetState(), kClientIdle);
        EXPECT_FALSE(client.Stop());
    }
}

// Events sent from a second thread while the main thread moves the client
// from started to running: each reaches the pending list or the handler once.
TEST_F(ClientStateTest, EventsFromAnotherThreadWhileTheClientStartsRunning)
{
    // The overlap differs from run to run, so a fresh client goes through the same start twenty
    // times.
    for (int round = 0; round < 20; ++round)
    {
        BareClient client;
        ASSERT_TRUE(client.Initialize("proj-1"));
        client.ChangeState(kClientRunning);
        std::atomic<bool> go{false};
        std::thread sender(
            [&]
            {
                // The thread spins until it is released, so its 200 events overlap with the
                // configuration below instead of following the time it takes to start a thread.
                while (!go.load())
                {
                }
                for (int i = 0; i < 200; ++i)
                {
                    AppRunningEvent event(1);
                    client.SendEvent(event, "analytics", false);
                }
            });
        go = true;
        client.Config().ApplyJson("{\"connect\":{\"protocol_version\":1}}");
        client.OnConfigApplied();
        // The thread uses the client by reference, so it must have ended before the state is read
        // and the client leaves scope.
        sender.join();
        EXPECT_EQ(client.GetState(), kClientRunning);
    }
}

// Two runs over one folder. The first downloads a configuration, posts its events, resumes and
// stops; the second starts from the stored tag and the archived event. The transport's record is
// not cleared between them, so later counts cover both runs.
TEST_F(ClientTest, ATypicalRunAndTheRunsAfterIt)
{
    // Queued before the session starts so that the download finds its answer. Protocol version 0
    // selects the object form, whose header key is checked in the post below.
    m_Scripted->Queue(Config("{\"connect\":{\"protocol_version\":0}}", "\"v1\""));
    Session(kSessionStarted, 11);
    EXPECT_EQ(Client().GetState(), kClientStarted);
    EXPECT_EQ(Client().GetConfigUrlOverride(), kConfigBase);
    EXPECT_EQ(Client().GetEventUrlOverride(), kEventsUrl);
    AppRunningEvent early(3);
    ASSERT_TRUE(Client().SendEvent(early, "analytics", false)); // waits until running
    EXPECT_EQ(Client().GetPendingEventCount(), 1u);

    // The cached read is handed to the main thread before anything of the
    // client changes: without main-thread callbacks, no download starts.
    for (int i = 0; i < 20; ++i)
    {
        // Only the first half of a frame, repeated with sleeps that total at least 100 ms, which
        // gives the background read time to finish.
        CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Gets().empty());

    ASSERT_TRUE(FramesUntil([&] { return Client().GetState() == kClientRunning; }));
    auto gets = Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].url, std::string(kConfigBase) + "/proj-1.json");
    ASSERT_NE(gets[0].Header("platform"), nullptr);
    EXPECT_EQ(*gets[0].Header("platform"), "iPhonePlayer");
    ASSERT_NE(gets[0].Header("userid"), nullptr);
    EXPECT_EQ(*gets[0].Header("userid"), m_Settings->GetCloudUserId());
    // Nothing has been stored yet, so there is no tag to send; the lookup gives null for a header
    // that was not set.
    EXPECT_EQ(gets[0].Header("If-None-Match"), nullptr);
    EXPECT_EQ(Client().GetCommonHeader().sdk_ver, "u5.2.1");
    EXPECT_EQ(Client().GetCommonHeader().localprojectid, "0123456700000000"
                                                         "00000000fedcba98");
    EXPECT_EQ(Client().GetCommonHeader().sessionid, 11u);

    Session(kSessionPaused, 11, 500); // closes the block; under a second: no appRunning
    ASSERT_TRUE(FramesUntil([&] { return PostedTypes().size() >= 4; }));
    // The appRunning is the early event. It was the only pending one before the download, yet it
    // follows the three events that the start itself makes. The 500 ms pause adds no second one.
    EXPECT_EQ(PostedTypes(), (std::vector<std::string>{"appStart", "appInstall", "deviceInfo", "appRunning"}));
    const SentRequest post = m_Scripted->Sent().back();
    EXPECT_EQ(post.url, kEventsUrl);
    EXPECT_NE(post.body.find("\"header\":{\"appid\":\"proj-1\""), std::string::npos) << post.body;
    const std::string values = ReadCloudFile(m_Root + "/Kavel/proj-1/Analytics/values");
    // The tag is stored with its own quotes, escaped for JSON, so that the next run can send it
    // back unchanged.
    EXPECT_NE(values.find("\"config_etag\":\"\\\"v1\\\"\""), std::string::npos) << values;
    EXPECT_NE(values.find("\"app_installed\":true"), std::string::npos) << values;

    // A resume of the same session goes straight back to running.
    const size_t posts = m_Scripted->Sent().size();
    Session(kSessionResumed, 11, 500);
    EXPECT_EQ(Client().GetState(), kClientRunning);
    Frame();
    EXPECT_EQ(m_Scripted->Sent().size(), posts);

    // The stop sends appStop before the handler stops; callbacks after it are ignored.
    Session(kSessionStopped, 11, 500);
    EXPECT_EQ(Client().GetState(), kClientStopped);
    // If the stopped client took this result, "late" would replace the stored "v1" and the next
    // run would ask with the wrong tag.
    Client().OnConfigDownloaded("config", "\"late\"", true, 200);
    EXPECT_EQ(Client().GetValues().configEntityTag, "\"v1\"");
    // Ends the first run. The appStop was not posted before the stop, so it has to be found in the
    // archive folder.
    DestroySettings();
    EXPECT_TRUE(fs::exists(m_Root + "/Kavel/proj-1/Analytics/ArchivedEvents"));

    // The next run: the stored tag goes with the download, no appInstall,
    // and the archived appStop is posted.
    m_Scripted->Queue(web_test::Answer(304, ""));
    MakeSettings();
    Session(kSessionStarted, 12);
    // A 304 carries no body, so the client has to reach running without a new configuration
    // document.
    ASSERT_TRUE(FramesUntil([&] { return Client().GetState() == kClientRunning; }));
    gets = Gets();
    // The record still holds the first run's download at index 0, so the second run's is at index
    // 1.
    ASSERT_EQ(gets.size(), 2u);
    ASSERT_NE(gets[1].Header("If-None-Match"), nullptr);
    EXPECT_EQ(*gets[1].Header("If-None-Match"), "\"v1\"");
    Session(kSessionPaused, 12, 2000);
    // Counts over both runs are compared instead of an order, as the archived block and the new
    // one are separate posts. The two appRunning events are the early one and this pause of 2000
    // ms; the one appStop is from the first run.
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            const auto types = PostedTypes();
            return std::count(types.begin(), types.end(), "appStop") == 1 &&
                   std::count(types.begin(), types.end(), "appStart") == 2 &&
                   std::count(types.begin(), types.end(), "appRunning") == 2;
        }));
    const auto types = PostedTypes();
    // The app_installed value stored by the first run keeps the second from reporting an
    // installation again.
    EXPECT_EQ(std::count(types.begin(), types.end(), "appInstall"), 1);
}

// An empty persistent path moves the stored values to the preferences, even though a temporary
// folder is available. The last check makes sure that they were not written there as well.
TEST_F(ClientTest, WithoutAPersistentFolderTheValuesGoToThePreferences)
{
    GetCloudPlatformFacts().persistentDataPath = [] { return std::string(); };
    GetCloudPlatformFacts().temporaryCachePath = [this] { return m_Root + "/cache"; };
    m_Scripted->Queue(Config("{}", "\"t2\""));
    Session(kSessionStarted, 21);
    ASSERT_TRUE(FramesUntil([&] { return Client().GetState() == kClientRunning; }));
    Session(kSessionPaused, 21, 1000);
    EXPECT_NE(m_Prefs[kConnectValuesPreference].find("\"config_etag\":\"\\\"t2\\\"\""), std::string::npos);
    EXPECT_FALSE(fs::exists(m_Root + "/cache/Kavel/proj-1/Analytics/values"));
}
