/*
 * Feeds controller, accelerometer, device motion, location and heading samples into the sys layer
 * and checks what the engine's input manager and sensor stores then report. The orientation
 * corrections are tested first as plain functions, without any sensor set up. The remaining tests
 * share a fixture that installs touch input and sensors and undoes process-wide state afterwards.
 * Controller tests connect pads, call UpdateGameControllers to carry their state over, and close a
 * frame with InputEndFrame where the next update matters. Motion tests set their switches or
 * frequency before StartMotionSensors, because the results depend on that order.
 */
#include "Classes/iPhone_Sensors.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/Input.h"
#include "Platform/System/Motion.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/Tests/InputManagerInContext.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SensorCorrection, VectorsAndHeadingsTurnWithTheInterface)
{
    struct Case
    {
        // Orientations 0 and 1 leave the vector alone and 2 negates both parts. A vector along x
        // turns to +y under 3 and to -y under 4, which tells the two quarter turns apart.
        int32_t orientation;
        float x, y, expectedX, expectedY;
    } vectors[] = {{1, 1, 2, 1, 2}, {2, 1, 2, -1, -2}, {3, 1, 0, 0, 1}, {4, 1, 0, 0, -1}, {0, 1, 2, 1, 2}};
    for (const Case& c : vectors)
    {
        // The correction works in place, so each case is copied first and its inputs stay
        // unchanged.
        float x = c.x, y = c.y;
        CorrectVectorForOrientation(c.orientation, x, y);
        EXPECT_EQ(x, c.expectedX) << c.orientation;
        EXPECT_EQ(y, c.expectedY) << c.orientation;
    }
    // Results wrap into one full turn: for orientation 4, 300 + 270 = 570 comes out as 210.
    // Orientation 2 adds 180 and orientation 3 adds 90.
    const std::tuple<int32_t, float, float> headings[] = {{2, 90, 270}, {4, 300, 210}, {1, 300, 300}, {3, 0, 90}};
    for (const auto& [orientation, heading, expected] : headings)
        EXPECT_FLOAT_EQ(CorrectHeadingForOrientation(orientation, heading), expected) << orientation;
}

TEST(SensorCorrection, AttitudeIsTheHamiltonProductWithTheCorrection)
{
    // Multiplying the identity returns the other factor, so this exposes the correction for
    // orientation 3 itself: a quarter turn about z, with a negative w.
    float identity[4] = {0, 0, 0, 1};
    CorrectAttitudeForOrientation(3, identity);
    EXPECT_FLOAT_EQ(identity[2], 0.70710677f);
    EXPECT_FLOAT_EQ(identity[3], -0.70710677f);

    // q x r for q = (1, 2, 3, 4) and r of orientation 2, (0, 0, 1, 0).
    float q[4] = {1, 2, 3, 4};
    // With r = (0, 0, 1, 0) the product is (y, -x, w, -z), here (2, -1, 4, -3). The reverse order
    // r x q would give (-2, 1, 4, -3), so the signs of the first two parts pin the order of the
    // factors.
    CorrectAttitudeForOrientation(2, q);
    EXPECT_FLOAT_EQ(q[0], 2);
    EXPECT_FLOAT_EQ(q[1], -1);
    EXPECT_FLOAT_EQ(q[2], 4);
    EXPECT_FLOAT_EQ(q[3], -3);
    float portrait[4] = {1, 2, 3, 4};
    CorrectAttitudeForOrientation(1, portrait);
    EXPECT_EQ(portrait[0], 1);
}

namespace
{
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTouchInput();
        InstallSensors();
        InitializeTouches();
    }
    void TearDown() override
    {
        // Sensors stop before the controllers and settings they were started with are taken down.
        StopMotionSensors();
        // Walks a copy of the list, because disconnecting a pad alters the list it came from.
        for (const sys::GameController& pad : std::vector<sys::GameController>(sys::GameControllers()))
            sys::DisconnectGameController(pad.id);
        // The accelerometer test stores a callback in this shared interface; clearing it, and the
        // motion switch below, gives the next test the same starting state.
        GetKavelEngineInterface().getAccelerometerFrequency = nullptr;
        SetMotionUpdatesEnabled(false);
    }
    bool Key(const char* name) const { return input->GetKey(StringToKey(name)); }

    // Declared before the pointer below, which is initialised from it; members are initialised in
    // declaration order.
    InputManagerInContext m_Input;
    InputManager* input = m_Input.input;
};
} // namespace

