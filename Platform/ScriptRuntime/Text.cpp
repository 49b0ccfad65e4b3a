/*
 * Gives script strings, numbers and StringBuilder their text behaviour in one invariant culture.
 * Formatting runs from StringOps::Format through AppendFormatted and FormatObject to
 * NumberObjectText, which turns a boxed number into ASCII text, mostly by way of decimal Digits
 * that are rounded and then laid out. Parsing runs the other way: ParseNumber reports a
 * ParseResult, which Parse turns into exceptions and TryParse into false. Case mapping, the
 * white-space list and UnitsEqual are the base for searching and comparing. RegisterText and
 * RegisterTextMembers make the members reachable by name.
 */
#include "Platform/ScriptRuntime/Text.h"

#include "Platform/Unicode/UnicodeData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace srt
{
namespace
{
// The Unicode character database's simple case mapping, whatever the process locale is.
char16_t MapCase(char16_t c, bool upper)
{
    // ASCII letters differ by 32 between the cases ('a' is 0x61, 'A' is 0x41), which saves the
    // table lookup for common text. One unit maps to one unit, so a mapped string keeps its
    // length, and EqualStrings relies on that when it compares lengths first.
    if (c < 0x80)
    {
        if (upper && c >= u'a' && c <= u'z')
            return static_cast<char16_t>(c - 32);
        if (!upper && c >= u'A' && c <= u'Z')
            return static_cast<char16_t>(c + 32);
        return c;
    }
    return upper ? unicode::SimpleUpper(c) : unicode::SimpleLower(c);
}

[[noreturn]] void RaiseFormat(const char* message = "Input string was not in a correct format.")
{
    Raise("System", "FormatException", message);
}

String* NewString(const std::u16string& text)
{
    String* s = StringFromUTF16(text.data(), text.size());
    if (s == nullptr)
        throw std::bad_alloc();
    return s;
}

// Widens byte by byte, which is right for ASCII alone; number texts qualify because FormatAscii
// has already replaced other units of a format.
String* Ascii(const std::string& text)
{
    std::u16string units(text.begin(), text.end());
    return NewString(units);
}

// A null string reads as empty, which is how Concat, Join and Replace accept null parts. The view
// borrows the string's units and does not own them.
std::u16string_view View(const String* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars(), static_cast<size_t>(s->length));
}

bool IgnoresCase(StringComparison comparison)
{
    // Depends on the enum running from 0 to 5 with the case-ignoring member of each pair odd. A
    // number outside that range, such as 9 cast to the enum, raises here, so a comparison argument
    // is validated by passing through this call.
    const auto c = static_cast<int32_t>(comparison);
    if (c < 0 || c > 5)
        RaiseArgument("The string comparison type passed in is currently not supported.");
    return (c & 1) != 0;
}

// Current and invariant culture: both are the invariant culture here.
bool IsCultureComparison(StringComparison comparison)
{
    // Relies on the culture members being numbered below Ordinal. The range is not checked here;
    // IgnoresCase does that.
    return static_cast<int32_t>(comparison) < static_cast<int32_t>(StringComparison::Ordinal);
}

bool UnitsEqual(const char16_t* a, const char16_t* b, size_t n, bool ignoreCase)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && (!ignoreCase || ToUpperInvariant(a[i]) != ToUpperInvariant(b[i])))
            return false;
    return true;
}

// ---- Numbers ---------------------------------------------------------------------------

// A decimal number 0.d1d2d3... x 10^scale; no leading zeros, empty for zero.
struct Digits
{
    // Stays false for zero, including a value that Round brings to zero, so "-0" is not printed.
    bool negative = false;
    std::string d;
    // How many digits stand before the decimal point: 1234.5 is "12345" with scale 4, and 0.05 is
    // "5" with scale -1.
    int scale = 0;
};

Digits FromInteger(bool negative, uint64_t magnitude)
{
    Digits n;
    if (magnitude != 0)
    {
        n.negative = negative;
        n.d = std::to_string(magnitude);
        n.scale = static_cast<int>(n.d.size());
    }
    return n;
}

// The value with `precision` significant digits, as the formats round from.
Digits FromFloat(double value, int precision)
{
    // NaN and infinities must be handled by the caller, since the text below is expected to hold
    // an exponent. For 2.25 and 15 digits it is "2.25000000000000e+00": dropping the point and the
    // trailing zeros leaves "225", and exponent 0 gives scale 1.
    Digits n;
    if (value == 0)
        return n;
    n.negative = value < 0;
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific,
                                precision - 1);
    std::string_view s(text, static_cast<size_t>(result.ptr - text));
    const size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.')
            n.d += c;
    int exponent = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    n.scale = exponent + 1;
    while (!n.d.empty() && n.d.back() == '0')
        n.d.pop_back();
    return n;
}

// Keeps `keep` digits, rounding half away from zero.
void Round(Digits& n, int keep)
{
    // `keep` counts from the first digit and may be zero or negative when the number is smaller
    // than the last place shown. For 0.05 to one decimal, d is "5", scale -1 and keep 0: the digit
    // rounds up with nothing before it to raise, giving "1" with scale 0, which is 0.1. A negative
    // keep, as for 0.004 to one decimal, means less than a tenth of that place and yields zero.
    if (keep < static_cast<int>(n.d.size()))
    {
        const bool up = keep >= 0 && n.d[static_cast<size_t>(keep)] >= '5';
        n.d.resize(static_cast<size_t>(std::max(keep, 0)));
        if (up)
        {
            // The carry passes over trailing nines. In 999.996 to two decimals, "999996" keeps
            // "99999"; all are nines, so the digits become "1" and the scale goes from 3 to 4,
            // which prints 1000.00.
            int i = keep - 1;
            while (i >= 0 && n.d[static_cast<size_t>(i)] == '9')
                --i;
            if (i < 0)
            {
                n.d = "1";
                n.scale += 1;
            }
            else
            {
                n.d.resize(static_cast<size_t>(i + 1));
                ++n.d[static_cast<size_t>(i)];
            }
        }
    }
    while (!n.d.empty() && n.d.back() == '0')
        n.d.pop_back();
    if (n.d.empty())
    {
        n.negative = false;
        n.scale = 0;
    }
}

// Positions past the stored digits are zeros, so "12" with scale 4 prints 1200. A scale of zero or
// less gives no digits, and minDigits then supplies the leading zero.
std::string IntegerPart(const Digits& n, bool group, int minDigits)
{
    std::string s;
    for (int i = 0; i < n.scale; ++i)
        s += i < static_cast<int>(n.d.size()) ? n.d[static_cast<size_t>(i)] : '0';
    if (static_cast<int>(s.size()) < minDigits)
        s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
    // Works from the right so that the remaining insert positions stay valid: 1234567 gets a comma
    // at 4 and then at 1, giving 1,234,567. Zero padding is already in place and is grouped as
    // well.
    if (group)
        for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3)
            s.insert(static_cast<size_t>(at), 1, ',');
    return s;
}

