#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct GUIContent;
struct GUISkin;
struct GUIStyle;
struct ObjectStack;

// The state of the GUI pass in progress that styles, skins and the pass read.
struct GUIUtility : srt::Object
{
    KV_CLASS(GUIUtility);
    // The skin mode of the last pass, its owner and whether it is exiting.
    static inline int32_t s_SkinMode = 0;
    static inline int32_t s_OriginalId = 0;
    static inline bool s_PassExiting = false;

    // Bindings.
    static int32_t Internal_GetGUIDepth();
    static Ref<GUISkin> Internal_GetDefaultSkin(int32_t skinMode);
    static float Internal_GetPixelsPerPoint();
    static int32_t Internal_GetHotControl();
    static int32_t get_keyboardControl();
    static srt::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(srt::String* value);

    // Raises ArgumentException outside a GUI pass.
    static void RequireGUIPass();
    static Ref<GUISkin> GetBuiltinSkin() { return Internal_GetDefaultSkin(s_SkinMode); }
    static float get_pixelsPerPoint() { return Internal_GetPixelsPerPoint(); }
    static int32_t get_hotControl() { return Internal_GetHotControl(); }
    static void set_passExiting(bool value) { s_PassExiting = value; }

    // The frame of every GUI pass, called by the engine around a behaviour's
    // GUI method: the built-in skin of the mode, the behaviour's layout cache
    // (rebuilt in layout events) and a cleared changed flag.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    // Lays out in layout events (1 the normal layout, 2 to the screen), selects
    // the behaviour's cache again and clears the temporary contents; the
    // engine's end of the pass runs whatever happened.
    static void EndGUI(int32_t layoutType);
    // True when the exception, unwrapped from target-invocation exceptions,
    // only asked to leave the pass.
    static bool EndGUIFromException(srt::Exception* exception);
    // Binding: the engine's end of a pass.
    static void Internal_ExitGUI();
};

// Raised to leave a GUI pass at once; the end of the pass treats it as no error.
struct ExitGUIException : srt::Exception
{
    KV_CLASS(ExitGUIException);
};

struct GUI : srt::Object
{
    KV_CLASS(GUI);

    // The code of one window, called with the window's id.
    struct WindowCallback : srt::MulticastDelegate
    {
        KV_CLASS(WindowCallback);
        void Invoke(int32_t id);
        // The runtime has no worker for delegate calls: the window code runs
        // at once, then the callback (when given) gets the state, which is
        // also the call's result object.
        srt::Object* BeginInvoke(int32_t id, srt::Delegate* callback, srt::Object* state);
        void EndInvoke(srt::Object* result) { (void)result; }
    };

    // The skin of the pass in progress.
    static inline Ref<GUISkin> s_Skin = nullptr;
    static inline ObjectStack* s_ScrollStates = nullptr;
    static inline srt::DateTime s_ScrollRepeatTime{};
    static inline float s_ScrollStepSize = 0.0f;
    static inline int32_t s_HotTextField = 0;
    // Hash codes of the control names that identify controls of those kinds.
    static inline int32_t s_RepeatButtonHash = 0;
    static inline int32_t s_ToggleHash = 0;
    static inline int32_t s_ButtonGridHash = 0;
    static inline int32_t s_SliderHash = 0;
    static inline int32_t s_BeginGroupHash = 0;
    static inline int32_t s_ScrollViewHash = 0;
    static inline int32_t s_WindowHash = 0;
    static void StaticInitializer();

    static void set_changed(bool value);
    static Ref<GUISkin> get_skin();
    // Inside a pass only; a null or destroyed skin stands for the built-in one.
    static void set_skin(GUISkin* value);
    static void ApplySkin(GUISkin* newSkin);
    static void set_scrollRepeatTime(srt::DateTime value);
    // Called by the engine for each window it draws: the window's cache and
    // skin for its code, the pass's skin again afterwards.
    static void CallWindowDelegate(WindowCallback* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);
};

// The editing state of an immediate-mode text field.
struct GUITextEditState : srt::Object
{
    KV_CLASS(GUITextEditState);
    GUIStyle* style;
    Vector2 scrollOffset;
    GUIContent* m_Content;
    int32_t m_EditIndex;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;

    void ctor();
};
} // namespace KavelEngine
