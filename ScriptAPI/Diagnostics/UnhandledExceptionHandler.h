#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

namespace KavelEngine
{
// Logs the exceptions that nothing handled and tells the engine.
struct UnhandledExceptionHandler : srt::Object
{
    KV_CLASS(UnhandledExceptionHandler);

    static void RegisterUECatcher();
    // The runtime's unhandled-exception hook hands over the exception object
    // alone; no sender is known.
    static void OnUnhandledException(srt::Object* sender, srt::Object* exceptionObject);
    static void LogExceptionChain(srt::String* prefix, srt::Exception* exception);

    // Binding.
    static void NativeUnhandledExceptionHandler();
};
} // namespace KavelEngine
