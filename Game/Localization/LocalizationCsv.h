#pragma once

#include "Game/Localization/LanguageSource.h"
#include "Platform/ScriptRuntime/TextIO.h"

#include <cstdint>

namespace KavelEngine
{
struct TextAsset;
}

namespace kvgame
{
using CsvRow = srt::Array<srt::String*>;
using CsvTable = srt::List<CsvRow*>;
using TextEntries = srt::Dictionary<srt::String*, srt::String*>;

// The localization's text tables (the simple form with fixed separators and
// no quoting, and the quoted form with a caller's separator) and the
// line-based "key = value // comment" texts.
struct LocalizationCsv : srt::Object
{
    KV_CLASS(LocalizationCsv);
    static CsvTable* ReadSimpleCsv(srt::String* text);
    static CsvTable* ReadCsv(srt::String* text, char16_t separator);
    // One row from `position`, which moves past the row's newline.
    static CsvRow* ReadCsvLine(srt::String* text, int32_t& position, char16_t separator);
    static srt::String* ReadCsvFile(srt::String* path, srt::Encoding* encoding);
    static TextEntries* ReadTextAsset(KavelEngine::TextAsset* asset);
    // The lines of a text (any line ends) as ReadTextAsset stores them.
    static TextEntries* ReadTextEntries(srt::String* text);
    static bool ReadTextLine(srt::String* line, srt::String*& key, srt::String*& value, srt::String*& comment,
                             srt::String*& kindName);
    static srt::String* EncodeLineBreaks(srt::String* text);
    static srt::String* DecodeLineBreaks(srt::String* text);
    // A field of the quoted form.
    static srt::String* EscapeCsvField(srt::String* text, char16_t separator);
};

void RegisterLocalizationCsvTypes(srt::ImageBuilder& image);
} // namespace kvgame
