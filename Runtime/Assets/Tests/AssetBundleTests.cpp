/*
 * Checks the AssetBundle object itself: the type tree and bytes it writes, what plain and
 * converting reads make of good, damaged and older data, and the lookups behind GetPreloadData.
 * Two local structs reproduce older stored layouts, which are written together with their own type
 * tree and converted to the current fields. Reading and remapping rebuild the lookups, while a
 * bundle filled by hand needs BuildLookups before it is queried. The last test covers the registry
 * of runtime class versions.
 */
#include "Runtime/Assets/AssetTransfers.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Serialization/StoredAsVector.h"

#include <gtest/gtest.h>

namespace
{
PPtr<Object> Ref(InstanceID id)
{
    return PPtr<Object>(id);
}

AssetInfo Info(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = Ref(asset);
    return info;
}

// The found flag separates an asset that is unknown from one that is known with an empty range;
// both give an empty list.
std::vector<int32_t> Preload(const AssetBundle& bundle, InstanceID asset, bool* found = nullptr)
{
    dynamic_array<int32_t> out;
    const bool result = bundle.GetPreloadData(asset, out);
    if (found != nullptr)
        *found = result;
    return ToVector(out);
}

// The stored form of the oldest table of contents.
struct BundleLayoutVersion1
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BundleLayoutVersion1)
    std::string m_Name;
    // This layout maps a path straight to a pointer, with no preload range, so a converted entry
    // ends with index 0 and size 0.
    std::map<std::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;
};

template <class TransferFunction> void BundleLayoutVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TRANSFER(m_Name);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
}

// Version 2 stored all fields of version 3.
struct BundleLayoutVersion2
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BundleLayoutVersion2)
    std::string m_Name;
    std::vector<PPtr<Object>> m_PreloadTable;
    std::multimap<std::string, AssetInfo> m_Container;
    AssetInfo m_MainAsset;
    std::vector<std::pair<int32_t, int32_t>> m_ClassVersionMap;
    uint32_t m_RuntimeCompatibility = 1;
    std::string m_AssetBundleName;
    std::vector<std::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;
};

template <class TransferFunction> void BundleLayoutVersion2::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Name);
    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    // The wrapper stores the vector of pairs as a map, the form this field has in the bundle's own
    // type tree.
    StoredAsMap<std::vector<std::pair<int32_t, int32_t>>> versions{m_ClassVersionMap};
    transfer.Transfer(versions, "m_ClassVersionMap");
    TRANSFER(m_RuntimeCompatibility);
    TRANSFER(m_AssetBundleName);
    TRANSFER(m_Dependencies);
    TRANSFER(m_IsStreamedSceneAssetBundle);
    transfer.Align();
}

template <class T> void ReadStoredLayout(AssetBundle& bundle, T& layout)
{
    // The tree and the bytes must come from the same layout object, because the converting read
    // finds the fields in the bytes by the tree. The inner block ends the builder before the tree
    // is used.
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, &layout, sizeof(layout));
        builder.Transfer(layout, "Base");
    }
    const StoredBytes stored([&](BinaryStreamWriter& writer) { writer.Transfer(layout, "Base"); });
    ReadObjectConverting(bundle, tree, stored);
}
} // namespace

class AssetBundleTest : public AssetClassTest
{
protected:
    // Two assets (10, 12) with overlapping preload ranges, a script (14).
    AssetBundle* MakeFilledBundle()
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->SetName("b");
        bundle->m_PreloadTable.push_back(Ref(14));
        bundle->m_PreloadTable.push_back(Ref(10));
        bundle->m_PreloadTable.push_back(Ref(12));
        // The table holds 14, 10 and 12 in slots 0 to 2. Index 0 with size 2 gives asset 10 the
        // ids 14 and 10; index 1 with size 2 gives asset 12 the ids 10 and 12, so slot 1 is
        // shared.
        bundle->m_Container.emplace("abcde", Info(0, 2, 10));
        bundle->m_Container.emplace("abcd", Info(1, 2, 12));
        bundle->m_MainAsset = Info(0, 3, 10);
        bundle->m_ClassVersionMap = {{48, 1}, {115, 2}};
        bundle->m_AssetBundleName.Create("bn", kMemString);
        bundle->m_Dependencies.resize(1);
        bundle->m_Dependencies[0].Create("d1", kMemString);
        bundle->m_IsStreamedSceneAssetBundle = true;
        bundle->BuildLookups();
        return bundle;
    }
};

