#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <bitset>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class ArchiveStorageReader;
class AssetBundle;

// The registry of loaded asset bundles: bundles by name (to follow a bundle's
// dependencies), scenes by name (to load a scene from a bundle), and the
// preload lists of assets extended across dependency bundles.
class AssetBundleManager
{
public:
    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // Enters the bundle's name and scenes; a scene already held by another
    // bundle stays with it (with a warning).
    void RegisterAssetBundle(AssetBundle& bundle);
    void UnregisterAssetBundle(AssetBundle& bundle);

    // The serialized-file path of a scene held by a loaded bundle, or "".
    std::string GetScenePath(const std::string& sceneName);
    // The bundle registered under the name, or null.
    AssetBundle* FindAssetBundleByName(const char* name);

    // Extends the ids with the preload lists of not-yet-loaded assets found in
    // the bundle or its dependencies (by name), then orders the list for
    // reading: scripts first, then by file and local id. Without dependency
    // names the list is only ordered, duplicates kept.
    void CollectPreloadDependencies(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                    dynamic_array<int32_t>& ids);

private:
    struct NamedBundle
    {
        ConstantString name;
        AssetBundle* bundle;
    };

    void AddDependencyPreloads(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                               const dynamic_array<int32_t>& ids, std::unordered_set<int32_t>& set);
    // Under the read lock.
    std::vector<NamedBundle>::iterator FindName(const char* name);

    // Sorted by name (C string order).
    std::vector<NamedBundle> m_NameTable;
    std::map<std::string, AssetBundle*> m_SceneTable;
    ReadWriteLock m_Lock;
};

AssetBundleManager& GetAssetBundleManager();

// The folder under which the nodes of a bundle whose first node has this path
// appear: "CAB…" and "CustomAssetBundle…" paths themselves, "BuildPlayer…"
// paths by their last component without extension, else none. Ends in "/".
std::string GetArchiveFolderPrefix(const std::string& firstNodePath);
// "archive:/" followed by the folder prefix.
std::string GetArchiveMountPath(const std::string& firstNodePath);
// The paths of an archive's serialized-file nodes under its mount path, in
// node order.
std::vector<std::string> GetArchiveSerializedFilePaths(const ArchiveStorageReader& archive);
// Appends the scene names of a scene bundle: its container keys' last path
// components without extension.
void GetAssetBundleSceneNames(const AssetBundle& bundle, std::vector<std::string>& names);
// Closes each path's stream in the persistent manager.
void UnloadSerializedFiles(const std::vector<std::string>& paths);

// Compatibility checks of a bundle built by another engine version; on
// failure the error text names the bundle path.
bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const std::string& bundlePath, std::string& error);
// classIDs: the classes used by the bundle's first serialized file.
bool CheckAssetBundleClassVersions(const AssetBundle& bundle, const std::bitset<kClassIDsInFileCount>& classIDs,
                                   const std::string& bundlePath, std::string& error);
// The stored type hashes of an opened serialized file (one without type
// trees) against the build settings' runtime class and script hashes.
bool CheckSerializedFileTypeHashes(const std::string& filePath, const std::string& bundlePath, std::string& error);
