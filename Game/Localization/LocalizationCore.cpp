/*
 * Keeps the current language and the list of translation sources in static state, answers lookups
 * from the first source that has the term, and passes language changes on to components and
 * subscribers. CoreEnsureState builds the lists, and InitializeIfNeeded gathers sources and picks
 * a startup language while none is set. Changes by name, code or region all go through
 * SetLanguageAndCode, which can store the preference, replaces the language fields together and
 * then calls LocalizeAll. Source order matters throughout, because earlier sources win. Text for a
 * right-to-left language passes through ApplyRtlFix, which wraps lines before it shapes them.
 */
#include "Game/Localization/LocalizationCore.h"

#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LocalizationAssetCache.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/LocalizedComponent.h"
#include "Game/Localization/RtlTextFixer.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"

namespace kvgame
{
namespace
{
using srt::String;
namespace names = kvlocalization;

bool CoreIsEmpty(String* s)
{
    return s == nullptr || s->length == 0;
}
// Null and empty count as equal, so passing a null code while the current one is empty is not seen
// as a change.
bool CoreSame(String* a, String* b)
{
    return srt::EqualStrings(a == nullptr ? srt::StringNew("") : a, b == nullptr ? srt::StringNew("") : b, false);
}
StringList* CoreNewList()
{
    auto* list = kvapi::NewObject<StringList>();
    list->ctor();
    return list;
}
// A non-null s_Sources is the only sign that the state exists, so whoever wants it rebuilt must
// null that field first, as Reset does. The language strings are filled only when null, which
// keeps a language that is already set.
void CoreEnsureState()
{
    if (LocalizationCore::s_Sources != nullptr)
        return;
    auto* sources = kvapi::NewObject<LanguageSourceList>();
    sources->ctor();
    LocalizationCore::s_Sources = sources;
    srt::Array<String*>* globals = kvapi::NewArray<String*>(1);
    globals->data()[0] = LocString(names::kGlobalSourceName);
    LocalizationCore::s_GlobalSourceNames = globals;
    LocalizationCore::s_RightToLeftCodes = LanguageCodes::GetRightToLeftCodes();
    if (LocalizationCore::s_CurrentLanguage == nullptr)
        LocalizationCore::s_CurrentLanguage = srt::StringNew("");
    if (LocalizationCore::s_CurrentLanguageCode == nullptr)
        LocalizationCore::s_CurrentLanguageCode = srt::StringNew("");
}
LanguageSourceList* CoreSources()
{
    CoreEnsureState();
    return LocalizationCore::s_Sources;
}

// The words of one line, split at white space.
void CoreWrapLine(srt::StringOps* line, int32_t maxLineLength, srt::StringBuilder* out, bool& first)
{
    // Runs of white space shrink to one space or one break, and white space at either end
    // disappears. A line with no words writes nothing, not even a separator.
    const int32_t n = line->length;
    const char16_t* chars = line->chars();
    int32_t lineLength = 0;
    bool lineStarted = false;
    for (int32_t i = 0; i < n;)
    {
        while (i < n && srt::IsWhiteSpace(chars[i]))
            ++i;
        const int32_t start = i;
        while (i < n && !srt::IsWhiteSpace(chars[i]))
            ++i;
        const int32_t length = i - start;
        // A word of length zero means the skip over white space has reached the end of the line.
        if (length == 0)
            break;
        // The extra 1 is the joining space. With a limit of 10, "one two three four" runs 3, then
        // 3 + 1 + 3 = 7; "three" would make 13 and starts a new line at 5, and "four" brings that
        // to exactly 10, which still fits. A word longer than the limit gets a line of its own,
        // uncut.
        if (lineStarted && lineLength + 1 + length <= maxLineLength)
        {
            out->Append(u' ');
            lineLength += 1 + length;
        }
        else
        {
            // The separator goes before a new line and not after it, so the text neither starts
            // nor ends with one. `first` belongs to the caller and carries over from one input
            // line to the next.
            if (!first)
                out->AppendUnits(names::kLineSeparatorText, names::LiteralLength(names::kLineSeparatorText));
            first = false;
            lineStarted = true;
            lineLength = length;
        }
        out->AppendUnits(chars + start, length);
    }
}
} // namespace

void LocalizeHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

// s_Sources has to be null before CoreEnsureState is called, or that call would return at once.
// The language ends up empty, so the next InitializeIfNeeded gathers sources and chooses again;
// subscribed handlers are dropped.
void LocalizationCore::Reset()
{
    s_Sources = nullptr;
    s_CurrentLanguage = nullptr;
    s_CurrentLanguageCode = nullptr;
    s_IsRightToLeft = false;
    s_OnLocalize = nullptr;
    CoreEnsureState();
}

void LocalizationCore::StaticInitializer()
{
    CoreEnsureState();
}

// ---- Lookup ------------------------------------------------------------------------------------

bool LocalizationCore::TryGetTermTranslation(String* term, String** text, bool fixForRtl, int32_t maxLineLength)
{
    *text = EmptyText();
    // *text is already set at this point, so a false return still leaves the caller with a value.
    // An empty term returns before any initialization is started.
    if (CoreIsEmpty(term))
        return false;
    InitializeIfNeeded();
    // InitializeIfNeeded may add sources, and a growing list can replace its backing array, so the
    // list, count and array are read only after it. For the same reason nothing in the loop may
    // add or remove sources.
    LanguageSourceList* sources = s_Sources;
    const int32_t n = sources->get_Count();
    LanguageSource* const* entries = sources->_items->data();
    for (int32_t i = 0; i < n; ++i)
    {
        String* found = nullptr;
        // A destroyed source answers from what it holds until the next update drops it.
        if (!entries[i]->TryGetTermTranslation(term, &found))
            continue;
        *text = s_IsRightToLeft && fixForRtl ? ApplyRtlFix(found, maxLineLength) : found;
        return true;
    }
    return false;
}

// The found flag is dropped, so a missing term and one translated as empty text can look alike;
// callers that must tell them apart need TryGetTermTranslation.
String* LocalizationCore::GetTermTranslation(String* term, bool fixForRtl, int32_t maxLineLength)
{
    String* text = nullptr;
    TryGetTermTranslation(term, &text, fixForRtl, maxLineLength);
    return text;
}

// Breaks already in the text stay breaks, because each piece between '\n' characters is wrapped
// separately. The result is joined with kLineSeparatorText, not '\n'; ApplyRtlFix relies on that
// to find the lines again.
String* LocalizationCore::WrapLines(String* text, int32_t maxLineLength)
{
    auto* out = kvapi::NewObject<srt::StringBuilder>();
    out->ctor();
    srt::Array<String*>* lines = srt::Str(text)->Split(u'\n');
    bool first = true;
    for (int32_t i = 0; i < lines->Length(); ++i)
        CoreWrapLine(srt::Str(lines->data()[i]), maxLineLength, out, first);
    return out->ToString_impl();
}

// A limit of zero or less means no wrapping, and the text goes to the fixer in one piece.
// Otherwise wrapping comes first, so that line lengths are measured on the words as given.
String* LocalizationCore::ApplyRtlFix(String* text, int32_t maxLineLength)
{
    if (maxLineLength <= 0)
        return RtlTextFixer::Fix(text);
    String* wrapped = WrapLines(text, maxLineLength);
    srt::StringOps* s = srt::Str(wrapped);
    String* separator = LocString(names::kLineSeparatorText);
    // Every line is shaped alone, so each reads right to left on its own.
    auto* out = kvapi::NewObject<srt::StringBuilder>();
    out->ctor();
    int32_t start = 0;
    // For "ab", separator, "cd", the first round appends the fixed "ab" and moves start past the
    // separator. The second finds none, writes '\n' because start > 0, appends the fixed "cd" and
    // stops. Text without a separator takes one round and gets no '\n'. The separator must not be
    // empty, since its length is what moves start on.
    for (;;)
    {
        const int32_t at = s->IndexOf(separator, start);
        const int32_t end = at < 0 ? s->length : at;
        if (start > 0)
            out->Append(u'\n');
        out->Append(RtlTextFixer::Fix(s->Substring(start, end - start)));
        if (at < 0)
            break;
        start = at + separator->length;
    }
    return out->ToString_impl();
}

// maxLineLength has an effect only in a right-to-left language; other text comes back as it was,
// unwrapped.
String* LocalizationCore::FixRtlIfNeeded(String* text, int32_t maxLineLength)
{
    return s_IsRightToLeft ? ApplyRtlFix(text, maxLineLength) : text;
}

// The whole code is compared, so one with a region counts as right to left only if the list holds
// it in that full form.
bool LocalizationCore::IsRightToLeftCode(String* code)
{
    CoreEnsureState();
    for (int32_t i = 0; i < s_RightToLeftCodes->Length(); ++i)
        if (srt::EqualStrings(s_RightToLeftCodes->data()[i], code, false))
            return true;
    return false;
}

// An empty current language is the mark of not being initialized. If no source offers a language
// it stays empty, and the next call searches again. The sources must be gathered first because the
// startup choice reads them.
void LocalizationCore::InitializeIfNeeded()
{
    if (s_CurrentLanguage != nullptr && s_CurrentLanguage->length != 0)
        return;
    UpdateSources();
    SelectStartupLanguage();
}

// ---- Sources -----------------------------------------------------------------------------------

bool LocalizationCore::UpdateSources()
{
    LanguageSourceList* sources = CoreSources();
    // Walking backwards keeps the indexes still to be visited valid when RemoveAt shifts the later
    // entries down.
    for (int32_t i = sources->get_Count() - 1; i >= 0; --i)
        if (KavelEngine::Ref<LanguageSource>(sources->get_Item(i)) == nullptr)
            sources->RemoveAt(i);
    // Global sources are added before those found in memory, so when both are new the global ones
    // come first in the list and win lookups.
    for (int32_t i = 0; i < s_GlobalSourceNames->Length(); ++i)
    {
        KavelEngine::Ref<KavelEngine::GameObject> holder =
            LocalizationAssetCache::GetInstance()->GetAsset<KavelEngine::GameObject>(s_GlobalSourceNames->data()[i]);
        if (holder == nullptr)
            continue;
        KavelEngine::Ref<LanguageSource> global = holder->GetComponent<LanguageSource>();
        if (global != nullptr && !sources->Contains(global.object()))
            AddSource(global.object());
    }
    srt::Array<KavelEngine::Ref<LanguageSource>>* inMemory = KavelEngine::Resources::ConvertObjects<LanguageSource>(
        KavelEngine::Resources::FindObjectsOfTypeAll(kvapi::TypeObjectOf(srt::ClassOf<LanguageSource>())));
    const int32_t n = inMemory == nullptr ? 0 : inMemory->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        KavelEngine::Ref<LanguageSource> found = inMemory->data()[i];
        if (found != nullptr && !sources->Contains(found.object()))
            AddSource(found.object());
    }
    // True means that at least one source is present, not that this call added one.
    return sources->get_Count() > 0;
}

