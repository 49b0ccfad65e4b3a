#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode character data of the engine and the script runtime: general
// categories and the root collation order. The one place that reads ICU.
namespace unicode
{
// General categories, numbered as the class library's UnicodeCategory.
enum class GeneralCategory : int32_t
{
    UppercaseLetter = 0,
    LowercaseLetter = 1,
    TitlecaseLetter = 2,
    ModifierLetter = 3,
    OtherLetter = 4,
    NonSpacingMark = 5,
    SpacingCombiningMark = 6,
    EnclosingMark = 7,
    DecimalDigitNumber = 8,
    LetterNumber = 9,
    OtherNumber = 10,
    SpaceSeparator = 11,
    LineSeparator = 12,
    ParagraphSeparator = 13,
    Control = 14,
    Format = 15,
    Surrogate = 16,
    PrivateUse = 17,
    ConnectorPunctuation = 18,
    DashPunctuation = 19,
    OpenPunctuation = 20,
    ClosePunctuation = 21,
    InitialQuotePunctuation = 22,
    FinalQuotePunctuation = 23,
    OtherPunctuation = 24,
    MathSymbol = 25,
    CurrencySymbol = 26,
    ModifierSymbol = 27,
    OtherSymbol = 28,
    OtherNotAssigned = 29,
};

// The category of one UTF-16 code unit; a surrogate half is Surrogate.
GeneralCategory CategoryOf(char16_t c);

// Simple (one unit to one unit) case mapping of the Unicode character
// database; a unit without a single-unit mapping maps to itself.
char16_t SimpleUpper(char16_t c);
char16_t SimpleLower(char16_t c);

// Root collation (the invariant culture's order): <0, 0 or >0. With
// ignoreCase, letters that differ only in case compare equal.
int32_t CompareRoot(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength, bool ignoreCase);
// True when some prefix of `text` collates equal to `prefix`; an empty
// prefix is a prefix of everything.
bool StartsWithRoot(const char16_t* text, size_t textLength, const char16_t* prefix, size_t prefixLength,
                    bool ignoreCase);
} // namespace unicode
