#include "Runtime/Cloud/CloudServiceHandler.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FolderFunctions.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>

namespace KavelEngine::CloudWebService
{
const char* GetCloudServiceTypeName(int32_t type)
{
    switch (type)
    {
        case kCloudServiceAnalytics:
            return "Analytics";
        case kCloudServiceEditorAnalytics:
            return "EditorAnalytics";
        default:
            return "UnknownType";
    }
}

void CloudReadRequest::Release()
{
    if (refCount.fetch_sub(1) == 1)
        KavelDelete(this, kMemCloudService);
}

CloudServiceHandler::CloudServiceHandler(CloudWebServicesManager* manager, int32_t type)
    : m_Type(type), m_TypeName(GetCloudServiceTypeName(type)), m_Manager(manager)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
    if (m_Manager != nullptr)
        m_Manager->ForgetHandler(this);
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        Shutdown();
        KavelDelete(this, kMemCloudService);
    }
}

bool CloudServiceHandler::Initialize(const std::string& id)
{
    if (IsInitialized())
        return false;
    m_Id = id;
    const CloudPlatformFacts& facts = GetCloudPlatformFacts();
    std::string base = facts.persistentDataPath ? facts.persistentDataPath() : std::string();
    if (base.empty() && facts.temporaryCachePath)
        base = facts.temporaryCachePath();
    m_ServiceFolder = base + "/Kavel/" + id + "/" + m_TypeName;
    m_ArchiveFolder = JoinPath(m_ServiceFolder, "ArchivedEvents");
    if (!DirectoryExists(m_ArchiveFolder.c_str()))
        CreateDirectoryRecursive(m_ArchiveFolder);
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(KAVEL_MALLOC_ALIGNED(kMemCloudService, kReadBufferSize, 16));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_RestClient);
    m_Producer.SetListener(&m_Dispatcher);
    if (m_Manager != nullptr)
        m_Manager->AddToUpdateList(this);
    m_Initialized.store(1);
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!IsInitialized())
        return false;
    m_Initialized.store(0);
    if (m_Manager != nullptr)
        m_Manager->RemoveFromUpdateList(this);
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    // Every queued job runs before the parts it uses are freed.
    m_Scheduler.Stop();
    m_RestClient.Reset();
    KAVEL_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    for (WWWFileDownloader* downloader : m_PendingDownloads)
        KavelDelete(downloader, kMemCloudService);
    m_PendingDownloads.clear();
    // A handler initialised again starts from fresh parts.
    m_Producer.~DataProducer();
    new (&m_Producer) DataProducer();
    m_Dispatcher.~DataDispatcher();
    new (&m_Dispatcher) DataDispatcher();
    return true;
}

bool CloudServiceHandler::SetCommonHeader(const std::string& header, int32_t maxEventsPerBlock,
                                          int32_t timeoutSeconds)
{
    return m_Producer.Start(header, maxEventsPerBlock, timeoutSeconds);
}

bool CloudServiceHandler::Pause(bool closeBlock)
{
    return m_Producer.Pause(closeBlock);
}

bool CloudServiceHandler::Stop()
{
    return m_Producer.Stop();
}

bool CloudServiceHandler::SetDispatchSettings(const DispatchSettings& settings, const WWWRestHeaderMap& extraHeaders)
{
    {
        std::lock_guard<std::mutex> lock(m_Dispatcher.GetSettingsMutex());
        m_Settings = settings;
    }
    // Not in the middle of a post the worker is building: its statistics
    // headers would be lost with the old ones.
    std::lock_guard<std::recursive_mutex> lock(m_Dispatcher.GetSendMutex());
    m_RestClient.SetRequestHeaders(extraHeaders);
    return m_Dispatcher.Start(&m_Settings);
}

bool CloudServiceHandler::StopDispatcher()
{
    return m_Dispatcher.Stop();
}

void CloudServiceHandler::StartNewSession()
{
    m_Dispatcher.ResetRetry();
}

bool CloudServiceHandler::QueueEvent(SharedEventRecord* event)
{
    return m_Producer.QueueEvent(event);
}

bool CloudServiceHandler::DownloadFile(const std::string& fileName, const std::string& url,
                                       const WWWRestHeaderMap* headers)
{
    if (!IsInitialized())
        return false;
    WWWFileDownloader* downloader = KavelNew<WWWFileDownloader>(kMemCloudService);
    if (!downloader->Start(m_ServiceFolder, fileName, url))
    {
        KavelDelete(downloader, kMemCloudService);
        return false;
    }
    if (headers != nullptr)
        downloader->GetClient().SetRequestHeaders(*headers);
    m_PendingDownloads.push_back(downloader);
    if (m_PendingDownloads.size() == 1)
        SendFrontDownload();
    return true;
}

void CloudServiceHandler::SendFrontDownload()
{
    m_PendingDownloads.front()->GetClient().Get();
}

