#pragma once

#include "Platform/ScriptRuntime/GameImageName.h"
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tools
{

// A script behaviour placed on a game object of the first scene: its class
// is found by name in the assembly when the scene loads.
struct ScriptBehaviourOption
{
    int gameObject = 0; // index of the scene object (0: the root "Main")
    std::string className;
    std::string nameSpace;
    std::string assembly = srt::kGameImageName;
};

// The folder of the built-in shaders' sources in this source tree.
std::string BuiltinShaderSourceFolder();

// The face the built-in font embeds: Liberation Sans regular.
inline constexpr char kBuiltinFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// An asset that Resources.Load finds under a path: an object of the
// resources file "resources.assets".
struct ResourceEntry
{
    std::string path;
    int64_t localID = 0;
};
inline constexpr char kResourcesFile[] = "resources.assets";

// An image of a canvas of the first scene: its rect (pixels from the
// canvas's centre) and colour.
struct CanvasSceneGraphic
{
    std::string name;
    std::array<float, 2> position = {0, 0}; // of the rect's centre, from the parent's
    std::array<float, 2> size = {100, 100};
    std::array<float, 4> color = {1, 1, 1, 1};
    // An earlier image of the same canvas whose rect holds this one; -1: the canvas.
    int parent = -1;
    // Whether the image masks what lies below it (showing itself).
    bool mask = false;
    // Not empty: a text of the built-in font in place of the image, centred.
    std::string text;
    int fontSize = 14;
};

// What goes into a player Data folder.
struct DataFolderOptions
{
    // The built-in shaders' sources (one folder per shader, named as in
    // kBuiltinShaderPlaces); empty for built-in resource files without them.
    std::string builtinShaders = BuiltinShaderSourceFolder();
    // The font file whose bytes the built-in dynamic font "Arial.ttf" embeds;
    // empty for built-in resource files without it.
    std::string builtinFont = kBuiltinFontFile;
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
    // Script assemblies in load order; the engine's scripting assembly comes
    // first. The behaviours' assemblies are added after these when missing.
    std::vector<std::string> assemblies = {"KavelEngine.dll"};
    // Each behaviour gets a script asset in "globalgamemanagers.assets", listed
    // with the MonoManager, and a component on its game object; behaviours of
    // one class share one script.
    std::vector<ScriptBehaviourOption> behaviours = {{0, "HoverBob", "", srt::kGameImageName}};
    // Whether the first scene shows a picture: a camera and a sprite of a
    // small texture (kSpriteScene* below), on game objects of their own
    // outside the scene's tree, so that the behaviours do not move them.
    bool spriteScene = false;
    // Whether the first scene plays a sound: a looping clip (kSoundScene*
    // below) through a play-on-awake source, heard by a listener, on a game
    // object "Sound" of its own outside the scene's tree.
    bool soundScene = false;
    // Whether the first scene animates: a game object "Animated" with an
    // Animator playing a two-state controller (kAnimatorScene* below) and a
    // child "Hand" that the clips move, outside the scene's tree.
    bool animatorScene = false;
    // The canvases of the first scene: each an overlay canvas of UI toolkit
    // images (CanvasSceneObjects in Tools/DataFolder/UIObjects.h; its
    // CanvasSceneGraphics are three), sorted in list order over a camera of
    // their own, outside the scene's tree. With any, the toolkit's image
    // script joins the scripts.
    std::vector<std::vector<CanvasSceneGraphic>> canvases;
    // The build settings' debug-build flag.
    bool debugBuild = true;
    // The resource manager's container; the assets lie in kResourcesFile,
    // which globalgamemanagers then lists among its externals.
    std::vector<ResourceEntry> resources;
};

// Empty when the options can be written; otherwise what is wrong with them.
std::string CheckDataFolderOptions(const DataFolderOptions& options);

// The global managers, each stored at local id = manager slot + 1.
BuiltObject PlayerSettingsObject(const DataFolderOptions& options);
BuiltObject InputManagerObject();
BuiltObject TagManagerObject();
BuiltObject MonoManagerObject(const DataFolderOptions& options);
// The sprites' default material is referenced as {file id, local id}; the
// deferred paths' shaders lie in file builtinShadersFileID (0: none).
BuiltObject GraphicsSettingsObject(int32_t spriteMaterialFileID = 0, int64_t spriteMaterialPathID = 0,
                                   int32_t builtinShadersFileID = 0);
BuiltObject TimeManagerObject();
BuiltObject PhysicsManagerObject();
BuiltObject Physics2DSettingsObject();
BuiltObject DelayedCallManagerObject();
// The cloud web services manager and the analytics manager (no fields) and
// the connect settings, all off.
BuiltObject CloudWebServicesManagerObject();
// The legacy networking's manager: debug level 0, send rate 15, no prefabs.
BuiltObject NetworkManagerObject();
// The master server's client keeps no fields of its own.
BuiltObject MasterServerInterfaceObject();
BuiltObject KavelAnalyticsManagerObject();
BuiltObject KavelConnectSettingsObject();
BuiltObject BuildSettingsObject(const DataFolderOptions& options);
BuiltObject QualitySettingsObject();
// The container's paths are stored lower-cased, in order; the assets lie in
// the external file fileID.
BuiltObject ResourceManagerObject(const std::vector<ResourceEntry>& entries = {}, int32_t fileID = 0);
BuiltObject RuntimeInitializeOnLoadManagerObject();
// The shader name table: {file id, local id} of a shader and its name.
struct ShaderNameEntry
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    std::string name;
};
BuiltObject ScriptMapperObject(const std::vector<ShaderNameEntry>& shaders = {}, bool preloadShaders = false,
                               bool bigEndian = false);

