#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

namespace KavelEngine
{
struct Camera;
}

// The records that travel from input modules to the objects under the pointer.
namespace KavelEngine::EventSystems
{
struct EventSystem;
struct BaseInputModule;
struct BaseRaycaster;

enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class InputButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

// A mouse button's state in this frame.
enum class FramePressState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};

struct AbstractEventData : srt::Object
{
    KV_CLASS(AbstractEventData);
    bool m_Used;

    void ctor() {}
    bool get_used() { return m_Used; }
    void Use() { m_Used = true; }
    KV_VIRTUAL(void, Reset, (), ());
    void Reset_impl() { m_Used = false; }
};

struct BaseEventData : AbstractEventData
{
    KV_CLASS(BaseEventData);
    EventSystem* m_EventSystem;

    void ctor(EventSystem* eventSystem) { m_EventSystem = eventSystem; }
    BaseInputModule* get_currentInputModule();
    Ref<GameObject> get_selectedObject();
    void set_selectedObject(GameObject* value);
};

struct AxisEventData : BaseEventData
{
    KV_CLASS(AxisEventData);
    Vector2 moveVector;
    MoveDirection moveDir;

    void ctor(EventSystem* eventSystem)
    {
        BaseEventData::ctor(eventSystem);
        moveVector = Vector2::get_zero();
        moveDir = MoveDirection::None;
    }
};

// One raycast hit; a value, copied and never shared.
struct RaycastResult
{
    KV_CLASS(RaycastResult);
    Ref<GameObject> m_GameObject;
    BaseRaycaster* module;
    float distance;
    float index;
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = value; }
    bool get_isValid() const;
    // Everything zero except the normal, which points up.
    void Clear()
    {
        *this = RaycastResult{};
        worldNormal = Vector3::get_up();
    }
    srt::String* ToString() const;
};

// One pointer (a mouse button or a finger), reused by its input module
// from frame to frame.
struct PointerEventData : BaseEventData
{
    KV_CLASS(PointerEventData);
    Ref<GameObject> m_PointerPress;
    srt::List<Ref<GameObject>>* hovered;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> lastPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool eligibleForClick;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector3 worldPosition; // old data only
    Vector3 worldNormal;   // old data only
    float clickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool useDragThreshold;
    bool dragging;
    InputButton button;

    void ctor(EventSystem* eventSystem);
    Ref<GameObject> get_pointerPress() { return m_PointerPress; }
    // A different object moves the old one to lastPress.
    void set_pointerPress(GameObject* value)
    {
        if (m_PointerPress.object() == value)
            return;
        lastPress = m_PointerPress;
        m_PointerPress = value;
    }
    bool IsPointerMoving() { return delta.get_sqrMagnitude() > 0.0f; }
    bool IsScrolling() { return scrollDelta.get_sqrMagnitude() > 0.0f; }
    Camera* get_enterEventCamera();
    Camera* get_pressEventCamera();
    srt::String* ToString_impl();
};
} // namespace KavelEngine::EventSystems

// A hit holds object references: native code never takes it by value.
template <> struct srt::MarshalRefusal<KavelEngine::EventSystems::RaycastResult>
{
    static constexpr const char* kType = "RaycastResult";
    static constexpr const char* kField = "m_GameObject";
};
