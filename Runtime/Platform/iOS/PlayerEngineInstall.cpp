#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

#include "Classes/DisplayManager.h"
#include "Classes/KavelAppController.h"
#include "Classes/WWWConnection.h"
#include "Game/GameImage.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/AnimationInstall.h"
#include "Runtime/Animation/DirectorBindings.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/BillboardParams.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/RenderSettingsSources.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/LODGroupManager.h"
#include "Runtime/Meshes/SkinnedMeshSlots.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/Web/TransportiPhone.h"
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"
#include "Runtime/Network/Web/WebInstall.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Particles/ParticlesInstall.h"
#include "Runtime/Physics/PhysicsInstall.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystem.h"
#include "Runtime/Cloud/CloudInstall.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Platform/System/DriverOptions.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/PlatformBindings.h"
#include "Runtime/Platform/iOS/PlayerFonts.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/PendingMessageQueue.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPassRuntime.h"
#include "Runtime/Text/TextInstall.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/UI/IMGUI/IMGUIInstall.h"
#include "Runtime/UI/UIInstall.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <cstring>
#include <vector>

namespace
{
struct PlayerScriptImage
{
    const char* name;
    const srt::ImageRegistration* registrations;
    size_t count;
};

std::vector<PlayerScriptImage>& PlayerScriptImages()
{
    static std::vector<PlayerScriptImage> images;
    return images;
}

void DeclarePlayerScriptImages()
{
    kvapi::DeclareKavelEngineImage();
    kvui::DeclareUIToolkitImage();
    kvgame::DeclareGameImage();
    for (const PlayerScriptImage& image : PlayerScriptImages())
        srt::DeclareImage(image.name, image.registrations, image.count);
}

// The player loop's per-frame input steps, and the quit flag the player's
// own quit sets.
void InstallInputSteps(PlayerSubsystems& subsystems)
{
    subsystems.processInput = []
    {
        if (InputManager* input = GetInputManagerPtr())
            input->ProcessInput();
    };
    subsystems.inputEndFrame = []
    {
        if (InputManager* input = GetInputManagerPtr())
            input->InputEndFrame();
    };
    subsystems.isInputResetRequested = []
    {
        const InputManager* input = GetInputManagerPtr();
        return input != nullptr && input->GetResetRequest();
    };
    subsystems.resetInput = []
    {
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInput();
    };
    subsystems.setInputQuitFlag = []
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetShouldQuit(true);
    };
}

void InstallInitializeModules()
{
    ModuleCallbacks& modules = GetModuleCallbacks();
    RunModuleRegistrations(modules);
    modules.initialize.Invoke();
}

void InstallCleanupModules()
{
    ModuleCallbacks& modules = GetModuleCallbacks();
    RunModuleRegistrations(modules);
    modules.cleanup.Invoke();
}

