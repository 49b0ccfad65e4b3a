/*
 * Answers category, case and collation questions about UTF-16 text from ICU's data. Categories are
 * read from ICU once into a table that later lookups index directly, while case mapping asks ICU
 * on each call. Comparisons go through one of two shared collators, each guarded by its own mutex,
 * and fall back to code unit order when a collator cannot be opened. The prefix test is built on
 * the comparison and so follows the same order and fallback.
 */
#include "Platform/Unicode/UnicodeData.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <mutex>

namespace unicode
{
namespace
{
// Translates by name instead of casting, because ICU numbers its categories differently from
// GeneralCategory. Unassigned characters, and any type without a case here, end in
// OtherNotAssigned.
GeneralCategory CategoryFromIcu(int8_t type)
{
    switch (type)
    {
    case U_UPPERCASE_LETTER:
        return GeneralCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER:
        return GeneralCategory::LowercaseLetter;
    case U_TITLECASE_LETTER:
        return GeneralCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER:
        return GeneralCategory::ModifierLetter;
    case U_OTHER_LETTER:
        return GeneralCategory::OtherLetter;
    case U_NON_SPACING_MARK:
        return GeneralCategory::NonSpacingMark;
    case U_COMBINING_SPACING_MARK:
        return GeneralCategory::SpacingCombiningMark;
    case U_ENCLOSING_MARK:
        return GeneralCategory::EnclosingMark;
    case U_DECIMAL_DIGIT_NUMBER:
        return GeneralCategory::DecimalDigitNumber;
    case U_LETTER_NUMBER:
        return GeneralCategory::LetterNumber;
    case U_OTHER_NUMBER:
        return GeneralCategory::OtherNumber;
    case U_SPACE_SEPARATOR:
        return GeneralCategory::SpaceSeparator;
    case U_LINE_SEPARATOR:
        return GeneralCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR:
        return GeneralCategory::ParagraphSeparator;
    case U_CONTROL_CHAR:
        return GeneralCategory::Control;
    case U_FORMAT_CHAR:
        return GeneralCategory::Format;
    case U_SURROGATE:
        return GeneralCategory::Surrogate;
    case U_PRIVATE_USE_CHAR:
        return GeneralCategory::PrivateUse;
    case U_CONNECTOR_PUNCTUATION:
        return GeneralCategory::ConnectorPunctuation;
    case U_DASH_PUNCTUATION:
        return GeneralCategory::DashPunctuation;
    case U_START_PUNCTUATION:
        return GeneralCategory::OpenPunctuation;
    case U_END_PUNCTUATION:
        return GeneralCategory::ClosePunctuation;
    case U_INITIAL_PUNCTUATION:
        return GeneralCategory::InitialQuotePunctuation;
    case U_FINAL_PUNCTUATION:
        return GeneralCategory::FinalQuotePunctuation;
    case U_OTHER_PUNCTUATION:
        return GeneralCategory::OtherPunctuation;
    case U_MATH_SYMBOL:
        return GeneralCategory::MathSymbol;
    case U_CURRENCY_SYMBOL:
        return GeneralCategory::CurrencySymbol;
    case U_MODIFIER_SYMBOL:
        return GeneralCategory::ModifierSymbol;
    case U_OTHER_SYMBOL:
        return GeneralCategory::OtherSymbol;
    default:
        return GeneralCategory::OtherNotAssigned;
    }
}

// Every code unit's category, read once: a lookup per character stays a
// table read in the text loops that ask for it.
struct CategoryTable
{
    // One byte per code unit, 64 KiB in all; the largest category value is 29, so it fits.
    uint8_t categories[0x10000];
    CategoryTable()
    {
        for (uint32_t c = 0; c < 0x10000; ++c)
            categories[c] = static_cast<uint8_t>(CategoryFromIcu(u_charType(static_cast<UChar32>(c))));
    }
};

// Collators are not safe for concurrent use; one per strength, each used
// under its lock.
struct RootCollator
{
    std::mutex lock;
    // Stays null when ICU cannot open the collator, which CompareRoot tests before it takes the
    // lock. It is not changed after construction, so that test needs no lock.
    UCollator* collator = nullptr;
    explicit RootCollator(UCollationStrength strength)
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status))
            collator = nullptr;
        else
            ucol_setStrength(collator, strength);
    }
};

RootCollator& CollatorFor(bool ignoreCase)
{
    // Tertiary strength tells case apart, while secondary strength stops at base letters and
    // accents, so 'b' and 'B' become equal. Both collators are built on the first call, whichever
    // is asked for, and the language makes that initialization thread-safe.
    static RootCollator caseSensitive(UCOL_TERTIARY);
    static RootCollator caseless(UCOL_SECONDARY);
    return ignoreCase ? caseless : caseSensitive;
}

// The first differing unit decides; when one text is a prefix of the other, the shorter sorts
// first, so "ab" comes before "abc".
int32_t OrdinalCompare(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength)
{
    const size_t n = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}
} // namespace

GeneralCategory CategoryOf(char16_t c)
{
    // Built on the first call and never deleted, so the table can still be read while other static
    // objects are being destroyed.
    static const CategoryTable* const table = new CategoryTable();
    return static_cast<GeneralCategory>(table->categories[c]);
}

char16_t SimpleUpper(char16_t c)
{
    // A surrogate half is not a character by itself and is returned before ICU is asked.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const UChar32 mapped = u_toupper(c);
    // A mapping that would not fit in one ordinary code unit is dropped and the input kept, so a
    // caller can replace text in place without changing its length.
    return mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF) ? static_cast<char16_t>(mapped) : c;
}

char16_t SimpleLower(char16_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    // The result is held to the same one-unit rule as in SimpleUpper.
    const UChar32 mapped = u_tolower(c);
    return mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF) ? static_cast<char16_t>(mapped) : c;
}

int32_t CompareRoot(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength, bool ignoreCase)
{
    RootCollator& root = CollatorFor(ignoreCase);
    if (root.collator == nullptr)
        return OrdinalCompare(a, aLength, b, bLength);
    std::lock_guard<std::mutex> guard(root.lock);
    // ICU takes signed 32-bit lengths, so both lengths must fit in int32_t.
    const UCollationResult result =
        ucol_strcoll(root.collator, reinterpret_cast<const UChar*>(a), static_cast<int32_t>(aLength),
                     reinterpret_cast<const UChar*>(b), static_cast<int32_t>(bLength));
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// A miss costs textLength + 1 comparisons, each taking the collator's lock, so long texts are
// expensive to test.
bool StartsWithRoot(const char16_t* text, size_t textLength, const char16_t* prefix, size_t prefixLength,
                    bool ignoreCase)
{
    // Answers without a comparison. Any other prefix is first held against the empty text, which
    // matches when the prefix consists of ignorable characters alone.
    if (prefixLength == 0)
        return true;
    // Ignorable characters make a matching prefix shorter or longer than the
    // searched one, so every length is tried, shortest first.
    for (size_t n = 0; n <= textLength; ++n)
        if (CompareRoot(text, n, prefix, prefixLength, ignoreCase) == 0)
            return true;
    return false;
}
} // namespace unicode
