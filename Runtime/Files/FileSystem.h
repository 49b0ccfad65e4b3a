#pragma once

#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

class FileEntryInfoArray;
class FileSystemHandler;
class HandlerChain;
class LocalFileSystemHandler;
class MemoryFileSystem;

// The one process-wide record through which every path finds its handler: a
// root handler that every path falls back to, and mounted handlers that claim
// paths, the last mounted asked first.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler whose CanHandle accepts the path, else the root.
    FileSystemHandler* FindHandler(const char* path);
    // False for null or a handler already mounted.
    bool MountHandler(FileSystemHandler* handler);
    // False when the handler is not mounted; the others keep their order.
    bool UnmountHandler(FileSystemHandler* handler);
    bool Mount(FileSystemHandler* handler) { return MountHandler(handler); }
    bool Unmount(FileSystemHandler* handler) { return UnmountHandler(handler); }

    // A path that a mounted handler calls absolute stays as it is; every
    // other path is made absolute by the local handler.
    std::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);
    bool Enumerate(const char* path, FileEntryInfoArray& list, bool recursive, uint32_t filterFlags);

    // Mounts the "mem:/" file system (a second mount changes nothing).
    MemoryFileSystem* MountMemoryFileSystem();
    // When the archive exists, serves the data folder from it first and from
    // the local disk second. A missing archive is not an error.
    void MountPlayerDataArchive(const char* dataFolder, const char* archivePath);
    FileSystemHandler* GetPlayerDataArchive() const { return m_PlayerDataArchive; }

    FileSystemHandler* GetRootHandler() const { return m_RootHandler; }
    FileSystemHandler* GetLocalFileSystem() const;
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }
    std::string GetLastErrorText();
    // A copy of the mounted list, first mounted first.
    std::vector<FileSystemHandler*> GetMountedHandlers();

private:
    FileSystemHandler* m_RootHandler = nullptr;
    LocalFileSystemHandler* m_LocalFileSystem = nullptr;
    FileSystemHandler* m_PlayerDataArchive = nullptr; // owned; mounted by the player start-up
    HandlerChain* m_RootChain = nullptr;              // owned; the root once the archive is mounted
    MemoryFileSystem* m_MemoryFileSystem = nullptr;
    std::vector<FileSystemHandler*, LabeledAllocator<FileSystemHandler*>> m_Mounted;
    ReadWriteLock m_Lock;
};

// Creates the process-wide record (before any file is touched) and destroys it.
void CreateFileSystem();
void DestroyFileSystem();
// Null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();

// The process's current directory, against which the local handler resolves
// relative paths; empty at start.
std::string GetCurrentDirectory();
// Returns the previous directory.
std::string SetCurrentDirectory(const std::string& path);
