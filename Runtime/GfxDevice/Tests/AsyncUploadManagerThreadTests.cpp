#include "Runtime/Files/Tests/AsyncReadTestSupport.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kMiB = 1u << 20;
constexpr size_t kUploadSeed = 5;

class AsyncUploadManagerTest : public AsyncReadTest
{
protected:
    AsyncUploadCommand* Queue(uint32_t size, uint64_t offset = 0)
    {
        AsyncUploadCommand* command = m_Manager.AllocateCommand();
        command->filePath = m_File;
        command->fileOffset = offset;
        command->imageDataSize = size;
        m_Manager.QueueCommand(command);
        return command;
    }

    // What the device's upload step does, reduced to the ring: the finished
    // reads, in issue order, have their bytes checked and are completed.
    int CompleteFinishedUploads()
    {
        int count = 0;
        for (;;)
        {
            AsyncUploadReadSlot& slot = m_Manager.GetReadSlot(m_NextToComplete);
            if (slot.command == nullptr || slot.read.GetStatus() == kAsyncReadInProgress)
                return count;
            EXPECT_EQ(slot.read.GetStatus(), kAsyncReadDone);
            const uint8_t* data = slot.command->buffer;
            EXPECT_TRUE(MatchesPattern(std::vector<uint8_t>(data, data + slot.read.size), kUploadSeed,
                                       slot.command->fileOffset));
            m_Manager.CompleteCommand(slot.command);
            slot.Free();
            m_NextToComplete = (m_NextToComplete + 1) % AsyncUploadManager::kReadSlotCount;
            ++count;
        }
    }

    void WaitForReads()
    {
        for (int i = 0; i < AsyncUploadManager::kReadSlotCount; ++i)
            WaitForAsyncRead(m_Manager.GetReadSlot(i).read);
    }

    int32_t OffsetInRing(const AsyncUploadCommand* command) const
    {
        return command->buffer == nullptr ? -1 : int32_t(command->buffer - m_Manager.GetRing()->GetMemory());
    }

    std::string m_File = MakeFile("data.bin", kUploadSeed, kMiB);
    AsyncUploadManager m_Manager;
    int m_NextToComplete = 0;
};

TEST_F(AsyncUploadManagerTest, RingFollowsTheSettingGrowsForALargeCommandOnlyWhileIdleAndGoesWhenAllIsDone)
{
    m_File = MakeFile("large.bin", kUploadSeed, 5 * kMiB + 17);
    AsyncUploadCommand* small = Queue(1000, 3);
    m_Manager.UpdateBufferSize(4);
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetBufferSize(), 4u * kMiB);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 4194304u);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(small->bufferSize, 1000u);

    AsyncUploadCommand* large = Queue(5 * kMiB, 17);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), large);
    EXPECT_EQ(m_Manager.GetRequiredSize(), 5 * kMiB);
    m_Manager.UpdateBufferSize(4); // the small read may still be in flight
    WaitForReads();
    m_Manager.UpdateBufferSize(4); // issued 1, completed 0: still in flight
    EXPECT_EQ(m_Manager.GetBufferSize(), 4u * kMiB);

    EXPECT_EQ(CompleteFinishedUploads(), 1);
    m_Manager.UpdateBufferSize(4);
    EXPECT_EQ(m_Manager.GetBufferSize(), 5 * kMiB);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 8 * kMiB);
    EXPECT_EQ(m_Manager.GetPeakSize(), 5 * kMiB);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), nullptr);
    EXPECT_EQ(OffsetInRing(large), 0);

    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 1);
    EXPECT_EQ(m_Manager.GetIssuedCount(), 2u);
    m_Manager.UpdateBufferSize(4);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetBufferSize(), 0u);
    EXPECT_EQ(m_Manager.GetRequiredSize(), 0u);
    EXPECT_EQ(m_Manager.GetPeakSize(), 5 * kMiB);
    EXPECT_EQ(m_Manager.GetIssuedCount(), 0u);
    EXPECT_EQ(m_Manager.GetCompletedCount(), 0u);
    EXPECT_EQ(m_Manager.GetRequestedCount(), 0u);
    EXPECT_TRUE(m_Log.lines().empty());
}

TEST_F(AsyncUploadManagerTest, IssuesInQueueOrderWrapsToTheStartAndAnUnfitCommandBlocksTheOnesBehind)
{
    constexpr uint32_t kKiB = 1024;
    AsyncUploadCommand* first = Queue(768 * kKiB);
    AsyncUploadCommand* second = Queue(128 * kKiB + 1, 9); // staging rounded up to 4 bytes
    m_Manager.UpdateBufferSize(1);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(OffsetInRing(first), 0);
    EXPECT_EQ(OffsetInRing(second), int32_t(768 * kKiB));
    EXPECT_EQ(second->bufferSize, 128 * kKiB + 4);

    AsyncUploadCommand* blocked = Queue(384 * kKiB);
    AsyncUploadCommand* behind = Queue(16);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), blocked);
    EXPECT_EQ(behind->buffer, nullptr);

    // The bytes come back: the end is still too short, the start is free.
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 2);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(OffsetInRing(blocked), 0);
    EXPECT_EQ(OffsetInRing(behind), int32_t(384 * kKiB));
    EXPECT_EQ(m_Manager.GetRing()->GetWrapCount(), 1u);
    EXPECT_EQ(m_Manager.GetReadSlot(2).command, blocked);
    EXPECT_EQ(m_Manager.GetReadSlot(3).command, behind);

    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 2);
    m_Manager.UpdateBufferSize(1);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
}

