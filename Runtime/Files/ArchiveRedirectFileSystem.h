#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <string>

class ArchiveFileSystem;
class ArchiveStorageReader;

// Serves "archive:/" paths from the archives of the loaded asset bundles. It
// keeps one archive file system holding every loaded bundle's reader and is
// in the FileSystem's mounted list only while at least one bundle is there.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* prefix = "archive:/");
    ~AssetBundleFileSystem() override;
    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    // Adds the reader's nodes under the prefix, mounting this handler first.
    bool MountArchive(ArchiveStorageReader* reader);
    // Removes the reader; the handler leaves the FileSystem with the last one.
    void UnmountArchive(ArchiveStorageReader* reader);

    bool IsMounted();
    // Null until the first MountArchive; kept from then on.
    ArchiveFileSystem* GetArchiveFileSystem();
    const std::string& GetPrefix() const { return m_Prefix; }

    // Entries are attached to the archive file system, never to this handler,
    // so the per-file operations have nothing to do.
    bool Open(FileSystemEntry&, FilePermission, uint32_t) override { return false; }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileSystemEntry&) override { return false; }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t GetPosition(FileSystemEntry&) override { return 0; }
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t GetLength(FileSystemEntry&) override { return 0; }

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool CreateAsDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool Lock(FileSystemEntry&, FileLockMode) override { return false; }
    bool ReservedCheck(FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(FileSystemEntry&, FileEntryInfoArray&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileSystemEntry&) override { return false; }

private:
    bool StartsWithPrefix(const char* path) const;
    // Takes the handler out of the FileSystem when no archive is left.
    void UnmountWhenEmpty();

    std::string m_Prefix;
    ArchiveFileSystem* m_Archives = nullptr;
    bool m_Mounted = false;
    // Bundles load on the loading thread and unload on the main thread: the
    // flag and the creation of the archive file system need one order.
    Mutex m_Mutex;
};

// The process-wide instance, created on first call and destroyed by the
// runtime static clean-up.
AssetBundleFileSystem* GetAssetBundleFileSystem();
