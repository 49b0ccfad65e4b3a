#include "Runtime/Files/IFileAdapter.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

bool IFileAdapter::Open(FileSystemEntry& entry, FilePermission, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileSystemEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_File->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileSystemEntry&, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_File->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileSystemEntry&, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_File->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileSystemEntry&, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_File->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileSystemEntry& entry)
{
    if (m_OwnsFile)
    {
        m_File->Close();
        KavelDelete(m_File, m_Label);
    }
    entry.accessor = nullptr;
    entry.file = nullptr;
    KavelDelete(this, m_Label);
    return true;
}

bool IFileAdapter::Seek(FileSystemEntry&, int64_t offset, FileOrigin origin)
{
    return m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::GetPosition(FileSystemEntry&)
{
    return m_File->GetPosition();
}

bool IFileAdapter::SetLength(FileSystemEntry&, uint64_t length)
{
    return m_File->SetLength(length);
}

uint64_t IFileAdapter::GetLength(FileSystemEntry&)
{
    return m_File->GetLength();
}

FileSystemEntry CreateIFileAdapterEntry(MemLabelId label, IFile* file, bool ownsFile)
{
    FileSystemEntry entry;
    entry.accessor = KavelNew<IFileAdapter>(label, label, file, ownsFile);
    return entry;
}
