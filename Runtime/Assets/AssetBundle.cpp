#include "Runtime/Assets/AssetBundle.h"

#include "Runtime/Assets/AssetTransfers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <sparsehash/dense_hash_map>

KAVEL_IMPLEMENT_CLASS(AssetBundle)

template <class TransferFunction> void AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

KAVEL_INSTANTIATE_TRANSFER(AssetInfo)

namespace
{
struct AssetBundleIDHash
{
    size_t operator()(InstanceID id) const { return HashInstanceID(id); }
};

constexpr int32_t kAssetBundleVersion = 3;
constexpr int kHideFlagsOfAssetBundle = 61;

// A string of the stored data interned as a bundle name.
void AssignBundleString(ConstantString& target, const std::string& text)
{
    target.Create(text.c_str(), kMemString);
}
} // namespace

struct AssetBundle::InstanceIDLookup
{
    // Starts with the library's 32 buckets.
    google::dense_hash_map<InstanceID, const AssetInfo*, AssetBundleIDHash> map;
    InstanceIDLookup()
    {
        map.set_empty_key(0);
        map.set_deleted_key(-1);
    }
};

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_InstanceIDLookup(std::make_unique<InstanceIDLookup>())
{
    m_AssetBundleName.CreateEmpty();
    SetHideFlags(kHideFlagsOfAssetBundle);
}

// The archive and the data folder belong to the unload step.
AssetBundle::~AssetBundle() = default;

void AssetBundle::BuildLookups()
{
    m_NameLookup.clear();
    m_InstanceIDLookup = std::make_unique<InstanceIDLookup>();
    for (const auto& [path, info] : m_Container)
    {
        m_NameLookup.emplace(StripPathExtension(GetLastPathComponent(path)), info);
        const InstanceID id = info.asset.GetInstanceID();
        // Null is the table's empty key: a null asset is never indexed.
        if (id != 0 && id != -1)
            m_InstanceIDLookup->map.insert({id, &info});
    }
}

bool AssetBundle::GetPreloadData(InstanceID asset, dynamic_array<int32_t>& output) const
{
    if (asset == 0 || asset == -1)
        return false;
    const auto found = m_InstanceIDLookup->map.find(asset);
    if (found == m_InstanceIDLookup->map.end())
        return false;
    const AssetInfo& info = *found->second;
    // Ranges are clipped at read; a range set by code is checked here too.
    const int64_t tableSize = static_cast<int64_t>(m_PreloadTable.size());
    for (int64_t i = 0; i < info.preloadSize; ++i)
    {
        const int64_t index = static_cast<int64_t>(info.preloadIndex) + i;
        if (index < 0 || index >= tableSize)
            break;
        output.push_back(m_PreloadTable[static_cast<size_t>(index)].GetInstanceID());
    }
    return true;
}

