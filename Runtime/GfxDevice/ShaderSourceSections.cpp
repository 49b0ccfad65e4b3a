/*
 * Cuts a combined shader text into the sections for one symbol and the rest, and maps semantic
 * names to channel numbers. ExtractIfdefSections finds each opening directive and uses
 * FindClosingEndif to reach its end across nested blocks. It works by plain text search, so
 * directives inside comments count as well.
 */
#include "Runtime/GfxDevice/ShaderSourceSections.h"

#include <iterator>
#include <utility>

namespace SourceSections
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position of the "#endif" that closes a section whose body starts at
// body, counting nested "#if" blocks (which includes "#ifdef" and the
// like); npos when the section is never closed.
size_t FindClosingEndif(const std::string& source, size_t body)
{
    // Starts at 1 for the section already opened. For a body of "#if A #endif #endif" the depth
    // goes 1, 2, 1, 0 and the second "#endif" is returned.
    int depth = 1;
    size_t position = body;
    for (;;)
    {
        const size_t endif = source.find("#endif", position);
        if (endif == std::string::npos)
            return std::string::npos;
        const size_t nestedIf = source.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            // Steps past this "#if" so it is not counted twice. An "#endif" never matches the
            // search for "#if", because an "e" follows its "#".
            position = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
            return endif;
        position = endif + 6;
    }
}

// The directive's length plus the one character after it.
constexpr size_t kEndifSkip = 7;
} // namespace SourceSections

std::string ExtractIfdefSections(const char* symbol, const std::string& source, std::string* remainder)
{
    const std::string pattern = std::string("#ifdef ") + symbol;
    std::string result;
    std::string outside;
    size_t searchFrom = 0;
    size_t lastEndif = std::string::npos;
    for (;;)
    {
        const size_t start = source.find(pattern, searchFrom);
        if (start == std::string::npos)
            break;
        const size_t body = start + pattern.size();
        // A longer symbol that merely starts with this one.
        if (body >= source.size() || !SourceSections::IsSpace(source[body]))
        {
            searchFrom = body;
            continue;
        }
        const size_t endif = SourceSections::FindClosingEndif(source, body);
        // An unclosed section ends the search; with a remainder asked for, its text stays there,
        // directive included.
        if (endif == std::string::npos)
            break;
        // The body keeps the white space after the symbol. "a\n#ifdef VERTEX\nb\n#endif\nc" gives
        // "\nb\n" and the remainder "a\nc".
        result.append(source, body, endif - body);
        if (remainder != nullptr)
        {
            const size_t from = lastEndif == std::string::npos ? 0 : lastEndif + SourceSections::kEndifSkip;
            // When the next "#ifdef" follows "#endif" directly, from is start + 1 and the unsigned
            // difference would wrap.
            if (from < start)
                outside.append(source, from, start - from);
        }
        lastEndif = endif;
        // Continues after the whole section, so a section for the same symbol nested in it is not
        // extracted a second time.
        searchFrom = endif + 1;
    }
    // Written at the very end, because source may be this same string and is searched until then.
    if (remainder != nullptr)
    {
        if (lastEndif == std::string::npos)
            outside = source;
        else if (lastEndif + SourceSections::kEndifSkip < source.size())
            outside.append(source, lastEndif + SourceSections::kEndifSkip, std::string::npos);
        *remainder = std::move(outside);
    }
    return result;
}

int32_t GetShaderChannelFromName(const char* name)
{
    static const char* const kChannelNames[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                                "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    if (name == nullptr)
        return -1;
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The table index is the channel number, so the order of the names matters. "TexCoord1" gives
    // 4, while "TEXCOORD0" is not in the table and gives -1.
    for (int32_t channel = 0; channel < static_cast<int32_t>(std::size(kChannelNames)); ++channel)
        if (upper == kChannelNames[channel])
            return channel;
    return -1;
}
