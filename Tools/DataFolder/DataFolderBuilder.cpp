#include "Tools/DataFolder/DataFolderBuilder.h"

#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/Bundle/BundleBuilder.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <filesystem>
#include <system_error>

namespace tools
{

std::vector<uint8_t> BuildGlobalGameManagers(const DataFolderOptions& options)
{
    const std::pair<int32_t, BuiltObject> managers[] = {
        {kDataSlotPlayerSettings, PlayerSettingsObject(options)},
        {kDataSlotInputManager, InputManagerObject()},
        {kDataSlotTagManager, TagManagerObject()},
        {kDataSlotMonoManager, MonoManagerObject(options)},
        {kDataSlotGraphicsSettings, GraphicsSettingsObject()},
        {kDataSlotTimeManager, TimeManagerObject()},
        {kDataSlotDelayedCallManager, DelayedCallManagerObject()},
        {kDataSlotBuildSettings, BuildSettingsObject(options)},
        {kDataSlotQualitySettings, QualitySettingsObject()},
        {kDataSlotResourceManager, ResourceManagerObject()},
        {kDataSlotRuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManagerObject()},
    };
    SerializedFileBuilder file;
    for (const auto& [slot, object] : managers)
        AddBuiltObject(file, slot + 1, object);
    return file.Build();
}

namespace
{
// An asset file whose preload data (local id 1) lists every other object.
std::vector<uint8_t> DataFolderAssetFile(const std::vector<SceneObject>& assets)
{
    std::vector<std::pair<int32_t, int64_t>> listed;
    for (const SceneObject& a : assets)
        listed.emplace_back(0, a.localID);
    SerializedFileBuilder file;
    AddBuiltObject(file, 1, PreloadDataObject(listed));
    for (const SceneObject& a : assets)
        AddBuiltObject(file, a.localID, a.object);
    return file.Build();
}
} // namespace

std::vector<uint8_t> BuildGlobalGameManagersAssets()
{
    return DataFolderAssetFile({});
}

std::vector<uint8_t> BuildSharedAssets()
{
    return DataFolderAssetFile({});
}

std::vector<uint8_t> BuildLevel(const DataFolderOptions& options)
{
    SerializedFileBuilder file;
    for (const SceneObject& o : SceneObjects(options.objectsPerScene))
        AddBuiltObject(file, o.localID, o.object);
    return file.Build();
}

std::vector<uint8_t> BuildBuiltinResources()
{
    return SerializedFileBuilder().Build();
}

std::vector<DataFile> BuildDataFolder(const DataFolderOptions& options)
{
    std::vector<DataFile> files;
    files.push_back({"globalgamemanagers", BuildGlobalGameManagers(options)});
    files.push_back({"globalgamemanagers.assets", BuildGlobalGameManagersAssets()});
    for (size_t i = 0; i < options.scenes.size(); ++i)
    {
        files.push_back({"level" + std::to_string(i), BuildLevel(options)});
        files.push_back({"sharedassets" + std::to_string(i) + ".assets", BuildSharedAssets()});
    }
    files.push_back({"kavel default resources", BuildBuiltinResources()});
    files.push_back({"Resources/kavel_builtin_extra", BuildBuiltinResources()});
    if (!options.archive)
        return files;
    std::vector<archivebuilder::Node> nodes;
    for (DataFile& f : files)
        nodes.push_back({f.path, std::move(f.bytes), 0x4});
    return {{"data.kavel3d", archivebuilder::BuildKavelFS(nodes, {archivebuilder::Block(archivebuilder::kLz4HC)},
                                                          archivebuilder::KavelFSOptions())}};
}

bool WriteDataFolder(const std::string& folder, const DataFolderOptions& options, std::string& error)
{
    namespace fs = std::filesystem;
    for (const DataFile& f : BuildDataFolder(options))
    {
        const fs::path path = fs::path(folder) / f.path;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec)
        {
            error = "cannot create " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        if (!archivebuilder::WriteFile(path.string(), f.bytes))
        {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace tools
