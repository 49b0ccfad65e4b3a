/*
 * Copies and moves files and folder trees, within one handler or between two. A move first tries
 * the handler's own rename; when that cannot cross devices or is not supported, it copies, deletes
 * the source and undoes what it can on failure. Copying walks folders by recursion and hands each
 * file to the handler's Copy or to StreamCopy. The state field of the entries carries the reason
 * of a failure between these steps, so the move code sets it by hand where no handler was asked.
 */
#include "Runtime/Files/FileCopyMove.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/CopyBuffer.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
bool SameHandlers(const FileSystemEntry& a, const FileSystemEntry& b)
{
    return a.handler == b.handler && a.accessor == b.accessor;
}

// These two failures mean that a rename is impossible here while a copy may still work; any other
// ends the move.
bool IsCrossDeviceOrUnsupported(FileSystemError state)
{
    return state == kFileSystemErrorCrossDevice || state == kFileSystemErrorNotSupported;
}

// A child name that would lead out of the destination folder (".." from a
// memory file name, for one) is refused.
bool IsSafeChildName(const char* name)
{
    return name[0] != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool DeleteRecursively(FileSystemEntry& entry)
{
    return entry.handler != nullptr && entry.handler->Delete(entry, true);
}

void LogCleanupFailure(const FileSystemEntry& from, const FileSystemEntry& to)
{
    LogMessage(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                            from.path, to.path)
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}

void LogRollbackFailure(const FileSystemEntry& from, const FileSystemEntry& to, const char* backup)
{
    LogMessage(FormatString("Error while rolling data back after failed file move operation from '%s' to '%s'. "
                            "Backup is located at '%s'",
                            from.path, to.path, backup)
                   .c_str(),
               0, "", __LINE__, kLogModeScriptingError);
}

bool StreamCopy(const FileSystemEntry& from, const FileSystemEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFilePermissionRead) || !destination.Open(to, kFilePermissionWrite))
        return false;
    const uint64_t length = source.GetLength();
    // Both files are open by now, so an empty source still gives an empty destination file.
    if (length == 0)
        return true;
    const uint64_t chunk = std::min(length, kCopyChunkSize);
    TempBuffer buffer(chunk);
    uint64_t written = 0;
    bool ok = true;
    while (written < length)
    {
        uint64_t readCount = 0;
        // A read of nothing before the measured length is reached means the source ended early;
        // going on could loop forever. With length 10 and chunk 4 the reads give 4, 4 and 2.
        if (!source.Read(chunk, buffer.data, readCount) || readCount == 0)
        {
            ok = false;
            break;
        }
        uint64_t writeCount = 0;
        if (!destination.Write(readCount, buffer.data, writeCount) || writeCount != readCount)
            return false;
        written += writeCount;
    }
    // Closed by hand because the destructor drops the handler's answer, and a late write error may
    // show only here.
    if (!destination.Close())
        ok = false;
    return ok;
}

// keepDestination: the destination held data of its own before the copy and
// nothing set it aside; a failed move must not delete it.
bool MoveByCopying(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags, bool keepDestination)
{
    if (!CopyFileOrDirectory(from, to, flags))
    {
        if (!keepDestination && !DeleteRecursively(to))
            LogCleanupFailure(from, to);
        return false;
    }

    if (!from.handler->IsDirectory(from))
    {
        if (from.handler->Delete(from, false))
            return true;
        if (!to.handler->Delete(to, false))
            LogCleanupFailure(from, to);
        return false;
    }

    // The copied source folder is set aside before it is deleted, so that a
    // failed delete leaves it whole under the new name.
    const std::string asidePath = AppendPathExtension(from.path, "tmp");
    FileSystemEntry aside(asidePath.c_str());
    FileSystemEntry* toDelete = &from;
    // The .tmp path may resolve to another handler, and the rename needs one handler for both
    // paths. The folder is then deleted where it stands, as it is when the rename crosses devices
    // or is unsupported.
    if (!SameHandlers(aside, from))
        from.state = kFileSystemErrorCrossDevice;
    else if (from.handler->Move(from, aside))
        toDelete = &aside;
    else if (!IsCrossDeviceOrUnsupported(from.state))
    {
        if (!keepDestination && !DeleteRecursively(to))
            LogCleanupFailure(from, to);
        return false;
    }

    if (DeleteRecursively(*toDelete))
        return true;

    from.state = toDelete->state;
    FileSystemEntry restore(from.path);
    // A failed delete may have taken part of the folder, so the source path is filled again from
    // the finished copy. The delete flag is taken off, so whatever is left at that path is not
    // removed first; the copy itself stays and is named as the backup if this fails.
    if (!CopyFileOrDirectory(to, restore, flags & ~static_cast<uint32_t>(kFileMoveDeleteDestination)))
        LogRollbackFailure(from, to, to.path);
    return false;
}
} // namespace