// KavelEngine.SendMouseEvents::DoSendMouseEvents(1); skipped when the
// scripting assembly has no such method.
void InstallSendMouseEvents()
{
    const ScriptingMethodPtr method = GetScriptingClassTable().method_SendMouseEvents_DoSendMouseEvents;
    if (method == nullptr)
        return;
    int32_t argument = 1;
    void* arguments[] = {&argument};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

// Batch mode still makes the device (off-screen cameras render there) but
// runs with none when no back end is linked; otherwise a device must be made.
bool InstallInitializeGfxDevice()
{
    if (IsBatchMode() && !HasRealGfxDeviceBackEnd())
        return true;
    const PlayerSubsystems& subsystems = GetPlayerSubsystems();
    return subsystems.createGfxDevice != nullptr && subsystems.createGfxDevice();
}

void InstallSendMessageToEveryone(const char* name, bool argument)
{
    const MessageIdentifier* const messages[] = {&kOnApplicationPause, &kOnApplicationFocus};
    for (const MessageIdentifier* message : messages)
    {
        if (std::strcmp(message->messageName, name) != 0)
            continue;
        MessageData data;
        data.SetBool(argument);
        SendMessageToEveryone(*message, data);
    }
}

ImageFilter ToImageFilter(const MonoBehaviourImageFilter& filter)
{
    ImageFilter result;
    result.component = static_cast<Component*>(filter.behaviour);
    result.renderFunc = filter.callback;
    result.transformsToLDR = filter.transformsToLDR;
    result.afterOpaque = filter.opaque;
    return result;
}

// The script side of rendering: "OnRenderObject" behaviours and the
// camera's static script events.
void InstallRenderScriptHooks()
{
    MonoBehaviourModuleHooks behaviours;
    behaviours.addRenderObjectBehaviour = [](BehaviourListNode& node)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddRenderObjectBehaviour(node);
    };
    // A script's image effect becomes a filter of its game object's camera.
    behaviours.addImageFilter = [](Component& camera, const MonoBehaviourImageFilter& filter)
    { static_cast<Camera&>(camera).AddImageFilter(ToImageFilter(filter)); };
    behaviours.removeImageFilter = [](Component& camera, const MonoBehaviourImageFilter& filter)
    { static_cast<Camera&>(camera).RemoveImageFilter(ToImageFilter(filter)); };
    behaviours.convertCollision = [](const void* record) -> ScriptingObjectPtr
    {
        IPhysics* physics = GetIPhysics();
        return physics != nullptr ? physics->ConvertCollisionToScripting(record) : nullptr;
    };
    behaviours.convertCollision2D = [](const void* record) -> ScriptingObjectPtr
    {
        IPhysics2D* physics = GetIPhysics2D();
        return physics != nullptr ? physics->ConvertCollisionToScripting(record) : nullptr;
    };
    FillAudioFilterHooks(behaviours);
    FillIMGUIBehaviourHooks(behaviours);
    SetMonoBehaviourModuleHooks(&behaviours);

    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.callOnRenderObject = [](Behaviour& behaviour)
    { static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject(); };
    hooks.addScriptImageFilters = [](Camera& camera)
    {
        GameObject* gameObject = camera.GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component->IsDerivedFrom(MonoBehaviour::kClassID) &&
                static_cast<MonoBehaviour*>(component)->GetEnabled())
                static_cast<MonoBehaviour*>(component)->AddImageEffects();
        }
    };
    hooks.fireCameraScriptEvent = [](Camera& camera, int32_t event)
    {
        if (GetMonoManagerPtr() == nullptr)
            return;
        const ScriptingClassTable& table = GetScriptingClassTable();
        const ScriptingMethodPtr methods[] = {table.method_Camera_FireOnPreCull, table.method_Camera_FireOnPreRender,
                                              table.method_Camera_FireOnPostRender};
        const ScriptingMethodPtr method = methods[event];
        if (method == nullptr)
            return;
        void* arguments[] = {ScriptingWrapperForInstanceID(camera.GetInstanceID())};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method, nullptr, arguments, &exception, false);
        if (exception != nullptr)
            LogScriptingException(exception, camera.GetInstanceID(), "");
    };
    SetRenderModuleHooks(&hooks);
}

