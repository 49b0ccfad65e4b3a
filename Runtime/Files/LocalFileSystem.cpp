/*
 * Carries out file operations on a POSIX system, with C streams for open files and system calls on
 * the path for queries and changes to the tree. Open stores a FILE* in entry.file, the read, write
 * and seek methods fetch it through StreamOf, and Close clears it, so a null file means not open.
 * SetLength and GetLength work on the path and therefore flush an open stream first. Writing,
 * creating, deleting and moving refuse a path that was cut to fit, while reads and queries let it
 * through. The iPhone class replaces the backup flag handling and some folder lookups.
 */
#include "Runtime/Files/LocalFileSystem.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/CopyBuffer.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
FILE* StreamOf(const FileSystemEntry& entry)
{
    return static_cast<FILE*>(entry.file);
}

// A cut path names a different file: writing to it or deleting it could
// destroy something the caller never meant.
bool RefuseCutPath(FileSystemEntry& entry)
{
    if (!entry.pathTooLong)
        return false;
    entry.state = kFileSystemErrorFailure;
    return true;
}

FileSystemError StateFromIndicator(FILE* stream)
{
    // The error indicator is 0 or 1 and goes through the errno table.
    return FileSystemErrorFromErrno(ferror(stream) ? 1 : 0);
}

bool SeekFromStart(FileSystemEntry& entry, FILE* stream, uint64_t position)
{
    // A failed seek must not let the read or write go on at the old position.
    if (position > static_cast<uint64_t>(INT64_MAX))
    {
        // off_t is signed, so a position of 2^63 or more would turn negative in the cast below.
        entry.state = kFileSystemErrorFailure;
        return false;
    }
    if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.state = FileSystemErrorFromErrno(errno);
        return false;
    }
    return true;
}

} // namespace

// Bit 0x1 can switch exclusion on but not off; switching it off takes 0x8 in the mask. Mask 0x1
// with flags 0x1 gives exclude, mask 0x1 with flags 0 gives unchanged, and mask 0x8 with flags 0
// gives include. A mask such as 0x2, with neither bit, is always unchanged.
BackupFlagAction GetBackupFlagAction(uint32_t mask, uint32_t flags)
{
    const uint32_t kExcludeBits = 0x1 | 0x8;
    if ((mask & kExcludeBits) == 0)
        return kBackupFlagUnchanged;
    if ((mask & 0x8) == 0 && (flags & kExcludeBits) == 0)
        return kBackupFlagUnchanged;
    return (flags & kExcludeBits) != 0 ? kBackupFlagExclude : kBackupFlagInclude;
}

// Sets handler and accessor even when opening fails; the null file then makes later stream calls
// fail. A cut path is refused only for modes that can change a file.
bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FilePermission permission, uint32_t)
{
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    // The permission indexes kModes, so the range must be checked before the table is read.
    if (permission < kFilePermissionRead || permission > kFilePermissionAppend)
    {
        entry.state = kFileSystemErrorFailure;
        return false;
    }
    if (permission != kFilePermissionRead && RefuseCutPath(entry))
        return false;
    // "r+b" keeps the contents but needs an existing file. Read-write therefore falls back to
    // "w+b", which creates one; trying "w+b" first would empty a file that is already there.
    FILE* stream = fopen(entry.path, kModes[permission]);
    if (stream == nullptr && permission == kFilePermissionReadWrite)
        stream = fopen(entry.path, "w+b");
    // C leaves the starting position of an append stream to the implementation; the seek makes
    // GetPosition report the end right after opening.
    if (stream != nullptr && permission == kFilePermissionAppend)
        fseeko(stream, 0, SEEK_END);
    entry.file = stream;
    entry.handler = this;
    entry.accessor = this;
    entry.state = stream != nullptr ? kFileSystemErrorNone : FileSystemErrorFromErrno(errno);
    return stream != nullptr;
}

// Reaching the end of the file is not an error. With a 10-byte file, 4 bytes asked at position 8
// give bytesRead 2 and true, and position 10 gives 0 and true.
bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t& bytesRead)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    bytesRead = 0;
    if (!SeekFromStart(entry, stream, position))
        return false;
    bytesRead = fread(buffer, 1, size, stream);
    entry.state = StateFromIndicator(stream);
    return entry.state == kFileSystemErrorNone;
}

