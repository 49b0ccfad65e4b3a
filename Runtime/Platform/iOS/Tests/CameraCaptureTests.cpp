// Camera capture under Metal: the preset and frame-rate choices, refused
// set-ups, frames reaching the webcam texture on the main queue, and the
// session's life through pause, stop and a new set-up.
#include "Classes/CameraCapture.h"
#include "Platform/System/Capture.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Platform/iOS/Tests/MetalAppControllerFixture.h"
#include "Runtime/Textures/Texture/WebCamTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The sink set in SetUp captures nothing, so the lines it receives are kept in a static here
// instead of in the fixture. They outlast a test, which is why SetUp empties the list before it
// installs the sink.
std::vector<std::string>& CaptureLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// Seconds as the main run loop sees them. It is a global because SetTimeSource is given a plain
// function; time stands still unless a test moves it, so no timer depends on how fast the machine
// runs.
double g_CaptureClock = 0.0;
double CaptureClockNow()
{
    return g_CaptureClock;
}

// Each pair is a lowest and a highest rate in frames per second. An empty list still sets an
// active format, one without ranges, which the controller treats differently from having no active
// format.
std::shared_ptr<sys::CaptureDevice> CameraWithRanges(std::vector<std::pair<int32_t, int32_t>> ranges)
{
    auto device = std::make_shared<sys::CaptureDevice>();
    sys::CaptureDeviceFormat format;
    for (const auto& [min, max] : ranges)
        format.videoSupportedFrameRateRanges.push_back(sys::FrameRateRange::FromRates(min, max));
    device->SetActiveFormat(format);
    return device;
}

// Under Metal, on a clock of the test's own and a device that records calls.
class CameraCaptureTest : public MetalAppControllerTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so the device saved next is the one it leaves current. TearDown
        // works the other way round and puts that device back before the base is torn down.
        MetalAppControllerTest::SetUp();
        m_PreviousDevice = GetGfxDevice();
        SetGfxDevice(&m_Device);
        g_CaptureClock = 0.0;
        sys::RunLoop::Main().SetTimeSource(&CaptureClockNow);
        CaptureLog().clear();
        sys::SetSystemLogSink([](const std::string& line) { CaptureLog().push_back(line); });
    }
    void TearDown() override
    {
        // Capture stops while the recording device and the log sink are still in place; both are
        // taken away below.
        m_Capture.stop();
        // The authorization answers and the Core Video failure are set through static calls and
        // free functions, not on m_Capture, so a test that changed them would pass them on to the
        // next one.
        sys::CaptureDevice::SetAuthorizationStatus(sys::CaptureMediaType::kVideo, sys::kCaptureAuthorizationAuthorized);
        sys::CaptureDevice::SetAuthorizationStatus(sys::CaptureMediaType::kAudio, sys::kCaptureAuthorizationAuthorized);
        sys::CaptureDevice::SetAnswersAuthorizationStatus(true);
        sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureFromImage, kCVReturnSuccess);
        sys::SetSystemLogSink(nullptr);
        SetGfxDevice(m_PreviousDevice);
        MetalAppControllerTest::TearDown();
    }
    // Moves the clock on by the seconds and runs the turns that deliver what
    // the session's timer made.
    void Advance(double seconds)
    {
        g_CaptureClock += seconds;
        // The first turn fires the session's timer, which queues a frame; the second runs the main
        // queue, which hands it over. A long step still counts as one frame: the tests expect
        // Advance(1.0) at 30 frames a second to register a single texture.
        sys::RunLoop::Main().RunOnce();
        sys::RunLoop::Main().RunOnce();
    }
    // The native textures registered since the last look.
    std::vector<std::string> Registered()
    {
        std::vector<std::string> registered;
        for (const std::string& call : m_Device.calls)
            if (call.rfind("RegisterNativeTexture", 0) == 0)
                registered.push_back(call);
        // This drops the calls of other kinds too, so the next look starts from an empty
        // recording.
        m_Device.calls.clear();
        return registered;
    }

    // Declared before m_Capture and therefore destroyed after it. The global device pointer refers
    // to this member between SetUp and TearDown.
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    CameraCaptureController m_Capture;
};
} // namespace

