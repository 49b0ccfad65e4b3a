/*
 * Declares an abstract pointer base and the two input modules built on it. Each module instance
 * inherits one dictionary of pointer records keyed by id and one MouseState, so mouse and touch
 * handling meet in the same storage. The base opens some steps to overriding through KV_VIRTUAL,
 * with the default body in the _impl method. The derived modules supply their own UpdateModule,
 * ShouldActivateModule and Process bodies, and both clear the selection when deactivated.
 */
#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Platform/Input.h"
#include "UIToolkit/EventSystem/EventSystem.h"

#include <cstdint>

namespace KavelEngine::EventSystems
{
// The pointer-tracking base: one record per pointer id (the mouse buttons
// are -1, -2 and -3, touches their finger ids), kept between frames.
struct PointerInputModule : BaseInputModule
{
    KV_CLASS(PointerInputModule);

    // These ids share the key space of m_PointerData with touch finger ids, so a new constant must
    // not equal an id already used there.
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    // Pairs one button's press state for the frame with the pointer record that the press acts on.
    struct MouseButtonEventData : srt::Object
    {
        KV_CLASS(MouseButtonEventData);
        FramePressState buttonState;
        PointerEventData* buttonData;

        void ctor() {}
        // PressedAndReleased counts here and in ReleasedThisFrame, so a click that begins and ends
        // within one frame answers true to both. A caller must therefore handle the press and the
        // release in the same pass, not as alternatives.
        bool PressedThisFrame()
        {
            return buttonState == FramePressState::Pressed || buttonState == FramePressState::PressedAndReleased;
        }
        bool ReleasedThisFrame()
        {
            return buttonState == FramePressState::Released || buttonState == FramePressState::PressedAndReleased;
        }
    };

    // Ties a button to its event data by pointer. get_eventData hands out the stored object
    // itself, so a change made through it is seen by every holder of this state.
    struct ButtonState : srt::Object
    {
        KV_CLASS(ButtonState);
        InputButton m_Button;
        MouseButtonEventData* m_EventData;

        void ctor() {}
        InputButton get_button() { return m_Button; }
        void set_button(InputButton value) { m_Button = value; }
        MouseButtonEventData* get_eventData() { return m_EventData; }
        void set_eventData(MouseButtonEventData* value) { m_EventData = value; }
    };

    struct MouseState : srt::Object
    {
        KV_CLASS(MouseState);
        // One entry per tracked button; the press and release queries above single buttons work at
        // the level of this whole list.
        srt::List<ButtonState*>* m_TrackedButtons;

        void ctor();
        bool AnyPressesThisFrame();
        bool AnyReleasesThisFrame();
        ButtonState* GetButtonState(InputButton button);
        void SetButtonState(InputButton button, FramePressState stateForMouseButton, PointerEventData* data);
    };

    // Records outlive the frame, which lets a release find the press that began it;
    // RemovePointerData is the counterpart of a GetPointerData call that creates one.
    srt::Dictionary<int32_t, PointerEventData*>* m_PointerData;
    MouseState* m_MouseState;

    void ctor();

    // Forwards to the overload with an id, passing 0, so an override of that overload also serves
    // callers of this one.
    MouseState* GetMousePointerEventData() { return GetMousePointerEventData(0); }
    KV_VIRTUAL(MouseState*, GetMousePointerEventData, (int32_t id), (id));
    MouseState* GetMousePointerEventData_impl(int32_t id);
    KV_VIRTUAL(void, ProcessMove, (PointerEventData * pointerEvent), (pointerEvent));
    void ProcessMove_impl(PointerEventData* pointerEvent);
    KV_VIRTUAL(void, ProcessDrag, (PointerEventData * pointerEvent), (pointerEvent));
    void ProcessDrag_impl(PointerEventData* pointerEvent);