std::string Fraction(const Digits& n, int count)
{
    std::string s;
    for (int k = 0; k < count; ++k)
    {
        // Index into d of the digit k places after the point. For 0.05, with scale -1, the first
        // place maps to -1 and reads '0', and the second maps to 0 and reads '5'.
        const int at = n.scale + k;
        s += at >= 0 && at < static_cast<int>(n.d.size()) ? n.d[static_cast<size_t>(at)] : '0';
    }
    return s;
}

std::string Signed(const Digits& n, std::string body)
{
    return n.negative ? "-" + body : body;
}

// '0', '#', ',' and '.' patterns with literal text around them.
std::string CustomText(Digits n, std::string_view pattern)
{
    // The first run of pattern characters is the number; text before and after it is copied as it
    // stands. A pattern without such characters is returned unchanged and the value does not show.
    const size_t start = pattern.find_first_of("0#.,");
    if (start == std::string_view::npos)
        return std::string(pattern);
    size_t end = start;
    while (end < pattern.size() && std::strchr("0#.,", pattern[end]) != nullptr)
        ++end;
    const std::string_view number = pattern.substr(start, end - start);
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    // The '0' count gives the least number of integer digits, while '#' reserves none. A comma
    // anywhere before the point turns on grouping by thousands.
    const int minInt = static_cast<int>(std::count(whole.begin(), whole.end(), '0'));
    const bool group = whole.find(',') != std::string_view::npos;
    int maxDec = 0;
    int minDec = 0;
    // maxDec counts the places of both kinds; minDec is the position of the last '0', because
    // places before it must be printed. "0#0" after the point gives 3 and 3, "0#" gives 2 and 1.
    for (char c : part)
        if (c == '0' || c == '#')
        {
            ++maxDec;
            if (c == '0')
                minDec = maxDec;
        }
    Round(n, n.scale + maxDec);
    std::string text = IntegerPart(n, group, minInt);
    std::string fraction = Fraction(n, maxDec);
    // Drops zeros that stand for '#' alone: 2.5 under "0.##" has the fraction "50" and prints 2.5,
    // while "0.00" keeps both places.
    while (static_cast<int>(fraction.size()) > minDec && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    if (text.empty())
        text = "0";
    return std::string(pattern.substr(0, start)) + Signed(n, text) + std::string(pattern.substr(end));
}

// A standard format: a letter and at most two digits of precision; -1 without.
bool StandardFormat(std::string_view f, char& letter, int& precision)
{
    // "F2" gives 'F' and 2, "n" gives 'N' and -1. Anything else, such as "0.0" or a letter with
    // three digits, is left to CustomText. The letter itself is not judged here: "Q" passes and is
    // refused by the callers' switch.
    if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0])) || f.size() > 3)
        return false;
    precision = -1;
    if (f.size() > 1)
    {
        precision = 0;
        for (char c : f.substr(1))
        {
            if (c < '0' || c > '9')
                return false;
            precision = precision * 10 + (c - '0');
        }
    }
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
    return true;
}

std::string FixedText(Digits n, int decimals, bool group)
{
    Round(n, n.scale + decimals);
    std::string text = IntegerPart(n, group, 1);
    if (decimals > 0)
        text += "." + Fraction(n, decimals);
    return Signed(n, text);
}

std::string IntegerText(bool negative, uint64_t magnitude, std::string_view f)
{
    const Digits n = FromInteger(negative, magnitude);
    if (f.empty())
        return Signed(n, IntegerPart(n, false, 1));
    char letter;
    int precision;
    if (!StandardFormat(f, letter, precision))
        return CustomText(n, f);
    switch (letter)
    {
    case 'D':
    case 'G':
        // Precision is a minimum number of digits, sign not counted: -5 under D2 is -05 and 123
        // stays 123.
        return Signed(n, IntegerPart(n, false, std::max(precision, 1)));
    case 'F':
        return FixedText(n, precision < 0 ? 2 : precision, false);
    case 'N':
        return FixedText(n, precision < 0 ? 2 : precision, true);
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}

std::string FloatText(double value, bool single, std::string_view f)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // A float arrives widened to double, where 0.1f is about 0.10000000149; 7 digits hide that and
    // print 0.1. Rounding from 15 digits likewise lets 1.005, stored slightly below that, become
    // 1.01 under F2.
    const int digits = single ? 7 : 15;
    if (f.empty())
        return FloatGeneralText(value, digits);
    char letter;
    int precision;
    if (!StandardFormat(f, letter, precision))
        return CustomText(FromFloat(value, digits), f);
    switch (letter)
    {
    case 'G':
        return FloatGeneralText(value, precision <= 0 ? digits : precision);
    case 'R':
    {
        // The shortest of the usual precisions that reads back as the same value.
        std::string text = FloatGeneralText(value, digits);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Compared in the value's own type. 0.1 + 0.2 gives "0.3" at 15 digits, which reads back
        // as another double, so 17 digits are printed; 9 and 17 digits are enough to identify any
        // finite float or double.
        if (single ? static_cast<float>(back) != static_cast<float>(value) : back != value)
            text = FloatGeneralText(value, single ? 9 : 17);
        return text;
    }
    case 'F':
        return FixedText(FromFloat(value, digits), precision < 0 ? 2 : precision, false);
    case 'N':
        return FixedText(FromFloat(value, digits), precision < 0 ? 2 : precision, true);
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}

// Number formats are handled as bytes. A unit outside ASCII becomes '?', one for one, so the
// character tests that follow never see a negative or cut-off value.
std::string FormatAscii(const char16_t* format, int32_t length)
{
    std::string f;
    for (int32_t i = 0; i < length; ++i)
        f += format[i] < 0x80 ? static_cast<char>(format[i]) : '?';
    return f;
}

// Text of a boxed primitive number with a format; false for other values.
bool NumberObjectText(Object* value, std::string_view f, std::string& out)
{
    const void* data = ObjectUnbox(value);
    auto read = [data](auto v)
    {
        std::memcpy(&v, data, sizeof v);
        return v;
    };
    auto integer = [&](auto v)
    {
        using V = decltype(v);
        // Negating in unsigned arithmetic gives the right magnitude for the smallest value too:
        // -9223372036854775808 becomes 9223372036854775808, which no int64_t can hold. Narrower
        // types are sign-extended first, so -5 wraps to 2^64 - 5 and back to 5.
        if constexpr (std::is_signed_v<V>)
            out = IntegerText(v < 0, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), f);
        else
            out = IntegerText(false, static_cast<uint64_t>(v), f);
    };
    switch (value->klass->typeCode)
    {
    case kTypeSByte:
        integer(read(int8_t{}));
        return true;
    case kTypeByte:
        integer(read(uint8_t{}));
        return true;
    case kTypeInt16:
        integer(read(int16_t{}));
        return true;
    case kTypeUInt16:
        integer(read(uint16_t{}));
        return true;
    case kTypeInt32:
        integer(read(int32_t{}));
        return true;
    case kTypeUInt32:
        integer(read(uint32_t{}));
        return true;
    case kTypeInt64:
        integer(read(int64_t{}));
        return true;
    case kTypeUInt64:
        integer(read(uint64_t{}));
        return true;
    case kTypeSingle:
        out = FloatText(read(float{}), true, f);
        return true;
    case kTypeDouble:
        out = FloatText(read(double{}), false, f);
        return true;
    default:
        return false;
    }
}

