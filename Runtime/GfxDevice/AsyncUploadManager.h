#pragma once

// Background texture loads: the staging ring shared by every read in flight
// and the manager that issues the reads into it.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cstdint>
#include <string>

// Taken from in order by the side that issues reads and given back in the
// same order by the side that uploads.
class UploadRingBuffer
{
public:
    // Capacity: a power of two (16-byte aligned memory, label GfxDevice).
    explicit UploadRingBuffer(uint32_t capacity);
    ~UploadRingBuffer();
    UploadRingBuffer(const UploadRingBuffer&) = delete;
    UploadRingBuffer& operator=(const UploadRingBuffer&) = delete;

    // Size bytes at the write position, or at the start when the end is too
    // short and the start has room; null when neither has.
    uint8_t* AllocateRingSpace(uint32_t size);
    // Gives back the oldest size bytes still taken.
    void ReleaseRingSpace(uint32_t size);

    uint8_t* GetMemory() const { return m_Memory; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read.load(std::memory_order_acquire); }
    uint32_t GetWritePosition() const { return m_Write.load(std::memory_order_acquire); }
    uint32_t GetWrapCount() const { return m_WrapCount.load(std::memory_order_acquire); }

private:
    uint8_t* m_Memory;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
    std::atomic<uint32_t> m_WrapCount{0};
    // The write position at which the writer last went back to 0.
    std::atomic<uint32_t> m_WrapEnd{0};
};

// The ring capacity for the wanted size: max(megabytes MiB, the largest
// single request) rounded up to a power of two.
uint32_t AsyncUploadRingCapacity(uint32_t requiredSize, int32_t megabytes);

// One texture whose data is read from a file into the upload ring.
struct AsyncUploadCommand
{
    std::string filePath;   // the file the data is read from
    std::string sourcePath; // the asset the texture belongs to
    uint64_t fileOffset = 0;
    uint32_t imageDataSize = 0;
    // A second image set travels in the same staging block (for example a
    // separate alpha texture): its data and the area it decodes into.
    bool hasSecondImageSet = false;
    uint32_t secondImageDataSize = 0;
    uint32_t secondImageDecodedSize = 0;

    // What the upload makes of the data.
    struct Target
    {
        TextureID texture = 0;
        TextureID secondTexture = 0; // used when the descriptor says so
        uint32_t bytesPerFace = 0;
        int32_t faceCount = 1; // 6 for a cube map
        int32_t width = 0;
        int32_t height = 0;
        uint32_t uploadFlags = 0;
        float mipBias = 0.0f;
        int32_t format = 0;
        // Bits 0-7 mip count, 8-13 anisotropy, 14-17 kind (2 = 2D, 4 = cube map),
        // 18-21 upload mode, 22-24 filter mode, 25-26 wrap mode, 27-28 colour
        // space, 29 data needs processing, 30 has a second texture, 31 has mip maps.
        uint32_t descriptor = 0;
    };
    Target target;

    // The converted images of data that needs processing; the loader sets
    // their sizes and formats, the ring holds their pixels behind the read data.
    struct ProcessedImage
    {
        uint8_t* data = nullptr;
        uint32_t bytesPerFace = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t format = 0;
    };
    ProcessedImage mainImage;
    ProcessedImage alternateImage;
    JobFence processFence;
    bool processingStarted = false;
    // Set by the processing when an image could not be made; the upload is skipped.
    bool processingFailed = false;

    // The staging block in the ring, once a read was issued.
    uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    // Advances when the command is done; waiters compare it with the value
    // they saw when they queued it.
    std::atomic<uint32_t> completion{0};

    AtomicNode* poolNode = nullptr;
    AtomicNode* requestNode = nullptr;
    // Ring bytes are given back in issue order: a command done before an
    // older one keeps its bytes (and its record) until that one is done.
    AsyncUploadCommand* nextInRing = nullptr;
    bool done = false;
};

inline uint32_t AsyncUploadField(uint32_t descriptor, int first, int bits)
{
    return (descriptor >> first) & ((1u << bits) - 1u);
}

constexpr uint32_t kAsyncUploadNeedsProcessing = 1u << 29;
constexpr int32_t kAsyncUploadModeSingleImage = 6;

// Fills the command's processed images from its read data, every face and
// level below the mip count; false when an image could not be made.
bool ProcessAsyncUploadData(AsyncUploadCommand& command);

// Schedules the job, or runs it at once when the job system has no workers.
void RunJobOrInline(JobFence& fence, JobFunc function, void* userData);

// One asynchronous read of a command's data; free while its status is
// kAsyncReadNotQueued.
struct AsyncUploadReadSlot
{
    bool IsFree() const { return read.GetStatus() == kAsyncReadNotQueued; }
    // The upload side frees a slot once it has taken the command on.
    void Free()
    {
        command = nullptr;
        read.status.store(kAsyncReadNotQueued, std::memory_order_release);
    }

