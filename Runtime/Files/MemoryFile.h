#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Files/FileSystemHandler.h"

class MemoryFileData;

// An open file over one MemoryFileData, with its own position. Holds a
// reference to the data until closed.
class MemoryFile : public IFile
{
public:
    // Without data the file makes its own (8192-byte blocks).
    MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // Origin 3 counts back from the end: offset 10 on 100 bytes gives 90.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t GetPosition() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FilePermission m_Permission;
    MemLabelId m_Label;
    uint64_t m_Position = 0;
};

constexpr uint64_t kMemoryFileBlockSize = 8192;

// An entry without handler or path whose accessor serves the buffer as an
// open file: a FileAccessor opened on it reads and writes the bytes. The
// buffer is borrowed unless ownership is taken (then freed with the label).
FileSystemEntry CreateMemoryFileEntry(MemLabelId label, FilePermission permission, void* buffer, uint64_t size,
                                      bool takeOwnership);