// ---- Parsing -----------------------------------------------------------------------------------

// The text without surrounding white space, as ASCII; false for other characters.
bool TrimmedAscii(const String* s, std::string& out)
{
    // White space is removed by the list in IsWhiteSpace before the ASCII test, so a no-break
    // space at the edge is accepted while one inside is not. Null, empty and blank texts return
    // false, which ParseNumber reports as a format error.
    std::u16string_view v = View(s);
    size_t a = 0;
    size_t b = v.size();
    while (a < b && IsWhiteSpace(v[a]))
        ++a;
    while (b > a && IsWhiteSpace(v[b - 1]))
        --b;
    out.clear();
    for (size_t i = a; i < b; ++i)
    {
        if (v[i] >= 0x80)
            return false;
        out += static_cast<char>(v[i]);
    }
    return !out.empty();
}

enum class ParseResult
{
    Ok,
    Format,
    Overflow,
};

// The power of ten of a number text's leading digit, plus one: 3 for "123.4",
// 0 for "0.5", -2 for "0.005e0", the exponent included.
long DecimalMagnitude(const std::string& plain)
{
    const size_t e = plain.find_first_of("eE");
    const std::string mantissa = plain.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos)
    {
        // The '+' is skipped because from_chars does not take one. An exponent too long for long
        // long leaves value at 0, so its sign picks the extreme, and clamping to a million keeps
        // the sum at the end far from overflow.
        const char* first = plain.data() + e + 1 + (plain[e + 1] == '+' ? 1 : 0);
        long long value = 0;
        auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
        (void)end;
        exponent = error == std::errc::result_out_of_range ? (*first == '-' ? -1000000 : 1000000)
                                                           : static_cast<long>(std::clamp<long long>(value, -1000000, 1000000));
    }
    const size_t point = mantissa.find('.');
    const size_t integerEnd = point == std::string::npos ? mantissa.size() : point;
    long position = 0;
    bool found = false;
    // Looks for the first nonzero digit, as leading zeros say nothing about size. In
    // "0.00001e-400" it is the fifth decimal, giving -4 and, with the exponent, -404. For
    // "12345678901234567890e300" it is the first of 20 integer digits, giving 320.
    for (size_t i = 0; i < mantissa.size() && !found; ++i)
    {
        if (mantissa[i] < '1' || mantissa[i] > '9')
            continue;
        found = true;
        position = i < integerEnd ? static_cast<long>(integerEnd - i) : -static_cast<long>(i - integerEnd - 1);
    }
    return found ? position + exponent : 0;
}

// Writes result on success alone. The outcome is a code instead of an exception, so Parse and
// TryParse can share it and react differently.
template <class N> ParseResult ParseNumber(const String* s, N& result)
{
    std::string t;
    if (!TrimmedAscii(s, t))
        return ParseResult::Format;
    if constexpr (std::is_integral_v<N>)
    {
        size_t i = 0;
        const bool negative = t[0] == '-';
        if (t[0] == '-' || t[0] == '+')
            ++i;
        if (i == t.size())
            return ParseResult::Format;
        uint64_t magnitude = 0;
        bool overflow = false;
        for (; i < t.size(); ++i)
        {
            if (t[i] < '0' || t[i] > '9')
                return ParseResult::Format;
            const uint64_t digit = static_cast<uint64_t>(t[i] - '0');
            // Tests whether magnitude * 10 + digit would pass the 64-bit limit before computing
            // it. Scanning goes on after an overflow, so a stray character later in the text is
            // still reported as a format error.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
        }
        using Wide = std::conditional_t<std::is_signed_v<N>, int64_t, uint64_t>;
        // A negative number may be one larger in magnitude than a positive one: for int32_t the
        // limits are 2147483648 and 2147483647. For an unsigned type a minus is accepted with zero
        // alone, so "-0" is 0 and "-1" overflows.
        const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<N>::max()) + 1
                                        : static_cast<uint64_t>(std::numeric_limits<N>::max());
        if (overflow || magnitude > limit || (negative && std::is_unsigned_v<N> && magnitude != 0))
            return ParseResult::Overflow;
        // Negates in unsigned arithmetic and passes through the 64-bit type of the same
        // signedness, so "-2147483648" becomes the int32_t minimum without signed overflow.
        result = negative ? static_cast<N>(static_cast<Wide>(0 - magnitude)) : static_cast<N>(magnitude);
        return ParseResult::Ok;
    }
    else
    {
        std::string lower;
        for (char c : t)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "nan")
        {
            result = std::numeric_limits<N>::quiet_NaN();
            return ParseResult::Ok;
        }
        if (lower == "infinity" || lower == "+infinity" || lower == "-infinity")
        {
            result = lower[0] == '-' ? -std::numeric_limits<N>::infinity() : std::numeric_limits<N>::infinity();
            return ParseResult::Ok;
        }
        // [sign] digits with group separators [. digits] [e [sign] digits]
        std::string plain;
        // `plain` collects the text without commas for from_chars, and `digits` counts mantissa
        // digits. A comma is skipped after the first digit wherever it stands, so "1,5" becomes
        // "15", while ",5" stops here with no digit and fails below.
        size_t i = 0;
        if (t[i] == '-' || t[i] == '+')
            plain += t[i++];
        int digits = 0;
        for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] == ',' && digits > 0)); ++i)
            if (t[i] != ',')
            {
                plain += t[i];
                ++digits;
            }
        if (i < t.size() && t[i] == '.')
        {
            plain += t[i++];
            for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits)
                plain += t[i];
        }
        // A digit on either side of the point is enough, so ".5" and "1." pass, but "." and "e5"
        // do not.
        if (digits == 0)
            return ParseResult::Format;
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
        {
            plain += t[i++];
            if (i < t.size() && (t[i] == '-' || t[i] == '+'))
                plain += t[i++];
            const size_t before = i;
            for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
                plain += t[i];
            if (i == before)
                return ParseResult::Format;
        }
        if (i != t.size())
            return ParseResult::Format;
        const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
        double value = 0;
        auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
        if (end != plain.data() + plain.size())
            return ParseResult::Format;
        if (error == std::errc::result_out_of_range)
        {
            // Underflow reads as zero; only a value too large to hold overflows.
            // Underflow or overflow: the decimal magnitude of the text tells which.
            if (DecimalMagnitude(plain) <= 0)
            {
                // Doubles leave their range near 1e308 and 1e-324, so knowing whether the value
                // lies below 1 is enough to decide. The sign is kept, so "-1e-999" gives negative
                // zero.
                result = plain[0] == '-' ? N(-0.0) : N(0);
                return ParseResult::Ok;
            }
            return ParseResult::Overflow;
        }
        // The text was read as a double, which holds values such as 1e39 that a float cannot.
        if constexpr (std::is_same_v<N, float>)
            if (std::fabs(value) > std::numeric_limits<float>::max())
                return ParseResult::Overflow;
        result = static_cast<N>(value);
        return ParseResult::Ok;
    }
}

