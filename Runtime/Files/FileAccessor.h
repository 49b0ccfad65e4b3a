#pragma once

#include "Runtime/Files/FileSystemEntry.h"

#include <cstdint>

// Opens one entry through its accessor handler and forwards reads, writes and
// seeks to it. Lives on the stack of its user; closes in its destructor.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Opens a copy of the entry.
    bool Open(const FileSystemEntry& entry, FilePermission permission, uint32_t behaviour = 0);
    bool OpenPath(const char* path, FilePermission permission, uint32_t behaviour = 0);
    // True when never opened; otherwise the handler's answer.
    bool Close();

    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t GetPosition();
    bool SetLength(uint64_t length);
    uint64_t GetLength();

    FileSystemEntry& GetEntry() { return m_Entry; }
    // Takes over an entry that holds an open (locked) file, so that closing
    // this accessor later closes and unlocks it. The entry gives it up.
    void AdoptOpenEntry(FileSystemEntry& entry);

private:
    FileSystemEntry m_Entry;
    bool m_Opened = false;
};

// A file handle with its own position and an optional retry on open.
class File
{
public:
    // Behaviour flag: retry a failed open (5 attempts, 0.2 s apart).
    static constexpr uint32_t kRetryOpen = 0x2;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* path, FilePermission permission, uint32_t behaviour = 0);
    // Logs "Closing file <path>" when the handler fails to close.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // The count read; the position moves past it.
    uint64_t Read(void* buffer, uint64_t size);
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t position, uint64_t size) { return ReadAt(position, buffer, size); }
    // True when every byte was written.
    bool Write(const void* buffer, uint64_t size);
    uint64_t GetFileLength();
    bool Lock(FileLockMode mode);
    uint64_t GetPosition() const { return m_Position; }

private:
    FileSystemEntry* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
};
