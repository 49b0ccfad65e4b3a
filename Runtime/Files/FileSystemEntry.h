#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/DateTime.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;

// The result of the last operation on an entry.
enum FileSystemError : int32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    kFileSystemErrorCrossDevice = 10,
    kFileSystemErrorFailure = 14,
    kFileSystemErrorNotSupported = 15,
};

// Maps errno after a failing system call to an entry state.
FileSystemError FileSystemErrorFromErrno(int error);

enum FilePermission : int32_t
{
    kFilePermissionRead = 0,
    kFilePermissionWrite = 1,     // create or truncate
    kFilePermissionReadWrite = 2, // created when missing
    kFilePermissionAppend = 3,
};

enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// Lock modes are flock operations; locking never waits.
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Filter flags of Enumerate: each leaves a kind of item out of the result.
enum FileEnumerateFilter : uint32_t
{
    kEnumerateSkipHiddenFiles = 0x02,
    kEnumerateSkipHiddenDirectories = 0x04,
    kEnumerateSkipFiles = 0x08,
    kEnumerateSkipDirectories = 0x10,
    kEnumerateSkipSourceControlAndBackups = 0x20, // ".name", "CVS", "name~"
    kEnumerateSkipTempFiles = 0x40,               // files ending in ".tmp"
};

// A path holds at most 1039 characters; the buffer's last byte is always 0.
constexpr size_t kFileSystemPathBufferSize = 1040;
constexpr size_t kMaxFileSystemPathLength = kFileSystemPathBufferSize - 1;

// The handle of one path. Copied by value, never shared between threads.
// Setting the path picks the handler that owns it through the FileSystem.
struct FileSystemEntry
{
    char path[kFileSystemPathBufferSize];
    FileSystemHandler* handler;
    FileAccessorHandler* accessor;
    void* file; // the handler's open-file object while open
    FileSystemError state;
    // The path given was longer than the buffer and was cut. Handlers refuse
    // to write to or delete such an entry: the cut path names something else.
    bool pathTooLong;

    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    // Copies take the path and handlers but not the open file (see CopyFrom).
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    // Resets the entry, stores the path (backslashes become slashes) and
    // attaches it to the handler that owns the path.
    void SetPath(const char* newPath);
    // Path, handler and accessor of the other entry; no file, state 0.
    void CopyFrom(const FileSystemEntry& other);

    const char* GetPath() const { return path; }
    // After the last '/', else after the last '\', else the whole path.
    const char* GetLastPathComponent() const;

    // Forwards; without a handler each answers false or 0.
    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool SetFileFlags(uint32_t mask, uint32_t flags);
    uint64_t GetLength();
    // Deletes through the handler; the memory file system leaves service when
    // this empties it.
    bool Delete(bool recursive);
    // On success with an accessor, the accessor takes over the open, locked
    // file so that it can later close (and so unlock) it.
    bool Lock(FileLockMode mode, FileAccessor* accessor = nullptr);

private:
    void Clear();
};

// The last path component of a path: after the last '/', else after the last
// '\', else the whole path. Points into the path.
const char* GetLastPathComponentOf(const char* path);

// One item of an enumeration. Only the entry's path is filled; build a fresh
// entry from it before use.
struct FileEntryInfo
{
    FileSystemEntry entry;
    DateTime modificationDate;
    bool isDirectory = false;
    bool isSymLink = false;
    bool isHidden = false;
};

// The caller-owned result of Enumerate.
class FileEntryInfoArray : public std::vector<FileEntryInfo, LabeledAllocator<FileEntryInfo>>
{
public:
    explicit FileEntryInfoArray(MemLabelId label = kMemDynamicArray)
        : std::vector<FileEntryInfo, LabeledAllocator<FileEntryInfo>>(LabeledAllocator<FileEntryInfo>(label))
    {
    }
};

// Appends a record whose entry holds the path (cut and marked when too long)
// and nothing else.
FileEntryInfo& AppendFileEntryInfo(FileEntryInfoArray& list, const char* path);
// Whether the filter flags leave out an item with this last path component.
bool IsFilteredOut(const char* name, bool isDirectory, bool isHidden, uint32_t filterFlags);
