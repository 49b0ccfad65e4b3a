#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools
{

// What goes into a player Data folder.
struct DataFolderOptions
{
    // Scene paths in build order; scene i becomes "level<i>" with
    // "sharedassets<i>.assets".
    std::vector<std::string> scenes = {"Assets/Scenes/Main.scene"};
    // Game objects (each with its transform) per scene, in a small tree.
    int objectsPerScene = 4;
    // Whether the files go into the player data archive "data.kavel3d"
    // instead of lying in the folder.
    bool archive = false;
    std::string companyName = "Kavel";
    std::string productName = "Kavel Player";
    std::vector<std::string> assemblies = {"KavelEngine.dll"};
};

// The global managers, each stored at local id = manager slot + 1.
BuiltObject PlayerSettingsObject(const DataFolderOptions& options);
BuiltObject InputManagerObject();
BuiltObject TagManagerObject();
BuiltObject MonoManagerObject(const DataFolderOptions& options);
BuiltObject GraphicsSettingsObject();
BuiltObject TimeManagerObject();
BuiltObject DelayedCallManagerObject();
BuiltObject BuildSettingsObject(const DataFolderOptions& options);
BuiltObject QualitySettingsObject();
BuiltObject ResourceManagerObject();
BuiltObject RuntimeInitializeOnLoadManagerObject();

// Manager slots of the objects above.
enum DataFolderSlot : int32_t
{
    kDataSlotPlayerSettings = 0,
    kDataSlotInputManager = 1,
    kDataSlotTagManager = 2,
    kDataSlotMonoManager = 5,
    kDataSlotGraphicsSettings = 6,
    kDataSlotTimeManager = 7,
    kDataSlotDelayedCallManager = 8,
    kDataSlotBuildSettings = 10,
    kDataSlotQualitySettings = 11,
    kDataSlotResourceManager = 12,
    kDataSlotRuntimeInitializeOnLoadManager = 19,
};

// A PreloadData listing references (file id, local id), with its bundle names.
BuiltObject PreloadDataObject(const std::vector<std::pair<int32_t, int64_t>>& assets,
                              const std::vector<std::string>& dependencies = {});

// A scene's objects: game object i at local id 2i + 1, its transform at
// 2i + 2; object 0 is the root, object i > 0 a child of object (i - 1) / 2.
struct SceneObject
{
    int64_t localID;
    BuiltObject object;
};
std::vector<SceneObject> SceneObjects(int count);
std::string SceneObjectName(int index);

// The serialized files, by path relative to the Data folder.
struct DataFile
{
    std::string path;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> BuildGlobalGameManagers(const DataFolderOptions& options);
std::vector<uint8_t> BuildGlobalGameManagersAssets();
std::vector<uint8_t> BuildLevel(const DataFolderOptions& options);
std::vector<uint8_t> BuildSharedAssets();
std::vector<uint8_t> BuildBuiltinResources();
// Every file of the folder; with the archive option, "data.kavel3d" alone.
std::vector<DataFile> BuildDataFolder(const DataFolderOptions& options);

// Writes the folder (created when missing). False with a message on failure.
bool WriteDataFolder(const std::string& folder, const DataFolderOptions& options, std::string& error);

} // namespace tools