// Manager slots of the objects above.
enum DataFolderSlot : int32_t
{
    kDataSlotPlayerSettings = 0,
    kDataSlotInputManager = 1,
    kDataSlotTagManager = 2,
    kDataSlotAudioManager = 3,
    kDataSlotScriptMapper = 4,
    kDataSlotMonoManager = 5,
    kDataSlotGraphicsSettings = 6,
    kDataSlotTimeManager = 7,
    kDataSlotDelayedCallManager = 8,
    kDataSlotPhysicsManager = 9,
    kDataSlotBuildSettings = 10,
    kDataSlotQualitySettings = 11,
    kDataSlotResourceManager = 12,
    kDataSlotNetworkManager = 13,
    kDataSlotMasterServerInterface = 14,
    kDataSlotPhysics2DSettings = 16,
    kDataSlotRuntimeInitializeOnLoadManager = 19,
    kDataSlotCloudWebServicesManager = 20,
    kDataSlotKavelAnalyticsManager = 21,
    kDataSlotKavelConnectSettings = 22,
};

// A "Hash128" field of sixteen zero bytes.
void ZeroHash128(FieldWriter& w, std::string_view name, uint32_t flags = 0);

// An asset file whose preload data (local id 1) lists every other object,
// with the external files its objects refer to.
struct SceneObject;
std::vector<uint8_t> BuildAssetFile(const std::vector<SceneObject>& assets,
                                    const std::vector<std::string>& externals = {});

// A PreloadData listing references (file id, local id), with its bundle names.
BuiltObject PreloadDataObject(const std::vector<std::pair<int32_t, int64_t>>& assets,
                              const std::vector<std::string>& dependencies = {});

// A scene's objects: game object i at local id 2i + 1, its transform at
// 2i + 2; object 0 is the root, object i > 0 a child of object (i - 1) / 2.
// Behaviour k follows at 2 * count + 1 + k, listed after its game object's
// transform, with its script at (kScriptsFileID, ScriptLocalID(script)).
struct SceneObject
{
    int64_t localID;
    BuiltObject object;
};
std::vector<SceneObject> SceneObjects(int count, const std::vector<ScriptBehaviourOption>& behaviours = {});
// The reference flags of the scene objects' links to one another.
inline constexpr uint32_t kSceneReferenceFlags = 0x10041;
// A game object with its components ({class id, local id} in this file) and
// a transform without rotation or scale.
struct SceneComponent
{
    int32_t classID = 0;
    int64_t localID = 0;
};
// The tag is the tag manager's number (5 marks the main camera); 0 for none.
// The layer is the object's layer number (0: the default layer; 5 the built-in "UI").
BuiltObject GameObjectObject(const std::string& name, const std::vector<SceneComponent>& components,
                             uint16_t tag = 0, bool active = true, uint32_t layer = 0);
