#pragma once

// Groups queued events into data blocks on the cloud worker, closes them by
// size, priority, time-out, pause and stop, saves them to the archive and
// offers them to the dispatcher.

#include "Runtime/Cloud/DataBlock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace KavelEngine::CloudWebService
{
class ICloudJobScheduler;

class IDataProducerListener
{
public:
    // The open block was saved for the first time: its folder is in the
    // archive while it is still being filled.
    virtual void OnBlockStarted(DataBlock* block) = 0;
    virtual void OnBlockReady(DataBlock* block) = 0;
    virtual ~IDataProducerListener() = default;
    // The block was closed while not running: it stays in the archive, and
    // is no longer being filled.
    virtual void OnBlockArchived(DataBlock* block) { (void)block; }
};

class DataProducer
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateRunning = 1,
        kStatePaused = 2,
        kStateReady = 3,
    };
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kNoBlock = 4;

    DataProducer() = default;
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const std::string& headerText, int32_t maxEventsPerBlock, int32_t timeoutSeconds);
    bool QueueEvent(SharedEventRecord* event);
    bool Pause(bool closeBlock);
    bool Stop();
    bool Shutdown();
    void UpdateTimer();

    // Cloud worker.
    void AddEvent(SharedEventRecord* event);
    void CloseBlock(DataBlock* block);

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(); }
    int32_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int32_t GetPendingAdds() const { return m_PendingAdds.load(); }
    DataBlock& GetSlot(int32_t index) { return m_Blocks[index]; }
    int32_t GetMaxEventsPerBlock();
    std::string GetHeaderText();

private:
    static void AddEventJob(void* data);
    static void TimerJob(void* data);
    static void PauseJob(void* data);
    DataBlock* AcquireBlock();
    void ArmTimer(DataBlock* block);

    std::atomic<int32_t> m_State{kStateNone};
    // Start writes these on the main thread while jobs read them.
    std::mutex m_SettingsMutex;
    int32_t m_MaxEventsPerBlock = 0;
    int32_t m_TimeoutSeconds = 0;
    std::string m_HeaderText;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kSlotCount];
    std::atomic<int32_t> m_CurrentBlock{kNoBlock};
    std::atomic<int32_t> m_PendingAdds{0};
    std::atomic<int32_t> m_TimerFlag{0};
    std::atomic<uint64_t> m_ArmedKey{0};
    // Main thread only.
    uint64_t m_LastSeenKey = 0;
    uint32_t m_SeenTime = 0;
};
} // namespace KavelEngine::CloudWebService
