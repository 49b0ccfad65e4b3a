/*
 * Turns loosely written language names into codes and back, using a fixed table of rows. A name is
 * cut into lower-case words and the first row that holds them all wins, so the order of the table
 * decides between candidates. Full names join a name and a bracketed code, and menu lists arrange
 * such full names into submenu paths; the functions that take these texts apart depend on the same
 * marker constants. Where an argument already is the answer, it is handed back itself instead of a
 * copy.
 */
#include "Game/Localization/LanguageCodes.h"

#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace kvgame
{
namespace
{
namespace names = kvlocalization;
using srt::String;

std::u16string CodesUnits(String* s)
{
    return s == nullptr ? std::u16string() : std::u16string(s->chars(), static_cast<size_t>(s->length));
}
String* CodesString(const std::u16string& s)
{
    return srt::StringFromUTF16(s.data(), s.size());
}
std::u16string CodesLower(const std::u16string& s)
{
    std::u16string out = s;
    for (char16_t& c : out)
        c = srt::ToLowerInvariant(c);
    return out;
}
std::u16string CodesAscii(const char* s)
{
    std::u16string out;
    // Bytes are widened one to one and no UTF-8 is decoded, so the input is expected to be ASCII.
    // The cast is there because a plain char may be signed, and a byte above 127 would then widen
    // to 0xFF80 or more.
    for (; *s != 0; ++s)
        out.push_back(static_cast<unsigned char>(*s));
    return out;
}

// The lower-case words of a name query.
std::vector<std::u16string> CodesWordsOf(String* name)
{
    const std::u16string text = CodesLower(CodesUnits(name));
    const std::u16string separators(names::kNameMatchSeparators);
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text)
    {
        if (separators.find(c) != std::u16string::npos)
        {
            // Two separators in a row, or one at the start, leave the collected word empty, and an
            // empty word would be found in every name.
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word.push_back(c);
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool CodesRowHoldsWords(int32_t row, const std::vector<std::u16string>& words)
{
    std::u16string name = CodesLower(CodesAscii(kLanguageCodeRows[row].name));
    for (const std::u16string& word : words)
    {
        const size_t at = name.find(word);
        if (at == std::u16string::npos)
            return false;
        // Each found word is cut out, so a repeated word needs a second occurrence: "ab ab" fits a
        // name holding "ab" twice, not once. A word may also be found inside a longer one.
        name.erase(at, word.size());
    }
    return true;
}

std::u16string CodesFullName(const char* name, const char* code)
{
    return CodesAscii(name) + names::kFullNameOpening + CodesAscii(code) + names::kFullNameClosing;
}
} // namespace

int32_t LanguageCodes::FindRow(String* name)
{
    if (name == nullptr || name->length == 0)
        return -1;
    const std::vector<std::u16string> words = CodesWordsOf(name);
    for (int32_t row = 0; row < kLanguageCodeRowCount; ++row)
        if (CodesRowHoldsWords(row, words))
            return row;
    return -1;
}

String* LanguageCodes::GetLanguageCode(String* name, bool logWhenUnknown)
{
    // Null or empty input leaves before the log, so a message is written only for a name that was
    // given and not found.
    if (name == nullptr || name->length == 0)
        return srt::StringFromUTF16(u"", 0);
    const int32_t row = FindRow(name);
    if (row >= 0)
        return srt::StringNew(kLanguageCodeRows[row].code);
    if (logWhenUnknown)
        KavelEngine::Debug::Log(srt::StringOps::Concat(LocString(names::kUnknownLanguageLog), name));
    return srt::StringFromUTF16(u"", 0);
}

String* LanguageCodes::FindLanguageName(String* name)
{
    const int32_t row = FindRow(name);
    return row >= 0 ? srt::StringNew(kLanguageCodeRows[row].name) : srt::StringFromUTF16(u"", 0);
}

String* LanguageCodes::GetFullName(String* name, String* code)
{
    // The code is left out when the bare name already leads to it, as SplitFullName gets it back
    // through the same lookup; otherwise it has to stand in the text.
    if (srt::EqualStrings(code, GetLanguageCode(name), true))
        return name;
    return CodesString(CodesUnits(name) + names::kFullNameOpening + CodesUnits(code) + names::kFullNameClosing);
}

void LanguageCodes::SplitFullName(String* fullName, String** name, String** code)
{
    const std::u16string text = CodesUnits(fullName);
    if (text.empty())
    {
        *name = srt::StringFromUTF16(u"", 0);
        *code = srt::StringFromUTF16(u"", 0);
        return;
    }
    const size_t bracket = text.find(names::kFullNameBracket);
    if (bracket == std::u16string::npos)
    {
        *name = fullName;
        *code = GetLanguageCode(fullName);
        return;
    }
    *name = srt::Str(CodesString(text.substr(0, bracket)))->Trim();
    // With the bracket at 8 and the closing at 11 this gives substr(9, 2), the two units between.
    // Without a closing the rest of the text is the code.
    const size_t close = text.find(names::kFullNameClosing, bracket + 1);
    *code = CodesString(
        text.substr(bracket + 1, close == std::u16string::npos ? std::u16string::npos : close - bracket - 1));
}

String* LanguageCodes::GetWebServiceCode(String* code)
{
    const std::u16string wanted = CodesUnits(code);
    // The first row with exactly this code decides, case included. A row without its own web
    // service code, and a code that no row has, both give back the argument.
    for (const LanguageCodeData& row : kLanguageCodeRows)
        if (CodesAscii(row.code) == wanted)
            return row.webServiceCode != nullptr && row.webServiceCode[0] != 0 ? srt::StringNew(row.webServiceCode)
                                                                               : code;
    return code;
}

CodeList* LanguageCodes::GetAllCodes()
{
    auto* codes = kvapi::NewObject<CodeList>();
    codes->ctor();
    std::vector<std::u16string> seen;
    for (const LanguageCodeData& row : kLanguageCodeRows)
    {
        const std::u16string code = CodesAscii(row.code);
        bool known = false;
        // A code shared by several rows is listed once, at the place of its first row, so the list
        // follows the table's order.
        for (const std::u16string& s : seen)
            known = known || s == code;
        if (known)
            continue;
        seen.push_back(code);
        codes->Add(CodesString(code));
    }
    return codes;
}

CodeList* LanguageCodes::GetMenuList(String* filter, String* excludedCodes)
{
    const std::vector<std::u16string> words = CodesWordsOf(filter);
    const std::u16string excluded = CodesUnits(excludedCodes);
    std::vector<std::u16string> entries;
    for (int32_t row = 0; row < kLanguageCodeRowCount; ++row)
    {
        if (!words.empty() && !CodesRowHoldsWords(row, words))
            continue;
        // The search uses the code together with its markers, so a short code is not found inside
        // a longer one that begins or ends with it.
        const std::u16string bracketed =
            names::kFullNameBracket + CodesAscii(kLanguageCodeRows[row].code) + names::kFullNameClosing;
        if (!excluded.empty() && excluded.find(bracketed) != std::u16string::npos)
            continue;
        entries.push_back(CodesFullName(kLanguageCodeRows[row].name, kLanguageCodeRows[row].code));
    }
    // A base name followed by its variants becomes a submenu: the base entry
    // under "name/", with the submenu's separator entry after it.
    const std::u16string opening(names::kFullNameOpening);
    // Working from the end keeps the insertions behind the entries still to be visited. The signed
    // start makes lists of zero or one entry skip the loop: 1 - 2 is -1. For a base N followed by
    // variants N1 and N2, index 1 is left alone, and index 0 becomes "N/N" with its code, followed
    // by the new "N/", so three entries become four.
    for (int32_t i = static_cast<int32_t>(entries.size()) - 2; i >= 0; --i)
    {
        const std::u16string name = entries[i].substr(0, entries[i].find(opening));
        if (entries[i + 1].compare(0, name.size(), name) != 0)
            continue;
        entries[i] = name + names::kMenuPathSeparator + entries[i];
        entries.insert(entries.begin() + i + 1, name + names::kMenuPathSeparator);
    }
    auto* list = kvapi::NewObject<CodeList>();
    list->ctor();
    for (const std::u16string& entry : entries)
        list->Add(CodesString(entry));
    return list;
}

String* LanguageCodes::GetNameFromMenuPath(String* entry)
{
    std::u16string text = CodesUnits(entry);
    const size_t opening = text.find(names::kFullNameOpening);
    if (opening != std::u16string::npos)
        text = text.substr(0, opening);
    // Searching from 1 ignores a separator at the very start.
    const size_t slash = text.find(names::kMenuPathSeparator, 1);
    if (slash == std::u16string::npos)
        return CodesString(text);
    // A base entry repeats its name, as "N/N", and gives N; a variant such as "N/R" goes on to the
    // loop, which puts the region markers around R.
    if (text.substr(0, slash) == text.substr(slash + 1))
        return CodesString(text.substr(0, slash));
    std::u16string out;
    for (char16_t c : text)
    {
        if (c == names::kMenuPathSeparator[0])
            out += names::kMenuRegionOpening;
        else
            out.push_back(c);
    }
    return CodesString(out + names::kMenuRegionClosing);
}

String* LanguageCodes::TitleCase(String* text)
{
    if (text == nullptr || text->length == 0)
        return srt::StringFromUTF16(u"", 0);
    return srt::ToTitleCaseInvariant(text);
}

String* LanguageCodes::UpperFirst(String* text)
{
    if (text == nullptr || text->length == 0)
        return srt::StringFromUTF16(u"", 0);
    // The whole text is lowered first, so "fooBAR" becomes "Foobar".
    std::u16string out = CodesLower(CodesUnits(text));
    out[0] = srt::ToUpperInvariant(out[0]);
    return CodesString(out);
}

LanguageCodeRow LanguageCodes::GetDefaultLanguage()
{
    const LanguageCodeData& row = kLanguageCodeRows[kDefaultLanguageRow];
    return LanguageCodeRow{srt::StringNew(row.name), srt::StringNew(row.code)};
}

srt::Array<srt::String*>* LanguageCodes::GetRightToLeftCodes()
{
    constexpr int32_t further = static_cast<int32_t>(std::size(kFurtherRightToLeftCodes));
    // The group, the further codes and the one outside the table make 17 + 2 + 1 = 20 places. They
    // are filled through n, so a changed constant moves the size and the filling together.
    srt::Array<srt::String*>* codes = kvapi::NewArray<srt::String*>(kRightToLeftGroupSize + further + 1);
    int32_t n = 0;
    for (int32_t i = 0; i < kRightToLeftGroupSize; ++i)
        codes->data()[n++] = srt::StringNew(kLanguageCodeRows[kRightToLeftGroupRow + i].code);
    for (const char* code : kFurtherRightToLeftCodes)
        codes->data()[n++] = srt::StringNew(code);
    codes->data()[n] = srt::StringNew(kRightToLeftCodeOutsideTable);
    return codes;
}

void LanguageCodeRow::RegisterClass(srt::ClassBuilder<LanguageCodeRow>& c)
{
    c.field<&LanguageCodeRow::name>("name");
    c.field<&LanguageCodeRow::code>("code");
}

void LanguageCodes::RegisterClass(srt::ClassBuilder<LanguageCodes>& c)
{
    // Abstract and sealed together rule out both instances and subclasses, which suits a type
    // whose own members are static.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&LanguageCodes::GetDefaultLanguage>("GetDefaultLanguage");
    c.method<&LanguageCodes::GetRightToLeftCodes>("GetRightToLeftCodes");
    // The cast picks the two-argument overload, since the name alone stands for both.
    c.method<static_cast<String* (*)(String*, bool)>(&LanguageCodes::GetLanguageCode)>("GetLanguageCode");
    c.method<&LanguageCodes::FindLanguageName>("FindLanguageName");
    c.method<&LanguageCodes::GetFullName>("GetFullName");
    c.method<&LanguageCodes::GetWebServiceCode>("GetWebServiceCode");
    c.method<&LanguageCodes::GetAllCodes>("GetAllCodes");
    c.method<&LanguageCodes::GetMenuList>("GetMenuList");
    c.method<&LanguageCodes::GetNameFromMenuPath>("GetNameFromMenuPath");
    c.method<&LanguageCodes::TitleCase>("TitleCase");
    c.method<&LanguageCodes::UpperFirst>("UpperFirst");
    c.method<&LanguageCodes::HasTranslationService>("HasTranslationService");
    c.method<&LanguageCodes::CreateTranslationRequest>("CreateTranslationRequest");
    c.method<&LanguageCodes::TranslateAsync>("TranslateAsync");
    c.method<&LanguageCodes::TranslateBlocking>("TranslateBlocking");
    c.method<&LanguageCodes::ParseTranslationResult>("ParseTranslationResult");
    c.method<&LanguageCodes::CreateBatchRequest>("CreateBatchRequest");
    c.method<&LanguageCodes::TranslateBatchAsync>("TranslateBatchAsync");
    c.method<&LanguageCodes::ParseBatchResult>("ParseBatchResult");
}

void RegisterLanguageCodeTypes(srt::ImageBuilder& image)
{
    image.add<LanguageCodeRow>("", "LanguageCodeRow");
    image.add<LanguageCodes>("", "LanguageCodes");
    image.add<TranslationRequest>("", "TranslationRequest");
    image.add<TranslationCallback>("", "TranslationCallback");
    image.add<BatchTranslationCallback>("", "BatchTranslationCallback");
    image.add_generic<TranslationRequestList>();
}
} // namespace kvgame
