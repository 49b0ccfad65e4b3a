/*
 * Serves blocks of a file from two buffers, requesting one block ahead of a sequential reader.
 * Slot i and command i belong together: the slot names the block, the command holds the state of
 * its read. LockCacheBlock finds or requests the block, requests its successor into the other slot
 * if that is free, and only then waits. A failed read shrinks m_FileSize, and later range checks
 * go by the smaller size.
 */
#include "Runtime/Files/FileCacherRead.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemEntry.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize)
    : m_BlockSize(blockSize), m_FileSize(0), m_Path(PathToAbsolutePath(path.c_str()))
{
    FileSystemEntry entry(m_Path.c_str());
    m_FileSize = static_cast<size_t>(entry.GetLength());
    for (int i = 0; i < 2; ++i)
    {
        m_Slots[i].buffer = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemFile, blockSize, 16));
        m_Commands[i].path = m_Path;
    }
    m_DirectCommand.path = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        // The read thread may still be writing into the buffer, so it is freed only after the read
        // has ended.
        WaitForAsyncRead(m_Commands[i]);
        KAVEL_FREE(kMemFile, m_Slots[i].buffer);
    }
    CloseAsyncReadFile(m_Path.c_str());
}

void FileCacherRead::RequestBlock(int slot, int32_t block)
{
    const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (block < 0 || start >= m_FileSize)
        return;
    AsyncReadCommand& command = m_Commands[slot];
    command.buffer = m_Slots[slot].buffer;
    command.offset = start;
    // The last block may be short: with 1000-byte blocks and a 2500-byte file, block 2 starts at
    // 2000 and asks for 500.
    command.size = std::min<uint64_t>(m_BlockSize, m_FileSize - start);
    m_Slots[slot].block = block;
    QueueAsyncRead(command);
}

void FileCacherRead::TruncateAt(uint64_t position)
{
    if (position < m_FileSize)
        m_FileSize = static_cast<size_t>(position);
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (block < 0 || static_cast<uint64_t>(block) * m_BlockSize >= m_FileSize)
    {
        *begin = *end = nullptr;
        return;
    }

    int slot = m_Slots[0].block == block ? 0 : m_Slots[1].block == block ? 1 : -1;
    if (slot < 0)
    {
        // A buffer still being filled cannot be given to another block. The choice does not look
        // at locked; it relies on the caller having unlocked the earlier block.
        if (m_Commands[1].GetStatus() != kAsyncReadInProgress)
            slot = 1;
        else if (m_Commands[0].GetStatus() != kAsyncReadInProgress)
            slot = 0;
        else
        {
            WaitForAsyncRead(m_Commands[0]);
            slot = 0;
        }
        RequestBlock(slot, block);
    }

    // Read-ahead: a sequential reader finds its next block requested already.
    const int other = 1 - slot;
    // Widened to 64 bits, since adding 1 to INT32_MAX would overflow. A next block past the end is
    // turned away by RequestBlock.
    const int64_t next = static_cast<int64_t>(block) + 1;
    if (next <= INT32_MAX && m_Commands[other].GetStatus() != kAsyncReadInProgress && m_Slots[other].block != next)
        RequestBlock(other, static_cast<int32_t>(next));

    AsyncReadCommand& command = m_Commands[slot];
    if (command.GetStatus() == kAsyncReadInProgress)
        WaitForAsyncRead(command);
    m_Slots[slot].locked = true;
    *begin = m_Slots[slot].buffer;
    if (command.GetStatus() == kAsyncReadDone)
    {
        *end = *begin + command.size;
        return;
    }
    // Whatever the buffer holds is not this block's data.
    *end = *begin;
    TruncateAt(static_cast<uint64_t>(block) * m_BlockSize);
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == block)
            slot.locked = false;
    }
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    // Testing the position first keeps the unsigned subtraction from wrapping, and there is no sum
    // of position and size that could overflow.
    const bool pastEnd = position > m_FileSize || m_FileSize - position < size;
    if (pastEnd)
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kLogModeAssert);
    m_DirectCommand.buffer = destination;
    m_DirectCommand.offset = position;
    m_DirectCommand.size = size;
    QueueAsyncRead(m_DirectCommand);
    WaitForAsyncRead(m_DirectCommand);
    if (m_DirectCommand.GetStatus() == kAsyncReadDone)
        return;
    // The caller gets no error code, so a failed read leaves zeros rather than whatever was there.
    if (size != 0)
        std::memset(destination, 0, size);
    // A read inside the file that failed means the file no longer holds it;
    // a read past the end is the caller's mistake, reported above.
    if (!pastEnd)
        TruncateAt(position);
}