// Null and duplicates are ignored. The source joins the list before its import starts, and the
// index is checked after that call, so it is rebuilt only if still missing or empty by then.
void LocalizationCore::AddSource(LanguageSource* source)
{
    LanguageSourceList* sources = CoreSources();
    if (source == nullptr || sources->Contains(source))
        return;
    sources->Add(source);
    source->ImportFromWeb(false);
    if (source->termIndex == nullptr || source->termIndex->get_Count() == 0)
        source->RebuildIndex(true);
}

// The current language stays set even if this was the only source that offered it.
void LocalizationCore::RemoveSource(LanguageSource* source)
{
    CoreSources()->Remove(source);
}

bool LocalizationCore::IsGlobalSource(String* name)
{
    CoreEnsureState();
    for (int32_t i = 0; i < s_GlobalSourceNames->Length(); ++i)
        if (srt::EqualStrings(s_GlobalSourceNames->data()[i], name, false))
            return true;
    return false;
}

// Names come in the order they are first met, and a language shared by several sources is listed
// once. Only sources already in the list count; no search for new ones is made.
StringList* LocalizationCore::GetAllLanguages()
{
    StringList* all = CoreNewList();
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        LanguageList* languages = sources->get_Item(i)->languages;
        for (int32_t k = 0; k < languages->get_Count(); ++k)
            if (!all->Contains(languages->get_Item(k)->name))
                all->Add(languages->get_Item(k)->name);
    }
    return all;
}

