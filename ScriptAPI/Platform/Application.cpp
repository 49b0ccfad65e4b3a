/*
 * Connects scripts to the running player: log entries go out to script or native handlers,
 * application queries are forwarded to engine bindings, and the display list is kept in static
 * fields. A log entry enters through CallLogCallback and reaches a native function by way of a
 * delegate whose target holds the function's address. Display state starts as one default display
 * and is replaced as a whole when new handles arrive; the change event is fired by a separate
 * call.
 */
#include "ScriptAPI/Platform/Application.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Events/EventAction.h"

#include <string>

namespace KavelEngine
{
using kvapi::ToBinding;

// Entries are called in the order they were combined, as the events' delegates.
void Application::LogMessageHandler::Invoke(srt::String* condition, srt::String* stackTrace, LogType type)
{
    EventAction<srt::String*, srt::String*, LogType>::InvokeAll(this, condition, stackTrace, type);
}

Application::LogMessageHandler* Application::LogMessageHandler::FromNativeFunction(NativeFunction function)
{
    // Rejected here, because the address is otherwise not used until a log entry arrives, far from
    // the faulty caller.
    if (function == nullptr)
        srt::RaiseArgumentNull("function");
    // A delegate needs an object and a method, so the bare address is stored as an integer in a
    // small target object.
    auto* target = kvapi::NewObject<NativeLogMessageTarget>();
    target->m_Function = {reinterpret_cast<intptr_t>(function)};
    // The method is looked up by its name and parameter count, so renaming
    // NativeLogMessageTarget::Invoke or changing its three parameters must be matched here.
    return static_cast<LogMessageHandler*>(
        srt::DelegateNew(srt::ClassOf<LogMessageHandler>(), target,
                         srt::ClassGetMethodByName(srt::ClassOf<NativeLogMessageTarget>(), "Invoke", 3)));
}

void Application::NativeLogMessageTarget::Invoke(srt::String* condition, srt::String* stackTrace, LogType type)
{
    // Both copies are named locals so that their buffers outlive the call below; a native function
    // that keeps a text must copy it.
    const std::string conditionText = srt::StringToUTF8(condition);
    const std::string stackTraceText = srt::StringToUTF8(stackTrace);
    reinterpret_cast<LogMessageHandler::NativeFunction>(m_Function.value)(conditionText.c_str(), stackTraceText.c_str(),
                                                                          type);
}

void Application::CallLogCallback(srt::String* logString, srt::String* stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
        if (LogMessageHandler* handler = s_MainThreadLogHandler)
            handler->Invoke(logString, stackTrace, type);
    // Read after the main-thread handler has run, so a handler which that one installs here
    // already receives the current entry. An entry logged off the main thread starts at this step.
    if (LogMessageHandler* handler = s_AnyThreadLogHandler)
        handler->Invoke(logString, stackTrace, type);
}

void Application::Quit()
{
    KV_BINDING(void(), "KavelEngine.Application::Quit()")();
}

bool Application::get_isPlaying()
{
    return KV_BINDING(bool(), "KavelEngine.Application::get_isPlaying()")();
}

bool Application::get_isEditor()
{
    return KV_BINDING(bool(), "KavelEngine.Application::get_isEditor()")();
}

RuntimePlatform Application::get_platform()
{
    return static_cast<RuntimePlatform>(KV_BINDING(int32_t(), "KavelEngine.Application::get_platform()")());
}

bool Application::get_isMobile()
{
    // Compared as plain numbers because the enum names just one of these platforms: 20 gives true,
    // while 22 falls to the default and gives false.
    switch (static_cast<int32_t>(get_platform()))
    {
    case 8:
    case 11:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
        return true;
    default:
        return false;
    }
}

void Application::CaptureScreenshot(srt::String* filename, int32_t superSize)
{
    KV_BINDING(void(ScriptingObject*, int32_t),
               "KavelEngine.Application::CaptureScreenshot(System.String,System.Int32)")
    (ToBinding(filename), superSize);
}

srt::String* Application::get_persistentDataPath()
{
    return kvapi::FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.Application::get_persistentDataPath()")());
}

void Application::OpenURL(srt::String* url)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Application::OpenURL(System.String)")(ToBinding(url));
}

SystemLanguage Application::get_systemLanguage()
{
    return static_cast<SystemLanguage>(KV_BINDING(int32_t(), "KavelEngine.Application::get_systemLanguage()")());
}

void Display::DisplaysChangedHandler::Invoke()
{
    EventAction<>::InvokeAll(this);
}

void Display::StaticInitializer()
{
    auto* display = kvapi::NewObject<Display>();
    display->ctor();
    auto* displays = srt::Array<Display*>::New(1);
    // The array and s_MainDisplay share this one object, so main and the first list entry are the
    // same display.
    displays->data()[0] = display;
    s_Displays = displays;
    s_MainDisplay = display;
    s_OnDisplaysChanged = nullptr;
}

srt::Array<Display*>* Display::get_displays()
{
    kvapi::RunClassConstructor<Display>();
    return s_Displays;
}

Display* Display::get_main()
{
    kvapi::RunClassConstructor<Display>();
    return s_MainDisplay;
}

void Display::RecreateDisplayList(srt::Array<srt::IntPtr>* nativeDisplays)
{
    // The defaults must be in place before the new list is stored; a later first access would
    // otherwise run the initializer and overwrite the reported displays.
    kvapi::RunClassConstructor<Display>();
    const int32_t count = srt::Checked(nativeDisplays)->Length();
    auto* displays = srt::Array<Display*>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* display = kvapi::NewObject<Display>();
        display->ctor_handle(nativeDisplays->data()[i]);
        displays->data()[i] = display;
    }
    // Stored once filled, so readers do not get a list with null entries. For handles 5 and 9 the
    // list has two displays and the main one holds 5. This precedes the checked index below, so
    // with no handles the empty list is already in place when that raises.
    s_Displays = displays;
    s_MainDisplay = (*displays)[0];
}

void Display::FireDisplaysUpdated()
{
    kvapi::RunClassConstructor<Display>();
    // The field is null while nobody has subscribed, and then nothing is called.
    if (DisplaysChangedHandler* handler = s_OnDisplaysChanged)
        handler->Invoke();
}
} // namespace KavelEngine
