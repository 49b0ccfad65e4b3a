/*
 * Drives one input manager the way the engine does: set key, mouse or controller state, run
 * ProcessInput with a fixed frame time, read the axes, then end the frame. The fixture registers
 * the class, produces the manager and puts it in the manager context, and destroys each manager it
 * made before the class cleanup. Many checks address the default axes by index, so they depend on
 * the order that MakeDefaultAxes gives. The later tests store the manager to bytes and read it
 * back, directly, byte-swapped or through a type tree, including damaged data and data of an older
 * version.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The default "Horizontal" key axis has sensitivity and gravity 3, so one such frame moves it by 3
// / 60 = 0.05. The expected values of the key axis tests are multiples of that step.
constexpr float kFrame = 1.0f / 60.0f;

// The manager's layout of version 1: the same axes, fewer of them.
struct InputStoredVersion1
{
    // Reports the manager's own type name, so the tree built from this struct describes an
    // InputManager that differs in version and content, not in type.
    static const char* GetTypeString() { return "InputManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes", kMetaScriptField);
    }
    std::vector<InputAxis> axes;
};

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration has to come before the two class steps below: InitializeClass, which sets
        // up the name-to-code table, is reached through these callbacks.
        RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                               nullptr, &InputManager::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        input = Make();
        SetManagerInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override
    {
        // Objects go before their class is cleaned up. The list also holds the extra managers that
        // some tests produce.
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    InputManager* Make()
    {
        auto* manager = static_cast<InputManager*>(Object::Produce(InputManager::kClassID));
        // Recorded for TearDown, which destroys it; a test must not destroy a manager it got from
        // here.
        made.push_back(manager);
        return manager;
    }
    // One frame: the platform's key changes, the loop's input step, the frame end.
    void Frame(const std::vector<std::pair<const char*, bool>>& keys = {})
    {
        // Key changes come before the input step, which evaluates the axes from them. The frame
        // end has to be last, because it clears the down and up sets.
        for (const auto& [name, down] : keys)
            input->SetKeyState(StringToKey(name), down);
        input->ProcessInput(kFrame);
        input->InputEndFrame();
    }
    // The reference points into the manager's vector, so it is valid only until the axes are
    // resized or replaced.
    const InputAxis& Axis(size_t index) const { return input->GetAxes()[index]; }

    RuntimeForTest m_Runtime;
    InputManager* input = nullptr;
    std::vector<Object*> made;
};

TEST_F(InputManagerTest, KeyNamesFollowTheNamingRule)
{
    // Mostly the edges of the named ranges, plus codes inside 0-569 that have no name, such as 37,
    // 65 and 297. Controller names follow 350 + 20 x (n - 1) + b: 371 = 350 + 20 + 1 is controller
    // 2, button 1, and 569 = 350 + 200 + 19 is controller 11, button 19.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""},
        {8, "backspace"},
        {13, "return"},
        {32, "space"},
        {33, "!"},
        {34, "\""},
        {37, ""},
        {48, "0"},
        {64, "@"},
        {65, ""},
        {92, "\\"},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {266, "[.]"},
        {271, "enter"},
        {282, "f1"},
        {296, "f15"},
        {297, ""},
        {306, "left ctrl"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {371, "joystick 2 button 1"},
        {569, "joystick 11 button 19"},
        {570, ""},
        {600, ""},
        {-1, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetKeyName(code), name) << code;
}

TEST_F(InputManagerTest, EveryNamedCodeConvertsBackWithOrWithoutTheTable)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // The second pass runs after class cleanup, without the name table.
        if (pass == 1)
            InputManager::CleanupClass();
        int named = 0;
        // Starts at 1 because 0 means no key and is also the answer for an unknown name.
        for (int32_t code = 1; code < kKeyCodeCount; ++code)
        {
            if (GetKeyName(code).empty())
                continue;
            ++named;
            EXPECT_EQ(StringToKey(GetKeyName(code)), code) << GetKeyName(code);
        }
        // The loop skips unnamed codes, so a name that got lost would go unnoticed without this
        // count. Adding or removing a key name changes it.
        EXPECT_EQ(named, 478);
        // "A" shows that case matters, "%" is the unnamed code 37, and "joystick 12 button 0"
        // would be 350 + 220 = 570, one past the last code.
        for (const char* unknown : {"", "no such key", "A", "joystick 12 button 0", "%"})
            EXPECT_EQ(StringToKey(unknown), 0) << unknown;
    }
}

TEST_F(InputManagerTest, ConstructionGivesNeutralStateAndTheDefaultAxes)
{
    const InputAxis fresh;
    EXPECT_EQ(fresh.dead, 0.001f);
    EXPECT_EQ(fresh.sensitivity, 0.1f);
    EXPECT_EQ(fresh.gravity, 0.0f);
    EXPECT_FALSE(fresh.snap || fresh.invert);
    EXPECT_EQ(fresh.type, 0);
    // Equal text has to give an equal hash, since HasName compares the hash before the text.
    EXPECT_EQ(InputAxis("Jump").GetNameHash(), InputAxis(std::string("Jump")).GetNameHash());

    EXPECT_EQ(&GetInputManager(), input);
    EXPECT_EQ(input->GetClassID(), 13);
    EXPECT_STREQ(Object::ClassIDToString(13), "InputManager");
    EXPECT_EQ(Object::GetBaseClassID(13), GlobalGameManager::kClassID);
    GetManagerContext().InitializeClassIDs();
    EXPECT_EQ(GetManagerContext().classIDs[ManagerContext::kInputManager], InputManager::kClassID);
    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_EQ(input->GetCompositionMode(), 0);
    EXPECT_TRUE(input->IsTouchSupported());
    EXPECT_TRUE(input->GetHeldKeys().none());

    // The order is relied on elsewhere: 0 is the key axis "Horizontal", 5 is "Jump", 6 to 8 are
    // the mouse axes, 9 and 10 the controller axes. A name may occur more than once, so that keys
    // and a controller can feed the same virtual axis.
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                           "Mouse X",    "Mouse Y",  "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1",
                           "Fire2",      "Fire3",    "Jump",  "Submit", "Submit", "Cancel"};
    // Fatal on a mismatch, because the loops below index the axes without checking the size.
    ASSERT_EQ(input->GetAxes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(Axis(i).GetName(), names[i]) << i;

    struct Row
    {
        size_t index;
        int32_t type, positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int32_t axis;
    };
    // A sample of the defaults with keys given as codes: 306 is "left ctrl", 323 "mouse 0", 271
    // "enter" and 32 "space". Codes 331 and 333 are buttons 1 and 3 of any controller, 330 + b.
    const Row rows[] = {
        {0, 0, 275, 276, 100, 97, 3.0f, 0.001f, 3.0f, true, false, 0},
        {2, 0, 306, 0, 323, 0, 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {7, 1, 0, 0, 0, 0, 0.0f, 0.0f, 0.1f, false, false, 1},
        {8, 1, 0, 0, 0, 0, 0.0f, 0.0f, 0.1f, false, false, 2},
        {10, 2, 0, 0, 0, 0, 0.0f, 0.19f, 1.0f, false, true, 1},
        {14, 0, 333, 0, 0, 0, 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {16, 0, 271, 0, 32, 0, 1000.0f, 0.001f, 1000.0f, false, false, 0},
        {17, 0, 27, 0, 331, 0, 1000.0f, 0.001f, 1000.0f, false, false, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.index);
        const InputAxis& a = Axis(r.index);
        EXPECT_EQ(a.type, r.type);
        EXPECT_EQ(a.positiveButton, r.positive);
        EXPECT_EQ(a.negativeButton, r.negative);
        EXPECT_EQ(a.altPositiveButton, r.altPositive);
        EXPECT_EQ(a.altNegativeButton, r.altNegative);
        EXPECT_EQ(a.gravity, r.gravity);
        EXPECT_EQ(a.dead, r.dead);
        EXPECT_EQ(a.sensitivity, r.sensitivity);
        EXPECT_EQ(a.snap, r.snap);
        EXPECT_EQ(a.invert, r.invert);
        EXPECT_EQ(a.axis, r.axis);
        EXPECT_EQ(a.joyNum, 0);
        // The hash kept with a default axis must match its name, or lookups by name would miss it.
        EXPECT_EQ(a.GetNameHash(), InputAxis(a.GetName()).GetNameHash());
    }

    // Reset to defaults rebuilds the axes and drops the composition text.
    input->GetAxes().resize(2);
    // The axes were cut to 2 beforehand, so a count of 18 shows the list is replaced; appending
    // would give 20.
    input->SetCompositionString("ka");
    input->ResetToDefaults();
    EXPECT_EQ(input->GetAxes().size(), 18u);
    EXPECT_EQ(input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, KeyStatesTrackHeldDownAndUpPerFrame)
{
    const int32_t a = StringToKey("a");
    // Down and up within one frame: held, down and up in that frame.
    input->SetKeyState(a, true);
    // The release does not hide the press: GetKey also counts a key that went down this frame, so
    // a tap shorter than a frame is still seen until the frame end.
    input->SetKeyState(a, false);
    EXPECT_TRUE(input->GetKey(a));
    EXPECT_TRUE(input->GetKeyDown(a));
    EXPECT_TRUE(input->GetKeyUp(a));
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(a) || input->GetKeyDown(a) || input->GetKeyUp(a));

    // A repeated down is not a new press; held keys survive the frame end.
    input->SetKeyState(a, true);
    input->InputEndFrame();
    // The held bit outlived the frame end, so this call is no change from up to down and leaves
    // the down set alone.
    input->SetKeyState(a, true);
    EXPECT_TRUE(input->GetKey(a));
    EXPECT_FALSE(input->GetKeyDown(a));

    input->SetKeyState(kMouseButtonKeyCode + 1, true);
    EXPECT_TRUE(input->GetMouseButton(1));
    EXPECT_TRUE(input->GetMouseButtonDown(1));
    EXPECT_FALSE(input->GetMouseButtonUp(1));

    // Codes outside the sets are ignored and read as not pressed.
    for (int32_t code : {570, 1000, -1, -323})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code) || input->GetKeyDown(code) || input->GetKeyUp(code)) << code;
    }
    // The two are "a" and mouse button 1 (code 324), neither of them released; the ignored codes
    // added nothing.
    EXPECT_EQ(input->GetHeldKeys().count(), 2u);
}

TEST_F(InputManagerTest, KeyAxisRisesWithSensitivityAndFallsWithGravity)
{
    const InputAxis& horizontal = Axis(0);
    Frame({{"right", true}});
    // The value climbs by one step of 0.05 while the raw value is at its full 1 from the first
    // frame.
    EXPECT_NEAR(horizontal.value, 0.05f, 1e-6f);
    EXPECT_EQ(horizontal.rawValue, 1.0f);
    for (int i = 1; i < 15; ++i)
        Frame();
    // Fifteen frames held in all: 15 x 0.05 = 0.75.
    EXPECT_NEAR(horizontal.value, 0.75f, 1e-5f);

    Frame({{"right", false}});
    EXPECT_NEAR(horizontal.value, 0.70f, 1e-5f);
    EXPECT_EQ(horizontal.rawValue, 0.0f);
    // From 0.70 the fall needs 14 more frames. The surplus frames show that gravity stops at
    // exactly 0 and does not carry the value below it.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(horizontal.value, 0.0f);

    // Holding beyond one second stops at 1.
    Frame({{"d", true}});
    // Together with the frame that pressed "d", the alternative positive key, this is 101 frames.
    // Unclamped, the value would reach 5.05; it gets to 1 after about 20.
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(horizontal.value, 1.0f);
}

TEST_F(InputManagerTest, SnapAndOpposingKeys)
{
    const InputAxis& horizontal = Axis(0);
    Frame({{"right", true}});
    for (int i = 1; i < 12; ++i)
        Frame();
    // Twelve frames held: 12 x 0.05 = 0.6.
    EXPECT_NEAR(horizontal.value, 0.6f, 1e-5f);

    // Both directions: the value stays and the raw value is 0.
    Frame({{"left", true}});
    // With opposing keys held, gravity does not pull the value down either, although the raw value
    // is 0.
    EXPECT_NEAR(horizontal.value, 0.6f, 1e-5f);
    EXPECT_EQ(horizontal.rawValue, 0.0f);

    // With snap, the opposite direction jumps to 0 first, then goes negative.
    Frame({{"right", false}});
    // Only "left" is held now. The whole frame goes into the jump to 0, and the step to -0.05
    // follows in the next one.
    EXPECT_EQ(horizontal.value, 0.0f);
    EXPECT_EQ(horizontal.rawValue, -1.0f);
    Frame();
    EXPECT_NEAR(horizontal.value, -0.05f, 1e-6f);

    // Without snap the value first walks back through 0.
    input->GetAxes()[0].snap = false;
    input->GetAxes()[0].value = 0.5f;
    Frame();
    // Two steps apply in the same frame, one of gravity and one of sensitivity. Both are 3 on this
    // axis, so 0.5 - 0.05 - 0.05 = 0.4.
    EXPECT_NEAR(horizontal.value, 0.5f - 0.05f - 0.05f, 1e-6f);
}

TEST_F(InputManagerTest, ControllerAxesApplyDeadZoneScaleAndInversion)
{
    struct Case
    {
        float position;
        float sensitivity;
        float value;
    };
    // What lies beyond the dead zone of 0.19 is stretched back to the full range: (0.595 - 0.19) /
    // (1 - 0.19) = 0.5. Positions of magnitude 0.1 fall inside the zone and give 0. With
    // sensitivity 4, position 0.5 gives about 0.38 x 4 = 1.53, which is clamped to 1.
    const Case cases[] = {
        {0.1f, 1.0f, 0.0f},   {-0.1f, 1.0f, 0.0f},    {0.595f, 1.0f, 0.5f}, {-0.595f, 1.0f, -0.5f},
        {2.0f, 1.0f, 1.0f},   {-2.0f, 1.0f, -1.0f},   {0.5f, 4.0f, 1.0f},   {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        input->GetAxes()[9].sensitivity = c.sensitivity;
        // Written to controller 1's row; ProcessInput combines the controllers into row 0 before
        // it evaluates the axes.
        input->SetJoystickPosition(1, 0, c.position);
        input->ProcessInput(kFrame);
        EXPECT_NEAR(Axis(9).value, c.value, 1e-6f);
        // The raw value skips dead zone, sensitivity and clamping, so a position of 2 is reported
        // as 2.
        EXPECT_EQ(Axis(9).rawValue, c.position);
    }

    // The default controller "Vertical" is inverted: both readings flip.
    input->SetJoystickPosition(1, 0, 0.0f);
    input->SetJoystickPosition(1, 1, -0.595f);
    input->ProcessInput(kFrame);
    EXPECT_NEAR(Axis(10).value, 0.5f, 1e-6f);
    // GetAxisRaw below still answers 0.5 and not 0.595: for a controller axis it takes the
    // processed value, not this field.
    EXPECT_NEAR(Axis(10).rawValue, 0.595f, 1e-6f);
    // The key axis of the same name reads 0 raw, so the controller wins.
    EXPECT_NEAR(input->GetAxisRaw("Vertical"), 0.5f, 1e-6f);
}

TEST_F(InputManagerTest, RowZeroCombinesControllersByLargestMagnitude)
{
    input->SetJoystickPosition(1, 3, -0.8f);
    input->SetJoystickPosition(2, 3, 0.5f);
    input->SetJoystickPosition(2, 4, 0.25f);
    // A direct write to row 0 lasts only until the next ProcessInput, even where no controller
    // reports on that axis.
    input->SetJoystickPosition(0, 5, 0.9f);
    input->ProcessInput(kFrame);
    // Magnitudes are compared but the sign is kept: 0.8 beats 0.5, so the result is -0.8.
    EXPECT_EQ(input->GetJoystickPosition(0, 3), -0.8f);
    EXPECT_EQ(input->GetJoystickPosition(0, 4), 0.25f);
    // Row 0 is rebuilt each frame.
    EXPECT_EQ(input->GetJoystickPosition(0, 5), 0.0f);

    // Outside 12 x 28 writes are ignored and reads give 0.
    for (auto [row, axis] : {std::pair{12, 0}, {-1, 0}, {0, 28}, {0, -1}})
    {
        input->SetJoystickPosition(row, axis, 1.0f);
        EXPECT_EQ(input->GetJoystickPosition(row, axis), 0.0f);
    }
    // The last valid cell. It is still 0, so none of the refused writes was clamped into range.
    EXPECT_EQ(input->GetJoystickPosition(11, 27), 0.0f);
}

TEST_F(InputManagerTest, MouseAxesScaleTheFrameDeltas)
{
    input->SetMouseDelta(Vector2f(10.0f, -20.0f));
    input->SetScrollDelta(Vector2f(3.0f, 4.0f));
    input->ProcessInput(kFrame);
    // Mouse deltas are scaled by the sensitivity alone: 10 x 0.1 = 1 and -20 x 0.1 = -2. The
    // second shows that there is no clamp to [-1, 1], and the frame time plays no part.
    EXPECT_NEAR(Axis(6).value, 1.0f, 1e-6f);
    EXPECT_NEAR(Axis(7).value, -2.0f, 1e-6f);
    // The wheel axis has axis index 2, which reads the vertical scroll: 4 x 0.1 = 0.4.
    EXPECT_NEAR(Axis(8).value, 0.4f, 1e-6f);
    EXPECT_EQ(Axis(8).rawValue, 4.0f);
    EXPECT_NEAR(input->GetAxisRaw("Mouse Y"), -2.0f, 1e-6f);
    input->GetAxes()[8].axis = 3;
    // No frame end has run since the deltas were set, so they are still there. Axis index 3 now
    // reads the horizontal scroll, 3.
    input->ProcessInput(kFrame);
    EXPECT_EQ(Axis(8).rawValue, 3.0f);

    // The frame end clears deltas and typed text; the position stays.
    input->SetMousePosition(Vector2f(5.0f, 6.0f));
    input->SetInputString("hi");
    input->InputEndFrame();
    // Deltas describe one frame and would be counted again if they stayed; the position is a
    // lasting state.
    EXPECT_EQ(input->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input->GetScrollDelta().y, 0.0f);
    EXPECT_EQ(input->GetInputString(), "");
    EXPECT_EQ(input->GetMousePosition().y, 6.0f);
}

TEST_F(InputManagerTest, NamedQueriesReadTheAxesOfThatName)
{
    input->SetKeyState(StringToKey("a"), true);
    input->ProcessInput(kFrame);
    // "a" is the alternative negative key. A key axis answers with its raw value, so this is the
    // full -1 after one frame while the smoothed value has moved by only one step. The controller
    // axis of the same name reads 0 and loses.
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_EQ(input->GetAxisRaw("No Such Axis"), 0.0f);
    EXPECT_FALSE(input->GetButtonDown("No Such Axis"));
    input->InputEndFrame();

    // The first two keys belong to the axis at index 2 and the last to the second "Fire1" at index
    // 11, so every axis of the name has to be searched.
    for (const char* key : {"left ctrl", "mouse 0", "joystick button 0"})
    {
        SCOPED_TRACE(key);
        EXPECT_FALSE(input->GetButtonDown("Fire1"));
        input->SetKeyState(StringToKey(key), true);
        // No ProcessInput is needed: the answer comes from the set of keys that went down, not
        // from the evaluated axis.
        EXPECT_TRUE(input->GetButtonDown("Fire1"));
        EXPECT_FALSE(input->GetButtonDown("Fire2"));
        input->InputEndFrame();
        // The key is still held here, but it went down in an earlier frame.
        EXPECT_FALSE(input->GetButtonDown("Fire1"));
        // Released, with the frame ended, so the next key starts with nothing held.
        input->SetKeyState(StringToKey(key), false);
        input->InputEndFrame();
    }
    // Only key axes answer: "Mouse X" has no keys, and a controller axis none either.
    input->GetAxes()[6].positiveButton = StringToKey("x");
    input->SetKeyState(StringToKey("x"), true);
    // The key did go down and is bound to the axis; the axis type alone makes the answer false.
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
}

TEST_F(InputManagerTest, ResetInputZeroesStateAndRunsAfterLoading)
{
    input->SetKeyState(StringToKey("space"), true);
    input->SetJoystickPosition(3, 2, 0.7f);
    input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    input->SetMousePosition(Vector2f(7.0f, 8.0f));
    input->ProcessInput(kFrame);
    // "Jump" has to be nonzero first, or the zero check after the reset would prove nothing.
    ASSERT_NE(Axis(5).value, 0.0f);

    // This is the step that follows loading. It must leave the axes themselves in place and clear
    // only their values.
    input->CheckConsistency();
    EXPECT_TRUE(input->GetHeldKeys().none());
    EXPECT_FALSE(input->GetKeyDown(StringToKey("space")));
    EXPECT_EQ(input->GetJoystickPosition(3, 2), 0.0f);
    EXPECT_EQ(input->GetMouseDelta().x, 0.0f);
    // The pointer position is not part of the reset.
    EXPECT_EQ(input->GetMousePosition().x, 7.0f);
    for (const InputAxis& axis : input->GetAxes())
        EXPECT_TRUE(axis.value == 0.0f && axis.rawValue == 0.0f) << axis.GetName();
}

TEST_F(InputManagerTest, TheStoredFormHasItsLayout)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*input);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "InputManager");
    EXPECT_EQ(root->m_Version, 2);
    TypeTreeIterator axes = FindChild(root, "m_Axes");
    ASSERT_TRUE(axes);
    EXPECT_STREQ(axes.Type(), "vector");
    EXPECT_EQ(axes->m_MetaFlag & 0x800u, 0x800u);
    // Goes down two levels from the vector and then to the second child there, which describes one
    // element; its sibling before it is not the element.
    TypeTreeIterator element = axes.Children().Children().Next();
    ASSERT_TRUE(element);
    EXPECT_STREQ(element.Name(), "data");
    EXPECT_STREQ(element.Type(), "InputAxis");
    EXPECT_EQ(element->m_Version, 3);

    // The stored order, which is not the declaration order: negative keys come before positive
    // ones and the type follows the flags. The four keys are strings here although the struct
    // holds codes, so stored data depends on key names and not on code numbers.
    const std::pair<const char*, const char*> fields[] = {
        {"m_Name", "string"},
        {"descriptiveName", "string"},
        {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"},
        {"positiveButton", "string"},
        {"altNegativeButton", "string"},
        {"altPositiveButton", "string"},
        {"gravity", "float"},
        {"dead", "float"},
        {"sensitivity", "float"},
        {"snap", "bool"},
        {"invert", "bool"},
        {"type", "int"},
        {"axis", "int"},
        {"joyNum", "int"},
    };
    size_t i = 0;
    for (TypeTreeIterator child = element.Children(); child; child = child.Next(), ++i)
    {
        ASSERT_LT(i, std::size(fields));
        EXPECT_STREQ(child.Name(), fields[i].first);
        EXPECT_STREQ(child.Type(), fields[i].second);
    }
    // Catches fields missing at the end; the bound check inside the loop catches extra ones.
    EXPECT_EQ(i, std::size(fields));
    EXPECT_NE(FindChild(element, "invert")->m_MetaFlag & kMetaAlignAfter, 0u);

    // The bytes of one axis: strings aligned, keys by name, alignment after invert.
    InputAxis axis("Turn");
    axis.descriptiveName = "right";
    axis.positiveButton = StringToKey("joystick 2 button 1");
    axis.altNegativeButton = 37; // unnamed: stored as ""
    // The numbers are all different, so two fields written in the wrong order would change the
    // bytes.
    axis.gravity = 2.5f;
    axis.dead = 0.25f;
    axis.sensitivity = 4.0f;
    axis.snap = true;
    axis.type = 2;
    axis.axis = 5;
    axis.joyNum = 3;
    input->GetAxes() = {axis};
    tools::ByteWriter expected;
    // The axis count comes first.
    expected.I32(1);
    // In stored order: name, the two descriptive names, then negative, positive, alternative
    // negative and alternative positive key.
    for (const char* text : {"Turn", "right", "", "", "joystick 2 button 1", "", ""})
        expected.String(text);
    // The snap and invert flags take one byte each, so two padding bytes follow before the next
    // integer.
    expected.F32(2.5f).F32(0.25f).F32(4.0f).U8(1).U8(0).Align4();
    expected.I32(2).I32(5).I32(3);
    EXPECT_EQ(StoreObject(*input).Bytes(), expected.Bytes());
}

TEST_F(InputManagerTest, TheStoredFormRoundTripsThroughEveryReader)
{
    input->GetAxes()[0].SetName("Steer");
    // Code 569 is the last one, so the highest name has to survive the trip through text.
    input->GetAxes()[1].negativeButton = StringToKey("joystick 11 button 19");
    input->GetAxes()[2].descriptiveNegativeName = "back";
    input->GetAxes()[3].invert = true;
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*input);
    // Way 0 reads the bytes directly, way 1 writes and reads them with swapped byte order, and way
    // 2 reads them through the type tree.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // The same flags go to the writer and the reader; a mismatch would turn every number
        // around.
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(*input, flags);
        InputManager* copy = Make();
        // A new manager already holds the 18 default axes, so without this the count below could
        // pass with nothing read.
        copy->GetAxes().clear();
        if (way == 2)
            ReadObjectConverting(*copy, *tree, stored);
        else
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        ASSERT_EQ(copy->GetAxes().size(), 18u);
        EXPECT_EQ(copy->GetAxes()[0].GetName(), "Steer");
        // The hash is not among the stored fields, so reading has to derive it from the name.
        EXPECT_EQ(copy->GetAxes()[0].GetNameHash(), InputAxis("Steer").GetNameHash());
        EXPECT_EQ(copy->GetAxes()[1].negativeButton, 569);
        EXPECT_EQ(copy->GetAxes()[2].descriptiveNegativeName, "back");
        EXPECT_TRUE(copy->GetAxes()[3].invert);
        EXPECT_EQ(copy->GetAxes()[10].invert, true);
        EXPECT_EQ(copy->GetAxes()[10].dead, 0.19f);
        EXPECT_EQ(copy->GetAxes()[17].altPositiveButton, 331);
        EXPECT_EQ(copy->GetAxes()[8].axis, 2);
    }
}

TEST_F(InputManagerTest, UnknownKeyNamesReadAsNoKey)
{
    tools::ByteWriter stored;
    stored.I32(1);
    // The fourth and fifth strings are the negative and positive key, and neither is a key name.
    // The last two are valid and must still arrive as 97 and 32.
    for (const char* text : {"Odd", "", "", "no such key", "JUMP", "a", "space"})
        stored.String(text);
    stored.F32(1.0f).F32(0.1f).F32(2.0f).U8(0).U8(0).Align4();
    stored.I32(0).I32(0).I32(0);
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.WriteDirect(stored.Bytes().data(), stored.Size()); });
    // The full size is consumed: an unknown name does not cut the reading short.
    EXPECT_EQ(ReadObject(*input, bytes), stored.Size());
    ASSERT_EQ(input->GetAxes().size(), 1u);
    EXPECT_EQ(input->GetAxes()[0].negativeButton, 0);
    EXPECT_EQ(input->GetAxes()[0].positiveButton, 0);
    EXPECT_EQ(input->GetAxes()[0].altNegativeButton, 97);
    EXPECT_EQ(input->GetAxes()[0].altPositiveButton, 32);
}

TEST_F(InputManagerTest, ADamagedAxisCountIsRefusedWithAnError)
{
    // Has to exist before the read, so that the error is captured.
    LogCapture log;
    tools::ByteWriter stored;
    // The largest signed 32-bit count, followed by a single short string. The count has to be
    // refused before memory is set aside for that many axes.
    stored.I32(0x7FFFFFFF).String("x");
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.WriteDirect(stored.Bytes().data(), stored.Size()); });
    ReadObject(*input, bytes);
    // The default axes the manager held before the read are gone as well.
    EXPECT_TRUE(input->GetAxes().empty());
    EXPECT_TRUE(log.Contains("corrupted"));
}

TEST_F(InputManagerTest, VersionOneDataGainsSubmitAndCancel)
{
    InputStoredVersion1 old;
    old.axes = InputManager::MakeDefaultAxes();
    // Drops the last three defaults, which are "Submit" twice and "Cancel".
    old.axes.resize(15);
    // The changed name shows that the upgrade keeps the stored axes and adds to them; rebuilding
    // the defaults would bring "Horizontal" back.
    old.axes[0].SetName("Old");
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    // The tree records version 1, which is how the converting reader learns that the data is old.
    builder.Transfer(old, "Base");
    input->GetAxes().clear();
    ReadObjectConverting(*input, tree, bytes);
    // 15 stored axes plus the 3 that are added.
    ASSERT_EQ(input->GetAxes().size(), 18u);
    EXPECT_EQ(Axis(0).GetName(), "Old");
    EXPECT_EQ(Axis(15).GetName(), "Submit");
    EXPECT_EQ(Axis(16).GetName(), "Submit");
    EXPECT_EQ(Axis(16).positiveButton, StringToKey("enter"));
    EXPECT_EQ(Axis(17).GetName(), "Cancel");

    // Data of the current version is taken as it stands.
    InputManager* current = Make();
    // The same 15 axes as in the old data, but stored as version 2. They stay at 15, so the
    // version decides on the addition and not the absence of the names; a project that removed
    // those axes does not get them back.
    current->GetAxes().resize(15);
    const StoredBytes currentBytes = StoreObject(*current);
    const std::unique_ptr<TypeTree> currentTree = BuildObjectTree(*current);
    input->GetAxes().clear();
    ReadObjectConverting(*input, *currentTree, currentBytes);
    EXPECT_EQ(input->GetAxes().size(), 15u);
}
} // namespace
