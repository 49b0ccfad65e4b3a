#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>
#include <string>

// System.Convert's Base64 texts and System.Guid's new random identifiers.
namespace srt
{
// Standard alphabet with padding, no line breaks.
std::string EncodeBase64(const uint8_t* data, size_t size);
// White space between the characters is allowed; a character outside the
// alphabet, padding anywhere but at the end or a cut group gives false.
bool DecodeBase64(const char16_t* text, size_t length, std::string& out);

struct Convert : Object
{
    KV_CLASS(Convert);
    // ArgumentNullException for null.
    static String* ToBase64String(Array<uint8_t>* bytes);
    // ArgumentNullException for null, FormatException for text that is no Base64.
    static Array<uint8_t>* FromBase64String(String* text);
};

struct Guid : Object
{
    KV_CLASS(Guid);
    // A random version-4 identifier in its 36-character lower-case form.
    static String* NewGuid();
};

void RegisterConvert(ImageBuilder& image);
} // namespace srt
