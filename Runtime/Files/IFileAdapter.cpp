/*
 * Lets code that works on a FileSystemEntry use an IFile that already exists.
 * CreateIFileAdapterEntry makes the adapter, Open places the file in the entry, the other
 * operations forward to it, and Close ends the adapter's life. Reads and writes set their count to
 * 0 first, so it is defined even when no file is open.
 */
#include "Runtime/Files/IFileAdapter.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// The operations serve the file only between open and close: before open or
// after close the entry holds no file and they fail.
IFile* OpenFileOf(FileSystemEntry& entry)
{
    return static_cast<IFile*>(entry.file);
}
} // namespace

// Opens nothing itself, so permission and behaviour have no effect; the file keeps the mode it
// already has.
bool IFileAdapter::Open(FileSystemEntry& entry, FilePermission, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                           uint64_t& bytesWritten)
{
    bytesWritten = 0;
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

// A file that is not owned is neither closed nor destroyed, and the result is then true.
bool IFileAdapter::Close(FileSystemEntry& entry)
{
    bool closed = true;
    if (m_OwnsFile)
    {
        closed = m_File->Close();
        KavelDelete(m_File, m_Label);
    }
    // The entry must drop both pointers, as the adapter behind them is about to go.
    entry.accessor = nullptr;
    entry.file = nullptr;
    // Must stay last: no member may be used afterwards, which is why the result sits in a local.
    KavelDelete(this, m_Label);
    return closed;
}

bool IFileAdapter::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t IFileAdapter::GetPosition(FileSystemEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->GetPosition() : 0;
}

bool IFileAdapter::SetLength(FileSystemEntry& entry, uint64_t length)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::GetLength(FileSystemEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->GetLength() : 0;
}

// The label is passed twice: once to allocate the adapter and once for it to keep, so that Close
// can free it under the same label.
FileSystemEntry CreateIFileAdapterEntry(MemLabelId label, IFile* file, bool ownsFile)
{
    FileSystemEntry entry;
    entry.accessor = KavelNew<IFileAdapter>(label, label, file, ownsFile);
    return entry;
}