BuiltObject TransformObject(int64_t gameObjectID, const std::array<float, 3>& position,
                            const std::vector<int64_t>& children = {}, int64_t father = 0);
// The transform's fields, with which a rect transform begins.
void TransformFields(FieldWriter& w, int64_t gameObjectID, const std::array<float, 3>& position,
                     const std::vector<int64_t>& children = {}, int64_t father = 0,
                     const std::array<float, 3>& scale = {1, 1, 1});
std::string SceneObjectName(int index);
int64_t SceneBehaviourID(int count, size_t behaviour);

// The scripts of the behaviours, one per class (class, namespace and
// assembly alike), in order of first use, and each behaviour's script index.
std::vector<ScriptBehaviourOption> DistinctScripts(const std::vector<ScriptBehaviourOption>& behaviours);
// The scripts of the folder: those of the behaviours, then the canvas
// scene's when it is asked for.
std::vector<ScriptBehaviourOption> DataFolderScripts(const DataFolderOptions& options);
size_t ScriptIndexOf(const std::vector<ScriptBehaviourOption>& scripts, const ScriptBehaviourOption& behaviour);
// Scripts live in "globalgamemanagers.assets" after its preload data; files
// that refer to them list that file as their first external.
inline constexpr char kScriptsFile[] = "globalgamemanagers.assets";
inline constexpr int32_t kScriptsFileID = 1;
inline int64_t ScriptLocalID(size_t script)
{
    return 2 + static_cast<int64_t>(script);
}
BuiltObject MonoScriptObject(const ScriptBehaviourOption& script);
// The behaviour's script fields follow its own, written by `fields` in the
// order the script class declares them. `name` names a script asset (one
// without a game object).
BuiltObject MonoBehaviourObject(int64_t gameObjectID, int64_t scriptLocalID,
                                const std::function<void(FieldWriter&)>& fields = {}, std::string_view name = {},
                                int32_t scriptFileID = kScriptsFileID, bool enabled = true);
// The options' assemblies, then each behaviour's assembly not yet listed.
std::vector<std::string> AssemblyNames(const DataFolderOptions& options);

// The serialized files, by path relative to the Data folder.
struct DataFile
{
    std::string path;
    std::vector<uint8_t> bytes;
};
// The ScriptMapper names the built-in shaders given (kBuiltinShaderPlaces order).
std::vector<uint8_t> BuildGlobalGameManagers(const DataFolderOptions& options,
                                             const std::vector<ShaderAsset>& builtinShaders = {});
std::vector<uint8_t> BuildGlobalGameManagersAssets(const DataFolderOptions& options);
// Scene `index`; only the first scene holds the behaviours.
std::vector<uint8_t> BuildLevel(const DataFolderOptions& options, size_t index = 0);
std::vector<uint8_t> BuildSharedAssets(const DataFolderOptions& options, size_t index = 0);

