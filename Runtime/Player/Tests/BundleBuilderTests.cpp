#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Player/Tests/EngineReadSupport.h"
#include "Tools/Bundle/BundleBuilder.h"

using namespace tools;

namespace
{
BuiltObject BundleTextAsset(const std::string& name, const std::string& text)
{
    FieldWriter w(49, "TextAsset", 1);
    w.String("m_Name", name, 0x1, 0x1);
    w.String("m_Script", text, 0x4000001);
    w.String("m_PathName", "", 0x1);
    return w.Finish();
}

BundleBuilder BundleSample(uint32_t compression)
{
    BundleBuilder b;
    b.name = "sample";
    b.assetBundleName = "ui/sample";
    b.dependencies = {"shared", "fonts"};
    b.classVersions = {{49, 1}, {1, 5}};
    b.compression = compression;
    b.AddAsset(3, BundleTextAsset("door", "a door"));
    b.AddAsset(2, BundleTextAsset("wall", "a wall"));
    b.entries = {{"assets/wall.txt", 2}, {"assets/door.txt", 3}};
    b.mainAsset = 3;
    return b;
}
} // namespace

class BundleRead : public EngineReadTest
{
protected:
    void ReleaseFiles() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            m_Redirect.UnmountArchive(reader);
            reader->ReleaseWithLabel(kMemFile);
        }
    }
    // Opens the archive through the engine's reader and mounts its nodes under
    // the bundle's folder; the path of the first node's serialized file.
    std::string Mount(const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder.path() + "/bundle" + std::to_string(m_Readers.size());
        EXPECT_TRUE(archivebuilder::WriteFile(path, bytes));
        ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
        m_Readers.push_back(reader);
        EXPECT_EQ(reader->Initialize(path.c_str()), 0);
        if (reader->GetNodes().empty())
            return "";
        const std::string first = reader->GetNodes()[0].path;
        reader->SetMountPrefix(GetArchiveFolderPrefix(first));
        EXPECT_TRUE(m_Redirect.MountArchive(reader));
        return GetArchiveMountPath(first) + first;
    }

    AssetBundleFileSystem m_Redirect;
    std::vector<ArchiveStorageReader*> m_Readers;
};

TEST_F(BundleRead, TheTableOfContentsAndItsAssetsReadThroughTheArchive)
{
    const struct
    {
        uint32_t compression;
    } cases[] = {{archivebuilder::kRaw}, {archivebuilder::kLz4}, {archivebuilder::kLz4HC}, {archivebuilder::kLzma}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.compression);
        BundleBuilder b = BundleSample(c.compression);
        b.name = "sample" + std::to_string(c.compression);
        const std::string file = Mount(b.Build());
        ASSERT_EQ(file, "archive:/CAB-" + b.name + "/CAB-" + b.name);
        AssetBundle* bundle = Load<AssetBundle>(file, 1);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetName(), b.name);
        EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "ui/sample");
        ASSERT_EQ(bundle->m_Dependencies.size(), 2u);
        EXPECT_STREQ(bundle->m_Dependencies[1].c_str(), "fonts");
        EXPECT_EQ(bundle->m_ClassVersionMap, (AssetBundle::ClassVersionMap{{1, 5}, {49, 1}}));
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
        EXPECT_FALSE(bundle->m_IsStreamedSceneAssetBundle);
        ASSERT_EQ(bundle->m_Container.size(), 2u);
        EXPECT_EQ(bundle->m_Container.begin()->first, "assets/door.txt");

        // Each entry's preload range is its asset alone.
        const InstanceID door = IDOf(file, 3);
        dynamic_array<int32_t> preload(kMemTempAlloc);
        ASSERT_TRUE(bundle->GetPreloadData(door, preload));
        ASSERT_EQ(preload.size(), 1u);
        EXPECT_EQ(preload[0], door);
        EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), door);

        TextAsset* text = Load<TextAsset>(file, 3);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetScript(), "a door");
        EXPECT_EQ(Errors(), std::vector<std::string>());
    }
}

