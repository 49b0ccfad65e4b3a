#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/FileAccessor.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveByteCursor;
class IDecompressor;
class MemoryFileData;

// Header flags.
constexpr uint32_t kArchiveCompressionMask = 0x3f;
constexpr uint32_t kArchiveBlocksAndDirectoryInfoCombined = 0x40;
constexpr uint32_t kArchiveBlocksInfoAtTheEnd = 0x80;
constexpr uint32_t kArchiveOldWebPluginCompatibility = 0x100;
// Block flags.
constexpr uint32_t kArchiveBlockCompressionMask = 0x3f;
constexpr uint32_t kArchiveBlockStreamed = 0x40;
// Node flags.
constexpr uint32_t kArchiveNodeDirectory = 0x1;
constexpr uint32_t kArchiveNodeSerializedFile = 0x4;

struct ArchiveStorageHeader
{
    std::string signature = "KavelFS";
    uint32_t version = 6;
    std::string playerVersion = "5.x.x";
    std::string engineVersion = "5.4.1f1";
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct ArchiveStorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    std::string path;
};

// One reusable buffer of decompressed block data. A whole block is shared by
// its readers; a streamed block's moving window belongs to one reader.
struct ArchiveBlockCacheSlot
{
    uint32_t blockIndex = UINT32_MAX; // UINT32_MAX: no block
    uint32_t windowStart = 0;
    dynamic_array<uint8_t> output{kMemFile};
    std::atomic<int32_t> useCount{0};
    std::atomic<int32_t> busy{0};
    uint32_t lastUse = 0;
    void* streamState = nullptr;
    uint32_t streamType = 0; // the compression type that owns streamState
    dynamic_array<uint8_t> input{kMemFile};
    uint32_t inputConsumed = 0;
    uint32_t compressedRead = 0;
};

// Status of the cache's fill operations.
constexpr int kArchiveFillDone = 0;
constexpr int kArchiveFillStopped = 1;
constexpr int kArchiveFillDecoderFailed = -1;
constexpr int kArchiveFillReadFailed = -2;

// The result of opening an archive. Callers that stream an archive in take
// "incomplete" to mean that not enough of it has arrived yet.
enum ArchiveOpenResult : int
{
    kArchiveOpenSucceeded = 0,
    kArchiveOpenIncomplete = 1, // the headers are cut short or a seek failed
    kArchiveOpenFailed = -1,    // cannot be opened, or not a supported archive
};

// True when the string at the accessor's position is an archive signature.
bool IsArchiveStorageFile(FileAccessor& accessor);

// Parses an archive and reads any range of its uncompressed data through a
// cache of decompressed blocks. Reference counted; label File.
class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // On success the file stays open once.
    ArchiveOpenResult Initialize(const char* path, uint64_t startOffset = 0);
    // The same over bytes in memory (a stream still arriving reads as cut
    // short); the reader holds a reference to the data.
    ArchiveOpenResult Initialize(MemoryFileData* data, uint64_t startOffset = 0);

    bool OpenFile();
    void CloseFile();

    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool ReadBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool HasStreamedCompressedBlocks() const;

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveStorageBlock>& GetBlocks() const { return m_Blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(std::memory_order_acquire); }
    const dynamic_array<uint64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    const dynamic_array<uint64_t>& GetCompressedOffsets() const { return m_CompressedOffsets; }
    // The archive file position just past the last raw read.
    uint64_t GetLastFilePosition();
    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const std::string& prefix) { m_MountPrefix = prefix; }
    const std::string& GetPath() const { return m_Path; }

    // Block cache.
    bool ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t& count);
    // Whether the source holds (so far) the stored bytes [offset, offset + size).
    bool HasRawBytes(uint64_t offset, uint64_t size);
    ArchiveBlockCacheSlot* FindCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock);
    ArchiveBlockCacheSlot* ShareWholeBlockSlot(ArchiveBlockCacheSlot* slot, uint32_t blockIndex);
    ArchiveBlockCacheSlot* AcquireBlock(uint32_t blockIndex, int& status);
    int DecompressNextWindow(ArchiveBlockCacheSlot* slot);
    void ReleaseBlock(ArchiveBlockCacheSlot* slot);
    void ResetCacheSlot(ArchiveBlockCacheSlot* slot, uint32_t blockIndex);
    int DecompressWholeBlock(ArchiveBlockCacheSlot* slot);
    template <class Output> int DecodeWholeBlock(uint32_t blockIndex, dynamic_array<uint8_t>& input, Output&& output);
    void FreeCacheSlot(ArchiveBlockCacheSlot* slot);
    // For tests: the slots in list order (not thread-safe).
    const dynamic_array<ArchiveBlockCacheSlot*>& GetCacheSlots() const { return m_CacheSlots; }

    static constexpr uint32_t kStreamWindowSize = 131072;

private:
    using Cursor = ArchiveByteCursor;
    ArchiveOpenResult InitializeOpened(uint64_t startOffset);
    ArchiveOpenResult ReadHeaders(uint64_t startOffset);
    ArchiveOpenResult ReadKavelFS(Cursor& cursor, uint64_t startOffset);
    ArchiveOpenResult ReadRawOrWeb(Cursor& cursor, bool web, uint64_t startOffset);
    ArchiveOpenResult ReadKavelArchive(Cursor& cursor, uint64_t startOffset);
    bool ParseBlocksInfo(Cursor& cursor);
    bool FillOffsetTables();
    void LateDirectoryStep(uint64_t position, const void* buffer, uint64_t count);
    bool ParseOldDirectory(Cursor& cursor);
    IDecompressor* GetDecompressor(uint32_t type);
    bool IsStreamed(uint32_t blockIndex) const;
    void DropCache();

    ArchiveStorageHeader m_Header;
    std::vector<ArchiveStorageBlock> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedOffsets{kMemDynamicArray};
    dynamic_array<uint64_t> m_CompressedOffsets{kMemDynamicArray};
    dynamic_array<uint8_t> m_Accumulated{kMemFile}; // a "KavelWeb" directory arriving in pieces
    bool m_Accumulating = false;
    Mutex m_DirectoryMutex;
    std::atomic<bool> m_DirectoryRead{false};

    std::string m_Path;
    MemoryFileData* m_MemoryData = nullptr; // read in place of the path when set
    FileAccessor m_File;
    int m_OpenCount = 0;
    Mutex m_FileMutex;
    uint64_t m_KnownFileLength = 0; // under m_FileMutex; 0 while closed
    uint64_t m_DataOffset = 0;
    uint64_t m_LastFilePosition = 0;
    std::string m_MountPrefix;
    bool m_SkipWebSizeField = false;

    dynamic_array<ArchiveBlockCacheSlot*> m_CacheSlots{kMemFile};
    Mutex m_CacheMutex;
    uint32_t m_UseCounter = 0;
    IDecompressor* m_Decompressors[5] = {};
};
