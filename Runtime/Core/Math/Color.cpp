/*
 * Converts colours between float and byte channels, parses HTML-style colour text, and applies the
 * sRGB curves to single channels. The parser works straight in bytes: text without a leading '#'
 * is looked up in a name table, anything else is read as hex digits that are checked, paired and
 * then assembled. It commits a colour to its output only once the whole text has been accepted.
 * Nothing here keeps mutable state, so calls are independent of each other.
 */
#include "Runtime/Core/Math/Color.h"

#include <cmath>

namespace
{
// Clamps first, so the cast only sees values from 0.5 to 255.5. Adding 0.5 turns truncation into
// rounding: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which truncates to 255.
uint8_t FloatToByte(float c)
{
    // NaN falls into the first branch: a defined 0 instead of an undefined
    // float-to-integer conversion.
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

struct NamedColor
{
    // Must be lower case: the comparison folds only the input text, so a capital letter here could
    // never match.
    const char* name;
    uint8_t r, g, b;
};

// Searched in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},           {"cyan", 0, 255, 255},    {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},  {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},     {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},           {"orange", 255, 165, 0},  {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},         {"olive", 128, 128, 0},   {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},        {"magenta", 255, 0, 255},
};

char ToLowerAscii(char c)
{
    // Works on plain character ranges, so the result does not depend on the locale and bytes
    // outside A to Z pass through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCaseAscii(std::string_view text, std::string_view lowerName)
{
    // Equal lengths keep the loop's index valid for both views and stop a prefix such as "dark"
    // from matching "darkblue".
    if (text.size() != lowerName.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (ToLowerAscii(text[i]) != lowerName[i])
            return false;
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // No digit has a negative value, so the caller can tell failure from a real 0.
    return -1;
}
} // namespace

ColorRGBA32 ColorRGBA32::FromColorRGBA(const ColorRGBA& c)
{
    return ColorRGBA32(FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b), FloatToByte(c.a));
}

ColorRGBA ColorRGBA32::ToColorRGBA() const
{
    return ColorRGBA(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

bool ParseHtmlColor(std::string_view text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);

    // The empty test must come first, since text[0] may not be read on an empty view. Empty text
    // then matches no name and fails.
    if (text.empty() || text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (EqualsIgnoreCaseAscii(text, named.name))
            {
                out = ColorRGBA32(named.r, named.g, named.b, 255);
                return true;
            }
        }
        return false;
    }

    // Nine characters are '#' plus eight digits, exactly what digits can hold; longer text must be
    // turned away before the loop writes to it.
    if (text.size() > 9)
        return false;
    int digits[8];
    const size_t digitCount = text.size() - 1;
    for (size_t i = 0; i < digitCount; ++i)
    {
        digits[i] = HexDigitValue(text[i + 1]);
        if (digits[i] < 0)
            return false;
    }

    // Short forms double every digit: #f0a is #ff00aa.
    int pairs[4];
    int pairCount;
    if (digitCount == 3 || digitCount == 4)
    {
        pairCount = static_cast<int>(digitCount);
        // Times 17 is d * 16 + d: digit f gives 255 and digit a gives 170 (0xaa).
        for (int i = 0; i < pairCount; ++i)
            pairs[i] = digits[i] * 17;
    }
    else if (digitCount == 6 || digitCount == 8)
    {
        pairCount = static_cast<int>(digitCount / 2);
        for (int i = 0; i < pairCount; ++i)
            pairs[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    else
    {
        // Digit counts 0, 1, 2, 5 and 7 end here, with out still opaque white.
        return false;
    }

    // Alpha starts at 255 because pairs[3] is written only for the four-channel forms.
    ColorRGBA32 parsed(static_cast<uint8_t>(pairs[0]), static_cast<uint8_t>(pairs[1]), static_cast<uint8_t>(pairs[2]),
                       255);
    if (pairCount == 4)
        parsed.a = static_cast<uint8_t>(pairs[3]);
    out = parsed;
    return true;
}

float GammaToLinearSpace(float value)
{
    // The linear piece near black also takes negative values, which keep their sign and never
    // reach pow.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    // Above 1 the curve is a pure power: 2.0 becomes about 4.59.
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    // Negative input is cut to 0, unlike in GammaToLinearSpace, so negative values do not survive
    // a round trip.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    // The exponent is 1 / 2.4, undoing the power in GammaToLinearSpace; the 0.45454547 further
    // down is likewise 1 / 2.2.
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
