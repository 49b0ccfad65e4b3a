#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

// The project's player configuration: identity, screen and rendering choices,
// stack-trace types, iOS switches, the default cursor and cloud identity.
// Many fields belong to other targets and are only kept so that the
// positional stream reads and writes whole.
class PlayerSettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
    KAVEL_DECLARE_SERIALIZE(PlayerSettings)

public:
    static constexpr int32_t kStackTraceLogTypeCount = 6;

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    // Registers the old names of renamed fields, for converting reads.
    static void InitializeClass();
    // Applies the default cursor once engine graphics have started.
    static void PostInitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Orientation 0-3; anything else is an error and false.
    bool GetAutorotationAllowed(int32_t orientation) const;
    // The stored colour space when the device can do sRGB, else gamma (0).
    int32_t GetDesiredColorSpace() const;
    int32_t GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // 4 when recording is prepared, else 2 when iPod music is overridden, else 1.
    int32_t GetAudioSessionMode() const;

    // Entry i is the identity word i.
    uint32_t productGUID[4] = {0, 0, 0, 0};
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 0;
    int32_t targetDevice = 0;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 0;
    std::string companyName;
    std::string productName;
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot{0.0f, 0.0f};
    PPtr<Object> m_VirtualRealitySplashScreen;
    int32_t defaultScreenWidth = 0;
    int32_t defaultScreenHeight = 0;
    int32_t defaultScreenWidthWeb = 0;
    int32_t defaultScreenHeightWeb = 0;
    int32_t m_RenderingPath = 0;
    int32_t m_MobileRenderingPath = 0;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = false;
    bool m_MobileMTRendering = false;
    std::vector<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading = 0;
    int32_t androidShowActivityIndicatorOnLoading = 0;
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 0;
    bool iosAllowHTTPDownload = false;
    bool allowedAutorotateToPortrait = false;
    bool allowedAutorotateToPortraitUpsideDown = false;
    bool allowedAutorotateToLandscapeRight = false;
    bool allowedAutorotateToLandscapeLeft = false;
    bool useOSAutorotation = false;
    bool use32BitDisplayBuffer = false;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = false;
    bool defaultIsNativeResolution = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = false;
    bool usePlayerLog = false;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    bool allowFullscreenSwitch = false;
    int32_t macFullscreenMode = 0;
    int32_t d3d9FullscreenMode = 0;
    int32_t d3d11FullscreenMode = 0;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = false;
    bool n3dsEnableVSync = false;
    bool uiUse16BitDepthBuffer = false;
    bool ignoreAlphaClear = false;
    int32_t xboxOneResolution = 0;
    int32_t xboxOneMonoLoggingLevel = 0;
    int32_t xboxOneLoggingLevel = 0;
    PPtr<Object> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = false;
    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 0;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = false;
    int32_t wiiUControllerCount = 0;
    // Indexed 0 "Others", 1 "4:3", 2 "5:4", 3 "16:10", 4 "16:9".
    bool m_SupportedAspectRatios[5] = {true, true, true, true, true};
    std::string bundleIdentifier;
    std::string bundleVersion;
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool singlePassStereoRendering = false;
    bool protectGraphicsMemory = false;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled = false;
};

// The manager of context slot 0, which must be loaded.
PlayerSettings& GetPlayerSettings();
// Null while no player settings exist.
PlayerSettings* GetPlayerSettingsPtr();

// Hands the default cursor to the cursor owner. The texture is the
// dereferenced cursor reference and is never null here.
using DefaultCursorFunction = void (*)(Object& texture, const Vector2f& hotspot);
void SetDefaultCursorFunction(DefaultCursorFunction function);

// Whether the graphics device supports sRGB; filled in by the device once it
// exists. An empty slot reads as no sRGB support.
using SRGBSupportFunction = bool (*)();
void SetSRGBSupportFunction(SRGBSupportFunction function);

// The player's colour space (0 gamma, 1 linear), stored in a cache; -1 while
// no player settings exist, when the cache is left alone.
int32_t GetActiveColorSpace();
// The cache only: -1 until GetActiveColorSpace has once succeeded.
int32_t GetCachedActiveColorSpace();