// The cloud services' platform facts and endpoints, from this layer and the
// stand-in's options.
void InstallCloudPlatformFacts()
{
    using namespace KavelEngine::CloudWebService;
    CloudPlatformFacts& facts = GetCloudPlatformFacts();
    facts.deviceModel = [] { return std::string(GetDeviceModel()); };
    facts.operatingSystem = [] { return GetOperatingSystemString(); };
    facts.processorType = [] { return std::string(GetProcessorTypeName()); };
    facts.deviceUniqueIdentifier = [] { return std::string(GetDeviceUniqueIdentifier()); };
    facts.applicationVersion = [] { return GetApplicationInfo().applicationVersion; };
    facts.bundleIdentifier = [] { return GetApplicationInfo().bundleIdentifier; };
    facts.installMode = [] { return std::string(GetInstallModeName(GetApplicationInfo().installMode)); };
    facts.installStore = [] {
        const ApplicationInfo& info = GetApplicationInfo();
        if (info.installerName.empty() && info.installMode == kInstallModeStore)
            return std::string("Apple Store");
        return info.installerName;
    };
    facts.systemLanguageName = [] {
        static const char* const kCloudLanguageNames[] = {
            "Afrikaans", "Arabic",     "Basque",     "Belarusian", "Bulgarian",     "Catalan",        "Chinese",
            "Czech",     "Danish",     "Dutch",      "English",    "Estonian",      "Faroese",        "Finnish",
            "French",    "German",     "Greek",      "Hebrew",     "Hungarian",     "Icelandic",      "Indonesian",
            "Italian",   "Japanese",   "Korean",     "Latvian",    "Lithuanian",    "Norwegian",      "Polish",
            "Portuguese", "Romanian",  "Russian",    "SerboCroatian", "Slovak",     "Slovenian",      "Spanish",
            "Swedish",   "Thai",       "Turkish",    "Ukrainian",  "Vietnamese",    "ChineseSimplified",
            "ChineseTraditional", "Unknown"};
        const int32_t language = GetSystemLanguage();
        const int32_t count = static_cast<int32_t>(sizeof(kCloudLanguageNames) / sizeof(kCloudLanguageNames[0]));
        return std::string(kCloudLanguageNames[language >= 0 && language < count ? language : count - 1]);
    };
    facts.screenWidth = [] { return GetScreenManager().GetWidth(); };
    facts.screenHeight = [] { return GetScreenManager().GetHeight(); };
    facts.screenDpi = [] { return static_cast<int32_t>(GetScreenManager().GetDPI()); };
    facts.gyroscopeAvailable = [] {
        IOSPlatformServices& services = GetIOSPlatformServices();
        return services.isGyroAvailable != nullptr && services.isGyroAvailable();
    };
    facts.multiTouchEnabled = [] { return IsMultiTouchEnabled(); };
    facts.touchPressureAvailable = [] { return IsForceTouchAvailable(); };
    facts.md5 = [](const void* data, size_t length, uint8_t (&digest)[16]) { ComputeMD5(data, length, digest); };
    facts.setPreference = [](const std::string& key, const std::string& value) {
        return PlayerPrefs::SetString(key, value);
    };
    facts.getPreference = [](const std::string& key, const std::string& defaultValue) {
        return PlayerPrefs::GetString(key, defaultValue);
    };
    // The options are parsed after this install: the endpoints are taken at engine start.
    RuntimeStaticRegistry::Add(
        [](void*) {
            const sys::DriverOptions& options = sys::GetAppliedDriverOptions();
            CloudSettings& settings = GetCloudSettings();
            settings.statisticsBaseUrl = options.cloudStatisticsUrl;
            settings.configBaseUrl = options.cloudConfigUrl;
            settings.eventsUrl = options.cloudEventsUrl;
        },
        nullptr, -1, nullptr);
}

} // namespace

