#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <initializer_list>

namespace KavelEngine
{
// The text form of every value type: composite formatting of a format text
// ("{index[,alignment]}", "{{" and "}}" for braces) with boxed arguments.
struct TextFormatter : srt::Object
{
    KV_CLASS(TextFormatter);
    static srt::String* Format(srt::String* format, srt::Array<srt::Object*>* args);
};
} // namespace KavelEngine

namespace kvapi
{
// The value types' ToString: a new argument array of the boxed values, in order.
srt::String* FormatValues(const char* format, std::initializer_list<srt::Object*> values);
} // namespace kvapi
