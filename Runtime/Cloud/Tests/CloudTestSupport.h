#pragma once

// A fixture with fixed platform facts, preferences in a map, hand-driven
// clocks and the player and build settings managers. Test code only.

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/RestClient.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Player/PlayerSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>
#include <map>
#include <string>

// A fresh folder under the system's temporary folder.
std::string MakeCloudTempFolder();
// The whole file, or empty when it cannot be read.
std::string ReadCloudFile(const std::string& path);
void WriteCloudFile(const std::string& path, const std::string& content);

// Refuses to delete anything under one folder, as a locked or read-only
// device folder would.
class RefusingDeleteFileSystem : public LocalFileSystemiPhone
{
public:
    explicit RefusingDeleteFileSystem(std::string prefix) : m_Prefix(std::move(prefix)) {}
    bool CanHandle(const char* path) override { return std::string(path).rfind(m_Prefix, 0) == 0; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool DeleteRecursive(FileSystemEntry&) override { return false; }

private:
    std::string m_Prefix;
};

// Runs the cloud jobs on the test's thread when asked, in order.
class ManualJobScheduler : public KavelEngine::CloudWebService::ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(KavelEngine::CloudWebService::CloudJobFunction function, void* data) override
    {
        m_Jobs.emplace_back(function, data);
        return true;
    }
    size_t RunAll()
    {
        size_t count = 0;
        while (!m_Jobs.empty())
        {
            const auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
            ++count;
        }
        return count;
    }
    size_t Queued() const { return m_Jobs.size(); }

private:
    std::deque<std::pair<KavelEngine::CloudWebService::CloudJobFunction, void*>> m_Jobs;
};

// Keeps what each post carried; the test ends each request.
class RecordingRestClient : public KavelEngine::CloudWebService::RestClient<KavelEngine::CloudWebService::WWWRestHeaderMap>
{
public:
    struct Sent
    {
        std::string url;
        std::string body;
        KavelEngine::CloudWebService::WWWRestHeaderMap headers;
        std::string Header(const std::string& name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string("(none)") : it->second;
        }
    };
    void Reset() override
    {
        if (m_Downloader != nullptr)
            m_Downloader->Reset();
    }
    bool Get() override { return Post(); }
    bool Post() override
    {
        Reset();
        sent.push_back({m_Url, std::string(static_cast<const char*>(m_Body), m_BodyLength), m_RequestHeaders});
        inFlight = true;
        return true;
    }
    bool IsDone() override { return !inFlight; }
    void Abort() override {}
    int32_t GetResponseCode() override { return status; }
    const KavelEngine::CloudWebService::WWWRestHeaderMap& GetResponseHeaders() override { return m_None; }
    // Ends the request as the main thread's poll would.
    void Finish(int32_t code, bool failed)
    {
        status = code;
        inFlight = false;
        if (failed)
            m_Downloader->OnFailure();
        else
            m_Downloader->OnSuccess();
    }

    std::vector<Sent> sent;
    int32_t status = 0;
    bool inFlight = false;

private:
    KavelEngine::CloudWebService::WWWRestHeaderMap m_None;
};

class CloudTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::map<std::string, std::string> m_Prefs;
    int64_t m_NowMs = 1000000000000;
    int64_t m_WallSeconds = 1000000000;
    uint64_t m_MonotonicNs = 0x12345678;
    std::string m_OS = "Linux 6.1";
    std::string m_AppVersion = "1.0";
    std::string m_DeviceModel = "iPhone8,1";
    std::string m_DeviceId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    PlayerSettings* m_PlayerSettings = nullptr;
    BuildSettings* m_BuildSettings = nullptr;
};

// A fresh folder with an empty "ArchivedEvents" inside, removed afterwards.
class CloudArchiveTest : public CloudTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string m_Root;
    std::string m_Archive;
};
