#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes archives of every layout for tests and fuzz seeds, straight from the
// file format with its own byte writing, so that it shares no code (and no
// misreading) with the engine's reader.
namespace archivebuilder
{
using Bytes = std::vector<uint8_t>;

enum Compression : uint32_t
{
    kRaw = 0,
    kLzma = 1,
    kLz4 = 2,
    kLz4HC = 3,
};

// 5 property bytes followed by raw LZMA1 data, with or without the end mark.
Bytes CompressLzma(const Bytes& data, bool endMark);
Bytes CompressLz4(const Bytes& data, bool highCompression);
// Stored form of a block or blocks info for a compression type (kRaw copies).
Bytes Compress(const Bytes& data, uint32_t compression, bool lzmaEndMark = true);

struct Node
{
    std::string path;
    Bytes data;
    uint32_t flags = 0x4;
};

struct Block
{
    explicit Block(uint32_t compression_ = kRaw, bool streamed_ = false, bool lzmaEndMark_ = true, uint32_t size_ = 0)
        : compression(compression_), streamed(streamed_), lzmaEndMark(lzmaEndMark_), size(size_)
    {
    }
    uint32_t compression = kRaw;
    bool streamed = false;
    bool lzmaEndMark = true;
    uint32_t size = 0; // uncompressed bytes of the data stream in this block
    // Stored bytes in place of the compressed data, when not empty (corrupt or
    // hand-made blocks); the sizes then come from storedOverride.
    Bytes storedOverride;
};

struct KavelFSOptions
{
    uint32_t version = 6;
    std::string signature = "KavelFS";
    std::string playerVersion = "5.x.x";
    std::string engineVersion = "5.4.1f1";
    uint32_t blocksInfoCompression = kRaw;
    bool blocksInfoAtEnd = false;      // flag 0x80
    bool directoryInBlocksInfo = true; // flag 0x40
    uint32_t extraFlags = 0;
};

// The nodes' data laid back to back forms the data stream; the blocks cut it
// in order (the last block takes whatever the others leave).
Bytes BuildKavelFS(const std::vector<Node>& nodes, const std::vector<Block>& blocks, const KavelFSOptions& options);

// "KavelRaw" (stored) or "KavelWeb" (one LZMA stream with the 8-byte size
// after the property bytes): the directory is at the start of the data.
Bytes BuildKavelRawOrWeb(const std::vector<Node>& nodes, bool web, uint32_t version);

// "KavelArchive" version 5: nodes over the given blocks.
Bytes BuildKavelArchive(const std::vector<Node>& nodes, const std::vector<Block>& blocks);

// The concatenated data of the nodes (the uncompressed data stream).
Bytes DataStream(const std::vector<Node>& nodes);

Bytes PatternBytes(size_t size, uint32_t seed);

bool WriteFile(const std::string& path, const Bytes& bytes);
} // namespace archivebuilder