TEST_F(AssetBundleTest, IsAHiddenNamedObjectWithAVersion3TableOfContents)
{
    AssetBundle* bundle = Make<AssetBundle>();
    EXPECT_EQ(bundle->GetClassID(), 142);
    EXPECT_STREQ(Object::ClassIDToString(142), "AssetBundle");
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    EXPECT_TRUE(bundle->SkipInDependencyScan());
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);

    const auto tree = BuildObjectTree(*bundle);
    TypeTreeIterator root(tree.get(), 0);
    EXPECT_STREQ(root.Type(), "AssetBundle");
    EXPECT_EQ(root->m_Version, 3);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    const std::vector<std::string> expected = {
        "string m_Name",
        "vector m_PreloadTable",
        "map m_Container",
        "AssetInfo m_MainAsset",
        "map m_ClassVersionMap",
        "unsigned int m_RuntimeCompatibility",
        "string m_AssetBundleName",
        "vector m_Dependencies",
        "bool m_IsStreamedSceneAssetBundle",
    };
    EXPECT_EQ(fields, expected);
    // The sizes add up from the leaves: 4 and 8 bytes make the 12 of the pointer, and with two
    // 4-byte integers the entry takes 20.
    const std::vector<std::string> mainAsset = {"1 AssetInfo m_MainAsset 20 0 v1", "2 int preloadIndex 4 0 v1",
                                                "2 int preloadSize 4 0 v1",        "2 PPtr<Object> asset 12 0 v1",
                                                "3 int m_FileID 4 1 v1",           "3 SInt64 m_PathID 8 1 v1"};
    std::vector<std::string> lines = DescribeAssetTree(*tree);
    const auto at = std::find(lines.begin(), lines.end(), mainAsset[0]);
    // Stops here when the first line is absent, since at + 6 would run past the end of the list.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 6), mainAsset);
}

TEST_F(AssetBundleTest, WritesTheNineFieldsInTheirByteLayout)
{
    AssetBundle* bundle = MakeFilledBundle();
    tools::ByteWriter w(false);
    w.String("b");
    // A pointer is stored as file id and path id. In this plain write the instance ID lands in the
    // file id and the path id is 0.
    w.I32(3).PPtr(14, 0).PPtr(10, 0).PPtr(12, 0);
    // Key order: "abcd" (4 + 4 bytes) before "abcde" (4 + 5 + 3 bytes).
    w.I32(2).I32(4).Raw("abcd", 4).I32(1).I32(2).PPtr(12, 0);
    w.I32(5).Raw("abcde", 5).Zeros(3).I32(0).I32(2).PPtr(10, 0);
    w.I32(0).I32(3).PPtr(10, 0);
    w.I32(2).I32(48).I32(1).I32(115).I32(2);
    w.U32(1);
    w.String("bn");
    w.I32(1).String("d1");
    w.U8(1).Zeros(3);
    EXPECT_EQ(StoreObject(*bundle).Bytes(), w.Take());
}

TEST_F(AssetBundleTest, PlainReadsReproduceTheTableAndItsLookups)
{
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags);
        AssetBundle* source = MakeFilledBundle();
        const StoredBytes stored = StoreObject(*source, flags);
        AssetBundle* copy = Make<AssetBundle>();
        // This entry must be gone after the read. A container that was merely added to would hold
        // three entries and still know asset 40.
        copy->m_Container.emplace("stale", Info(0, 0, 40));
        EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());

        EXPECT_STREQ(copy->GetName(), "b");
        EXPECT_EQ(ToVector(copy->m_PreloadTable), ToVector(source->m_PreloadTable));
        ASSERT_EQ(copy->m_Container.size(), 2u);
        EXPECT_EQ(copy->m_Container.begin()->first, "abcd");
        EXPECT_EQ(copy->m_MainAsset.preloadSize, 3);
        EXPECT_EQ(copy->m_ClassVersionMap, source->m_ClassVersionMap);
        EXPECT_EQ(copy->m_RuntimeCompatibility, 1u);
        EXPECT_STREQ(copy->m_AssetBundleName.c_str(), "bn");
        ASSERT_EQ(copy->m_Dependencies.size(), 1u);
        EXPECT_STREQ(copy->m_Dependencies[0].c_str(), "d1");
        EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
        // The test does not build the copy's lookups, so this answer depends on the read doing it.
        EXPECT_EQ(Preload(*copy, 12), (std::vector<int32_t>{10, 12}));
        EXPECT_EQ(Preload(*copy, 40), std::vector<int32_t>());
        EXPECT_EQ(copy->m_NameLookup.size(), 2u);
    }
}

