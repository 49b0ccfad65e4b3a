#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <string>

// The handler of plain operating-system paths; adds the application's special
// folders to the handler interface.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationContentsPath() = 0;
    virtual std::string GetManagedFolderPath() = 0;
    virtual std::string GetDataFolderPath() = 0;
    virtual std::string GetCachesFolderPath() = 0;
    virtual std::string GetUserDataFolderPath() = 0;
    virtual std::string GetUserConfigFolderPath() = 0;
    virtual std::string GetLastErrorText() = 0;
    virtual int LocalReservedQuery() = 0;
};

// The local disk over C standard I/O streams and POSIX calls. The open stream
// lives in the entry's file field. Paths are used as given, except by Move.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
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
    const char* GetName() const override { return "Local"; }
    bool GetParentDirectory(const char* path, std::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool ReservedQuery(FileSystemEntry& entry) override;
    bool IsSymLink(FileSystemEntry& entry) override;
    DateTime GetModificationDate(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool ReservedSetter(FileSystemEntry& entry, bool value) override;
    bool SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileSystemEntry& entry) override;
    bool CreateAsDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry& entry) override;
    bool ResolveSymLink(FileSystemEntry& entry, FileSystemEntry& target) override;
    bool Lock(FileSystemEntry& entry, FileLockMode mode) override;
    bool Copy(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    FileSystemReservedValue ReservedValueQuery(FileSystemEntry& entry) override;
    bool ReservedCheck(FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                   uint32_t filterFlags) override;
    bool ReservedOperation(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetManagedFolderPath() override;
    std::string GetDataFolderPath() override;
    std::string GetCachesFolderPath() override;
    std::string GetUserDataFolderPath() override;
    std::string GetUserConfigFolderPath() override;
    std::string GetLastErrorText() override;
    int LocalReservedQuery() override;

private:
    // HOME, else the password entry of the real user; looked up on the first
    // "~" path and kept. An empty answer is asked again next time.
    std::string GetHomeDirectory();

    Mutex m_HomeMutex;
    std::string m_HomeDirectory;
};

// The local handler of this platform: backup exclusion through file flags,
// and the application bundle and caches folders of the platform layer.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    bool SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetCachesFolderPath() override;
};

// The backup-exclusion rule of file flags: nothing changes unless the mask has
// bit 0 or bit 3, and with bit 3 absent from the mask only setting bit 0 or 3
// acts. Otherwise the attribute is set when the flags have bit 0 or bit 3, and
// removed when they have neither.
enum BackupFlagAction
{
    kBackupFlagUnchanged,
    kBackupFlagExclude,
    kBackupFlagInclude,
};
BackupFlagAction GetBackupFlagAction(uint32_t mask, uint32_t flags);
