#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ArchiveStorageReader;

// One table-of-contents entry: the asset and its range of objects to preload.
struct AssetInfo
{
    KAVEL_DECLARE_TRANSFER_STRUCT(AssetInfo)

    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;
};

// One loaded asset bundle. Its serialized form is the bundle's table of
// contents; at run time it also owns the archive it was opened from and the
// folder holding its data, which the unload step releases.
class AssetBundle : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)
    KAVEL_DECLARE_SERIALIZE(AssetBundle)

public:
    // Keys ordered byte-wise; equal keys keep their insertion order.
    using Container = std::multimap<std::string, AssetInfo>;
    using ClassVersionMap = std::vector<std::pair<int32_t, int32_t>>;

    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundle() override;

    // The unused-asset scan does not follow a bundle's references.
    bool SkipInDependencyScan() const override { return true; }

    // Rebuilds the short-name and instance-id indexes from the container.
    void BuildLookups();
    // Appends the asset's preload instance ids; false when the bundle does not
    // list the asset.
    bool GetPreloadData(InstanceID asset, dynamic_array<int32_t>& output) const;
    // The version the bundle recorded for a class; 0 when none.
    int32_t GetRecordedClassVersion(int32_t classID) const;

    uint32_t m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    // Short name (last path component without extension) -> entry copy.
    std::multimap<std::string, AssetInfo> m_NameLookup;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::string m_DataFolder;
    bool m_DataFolderInCache = false;
    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    // Sorted by class id.
    ClassVersionMap m_ClassVersionMap;
    bool m_IsStreamedSceneAssetBundle = false;

private:
    struct InstanceIDLookup;
    std::unique_ptr<InstanceIDLookup> m_InstanceIDLookup;

    template <class TransferFunction> void TransferVersion1(TransferFunction& transfer);
    // Drops preload ranges that do not lie inside the preload table.
    void ClipPreloadRanges();
};

// The serialization versions the runtime accepts, per class: the minimum in
// the high 16 bits, the current one in the low 16 bits.
class RuntimeClassVersionRegistry
{
public:
    RuntimeClassVersionRegistry();
    ~RuntimeClassVersionRegistry();

    void Register(int32_t classID, int32_t currentVersion, int32_t minimumVersion);
    // The packed value, or -1 when the class is not registered.
    int32_t Find(int32_t classID) const;
    // Every (class id, packed value), in the table's own order.
    std::vector<std::pair<int32_t, int32_t>> Entries() const;

private:
    struct Table;
    std::unique_ptr<Table> m_Table;
};

RuntimeClassVersionRegistry& GetRuntimeClassVersionRegistry();
void RegisterRuntimeClassVersion(int32_t classID, int32_t currentVersion, int32_t minimumVersion);
