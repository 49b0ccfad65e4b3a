#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/Cache/CacheReaderBase.h"

// Collects written data in a growing list of 256-byte blocks (16-byte
// aligned, allocated with the writer's label). A MemoryCacherReadBlocks over
// GetBlocks() with block size 256 reads the data back.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps exactly size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    // Creates the blocks up to the one asked for.
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileSize() const override { return m_Size; }

    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    size_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
