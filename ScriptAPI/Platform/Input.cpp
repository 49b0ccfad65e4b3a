/*
 * Answers script queries about keys, axes, buttons, the mouse, touches and text composition by
 * forwarding each call to the engine function named in its binding string. No input state is kept
 * here, so a result is whatever the engine reports at that moment. Strings cross as
 * ScriptingObject pointers, enums as 32-bit integers, and vectors and touches through an address.
 */
#include "ScriptAPI/Platform/Input.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

bool Input::GetKeyInt(int32_t key)
{
    // The signature given to the macro must agree with the engine function's own, since the name
    // string alone selects what is called.
    return KV_BINDING(bool(int32_t), "KavelEngine.Input::GetKeyInt(System.Int32)")(key);
}

bool Input::GetKeyString(srt::String* name)
{
    // Key names and key codes use separately named engine functions, so the name is passed on
    // without being translated to a code here.
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Input::GetKeyString(System.String)")(ToBinding(name));
}

bool Input::GetKeyDownInt(int32_t key)
{
    return KV_BINDING(bool(int32_t), "KavelEngine.Input::GetKeyDownInt(System.Int32)")(key);
}

bool Input::GetKeyDownString(srt::String* name)
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Input::GetKeyDownString(System.String)")(ToBinding(name));
}

float Input::GetAxisRaw(srt::String* axisName)
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.Input::GetAxisRaw(System.String)")(ToBinding(axisName));
}

bool Input::GetButtonDown(srt::String* buttonName)
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Input::GetButtonDown(System.String)")(ToBinding(buttonName));
}

bool Input::GetMouseButton(int32_t button)
{
    return KV_BINDING(bool(int32_t), "KavelEngine.Input::GetMouseButton(System.Int32)")(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return KV_BINDING(bool(int32_t), "KavelEngine.Input::GetMouseButtonDown(System.Int32)")(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return KV_BINDING(bool(int32_t), "KavelEngine.Input::GetMouseButtonUp(System.Int32)")(button);
}

Vector3 Input::get_mousePosition()
{
    Vector3 result{};
    // The vector comes back through a pointer rather than as a return value; the engine writes
    // straight into the local, viewed as its own Vector3f type.
    KV_BINDING(void(Vector3f*), "KavelEngine.Input::INTERNAL_get_mousePosition(KavelEngine.Vector3&)")
    (&ToBindingRecord<Vector3f>(result));
    return result;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 result{};
    // Same out-parameter route as the mouse position, with the two-component record.
    KV_BINDING(void(Vector2f*), "KavelEngine.Input::INTERNAL_get_mouseScrollDelta(KavelEngine.Vector2&)")
    (&ToBindingRecord<Vector2f>(result));
    return result;
}

bool Input::get_mousePresent()
{
    return KV_BINDING(bool(), "KavelEngine.Input::get_mousePresent()")();
}

void Input::set_simulateMouseWithTouches(bool value)
{
    KV_BINDING(void(bool), "KavelEngine.Input::set_simulateMouseWithTouches(System.Boolean)")(value);
}

Touch Input::GetTouch(int32_t index)
{
    Touch result{};
    // The touch is passed as an untyped pointer, so the compiler cannot check it: the fields of
    // Touch must keep the size and order the engine writes. The index is handed over without a
    // range check here.
    KV_BINDING(void(int32_t, void*), "KavelEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,KavelEngine.Touch&)")
    (index, &result);
    return result;
}

int32_t Input::get_touchCount()
{
    return KV_BINDING(int32_t(), "KavelEngine.Input::get_touchCount()")();
}

bool Input::get_touchSupported()
{
    return KV_BINDING(bool(), "KavelEngine.Input::get_touchSupported()")();
}

void Input::set_imeCompositionMode(IMECompositionMode value)
{
    // The binding takes the enum as its 32-bit number, hence the cast.
    KV_BINDING(void(int32_t), "KavelEngine.Input::set_imeCompositionMode(KavelEngine.IMECompositionMode)")
    (static_cast<int32_t>(value));
}

srt::String* Input::get_compositionString()
{
    return kvapi::FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.Input::get_compositionString()")());
}

void Input::set_compositionCursorPos(Vector2 value)
{
    // The address is that of the by-value parameter, so it is valid just for the duration of this
    // call.
    KV_BINDING(void(const Vector2f*), "KavelEngine.Input::INTERNAL_set_compositionCursorPos(KavelEngine.Vector2&)")
    (&ToBindingRecord<const Vector2f>(value));
}

int32_t Cursor::get_lockState()
{
    // Returned as the engine's raw number, with no conversion to an enum.
    return KV_BINDING(int32_t(), "KavelEngine.Cursor::get_lockState()")();
}
} // namespace KavelEngine
