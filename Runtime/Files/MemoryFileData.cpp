/*
 * Keeps file bytes in memory in three ways: one contiguous block, a table of fixed-size blocks
 * filled on demand, and a sliding window of blocks passed from a writer to a reader. The first two
 * hold their mutex for a whole read or write, and from Lock until Unlock. The window holds it just
 * to find a block and to update its counts, and copies outside it. There the writer may sleep on
 * the semaphore until ReleaseBefore or SetBlocking(false) signals it. Positions are absolute file
 * offsets in all three, even after the window has given back its first blocks.
 */
#include "Runtime/Files/MemoryFileData.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t length,
                                                     bool takeOwnership)
    : MemoryFileData(label)
{
    // When only room is reserved, m_Size stays 0: capacity is not content, so Read returns nothing
    // until a Write or SetSize.
    if (buffer != nullptr && length != 0)
    {
        m_Data = static_cast<uint8_t*>(buffer);
        m_Size = length;
        m_Capacity = length;
        m_Owned = takeOwnership;
    }
    else if (length != 0)
        Reserve(length);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

// Takes no lock itself; Write and SetSize call it with m_Mutex held. Borrowed data gets here
// through SetSize alone, because Write clips to the borrowed capacity first. After that the
// caller's buffer no longer receives changes.
bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity && m_Owned)
        return true;
    uint8_t* data;
    if (m_Owned)
        data =
            static_cast<uint8_t*>(ReallocWithLabel(m_Data, capacity, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    else
    {
        // Borrowed bytes are copied into memory of our own.
        data = static_cast<uint8_t*>(MallocWithLabel(capacity, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        if (data != nullptr && m_Size != 0)
            std::memcpy(data, m_Data, std::min(m_Size, capacity));
    }
    // The fields change only once the new memory exists, so a failure leaves size, capacity and
    // ownership as they were.
    if (data == nullptr)
        return false;
    m_Data = data;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

// Returns with the mutex held, also when the data is empty and the pointer is null, so Unlock must
// follow in every case. The pointer is good only until then, as a later growth may move the block.
bool SingleBlockMemoryFileData::Lock(void*& pointer)
{
    m_Mutex.Lock();
    pointer = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    std::memcpy(buffer, m_Data + position, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Owned)
    {
        // Borrowed bytes cannot grow.
        if (position >= m_Capacity)
            return 0;
        // A write of 20 bytes at 90 into 100 borrowed bytes is cut to 10, and the caller sees the
        // short count.
        size = std::min(size, m_Capacity - position);
    }
    // The second test catches a position so high that the end wraps round to a small number and
    // would pass the capacity check.
    if (size == 0 || position + size < position)
        return 0;
    const uint64_t end = position + size;
    // At least doubling keeps many small appends from reallocating each time: with capacity 100,
    // an end of 101 reserves 200.
    if (end > m_Capacity && !Reserve(std::max(end, m_Capacity * 2)))
        return 0;
    // Bytes skipped over read as zeros, not as whatever the memory held.
    if (position > m_Size)
        std::memset(m_Data + m_Size, 0, position - m_Size);
    std::memcpy(m_Data + position, data, size);
    // Overwriting bytes in the middle must not shorten the data.
    m_Size = std::max(m_Size, end);
    return size;
}

// Shrinking keeps the memory and the capacity. If growth fails, the old size stays.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Capacity && !Reserve(size))
        return;
    // The memory may still hold bytes from before a shrink: going from 100 to 40 and then to 60
    // clears bytes 40 to 59.
    if (size > m_Size)
        std::memset(m_Data + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// ---------------------------------------------------------------------------

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(std::max<uint64_t>(blockSize, 1)), m_Blocks(LabeledAllocator<uint8_t*>(label))
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            FreeWithLabel(block, m_Label);
    }
}

// Gives the caller contiguous bytes with the mutex held until Unlock. Data that fits in one block
// is handed out directly; longer data is gathered into a temporary copy, which Unlock frees
// without writing it back.
bool MultiBlocksMemoryFileData::Lock(void*& pointer)
{
    m_Mutex.Lock();
    pointer = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size <= m_BlockSize)
    {
        if (m_Blocks.empty())
            m_Blocks.push_back(nullptr);
        // SetSize can give the data a size without any memory behind it, so the block is made
        // here, zeroed like any unwritten block.
        if (m_Blocks[0] == nullptr)
        {
            m_Blocks[0] =
                static_cast<uint8_t*>(CallocWithLabel(1, m_BlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        }
        pointer = m_Blocks[0];
        return true;
    }
    void* copy = MallocWithLabel(m_Size, 16, m_Label, kAllocateOptionNone, "", __LINE__);
    if (copy != nullptr)
    {
        // With 8192-byte blocks, 20000 bytes are gathered in pieces of 8192, 8192 and 3616.
        for (uint64_t done = 0; done < m_Size;)
        {
            const size_t index = static_cast<size_t>(done / m_BlockSize);
            const uint64_t count = std::min(m_BlockSize, m_Size - done);
            uint8_t* target = static_cast<uint8_t*>(copy) + done;
            if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
                std::memcpy(target, m_Blocks[index], count);
            else
                std::memset(target, 0, count);
            done += count;
        }
    }
    pointer = copy;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* pointer)
{
    // Comparing with the first block tells a direct pointer from a copy, so the caller must pass
    // back exactly what Lock gave. The first block cannot change in between, because the mutex is
    // still held.
    if (pointer != nullptr && (m_Blocks.empty() || pointer != m_Blocks[0]))
        FreeWithLabel(pointer, m_Label);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        // Each piece stops at a block border: 500 bytes from 8000 with 8192-byte blocks are read
        // as 192 and then 308.
        const uint64_t piece = std::min(count - done, m_BlockSize - offset);
        // A slot may be null, or missing altogether when SetSize raised the size without adding
        // slots; both read as zeros.
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            std::memcpy(out + done, m_Blocks[index] + offset, piece);
        else
            std::memset(out + done, 0, piece);
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position + size < position)
        return 0;
    // An end exactly on a border counts one slot more: with 8192-byte blocks, an end of 8192 gives
    // 2 and an end of 100 gives 1. The spare slot is just a null pointer.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    if (needed > SIZE_MAX / sizeof(uint8_t*))
        return 0;
    const size_t count = static_cast<size_t>(needed);
    // The table grows before any byte is copied, so running out of memory here leaves the stored
    // bytes and the size untouched.
    try
    {
        if (m_Blocks.size() < count)
        {
            if (m_Blocks.capacity() < count)
                m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
            m_Blocks.resize(count, nullptr);
        }
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }

    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t index = static_cast<size_t>(position / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    uint64_t written = 0;
    while (written < size)
    {
        const uint64_t piece = std::min(size - written, m_BlockSize - offset);
        // A reference to the slot, so that a block allocated below is stored in the table.
        uint8_t*& block = m_Blocks[index];
        if (block == nullptr)
        {
            block = static_cast<uint8_t*>(MallocWithLabel(m_BlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
            // The pieces already copied stay and are counted; the caller learns of the failure
            // from the short count.
            if (block == nullptr)
                break;
            // What this write does not cover reads as zeros.
            std::memset(block, 0, offset);
            std::memset(block + offset + piece, 0, m_BlockSize - offset - piece);
        }
        std::memcpy(block + offset, in + written, piece);
        written += piece;
        ++index;
        offset = 0;
    }
    m_Size = std::max(m_Size, position + written);
    return written;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounds up without an addition that could overflow: with 8192-byte blocks, 8192 keeps 1
    // block, 8193 keeps 2 and 0 keeps none. Growing adds no slots here; Write adds them when
    // needed.
    const uint64_t keep = size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0);
    if (keep < m_Blocks.size())
    {
        for (size_t i = static_cast<size_t>(keep); i < m_Blocks.size(); ++i)
        {
            if (m_Blocks[i] != nullptr)
                FreeWithLabel(m_Blocks[i], m_Label);
        }
        m_Blocks.resize(static_cast<size_t>(keep));
    }
    // The kept last block's old bytes past the new end would come back if
    // the data grew again; a shortened file reads zeros there.
    const uint64_t tail = size % m_BlockSize;
    // Shrinking to 10000 with 8192-byte blocks keeps 2 blocks with a tail of 1808, so the last
    // 6384 bytes of the second are cleared. A nonzero tail means keep is at least 1, which makes
    // the index valid.
    if (size < m_Size && tail != 0 && keep <= m_Blocks.size() && m_Blocks[keep - 1] != nullptr)
        std::memset(m_Blocks[keep - 1] + tail, 0, m_BlockSize - tail);
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

size_t MultiBlocksMemoryFileData::GetBlockSlotCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::HasBlock(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// ---------------------------------------------------------------------------

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_Held(LabeledAllocator<uint8_t*>(label)), m_Free(LabeledAllocator<uint8_t*>(label)),
      m_BlockSize(std::max<uint64_t>(blockSize, 1))
{
    // Room for eight: with exactly seven full blocks held, a blocking writer may still fill one
    // more before it waits.
    m_Held.reserve(8);
    m_Free.reserve(8);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    // Once m_Closing is set, a later SetBlocking(true) no longer clears m_NonBlocking.
    m_Closing = true;
    m_NonBlocking = true;
    m_Semaphore.Signal();
    for (uint8_t* block : m_Held)
        FreeWithLabel(block, m_Label);
    for (uint8_t* block : m_Free)
        FreeWithLabel(block, m_Label);
}

bool RingBufferMemoryFileData::Lock(void*& pointer)
{
    // The window has no contiguous view of its bytes. The mutex is not taken, which is why Unlock
    // has nothing to undo.
    pointer = nullptr;
    return false;
}

void RingBufferMemoryFileData::Unlock(void*) {}

// The copy runs outside the mutex so that the writer is not held up. The range being read must
// therefore not be released until Read returns; this holds when the reading thread is also the one
// that calls ReleaseBefore.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint8_t* source;
        uint64_t piece;
        {
            Mutex::AutoLock lock(m_Mutex);
            const uint64_t at = position + done;
            if (at < m_DiscardedOffset)
                break;
            const uint64_t relative = at - m_DiscardedOffset;
            // The reader has caught up with the writer and gets a short count instead of waiting.
            if (relative >= m_HeldBytes)
                break;
            const size_t index = static_cast<size_t>(relative / m_BlockSize);
            const uint64_t offset = relative % m_BlockSize;
            source = m_Held[index] + offset;
            // With 100-byte blocks, 200 bytes discarded and 250 held, a read of 100 at 390 takes
            // 10 up to the block border, then the last 50 held bytes, and returns 60.
            piece = std::min({m_BlockSize - offset, m_HeldBytes - relative, size - done});
        }
        std::memcpy(out + done, source, piece);
        done += piece;
    }
    return done;
}

uint64_t RingBufferMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t written = 0;
    while (written < size)
    {
        uint8_t* target = nullptr;
        uint64_t piece = 0;
        const uint64_t at = position + written;
        {
            Mutex::AutoLock lock(m_Mutex);
            if (!m_NonBlocking && m_HeldBytes > 7 * m_BlockSize)
            {
                // ReleaseBefore needs this mutex before it can signal, so waiting with it held
                // would stop both threads. It is taken again because the AutoLock releases it at
                // the end of the scope.
                m_Mutex.Unlock();
                m_Semaphore.WaitForSignal();
                m_Mutex.Lock();
            }
            if (at < m_DiscardedOffset)
                break;
            // Worked out after the wait, since the consumer may have moved m_DiscardedOffset
            // meanwhile.
            const uint64_t relative = at - m_DiscardedOffset;
            const size_t index = static_cast<size_t>(relative / m_BlockSize);
            // Writes are sequential; one that would leave a gap stops here.
            if (index > m_Held.size())
                break;
            if (index == m_Held.size())
            {
                uint8_t* block;
                if (!m_Free.empty())
                {
                    // Blocks given back by the consumer are used before new memory is asked for.
                    block = m_Free.back();
                    m_Free.pop_back();
                }
                else
                {
                    block = static_cast<uint8_t*>(
                        MallocWithLabel(m_BlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
                    if (block == nullptr)
                        break;
                }
                m_Held.push_back(block);
            }
            const uint64_t offset = relative % m_BlockSize;
            piece = std::min(size - written, m_BlockSize - offset);
            target = m_Held[index] + offset;
        }
        // Appended bytes are copied first and counted afterwards, so a reader never gets bytes
        // that are not there yet. Their block also counts as not full until then, which keeps
        // ReleaseBefore from taking it away during the copy.
        std::memcpy(target, in + written, piece);
        {
            Mutex::AutoLock lock(m_Mutex);
            // Sequential writes add their length; a rewrite of held bytes does
            // not make more data.
            m_HeldBytes = std::max(m_HeldBytes, at + piece - m_DiscardedOffset);
        }
        written += piece;
    }
    return written;
}

void RingBufferMemoryFileData::SetSize(uint64_t) {}

uint64_t RingBufferMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    // The end of everything written so far, including what was given back: 200 discarded and 250
    // held give 450.
    return m_DiscardedOffset + m_HeldBytes;
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    Mutex::AutoLock lock(m_Mutex);
    if (blocking)
    {
        // Clears signals left from earlier, so that they do not let the next waiting writer
        // straight through.
        m_Semaphore.Reset();
        if (!m_Closing)
            m_NonBlocking = false;
    }
    else
    {
        // The woken writer finds this flag set at its next piece and does not wait again.
        m_NonBlocking = true;
        m_Semaphore.Signal();
    }
}

// Moves blocks from the front of the window to the free list. The first held block must start at
// m_DiscardedOffset, so the offset, the byte count and the list change together under the mutex.
// With 100-byte blocks and 250 bytes held from 0, position 201 moves two blocks, while 200 moves
// one, as a block ending exactly at the position stays.
void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    Mutex::AutoLock lock(m_Mutex);
    size_t moved = 0;
    // Only full blocks go back: a partly written block is still being filled.
    while (moved < m_Held.size() && m_DiscardedOffset + m_BlockSize < position && m_HeldBytes >= m_BlockSize)
    {
        m_Free.push_back(m_Held[moved]);
        ++moved;
        m_DiscardedOffset += m_BlockSize;
        m_HeldBytes -= m_BlockSize;
    }
    if (moved == 0)
        return;
    // Erased in one go, so the remaining pointers shift down once and not for each block.
    m_Held.erase(m_Held.begin(), m_Held.begin() + static_cast<std::ptrdiff_t>(moved));
    // Without blocking mode writers do not wait, so a signal would only be left over for later.
    if (!m_NonBlocking)
        m_Semaphore.Signal();
}

uint64_t RingBufferMemoryFileData::GetDiscardedOffset()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_DiscardedOffset;
}

uint64_t RingBufferMemoryFileData::GetHeldBytes()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_HeldBytes;
}
