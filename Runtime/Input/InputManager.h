#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

class InputManager;

// Key codes 0-569: 0 is no key, mouse button b is 323 + b, 330-349 are the
// buttons of any game controller and controller n's button b is
// 350 + 20 x (n - 1) + b.
constexpr int32_t kKeyCodeCount = 570;
constexpr int32_t kMouseButtonKeyCode = 323;
// Controller rows: row 0 combines all controllers, rows 1-11 are one each.
constexpr int32_t kJoystickRowCount = 12;
constexpr int32_t kJoystickAxisCount = 28;

// The code of a key name; 0 for the empty name and for names no code has.
int32_t StringToKey(const std::string& name);
// The name of a code; empty for unnamed codes and codes outside 0-569.
const std::string& GetKeyName(int32_t code);

// One virtual axis: keys, mouse movement or a controller axis read as a value
// in [-1, 1] (mouse axes are unbounded).
struct InputAxis
{
    KAVEL_DECLARE_TRANSFER_STRUCT(InputAxis)
    static constexpr bool kMightContainReferences = false;

    enum Type : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const std::string& name);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    // Hash first, then the text.
    bool HasName(const std::string& name, uint32_t nameHash) const { return m_NameHash == nameHash && m_Name == name; }

    // One frame of evaluation with the frame's delta time.
    void Update(const InputManager& input, float deltaTime);

    std::string m_Name;
    uint32_t m_NameHash = 0;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

// The project's virtual axes and the frame's input state: the platform layer
// writes key, mouse and controller state, the player loop evaluates the axes
// once per frame and clears the per-frame parts at its end, and the script
// bindings read it. Main thread only.
class InputManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    KAVEL_DECLARE_SERIALIZE(InputManager)

public:
    using KeyBits = std::bitset<kKeyCodeCount>;

    InputManager(MemLabelId label, ObjectCreationMode mode);

    // Class initialization and cleanup: the name-to-code table.
    static void InitializeClass();
    static void CleanupClass();

    // Every axis replaced by the default ones; the composition text emptied.
    void ResetToDefaults() override;
    // Loaded state starts neutral.
    void CheckConsistency() override;

    // The default axes, in order.
    static std::vector<InputAxis> MakeDefaultAxes();

    // Codes outside 0-569 are ignored.
    void SetKeyState(int32_t code, bool down);
    // Held or went down this frame (a press and release within one frame counts).
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    bool GetMouseButton(int32_t button) const { return GetKey(kMouseButtonKeyCode + button); }
    bool GetMouseButtonDown(int32_t button) const { return GetKeyDown(kMouseButtonKeyCode + button); }
    bool GetMouseButtonUp(int32_t button) const { return GetKeyUp(kMouseButtonKeyCode + button); }

    // Any key axis of that name with one of its keys down this frame.
    bool GetButtonDown(const std::string& name) const;
    // The reading of largest magnitude over the axes of that name (the first
    // wins a tie); 0 when none matches.
    float GetAxisRaw(const std::string& name) const;

    // 0 outside 12 x 28; writes outside are ignored.
    float GetJoystickPosition(int32_t row, int32_t axis) const;
    void SetJoystickPosition(int32_t row, int32_t axis, float value);

    // The player loop's input step: combines the controllers into row 0 and
    // evaluates every axis with the time manager's frame delta.
    void ProcessInput();
    void ProcessInput(float deltaTime);
    // End of every pass: clears the per-frame key sets, deltas and typed text.
    void InputEndFrame();
    // Every axis value, key set, controller position and delta back to zero.
    void ResetInput();

    bool IsTouchSupported() const { return true; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    const KeyBits& GetHeldKeys() const { return m_CurrentKeyState; }

    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }
    // Screen pixels, origin at the bottom left.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }

    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int32_t GetCompositionMode() const { return m_CompositionMode; }
    void SetCompositionMode(int32_t mode) { m_CompositionMode = mode; }

    bool GetResetRequest() const { return m_ResetRequest != 0; }
    void SetResetRequest(bool request) { m_ResetRequest = request ? 1 : 0; }
    bool ShouldQuit() const { return m_ShouldQuit != 0; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit ? 1 : 0; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches != 0; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate ? 1 : 0; }

private:
    std::vector<InputAxis> m_Axes;
    KeyBits m_CurrentKeyState;
    KeyBits m_ThisFrameKeyDown;
    KeyBits m_ThisFrameKeyUp;
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    std::array<std::array<float, kJoystickAxisCount>, kJoystickRowCount> m_JoystickPositions{};
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos{0.0f, 0.0f};
    uint8_t m_ResetRequest = 0;
    int32_t m_CompositionMode = 0;
    uint8_t m_ShouldQuit = 0;
    uint8_t m_SimulateMouseWithTouches = 1;
};

// The manager of context slot 1, which must exist.
InputManager& GetInputManager();
// Null while none is loaded.
InputManager* GetInputManagerPtr();
