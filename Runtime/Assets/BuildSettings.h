#pragma once

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the build holds: its scenes in build order, the rendering switches it
// was made with, the engine version and the type hashes that asset bundles
// are checked against.
class BuildSettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    KAVEL_DECLARE_SERIALIZE(BuildSettings)

public:
    // Both tables are kept sorted by key in the stored data; they are searched,
    // never sorted here.
    using ClassHashTable = std::vector<std::pair<int32_t, Hash128>>;
    using ScriptHashTable = std::vector<std::pair<Hash128, Hash128>>;

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    // Rebuilds the level names, "level0", "level1"... one per scene.
    void AwakeAfterLoad(int32_t awakeMode) override;

    // Empty when the index is not a build index.
    std::string GetLevelPathName(int32_t index) const;
    // The build index of the scene the name designates (its file name or its
    // path after the first folder, without extension, any case), or -1.
    int32_t GetSceneBuildIndex(const std::string& name) const;
    // The stored hash, or all zero when there is none.
    Hash128 GetRuntimeClassHash(int32_t classID) const;
    Hash128 GetScriptHash(const Hash128& scriptIdentity) const;

    std::vector<std::string> scenes;
    std::vector<std::string> levelNames;
    std::vector<std::string> preloadedPlugins;
    std::vector<std::string> enabledVRDevices;
    ClassHashTable runtimeClassHashes;
    ScriptHashTable scriptHashes;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_AuthToken;
    std::string m_Version = "1.6.0";
    std::vector<int32_t> m_GraphicsAPIs;
};

// The manager of context slot 10, which must be loaded.
BuildSettings& GetBuildSettings();
// Null while none is loaded.
BuildSettings* GetBuildSettingsPtr();

// The bytes under a folder, summed over every file below it; 0 when the path
// is not a directory.
uint64_t GetFolderSizeRecursive(const std::string& path);
// The download cache's folder name of a URL: the SHA-1 hex digest of the
// URL's file name (without query), followed by the hash's hex text when the
// hash is not all zero.
std::string GetCacheNameForURL(const std::string& url, const Hash128& hash);
