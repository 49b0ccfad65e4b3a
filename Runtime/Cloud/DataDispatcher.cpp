#include "Runtime/Cloud/DataDispatcher.h"

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Files/FileFunctions.h"

#include <set>

namespace KavelEngine::CloudWebService
{
DataDispatcher::DataDispatcher()
{
    m_Downloader.SetListener(this);
}

DispatchSettings DataDispatcher::Snapshot()
{
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    return m_Settings != nullptr ? *m_Settings : DispatchSettings();
}

bool DataDispatcher::HasSettings()
{
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    return m_Settings != nullptr;
}

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize,
                                ICloudJobScheduler* scheduler, IRestClient* client)
{
    if (m_State.load() != kStateNone)
        return false;
    m_ReadBuffer = buffer;
    m_ReadBufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_InFlight.store(nullptr);
    m_OwnBlock.Reset();
    m_OwnBlock.folder = archiveFolder;
    m_FillingBlockName.clear();
    m_ArchiveFolder = archiveFolder;
    m_Client = client;
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Downloader);
    m_State.store(kStateReady);
    return true;
}

bool DataDispatcher::Start(const DispatchSettings* settings)
{
    const int32_t state = m_State.load();
    if (state == kStateNone)
        return false;
    if (state == kStateRunning)
        return true;
    std::string url;
    {
        std::lock_guard<std::mutex> lock(m_SettingsMutex);
        m_Settings = settings;
        url = settings != nullptr ? settings->eventsUrl : std::string();
    }
    m_Client->SetUrl(url);
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    m_State.store(kStateRunning);
    if (m_InFlight.load() == nullptr)
        m_Scheduler->ScheduleJob(&DispatchNextJob, this);
    return true;
}

bool DataDispatcher::Stop()
{
    int32_t expected = kStateRunning;
    return m_State.compare_exchange_strong(expected, kStateReady);
}

bool DataDispatcher::Shutdown()
{
    m_State.store(kStateNone);
    return true;
}

void DataDispatcher::ResetRetry()
{
    m_RetryIndex = 0;
    if (m_Wait.load() != 0)
    {
        const DispatchSettings settings = Snapshot();
        m_Wait.store(settings.retryIntervals.empty() ? 60 : settings.retryIntervals[0]);
    }
}

void DataDispatcher::Update()
{
    if (m_State.load() != kStateRunning)
        return;
    if (m_Client->NeedsPolling())
        m_Client->Poll();
    const int32_t wait = m_Wait.load();
    if (wait != 0 && static_cast<int64_t>(CloudNowSeconds()) - m_LastFailureTime.load() >= wait)
    {
        m_Wait.store(0);
        m_Scheduler->ScheduleJob(&WaitElapsedJob, this);
    }
}

void DataDispatcher::OnBlockStarted(DataBlock* block)
{
    m_FillingBlockName = block->name;
}

void DataDispatcher::OnBlockReady(DataBlock* block)
{
    m_FillingBlockName.clear();
    if (m_Idle.load() != 0 && !Snapshot().eventsUrl.empty())
        TakeBlock(block);
}

void DataDispatcher::OnBlockArchived(DataBlock* block)
{
    // Its folder is an ordinary archived block now; the scan must not stop there.
    if (!block->name.empty() && block->name == m_FillingBlockName)
        m_FillingBlockName.clear();
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    if (m_State.load() != kStateRunning)
        return;
    const int32_t status = m_Client->GetResponseCode();
    if (downloader->IsFailed() && (status < 400 || status > 499))
    {
        if (!HasSettings())
            return;
        const DispatchSettings settings = Snapshot();
        if (m_RetryIndex + 1 < settings.retryIntervals.size())
            ++m_RetryIndex;
        m_LastFailureTime.store(CloudNowSeconds());
        m_Wait.store(settings.retryIntervals.empty()
                         ? 60
                         : settings.retryIntervals[std::min<size_t>(m_RetryIndex, settings.retryIntervals.size() - 1)]);
        return;
    }
    m_Wait.store(0);
    m_RetryIndex = 0;
    m_Scheduler->ScheduleJob(&PostSucceededJob, this);
}

void DataDispatcher::DispatchNextJob(void* data)
{
    static_cast<DataDispatcher*>(data)->DispatchNext();
}

void DataDispatcher::PostSucceededJob(void* data)
{
    static_cast<DataDispatcher*>(data)->OnPostSucceeded();
}