void CloudServiceHandler::UpdateDownloads()
{
    if (m_PendingDownloads.empty())
        return;
    WWWFileDownloader* downloader = m_PendingDownloads.front();
    WWWRestClient& client = downloader->GetClient();
    client.Poll();
    if (!downloader->IsDone())
        return;
    downloader->m_Modified = true;
    std::string tag;
    if (client.GetResponseHeader("ETag", tag))
    {
        // The platform's header values keep the line's carriage return; the
        // tag is the text before it, as it is sent back in If-None-Match.
        if (!tag.empty() && tag.back() == '\r')
            tag.pop_back();
        downloader->m_EntityTag = tag;
        std::string sent;
        if (client.GetRequestHeader("If-None-Match", sent))
            downloader->m_Modified = sent != tag;
    }
    if (m_Listener != nullptr)
        m_Listener->OnConfigDownloaded(downloader->m_FileName, downloader->m_EntityTag, downloader->m_Modified,
                                       client.GetResponseCode());
    m_PendingDownloads.erase(m_PendingDownloads.begin());
    KavelDelete(downloader, kMemCloudService);
    if (!m_PendingDownloads.empty())
        SendFrontDownload();
}

bool CloudServiceHandler::WriteFile(const std::string& fileName, const void* bytes, size_t length)
{
    if (!IsInitialized())
        return false;
    RestFileDownloader writer;
    if (!writer.SetFilePath(JoinPath(m_ServiceFolder, fileName)))
        return false;
    const size_t written = writer.Write(bytes, length);
    return written == length && !writer.HasOpenFailed();
}

bool CloudServiceHandler::ReadFile(const std::string& fileName, std::string& text)
{
    text.clear();
    if (!IsInitialized())
        return false;
    const std::string path = JoinPath(m_ServiceFolder, fileName);
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFilePermissionRead))
        return false;
    const uint64_t length = file.GetLength();
    if (length == 0 || length > kMaxReadFileLength)
        return false;
    text.resize(static_cast<size_t>(length));
    uint64_t got = 0;
    const bool read = file.Read(length, text.data(), got) && got > 0;
    text.resize(read ? static_cast<size_t>(got) : 0);
    return read;
}

bool CloudServiceHandler::ReadFileAsync(const std::string& fileName)
{
    if (!IsInitialized())
        return false;
    CloudReadRequest* request = KavelNew<CloudReadRequest>(kMemCloudService);
    request->fileName = fileName;
    request->handler = this;
    m_Scheduler.ScheduleJob(&ReadFileJob, request);
    return true;
}

void CloudServiceHandler::ReadFileJob(void* data)
{
    auto* request = static_cast<CloudReadRequest*>(data);
    CloudServiceHandler* handler = request->handler;
    if (handler->IsInitialized())
    {
        std::string content;
        const bool result = handler->ReadFile(request->fileName, content);
        if (handler->m_Listener != nullptr)
            handler->m_Listener->OnConfigRead(*request, content, result);
    }
    request->Release();
}

bool CloudServiceHandler::Update()
{
    if (!IsInitialized() || m_Type == kCloudServiceEditorAnalytics)
        return true;
    UpdateDownloads();
    m_Producer.UpdateTimer();
    m_Dispatcher.Update();
    return false;
}
} // namespace KavelEngine::CloudWebService

using KavelEngine::CloudWebService::CloudServiceHandler;

namespace
{
void CloudServicesUpdateHook(int32_t)
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
}
} // namespace

KAVEL_IMPLEMENT_CLASS_WITH_FACTORY(CloudWebServicesManager, &CloudWebServicesManager::Produce, false)

Object* CloudWebServicesManager::Produce(MemLabelId label, ObjectCreationMode mode)
{
    Object* manager = ConstructObjectOfClass<CloudWebServicesManager>(label, mode);
    if (manager != nullptr)
        GetPlayerLoopHooks().slots[kLoopHookCloudServicesUpdate] = &CloudServicesUpdateHook;
    return manager;
}

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    const auto handlers = m_Handlers;
    for (const auto& [type, handler] : handlers)
    {
        handler->Shutdown();
        handler->ForgetManager();
        handler->Release();
    }
    m_Handlers.clear();
    m_UpdateList.clear();
    // The loop must not reach a manager that is gone.
    if (GetPlayerLoopHooks().slots[kLoopHookCloudServicesUpdate] == &CloudServicesUpdateHook)
        GetPlayerLoopHooks().slots[kLoopHookCloudServicesUpdate] = nullptr;
}

CloudServiceHandler* CloudWebServicesManager::GetOrCreateHandler(int32_t type)
{
    const auto it = m_Handlers.find(type);
    if (it != m_Handlers.end())
        return it->second;
    if (type != KavelEngine::CloudWebService::kCloudServiceAnalytics &&
        type != KavelEngine::CloudWebService::kCloudServiceEditorAnalytics)
        return nullptr;
    CloudServiceHandler* handler = KavelNew<CloudServiceHandler>(kMemCloudService, this, type);
    m_Handlers[type] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        if ((*it)->Update())
            it = m_UpdateList.erase(it);
        else
            ++it;
    }
}

void CloudWebServicesManager::AddToUpdateList(CloudServiceHandler* handler)
{
    m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(CloudServiceHandler* handler)
{
    m_UpdateList.remove(handler);
}

void CloudWebServicesManager::ForgetHandler(CloudServiceHandler* handler)
{
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->second == handler)
        {
            m_Handlers.erase(it);
            return;
        }
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetManagerPtrFromContext(ManagerContext::kCloudWebServicesManager));
}
