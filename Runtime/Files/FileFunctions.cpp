/*
 * Answers file requests for callers that hold only a path string, building a short-lived entry or
 * FileAccessor where one is needed and keeping nothing between calls. DirectoryExists, FileExists
 * and CreateDirectory resolve the path first, while the reading, writing and deleting functions
 * hand it on as given. Reads and writes succeed only when the byte count matches too, not on the
 * handler's answer alone.
 */
#include "Runtime/Files/FileFunctions.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"

namespace
{
constexpr uint64_t kMaxStringFileLength = 0x7FFFFFEF;

std::string AbsolutePath(const char* path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (path == nullptr)
        path = "";
    // Without a FileSystem the path comes back unchanged, so the result is not certain to be
    // absolute.
    return fileSystem != nullptr ? fileSystem->ToAbsolute(path) : std::string(path);
}
} // namespace

bool DirectoryExists(const char* path)
{
    FileSystemEntry entry(AbsolutePath(path).c_str());
    return entry.IsExistingDirectory();
}

bool FileExists(const char* path)
{
    FileSystemEntry entry(AbsolutePath(path).c_str());
    // Both tests count: a missing path is no directory either.
    return !entry.IsDirectory() && entry.Exists();
}

bool PathExists(const char* path)
{
    FileSystemEntry entry(path);
    return entry.Exists();
}

bool IsAbsolutePath(const char* path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path);
}

std::string PathToAbsolutePath(const char* path)
{
    return AbsolutePath(path);
}

bool GetFolderContentsAtPath(const char* path, uint32_t filterFlags, std::set<std::string>& paths)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    FileEntryInfoArray list(kMemDynamicArray);
    fileSystem->Enumerate(path, list, false, filterFlags);
    // The set is added to, not cleared, so the results of several folders can gather in it.
    for (const FileEntryInfo& info : list)
        paths.insert(info.entry.path);
    return true;
}

bool ReadStringFromFile(std::string& text, const char* path)
{
    FileSystemEntry entry(path);
    const uint64_t length = entry.GetLength();
    FileAccessor file;
    if (!file.Open(entry, kFilePermissionRead) || length > kMaxStringFileLength)
        return false;
    text.resize(static_cast<size_t>(length));
    uint64_t count = 0;
    bool read = true;
    // An empty file skips the read; count stays 0, equals the length, and the result is true.
    if (length != 0)
        read = file.Read(length, text.data(), count);
    file.Close();
    if (read && count == length)
        return true;
    // The string already has its full size here; if 60 of 100 bytes arrived, the rest would be
    // zeros, so nothing is kept.
    text.clear();
    return false;
}

bool WriteBytesToFile(const void* data, uint64_t length, const char* path)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFilePermissionWrite))
        return false;
    uint64_t count = 0;
    const bool written = file.Write(length, data, count) && count == length;
    // The bytes may reach the disk only when the file closes.
    const bool closed = file.Close();
    // Close has its own variable, so a failed write does not skip it.
    return written && closed;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t length)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFilePermissionRead))
        return false;
    uint64_t count = 0;
    const bool read = file.ReadAt(position, length, buffer, count);
    file.Close();
    return read && count == length;
}

bool DeleteFileOrDirectory(const char* path)
{
    FileSystemEntry entry(path);
    return entry.Delete(true);
}

bool CreateDirectory(const char* path)
{
    const std::string absolute = AbsolutePath(path);
    FileSystemEntry entry(absolute.c_str());
    // Something already there ends the call without a message: a folder counts as success, a file
    // as failure.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    FileSystem* fileSystem = GetFileSystem();
    // The text comes from the local file system, whichever handler refused.
    const std::string reason = fileSystem != nullptr ? fileSystem->GetLastErrorText() : std::string();
    ConsolePrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(), reason.c_str());
    return false;
}

uint64_t GetFileLength(const char* path)
{
    FileSystemEntry entry(path);
    return entry.GetLength();
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(path);
    return entry.SetFileFlags(mask, flags);
}

bool IsFileLocked(const char* path)
{
    FileSystemEntry entry(path);
    return entry.IsLocked();
}
