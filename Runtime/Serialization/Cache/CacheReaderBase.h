#pragma once

#include <cstddef>
#include <cstdint>

// Block interface under every binary read: a byte stream cut into blocks of
// GetCacheSize() bytes, block i covering [i * size, (i + 1) * size), the last
// block ending at the stream length.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes at the position, bypassing any cursor.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // The valid bytes of a block; they stay valid until the block is unlocked.
    // A block that does not exist gives an empty range.
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    // A name for messages: the file path, or a fixed word.
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileSize() const = 0;
    // The whole stream in memory, for readers that have it; the base logs an
    // error and gives null.
    virtual void* GetAddressOfMemory();
};

// Block interface under every binary write.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // The writer has finished; size is the number of bytes written.
    virtual bool CompleteWriting(size_t size) = 0;
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileSize() const = 0;
    virtual void* GetAddressOfMemory();
};

// Copies a byte range through any reader, block by block.
void ReadFromCache(CacheReaderBase& reader, void* destination, size_t position, size_t size);
