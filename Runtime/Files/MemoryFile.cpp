/*
 * Gives one store of bytes the behaviour of an open file: permission checks and a position are
 * kept here, while the bytes, their size and their locking belong to the MemoryFileData. Read and
 * Write pass the current position to ReadAt and WriteAt, which move it past the bytes done.
 * Several files may share one store, each with its own position and one reference, dropped in
 * Close.
 */
#include "Runtime/Files/MemoryFile.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFileData.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission)
    : m_Data(data), m_Permission(permission), m_Label(label)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = KavelNew<MultiBlocksMemoryFileData>(label, label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
    {
        // The data's own label is used, since a store handed in may have been made under another
        // label than the file's.
        m_Data->ReleaseWithLabel(m_Data->GetLabel());
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionWrite || m_Permission == kFilePermissionAppend)
        return false;
    bytesRead = 0;
    // Reading at or past the end succeeds with 0 bytes and leaves the position alone.
    if (position >= m_Data->GetSize())
        return true;
    bytesRead = m_Data->Read(position, size, buffer);
    m_Position = position + bytesRead;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    bytesWritten = m_Data->Write(position, size, data);
    m_Position = position + bytesWritten;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->GetSize();
    uint64_t target;
    if (origin == kFileOriginCurrent)
        target = m_Position + static_cast<uint64_t>(offset);
    else if (origin == kFileOriginEnd)
        target = size - static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    // One unsigned comparison refuses both ends: position 3 with offset -5 wraps to a huge target,
    // which is above the size.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::GetLength()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

FileSystemEntry CreateMemoryFileEntry(MemLabelId label, FilePermission permission, void* buffer, uint64_t size,
                                      bool takeOwnership)
{
    // A null buffer with a size gives an empty file with that much room reserved.
    SingleBlockMemoryFileData* data = KavelNew<SingleBlockMemoryFileData>(label, label, buffer, size, takeOwnership);
    MemoryFile* file = KavelNew<MemoryFile>(label, label, data, permission);
    data->ReleaseWithLabel(label); // the file holds the only reference now
    return CreateIFileAdapterEntry(label, file, true);
}
