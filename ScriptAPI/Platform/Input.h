/*
 * Gives scripts their view of input, together with the small value types those calls take or
 * return. Key queries come in two forms: the KeyCode overloads cast to int32_t and call the Int
 * function, the string overloads hand the name to the String function. A touch leaves the engine
 * as a filled Touch record, so the layout of that struct has to agree with the engine's. Input and
 * Cursor have no data members; what they report stays behind their static calls.
 */
#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

namespace KavelEngine
{
// Key codes 1-569, 0 for no key; mouse button b is 323 + b.
enum class KeyCode : int32_t
{
    // The one code spelled out in C++. Others are made by casting a number, such as 323 for mouse
    // button 0, which the fixed int32_t base allows.
    None = 0,
};
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch as the engine copies it, whole, into the caller's record.
struct Touch
{
    KV_CLASS(Touch);
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_phase() const { return m_Phase; }
    int32_t get_type() const { return m_Type; }
};
// Eleven four-byte scalars (44) and three Vector2 of 8 bytes (24) make 68 without padding. A field
// added or removed stops the build here; two fields of equal size swapped would not.
static_assert(sizeof(Touch) == 68);

// Keys, buttons, axes, the mouse, touches and text composition; the engine
// checks every code, index and name.
struct Input : srt::Object
{
    KV_CLASS(Input);
    static bool GetKeyInt(int32_t key);
    static bool GetKeyString(srt::String* name);
    static bool GetKeyDownInt(int32_t key);
    static bool GetKeyDownString(srt::String* name);
    static bool GetKey(KeyCode key) { return GetKeyInt(static_cast<int32_t>(key)); }
    static bool GetKey(srt::String* name) { return GetKeyString(name); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(static_cast<int32_t>(key)); }
    static bool GetKeyDown(srt::String* name) { return GetKeyDownString(name); }
    static float GetAxisRaw(srt::String* axisName);
    static bool GetButtonDown(srt::String* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static void set_simulateMouseWithTouches(bool value);
    static Touch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static bool get_touchSupported();
    static void set_imeCompositionMode(IMECompositionMode value);
    static srt::String* get_compositionString();
    static void set_compositionCursorPos(Vector2 value);
};

struct Cursor : srt::Object
{
    KV_CLASS(Cursor);
    static int32_t get_lockState();
};
} // namespace KavelEngine
