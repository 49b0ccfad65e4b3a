#include "Runtime/Platform/iOS/Tests/FakeEngine.h"

#include "Runtime/Platform/iOS/IOSPlatformServices.h"

#include <algorithm>

// Assigning a new FakeEngine to the result resets the state in place; the object's address stays
// the same, so installed slots keep working.
FakeEngine& Fake()
{
    static FakeEngine fake;
    return fake;
}

// Needs the complete line, arguments included: after "setPlayerPause 2 notify", asking for
// "setPlayerPause" gives false. IndexOf is the one to use when the arguments don't matter.
bool FakeEngine::Called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

int FakeEngine::IndexOf(const std::string& prefix) const
{
    for (size_t i = 0; i < calls.size(); ++i)
    {
        // Searching backwards from position 0 can match only at the start of the line, so text in
        // the middle of a call is not found.
        if (calls[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Acts on the global interfaces whichever object it is called on, and the slots always report to
// Fake(). It does not clear calls or the settings; callers assign a new FakeEngine for that.
void FakeEngine::Install()
{
    KavelEngineInterface& e = GetKavelEngineInterface();
    // Blank interfaces first, so a slot that is not filled below is empty rather than left over
    // from an earlier test.
    e = KavelEngineInterface();
    GetIOSPlatformServices() = IOSPlatformServices();
    // Records before it answers, so a start that is told to fail still leaves its line in calls.
    // Only the number of arguments is kept, not their text.
    e.startScriptingRuntime = [](const char* config, const char* data, int argc, const char* const*)
    {
        Fake().calls.push_back(std::string("startScriptingRuntime ") + config + " " + data + " " +
                               std::to_string(argc));
        return Fake().runtimeStarts;
    };
    e.initializeRuntime = [] { Fake().calls.push_back("initializeRuntime"); };
    e.readGfxThreadingOptions = [] { Fake().calls.push_back("readGfxThreadingOptions"); };
    e.playerInitEngineNoGraphics = [](const char* data, const char* bundle)
    {
        Fake().calls.push_back(std::string("playerInitEngineNoGraphics ") + data + " " + bundle);
        return Fake().engineStarts;
    };
    e.initializeGfxDevice = []
    {
        Fake().calls.push_back("initializeGfxDevice");
        return Fake().deviceStarts;
    };
    e.createLowerResBlitTexture = [] { Fake().calls.push_back("createLowerResBlitTexture"); };
    e.playerInitEngineGraphics = []
    {
        Fake().calls.push_back("playerInitEngineGraphics");
        return Fake().graphicsStarts;
    };
    e.startSensorsAndTouches = [] { Fake().calls.push_back("startSensorsAndTouches"); };
    // Loading the first level also marks the build settings as loaded, so anything that asks
    // areBuildSettingsLoaded gets true from here on without the test setting it.
    e.playerLoadFirstLevel = []
    {
        Fake().calls.push_back("playerLoadFirstLevel");
        Fake().buildSettingsLoaded = true;
    };
    e.beginFrameStats = [] { Fake().calls.push_back("beginFrameStats"); };
    e.playerQuit = [] { Fake().calls.push_back("playerQuit"); };
    e.cleanupRuntime = [] { Fake().calls.push_back("cleanupRuntime"); };
    // No handler object exists in the fake, so the answer is null, and the matching destroy slot
    // does nothing and leaves no line in calls.
    e.createAssetCatalogHandler = [](const char* prefix) -> FileSystemHandler*
    {
        Fake().calls.push_back(std::string("createAssetCatalogHandler ") + prefix);
        return nullptr;
    };
    e.destroyAssetCatalogHandler = [](FileSystemHandler*) {};
    e.playerLoop = [](bool render)
    {
        Fake().calls.push_back(std::string("playerLoop ") + (render ? "render" : "no-render"));
        ++Fake().loopPasses;
    };
    e.isQuitRequested = [] { return Fake().quitRequested; };
    e.getPlayerPause = [] { return Fake().pauseState; };
    // The state is stored as well as recorded, so a later getPlayerPause returns what was set, as
    // KavelIsPaused needs after KavelPause.
    e.setPlayerPause = [](int32_t state, bool notify)
    {
        Fake().calls.push_back("setPlayerPause " + std::to_string(state) + (notify ? " notify" : ""));
        Fake().pauseState = state;
    };
    e.sendMessageToEveryone = [](const char* message, bool argument)
    { Fake().calls.push_back(std::string("send ") + message + (argument ? " true" : " false")); };
    e.queueApplicationPauseMessage = [](bool paused)
    { Fake().calls.push_back(std::string("queuePause ") + (paused ? "true" : "false")); };
    e.areBuildSettingsLoaded = [] { return Fake().buildSettingsLoaded; };
    // Writes at most maxCount codes but returns the full length of the list: four codes with
    // maxCount 3 write three and return 4. Callers must not take the result as the number of codes
    // written.
    e.getBuildGraphicsAPIs = [](int32_t* out, int maxCount)
    {
        const std::vector<int32_t>& apis = Fake().graphicsAPIs;
        for (size_t i = 0; i < apis.size() && static_cast<int>(i) < maxCount; ++i)
            out[i] = apis[i];
        return static_cast<int>(apis.size());
    };
    e.getTargetFrameRate = [] { return Fake().targetFrameRate; };
    // The sample count is written even when the answer is false, so a caller has to look at the
    // returned flag before using it.
    e.getQualityAntiAliasing = [](int32_t& samples)
    {
        samples = Fake().qualityAntiAliasing;
        return Fake().hasQuality;
    };
    e.getAppBackgroundBehavior = [] { return Fake().backgroundBehavior; };
    e.getDefaultScreenOrientation = [] { return Fake().defaultOrientation; };
    e.enableOrientationsFromPlayerSettings = [] { Fake().calls.push_back("enableOrientations"); };
    e.requestOrientation = [](int32_t o) { Fake().calls.push_back("requestOrientation " + std::to_string(o)); };
    e.requestOrientationFromPlayerSettings = [](int32_t o)
    { Fake().calls.push_back("requestOrientationFromPlayerSettings " + std::to_string(o)); };
    e.getEnabledOrientations = [] { return Fake().enabledOrientations; };
    e.getRequestedOrientation = [] { return Fake().requestedOrientation; };
    // Autorotation is not a separate setting; it follows from a requested orientation of 5.
    e.isAutoRotating = [] { return Fake().requestedOrientation == 5; };
    e.orientationChanged = [](int32_t width, int32_t height, int32_t orientation)
    {
        Fake().calls.push_back("orientationChanged " + std::to_string(width) + "x" + std::to_string(height) + " " +
                               std::to_string(orientation));
        // Turning 2 into 1 gives an answer that differs from the argument, so a test can tell
        // whether the engine's result was used.
        return orientation == 2 ? 1 : orientation;
    };
    // The size depends on the index, which shows which display was asked for: index 1 gives 101 by
    // 201.
    e.getRenderingSize = [](int index, int32_t& width, int32_t& height)
    {
        width = 100 + index;
        height = 200 + index;
    };

    KavelShellInterface& s = GetKavelShellInterface();
    s = KavelShellInterface();
    // The suffix tells whether the controller already had a window when this step ran, so one line
    // checks both the call and its timing. API 3 is then set on the controller;
    // initializeRenderingViewForAPI records the value it is given.
    s.selectRenderingAPI = [](KavelAppController& c)
    {
        Fake().calls.push_back(std::string("selectRenderingAPI") + (c.window() != nullptr ? " in window" : ""));
        c.setRenderingAPI(3);
    };
    s.initializeRenderingViewForAPI = [](int32_t api)
    { Fake().calls.push_back("initializeRenderingViewForAPI " + std::to_string(api)); };
    // The new view belongs to the caller, and no copy or pointer is kept here.
    s.createKavelView = [](KavelAppController& c)
    {
        Fake().calls.push_back(std::string("createKavelView") + (c.window() != nullptr ? " in window" : ""));
        return std::make_unique<sys::View>();
    };
    s.createDisplayManager = [](KavelAppController&) { Fake().calls.push_back("createDisplayManager"); };
    s.createUI = [](KavelAppController&) { Fake().calls.push_back("createUI"); };
    s.createKeyboard = [] { Fake().calls.push_back("createKeyboard"); };
    s.updateDisplayListInKavel = [] { Fake().calls.push_back("updateDisplayList"); };
    s.showGameUI = [](KavelAppController&) { Fake().calls.push_back("showGameUI"); };
    s.createSnapshotView = [](KavelAppController&)
    {
        Fake().calls.push_back("createSnapshotView");
        return std::make_unique<sys::View>();
    };
    s.recreateGLESSurfaceIfNeeded = [](KavelAppController&) { Fake().calls.push_back("recreateGLESSurface"); };
    // The local notification's text is part of the line, while a remote one is recorded by name
    // only.
    s.queueLocalNotification = [](const sys::PlistValue& n)
    { Fake().calls.push_back("queueLocalNotification " + n.StringValue()); };
    s.queueRemoteNotification = [](const sys::PlistValue&) { Fake().calls.push_back("queueRemoteNotification"); };
    s.resetInputSwitches = [] { Fake().calls.push_back("resetInputSwitches"); };
    s.stopMotionSensors = [] { Fake().calls.push_back("stopMotionSensors"); };
}
