#include "Runtime/Files/ArchiveRedirectFileSystem.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"

#include <cstring>

AssetBundleFileSystem::AssetBundleFileSystem(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "") {}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_Archives != nullptr)
        KavelDelete(m_Archives, kMemFile);
}

bool AssetBundleFileSystem::StartsWithPrefix(const char* path) const
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool AssetBundleFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Mounted)
    {
        if (FileSystem* fs = GetFileSystem())
            fs->MountHandler(this);
        m_Mounted = true;
    }
    if (m_Archives == nullptr)
        m_Archives = KavelNew<ArchiveFileSystem>(kMemFile, m_Prefix.c_str());
    const bool added = m_Archives->AddArchive(reader);
    if (!added)
        UnmountWhenEmpty();
    return added;
}

void AssetBundleFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Archives == nullptr)
        return;
    m_Archives->RemoveArchive(reader);
    UnmountWhenEmpty();
}

void AssetBundleFileSystem::UnmountWhenEmpty()
{
    if (!m_Mounted || m_Archives->HasArchives())
        return;
    if (FileSystem* fs = GetFileSystem())
        fs->UnmountHandler(this);
    m_Mounted = false;
}

bool AssetBundleFileSystem::IsMounted()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Mounted;
}

ArchiveFileSystem* AssetBundleFileSystem::GetArchiveFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Archives;
}

bool AssetBundleFileSystem::CanHandle(const char* path)
{
    return StartsWithPrefix(path);
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (StartsWithPrefix(path))
        return path;
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    return StartsWithPrefix(path);
}

void AssetBundleFileSystem::AttachEntry(FileSystemEntry& entry)
{
    FileSystemHandler* target = GetArchiveFileSystem();
    if (target == nullptr)
    {
        FileSystem* fs = GetFileSystem();
        target = fs != nullptr ? fs->GetLocalFileSystem() : nullptr;
    }
    if (target != nullptr)
        target->AttachEntry(entry);
}

bool AssetBundleFileSystem::ReservedCheck(FileSystemEntry& entry, uint32_t)
{
    entry.state = kFileSystemErrorNotSupported;
    return false;
}

namespace
{
RuntimeStatic<AssetBundleFileSystem> g_AssetBundleFileSystem(kMemFile, 16, "Files", "AssetBundleFileSystem",
                                                             kRuntimeStaticCreateOnFirstUse);
}

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    return g_AssetBundleFileSystem.Get();
}
