#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"

#include <cstdint>

namespace KavelEngine
{
struct WWW;
}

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

using CodeList = srt::List<srt::String*>;

// One text to translate into several languages, with its results.
struct TranslationRequest
{
    KV_CLASS(TranslationRequest);
    srt::String* requestTag;
    srt::String* originalText;
    srt::String* languageCode;
    srt::Array<srt::String*>* TargetLanguagesCode;
    srt::Array<srt::String*>* results;
};
using TranslationRequestList = srt::List<TranslationRequest>;

struct TranslationCallback : srt::MulticastDelegate
{
    KV_CLASS(TranslationCallback);
    void Invoke(srt::String* result);
};
struct BatchTranslationCallback : srt::MulticastDelegate
{
    KV_CLASS(BatchTranslationCallback);
    void Invoke(TranslationRequestList* requests);
};

// The language-code table: names and codes of 167 languages and regional
// variants, loosely written names matched to codes, full names with a
// bracketed code, menu lists of languages and the case helpers.
struct LanguageCodes : srt::Object
{
    KV_CLASS(LanguageCodes);
    static LanguageCodeRow GetDefaultLanguage();
    // The 20 codes written right to left.
    static srt::Array<srt::String*>* GetRightToLeftCodes();

    // The code of the first row whose name holds every word of `name`
    // (a repeated word as often); empty when none does.
    static srt::String* GetLanguageCode(srt::String* name, bool logWhenUnknown);
    static srt::String* GetLanguageCode(srt::String* name) { return GetLanguageCode(name, false); }
    static srt::String* FindLanguageName(srt::String* name);
    static srt::String* GetFullName(srt::String* name, srt::String* code);
    static void SplitFullName(srt::String* fullName, srt::String** name, srt::String** code);
    static srt::String* GetWebServiceCode(srt::String* code);
    static CodeList* GetAllCodes();
    static CodeList* GetMenuList(srt::String* filter, srt::String* excludedCodes);
    static srt::String* GetNameFromMenuPath(srt::String* entry);
    static srt::String* TitleCase(srt::String* text);
    static srt::String* UpperFirst(srt::String* text);

    // The translation service.
    static bool HasTranslationService();
    static KavelEngine::WWW* CreateTranslationRequest(srt::String* text, srt::String* from, srt::String* to);
    static void TranslateAsync(srt::String* text, srt::String* from, srt::String* to, TranslationCallback* callback);
    // Waits for the answer in place, at most s_BlockingDeadlineSeconds.
    static srt::String* TranslateBlocking(srt::String* text, srt::String* from, srt::String* to);
    static srt::String* ParseTranslationResult(srt::String* answer, srt::String* original);
    static KavelEngine::WWW* CreateBatchRequest(TranslationRequestList* requests);
    static void TranslateBatchAsync(TranslationRequestList* requests, BatchTranslationCallback* callback);
    static srt::String* ParseBatchResult(srt::String* answer, TranslationRequestList* requests);
    static inline double s_BlockingDeadlineSeconds = 30.0;
    // What the asynchronous forms do with their finished requests.
    static void FinishTranslation(KavelEngine::WWW* request, srt::String* original, TranslationCallback* callback);
    static void FinishBatch(KavelEngine::WWW* request, TranslationRequestList* requests,
                            BatchTranslationCallback* callback);

    // The table row whose name holds every word of `name`, or -1.
    static int32_t FindRow(srt::String* name);
};

void RegisterLanguageCodeTypes(srt::ImageBuilder& image);
} // namespace kvgame
