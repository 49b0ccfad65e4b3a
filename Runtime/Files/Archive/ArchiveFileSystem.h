/*
 * Declares a file system handler that serves the nodes of archives as read-only files, together
 * with the file object that reads one node. A path is reduced to a node key, and one map from key
 * to reader and node covers the added archives, so opening does not have to search archive by
 * archive. Operations that would create, change, lock or delete something answer false right here.
 * Reads, seeks and lookups are implemented elsewhere and share the map under one mutex.
 */
#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Forward declarations are enough because this header uses both types through pointers alone; code
// that looks inside them has to include the reader's header.
class ArchiveStorageReader;
struct ArchiveNode;

// The read-only open file of one archive node. Holds a reference on its
// reader, so the node stays readable after its archive left the handler.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    // A null m_Reader is the closed state, so whatever closes the file has to clear that pointer
    // for this answer to change.
    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Write(uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t GetPosition() override { return m_Position; }
    // The length of an archive node is fixed, so the request is refused and the current position
    // stays as it was.
    bool SetLength(uint64_t) override { return false; }
    uint64_t GetLength() override;

private:
    ArchiveStorageReader* m_Reader;
    // A raw pointer, not a copy: it depends on the node storage staying where it is for as long as
    // this file is open.
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
    // IsOpen does not look at this flag; it goes by the reader pointer alone.
    bool m_FileOpen = false;
};

// Serves the nodes of one or more archives as read-only files under a mount
// point. The archive added last wins a name that several archives hold.
class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* mountPoint);
    ~ArchiveFileSystem() override;

    bool MountArchive(const char* archivePath, const char* prefix = nullptr);
    bool AddArchive(ArchiveStorageReader* reader);
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool HasArchives();
    const std::string& GetMountPoint() const { return m_MountPoint; }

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
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, std::string& parent) override;
    // Hands back the caller's own pointer, so "a/b" gives "a/b": no directory part is split off,
    // and the result lives only as long as the string passed in.
    const char* GetLastPathComponent(const char* path) override { return path; }
    bool IsDirectory(FileSystemEntry& entry) override;
    bool ReservedQuery(FileSystemEntry&) override { return false; }
    bool IsSymLink(FileSystemEntry&) override { return false; }
    // Gives the same default-constructed value for whatever entry is asked about, so it cannot be
    // used to tell which of two files is newer.
    DateTime GetModificationDate(FileSystemEntry&) override { return DateTime(); }
    bool IsLocked(FileSystemEntry&) override { return false; }
    bool ReservedSetter(FileSystemEntry&, bool) override { return false; }
    bool SetFileFlags(FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileSystemEntry&) override { return false; }
    bool CreateAsDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool DeleteRecursive(FileSystemEntry&) override { return false; }
    bool ResolveSymLink(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, FileLockMode) override { return false; }
    bool Copy(FileSystemEntry&, FileSystemEntry&) override { return false; }
    FileSystemReservedValue ReservedValueQuery(FileSystemEntry&) override { return FileSystemReservedValue(); }
    bool ReservedCheck(FileSystemEntry&, uint32_t) override { return false; }
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                   uint32_t filterFlags) override;
    bool ReservedOperation(FileSystemEntry&) override { return false; }
    bool Exists(FileSystemEntry& entry) override;

private:
    // Ties a node to the reader that can supply its bytes. Neither pointer is owned by the struct,
    // so an entry has to leave m_Nodes before its reader goes away.
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };
    // The node key of a path: without the mount point and one leading '/'.
    std::string KeyOf(const char* path, bool* hadMountPoint = nullptr) const;
    const NodeRef* Find(const char* path) const;
    void AddNodes(ArchiveStorageReader* reader);
    static ArchiveReadFile* FileOf(FileSystemEntry& entry);

    std::string m_MountPoint;
    std::vector<ArchiveStorageReader*> m_Archives;
    // The values are raw pointers, so erasing an entry does not release its reader; that has to be
    // done explicitly.
    std::unordered_map<std::string, ArchiveStorageReader*> m_OwnedArchives;
    // Being an ordered map, it keeps keys with a common prefix next to each other, and its
    // elements stay in place while others are added or removed.
    std::map<std::string, NodeRef> m_Nodes;
    // Mutable so that const methods can lock it too.
    mutable Mutex m_Mutex;
};
