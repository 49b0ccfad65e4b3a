#pragma once

#include "Runtime/Serialization/Cache/CacheReaderBase.h"

// Presents memory blocks that already hold the data as a readable stream.
// It does not own the blocks and must not outlive them.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileSize() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    // What a lock gives: the valid bytes of the block, an empty range for one
    // that does not exist.
    void BlockRange(int32_t block, uint8_t** begin, uint8_t** end) const
    {
        const size_t start = static_cast<size_t>(block) * m_BlockSize;
        if (block < 0 || m_Blocks == nullptr || start >= m_Length)
        {
            *begin = *end = nullptr;
            return;
        }
        *begin = m_Blocks[block];
        *end = *begin + (m_BlockSize < m_Length - start ? m_BlockSize : m_Length - start);
    }

    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
