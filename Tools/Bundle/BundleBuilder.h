#pragma once

#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools
{

// Builds asset bundles: an archive whose first node is a serialized file
// holding the AssetBundle object (the table of contents, local id 1) and the
// assets it lists. Node names follow the bundle naming: "CAB-<name>" for the
// bundle's file, "BuildPlayer-<scene>" for scenes of a scene bundle.
class BundleBuilder
{
public:
    struct Entry
    {
        std::string path; // container key, as the build writes it (lower case)
        int64_t localID = 0;
        int32_t fileID = 0;        // 0: an asset of this bundle's file
        int32_t preloadIndex = -1; // -1: the preload range is the asset alone
        int32_t preloadSize = -1;
    };
    struct Scene
    {
        std::string name;
        std::vector<uint8_t> level;        // a serialized scene file
        std::vector<uint8_t> sharedAssets; // its ".sharedAssets" companion, when not empty
    };

    std::string name = "bundle";
    std::string assetBundleName; // registry name; empty: not registered by name
    std::vector<std::string> dependencies;
    uint32_t runtimeCompatibility = 1;
    std::vector<std::pair<int32_t, int32_t>> classVersions; // written sorted by class id
    std::vector<Entry> entries;
    int64_t mainAsset = 0;     // local id of the main asset, 0 for none
    std::vector<Scene> scenes; // makes a streamed-scene bundle
    archivebuilder::KavelFSOptions archiveOptions;
    uint32_t compression = archivebuilder::kLz4HC;

    // Assets of the bundle's file (local ids from 2 on; 1 is the AssetBundle).
    void AddAsset(int64_t localID, BuiltObject object) { m_Assets.push_back({localID, std::move(object)}); }

    // The node name of the bundle's serialized file.
    std::string FileNodeName() const { return "CAB-" + name; }
    // The AssetBundle object alone, as it is stored.
    BuiltObject AssetBundleObject() const;
    // The serialized file of the first node.
    std::vector<uint8_t> BuildSerializedFile() const;
    // The whole archive.
    std::vector<uint8_t> Build() const;

private:
    std::vector<std::pair<int64_t, BuiltObject>> m_Assets;
};

} // namespace tools