int32_t AssetBundle::GetRecordedClassVersion(int32_t classID) const
{
    const auto found =
        std::lower_bound(m_ClassVersionMap.begin(), m_ClassVersionMap.end(), classID,
                         [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    return found != m_ClassVersionMap.end() && found->first == classID ? found->second : 0;
}

void AssetBundle::ClipPreloadRanges()
{
    const int64_t tableSize = static_cast<int64_t>(m_PreloadTable.size());
    bool clipped = false;
    const auto clip = [&](AssetInfo& info)
    {
        const int64_t start = std::clamp<int64_t>(info.preloadIndex, 0, tableSize);
        const int64_t end =
            std::clamp<int64_t>(static_cast<int64_t>(info.preloadIndex) + info.preloadSize, start, tableSize);
        if (start != info.preloadIndex || end - start != info.preloadSize)
        {
            clipped = true;
            info.preloadIndex = static_cast<int32_t>(start);
            info.preloadSize = static_cast<int32_t>(end - start);
        }
    };
    for (auto& entry : m_Container)
        clip(entry.second);
    clip(m_MainAsset);
    if (clipped)
        LogMessage(FormatString("AssetBundle '%s' has preload ranges outside its preload table; they were cut to the "
                                "table.",
                                GetName())
                       .c_str(),
                   0, "", __LINE__, kLogModeError, GetInstanceID());
}

// The oldest layout: a map of names to assets and the main asset alone.
template <class TransferFunction> void AssetBundle::TransferVersion1(TransferFunction& transfer)
{
    std::map<std::string, PPtr<Object>> container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (const auto& [name, asset] : container)
    {
        AssetInfo info;
        info.asset = asset;
        m_Container.emplace(name, info);
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAssetBundleVersion);
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0;

    if constexpr (TransferFunction::IsConverting())
    {
        if (transfer.IsStoredVersion(1))
        {
            TransferVersion1(transfer);
            BuildLookups();
            return;
        }
    }

    StoredAsVector<dynamic_array<PPtr<Object>>> preloadTable{m_PreloadTable};
    transfer.Transfer(preloadTable, "m_PreloadTable");
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    if constexpr (!TransferFunction::IsRemapping())
    {
        StoredAsMap<ClassVersionMap> classVersions{m_ClassVersionMap};
        transfer.Transfer(classVersions, "m_ClassVersionMap");
        // Searched by binary search: stored data need not be sorted.
        if constexpr (TransferFunction::IsReading())
            std::stable_sort(m_ClassVersionMap.begin(), m_ClassVersionMap.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });

        if (!transfer.IsStoredVersion(2))
            TRANSFER(m_RuntimeCompatibility);

        std::string name = m_AssetBundleName.c_str() != nullptr ? m_AssetBundleName.c_str() : "";
        std::vector<std::string> dependencies;
        for (const ConstantString& dependency : m_Dependencies)
            dependencies.emplace_back(dependency.c_str() != nullptr ? dependency.c_str() : "");
        transfer.Transfer(name, "m_AssetBundleName");
        transfer.Transfer(dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
        {
            AssignBundleString(m_AssetBundleName, name);
            m_Dependencies.resize(dependencies.size());
            for (size_t i = 0; i < dependencies.size(); ++i)
                AssignBundleString(m_Dependencies[i], dependencies[i]);
        }
        TRANSFER(m_IsStreamedSceneAssetBundle);
        transfer.Align();
    }
    if constexpr (TransferFunction::IsReading())
        ClipPreloadRanges();
    BuildLookups();
}

KAVEL_IMPLEMENT_SERIALIZE(AssetBundle)

// --- Runtime class versions ---------------------------------------------------------

struct RuntimeClassVersionRegistry::Table
{
    google::dense_hash_map<int32_t, int32_t, AssetBundleIDHash> map;
    Table()
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
};

RuntimeClassVersionRegistry::RuntimeClassVersionRegistry() : m_Table(std::make_unique<Table>())
{
    // Shader data older than version 1 cannot be read by this runtime.
    Register(48, 1, 1);
}

RuntimeClassVersionRegistry::~RuntimeClassVersionRegistry() = default;

void RuntimeClassVersionRegistry::Register(int32_t classID, int32_t currentVersion, int32_t minimumVersion)
{
    m_Table->map[classID] = static_cast<int32_t>((static_cast<uint32_t>(minimumVersion) << 16) |
                                                 (static_cast<uint32_t>(currentVersion) & 0xFFFFu));
}

int32_t RuntimeClassVersionRegistry::Find(int32_t classID) const
{
    if (classID == -1 || classID == -2)
        return -1;
    const auto found = m_Table->map.find(classID);
    return found != m_Table->map.end() ? found->second : -1;
}

std::vector<std::pair<int32_t, int32_t>> RuntimeClassVersionRegistry::Entries() const
{
    return std::vector<std::pair<int32_t, int32_t>>(m_Table->map.begin(), m_Table->map.end());
}

namespace
{
RuntimeStatic<RuntimeClassVersionRegistry>
    g_RuntimeClassVersions(kMemPermanent, 16, "AssetBundle", "RuntimeClassVersionRegistry", kRuntimeStaticCreateNow);
} // namespace

RuntimeClassVersionRegistry& GetRuntimeClassVersionRegistry()
{
    return *g_RuntimeClassVersions.Get();
}

void RegisterRuntimeClassVersion(int32_t classID, int32_t currentVersion, int32_t minimumVersion)
{
    GetRuntimeClassVersionRegistry().Register(classID, currentVersion, minimumVersion);
}
