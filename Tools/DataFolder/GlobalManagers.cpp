// The global managers of a player's "globalgamemanagers" file, with the
// values a new project starts with.
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <initializer_list>

namespace tools
{

namespace
{
// Passed as the flags argument of fields in the input, tag, time, 3D physics and quality managers.
// It combines with other bits by OR: the 3D gravity gets 0x800 | 0x200000 = 0x200800.
constexpr uint32_t kManagersNotEditable = 0x800;

// Used by PlayerSettingsObject between the controller count and the bundle identifier. The five
// booleans form one run, so a ratio added to the list must stay ahead of the single Align.
void ManagersAspectRatios(FieldWriter& w)
{
    w.Begin("AspectRatios", "m_SupportedAspectRatios");
    for (const char* ratio : {"4:3", "5:4", "16:10", "16:9", "Others"})
        w.Bool(ratio, true);
    w.Align();
    w.End();
}

// A run of booleans, then the stream is aligned.
void ManagersFlags(FieldWriter& w, std::initializer_list<std::pair<const char*, bool>> flags)
{
    for (const auto& [name, value] : flags)
        w.Bool(name, value);
    // One Align closes the whole run. Aligning inside the loop would pad after each flag and shift
    // every field that follows.
    w.Align();
}
} // namespace

// Opens and closes its own group, so it can stand anywhere a field can, as in the table entries of
// BuildSettingsObject. The flags go to the group only, not to its bytes.
void ZeroHash128(FieldWriter& w, std::string_view name, uint32_t flags)
{
    w.Begin("Hash128", name, flags);
    // Writes sixteen separate fields, bytes[0] to bytes[15], rather than a container, so there is
    // no element count in front of them.
    for (int i = 0; i < 16; ++i)
        w.UInt8("bytes[" + std::to_string(i) + "]", 0);
    w.End();
}

namespace
{
// The flags mark the vector as a whole; x, y and z are written without any.
void ManagersVector3(FieldWriter& w, std::string_view name, float x, float y, float z, uint32_t flags)
{
    w.Begin("Vector3f", name, flags).Float("x", x).Float("y", y).Float("z", z).End();
}
} // namespace

// Only the company and product names come from the options; the rest is fixed. The calls set the
// order of the fields, and the Align calls belong to the layout as much as the values do, so a
// field that is moved, added or dropped shifts what comes after it.
BuiltObject PlayerSettingsObject(const DataFolderOptions& options)
{
    FieldWriter w(129, "PlayerSettings", 8);
    w.Begin("GUID", "productGUID");
    for (int i = 0; i < 4; ++i)
        w.UInt("data[" + std::to_string(i) + "]", 0);
    w.End();
    w.Bool("AndroidProfiler", false).Align();
    w.Int("defaultScreenOrientation", 4);
    w.Int("targetDevice", 2);
    w.Bool("useOnDemandResources", false).Align();
    w.Int("accelerometerFrequency", 60).Align();
    w.String("companyName", options.companyName);
    w.String("productName", options.productName);
    w.PPtr("defaultCursor", "Texture2D", 0, 0);
    w.Begin("Vector2f", "cursorHotspot", 0x200000).Float("x", 0).Float("y", 0).End();
    w.PPtr("m_VirtualRealitySplashScreen", "Texture2D", 0, 0);
    w.Int("defaultScreenWidth", 1024).Int("defaultScreenHeight", 768);
    w.Int("defaultScreenWidthWeb", 960).Int("defaultScreenHeightWeb", 600);
    w.Int("m_RenderingPath", 1).Int("m_MobileRenderingPath", 1).Int("m_ActiveColorSpace", 0);
    w.Bool("m_MTRendering", true).Bool("m_MobileMTRendering", false).Align();
    // The parentheses matter: (6, 1) makes six elements of value 1, while {6, 1} would make the
    // two elements 6 and 1.
    w.Vector("m_StackTraceTypes", std::vector<int32_t>(6, 1), [](FieldWriter& f, int32_t v) { f.Int("data", v); });
    w.Int("iosShowActivityIndicatorOnLoading", -1).Int("androidShowActivityIndicatorOnLoading", -1);
    w.Int("iosAppInBackgroundBehavior", 0).Int("displayResolutionDialog", 1);
    // These eight flags and the twenty below are two runs, each with its own Align. Merging them,
    // or moving a flag from one to the other, changes where padding can fall.
    ManagersFlags(w, {
                         {"iosAllowHTTPDownload", true},
                         {"allowedAutorotateToPortrait", true},
                         {"allowedAutorotateToPortraitUpsideDown", true},
                         {"allowedAutorotateToLandscapeRight", true},
                         {"allowedAutorotateToLandscapeLeft", true},
                         {"useOSAutorotation", true},
                         {"use32BitDisplayBuffer", true},
                         {"disableDepthAndStencilBuffers", false},
                     });
    ManagersFlags(w, {
                         {"defaultIsFullScreen", true},
                         {"defaultIsNativeResolution", true},
                         {"runInBackground", false},
                         {"captureSingleScreen", false},
                         {"Override IPod Music", false},
                         {"Prepare IOS For Recording", false},
                         {"submitAnalytics", true},
                         {"usePlayerLog", true},
                         {"bakeCollisionMeshes", false},
                         {"forceSingleInstance", false},
                         {"resizableWindow", false},
                         {"gpuSkinning", false},
                         {"graphicsJobs", false},
                         {"xboxPIXTextureCapture", false},
                         {"xboxEnableAvatar", false},
                         {"xboxEnableKinect", false},
                         {"xboxEnableKinectAutoTracking", false},
                         {"xboxEnableFitness", false},
                         {"visibleInBackground", false},
                         {"allowFullscreenSwitch", true},
                     });
    w.Int("macFullscreenMode", 2).Int("d3d9FullscreenMode", 1).Int("d3d11FullscreenMode", 1).Align();
    w.UInt("xboxSpeechDB", 0);
    // Three flags that are each aligned on their own. Folding them into one ManagersFlags call
    // would drop the alignment between them.
    w.Bool("xboxEnableHeadOrientation", false).Align();
    w.Bool("xboxEnableGuest", false).Align();
    w.Bool("xboxEnablePIXSampling", false).Align();
    // This run of five booleans continues on the next line and is aligned only at its end.
    w.Bool("n3dsDisableStereoscopicView", false).Bool("n3dsEnableSharedListOpt", true);
    w.Bool("n3dsEnableVSync", false).Bool("uiUse16BitDepthBuffer", false).Bool("ignoreAlphaClear", false).Align();
    w.Int("xboxOneResolution", 0).Int("xboxOneMonoLoggingLevel", 0).Int("xboxOneLoggingLevel", 1);
    w.PPtr("ps3SplashScreen", "Texture2D", 0, 0);
    w.Int("videoMemoryForVertexBuffers", 0).Int("psp2PowerMode", 0);
    w.Bool("psp2AcquireBGM", true).Align();
    w.Int("wiiUTVResolution", 0).Int("wiiUGamePadMSAA", 1);
    // There is no Align after this loop because wiiUAllowScreenCapture continues the run: six
    // booleans, then one Align.
    for (const char* name : {"wiiUSupportsNunchuk", "wiiUSupportsClassicController", "wiiUSupportsBalanceBoard",
                             "wiiUSupportsMotionPlus", "wiiUSupportsProController"})
        w.Bool(name, false);
    w.Bool("wiiUAllowScreenCapture", true).Align();
    w.Int("wiiUControllerCount", 0);
    ManagersAspectRatios(w);
    w.String("bundleIdentifier", "com.Company.ProductName");
    w.String("bundleVersion", "1.0");
    w.PPtrVector("preloadedAssets", "Object", {});
    w.Bool("metroEnableIndependentInputSource", false).Bool("xboxOneDisableKinectGpuReservation", false).Align();
    w.Bool("singlePassStereoRendering", false).Bool("protectGraphicsMemory", false).Align();
    // The product name is stored a second time here as the project name, so both fields follow the
    // same option.
    w.String("cloudProjectId", "").String("projectName", options.productName).String("organizationId", "");
    // The last field needs no Align, since no field follows that would have to start aligned.
    w.Bool("cloudEnabled", false);
    return w.Finish();
}

// Writes the table below as a list, not a map, because names repeat: "Horizontal" has one row for
// keys and one for a joystick, and both must be kept. The eighteen rows share eleven names.
BuiltObject InputManagerObject()
{
    // The rows below fill this struct by position, so a member that is added or moved here changes
    // the meaning of every row.
    struct Axis
    {
        const char* name = "";
        // As the rows use it: 0 for keys and buttons, 1 for mouse movement, 2 for a joystick axis.
        int32_t type = 0;
        const char* positive = "";
        const char* negative = "";
        const char* altPositive = "";
        const char* altNegative = "";
        float gravity = 0, dead = 0.001f, sensitivity = 0.1f;
        bool snap = false, invert = false;
        // Tells apart the axes of one device: the mouse rows use 0 for X, 1 for Y and 2 for the
        // wheel. Key and button rows leave it at 0.
        int32_t axis = 0;
    };
    // In a row the four strings run positive, negative, alternative positive, alternative
    // negative. The joystick's "Vertical" ends in false, true, 1: no snap, inverted, axis 1.
    const std::vector<Axis> axes = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
    };
    FieldWriter w(13, "InputManager", 2);
    w.Vector(
        "m_Axes", axes,
        [](FieldWriter& f, const Axis& a)
        {
            f.Begin("InputAxis", "data", 0, 3);
            f.String("m_Name", a.name).String("descriptiveName", "").String("descriptiveNegativeName", "");
            // The stored order differs from the struct's, with each negative button ahead of its
            // positive one. The first "Horizontal" row is written as left, right, a, d.
            f.String("negativeButton", a.negative, kManagersNotEditable);
            f.String("positiveButton", a.positive, kManagersNotEditable);
            f.String("altNegativeButton", a.altNegative, kManagersNotEditable);
            f.String("altPositiveButton", a.altPositive, kManagersNotEditable);
            f.Float("gravity", a.gravity).Float("dead", a.dead);
            f.Float("sensitivity", a.sensitivity, kManagersNotEditable);
            f.Bool("snap", a.snap).Bool("invert", a.invert).Align();
            // The type is stored near the end although it is the second member of a row. joyNum is
            // 0 for every axis.
            f.Int("type", a.type, kManagersNotEditable).Int("axis", a.axis).Int("joyNum", 0);
            f.End();
        },
        "vector", kManagersNotEditable);
    return w.Finish();
}

