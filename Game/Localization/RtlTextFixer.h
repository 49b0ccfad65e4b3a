#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"

#include <cstdint>

namespace kvgame
{
// One row of the letter table: a nominal Arabic letter and its isolated
// presentation form.
struct ArabicLetterMapping
{
    KV_CLASS(ArabicLetterMapping);
    int32_t letter;
    int32_t isolatedForm;
};

// The 40 letters the fixer shapes, built on first use.
struct ArabicLetterTable : srt::Object
{
    KV_CLASS(ArabicLetterTable);
    static inline ArabicLetterTable* s_Instance = nullptr;
    srt::List<ArabicLetterMapping>* mappings;

    void ctor();
    static ArabicLetterTable* GetInstance();
    // The isolated form of the first row whose letter is c, else c.
    int32_t Convert(int32_t c);
};

// A diacritic taken out of a line, and its index in the line as it was.
struct DiacriticLocation
{
    KV_CLASS(DiacriticLocation);
    char16_t diacritic;
    int32_t position;
};

using DiacriticList = srt::List<DiacriticLocation>;

// Turns Arabic-script text in typing order into what a renderer that places
// code units left to right without shaping shows correctly: contextual
// letter forms, lam-alef ligatures, right-to-left order with left-to-right
// runs kept, mirrored brackets. Main thread only: the two options are
// process-wide.
struct RtlTextFixer : srt::Object
{
    KV_CLASS(RtlTextFixer);
    static inline bool showDiacritics = true;
    static inline bool useArabicIndicDigits = false;

    static void InitOptions();
    // Diacritics dropped, ASCII digits as Arabic-Indic digits.
    static srt::String* Fix(srt::String* text);
    static srt::String* FixWithOptions(srt::String* text, bool keepDiacritics, bool arabicIndicDigits);
    static srt::String* FixLine(srt::String* line);
    static srt::String* RemoveDiacritics(srt::String* line, DiacriticList** locations);
    static srt::Array<char16_t>* RestoreDiacritics(srt::Array<char16_t>* letters, DiacriticList* locations);
    static bool IsIgnoredCharacter(char16_t c);
    static bool IsMiddleLetter(srt::Array<char16_t>* a, int32_t i);
    static bool IsFinishingLetter(srt::Array<char16_t>* a, int32_t i);
    static bool IsLeadingLetter(srt::Array<char16_t>* a, int32_t i);
};

void RegisterRtlTypes(srt::ImageBuilder& image);
} // namespace kvgame
