/*
 * Scans UTF-16 text for rich text tags and turns them into format change records that hold each
 * tag's position, length and values. ParseRichTextTags walks the text once: MatchTagName decides
 * whether a "<" begins a tag, the Read helpers convert its value, and ReadQuadAttributes handles
 * the attribute list of a quad. Balanced then judges the complete list, and a single tag out of
 * place empties it. The helpers share no state, and positions are indices into the caller's text.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Text/TextFormatChange.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace TextRenderingPrivate
{
namespace
{

// The values index kTagNames and kTagFlags, so a new tag needs its entry at the same place in
// both. kTagNone lies outside the arrays and must not be used as an index.
enum TagName
{
    kTagB,
    kTagI,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kTagCount,
    kTagNone = -1,
};

const char* const kTagNames[kTagCount] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// A zero marks names that are only attributes of a quad. Used as a tag of its own, such a name
// yields a closing record that matches no opening, so the parse returns an empty list.
const int32_t kTagFlags[kTagCount] = {kTextFormatBold,
                                      kTextFormatItalic,
                                      kTextFormatColor,
                                      kTextFormatSize,
                                      kTextFormatMaterial,
                                      kTextFormatQuad,
                                      0,
                                      0,
                                      0,
                                      0};

char Low8(uint16_t c)
{
    return static_cast<char>(c & 0xff);
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the name stands at `at`, ASCII case ignored.
bool NameAt(const uint16_t* text, int32_t length, int32_t at, const char* name, int32_t& end)
{
    int32_t p = at;
    for (const char* n = name; *n != '\0'; ++n, ++p)
        if (p >= length || LowerAscii(Low8(text[p])) != *n)
            return false;
    // Written on a match only, as the index just past the name.
    end = p;
    return true;
}

// The tag name at `at` that is followed by "=" (when allowed) or ">", or a
// blank for "quad"; the first of the list wins.
TagName MatchTagName(const uint16_t* text, int32_t length, int32_t at, bool allowValue, int32_t& end)
{
    for (int t = 0; t < kTagCount; ++t)
    {
        int32_t e = 0;
        // The character after the name decides, so a name that ends the text is no tag. In a
        // bracketed "bold" the "b" matches, but the "o" after it rejects the tag.
        if (!NameAt(text, length, at, kTagNames[t], e) || e >= length)
            continue;
        const char next = Low8(text[e]);
        if (next == '>' || (allowValue && next == '=') || (t == kTagQuad && next == ' '))
        {
            end = e;
            return static_cast<TagName>(t);
        }
    }
    return kTagNone;
}

// The low bytes of text[from, to), without matching outer quotes when
// longer than two characters.
std::string ReadValue(const uint16_t* text, int32_t from, int32_t to)
{
    std::string value;
    value.reserve(static_cast<size_t>(to > from ? to - from : 0));
    for (int32_t p = from; p < to; ++p)
        value.push_back(Low8(text[p]));
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

uint32_t ReadColor(const std::string& value)
{
    ColorRGBA32 c(255, 255, 255, 255);
    // A value that cannot be read as a colour counts as opaque white.
    if (!ParseHtmlColor(value, c))
        return 0xffffffffu;
    // Red goes into the lowest byte: r 0x11, g 0x22, b 0x33, a 0x44 pack to 0x44332211.
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
           static_cast<uint32_t>(c.a) << 24;
}

// The leading decimal integer (blanks and a sign allowed), saturated to
// 32 bits; 0 without digits.
int32_t ReadInt(const std::string& value)
{
    errno = 0;
    // strtoll itself saturates on overflow, so even a value too long for 64 bits still reaches the
    // limits below.
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

void ReadFloat(const std::string& value, float& out)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    // Without a number the caller's value stays, which keeps the record's default.
    if (end != begin)
        out = v;
}

// Returns the length when no ">" follows. Quotes are not considered, so a ">" inside a quoted
// value ends the tag.
int32_t FindClose(const uint16_t* text, int32_t length, int32_t from)
{
    int32_t p = from;
    while (p < length && text[p] != '>')
        ++p;
    return p;
}

// The attributes of a quad tag from `from` up to its ">".
void ReadQuadAttributes(const uint16_t* text, int32_t length, int32_t from, int32_t close, TextFormatChange& change)
{
    int32_t p = from;
    while (p < close)
    {
        int tag = kTagNone;
        int32_t nameEnd = 0;
        for (int t = 0; t < kTagCount; ++t)
            if (NameAt(text, length, p, kTagNames[t], nameEnd) && nameEnd < close && text[nameEnd] == '=')
            {
                tag = t;
                break;
            }
        if (tag == kTagNone)
        {
            ++p;
            continue;
        }
        // The value starts after the "=" and ends at a blank even within quotes.
        int32_t valueEnd = nameEnd + 1;
        while (valueEnd < length && text[valueEnd] != ' ' && text[valueEnd] != '>')
            ++valueEnd;
        const std::string value = ReadValue(text, nameEnd + 1, valueEnd);
        switch (tag)
        {
        case kTagColor:
            change.color = ReadColor(value);
            change.flags |= kTextFormatColor;
            break;
        case kTagSize:
            change.size = ReadInt(value);
            change.flags |= kTextFormatSize;
            break;
        case kTagMaterial:
            change.material = ReadInt(value);
            change.flags |= kTextFormatMaterial;
            break;
        case kTagX:
            ReadFloat(value, change.x);
            break;
        case kTagY:
            ReadFloat(value, change.y);
            break;
        case kTagWidth:
            ReadFloat(value, change.width);
            break;
        case kTagHeight:
            ReadFloat(value, change.height);
            break;
        // The other names have no meaning here, but their value is still skipped so that its text
        // is not searched for attributes.
        default:
            break;
        }
        p = valueEnd;
    }
}

bool Balanced(const std::vector<TextFormatChange>& changes)
{
    std::vector<int32_t> stack;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kTextFormatClosing) == 0)
        {
            stack.push_back(change.flags);
            continue;
        }
        // The flags must be equal as a whole: with bold then italic open, a closing bold meets
        // italic on top and fails.
        if (stack.empty() || stack.back() != (change.flags & ~kTextFormatClosing))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}

} // namespace

std::vector<TextFormatChange> ParseRichTextTags(const uint16_t* text, int32_t length)
{
    std::vector<TextFormatChange> changes;
    int32_t i = 0;
    // Stopping one short of the end keeps text[i + 1] readable; texts of fewer than two characters
    // give no records.
    while (i < length - 1)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        int32_t p = i + 1;
        const bool closing = text[p] == '/';
        if (closing)
            ++p;
        int32_t nameEnd = 0;
        const TagName tag = MatchTagName(text, length, p, !closing, nameEnd);
        if (tag == kTagNone)
        {
            // Only the "<" is passed over, so a tag that starts at the very next character is
            // still found.
            ++i;
            continue;
        }
        TextFormatChange change;
        change.start = i;
        change.flags = kTagFlags[tag] | (closing || kTagFlags[tag] == 0 ? kTextFormatClosing : 0);
        int32_t last = 0; // the last character the record covers
        if ((tag == kTagB || tag == kTagI) && text[nameEnd] == '=')
            last = nameEnd; // no value: the rest stays visible text
        else
        {
            last = FindClose(text, length, nameEnd);
            if (!closing && text[nameEnd] == '=')
            {
                const std::string value = ReadValue(text, nameEnd + 1, last);
                if (tag == kTagColor)
                    change.color = ReadColor(value);
                else if (tag == kTagSize)
                    change.size = ReadInt(value);
                else if (tag == kTagMaterial)
                    change.material = ReadInt(value);
            }
            if (tag == kTagQuad && !closing)
                ReadQuadAttributes(text, length, nameEnd, last, change);
            // Clamped only after the values are read, because they need the exclusive end. An
            // unclosed "<size=3" has length 7: the value is read up to 7, then last becomes 6 and
            // the record covers all 7 characters.
            if (last >= length)
                last = length - 1;
        }
        change.length = last - i + 1;
        changes.push_back(change);
        // A quad has no closing tag in the text, so an empty closing record follows it. Being a
        // copy, it carries the attribute flags too, as Balanced requires.
        if (tag == kTagQuad && !closing)
        {
            TextFormatChange close = change;
            close.flags |= kTextFormatClosing;
            close.length = 0;
            changes.push_back(close);
        }
        i = last + 1;
    }
    if (!Balanced(changes))
        changes.clear();
    return changes;
}

} // namespace TextRenderingPrivate
