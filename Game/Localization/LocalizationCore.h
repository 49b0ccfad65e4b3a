#pragma once

#include "Game/Localization/LanguageSource.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
using LanguageSourceList = srt::List<LanguageSource*>;

// Raised at the end of every localize pass.
struct LocalizeHandler : srt::MulticastDelegate
{
    KV_CLASS(LocalizeHandler);
    void Invoke();
};

// The process-wide state behind every term lookup: the registered sources
// in lookup order, the current language and its direction. Main thread only.
struct LocalizationCore : srt::Object
{
    KV_CLASS(LocalizationCore);
    static inline srt::String* s_CurrentLanguage = nullptr;
    static inline srt::String* s_CurrentLanguageCode = nullptr;
    static inline bool s_IsRightToLeft = false;
    static inline LanguageSourceList* s_Sources = nullptr;
    static inline srt::Array<srt::String*>* s_GlobalSourceNames = nullptr;
    static inline srt::Array<srt::String*>* s_RightToLeftCodes = nullptr;
    static inline LocalizeHandler* s_OnLocalize = nullptr;
    static inline srt::String* s_EmptyText = nullptr;

    // The one empty text that lookups answer with (no allocation per miss).
    static srt::String* EmptyText()
    {
        if (s_EmptyText == nullptr)
            s_EmptyText = srt::StringFromUTF16(u"", 0);
        return s_EmptyText;
    }

    static void StaticInitializer();
    // Back to the state before first use (tests; a new run of the player).
    static void Reset();

    // Lookup (the shaping is asked for by fixForRtl).
    static srt::String* GetTermTranslation(srt::String* term, bool fixForRtl, int32_t maxLineLength);
    static srt::String* GetTermTranslation(srt::String* term) { return GetTermTranslation(term, false, 0); }
    static bool TryGetTermTranslation(srt::String* term, srt::String** text, bool fixForRtl, int32_t maxLineLength);
    static srt::String* ApplyRtlFix(srt::String* text, int32_t maxLineLength);
    static srt::String* ApplyRtlFix(srt::String* text) { return ApplyRtlFix(text, 0); }
    static srt::String* FixRtlIfNeeded(srt::String* text, int32_t maxLineLength);
    // Breaks a text at white space into lines of at most maxLineLength
    // characters (a longer word alone on its line), joined by the line
    // separator, with no break after the last line.
    static srt::String* WrapLines(srt::String* text, int32_t maxLineLength);
    static bool IsRightToLeftCode(srt::String* code);
    static void InitializeIfNeeded();

    // Sources.
    static bool UpdateSources();
    static void AddSource(LanguageSource* source);
    static void RemoveSource(LanguageSource* source);
    static bool IsGlobalSource(srt::String* name);
    // The spreadsheet service's script version this game speaks.
    static int32_t GetRequiredScriptVersion();
    static StringList* GetAllLanguages();
    static StringList* GetCategories();
    static StringList* GetTermsList();
    static TermData* GetTermData(srt::String* term);
    static LanguageSource* GetSourceContaining(srt::String* term, bool fallbackToFirst);
    static KavelEngine::Ref<KavelEngine::Object> FindAsset(srt::String* name);
    static srt::String* GetVersion();
    static void AddOnLocalize(LocalizeHandler* handler);
    static void RemoveOnLocalize(LocalizeHandler* handler);

    // The current language.
    static srt::String* GetCurrentLanguage();
    static void SetCurrentLanguage(srt::String* language);
    static srt::String* GetCurrentLanguageCode();
    static void SetCurrentLanguageCode(srt::String* code);
    static srt::String* GetCurrentRegion();
    static void SetCurrentRegion(srt::String* region);
    static srt::String* GetCurrentRegionCode();
    static void SetCurrentRegionCode(srt::String* regionCode);
    static void SetLanguageAndCode(srt::String* name, srt::String* code, bool remember, bool force);
    static void SelectStartupLanguage();
    static bool HasLanguage(srt::String* name, bool allowRegionMismatch, bool initialize);
    static srt::String* GetSupportedLanguage(srt::String* name);
    static srt::String* GetLanguageCode(srt::String* name);
    static srt::String* GetLanguageFromCode(srt::String* code);
    static void LocalizeAll(bool force);
    // The system language's name through the two renames.
    static srt::String* GetSystemLanguageName();
};

// The game scripts' way into the lookup.
struct LocalizationManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(LocalizationManager);
    static srt::String* translate(srt::String* term, int32_t fixForRtl, int32_t maxLineLength);
    static srt::String* translate(srt::String* term, int32_t fixForRtl) { return translate(term, fixForRtl, 0); }
};

// Every text the game shows: the term in the current language, unshaped, or
// the empty text.
struct TermLookup : srt::Object
{
    KV_CLASS(TermLookup);
    static srt::String* Get(srt::String* term) { return LocalizationManager::translate(term, 0, 0); }
};

// Applies one language, from a menu button.
struct LanguageSelector : KavelEngine::MonoBehaviour
{
    KV_CLASS(LanguageSelector);
    srt::String* languageName;
    void ctor();
    void Apply();
    void OnClick() { Apply(); }
};

void RegisterLocalizationCoreTypes(srt::ImageBuilder& image);
} // namespace kvgame