template <class N> const char* TypeName()
{
    if constexpr (std::is_same_v<N, int32_t>)
        return "an Int32";
    else if constexpr (std::is_same_v<N, int16_t>)
        return "an Int16";
    else if constexpr (std::is_same_v<N, uint8_t>)
        return "an unsigned byte";
    else if constexpr (std::is_same_v<N, int64_t>)
        return "an Int64";
    else if constexpr (std::is_same_v<N, float>)
        return "a Single";
    else
        return "a Double";
}
} // namespace

// ---- Characters and comparison ------------------------------------------------------------

char16_t ToUpperInvariant(char16_t c)
{
    return MapCase(c, true);
}

char16_t ToLowerInvariant(char16_t c)
{
    return MapCase(c, false);
}

// Upper-cases the first unit of each word and lower-cases the rest. White space alone starts a new
// word, so "one-two THREE" becomes "One-two Three".
String* ToTitleCaseInvariant(String* text)
{
    String* source = Checked(text);
    std::u16string out(source->chars(), static_cast<size_t>(source->length));
    bool wordStart = true;
    for (char16_t& c : out)
    {
        if (IsWhiteSpace(c))
        {
            wordStart = true;
            continue;
        }
        c = wordStart ? ToUpperInvariant(c) : ToLowerInvariant(c);
        wordStart = false;
    }
    return NewString(out);
}

int32_t GetUnicodeCategory(char16_t c)
{
    return static_cast<int32_t>(unicode::CategoryOf(c));
}

// A fixed list, shared by parsing, Trim, Split and title casing, so all of them agree on what
// separates text. Unlike iswspace it does not depend on the locale.
bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Orders by code unit and returns -1, 0 or 1. Null sorts before any string, and when one string is
// the start of the other the shorter comes first. Ignoring case compares upper-case forms, which
// matters for characters between 'Z' and 'a': '_' (0x5F) sorts before 'a' by code unit but after
// it when case is ignored.
int32_t CompareStrings(const String* a, const String* b, bool ignoreCase)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    const int32_t n = std::min(a->length, b->length);
    for (int32_t i = 0; i < n; ++i)
    {
        char16_t x = a->chars()[i];
        char16_t y = b->chars()[i];
        if (ignoreCase)
        {
            x = ToUpperInvariant(x);
            y = ToUpperInvariant(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a->length == b->length ? 0 : (a->length < b->length ? -1 : 1);
}

bool EqualStrings(const String* a, const String* b, bool ignoreCase)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return UnitsEqual(a->chars(), b->chars(), static_cast<size_t>(a->length), ignoreCase);
}

// Uses the general form of to_chars, which switches to an exponent for very large or small values
// and drops trailing zeros: 1e20 at 15 digits gives "1e+20", printed as 1E+20, and 0.00001 gives
// 1E-05. Negative zero loses its sign.
std::string FloatGeneralText(double value, int precision)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    std::string s(text, static_cast<size_t>(result.ptr - text));
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    if (s == "-0")
        s = "0";
    return s;
}

// ---- Numbers ------------------------------------------------------------------------------------

template <class N> String* NumberToString(N value, String* format)
{
    // Boxing lets plain numbers share the path that boxed arguments of Format take, so both follow
    // the same rules. A null format counts as none.
    Object* boxed = Box(value);
    std::string text;
    const std::string f = format == nullptr ? std::string() : FormatAscii(format->chars(), format->length);
    NumberObjectText(boxed, f, text);
    return Ascii(text);
}

template <class N> N Parse(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    N result{};
    switch (ParseNumber(text, result))
    {
    case ParseResult::Ok:
        return result;
    case ParseResult::Format:
        RaiseFormat();
    case ParseResult::Overflow:
        break;
    }
    RaiseOverflow((std::string("Value was either too large or too small for ") + TypeName<N>() + ".").c_str());
}

template <class N> bool TryParse(String* text, N& result)
{
    // Cleared first, so a null or invalid text leaves zero and not the caller's old value.
    result = N{};
    if (text == nullptr)
        return false;
    N value{};
    if (ParseNumber(text, value) != ParseResult::Ok)
        return false;
    result = value;
    return true;
}

// The templates are defined in this source file, so other files can link to these types alone.
// RegisterNumber needs all three functions for every type it is given.
template String* NumberToString<int32_t>(int32_t, String*);
template String* NumberToString<int16_t>(int16_t, String*);
template String* NumberToString<uint8_t>(uint8_t, String*);
template String* NumberToString<int64_t>(int64_t, String*);
template String* NumberToString<float>(float, String*);
template String* NumberToString<double>(double, String*);
template int32_t Parse<int32_t>(String*);
template int16_t Parse<int16_t>(String*);
template uint8_t Parse<uint8_t>(String*);
template int64_t Parse<int64_t>(String*);
template float Parse<float>(String*);
template double Parse<double>(String*);
template bool TryParse<int32_t>(String*, int32_t&);
template bool TryParse<int16_t>(String*, int16_t&);
template bool TryParse<uint8_t>(String*, uint8_t&);
template bool TryParse<int64_t>(String*, int64_t&);
template bool TryParse<float>(String*, float&);
template bool TryParse<double>(String*, double&);

// A format reaches numbers alone: "{0:0}" with a string ignores the format and prints the string.
// Null, and a ToString that returns null, become an empty string, so AppendFormatted can read the
// length without a check.
String* FormatObject(Object* value, const char16_t* format, int32_t formatLength)
{
    if (value == nullptr)
        return NewString(std::u16string());
    if (formatLength > 0 && value->klass->IsValueType())
    {
        std::string text;
        if (NumberObjectText(value, FormatAscii(format, formatLength), text))
            return Ascii(text);
    }
    String* s = value->ToString();
    return s != nullptr ? s : NewString(std::u16string());
}

// ---- Composite formatting -----------------------------------------------------------------------

