#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kvapi
{
// One frame of a captured stack. The script runtime records methods only;
// frames with a file name come from other producers of traces.
struct StackFrameInfo
{
    const srt::Method* method = nullptr;
    const char* fileName = nullptr;
    int32_t line = 0;
};

// The calling thread's script frames, innermost first. Innermost frames of
// `skipped` (the capturing member itself) are left out.
std::vector<StackFrameInfo> CaptureScriptStack(const srt::Method* skipped);
} // namespace kvapi

namespace KavelEngine
{
// Produces, cleans and rewrites stack-trace text. The engine calls
// ExtractStackTrace, PostprocessStacktrace, ExtractStringFromExceptionInternal
// and SetProjectFolder by name when it logs.
struct StackTraceUtility : srt::Object
{
    KV_CLASS(StackTraceUtility);

    // The text cut from file paths; empty until the engine sets it.
    static inline srt::String* s_ProjectFolder = nullptr;
    static void StaticInitializer();

    static void SetProjectFolder(srt::String* folder);
    static srt::String* ExtractStackTrace();
    static srt::String* FormatStackTrace(std::span<const kvapi::StackFrameInfo> frames);
    static void ExtractStringFromExceptionInternal(srt::Object* exceptionObject, srt::String*& message,
                                                   srt::String*& stackTrace);
    static srt::String* PostprocessStacktrace(srt::String* text, bool stripEngineInternalInformation);
    static bool IsSystemFrameLine(srt::Object* line);
};
} // namespace KavelEngine
