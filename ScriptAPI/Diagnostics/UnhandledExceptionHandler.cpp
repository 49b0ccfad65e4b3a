#include "ScriptAPI/Diagnostics/UnhandledExceptionHandler.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <string>

namespace KavelEngine
{
namespace
{
constexpr char kUnhandledPrefix[] = "Unhandled Exception: ";
constexpr char kUnhandledInnerPrefix[] = "Inner Exception: ";

// The runtime calls its hook from inside its own catch blocks: nothing may
// escape from here.
void UnhandledHook(srt::Object* exceptionObject)
{
    try
    {
        UnhandledExceptionHandler::OnUnhandledException(nullptr, exceptionObject);
    }
    catch (...)
    {
    }
}
} // namespace

void UnhandledExceptionHandler::RegisterUECatcher()
{
    srt::SetUnhandledExceptionHandler(&UnhandledHook);
}

void UnhandledExceptionHandler::OnUnhandledException(srt::Object*, srt::Object* exceptionObject)
{
    // The engine hears of the exception even when logging it failed: the
    // process is about to end on the main thread, and a second exception
    // here would be lost anyway.
    try
    {
        if (exceptionObject != nullptr && srt::ObjectIsInstanceOf(exceptionObject, srt::ClassOf<srt::Exception>()))
            LogExceptionChain(srt::StringNew(kUnhandledPrefix), static_cast<srt::Exception*>(exceptionObject));
    }
    catch (const srt::ScriptException&)
    {
    }
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::LogExceptionChain(srt::String* prefix, srt::Exception* exception)
{
    std::string text = srt::StringToUTF8(prefix) + srt::StringToUTF8(srt::Checked(exception)->ToString());
    Debug::LogError(srt::StringNew(text.c_str()));
    for (srt::Exception* inner = exception->_innerException; inner != nullptr; inner = inner->_innerException)
    {
        text = std::string(kUnhandledInnerPrefix) + srt::StringToUTF8(inner->ToString());
        Debug::LogError(srt::StringNew(text.c_str()));
    }
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    KV_BINDING(void(), "KavelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()")();
}
} // namespace KavelEngine