namespace
{
// Single pass over the format: doubled braces become one, other text is copied, and an item is
// read as index, optional width, optional format. For "[{0 , 4 :D2}]" with 7, the index is 0, the
// width 4 and the item text "07", so two spaces are added and the result is "[  07]".
void AppendFormatted(std::u16string& out, String* format, Object* const* args, int32_t count)
{
    if (format == nullptr)
        RaiseArgumentNull("format");
    const char16_t* p = format->chars();
    const int32_t n = format->length;
    auto digit = [&](int32_t i) { return i < n && p[i] >= u'0' && p[i] <= u'9'; };
    auto skipSpaces = [&](int32_t& i)
    {
        while (i < n && p[i] == u' ')
            ++i;
    };
    constexpr int32_t kLimit = 1000000; // indexes and widths stay below it
    for (int32_t i = 0; i < n;)
    {
        const char16_t c = p[i];
        if (c == u'}')
        {
            if (i + 1 < n && p[i + 1] == u'}')
            {
                out += u'}';
                i += 2;
                continue;
            }
            RaiseFormat();
        }
        if (c != u'{')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && p[i + 1] == u'{')
        {
            out += u'{';
            i += 2;
            continue;
        }
        ++i;
        if (!digit(i))
            RaiseFormat();
        int32_t index = 0;
        // The limit is checked after each digit, so the value before multiplying is at most 999999
        // and the int32_t cannot overflow.
        while (digit(i))
        {
            index = index * 10 + (p[i++] - u'0');
            if (index >= kLimit)
                RaiseFormat();
        }
        skipSpaces(i);
        int32_t width = 0;
        bool left = false;
        if (i < n && p[i] == u',')
        {
            ++i;
            skipSpaces(i);
            if (i < n && p[i] == u'-')
            {
                left = true;
                ++i;
            }
            if (!digit(i))
                RaiseFormat();
            while (digit(i))
            {
                width = width * 10 + (p[i++] - u'0');
                if (width >= kLimit)
                    RaiseFormat();
            }
            skipSpaces(i);
        }
        const char16_t* itemFormat = nullptr;
        int32_t itemFormatLength = 0;
        if (i < n && p[i] == u':')
        {
            // The item format runs to the next '}' and is not copied; the pointer refers into the
            // format string. An opening brace inside it is an error.
            itemFormat = p + ++i;
            while (i < n && p[i] != u'}')
            {
                if (p[i] == u'{')
                    RaiseFormat();
                ++i;
            }
            itemFormatLength = static_cast<int32_t>(p + i - itemFormat);
        }
        if (i >= n || p[i] != u'}')
            RaiseFormat();
        ++i;
        // Checked once the item is known to be complete, so a malformed item is reported as such
        // even when its index is out of range too.
        if (index >= count)
            RaiseFormat("Index (zero based) must be greater than or equal to zero and less than the size of the "
                        "argument list.");
        String* text = FormatObject(args[index], itemFormat, itemFormatLength);
        const int32_t pad = std::max(width - text->length, 0);
        if (!left)
            out.append(static_cast<size_t>(pad), u' ');
        out.append(text->chars(), static_cast<size_t>(text->length));
        if (left)
            out.append(static_cast<size_t>(pad), u' ');
    }
}

String* FormatWith(String* format, Object* const* args, int32_t count)
{
    std::u16string out;
    AppendFormatted(out, format, args, count);
    return NewString(out);
}

Object* const* ArgsOf(Array<Object*>* args)
{
    if (args == nullptr)
        RaiseArgumentNull("args");
    return args->data();
}
} // namespace

String* StringOps::Format(String* format, Object* arg0)
{
    Object* args[] = {arg0};
    return FormatWith(format, args, 1);
}

String* StringOps::Format(String* format, Object* arg0, Object* arg1)
{
    Object* args[] = {arg0, arg1};
    return FormatWith(format, args, 2);
}

String* StringOps::Format(String* format, Object* arg0, Object* arg1, Object* arg2)
{
    Object* args[] = {arg0, arg1, arg2};
    return FormatWith(format, args, 3);
}

String* StringOps::Format(String* format, Array<Object*>* args)
{
    Object* const* items = ArgsOf(args);
    return FormatWith(format, items, args->Length());
}

// ---- Concatenation, splitting, replacing -------------------------------------------------------

String* StringOps::Concat(String* a, String* b)
{
    String* parts[] = {a, b};
    std::u16string out;
    for (String* s : parts)
        out += View(s);
    return NewString(out);
}

String* StringOps::Concat(String* a, String* b, String* c)
{
    std::u16string out;
    for (String* s : {a, b, c})
        out += View(s);
    return NewString(out);
}

String* StringOps::Concat(String* a, String* b, String* c, String* d)
{
    std::u16string out;
    for (String* s : {a, b, c, d})
        out += View(s);
    return NewString(out);
}

String* StringOps::Concat(Object* a, Object* b)
{
    return Concat(a == nullptr ? nullptr : a->ToString(), b == nullptr ? nullptr : b->ToString());
}

String* StringOps::Concat(Array<String*>* values)
{
    if (values == nullptr)
        RaiseArgumentNull("values");
    std::u16string out;
    for (int32_t i = 0; i < values->Length(); ++i)
        out += View(values->data()[i]);
    return NewString(out);
}

// The separator goes before every value but the first, around null or empty values too, so "a", ""
// and "b" with ", " give "a, , b". A null separator joins the values directly.
String* StringOps::Join(String* separator, Array<String*>* values)
{
    if (values == nullptr)
        RaiseArgumentNull("value");
    std::u16string out;
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        if (i > 0)
            out += View(separator);
        out += View(values->data()[i]);
    }
    return NewString(out);
}

bool StringOps::Equals(String* a, String* b, StringComparison comparison)
{
    return EqualStrings(a, b, IgnoresCase(comparison));
}

// Culture comparisons of two strings go to the Unicode root ordering; with a null on either side
// CompareStrings applies its rule that null comes first. A number outside the enum raises in
// IgnoresCase on both paths.
int32_t StringOps::Compare(String* a, String* b, StringComparison comparison)
{
    if (IsCultureComparison(comparison) && a != nullptr && b != nullptr)
        return unicode::CompareRoot(a->chars(), static_cast<size_t>(a->length), b->chars(),
                                    static_cast<size_t>(b->length), IgnoresCase(comparison));
    return CompareStrings(a, b, IgnoresCase(comparison));
}

int32_t StringOps::CompareOrdinal(String* a, String* b)
{
    return CompareStrings(a, b, false);
}

bool StringOps::Equals(String* other, StringComparison comparison)
{
    return EqualStrings(this, other, IgnoresCase(comparison));
}

// A null or empty separator list splits at white space. Ranges are collected first, so the result
// array can be allocated at its final size. "a,,b," gives the ranges (0,1), (2,0), (3,1) and
// (5,0): neighbouring and trailing separators produce empty strings, and a text without separators
// comes back as one part.
Array<String*>* StringOps::Split(Array<char16_t>* separators)
{
    const char16_t* seps = separators != nullptr ? separators->data() : nullptr;
    const int32_t count = separators != nullptr ? separators->Length() : 0;
    auto isSeparator = [&](char16_t c)
    {
        if (count == 0)
            return IsWhiteSpace(c);
        return std::find(seps, seps + count, c) != seps + count;
    };
    std::vector<std::pair<int32_t, int32_t>> parts;
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i)
        if (isSeparator(chars()[i]))
        {
            parts.emplace_back(start, i - start);
            start = i + 1;
        }
    parts.emplace_back(start, length - start);
    auto* out = Array<String*>::New(static_cast<intptr_t>(parts.size()));
    if (out == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < parts.size(); ++i)
        out->data()[i] = StringFromUTF16(chars() + parts[i].first, static_cast<size_t>(parts[i].second));
    return out;
}