// One list is handed from source to source, so each adds its categories to what the earlier ones
// left there.
StringList* LocalizationCore::GetCategories()
{
    StringList* all = CoreNewList();
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        sources->get_Item(i)->GetCategories(false, all);
    return all;
}

// With a single source the caller gets the list that source returns; with several, a new list
// merged without duplicates in source order. UpdateSources edits the same list object, so
// `sources` stays valid after it.
StringList* LocalizationCore::GetTermsList()
{
    LanguageSourceList* sources = CoreSources();
    if (sources->get_Count() == 0)
        UpdateSources();
    if (sources->get_Count() == 1)
        return sources->get_Item(0)->GetTermsList();
    StringList* all = CoreNewList();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        StringList* own = sources->get_Item(i)->GetTermsList();
        for (int32_t k = 0; k < own->get_Count(); ++k)
            if (!all->Contains(own->get_Item(k)))
                all->Add(own->get_Item(k));
    }
    return all;
}

TermData* LocalizationCore::GetTermData(String* term)
{
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        if (TermData* data = sources->get_Item(i)->GetTermData(term, false))
            return data;
    return nullptr;
}

// An empty term skips the search and goes straight to the fallback. Without fallbackToFirst, null
// tells the caller that no listed source has the term.
LanguageSource* LocalizationCore::GetSourceContaining(String* term, bool fallbackToFirst)
{
    LanguageSourceList* sources = CoreSources();
    if (!CoreIsEmpty(term))
        for (int32_t i = 0; i < sources->get_Count(); ++i)
            if (sources->get_Item(i)->GetTermData(term, false) != nullptr)
                return sources->get_Item(i);
    return fallbackToFirst && sources->get_Count() > 0 ? sources->get_Item(0) : nullptr;
}

