#pragma once

// An input's bytes in separately allocated 64-byte blocks behind a block
// reader, so that a read past a block's end is caught by the sanitizer.

#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"

#include <cstdint>
#include <vector>

class FuzzBlocks
{
public:
    FuzzBlocks(const uint8_t* data, size_t size) : m_Reader(nullptr, size, kBlockSize)
    {
        for (size_t start = 0; start < size; start += kBlockSize)
        {
            const size_t length = size - start < kBlockSize ? size - start : kBlockSize;
            m_Storage.emplace_back(data + start, data + start + length);
        }
        for (std::vector<uint8_t>& block : m_Storage)
            m_Pointers.push_back(block.data());
        m_Reader = MemoryCacherReadBlocks(m_Pointers.data(), size, kBlockSize);
    }
    CacheReaderBase& Reader() { return m_Reader; }

private:
    static constexpr size_t kBlockSize = 64;
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<uint8_t*> m_Pointers;
    MemoryCacherReadBlocks m_Reader;
};
