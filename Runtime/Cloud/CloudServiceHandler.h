#pragma once

// One cloud service's handler: its folders, its cloud worker, the producer
// and dispatcher of its events, a download queue and file helpers; and the
// global manager that owns the handlers and updates them once per frame.

#include "Runtime/Cloud/CloudEventRecord.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/DataProducer.h"
#include "Runtime/Cloud/RestClient.h"
#include "Runtime/Objects/GameManager.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class CloudWebServicesManager;

namespace KavelEngine::CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditorAnalytics = 2,
};
const char* GetCloudServiceTypeName(int32_t type);

class CloudServiceHandler;

// A ReadFileAsync request; its first field is the file name.
struct CloudReadRequest
{
    std::string fileName;
    CloudServiceHandler* handler = nullptr;
    std::atomic<int32_t> refCount{1};
    void Release();
};

class ICloudServiceHandlerListener
{
public:
    // Main thread, when a queued download has finished.
    virtual void OnConfigDownloaded(const std::string& fileName, const std::string& entityTag, bool modified,
                                    int32_t status) = 0;
    // The cloud worker.
    virtual void OnConfigRead(const CloudReadRequest& request, const std::string& content, bool result) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

class CloudServiceHandler
{
public:
    CloudServiceHandler(CloudWebServicesManager* manager, int32_t type);
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    bool Initialize(const std::string& id);
    bool Shutdown();
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }
    bool SetCommonHeader(const std::string& header, int32_t maxEventsPerBlock, int32_t timeoutSeconds);
    bool Pause(bool closeBlock);
    bool Stop();
    bool SetDispatchSettings(const DispatchSettings& settings, const WWWRestHeaderMap& extraHeaders);
    bool StopDispatcher();
    void StartNewSession();
    bool QueueEvent(SharedEventRecord* event);
    bool DownloadFile(const std::string& fileName, const std::string& url, const WWWRestHeaderMap* headers);
    bool WriteFile(const std::string& fileName, const void* bytes, size_t length);
    bool ReadFile(const std::string& fileName, std::string& text);
    bool ReadFileAsync(const std::string& fileName);

    // True when the handler is to leave the update list.
    bool Update();

    int32_t GetType() const { return m_Type; }
    const std::string& GetTypeName() const { return m_TypeName; }
    const std::string& GetId() const { return m_Id; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    bool IsInitialized() const { return m_Initialized.load() != 0; }
    int32_t GetRefCount() const { return m_RefCount.load(); }
    size_t GetPendingDownloadCount() const { return m_PendingDownloads.size(); }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetRestClient() { return m_RestClient; }
    void ForgetManager() { m_Manager = nullptr; }

    static constexpr size_t kReadBufferSize = 2048;
    // Files this system writes are a few kilobytes; a larger one is damaged
    // or foreign and is not read.
    static constexpr uint64_t kMaxReadFileLength = 1024 * 1024;

private:
    static void ReadFileJob(void* data);
    void UpdateDownloads();
    void SendFrontDownload();

    int32_t m_Type;
    std::string m_Id;
    std::string m_TypeName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    DispatchSettings m_Settings;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    WWWRestClient m_RestClient;
    char* m_ReadBuffer = nullptr;
    std::atomic<int32_t> m_Initialized{0};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<WWWFileDownloader*> m_PendingDownloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
    CloudWebServicesManager* m_Manager;
};
} // namespace KavelEngine::CloudWebService

class CloudWebServicesManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager, 301)

public:
    CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    // Null for types other than 1 and 2; created handlers are not initialised.
    KavelEngine::CloudWebService::CloudServiceHandler* GetOrCreateHandler(int32_t type);
    void Update();

    void AddToUpdateList(KavelEngine::CloudWebService::CloudServiceHandler* handler);
    void RemoveFromUpdateList(KavelEngine::CloudWebService::CloudServiceHandler* handler);
    void ForgetHandler(KavelEngine::CloudWebService::CloudServiceHandler* handler);
    size_t GetHandlerCount() const { return m_Handlers.size(); }
    const std::list<KavelEngine::CloudWebService::CloudServiceHandler*>& GetUpdateList() const { return m_UpdateList; }

    // The factory: constructs the manager and puts its update in the player
    // loop's cloud-services slot.
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

private:
    std::map<int32_t, KavelEngine::CloudWebService::CloudServiceHandler*> m_Handlers;
    std::list<KavelEngine::CloudWebService::CloudServiceHandler*> m_UpdateList;
};

CloudWebServicesManager* GetCloudWebServicesManagerPtr();
