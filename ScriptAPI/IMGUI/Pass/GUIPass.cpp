/*
 * Frames one GUI pass and the window callbacks that run inside it. BeginGUI resets the skin and
 * may select and start a layout cache for the owner. EndGUI then resolves that layout on Layout
 * events, or EndGUIFromException closes the pass when script code left it by throwing.
 * CallWindowDelegate nests a smaller pass of the same shape around one window's handler, using the
 * window's own cache. The active cache and the current skin are shared static state, so each step
 * has to put back what later steps rely on.
 */
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/Pass/GUILayout.h"

namespace KavelEngine
{
namespace
{
bool IsLayoutPass()
{
    return srt::Checked(Event::get_current())->get_type() == GUIEventType::Layout;
}

int32_t HashOf(const char* text)
{
    return srt::StringNew(text)->GetHashCode();
}
} // namespace

// ---- GUIUtility: the pass frame ----

void GUIUtility::Internal_ExitGUI()
{
    KV_BINDING(void(), "KavelEngine.GUIUtility::Internal_ExitGUI()")();
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    s_SkinMode = skinMode;
    // Kept so that EndGUI can select this owner's cache again after window callbacks have switched
    // to theirs.
    s_OriginalId = instanceID;
    // Null makes ApplySkin fall back to the built-in skin, so a skin set in an earlier pass does
    // not carry over.
    GUI::set_skin(nullptr);
    s_PassExiting = false;
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::BeginPass(instanceID);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        if (IsLayoutPass())
        {
            // 1 and 2 choose between two layout routines; with any other value, such as 0, no
            // layout is computed here.
            if (layoutType == 1)
                GUILayoutUtility::LayoutAll();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutToScreen();
        }
        // CallWindowDelegate leaves a window's cache selected, so the owner's has to be selected
        // again before the pass closes.
        GUILayoutUtility::SelectCache(s_OriginalId, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        // The native pass must be closed on failure too. The normal call sits outside the try
        // block, so an exception from it cannot cause a second exit.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

// Returns true only when the exception is an ExitGUIException, possibly wrapped, and the pass has
// been closed here. On false nothing was closed.
bool GUIUtility::EndGUIFromException(srt::Exception* exception)
{
    if (exception == nullptr)
        return false;
    const srt::Class* wrapper = srt::ClassOf<srt::TargetInvocationException>();
    // Peels nested wrappers: two TargetInvocationExceptions around an ExitGUIException take two
    // steps and yield true. A wrapper with no inner exception ends the loop and yields false.
    while (exception->klass == wrapper && exception->_innerException != nullptr)
        exception = exception->_innerException;
    // Comparing the exact class is enough because ExitGUIException is registered as sealed.
    if (exception->klass != srt::ClassOf<ExitGUIException>())
        return false;
    Internal_ExitGUI();
    return true;
}

// ---- GUI: skins and windows ----

void GUI::WindowCallback::Invoke(int32_t id)
{
    EventAction<int32_t>::InvokeAll(this, id);
}

// Runs synchronously: the handler has finished before the callback is called, and the callback
// receives the state object as its single argument. The same state is the return value.
srt::Object* GUI::WindowCallback::BeginInvoke(int32_t id, srt::Delegate* callback, srt::Object* state)
{
    Invoke(id);
    if (callback != nullptr)
    {
        void* block[1] = {state};
        callback->DynamicInvoke(block);
    }
    return state;
}

void GUI::StaticInitializer()
{
    s_ScrollStepSize = 10.0f;
    s_HotTextField = -1;
    s_RepeatButtonHash = HashOf("RepeatButton");
    s_ToggleHash = HashOf("Toggle");
    s_ButtonGridHash = HashOf("ButtonGrid");
    s_SliderHash = HashOf("Slider");
    s_BeginGroupHash = HashOf("BeginGroup");
    s_ScrollViewHash = HashOf("ScrollView");
    s_WindowHash = HashOf("Window");
    ObjectStack* states = kvapi::NewObject<ObjectStack>();
    states->ctor();
    s_ScrollStates = states;
    s_ScrollRepeatTime = srt::DateTime::get_Now();
}

void GUI::set_skin(GUISkin* value)
{
    kvapi::RunClassConstructor<GUI>();
    GUIUtility::RequireGUIPass();
    ApplySkin(value);
}

void GUI::ApplySkin(GUISkin* newSkin)
{
    Ref<GUISkin> skin = newSkin;
    if (!skin)
        skin = GUIUtility::GetBuiltinSkin();
    s_Skin = skin;
    srt::Checked(skin.object())->Activate();
}

void GUI::set_scrollRepeatTime(srt::DateTime value)
{
    kvapi::RunClassConstructor<GUI>();
    s_ScrollRepeatTime = value;
}

void GUI::CallWindowDelegate(WindowCallback* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    GUILayoutUtility::SelectCache(id, true);
    // Read before the handler's skin is applied, so that the last line can restore it.
    Ref<GUISkin> passSkin = get_skin();
    if (IsLayoutPass())
    {
        // Stays null when forceRect is 0. Otherwise a width of 200 and a height of 100 become two
        // options, fixing the window's container at that size.
        GUILayoutConstraints* constraints = nullptr;
        if (forceRect != 0)
        {
            constraints = kvapi::NewArray<GUILayoutConstraint*>(2);
            constraints->data()[0] = GUILayoutSizes::Width(width);
            constraints->data()[1] = GUILayoutSizes::Height(height);
        }
        GUILayoutUtility::BeginWindowPass(id, style, constraints);
    }
    set_skin(skin);
    srt::Checked(func)->Invoke(id);
    // The handler must run first, since the layout can only be computed once its cells have been
    // added.
    if (IsLayoutPass())
        GUILayoutUtility::LayoutAll();
    set_skin(passSkin.object());
}

// ---- GUITextEditState ----

void GUITextEditState::ctor()
{
    style = GUIStyle::get_none();
    scrollOffset = Vector2{0, 0};
    GUIContent* content = kvapi::NewObject<GUIContent>();
    content->ctor();
    m_Content = content;
    m_EditIndex = -1;
}

// ---- Registration ----

void ExitGUIException::RegisterClass(srt::ClassBuilder<ExitGUIException>& c)
{
    c.extends<srt::Exception>();
    c.flags(srt::TypeSealed);
}

void GUI::WindowCallback::RegisterClass(srt::ClassBuilder<WindowCallback>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&WindowCallback::Invoke>("Invoke");
    c.method<&WindowCallback::BeginInvoke>("BeginInvoke");
    c.method<&WindowCallback::EndInvoke>("EndInvoke");
}

void GUITextEditState::RegisterClass(srt::ClassBuilder<GUITextEditState>& c)
{
    c.field<&GUITextEditState::style>("style");
    c.field<&GUITextEditState::scrollOffset>("scrollOffset");
    c.field<&GUITextEditState::m_Content>("m_Content", srt::Private);
    c.field<&GUITextEditState::m_EditIndex>("m_EditIndex", srt::Private);
    c.field<&GUITextEditState::m_CursorIndex>("m_CursorIndex", srt::Private);
    c.field<&GUITextEditState::m_SelectIndex>("m_SelectIndex", srt::Private);
    c.constructor<&GUITextEditState::ctor>();
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUIPassTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<ExitGUIException>("KavelEngine", "ExitGUIException");
    // Registered as nested in GUI, matching its C++ scope, so it takes no namespace of its own.
    image.add_nested<GUI, GUI::WindowCallback>("WindowCallback");
    image.add<GUITextEditState>("KavelEngine", "GUITextEditState");
}
} // namespace kvapi