void DataDispatcher::WaitElapsedJob(void* data)
{
    static_cast<DataDispatcher*>(data)->OnWaitElapsed();
}

bool DataDispatcher::TakeBlock(DataBlock* block)
{
    if (m_State.load() != kStateRunning)
        return false;
    m_Idle.store(0);
    block->inUse = true;
    block->held = true;
    m_InFlight.store(block);
    if (BuildAndSend(block) != 0)
        return true;
    block->DeleteFolder(block->name);
    block->Reset();
    m_InFlight.store(nullptr);
    m_Idle.store(1);
    return false;
}

void DataDispatcher::DispatchNext()
{
    const DispatchSettings settings = Snapshot();
    // Without an endpoint nothing is posted: the archive keeps the blocks.
    if (!settings.eventsUrl.empty())
    {
        while (m_InFlight.load() == nullptr && m_State.load() == kStateRunning)
        {
            DataBlock* block = FindNextArchivedBlock(settings);
            if (block == nullptr)
                break;
            TakeBlock(block);
        }
    }
    if (m_InFlight.load() == nullptr)
    {
        m_Idle.store(1);
        m_ContinuousCount.store(0);
    }
}

std::string DataDispatcher::BuildBody(const DataBlock& block, size_t count, const DispatchSettings& settings)
{
    std::string body;
    if (settings.legacyForm)
    {
        body += '{';
        if (!block.headerText.empty())
            body += "\"" + settings.headerKey + "\":" + block.headerText + ",";
        body += "\"" + settings.eventsKey + "\":[";
        bool first = true;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string& text = block.events[i]->text;
            if (text.empty())
                continue;
            if (!first)
                body += ',';
            body += text;
            first = false;
        }
        body += "]}";
    }
    else
    {
        if (!block.headerText.empty())
            body += "{\"" + settings.headerKey + "\":" + block.headerText + "}\n";
        for (size_t i = 0; i < count; ++i)
        {
            const std::string& text = block.events[i]->text;
            if (text.empty())
                continue;
            body += text;
            body += '\n';
        }
    }
    return body;
}

std::string DataDispatcher::DataBlockId(const std::string& body)
{
    uint64_t halves[2] = {0, 0};
    SpookyHash128(body.data(), body.size(), &halves[0], &halves[1]);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const uint64_t half : halves)
        for (int byte = 0; byte < 8; ++byte)
        {
            const auto value = static_cast<uint8_t>(half >> (8 * byte));
            text += kHex[value >> 4];
            text += kHex[value & 15];
        }
    return text;
}

size_t DataDispatcher::BuildAndSend(DataBlock* block)
{
    const DispatchSettings settings = Snapshot();
    size_t count = block->events.size();
    if (settings.maxEventsPerRequest > 0)
        count = std::min(count, static_cast<size_t>(settings.maxEventsPerRequest));
    m_RequestEventCount = count;
    if (count == 0)
        return 0;
    m_RequestBody = BuildBody(*block, count, settings);
    SetStatisticsHeaders(count);
    const int32_t continuous = m_ContinuousCount.fetch_add(1) + 1;
    if (settings.maxContinuousRequests != 0 && continuous > settings.maxContinuousRequests &&
        settings.continuousPauseSeconds != 0)
    {
        m_LastFailureTime.store(CloudNowSeconds());
        m_Wait.store(settings.continuousPauseSeconds);
        m_ContinuousCount.store(1);
        return count;
    }
    Send();
    return count;
}

void DataDispatcher::SetStatisticsHeaders(size_t eventCount)
{
    m_DataRetryCount = 0;
    m_BodyHeaders.eventCount = std::to_string(eventCount);
    m_BodyHeaders.dataBlockId = DataBlockId(m_RequestBody);
    m_BodyHeaders.expiredDropped = std::to_string(m_ExpiredDropped);
    m_ExpiredDropped = 0;
    std::lock_guard<std::recursive_mutex> lock(m_SendMutex);
    SetBodyHeaders();
}

void DataDispatcher::SetBodyHeaders()
{
    m_Client->SetRequestHeader("event_count", m_BodyHeaders.eventCount);
    m_Client->SetBody(m_RequestBody.data(), m_RequestBody.size());
    m_Client->SetRequestHeader("data_block_id", m_BodyHeaders.dataBlockId);
    m_Client->SetRequestHeader("expired_session_dropped", m_BodyHeaders.expiredDropped);
}

