#pragma once

// Posts data blocks to the events endpoint, one block and one request at a
// time, from the producer's closed blocks or from the archive, with retries,
// continuous-request pauses, expiry and statistics headers.

#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Cloud/DataProducer.h"
#include "Runtime/Cloud/RestClient.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace KavelEngine::CloudWebService
{
class ICloudJobScheduler;

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateRunning = 1,
        kStateReady = 3,
    };

    DataDispatcher();
    ~DataDispatcher() override = default;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    void OnBlockStarted(DataBlock* block) override;
    void OnBlockReady(DataBlock* block) override;
    void OnBlockArchived(DataBlock* block) override;
    void OnRestDownloaderDone(RestDownloader* downloader) override;

    bool Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler,
                    IRestClient* client);
    // The record stays the caller's; it is read under GetSettingsMutex.
    bool Start(const DispatchSettings* settings);
    bool Stop();
    bool Shutdown();
    void ResetRetry();
    void Update();

    // Cloud worker.
    void DispatchNext();
    void OnPostSucceeded();
    void OnWaitElapsed();

    std::mutex& GetSettingsMutex() { return m_SettingsMutex; }
    // Held while the worker sets a request's headers and posts it; whoever
    // replaces the client's headers holds it too. Recursive: without a
    // worker, a job scheduled under it runs at once on the same thread.
    std::recursive_mutex& GetSendMutex() { return m_SendMutex; }
    int32_t GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load() != 0; }
    int32_t GetWait() const { return m_Wait.load(); }
    int32_t GetContinuousCount() const { return m_ContinuousCount.load(); }
    const std::string& GetRequestBody() const { return m_RequestBody; }
    DataBlock* GetInFlightBlock() const { return m_InFlight.load(); }
    RestDownloader& GetDownloader() { return m_Downloader; }
    const std::map<std::string, int32_t>& GetDeleteFailures() const { return m_DeleteFailures; }

    // "data_block_id": SpookyHash V2 with both seeds 0, 32 lowercase hex digits.
    static std::string DataBlockId(const std::string& body);
    static std::string BuildBody(const DataBlock& block, size_t count, const DispatchSettings& settings);

private:
    static void DispatchNextJob(void* data);
    static void PostSucceededJob(void* data);
    static void WaitElapsedJob(void* data);

    DispatchSettings Snapshot();
    bool HasSettings();
    bool TakeBlock(DataBlock* block);
    size_t BuildAndSend(DataBlock* block);
    void SetStatisticsHeaders(size_t eventCount);
    void SetBodyHeaders();
    void Send();
    DataBlock* FindNextArchivedBlock(const DispatchSettings& settings);
    void TryDelete(const std::string& name);
    bool FinishBlock(DataBlock* block, const DispatchSettings& settings);
    void FinishStoppedBlock(DataBlock* block);
    static bool IsExpired(uint32_t creationTime, const DispatchSettings& settings);

    std::atomic<int32_t> m_State{kStateNone};
    std::mutex m_SettingsMutex;
    const DispatchSettings* m_Settings = nullptr;
    std::string m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    std::string m_FillingBlockName;
    std::atomic<uint8_t> m_Idle{1};
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    size_t m_RequestEventCount = 0;
    uint64_t m_DataRetryCount = 0;
    // Main thread.
    uint64_t m_RetryIndex = 0;
    // Set on the main thread after a failure and on the worker for a
    // continuous-request pause: the wait is published last.
    std::atomic<uint32_t> m_LastFailureTime{0};
    std::atomic<int32_t> m_Wait{0};
    std::atomic<int32_t> m_ContinuousCount{0};
    int32_t m_ExpiredDropped = 0;
    IRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    std::string m_RequestBody;
    // The statistics of the current body, kept for its later sends.
    struct
    {
        std::string eventCount;
        std::string dataBlockId;
        std::string expiredDropped;
    } m_BodyHeaders;
    std::recursive_mutex m_SendMutex;
    std::atomic<DataBlock*> m_InFlight{nullptr};
    DataBlock m_OwnBlock;
    std::map<std::string, int32_t> m_DeleteFailures;
};
} // namespace KavelEngine::CloudWebService
