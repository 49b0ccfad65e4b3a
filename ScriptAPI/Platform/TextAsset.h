#pragma once

#include "ScriptAPI/Core/Object.h"

#include <cstdint>

namespace KavelEngine
{
// A file's contents placed in the game, as text or bytes.
struct TextAsset : Object
{
    KV_CLASS(TextAsset);
    srt::String* get_text();
    // A new copy on every call.
    srt::Array<uint8_t>* get_bytes();
    // The text itself.
    srt::String* ToString_impl() { return get_text(); }
};
} // namespace KavelEngine