TEST_F(AsyncUploadManagerTest, ABufferSettingOf0SizesTheRingForTheWaitingCommand)
{
    AsyncUploadCommand* command = Queue(100);
    m_Manager.UpdateBufferSize(0);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), command);
    EXPECT_EQ(m_Manager.GetRequiredSize(), 100u);
    m_Manager.UpdateBufferSize(0);
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 128u);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(OffsetInRing(command), 0);
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 1);
}

TEST_F(AsyncUploadManagerTest, StagingHoldsTheImageAndASecondSetRoundedTo4AndTheReadTakesTheFirstImage)
{
    const struct
    {
        uint32_t image;
        bool second;
        uint32_t secondData;
        uint32_t decoded;
        uint32_t staging;
    } cases[] = {
        {10, false, 0, 0, 12}, {8, false, 0, 0, 8}, {8, false, 100, 100, 8}, {10, true, 5, 7, 24}, {1, true, 0, 0, 4},
    };
    std::vector<AsyncUploadCommand*> commands;
    for (const auto& c : cases)
    {
        AsyncUploadCommand* command = Queue(c.image);
        command->hasSecondImageSet = c.second;
        command->secondImageDataSize = c.secondData;
        command->secondImageDecodedSize = c.decoded;
        commands.push_back(command);
    }
    m_Manager.UpdateBufferSize(1);
    m_Manager.IssuePendingReads();
    int32_t at = 0;
    for (size_t i = 0; i < commands.size(); ++i)
    {
        EXPECT_EQ(commands[i]->bufferSize, cases[i].staging) << i;
        EXPECT_EQ(OffsetInRing(commands[i]), at) << i;
        EXPECT_EQ(m_Manager.GetReadSlot(int(i)).read.size, cases[i].image) << i;
        at += int32_t(cases[i].staging);
    }
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), int(commands.size()));
}

TEST_F(AsyncUploadManagerTest, WithEverySlotBusyNoReadStartsUntilOneIsFree)
{
    std::vector<AsyncUploadCommand*> commands;
    for (int i = 0; i <= AsyncUploadManager::kReadSlotCount; ++i)
        commands.push_back(Queue(16, uint64_t(i) * 16));
    m_Manager.UpdateBufferSize(1);
    m_Manager.IssuePendingReads();
    AsyncUploadCommand* last = commands.back();
    EXPECT_EQ(m_Manager.GetIssuedCount(), uint32_t(AsyncUploadManager::kReadSlotCount));
    EXPECT_EQ(m_Manager.GetPendingCommand(), last);

    // Finished reads still hold their slots until the upload side takes them.
    WaitForReads();
    m_Manager.IssuePendingReads();
    EXPECT_EQ(last->buffer, nullptr);

    AsyncUploadReadSlot& slot = m_Manager.GetReadSlot(0);
    m_Manager.CompleteCommand(slot.command);
    slot.Free();
    ++m_NextToComplete;
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), nullptr);
    EXPECT_EQ(slot.command, last);
    EXPECT_EQ(m_Manager.GetIssuedCount(), uint32_t(AsyncUploadManager::kReadSlotCount + 1));
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), AsyncUploadManager::kReadSlotCount);
}

TEST_F(AsyncUploadManagerTest, LoadersQueueFromTheirThreadsWhileTheMainThreadIssuesAndUploads)
{
    constexpr int kLoaders = 4;
    constexpr int kPerLoader = 40;
    std::vector<std::thread> loaders;
    for (int t = 0; t < kLoaders; ++t)
        loaders.emplace_back([&, t] {
            for (int i = 0; i < kPerLoader; ++i)
            {
                Queue(uint32_t(4096 + 1000 * t + 13 * i), uint64_t(t * 100000 + i * 7));
            }
        });
    int completed = 0;
    while (completed < kLoaders * kPerLoader)
    {
        completed += CompleteFinishedUploads();
        // A setting of 0: the ring follows the largest command alone.
        m_Manager.UpdateBufferSize(0);
        m_Manager.IssuePendingReads();
        std::this_thread::yield();
    }
    for (std::thread& loader : loaders)
        loader.join();
    m_Manager.UpdateBufferSize(0);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRequestedCount(), 0u);
    EXPECT_TRUE(m_Log.lines().empty());
}
} // namespace