void InstallPlayerEngineInterface()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.registerClassList = &RegisterClassList;
    InstallPlatformBindings();
    AddAnimationToBuildLists();
    AddPlayerFonts();
    AddTextEngineParts();
    AddParticleSystemRegistrations();
    AddPhysicsClassRegistrations();
    AddPhysics2DEngineParts();
    AddAudioClassesAndModule();
    AddUIEngineParts();
    InstallWebConnectionEntryPoints();
    AddWebEngineParts();
    AddLegacyNetworkEngineParts();
    InstallCloudPlatformFacts();
    AddCloudEngineParts();
    subsystems.initializeModules = &InstallInitializeModules;
    subsystems.cleanupModules = &InstallCleanupModules;
    subsystems.freeScriptHeldRecords = &FreeCoroutinesHeldByManaged;
    subsystems.stopScriptingRuntime = &StopScriptingRuntime;
    subsystems.sendMouseEvents = &InstallSendMouseEvents;
    subsystems.syncPlayerPrefs = &PlayerPrefs::Sync;
    subsystems.drainPendingMessages = &DrainPendingMessages;
    subsystems.runPendingFinalizers = &ScriptingRunPendingFinalizers;
    InstallInputSteps(subsystems);
    subsystems.resolveVertexFormats = &ResolveStaticVertexFormats;
    // The material code's shared state is the built-in materials it keeps.
    subsystems.cleanupMaterialState = &Material::CleanupClass;
    subsystems.applyGraphicsSettings = [] { GetGraphicsSettings().WarmUpPreloadedShaders(); };
    subsystems.updateMouseInsideScreen = &UpdateMouseInsideScreen;
    subsystems.getDisplayCount = [] { return static_cast<int32_t>(DisplayManagerGetCount()); };
    subsystems.isDisplayActive = &KavelIsDisplayActive;
    InstallGpuRequirementsCheck();
    subsystems.setShaderTimeValues = &SetBuiltinTimeAndColorSpaceValues;
    subsystems.createGfxDevice = &CreatePlayerGfxDevice;
    GfxDeviceCreationSlots& gfxSlots = GetGfxDeviceCreationSlots();
    gfxSlots.getSelectedRenderingAPI = &KavelSelectedRenderingAPI;
    gfxSlots.getProcessorCount = [] { return static_cast<int32_t>(ShellProcessorCount()); };
    gfxSlots.createTextureLookupMap = &CreateTextureLookupMap;
    InstallRenderTextureSlots();
    InstallSkinnedMeshSlots();
    InstallRenderManagerSlots();
    InstallImageFilterSlots();
    InstallCommandBufferSlots();
    InstallBillboardSlots();
    InstallRenderScriptHooks();
    InstallRenderSettingsSources();
    // The realtime GI module starts with the runtime statics.
    RegisterEnlightenRuntimeStatic();
    subsystems.releaseSkyboxBuffers = &ReleaseSkyboxBuffers;
    gfxSlots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
    { return CreateThreadedGfxDeviceClient(renderer, flags); };
    InstallSharedPassContextSlots();
    InstallShaderPassRuntime();
    InstallShaderAssetSlots();
    InstallMaterialSlots();
    // A chosen quality level reaches the textures and the LOD group manager.
    QualitySettingsTargets qualityTargets;
    FillTextureQualitySettingsTargets(qualityTargets);
    FillLODQualitySettingsTargets(qualityTargets);
    SetQualitySettingsTargets(qualityTargets);

    KavelEngineInterface& engine = GetKavelEngineInterface();
    engine.startScriptingRuntime =
        [](const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
    {
        // The engine's scripting API and the game are compiled in; the runtime
        // registers them at start, once per process, the engine's image first.
        static const bool imagesDeclared = (DeclarePlayerScriptImages(), true);
        (void)imagesDeclared;
        return StartScriptingRuntime(configFolder, dataFolder, argc, argv);
    };
    engine.initializeRuntime = [] { InitializeRuntime(0, nullptr); };
    engine.createAssetCatalogHandler = &CreateAssetCatalogFileSystemHandler;
    engine.destroyAssetCatalogHandler = &DestroyAssetCatalogFileSystemHandler;
    engine.playerInitEngineNoGraphics = &PlayerInitEngineNoGraphics;
    engine.readGfxThreadingOptions = &ReadGfxThreadingOptions;
    engine.initializeGfxDevice = &InstallInitializeGfxDevice;
    engine.playerInitEngineGraphics = &PlayerInitEngineGraphics;
    engine.playerLoadFirstLevel = &PlayerLoadFirstLevel;
    engine.beginFrameStats = []
    {
        if (PlayerGfxDevice* device = GetPlayerGfxDevice())
            device->BeginFrameStats();
    };
    engine.playerQuit = [] { PlayerQuit(); };
    engine.cleanupRuntime = &CleanupRuntime;
    engine.playerLoop = &PlayerLoop;
    // Scripts (Application.Quit) and the player's own quit set the flag.
    engine.isQuitRequested = []
    {
        const InputManager* input = GetInputManagerPtr();
        return input != nullptr && input->ShouldQuit();
    };
    engine.createLowerResBlitTexture = [] { GetLowerResBlitTexture(); };
    engine.getPlayerPause = [] { return static_cast<int32_t>(GetPlayerPause()); };
    engine.setPlayerPause = [](int32_t state, bool notify) { SetPlayerPause(static_cast<PlayerPause>(state), notify); };
    engine.sendMessageToEveryone = &InstallSendMessageToEveryone;

    engine.areBuildSettingsLoaded = [] { return GetBuildSettingsPtr() != nullptr; };
    engine.getBuildGraphicsAPIs = [](int32_t* out, int maxCount)
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        if (build == nullptr)
            return 0;
        const int length = static_cast<int>(build->m_GraphicsAPIs.size());
        for (int i = 0; i < length && i < maxCount; ++i)
            out[i] = build->m_GraphicsAPIs[static_cast<size_t>(i)];
        return length;
    };
    engine.getTargetFrameRate = &GetTargetFrameRate;
    engine.getQualityAntiAliasing = [](int32_t& samples)
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        if (quality == nullptr)
            return false;
        samples = quality->GetCurrent().antiAliasing;
        return true;
    };
    engine.getAppBackgroundBehavior = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
    };
    engine.getDefaultScreenOrientation = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->defaultScreenOrientation : 0;
    };
    engine.getDisableDepthAndStencil = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->disableDepthAndStencilBuffers;
    };
    engine.getUseOSAutorotation = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->useOSAutorotation;
    };
    engine.getAccelerometerFrequency = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->accelerometerFrequency : 0;
    };
}

