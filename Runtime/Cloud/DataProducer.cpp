#include "Runtime/Cloud/DataProducer.h"

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace KavelEngine::CloudWebService
{
namespace
{
struct TimerJobData
{
    DataProducer* producer;
    int32_t slot;
};
} // namespace

bool DataProducer::Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kStateNone)
        return false;
    m_Scheduler = scheduler;
    m_CurrentBlock.store(kNoBlock);
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].slotIndex = static_cast<uint16_t>(i);
        m_Blocks[i].owner = this;
        m_Blocks[i].folder = archiveFolder;
    }
    m_State.store(kStateReady);
    return true;
}

bool DataProducer::Start(const std::string& headerText, int32_t maxEventsPerBlock, int32_t timeoutSeconds)
{
    const int32_t state = m_State.load();
    if (state == kStateNone)
        return false;
    if (state == kStateRunning)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_SettingsMutex);
        m_MaxEventsPerBlock = maxEventsPerBlock;
        m_TimeoutSeconds = timeoutSeconds;
        m_HeaderText = headerText;
    }
    m_TimerFlag.store(0);
    m_ArmedKey.store(0);
    m_LastSeenKey = 0;
    m_State.store(kStateRunning);
    return true;
}

int32_t DataProducer::GetMaxEventsPerBlock()
{
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    return m_MaxEventsPerBlock;
}

std::string DataProducer::GetHeaderText()
{
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    return m_HeaderText;
}

bool DataProducer::QueueEvent(SharedEventRecord* event)
{
    const int32_t state = m_State.load();
    if (event == nullptr || (state != kStateRunning && state != kStatePaused))
        return false;
    m_PendingAdds.fetch_add(1);
    event->owner = this;
    event->Retain();
    m_Scheduler->ScheduleJob(&AddEventJob, event);
    return true;
}

void DataProducer::AddEventJob(void* data)
{
    auto* event = static_cast<SharedEventRecord*>(data);
    DataProducer* producer = event->owner;
    producer->AddEvent(event);
    event->Release();
    producer->m_PendingAdds.fetch_sub(1);
}

DataBlock* DataProducer::AcquireBlock()
{
    for (DataBlock& block : m_Blocks)
    {
        if (block.inUse)
            continue;
        block.inUse = true;
        block.headerText = GetHeaderText();
        m_CurrentBlock.store(block.slotIndex);
        return &block;
    }
    m_CurrentBlock.store(kNoBlock);
    return nullptr;
}

void DataProducer::ArmTimer(DataBlock* block)
{
    m_ArmedKey.store(block->GetKey());
    block->timerArmed.store(1);
    block->timerExpired.store(0);
    m_TimerFlag.store(1);
}

void DataProducer::AddEvent(SharedEventRecord* event)
{
    DataBlock* block = nullptr;
    const int32_t current = m_CurrentBlock.load();
    if (current != kNoBlock)
        block = &m_Blocks[current];
    else if ((block = AcquireBlock()) == nullptr)
        return; // every slot is taken: the event is dropped
    block->AddEvent(event);
    const bool full = static_cast<int64_t>(block->events.size()) >= GetMaxEventsPerBlock();
    bool close = false;
    const int32_t state = m_State.load();
    if (state == kStateRunning || state == kStatePaused)
    {
        if ((event->priority & 1) != 0)
            close = true;
        else
        {
            close = full;
            if ((event->priority & 2) != 0)
            {
                // The dispatcher learns the name at the block's first save,
                // whichever event it follows: from then on the open block's
                // folder is in the archive, and a scan that took it would
                // post it while it fills and delete events added since.
                const bool firstSave = block->name.empty();
                block->Save();
                if (firstSave && m_Listener != nullptr)
                    m_Listener->OnBlockStarted(block);
            }
        }
        if (!close && block->timerArmed.load() == 0)
            ArmTimer(block);
    }
    else
        close = full || m_PendingAdds.load() == 1;
    if (close)
    {
        m_TimerFlag.store(0);
        CloseBlock(block);
    }
}

void DataProducer::CloseBlock(DataBlock* block)
{
    int32_t expected = block->slotIndex;
    m_CurrentBlock.compare_exchange_strong(expected, kNoBlock);
    block->timerArmed.store(0);
    block->timerExpired.store(0);
    if (block->dirty)
        block->Save();
    const int32_t state = m_State.load();
    if (m_Listener != nullptr && (state == kStateRunning || state == kStatePaused))
        m_Listener->OnBlockReady(block);
    else if (m_Listener != nullptr)
        m_Listener->OnBlockArchived(block);
    if (!block->held)
        block->Reset();
}

void DataProducer::UpdateTimer()
{
    if (m_State.load() != kStateRunning || m_TimerFlag.load() == 0)
        return;
    const uint32_t now = CloudNowSeconds();
    const uint64_t armed = m_ArmedKey.load();
    uint32_t start = now;
    if (m_LastSeenKey == armed)
        start = m_SeenTime;
    else
    {
        m_SeenTime = now;
        m_LastSeenKey = armed;
    }
    int32_t timeout;
    {
        std::lock_guard<std::mutex> lock(m_SettingsMutex);
        timeout = m_TimeoutSeconds;
    }
    if (static_cast<int64_t>(now) - static_cast<int64_t>(start) < timeout)
        return;
    m_TimerFlag.store(0);
    const int32_t slot = static_cast<int32_t>(m_LastSeenKey & 0xFFFF);
    if (slot >= kSlotCount)
        return;
    m_Blocks[slot].timerExpired.store(1);
    static_assert(kSlotCount == 4);
    auto* data = KavelNew<TimerJobData>(kMemCloudService, TimerJobData{this, slot});
    m_Scheduler->ScheduleJob(&TimerJob, data);
}

void DataProducer::TimerJob(void* data)
{
    auto* job = static_cast<TimerJobData*>(data);
    DataProducer* producer = job->producer;
    DataBlock& block = producer->m_Blocks[job->slot];
    KavelDelete(job, kMemCloudService);
    const int32_t state = producer->m_State.load();
    if (block.timerArmed.load() != 0 && block.timerExpired.load() != 0 &&
        (state == kStateRunning || state == kStatePaused))
        producer->CloseBlock(&block);
}

bool DataProducer::Pause(bool closeBlock)
{
    if (m_State.load() != kStateRunning)
        return false;
    m_State.store(kStatePaused);
    if (closeBlock)
        m_Scheduler->ScheduleJob(&PauseJob, this);
    return true;
}

void DataProducer::PauseJob(void* data)
{
    auto* producer = static_cast<DataProducer*>(data);
    producer->m_TimerFlag.store(0);
    const int32_t current = producer->m_CurrentBlock.load();
    if (current != kNoBlock)
        producer->CloseBlock(&producer->m_Blocks[current]);
}

bool DataProducer::Stop()
{
    const int32_t state = m_State.load();
    if (state != kStateRunning && state != kStatePaused)
        return false;
    m_State.store(kStateReady);
    m_TimerFlag.store(0);
    // Closed here, at once, unless an add is still queued (the last one
    // closes it); no job runs meanwhile.
    std::lock_guard<std::recursive_mutex> lock(m_Scheduler->GetJobMutex());
    const int32_t current = m_CurrentBlock.load();
    if (m_PendingAdds.load() == 0 && current != kNoBlock)
        CloseBlock(&m_Blocks[current]);
    return true;
}

bool DataProducer::Shutdown()
{
    if (m_State.load() == kStateNone)
        return false;
    m_State.store(kStateNone);
    return true;
}
} // namespace KavelEngine::CloudWebService
