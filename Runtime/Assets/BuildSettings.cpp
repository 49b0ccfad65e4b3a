/*
 * Loads the build's stored settings and answers lookups on them: level file names by index, scene
 * indices by name, and type hashes by binary search. Scene order is the key to it all, since a
 * scene's position is its build index and also the number in its level name. Level names are not
 * stored but rebuilt after each load. Two free functions at the end measure a folder's size and
 * derive a cache folder name.
 */
#include "Runtime/Assets/BuildSettings.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/SHA1.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/StoredHash128.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <set>

KAVEL_IMPLEMENT_CLASS(BuildSettings)

namespace
{
// A sorted flat table stored under the type name "map".
template <class Table> struct StoredSortedMap
{
    // The tables hold integers and hashes only, so a pass that looks for object references can
    // skip them.
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return CommonString::map; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(items, kNoMetaFlags);
    }
    Table& items;
};

// The value of the first pair whose key is not less than key, when that key
// is equal; all zero otherwise.
template <class Table, class Key> Hash128 FindSortedHash(const Table& table, const Key& key)
{
    // Binary search relies on ascending keys; an unsorted table could miss a key it holds. With
    // keys 1, 4 and 21, a search for 4 stops at 4 and matches, while one for 5 stops at 21, fails
    // the equality test and gives the zero hash.
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [&](const auto& pair, const Key& k) { return pair.first < k; });
    if (it != table.end() && it->first == key)
        return it->second;
    Hash128 zero;
    Hash128Clear(zero);
    return zero;
}
} // namespace

// The pair types of the two tables: the key and value go through the
// sixteen-byte form where they are hashes.
template <class K> struct HashPairSerializeTraits
{
    using Pair = std::pair<K, Hash128>;
    static const char* GetTypeString() { return CommonString::pair; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    // The least bytes one pair takes in the stream: an int32_t key gives 4 + 16 = 20.
    static constexpr size_t kMinimumSerializedSize = sizeof(K) + 16;
    template <class TransferFunction> static void Transfer(Pair& data, TransferFunction& transfer)
    {
        // Chosen at compile time per key type: a class id is stored as a plain integer, a script
        // identity in the same form as the value.
        if constexpr (std::is_same_v<K, Hash128>)
        {
            StoredHash128 key{data.first};
            transfer.Transfer(key, CommonString::first);
        }
        else
        {
            transfer.Transfer(data.first, CommonString::first);
        }
        StoredHash128 value{data.second};
        transfer.Transfer(value, CommonString::second);
    }
};
template <> struct SerializeTraits<std::pair<int32_t, Hash128>> : HashPairSerializeTraits<int32_t>
{
};
template <> struct SerializeTraits<std::pair<Hash128, Hash128>> : HashPairSerializeTraits<Hash128>
{
};

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void BuildSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // The super call has run and the scenes are read by now. Three scenes give "level0" to
    // "level2"; names left from an earlier load are overwritten or cut off.
    levelNames.resize(scenes.size());
    for (size_t i = 0; i < levelNames.size(); ++i)
        levelNames[i] = FormatString("level%d", static_cast<int>(i));
}

std::string BuildSettings::GetLevelPathName(int32_t index) const
{
    // Both sizes are checked because the two vectors are separate public fields: before the awake
    // step the scenes can be filled while the level names are still empty. The negative test comes
    // first, as the casts would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= scenes.size() || static_cast<size_t>(index) >= levelNames.size())
        return std::string();
    return levelNames[static_cast<size_t>(index)];
}

int32_t BuildSettings::GetSceneBuildIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // For "Assets/Levels/Intro.unity" the path form is "Levels/Intro" and the file form
        // "Intro"; either matches. When two scenes share a file name, the bare name finds the one
        // earlier in the build, and only the path form reaches the other.
        const std::string withoutExtension = StripPathExtension(scenes[i]);
        const std::string pathForm = SkipFirstPathComponent(withoutExtension);
        const std::string fileForm = StripPathExtension(GetLastPathComponent(scenes[i]));
        if (StrICmp(name.c_str(), fileForm.c_str()) == 0 || StrICmp(name.c_str(), pathForm.c_str()) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    return FindSortedHash(runtimeClassHashes, classID);
}

Hash128 BuildSettings::GetScriptHash(const Hash128& scriptIdentity) const
{
    return FindSortedHash(scriptHashes, scriptIdentity);
}

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Nothing here refers to objects.
    if constexpr (!TransferFunction::IsRemapping())
    {
        // The order of these transfers is the stored layout for streams read without field names,
        // so moving, adding or removing one changes the format.
        TRANSFER(scenes);
        TRANSFER(preloadedPlugins);
        TRANSFER(enabledVRDevices);
        TRANSFER(hasShadows);
        TRANSFER(hasSoftShadows);
        TRANSFER(hasLocalLightShadows);
        TRANSFER(enableDynamicBatching);
        TRANSFER(isDebugBuild);
        TRANSFER(usesOnMouseEvents);
        TRANSFER(hasClusterRendering);
        // The seven flags above take a byte each; padding brings the stream back to its alignment
        // before the next string.
        transfer.Align();
        TRANSFER(m_Version);
        TRANSFER(m_AuthToken);
        // The wrapper changes only the stored type name to "map"; the vector is filled in stream
        // order, which is why the search depends on the data having been written sorted.
        StoredSortedMap<ClassHashTable> classHashes{runtimeClassHashes};
        transfer.Transfer(classHashes, "runtimeClassHashes");
        StoredSortedMap<ScriptHashTable> scriptHashTable{scriptHashes};
        transfer.Transfer(scriptHashTable, "scriptHashes");
        TRANSFER(m_GraphicsAPIs);
    }
}

KAVEL_IMPLEMENT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

uint64_t GetFolderSizeRecursive(const std::string& path)
{
    if (!DirectoryExists(path.c_str()))
        return 0;
    std::set<std::string> entries;
    GetFolderContentsAtPath(path.c_str(), 0, entries);
    uint64_t size = 0;
    // Files add their own length, and subfolders add the result of the same function, so an empty
    // folder contributes 0.
    for (const std::string& item : entries)
    {
        FileSystemEntry entry(item.c_str());
        if (!entry.IsDirectory())
            size += entry.GetLength();
        // A linked folder is not followed: it may lead out of the tree or
        // back up to an ancestor, which would never end.
        else if (entry.handler == nullptr || !entry.handler->IsSymLink(entry))
            size += GetFolderSizeRecursive(item);
    }
    return size;
}

std::string GetCacheNameForURL(const std::string& url, const Hash128& hash)
{
    std::string name = GetLastPathComponent(url);
    const size_t query = name.find('?');
    // "files/pack.bundle?v=3" is first cut to "pack.bundle?v=3", then to "pack.bundle". The folder
    // part and the query therefore do not tell two URLs apart; the hash does.
    if (query != std::string::npos)
        name.resize(query);
    Hash128 zero;
    Hash128Clear(zero);
    // A zero hash means that none was given, and the name is then digested alone.
    if (hash != zero)
        name += Hash128ToString(hash);
    return SHA1HexDigest(name.data(), name.size());
}