BuiltObject TagManagerObject()
{
    // The index is the layer number, so the list keeps all 32 places and unnamed layers stay empty
    // strings. Leaving out the unnamed layer 3 would move "Water" from 4 to 3.
    std::vector<std::string> layers(32);
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    // GameObjectObject takes this number as its layer argument, so the name has to stay at index
    // 5.
    layers[5] = "UI";
    // Where the game's full-screen panels stage the characters they borrow.
    layers[8] = "Stage";
    struct SortingLayer
    {
        std::string name;
        // Stored with the name, so an entry's id does not depend on its place in the list.
        uint32_t id = 0;
    };
    FieldWriter w(78, "TagManager", 2);
    w.StringVector("tags", {}, kManagersNotEditable);
    w.StringVector("layers", layers, kManagersNotEditable);
    w.Vector("m_SortingLayers", std::vector<SortingLayer>{{"Default", 0}, {"Stage", 1}},
             [](FieldWriter& f, const SortingLayer& s)
             { f.Begin("SortingLayerEntry", "data").String("name", s.name).UInt("uniqueID", s.id).Align().End(); });
    return w.Finish();
}

// Lists each script of the folder as a reference into the scripts file. Behaviours of classes A, B
// and A share two scripts, which gives {1, 2} and {1, 3}.
BuiltObject MonoManagerObject(const DataFolderOptions& options)
{
    std::vector<std::pair<int32_t, int64_t>> scripts;
    // Only the number of scripts matters here, since the local id comes from the position. The
    // scripts file therefore has to store its scripts in the order of DataFolderScripts.
    for (size_t i = 0; i < DataFolderScripts(options).size(); ++i)
        scripts.emplace_back(kScriptsFileID, ScriptLocalID(i));
    FieldWriter w(116, "MonoManager", 2);
    w.PPtrVector("m_Scripts", "MonoScript", scripts, 0, "set");
    w.StringVector("m_AssemblyNames", AssemblyNames(options));
    return w.Finish();
}

