#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
struct GUISkin;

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
};

struct GUI : srt::Object
{
    KV_CLASS(GUI);
    // The skin of the pass in progress.
    static inline Ref<GUISkin> s_Skin = nullptr;

    static void set_changed(bool value);
    static Ref<GUISkin> get_skin();
};
} // namespace KavelEngine
