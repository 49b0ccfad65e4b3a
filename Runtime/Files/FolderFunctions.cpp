/*
 * Finds or creates folders and files by building a FileSystemEntry per path and letting its
 * handler do the work. The application folders and CreateDirectoryIfNeeded rely on
 * CreateDirectoryRecursive, which makes the path absolute once and then creates missing parents
 * from the top down. Failure is reported as false or an empty string.
 */
#include "Runtime/Files/FolderFunctions.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"

namespace
{
// An existing application folder, or the folder created with its parents.
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    if (DirectoryExists(folder.c_str()))
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}

bool CreateOneDirectory(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.CreateAsDirectory();
}
} // namespace

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsFolder());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesFolder());
}

// The digits are appended directly to the base path: "cache/" gives a folder inside "cache", while
// "cache/tmp" gives a sibling whose name starts with "tmp". With zero or fewer attempts nothing is
// tried and the result is empty.
std::string CreateUniqueFolder(const std::string& basePath, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        uint8_t uuid[16];
        NewUUID(uuid);
        const std::string candidate = basePath + UUIDToString(uuid);
        FileSystemEntry entry(candidate.c_str());
        if (entry.Exists())
        {
            LogMessage(FormatString("Temporary cache directory '%s' exists", candidate.c_str()).c_str(), 0, "",
                       __LINE__, kLogModeWarningWithLocation);
            // A name already in use costs one attempt; the next round draws a new one.
            continue;
        }
        if (entry.CreateAsDirectory())
            return candidate;
        LogMessage(FormatString("Failed to create temporary cache directory '%s'", candidate.c_str()).c_str(), 0, "",
                   __LINE__, kLogModeWarningWithLocation);
    }
    return std::string();
}

std::string CreateUniqueTempFolder(const std::string& prefix, int attempts)
{
    return CreateUniqueFolder(prefix, attempts);
}

bool CreateDirectoryIfNeeded(const char* path, bool withParents)
{
    FileSystemEntry entry(path);
    // Something already at the path decides the answer: a directory is success, a file is failure,
    // and neither is changed.
    if (entry.Exists())
        return entry.IsDirectory();
    if (withParents)
        return CreateDirectoryRecursive(path != nullptr ? path : "");
    return entry.CreateAsDirectory();
}

namespace
{
// Expects an absolute path. For "/a/b/c" with only "/a" present, the call for "/a/b" finds its
// parent and creates "/a/b", then this level creates "/a/b/c". When a parent fails, nothing below
// it is attempted, but parents already created remain.
bool CreateDirectoryRecursiveAbsolute(const std::string& path)
{
    if (path.empty())
        return true;
    FileSystemEntry entry(path.c_str());
    if (entry.IsExistingDirectory())
        return true;
    const std::string parent = RemoveLastPathComponent(path);
    // An empty parent ends the climb.
    if (!parent.empty())
    {
        FileSystemEntry parentEntry(parent.c_str());
        if (!parentEntry.IsExistingDirectory() && !CreateDirectoryRecursiveAbsolute(parent))
            return false;
    }
    if (entry.Exists())
        return false; // a file stands where the folder should be
    return CreateOneDirectory(path);
}
} // namespace

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return true;
    // A relative path without any '/' has an empty parent; it is still
    // created, relative to the current directory like every other path.
    FileSystem* fileSystem = GetFileSystem();
    // Resolved once here, so every level of the recursion works on the same absolute path even if
    // the current directory changes meanwhile. Without a file system the path is passed as given,
    // but its entries have no handler and creation fails.
    return CreateDirectoryRecursiveAbsolute(fileSystem != nullptr ? fileSystem->ToAbsolute(path.c_str()) : path);
}

bool EnsureFileExists(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteIfExists(const std::string& path, bool recursive)
{
    FileSystemEntry entry(path.c_str());
    if (!entry.Exists())
        return false;
    // Deleting the last item of the memory file system also unmounts it, as
    // FileSystemEntry::Delete does that.
    return entry.Delete(recursive);
}