// The picture of the first scene (DataFolderOptions::spriteScene). An 8 x 8
// RGBA32 texture of four single-colour quadrants (point filtered, clamped,
// readable) and a full-rect sprite of all of it at 8 pixels per unit, pivot
// in the centre, lie in "sharedassets0.assets"; level0 gets a game object
// "Camera" at (0, 0, -10) with an orthographic camera of size 1 clearing to
// kSpriteSceneClearColor, and a game object "Sprite" at the origin whose
// sprite renderer shows the sprite with the sprites' default material. On a
// square screen the sprite covers the middle half of each axis, 8 x 8 screen
// pixels per texel at 128 x 128.
inline constexpr int kSpriteSceneTextureSize = 8;
inline constexpr int64_t kSpriteSceneTextureID = 2; // in "sharedassets0.assets"
inline constexpr int64_t kSpriteSceneSpriteID = 3;
inline constexpr float kSpriteSceneClearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
inline constexpr uint8_t kSpriteSceneQuadrantColors[4][4] = {
    {255, 0, 0, 255},     // bottom left
    {0, 255, 0, 255},     // bottom right
    {0, 0, 255, 255},     // top left
    {255, 255, 255, 255}, // top right
};
// The texture's pixels, RGBA32, rows from the bottom.
std::vector<uint8_t> SpriteSceneTexturePixels();
// A Texture2D of RGBA32 pixels, one mip level; filter 0 point, 1 bilinear;
// wrap 0 repeat, 1 clamp.
struct TextureSource
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // rows from the bottom
    int32_t filterMode = 1;
    int32_t wrapMode = 0;
    bool readable = true;
};
BuiltObject Texture2DObject(const TextureSource& texture);
// A full-rect sprite: rect in texture pixels, pivot normalized to the rect.
struct SpriteSource
{
    std::string name;
    int32_t textureFileID = 0;
    int64_t textureID = 0;
    std::array<float, 4> rect = {}; // x, y, width, height
    std::array<float, 2> pivot = {0.5f, 0.5f};
    float pixelsPerUnit = 100;
};
BuiltObject SpriteObject(const SpriteSource& sprite);
// An enabled camera clearing to a solid colour.
struct CameraSource
{
    int64_t gameObjectID = 0;
    std::array<float, 4> clearColor = {};
    bool orthographic = true;
    float orthographicSize = 5;
    float nearClip = 0.3f;
    float farClip = 1000;
};
BuiltObject CameraObject(const CameraSource& camera);
// A scene's render settings at a class version: 7 is the current layout;
// version 1 stores the single old "m_AmbientLight" colour in place of the
// three ambient colours. The values default to those of a new scene.
struct RenderSettingsSource
{
    int16_t version = 7;
    bool bigEndian = false;
    // "m_AmbientSkyboxAmount", the intensity's old name.
    bool oldIntensityName = false;
    bool fog = false;
    std::array<float, 4> fogColor = {0.5f, 0.5f, 0.5f, 1};
    int32_t fogMode = 3;
    float fogDensity = 0.01f;
    float linearFogStart = 0;
    float linearFogEnd = 300;
    std::array<float, 4> ambientLight = {0.2f, 0.2f, 0.2f, 1};
    std::array<float, 4> ambientSky = {0.212f, 0.227f, 0.259f, 1};
    std::array<float, 4> ambientEquator = {0.114f, 0.125f, 0.133f, 1};
    std::array<float, 4> ambientGround = {0.047f, 0.043f, 0.035f, 1};
    float ambientIntensity = 1;
    int32_t ambientMode = 0;
    int64_t skyboxMaterialPathID = 0;
    float haloStrength = 0.5f;
    float flareStrength = 1;
    float flareFadeSpeed = 3;
    int32_t defaultReflectionMode = 0;
    int32_t defaultReflectionResolution = 128;
    int32_t reflectionBounces = 1;
    float reflectionIntensity = 1;
    std::array<float, 27> ambientProbe = {};
    std::array<float, 4> indirectSpecularColor = {0, 0, 0, 1};
};
BuiltObject RenderSettingsObject(const RenderSettingsSource& settings);

// A light-probe asset (class 258) as its field table lays it out. The
// occlusion lists are written as given (the engine writes one value each).
struct LightProbesSource
{
    struct Cell
    {
        std::array<int32_t, 4> indices = {};
        std::array<int32_t, 4> neighbors = {};
        std::array<float, 12> matrixByRows = {}; // e00, e01, .., e23
    };
    struct ProbeSet
    {
        std::array<uint8_t, 16> hash = {};
        int32_t offset = 0;
        int32_t size = 0;
    };
    struct Occlusion
    {
        std::vector<int32_t> bakedLightIndex;
        std::vector<float> occlusion;
    };
    bool bigEndian = false;
    std::string name;
    std::vector<Cell> tetrahedra;
    std::vector<std::array<float, 3>> hullRays;
    std::vector<ProbeSet> probeSets;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::pair<std::array<uint8_t, 16>, int32_t>> nonTetrahedralizedMap;
    std::vector<std::array<float, 27>> coefficients;
    std::vector<Occlusion> occlusion;
};
BuiltObject LightProbesObject(const LightProbesSource& probes);