KavelEngine::Ref<KavelEngine::Object> LocalizationCore::FindAsset(String* name)
{
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        KavelEngine::Ref<KavelEngine::Object> asset = sources->get_Item(i)->FindAsset(name);
        if (asset != nullptr)
            return asset;
    }
    return nullptr;
}

String* LocalizationCore::GetVersion()
{
    return LocString(names::kLocalizationVersion);
}

// Combine hands back the joined delegate, so its result has to be stored for the handler to be
// called; RemoveOnLocalize does the same with Remove.
void LocalizationCore::AddOnLocalize(LocalizeHandler* handler)
{
    s_OnLocalize = static_cast<LocalizeHandler*>(srt::Delegate::Combine(s_OnLocalize, handler));
}

void LocalizationCore::RemoveOnLocalize(LocalizeHandler* handler)
{
    s_OnLocalize = static_cast<LocalizeHandler*>(srt::Delegate::Remove(s_OnLocalize, handler));
}

// ---- The current language ----------------------------------------------------------------------

String* LocalizationCore::GetCurrentLanguage()
{
    CoreEnsureState();
    InitializeIfNeeded();
    // This can still be empty when no source offers a language.
    return s_CurrentLanguage;
}

// The name is first resolved to the spelling a source uses, and that spelling is what gets stored
// and remembered. A name no source supports is ignored without an error.
void LocalizationCore::SetCurrentLanguage(String* language)
{
    CoreEnsureState();
    String* supported = GetSupportedLanguage(language);
    if (!CoreIsEmpty(supported) && !CoreSame(supported, s_CurrentLanguage))
        SetLanguageAndCode(supported, GetLanguageCode(supported), true, false);
}