TEST_F(AssetBundleTest, PlainReadSetsCompatibilityBeforeReadingAndCutsBadData)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> preloadOf10;
        uint32_t compatibility;
        int32_t versionOf48;
    };
    auto bytes =
        [](int32_t preloadCount, int32_t index, int32_t size, std::vector<std::pair<int, int>> versions, bool complete)
    {
        tools::ByteWriter w(false);
        w.String("").I32(preloadCount);
        // At most eight pointers are written whatever the count says, with ids 100, 102, 104 and
        // so on. A negative count writes none.
        for (int32_t i = 0; i < std::max(preloadCount, 0) && i < 8; ++i)
            w.PPtr(100 + 2 * i, 0);
        w.I32(1).String("x").I32(index).I32(size).PPtr(10, 0);
        w.I32(0).I32(0).PPtr(0, 0);
        w.I32(static_cast<int32_t>(versions.size()));
        for (auto [id, version] : versions)
            w.I32(id).I32(version);
        if (complete)
            w.U32(1).String("").I32(0).U8(0).Zeros(3);
        return w.Take();
    };
    // Ranges are cut to the table: index 1 with size 5 over two entries leaves slot 1, id 102, and
    // index -3 with size 4 ends before slot 1 and leaves slot 0, id 100. Unsorted versions must
    // still be found by class ID. The truncated case ends with compatibility 0 although a new
    // bundle holds 1, so the read clears it before the data runs out.
    const Case cases[] = {
        {"in range", bytes(2, 0, 2, {{48, 1}}, true), {100, 102}, 1, 1},
        {"range past the table", bytes(2, 1, 5, {{48, 1}}, true), {102}, 1, 1},
        {"negative start", bytes(2, -3, 4, {{48, 1}}, true), {100}, 1, 1},
        {"unsorted versions", bytes(0, 0, 0, {{200, 4}, {48, 3}, {7, 1}}, true), {}, 1, 3},
        {"truncated before compatibility", bytes(0, 0, 0, {}, false), {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AssetBundle* bundle = Make<AssetBundle>();
        ReadObject(*bundle, StoreRawBytes(c.bytes));
        EXPECT_EQ(Preload(*bundle, 10), c.preloadOf10);
        EXPECT_EQ(bundle->m_RuntimeCompatibility, c.compatibility);
        EXPECT_EQ(bundle->GetRecordedClassVersion(48), c.versionOf48);
    }
}

TEST_F(AssetBundleTest, ImpossibleCountsAreRefusedBeforeAllocating)
{
    // No bytes follow the count, so neither value can be met: one is negative, the other asks for
    // far more elements than the data holds. The container behind the refused table must stay
    // empty too.
    for (const int32_t count : {-1, 0x7FFFFFFF})
    {
        tools::ByteWriter w(false);
        w.String("").I32(count);
        AssetBundle* bundle = Make<AssetBundle>();
        ReadObject(*bundle, StoreRawBytes(w.Take()));
        EXPECT_TRUE(bundle->m_PreloadTable.empty());
        EXPECT_TRUE(bundle->m_Container.empty());
    }
}

TEST_F(AssetBundleTest, ConvertingReadOfVersion1TakesOnlyContainerAndMainAsset)
{
    AssetBundle* bundle = Make<AssetBundle>();
    // Version 1 has no bundle name, so this value survives the read, while the container is
    // replaced and loses its old entry.
    bundle->m_AssetBundleName.Create("kept", kMemString);
    bundle->m_Container.emplace("gone", Info(0, 0, 40));
    BundleLayoutVersion1 stored;
    stored.m_Name = "old";
    stored.m_Container = {{"a/door.prefab", Ref(10)}, {"b/tree.prefab", Ref(12)}};
    stored.m_MainAsset = Ref(12);
    ReadStoredLayout(*bundle, stored);

    // The bundle must not keep the 1 it was made with, since the runtime compatibility check
    // refuses a bundle by its 0.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_STREQ(bundle->GetName(), "old");
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "kept");
    ASSERT_EQ(bundle->m_Container.size(), 2u);
    for (const auto& [path, info] : bundle->m_Container)
        EXPECT_EQ(std::make_pair(info.preloadIndex, info.preloadSize), std::make_pair(0, 0)) << path;
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 12);
    bool found = false;
    EXPECT_TRUE(Preload(*bundle, 10, &found).empty());
    EXPECT_TRUE(found);
    EXPECT_FALSE(bundle->GetPreloadData(40, *std::make_unique<dynamic_array<int32_t>>()));
}

TEST_F(AssetBundleTest, ConvertingReadOfVersion2KeepsCompatibilityAtZero)
{
    AssetBundle* bundle = Make<AssetBundle>();
    BundleLayoutVersion2 stored;
    stored.m_PreloadTable = {Ref(30), Ref(32)};
    stored.m_Container.emplace("x", Info(0, 2, 30));
    stored.m_ClassVersionMap = {{115, 2}, {48, 1}};
    // This 1 is not carried over: version 2 data also ends at 0, although the other fields checked
    // below are taken.
    stored.m_RuntimeCompatibility = 1;
    stored.m_AssetBundleName = "name";
    stored.m_Dependencies = {"dep"};
    stored.m_IsStreamedSceneAssetBundle = true;
    ReadStoredLayout(*bundle, stored);

    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_EQ(Preload(*bundle, 30), (std::vector<int32_t>{30, 32}));
    EXPECT_EQ(bundle->GetRecordedClassVersion(48), 1);
    EXPECT_EQ(bundle->GetRecordedClassVersion(115), 2);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "name");
    ASSERT_EQ(bundle->m_Dependencies.size(), 1u);
    EXPECT_STREQ(bundle->m_Dependencies[0].c_str(), "dep");
    EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
}

