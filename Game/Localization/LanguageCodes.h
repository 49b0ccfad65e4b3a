#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>

namespace kvgame
{
// One row of the language-code table as plain data.
struct LanguageCodeData
{
    const char* name;
    const char* code;
    const char* webServiceCode; // null: the row's own code
};
inline constexpr int32_t kLanguageCodeRowCount = 167;
extern const LanguageCodeData kLanguageCodeRows[kLanguageCodeRowCount];
// The row of the default language (the base of the 13-variant group).
inline constexpr int32_t kDefaultLanguageRow = 37;
// The base row of the 16-variant group; it and its 16 variants follow each other.
inline constexpr int32_t kRightToLeftGroupRow = 20;
inline constexpr int32_t kRightToLeftGroupSize = 17;
// The two further right-to-left languages of the table, and a right-to-left
// code the table does not hold.
inline constexpr const char* kFurtherRightToLeftCodes[] = {"he", "fa"};
inline constexpr const char* kRightToLeftCodeOutsideTable = "dv";

struct LanguageCodeRow
{
    KV_CLASS(LanguageCodeRow);
    srt::String* name;
    srt::String* code;
};

// The language-code table: names and codes of 167 languages and regional
// variants. The matching and web translation operations come with the
// table's own issue; the localization reads its default language and its
// right-to-left codes.
struct LanguageCodes : srt::Object
{
    KV_CLASS(LanguageCodes);
    static LanguageCodeRow GetDefaultLanguage();
    // The 20 codes written right to left.
    static srt::Array<srt::String*>* GetRightToLeftCodes();
};

void RegisterLanguageCodeTypes(srt::ImageBuilder& image);
} // namespace kvgame