String* LocalizationCore::GetCurrentLanguageCode()
{
    CoreEnsureState();
    InitializeIfNeeded();
    return s_CurrentLanguageCode;
}

// Only the code is compared for the early return. A code no source knows changes nothing; a known
// one is stored as the caller gave it, with the name taken from the first source that matches.
void LocalizationCore::SetCurrentLanguageCode(String* code)
{
    CoreEnsureState();
    if (CoreSame(code, s_CurrentLanguageCode))
        return;
    String* name = GetLanguageFromCode(code);
    if (!CoreIsEmpty(name))
        SetLanguageAndCode(name, code, true, false);
}

// A category separator is tried before brackets. In "English (US)", with the opening bracket found
// at 8 and the closing one at 11, the region is the 11 - 8 - 1 = 2 units from index 9, "US". Both
// forms need some text in front of the mark, and a name with neither gives an empty region.
String* LocalizationCore::GetCurrentRegion()
{
    srt::StringOps* l = srt::Str(GetCurrentLanguage());
    const int32_t a = l->IndexOfAny(LocCharSet(names::kCategorySeparators));
    if (a > 0)
        return l->Substring(a + 1);
    const int32_t c = l->IndexOfAny(LocCharSet(names::kRegionOpeningBrackets));
    const int32_t d = l->LastIndexOfAny(LocCharSet(names::kRegionClosingBrackets));
    if (c > 0 && d > c)
        return l->Substring(c + 1, d - c - 1);
    return srt::StringNew("");
}

// Builds a full language name and hands it to SetCurrentLanguage, so the usual matching applies:
// the result may be the closest language a source supports, or no change at all.
void LocalizationCore::SetCurrentRegion(String* region)
{
    srt::StringOps* l = srt::Str(GetCurrentLanguage());
    const int32_t a = l->IndexOfAny(LocCharSet(names::kCategorySeparators));
    if (a > 0)
    {
        // A length of a + 1 keeps the separator, so only the part behind it is replaced.
        SetCurrentLanguage(srt::StringOps::Concat(l->Substring(0, a + 1), region));
        return;
    }
    const int32_t c = l->IndexOfAny(LocCharSet(names::kRegionOpeningBrackets));
    const int32_t d = l->LastIndexOfAny(LocCharSet(names::kRegionClosingBrackets));
    String* base = c > 0 && d > c ? l->Substring(0, c) : l;
    SetCurrentLanguage(srt::StringOps::Concat(base, LocString(names::kRegionOpeningText), region,
                                              LocString(names::kRegionClosingText)));
}

// In "en-US", with the separator found at 2, the region code is what follows from index 3, "US".
String* LocalizationCore::GetCurrentRegionCode()
{
    srt::StringOps* code = srt::Str(GetCurrentLanguageCode());
    const int32_t e = code->IndexOfAny(LocCharSet(names::kCodeSeparators));
    return e >= 0 ? code->Substring(e + 1) : srt::StringNew("");
}

// The old region is cut off before the new one is joined on: from "en-US", "en" is kept and "GB"
// goes behind the joining text. A code without a separator serves whole as the base. If no source
// knows the new code, the language stays as it is.
void LocalizationCore::SetCurrentRegionCode(String* regionCode)
{
    srt::StringOps* code = srt::Str(GetCurrentLanguageCode());
    const int32_t e = code->IndexOfAny(LocCharSet(names::kCodeSeparators));
    String* base = e > 0 ? code->Substring(0, e) : code;
    SetCurrentLanguageCode(srt::StringOps::Concat(base, LocString(names::kCodeJoiningText), regionCode));
}

