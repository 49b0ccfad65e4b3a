/*
 * Builds the files of an engine data folder in memory and writes them to disk, either one by one
 * or packed into a single archive. Objects refer across files by a file id, which is the 1-based
 * position in the referring file's list of externals, with 0 for the file itself; the order in
 * which externals are pushed therefore decides the ids handed to the objects. Scripts, shared
 * assets and built-in resources are referred to by local ids that separate builders work out
 * independently, so those builders must agree on order and naming. The first scene carries all the
 * optional content.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"

#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/Audio/AudioClipWriter.h"
#include "Tools/Audio/AudioSettingsWriter.h"
#include "Tools/Bundle/BundleBuilder.h"
#include "Tools/DataFolder/UIObjects.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <filesystem>
#include <utility>
#include <system_error>

namespace tools
{

// Returns the first problem found as text, or an empty string when the behaviours are usable.
// WriteDataFolder runs this check, but BuildDataFolder does not, so whoever calls that directly
// has to check first.
std::string CheckDataFolderOptions(const DataFolderOptions& options)
{
    for (size_t k = 0; k < options.behaviours.size(); ++k)
    {
        const ScriptBehaviourOption& b = options.behaviours[k];
        const std::string which = "behaviour " + std::to_string(k) + " (" + b.className + ")";
        if (b.className.empty())
            return which + " has no class name";
        if (b.assembly.empty())
            return which + " has no assembly";
        // Valid indices run from 0 to objectsPerScene - 1: with 3 objects, index 2 passes and 3 is
        // refused. With no objects, every index is refused.
        if (b.gameObject < 0 || b.gameObject >= options.objectsPerScene)
            return which + " names game object " + std::to_string(b.gameObject) + " of a scene with " +
                   std::to_string(options.objectsPerScene);
    }
    return std::string();
}

namespace
{
// Files whose objects refer to the scripts list the scripts' file first.
void DataFolderReferToScripts(SerializedFileBuilder& file, const DataFolderOptions& options)
{
    // With no scripts the external is left out and later ones move up by one place, so callers
    // take file ids from the list's size instead of assuming fixed numbers. Call this before
    // pushing other externals, to keep the scripts' file at id 1.
    if (DataFolderScripts(options).empty())
        return;
    SerializedFileBuilder::External scripts;
    scripts.path = kScriptsFile;
    file.externals.push_back(scripts);
}
} // namespace

// The externals are all pushed before the managers are created, because the script mapper,
// graphics settings and resource manager take the resulting file ids as arguments. The shaders
// must be in the row order of kBuiltinShaderPlaces.
std::vector<uint8_t> BuildGlobalGameManagers(const DataFolderOptions& options,
                                             const std::vector<ShaderAsset>& builtinShaders)
{
    SerializedFileBuilder file;
    DataFolderReferToScripts(file, options);
    // The built-in resource files follow the scripts' file among the externals.
    std::vector<ShaderNameEntry> shaderNames;
    // These stay 0 when there are no built-in shaders, so the graphics settings are then built
    // with zero ids for the sprite material and the default resources.
    int32_t spriteMaterialFile = 0;
    int64_t spriteMaterialID = 0;
    int32_t defaultResourcesFile = 0;
    if (!builtinShaders.empty())
    {
        // Taken before the push, hence the + 1. With a scripts' file already listed, the default
        // resources get id 2 and the extra resources 3; without one they get 1 and 2.
        const int32_t defaultResources = static_cast<int32_t>(file.externals.size()) + 1;
        // The default resources must come first: the shader names and the sprite material below
        // reach the extra file as defaultResources + 1.
        for (const char* path : {kDefaultResourcesExternal, kBuiltinExtraExternal})
        {
            SerializedFileBuilder::External external;
            external.path = path;
            file.externals.push_back(external);
        }
        for (size_t i = 0; i < builtinShaders.size(); ++i)
        {
            const BuiltinShaderPlace& place = kBuiltinShaderPlaces[i];
            const bool extra = std::string(place.file) == kBuiltinExtraFile;
            shaderNames.push_back({defaultResources + (extra ? 1 : 0), place.localID, builtinShaders[i].name});
        }
        spriteMaterialFile = defaultResources + 1;
        defaultResourcesFile = defaultResources;
        spriteMaterialID = kSpriteMaterialLocalID;
    }
    int32_t resourcesFile = 0;
    if (!options.resources.empty())
    {
        SerializedFileBuilder::External resources;
        resources.path = kResourcesFile;
        file.externals.push_back(resources);
        // Taken after the push, so the size itself is the id. Behind the scripts and both built-in
        // files that is 4.
        resourcesFile = static_cast<int32_t>(file.externals.size());
    }
    // The rows go into the file in this order and are not sorted here, so a new manager has to be
    // placed according to its slot.
    const std::pair<int32_t, BuiltObject> managers[] = {
        {kDataSlotPlayerSettings, PlayerSettingsObject(options)},
        {kDataSlotInputManager, InputManagerObject()},
        {kDataSlotTagManager, TagManagerObject()},
        {kDataSlotAudioManager, WriteAudioManagerSettings(AudioSettingsFields())},
        {kDataSlotScriptMapper, ScriptMapperObject(shaderNames)},
        {kDataSlotMonoManager, MonoManagerObject(options)},
        {kDataSlotGraphicsSettings, GraphicsSettingsObject(spriteMaterialFile, spriteMaterialID, defaultResourcesFile)},
        {kDataSlotTimeManager, TimeManagerObject()},
        {kDataSlotDelayedCallManager, DelayedCallManagerObject()},
        {kDataSlotPhysicsManager, PhysicsManagerObject()},
        {kDataSlotBuildSettings, BuildSettingsObject(options)},
        {kDataSlotQualitySettings, QualitySettingsObject()},
        {kDataSlotResourceManager, ResourceManagerObject(options.resources, resourcesFile)},
        {kDataSlotNetworkManager, NetworkManagerObject()},
        {kDataSlotMasterServerInterface, MasterServerInterfaceObject()},
        {kDataSlotPhysics2DSettings, Physics2DSettingsObject()},
        {kDataSlotRuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManagerObject()},
        {kDataSlotCloudWebServicesManager, CloudWebServicesManagerObject()},
        {kDataSlotKavelAnalyticsManager, KavelAnalyticsManagerObject()},
        {kDataSlotKavelConnectSettings, KavelConnectSettingsObject()},
    };
    // Slots count from 0 and local ids from 1, as id 0 stands for no object; slot 0 is stored at
    // id 1.
    for (const auto& [slot, object] : managers)
        AddBuiltObject(file, slot + 1, object);
    return file.Build();
}

// Local id 1 is taken by the preload object, which lists every asset, so the assets' own ids must
// differ from it and be passed in ascending order after it. An empty asset list still gives a
// valid file holding just the preload object.
std::vector<uint8_t> BuildAssetFile(const std::vector<SceneObject>& assets, const std::vector<std::string>& externals)
{
    std::vector<std::pair<int32_t, int64_t>> listed;
    for (const SceneObject& a : assets)
        listed.emplace_back(0, a.localID);
    SerializedFileBuilder file;
    for (const std::string& path : externals)
    {
        SerializedFileBuilder::External external;
        external.path = path;
        file.externals.push_back(external);
    }
    AddBuiltObject(file, 1, PreloadDataObject(listed));
    for (const SceneObject& a : assets)
        AddBuiltObject(file, a.localID, a.object);
    return file.Build();
}

// A script's position in this list becomes its local id through ScriptLocalID, and the order must
// come out the same for each caller with the same options. Canvas scripts are appended only when
// ScriptIndexOf returns the list's size, its answer for not found: A and B followed by canvas
// scripts B and C give A, B, C.
std::vector<ScriptBehaviourOption> DataFolderScripts(const DataFolderOptions& options)
{
    std::vector<ScriptBehaviourOption> scripts = DistinctScripts(options.behaviours);
    for (const ScriptBehaviourOption& canvasScript : CanvasSceneScripts(options.canvases))
        if (ScriptIndexOf(scripts, canvasScript) == scripts.size())
            scripts.push_back(canvasScript);
    return scripts;
}

std::vector<uint8_t> BuildGlobalGameManagersAssets(const DataFolderOptions& options)
{
    const std::vector<ScriptBehaviourOption> scripts = DataFolderScripts(options);
    std::vector<SceneObject> assets;
    // Script i has to be stored at ScriptLocalID(i), since the files that use the scripts refer to
    // them by that id.
    for (size_t i = 0; i < scripts.size(); ++i)
        assets.push_back({ScriptLocalID(i), MonoScriptObject(scripts[i])});
    return BuildAssetFile(assets);
}

namespace
{
// The clip object holds only a description; the samples lie in a separate resource file. The size
// here and the content of that file both come from SoundSceneWav, which must return the same bytes
// on each call for the two to match.
SceneObject SoundSceneClip()
{
    const std::vector<uint8_t> wav = SoundSceneWav();
    AudioClipFields clip;
    clip.name = "Tone";
    clip.channels = 1;
    clip.frequency = kSoundSceneRate;
    clip.length = float(kSoundSceneFrames) / float(kSoundSceneRate);
    clip.source = kSoundSceneResourceFile;
    clip.offset = 0;
    clip.size = wav.size();
    return {kSoundSceneClipID, WriteAudioClip(clip)};
}

std::vector<uint8_t> SoundSceneResource()
{
    // The offsets are not needed afterwards: the file holds a single sound, and the clip already
    // records offset 0.
    std::vector<uint64_t> offsets;
    return WriteAudioResourceFile({SoundSceneWav()}, offsets);
}
} // namespace

namespace
{
// Whether the first scene refers to objects of its shared assets.
bool FirstSceneHasAssets(const DataFolderOptions& options)
{
    // BuildSharedAssets and BuildLevel both ask this, so the first level lists its shared assets
    // file as an external exactly when that file has content. Canvases are not counted, as their
    // font comes from the built-in resources.
    return options.spriteScene || options.soundScene || options.animatorScene;
}
} // namespace

std::vector<uint8_t> BuildSharedAssets(const DataFolderOptions& options, size_t index)
{
    // Scenes after the first, and a first scene without such content, still get a file with an
    // empty preload list.
    if (index != 0 || !FirstSceneHasAssets(options))
        return BuildAssetFile({});
    // In the order of their local ids, as the file's object table is.
    std::vector<SceneObject> assets;
    if (options.spriteScene)
    {
        TextureSource texture;
        texture.name = "Pattern";
        texture.width = kSpriteSceneTextureSize;
        texture.height = kSpriteSceneTextureSize;
        texture.rgba = SpriteSceneTexturePixels();
        texture.filterMode = 0;
        texture.wrapMode = 1;
        SpriteSource sprite;
        sprite.name = "Pattern";
        sprite.textureID = kSpriteSceneTextureID;
        sprite.rect = {0, 0, kSpriteSceneTextureSize, kSpriteSceneTextureSize};
        // Pixels per unit equals the texture's side, which makes the sprite one unit wide and
        // high.
        sprite.pixelsPerUnit = kSpriteSceneTextureSize;
        assets.push_back({kSpriteSceneTextureID, Texture2DObject(texture)});
        assets.push_back({kSpriteSceneSpriteID, SpriteObject(sprite)});
    }
    if (options.soundScene)
        assets.push_back(SoundSceneClip());
    if (options.animatorScene)
        for (SceneObject& o : AnimatorSceneAssets())
            assets.push_back(std::move(o));
    return BuildAssetFile(assets);
}

// Appends each optional part of the first scene behind the plain objects, with nextLocalID as the
// first free id and each part's externals pushed just before its objects are made. Later scenes
// get the plain objects alone, with no behaviours and no externals.
std::vector<uint8_t> BuildLevel(const DataFolderOptions& options, size_t index)
{
    SerializedFileBuilder file;
    std::vector<ScriptBehaviourOption> behaviours;
    if (index == 0)
    {
        behaviours = options.behaviours;
        DataFolderReferToScripts(file, options);
    }
    std::vector<SceneObject> objects = SceneObjects(options.objectsPerScene, behaviours);
    // The id that one more behaviour would get, and so the first one free behind the objects and
    // behaviours.
    int64_t nextLocalID = SceneBehaviourID(options.objectsPerScene, behaviours.size());
    int32_t assetsFileID = 0;
    if (index == 0 && FirstSceneHasAssets(options))
    {
        // The picture's sprite, the sound's clip and the animation's
        // controller lie in the scene's assets.
        SerializedFileBuilder::External assets;
        // Must match the name BuildDataFolder gives the shared assets of scene 0.
        assets.path = "sharedassets0.assets";
        file.externals.push_back(assets);
        assetsFileID = static_cast<int32_t>(file.externals.size());
    }
    if (index == 0 && options.spriteScene)
    {
        // The sprites' material lies in the built-in extra resources.
        int32_t materialFileID = 0;
        // Without built-in shaders the extra file has no sprite material, so it is not listed and
        // the file id stays 0.
        if (!options.builtinShaders.empty())
        {
            SerializedFileBuilder::External extra;
            extra.path = kBuiltinExtraExternal;
            file.externals.push_back(extra);
            materialFileID = static_cast<int32_t>(file.externals.size());
        }
        for (SceneObject& o : SpriteSceneObjects(nextLocalID, assetsFileID, materialFileID))
            objects.push_back(std::move(o));
        // Relies on the part just appended ending with its highest id: if the last object has id
        // 14, the next part starts at 15. The same holds for the sound and animator parts.
        nextLocalID = objects.back().localID + 1;
    }
    if (index == 0 && options.soundScene)
    {
        for (SceneObject& o : SoundSceneObjects(nextLocalID, assetsFileID))
            objects.push_back(std::move(o));
        nextLocalID = objects.back().localID + 1;
    }
    if (index == 0 && options.animatorScene)
    {
        for (SceneObject& o : AnimatorSceneObjects(nextLocalID, assetsFileID))
            objects.push_back(std::move(o));
        nextLocalID = objects.back().localID + 1;
    }
    if (index == 0 && !options.canvases.empty())
    {
        // The canvases come last, so nextLocalID is not moved on after them; a part added behind
        // them would have to do that first.
        CanvasSceneLinks links;
        links.scripts = DataFolderScripts(options);
        if (CanvasSceneHasText(options.canvases))
        {
            // The texts' font is the built-in one.
            SerializedFileBuilder::External resources;
            resources.path = kDefaultResourcesExternal;
            file.externals.push_back(resources);
            // With scripts, sprites, built-in shaders and text all present, the ids are 1 for the
            // scripts, 2 for the shared assets, 3 for the extra resources and 4 for this file.
            links.defaultResourcesFileID = static_cast<int32_t>(file.externals.size());
        }
        for (SceneObject& o : CanvasSceneObjects(nextLocalID, links, options.canvases))
            objects.push_back(std::move(o));
    }
    for (const SceneObject& o : objects)
        AddBuiltObject(file, o.localID, o.object);
    return file.Build();
}

// An empty result means failure, as a successful build holds at least one file. The error pointer
// may be null, in which case the reason is dropped.
std::vector<DataFile> BuildDataFolder(const DataFolderOptions& options, std::string* error)
{
    std::vector<ShaderAsset> shaders;
    std::string shaderError;
    if (!ReadBuiltinShaders(options, shaders, shaderError))
    {
        if (error != nullptr)
            *error = shaderError;
        return {};
    }
    // Success is judged by the error text and not by the font, because an empty font is the normal
    // result when no face is given.
    const std::vector<uint8_t> font = ReadBuiltinFont(options, shaderError);
    if (!shaderError.empty())
    {
        if (error != nullptr)
            *error = shaderError;
        return {};
    }
    std::vector<DataFile> files;
    files.push_back({"globalgamemanagers", BuildGlobalGameManagers(options, shaders)});
    files.push_back({kScriptsFile, BuildGlobalGameManagersAssets(options)});
    // The index forms the file names, so "level0" pairs with "sharedassets0.assets", "level1" with
    // "sharedassets1.assets" and so on.
    for (size_t i = 0; i < options.scenes.size(); ++i)
    {
        files.push_back({"level" + std::to_string(i), BuildLevel(options, i)});
        files.push_back({"sharedassets" + std::to_string(i) + ".assets", BuildSharedAssets(options, i)});
    }
    // The clip that reads this file sits in the first scene's shared assets, so without a scene
    // nothing would use it.
    if (options.soundScene && !options.scenes.empty())
        files.push_back({kSoundSceneResourceFile, SoundSceneResource()});
    // Both built-in files are written even when no shaders or font were given.
    for (const char* file : {kDefaultResourcesFile, kBuiltinExtraFile})
        files.push_back({file, BuildBuiltinResources(shaders, file, font)});
    if (!options.archive)
        return files;
    std::vector<archivebuilder::Node> nodes;
    // The bytes are moved into the nodes, so the entries of files are spent after this loop and
    // only the archive is returned.
    for (DataFile& f : files)
        nodes.push_back({f.path, std::move(f.bytes), 0x4});
    return {{"data.kavel3d", archivebuilder::BuildKavelFS(nodes, {archivebuilder::Block(archivebuilder::kLz4HC)},
                                                          archivebuilder::KavelFSOptions())}};
}

// Everything is built in memory before the first write, so bad options or unreadable built-in
// sources leave the folder untouched. The assignment also clears an old error text left by the
// caller.
bool WriteDataFolder(const std::string& folder, const DataFolderOptions& options, std::string& error)
{
    error = CheckDataFolderOptions(options);
    if (!error.empty())
        return false;
    const std::vector<DataFile> files = BuildDataFolder(options, &error);
    return !files.empty() && WriteDataFiles(folder, files, error);
}

// Stops at the first failure; files written before it stay on disk, so a failed call can leave a
// partial folder.
bool WriteDataFiles(const std::string& folder, const std::vector<DataFile>& files, std::string& error)
{
    namespace fs = std::filesystem;
    for (const DataFile& f : files)
    {
        const fs::path path = fs::path(folder) / f.path;
        std::error_code ec;
        // Run for each file because a path may contain a subfolder. A folder that already exists
        // is not an error but makes the call return false, which is why the error code is tested
        // and not the result.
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
