#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <cstdint>

namespace KavelEngine
{
// Only the numbers are fixed; this player is always IPhonePlayer.
enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};
// The codes of the engine's language table, each named by its language.
enum class SystemLanguage : int32_t
{
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// The running application: quitting, play state, platform, screenshots, the
// writable data folder, web addresses and the device language.
struct Application : srt::Object
{
    KV_CLASS(Application);
    // Receives a log entry: its text, its stack trace and its type.
    struct LogMessageHandler : srt::MulticastDelegate
    {
        KV_CLASS(LogMessageHandler);
        void Invoke(srt::String* condition, srt::String* stackTrace, LogType type);

        // A handler that calls a native function with zero-terminated UTF-8
        // copies of both texts (a null text as an empty one), freed after the call.
        using NativeFunction = void (*)(const char* condition, const char* stackTrace, LogType type);
        static LogMessageHandler* FromNativeFunction(NativeFunction function);
    };
    // The target of a handler made from a native function.
    struct NativeLogMessageTarget : srt::Object
    {
        KV_CLASS(NativeLogMessageTarget);
        srt::IntPtr m_Function;
        void Invoke(srt::String* condition, srt::String* stackTrace, LogType type);
    };

    // Nothing in the engine sets these; null until code does.
    static inline LogMessageHandler* s_MainThreadLogHandler = nullptr;
    static inline LogMessageHandler* s_AnyThreadLogHandler = nullptr;

    // The engine calls this after each log entry, on the thread that logged.
    // An exception from the main-thread handler ends the call before the
    // any-thread handler runs.
    static void CallLogCallback(srt::String* logString, srt::String* stackTrace, LogType type,
                                bool invokedOnMainThread);
    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static RuntimePlatform get_platform();
    // Platforms 8, 11, 18-21 and 23.
    static bool get_isMobile();
    // The file lands in the documents folder; the factor is clamped to 0-16.
    static void CaptureScreenshot(srt::String* filename, int32_t superSize);
    static void CaptureScreenshot(srt::String* filename) { CaptureScreenshot(filename, 0); }
    static srt::String* get_persistentDataPath();
    static void OpenURL(srt::String* url);
    static SystemLanguage get_systemLanguage();
};

// The displays the engine reports; one default display (handle 0) until it
// first does.
struct Display : srt::Object
{
    KV_CLASS(Display);
    struct DisplaysChangedHandler : srt::MulticastDelegate
    {
        KV_CLASS(DisplaysChangedHandler);
        void Invoke();
    };

    srt::IntPtr m_NativeDisplay;

    static inline srt::Array<Display*>* s_Displays = nullptr;
    static inline Display* s_MainDisplay = nullptr;
    static inline DisplaysChangedHandler* s_OnDisplaysChanged = nullptr;
    static void StaticInitializer();

    void ctor() { m_NativeDisplay = {0}; }
    void ctor_handle(srt::IntPtr nativeDisplay) { m_NativeDisplay = nativeDisplay; }
    static srt::Array<Display*>* get_displays();
    static Display* get_main();
    // Called by the engine: one display per handle, the first the main one.
    // An empty list leaves no displays and raises IndexOutOfRangeException.
    static void RecreateDisplayList(srt::Array<srt::IntPtr>* nativeDisplays);
    static void FireDisplaysUpdated();
};
} // namespace KavelEngine
