/*
 * Answers which registered bundle has a given name or scene, and in which order a set of objects
 * is to be preloaded. Registration fills a name list kept in strcmp order for binary search and a
 * scene map, both guarded by one read-write lock that the look-ups share.
 * CollectPreloadDependencies follows object ids through bundles found in the name list, then
 * orders the result. The free functions derive an archive's mount paths from its first node and
 * decide whether a bundle's recorded versions and type hashes fit the running build, giving an
 * error text when they do not.
 */
#include "Runtime/Assets/AssetBundleManager.h"

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/BaseObject.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

namespace
{
RuntimeStatic<AssetBundleManager> g_AssetBundleManager(kMemManager, 16, "AssetBundle", "AssetBundleManager",
                                                       kRuntimeStaticCreateOnInitialize, 1);

constexpr int32_t kMonoScriptClassIDForPreload = 115;

const char* BundleNameOf(const AssetBundle& bundle)
{
    const char* name = bundle.m_AssetBundleName.c_str();
    return name != nullptr ? name : "";
}

// compare stops at the end of a shorter text, so "CA" is simply unequal to the prefix "CAB" and
// needs no length check.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Built while ordering a preload list.
struct PreloadSortRecord
{
    int32_t instanceID;
    SerializedObjectIdentifier identifier;
    int32_t scriptFlag;
};
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    return *g_AssetBundleManager.Get();
}

AssetBundleManager::AssetBundleManager() = default;
AssetBundleManager::~AssetBundleManager() = default;