// A scene's lightmap settings (class 157) at versions 1 to 7, with its
// GI settings at version 1 or 2 and a realtime GI scene mapping.
struct LightmapSettingsSource
{
    struct Renderer
    {
        int64_t pathID = 0;
        std::array<float, 4> st = {1, 1, 0, 0};
        int32_t systemId = 0;
    };
    struct System
    {
        uint32_t rendererIndex = 0;
        uint32_t rendererSize = 0;
        int32_t atlasIndex = 0;
        std::array<uint8_t, 16> inputHash = {};
    };
    int16_t version = 7;
    int16_t giVersion = 2;
    bool bigEndian = false;
    std::vector<Renderer> renderers;
    std::vector<System> systems;
    std::vector<std::array<uint8_t, 16>> probeSets;
    std::vector<int32_t> atlasSizes; // one atlas each, first system 0
    int64_t lightProbesPathID = 0;
    std::vector<std::pair<int64_t, int64_t>> lightmaps; // lightmap and indirect path ids
    int32_t lightmapsMode = 1;
    float bounceScale = 1, indirectOutputScale = 1, albedoBoost = 1, temporalCoherenceThreshold = 1;
    uint32_t environmentLightingMode = 0;
    bool enableBaked = true, enableRealtime = true;
    // Version-1 GI settings only: -1 leaves "m_DynamicEnv" out.
    int dynamicEnvironment = -1;
    int32_t runtimeCPUUsage = 25;
};
BuiltObject LightmapSettingsObject(const LightmapSettingsSource& settings);
// A white, unflipped sprite renderer without shadows or probes, drawing the
// sprite with the material (none when both ids are 0).
struct SpriteRendererSource
{
    int64_t gameObjectID = 0;
    int32_t spriteFileID = 0;
    int64_t spriteID = 0;
    int32_t materialFileID = 0;
    int64_t materialID = 0;
};
BuiltObject SpriteRendererObject(const SpriteRendererSource& renderer);
// A particle system that plays the engine's defaults: only its game object
// is stored, and the reader leaves every other setting at its default.
inline constexpr int32_t kParticleSystemClassID = 198;
BuiltObject ParticleSystemObject(int64_t gameObjectID);
// The renderer drawing a particle system's particles with one material,
// at the renderer's defaults unless set; it uses no meshes.
inline constexpr int32_t kParticleSystemRendererClassID = 199;
struct ParticleSystemRendererSource
{
    int64_t gameObjectID = 0;
    int32_t materialFileID = 0;
    int64_t materialID = 0;
    uint16_t renderMode = 0; // facing quads
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0;
    std::array<float, 3> pivot = {0, 0, 0};
};
BuiltObject ParticleSystemRendererObject(const ParticleSystemRendererSource& renderer);
// A 2D box collider of the default density and no material, its box of
// `size` world units centred at `offset` from the object.
inline constexpr int32_t kBoxCollider2DClassID = 61;
struct BoxCollider2DSource
{
    int64_t gameObjectID = 0;
    std::array<float, 2> offset = {0, 0};
    std::array<float, 2> size = {1, 1};
    bool isTrigger = false;
    bool enabled = true;
};
BuiltObject BoxCollider2DObject(const BoxCollider2DSource& box);
// A 2D rigid body of mass 1 without drag or constraints, awake.
inline constexpr int32_t kRigidbody2DClassID = 50;
struct Rigidbody2DSource
{
    int64_t gameObjectID = 0;
    bool isKinematic = false;
    float gravityScale = 1.0f;
};
BuiltObject Rigidbody2DObject(const Rigidbody2DSource& body);
// The scene objects of the picture, numbered from firstLocalID; the sprite
// lies in the external file assetsFileID, the sprites' default material in
// materialFileID (the built-in extra resources; 0 for none).
std::vector<SceneObject> SpriteSceneObjects(int64_t firstLocalID, int32_t assetsFileID, int32_t materialFileID);

