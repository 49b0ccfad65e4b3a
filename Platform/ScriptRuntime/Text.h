#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <string>
#include <type_traits>

// Text in the invariant culture, whatever the process locale: case mapping,
// comparison and searching of strings, composite formatting, number texts and
// parsing, enum names and StringBuilder. Culture-sensitive Compare and
// StartsWith follow the root collation; the other culture-sensitive
// comparisons are done as their ordinal counterparts.
namespace srt
{
// Simple (one unit to one unit) invariant case mapping; surrogates map to themselves.
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
bool IsWhiteSpace(char16_t c);
// Title case of the invariant culture: the first letter of each word (a run
// without white space) upper case, the rest lower case.
String* ToTitleCaseInvariant(String* text);
// System.Char.GetUnicodeCategory: the UnicodeCategory number of the unit.
int32_t GetUnicodeCategory(char16_t c);
// Ordinal comparison of UTF-16 units, optionally of their upper-case forms; null first.
int32_t CompareStrings(const String* a, const String* b, bool ignoreCase);
bool EqualStrings(const String* a, const String* b, bool ignoreCase);
// A floating-point value in the general form with that many significant digits
// ("1.5", "1E+20", "NaN", "-Infinity"), the default text of Single (7) and Double (15).
std::string FloatGeneralText(double value, int precision);

enum class StringComparison : int32_t
{
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};

// System.String's members beyond the core ones. Script-side C++ reaches them
// through Str(s), which raises NullReferenceException for null.
struct StringOps : String
{
    // Composite formatting: items {index[,alignment][:format]}, "{{" and "}}"
    // for braces; FormatException for a malformed item or a missing argument.
    static String* Format(String* format, Object* arg0);
    static String* Format(String* format, Object* arg0, Object* arg1);
    static String* Format(String* format, Object* arg0, Object* arg1, Object* arg2);
    static String* Format(String* format, Array<Object*>* args);
    static String* Concat(String* a, String* b);
    static String* Concat(String* a, String* b, String* c);
    static String* Concat(String* a, String* b, String* c, String* d);
    static String* Concat(Object* a, Object* b);
    static String* Concat(Array<String*>* values);
    static String* Join(String* separator, Array<String*>* values);
    static bool IsNullOrEmpty(String* value) { return value == nullptr || value->length == 0; }
    static bool Equals(String* a, String* b, StringComparison comparison);
    static int32_t Compare(String* a, String* b, StringComparison comparison);
    static int32_t CompareOrdinal(String* a, String* b);

    bool Equals(String* other, StringComparison comparison);
    Array<String*>* Split(Array<char16_t>* separators);
    Array<String*>* Split(char16_t separator);
    String* Replace(String* oldValue, String* newValue);
    String* Replace(char16_t oldChar, char16_t newChar);
    bool StartsWith(String* value);
    bool StartsWith(String* value, StringComparison comparison);
    bool EndsWith(String* value);
    bool EndsWith(String* value, StringComparison comparison);
    bool Contains(String* value);
    bool Contains(String* value, StringComparison comparison);
    int32_t IndexOf(char16_t value);
    int32_t IndexOf(char16_t value, int32_t startIndex);
    int32_t IndexOf(String* value);
    int32_t IndexOf(String* value, int32_t startIndex);
    int32_t IndexOf(String* value, StringComparison comparison);
    int32_t LastIndexOf(char16_t value);
    int32_t LastIndexOf(String* value);
    int32_t LastIndexOf(String* value, StringComparison comparison);
    int32_t LastIndexOfAny(Array<char16_t>* anyOf);
    int32_t IndexOfAny(Array<char16_t>* anyOf);
    String* Substring(int32_t startIndex);
    String* Substring(int32_t startIndex, int32_t length);
    String* Trim();
    String* Trim(Array<char16_t>* trimChars);
    String* PadLeft(int32_t totalWidth);
    String* PadLeft(int32_t totalWidth, char16_t paddingChar);
    String* ToLowerInvariant();
    String* ToUpperInvariant();

    int32_t Find(const String* value, int32_t from, bool ignoreCase, bool last) const;
};

inline StringOps* Str(String* s)
{
    return static_cast<StringOps*>(Checked(s));
}

// Number texts. Formats: none or "G"/"Gn" (general), "R" (round trip), "Dn"
// (integers only), "Fn", "Nn" (with group separators), and custom patterns of
// '0', '#', ',' and '.' such as "0", "0.0" or "#,##0.00". Halves round away
// from zero. FormatException for any other format.
template <class N> String* NumberToString(N value, String* format = nullptr);
// Leading and trailing white space and a sign are allowed; integers take
// digits only, floating point also a '.', an exponent and "NaN"/"Infinity".
// FormatException or OverflowException (Parse), false (TryParse).
template <class N> N Parse(String* text);
template <class N> bool TryParse(String* text, N& result);

// The name of a registered enum's value, or its number when it has no name.
template <class E> String* EnumToString(E value)
{
    static_assert(std::is_enum_v<E>);
    return ObjectToString(Box(value));
}

// The text of one formatted item: numbers by the format, anything else by its ToString.
String* FormatObject(Object* value, const char16_t* format, int32_t formatLength);

// System.Text.StringBuilder.
struct StringBuilder : Object
{
    KV_CLASS(StringBuilder);
    Array<char16_t>* _chars;
    int32_t _length;

    void ctor() {}
    void ctor_value(String* value) { Append(value); }
    StringBuilder* Append(String* value);
    StringBuilder* Append(char16_t value);
    StringBuilder* Append(int32_t value);
    StringBuilder* Append(float value);
    StringBuilder* Append(Object* value);
    StringBuilder* AppendFormat(String* format, Object* arg0);
    StringBuilder* AppendFormat(String* format, Object* arg0, Object* arg1);
    StringBuilder* AppendFormat(String* format, Array<Object*>* args);
    StringBuilder* Insert(int32_t index, String* value);
    StringBuilder* Remove(int32_t startIndex, int32_t length);
    int32_t get_Length() { return _length; }
    void set_Length(int32_t value);
    String* ToString_impl();

    void AppendUnits(const char16_t* units, int32_t count);
    void Reserve(int32_t total);
};

void RegisterText(ImageBuilder& image);
// From the body of System.String: its members and the numbers' ToString(format), Parse and TryParse.
void RegisterTextMembers(Class* stringClass);

extern template String* NumberToString<int32_t>(int32_t, String*);
extern template String* NumberToString<int16_t>(int16_t, String*);
extern template String* NumberToString<uint8_t>(uint8_t, String*);
extern template String* NumberToString<int64_t>(int64_t, String*);
extern template String* NumberToString<float>(float, String*);
extern template String* NumberToString<double>(double, String*);
extern template int32_t Parse<int32_t>(String*);
extern template int16_t Parse<int16_t>(String*);
extern template uint8_t Parse<uint8_t>(String*);
extern template int64_t Parse<int64_t>(String*);
extern template float Parse<float>(String*);
extern template double Parse<double>(String*);
extern template bool TryParse<int32_t>(String*, int32_t&);
extern template bool TryParse<int16_t>(String*, int16_t&);
extern template bool TryParse<uint8_t>(String*, uint8_t&);
extern template bool TryParse<int64_t>(String*, int64_t&);
extern template bool TryParse<float>(String*, float&);
extern template bool TryParse<double>(String*, double&);
} // namespace srt