std::vector<std::string> AssemblyNames(const DataFolderOptions& options)
{
    // The given list is kept as it is, order and repeated names included; the loop only appends.
    std::vector<std::string> names = options.assemblies;
    // Runs over the folder's scripts rather than options.behaviours, so the assembly of the canvas
    // image script is added too. The search sees names added earlier in the loop: with
    // KavelEngine.dll given and scripts in A.dll, A.dll and B.dll, the result is KavelEngine.dll,
    // A.dll, B.dll. The comparison is exact, case included.
    for (const ScriptBehaviourOption& b : DataFolderScripts(options))
        if (std::find(names.begin(), names.end(), b.assembly) == names.end())
            names.push_back(b.assembly);
    return names;
}

// The file ids are written as passed, so they must match the order of externals in the file that
// will hold this object. With the default arguments every reference is {0, 0}.
BuiltObject GraphicsSettingsObject(int32_t spriteMaterialFileID, int64_t spriteMaterialPathID,
                                   int32_t builtinShadersFileID)
{
    // The order of the rows is the order in which the settings are stored. A row without a shader
    // stays in the table because its setting is still written, with an empty reference.
    const struct
    {
        const char* name;
        int64_t shaderID; // 0: none
    } builtins[] = {
        {"m_Deferred", kDeferredLightsLocalID},
        {"m_DeferredReflections", kDeferredReflectionsLocalID},
        {"m_ScreenSpaceShadows", 0},
        {"m_LegacyDeferred", kLegacyDeferredLightsLocalID},
        {"m_DepthNormals", 0},
        {"m_MotionVectors", kMotionVectorsLocalID},
        {"m_LightHalo", kLightHaloLocalID},
        {"m_LensFlare", kLensFlareLocalID},
    };
    FieldWriter w(30, "GraphicsSettings", 7);
    for (const auto& b : builtins)
    {
        // Both halves of the reference are cleared together, so no local id is left without its
        // file. With file 3, m_Deferred becomes {3, 70} and m_DepthNormals {0, 0}; with file 0 all
        // eight are {0, 0}.
        const bool named = builtinShadersFileID != 0 && b.shaderID != 0;
        w.Begin("BuiltinShaderSettings", b.name)
            .Int("m_Mode", 1)
            .PPtr("m_Shader", "Shader", named ? builtinShadersFileID : 0, named ? b.shaderID : 0)
            .End();
    }
    w.PPtrVector("m_AlwaysIncludedShaders", "Shader", {});
    w.PPtrVector("m_PreloadedShaders", "ShaderVariantCollection", {});
    // Does not depend on builtinShadersFileID: the material can be set while the shaders above are
    // left out, and the reverse.
    w.PPtr("m_SpritesDefaultMaterial", "Material", spriteMaterialFileID, spriteMaterialPathID);
    for (const char* name : {"m_ShaderSettings_Tier1", "m_ShaderSettings_Tier2", "m_ShaderSettings_Tier3"})
        w.Begin("PlatformShaderSettings", name).Bool("useCascadedShadowMaps", false).Align().End();
    return w.Finish();
}

