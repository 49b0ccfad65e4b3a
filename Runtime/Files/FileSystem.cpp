/*
 * Decides which handler serves a path and owns the built-in ones. Mounted handlers are asked from
 * the newest to the oldest, and the root handler takes what none of them claims; it is the local
 * file system until MountPlayerDataArchive puts a chain with the archive in its place. m_Lock
 * guards the mounted list and the switch of the root handler, while the current directory has a
 * mutex of its own. CreateFileSystem has to run before GetFileSystem gives anything but null.
 */
#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
FileSystem* g_FileSystem = nullptr;

// Kept whole rather than cut to the entry limit: a cut directory would resolve
// relative paths into a different folder.
std::mutex g_CurrentDirectoryMutex;
std::string g_CurrentDirectory;

const char* const kMemoryFileSystemPrefix = "mem:/";
} // namespace

FileSystem::FileSystem() : m_Mounted(LabeledAllocator<FileSystemHandler*>(kMemFile))
{
    m_LocalFileSystem = KavelNew<LocalFileSystemiPhone>(kMemFile);
    m_RootHandler = m_LocalFileSystem;
    try
    {
        m_MemoryFileSystem = KavelNew<MemoryFileSystem>(kMemFile, kMemoryFileSystemPrefix);
    }
    catch (...)
    {
        // A constructor that throws does not get its destructor run, so the first handler is freed
        // by hand.
        KavelDelete(m_LocalFileSystem, kMemFile);
        throw;
    }
}

FileSystem::~FileSystem()
{
    KavelDelete(m_MemoryFileSystem, kMemFile);
    m_MemoryFileSystem = nullptr;
    KavelDelete(m_PlayerDataArchive, kMemFile);
    m_PlayerDataArchive = nullptr;
    KavelDelete(m_LocalFileSystem, kMemFile);
    m_LocalFileSystem = nullptr;
    KavelDelete(m_RootChain, kMemFile);
    m_RootChain = nullptr;
    // Not freed on its own: it pointed at the local file system or at the chain, both gone by now.
    // Handlers mounted by others are not freed either and stay with their owners.
    m_RootHandler = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    if (path == nullptr)
        path = "";
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // The newest mount wins when two handlers claim a path. The lock ends with this call while the
    // caller goes on using the pointer, so a handler must outlive such use even after it is
    // unmounted.
    for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
    {
        if ((*it)->CanHandle(path))
            return *it;
    }
    return m_RootHandler;
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    auto it = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (it == m_Mounted.end())
        return false;
    m_Mounted.erase(it);
    return true;
}

std::string FileSystem::ToAbsolute(const char* path)
{
    if (path == nullptr)
        path = "";
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            // A path that a mounted handler calls absolute is returned untouched; the local file
            // system resolves the rest, after the lock has been released.
            if ((*it)->IsAbsolute(path))
                return std::string(path);
        }
    }
    return m_LocalFileSystem->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    if (path == nullptr)
        path = "";
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            if ((*it)->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalFileSystem->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoArray& list, bool recursive, uint32_t filterFlags)
{
    if (path == nullptr)
        path = "";
    // The path goes to the handler as it was given, separators unchanged.
    FileSystemEntry entry;
    // strnlen stops at the buffer size, so a very long path is not scanned to its end. What does
    // not fit is cut, and pathTooLong records it; FindHandler still gets the full path.
    const size_t length = strnlen(path, kFileSystemPathBufferSize);
    std::memcpy(entry.path, path, std::min(length, kMaxFileSystemPathLength));
    entry.path[std::min(length, kMaxFileSystemPathLength)] = '\0';
    entry.pathTooLong = length > kMaxFileSystemPathLength;
    FileSystemHandler* handler = FindHandler(path);
    if (handler == nullptr)
        return false;
    handler->AttachEntry(entry);
    uint32_t userData = 0;
    return handler->Enumerate(entry, list, recursive, &userData, filterFlags);
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    // A second call changes nothing while the handler is mounted: MountHandler refuses the
    // duplicate and the same pointer comes back.
    MountHandler(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileSystemEntry entry(archivePath);
    if (entry.handler == nullptr || !entry.handler->Exists(entry))
        return;
    if (m_PlayerDataArchive != nullptr)
    {
        ConsolePrintf("Player data archive is already mounted!");
        return;
    }
    ArchiveFileSystem* archive = KavelNew<ArchiveFileSystem>(kMemFile, dataFolder);
    if (!archive->MountArchive(archivePath, ""))
    {
        ConsolePrintf("Failed to install Player data archive: %s!", archivePath);
        KavelDelete(archive, kMemFile);
        return;
    }
    HandlerChain* chain = KavelNew<HandlerChain>(kMemFile);
    chain->Push(m_LocalFileSystem);
    chain->Push(archive);
    // Archive and chain are finished before the lock is taken, so FindHandler sees either the old
    // root or a complete chain.
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_PlayerDataArchive = archive;
    m_RootChain = chain;
    m_RootHandler = chain;
}

FileSystemHandler* FileSystem::GetLocalFileSystem() const
{
    return m_LocalFileSystem;
}

std::string FileSystem::GetLastErrorText()
{
    return m_LocalFileSystem->GetLastErrorText();
}

std::vector<FileSystemHandler*> FileSystem::GetMountedHandlers()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // The copy is a snapshot; later mounts and unmounts do not show in it.
    return std::vector<FileSystemHandler*>(m_Mounted.begin(), m_Mounted.end());
}

void CreateFileSystem()
{
    if (g_FileSystem != nullptr)
        return;
    g_FileSystem = KavelNew<FileSystem>(kMemFile);
}

void DestroyFileSystem()
{
    KavelDelete(g_FileSystem, kMemFile);
    g_FileSystem = nullptr;
}

FileSystem* GetFileSystem()
{
    return g_FileSystem;
}

std::string GetCurrentDirectory()
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    return g_CurrentDirectory;
}

std::string SetCurrentDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_CurrentDirectoryMutex);
    // The old value is moved out before the new one is stored, so a caller can restore it later.
    std::string previous = std::move(g_CurrentDirectory);
    g_CurrentDirectory = path;
    return previous;
}
