#pragma once

// Asset-bundle archives written for tests and fuzz seeds with the tools'
// builders: a serialized file without type trees holding an AssetBundle
// object (written field by field) and a text asset, packed in a "KavelFS"
// archive beside a resource node.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleServices.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bundletestfiles
{
using BundleBytes = std::vector<uint8_t>;

struct BundleRef
{
    int32_t fileID;
    int64_t pathID;
};

// The stored fields of an AssetBundle object, written by hand.
inline BundleBytes BundleObjectBytes(uint32_t runtimeCompatibility, const std::string& bundleName,
                              const std::vector<BundleRef>& preload = {})
{
    tools::ByteWriter w(false);
    w.String("");
    w.I32(static_cast<int32_t>(preload.size()));
    for (const BundleRef& r : preload)
        w.PPtr(r.fileID, r.pathID);
    w.I32(0);                    // container
    w.I32(0).I32(0).PPtr(0, 0);  // main asset
    w.I32(0);                    // class versions
    w.U32(runtimeCompatibility); // runtime compatibility
    w.String(bundleName);
    w.I32(0); // dependencies
    w.U8(0).Zeros(3);
    return w.Take();
}

inline BundleBytes TextAssetBytes(const std::string& text)
{
    tools::ByteWriter w(false);
    w.String("t").String(text).String("");
    return w.Take();
}

struct BundleFileSpec
{
    // Local id of the AssetBundle object; 0 for none.
    int64_t bundleLocalID = 1;
    uint32_t runtimeCompatibility = 1;
    std::string bundleName;
    std::vector<BundleRef> preload;
    std::vector<std::string> externals;
    uint8_t typeHashByte = 0;
    // A script type (class 114) whose stored type hash has this first byte.
    bool withScriptType = false;
    uint8_t scriptTypeHashByte = 0;
};

// A version-17 serialized file without type trees, as a bundle carries it:
// the AssetBundle object and a text asset at local id 5.
inline BundleBytes BuildBundleFile(const BundleFileSpec& spec)
{
    tools::SerializedFileBuilder builder;
    builder.typeTrees = false;
    if (spec.bundleLocalID != 0)
    {
        const size_t bundleType = builder.AddType(AssetBundle::kClassID);
        builder.types[bundleType].typeHash[0] = spec.typeHashByte;
        builder.AddObject(spec.bundleLocalID, bundleType,
                          BundleObjectBytes(spec.runtimeCompatibility, spec.bundleName, spec.preload));
    }
    const size_t textType = builder.AddType(TextAsset::kClassID);
    builder.AddObject(5, textType, TextAssetBytes("hello"));
    if (spec.withScriptType)
    {
        const size_t scriptType = builder.AddType(114);
        builder.types[scriptType].scriptHash[0] = 9;
        builder.types[scriptType].typeHash[0] = spec.scriptTypeHashByte;
        builder.AddObject(7, scriptType, BundleBytes(4, 0));
    }
    for (const std::string& path : spec.externals)
    {
        tools::SerializedFileBuilder::External external;
        external.path = path;
        builder.externals.push_back(external);
    }
    return builder.Build();
}

// A "KavelFS" archive: the serialized file under the CAB name and a resource
// node beside it.
inline BundleBytes BuildBundleArchive(const std::string& cab, const BundleBytes& file,
                               uint32_t compression = archivebuilder::kRaw, uint32_t fileFlags = 0x4)
{
    return archivebuilder::BuildKavelFS({{cab, file, fileFlags}, {cab + ".blob", {1, 2, 3, 4}, 0}},
                                        {archivebuilder::Block(compression)}, archivebuilder::KavelFSOptions());
}

inline BundleFileSpec NamedBundleSpec(const std::string& name, int64_t bundleLocalID = 1)
{
    BundleFileSpec spec;
    spec.bundleName = name;
    spec.bundleLocalID = bundleLocalID;
    return spec;
}

// Unloads and destroys the bundles a test left loaded.
inline void UnloadBundlesLeftLoaded()
{
    dynamic_array<Object*> bundles;
    Object::FindObjectsOfType(AssetBundle::kClassID, bundles);
    for (Object* object : bundles)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(object);
        if (bundle->m_ArchiveStorage != nullptr)
            UnloadAssetBundleArchive(*bundle, false);
        DestroySingleObject(Object::FindInIDMap(bundle->GetInstanceID()));
    }
}
} // namespace bundletestfiles