BuiltObject TimeManagerObject()
{
    FieldWriter w(5, "TimeManager", 1);
    // 0.02 s makes 50 fixed steps a second. The 1/3 s below has room for 16 whole steps, 16 x 0.02
    // = 0.32.
    w.Float("Fixed Timestep", 0.02f, kManagersNotEditable);
    w.Float("Maximum Allowed Timestep", 1.0f / 3.0f, kManagersNotEditable);
    w.Float("m_TimeScale", 1.0f, kManagersNotEditable);
    return w.Finish();
}

BuiltObject PhysicsManagerObject()
{
    FieldWriter w(55, "PhysicsManager", 2);
    ManagersVector3(w, "m_Gravity", 0.0f, -9.81f, 0.0f, kManagersNotEditable | 0x200000);
    w.PPtr("m_DefaultMaterial", "PhysicMaterial", 0, 0, kManagersNotEditable);
    w.Float("m_BounceThreshold", 2.0f, kManagersNotEditable);
    w.Float("m_SleepThreshold", 0.005f).Float("m_DefaultContactOffset", 0.01f);
    w.Int("m_SolverIterationCount", 6).Int("m_SolverVelocityIterations", 1);
    ManagersFlags(w, {{"m_QueriesHitTriggers", true}, {"m_EnableAdaptiveForce", false}});
    // One word per layer and one bit per other layer, matching the 32 layers of the tag manager.
    // With every bit set, all layers collide with one another.
    w.Vector("m_LayerCollisionMatrix", std::vector<uint32_t>(32, 0xFFFFFFFFu),
             [](FieldWriter& f, uint32_t v) { f.UInt("data", v); }, "vector", 0x1);
    return w.Finish();
}

