#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <map>
#include <string>

class MemoryFileData;

// One named file or folder of a memory file system.
struct MemoryFileNode
{
    enum OpenState : int32_t
    {
        kNotOpen = 8,
        kOpenForReading = 1,
        kOpenForWriting = 2,
    };

    MemoryFileData* data = nullptr; // null for a folder
    DateTime modificationDate;
    OpenState openState = kNotOpen;

    bool IsFolder() const { return data == nullptr; }
};

// Files and folders in memory under a path prefix. A path's key is the text
// after the prefix (found anywhere in the path) without leading '/' and one
// trailing '/', with A-Z lowered, so names compare without regard to case.
// Several readers may share a file; a writer may join them; a second writer is
// refused. The map and the open states are guarded by the mutex; reads and
// writes of an open file are not.
class MemoryFileSystem : public FileSystemHandler
{
public:
    // The prefix is kept without its trailing '/'.
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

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
    const char* GetName() const override { return "Memory"; }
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

    // Only the root folder is left.
    bool IsEmpty();
    // The key under which a path is stored.
    std::string GetKey(const char* path) const;
    // The open state of a path's node; kNotOpen when there is none.
    MemoryFileNode::OpenState GetOpenState(const char* path);

private:
    using NodeMap = std::map<std::string, MemoryFileNode>;

    MemoryFileNode* FindNode(const std::string& key);
    void ReleaseNodeData(MemoryFileNode& node);

    Mutex m_Mutex;
    NodeMap m_Nodes;
    std::string m_Prefix;
};
