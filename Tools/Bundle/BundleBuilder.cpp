/*
 * Turns a bundle description into archive bytes in three nested steps. Build asks
 * BuildSerializedFile for the first node, which in turn asks AssetBundleObject for the table of
 * contents and adds the assets next to it. Scene files become further nodes of the same archive.
 * The steps are const and work on local copies, so the description can be changed and built again.
 */
#include "Tools/Bundle/BundleBuilder.h"

#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <algorithm>

namespace tools
{

namespace
{
void BundleWriteAssetInfo(FieldWriter& w, std::string_view name, int32_t preloadIndex, int32_t preloadSize,
                          int32_t fileID, int64_t pathID)
{
    w.Begin("AssetInfo", name);
    w.Int("preloadIndex", preloadIndex).Int("preloadSize", preloadSize);
    w.PPtr("asset", "Object", fileID, pathID);
    w.End();
}
} // namespace

BuiltObject BundleBuilder::AssetBundleObject() const
{
    // The preload table: each entry's asset alone unless the entry names its range.
    std::vector<std::pair<int32_t, int64_t>> preload;
    // One row of the container map, kept apart from the entries because the rows are sorted and
    // their preload ranges filled in.
    struct Info
    {
        std::string path;
        int32_t index, size, fileID;
        int64_t localID;
    };
    std::vector<Info> container;
    for (const Entry& e : entries)
    {
        Info info{e.path, e.preloadIndex, e.preloadSize, e.fileID, e.localID};
        // The index is the table's size before the append, so the third entry without a range gets
        // index 2 and size 1. An entry with its own range adds no row; its range refers to rows
        // that other entries put there, in entry order.
        if (e.preloadIndex < 0)
        {
            info.index = static_cast<int32_t>(preload.size());
            info.size = 1;
            preload.emplace_back(e.fileID, e.localID);
        }
        container.push_back(info);
    }
    // A scene bundle lists its scenes; their names come from the keys.
    for (const Scene& s : scenes)
        container.push_back({s.name, 0, 0, 0, 0});
    // A map is written in key order.
    std::stable_sort(container.begin(), container.end(), [](const Info& a, const Info& b) { return a.path < b.path; });
    // Sorted in a copy, since this method may not change the builder.
    std::vector<std::pair<int32_t, int32_t>> versions = classVersions;
    std::sort(versions.begin(), versions.end());

    FieldWriter w(142, "AssetBundle", 3);
    w.String("m_Name", name, 0x1, 0x1);
    w.PPtrVector("m_PreloadTable", "Object", preload);
    w.Vector(
        "m_Container", container,
        [](FieldWriter& f, const Info& info)
        {
            f.Begin("pair", "data");
            f.String("first", info.path, 0, 0x1);
            BundleWriteAssetInfo(f, "second", info.index, info.size, info.fileID, info.localID);
            f.End();
        },
        "map");
    // The main asset borrows the range of the first matching row in path order, not entry order.
    // Rows with another file ID don't count, as their local ID belongs to a different file.
    // Without a match the range stays 0, 0 while the asset's ID is still written.
    int32_t mainIndex = 0;
    int32_t mainSize = 0;
    for (const Info& info : container)
        if (mainAsset != 0 && info.localID == mainAsset && info.fileID == 0)
        {
            mainIndex = info.index;
            mainSize = info.size;
            break;
        }
    BundleWriteAssetInfo(w, "m_MainAsset", mainIndex, mainSize, 0, mainAsset);
    w.Vector(
        "m_ClassVersionMap", versions,
        [](FieldWriter& f, const std::pair<int32_t, int32_t>& v)
        { f.Begin("pair", "data").Int("first", v.first).Int("second", v.second).End(); },
        "map");
    w.UInt("m_RuntimeCompatibility", runtimeCompatibility);
    w.String("m_AssetBundleName", assetBundleName, 0, 0x1);
    w.StringVector("m_Dependencies", dependencies);
    w.Bool("m_IsStreamedSceneAssetBundle", !scenes.empty()).Align();
    return w.Finish();
}

std::vector<uint8_t> BundleBuilder::BuildSerializedFile() const
{
    SerializedFileBuilder file;
    // Local ID 1 is taken by the table of contents, and the assets follow in rising ID order
    // however they were added.
    AddBuiltObject(file, 1, AssetBundleObject());
    std::vector<std::pair<int64_t, BuiltObject>> assets = m_Assets;
    std::sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [localID, object] : assets)
        AddBuiltObject(file, localID, object);
    return file.Build();
}

std::vector<uint8_t> BundleBuilder::Build() const
{
    std::vector<archivebuilder::Node> nodes;
    // The bundle's own file has to stay the first node; scenes follow in list order, each directly
    // before its shared assets if it has some.
    nodes.push_back({FileNodeName(), BuildSerializedFile(), 0x4});
    for (const Scene& s : scenes)
    {
        nodes.push_back({"BuildPlayer-" + s.name, s.level, 0x4});
        if (!s.sharedAssets.empty())
            nodes.push_back({"BuildPlayer-" + s.name + ".sharedAssets", s.sharedAssets, 0x4});
    }
    // A single block covers the whole data stream, because the last block takes whatever is left.
    return archivebuilder::BuildKavelFS(nodes, {archivebuilder::Block(compression)}, archiveOptions);
}

} // namespace tools
