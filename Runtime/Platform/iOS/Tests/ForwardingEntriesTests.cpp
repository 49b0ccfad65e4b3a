/*
 * Checks entry points that hand their arguments on to the platform services, the graphics device,
 * the input manager or the player settings. For the services, a recorder turns a call into one
 * line of text, and a table pairs the entries with the expected lines, the answer, and the neutral
 * answer when the slots are empty. Further tests cover pausing, calls from a second thread and
 * finishing the device's work. The last fixture registers real manager classes, because its
 * entries are judged by the state they leave in those objects.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the recording platform services saw and what they answer.
struct ForwardingRecorder
{
    // One line per call, written by ForwardingRecord: the name followed by the arguments.
    std::vector<std::string> calls;
    bool gyroAvailable = true;
    const char* deviceString = "iPhone8,1";
    int32_t width = 1280;
    int32_t height = 720;
};

// The service lambdas capture nothing, so they find their recorder through this one shared object.
ForwardingRecorder& Recorder()
{
    static ForwardingRecorder recorder;
    return recorder;
}

// Stand for objects the entries only hand on.
int g_ForwardingViewToken = 0;
// Only the addresses of these tokens matter. The recorder compares pointers and never reads
// through them, so the casts below need no real view or display manager.
int g_ForwardingDisplayToken = 0;

sys::View* ForwardingView()
{
    return reinterpret_cast<sys::View*>(&g_ForwardingViewToken);
}

DisplayManager* ForwardingDisplayManager()
{
    return reinterpret_cast<DisplayManager*>(&g_ForwardingDisplayToken);
}

// The fold writes a space before each value, in argument order, so ("motion", 0, 1.5f, -2.0f,
// 0.25f) becomes "motion 0 1.5 -2 0.25". Stream formatting keeps six significant digits by
// default; the table uses values that print exactly within that.
template <class... Values> void ForwardingRecord(const char* name, Values... values)
{
    std::ostringstream text;
    text << name;
    ((text << ' ' << values), ...);
    Recorder().calls.push_back(text.str());
}

// Replaces all the platform services but leaves the recorder's contents alone; SetUp or the test
// clears those. Enum arguments are recorded as numbers, which is how the table names them.
void InstallForwardingRecorder()
{
    IOSPlatformServices& s = GetIOSPlatformServices();
    s = IOSPlatformServices();
    s.updateTouches = [] { ForwardingRecord("touches"); };
    s.setMotionVector = [](IOSMotionVector which, float x, float y, float z)
    { ForwardingRecord("motion", static_cast<int>(which), x, y, z); };
    s.setAttitude = [](float x, float y, float z, float w) { ForwardingRecord("attitude", x, y, z, w); };
    s.queueAcceleration = [](float x, float y, float z, double timestamp)
    { ForwardingRecord("acceleration", x, y, z, timestamp); };
    s.updateMotionSensors = [] { ForwardingRecord("motionSensors"); };
    s.isGyroAvailable = []
    {
        ForwardingRecord("isGyroAvailable");
        return Recorder().gyroAvailable;
    };
    s.performRequestedKeyboardShow = [] { ForwardingRecord("keyboardShow"); };
    // All four device questions get the same text back, so only the number in the recorded line
    // shows which one was asked.
    s.getDeviceString = [](IOSDeviceString which)
    {
        ForwardingRecord("deviceString", static_cast<int>(which));
        return Recorder().deviceString;
    };
    s.setPendingPlatformEvent = [](IOSPlatformEvent event) { ForwardingRecord("event", static_cast<int>(event)); };
    s.getRenderingResolution = [](int32_t& width, int32_t& height)
    {
        ForwardingRecord("renderingResolution");
        width = Recorder().width;
        height = Recorder().height;
    };
    // An unexpected pointer is recorded as "other", so a wrong view fails the comparison without
    // an address in the text.
    s.setViewTouchMode = [](sys::View* view, int32_t mode)
    { ForwardingRecord("setViewTouchMode", view == ForwardingView() ? "view" : "other", mode); };
    s.clearViewTouchMode = [](sys::View* view)
    { ForwardingRecord("clearViewTouchMode", view == ForwardingView() ? "view" : "other"); };
    s.reportDisplayList = [](DisplayManager* manager)
    { ForwardingRecord("reportDisplayList", manager == ForwardingDisplayManager() ? "manager" : "other"); };
}

// Starting from -1 shows that the entry writes both values. With an empty slot the result must be
// 0x0; an untouched pair would read -1x-1.
std::string ForwardingResolution()
{
    int32_t width = -1;
    int32_t height = -1;
    KavelGetRenderingResolution(width, height);
    return std::to_string(width) + "x" + std::to_string(height);
}

// One row of the table below. Entries that return nothing use the comma operator inside run: the
// call happens first, then an empty string is returned, so every entry fits one signature. A row
// may expect several lines, as ReportDisplayListToScripts does: the report comes first, then event
// 1.
struct ForwardingCase
{
    const char* entry;
    std::string (*run)(); // the entry's answer as text, empty for none
    std::vector<std::string> recorded;
    std::string answer;
    std::string neutral; // the answer with empty slots
};

// Every forwarding entry: the arguments it passes and the answer it hands back.
const ForwardingCase kForwardingCases[] = {
    {"KavelSetGyroRotationRate", [] { return KavelSetGyroRotationRate(1.5f, -2.0f, 0.25f), std::string(); },
     {"motion 0 1.5 -2 0.25"}, "", ""},
    {"KavelSetRotationRate", [] { return KavelSetRotationRate(3.0f, 0.5f, -1.0f), std::string(); },
     {"motion 1 3 0.5 -1"}, "", ""},
    {"KavelSetGravity", [] { return KavelSetGravity(0.0f, -1.0f, 0.125f), std::string(); },
     {"motion 2 0 -1 0.125"}, "", ""},
    {"KavelSetUserAcceleration", [] { return KavelSetUserAcceleration(-0.5f, 2.0f, 4.0f), std::string(); },
     {"motion 3 -0.5 2 4"}, "", ""},
    {"KavelSetAttitude", [] { return KavelSetAttitude(0.5f, -0.5f, 0.25f, 1.0f), std::string(); },
     {"attitude 0.5 -0.5 0.25 1"}, "", ""},
    {"KavelQueueAcceleration", [] { return KavelQueueAcceleration(0.5f, -1.0f, 2.0f, 123.25), std::string(); },
     {"acceleration 0.5 -1 2 123.25"}, "", ""},
    {"KavelIsGyroAvailable", [] { return std::string(KavelIsGyroAvailable() ? "true" : "false"); },
     {"isGyroAvailable"}, "true", "false"},
    {"KavelDeliverKeyboardShow", [] { return KavelDeliverKeyboardShow(), std::string(); }, {"keyboardShow"}, "", ""},
    {"KavelGetDeviceModel", [] { return std::string(KavelGetDeviceModel()); }, {"deviceString 0"}, "iPhone8,1", ""},
    {"KavelGetDeviceUniqueIdentifier", [] { return std::string(KavelGetDeviceUniqueIdentifier()); },
     {"deviceString 1"}, "iPhone8,1", ""},
    {"KavelGetSystemName", [] { return std::string(KavelGetSystemName()); }, {"deviceString 2"}, "iPhone8,1", ""},
    {"KavelGetSystemVersion", [] { return std::string(KavelGetSystemVersion()); }, {"deviceString 3"}, "iPhone8,1",
     ""},
    {"KavelADBannerWasClicked", [] { return KavelADBannerWasClicked(), std::string(); }, {"event 2"}, "", ""},
    {"KavelADBannerWasLoaded", [] { return KavelADBannerWasLoaded(), std::string(); }, {"event 3"}, "", ""},
    {"KavelADBannerFailedToLoad", [] { return KavelADBannerFailedToLoad(), std::string(); }, {"event 4"}, "", ""},
    {"KavelInterstitialWasLoaded", [] { return KavelInterstitialWasLoaded(), std::string(); }, {"event 5"}, "", ""},
    {"KavelInterstitialWasViewed", [] { return KavelInterstitialWasViewed(), std::string(); }, {"event 6"}, "", ""},
    {"ReportDisplayListToScripts", [] { return ReportDisplayListToScripts(ForwardingDisplayManager()), std::string(); },
     {"reportDisplayList manager", "event 1"}, "", ""},
    {"KavelGetRenderingResolution", &ForwardingResolution, {"renderingResolution"}, "1280x720", "0x0"},
    {"KavelProcessTouchesForView", [] { return KavelProcessTouchesForView(ForwardingView(), 1), std::string(); },
     {"setViewTouchMode view 1"}, "", ""},
    {"KavelEndTouchesForView", [] { return KavelEndTouchesForView(ForwardingView()), std::string(); },
     {"clearViewTouchMode view"}, "", ""},
};

class ForwardingEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both shared objects are replaced, so neither calls nor chosen answers pass from one test
        // to the next. Install() also empties the platform services, and the recorder is put in
        // only by the tests that want it.
        Fake() = FakeEngine();
        Fake().Install();
        Recorder() = ForwardingRecorder();
    }
    // The services are global and their lambdas point to this file's recorder, so they are emptied
    // before other suites run.
    void TearDown() override { GetIOSPlatformServices() = IOSPlatformServices(); }
};

TEST_F(ForwardingEntriesTest, EntriesPassArgumentsThroughAndReturnTheAnswers)
{
    InstallForwardingRecorder();
    for (const ForwardingCase& c : kForwardingCases)
    {
        // Cleared per row, so the comparison sees only the lines of the entry under test.
        Recorder().calls.clear();
        EXPECT_EQ(c.run(), c.answer) << c.entry;
        EXPECT_EQ(Recorder().calls, c.recorded) << c.entry;
    }
}

TEST_F(ForwardingEntriesTest, EmptySlotsGiveNeutralAnswers)
{
    // No recorder is installed here, so each entry meets an empty slot and must answer by itself.
    // The string entries must still return a valid pointer, since the table builds a std::string
    // from it.
    for (const ForwardingCase& c : kForwardingCases)
        EXPECT_EQ(c.run(), c.neutral) << c.entry;
    EXPECT_TRUE(Recorder().calls.empty());
}

TEST_F(ForwardingEntriesTest, UnknownOrMissingAnswersAreNeutral)
{
    InstallForwardingRecorder();
    Recorder().gyroAvailable = false;
    // The question still reaches the device, as "deviceString 2" below shows, but its null must
    // not come back to the caller.
    Recorder().deviceString = nullptr; // the device does not answer
    EXPECT_FALSE(KavelIsGyroAvailable());
    EXPECT_STREQ(KavelGetSystemName(), "");
    // Views that are not there have no touch mode.
    KavelProcessTouchesForView(nullptr, 1);
    KavelEndTouchesForView(nullptr);
    // Neither touch call appears in the list: a null view is stopped before the slot is reached.
    EXPECT_EQ(Recorder().calls, (std::vector<std::string>{"isGyroAvailable", "deviceString 2"}));
}

// Sensors must come before touches in a running frame. Pause states 1 and 2 both skip the whole
// update, not just one half of it.
TEST_F(ForwardingEntriesTest, InputUpdatesSensorsThenTouchesUnlessPaused)
{
    InstallForwardingRecorder();
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {0, {"motionSensors", "touches"}},
        {1, {}},
        {2, {}},
    };
    for (const auto& [pauseState, expected] : cases)
    {
        Recorder().calls.clear();
        Fake().pauseState = pauseState;
        KavelUpdateInput();
        EXPECT_EQ(Recorder().calls, expected) << pauseState;
    }
}

// Atomic because the sensor thread writes it, and global because the slot's lambda cannot capture.
std::atomic<int> g_ForwardingAccelerations{0};

TEST_F(ForwardingEntriesTest, AccelerationMayArriveOnTheSensorThread)
{
    g_ForwardingAccelerations = 0;
    // Set before the thread starts and not changed until it has joined, so the slot itself needs
    // no lock.
    GetIOSPlatformServices().queueAcceleration = [](float, float, float, double) { ++g_ForwardingAccelerations; };
    std::thread sensor(
        []
        {
            for (int i = 0; i < 100; ++i)
                KavelQueueAcceleration(0.0f, 0.0f, -1.0f, i * 0.01);
        });
    KavelUpdateInput(); // the main thread's frame meanwhile
    // The join comes before the count is read; without it some of the 100 calls might still be on
    // their way.
    sensor.join();
    EXPECT_EQ(g_ForwardingAccelerations.load(), 100);
}

TEST_F(ForwardingEntriesTest, FinishRenderingLetsTheDeviceCompleteItsWork)
{
    // With no device there is nothing to finish, and the call must simply return.
    KavelFinishRendering(); // no device yet
    RecordingPlayerDevice device;
    SetPlayerGfxDevice(&device);
    // Drops anything recorded before this point, so the single event expected below comes from the
    // call under test.
    PlayerEvents().clear();
    KavelFinishRendering();
    // The device is a local object, so the global pointer to it is cleared before the test ends.
    SetPlayerGfxDevice(nullptr);
    EXPECT_EQ(PlayerEvents(), std::vector<std::string>{"finishWork"});
}

// The entries that reach the input manager and the player settings for real.
class ForwardingManagersTest : public ::testing::Test
{
protected:
    // Order matters: callbacks are registered, then all classes registered and initialised, and
    // only then can Produce make an object. The context gets a plain pointer; made keeps the
    // object for TearDown to destroy.
    void SetUp() override
    {
        RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                               nullptr, &InputManager::CleanupClass);
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID));
        made.push_back(input);
        SetManagerInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override
    {
        // The context lets go of the managers before they are destroyed, so no entry can reach a
        // dead object. The classes are cleaned up last, once their objects are gone.
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    RuntimeForTest m_Runtime;
    InputManager* input = nullptr;
    std::vector<Object*> made;
};

// Codes for any joystick start at 330, so button 16 is 346. Numbered joysticks start at 350 with
// 20 codes each: joystick 11 button 19 is 350 + 10 * 20 + 19 = 569. Joystick 12 is out of range
// and gives 0, as do unknown names and null.
TEST_F(ForwardingManagersTest, KeyNamesGiveTheirCodes)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"joystick button 0", 330},    {"joystick button 16", 346}, {"joystick 1 button 0", 350},
        {"joystick 11 button 19", 569}, {"space", 32},               {"joystick 12 button 0", 0},
        {"no such key", 0},            {"", 0},                     {nullptr, 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(KavelKeyCodeFromName(name), code) << (name != nullptr ? name : "(null)");
}

TEST_F(ForwardingManagersTest, ControllerAxesAndButtonsReachTheInputManager)
{
    KavelSetJoystickAxis(2, 3, 0.75f);
    KavelSetJoystickAxis(12, 0, 1.0f); // no such controller row
    EXPECT_EQ(input->GetJoystickPosition(2, 3), 0.75f);
    // The write to row 12 must be dropped, not redirected to the first row.
    EXPECT_EQ(input->GetJoystickPosition(0, 0), 0.0f);

    // Resolves to 350 + 4 = 354, in the same range of codes that GetKey takes.
    const int32_t button = KavelKeyCodeFromName("joystick 1 button 4");
    KavelSetJoystickButton(button, true);
    EXPECT_TRUE(input->GetKey(button));
    EXPECT_TRUE(input->GetKeyDown(button));
    // Ends the frame of the press, so the release below is seen as a change in a frame of its own.
    input->InputEndFrame();
    KavelSetJoystickButton(button, false);
    EXPECT_FALSE(input->GetKey(button));
    EXPECT_TRUE(input->GetKeyUp(button));
    KavelSetJoystickButton(kKeyCodeCount, true); // outside the key codes

    // Only the context loses the manager; the object lives on in made. It can therefore still be
    // read to show that both calls changed nothing: the axis stays at 0.75 and the button stays
    // up.
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    KavelSetJoystickAxis(2, 3, 0.5f);
    KavelSetJoystickButton(button, true);
    EXPECT_EQ(input->GetJoystickPosition(2, 3), 0.75f);
    EXPECT_FALSE(input->GetKey(button));
}

TEST_F(ForwardingManagersTest, SRGBBuffersOnlyForTheLinearColourSpace)
{
    EXPECT_FALSE(KavelWantsSRGBBuffers()); // no player settings
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    // Handed to made at once, so TearDown destroys it however the test ends.
    made.push_back(settings);
    settings->ResetToDefaults();
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    // Support is reported as present for both rows, so the colour space alone decides: 0 gives
    // false and 1 gives true.
    SetSRGBSupportFunction([] { return true; });
    const std::pair<int32_t, bool> cases[] = {{0, false}, {1, true}};
    for (const auto& [colorSpace, wanted] : cases)
    {
        settings->m_ActiveColorSpace = colorSpace;
        EXPECT_EQ(KavelWantsSRGBBuffers(), wanted) << colorSpace;
    }
}
} // namespace
