#pragma once

#include "Runtime/Files/FileSystemEntry.h"

#include <cstdint>
#include <string>

// The per-file operations. Sizes and positions are unsigned 64-bit; a bool
// reports success and a failure may leave its reason in the entry's state.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    // On success the handler stores itself as the entry's handler and accessor
    // and its open-file object in the entry's file.
    virtual bool Open(FileSystemEntry& entry, FilePermission permission, uint32_t behaviour) = 0;
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                        uint64_t& bytesRead) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t& bytesWritten) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    // Releases the open file, clears it and the state.
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t GetPosition(FileSystemEntry& entry) = 0;
    virtual bool SetLength(FileSystemEntry& entry, uint64_t length) = 0;
    // Works on a closed entry too.
    virtual uint64_t GetLength(FileSystemEntry& entry) = 0;
};

// Four 32-bit words of the reserved value query.
struct FileSystemReservedValue
{
    uint32_t words[4] = {0, 0, 0, 0};
    bool IsZero() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
};

// A file system: claims paths and performs the path operations on them. The
// defaults below answer for operations a handler does not support.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool CanHandle(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    virtual void AttachEntry(FileSystemEntry& entry) = 0;
    virtual void DetachEntry(FileSystemEntry& entry);
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, std::string& parent);
    virtual const char* GetLastPathComponent(const char* path);
    virtual bool IsDirectory(FileSystemEntry& entry) = 0;
    virtual bool ReservedQuery(FileSystemEntry& entry);
    virtual bool IsSymLink(FileSystemEntry& entry);
    virtual DateTime GetModificationDate(FileSystemEntry& entry);
    virtual bool IsLocked(FileSystemEntry& entry);
    virtual bool ReservedSetter(FileSystemEntry& entry, bool value);
    virtual bool SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags);
    virtual bool CreateAsFile(FileSystemEntry& entry);
    virtual bool CreateAsDirectory(FileSystemEntry& entry) = 0;
    virtual bool Delete(FileSystemEntry& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileSystemEntry& entry);
    virtual bool ResolveSymLink(FileSystemEntry& entry, FileSystemEntry& target);
    virtual bool Lock(FileSystemEntry& entry, FileLockMode mode) = 0;
    virtual bool Copy(FileSystemEntry& from, FileSystemEntry& to);
    virtual bool Move(FileSystemEntry& from, FileSystemEntry& to);
    virtual FileSystemReservedValue ReservedValueQuery(FileSystemEntry& entry);
    virtual bool ReservedCheck(FileSystemEntry& entry, uint32_t flag);
    virtual bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                           uint32_t filterFlags) = 0;
    virtual bool ReservedOperation(FileSystemEntry& entry);
    virtual bool Exists(FileSystemEntry& entry) = 0;
};

// An open file that is not a stream on disk: archive nodes, memory files.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    // Implementations close the file.
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    // Moves the position to the end of what was read.
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t GetPosition() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t GetLength() = 0;
    virtual bool ReservedQuery() { return true; }
};
