/*
 * Holds the player configuration's defaults, validation, stored layout and the steps that push
 * settings into the running engine. Transfer moves the fields to or from a stream,
 * CheckConsistency brings a few of them into range, and AwakeAfterLoad applies the stack-trace
 * types and, if graphics are up, the cursor. The cursor owner and the graphics device are reached
 * through function slots that they fill, and an empty slot is tolerated. The colour space is
 * computed from the settings and the device, then cached so that other threads can read it without
 * touching the manager.
 */
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <algorithm>
#include <atomic>

KAVEL_IMPLEMENT_CLASS(PlayerSettings)

namespace
{
// A plain pointer without synchronization, unlike the slot below, so setting it must not overlap
// with applying a cursor on another thread.
DefaultCursorFunction g_DefaultCursorFunction = nullptr;
std::atomic<SRGBSupportFunction> g_SRGBSupportFunction{nullptr};
// Read from any thread; every writer stores the same value for one state.
std::atomic<int32_t> g_CachedColorSpace{-1};

// The product identity: four words, as the stored form names them.
struct ProductGUID
{
    // The identity is plain numbers, so it is declared free of object references.
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    // Points into the settings' own array and owns nothing; a read therefore writes straight into
    // productGUID.
    uint32_t* data;
};

// The aspect-ratio flags are stored in another order than they are indexed.
struct AspectRatioFlags
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the stored order and the strings are the stored names. Index
        // 0, "Others", comes last in the stream though it is first in memory, so a loop from 0 to
        // 4 would put each flag in the wrong place.
        transfer.Transfer(flags[1], "4:3");
        transfer.Transfer(flags[2], "5:4");
        transfer.Transfer(flags[3], "16:10");
        transfer.Transfer(flags[4], "16:9");
        transfer.Transfer(flags[0], "Others");
        transfer.Align();
    }
    bool* flags;
};

// A texture reference: the texture class lives above this layer, so the
// reference is kept untyped but stored under the texture's type name.
struct TextureReference
{
    static const char* GetTypeString()
    {
        // The name is made on the first call and the same pointer is returned afterwards.
        static const char* const name = MakePPtrTypeString("Texture2D");
        return name;
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Uses the ordinary reference transfer on the settings' own field, so only the reported
        // type name differs from a PPtr<Object>.
        SerializeTraits<PPtr<Object>>::Transfer(ptr, transfer);
    }
    PPtr<Object>& ptr;
};

// Called from both PostInitializeClass and AwakeAfterLoad, since either the settings or the
// graphics may be ready first. Without an installed function it returns before dereferencing the
// texture.
void ApplyDefaultCursor(const PlayerSettings& settings)
{
    if (g_DefaultCursorFunction == nullptr)
        return;
    // A null texture leaves the cursor as it was.
    Object* texture = settings.defaultCursor.Dereference();
    if (texture != nullptr)
        g_DefaultCursorFunction(*texture, settings.cursorHotspot);
}
} // namespace

// Fields start with the initializers of the class, mostly zero or false. The working defaults come
// from ResetToDefaults: defaultScreenWidth, for example, is 0 until that call makes it 1024.
PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void PlayerSettings::InitializeClass()
{
    // The arguments are the class, the old name and the current one: a value stored as
    // defaultWebScreenWidth ends up in defaultScreenWidthWeb. The current names must match those
    // used in Transfer.
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
}

void PlayerSettings::PostInitializeClass()
{
    // Catches up on settings that were loaded before graphics existed, when AwakeAfterLoad skipped
    // the cursor. With no settings loaded there is nothing to apply.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        ApplyDefaultCursor(*settings);
}

// Fields not assigned here, such as productGUID, companyName and the aspect-ratio flags, keep the
// value they had.
void PlayerSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Object>();
    cursorHotspot = Vector2f{0.0f, 0.0f};
    m_VirtualRealitySplashScreen = PPtr<Object>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Only grows the table: two existing entries are kept and four entries of 1 are added, while a
    // table of six or more is left as it is.
    if (m_StackTraceTypes.size() < kStackTraceLogTypeCount)
        m_StackTraceTypes.resize(kStackTraceLogTypeCount, 1);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    overrideIPodMusic = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroEnableIndependentInputSource = false;
    xboxOneDisableKinectGpuReservation = false;
    singlePassStereoRendering = false;
    protectGraphicsMemory = false;
    cloudEnabled = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values go to the nearest bound, so 7 becomes 3 and -1 becomes 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    // GetDesiredColorSpace returns this value unchecked, so the clamp is what limits its result to
    // 0 or 1.
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    // Works in both directions: a table of eight loses its last two entries, one of four gains two
    // entries of 1.
    m_StackTraceTypes.resize(kStackTraceLogTypeCount, 1);
}

void PlayerSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Before the device exists the cursor is left to PostInitializeClass.
    if ((awakeMode == 1 || awakeMode == 2) && GetShaderWarmUpDevice() != nullptr)
        ApplyDefaultCursor(*this);
    // The table has six entries after the consistency check; guard all the same.
    const size_t count = std::min<size_t>(m_StackTraceTypes.size(), kStackTraceLogTypeCount);
    // The position in the table is the log type and the entry is its stack-trace setting; entries
    // are cast without a range check.
    for (size_t i = 0; i < count; ++i)
        SetStackTraceLogType(static_cast<int>(i), static_cast<StackTraceLogType>(m_StackTraceTypes[i]));
}

// Reads just the four direction flags; useOSAutorotation is not consulted.
bool PlayerSettings::GetAutorotationAllowed(int32_t orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        LogMessage("orientation out of range", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
}

int32_t PlayerSettings::GetDesiredColorSpace() const
{
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // slot changes in between. The acquire pairs with the release in SetSRGBSupportFunction.
    const SRGBSupportFunction hasSRGB = g_SRGBSupportFunction.load(std::memory_order_acquire);
    // The device is asked on every call, so a stored 1 gives 0 until a device with sRGB support
    // has filled the slot, and 1 afterwards.
    return hasSRGB != nullptr && hasSRGB() ? m_ActiveColorSpace : 0;
}

int32_t PlayerSettings::GetAudioSessionMode() const
{
    // Recording takes precedence: with both flags set the result is 4, not 2.
    if (prepareIOSForRecording)
        return 4;
    return overrideIPodMusic ? 2 : 1;
}

// The sequence of calls is the stored layout, so a field or Align that is moved, added or dropped
// shifts all that follows in a positional stream. Fields that no code here uses must stay for the
// same reason. One body serves every transfer type, which keeps reading and writing in step.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // The wrapper is a temporary view of productGUID that gives the array its own type name and
    // element names.
    ProductGUID guid{productGUID};
    transfer.Transfer(guid, "productGUID");
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(useOnDemandResources);
    transfer.Align();
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    TextureReference cursor{defaultCursor};
    transfer.Transfer(cursor, "defaultCursor");
    TRANSFER_WITH_FLAGS(cursorHotspot, kMetaValueTypeVector);
    TextureReference vrSplash{m_VirtualRealitySplashScreen};
    transfer.Transfer(vrSplash, "m_VirtualRealitySplashScreen");
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_MobileRenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_MobileMTRendering);
    transfer.Align();
    // The table is transferred with whatever length it has; CheckConsistency brings it to six
    // entries later.
    TRANSFER(m_StackTraceTypes);
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(iosAppInBackgroundBehavior);
    TRANSFER(displayResolutionDialog);
    TRANSFER(iosAllowHTTPDownload);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(disableDepthAndStencilBuffers);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(defaultIsNativeResolution);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    // This name and the next contain spaces, which no member name can, so they are spelled out.
    // They belong to the stored form and must not be tidied.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    TRANSFER(submitAnalytics);
    TRANSFER(usePlayerLog);
    TRANSFER(bakeCollisionMeshes);
    TRANSFER(forceSingleInstance);
    TRANSFER(resizableWindow);
    TRANSFER(gpuSkinning);
    TRANSFER(graphicsJobs);
    TRANSFER(xboxPIXTextureCapture);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    TRANSFER(visibleInBackground);
    TRANSFER(allowFullscreenSwitch);
    transfer.Align();
    // The check below runs for whichever transfer is used, so the member itself changes from 0 to
    // 1 on a write too; the default of 2 passes unchanged.
    TRANSFER(macFullscreenMode);
    // A stored 0 is no longer a valid mode; the write has already stored it.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    TRANSFER(d3d9FullscreenMode);
    TRANSFER(d3d11FullscreenMode);
    transfer.Align();
    TRANSFER(xboxSpeechDB);
    // This flag and the next two are each followed by their own Align, unlike the packed runs of
    // flags elsewhere. Grouping them under one Align would change the layout.
    TRANSFER(xboxEnableHeadOrientation);
    transfer.Align();
    TRANSFER(xboxEnableGuest);
    transfer.Align();
    TRANSFER(xboxEnablePIXSampling);
    transfer.Align();
    TRANSFER(n3dsDisableStereoscopicView);
    TRANSFER(n3dsEnableSharedListOpt);
    TRANSFER(n3dsEnableVSync);
    TRANSFER(uiUse16BitDepthBuffer);
    TRANSFER(ignoreAlphaClear);
    transfer.Align();
    TRANSFER(xboxOneResolution);
    TRANSFER(xboxOneMonoLoggingLevel);
    TRANSFER(xboxOneLoggingLevel);
    TextureReference ps3Splash{ps3SplashScreen};
    transfer.Transfer(ps3Splash, "ps3SplashScreen");
    TRANSFER(videoMemoryForVertexBuffers);
    TRANSFER(psp2PowerMode);
    TRANSFER(psp2AcquireBGM);
    transfer.Align();
    TRANSFER(wiiUTVResolution);
    TRANSFER(wiiUGamePadMSAA);
    TRANSFER(wiiUSupportsNunchuk);
    TRANSFER(wiiUSupportsClassicController);
    TRANSFER(wiiUSupportsBalanceBoard);
    TRANSFER(wiiUSupportsMotionPlus);
    TRANSFER(wiiUSupportsProController);
    TRANSFER(wiiUAllowScreenCapture);
    transfer.Align();
    TRANSFER(wiiUControllerCount);
    // Goes through the wrapper because the flags are stored in another order than the array's;
    // transferring the array directly would mix up the ratios.
    AspectRatioFlags aspectRatios{m_SupportedAspectRatios};
    transfer.Transfer(aspectRatios, "m_SupportedAspectRatios");
    TRANSFER(bundleIdentifier);
    TRANSFER(bundleVersion);
    TRANSFER(preloadedAssets);
    TRANSFER(metroEnableIndependentInputSource);
    TRANSFER(xboxOneDisableKinectGpuReservation);
    transfer.Align();
    TRANSFER(singlePassStereoRendering);
    TRANSFER(protectGraphicsMemory);
    transfer.Align();
    transfer.Align();
    TRANSFER(cloudProjectId);
    TRANSFER(projectName);
    TRANSFER(organizationId);
    TRANSFER(cloudEnabled);
}