// Returns the first entry not less than the name, which need not be equal, so callers compare
// again. With "a" and "c" stored, "b" gives the place of "c", which is also where an insertion
// keeps the order. The caller must hold m_Lock.
std::vector<AssetBundleManager::NamedBundle>::iterator AssetBundleManager::FindName(const char* name)
{
    return std::lower_bound(m_NameTable.begin(), m_NameTable.end(), name,
                            [](const NamedBundle& entry, const char* key)
                            { return std::strcmp(entry.name.c_str(), key) < 0; });
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle)
{
    std::vector<std::string> scenes;
    GetAssetBundleSceneNames(bundle, scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    const char* name = BundleNameOf(bundle);
    if (*name != '\0')
    {
        auto at = FindName(name);
        if (at == m_NameTable.end() || std::strcmp(at->name.c_str(), name) != 0)
            at = m_NameTable.insert(at, NamedBundle{ConstantString(name, kMemString), &bundle});
        // A bundle registered earlier under the same name is replaced.
        at->bundle = &bundle;
    }
    // For scenes the first registration stands: emplace leaves an existing entry alone and the
    // newcomer only causes a warning.
    for (const std::string& scene : scenes)
        if (!m_SceneTable.emplace(scene, &bundle).second)
            LogMessage(FormatString("Level '%s' is already registered with another AssetBundle", scene.c_str()).c_str(),
                       0, "", __LINE__, kLogModeWarningWithLocation);
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle& bundle)
{
    std::vector<std::string> scenes;
    GetAssetBundleSceneNames(bundle, scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    const char* name = BundleNameOf(bundle);
    if (*name != '\0')
    {
        const auto at = FindName(name);
        if (at != m_NameTable.end() && std::strcmp(at->name.c_str(), name) == 0)
            m_NameTable.erase(at);
    }
    for (const std::string& scene : scenes)
    {
        const auto at = m_SceneTable.find(scene);
        // A bundle whose scene was refused at registration must not remove the entry of the bundle
        // that holds it.
        if (at != m_SceneTable.end() && at->second == &bundle)
            m_SceneTable.erase(at);
    }
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    const auto at = FindName(name);
    return at != m_NameTable.end() && std::strcmp(at->name.c_str(), name) == 0 ? at->bundle : nullptr;
}

std::string AssetBundleManager::GetScenePath(const std::string& sceneName)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    const auto at = m_SceneTable.find(sceneName);
    if (at == m_SceneTable.end())
        return std::string();
    const ArchiveStorageReader* archive = at->second->m_ArchiveStorage;
    if (archive == nullptr || !archive->IsDirectoryRead() || archive->GetNodes().empty())
        return std::string();
    // With "CAB-1" as first node and scene "Main" this gives "archive:/CAB-1/BuildPlayer-Main".
    return GetArchiveMountPath(archive->GetNodes()[0].path) + "BuildPlayer-" + sceneName;
}

// Gathers ids depth first. The set is both the result and the record of visited ids, so shared and
// circular references end: if 1 preloads 1 and 2, and 2 preloads 1, the set becomes {1, 2} and
// neither id is expanded twice. Each level searches the dependencies of its own bundle, not those
// of the bundle that started the walk.
void AssetBundleManager::AddDependencyPreloads(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                               const dynamic_array<int32_t>& ids, std::unordered_set<int32_t>& set)
{
    dynamic_array<int32_t> found;
    for (const int32_t id : ids)
    {
        // Inserted before the test for a loaded object: such an id stays in the result, but its
        // own preloads are not followed.
        if (!set.insert(id).second)
            continue;
        // The id-map lock is taken and released here, never under ours.
        if (Object::IDToPointerThreadSafe(id, 1) != nullptr)
            continue;

        AssetBundle* owner = nullptr;
        {
            ReadWriteLock::AutoReadLock lock(m_Lock);
            // The current bundle is asked first, then its dependencies in list order; the first to
            // know the id becomes the owner.
            if (bundle != nullptr && bundle->GetPreloadData(id, found))
                owner = bundle;
            for (size_t i = 0; owner == nullptr && i < dependencies.size(); ++i)
            {
                const char* name = dependencies[i].c_str();
                if (name == nullptr)
                    continue;
                const auto entry = FindName(name);
                if (entry != m_NameTable.end() && std::strcmp(entry->name.c_str(), name) == 0 &&
                    entry->bundle->GetPreloadData(id, found))
                    owner = entry->bundle;
            }
        }
        // Done after the read lock is released, because the recursion takes it again. The buffer
        // is emptied afterwards so that the next id does not inherit these entries.
        if (owner != nullptr)
        {
            AddDependencyPreloads(owner, owner->m_Dependencies, found, set);
            found.clear();
        }
    }
}

// Replaces ids in place with the ordered list. With dependency names given, the list first grows
// by the preloads reached through the bundles, and duplicates vanish in the set; the original ids
// stay part of it.
void AssetBundleManager::CollectPreloadDependencies(AssetBundle* bundle,
                                                    const std::vector<ConstantString>& dependencies,
                                                    dynamic_array<int32_t>& ids)
{
    if (ids.empty())
        return;
    // Without dependency names the list itself is ordered, duplicates kept.
    dynamic_array<int32_t> fromSet(kMemTempAlloc);
    dynamic_array<int32_t>& chosen = dependencies.empty() ? ids : fromSet;
    if (!dependencies.empty())
    {
        std::unordered_set<int32_t> set;
        AddDependencyPreloads(bundle, dependencies, ids, set);
        fromSet.reserve(set.size());
        for (const int32_t id : set)
            fromSet.push_back(id);
    }
    // The instance id takes no part in the order, so the list may be put in
    // id order first: the batch look-up then walks the persistent manager's
    // tables in order, and ids handed out along a file come back nearly
    // sorted for the final sort.
    std::sort(chosen.begin(), chosen.end());
    const size_t count = chosen.size();

    // One batch look-up for the whole list, taken with no other lock held.
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    identifiers.resize_initialized(count, SerializedObjectIdentifier{0, 0});
    classIDs.resize_initialized(count, -1);
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->GetSerializedIdentifiersAndClassIDs(chosen.data(), count, identifiers.data(), classIDs.data());

    std::vector<PreloadSortRecord> records(count);
    for (size_t i = 0; i < count; ++i)
    {
        PreloadSortRecord& record = records[i];
        record.instanceID = chosen[i];
        // An id the persistent manager does not know sorts as {0, 0}.
        record.identifier = identifiers[i].serializedFileIndex != -1 ? identifiers[i] : SerializedObjectIdentifier{0, 0};
        record.scriptFlag = classIDs[i] == kMonoScriptClassIDForPreload ? -1 : 0;
    }
    // Script objects carry -1 and so come first, then the identifier decides: a script in file 2
    // precedes another object in file 1. Records with equal keys have no set order, as std::sort
    // is not stable.
    std::sort(records.begin(), records.end(),
              [](const PreloadSortRecord& a, const PreloadSortRecord& b)
              {
                  if (a.scriptFlag != b.scriptFlag)
                      return a.scriptFlag < b.scriptFlag;
                  return a.identifier < b.identifier;
              });
    // The records hold copies of the ids, so the list can be overwritten even when it is the one
    // that was sorted; the loop fills every slot.
    ids.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = records[i].instanceID;
}

// A first node "CAB-1" gives "CAB-1/", and "BuildPlayer-Main.x" gives "BuildPlayer-Main/". Another
// name gives an empty prefix, so the files lie directly under the archive root.
std::string GetArchiveFolderPrefix(const std::string& firstNodePath)
{
    if (StartsWith(firstNodePath, "CustomAssetBundle") || StartsWith(firstNodePath, "CAB"))
        return firstNodePath + "/";
    if (StartsWith(firstNodePath, "BuildPlayer"))
        return StripPathExtension(GetLastPathComponent(firstNodePath)) + "/";
    return std::string();
}

std::string GetArchiveMountPath(const std::string& firstNodePath)
{
    return "archive:/" + GetArchiveFolderPrefix(firstNodePath);
}

// All nodes share the mount path of the first, so the order of the directory matters. Nodes
// without the serialized-file flag are left out.
std::vector<std::string> GetArchiveSerializedFilePaths(const ArchiveStorageReader& archive)
{
    const std::vector<ArchiveNode>& nodes = archive.GetNodes();
    const std::string mountPath = GetArchiveMountPath(nodes.empty() ? std::string() : nodes.front().path);
    std::vector<std::string> paths;
    for (const ArchiveNode& node : nodes)
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            paths.push_back(JoinPath(mountPath, node.path));
    return paths;
}

// Appends without clearing, and adds nothing for a bundle that is not marked as holding streamed
// scenes. "Scenes/Main.x" becomes "Main", the key used in the scene table.
void GetAssetBundleSceneNames(const AssetBundle& bundle, std::vector<std::string>& names)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : bundle.m_Container)
        names.push_back(StripPathExtension(GetLastPathComponent(entry.first)));
}

void UnloadSerializedFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        GetPersistentManager().UnloadStream(path.c_str(), true);
}

bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const std::string& bundlePath, std::string& error)
{
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                         "version of the Kavel runtime. Rebuild the AssetBundle to fix this error.",
                         bundlePath.c_str());
    return false;
}

bool CheckAssetBundleClassVersions(const AssetBundle& bundle, const std::bitset<kClassIDsInFileCount>& classIDs,
                                   const std::string& bundlePath, std::string& error)
{
    for (const auto& [classID, packed] : GetRuntimeClassVersionRegistry().Entries())
    {
        // The sign is tested before the cast, which would turn a negative id into a huge index,
        // and the bound before test, which throws outside the set's range.
        if (classID < 0 || static_cast<size_t>(classID) >= classIDs.size() || !classIDs.test(classID))
            continue;
        // The minimum is in the upper 16 bits: 0x00030001 gives 3, so a recorded version 2 fails
        // and 3 passes. The unsigned cast makes the shift bring in zeros.
        const int32_t minimum = static_cast<int32_t>(static_cast<uint32_t>(packed) >> 16);
        if (bundle.GetRecordedClassVersion(classID) >= minimum)
            continue;
        const char* className = Object::ClassIDToString(classID);
        error = FormatString("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error. Incompatible class: %s",
                             bundlePath.c_str(), className != nullptr ? className : "");
        return false;
    }
    return true;
}

namespace
{
// The caller must hold the persistent manager's lock, as the reader obtained here is used
// throughout. A file the manager does not return counts as passed.
bool CheckTypeHashesLocked(PersistentManager& persistent, const std::string& filePath, const std::string& bundlePath,
                           std::string& error)
{
    SerializedFileReader* file = persistent.GetSerializedFile(filePath.c_str());
    // Files with type trees are converted on reading.
    if (file == nullptr || file->HasTypeTrees())
        return true;
    // The reader exposes its types through the objects that use them.
    std::set<int32_t> typeKeys;
    // Many objects can share a type; the set leaves one key for each, so no type is compared
    // twice.
    for (const ObjectInfo& info : file->GetObjects())
        typeKeys.insert(info.typeID);
    const BuildSettings* settings = GetBuildSettingsPtr();
    for (const int32_t key : typeKeys)
    {
        const SerializedType& type = file->GetTypeRecord(key);
        // From the type-index version on, a script type is known by its class id being that of
        // MonoBehaviour; in older files a negative class id marks it.
        const bool script = file->GetVersion() >= kFileVersionHasTypeIndex ? type.classID == kMonoBehaviourClassID
                                                                           : type.classID < 0;
        Hash128 expected;
        Hash128Clear(expected);
        if (settings != nullptr)
        {
            if (script)
            {
                Hash128 identity;
                // The script hash only identifies which script is meant and serves as the look-up
                // key; the value compared below is the type hash.
                std::memcpy(identity.bytes, type.scriptHash, sizeof(identity.bytes));
                expected = settings->GetScriptHash(identity);
            }
            else
            {
                expected = settings->GetRuntimeClassHash(type.classID);
            }
        }
        if (std::memcmp(expected.bytes, type.typeHash, sizeof(expected.bytes)) == 0)
            continue;
        error = FormatString(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are "
                                      "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                      "this error."
                                    : "The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                                      "incompatible version. Rebuild the AssetBundle to fix this error.",
                             bundlePath.c_str());
        return false;
    }
    return true;
}
} // namespace

// Locking here and testing in a helper keeps one Unlock for all the helper's return paths.
bool CheckSerializedFileTypeHashes(const std::string& filePath, const std::string& bundlePath, std::string& error)
{
    PersistentManager& persistent = GetPersistentManager();
    persistent.Lock();
    const bool passed = CheckTypeHashesLocked(persistent, filePath, bundlePath, error);
    persistent.Unlock();
    return passed;
}
