/*
 * Serves the data assets of the application as read-only files through the engine's file system
 * interface. Open turns the entry's path into an asset name, loads the asset and hangs a record
 * with its length and read position on the entry; reads, seeks and position queries work on that
 * record until Close deletes it. GetLength and Exists also answer for entries that are not open,
 * by loading the asset for the duration of the call. Calls that would write, resize, create,
 * delete or list report failure.
 */
#include "Runtime/Platform/iOS/AssetCatalogFileSystem.h"

#include "Platform/System/DataAsset.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"


namespace
{
// One per open entry, created by Open, held in entry.file and deleted by Close.
struct AssetCatalogFile
{
    std::unique_ptr<sys::DataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

// Null for an entry that is not open, which lets the callers refuse it with a single test.
AssetCatalogFile* OpenRecord(FileSystemEntry& entry)
{
    auto* record = static_cast<AssetCatalogFile*>(entry.file);
    return record != nullptr && record->asset != nullptr ? record : nullptr;
}
} // namespace

std::unique_ptr<sys::DataAsset> OpenDataAsset(const char* name)
{
    if (!sys::HasDataAssetClass())
    {
        ConsolePrintf("Asset catalog file system is since iOS9 (path: \"%s\")", name);
        return nullptr;
    }
    return sys::DataAsset::Named(name);
}

// A null prefix is stored as an empty one, because std::string must not be built from null.
AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
}

const char* AssetCatalogFileSystemHandler::AssetName(const FileSystemEntry& entry) const
{
    // The result points into entry.path, so it is valid only as long as that path is. With the
    // prefix "res:" both "res:logo" and "res:/logo" give "logo".
    const char* name = entry.path;
    if (StartsWith(name, m_Prefix.c_str()))
        name += m_Prefix.size();
    while (*name == '/')
        ++name;
    return name;
}

bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FilePermission permission, uint32_t)
{
    if (permission != kFilePermissionRead)
        return false;
    std::unique_ptr<sys::DataAsset> asset = OpenDataAsset(AssetName(entry));
    if (asset == nullptr)
        return false;
    auto* record = KavelNew<AssetCatalogFile>(kMemFile);
    if (record == nullptr)
        return false;
    // The length has to be read before the move, which leaves the local pointer null.
    record->length = asset->Length();
    record->asset = std::move(asset);
    // The entry is changed only after everything has succeeded, so a failed Open leaves it as it
    // was.
    entry.handler = this;
    entry.accessor = this;
    entry.file = record;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t& bytesRead)
{
    AssetCatalogFile* record = OpenRecord(entry);
    if (record == nullptr)
        return false;
    uint64_t count = 0;
    // Starting past the end is not an error: the read succeeds with 0 bytes.
    if (position <= record->length)
    {
        // Compared by subtraction, so a huge size cannot overflow, and the test above keeps the
        // subtraction from wrapping. With length 100, position 90 and size 20 the count is 10.
        count = size > record->length - position ? record->length - position : size;
        // A failed copy returns before bytesRead and the read position are changed.
        if (count > 0 && !record->asset->CopyBytes(position, count, buffer))
            return false;
    }
    bytesRead = count;
    // A read at a given position moves the read position too: 10 bytes from 20 leave it at 30,
    // where the next Read goes on.
    record->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    const AssetCatalogFile* record = OpenRecord(entry);
    return record != nullptr && ReadAt(entry, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileSystemEntry&, uint64_t, const void*, uint64_t&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    // Taken straight from the entry and not through OpenRecord, so a record without an asset would
    // be deleted as well.
    auto* record = static_cast<AssetCatalogFile*>(entry.file);
    if (record == nullptr)
        return false;
    KavelDelete(record, kMemFile);
    // Makes a second Close return false instead of deleting the record twice.
    entry.file = nullptr;
    entry.state = kFileSystemErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogFile* record = OpenRecord(entry);
    if (record == nullptr)
        return false;
    // Unsigned arithmetic: a position before the start wraps above the end
    // and is refused with it.
    const uint64_t o = static_cast<uint64_t>(offset);
    uint64_t position = 0;
    switch (origin)
    {
    case kFileOriginBegin: position = o; break;
    // From position 5 an offset of -8 wraps to a huge value and fails the check below.
    case kFileOriginCurrent: position = record->position + o; break;
    // The offset counts back from the end: 10 with length 100 gives 90, while a negative one lands
    // past the end and is refused.
    case kFileOriginEnd: position = record->length - o; break;
    default:
        // An unknown origin ignores the offset, rewinds to the start and reports success.
        record->position = 0;
        return true;
    }
    // A position equal to the length is allowed; a read from there gives 0 bytes.
    if (position > record->length)
        return false;
    record->position = position;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::GetPosition(FileSystemEntry& entry)
{
    const AssetCatalogFile* record = OpenRecord(entry);
    return record != nullptr ? record->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileSystemEntry&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::GetLength(FileSystemEntry& entry)
{
    if (const AssetCatalogFile* record = OpenRecord(entry))
        return record->length;
    // Not open, so the asset is loaded just to measure it and released on return. A missing asset
    // has length 0, the same as an empty one.
    const std::unique_ptr<sys::DataAsset> asset = OpenDataAsset(AssetName(entry));
    return asset != nullptr ? asset->Length() : 0;
}

bool AssetCatalogFileSystemHandler::CanHandle(const char* path)
{
    return StartsWith(path, m_Prefix.c_str());
}

std::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, path);
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return StartsWith(path, m_Prefix.c_str());
}

void AssetCatalogFileSystemHandler::AttachEntry(FileSystemEntry& entry)
{
    // Binds the entry to this handler without loading anything; entry.file is set only by Open.
    entry.handler = this;
    entry.accessor = this;
}

void AssetCatalogFileSystemHandler::DetachEntry(FileSystemEntry&) {}

bool AssetCatalogFileSystemHandler::IsDirectory(FileSystemEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsDirectory(FileSystemEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileSystemEntry&, bool)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Lock(FileSystemEntry&, FileLockMode)
{
    return true; // nothing to lock
}

bool AssetCatalogFileSystemHandler::Enumerate(FileSystemEntry&, FileEntryInfoArray&, bool, void*, uint32_t)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileSystemEntry& entry)
{
    // Loads the asset and drops it again, so asking costs as much as looking the asset up in Open.
    return OpenDataAsset(AssetName(entry)) != nullptr;
}

FileSystemHandler* CreateAssetCatalogFileSystemHandler(const char* prefix)
{
    return KavelNew<AssetCatalogFileSystemHandler>(kMemPermanent, prefix);
}

void DestroyAssetCatalogFileSystemHandler(FileSystemHandler* handler)
{
    // The cast is unchecked: the handler must come from the create function above, whose memory
    // label is repeated here.
    KavelDelete(static_cast<AssetCatalogFileSystemHandler*>(handler), kMemPermanent);
}