bool CopyFileOrDirectory(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags)
{
    if (from.handler == nullptr || to.handler == nullptr)
        return false;
    // A cut path names something else: copying from it copies the wrong data.
    if (from.pathTooLong || to.pathTooLong)
    {
        from.state = kFileSystemErrorFailure;
        return false;
    }
    if (flags & kFileMoveDeleteDestination)
        DeleteRecursively(to);

    if (from.handler->IsDirectory(from))
    {
        FileEntryInfoArray children(kMemDynamicArray);
        // An unreadable folder is a failed copy, not an empty one.
        if (!from.handler->Enumerate(from, children, false, nullptr, 0))
            return false;
        to.handler->CreateAsDirectory(to);
        for (FileEntryInfo& child : children)
        {
            FileSystemEntry childFrom(child.entry.path);
            // The listing's mark has to be carried over: the cut path alone would look like one
            // that fits.
            childFrom.pathTooLong = child.entry.pathTooLong;
            const char* name = childFrom.GetLastPathComponent();
            if (!IsSafeChildName(name))
                return false;
            const std::string target = std::string(to.path) + "/" + name;
            FileSystemEntry childTo(target.c_str());
            // Children replace their namesakes even when the folder itself was kept. With flags 0,
            // copying x and y into a folder holding y and z gives the new x and y beside the old
            // z.
            if (!CopyFileOrDirectory(childFrom, childTo, flags | kFileMoveDeleteDestination))
                return false;
        }
        return true;
    }

    if (SameHandlers(from, to))
        return from.handler->Copy(from, to);
    return StreamCopy(from, to);
}

bool MoveFileOrDirectory(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags)
{
    if (from.handler == nullptr || to.handler == nullptr)
        return false;
    if (SameHandlers(from, to))
    {
        if (from.handler->Move(from, to))
            return true;
        if (!IsCrossDeviceOrUnsupported(from.state))
            return false;
    }
    else
        from.state = kFileSystemErrorCrossDevice;

    bool backedUp = false;
    std::string backupPath;
    // Only the value 2 asks for a backup; with 3 the delete bit wins and the destination is
    // removed instead.
    if ((flags & 3) == kFileMoveBackupDestination && to.handler->Exists(to))
    {
        backupPath = AppendPathExtension(to.path, "bak");
        FileSystemEntry backup(backupPath.c_str());
        if (!SameHandlers(backup, to))
        {
            to.state = kFileSystemErrorCrossDevice;
            return false;
        }
        if (!to.handler->Move(to, backup))
            return false;
        backup.handler->SetFileFlags(backup, 0xB, 0x3);
        backedUp = true;
    }

    // Has to be asked before the copy creates the destination. An existing destination gives true
    // with flags 0, and false with 1, which deletes it, or with 2, which has just renamed it.
    const bool keepDestination = !backedUp && (flags & kFileMoveDeleteDestination) == 0 && to.handler->Exists(to);
    if (MoveByCopying(from, to, flags, keepDestination))
    {
        if (backedUp)
        {
            FileSystemEntry backup(backupPath.c_str());
            // The move has succeeded by now, so a backup left behind is logged but does not change
            // the result.
            if (!DeleteRecursively(backup))
            {
                LogMessage(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.",
                                        from.path, to.path)
                               .c_str(),
                           0, "", __LINE__, kLogModeError);
            }
        }
        return true;
    }

    if (backedUp)
    {
        FileSystemEntry backup(backupPath.c_str());
        bool restored = false;
        if (!SameHandlers(backup, to))
            backup.state = kFileSystemErrorCrossDevice;
        else
            restored = backup.handler->Move(backup, to);
        if (!restored)
            LogRollbackFailure(from, to, backupPath.c_str());
    }
    return false;
}