    // data is a reference to a pointer, so the caller's own variable receives the record; the
    // return value is separate from it.
    bool GetPointerData(int32_t id, PointerEventData*& data, bool create);
    void RemovePointerData(PointerEventData* data);
    PointerEventData* GetTouchPointerEventData(Touch input, bool& pressed, bool& released);
    static void CopyFromTo(PointerEventData* from, PointerEventData* to);
    static FramePressState StateForMouseButton(int32_t buttonId);
    PointerEventData* GetLastPointerEventData(int32_t id);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ClearSelection();
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent);
    bool IsPointerOverGameObject_impl(int32_t pointerId);
    srt::String* ToString_impl();

    // Both modules' touch press and release; the mouse's differs at its ends.
    void ProcessPress(PointerEventData* pointerEvent, bool pressed, bool released, bool touch);
    bool ProcessTouchEvents();
    // Fixes the touch flag at true, leaving ProcessPress as the one body that both modules' touch
    // handling goes through.
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
    {
        ProcessPress(pointerEvent, pressed, released, true);
    }

};

// Mouse, touches and keyboard or controller navigation together.
struct StandaloneInputModule : PointerInputModule
{
    KV_CLASS(StandaloneInputModule);

    // Kept for old callers: the module handles every mode at once.
    enum class InputMode : int32_t
    {
        Mouse = 0,
        Buttons = 1,
    };

    float m_PrevActionTime;
    Vector2 m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    srt::String* m_HorizontalAxis;
    srt::String* m_VerticalAxis;
    srt::String* m_SubmitButton;
    srt::String* m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive;

    void ctor();

    // Reports Mouse whatever the input, and there is no setter; code that branches on the mode
    // will never see Buttons.
    InputMode get_inputMode() { return InputMode::Mouse; }
    // Both property pairs read and write m_ForceModuleActive. Setting
    // allowActivationOnMobileDevice to true therefore makes forceModuleActive true as well, and
    // the last write through either name wins.
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    float get_inputActionsPerSecond() { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    srt::String* get_horizontalAxis() { return m_HorizontalAxis; }
    void set_horizontalAxis(srt::String* value) { m_HorizontalAxis = value; }
    srt::String* get_verticalAxis() { return m_VerticalAxis; }
    void set_verticalAxis(srt::String* value) { m_VerticalAxis = value; }
    srt::String* get_submitButton() { return m_SubmitButton; }
    void set_submitButton(srt::String* value) { m_SubmitButton = value; }
    srt::String* get_cancelButton() { return m_CancelButton; }
    void set_cancelButton(srt::String* value) { m_CancelButton = value; }

    void UpdateModule_impl();
    bool IsModuleSupported_impl();
    bool ShouldActivateModule_impl();
    void ActivateModule_impl();
    // The selection is dropped on the way out, so the module leaves no object selected on behalf
    // of input it no longer handles.
    void DeactivateModule_impl() { ClearSelection(); }
    void Process_impl();

    bool SendUpdateEventToSelectedObject();
    Vector2 GetRawMoveVector();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    void ProcessMouseEvent() { ProcessMouseEvent(0); }
    void ProcessMouseEvent(int32_t id);
    void ProcessMousePress(MouseButtonEventData* data);
};

// The older touch-only module; a mouse stands in for a finger where touch is
// not supported.
struct TouchInputModule : PointerInputModule
{
    KV_CLASS(TouchInputModule);
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    bool m_ForceModuleActive;

    // Adds no setup of its own to the base constructor; a new field that needs a starting value
    // other than the runtime's default has to be set here.
    void ctor() { PointerInputModule::ctor(); }
    // A second name for forceModuleActive, backed by the same field.
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }

    void UpdateModule_impl();
    bool IsModuleSupported_impl();
    bool UseFakeInput();
    bool ShouldActivateModule_impl();
    void Process_impl();
    void FakeTouches();
    void DeactivateModule_impl() { ClearSelection(); }
    srt::String* ToString_impl();
};
} // namespace KavelEngine::EventSystems