Array<String*>* StringOps::Split(char16_t separator)
{
    auto* seps = Array<char16_t>::New(1);
    if (seps == nullptr)
        throw std::bad_alloc();
    seps->data()[0] = separator;
    return Split(seps);
}

String* StringOps::Replace(String* oldValue, String* newValue)
{
    if (oldValue == nullptr)
        RaiseArgumentNull("oldValue");
    // An empty search text would be found at `from` each time without moving it, and the loop
    // below would not end.
    if (oldValue->length == 0)
        RaiseArgument("String cannot be of zero length.");
    std::u16string out;
    int32_t from = 0;
    // Continues after each match, so inserted text is not searched again. For "a.b.c" with "::"
    // for ".", the matches at 1 and 3 give "a::b::" and the tail "c" follows the loop.
    for (int32_t at; (at = Find(oldValue, from, false, false)) >= 0; from = at + oldValue->length)
    {
        out.append(chars() + from, static_cast<size_t>(at - from));
        out += View(newValue);
    }
    // A match moves `from` to 1 or more, so 0 means that nothing was found and the same object can
    // be returned.
    if (from == 0)
        return this;
    out.append(chars() + from, static_cast<size_t>(length - from));
    return NewString(out);
}

String* StringOps::Replace(char16_t oldChar, char16_t newChar)
{
    std::u16string out(View(this));
    std::replace(out.begin(), out.end(), oldChar, newChar);
    return NewString(out);
}

// ---- Searching ----------------------------------------------------------------------------------

int32_t StringOps::Find(const String* value, int32_t from, bool ignoreCase, bool last) const
{
    if (value == nullptr)
        RaiseArgumentNull("value");
    // Tries each start position where the value still fits; a longer value leaves both loops
    // without a turn and gives -1. Searching for the last match starts at the end and does not use
    // `from`. An empty value matches at `from` when searching forwards.
    const int32_t n = value->length;
    if (last)
    {
        for (int32_t at = length - n; at >= 0; --at)
            if (UnitsEqual(chars() + at, value->chars(), static_cast<size_t>(n), ignoreCase))
                return at;
        return -1;
    }
    for (int32_t at = from; at + n <= length; ++at)
        if (UnitsEqual(chars() + at, value->chars(), static_cast<size_t>(n), ignoreCase))
            return at;
    return -1;
}

bool StringOps::StartsWith(String* value)
{
    return StartsWith(value, StringComparison::Ordinal);
}

bool StringOps::StartsWith(String* value, StringComparison comparison)
{
    const bool ignoreCase = IgnoresCase(comparison);
    if (value == nullptr)
        RaiseArgumentNull("value");
    if (IsCultureComparison(comparison))
        return unicode::StartsWithRoot(chars(), static_cast<size_t>(length), value->chars(),
                                       static_cast<size_t>(value->length), ignoreCase);
    // The length test must come first, as UnitsEqual would read past a shorter string.
    return value->length <= length &&
           UnitsEqual(chars(), value->chars(), static_cast<size_t>(value->length), ignoreCase);
}

bool StringOps::EndsWith(String* value)
{
    return EndsWith(value, StringComparison::Ordinal);
}

bool StringOps::EndsWith(String* value, StringComparison comparison)
{
    const bool ignoreCase = IgnoresCase(comparison);
    if (value == nullptr)
        RaiseArgumentNull("value");
    return value->length <= length && UnitsEqual(chars() + (length - value->length), value->chars(),
                                                 static_cast<size_t>(value->length), ignoreCase);
}

bool StringOps::Contains(String* value)
{
    return Find(value, 0, false, false) >= 0;
}

bool StringOps::Contains(String* value, StringComparison comparison)
{
    return Find(value, 0, IgnoresCase(comparison), false) >= 0;
}

int32_t StringOps::IndexOf(char16_t value)
{
    return IndexOf(value, 0);
}

int32_t StringOps::IndexOf(char16_t value, int32_t startIndex)
{
    if (startIndex < 0 || startIndex > length)
        RaiseArgumentOutOfRange("startIndex");
    for (int32_t i = startIndex; i < length; ++i)
        if (chars()[i] == value)
            return i;
    return -1;
}

int32_t StringOps::IndexOf(String* value)
{
    return Find(value, 0, false, false);
}

int32_t StringOps::IndexOf(String* value, int32_t startIndex)
{
    if (startIndex < 0 || startIndex > length)
        RaiseArgumentOutOfRange("startIndex");
    return Find(value, startIndex, false, false);
}

int32_t StringOps::IndexOf(String* value, StringComparison comparison)
{
    return Find(value, 0, IgnoresCase(comparison), false);
}

int32_t StringOps::LastIndexOf(char16_t value)
{
    for (int32_t i = length - 1; i >= 0; --i)
        if (chars()[i] == value)
            return i;
    return -1;
}

int32_t StringOps::LastIndexOf(String* value)
{
    return Find(value, 0, false, true);
}

int32_t StringOps::LastIndexOf(String* value, StringComparison comparison)
{
    return Find(value, 0, IgnoresCase(comparison), true);
}

int32_t StringOps::IndexOfAny(Array<char16_t>* anyOf)
{
    if (anyOf == nullptr)
        RaiseArgumentNull("anyOf");
    for (int32_t i = 0; i < length; ++i)
        if (std::find(anyOf->data(), anyOf->data() + anyOf->Length(), chars()[i]) != anyOf->data() + anyOf->Length())
            return i;
    return -1;
}

int32_t StringOps::LastIndexOfAny(Array<char16_t>* anyOf)
{
    if (anyOf == nullptr)
        RaiseArgumentNull("anyOf");
    for (int32_t i = length - 1; i >= 0; --i)
        if (std::find(anyOf->data(), anyOf->data() + anyOf->Length(), chars()[i]) != anyOf->data() + anyOf->Length())
            return i;
    return -1;
}

// ---- Pieces -------------------------------------------------------------------------------------

String* StringOps::Substring(int32_t startIndex)
{
    if (startIndex < 0 || startIndex > length)
        RaiseArgumentOutOfRange("startIndex");
    return Substring(startIndex, length - startIndex);
}

String* StringOps::Substring(int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || startIndex > length)
        RaiseArgumentOutOfRange("startIndex");
    // Written as a subtraction because startIndex + count could overflow; the check above keeps
    // the difference from being negative.
    if (count < 0 || count > length - startIndex)
        RaiseArgumentOutOfRange("length");
    // The whole range returns the same object, so Trim on a text with nothing to remove makes no
    // new string.
    if (startIndex == 0 && count == length)
        return this;
    String* s = StringFromUTF16(chars() + startIndex, static_cast<size_t>(count));
    if (s == nullptr)
        throw std::bad_alloc();
    return s;
}