// Unlike ReadAt, answers false when nothing was read, so a loop over Read ends at the end of the
// file. A short last piece still returns true, and callers must use bytesRead rather than size.
bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    bytesRead = fread(buffer, 1, size, stream);
    entry.state = StateFromIndicator(stream);
    return entry.state == kFileSystemErrorNone && bytesRead > 0;
}

bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t& bytesWritten)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    bytesWritten = 0;
    if (!SeekFromStart(entry, stream, position))
        return false;
    return Write(entry, size, data, bytesWritten);
}

// Success means the stream took the bytes; they may still sit in its buffer, and a full disk may
// show only at a flush or in Close.
bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    bytesWritten = fwrite(data, 1, size, stream);
    entry.state = StateFromIndicator(stream);
    return entry.state == kFileSystemErrorNone;
}

// Closing an entry that is not open succeeds, so a second Close does no harm.
bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    // Cleared before fclose, because the stream may not be used again even when fclose fails.
    entry.file = nullptr;
    entry.state = kFileSystemErrorNone;
    // fclose writes out what is still buffered, so its result can be the first sign of a failed
    // write.
    if (fclose(stream) != 0)
    {
        entry.state = FileSystemErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // Any origin other than current or end counts from the start.
    const int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

// Gives 0 for an entry that is not open and for a failed query as well as for the real start.
uint64_t LocalFileSystemPosix::GetPosition(FileSystemEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileSystemEntry& entry, uint64_t length)
{
    if (RefuseCutPath(entry))
        return false;
    // Bytes still buffered in an open stream would land after the new end.
    if (FILE* stream = StreamOf(entry))
        fflush(stream);
    // The size test comes first so that an oversized length never reaches the signed cast.
    // truncate can also lengthen a file, filling the new part with zero bytes, and it does not
    // move an open stream's position.
    if (length > static_cast<uint64_t>(INT64_MAX) || truncate(entry.path, static_cast<off_t>(length)) != 0)
    {
        // errno is set only when truncate ran; an oversized length skipped that call and needs its
        // own code.
        entry.state = FileSystemErrorFromErrno(length > static_cast<uint64_t>(INT64_MAX) ? EINVAL : errno);
        return false;
    }
    return true;
}

// 0 means an empty file or a path that stat could not read; callers that must tell them apart need
// Exists.
uint64_t LocalFileSystemPosix::GetLength(FileSystemEntry& entry)
{
    // Written bytes still in the stream's buffer count too.
    if (FILE* stream = StreamOf(entry))
        fflush(stream);
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool LocalFileSystemPosix::CanHandle(const char*)
{
    return true;
}

// Looks the folder up on first use and caches it, so a later change of HOME goes unnoticed. An
// empty result is not treated as cached and the lookup runs again on the next call.
std::string LocalFileSystemPosix::GetHomeDirectory()
{
    Mutex::AutoLock lock(m_HomeMutex);
    if (m_HomeDirectory.empty())
    {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] != '\0')
            m_HomeDirectory = home;
        else
        {
            struct passwd record;
            struct passwd* found = nullptr;
            std::vector<char> buffer(16384);
            // The record's strings live in buffer, so pw_dir has to be copied into the member
            // before this block ends.
            if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
                found->pw_dir != nullptr)
                m_HomeDirectory = found->pw_dir;
        }
    }
    return m_HomeDirectory;
}

