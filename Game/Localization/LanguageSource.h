#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct WWW;
}

namespace kvgame
{
// What the translations of a term name.
enum class TermKind : int32_t
{
    Text = 0,
    Font = 1,
    Texture = 2,
    AudioClip = 3,
    GameObject = 4,
    Sprite = 5,
    Material = 6,
    Child = 7,
};
inline constexpr int32_t kTermKindCount = 8;

// When a source refreshes from its web service.
enum class UpdateFrequency : int32_t
{
    Always = 0,
    Never = 1,
    Daily = 2,
    Weekly = 3,
    Monthly = 4,
};

// One row of a language source: a term key and its translation per language.
struct TermData : srt::Object
{
    KV_CLASS(TermData);
    srt::String* term;
    TermKind kind;
    srt::String* description;
    srt::Array<srt::String*>* texts;
    srt::Array<srt::String*>* touchTexts;
    srt::Array<uint8_t>* flags; // bit 0 text, bit 1 touch text machine-translated

    void ctor();
    srt::String* GetTranslation(int32_t index);
    bool IsTerm(srt::String* name, bool allowCategoryMismatch);
    bool HasTouchValues();
    bool IsAutoTranslated(int32_t index, bool touch);
    void Validate();
};

// One column of a language source.
struct LanguageEntry : srt::Object
{
    KV_CLASS(LanguageEntry);
    srt::String* name;
    srt::String* code;
    void ctor() {}
};

// How an imported table meets a source's terms.
enum class ImportMode : int32_t
{
    Replace = 1, // clear the source first
    Merge = 2,
    AddNewOnly = 3,
};

struct LanguageSource;
// Raised after web data was imported into a source.
struct SourceUpdatedHandler : srt::MulticastDelegate
{
    KV_CLASS(SourceUpdatedHandler);
    void Invoke(LanguageSource* source);
};

using TermList = srt::List<TermData*>;
using LanguageList = srt::List<LanguageEntry*>;
using TermIndex = srt::Dictionary<srt::String*, TermData*>;
using StringList = srt::List<srt::String*>;

// A table of languages (columns) and terms (rows) in a scene or a prefab.
struct LanguageSource : KavelEngine::MonoBehaviour
{
    KV_CLASS(LanguageSource);
    srt::String* webServiceUrl;
    srt::String* spreadsheetKey;
    srt::String* dataVersion;
    UpdateFrequency updateFrequency;
    TermList* terms;
    LanguageList* languages;
    bool caseInsensitiveTerms;
    TermIndex* termIndex;
    srt::Array<KavelEngine::Ref<KavelEngine::Object>>* assets;
    bool keepAcrossScenes;
    SourceUpdatedHandler* onUpdatedFromWeb;
    bool termIndexIgnoresCase; // the comparison the index was built with

    void ctor();
    void Awake();

    int32_t GetLanguageIndex(srt::String* language, bool allowRegionMismatch);
    int32_t GetLanguageIndexFromCode(srt::String* code);
    TermData* GetTermData(srt::String* term, bool allowCategoryMismatch);
    bool ContainsTerm(srt::String* term) { return GetTermData(term, false) != nullptr; }
    bool TryGetTermTranslation(srt::String* term, srt::String** text);
    srt::String* GetTermTranslation(srt::String* term);
    void RebuildIndex(bool force);
    TermData* AddTerm(srt::String* term, TermKind kind);
    TermData* AddTerm(srt::String* term) { return AddTerm(term, TermKind::Text); }
    void RemoveTerm(srt::String* term);
    void AddLanguage(srt::String* name, srt::String* code);
    void RemoveLanguage(srt::String* name);
    void ClearAllData();
    StringList* GetTermsList();
    StringList* GetLanguageNames();
    StringList* GetCategories(bool onlyMainCategory, StringList* list);
    bool IsEqualTo(LanguageSource* other);
    KavelEngine::Ref<KavelEngine::Object> FindAsset(srt::String* name);
    bool HasAsset(KavelEngine::Object* object);
    void AddAsset(KavelEngine::Object* object);
    // Web synchronisation; filled in by the spreadsheet synchronisation.
    void ImportFromWeb(bool forceUpdate);
    void AddUpdatedFromWebHandler(SourceUpdatedHandler* handler);
    // Text tables of a category's terms (the empty category: every term).
    srt::String* ExportSimpleCsv(srt::String* category);
    srt::String* ExportCsv(srt::String* category, char16_t separator);
    // The error text, empty on success.
    srt::String* ImportSimpleCsv(srt::String* category, srt::String* text, ImportMode mode);
    srt::String* ImportCsv(srt::String* category, srt::String* text, ImportMode mode, char16_t separator);
    srt::String* ImportRows(srt::String* category, srt::List<srt::Array<srt::String*>*>* table, ImportMode mode);
    // The spreadsheet web service.
    bool HasWebService();
    KavelEngine::WWW* CreateWebRequest(bool forceUpdate);
    srt::String* ImportWebResponse(srt::String* text, ImportMode mode);
    srt::String* GetPreferenceName();
    KavelEngine::WWW* CreateUploadRequest(ImportMode mode);
    srt::String* ExportForWeb();
    // The download routine, and what it does with the finished request.
    srt::Object* DownloadRoutine();
    void FinishDownload(KavelEngine::WWW* request);
    void RemoveUpdatedFromWebHandler(SourceUpdatedHandler* handler);

    static srt::String* NormalizeTerm(srt::String* term);
    static srt::String* GetCategoryFromFullTerm(srt::String* term, bool onlyMainCategory);
    static srt::String* GetKeyFromFullTerm(srt::String* term, bool onlyMainCategory);
    static void SplitFullTerm(srt::String* term, bool onlyMainCategory, srt::String** key, srt::String** category);
    static int32_t WordOverlapScore(srt::String* a, srt::String* b);
    static srt::String* GetLanguageWithoutRegion(srt::String* name);
    static bool AreTheSameLanguage(srt::String* a, srt::String* b);
    static TermKind GetTermKind(srt::String* name);
    static srt::String* GetHierarchyPath(KavelEngine::Component* component);

    // The texts of the class-wide literals.
    static srt::String* EmptyCategory();
};

void RegisterLanguageSourceTypes(srt::ImageBuilder& image);

using ObjectArray = srt::Array<KavelEngine::Ref<KavelEngine::Object>>;
// The first live element of `objects` named `name` (ordinal); none without the array.
KavelEngine::Ref<KavelEngine::Object> FindObjectNamed(ObjectArray* objects, srt::String* name);
// Whether the very object is an element (false without the array).
bool HoldsObject(ObjectArray* objects, KavelEngine::Object* object);
// A copy of the array, one longer, ending with the object.
ObjectArray* WithObjectAdded(ObjectArray* objects, KavelEngine::Object* object);
// The characters of a names literal as a set for IndexOfAny and Split.
srt::Array<char16_t>* LocCharSet(const char16_t* chars, int32_t count);
template <unsigned N> srt::Array<char16_t>* LocCharSet(const char16_t (&chars)[N])
{
    return LocCharSet(chars, static_cast<int32_t>(N - 1));
}
// A script string of a names literal.
template <unsigned N> srt::String* LocString(const char16_t (&text)[N])
{
    return srt::StringFromUTF16(text, N - 1);
}
} // namespace kvgame
