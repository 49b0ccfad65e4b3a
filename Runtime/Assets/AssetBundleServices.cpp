/*
 * Tears down a loaded bundle's archive in dependency order: registry entry, objects, open file
 * streams, mount, archive memory, then the folder on disk. What the later steps need is copied out
 * of the bundle first, so that they run on locals alone. The id lookup beside it just forwards to
 * the object system.
 */
#include "Runtime/Assets/AssetBundleServices.h"

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/BaseObject.h"

#include <set>
#include <string>
#include <vector>

void UnloadAssetBundleArchive(AssetBundle& bundle, bool unloadObjects)
{
    GetAssetBundleManager().UnregisterAssetBundle(bundle);
    ArchiveStorageReader* archive = bundle.m_ArchiveStorage;
    if (archive == nullptr)
    {
        LogMessage("Resource file has already been unloaded.", 0, "", __LINE__, kLogModeError);
        return;
    }

    // Taken off the bundle before any object is destroyed: the bundle itself
    // may be one of them.
    bundle.m_ArchiveStorage = nullptr;
    // A copy, not a reference: the member is cleared next, and the bundle may no longer exist when
    // the folder is released at the end.
    const std::string dataFolder = bundle.m_DataFolder;
    const bool dataFolderInCache = bundle.m_DataFolderInCache;
    bundle.m_DataFolder.clear();
    bundle.m_DataFolderInCache = false;

    // Listed while the archive is still alive; the list serves both the object loop and the stream
    // closing, and the archive is released further down.
    const std::vector<std::string> paths = GetArchiveSerializedFilePaths(*archive);

    PersistentManager* persistent = GetPersistentManagerPtr();
    if (unloadObjects && persistent != nullptr)
    {
        for (const std::string& path : paths)
        {
            std::set<InstanceID> loaded;
            persistent->GetLoadedInstanceIDsAtPath(path.c_str(), loaded);
            for (const InstanceID id : loaded)
                DestroyObjectByInstanceID(id);
        }
    }
    // The streams read from paths under the archive's mount, so they are closed before it is
    // unmounted.
    if (persistent != nullptr)
        UnloadSerializedFiles(paths);

    GetAssetBundleFileSystem()->UnmountArchive(archive);
    archive->ReleaseWithLabel(kMemFile);

    if (!dataFolder.empty())
    {
        if (dataFolderInCache)
            GetCachingManager().ReleaseFolder(dataFolder);
        else
            DeleteFileOrDirectory(dataFolder.c_str());
    }
}

Object* DereferenceAssetBundle(InstanceID id)
{
    return Object::IDToPointer(id);
}