String* StringOps::Trim()
{
    return Trim(nullptr);
}

String* StringOps::Trim(Array<char16_t>* trimChars)
{
    auto trims = [&](char16_t c)
    {
        if (trimChars == nullptr || trimChars->Length() == 0)
            return IsWhiteSpace(c);
        return std::find(trimChars->data(), trimChars->data() + trimChars->Length(), c) !=
               trimChars->data() + trimChars->Length();
    };
    // "  Hello, World  " has 16 units; a stops at 2 and b at 14, so 12 units remain. When
    // everything is trimmed, a and b meet at the end and Substring returns an empty string.
    int32_t a = 0;
    int32_t b = length;
    while (a < b && trims(chars()[a]))
        ++a;
    while (b > a && trims(chars()[b - 1]))
        --b;
    return Substring(a, b - a);
}

String* StringOps::PadLeft(int32_t totalWidth)
{
    return PadLeft(totalWidth, u' ');
}

String* StringOps::PadLeft(int32_t totalWidth, char16_t paddingChar)
{
    if (totalWidth < 0)
        RaiseArgumentOutOfRange("totalWidth");
    if (totalWidth <= length)
        return this;
    std::u16string out(static_cast<size_t>(totalWidth - length), paddingChar);
    out += View(this);
    return NewString(out);
}

String* StringOps::ToLowerInvariant()
{
    std::u16string out(View(this));
    // The member of the same name hides the free function, hence the srt:: prefix.
    for (char16_t& c : out)
        c = srt::ToLowerInvariant(c);
    return NewString(out);
}

String* StringOps::ToUpperInvariant()
{
    std::u16string out(View(this));
    for (char16_t& c : out)
        c = srt::ToUpperInvariant(c);
    return NewString(out);
}

// ---- StringBuilder ----------------------------------------------------------------------------------

void StringBuilder::Reserve(int32_t total)
{
    if (total < 0)
        RaiseArgumentOutOfRange("capacity");
    const int32_t capacity = _chars == nullptr ? 0 : _chars->Length();
    if (total <= capacity)
        return;
    // Doubling, from at least 16 units, keeps long runs of appends cheap: capacity goes 0, 16, 32,
    // 64. From 2^29 units on it grows to the exact total, because doubling further would leave the
    // int32_t range.
    const int32_t grown = std::max(total, capacity < (1 << 29) ? std::max(16, capacity * 2) : total);
    // The old array stays in place until the new one is filled, so a failed allocation leaves the
    // text as it was.
    auto* bigger = Array<char16_t>::New(grown);
    if (bigger == nullptr)
        throw std::bad_alloc();
    if (_length > 0)
        std::memcpy(bigger->data(), _chars->data(), static_cast<size_t>(_length) * 2);
    _chars = bigger;
}

void StringBuilder::AppendUnits(const char16_t* units, int32_t count)
{
    if (count > std::numeric_limits<int32_t>::max() - _length)
        RaiseArgumentOutOfRange("value");
    // Comes before _chars is read, because growing replaces the array. _length is raised last, so
    // a failure here leaves the builder unchanged.
    Reserve(_length + count);
    if (count > 0)
        std::memcpy(_chars->data() + _length, units, static_cast<size_t>(count) * 2);
    _length += count;
}

StringBuilder* StringBuilder::Append(String* value)
{
    if (value != nullptr)
        AppendUnits(value->chars(), value->length);
    return this;
}

StringBuilder* StringBuilder::Append(char16_t value)
{
    AppendUnits(&value, 1);
    return this;
}

StringBuilder* StringBuilder::Append(int32_t value)
{
    return Append(NumberToString(value));
}

StringBuilder* StringBuilder::Append(float value)
{
    return Append(NumberToString(value));
}

StringBuilder* StringBuilder::Append(Object* value)
{
    return value == nullptr ? this : Append(value->ToString());
}

// The text is complete before anything is appended, so a format error leaves the builder
// unchanged.
StringBuilder* StringBuilder::AppendFormat(String* format, Object* arg0)
{
    return Append(StringOps::Format(format, arg0));
}

StringBuilder* StringBuilder::AppendFormat(String* format, Object* arg0, Object* arg1)
{
    return Append(StringOps::Format(format, arg0, arg1));
}

StringBuilder* StringBuilder::AppendFormat(String* format, Array<Object*>* args)
{
    return Append(StringOps::Format(format, args));
}

StringBuilder* StringBuilder::Insert(int32_t index, String* value)
{
    if (index < 0 || index > _length)
        RaiseArgumentOutOfRange("index");
    if (value == nullptr || value->length == 0)
        return this;
    const int32_t n = value->length;
    // Taken before AppendUnits changes _length. Inserting "XY" at 1 in "abcd": the append gives
    // "abcdXY" just to gain two units, moving the tail "bcd" to 3 gives "abcbcd", and writing the
    // value at 1 gives "aXYbcd". The tail can overlap its target, hence memmove.
    const int32_t tail = _length - index;
    AppendUnits(value->chars(), n); // makes room
    std::memmove(_chars->data() + index + n, _chars->data() + index, static_cast<size_t>(tail) * 2);
    std::memcpy(_chars->data() + index, value->chars(), static_cast<size_t>(n) * 2);
    return this;
}

StringBuilder* StringBuilder::Remove(int32_t startIndex, int32_t count)
{
    if (startIndex < 0)
        RaiseArgumentOutOfRange("startIndex");
    // A startIndex beyond the end makes the difference negative, so any count fails here.
    if (count < 0 || count > _length - startIndex)
        RaiseArgumentOutOfRange("length");
    std::memmove(_chars->data() + startIndex, _chars->data() + startIndex + count,
                 static_cast<size_t>(_length - startIndex - count) * 2);
    _length -= count;
    return this;
}

void StringBuilder::set_Length(int32_t value)
{
    if (value < 0)
        RaiseArgumentOutOfRange("value");
    Reserve(value);
    // Units beyond _length may hold text cut off earlier, so growing fills them with zero;
    // shrinking just moves the end.
    for (int32_t i = _length; i < value; ++i)
        _chars->data()[i] = 0;
    _length = value;
}

String* StringBuilder::ToString_impl()
{
    String* s = StringFromUTF16(_chars == nullptr ? nullptr : _chars->data(), static_cast<size_t>(_length));
    if (s == nullptr)
        throw std::bad_alloc();
    return s;
}

// An overloaded name has no single address, so the cast to the exact signature picks the one to
// register. The first form is for members, the second for static functions of StringOps.
#define SRT_TEXT_OVERLOAD(Class, Ret, Name, ...) static_cast<Ret (Class::*)(__VA_ARGS__)>(&Class::Name)
#define SRT_TEXT_STATIC(Ret, Name, ...) static_cast<Ret (*)(__VA_ARGS__)>(&StringOps::Name)