BuiltObject Physics2DSettingsObject()
{
    FieldWriter w(19, "Physics2DSettings", 2);
    // Written out here because ManagersVector3 would add a z component. Unlike the 3D gravity, it
    // carries only the 0x200000 flag.
    w.Begin("Vector2f", "m_Gravity", 0x200000).Float("x", 0.0f).Float("y", -9.81f).End();
    w.PPtr("m_DefaultMaterial", "PhysicsMaterial2D", 0, 0);
    w.Int("m_VelocityIterations", 8).Int("m_PositionIterations", 3);
    w.Float("m_VelocityThreshold", 1.0f).Float("m_MaxLinearCorrection", 0.2f).Float("m_MaxAngularCorrection", 8.0f);
    w.Float("m_MaxTranslationSpeed", 100.0f).Float("m_MaxRotationSpeed", 360.0f);
    w.Float("m_MinPenetrationForPenalty", 0.01f).Float("m_BaumgarteScale", 0.2f);
    w.Float("m_BaumgarteTimeOfImpactScale", 0.75f).Float("m_TimeToSleep", 0.5f);
    w.Float("m_LinearSleepTolerance", 0.01f).Float("m_AngularSleepTolerance", 2.0f);
    ManagersFlags(w, {{"m_QueriesHitTriggers", true}, {"m_QueriesStartInColliders", true},
                      {"m_ChangeStopsCallbacks", false}});
    // The 2D physics keeps a matrix of its own, so a change to the one in PhysicsManagerObject has
    // no effect here.
    w.Vector("m_LayerCollisionMatrix", std::vector<uint32_t>(32, 0xFFFFFFFFu),
             [](FieldWriter& f, uint32_t v) { f.UInt("data", v); }, "vector", 0x1);
    return w.Finish();
}

// The one manager here that can be written in either byte order. Entries are stored in the order
// given, without sorting or removing duplicates, so the caller decides both.
BuiltObject ScriptMapperObject(const std::vector<ShaderNameEntry>& shaders, bool preloadShaders, bool bigEndian)
{
    FieldWriter w(94, "ScriptMapper", 1, bigEndian);
    w.Begin("NameToObjectMap", "m_Shaders");
    w.Vector(
        "m_ObjectToName", shaders,
        [](FieldWriter& f, const ShaderNameEntry& e)
        { f.Begin("pair", "data").PPtr("first", "Shader", e.fileID, e.pathID).String("second", e.name).End(); },
        "map");
    w.End();
    w.Bool("m_PreloadShaders", preloadShaders);
    return w.Finish();
}

BuiltObject DelayedCallManagerObject()
{
    // There are no fields to write, but the object still takes its place: slot 8, local id 9.
    return FieldWriter(98, "DelayedCallManager", 1).Finish();
}