// The sound of the first scene (DataFolderOptions::soundScene): a mono
// 16-bit clip of kSoundSceneFrames frames at kSoundSceneRate, a sine of
// kSoundSceneHertz at amplitude kSoundSceneAmplitude, stored in
// "sharedassets0.assets" with its WAV data in kSoundSceneResourceFile beside
// the scenes; level0 gets a game object "Sound" at the origin with an
// audio listener and a looping play-on-awake audio source of that clip.
inline constexpr int64_t kSoundSceneClipID = 4; // in "sharedassets0.assets"
inline constexpr char kSoundSceneResourceFile[] = "sharedassets0.resource";
inline constexpr int kSoundSceneRate = 48000;
inline constexpr int kSoundSceneFrames = 48000;
inline constexpr float kSoundSceneHertz = 440.0f;
inline constexpr float kSoundSceneAmplitude = 0.25f;
// The clip's WAV bytes and the scene objects, numbered from firstLocalID, with
// the clip in the external file assetsFileID.
std::vector<uint8_t> SoundSceneWav();
// A plain RIFF WAVE file (PCM, 16-bit mono) of a sine at `hertz`.
std::vector<uint8_t> SineWav(int rate, int frames, double hertz, double amplitude);
std::vector<SceneObject> SoundSceneObjects(int64_t firstLocalID, int32_t assetsFileID);

// The animation of the first scene (DataFolderOptions::animatorScene): two
// one-second looping clips sampled at 30 frames per second, each moving the
// child "Hand" of "Animated" along one axis (AnimatorSceneHandPosition), and
// a controller of one layer whose state "Slide" plays the first clip and
// goes, at once and without exit time, to "Lift", which plays the second,
// when the trigger "Go" is set. Clips and controller lie in
// "sharedassets0.assets".
inline constexpr int64_t kAnimatorSceneSlideClipID = 5; // in "sharedassets0.assets"
inline constexpr int64_t kAnimatorSceneLiftClipID = 6;
inline constexpr int64_t kAnimatorSceneControllerID = 7;
inline constexpr char kAnimatorSceneObject[] = "Animated";
inline constexpr char kAnimatorSceneChild[] = "Hand";
inline constexpr char kAnimatorSceneTrigger[] = "Go";
inline constexpr char kAnimatorSceneFirstState[] = "Slide";
inline constexpr char kAnimatorSceneSecondState[] = "Lift";
// The child's local position at a clip time in [0, 1] of state 0 or 1.
std::array<float, 3> AnimatorSceneHandPosition(int state, float clipTime);
// The clips and the controller, in the order of their local ids.
std::vector<SceneObject> AnimatorSceneAssets();
std::vector<SceneObject> AnimatorSceneObjects(int64_t firstLocalID, int32_t assetsFileID);

// The built-in resource files and where each built-in shader lives in them.
inline constexpr char kDefaultResourcesFile[] = "kavel default resources";
inline constexpr char kBuiltinExtraFile[] = "Resources/kavel_builtin_extra";
// The paths by which other files name them among their externals.
inline constexpr char kDefaultResourcesExternal[] = "library/kavel default resources";
inline constexpr char kBuiltinExtraExternal[] = "resources/kavel_builtin_extra";
struct BuiltinShaderPlace
{
    const char* folder; // source folder name
    const char* file;
    int64_t localID;
};
inline constexpr size_t kBuiltinShaderCount = 22;
extern const BuiltinShaderPlace kBuiltinShaderPlaces[kBuiltinShaderCount];
// The deferred paths' shaders, which the graphics settings name.
inline constexpr int64_t kDeferredLightsLocalID = 70;
inline constexpr int64_t kDeferredReflectionsLocalID = 71;
inline constexpr int64_t kLegacyDeferredLightsLocalID = 72;
// The light-halo and lens-flare shaders, which the graphics settings name.
inline constexpr int64_t kLightHaloLocalID = 90;
inline constexpr int64_t kLensFlareLocalID = 91;
// The motion-vector shader, which the graphics settings name.
inline constexpr int64_t kMotionVectorsLocalID = 92;
// The sprites' shader and its default material, "Sprite Material".
inline constexpr char kSpriteShaderFolder[] = "Sprites-Default";
inline constexpr int64_t kSpriteMaterialLocalID = 11;
BuiltObject SpriteMaterialObject(int64_t shaderLocalID);

