/*
 * Expands numbered placeholders into text for the value types' ToString methods. FormatValues
 * packs boxed values into a managed array and hands it to TextFormatter::Format, which scans the
 * format once from left to right and collects UTF-16 output. The index `at` is shared with the
 * number reader, which moves it past the digits it takes. Malformed input raises FormatException
 * instead of producing partial text.
 */
#include "ScriptAPI/Math/TextFormatter.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>

namespace KavelEngine
{
namespace
{
// Marked noreturn because callers carry on as if the check had passed, for instance by indexing
// the arguments.
[[noreturn]] void TextFormatterBadFormat()
{
    srt::Raise("System", "FormatException", "Input string was not in a correct format.");
}

// Reads a decimal number at `at`; false when there is none.
bool TextFormatterNumber(const char16_t* chars, int32_t length, int32_t& at, int32_t& value)
{
    if (at >= length || chars[at] < u'0' || chars[at] > u'9')
        return false;
    value = 0;
    while (at < length && chars[at] >= u'0' && chars[at] <= u'9')
    {
        // Checked before multiplying: a value up to 1000000 grows to at most 10000009, which is
        // well within int32_t.
        if (value > 1000000)
            TextFormatterBadFormat();
        value = value * 10 + (chars[at] - u'0');
        ++at;
    }
    return true;
}
} // namespace

srt::String* TextFormatter::Format(srt::String* format, srt::Array<srt::Object*>* args)
{
    if (format == nullptr)
        srt::RaiseArgumentNull("format");
    const char16_t* chars = format->chars();
    const int32_t length = format->length;
    // A null array counts as empty, so any placeholder fails the index check before args is
    // dereferenced.
    const int32_t argCount = args == nullptr ? 0 : args->Length();
    std::u16string out;
    int32_t at = 0;
    while (at < length)
    {
        // From here `at` points at the next character, which the brace checks peek at.
        char16_t c = chars[at++];
        if (c == u'}')
        {
            if (at < length && chars[at] == u'}')
            {
                out += u'}';
                ++at;
                continue;
            }
            TextFormatterBadFormat();
        }
        if (c != u'{')
        {
            out += c;
            continue;
        }
        if (at < length && chars[at] == u'{')
        {
            out += u'{';
            ++at;
            continue;
        }
        int32_t index = 0;
        if (!TextFormatterNumber(chars, length, at, index))
            TextFormatterBadFormat();
        if (index >= argCount)
            TextFormatterBadFormat();
        // Alignment is a minimum width. For the text "ab", {0,5} puts three spaces in front and
        // {0,-5} puts three behind; longer text is never cut.
        int32_t alignment = 0;
        bool left = false;
        if (at < length && chars[at] == u',')
        {
            ++at;
            if (at < length && chars[at] == u'-')
            {
                left = true;
                ++at;
            }
            if (!TextFormatterNumber(chars, length, at, alignment))
                TextFormatterBadFormat();
        }
        // Format strings after ':' are not supported by this formatter.
        if (at >= length || chars[at] != u'}')
            TextFormatterBadFormat();
        ++at;
        srt::Object* argument = (*args)[index];
        // A null argument, or one whose text is null, becomes empty text but is still padded.
        srt::String* text = argument == nullptr ? nullptr : srt::ObjectToString(argument);
        std::u16string argumentText = text == nullptr ? std::u16string() : std::u16string(text->chars(), text->length);
        size_t width = static_cast<size_t>(alignment);
        if (!left && argumentText.size() < width)
            out.append(width - argumentText.size(), u' ');
        out += argumentText;
        if (left && argumentText.size() < width)
            out.append(width - argumentText.size(), u' ');
    }
    return srt::StringFromUTF16(out.data(), out.size());
}
} // namespace KavelEngine

namespace kvapi
{
// Position in the list is the placeholder number, so reordering the values changes what {0} refers
// to.
srt::String* FormatValues(const char* format, std::initializer_list<srt::Object*> values)
{
    auto* args = NewArray<srt::Object*>(static_cast<intptr_t>(values.size()));
    intptr_t i = 0;
    for (srt::Object* value : values)
        (*args)[i++] = value;
    return KavelEngine::TextFormatter::Format(srt::StringNew(format), args);
}
} // namespace kvapi