BuiltObject CloudWebServicesManagerObject()
{
    return FieldWriter(301, "CloudWebServicesManager", 1).Finish();
}

BuiltObject NetworkManagerObject()
{
    // The table is written empty; this type only lets the entry writer below spell out an entry: a
    // GUID of four words, then a reference to a game object.
    struct PrefabEntry
    {
        uint32_t guid[4];
        int32_t fileID;
        int64_t pathID;
    };
    FieldWriter w(149, "NetworkManager", 1);
    w.Int("m_DebugLevel", 0).Float("m_Sendrate", 15.0f);
    w.Vector(
        "m_AssetToPrefab", std::vector<PrefabEntry>(),
        [](FieldWriter& f, const PrefabEntry& e) {
            f.Begin("pair", "data").Begin("GUID", "first");
            f.UInt("data[0]", e.guid[0]).UInt("data[1]", e.guid[1]).UInt("data[2]", e.guid[2]).UInt("data[3]", e.guid[3]);
            f.End().PPtr("second", "GameObject", e.fileID, e.pathID).End();
        },
        "map", 0x1);
    return w.Finish();
}

BuiltObject MasterServerInterfaceObject()
{
    return FieldWriter(155, "MasterServerInterface", 1).Finish();
}

BuiltObject KavelAnalyticsManagerObject()
{
    return FieldWriter(303, "KavelAnalyticsManager", 1).Finish();
}

// The nested groups keep repeated names apart: m_Enabled occurs at the top level and in each of
// the three groups. The Align calls after single strings and flags are part of the layout.
BuiltObject KavelConnectSettingsObject()
{
    FieldWriter w(310, "KavelConnectSettings", 1);
    w.Bool("m_Enabled", false).Bool("m_TestMode", false).Align();
    w.String("m_TestEventUrl", "", 0, 1).Align();
    w.String("m_TestConfigUrl", "", 0, 1).Align();
    w.Begin("CrashReportingSettings", "CrashReportingSettings");
    w.String("m_EventUrl", "", 1, 1).Align().Bool("m_Enabled", false, 1).Align();
    w.End();
    w.Begin("KavelPurchasingSettings", "KavelPurchasingSettings");
    w.Bool("m_Enabled", false, 1).Bool("m_TestMode", false, 1).Align();
    w.End();
    w.Begin("KavelAnalyticsSettings", "KavelAnalyticsSettings");
    // m_InitializeOnStartup is the only flag set to true here, while m_Enabled beside it stays
    // false.
    w.Bool("m_Enabled", false).Bool("m_InitializeOnStartup", true).Bool("m_TestMode", false).Align();
    w.String("m_TestEventUrl", "", 0, 1).Align();
    w.String("m_TestConfigUrl", "", 0, 1).Align();
    w.End();
    return w.Finish();
}

BuiltObject BuildSettingsObject(const DataFolderOptions& options)
{
    struct ClassHash
    {
        int32_t classID = 0;
    };
    // An entry needs no data, since its writer below puts out two zero hashes without reading it.
    struct ScriptHash
    {
        int32_t unused = 0;
    };
    FieldWriter w(141, "BuildSettings", 2);
    // The position in this list is the scene's build index, so reordering it means reordering the
    // level files as well.
    w.StringVector("scenes", options.scenes);
    w.StringVector("preloadedPlugins", {});
    w.StringVector("enabledVRDevices", {});
    // Seven booleans in one run, aligned once before the version string. Only isDebugBuild comes
    // from the options.
    w.Bool("hasShadows", true).Bool("hasSoftShadows", true).Bool("hasLocalLightShadows", true);
    w.Bool("enableDynamicBatching", true).Bool("isDebugBuild", options.debugBuild).Bool("usesOnMouseEvents", true);
    w.Bool("hasClusterRendering", false).Align();
    w.String("m_Version", "5.4.1f1");
    w.String("m_AuthToken", "");
    // No bundle of the default data stores type hashes, so both tables are empty.
    w.Vector(
        "runtimeClassHashes", std::vector<ClassHash>{},
        [](FieldWriter& f, const ClassHash& h)
        {
            // A class entry is keyed by its class id, whereas a script entry in the next table is
            // keyed by a hash.
            f.Begin("pair", "data").Int("first", h.classID);
            ZeroHash128(f, "second");
            f.End();
        },
        "map");
    w.Vector(
        "scriptHashes", std::vector<ScriptHash>{},
        [](FieldWriter& f, const ScriptHash&)
        {
            f.Begin("pair", "data");
            ZeroHash128(f, "first");
            ZeroHash128(f, "second");
            f.End();
        },
        "map");
    // OpenGL ES 3 first, then OpenGL ES 2.
    w.Vector("m_GraphicsAPIs", std::vector<int32_t>{11, 8}, [](FieldWriter& f, int32_t v) { f.Int("data", v); });
    return w.Finish();
}