TEST_F(CameraCaptureTest, ThePresetNearestTheWidthWinsAndTiesKeepTheSmaller)
{
    const std::vector<std::string> all = {"352x288", "640x480", "1280x720", "1920x1080"};
    // With 1280x720 unusable, a width of 1000 lies 360 from 640 and 920 from 1920, so 640x480
    // wins. Widths outside the list take its nearest end: 0 the first, 4000 the last.
    const struct
    {
        std::vector<std::string> supported;
        int32_t width;
        const char* preset;
    } cases[] = {
        {all, 1000, "1280x720"}, // 280 against 360 for 640
        {all, 960, "640x480"},   // 320 each: the earlier stays
        {all, 0, "352x288"},
        {all, 4000, "1920x1080"},
        {{"640x480", "1920x1080"}, 1000, "640x480"}, // only usable presets count
        {{}, 640, "High"},                           // none usable
    };
    // The controller is set up again for each case without a stop in between, so initCapture has
    // to replace the earlier session and its preset.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.supported.size() << " presets");
        CaptureLog().clear();
        auto device = CameraWithRanges({{2, 30}});
        device->SetSupportedPresets(c.supported);
        ASSERT_TRUE(m_Capture.initCapture(device, c.width, 480, 30.0f));
        EXPECT_EQ(m_Capture.captureSession()->sessionPreset(), c.preset);
        // Having no usable preset is not a failure: the set-up above succeeds with the fallback
        // and leaves one log line.
        EXPECT_EQ(CaptureLog(), c.supported.empty() ? std::vector<std::string>{"Cannot pick capture preset"}
                                                    : std::vector<std::string>{});
    }
}

