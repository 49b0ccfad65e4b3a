#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Text.h"

#include <functional>
#include <string>

namespace kvgame
{
// Formats with `format`; a pattern that does not fit its arguments logs the
// warning that `describe` builds from the error's message and gives
// `fallback`. Any other error propagates.
srt::String* FormatOrFallback(const std::function<srt::String*()>& format, srt::String* fallback,
                              const std::function<std::string(const std::string& message)>& describe);
std::string TileTextUtf8(srt::String* text);
} // namespace kvgame
