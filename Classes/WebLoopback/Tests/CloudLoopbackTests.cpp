// Analytics over the real connections to servers on the loopback interface:
// the bodies and headers that reach them.
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

using namespace KavelEngine::CloudWebService;

// Follows saved blocks from the archive folder to the wire: the handler finds them on disk, splits
// them by the event limit and posts each part.
TEST(CloudLoopback, ArchivedBlocksArePostedWithTheirStatisticsHeaders)
{
    InstallWebConnectionEntryPoints();
    CreateFileSystem();
    std::string root = "/tmp/kavel-cloud-loopback-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so root must be a writable
    // string and names the real folder only after this call.
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    // Captures root by copy, so the function stays valid until the facts are reset.
    GetCloudPlatformFacts().persistentDataPath = [root] { return root; };
    // A zero length and "Connection: close" end the exchange at once, so each post arrives on a
    // connection of its own.
    LocalHttpServer server(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    {
        CloudServiceHandler handler(nullptr, kCloudServiceAnalytics);
        ASSERT_TRUE(handler.Initialize("proj"));
        // Two blocks left by an earlier run: 35 events, then 2.
        std::vector<std::string> bodies;
        for (const int count : {35, 2})
        {
            DataBlock block;
            block.folder = handler.GetArchiveFolder();
            block.headerText = "{\"appid\":\"p\"}";
            for (int i = 0; i < count; ++i)
            {
                SharedEventRecord* event = SharedEventRecord::Create("{\"n\":" + std::to_string(i) + "}", 0);
                block.AddEvent(event);
                // Gives back the reference that Create returned; the block is saved after this, so
                // it cannot lean on the test's reference.
                event->Release();
            }
            // The block object goes out of scope after this, which leaves the file as the
            // handler's only source.
            ASSERT_TRUE(block.Save());
        }
        DispatchSettings settings;
        settings.legacyForm = false;
        settings.headerKey = "common";
        // With a limit of 30 the block of 35 is sent as 30 and 5, and the block of 2 goes alone.
        settings.maxEventsPerRequest = 30;
        settings.eventsUrl = server.Url("/v1/events");
        settings.retryIntervals = {1, 2, 30};
        ASSERT_TRUE(handler.SetDispatchSettings(settings, {}));
        // The steady clock keeps the 20-second limit independent of changes to the system time.
        // The loop needs both an empty folder and an idle dispatcher to stop early; after a
        // timeout the check below it fails if files remain.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end &&
               (!std::filesystem::is_empty(handler.GetArchiveFolder()) || !handler.GetDispatcher().IsIdle()))
        {
            handler.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(std::filesystem::is_empty(handler.GetArchiveFolder()));
        handler.Shutdown();
    }
    const std::string requests = server.Requests();
    size_t posts = 0;
    // Requests are kept as one text, so posts are counted by their request line.
    for (size_t at = requests.find("POST /v1/events HTTP/1.1"); at != std::string::npos;
         at = requests.find("POST /v1/events HTTP/1.1", at + 1))
        ++posts;
    // 30 + 5 from the first block and 2 from the second.
    EXPECT_EQ(posts, 3u);
    // Each header is searched for in all the requests together, so it has to appear in at least
    // one of them.
    for (const char* header : {"event_count: 30", "event_count: 5", "event_count: 2", "data_retry_count: 1",
                               "Content-Type: application/json", "expired_session_dropped: 0"})
        EXPECT_NE(requests.find(header), std::string::npos) << header;
    // The first body, and the block id that names it.
    const std::string first = "{\"common\":{\"appid\":\"p\"}}\n" + []
    {
        std::string lines;
        // Events 0 to 29 fill the first request; 30 to 34 belong to the next one.
        for (int i = 0; i < 30; ++i)
            lines += "{\"n\":" + std::to_string(i) + "}\n";
        return lines;
    }();
    // The blank line in front ties the text to the start of a body, so anything sent before the
    // common line would fail the test.
    EXPECT_NE(requests.find("\r\n\r\n" + first), std::string::npos);
    // The id is computed from the expected body, so it matches only if the dispatcher hashed or
    // named exactly this text.
    EXPECT_NE(requests.find("data_block_id: " + DataDispatcher::DataBlockId(first)), std::string::npos);
    std::filesystem::remove_all(root);
    ResetCloudPlatformFacts();
}

// The analytics client's whole conversation with servers on the loopback
// interface: the configuration download with its headers, then the posted
// events under the configured protocol.
TEST(CloudLoopback, TheClientDownloadsItsConfigurationAndPostsItsEvents)
{
    InstallWebConnectionEntryPoints();
    RuntimeStaticRegistry::InitializeAll();
    CreateFileSystem();
    std::string root = "/tmp/kavel-cloud-client-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    // Takes the place of stored preferences and starts empty, as on a first launch. The functions
    // below hold it by reference, so the facts must be reset before it goes out of scope.
    std::map<std::string, std::string> prefs;
    CloudPlatformFacts& facts = GetCloudPlatformFacts();
    facts.persistentDataPath = [root] { return root; };
    facts.setPreference = [&prefs](const std::string& key, const std::string& value)
    {
        prefs[key] = value;
        return true;
    };
    facts.getPreference = [&prefs](const std::string& key, const std::string& fallback)
    {
        const auto it = prefs.find(key);
        return it == prefs.end() ? fallback : it->second;
    };
    // The Content-Length must match the body: the JSON text is 34 bytes, so change both together.
    LocalHttpServer config(std::string("HTTP/1.1 200 OK\r\nETag: \"c1\"\r\nContent-Length: 34\r\n"
                                       "Connection: close\r\n\r\n{\"connect\":{\"protocol_version\":1}}"));
    LocalHttpServer events(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    // Both are only the start of a URL: the requests checked below arrive at /config/proj.json and
    // /v1/events.
    GetCloudSettings().configBaseUrl = config.Url("/config");
    GetCloudSettings().eventsUrl = events.Url("");

    // Classes have to be registered before Produce can make objects of them by their ids.
    for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
             {PlayerSettings::kClassID, &PlayerSettings::RegisterClass},
             {BuildSettings::kClassID, &BuildSettings::RegisterClass},
             {KavelConnectSettings::kClassID, &KavelConnectSettings::RegisterClass},
             {CloudWebServicesManager::kClassID, &CloudWebServicesManager::RegisterClass}})
        RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    auto* player = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    auto* build = static_cast<BuildSettings*>(Object::Produce(BuildSettings::kClassID));
    auto* manager = static_cast<CloudWebServicesManager*>(Object::Produce(CloudWebServicesManager::kClassID));
    player->cloudProjectId = "proj";
    SetManagerInContext(ManagerContext::kPlayerSettings, player);
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    SetManagerInContext(ManagerContext::kCloudWebServicesManager, manager);
    GetBackgroundJobQueue().Initialize();
    // Made last, once the settings, the manager and the job queue are in place, and taken down
    // first at the end.
    auto* connect = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
    SetManagerInContext(ManagerContext::kKavelConnectSettings, connect);

    // Stands in for the player loop: each pass runs the cloud update hook and the callbacks due on
    // the main thread, without which the client would not advance. The condition is tested once
    // more on return, so success in the final pass still counts.
    const auto frames = [](const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && !condition())
        {
            CallPlayerLoopHook(kLoopHookCloudServicesUpdate);
            GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    };
    // The start of a session sets off the download; the client counts as running once it has its
    // configuration.
    GlobalCallbacks::Get().sessionStateChanged.Invoke(KavelEngine::Connect::kSessionStarted, 77, 0);
    EXPECT_TRUE(frames([&] { return connect->GetClient().GetState() == KavelEngine::Connect::kClientRunning; }));
    GlobalCallbacks::Get().sessionStateChanged.Invoke(KavelEngine::Connect::kSessionPaused, 77, 3000);
    // Waits for the text at the server, not for a state of the client, because the post arrives
    // some passes after the event is raised.
    EXPECT_TRUE(frames([&] { return events.Requests().find("appRunning") != std::string::npos; }));

    const std::string download = config.Requests();
    // rfind with position 0 can match only at the very start, so the download must be the first
    // request the server saw.
    EXPECT_EQ(download.rfind("GET /config/proj.json HTTP/1.1", 0), 0u) << download;
    EXPECT_NE(download.find("platform: iPhonePlayer"), std::string::npos);
    EXPECT_NE(download.find("userid: " + connect->GetCloudUserId()), std::string::npos);
    // No ETag is stored before the first download, so there is nothing to make the request
    // conditional; "c1" comes only with its answer.
    EXPECT_EQ(download.find("If-None-Match"), std::string::npos);
    const std::string posted = events.Requests();
    EXPECT_NE(posted.find("POST /v1/events HTTP/1.1"), std::string::npos);
    // Protocol 1: the line form under "common", each event in its envelope.
    EXPECT_NE(posted.find("{\"common\":{\"appid\":\"proj\""), std::string::npos) << posted;
    // The events may be spread over several posts in any order, so each type is searched for in
    // the whole text.
    for (const char* type :
         {"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1", "analytics.appRunning.v1"})
        EXPECT_NE(posted.find(type), std::string::npos) << type;

    // Each slot is emptied before its object is destroyed, so the context never points at a freed
    // manager. The client goes first, while the objects it was made after still exist.
    SetManagerInContext(ManagerContext::kKavelConnectSettings, nullptr);
    DestroySingleObject(connect);
    GetBackgroundJobQueue().Shutdown();
    for (auto slot :
         {ManagerContext::kCloudWebServicesManager, ManagerContext::kBuildSettings, ManagerContext::kPlayerSettings})
        SetManagerInContext(slot, nullptr);
    DestroySingleObject(manager);
    DestroySingleObject(build);
    DestroySingleObject(player);
    // Class data goes only after the last object made from it.
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    std::filesystem::remove_all(root);
    // These settings belong to the process and still hold the URLs of servers that end with this
    // test.
    GetCloudSettings() = CloudSettings();
    // Drops the functions that refer to prefs while the map still exists.
    ResetCloudPlatformFacts();
}
