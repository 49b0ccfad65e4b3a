/*
 * Stores immutable strings as one pointer, either into the static common block or just past the
 * header of a counted heap block. Create looks the text up in a hash pool built from the block and
 * allocates only when that finds nothing. Assign shares a heap block by raising its count, and
 * Release lowers it and frees at the last owner. Which of the two kinds a value is gets decided by
 * its address alone, so no flag is stored.
 */
#include "Runtime/Core/Strings/ConstantString.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/CommonStringBlock.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kBucketCount = 19;
constexpr size_t kHeapHeaderSize = 8;

struct PoolEntry
{
    uint32_t hash;
    const char* text;
};

using Bucket = std::vector<PoolEntry, LabeledAllocator<PoolEntry>>;

struct Pool
{
    Pool()
    {
        buckets.reserve(kBucketCount);
        for (uint32_t i = 0; i < kBucketCount; ++i)
            buckets.emplace_back(LabeledAllocator<PoolEntry>(kMemString));
        // Every name of the block, and the empty string at its end.
        const char* p = CommonStringBlock;
        const char* const end = CommonStringBlock + kCommonStringBlockSize;
        // The last pass stands on the block's closing NUL and adds the empty string with hash 0 to
        // bucket 0, so an empty text is found here and never allocated.
        while (p < end)
        {
            const uint32_t hash = ConstantStringHash(p);
            buckets[hash % kBucketCount].push_back(PoolEntry{hash, p});
            p += std::strlen(p) + 1;
        }
        for (Bucket& bucket : buckets)
            bucket.shrink_to_fit();
    }

    std::vector<Bucket, LabeledAllocator<Bucket>> buckets{LabeledAllocator<Bucket>(kMemString)};
};

// Built while statics are constructed and only read afterwards, from any thread.
RuntimeStatic<Pool> g_Pool(kMemString, 16, "ConstantStringPool", "", kRuntimeStaticCreateNow, 0);

// Valid only for heap strings: the count sits 8 bytes before the characters, and the block's
// 16-byte alignment keeps it aligned for atomic access.
std::atomic_ref<uint32_t> HeapCount(const char* buffer)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<char*>(buffer) - kHeapHeaderSize));
}

MemLabelId HeapLabel(const char* buffer)
{
    MemLabelId label;
    std::memcpy(&label, buffer - kHeapHeaderSize + 4, sizeof(label));
    return label;
}
} // namespace

uint32_t ConstantStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Characters are sign-extended, so bytes from 0x80 up add a negative value. For "ab": 97,
        // then 97 * 16 + 98 = 1650, which falls in bucket 1650 % 19 = 16.
        const uint32_t t = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        const uint32_t high = t & 0xF0000000u;
        // Clears the top four bits after folding them into bits 4 to 7, so the hash stays below
        // 2^28.
        h = t ^ high ^ (high >> 24);
    }
    return h;
}

const char* ConstantStringPool::Find(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsInCommonStringBlock(text))
        return text;
    const Pool* pool = g_Pool.Get();
    // Without a pool even a common name is reported as not found, and Create then gives it a heap
    // block.
    if (pool == nullptr)
        return nullptr;
    const uint32_t hash = ConstantStringHash(text);
    for (const PoolEntry& entry : pool->buckets[hash % kBucketCount])
    {
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

bool ConstantString::IsHeapString() const
{
    return m_Buffer != nullptr && !IsInCommonStringBlock(m_Buffer);
}

void ConstantString::Create(const char* text, MemLabelId label)
{
    Release();
    if (text == nullptr)
    {
        LogMessage("ConstantString::Create was given a null text; using the empty string.", 0, "", __LINE__,
                   kLogModeError);
        CreateEmpty();
        return;
    }
    if (const char* common = ConstantStringPool::Find(text))
    {
        m_Buffer = common;
        return;
    }
    const size_t length = std::strlen(text);
    // The 9 extra bytes are the 8-byte header and the NUL: a text of 5 characters asks for 14.
    char* block = static_cast<char*>(MallocWithLabel(length + 9, 16, label, kAllocateOptionNone, "", __LINE__));
    if (block == nullptr)
        return; // out of memory was reported; the value stays null
    const uint32_t count = 1;
    std::memcpy(block, &count, sizeof(count));
    std::memcpy(block + 4, &label, sizeof(label));
    std::memcpy(block + kHeapHeaderSize, text, length + 1);
    m_Buffer = block + kHeapHeaderSize;
}

void ConstantString::CreateEmpty()
{
    Release();
    m_Buffer = CommonStringBlock + kCommonStringEmptyOffset;
}

void ConstantString::Assign(const ConstantString& other)
{
    if (this == &other)
        return;
    // Safe when both values share one block, because other still holds its own count while this
    // one is dropped. That count also lets the increment below be relaxed.
    Release();
    m_Buffer = other.m_Buffer;
    if (IsHeapString())
        HeapCount(m_Buffer).fetch_add(1, std::memory_order_relaxed);
}

void ConstantString::Release()
{
    if (IsHeapString())
    {
        // The last owner frees: every earlier release must be seen before the free.
        if (HeapCount(m_Buffer).fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeWithLabel(const_cast<char*>(m_Buffer) - kHeapHeaderSize, HeapLabel(m_Buffer));
    }
    m_Buffer = nullptr;
}
