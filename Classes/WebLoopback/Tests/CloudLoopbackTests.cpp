// Archived analytics blocks posted over the real connections to a server on
// the loopback interface: the bodies and headers that reach it.
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace KavelEngine::CloudWebService;

TEST(CloudLoopback, ArchivedBlocksArePostedWithTheirStatisticsHeaders)
{
    InstallWebConnectionEntryPoints();
    CreateFileSystem();
    std::string root = "/tmp/kavel-cloud-loopback-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    GetCloudPlatformFacts().persistentDataPath = [root] { return root; };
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
                event->Release();
            }
            ASSERT_TRUE(block.Save());
        }
        DispatchSettings settings;
        settings.legacyForm = false;
        settings.headerKey = "common";
        settings.maxEventsPerRequest = 30;
        settings.eventsUrl = server.Url("/v1/events");
        settings.retryIntervals = {1, 2, 30};
        ASSERT_TRUE(handler.SetDispatchSettings(settings, {}));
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
    for (size_t at = requests.find("POST /v1/events HTTP/1.1"); at != std::string::npos;
         at = requests.find("POST /v1/events HTTP/1.1", at + 1))
        ++posts;
    EXPECT_EQ(posts, 3u);
    for (const char* header : {"event_count: 30", "event_count: 5", "event_count: 2", "data_retry_count: 1",
                               "Content-Type: application/json", "expired_session_dropped: 0"})
        EXPECT_NE(requests.find(header), std::string::npos) << header;
    // The first body, and the block id that names it.
    const std::string first = "{\"common\":{\"appid\":\"p\"}}\n" + [] {
        std::string lines;
        for (int i = 0; i < 30; ++i)
            lines += "{\"n\":" + std::to_string(i) + "}\n";
        return lines;
    }();
    EXPECT_NE(requests.find("\r\n\r\n" + first), std::string::npos);
    EXPECT_NE(requests.find("data_block_id: " + DataDispatcher::DataBlockId(first)), std::string::npos);
    std::filesystem::remove_all(root);
    ResetCloudPlatformFacts();
}
