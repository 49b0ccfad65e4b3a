/*
 * Binds a path to the handler that serves it and forwards path operations there. SetPath stores
 * the path with forward slashes, asks the process-wide FileSystem for the owner and lets that
 * handler attach itself; copying an entry skips the search and reuses the other entry's handler.
 * An entry without a handler answers false or 0. The two list helpers at the end work on plain
 * paths and names and consult no handler.
 */
#include "Runtime/Files/FileSystemEntry.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

// Pass errno as saved right after the failing call, since later library calls may overwrite it.
// Values without a case of their own become the general failure.
FileSystemError FileSystemErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return kFileSystemErrorNone;
    case EPERM:
    case EACCES:
        return kFileSystemErrorAccessDenied;
    case ENOENT:
        return kFileSystemErrorNotFound;
    case EXDEV:
        return kFileSystemErrorCrossDevice;
    default:
        return kFileSystemErrorFailure;
    }
}

namespace
{
// Copies at most the path limit; answers whether the source was longer.
bool CopyPath(char (&destination)[kFileSystemPathBufferSize], const char* source)
{
    if (source == nullptr)
        source = "";
    // The scan stops at 1040 characters, so an unterminated or huge source is not read further. A
    // 1039-character path is kept whole; one of 1040 or more gives length 1040, keeps 1039 and
    // reports the cut.
    const size_t length = strnlen(source, kFileSystemPathBufferSize);
    const size_t kept = std::min(length, kMaxFileSystemPathLength);
    std::memcpy(destination, source, kept);
    destination[kept] = '\0';
    return length > kMaxFileSystemPathLength;
}
} // namespace

FileSystemEntry::FileSystemEntry()
{
    Clear();
}

FileSystemEntry::FileSystemEntry(const char* newPath)
{
    Clear();
    SetPath(newPath);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
{
    // The members have no initialisers, so they get defined values before anything else uses them.
    Clear();
    CopyFrom(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    // The handler pointer is used here, so a handler must outlive the entries attached to it.
    if (handler != nullptr)
        handler->DetachEntry(*this);
}

void FileSystemEntry::Clear()
{
    path[0] = '\0';
    handler = nullptr;
    accessor = nullptr;
    file = nullptr;
    state = kFileSystemErrorNone;
    pathTooLong = false;
}

void FileSystemEntry::SetPath(const char* newPath)
{
    if (newPath >= path && newPath < path + kFileSystemPathBufferSize)
    {
        // Setting the entry's own path: keep a copy before the reset clears it.
        const std::string own(newPath);
        // The copy lies outside the entry's buffer, so this recursion goes one level deep.
        SetPath(own.c_str());
        return;
    }
    Clear();
    pathTooLong = CopyPath(path, newPath);
    for (char* c = path; *c != '\0'; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return;
    // The owner is looked up by the caller's text, uncut and with its backslashes, while the entry
    // keeps the converted form. The handler field stays null unless AttachEntry sets it.
    FileSystemHandler* owner = fileSystem->FindHandler(newPath != nullptr ? newPath : "");
    if (owner != nullptr)
        owner->AttachEntry(*this);
}

void FileSystemEntry::CopyFrom(const FileSystemEntry& other)
{
    CopyPath(path, other.path);
    // Taken from the other entry, because its stored path was already cut to fit and copying it
    // again would report no cut.
    pathTooLong = other.pathTooLong;
    handler = other.handler;
    accessor = other.accessor;
    // The open file stays with the other entry, so two entries never hold the same open-file
    // object through a copy.
    file = nullptr;
    state = kFileSystemErrorNone;
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

const char* GetLastPathComponentOf(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // A '/' wins even when a '\' follows it: "a/b\c" gives "b\c". A path ending in '/' gives an
    // empty string.
    if (const char* slash = std::strrchr(text, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(text, '\\'))
        return backslash + 1;
    return text;
}

const char* FileSystemEntry::GetLastPathComponent() const
{
    return GetLastPathComponentOf(path);
}

bool FileSystemEntry::Exists()
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileSystemEntry::IsDirectory()
{
    return handler != nullptr && handler->IsDirectory(*this);
}

bool FileSystemEntry::IsExistingDirectory()
{
    return IsDirectory() && Exists();
}

bool FileSystemEntry::IsLocked()
{
    return handler != nullptr && handler->IsLocked(*this);
}

bool FileSystemEntry::CreateAsFile()
{
    return handler != nullptr && handler->CreateAsFile(*this);
}

bool FileSystemEntry::CreateAsDirectory()
{
    return handler != nullptr && handler->CreateAsDirectory(*this);
}

bool FileSystemEntry::SetFileFlags(uint32_t mask, uint32_t flags)
{
    return handler != nullptr && handler->SetFileFlags(*this, mask, flags);
}

uint64_t FileSystemEntry::GetLength()
{
    // Goes through the accessor, not the handler, so an entry with only a handler answers 0.
    return accessor != nullptr ? accessor->GetLength(*this) : 0;
}

bool FileSystemEntry::Delete(bool recursive)
{
    if (handler == nullptr)
        return false;
    const bool deleted = handler->Delete(*this, recursive);
    FileSystem* fileSystem = GetFileSystem();
    // The handler is not null here, so equality also proves that the memory file system exists
    // before IsEmpty is called. The test runs whether or not the deletion succeeded.
    if (fileSystem != nullptr && handler == fileSystem->GetMemoryFileSystem() &&
        fileSystem->GetMemoryFileSystem()->IsEmpty())
        fileSystem->UnmountHandler(fileSystem->GetMemoryFileSystem());
    return deleted;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* fileAccessor)
{
    if (handler == nullptr)
        return false;
    if (!handler->Lock(*this, mode))
        return false;
    // Handed over only after the lock is held; without an accessor the entry itself keeps what
    // Lock left in it.
    if (fileAccessor != nullptr)
        fileAccessor->AdoptOpenEntry(*this);
    return true;
}

// The path is written directly instead of through SetPath, so listing many items costs no handler
// search. The returned reference is valid only until the list grows again.
FileEntryInfo& AppendFileEntryInfo(FileEntryInfoArray& list, const char* itemPath)
{
    FileEntryInfo& info = list.emplace_back();
    info.entry.pathTooLong = CopyPath(info.entry.path, itemPath);
    return info;
}

bool IsFilteredOut(const char* name, bool isDirectory, bool isHidden, uint32_t filterFlags)
{
    if (filterFlags == 0)
        return false;
    if ((filterFlags & kEnumerateSkipHiddenFiles) && isHidden && !isDirectory)
        return true;
    if ((filterFlags & kEnumerateSkipHiddenDirectories) && isHidden && isDirectory)
        return true;
    // The plain skip flags cover visible items only. Leaving out every file takes 0x02 and 0x08
    // together (0x0A), every directory 0x04 and 0x10 (0x14).
    if ((filterFlags & kEnumerateSkipFiles) && !isHidden && !isDirectory)
        return true;
    if ((filterFlags & kEnumerateSkipDirectories) && !isHidden && isDirectory)
        return true;
    const size_t length = std::strlen(name);
    if ((filterFlags & kEnumerateSkipSourceControlAndBackups) &&
        (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~')))
        return true;
    // A directory named "x.tmp" stays in the result.
    if ((filterFlags & kEnumerateSkipTempFiles) && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}