// A refused preference write raises before anything has changed.
void LocalizationCore::SetLanguageAndCode(String* name, String* code, bool remember, bool force)
{
    CoreEnsureState();
    // Without force, an unchanged name and code neither write the preference nor refresh anything.
    if (!force && CoreSame(s_CurrentLanguage, name) && CoreSame(s_CurrentLanguageCode, code))
        return;
    // SelectStartupLanguage passes false for a system or fallback language, so such a choice is
    // not stored and the next start decides anew.
    if (remember)
        KavelEngine::PlayerPrefs::SetString(LocString(names::kLanguagePreferenceKey), name);
    // The three fields change together and before LocalizeAll, because lookups made during the
    // refresh read them. The direction flag is derived from the code, so any new place that sets
    // the code must update it too.
    s_CurrentLanguage = name;
    s_CurrentLanguageCode = code == nullptr ? srt::StringNew("") : code;
    s_IsRightToLeft = IsRightToLeftCode(s_CurrentLanguageCode);
    LocalizeAll(force);
}

String* LocalizationCore::GetSystemLanguageName()
{
    String* name = srt::EnumToString(KavelEngine::Application::get_systemLanguage());
    // The second test sees the result of the first, so a name can pass through both renames if the
    // output of one is the input of the other.
    if (srt::EqualStrings(name, LocString(names::kSystemLanguageRename1From), false))
        name = LocString(names::kSystemLanguageRename1To);
    if (srt::EqualStrings(name, LocString(names::kSystemLanguageRename2From), false))
        name = LocString(names::kSystemLanguageRename2To);
    return name;
}

// The stored preference comes first, then the system language, then the first language of the
// first source that has one. If all three fail, the language stays empty.
void LocalizationCore::SelectStartupLanguage()
{
    LanguageSourceList* sources = CoreSources();
    String* stored = KavelEngine::PlayerPrefs::GetString(LocString(names::kLanguagePreferenceKey), srt::StringNew(""));
    String* system = GetSystemLanguageName();
    // The last argument must stay false: this runs from InitializeIfNeeded while the language is
    // still empty, and asking for initialization here would call back into it without end.
    if (HasLanguage(stored, true, false))
    {
        // SetCurrentLanguage writes the preference again, so a stored name that matched only with
        // a different region is replaced by the supported name.
        SetCurrentLanguage(stored);
        return;
    }
    String* supported = GetSupportedLanguage(system);
    if (!CoreIsEmpty(supported))
    {
        SetLanguageAndCode(supported, GetLanguageCode(supported), false, false);
        return;
    }
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        LanguageList* languages = sources->get_Item(i)->languages;
        if (languages != nullptr && languages->get_Count() > 0)
        {
            SetLanguageAndCode(languages->get_Item(0)->name, languages->get_Item(0)->code, false, false);
            return;
        }
    }
}

// The looser match runs only when the caller allows it and no source has the name under the strict
// one. With initialize false, just the sources already listed are asked.
bool LocalizationCore::HasLanguage(String* name, bool allowRegionMismatch, bool initialize)
{
    if (initialize)
        InitializeIfNeeded();
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        if (sources->get_Item(i)->GetLanguageIndex(name, false) >= 0)
            return true;
    if (allowRegionMismatch)
        for (int32_t i = 0; i < sources->get_Count(); ++i)
            if (sources->get_Item(i)->GetLanguageIndex(name, true) >= 0)
                return true;
    return false;
}

// Every source gets the strict match before any gets the loose one. If the first source has
// "English (US)" and the second "English (UK)", asking for "English (UK)" finds the second; one
// loose pass could have stopped at the first.
String* LocalizationCore::GetSupportedLanguage(String* name)
{
    LanguageSourceList* sources = CoreSources();
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < sources->get_Count(); ++i)
        {
            LanguageSource* source = sources->get_Item(i);
            const int32_t index = source->GetLanguageIndex(name, pass == 1);
            if (index >= 0)
                return source->languages->get_Item(index)->name;
        }
    return srt::StringNew("");
}

String* LocalizationCore::GetLanguageCode(String* name)
{
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        LanguageSource* source = sources->get_Item(i);
        const int32_t index = source->GetLanguageIndex(name, true);
        if (index >= 0)
            return source->languages->get_Item(index)->code;
    }
    return srt::StringNew("");
}