// Stands after the body of Transfer: the template is defined only in this .cpp, so its
// instantiations have to be made here.
KAVEL_IMPLEMENT_SERIALIZE(PlayerSettings)

PlayerSettings& GetPlayerSettings()
{
    // The cast is unchecked and relies on this context slot holding nothing but a PlayerSettings.
    return static_cast<PlayerSettings&>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // A null manager stays null through the cast, which callers use to detect that no settings
    // exist.
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

// Installing the function does not apply a cursor. It has to be in place before
// PostInitializeClass or a later AwakeAfterLoad for the cursor to be handed over; null switches
// the handover off.
void SetDefaultCursorFunction(DefaultCursorFunction function)
{
    g_DefaultCursorFunction = function;
}

void SetSRGBSupportFunction(SRGBSupportFunction function)
{
    // The cached colour space is not refreshed here; it follows at the next GetActiveColorSpace
    // call.
    g_SRGBSupportFunction.store(function, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Returns before the store, so a colour space cached earlier survives while the settings are
    // absent.
    if (settings == nullptr)
        return -1;
    const int32_t colorSpace = settings->GetDesiredColorSpace();
    // Relaxed order is enough because the number stands alone and publishes no other data.
    g_CachedColorSpace.store(colorSpace, std::memory_order_relaxed);
    return colorSpace;
}

// Touches neither the settings nor the device, so the answer is as old as the last successful
// GetActiveColorSpace.
int32_t GetCachedActiveColorSpace()
{
    return g_CachedColorSpace.load(std::memory_order_relaxed);
}
