// The engine side of KavelEngine.Input: key, mouse and axis state of the
// input manager, the platform's touch table and the text composition state.
#include "Runtime/Scripting/PlatformBindingAccess.h"

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <cstring>
#include <string>

namespace
{
// Answers script queries about keys, mouse, axes, text composition and touches. Most calls check
// or convert their argument and forward it to the input manager, which holds the state. Touches
// take another path: the platform hands over a pair of functions through SetTouchTableAccess, kept
// in this variable, and the touch calls go through them. A platform that has not done so yet
// simply shows no touches.
TouchTableAccess s_TouchTable;

// Mouse buttons 0-6 are key codes 323-329.
constexpr int32_t kMouseButtonCount = 7;

// Returns the code unchanged, so a caller can wrap its argument in the check. Codes run from 0 to
// kKeyCodeCount - 1; kKeyCodeCount itself raises.
int32_t CheckedKeyCode(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return code;
}

int32_t KeyCodeOfName(ScriptingObjectPtr name)
{
    const std::string text = ScriptingStringToUTF8(name);
    const int32_t code = StringToKey(text);
    // A result of 0 stands for an unknown name, so no name can select code 0, although the integer
    // forms accept it.
    if (code == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return code;
}

// Button 6 passes and button 7 raises, before the input manager sees the index.
int32_t CheckedMouseButton(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return button;
}

// A missing count function reads as zero touches, so scripts may poll at any time; Input_GetTouch
// then finds every index out of bounds.
uint32_t TouchCount()
{
    return s_TouchTable.count != nullptr ? s_TouchTable.count() : 0;
}

bool Input_GetKeyInt(int32_t code)
{
    return GetInputManager().GetKey(CheckedKeyCode(code));
}
bool Input_GetKeyString(ScriptingObjectPtr name)
{
    return GetInputManager().GetKey(KeyCodeOfName(name));
}
bool Input_GetKeyDownInt(int32_t code)
{
    return GetInputManager().GetKeyDown(CheckedKeyCode(code));
}
bool Input_GetKeyDownString(ScriptingObjectPtr name)
{
    return GetInputManager().GetKeyDown(KeyCodeOfName(name));
}
float Input_GetAxisRaw(ScriptingObjectPtr axisName)
{
    // Unlike key names, axis and button names are not checked here; an unknown one goes on to the
    // input manager as it is.
    return GetInputManager().GetAxisRaw(ScriptingStringToUTF8(axisName));
}
bool Input_GetButtonDown(ScriptingObjectPtr buttonName)
{
    return GetInputManager().GetButtonDown(ScriptingStringToUTF8(buttonName));
}
bool Input_GetMouseButton(int32_t button)
{
    return GetInputManager().GetMouseButton(CheckedMouseButton(button));
}
bool Input_GetMouseButtonDown(int32_t button)
{
    return GetInputManager().GetMouseButtonDown(CheckedMouseButton(button));
}
bool Input_GetMouseButtonUp(int32_t button)
{
    return GetInputManager().GetMouseButtonUp(CheckedMouseButton(button));
}
void Input_get_mousePosition(Vector3f* result)
{
    // The manager's position has two components; scripts receive a three-component vector, so z is
    // filled with 0.
    const Vector2f& position = GetInputManager().GetMousePosition();
    *result = Vector3f(position.x, position.y, 0.0f);
}
void Input_get_mouseScrollDelta(Vector2f* result)
{
    *result = GetInputManager().GetScrollDelta();
}
bool Input_get_mousePresent()
{
    return false;
}
void Input_set_simulateMouseWithTouches(bool simulate)
{
    GetInputManager().SetSimulateMouseWithTouches(simulate);
}
void Input_GetTouch(int32_t index, void* result)
{
    // With two touches, indices 0 and 1 pass and 2 raises. The sign is tested first so that the
    // unsigned comparison sees only real indices.
    if (index < 0 || static_cast<uint32_t>(index) >= TouchCount())
        RaiseArgumentException("Index out of bounds.");
    // The platform fills a local record, and the script's memory is written only after that
    // succeeds, so a failed read leaves the result untouched. Zeroing it means that bytes the
    // platform does not set arrive as 0.
    unsigned char record[kScriptTouchRecordSize] = {};
    // The count and the record come from separate calls, so an index that passed the bounds test
    // can still be refused here.
    if (s_TouchTable.get == nullptr || !s_TouchTable.get(static_cast<uint32_t>(index), record))
        RaiseEngineException("Internal error.");
    std::memcpy(result, record, sizeof(record));
}
int32_t Input_get_touchCount()
{
    return static_cast<int32_t>(TouchCount());
}
bool Input_get_touchSupported()
{
    // A fixed answer that does not look at the touch table, so it is true even while the touch
    // count is 0.
    return true;
}
void Input_set_imeCompositionMode(int32_t mode)
{
    GetInputManager().SetCompositionMode(mode);
}
ScriptingObjectPtr Input_get_compositionString()
{
    // Each call makes a new managed string, so a script's earlier result does not follow later
    // composition changes.
    return ScriptingStringNew(GetInputManager().GetCompositionString().c_str());
}
void Input_set_compositionCursorPos(const Vector2f* position)
{
    GetInputManager().SetCompositionCursorPos(*position);
}
} // namespace

// Replaces both functions at once with a copy, so the caller's struct need not outlive the call.
// The functions themselves have to stay callable as long as scripts can ask for touches.
void SetTouchTableAccess(const TouchTableAccess& access)
{
    s_TouchTable = access;
}

// Key queries by code and by name have separate entries. Functions that pass a vector or touch
// record through a pointer are registered under names starting with INTERNAL_.
void RegisterInputBindings()
{
    RegisterInternalCall("KavelEngine.Input::GetKeyInt", &Input_GetKeyInt);
    RegisterInternalCall("KavelEngine.Input::GetKeyString", &Input_GetKeyString);
    RegisterInternalCall("KavelEngine.Input::GetKeyDownInt", &Input_GetKeyDownInt);
    RegisterInternalCall("KavelEngine.Input::GetKeyDownString", &Input_GetKeyDownString);
    RegisterInternalCall("KavelEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("KavelEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("KavelEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("KavelEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("KavelEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", &Input_get_mousePosition);
    RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_get_mouseScrollDelta);
    RegisterInternalCall("KavelEngine.Input::get_mousePresent", &Input_get_mousePresent);
    RegisterInternalCall("KavelEngine.Input::set_simulateMouseWithTouches", &Input_set_simulateMouseWithTouches);
    RegisterInternalCall("KavelEngine.Input::INTERNAL_CALL_GetTouch", &Input_GetTouch);
    RegisterInternalCall("KavelEngine.Input::get_touchCount", &Input_get_touchCount);
    RegisterInternalCall("KavelEngine.Input::get_touchSupported", &Input_get_touchSupported);
    RegisterInternalCall("KavelEngine.Input::set_imeCompositionMode", &Input_set_imeCompositionMode);
    RegisterInternalCall("KavelEngine.Input::get_compositionString", &Input_get_compositionString);
    RegisterInternalCall("KavelEngine.Input::INTERNAL_set_compositionCursorPos", &Input_set_compositionCursorPos);
}