// The empty result is how SetCurrentLanguageCode learns that no source knows the code.
String* LocalizationCore::GetLanguageFromCode(String* code)
{
    LanguageSourceList* sources = CoreSources();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        LanguageSource* source = sources->get_Item(i);
        const int32_t index = source->GetLanguageIndexFromCode(code);
        if (index >= 0)
            return source->languages->get_Item(index)->name;
    }
    return srt::StringNew("");
}

// Components refresh first, subscribers follow, and the cache is cleaned last. Loads made during
// the refresh can therefore share cached objects, and the clean also cancels the timer those loads
// may have started.
void LocalizationCore::LocalizeAll(bool force)
{
    srt::Array<KavelEngine::Ref<LocalizedComponent>>* components =
        KavelEngine::Resources::ConvertObjects<LocalizedComponent>(
            KavelEngine::Resources::FindObjectsOfTypeAll(kvapi::TypeObjectOf(srt::ClassOf<LocalizedComponent>())));
    const int32_t n = components == nullptr ? 0 : components->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        KavelEngine::Ref<LocalizedComponent> component = components->data()[i];
        // The array is a snapshot, so the test just before each call also covers a component
        // destroyed by an earlier one in the same loop.
        if (component != nullptr)
            component->OnLocalize(force);
    }
    if (s_OnLocalize != nullptr)
        s_OnLocalize->Invoke();
    LocalizationAssetCache::GetInstance()->CleanResourceCache();
}

// ---- The script-facing entry points ------------------------------------------------------------

String* LocalizationManager::translate(String* term, int32_t fixForRtl, int32_t maxLineLength)
{
    // The flag arrives as an integer, and any value other than zero turns the fix on.
    return LocalizationCore::GetTermTranslation(term, fixForRtl != 0, maxLineLength);
}

void LanguageSelector::ctor()
{
    MonoBehaviour::ctor();
    languageName = srt::StringNew("");
}

void LanguageSelector::Apply()
{
    // SetCurrentLanguage does not gather sources itself. Passing true for initialize makes sure
    // they are listed when this is the first use of localization, though it may select and show
    // the startup language first.
    if (LocalizationCore::HasLanguage(languageName, true, true))
        LocalizationCore::SetCurrentLanguage(languageName);
}

// ---- Registration ------------------------------------------------------------------------------

void LocalizeHandler::RegisterClass(srt::ClassBuilder<LocalizeHandler>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&LocalizeHandler::Invoke>("Invoke");
}

