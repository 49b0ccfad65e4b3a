#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <memory>
#include <string>

namespace sys
{
class DataAsset;
}

// The data assets of the application's asset catalog, read-only, under a
// path prefix: "<prefix>name" and "<prefix>/name" open the asset "name".
class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);

    bool Open(FileSystemEntry& entry, FilePermission permission, uint32_t behaviour) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t GetPosition(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t GetLength(FileSystemEntry& entry) override;

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry& entry) override;
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileSystemEntry& entry) override;
    bool CreateAsDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool Lock(FileSystemEntry& entry, FileLockMode mode) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                   uint32_t filterFlags) override;
    bool Exists(FileSystemEntry& entry) override;

private:
    // The entry's path without the prefix and the '/' characters after it.
    const char* AssetName(const FileSystemEntry& entry) const;

    std::string m_Prefix;
};

// The data asset of that name, null when there is none; before the system
// has data assets it says so on the console and finds nothing.
std::unique_ptr<sys::DataAsset> OpenDataAsset(const char* name);

// The engine's handler under "res:", made with the permanent label.
FileSystemHandler* CreateAssetCatalogFileSystemHandler(const char* prefix);
void DestroyAssetCatalogFileSystemHandler(FileSystemHandler* handler);