// The built-in shaders in kBuiltinShaderPlaces order, code in compiled
// entries; none when the options name no source folder.
bool ReadBuiltinShaders(const DataFolderOptions& options, std::vector<ShaderAsset>& out, std::string& error);
// Byte runs are stored as one counted run whose node is the array itself:
// ("TypelessData", name, array) > {"size" int, "data" UInt8}. The field
// writer describes containers one level deeper, so the "Array" node it made
// for every field of that name is folded into its parent.
void FoldTypelessData(TypeNode& root, const std::string& name);

// A mesh of one triangle sub-mesh with 16-bit indices and float positions
// only, stored raw (no compression) and readable.
struct MeshSource
{
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<uint16_t> indices;
};
BuiltObject MeshObject(const MeshSource& mesh);
// The built-in meshes and their local ids in the default resources file:
// "icosahedron.fbx" and "icosphere.fbx" enclose the unit sphere,
// "pyramid.fbx" runs from its apex at the origin along +z to a square base of
// half-size 1 at z = 1, "Cube.fbx" spans -0.5 to 0.5. Front faces wind
// clockwise seen from outside.
struct BuiltinMesh
{
    int64_t localID;
    MeshSource mesh;
};
std::vector<BuiltinMesh> BuiltinMeshes();

// The built-in dynamic font "Arial.ttf" in the default resources file: the
// font (size 16, names ["Arial"]) over the embedded font file, its Alpha8
// 256 x 256 atlas texture and its default material on the font shader.
inline constexpr int64_t kBuiltinFontMaterialLocalID = 10100;
inline constexpr int64_t kBuiltinFontShaderLocalID = 10101;
inline constexpr int64_t kBuiltinFontLocalID = 10102;
inline constexpr int64_t kBuiltinFontTextureLocalID = 10103;
inline constexpr char kBuiltinFontShaderFolder[] = "Font";
// The font file's bytes; empty with a message when it cannot be read.
std::vector<uint8_t> ReadBuiltinFont(const DataFolderOptions& options, std::string& error);

// The built-in GUI skin "GameSkin/GameSkin.guiskin" in the default resources
// file: a behaviour asset of the engine's "GUISkin" script (its script asset
// beside it) with the built-in font and twenty styles, and the styles'
// background textures at 11001 to 11026.
inline constexpr int64_t kBuiltinSkinLocalID = 11000;
inline constexpr int64_t kBuiltinSkinScriptLocalID = 12001;
inline constexpr int32_t kBuiltinSkinStyleCount = 20;
void AddBuiltinSkin(SerializedFileBuilder& built);

// One built-in resource file holding the shaders placed in it and, in the
// default resources file, the built-in font over the given font file bytes
// (none when empty).
std::vector<uint8_t> BuildBuiltinResources(const std::vector<ShaderAsset>& shaders, const std::string& file,
                                           const std::vector<uint8_t>& builtinFont = {});
// Every file of the folder; with the archive option, "data.kavel3d" alone.
// The options must pass CheckDataFolderOptions. Empty, with the message in
// error when given, when the built-in shaders cannot be read.
std::vector<DataFile> BuildDataFolder(const DataFolderOptions& options, std::string* error = nullptr);

// Writes the folder (created when missing). False with a message on failure.
bool WriteDataFolder(const std::string& folder, const DataFolderOptions& options, std::string& error);
// Writes the files into the folder, making the folders they need.
bool WriteDataFiles(const std::string& folder, const std::vector<DataFile>& files, std::string& error);

} // namespace tools