// The web layer's transport runs over the shell's connections, and the
// connections report back into it.
void InstallWebConnectionEntryPoints()
{
    WebConnectionEntryPoints entries;
    entries.createHeaders = [](int32_t count) -> void* { return WWWHeaderDictionaryCreate(count); };
    entries.setHeader = [](void* headers, const char* name, const char* value)
    { WWWHeaderDictionarySet(static_cast<WWWHeaderDictionary*>(headers), name, value); };
    entries.destroyHeaders = [](void* headers) { WWWHeaderDictionaryDestroy(static_cast<WWWHeaderDictionary*>(headers)); };
    entries.create = [](void* transport, const char* method, const void* headers, const char* url) -> void*
    { return WWWConnectionCreate(transport, method, static_cast<const WWWHeaderDictionary*>(headers), url); };
    entries.send = [](void* connection, const void* body, uint32_t length, bool wait)
    { WWWConnectionSend(static_cast<WWWConnection*>(connection), body, length, wait); };
    entries.isDone = [](void* connection) { return WWWConnectionIsDone(static_cast<WWWConnection*>(connection)); };
    entries.wait = [](void* connection) { WWWConnectionWait(static_cast<WWWConnection*>(connection)); };
    entries.abort = [](void* connection) { WWWConnectionAbort(static_cast<WWWConnection*>(connection)); };
    entries.destroy = [](void* connection) { WWWConnectionDestroy(static_cast<WWWConnection*>(connection)); };
    SetWebConnectionEntryPoints(entries);
    WWWTransportCallbacks callbacks;
    callbacks.reportError = &WebTransportCallbacks::OnError;
    callbacks.receiveResponse = &WebTransportCallbacks::OnResponse;
    callbacks.receiveData = &WebTransportCallbacks::OnReceiveData;
    callbacks.finish = &WebTransportCallbacks::OnFinished;
    callbacks.reportUploadProgress = &WebTransportCallbacks::OnBytesSent;
    SetWWWTransportCallbacks(callbacks);
}
void AddPlayerScriptImage(const char* name, const srt::ImageRegistration* registrations, size_t count)
{
    PlayerScriptImages().push_back(PlayerScriptImage{name, registrations, count});
}