// The class's fields and members are known by the strings given here, which need not match the C++
// names. Each overload is registered separately under the shared name, and ToString goes in as a
// virtual method so that converting a builder as a plain Object reaches ToString_impl.
void StringBuilder::RegisterClass(ClassBuilder<StringBuilder>& c)
{
    c.flags(TypeSealed | TypeSerializable);
    c.field<&StringBuilder::_chars>("m_ChunkChars", Private);
    c.field<&StringBuilder::_length>("m_ChunkLength", Private);
    c.constructor<&StringBuilder::ctor>();
    c.constructor<&StringBuilder::ctor_value>();
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, Append, String*)>("Append");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, Append, char16_t)>("Append");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, Append, int32_t)>("Append");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, Append, float)>("Append");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, Append, Object*)>("Append");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, AppendFormat, String*, Object*)>("AppendFormat");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, AppendFormat, String*, Object*, Object*)>(
        "AppendFormat");
    c.method<SRT_TEXT_OVERLOAD(StringBuilder, StringBuilder*, AppendFormat, String*, Array<Object*>*)>(
        "AppendFormat");
    c.method<&StringBuilder::Insert>("Insert");
    c.method<&StringBuilder::Remove>("Remove");
    c.method<&StringBuilder::get_Length>("get_Length");
    c.method<&StringBuilder::set_Length>("set_Length");
    c.virtual_method<&StringBuilder::ToString_impl>("ToString");
}

namespace
{
// A number's instance and static members, registered on its primitive class.
template <class N> struct NumberView
{
    // Sole member, so a pointer to a number's storage can serve as a pointer to this view when an
    // instance method is invoked.
    N m_value;
    String* ToString_format(String* format) { return NumberToString(m_value, format); }
    static N ParseText(String* s) { return Parse<N>(s); }
    static bool TryParseText(String* s, N& result) { return TryParse<N>(s, result); }
};

template <class N> void RegisterNumber()
{
    // Registering adds members to the number's class, which ClassOf hands out as const, hence the
    // cast. `template` is needed below because the builder's type depends on N.
    ClassBuilder<NumberView<N>> c(const_cast<Class*>(ClassOf<N>()));
    c.template method<&NumberView<N>::ToString_format>("ToString");
    c.template method<&NumberView<N>::ParseText>("Parse");
    c.template method<&NumberView<N>::TryParseText>("TryParse");
}
} // namespace

// Adds the members to the String class passed in; the number classes get theirs at the end. An
// overload added to StringOps needs a line of its own here before it can be looked up by name.
void RegisterTextMembers(Class* stringClass)
{
    ClassBuilder<StringOps> c(stringClass);
    c.method<SRT_TEXT_STATIC(String*, Format, String*, Object*)>("Format");
    c.method<SRT_TEXT_STATIC(String*, Format, String*, Object*, Object*)>("Format");
    c.method<SRT_TEXT_STATIC(String*, Format, String*, Object*, Object*, Object*)>("Format");
    c.method<SRT_TEXT_STATIC(String*, Format, String*, Array<Object*>*)>("Format");
    c.method<SRT_TEXT_STATIC(String*, Concat, String*, String*)>("Concat");
    c.method<SRT_TEXT_STATIC(String*, Concat, String*, String*, String*)>("Concat");
    c.method<SRT_TEXT_STATIC(String*, Concat, String*, String*, String*, String*)>("Concat");
    c.method<SRT_TEXT_STATIC(String*, Concat, Object*, Object*)>("Concat");
    c.method<SRT_TEXT_STATIC(String*, Concat, Array<String*>*)>("Concat");
    c.method<&StringOps::Join>("Join");
    c.method<&StringOps::IsNullOrEmpty>("IsNullOrEmpty");
    c.method<SRT_TEXT_STATIC(bool, Equals, String*, String*, StringComparison)>("Equals");
    c.method<&StringOps::Compare>("Compare");
    c.method<&StringOps::CompareOrdinal>("CompareOrdinal");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, Equals, String*, StringComparison)>("Equals");
    c.method<SRT_TEXT_OVERLOAD(StringOps, Array<String*>*, Split, Array<char16_t>*)>("Split");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Replace, String*, String*)>("Replace");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Replace, char16_t, char16_t)>("Replace");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, StartsWith, String*)>("StartsWith");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, StartsWith, String*, StringComparison)>("StartsWith");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, EndsWith, String*)>("EndsWith");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, EndsWith, String*, StringComparison)>("EndsWith");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, Contains, String*)>("Contains");
    c.method<SRT_TEXT_OVERLOAD(StringOps, bool, Contains, String*, StringComparison)>("Contains");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, IndexOf, char16_t)>("IndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, IndexOf, char16_t, int32_t)>("IndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, IndexOf, String*)>("IndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, IndexOf, String*, int32_t)>("IndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, IndexOf, String*, StringComparison)>("IndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, LastIndexOf, char16_t)>("LastIndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, LastIndexOf, String*)>("LastIndexOf");
    c.method<SRT_TEXT_OVERLOAD(StringOps, int32_t, LastIndexOf, String*, StringComparison)>("LastIndexOf");
    c.method<&StringOps::LastIndexOfAny>("LastIndexOfAny");
    c.method<&StringOps::IndexOfAny>("IndexOfAny");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Substring, int32_t)>("Substring");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Substring, int32_t, int32_t)>("Substring");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Trim)>("Trim");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, Trim, Array<char16_t>*)>("Trim");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, PadLeft, int32_t)>("PadLeft");
    c.method<SRT_TEXT_OVERLOAD(StringOps, String*, PadLeft, int32_t, char16_t)>("PadLeft");
    c.method<&StringOps::ToLowerInvariant>("ToLowerInvariant");
    c.method<&StringOps::ToUpperInvariant>("ToUpperInvariant");

    RegisterNumber<int32_t>();
    RegisterNumber<int16_t>();
    RegisterNumber<uint8_t>();
    RegisterNumber<int64_t>();
    RegisterNumber<float>();
    RegisterNumber<double>();
}

// Registers the enum's names, which are what text conversion of its values shows, and then the
// StringBuilder class.
void RegisterText(ImageBuilder& image)
{
    image.add_enum<StringComparison>("System", "StringComparison",
                                     [](EnumBuilder<StringComparison>& e)
                                     {
                                         e.value("CurrentCulture", StringComparison::CurrentCulture)
                                             .value("CurrentCultureIgnoreCase",
                                                    StringComparison::CurrentCultureIgnoreCase)
                                             .value("InvariantCulture", StringComparison::InvariantCulture)
                                             .value("InvariantCultureIgnoreCase",
                                                    StringComparison::InvariantCultureIgnoreCase)
                                             .value("Ordinal", StringComparison::Ordinal)
                                             .value("OrdinalIgnoreCase", StringComparison::OrdinalIgnoreCase);
                                     });
    image.add<StringBuilder>("System.Text", "StringBuilder");
}
} // namespace srt