// A leading "~" is replaced by the home directory: with home "/home/u", "~/a" becomes "/home/u/a".
// Other relative paths are joined to the current directory, and null gives an empty string.
std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return std::string();
    if (IsAbsolute(path))
        return std::string(path);
    if (path[0] == '~')
        return GetHomeDirectory() + (path + 1);
    return JoinPath(GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void LocalFileSystemPosix::DetachEntry(FileSystemEntry&) {}

// Trailing slashes are dropped first, so "/a/b/" gives "/a" rather than "/a/b". "/a" succeeds with
// an empty parent, while "/" and "a" return false and leave parent untouched.
bool LocalFileSystemPosix::GetParentDirectory(const char* path, std::string& parent)
{
    if (path == nullptr)
        return false;
    std::string text(path);
    ConvertBackslashesToSlashes(text);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path)
{
    return GetLastPathComponentOf(path);
}

// stat follows links, so a link to a folder counts as a folder; Delete and Enumerate ask about the
// link separately.
bool LocalFileSystemPosix::IsDirectory(FileSystemEntry& entry)
{
    struct stat info;
    return stat(entry.path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::ReservedQuery(FileSystemEntry&)
{
    return false;
}

// lstat looks at the link itself; with stat the answer would describe the target and never be
// true.
bool LocalFileSystemPosix::IsSymLink(FileSystemEntry& entry)
{
    struct stat info;
    return lstat(entry.path, &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationDate(FileSystemEntry& entry)
{
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return DateTime();
    return DateTimeFromUnixTime(info.st_mtime);
}

// A folder is locked when one of its children is, and the search stops at the first one found. A
// path that does not exist is not locked.
bool LocalFileSystemPosix::IsLocked(FileSystemEntry& entry)
{
    if (DirectoryExists(entry.path))
    {
        std::set<std::string> children;
        GetFolderContentsAtPath(entry.path, 0, children);
        for (const std::string& child : children)
        {
            FileSystemEntry childEntry(child.c_str());
            if (childEntry.IsLocked())
                return true;
        }
        return false;
    }
    if (FileExists(entry.path))
    {
        // A file that cannot be opened counts as in use.
        FileSystemEntry probe(entry);
        if (!Open(probe, kFilePermissionRead, 0))
            return true;
        const int descriptor = fileno(StreamOf(probe));
        // Tries an exclusive lock without waiting: failure means another open stream holds one,
        // even a shared one. A lock gained this way is released at once, as only the answer is
        // wanted.
        const bool lockFailed = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
        if (!lockFailed)
            flock(descriptor, LOCK_UN | LOCK_NB);
        Close(probe);
        return lockFailed;
    }
    return false;
}

bool LocalFileSystemPosix::ReservedSetter(FileSystemEntry&, bool)
{
    return false;
}

// Accepts the call without doing anything, so callers need no special case for systems without
// such flags.
bool LocalFileSystemPosix::SetFileFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return true;
}

// Mode "w" empties a file that already exists, so this must not be used as a mere existence check.
bool LocalFileSystemPosix::CreateAsFile(FileSystemEntry& entry)
{
    if (RefuseCutPath(entry))
        return false;
    FILE* stream = fopen(entry.path, "w");
    if (stream == nullptr)
    {
        entry.state = FileSystemErrorFromErrno(errno);
        return false;
    }
    fclose(stream);
    return true;
}

// Creates one level only: the parent must exist, and a folder that is already there counts as a
// failure. The umask can narrow the 0755 rights.
bool LocalFileSystemPosix::CreateAsDirectory(FileSystemEntry& entry)
{
    if (RefuseCutPath(entry))
        return false;
    if (mkdir(entry.path, 0755) != 0)
    {
        entry.state = FileSystemErrorFromErrno(errno);
        return false;
    }
    return true;
}

// Without recursive, a folder is removed only when empty, because rmdir refuses anything else.
bool LocalFileSystemPosix::Delete(FileSystemEntry& entry, bool recursive)
{
    if (RefuseCutPath(entry))
        return false;
    // A link to a folder must take the unlink path below; treated as a folder, the recursive
    // branch would delete the contents of its target.
    if (IsDirectory(entry) && !IsSymLink(entry))
    {
        if (recursive)
        {
            FileEntryInfoArray children(kMemDynamicArray);
            // Lists one level without filtering; deeper levels are handled by each child's own
            // Delete. The list is complete before the first removal, so the folder does not change
            // while it is being read.
            Enumerate(entry, children, false, nullptr, 0);
            for (FileEntryInfo& child : children)
            {
                // A cut child path names something else; leaving the child
                // in place makes the rmdir below fail.
                if (child.entry.pathTooLong)
                    continue;
                FileSystemEntry childEntry(child.entry.path);
                childEntry.Delete(true);
            }
        }
        return rmdir(entry.path) == 0;
    }
    return unlink(entry.path) == 0;
}

bool LocalFileSystemPosix::DeleteRecursive(FileSystemEntry& entry)
{
    return Delete(entry, true);
}

bool LocalFileSystemPosix::ResolveSymLink(FileSystemEntry& entry, FileSystemEntry& target)
{
    if (!IsSymLink(entry))
    {
        // A path that is not a link resolves to itself.
        target.SetPath(entry.path);
        return true;
    }
    char buffer[1024];
    const ssize_t length = readlink(entry.path, buffer, sizeof(buffer));
    // readlink adds no terminator and cuts silently, so a full buffer may hold a partial path. At
    // most 1023 bytes are accepted, which leaves room for the zero.
    if (length < 0 || length > static_cast<ssize_t>(sizeof(buffer)) - 1)
        return false;
    buffer[length] = '\0';
    // The text is stored as the link holds it, so a relative target stays relative.
    target.SetPath(buffer);
    return true;
}

// The lock belongs to the open stream, so the entry stays open while it is held and unlocking
// closes it too. An entry that is not open is opened for read-write, which creates a missing file.
bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, FileLockMode mode)
{
    if (mode != kFileLockUnlock)
    {
        if (StreamOf(entry) == nullptr && !Open(entry, kFilePermissionReadWrite, 1))
            return false;
        // LOCK_NB makes the call fail at once instead of waiting; the stream is then closed, even
        // if the caller had opened it before.
        if (flock(fileno(StreamOf(entry)), mode | LOCK_NB) == 0)
            return true;
        Close(entry);
        return false;
    }
    if (StreamOf(entry) != nullptr && flock(fileno(StreamOf(entry)), LOCK_UN) == 0)
        return Close(entry);
    return false;
}

// Problems with either path are reported in from.state. An existing target is overwritten.
bool LocalFileSystemPosix::Copy(FileSystemEntry& from, FileSystemEntry& to)
{
    if (from.pathTooLong || RefuseCutPath(to))
    {
        from.state = kFileSystemErrorFailure;
        return false;
    }
    // Copying a file onto itself would truncate it before the first read.
    struct stat fromInfo;
    struct stat toInfo;
    // Device and inode together identify a file, so this also catches two hard links or a link and
    // its target, which comparing path text would miss.
    if (stat(from.path, &fromInfo) == 0 && stat(to.path, &toInfo) == 0 && fromInfo.st_dev == toInfo.st_dev &&
        fromInfo.st_ino == toInfo.st_ino)
    {
        from.state = kFileSystemErrorFailure;
        return false;
    }

    FileAccessor source;
    FileAccessor destination;
    if (!source.OpenPath(from.path, kFilePermissionRead, 0))
        return false;
    if (!destination.OpenPath(to.path, kFilePermissionWrite, 0))
        return false;
    const uint64_t length = source.GetLength();
    // The target has already been created or emptied by its opening, so an empty source needs no
    // copying.
    if (length == 0)
        return true;

    // The buffer is never larger than the file, so a 10-byte file takes a 10-byte buffer.
    const uint64_t chunk = std::min(length, kCopyChunkSize);
    TempBuffer buffer(chunk);
    uint64_t written = 0;
    while (written < length)
    {
        uint64_t readCount = 0;
        // Reading nothing before length is reached means the source shrank meanwhile; without this
        // test the loop would not end.
        if (!source.Read(chunk, buffer.data, readCount) || readCount == 0)
            return false;
        uint64_t writeCount = 0;
        if (!destination.Write(readCount, buffer.data, writeCount) || writeCount != readCount)
            return false;
        written += writeCount;
    }
    // The result of closing is passed on because buffered bytes may be written only then.
    return destination.Close();
}

bool LocalFileSystemPosix::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    if (RefuseCutPath(to) || RefuseCutPath(from))
    {
        from.state = kFileSystemErrorFailure;
        return false;
    }
    // rename knows nothing of "~", so both paths are expanded first. It replaces an existing
    // target file and fails when the paths lie on different file systems.
    const std::string fromPath = ToAbsolute(from.path);
    const std::string toPath = ToAbsolute(to.path);
    if (rename(fromPath.c_str(), toPath.c_str()) != 0)
    {
        from.state = FileSystemErrorFromErrno(errno);
        return false;
    }
    return true;
}

FileSystemReservedValue LocalFileSystemPosix::ReservedValueQuery(FileSystemEntry&)
{
    return FileSystemReservedValue();
}

bool LocalFileSystemPosix::ReservedCheck(FileSystemEntry& entry, uint32_t flag)
{
    if (flag & 1)
        return false;
    return Exists(entry);
}

// Appends to list without clearing it; on failure the items added so far remain. Order is whatever
// readdir delivers.
bool LocalFileSystemPosix::Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                                     uint32_t filterFlags)
{
    DIR* directory = opendir(entry.path);
    if (directory == nullptr)
        return false;
    std::string prefix(entry.path);
    if (prefix.empty() || prefix.back() != '/')
        prefix.push_back('/');

    while (const dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string itemPath = prefix + name;

        bool isDirectory = false;
        DateTime date;
        struct stat info;
        // A dangling link fails here and is still listed, as a non-folder with a default date.
        if (stat(itemPath.c_str(), &info) == 0)
        {
            isDirectory = S_ISDIR(info.st_mode);
            date = DateTimeFromUnixTime(info.st_mtime);
        }
        // The link byte comes from the link itself; stat follows links.
        const bool isSymLink = lstat(itemPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        const bool isHidden = name[0] == '.';
        // A filtered folder is skipped before the walk below, so its contents are left out as
        // well.
        if (IsFilteredOut(name, isDirectory, isHidden, filterFlags))
            continue;

        FileEntryInfo& record = AppendFileEntryInfo(list, itemPath.c_str());
        record.modificationDate = date;
        record.isDirectory = isDirectory;
        record.isSymLink = isSymLink;
        record.isHidden = isHidden;
        // Read before the recursion, which appends to the same list; record is not used after that
        // point.
        const bool cut = record.entry.pathTooLong;

        // Links are listed but not followed: a link loop would never end. A
        // folder whose path does not fit cannot be named, so it is not walked.
        if (isDirectory && recursive && !isSymLink && !cut)
        {
            FileSystemEntry child;
            // The !cut test guarantees that the path fits; the extra byte copies the terminating
            // zero.
            std::memcpy(child.path, itemPath.c_str(), itemPath.size() + 1);
            child.handler = this;
            child.accessor = this;
            if (!Enumerate(child, list, recursive, userData, filterFlags))
            {
                closedir(directory);
                return false;
            }
        }
    }
    closedir(directory);
    return true;
}

bool LocalFileSystemPosix::ReservedOperation(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

// access follows links, so a dangling link does not exist by this test although IsSymLink reports
// it.
bool LocalFileSystemPosix::Exists(FileSystemEntry& entry)
{
    return access(entry.path, F_OK) == 0;
}

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return std::string();
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return RemoveLastPathComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetManagedFolderPath()
{
    return JoinPath(GetDataFolderPath(), "Managed");
}

std::string LocalFileSystemPosix::GetDataFolderPath()
{
    return JoinPath(GetApplicationContentsPath(), "Data");
}

std::string LocalFileSystemPosix::GetCachesFolderPath()
{
    const std::string userData = GetUserDataFolderPath();
    // Without this test the join would start from an empty base instead of reporting that there is
    // no folder.
    if (userData.empty())
        return userData;
    const std::string caches = JoinPath(userData, "Caches");
    CreateDirectory(caches.c_str());
    return caches;
}

std::string LocalFileSystemPosix::GetUserDataFolderPath()
{
    return GetUserConfigFolderPath();
}

// Reads HOME on each call and, unlike GetHomeDirectory, has no fallback to the user database:
// without HOME the result is empty.
std::string LocalFileSystemPosix::GetUserConfigFolderPath()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string folder = JoinPath(home, ".config/kavel3d");
    if (!DirectoryExists(folder.c_str()))
    {
        ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the settings private to the user. Only the last level is created, and
        // the path is returned whether or not that worked.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string LocalFileSystemPosix::GetLastErrorText()
{
    return std::string();
}

int LocalFileSystemPosix::LocalReservedQuery()
{
    return 0;
}

// A change that does not affect backup succeeds before the path is looked at, so a cut path
// matters only when a flag would really be written.
bool LocalFileSystemiPhone::SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags)
{
    const BackupFlagAction action = GetBackupFlagAction(mask, flags);
    if (action == kBackupFlagUnchanged)
        return true;
    if (RefuseCutPath(entry))
        return false;
    return SetExcludedFromBackup(entry.path, action == kBackupFlagExclude);
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    return GetApplicationBundlePath();
}

// The bundle itself is the contents folder here, whereas the Posix version removes the last part
// of the application path.
std::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

std::string LocalFileSystemiPhone::GetCachesFolderPath()
{
    return GetCachesFolder();
}
