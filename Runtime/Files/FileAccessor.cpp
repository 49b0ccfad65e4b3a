/*
 * Gives callers two kinds of file handle, one wrapped around the other. FileAccessor copies an
 * entry and passes each call to that entry's accessor handler, answering false or 0 when the entry
 * has none. File owns an entry and a FileAccessor on the heap and counts its own position from the
 * bytes the handler reports. File::Open builds the pair and Close frees it, so the two pointers
 * tell whether the file is open.
 */
#include "Runtime/Files/FileAccessor.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <string>

FileAccessor::~FileAccessor()
{
    if (m_Opened && m_Entry.accessor != nullptr)
        m_Entry.accessor->Close(m_Entry);
}

bool FileAccessor::Open(const FileSystemEntry& entry, FilePermission permission, uint32_t behaviour)
{
    m_Entry.CopyFrom(entry);
    // A stream held by the caller's entry stays with that entry: the copy starts with none, so
    // closing this accessor does not close it.
    m_Entry.file = nullptr;
    // Set before the handler answers, so Close still reaches the handler after a failed open.
    m_Opened = true;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Open(m_Entry, permission, behaviour);
}

bool FileAccessor::OpenPath(const char* path, FilePermission permission, uint32_t behaviour)
{
    return Open(FileSystemEntry(path), permission, behaviour);
}

bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::GetPosition()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->GetPosition(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->SetLength(m_Entry, length);
}

uint64_t FileAccessor::GetLength()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->GetLength(m_Entry) : 0;
}

void FileAccessor::AdoptOpenEntry(FileSystemEntry& entry)
{
    // The own file is closed first, because the lines below overwrite the record of its stream.
    if (m_Opened && m_Entry.accessor != nullptr)
        m_Entry.accessor->Close(m_Entry);
    m_Entry.CopyFrom(entry);
    m_Entry.file = entry.file;
    // One entry owns the stream at a time; leaving it in both would have it closed twice.
    entry.file = nullptr;
    m_Opened = true;
}

// ---------------------------------------------------------------------------

File::~File()
{
    Close();
}

bool File::Open(const char* path, FilePermission permission, uint32_t behaviour)
{
    Close();
    m_Entry = KavelNew<FileSystemEntry>(kMemResource, path);
    m_Accessor = KavelNew<FileAccessor>(kMemResource);
    // With kRetryOpen the pauses fall only between attempts: five tries sleep 4 x 0.2 s, at most
    // 0.8 s in all.
    const int attempts = (behaviour & kRetryOpen) != 0 ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        if (m_Accessor->Open(*m_Entry, permission, 0))
            return true;
    }
    // IsOpen looks at the two pointers alone, so they must be cleared or the failed open would
    // count as open.
    Close();
    return false;
}

bool File::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        const std::string message = std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->path : "");
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
        closed = false;
    }
    // A lock taken through Lock holds a stream of the entry itself; closing it
    // releases the lock instead of leaking the descriptor.
    if (m_Entry != nullptr && m_Entry->file != nullptr && m_Entry->accessor != nullptr)
        m_Entry->accessor->Close(*m_Entry);
    KavelDelete(m_Entry, kMemResource);
    m_Entry = nullptr;
    KavelDelete(m_Accessor, kMemResource);
    m_Accessor = nullptr;
    m_Position = 0;
    return closed;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    // The handler's answer is dropped: a failed read shows only as a count below the size.
    m_Accessor->Read(size, buffer, count);
    m_Position += count;
    return count;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t count = 0;
    m_Accessor->ReadAt(position, size, buffer, count);
    // ReadAt moves the position too: 30 bytes read at 100 leave it at 130, wherever it stood
    // before.
    m_Position = position + count;
    return count;
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t count = 0;
    const bool written = m_Accessor->Write(size, buffer, count);
    // A short write still moves the position by what was written, although the result is false.
    m_Position += count;
    return written && count == size;
}

uint64_t File::GetFileLength()
{
    return m_Entry != nullptr ? m_Entry->GetLength() : 0;
}

bool File::Lock(FileLockMode mode)
{
    return m_Entry != nullptr && m_Entry->Lock(mode);
}
