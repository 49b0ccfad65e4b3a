/*
 * Drives AsyncUploadManager through its cycle: a command is allocated and queued, gets space in a
 * ring buffer, has its file bytes read there through a read slot, and is then uploaded or failed
 * and completed. Some tests run the steps by hand, in the order UpdateBufferSize,
 * IssuePendingReads, WaitForReads, CompleteFinishedUploads. Others call Process or the device's
 * upload steps and compare the calls a recording device kept. File contents are a seeded pattern,
 * so the bytes expected at an offset can be computed. The last two tests queue from several
 * threads while the test's own thread issues and uploads.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Files/Tests/AsyncReadTestSupport.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kMiB = 1u << 20;
// Used both to make the files and to check what was read, so the two places must agree.
constexpr size_t kUploadSeed = 5;

// Holds one manager, one recording device and one pattern file per test. Tests that complete
// commands by hand share the m_NextToComplete cursor, while tests that go through Process leave
// the slots to the manager and don't touch it.
class AsyncUploadManagerTest : public AsyncReadTest
{
protected:
    // Queues a plain read without a target texture, for tests that complete commands themselves.
    // Loader threads call it too, so it changes no fixture state besides the manager. The returned
    // command may still be edited until IssuePendingReads picks it up, which the staging test
    // relies on.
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
            // Stops at the first slot that is empty or still reading, even if a later one has
            // finished. That keeps completion in issue order.
            AsyncUploadReadSlot& slot = m_Manager.GetReadSlot(m_NextToComplete);
            if (slot.command == nullptr || slot.read.GetStatus() == kAsyncReadInProgress)
                return count;
            EXPECT_EQ(slot.read.GetStatus(), kAsyncReadDone);
            const uint8_t* data = slot.command->buffer;
            // The pattern depends on the position in the file, so the command's offset is needed
            // to check its bytes.
            EXPECT_TRUE(MatchesPattern(std::vector<uint8_t>(data, data + slot.read.size), kUploadSeed,
                                       slot.command->fileOffset));
            // The command is taken from the slot, so it has to be completed before the slot is
            // freed.
            m_Manager.CompleteCommand(slot.command);
            slot.Free();
            // The slots are used round robin, so after the last one the cursor goes back to slot
            // 0.
            m_NextToComplete = (m_NextToComplete + 1) % AsyncUploadManager::kReadSlotCount;
            ++count;
        }
    }

    // A texture of width x height RGBA32 pixels per face, one mip level, read
    // from the test file at offset.
    AsyncUploadCommand* QueueTexture(AsyncUploadManager& manager, int kind, TextureID texture, int width, int height,
                                     uint64_t offset, uint32_t extraBits = 0,
                                     GfxDevice::AsyncUploadFence* fence = nullptr)
    {
        AsyncUploadCommand* command = manager.AllocateCommand();
        command->filePath = m_File;
        command->sourcePath = "Assets/wall";
        command->fileOffset = offset;
        command->target.texture = texture;
        command->target.width = width;
        command->target.height = height;
        command->target.format = 4;
        // Kind 4 is a cube map with six faces. A 2 x 2 cube has 2 * 2 * 4 = 16 bytes per face and
        // 96 bytes in all, which is also the size of its read.
        command->target.faceCount = kind == 4 ? 6 : 1;
        command->target.bytesPerFace = uint32_t(width * height * 4);
        command->imageDataSize = command->target.bytesPerFace * uint32_t(command->target.faceCount);
        command->target.uploadFlags = 2;
        // One mip level, anisotropy 1, bilinear, clamp, colour space 1.
        command->target.descriptor =
            1u | (1u << 8) | uint32_t(kind) << 14 | (1u << 22) | (1u << 25) | (1u << 27) | extraBits;
        // The fence comes from queueing, so a caller can ask for the state of the upload without
        // keeping the command.
        const GfxDevice::AsyncUploadFence queued = manager.QueueCommand(command);
        if (fence != nullptr)
            *fence = queued;
        return command;
    }

    // The file bytes as the recording device prints uploaded data.
    std::string FileBytes(uint64_t offset, size_t size) const
    {
        // The pattern is generated from the start of the file and its first offset bytes are
        // dropped, because a pattern started at the offset would hold other bytes. The result is
        // the device's hash text, ready to append to an expected call.
        const std::string bytes = Pattern(kUploadSeed, offset + size).substr(offset);
        return RecordingGfxDevice::Hash(bytes.data(), size);
    }

    // The texture calls the device received, in order.
    std::vector<std::string> TextureCalls()
    {
        std::vector<std::string> result;
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        for (const std::string& call : m_Device.calls)
            if (call.rfind("Upload", 0) == 0 || call.rfind("SetTexture", 0) == 0)
                result.push_back(call);
        // Drops the whole record, including calls that were filtered out, so the next call of this
        // method returns just what came after this one.
        m_Device.calls.clear();
        return result;
    }

    void WaitForReads()
    {
        // Waits for the reads alone. Nothing is completed or freed here, so afterwards the
        // finished reads still sit in their slots.
        for (int i = 0; i < AsyncUploadManager::kReadSlotCount; ++i)
            WaitForAsyncRead(m_Manager.GetReadSlot(i).read);
    }

    int32_t OffsetInRing(const AsyncUploadCommand* command) const
    {
        // Gives -1 for a command that has no space yet. For the others the ring must still be the
        // one the space came from, or the difference means nothing.
        return command->buffer == nullptr ? -1 : int32_t(command->buffer - m_Manager.GetRing()->GetMemory());
    }

    std::string m_File = MakeFile("data.bin", kUploadSeed, kMiB);
    AsyncUploadManager m_Manager;
    // Slot of the oldest command not yet completed by hand. A test that completes a slot without
    // CompleteFinishedUploads has to advance this itself.
    int m_NextToComplete = 0;
    RecordingGfxDevice m_Device;
};

// Takes two textures through three steps: one that issues, one that collects the finished reads,
// and one with time to upload. The two reads lie side by side in the file: 32 bytes at 8 for the 4
// x 2 texture, then 96 bytes at 40 for the cube.
TEST_F(AsyncUploadManagerTest, ProcessReadsThenUploadsWithinTheSliceAndFreesTheRingAtTheFirstIdleStep)
{
    GfxDevice::AsyncUploadFence flat, cube;
    QueueTexture(m_Manager, 2, 7, 4, 2, 8, 6u << 18, &flat); // upload mode 6 is handed over as it is
    QueueTexture(m_Manager, 4, 9, 2, 2, 40, 1u << 31, &cube);

    m_Manager.Process(m_Device, 0, 1); // sizes the ring and issues both reads
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetIssuedCount(), 2u);
    WaitForReads();
    m_Manager.Process(m_Device, 0, 1); // a slice of 0 polls the slots but uploads nothing
    EXPECT_TRUE(TextureCalls().empty());
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(flat));
    // The slots are free although neither fence is released, so a finished command waits for its
    // upload outside the slots and new reads could start meanwhile.
    EXPECT_TRUE(m_Manager.GetReadSlot(0).IsFree());
    EXPECT_TRUE(m_Manager.GetReadSlot(1).IsFree());

    // With time in the slice both uploads run in queue order, each followed by its parameters and
    // name. The same step leaves the manager idle, so the ring is gone and the request count is
    // back to 0.
    m_Manager.Process(m_Device, 1000, 1);
    const std::vector<std::string> expected = {
        "UploadTexture2D 7 2 4 2 4 1 2 6 1 " + FileBytes(8, 32),
        "SetTextureParams 7 2 1 1 1 0 1 0.000000 2",
        "SetTextureName 7 " + m_File,
        "UploadTextureCube 9 16 2 4 1 2 1 " + FileBytes(40, 96),
        "SetTextureParams 9 4 1 1 1 1 1 0.000000 2",
        "SetTextureName 9 " + m_File,
    };
    EXPECT_EQ(TextureCalls(), expected);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(flat));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(cube));
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRequestedCount(), 0u);
    EXPECT_TRUE(m_Log.lines().empty());
}

// Covers two ways to end without an upload: a file that can't be read, and data whose conversion
// has nowhere to put its images. In both cases the fence must still be released, or a waiter would
// never return.
TEST_F(AsyncUploadManagerTest, FailedReadsAndUnconvertedDataCompleteWithoutUploadAndBytesGoBackInIssueOrder)
{
    GfxDevice::AsyncUploadFence good, missing, unconverted;
    QueueTexture(m_Manager, 2, 3, 4, 4, 0, 0, &good);
    AsyncUploadCommand* lost = QueueTexture(m_Manager, 2, 4, 4, 4, 0, 0, &missing);
    // Changing the path after queueing works here because reads are issued by Process, which has
    // not run yet.
    lost->filePath = m_Folder / "absent.bin";
    m_Manager.Process(m_Device, 0, 1);
    WaitForReads();

    // Even with a slice of 0 the failed read is completed, as it needs no upload time, while the
    // older good one keeps waiting.
    m_Manager.Process(m_Device, 0, 1);
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(good));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(missing));
    EXPECT_TRUE(
        m_Log.Contains("async texture load: failed to load " + lost->filePath + " from Assets/wall\n", kConsoleLog));
    // The older command still uploads from its bytes: none went back yet.
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    // The failed command's 64 bytes lie behind the older command's 64. Handing them back first
    // would move the read position past data that is still to be uploaded, so it stays at 0.
    EXPECT_EQ(m_Manager.GetRing()->GetReadPosition(), 0u);

    // Data that needs processing but has no room for its images.
    QueueTexture(m_Manager, 2, 5, 4, 4, 0, kAsyncUploadNeedsProcessing, &unconverted);
    m_Manager.Process(m_Device, 0, 1);
    WaitForReads();
    m_Manager.Process(m_Device, 1000, 1);
    EXPECT_EQ(TextureCalls().front(), "UploadTexture2D 3 2 4 4 4 1 2 0 1 " + FileBytes(0, 64));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(good));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(unconverted));
    EXPECT_EQ(m_Log.Count("AsyncResourceUpload failed."), 1);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
}

// Each case queues 16 bytes of read data with a 2 x 2 main image of 16 bytes and a 4 x 4 alternate
// of 64. It checks how much ring space that takes and which images reach which texture.
TEST_F(AsyncUploadManagerTest, ProcessedDataUploadsItsImagesAndTheRingHoldsThemBehindTheReadData)
{
    const struct
    {
        uint32_t extraBits;
        // Bytes the command should take in the ring. With both images it is 16 + 16 + 64 = 96,
        // also in the second case, where the alternate is staged but not uploaded. In mode 6 the
        // main image gets no space, which leaves 16 + 64 = 80.
        uint32_t staging;
        std::vector<std::string> uploads; // without the data hash
    } cases[] = {
        // The main image to the texture, the alternate to the second one.
        {1u << 30, 16 + 16 + 64, {"UploadTexture2D 7 2 2 2 4 1 2 0 1", "UploadTexture2D 8 2 4 4 4 1 2 0 1"}},
        {0, 16 + 16 + 64, {"UploadTexture2D 7 2 2 2 4 1 2 0 1"}},
        // Upload mode 6: only the alternate image, to the texture.
        {6u << 18, 16 + 64, {"UploadTexture2D 7 2 4 4 4 1 2 6 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extraBits);
        AsyncUploadCommand* command =
            QueueTexture(m_Manager, 2, 7, 2, 2, 12, kAsyncUploadNeedsProcessing | c.extraBits);
        command->target.secondTexture = 8;
        // The images state their sizes but have no memory yet. They must be set before Process
        // runs, because the staging size is worked out when the read is issued.
        command->mainImage = {nullptr, 16, 2, 2, 4};
        command->alternateImage = {nullptr, 64, 4, 4, 4};
        m_Manager.Process(m_Device, 0, 1);
        // Checked before the uploading step, while the command still holds its space.
        EXPECT_EQ(command->bufferSize, c.staging);
        WaitForReads();
        m_Manager.Process(m_Device, 1000, 1);
        std::vector<std::string> uploads;
        for (const std::string& call : TextureCalls())
            if (call.rfind("UploadTexture2D", 0) == 0)
            {
                // A main image of the source's size and format is the read data itself.
                if (call.rfind("UploadTexture2D 7 2 2 2", 0) == 0)
                    EXPECT_EQ(call.substr(call.rfind(' ') + 1), FileBytes(12, 16));
                // The hash is the last word of a call, so cutting at the last space leaves the
                // part the table lists.
                uploads.push_back(call.substr(0, call.rfind(' ')));
            }
        EXPECT_EQ(uploads, c.uploads);
        m_Manager.Process(m_Device, 0, 1);
        EXPECT_EQ(m_Manager.GetRing(), nullptr);
    }
    // A cube map uploads its read data: the processed images are for 2D textures.
    QueueTexture(m_Manager, 4, 9, 2, 2, 40, kAsyncUploadNeedsProcessing);
    m_Manager.Process(m_Device, 0, 1);
    WaitForReads();
    m_Manager.Process(m_Device, 1000, 1);
    EXPECT_EQ(TextureCalls().front(), "UploadTextureCube 9 16 2 4 1 2 1 " + FileBytes(40, 96));
    EXPECT_TRUE(m_Log.lines().empty());
}

// Uses the process-wide manager instead of the fixture's own. No read is waited for explicitly, so
// the fence check after SyncAsyncResourceUpload holds only if that call itself stays until the
// command is done.
TEST_F(AsyncUploadManagerTest, TheDeviceStepsRunTheProcessManagerAndASyncWaitReturnsOnceTheCommandIsDone)
{
    RuntimeStaticsScope statics;
    AsyncUploadManager* manager = GetAsyncUploadManager();
    ASSERT_NE(manager, nullptr);
    GfxDevice::AsyncUploadFence fence;
    QueueTexture(*manager, 2, 11, 2, 2, 4, 0, &fence);
    // The qualified name calls GfxDevice's own version, whatever a derived device overrides, so
    // the real step runs while its texture calls are still recorded.
    m_Device.GfxDevice::AsyncResourceUpload(0, 1);
    EXPECT_EQ(manager->GetIssuedCount(), 1u);
    m_Device.GfxDevice::SyncAsyncResourceUpload(0, fence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(fence));
    EXPECT_EQ(TextureCalls().front(), "UploadTexture2D 11 2 2 2 4 1 2 0 1 " + FileBytes(4, 16));
    m_Device.GfxDevice::SyncAsyncResourceUpload(0, fence, 1); // done: returns at once
    m_Device.GfxDevice::AsyncResourceUpload(0, 1);
    EXPECT_EQ(manager->GetRing(), nullptr);
}

TEST_F(AsyncUploadManagerTest, RingFollowsTheSettingGrowsForALargeCommandOnlyWhileIdleAndGoesWhenAllIsDone)
{
    // The large command reads 5 MiB from offset 17, which ends exactly at the end of this file.
    m_File = MakeFile("large.bin", kUploadSeed, 5 * kMiB + 17);
    AsyncUploadCommand* small = Queue(1000, 3);
    m_Manager.UpdateBufferSize(4);
    ASSERT_NE(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetBufferSize(), 4u * kMiB);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 4194304u);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(small->bufferSize, 1000u);

    AsyncUploadCommand* large = Queue(5 * kMiB, 17);
    // 5 MiB can't fit a 4 MiB ring at all, so the command stays pending and its size is noted as
    // the size the next ring needs.
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), large);
    EXPECT_EQ(m_Manager.GetRequiredSize(), 5 * kMiB);
    m_Manager.UpdateBufferSize(4); // the small read may still be in flight
    WaitForReads();
    // The read has finished, but its command is not completed and its buffer still points into the
    // ring. Replacing the ring now would leave that pointer dangling, so the size stays at 4 MiB.
    m_Manager.UpdateBufferSize(4); // issued 1, completed 0: still in flight
    EXPECT_EQ(m_Manager.GetBufferSize(), 4u * kMiB);

    EXPECT_EQ(CompleteFinishedUploads(), 1);
    m_Manager.UpdateBufferSize(4);
    // The larger of the setting and the waiting command wins, here 5 MiB over 4 MiB. The capacity
    // is then rounded up to a power of two, 8 MiB, while GetBufferSize keeps the unrounded size.
    EXPECT_EQ(m_Manager.GetBufferSize(), 5 * kMiB);
    EXPECT_EQ(m_Manager.GetRing()->GetCapacity(), 8 * kMiB);
    EXPECT_EQ(m_Manager.GetPeakSize(), 5 * kMiB);
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), nullptr);
    EXPECT_EQ(OffsetInRing(large), 0);

    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 1);
    EXPECT_EQ(m_Manager.GetIssuedCount(), 2u);
    // Both commands are done, so the ring goes and the counters start again from 0. The peak size
    // survives this.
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

// Uses a 1 MiB ring. The first two commands take 786432 and 131076 bytes, which leaves 131068 at
// the end.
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
    // The 384 KiB command fits neither at the end nor at the start, which is still in use. The 16
    // bytes behind it would fit, but they wait as well, so that reads keep the queue order.
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), blocked);
    EXPECT_EQ(behind->buffer, nullptr);

    // The bytes come back: the end is still too short, the start is free.
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 2);
    // The space at the end is as short as before, so the ring skips it and starts again at 0. The
    // small command follows directly at 384 KiB, and the wrap count goes to 1.
    m_Manager.IssuePendingReads();
    EXPECT_EQ(OffsetInRing(blocked), 0);
    EXPECT_EQ(OffsetInRing(behind), int32_t(384 * kKiB));
    EXPECT_EQ(m_Manager.GetRing()->GetWrapCount(), 1u);
    // Slots go on in turn even though 0 and 1 are free again, which is what the cursor in
    // CompleteFinishedUploads depends on.
    EXPECT_EQ(m_Manager.GetReadSlot(2).command, blocked);
    EXPECT_EQ(m_Manager.GetReadSlot(3).command, behind);

    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), 2);
    m_Manager.UpdateBufferSize(1);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
}

// With no minimum size, the first update has nothing to go by and makes no ring. The issue step
// then finds the command and notes its 100 bytes, and the second update makes a ring of 128, the
// next power of two. Both calls are therefore needed twice.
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

// Checks the space taken by each command and that the next one starts right behind it. The offsets
// run 0, 12, 20, 28 and 52.
TEST_F(AsyncUploadManagerTest, StagingHoldsTheImageAndASecondSetRoundedTo4AndTheReadTakesTheFirstImage)
{
    const struct
    {
        uint32_t image;
        // Without this flag the two sizes after it are ignored, as in the third case, where 100
        // and 100 add nothing to 8. With it, 10 + 5 + 7 = 22 bytes are held as 24.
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
        // Set after queueing, which is fine on a single thread as long as the issue step has not
        // run.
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
        // The read covers the first image without rounding: 10 bytes are read into a space of 24.
        EXPECT_EQ(m_Manager.GetReadSlot(int(i)).read.size, cases[i].image) << i;
        at += int32_t(cases[i].staging);
    }
    WaitForReads();
    EXPECT_EQ(CompleteFinishedUploads(), int(commands.size()));
}

// Queues one command more than there are slots. The ring has plenty of room for these 16-byte
// reads, so the slots are what holds the last one back.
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
    // Slot 0 was completed by hand and is about to take the last command. Without this step the
    // cursor would start there and complete the newest command before the older ones.
    ++m_NextToComplete;
    m_Manager.IssuePendingReads();
    EXPECT_EQ(m_Manager.GetPendingCommand(), nullptr);
    EXPECT_EQ(slot.command, last);
    EXPECT_EQ(m_Manager.GetIssuedCount(), uint32_t(AsyncUploadManager::kReadSlotCount + 1));
    WaitForReads();
    // The cursor goes through slot 1 up to the last slot and then wraps to slot 0, where the extra
    // command sits.
    EXPECT_EQ(CompleteFinishedUploads(), AsyncUploadManager::kReadSlotCount);
}

// Four threads queue 40 commands each while this thread sizes, issues and completes. The largest
// command is 4096 + 3000 + 507 = 7603 bytes and the highest offset is 300273, so the reads stay
// inside the 1 MiB file.
TEST_F(AsyncUploadManagerTest, LoadersQueueFromTheirThreadsWhileTheMainThreadIssuesAndUploads)
{
    constexpr int kLoaders = 4;
    constexpr int kPerLoader = 40;
    std::vector<std::thread> loaders;
    for (int t = 0; t < kLoaders; ++t)
        loaders.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerLoader; ++i)
                {
                    Queue(uint32_t(4096 + 1000 * t + 13 * i), uint64_t(t * 100000 + i * 7));
                }
            });
    int completed = 0;
    while (completed < kLoaders * kPerLoader)
    {
        // Completing comes first because the ring can be resized only when no issued command is
        // left uncompleted. Issuing before the resize would keep the manager busy and could leave
        // a larger command waiting longer.
        completed += CompleteFinishedUploads();
        // A setting of 0: the ring follows the largest command alone.
        m_Manager.UpdateBufferSize(0);
        m_Manager.IssuePendingReads();
        std::this_thread::yield();
    }
    for (std::thread& loader : loaders)
        loader.join();
    // With all 160 commands completed, this last update finds the manager idle and drops the ring.
    m_Manager.UpdateBufferSize(0);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Manager.GetRequestedCount(), 0u);
    EXPECT_TRUE(m_Log.lines().empty());
}
// Runs the full path under threads with three kinds of commands: plain, converted and failing. In
// each five, i % 5 == 4 fails, i % 5 == 1 is converted and the other three upload their read data.
TEST_F(AsyncUploadManagerTest, LoadersQueueTexturesWhileTheDeviceStepUploadsThemAndEveryFenceIsReleased)
{
    constexpr int kLoaders = 4;
    constexpr int kPerLoader = 20;
    CreateJobSystem();
    // Sized before the threads start, so each loader appends to its own inner list and no lock is
    // needed.
    std::vector<std::vector<GfxDevice::AsyncUploadFence>> fences(kLoaders);
    std::atomic<int> finished{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kLoaders; ++t)
        loaders.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerLoader; ++i)
                {
                    GfxDevice::AsyncUploadFence fence;
                    AsyncUploadCommand* command = m_Manager.AllocateCommand();
                    // Every fifth read fails; its fence must be released all the same.
                    command->filePath = i % 5 == 4 ? std::string(m_Folder / "absent.bin") : m_File;
                    command->fileOffset = uint64_t(t * 1000 + i * 64);
                    // Each command gets its own texture number, starting at 1, since i stays below
                    // 100.
                    command->target.texture = TextureID(t * 100 + i + 1);
                    command->target.width = 4;
                    command->target.height = 4;
                    command->target.format = 4;
                    command->imageDataSize = 64;
                    command->target.descriptor = 1u | (2u << 14);
                    if (i % 5 == 1) // converted on the job workers
                    {
                        command->target.descriptor |= kAsyncUploadNeedsProcessing;
                        // The alternate image is converted but not uploaded, as the descriptor
                        // asks for no second texture. Each good command therefore gives exactly
                        // one upload.
                        command->mainImage = {nullptr, 64, 4, 4, 4};
                        command->alternateImage = {nullptr, 64, 4, 4, 4};
                    }
                    fence = m_Manager.QueueCommand(command);
                    fences[t].push_back(fence);
                }
                finished.fetch_add(1);
            });
    for (;;)
    {
        // Read before Process, not after. A count of 0 can also mean that the loaders have not
        // queued yet, so it ends the loop only if all of them had finished before this step began.
        const bool allQueued = finished.load() == kLoaders;
        m_Manager.Process(m_Device, 1000, 0);
        if (allQueued && m_Manager.GetRequestedCount() == 0)
            break;
        m_Manager.WaitForCurrentRead();
        std::this_thread::yield();
    }
    for (std::thread& loader : loaders)
        loader.join();
    for (const auto& list : fences)
        for (const GfxDevice::AsyncUploadFence& fence : list)
            EXPECT_TRUE(AsyncUploadManager::IsUploadDone(fence));
    int uploads = 0;
    for (const std::string& call : TextureCalls())
        uploads += call.rfind("UploadTexture2D", 0) == 0;
    // Of 80 commands 16 fail, which leaves 64 uploads and 16 messages.
    EXPECT_EQ(uploads, kLoaders * kPerLoader * 4 / 5);
    EXPECT_EQ(m_Log.Count("async texture load: failed to load"), kLoaders * kPerLoader / 5);
    EXPECT_EQ(m_Manager.GetRing(), nullptr);
    EXPECT_EQ(m_Log.Count("AsyncResourceUpload failed."), 0);
    // Comes after the loop has seen every request done, so no conversion is left for the workers.
    DestroyJobSystem();
}
} // namespace
