/*
 * Streams texture data from files into a shared staging ring and hands it to the graphics device
 * within a per-frame time budget. Loading threads queue commands. Process then polls finished
 * reads, uploads ready commands, resizes the ring and issues new reads, in that order. Reads use
 * the slots round-robin and are polled in the same order, so one slow read or conversion holds
 * back those behind it. A command's bytes and its record stay taken until the older commands are
 * done as well. Three counts (requested, issued, completed) decide when the ring may be replaced
 * or dropped.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <bit>
#include <cstring>

UploadRingBuffer::UploadRingBuffer(uint32_t capacity)
    : m_Memory(static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemGfxDevice, capacity, 16))), m_Capacity(capacity)
{
}

UploadRingBuffer::~UploadRingBuffer()
{
    KAVEL_FREE(kMemGfxDevice, m_Memory);
}

// Without a wrap the free bytes form two pieces, one behind the write position and one before the
// read position, and a block must fit wholly into one. With capacity 1024, read 400 and write 900,
// a request for 200 finds 124 at the end and 400 at the start, so it goes to 0 and leaves write at
// 200. A further request then sees 400 - 200 - 1 = 199 bytes.
uint8_t* UploadRingBuffer::AllocateRingSpace(uint32_t size)
{
    const uint32_t read = m_Read.load(std::memory_order_acquire);
    const uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t space = 0;
    uint32_t at = write;
    // The releasing side lowers the wrap count before it stores the new read position. A writer
    // running between the two sees no wrap but read beyond write; neither branch then sets a
    // space, and a request for one byte or more gets null.
    if (m_WrapCount.load(std::memory_order_acquire) != 0)
        // One byte stays free, so that a full ring never looks empty.
        space = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        const uint32_t endSpace = m_Capacity - write;
        // Read equal to write without a wrap means an empty ring, so a block may start at 0 and
        // use the whole capacity, even past the old read position. The release side moves read
        // back to 0 before it counts that block.
        const uint32_t startSpace = read < write ? read : m_Capacity;
        if (endSpace >= size || startSpace < size)
            space = endSpace;
        else
            space = startSpace, at = 0;
    }
    if (space < size)
        return nullptr;
    if (at == 0 && write != 0)
    {
        // The end mark is stored before the wrap count is raised, because the release side trusts
        // the mark as soon as it sees a nonzero count.
        m_WrapEnd.store(write, std::memory_order_release);
        m_Write.store(0, std::memory_order_release);
        m_WrapCount.fetch_add(1, std::memory_order_acq_rel);
    }
    m_Write.fetch_add(size, std::memory_order_acq_rel);
    return m_Memory + at;
}

// Advances the read position by the block size, so blocks must come back in the order they were
// taken and with the same sizes. The bytes skipped at the end by a wrap belong to no block and are
// passed over by the jump to 0.
void UploadRingBuffer::ReleaseRingSpace(uint32_t size)
{
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    // The bytes before the wrap are all given back: the next ones start at 0.
    const auto followWrap = [&]
    {
        if (m_WrapCount.load(std::memory_order_acquire) != 0 && read == m_WrapEnd.load(std::memory_order_acquire))
        {
            read = 0;
            m_WrapCount.fetch_sub(1, std::memory_order_acq_rel);
        }
    };
    // The wrap is checked on both sides of the addition. If everything up to 900 was given back
    // before the writer wrapped there, read already stands on the mark and must go to 0 first. If
    // read is 400 and a block of 500 is released, it reaches the mark only afterwards.
    followWrap();
    read += size;
    followWrap();
    m_Read.store(read, std::memory_order_release);
}

uint32_t AsyncUploadRingCapacity(uint32_t requiredSize, int32_t megabytes)
{
    // The shift is done in 64 bits so that a large setting cannot overflow, and a negative setting
    // counts as 0. A setting of 3 with a required size of 5,000,000 gives 5,000,000 wanted bytes
    // and a capacity of 8,388,608.
    const uint64_t wanted = std::max<uint64_t>(requiredSize, uint64_t(std::max(megabytes, 0)) << 20);
    uint64_t capacity = 1;
    while (capacity < wanted)
        capacity <<= 1;
    // A wanted size above 2^31 would round up to 2^32, which does not fit the 32-bit result, so
    // the capacity stops at 2^31.
    return uint32_t(std::min<uint64_t>(capacity, 0x80000000u));
}

struct AsyncUploadRecordPool::Record
{
    AtomicNode node; // first: the stacks and queues link records through it
    Record* nextMade;
};

AsyncUploadRecordPool::AsyncUploadRecordPool(int count, CreatePayload create, DestroyPayload destroy)
    : m_Create(create), m_Destroy(destroy)
{
    for (int i = 0; i < count; ++i)
        m_Free.Push(&Make()->node);
}

// Walks the list of made records rather than the free stack, so records still in use are freed as
// well. No other thread may use the pool by then, and payload pointers handed out earlier become
// invalid.
AsyncUploadRecordPool::~AsyncUploadRecordPool()
{
    for (Record* record = m_All.load(std::memory_order_acquire); record != nullptr;)
    {
        Record* next = record->nextMade;
        // With a destroy function the first data word must still hold the payload that Make put
        // there, so users of such a pool must not overwrite it. The node pools of the manager have
        // none and may store commands in it.
        if (m_Destroy != nullptr)
            m_Destroy(record->node.Data(0));
        KAVEL_FREE(kMemGfxDevice, record);
        record = next;
    }
}

AsyncUploadRecordPool::Record* AsyncUploadRecordPool::Make()
{
    // The memory is raw and no constructor runs, so the link, the three data words and nextMade
    // are all set by hand before the record is published.
    Record* record = static_cast<Record*>(KAVEL_MALLOC(kMemGfxDevice, sizeof(Record)));
    record->node.Link(nullptr);
    for (int i = 0; i < 3; ++i)
        record->node.SetData(i, nullptr);
    if (m_Create != nullptr)
        record->node.SetData(0, m_Create());
    // Only ever pushed until the pool goes, so a plain exchange loop is safe.
    record->nextMade = m_All.load(std::memory_order_relaxed);
    // A failed exchange writes the current list head into nextMade, so the next try already links
    // to the right record.
    while (!m_All.compare_exchange_weak(record->nextMade, record, std::memory_order_release, std::memory_order_relaxed))
    {
    }
    return record;
}

AtomicNode* AsyncUploadRecordPool::Take()
{
    if (AtomicNode* node = m_Free.Pop())
        return node;
    // The pool has no upper limit: its initial count only avoids allocations, and extra records
    // join the free stack when they are given back.
    return &Make()->node;
}

void AsyncUploadRecordPool::Give(AtomicNode* node)
{
    m_Free.Push(node);
}

namespace
{
constexpr int kPoolSize = 32;

void* CreateCommand()
{
    return KavelNew<AsyncUploadCommand>(kMemGfxDevice);
}

void DestroyCommand(void* command)
{
    KavelDelete(static_cast<AsyncUploadCommand*>(command), kMemGfxDevice);
}

void ProcessCommandJob(void* command)
{
    auto* c = static_cast<AsyncUploadCommand*>(command);
    // The result is written by the job and read in Upload, so the reader must first see
    // processFence finished.
    c->processingFailed = !ProcessAsyncUploadData(*c);
}

// Rounds down, so 256 and 300 both give 8; values of 1 or less give 0.
int32_t FloorLog2(int32_t value)
{
    return value > 1 ? int32_t(std::bit_width(uint32_t(value))) - 1 : 0;
}

int32_t LevelSize(int32_t size, int32_t level)
{
    return std::max(size >> level, 1);
}

// The alternate copy of these keeps the data in its blocks.
bool IsBlockCopiedFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

uint32_t BlockBytes(int32_t format)
{
    switch (format)
    {
    case 10: case 34: case 35: case 41: case 42: case 45: case 46:
        return 8;
    default:
        return 16;
    }
}

// Partly filled blocks count as whole ones: 10x6 pixels with 4-pixel blocks of 16 bytes take 3 * 2
// * 16 = 96 bytes.
uint32_t BlockLevelSize(int32_t width, int32_t height, int32_t format)
{
    const int32_t b = GetCompressedImageBlockSize(TextureFormat(format));
    return uint32_t((width + b - 1) / b) * uint32_t((height + b - 1) / b) * BlockBytes(format);
}

uint32_t ImageLevelSize(int32_t width, int32_t height, int32_t format)
{
    return CalculateImageSize(width, height, TextureFormat(format));
}

} // namespace

// Builds the images in the part of the staging block that follows the read data. The main image is
// scaled with a bilinear blit, from decoded pixels if the source is compressed; the alternate
// image keeps the pixel size, as copied blocks or as a plain copy with extended edges. A false
// return can leave some levels already written, so the images must then not be used.
bool ProcessAsyncUploadData(AsyncUploadCommand& command)
{
    const AsyncUploadCommand::Target& t = command.target;
    const int32_t mipCount = std::max(int32_t(AsyncUploadField(t.descriptor, 0, 8)), 1);
    const bool singleImage = int32_t(AsyncUploadField(t.descriptor, 18, 4)) == kAsyncUploadModeSingleImage;
    const TextureFormat sourceFormat = TextureFormat(t.format);
    const bool compressed = IsBlockCopiedFormat(t.format);
    const uint8_t* read = command.buffer;
    const uint8_t* readEnd = read + command.imageDataSize;
    AsyncUploadCommand::ProcessedImage& main = command.mainImage;
    AsyncUploadCommand::ProcessedImage& alternate = command.alternateImage;
    // The alternate image is needed in both modes, while the main image has no memory in
    // single-image mode.
    if (read == nullptr || alternate.data == nullptr || (!singleImage && main.data == nullptr))
        return false;
    if (!singleImage && !IsAddressableImageFormat(TextureFormat(main.format)))
        return false;
    // Block-copied data goes out in its source format, so the alternate image's own format matters
    // only for the pixel copy.
    if (!compressed && (!IsAddressableImageFormat(sourceFormat) || !IsAddressableImageFormat(TextureFormat(alternate.format))))
        return false;

    // Picks the source level by the larger of the two size differences in powers of two. A
    // 1024x512 source for a 256x256 target gives max(10 - 8, 9 - 8) = 2, which is the 256x128
    // level. A target larger than the source gives level 0, and the result stays within the
    // existing levels.
    const auto sourceLevelFor = [&](int32_t width, int32_t height)
    {
        const int32_t level = std::max({FloorLog2(t.width) - FloorLog2(width), FloorLog2(t.height) - FloorLog2(height), 0});
        return std::min(level, mipCount - 1);
    };
    // Levels lie one behind the other, largest first. At 4 bytes a pixel, level 2 of an 8x8 image
    // starts at 256 + 64 = 320.
    const auto levelOffset = [](int32_t width, int32_t height, int32_t level, int32_t format, bool blocks)
    {
        uint32_t offset = 0;
        for (int32_t l = 0; l < level; ++l)
            offset += blocks ? BlockLevelSize(LevelSize(width, l), LevelSize(height, l), format)
                             : ImageLevelSize(LevelSize(width, l), LevelSize(height, l), format);
        return offset;
    };

    // The decoded source level of a compressed format, reused level to level.
    struct Decoded
    {
        // The destructor covers the early returns in the loop below, so a failing level does not
        // leak the buffer.
        ~Decoded() { KAVEL_FREE(kMemTempJobAlloc, data); }
        uint8_t* Reserve(size_t bytes)
        {
            // The buffer only grows, and growing drops the old pixels. That is fine because each
            // use decodes a full level into it first.
            if (bytes > size)
            {
                KAVEL_FREE(kMemTempJobAlloc, data);
                data = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempJobAlloc, bytes));
                size = bytes;
            }
            return data;
        }
        uint8_t* data = nullptr;
        size_t size = 0;
    } decoded;
    const int32_t faces = std::max(t.faceCount, 1);
    for (int32_t face = 0; face < faces; ++face)
        for (int32_t level = 0; level < mipCount; ++level)
        {
            if (!singleImage)
            {
                const int32_t w = LevelSize(main.width, level), h = LevelSize(main.height, level);
                const int32_t s = sourceLevelFor(w, h);
                const int32_t sw = LevelSize(t.width, s), sh = LevelSize(t.height, s);
                const uint8_t* source = read + size_t(face) * t.bytesPerFace + levelOffset(t.width, t.height, s, t.format, false);
                const uint32_t sourceSize = ImageLevelSize(sw, sh, t.format);
                // The file data may be shorter than the descriptor and sizes imply, so the level
                // is checked against the bytes read before it is decoded or blitted.
                if (source + sourceSize > readEnd)
                    return false;
                ImageReference from(sw, sh, int(GetRowBytesFromWidthAndFormat(sw, sourceFormat)), sourceFormat,
                                    const_cast<uint8_t*>(source));
                if (IsCompressedTextureFormat(sourceFormat))
                {
                    // Decoding writes whole 4x4 blocks, so the buffer is rounded up: a 10x6 level
                    // needs 12x8 pixels, or 384 bytes. The image made from it keeps the size 10x6
                    // with a 48-byte row, which leaves the padding out of the blit.
                    const int32_t pitch = (sw + 3) & ~3, rows = (sh + 3) & ~3;
                    uint8_t* pixels = decoded.Reserve(size_t(pitch) * rows * 4);
                    if (!DecompressNativeTextureFormat(sourceFormat, sw, sh, source, sourceSize, pitch, rows, pixels))
                        return false;
                    from = ImageReference(sw, sh, pitch * 4, kTexFormatRGBA32, pixels);
                }
                const TextureFormat format = TextureFormat(main.format);
                const uint32_t at = levelOffset(main.width, main.height, level, main.format, false);
                // Summed in 64 bits so it cannot wrap. A level that passes the face's share would
                // overwrite the next face or whatever follows in the ring.
                if (uint64_t(at) + ImageLevelSize(w, h, main.format) > main.bytesPerFace)
                    return false;
                ImageReference to(w, h, int(GetRowBytesFromWidthAndFormat(w, format)), format,
                                  main.data + size_t(face) * main.bytesPerFace + at);
                to.BlitImage(from, kImageBlitBilinear);
            }

            const int32_t w = LevelSize(alternate.width, level), h = LevelSize(alternate.height, level);
            const int32_t s = sourceLevelFor(w, h);
            const int32_t sw = LevelSize(t.width, s), sh = LevelSize(t.height, s);
            // The source levels lie as the texture module sizes them.
            const uint8_t* source =
                read + size_t(face) * t.bytesPerFace + levelOffset(t.width, t.height, s, t.format, false);
            // Offsets and sizes must follow the format that is really written, which for block
            // copies is the source format and not the one set on the alternate image.
            const int32_t targetFormat = compressed ? t.format : alternate.format;
            const uint32_t at = levelOffset(alternate.width, alternate.height, level, targetFormat, compressed);
            const uint32_t levelBytes =
                compressed ? BlockLevelSize(w, h, targetFormat) : ImageLevelSize(w, h, targetFormat);
            if (uint64_t(at) + levelBytes > alternate.bytesPerFace)
                return false;
            uint8_t* target = alternate.data + size_t(face) * alternate.bytesPerFace + at;
            if (compressed)
            {
                if (source + BlockLevelSize(sw, sh, t.format) > readEnd)
                    return false;
                CopyCompressedImageBlocks(TextureFormat(t.format), source, sw, sh, target, w, h, true);
                continue;
            }
            if (source + ImageLevelSize(sw, sh, t.format) > readEnd)
                return false;
            const TextureFormat format = TextureFormat(alternate.format);
            ImageReference from(sw, sh, int(GetRowBytesFromWidthAndFormat(sw, sourceFormat)), sourceFormat,
                                const_cast<uint8_t*>(source));
            ImageReference to(w, h, int(GetRowBytesFromWidthAndFormat(w, format)), format, target);
            to.BlitImage(from, kImageBlitCopy);
            // The copy does not scale, so a smaller source leaves a border. For a 100x60 source in
            // a 128x64 target the covered area passed here is 100x60, and the remaining columns
            // and rows are filled from its edges.
            ExtendImageEdges(to, std::min(w, sw), std::min(h, sh));
        }
    return true;
}

// When run inline the function has finished on return and the fence is left as the caller set it,
// so the caller should pass a cleared one.
void RunJobOrInline(JobFence& fence, JobFunc function, void* userData)
{
    if (GetJobWorkerCount() == 0)
        function(userData);
    else
        ScheduleJob(fence, function, userData, kJobKickImmediate);
}

// Each queue starts with a node taken from its own pool, so the pools must be declared before
// their queues in the class.
AsyncUploadManager::AsyncUploadManager()
    : m_Commands(kPoolSize, &CreateCommand, &DestroyCommand), m_RequestNodes(kPoolSize, nullptr, nullptr),
      m_Requests(m_RequestNodes.Take()), m_ReadyNodes(kPoolSize, nullptr, nullptr), m_Ready(m_ReadyNodes.Take())
{
}

// The commands belong to m_Commands, which is destroyed after this body, so the slots can still
// reach them here. Commands that left their slot for the ready queue have no conversion running,
// since PollReadSlots waits for it first.
AsyncUploadManager::~AsyncUploadManager()
{
    // The reader writes into the ring until its reads are over.
    for (AsyncUploadReadSlot& slot : m_Slots)
    {
        WaitForAsyncRead(slot.read);
        // So do processing jobs still converting its data.
        if (slot.command != nullptr && GetJobQueue() != nullptr)
            SyncFence(slot.command->processFence);
    }
    ReleaseRing();
}

// The caller fills in the file, sizes and target and then passes the command to QueueCommand. The
// request node needs no reset: TryIssueRead has cleared it before a command can return to the
// pool.
AsyncUploadCommand* AsyncUploadManager::AllocateCommand()
{
    AtomicNode* node = m_Commands.Take();
    auto* command = static_cast<AsyncUploadCommand*>(node->Data(0));
    // A reused record keeps only its completion count, which old fences still compare with.
    command->filePath.clear();
    command->sourcePath.clear();
    command->fileOffset = 0;
    command->imageDataSize = 0;
    command->hasSecondImageSet = false;
    command->secondImageDataSize = 0;
    command->secondImageDecodedSize = 0;
    command->target = {};
    command->mainImage = {};
    command->alternateImage = {};
    command->processFence.Clear();
    command->processingStarted = false;
    command->processingFailed = false;
    command->nextInRing = nullptr;
    command->done = false;
    command->poolNode = node;
    return command;
}

GfxDevice::AsyncUploadFence AsyncUploadManager::QueueCommand(AsyncUploadCommand* command)
{
    // The count must be read before the command is queued. Afterwards it could already have
    // advanced, and the fence would wait for a later use of the same record.
    const GfxDevice::AsyncUploadFence fence{command, command->completion.load(std::memory_order_acquire)};
    AtomicNode* node = m_RequestNodes.Take();
    node->SetData(0, command);
    // Counted before it can be seen, so that the idle test never releases the
    // ring under a command that is about to be issued.
    m_Requested.fetch_add(1, std::memory_order_acq_rel);
    m_Requests.Enqueue(node);
    return fence;
}

// Tests for a changed count, not a larger one. A fence taken at 5 is done at 6 and remains done
// when the record is reused and reaches 7. The record must still exist, so fences may not be
// tested after the manager is gone.
bool AsyncUploadManager::IsUploadDone(const GfxDevice::AsyncUploadFence& fence)
{
    const auto* command = static_cast<const AsyncUploadCommand*>(fence.command);
    return command == nullptr || command->completion.load(std::memory_order_acquire) != uint32_t(fence.completion);
}

uint8_t* AsyncUploadManager::AllocateRingSpace(uint32_t size)
{
    return m_Ring != nullptr ? m_Ring->AllocateRingSpace(size) : nullptr;
}

// Lays out one block: read data, second image set, main image, alternate image. With 1001 data
// bytes, six faces, 500 bytes per main face and 250 per alternate face, the main image starts at
// 1004, the alternate one at 4004, and the block takes 5504 bytes.
bool AsyncUploadManager::TryIssueRead(AsyncUploadCommand* command, AsyncUploadReadSlot* slot)
{
    if (slot == nullptr)
    {
        m_Pending = command;
        return false;
    }
    const auto align4 = [](uint64_t n) { return (n + 3) & ~uint64_t(3); };
    uint64_t size = command->imageDataSize;
    if (command->hasSecondImageSet)
        size += uint64_t(command->secondImageDataSize) + command->secondImageDecodedSize;
    size = align4(size);
    // The processed images follow the read data in the same block.
    const bool processed = (command->target.descriptor & kAsyncUploadNeedsProcessing) != 0;
    const bool singleImage =
        int32_t(AsyncUploadField(command->target.descriptor, 18, 4)) == kAsyncUploadModeSingleImage;
    const uint64_t faces = uint64_t(std::max(command->target.faceCount, 1));
    const uint64_t mainOffset = size;
    if (processed && !singleImage)
        size += align4(uint64_t(command->mainImage.bytesPerFace) * faces);
    const uint64_t alternateOffset = size;
    if (processed)
        size += align4(uint64_t(command->alternateImage.bytesPerFace) * faces);
    // Larger than any ring can be: it stays pending rather than wrapping the count.
    const uint32_t size32 = uint32_t(std::min<uint64_t>(size, 0x80000000u));
    // Only a command that reaches the buffer size raises the requirement. A smaller one that finds
    // no room just waits for older blocks to come back.
    if (size32 >= m_BufferSize)
        m_RequiredSize = std::max(m_RequiredSize, size32);
    uint8_t* memory = size == size32 ? AllocateRingSpace(size32) : nullptr;
    if (memory == nullptr)
    {
        m_Pending = command;
        return false;
    }
    command->buffer = memory;
    command->bufferSize = size32;
    command->mainImage.data = processed && !singleImage ? memory + mainOffset : nullptr;
    command->alternateImage.data = processed ? memory + alternateOffset : nullptr;
    command->done = false;
    command->nextInRing = nullptr;
    (m_RingTail != nullptr ? m_RingTail->nextInRing : m_RingHead) = command;
    m_RingTail = command;

    // The slot must be complete before the read is queued, because the reader may start on it at
    // once.
    slot->command = command;
    slot->read.path = command->filePath;
    slot->read.buffer = memory;
    slot->read.size = command->imageDataSize;
    slot->read.offset = command->fileOffset;
    QueueAsyncRead(slot->read);

    m_Issued.fetch_add(1, std::memory_order_acq_rel);
    // The node stays with a pending command until its read is issued. A command passed in without
    // going through the queue has none.
    if (command->requestNode != nullptr)
    {
        m_RequestNodes.Give(command->requestNode);
        command->requestNode = nullptr;
    }
    return true;
}

// The node is not given back here but travels with the command until TryIssueRead succeeds.
AsyncUploadCommand* AsyncUploadManager::PopRequest()
{
    AtomicNode* node = m_Requests.Dequeue();
    if (node == nullptr)
        return nullptr;
    auto* command = static_cast<AsyncUploadCommand*>(node->Data(0));
    command->requestNode = node;
    return command;
}

// The pending command goes before the queue, which keeps the order of requests. A command is taken
// from the queue before a slot is known to be free; if that fails, TryIssueRead keeps it as the
// pending one and the next call tries it again.
void AsyncUploadManager::IssuePendingReads()
{
    // Without a ring the first command only stays pending and raises the
    // required size: with a buffer setting of 0 nothing else would ever make
    // a ring for it.
    AsyncUploadCommand* command = m_Pending != nullptr ? m_Pending : PopRequest();
    while (command != nullptr)
    {
        AsyncUploadReadSlot* slot = &m_Slots[m_NextIssue];
        if (!TryIssueRead(command, slot->IsFree() ? slot : nullptr))
            return;
        m_Pending = nullptr;
        // Advances only after an issued read, so that PollReadSlots, which steps through the slots
        // in the same way, meets the commands in issue order.
        m_NextIssue = (m_NextIssue + 1) % kReadSlotCount;
        command = PopRequest();
    }
}

void AsyncUploadManager::ReleaseRing()
{
    KavelDelete(m_Ring, kMemGfxDevice);
    m_Ring = nullptr;
}

void AsyncUploadManager::UpdateBufferSize(int32_t megabytes)
{
    uint32_t issued = m_Issued.load(std::memory_order_acquire);
    // Blocks in the ring are still in use while the counts differ, and replacing the ring would
    // leave those commands with dangling buffers.
    if (issued != m_Completed.load(std::memory_order_acquire))
        return;
    // Reset only while no loader has queued behind the last issued command.
    if (m_Requested.compare_exchange_strong(issued, 0, std::memory_order_acq_rel))
    {
        ReleaseRing();
        m_BufferSize = 0;
        m_RequiredSize = 0;
        m_Issued.store(0, std::memory_order_release);
        m_Completed.store(0, std::memory_order_release);
        return;
    }
    const uint64_t setting = uint64_t(std::max(megabytes, 0)) << 20;
    m_RequiredSize = uint32_t(std::min<uint64_t>(std::max<uint64_t>(m_RequiredSize, setting), 0x80000000u));
    if (m_RequiredSize > m_BufferSize)
    {
        ReleaseRing();
        // Holds the wanted size, not the rounded capacity. A requirement of 6,000,000 is kept as
        // such while the ring gets 8,388,608 bytes.
        m_BufferSize = m_RequiredSize;
        m_PeakSize = std::max(m_PeakSize, m_BufferSize);
        m_Ring = KavelNew<UploadRingBuffer>(kMemGfxDevice, AsyncUploadRingCapacity(m_BufferSize, 0));
    }
}

// If A, B and C were issued and B finishes first, B is marked done but keeps its bytes; when A
// finishes, both blocks go back in order. After the loop the command may already be reused by a
// loading thread, so it must not be touched any more.
void AsyncUploadManager::CompleteCommand(AsyncUploadCommand* command)
{
    command->done = true;
    command->completion.fetch_add(1, std::memory_order_acq_rel);
    // Once counted, the idle test may release the ring: the bytes go back first.
    while (m_RingHead != nullptr && m_RingHead->done)
    {
        AsyncUploadCommand* oldest = m_RingHead;
        m_RingHead = oldest->nextInRing;
        if (m_RingHead == nullptr)
            m_RingTail = nullptr;
        if (m_Ring != nullptr && oldest->bufferSize != 0)
            m_Ring->ReleaseRingSpace(oldest->bufferSize);
        oldest->buffer = nullptr;
        oldest->bufferSize = 0;
        oldest->nextInRing = nullptr;
        m_Commands.Give(oldest->poolNode);
    }
    m_Completed.fetch_add(1, std::memory_order_acq_rel);
}

// Handles the slots in issue order and stops at the first whose read or conversion is unfinished.
// The next call comes back to that slot.
void AsyncUploadManager::PollReadSlots()
{
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        AsyncUploadReadSlot& slot = m_Slots[m_NextComplete];
        AsyncUploadCommand* command = slot.command;
        const AsyncReadStatus status = slot.read.GetStatus();
        if (command == nullptr || (status != kAsyncReadDone && status != kAsyncReadFailed))
            return;
        if (status == kAsyncReadDone && (command->target.descriptor & kAsyncUploadNeedsProcessing) != 0)
        {
            // The same slot can be polled over several frames while its job runs; the flag keeps
            // the conversion from being scheduled twice.
            if (!command->processingStarted)
            {
                command->processingStarted = true;
                RunJobOrInline(command->processFence, &ProcessCommandJob, command);
            }
            if (!IsFenceDone(command->processFence))
                return;
        }
        slot.Free();
        if (status == kAsyncReadDone)
        {
            AtomicNode* node = m_ReadyNodes.Take();
            node->SetData(0, command);
            m_Ready.Enqueue(node);
        }
        else
        {
            SyncFence(command->processFence);
            ConsoleLogPrintf("async texture load: failed to load %s from %s\n", command->filePath.c_str(),
                             command->sourcePath.c_str());
            // A failed read still completes the command, so waiters are released and the ring
            // bytes go back, although nothing was uploaded.
            CompleteCommand(command);
        }
        m_NextComplete = (m_NextComplete + 1) % kReadSlotCount;
    }
}

// Returning early uploads nothing, but Process completes the command in either case, so fences do
// not hang on a failed conversion or an unhandled kind.
void AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadCommand& command)
{
    const AsyncUploadCommand::Target& t = command.target;
    const uint32_t d = t.descriptor;
    const int32_t mipCount = int32_t(AsyncUploadField(d, 0, 8));
    const int32_t kind = int32_t(AsyncUploadField(d, 14, 4));
    const int32_t uploadMode = int32_t(AsyncUploadField(d, 18, 4));
    const int32_t colorSpace = int32_t(AsyncUploadField(d, 27, 2));
    const bool hasMipMaps = AsyncUploadField(d, 31, 1) != 0;
    const bool processed = (d & kAsyncUploadNeedsProcessing) != 0;
    SyncFence(command.processFence);
    // Only the 2D upload takes the processed images.
    if (processed && command.processingFailed && kind == kTexDim2D)
    {
        LogMessage("AsyncResourceUpload failed.", 0, "", __LINE__, kLogModeError);
        return;
    }

    GLTextureSettings settings;
    settings.m_FilterMode = int32_t(AsyncUploadField(d, 22, 3));
    settings.m_Aniso = int32_t(AsyncUploadField(d, 8, 6));
    settings.m_MipBias = t.mipBias;
    settings.m_WrapMode = int32_t(AsyncUploadField(d, 25, 2));
    settings.LimitFilterForTextureFormat(TextureFormat(t.format));

    const uint8_t* data = command.buffer;
    if (kind == kTexDim2D && processed)
    {
        const int32_t limit = Texture::GetMasterTextureLimit();
        const auto upload = [&](TextureID texture, const AsyncUploadCommand::ProcessedImage& image)
        {
            UploadTexture2DData(texture, image.data, image.bytesPerFace, image.width, image.height, mipCount,
                                TextureFormat(image.format), t.uploadFlags, uploadMode, colorSpace, limit, device);
            settings.Apply(device, texture, kTexDim2D, hasMipMaps, colorSpace, kShadowSamplingKeep, false);
        };
        // In single-image mode the alternate image is the one that was built, so it goes to the
        // first texture.
        if (uploadMode == kAsyncUploadModeSingleImage)
            upload(t.texture, command.alternateImage);
        else
        {
            upload(t.texture, command.mainImage);
            if (AsyncUploadField(d, 30, 1) != 0)
                upload(t.secondTexture, command.alternateImage);
        }
    }
    else if (kind == kTexDim2D)
    {
        const bool npot = !IsPowerOfTwo(t.width) || !IsPowerOfTwo(t.height);
        const int32_t limit = Texture::GetMasterTextureLimit();
        TextureID targets[2] = {t.texture, t.secondTexture};
        // Unprocessed data has a single image, which both textures receive when the descriptor
        // asks for a second one.
        const int count = AsyncUploadField(d, 30, 1) != 0 ? 2 : 1;
        for (int i = 0; i < count; ++i)
        {
            UploadTexture2DData(targets[i], data, command.imageDataSize, t.width, t.height, mipCount,
                                TextureFormat(t.format), t.uploadFlags, uploadMode, colorSpace, limit, device);
            settings.Apply(device, targets[i], kTexDim2D, hasMipMaps, colorSpace, kShadowSamplingKeep, npot);
        }
    }
    else if (kind == kTexDimCUBE)
    {
        device.UploadTextureCube(t.texture, data, command.imageDataSize, t.bytesPerFace, t.width, t.format, mipCount,
                                 t.uploadFlags, colorSpace);
        settings.Apply(device, t.texture, kTexDimCUBE, hasMipMaps, colorSpace, kShadowSamplingKeep, false);
    }
    else
        return;
    if (!command.filePath.empty())
        device.SetTextureName(t.texture, command.filePath.c_str());
}

// Resizing follows the uploads so that it sees their completions, and precedes issuing so that a
// new ring is used in the same frame. With a buffer setting of 0, the first command only raises
// the required size in one frame and gets its ring and read in the next.
void AsyncUploadManager::Process(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB)
{
    const double start = GetTimeSinceStartup();
    PollReadSlots();
    const double slice = timeSliceMs / 1000.0;
    // The time is checked before each upload, so one upload may run past the slice. A slice of 0
    // uploads nothing. Polling, including conversions run inline, counts against the slice.
    while (GetTimeSinceStartup() - start < slice)
    {
        AtomicNode* node = m_Ready.Dequeue();
        if (node == nullptr)
            break;
        auto* command = static_cast<AsyncUploadCommand*>(node->Data(0));
        // The command is read from the node first, because a node given back can be taken and
        // overwritten at once.
        m_ReadyNodes.Give(node);
        Upload(device, *command);
        CompleteCommand(command);
    }
    UpdateBufferSize(bufferSizeMB);
    IssuePendingReads();
}

void AsyncUploadManager::UpdateFrame(GfxDevice& device)
{
    if (const QualitySettings* quality = GetQualitySettingsIfLoaded())
        device.AsyncResourceUpload(quality->GetCurrent().asyncUploadTimeSlice,
                                   quality->GetCurrent().asyncUploadBufferSize);
}

// Waits for the file read alone. The command's completion count moves only when Process runs
// afterwards.
void AsyncUploadManager::WaitForCurrentRead()
{
    WaitForAsyncRead(m_Slots[m_NextComplete].read);
}

namespace
{
RuntimeStatic<AsyncUploadManager> g_AsyncUploadManager(kMemDefault, 16, "GfxDevice", "AsyncUploadManager");
} // namespace

AsyncUploadManager* GetAsyncUploadManager()
{
    return g_AsyncUploadManager.Get();
}

AsyncUploadFence GetAsyncUploadFence(const Object* object)
{
    // The class check makes the cast below valid; a null object or another kind of object gives an
    // empty fence.
    if (object == nullptr || !object->IsDerivedFrom(Texture::kClassID))
        return {};
    return static_cast<const Texture*>(object)->GetPendingAsyncUpload();
}