TEST_F(BundleRead, SceneBundlesNameTheirScenesAndFiles)
{
    BundleBuilder b;
    b.name = "levels";
    b.scenes = {{"Menu", {1, 2, 3}, {}}, {"Arena", {4}, {5, 6}}};
    b.compression = archivebuilder::kLz4;
    const std::string file = Mount(b.Build());
    std::vector<std::string> nodes;
    for (const ArchiveNode& n : m_Readers[0]->GetNodes())
        nodes.push_back(n.path);
    EXPECT_EQ(nodes, (std::vector<std::string>{"CAB-levels", "BuildPlayer-Menu", "BuildPlayer-Arena",
                                               "BuildPlayer-Arena.sharedAssets"}));
    AssetBundle* bundle = Load<AssetBundle>(file, 1);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
    std::vector<std::string> scenes;
    GetAssetBundleSceneNames(*bundle, scenes);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Arena", "Menu"}));
}

TEST(BundleLayout, TableOfContentsFollowsItsStoredForm)
{
    BundleBuilder b = BundleSample(archivebuilder::kRaw);
    b.entries.push_back({"assets/x.dat", 7, 1, 0, 0}); // an asset of another file with an empty range
    const BuiltObject toc = b.AssetBundleObject();
    EXPECT_EQ(toc.classID, 142);
    EXPECT_EQ(toc.tree.version, 3);
    EXPECT_EQ(ChildFields(toc.tree),
              (std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map",
                                        "m_MainAsset:AssetInfo", "m_ClassVersionMap:map",
                                        "m_RuntimeCompatibility:unsigned int", "m_AssetBundleName:string",
                                        "m_Dependencies:vector", "m_IsStreamedSceneAssetBundle:bool"}));
    StoredDataCursor in(toc.data);
    EXPECT_EQ(in.String(), "sample");
    ASSERT_EQ(in.Int(), 2); // the preload table: the two own assets in entry order
    EXPECT_EQ(in.Int(), 0);
    EXPECT_EQ(in.Int64(), 2);
    EXPECT_EQ(in.Int(), 0);
    EXPECT_EQ(in.Int64(), 3);
    ASSERT_EQ(in.Int(), 3); // the container in key order
    const struct
    {
        const char* path;
        int32_t index, size, fileID;
        int64_t localID;
    } entries[] = {{"assets/door.txt", 1, 1, 0, 3}, {"assets/wall.txt", 0, 1, 0, 2}, {"assets/x.dat", 0, 0, 1, 7}};
    for (const auto& e : entries)
    {
        EXPECT_EQ(in.String(), e.path);
        EXPECT_EQ(in.Int(), e.index) << e.path;
        EXPECT_EQ(in.Int(), e.size) << e.path;
        EXPECT_EQ(in.Int(), e.fileID) << e.path;
        EXPECT_EQ(in.Int64(), e.localID) << e.path;
    }
    EXPECT_EQ(in.Int(), 1);
    EXPECT_EQ(in.Int(), 1); // main asset: door's range
    EXPECT_EQ(in.Int(), 0);
    EXPECT_EQ(in.Int64(), 3);
    ASSERT_EQ(in.Int(), 2);
    EXPECT_EQ(in.Int(), 1);
    EXPECT_EQ(in.Int(), 5);
    EXPECT_EQ(in.Int(), 49);
    EXPECT_EQ(in.Int(), 1);
    EXPECT_EQ(in.Int(), 1);
    EXPECT_EQ(in.String(), "ui/sample");
    EXPECT_EQ(in.Int(), 2);
    EXPECT_EQ(in.String(), "shared");
    EXPECT_EQ(in.String(), "fonts");
    EXPECT_EQ(in.Byte(), 0);
    in.Align();
    EXPECT_TRUE(in.AtEnd());
}