void LocalizationCore::RegisterClass(srt::ClassBuilder<LocalizationCore>& c)
{
    // Abstract and sealed together are how the .NET type system marks a static class, one that can
    // be neither created nor extended.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&LocalizationCore::s_CurrentLanguage>("currentLanguage", srt::Private);
    c.static_field<&LocalizationCore::s_CurrentLanguageCode>("currentLanguageCode", srt::Private);
    c.static_field<&LocalizationCore::s_IsRightToLeft>("isRightToLeft");
    c.static_field<&LocalizationCore::s_Sources>("sources");
    c.static_field<&LocalizationCore::s_GlobalSourceNames>("globalSourceNames");
    c.static_field<&LocalizationCore::s_RightToLeftCodes>("rightToLeftCodes", srt::Private);
    c.static_field<&LocalizationCore::s_OnLocalize>("onLocalize", srt::Private);
    c.static_field<&LocalizationCore::s_EmptyText>("emptyText", srt::Private);
    // The cast fixes the exact signature, which a template argument needs if the name has
    // overloads.
    c.method<static_cast<String* (*)(String*, bool, int32_t)>(&LocalizationCore::GetTermTranslation)>(
        "GetTermTranslation");
    c.method<static_cast<String* (*)(String*, int32_t)>(&LocalizationCore::ApplyRtlFix)>("ApplyRtlFix");
    c.method<&LocalizationCore::FixRtlIfNeeded>("FixRtlIfNeeded");
    c.method<&LocalizationCore::IsRightToLeftCode>("IsRightToLeftCode");
    c.method<&LocalizationCore::InitializeIfNeeded>("InitializeIfNeeded");
    c.method<&LocalizationCore::UpdateSources>("UpdateSources");
    c.method<&LocalizationCore::AddSource>("AddSource");
    c.method<&LocalizationCore::RemoveSource>("RemoveSource");
    c.method<&LocalizationCore::IsGlobalSource>("IsGlobalSource");
    c.method<&LocalizationCore::GetRequiredScriptVersion>("GetRequiredScriptVersion");
    c.method<&LocalizationCore::GetAllLanguages>("GetAllLanguages");
    c.method<&LocalizationCore::GetCategories>("GetCategories");
    c.method<&LocalizationCore::GetTermsList>("GetTermsList");
    c.method<&LocalizationCore::GetTermData>("GetTermData");
    c.method<&LocalizationCore::GetSourceContaining>("GetSourceContaining");
    c.method<&LocalizationCore::FindAsset>("FindAsset");
    c.method<&LocalizationCore::GetVersion>("GetVersion");
    c.method<&LocalizationCore::AddOnLocalize>("AddOnLocalize");
    c.method<&LocalizationCore::RemoveOnLocalize>("RemoveOnLocalize");
    c.method<&LocalizationCore::GetCurrentLanguage>("GetCurrentLanguage");
    c.method<&LocalizationCore::SetCurrentLanguage>("SetCurrentLanguage");
    c.method<&LocalizationCore::GetCurrentLanguageCode>("GetCurrentLanguageCode");
    c.method<&LocalizationCore::SetCurrentLanguageCode>("SetCurrentLanguageCode");
    c.method<&LocalizationCore::GetCurrentRegion>("GetCurrentRegion");
    c.method<&LocalizationCore::SetCurrentRegion>("SetCurrentRegion");
    c.method<&LocalizationCore::GetCurrentRegionCode>("GetCurrentRegionCode");
    c.method<&LocalizationCore::SetCurrentRegionCode>("SetCurrentRegionCode");
    c.method<&LocalizationCore::SetLanguageAndCode>("SetLanguageAndCode");
    c.method<&LocalizationCore::SelectStartupLanguage>("SelectStartupLanguage");
    c.method<&LocalizationCore::HasLanguage>("HasLanguage");
    c.method<&LocalizationCore::GetSupportedLanguage>("GetSupportedLanguage");
    c.method<&LocalizationCore::GetLanguageCode>("GetLanguageCode");
    c.method<&LocalizationCore::GetLanguageFromCode>("GetLanguageFromCode");
    c.method<&LocalizationCore::LocalizeAll>("LocalizeAll");
}

void LocalizationManager::RegisterClass(srt::ClassBuilder<LocalizationManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<static_cast<String* (*)(String*, int32_t, int32_t)>(&LocalizationManager::translate)>("translate");
}

void TermLookup::RegisterClass(srt::ClassBuilder<TermLookup>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&TermLookup::Get>("Get");
}

void LanguageSelector::RegisterClass(srt::ClassBuilder<LanguageSelector>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LanguageSelector::languageName>("languageName");
    c.constructor<&LanguageSelector::ctor>();
    c.method<&LanguageSelector::Apply>("Apply");
    c.method<&LanguageSelector::OnClick>("OnClick");
}

void RegisterLocalizationCoreTypes(srt::ImageBuilder& image)
{
    image.add<LocalizeHandler>("", "LocalizeHandler");
    image.add<LocalizationCore>("", "LocalizationCore");
    image.add<LocalizationManager>("", "LocalizationManager");
    image.add<TermLookup>("", "TermLookup");
    image.add<LanguageSelector>("", "LanguageSelector");
    // The list is an instance of a generic type, so it is registered through add_generic and
    // without a name of its own; s_Sources is of this type.
    image.add_generic<LanguageSourceList>();
}
} // namespace kvgame
