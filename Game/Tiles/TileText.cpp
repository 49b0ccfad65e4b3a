/*
 * Runs a text format with a fallback for patterns that do not fit, and turns runtime strings into
 * UTF-8, with null read as empty text.
 */
#include "Game/Tiles/TileText.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
srt::String* FormatOrFallback(const std::function<srt::String*()>& format, srt::String* fallback,
                              const std::function<std::string(const std::string& message)>& describe)
{
    try
    {
        return format();
    }
    catch (const srt::ScriptException& error)
    {
        srt::Object* managed = error.Get();
        if (!srt::ObjectIsInstanceOf(managed, srt::ClassOf<srt::FormatException>()))
            throw;
        // describe runs after the try block has been left, so an error it throws reaches the
        // caller and no fallback is returned.
        const std::string text = describe(srt::ExceptionGetMessage(managed));
        KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
        return fallback;
    }
}

std::string TileTextUtf8(srt::String* text)
{
    return text != nullptr ? srt::StringToUTF8(text) : std::string();
}
} // namespace kvgame