void DataDispatcher::Send()
{
    ++m_DataRetryCount;
    // New dispatch settings replace the client's headers from the main
    // thread; they wait for this send, and whatever they replaced since the
    // body was built is set again, so no post goes out without its body's
    // statistics.
    std::lock_guard<std::recursive_mutex> lock(m_SendMutex);
    SetBodyHeaders();
    m_Client->SetRequestHeader("data_retry_count", std::to_string(m_DataRetryCount));
    m_Client->SetRequestHeader("continuous_request", std::to_string(m_ContinuousCount.load()));
    m_Client->Post();
}

bool DataDispatcher::IsExpired(uint32_t creationTime, const DispatchSettings& settings)
{
    if (settings.archiveExpirySeconds <= 0)
        return false;
    const uint32_t now = CloudNowSeconds();
    // A time after now (the clock was set back) does not expire.
    return creationTime >= 1 && creationTime <= now &&
           static_cast<int64_t>(now) - creationTime >= settings.archiveExpirySeconds;
}

void DataDispatcher::TryDelete(const std::string& name)
{
    if (m_OwnBlock.DeleteFolder(name))
        m_DeleteFailures.erase(name);
    else
        ++m_DeleteFailures[name];
}

DataBlock* DataDispatcher::FindNextArchivedBlock(const DispatchSettings& settings)
{
    for (int walk = 0; walk < 2; ++walk)
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(m_ArchiveFolder.c_str(), 0, entries);
        for (const std::string& entry : entries)
        {
            const std::string name = GetLastPathComponent(entry);
            if (name == m_FillingBlockName)
                return nullptr;
            if (m_DeleteFailures.count(name) != 0)
            {
                TryDelete(name);
                continue;
            }
            uint64_t id = 0;
            for (size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9' && id < 1000000000000000000ull;
                 ++i)
                id = id * 10 + static_cast<uint64_t>(name[i] - '0');
            const uint64_t created = id / 100000u;
            if (created <= 0xFFFFFFFFull && IsExpired(static_cast<uint32_t>(created), settings))
            {
                ++m_ExpiredDropped;
                TryDelete(name);
                continue;
            }
            if (m_OwnBlock.IsMarkedDone(name))
            {
                TryDelete(name);
                continue;
            }
            m_OwnBlock.Reset();
            if (m_OwnBlock.Load(name, m_ReadBuffer, m_ReadBufferSize))
                return &m_OwnBlock;
            m_OwnBlock.Reset();
            TryDelete(name);
        }
    }
    return nullptr;
}

bool DataDispatcher::FinishBlock(DataBlock* block, const DispatchSettings& settings)
{
    if (!block->DeleteFolder(block->name))
    {
        block->MarkDone(block->name);
        m_DeleteFailures[block->name] = 1;
        m_RequestBody = BuildDeleteFailedBody(*block, settings.headerKey, settings.eventsKey);
        m_RequestEventCount = 1;
        block->Reset();
        m_InFlight.store(nullptr);
        m_Idle.store(1);
        SetStatisticsHeaders(1);
        Send();
        return false;
    }
    block->Reset();
    m_InFlight.store(nullptr);
    m_Idle.store(1);
    return true;
}

void DataDispatcher::FinishStoppedBlock(DataBlock* block)
{
    if (block->dirty)
    {
        if (block->events.empty())
            block->DeleteFolder(block->name);
        else
            block->Save();
    }
    block->Reset();
    m_InFlight.store(nullptr);
    m_Idle.store(1);
    // Started again meanwhile: Start saw this block in flight and left the
    // scan to its end, here.
    if (m_State.load() == kStateRunning)
        DispatchNext();
}

void DataDispatcher::OnPostSucceeded()
{
    DataBlock* block = m_InFlight.load();
    if (block == nullptr)
    {
        DispatchNext();
        return;
    }
    block->RemoveFirstEvents(m_RequestEventCount);
    if (m_State.load() != kStateRunning)
    {
        FinishStoppedBlock(block);
        return;
    }
    BuildAndSend(block);
    if (block->events.empty() && FinishBlock(block, Snapshot()))
        DispatchNext();
}

void DataDispatcher::OnWaitElapsed()
{
    DataBlock* block = m_InFlight.load();
    if (block == nullptr || m_State.load() != kStateRunning)
        return;
    const DispatchSettings settings = Snapshot();
    if (IsExpired(block->creationTime, settings))
    {
        ++m_ExpiredDropped;
        if (FinishBlock(block, settings))
            DispatchNext();
        return;
    }
    Send();
}
} // namespace KavelEngine::CloudWebService