TEST_F(AssetBundleTest, LookupsIndexShortNamesAndTheFirstEntryPerAsset)
{
    AssetBundle* bundle = Make<AssetBundle>();
    bundle->m_PreloadTable = {};
    bundle->m_PreloadTable.push_back(Ref(50));
    bundle->m_PreloadTable.push_back(Ref(52));
    bundle->m_Container.emplace("assets/prefabs/door.prefab", Info(0, 1, 10));
    bundle->m_Container.emplace("noext", Info(0, 0, 12));
    // The short name is what follows the last slash, cut at the dot, so this path gives an empty
    // name.
    bundle->m_Container.emplace("cfg/.cfg", Info(0, 0, 14));
    bundle->m_Container.emplace("b/x.mat", Info(1, 1, 16));
    bundle->m_Container.emplace("a/x.png", Info(0, 1, 18));
    // The same asset twice: "a/same" comes first in key order.
    bundle->m_Container.emplace("z/same", Info(1, 1, 20));
    bundle->m_Container.emplace("a/same", Info(0, 1, 20));
    bundle->m_Container.emplace("null", Info(0, 2, 0));
    bundle->BuildLookups();

    std::vector<std::pair<std::string, int32_t>> names;
    for (const auto& [name, info] : bundle->m_NameLookup)
        names.emplace_back(name, info.asset.GetInstanceID());
    // Sorted by short name, with equal names in the order of their full paths: a/x.png puts 18
    // before the 16 of b/x.mat.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"", 14}, {"door", 10}, {"noext", 12}, {"null", 0}, {"same", 20}, {"same", 20}, {"x", 18}, {"x", 16}};
    EXPECT_EQ(names, expected);
    // Both entries for asset 20 are listed by name, but the range comes from a/same: slot 0, id
    // 50.
    EXPECT_EQ(Preload(*bundle, 20), std::vector<int32_t>{50});
    bool found = true;
    // The null entry has a range of two, yet instance ID 0 is not indexed as an asset. The entry
    // is still listed by name.
    EXPECT_TRUE(Preload(*bundle, 0, &found).empty());
    EXPECT_FALSE(found);

    AssetBundle* empty = Make<AssetBundle>();
    empty->BuildLookups();
    EXPECT_TRUE(empty->m_NameLookup.empty());
    EXPECT_TRUE(Preload(*empty, 10, &found).empty());
    EXPECT_FALSE(found);
}

TEST_F(AssetBundleTest, PreloadDataAppendsWithoutRemovingDuplicates)
{
    AssetBundle* bundle = MakeFilledBundle();
    dynamic_array<int32_t> out;
    out.push_back(10);
    EXPECT_TRUE(bundle->GetPreloadData(10, out));
    EXPECT_TRUE(bundle->GetPreloadData(12, out));
    // The 10 already in the list stays, then come 14 and 10 from the first range and 10 and 12
    // from the second. Dropping repeats is left to the manager's collection.
    EXPECT_EQ(ToVector(out), (std::vector<int32_t>{10, 14, 10, 10, 12}));
}

TEST_F(AssetBundleTest, RemapVisitsPreloadTableContainerAndMainAsset)
{
    AssetBundle* bundle = MakeFilledBundle();
    AssetRemapRecorder recorder;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    bundle->TransferRemapPointers(remap);
    // The table's three ids come first, then the container in key order, abcd with 12 before abcde
    // with 10, and the main asset last.
    EXPECT_EQ(recorder.visited, (std::vector<InstanceID>{14, 10, 12, 12, 10, 10}));
    // The remapped ids are the old ones plus 1000. Finding asset 1012 shows that the lookups were
    // rebuilt after the pointers changed.
    EXPECT_EQ(Preload(*bundle, 1012), (std::vector<int32_t>{1010, 1012}));
}

TEST(RuntimeClassVersionRegistryTest, PacksMinimumHighAndCurrentLow)
{
    RuntimeForTest runtime;
    EXPECT_EQ(GetRuntimeClassVersionRegistry().Find(48), 0x10001);
    // The arguments are class, current version and minimum. Minimum 2 shifted left by 16 bits,
    // combined with current 3, gives 0x20003. A class that was not registered gives -1.
    RegisterRuntimeClassVersion(5, 3, 2);
    EXPECT_EQ(GetRuntimeClassVersionRegistry().Find(5), 0x20003);
    EXPECT_EQ(GetRuntimeClassVersionRegistry().Find(6), -1);
}
