/*
 * Supplies the fallback answers a file system inherits for operations it does not override. Most
 * of them refuse, and many also mark the entry as not supported so that the caller can tell this
 * from an ordinary "no".
 */
#include "Runtime/Files/FileSystemHandler.h"

// Runs from the entry's destructor; a handler that keeps something per entry overrides it to
// release that.
void FileSystemHandler::DetachEntry(FileSystemEntry&) {}

bool FileSystemHandler::GetParentDirectory(const char*, std::string&)
{
    return false;
}

const char* FileSystemHandler::GetLastPathComponent(const char*)
{
    return nullptr;
}

bool FileSystemHandler::ReservedQuery(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

DateTime FileSystemHandler::GetModificationDate(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::ReservedSetter(FileSystemEntry&, bool)
{
    return false;
}

// Refuses without touching the state, so a caller still sees the result of an earlier operation
// there.
bool FileSystemHandler::SetFileFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileSystemEntry&)
{
    return false;
}

// Goes through the virtual Delete, so a handler that implements only that supports this call too.
bool FileSystemHandler::DeleteRecursive(FileSystemEntry& entry)
{
    return Delete(entry, true);
}

bool FileSystemHandler::ResolveSymLink(FileSystemEntry& entry, FileSystemEntry&)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

// The reason is left in the source entry; the target stays untouched.
bool FileSystemHandler::Copy(FileSystemEntry& from, FileSystemEntry&)
{
    from.state = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileSystemEntry& from, FileSystemEntry&)
{
    from.state = kFileSystemErrorNotSupported;
    return false;
}

FileSystemReservedValue FileSystemHandler::ReservedValueQuery(FileSystemEntry&)
{
    return FileSystemReservedValue();
}

bool FileSystemHandler::ReservedCheck(FileSystemEntry& entry, uint32_t)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::ReservedOperation(FileSystemEntry& entry)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}