TEST_F(SensorsTest, ControllersMapToAxesAndKeys)
{
    // An idle pad takes the first joystick number, so the second pad's input has to show up under
    // joystick 2 and must not leak into joystick 1. The ids 11 and 12 play no part in the key
    // names.
    sys::GameController first;
    first.id = 11;
    sys::GameController second;
    second.id = 12;
    second.buttons[sys::GameController::kButtonA] = true;
    // The stick's y comes out negated, 0.5 as -0.5 on axis 1, while the right stick's x keeps its
    // sign on axis 2.
    second.axes[sys::GameController::kLeftY] = 0.5f;
    second.axes[sys::GameController::kRightX] = -0.25f;
    // A trigger at 0.3 already counts as pressed: key 10 is down and axis 10 reads 1, not 0.3.
    second.axes[sys::GameController::kLeftTrigger] = 0.3f;
    sys::ConnectGameController(first);
    sys::ConnectGameController(second);
    UpdateGameControllers();
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick 2 button 10"));
    EXPECT_EQ(input->GetJoystickPosition(2, 1), -0.5f);
    EXPECT_EQ(input->GetJoystickPosition(2, 2), -0.25f);
    EXPECT_EQ(input->GetJoystickPosition(2, 14), 1.0f);
    EXPECT_EQ(input->GetJoystickPosition(2, 10), 1.0f);

    input->InputEndFrame();
    // Changes the connected pad itself; the local variable was just the source for connecting it.
    sys::FindGameController(12)->buttons[sys::GameController::kButtonA] = false;
    UpdateGameControllers();
    EXPECT_FALSE(Key("joystick button 14"));
    EXPECT_EQ(input->GetJoystickPosition(2, 14), 0.0f);
}

TEST_F(SensorsTest, BasicPadHasNoTriggersAndMotionEndsOnAxis15)
{
    sys::GameController pad;
    pad.id = 21;
    pad.profile = sys::GameController::kBasicGamepad;
    // Fully pulled, yet key 10 stays up below because this profile reports no triggers.
    pad.axes[sys::GameController::kLeftTrigger] = 1.0f;
    pad.axes[sys::GameController::kLeftX] = 0.7f;
    // Up on the directional pad reads as -1 on axis 1, the same direction as a stick pushed up.
    pad.buttons[sys::GameController::kButtonDpadUp] = true;
    pad.buttons[sys::GameController::kButtonX] = true;
    pad.hasMotion = true;
    // The first gravity part lands on axis 15 and the last attitude part on axis 27.
    pad.gravity[0] = -0.5f;
    pad.attitude[3] = 0.9f;
    sys::ConnectGameController(pad);
    UpdateGameControllers();
    EXPECT_FALSE(Key("joystick 1 button 10"));
    EXPECT_FALSE(Key("joystick button 10"));
    EXPECT_TRUE(Key("joystick 1 button 15"));
    EXPECT_EQ(input->GetJoystickPosition(1, 0), 0.0f); // the directional pad, not the stick
    EXPECT_EQ(input->GetJoystickPosition(1, 1), -1.0f);
    EXPECT_EQ(input->GetJoystickPosition(1, 15), -0.5f);
    EXPECT_EQ(input->GetJoystickPosition(1, 27), 0.9f);
}

TEST_F(SensorsTest, PauseIsDownForOneFrame)
{
    sys::GameController pad;
    pad.id = 31;
    sys::ConnectGameController(pad);
    UpdateGameControllers();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    // Nothing releases the pause: after one update shows it down and the frame ends, the next
    // update lifts it by itself.
    sys::PressControllerPause(31);
    UpdateGameControllers();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_TRUE(Key("joystick button 0"));
    input->InputEndFrame();
    UpdateGameControllers();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick button 0"));
}

TEST_F(SensorsTest, ControllersBeyondElevenFeedOnlyTheAggregatedKeys)
{
    // Twelve pads connect, and the last one, id 111, is the one holding the button. Joystick 11
    // staying up shows that the twelfth pad does not spill into the last numbered slot.
    for (int64_t id = 100; id < 112; ++id)
    {
        sys::GameController pad;
        pad.id = id;
        pad.buttons[sys::GameController::kButtonB] = id == 111;
        sys::ConnectGameController(pad);
    }
    UpdateGameControllers();
    EXPECT_TRUE(Key("joystick button 13"));
    EXPECT_FALSE(Key("joystick 11 button 13"));
}