BuiltObject QualitySettingsObject()
{
    // Holds only what differs between the levels; values common to all of them, such as
    // shadowProjection, are constants in the writer below. Rows are filled by position.
    struct Level
    {
        const char* name;
        int32_t pixelLights, shadows, shadowResolution, shadowCascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing;
        bool soft, softVegetation, probes, billboards;
        int32_t vSync;
        float lodBias;
        int32_t raycastBudget;
    };
    const std::vector<Level> levels = {
        {"Fastest", 0, 0, 0, 1, 15, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
        {"Fast", 0, 0, 0, 1, 20, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
        {"Simple", 1, 1, 0, 1, 20, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64},
        {"Good", 2, 2, 1, 2, 40, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 2, 70, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
        {"Fantastic", 4, 2, 2, 4, 150, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
    };
    // A compile-time constant, so the lambda below can use it without capturing it. The lambda's
    // writer is called q because f is taken here.
    constexpr uint32_t f = kManagersNotEditable;
    FieldWriter w(47, "QualitySettings", 5);
    // An index into the levels above, counted from 0: 5 is "Fantastic", the last of six. If a
    // level is removed, this has to change with it.
    w.Int("m_CurrentQuality", 5, f);
    w.Vector(
        "m_QualitySettings", levels,
        [](FieldWriter& q, const Level& l)
        {
            q.Begin("QualitySetting", "data", 0, 2);
            q.String("name", l.name, f);
            q.Int("pixelLightCount", l.pixelLights, f).Int("shadows", l.shadows, f);
            q.Int("shadowResolution", l.shadowResolution, f).Int("shadowProjection", 1, f);
            q.Int("shadowCascades", l.shadowCascades, f).Float("shadowDistance", l.shadowDistance, f);
            // Both sets of splits are written for every level, whatever its shadowCascades value
            // is.
            q.Float("shadowNearPlaneOffset", 2, f).Float("shadowCascade2Split", 1.0f / 3.0f, f);
            // The splits at 1/15, 3/15 and 7/15 make each cascade twice as deep as the one before:
            // 1, 2, 4 and 8 fifteenths. At the 150 units of "Fantastic" they fall at 10, 30 and
            // 70.
            ManagersVector3(q, "shadowCascade4Split", 1.0f / 15.0f, 0.2f, 7.0f / 15.0f, f | 0x200000);
            q.Int("blendWeights", l.blendWeights, f).Int("textureQuality", l.textureQuality, f);
            q.Int("anisotropicTextures", l.anisotropic, f).Int("antiAliasing", l.antiAliasing, f);
            q.Bool("softParticles", l.soft, f).Bool("softVegetation", l.softVegetation, f | 0x1);
            q.Bool("realtimeReflectionProbes", l.probes, f).Bool("billboardsFaceCameraPosition", l.billboards, f);
            q.Align();
            q.Int("vSyncCount", l.vSync, f).Float("lodBias", l.lodBias, f).Int("maximumLODLevel", 0, f);
            q.Int("particleRaycastBudget", l.raycastBudget, f).Int("asyncUploadTimeSlice", 2, f);
            q.Int("asyncUploadBufferSize", 4, f).Align();
            q.End();
        },
        "vector", f);
    w.Int("m_StrippedMaximumLODLevel", 0);
    return w.Finish();
}

// Works on a copy, so the caller's entries keep their spelling and order. All assets are taken to
// lie in the one file fileID.
BuiltObject ResourceManagerObject(const std::vector<ResourceEntry>& entries, int32_t fileID)
{
    struct Dependency
    {
        int32_t unused = 0;
    };
    // The manager looks paths up lower-cased, in a sorted map.
    std::vector<ResourceEntry> container = entries;
    // Changes only the ASCII letters A to Z; other bytes, such as those of accented letters in
    // UTF-8, stay as they are. "Textures/Hero" becomes "textures/hero".
    for (ResourceEntry& e : container)
        for (char& c : e.path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    // Has to come after the lower-casing, because capitals sort before small letters: "Zebra"
    // would precede "apple", but "zebra" follows it. Paths that differ only in case are equal by
    // now; both are kept, in the order given.
    std::stable_sort(container.begin(), container.end(),
                     [](const ResourceEntry& a, const ResourceEntry& b) { return a.path < b.path; });
    FieldWriter w(147, "ResourceManager", 1);
    w.Vector(
        "m_Container", container,
        [fileID](FieldWriter& f, const ResourceEntry& e)
        {
            // An entry with local id 0 gets file id 0 as well, making a proper empty reference.
            // With fileID 2, local id 5 gives {2, 5} and local id 0 gives {0, 0}.
            f.Begin("pair", "data").String("first", e.path).PPtr("second", "Object", e.localID == 0 ? 0 : fileID, e.localID).End();
        },
        "map");
    w.Vector("m_DependentAssets", std::vector<Dependency>{},
             [](FieldWriter& f, const Dependency&)
             {
                 f.Begin("ResourceManager_Dependency", "data");
                 f.PPtr("m_Object", "Object", 0, 0);
                 f.PPtrVector("m_Dependencies", "Object", {});
                 f.End();
             });
    return w.Finish();
}

// Every list is written empty. The two structs and the entry writers only spell out what an entry
// would hold, and the Align calls between the lists belong to the layout.
BuiltObject RuntimeInitializeOnLoadManagerObject()
{
    struct ClassInfo
    {
        std::string name;
    };
    struct MethodInfo
    {
        std::string name;
    };
    FieldWriter w(300, "RuntimeInitializeOnLoadManager", 1);
    w.StringVector("m_AssemblyNames", {});
    w.StringVector("m_NamespaceNames", {}).Align();
    w.Vector("m_ClassInfos", std::vector<ClassInfo>{},
             [](FieldWriter& f, const ClassInfo& c)
             {
                 f.Begin("ClassInfo", "data");
                 f.Int("m_AssemblyNameIndex", 0).Int("m_NamespaceIndex", 0).Align();
                 f.String("m_ClassName", c.name).Align();
                 f.Int("m_NumOfMethods", 0).Int("m_MethodIndex", 0).Align();
                 f.Bool("m_IsKavelClass", false).Align();
                 f.End();
             });
    w.Align();
    w.Vector("m_ClassMethodInfos", std::vector<MethodInfo>{},
             [](FieldWriter& f, const MethodInfo& m)
             {
                 f.Begin("ClassMethodInfo", "data");
                 f.Int("m_ClassIndex", 0).String("m_MethodName", m.name).Align().Int("m_OrderNumber", 0).Align();
                 f.End();
             });
    w.Align();
    // Gives the four lists below their element type, which a bare {} could not supply.
    const std::vector<int32_t> none;
    // The four lists follow each other in this order, with a single Align after the last.
    for (const char* name : {"m_BeforeKavelMethodExecutionOrders", "m_AfterKavelMethodExecutionOrders",
                             "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"})
        w.Vector(name, none, [](FieldWriter& f, int32_t v) { f.Int("data", v); });
    w.Align();
    return w.Finish();
}

} // namespace tools
