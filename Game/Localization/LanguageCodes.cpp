#include "Game/Localization/LanguageCodes.h"

#include "ScriptAPI/Core/NewObject.h"

#include <cstring>
#include <iterator>

namespace kvgame
{
LanguageCodeRow LanguageCodes::GetDefaultLanguage()
{
    const LanguageCodeData& row = kLanguageCodeRows[kDefaultLanguageRow];
    return LanguageCodeRow{srt::StringNew(row.name), srt::StringNew(row.code)};
}

srt::Array<srt::String*>* LanguageCodes::GetRightToLeftCodes()
{
    constexpr int32_t further = static_cast<int32_t>(std::size(kFurtherRightToLeftCodes));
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
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&LanguageCodes::GetDefaultLanguage>("GetDefaultLanguage");
    c.method<&LanguageCodes::GetRightToLeftCodes>("GetRightToLeftCodes");
}

void RegisterLanguageCodeTypes(srt::ImageBuilder& image)
{
    image.add<LanguageCodeRow>("", "LanguageCodeRow");
    image.add<LanguageCodes>("", "LanguageCodes");
}
} // namespace kvgame