TEST_F(SensorsTest, NoControllerFrameworkReportsKeysUp)
{
    // The framework is looked for once per process.
    ExpectInFreshProcess(
        [this]
        {
            // Has to come before the first controller update, which would otherwise settle the
            // lookup with the framework present.
            sys::Bundle::Main().SetFrameworkAvailable("GameController", false);
            sys::GameController pad;
            pad.id = 41;
            pad.buttons[sys::GameController::kButtonA] = true;
            sys::ConnectGameController(pad);
            // The key is forced down first, so finding it up afterwards proves that the update
            // cleared it.
            input->SetKeyState(StringToKey("joystick button 14"), true);
            input->InputEndFrame();
            UpdateGameControllers();
            EXPECT_TRUE(GetConnectedControllers().empty());
            EXPECT_FALSE(Key("joystick button 14"));
            EXPECT_FALSE(Key("joystick 1 button 14"));
        },
        [this] { TearDown(); });
}

TEST_F(SensorsTest, AccelerometerSamplesArriveTurnedOnTheSensorThread)
{
    // With a frequency of 0 the sample fed between start and stop leaves no event.
    GetKavelEngineInterface().getAccelerometerFrequency = [] { return 0; };
    StartMotionSensors();
    sys::MotionManager::FeedAccelerometerSample(1, 0, 0, 5.0);
    StopMotionSensors();
    EXPECT_TRUE(GetAccelerationEvents().empty());

    GetKavelEngineInterface().getAccelerometerFrequency = [] { return 50; };
    SetSensorContentOrientation(3);
    StartMotionSensors(); // without a main view the orientation is 0 again
    SetSensorContentOrientation(3);
    // Orientation 3 turns (1, 0) into (0, 1), and z passes through as 0.5.
    sys::MotionManager::FeedAccelerometerSample(1, 0, 0.5, 5.0);
    StopMotionSensors(); // finishes the queued samples
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].acceleration[0], 0.0f);
    EXPECT_EQ(events[0].acceleration[1], 1.0f);
    EXPECT_EQ(events[0].acceleration[2], 0.5f);
}

TEST_F(SensorsTest, MotionValuesStayZeroWithoutMotionUpdates)
{
    // The sample is in place before the first start, so the zero gravity and identity attitude
    // come from the switch being off, not from missing data.
    sys::DeviceMotion motion;
    motion.gravity = {0, -1, 0};
    sys::MotionManager::SetDeviceMotionSample(motion);
    StartMotionSensors();
    UpdateMotionSensors();
    EXPECT_EQ(GetMotionState().gravity[1], 0.0f);
    EXPECT_EQ(GetMotionState().attitude[3], 1.0f);
    StopMotionSensors();

    // Switched on between a stop and a new start; the same sample then arrives without being set
    // again.
    SetMotionUpdatesEnabled(true);
    StartMotionSensors();
    EXPECT_TRUE(IsGyroAvailable());
    UpdateMotionSensors();
    EXPECT_EQ(GetMotionState().gravity[1], -1.0f);
}

TEST_F(SensorsTest, LocationAndHeadingReachTheStores)
{
    sys::Location fix;
    fix.latitude = 52.5;
    fix.longitude = 13.4;
    fix.timestamp = 1.7e9;
    sys::DeliverLocation(fix);
    EXPECT_EQ(GetLocationStatus(), 2);
    EXPECT_EQ(GetLocationState().latitude, 52.5f);
    EXPECT_EQ(GetLocationState().timestamp, 1.7e9);
    sys::Heading heading;
    heading.magneticHeading = 10;
    heading.trueHeading = 20;
    heading.x = 1;
    sys::DeliverHeading(heading);
    EXPECT_EQ(GetHeadingStatus(), 2);
    EXPECT_EQ(GetHeadingState().trueHeading, 20.0f);
    // One location failure moves both statuses from 2 to 3, while the last good position stays
    // readable.
    sys::DeliverLocationFailure(1);
    EXPECT_EQ(GetLocationStatus(), 3);
    EXPECT_EQ(GetHeadingStatus(), 3);
    EXPECT_EQ(GetLocationState().latitude, 52.5f);
}
