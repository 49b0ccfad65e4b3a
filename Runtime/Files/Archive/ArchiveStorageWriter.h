#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ICompressor;

// Writes a "KavelFS" archive: blocks of data, then the nodes, then the blocks
// info (in front of the data or at the end) and the header. Each chunk of a
// chunked block becomes a block of its own, so every block can be decoded
// alone. Used by one thread at a time; label File.
class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // With the blocks info in front the data goes to "<path>.tmp" first and is
    // copied behind the blocks info by Finalize.
    bool Create(const char* path, bool blocksInfoInFront);

    bool BeginBlock(bool streamed, uint32_t compressionType, int level, uint32_t chunkSize);
    bool BeginChunkedBlock(uint32_t compressionType, int level, uint32_t chunkSize)
    {
        return BeginBlock(false, compressionType, level, chunkSize);
    }
    bool BeginStreamedBlock(uint32_t compressionType, int level)
    {
        return BeginBlock(true, compressionType, level, 0xFFFFFFFFu);
    }
    bool AddData(const void* bytes, uint32_t count);
    bool EndBlock();
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // Writes blocks info and header, checks the file size and closes it. The
    // CRC-32 is the one of all uncompressed data.
    bool Finalize(uint32_t& crc);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveStorageBlock>& GetBlocks() const { return m_Blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }

    // The length of the "KavelFS" header fields of a header.
    static uint64_t GetHeaderLength(const ArchiveStorageHeader& header);

private:
    bool ReserveHeader(uint64_t headerLength);
    bool WriteChunk(const uint8_t* bytes, uint32_t count);
    bool WriteStream(const uint8_t* bytes, uint64_t count, bool final);
    bool WriteStreamPiece(const uint8_t* bytes, uint32_t count, bool final);
    void CloseStreamBlock();
    bool WriteBlocksInfo(uint64_t headerLength);
    bool CopyTemporaryData();
    bool WriteHeader();
    void ReleaseCompressor();
    void LogFailure(const char* format, const std::string& path) const;

    std::string m_Path;
    std::string m_WritePath; // the temporary file while the blocks info goes in front
    FileAccessor* m_File = nullptr;
    std::map<std::string, size_t> m_Names;
    ArchiveStorageHeader m_Header;
    uint8_t m_Hash[16] = {};
    std::vector<ArchiveStorageBlock> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    uint64_t m_StoredTotal = 0;
    uint64_t m_UncompressedTotal = 0;
    uint32_t m_Crc = 0xFFFFFFFFu;
    int m_Level = 5;
    uint32_t m_ChunkSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Pending{kMemDynamicArray};
    dynamic_array<uint8_t> m_Output{kMemDynamicArray};
    ArchiveStorageBlock m_Block;
    bool m_BlockOpen = false;
};