    AsyncReadCommand read;
    AsyncUploadCommand* command = nullptr;
};

// Reusable records: a stack of free ones and a list of every one made, so
// that records sitting in a queue at shutdown are freed too. Any thread may
// take and give back.
class AsyncUploadRecordPool
{
public:
    using CreatePayload = void* (*)();
    using DestroyPayload = void (*)(void* payload);

    // Makes count records up front; the payload (null without create) rides in
    // the node's first data word.
    AsyncUploadRecordPool(int count, CreatePayload create, DestroyPayload destroy);
    ~AsyncUploadRecordPool();
    AsyncUploadRecordPool(const AsyncUploadRecordPool&) = delete;
    AsyncUploadRecordPool& operator=(const AsyncUploadRecordPool&) = delete;

    // A free record, or a new one when none is free.
    AtomicNode* Take();
    void Give(AtomicNode* node);

private:
    struct Record;
    Record* Make();

    AtomicStack m_Free;
    std::atomic<Record*> m_All{nullptr};
    CreatePayload m_Create;
    DestroyPayload m_Destroy;
};

// Stages the file data of background texture loads: loaders queue commands
// from any thread; the main thread issues their reads into the ring in queue
// order, one of 32 read slots each; the upload side completes them in the
// same order and gives the bytes back.
class alignas(16) AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Loading threads.
    AsyncUploadCommand* AllocateCommand();
    // The fence is done once the command's completion count moved on.
    GfxDevice::AsyncUploadFence QueueCommand(AsyncUploadCommand* command);
    static bool IsUploadDone(const GfxDevice::AsyncUploadFence& fence);

    // Device thread, once a frame: finished reads go to the upload queue
    // (failed ones complete at once), uploads run while the time slice lasts,
    // the ring is resized and new reads are issued.
    void Process(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB);
    // The frame's step on the device with the current quality level's upload
    // time slice and buffer size; nothing before quality settings are loaded.
    static void UpdateFrame(GfxDevice& device);
    // Waits for the read in the oldest slot still to be polled.
    void WaitForCurrentRead();

    // Main thread.
    // Size bytes of the ring, or null (also without a ring).
    uint8_t* AllocateRingSpace(uint32_t size);
    // Starts the command's read in the slot; without a slot or ring space the
    // command is kept as the pending one and false comes back.
    bool TryIssueRead(AsyncUploadCommand* command, AsyncUploadReadSlot* slot);
    // Issues the pending command, then queued ones, while slots and space last.
    void IssuePendingReads();
    // Runs after each frame's upload step: releases the ring when every request
    // is done, or makes it large enough for the setting and the largest command
    // while no read is in flight.
    void UpdateBufferSize(int32_t megabytes);

    // Upload side: counts the command done and advances its completion; its
    // bytes go back to the ring, and the record to the pool, once every older
    // command is done too.
    void CompleteCommand(AsyncUploadCommand* command);

    AsyncUploadReadSlot& GetReadSlot(int index) { return m_Slots[index]; }
    UploadRingBuffer* GetRing() const { return m_Ring; }
    AsyncUploadCommand* GetPendingCommand() const { return m_Pending; }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    uint32_t GetRequiredSize() const { return m_RequiredSize; }
    uint32_t GetPeakSize() const { return m_PeakSize; }
    uint32_t GetIssuedCount() const { return m_Issued.load(std::memory_order_acquire); }
    uint32_t GetCompletedCount() const { return m_Completed.load(std::memory_order_acquire); }
    uint32_t GetRequestedCount() const { return m_Requested.load(std::memory_order_acquire); }

private:
    AsyncUploadCommand* PopRequest();
    void ReleaseRing();
    void PollReadSlots();
    void Upload(GfxDevice& device, AsyncUploadCommand& command);

    std::atomic<uint32_t> m_Issued{0};
    std::atomic<uint32_t> m_Completed{0};
    std::atomic<uint32_t> m_Requested{0};
    uint32_t m_BufferSize = 0;
    uint32_t m_RequiredSize = 0;
    uint32_t m_PeakSize = 0;
    int32_t m_NextIssue = 0;
    int32_t m_NextComplete = 0;
    AsyncUploadCommand* m_Pending = nullptr;
    AsyncUploadCommand* m_RingHead = nullptr;
    AsyncUploadCommand* m_RingTail = nullptr;
    UploadRingBuffer* m_Ring = nullptr;
    AsyncUploadRecordPool m_Commands;
    AsyncUploadRecordPool m_RequestNodes;
    AtomicQueue m_Requests;
    AsyncUploadRecordPool m_ReadyNodes;
    AtomicQueue m_Ready;
    AsyncUploadReadSlot m_Slots[kReadSlotCount];
};

// The process's manager: none before start-up or after shutdown.
AsyncUploadManager* GetAsyncUploadManager();

class Object;
// The texture's pending upload; none for other objects or without one.
AsyncUploadFence GetAsyncUploadFence(const Object* object);
