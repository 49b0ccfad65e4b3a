#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstdint>

// Compression types as stored in archives.
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionLzma = 1;
constexpr uint32_t kCompressionLz4 = 2;
constexpr uint32_t kCompressionLz4HC = 3;
// The decompressor table of an archive reader has this many slots.
constexpr uint32_t kCompressionCount = 5;

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual uint32_t GetCompressionType() const = 0;
    virtual uint32_t GetMaxCompressedSize(uint32_t inputSize) const = 0;
    // destinationSize: in the capacity, out the bytes produced.
    virtual bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                          int level) const = 0;
    virtual bool BeginStream(void*& state, int level) const = 0;
    virtual void EndStream(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                uint32_t& destinationSize, bool finish) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual uint32_t GetCompressionType() const = 0;
    // sourceSize: in the size, out the bytes consumed; destinationSize: in the
    // capacity, out the bytes produced.
    virtual bool Decompress(const void* source, uint32_t& sourceSize, void* destination,
                            uint32_t& destinationSize) const = 0;
    // Creates a stream state, or resets an existing one.
    virtual bool BeginStream(void*& state) const = 0;
    // Frees the state; null is allowed.
    virtual void EndStream(void* state) const = 0;
    virtual bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                  uint32_t& destinationSize, bool finish) const = 0;
};

// Null for an unsupported type. The caller destroys the object with
// KavelDelete and the same label.
ICompressor* CreateCompressor(uint32_t type, MemLabelId label);
IDecompressor* CreateDecompressor(uint32_t type, MemLabelId label);

// Tells an LZMA stream state (before its first DecompressStream) how many
// bytes the stream decodes to, so that the decoder stops there and its
// dictionary is never larger than the data it serves.
void SetLzmaStreamUncompressedSize(void* state, uint64_t size);