TEST_F(CameraCaptureTest, TheFrameRateComesFromTheNearestRangeOrTheOutput)
{
    // every(n) is one frame per 1/n s; none is no time set.
    const auto every = [](int32_t rate) { return sys::MediaTimeMake(1, rate); };
    const sys::MediaTime none = sys::MediaTimeInvalid();
    // The device durations come from the bounds of the chosen range, not from the requested rate:
    // 24 on 2-30 gives 1/30 s as the shortest frame and 1/2 s as the longest. The output's limit
    // is used only when there is no range to choose from, and then takes the requested rate cut to
    // a whole number, so 15.9 becomes 1/15 s.
    const struct
    {
        const char* what;
        bool hasFormat;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        bool refusesLock, offersMax;
        float fps;
        sys::MediaTime deviceMin, deviceMax, outputMin;
        bool logged;
    } cases[] = {
        {"60 on 2-30 and 2-60", true, {{2, 30}, {2, 60}}, false, true, 60.0f, every(60), every(2), none, false},
        {"24: both hold it, the first stays",
         true,
         {{2, 30}, {2, 60}},
         false,
         true,
         24.0f,
         every(30),
         every(2),
         none,
         false},
        {"only the minimum offered", true, {{2, 30}}, false, false, 30.0f, every(30), none, none, false},
        {"no active format", false, {}, false, true, 15.9f, none, none, every(15), false},
        {"a format without ranges", true, {}, false, true, 30.0f, none, none, every(30), true},
        {"a rate below 1 sets no limit", false, {}, false, true, 0.5f, none, none, none, false},
        {"not a number", false, {}, false, true, std::nanf(""), none, none, none, false},
        {"the device refuses the lock", true, {{2, 30}}, true, true, 30.0f, none, none, none, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureLog().clear();
        auto device = CameraWithRanges(c.ranges);
        // The helper has set a format even for an empty list. Removing it separates the silent
        // case from the one that logs, though both fall back to the output.
        if (!c.hasFormat)
            device->SetActiveFormat(std::nullopt);
        device->SetRefusesLock(c.refusesLock);
        // The minimum duration is offered in every case. Where the maximum is not, the device
        // keeps its minimum and the output stays unset.
        device->SetOffersFrameDurations(true, c.offersMax);
        ASSERT_TRUE(m_Capture.initCapture(device, 352, 288, c.fps));
        // The configuration lock must be given back on every path, and a refused lock must not
        // count as held.
        EXPECT_FALSE(device->IsLockedForConfiguration());
        EXPECT_EQ(sys::MediaTimeCompare(device->activeVideoMinFrameDuration(), c.deviceMin), 0);
        EXPECT_EQ(sys::MediaTimeCompare(device->activeVideoMaxFrameDuration(), c.deviceMax), 0);
        EXPECT_EQ(sys::MediaTimeCompare(m_Capture.captureOutput()->minFrameDuration(), c.outputMin), 0);
        EXPECT_TRUE(m_Capture.captureOutput()->alwaysDiscardsLateVideoFrames());
        EXPECT_EQ(CaptureLog(),
                  c.logged ? std::vector<std::string>{"Cannot pick frame rate range"} : std::vector<std::string>{});
        // The session makes frames at the chosen rate (1/30 s without one).
        const double interval = sys::MediaTimeIsValid(c.deviceMin)   ? sys::MediaTimeGetSeconds(c.deviceMin)
                                : sys::MediaTimeIsValid(c.outputMin) ? sys::MediaTimeGetSeconds(c.outputMin)
                                                                     : 1.0 / 30.0;
        EXPECT_DOUBLE_EQ(m_Capture.captureSession()->FrameInterval(), interval);
    }
}

TEST_F(CameraCaptureTest, RefusedAccessOrNoInputKeepsNothing)
{
    using sys::CaptureDevice;
    WebCamTexture webcam(3);
    // Set once for the whole table: the user data has to survive each stop and refused set-up, or
    // later rows would register nothing.
    m_Capture.setUserData(&webcam);
    // Video access alone decides the set-up. Denied audio does not prevent it, allowed audio does
    // not rescue denied video, and undetermined video still goes ahead.
    const struct
    {
        // When false, the shell reports 1 for both kinds although both are set to denied, and the
        // set-up succeeds.
        bool answers;
        int32_t video, audio;
        const char* inputFailure;
        // 0 means not determined, 1 authorized, and 2 either denied or restricted.
        int videoStatus, audioStatus; // what the shell answers for kinds 1 and 2
        bool setUp;
    } cases[] = {
        {true, sys::kCaptureAuthorizationAuthorized, sys::kCaptureAuthorizationDenied, "", 1, 2, true},
        {true, sys::kCaptureAuthorizationNotDetermined, sys::kCaptureAuthorizationRestricted, "", 0, 2, true},
        {true, sys::kCaptureAuthorizationDenied, sys::kCaptureAuthorizationAuthorized, "", 2, 1, false},
        {true, sys::kCaptureAuthorizationRestricted, sys::kCaptureAuthorizationNotDetermined, "", 2, 0, false},
        {false, sys::kCaptureAuthorizationDenied, sys::kCaptureAuthorizationDenied, "", 1, 1, true},
        {true, sys::kCaptureAuthorizationAuthorized, sys::kCaptureAuthorizationAuthorized, "camera in use", 1, 1,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.video << " " << c.audio << " " << c.answers << " " << c.inputFailure);
        CaptureDevice::SetAnswersAuthorizationStatus(c.answers);
        CaptureDevice::SetAuthorizationStatus(sys::CaptureMediaType::kVideo, c.video);
        CaptureDevice::SetAuthorizationStatus(sys::CaptureMediaType::kAudio, c.audio);
        EXPECT_EQ(GetCaptureAuthorizationStatus(1), c.videoStatus);
        EXPECT_EQ(GetCaptureAuthorizationStatus(2), c.audioStatus);
        // A kind that is neither video nor audio is answered with 2, whatever the two statuses
        // are.
        EXPECT_EQ(GetCaptureAuthorizationStatus(3), 2);
        auto device = CameraWithRanges({{2, 30}});
        device->SetInputFailure(c.inputFailure);
        EXPECT_EQ(m_Capture.initCapture(device, 640, 480, 30.0f), c.setUp);
        EXPECT_EQ(m_Capture.captureSession() != nullptr, c.setUp);
        EXPECT_EQ(m_Capture.captureDevice() != nullptr, c.setUp);
        EXPECT_EQ(m_Capture.captureOutput() != nullptr, c.setUp);
        // Start and stop also run after a refused set-up, so both must cope with having no
        // session.
        m_Capture.start();
        Advance(1.0);
        EXPECT_EQ(Registered().size(), c.setUp ? 1u : 0u);
        m_Capture.stop();
    }
    // The last row left both kinds authorized, so it is the null device that is refused here.
    EXPECT_FALSE(m_Capture.initCapture(nullptr, 640, 480, 30.0f));
}

TEST_F(CameraCaptureTest, FramesReachTheWebCamTextureOnTheMainQueue)
{
    WebCamTexture webcam(77);
    m_Capture.setUserData(&webcam);
    ASSERT_TRUE(m_Capture.initCapture(CameraWithRanges({{2, 30}}), 352, 288, 30.0f));
    m_Capture.start();
    EXPECT_EQ(m_Capture.width(), 0u);

    // The timer makes the frame; the main queue hands it over a turn later.
    g_CaptureClock += 1.0 / 30.0;
    // The turns are run one by one instead of through Advance, so that the state between them can
    // be checked.
    sys::RunLoop::Main().RunOnce();
    EXPECT_FALSE(webcam.HasNewFrame());
    sys::RunLoop::Main().RunOnce();
    ASSERT_TRUE(webcam.HasNewFrame());
    EXPECT_EQ(m_Capture.width(), 352u);
    EXPECT_EQ(m_Capture.height(), 288u);
    auto* texture = reinterpret_cast<MTLTexture*>(static_cast<uintptr_t>(webcam.GetNativeTexture()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(MTLTexture::width(texture), 352u);
    EXPECT_EQ(Registered(),
              (std::vector<std::string>{"RegisterNativeTexture 77 " +
                                        std::to_string(int(reinterpret_cast<intptr_t>(texture))) + " 2 "}));
    // The frame's pixels: blue the frame index, green the row, red the column.
    uint8_t texel[4] = {};
    // One texel at column 5, row 3 of the first frame: blue 0, green 3, red 5, alpha 255. Unequal
    // coordinates would reveal swapped axes.
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(texture, texel, 4, MTLRegion{{5, 3, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ((std::vector<uint8_t>(texel, texel + 4)), (std::vector<uint8_t>{0, 3, 5, 255}));

    // A frame without pixels reaches nothing; a late one is dropped; a frame the
    // cache cannot wrap reaches nothing.
    sys::CaptureSession& session = *m_Capture.captureSession();
    session.SendFrame(0, 0);
    // This turn clears the empty frame from the queue, so the next frame sent is not the late one.
    sys::RunLoop::Main().RunOnce();
    session.SendFrame(8, 4);
    // No turn has run since the 8x4 frame was sent, so that one is still waiting and this one is
    // dropped. The size below therefore stays 8 by 4.
    session.SendFrame(16, 4);
    EXPECT_EQ(m_Capture.captureOutput()->FramesDropped(), 1);
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(Registered().size(), 1u);
    EXPECT_EQ(m_Capture.width(), 8u);
    EXPECT_EQ(m_Capture.height(), 4u);
    sys::SetCoreVideoFailure(sys::CoreVideoCall::kTextureFromImage, kCVReturnAllocationFailed);
    session.SendFrame(8, 4);
    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(CaptureLog(), (std::vector<std::string>{"Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6662"}));
}

TEST_F(CameraCaptureTest, PauseKeepsTheSessionAndStopNeedsANewSetUp)
{
    WebCamTexture webcam(5);
    m_Capture.setUserData(&webcam);
    ASSERT_TRUE(m_Capture.initCapture(CameraWithRanges({{2, 30}}), 640, 480, 30.0f));
    // Kept only to compare addresses after the pause; the stop step ends this session.
    sys::CaptureSession* session = m_Capture.captureSession();
    const struct
    {
        const char* step;
        size_t frames; // registered during one second after the step
    } steps[] = {
        {"start", 1}, {"pause", 0}, {"start", 1}, {"stop", 0}, {"start", 0}, {"init", 0}, {"start", 1},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        // Made a string so that the comparisons below look at the text and not at pointers.
        const std::string step = s.step;
        if (step == "start")
            m_Capture.start();
        else if (step == "pause")
            m_Capture.pause();
        else if (step == "stop")
            m_Capture.stop();
        else
            ASSERT_TRUE(m_Capture.initCapture(CameraWithRanges({{2, 30}}), 640, 480, 30.0f));
        Advance(1.0);
        EXPECT_EQ(Registered().size(), s.frames);
        if (step == "pause")
        {
            EXPECT_EQ(m_Capture.captureSession(), session);
        }
        if (step == "stop")
        {
            EXPECT_EQ(m_Capture.captureSession(), nullptr);
        }
    }
    // A frame still queued when capture stops goes with the output.
    m_Capture.captureSession()->SendFrame(8, 4);
    // The loop ended with a start, so a live session has just queued this frame. Stopping before
    // the next turn must keep that turn from registering it.
    m_Capture.stop();
    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(Registered().empty());
}
