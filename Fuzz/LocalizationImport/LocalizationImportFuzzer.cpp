// Outside text through the localization's readers into a fresh language
// source: a spreadsheet service's response, both table forms and the
// line-based text. The first byte picks the reader; none may crash.
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCsv.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void LocalizationImportQuietLog(int32_t, ScriptingObject*, ScriptingObject*) {}

bool StartLocalizationImportRuntime()
{
    static const bool started = []
    {
        static const srt::ImageRegistration image[] = {&kvgame::RegisterLocalizationTypes};
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, image, 1);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &LocalizationImportQuietLog);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!StartLocalizationImportRuntime())
        std::abort();
    if (size == 0)
        return 0;
    srt::String* text = srt::StringNewUTF16(reinterpret_cast<const char*>(data + 1), size - 1);
    auto* source = kvapi::NewObject<kvgame::LanguageSource>();
    source->ctor();
    try
    {
        switch (data[0] % 5)
        {
        case 0:
            source->ImportWebResponse(text, kvgame::ImportMode::Replace);
            break;
        case 1:
            source->ImportSimpleCsv(srt::StringNew("Menu"), text, kvgame::ImportMode::Merge);
            break;
        case 2:
            source->ImportCsv(srt::StringNew(""), text, kvgame::ImportMode::Replace, u',');
            break;
        case 3:
            source->ImportCsv(srt::StringNew(""), text, kvgame::ImportMode::AddNewOnly, u';');
            break;
        default:
            kvgame::LocalizationCsv::ReadTextEntries(text);
            break;
        }
        // What was imported exports again.
        source->ExportSimpleCsv(srt::StringNew(""));
        source->ExportCsv(srt::StringNew(""), u',');
    }
    catch (const srt::ScriptException&)
    {
        // The readers answer bad input with an error text, never by raising.
        std::abort();
    }
    return 0;
}
