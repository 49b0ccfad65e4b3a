#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Files/FileSystemHandler.h"

// Serves one open IFile as an accessor. Closing it closes (and, when owned,
// destroys) the file and then destroys the adapter itself.
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(MemLabelId label, IFile* file, bool ownsFile) : m_Label(label), m_File(file), m_OwnsFile(ownsFile) {}

    bool Open(FileSystemEntry& entry, FilePermission permission, uint32_t behaviour) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t GetPosition(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t GetLength(FileSystemEntry& entry) override;

private:
    MemLabelId m_Label;
    IFile* m_File;
    bool m_OwnsFile;
};

// An entry with no handler and no path whose accessor is a new adapter.
FileSystemEntry CreateIFileAdapterEntry(MemLabelId label, IFile* file, bool ownsFile);
