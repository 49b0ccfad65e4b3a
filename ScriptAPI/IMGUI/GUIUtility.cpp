/*
 * Connects script code to the engine's GUI pass state: engine queries go through KV_BINDING, while
 * the current skin stays in a static field of GUI. Object references are converted at that
 * boundary, by FromBinding for results and ToBinding for arguments; numbers and flags pass as they
 * are. Reading the skin first asks the engine for the pass depth, so the engine decides whether a
 * pass is running. The RegisterClass functions describe both classes to the script runtime, and
 * RegisterGUIPassStateTypes adds them to the image.
 */
#include "ScriptAPI/IMGUI/GUIUtility.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/IMGUI/GUISkin.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// The first macro argument is the C++ signature, the second the engine function's name with its
// script parameter types. Both describe one function, so a parameter change has to be made in both
// and in the call.
int32_t GUIUtility::Internal_GetGUIDepth()
{
    return KV_BINDING(int32_t(), "KavelEngine.GUIUtility::Internal_GetGUIDepth()")();
}
Ref<GUISkin> GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    // The result arrives as a plain ScriptingObject pointer; FromBinding gives it the type callers
    // expect. The mode is passed on without a range check here.
    return FromBinding<GUISkin>(
        KV_BINDING(ScriptingObject * (int32_t), "KavelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)")(skinMode));
}
float GUIUtility::Internal_GetPixelsPerPoint()
{
    return KV_BINDING(float(), "KavelEngine.GUIUtility::Internal_GetPixelsPerPoint()")();
}
int32_t GUIUtility::Internal_GetHotControl()
{
    return KV_BINDING(int32_t(), "KavelEngine.GUIUtility::Internal_GetHotControl()")();
}
int32_t GUIUtility::get_keyboardControl()
{
    return KV_BINDING(int32_t(), "KavelEngine.GUIUtility::get_keyboardControl()")();
}
srt::String* GUIUtility::get_systemCopyBuffer()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.GUIUtility::get_systemCopyBuffer()")());
}
void GUIUtility::set_systemCopyBuffer(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.GUIUtility::set_systemCopyBuffer(System.String)")(ToBinding(value));
}

void GUIUtility::RequireGUIPass()
{
    // A depth of 0 or less counts as outside a pass and raises; from 1 upwards the call returns
    // without effect.
    if (Internal_GetGUIDepth() <= 0)
        srt::Raise("System", "ArgumentException", "GUI functions can only be called from inside OnGUI.");
}

void GUI::set_changed(bool value)
{
    KV_BINDING(void(bool), "KavelEngine.GUI::set_changed(System.Boolean)")(value);
}
Ref<GUISkin> GUI::get_skin()
{
    // The check comes before the read because s_Skin is static and outlives a pass: without it, a
    // call outside OnGUI would return whatever the field still holds.
    GUIUtility::RequireGUIPass();
    return s_Skin;
}

void GUIUtility::RegisterClass(srt::ClassBuilder<GUIUtility>& c)
{
    // An entry ties a C++ member to the name the runtime knows it by. That name is a separate
    // string, so renaming the member alone leaves the script-side name unchanged.
    c.static_field<&GUIUtility::s_SkinMode>("s_SkinMode", srt::Private);
    c.static_field<&GUIUtility::s_OriginalId>("s_OriginalId", srt::Private);
    c.static_field<&GUIUtility::s_PassExiting>("s_PassExiting", srt::Private);
    c.method<&GUIUtility::Internal_GetGUIDepth>("Internal_GetGUIDepth", srt::Private);
    c.method<&GUIUtility::Internal_GetDefaultSkin>("Internal_GetDefaultSkin", srt::Private);
    c.method<&GUIUtility::Internal_GetPixelsPerPoint>("Internal_GetPixelsPerPoint", srt::Private);
    c.method<&GUIUtility::Internal_GetHotControl>("Internal_GetHotControl", srt::Private);
    c.method<&GUIUtility::get_keyboardControl>("get_keyboardControl");
    c.method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer");
    c.method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer");
    c.method<&GUIUtility::RequireGUIPass>("RequireGUIPass", srt::Private);
    c.method<&GUIUtility::GetBuiltinSkin>("GetBuiltinSkin", srt::Private);
    c.method<&GUIUtility::get_pixelsPerPoint>("get_pixelsPerPoint", srt::Private);
    c.method<&GUIUtility::get_hotControl>("get_hotControl");
    c.method<&GUIUtility::set_passExiting>("set_passExiting", srt::Private);
    c.method<&GUIUtility::BeginGUI>("BeginGUI", srt::Private);
    c.method<&GUIUtility::EndGUI>("EndGUI", srt::Private);
    c.method<&GUIUtility::EndGUIFromException>("EndGUIFromException", srt::Private);
    c.method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", srt::Private);
}

void GUI::RegisterClass(srt::ClassBuilder<GUI>& c)
{
    c.static_field<&GUI::s_Skin>("s_Skin", srt::Private);
    c.method<&GUI::set_changed>("set_changed");
    c.method<&GUI::get_skin>("get_skin");
    c.static_field<&GUI::s_ScrollStates>("s_ScrollStates", srt::Private);
    c.static_field<&GUI::s_ScrollRepeatTime>("s_ScrollRepeatTime", srt::Private);
    c.static_field<&GUI::s_ScrollStepSize>("s_ScrollStepSize", srt::Private);
    c.static_field<&GUI::s_HotTextField>("s_HotTextField", srt::Private);
    c.static_field<&GUI::s_RepeatButtonHash>("s_RepeatButtonHash", srt::Private);
    c.static_field<&GUI::s_ToggleHash>("s_ToggleHash", srt::Private);
    c.static_field<&GUI::s_ButtonGridHash>("s_ButtonGridHash", srt::Private);
    c.static_field<&GUI::s_SliderHash>("s_SliderHash", srt::Private);
    c.static_field<&GUI::s_BeginGroupHash>("s_BeginGroupHash", srt::Private);
    c.static_field<&GUI::s_ScrollViewHash>("s_ScrollViewHash", srt::Private);
    c.static_field<&GUI::s_WindowHash>("s_WindowHash", srt::Private);
    c.method<&GUI::set_skin>("set_skin");
    c.method<&GUI::ApplySkin>("ApplySkin", srt::Private);
    c.method<&GUI::set_scrollRepeatTime>("set_scrollRepeatTime", srt::Private);
    c.method<&GUI::CallWindowDelegate>("CallWindowDelegate", srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUIPassStateTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::GUIUtility>("KavelEngine", "GUIUtility");
    image.add<KavelEngine::GUI>("KavelEngine", "GUI");
}
} // namespace kvapi
