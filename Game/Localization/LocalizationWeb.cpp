// The spreadsheet web service of language sources: the cached response
// applied at registration, downloads as often as the update frequency says,
// the response's parsing and the upload of a source's terms.
#include "Game/Localization/LocalizationWeb.h"

#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Networking/WWW.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"

#include <string>

namespace kvgame
{
namespace
{
namespace names = kvlocalization;
using srt::String;

constexpr int32_t kWebHostHideFlags = 0x3D;

bool WebIsEmpty(String* s)
{
    return s == nullptr || s->length == 0;
}
String* WebConcat(String* a, String* b)
{
    return srt::StringOps::Concat(a, b);
}
int32_t WebFind(String* text, String* what, int32_t from)
{
    return srt::Str(text)->IndexOf(what, from);
}

// The text after `marker` up to the field terminator (or the end); null when the marker is missing.
String* WebField(String* text, String* marker)
{
    // With "version=12,script=4," and the marker "version=", at is 0, start is 8 and the comma is
    // found at 10, so the result is "12".
    const int32_t at = WebFind(text, marker, 0);
    if (at < 0)
        return nullptr;
    const int32_t start = at + marker->length;
    const int32_t end = WebFind(text, LocString(names::kWebFieldTerminator), start);
    return srt::Str(text)->Substring(start, (end < 0 ? text->length : end) - start);
}

// True only for one to nine ASCII digits; signs and spaces are refused. Nine digits reach
// 999999999 at most, so the sum cannot overflow an int32_t. After a false result value may hold
// the digits read so far ("12x" leaves 12), so callers must test the result first.
bool WebIsDecimal(String* text, int32_t& value)
{
    value = 0;
    if (WebIsEmpty(text) || text->length > 9)
        return false;
    for (int32_t i = 0; i < text->length; ++i)
    {
        const char16_t c = text->chars()[i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// Returns the component in `instance`, building it when there is none. `instance` is a reference
// to the host class's own static pointer, so the assignment below is what makes later calls reuse
// the same object.
template <class Host> Host* WebHostInstance(Host*& instance, const String* name, bool keepAcrossScenes)
{
    if (KavelEngine::Ref<Host>(instance) == nullptr)
    {
        auto* holder = kvapi::NewObject<KavelEngine::GameObject>();
        holder->ctor(const_cast<String*>(name));
        // The hiding bits are added to the flags the new holder already has, so none of those is
        // lost.
        holder->set_hideFlags(
            static_cast<KavelEngine::HideFlags>(static_cast<int32_t>(holder->get_hideFlags()) | kWebHostHideFlags));
        instance = holder->AddComponent<Host>().object();
        // CoroutineHost asks for this and LocalizationCoroutineHost does not, so the latter's
        // holder is not marked to outlive its scene.
        if (keepAcrossScenes && KavelEngine::Application::get_isPlaying())
            KavelEngine::Object::DontDestroyOnLoad(holder);
    }
    return instance;
}

// Keyed by the spreadsheet and not by the source: sources with the same spreadsheet key share one
// cached response, while their download dates are kept under each one's preference name.
String* WebDataKey(LanguageSource* source)
{
    return WebConcat(LocString(names::kWebDataPrefix), source->spreadsheetKey);
}
String* WebDateKey(LanguageSource* source)
{
    return WebConcat(LocString(names::kWebDatePrefix), source->GetPreferenceName());
}
} // namespace

String* EscapeUriData(String* text)
{
    // Null raises, so a caller with an optional text must put an empty one in its place, as
    // CreateWebRequest does for the version.
    if (text == nullptr)
        srt::RaiseArgumentNull("stringToEscape");
    // The limit counts UTF-16 units before escaping. The result may be longer, since one unit can
    // become nine characters.
    if (text->length > names::kUriDataMaxLength)
        srt::Raise("System", "UriFormatException", names::kUriDataTooLong);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    // Enough when nothing needs escaping; otherwise the text grows as it is filled.
    out.reserve(static_cast<size_t>(text->length));
    auto escapeByte = [&](uint32_t b)
    {
        out.push_back(u'%');
        out.push_back(static_cast<char16_t>(kHex[(b >> 4) & 15]));
        out.push_back(static_cast<char16_t>(kHex[b & 15]));
    };
    const char16_t* p = text->chars();
    for (int32_t i = 0; i < text->length; ++i)
    {
        uint32_t c = p[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
            c == u'_' || c == u'.' || c == u'~')
        {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The ++i consumes the low half, which the next turn would otherwise take for a
        // lone surrogate. The length test comes first so that p[i + 1] is not read past the end.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text->length && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (c < 0x80)
            escapeByte(c);
        else if (c < 0x800)
        {
            // Two bytes: U+00E9 gives C3 and A9, written "%C3%A9".
            escapeByte(0xC0 | (c >> 6));
            escapeByte(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // Three bytes: U+20AC gives E2, 82 and AC. A replaced lone surrogate also comes this
            // way, as "%EF%BF%BD".
            escapeByte(0xE0 | (c >> 12));
            escapeByte(0x80 | ((c >> 6) & 0x3F));
            escapeByte(0x80 | (c & 0x3F));
        }
        else
        {
            // Four bytes, reached only by joined pairs: U+1F600 gives F0, 9F, 98 and 80.
            escapeByte(0xF0 | (c >> 18));
            escapeByte(0x80 | ((c >> 12) & 0x3F));
            escapeByte(0x80 | ((c >> 6) & 0x3F));
            escapeByte(0x80 | (c & 0x3F));
        }
    }
    return srt::StringFromUTF16(out.data(), out.size());
}

// ImportWebResponse compares for equality, so a response with a higher script version is refused
// just like one with a lower version.
int32_t LocalizationCore::GetRequiredScriptVersion()
{
    return names::kWebRequiredScriptVersion;
}

LocalizationCoroutineHost* LocalizationCoroutineHost::GetInstance()
{
    return WebHostInstance(s_Instance, LocString(names::kLocalizationHostName), false);
}

KavelEngine::Coroutine* CoroutineHost::Start(srt::Object* routine)
{
    return WebHostInstance(s_Instance, LocString(names::kCoroutineHostName), true)->StartCoroutine(routine);
}

// Both are needed: the URL says where to ask, and the key names the spreadsheet in the query as
// well as the cached response.
bool LanguageSource::HasWebService()
{
    return !WebIsEmpty(webServiceUrl) && !WebIsEmpty(spreadsheetKey);
}

// A global source is known by its name alone. Any other gets the active scene's name in front:
// "Shop" in the scene "Town" gives "Town_Shop". The scene is read at each call, so the result can
// change when another scene becomes active.
String* LanguageSource::GetPreferenceName()
{
    String* name = get_name();
    if (LocalizationCore::IsGlobalSource(name))
        return name;
    String* scene = KavelEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    return srt::StringOps::Concat(scene, LocString(names::kPreferenceNameJoin), name);
}

// Returns null without a web service, which MoveNext takes as the end of the routine.
KavelEngine::WWW* LanguageSource::CreateWebRequest(bool forceUpdate)
{
    if (!HasWebService())
        return nullptr;
    // The key and the version (which the service itself sent) are data, never more of the query.
    String* version = forceUpdate ? LocString(names::kWebForcedVersion) : dataVersion;
    // The service URL goes in unescaped, because escaping would turn its ':' and '/' into %3A and
    // %2F. A null version is replaced because EscapeUriData raises on null.
    String* url =
        srt::StringOps::Format(LocString(names::kWebUrlTemplate), webServiceUrl, EscapeUriData(spreadsheetKey),
                               EscapeUriData(version != nullptr ? version : LocalizationCore::EmptyText()));
    auto* request = kvapi::NewObject<KavelEngine::WWW>();
    request->ctor(url);
    return request;
}

// Returns an empty text when the response was imported or held nothing new, and otherwise the
// message that tells why it was refused. Callers therefore test the result for emptiness. An empty
// response counts as nothing new and leaves the source untouched.
String* LanguageSource::ImportWebResponse(String* text, ImportMode mode)
{
    if (WebIsEmpty(text) || srt::EqualStrings(text, LocString(names::kWebNoChangeReply), false))
    {
        KavelEngine::Debug::Log(LocString(names::kWebUpToDate));
        return LocalizationCore::EmptyText();
    }
    // Everything is checked before the source is cleared: a page that is no
    // answer of the service (a captive portal, an error page served as a
    // success) leaves every text as it was.
    String* version = WebField(text, LocString(names::kWebVersionMarker));
    String* scriptVersion = WebField(text, LocString(names::kWebScriptVersionMarker));
    int32_t script = 0;
    if (version == nullptr || scriptVersion == nullptr || !WebIsDecimal(scriptVersion, script))
        return LocString(names::kWebInvalidResponse);
    if (script != LocalizationCore::GetRequiredScriptVersion())
        return LocString(names::kWebVersionMismatch);
    if (mode == ImportMode::Replace)
        ClearAllData();
    // Stored after the clear, so it stands whatever ClearAllData does to the field. The next
    // unforced request sends it back to the service.
    dataVersion = version;

    String* categoryStart = LocString(names::kWebCategoryStart);
    String* categoryEnd = LocString(names::kWebCategoryEnd);
    String* dataEnd = LocString(names::kWebDataEnd);
    int32_t at = WebFind(text, categoryStart, 0);
    // Sections follow the version fields, so the first one starts past 0; a search that finds no
    // further section gives a negative position and ends the loop.
    while (at > 0)
    {
        const int32_t nameStart = at + categoryStart->length;
        const int32_t nameEnd = WebFind(text, categoryEnd, nameStart);
        if (nameEnd < 0)
            break;
        // In "version=7,script=4,[category]UI[/category]..." the section starts at 19, the name at
        // 29 and its closing mark at 31; that mark is 11 characters long, so the table starts at
        // 42.
        const int32_t dataStart = nameEnd + categoryEnd->length;
        const int32_t sectionEnd = WebFind(text, dataEnd, dataStart);
        if (sectionEnd < 0)
            break;
        srt::StringOps* all = srt::Str(text);
        ImportSimpleCsv(all->Substring(nameStart, nameEnd - nameStart),
                        all->Substring(dataStart, sectionEnd - dataStart), mode);
        // Later sections add to the earlier ones.
        if (mode == ImportMode::Replace)
            mode = ImportMode::Merge;
        at = WebFind(text, categoryStart, sectionEnd);
    }
    return LocalizationCore::EmptyText();
}

// The caller sets the fields that say who gets the answer. MoveNext chooses the receiver by them,
// so they must be set before the routine is first stepped.
WebAnswerRoutine* NewWebAnswerRoutine(KavelEngine::WWW* request)
{
    auto* routine = kvapi::NewObject<WebAnswerRoutine>();
    routine->request = request;
    return routine;
}

// True asks for another step later, false ends the routine. Each step checks the request once and
// never blocks on it.
bool WebAnswerRoutine::MoveNext()
{
    if (!started)
    {
        started = true;
        // Made here and not when the routine is created, so it carries the dataVersion left by the
        // cached response that ImportFromWeb has just applied.
        if (source != nullptr)
            request = source->CreateWebRequest(false);
    }
    KavelEngine::WWW* finished = request;
    if (finished == nullptr)
        return false;
    if (!finished->get_isDone())
        return true;
    // Cleared before the answer is handed on, so a further step, even one made from inside a
    // callback, finds no request and cannot deliver twice.
    request = nullptr;
    // A source takes precedence, then a batch's request list; with neither set the answer belongs
    // to a single translation.
    if (source != nullptr)
        source->FinishDownload(finished);
    else if (requests != nullptr)
        LanguageCodes::FinishBatch(finished, requests, batchCallback);
    else
        LanguageCodes::FinishTranslation(finished, original, callback);
    return false;
}

srt::Object* LanguageSource::DownloadRoutine()
{
    // Without a request (no web service) the routine ends at its first step.
    WebAnswerRoutine* routine = NewWebAnswerRoutine(nullptr);
    routine->source = this;
    return routine;
}

// Handles a finished download in a fixed order: import, cache, listeners, then the localized
// components. A failure at the import stops the rest, so the earlier cached response stays in the
// preferences.
void LanguageSource::FinishDownload(KavelEngine::WWW* request)
{
    String* error = request->get_error();
    // The response is null only after an error, and the test below then stops at its first half
    // without comparing it.
    String* response = WebIsEmpty(error) ? request->get_text() : nullptr;
    if (!WebIsEmpty(error) || srt::EqualStrings(response, LocString(names::kWebNoChangeReply), false))
    {
        KavelEngine::Debug::Log(LocString(names::kWebDownloadFailed));
        return;
    }
    // Only an answer that imported is kept: a cached page that is no answer
    // would otherwise come back at every start.
    String* failure = ImportWebResponse(response, ImportMode::Replace);
    if (!WebIsEmpty(failure))
    {
        KavelEngine::Debug::LogError(failure);
        return;
    }
    // Written and saved before the listeners run, so they already find the new response in the
    // preferences.
    KavelEngine::PlayerPrefs::SetString(WebDataKey(this),
                                        response != nullptr ? response : LocalizationCore::EmptyText());
    KavelEngine::PlayerPrefs::Save();
    if (onUpdatedFromWeb != nullptr)
        onUpdatedFromWeb->Invoke(this);
    LocalizationCore::LocalizeAll(false);
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(LocString(names::kWebSuccessPrefix), response, LocString(names::kWebSuccessSuffix)));
}

// Applies the cached response first and then starts a download if one is due. forceUpdate only
// skips the date check; it does not override a frequency of Never, and outside play nothing
// happens.
void LanguageSource::ImportFromWeb(bool forceUpdate)
{
    // Without a service there is nothing cached and nothing to download.
    if (!HasWebService() || updateFrequency == UpdateFrequency::Never || !KavelEngine::Application::get_isPlaying())
        return;
    // Read before the date check, so the last downloaded texts are in place even when no download
    // is due.
    String* cached = KavelEngine::PlayerPrefs::GetString(WebDataKey(this), LocalizationCore::EmptyText());
    if (!WebIsEmpty(cached))
        ImportWebResponse(cached, ImportMode::Replace);
    if (!forceUpdate && updateFrequency != UpdateFrequency::Always)
    {
        srt::DateTime last{};
        String* stored = KavelEngine::PlayerPrefs::GetString(WebDateKey(this), LocalizationCore::EmptyText());
        // A missing or unreadable date counts as due, so the first run downloads.
        if (srt::DateTime::TryParse(stored, last))
        {
            // The count has a fraction: a date 36 hours old gives 1.5, so Daily downloads while
            // Weekly and Monthly still wait.
            const double days = (srt::DateTime::get_Now() - last).get_TotalDays();
            if ((updateFrequency == UpdateFrequency::Daily && days < 1) ||
                (updateFrequency == UpdateFrequency::Weekly && days < 8) ||
                (updateFrequency == UpdateFrequency::Monthly && days < 31))
                return;
        }
    }
    // The attempt counts before it is made, so a failing service is not asked at every start.
    KavelEngine::PlayerPrefs::SetString(WebDateKey(this), srt::DateTime::get_Now().ToString_impl());
    // Returns at once; the texts change later, when the routine reaches FinishDownload.
    LocalizationCoroutineHost::GetInstance()->StartCoroutine(DownloadRoutine());
}

// Only builds the request and leaves waiting for the answer to the caller. The mode is sent as
// text, so the service reads the enum's value by name.
KavelEngine::WWW* LanguageSource::CreateUploadRequest(ImportMode mode)
{
    auto* form = kvapi::NewObject<KavelEngine::WebForm>();
    form->ctor();
    form->AddTextField(LocString(names::kUploadKeyField), spreadsheetKey);
    form->AddTextField(LocString(names::kUploadActionField), LocString(names::kUploadActionValue));
    form->AddTextField(LocString(names::kUploadDataField), ExportForWeb());
    form->AddTextField(LocString(names::kUploadModeField), srt::EnumToString(mode));
    auto* request = kvapi::NewObject<KavelEngine::WWW>();
    request->ctor_form(webServiceUrl, form);
    return request;
}

// One separator stands both between a category and its table and between categories: "Default" and
// "UI" give "Default[section]table[section]UI[section]table". The pieces therefore have to be read
// in pairs.
String* LanguageSource::ExportForWeb()
{
    StringList* categories = GetCategories(true, nullptr);
    String* separator = LocString(names::kUploadSectionSeparator);
    auto* parts = kvapi::NewObject<StringList>();
    parts->ctor();
    for (int32_t i = 0; i < categories->get_Count(); ++i)
    {
        if (i > 0)
            parts->Add(separator);
        parts->Add(categories->get_Item(i));
        parts->Add(separator);
        parts->Add(ExportSimpleCsv(categories->get_Item(i)));
    }
    // The pieces are joined once at the end, which avoids copying a growing text for each
    // category.
    return srt::StringOps::Concat(parts->ToArray());
}

void WebAnswerRoutine::RegisterClass(srt::ClassBuilder<WebAnswerRoutine>& c)
{
    // StartCoroutine steps the routine through this interface, whose members are the three virtual
    // methods registered below.
    c.implements<srt::IEnumerator>();
    c.field<&WebAnswerRoutine::request>("request", srt::Private);
    c.field<&WebAnswerRoutine::source>("source", srt::Private);
    c.field<&WebAnswerRoutine::original>("original", srt::Private);
    c.field<&WebAnswerRoutine::callback>("callback", srt::Private);
    c.field<&WebAnswerRoutine::requests>("requests", srt::Private);
    c.field<&WebAnswerRoutine::batchCallback>("batchCallback", srt::Private);
    c.field<&WebAnswerRoutine::started>("started", srt::Private);
    c.virtual_method<&WebAnswerRoutine::get_Current>("get_Current");
    c.virtual_method<&WebAnswerRoutine::MoveNext>("MoveNext");
    c.virtual_method<&WebAnswerRoutine::Reset>("Reset");
}

void LocalizationCoroutineHost::RegisterClass(srt::ClassBuilder<LocalizationCoroutineHost>& c)
{
    // Being a MonoBehaviour is what lets WebHostInstance add the class to a holder and start
    // coroutines on it.
    c.extends<KavelEngine::MonoBehaviour>();
    c.constructor<&LocalizationCoroutineHost::ctor>();
    c.method<&LocalizationCoroutineHost::GetInstance>("GetInstance");
}

void CoroutineHost::RegisterClass(srt::ClassBuilder<CoroutineHost>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.constructor<&CoroutineHost::ctor>();
    c.method<&CoroutineHost::Start>("Start");
}

void RegisterLocalizationWebTypes(srt::ImageBuilder& image)
{
    image.add<WebAnswerRoutine>("", "WebAnswerRoutine");
    image.add<LocalizationCoroutineHost>("", "LocalizationCoroutineHost");
    image.add<CoroutineHost>("", "CoroutineHost");
}
} // namespace kvgame
