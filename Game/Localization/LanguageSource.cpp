/*
 * Holds translated texts as a table: a term row carries a text, a touch text and a flag byte per
 * language, and column i of a row belongs to entry i of the language list. A lookup goes from the
 * term through a dictionary index to its row, then from the current language to a column, and a
 * failed step yields the empty text. The index is derived from the rows, so code that adds or
 * removes rows keeps both in step. On waking, a source joins the shared list in LocalizationCore,
 * unless it is a kept one whose equal is already there.
 */
#include "Game/Localization/LanguageSource.h"

#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Platform/Application.h"

namespace kvgame
{
namespace
{
using srt::String;
using srt::StringComparison;
namespace names = kvlocalization;

// The position of a name is its TermKind value: GetTermKind casts the index, and the enum
// registration does the same, so a reordered list would give names other values.
constexpr const char* kTermKindNames[kTermKindCount] = {"Text",       "Font",   "Texture",  "AudioClip",
                                                        "GameObject", "Sprite", "Material", "Child"};

srt::Array<char16_t>* CategorySeparatorSet()
{
    return LocCharSet(names::kCategorySeparators);
}

bool SourceIsEmpty(String* s)
{
    return s == nullptr || s->length == 0;
}
String* SourceEmptyText()
{
    return LocalizationCore::EmptyText();
}

// The element at `index`, or the empty text outside the array.
String* SourceTextAt(srt::Array<String*>* texts, int32_t index)
{
    // Null marks a position outside the array; GetTranslation turns it into the empty text, and
    // HasTouchValues counts it as empty.
    if (texts == nullptr || index < 0 || index >= texts->Length())
        return nullptr;
    return texts->data()[index];
}

// Copies into a new array of the wanted length and leaves the old one as it was, so the caller has
// to store the result. Null counts as length 0, a shorter length cuts the end off, and new places
// get the filler: {a, b} resized to 4 with f gives {a, b, f, f}.
template <class E> srt::Array<E>* SourceResized(srt::Array<E>* array, int32_t length, E filler)
{
    srt::Array<E>* grown = kvapi::NewArray<E>(length);
    const int32_t old = array == nullptr ? 0 : array->Length();
    for (int32_t i = 0; i < length; ++i)
        grown->data()[i] = i < old ? array->data()[i] : filler;
    return grown;
}

// The array without the element at `index`; unchanged when the index lies outside it.
template <class E> srt::Array<E>* SourceWithout(srt::Array<E>* array, int32_t index)
{
    // The index must not be negative: nothing would then be skipped, and the copy would run past
    // the shorter array. RemoveLanguage returns before this point when its lookup gives -1.
    if (array == nullptr || index >= array->Length())
        return array;
    srt::Array<E>* shrunk = kvapi::NewArray<E>(array->Length() - 1);
    for (int32_t i = 0, o = 0; i < array->Length(); ++i)
        if (i != index)
            shrunk->data()[o++] = array->data()[i];
    return shrunk;
}

// The words of a language name, empty pieces dropped.
StringList* SourceWordsOf(String* name)
{
    auto* words = kvapi::NewObject<StringList>();
    words->ctor();
    srt::Array<String*>* pieces = srt::Str(name)->Split(LocCharSet(names::kLanguageWordSeparators));
    // Split leaves an empty piece where two separators meet, and empty pieces in two names would
    // count as a shared word in the score.
    for (int32_t i = 0; i < pieces->Length(); ++i)
        if (!SourceIsEmpty(pieces->data()[i]))
            words->Add(pieces->data()[i]);
    return words;
}
int32_t SourceWordsFoundIn(StringList* words, StringList* among)
{
    int32_t found = 0;
    for (int32_t i = 0; i < words->get_Count(); ++i)
        for (int32_t k = 0; k < among->get_Count(); ++k)
            if (srt::EqualStrings(words->get_Item(i), among->get_Item(k), false))
            {
                ++found;
                break;
            }
    return found;
}

// The text after the last category separator; the whole key without one.
String* SourceOwnKey(String* term)
{
    return LanguageSource::GetKeyFromFullTerm(term, false);
}
} // namespace

// ---- TermData ---------------------------------------------------------------------------------

void TermData::ctor()
{
    term = SourceEmptyText();
    kind = TermKind::Text;
    description = SourceEmptyText();
    texts = kvapi::NewArray<String*>(0);
    touchTexts = kvapi::NewArray<String*>(0);
    flags = kvapi::NewArray<uint8_t>(0);
}

// An index outside a stored array (a damaged or hand-made source whose rows
// are shorter than its language list) reads as a missing translation.
String* TermData::GetTranslation(int32_t index)
{
    // A touch text wins when it is not empty; an empty one falls back to the plain text of the
    // same language.
    String* touch = SourceTextAt(touchTexts, index);
    if (!SourceIsEmpty(touch))
        return touch;
    String* text = SourceTextAt(texts, index);
    return text != nullptr ? text : SourceEmptyText();
}

bool TermData::IsTerm(String* name, bool allowCategoryMismatch)
{
    if (srt::EqualStrings(name, term, false))
        return true;
    // The stored term is cut to its key, the given name is not: with '/' as separator, "Menu/Play"
    // answers to "Play" but not to "Shop/Play".
    return allowCategoryMismatch && srt::EqualStrings(name, SourceOwnKey(term), false);
}

bool TermData::HasTouchValues()
{
    const int32_t n = touchTexts == nullptr ? 0 : touchTexts->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        String* touch = touchTexts->data()[i];
        String* text = SourceTextAt(texts, i);
        // A language counts when both of its texts are filled and differ; a touch text that equals
        // the plain one, or has no plain one beside it, does not.
        if (!SourceIsEmpty(touch) && !SourceIsEmpty(text) && !srt::EqualStrings(touch, text, false))
            return true;
    }
    return false;
}

bool TermData::IsAutoTranslated(int32_t index, bool touch)
{
    const uint8_t bits = (*srt::Checked(flags))[index];
    // Value 1 marks the plain text and 2 the touch text, so a byte of 3 marks both. The index has
    // to lie inside flags, as no fallback applies here.
    return (bits & (touch ? 2 : 1)) != 0;
}

void TermData::Validate()
{
    const int32_t a = texts == nullptr ? 0 : texts->Length();
    const int32_t b = touchTexts == nullptr ? 0 : touchTexts->Length();
    const int32_t c = flags == nullptr ? 0 : flags->Length();
    // The longest of the three arrays sets the length, so no stored text is cut off: lengths 3, 1
    // and 0 all become 3.
    const int32_t n = std::max(a, std::max(b, c));
    // Null is tested apart from the length, because with n = 0 no length is below n and a null
    // array still has to become an empty one.
    if (texts == nullptr || a < n)
        texts = SourceResized<String*>(texts, n, SourceEmptyText());
    if (touchTexts == nullptr || b < n)
        touchTexts = SourceResized<String*>(touchTexts, n, SourceEmptyText());
    if (flags == nullptr || c < n)
        flags = SourceResized<uint8_t>(flags, n, 0);
}

void SourceUpdatedHandler::Invoke(LanguageSource* source)
{
    KavelEngine::EventAction<LanguageSource*>::InvokeAll(this, source);
}

// ---- LanguageSource ----------------------------------------------------------------------------

void LanguageSource::ctor()
{
    MonoBehaviour::ctor();
    webServiceUrl = SourceEmptyText();
    spreadsheetKey = SourceEmptyText();
    dataVersion = SourceEmptyText();
    updateFrequency = UpdateFrequency::Weekly;
    terms = kvapi::NewObject<TermList>();
    terms->ctor();
    languages = kvapi::NewObject<LanguageList>();
    languages->ctor();
    caseInsensitiveTerms = false;
    termIndex = kvapi::NewObject<TermIndex>();
    // The comparer and termIndexIgnoresCase have to agree, since RebuildIndex reads the flag to
    // decide whether this dictionary can be kept.
    termIndex->ctor_comparer(srt::StringComparer::get_Ordinal());
    termIndexIgnoresCase = false;
    assets = kvapi::NewArray<KavelEngine::Ref<KavelEngine::Object>>(0);
    keepAcrossScenes = true;
    onUpdatedFromWeb = nullptr;
}

String* LanguageSource::EmptyCategory()
{
    return LocString(names::kEmptyCategory);
}

// A copy of a kept source that comes again with the next scene steps aside
// for the one already registered.
void LanguageSource::Awake()
{
    if (keepAcrossScenes)
    {
        LanguageSourceList* registered = LocalizationCore::s_Sources;
        const int32_t n = registered == nullptr ? 0 : registered->get_Count();
        for (int32_t i = 0; i < n; ++i)
        {
            KavelEngine::Ref<LanguageSource> other = registered->get_Item(i);
            // The identity test is needed because a source already listed would compare equal to
            // itself and be destroyed. The return below comes before AddSource, so the copy is not
            // registered.
            if (other != nullptr && other.object() != this && other->IsEqualTo(this))
            {
                KavelEngine::Object::Destroy(this);
                return;
            }
        }
        if (KavelEngine::Application::get_isPlaying())
            KavelEngine::Object::DontDestroyOnLoad(get_gameObject().object());
    }
    LocalizationCore::AddSource(this);
    RebuildIndex(false);
}

int32_t LanguageSource::GetLanguageIndex(String* language, bool allowRegionMismatch)
{
    const int32_t n = languages == nullptr ? 0 : languages->get_Count();
    LanguageEntry* const* entries = n == 0 ? nullptr : languages->_items->data();
    // A match of the whole name anywhere in the list comes before the word score, so a regional
    // variant standing earlier cannot take its place.
    for (int32_t i = 0; i < n; ++i)
        if (srt::EqualStrings(entries[i]->name, language, true))
            return i;
    if (!allowRegionMismatch)
        return -1;
    int32_t best = -1;
    // Only a higher score replaces the best one, so a language sharing no word is not chosen, the
    // earliest of equals stays, and -1 comes back when nothing overlaps. Scores of 0, 2, 4, 4 give
    // index 2.
    int32_t bestScore = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t score = WordOverlapScore(entries[i]->name, language);
        if (score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

int32_t LanguageSource::GetLanguageIndexFromCode(String* code)
{
    const int32_t n = languages == nullptr ? 0 : languages->get_Count();
    for (int32_t i = 0; i < n; ++i)
        if (srt::EqualStrings(languages->get_Item(i)->code, code, true))
            return i;
    return -1;
}

TermData* LanguageSource::GetTermData(String* term, bool allowCategoryMismatch)
{
    if (SourceIsEmpty(term))
        return nullptr;
    // Builds the index on the first lookup. An index that has entries is used as it is, so code
    // that changes rows without going through AddTerm or RemoveTerm has to call RebuildIndex, with
    // force when the number of rows stays the same.
    if (termIndex == nullptr || termIndex->get_Count() == 0)
        RebuildIndex(false);
    TermData* found = nullptr;
    // The term is looked up as given, while the index keys are normalised; a caller with a raw
    // term passes it through NormalizeTerm first, as AddTerm does.
    if (termIndex->TryGetValue(term, found))
        return found;
    if (!allowCategoryMismatch)
        return nullptr;
    String* key = GetKeyFromFullTerm(term, false);
    TermData* match = nullptr;
    // The fallback compares keys and ignores categories. "Play" finds "Menu/Play" while no other
    // term has that key; once "Shop/Play" exists too, the result is null and no category is picked
    // by chance.
    for (auto entry : *termIndex)
    {
        if (!srt::EqualStrings(SourceOwnKey(entry.key), key, false))
            continue;
        if (match != nullptr)
            return nullptr; // two or more: ambiguous
        match = entry.value;
    }
    return match;
}

bool LanguageSource::TryGetTermTranslation(String* term, String** text)
{
    *text = SourceEmptyText();
    // The empty text is already stored at this point, so a failed lookup still leaves a string;
    // GetTermTranslation relies on this and ignores the returned flag. A row that exists with a
    // blank translation returns true.
    const int32_t index = GetLanguageIndex(LocalizationCore::s_CurrentLanguage, true);
    if (index < 0)
        return false;
    TermData* data = GetTermData(term, false);
    if (data == nullptr)
        return false;
    *text = data->GetTranslation(index);
    return true;
}

String* LanguageSource::GetTermTranslation(String* term)
{
    String* text = nullptr;
    TryGetTermTranslation(term, &text);
    return text;
}

void LanguageSource::RebuildIndex(bool force)
{
    if (terms == nullptr)
    {
        terms = kvapi::NewObject<TermList>();
        terms->ctor();
    }
    // Equal counts are taken as an up-to-date index. A renamed term or a changed
    // caseInsensitiveTerms does not alter the count, so such changes need force.
    if (!force && termIndex != nullptr && termIndex->get_Count() == terms->get_Count())
        return;
    // A dictionary keeps the comparer it was made with, so a changed case rule needs a new one;
    // otherwise clearing is enough.
    if (termIndex != nullptr && termIndexIgnoresCase == caseInsensitiveTerms)
        termIndex->Clear();
    else
    {
        termIndex = kvapi::NewObject<TermIndex>();
        termIndex->ctor_comparer(caseInsensitiveTerms ? srt::StringComparer::get_OrdinalIgnoreCase()
                                                      : srt::StringComparer::get_Ordinal());
        termIndexIgnoresCase = caseInsensitiveTerms;
    }
    for (int32_t i = 0; i < terms->get_Count(); ++i)
    {
        TermData* row = terms->get_Item(i);
        if (row == nullptr)
            continue;
        // The row itself gets the normalised term, so it stays equal to its key in the index.
        row->term = NormalizeTerm(row->term == nullptr ? SourceEmptyText() : row->term);
        const int32_t textCount = row->texts == nullptr ? 0 : row->texts->Length();
        // Null is passed instead of the old touch texts, so a list of the wrong length is replaced
        // by blanks, not stretched.
        if (row->touchTexts == nullptr || row->touchTexts->Length() != textCount)
            row->touchTexts = SourceResized<String*>(nullptr, textCount, SourceEmptyText());
        // Setting an item overwrites, so of several rows with one term the last is found by
        // lookups, though the earlier ones stay in terms.
        termIndex->set_Item(row->term, row);
        row->Validate();
    }
}

TermData* LanguageSource::AddTerm(String* term, TermKind kind)
{
    term = srt::Str(NormalizeTerm(term))->Trim();
    // The first term in a table without languages brings the default language with it, so that the
    // new row gets at least one column. This has to come before the count is read for the three
    // arrays.
    if (languages->get_Count() == 0)
    {
        LanguageCodeRow base = LanguageCodes::GetDefaultLanguage();
        AddLanguage(base.name, base.code);
    }
    // An existing row is returned as it is, its own kind included. The lookup also fills an empty
    // index before the new row goes in.
    if (TermData* existing = GetTermData(term, false))
        return existing;
    auto* row = kvapi::NewObject<TermData>();
    row->ctor();
    row->term = term;
    row->kind = kind;
    const int32_t n = languages->get_Count();
    row->texts = SourceResized<String*>(nullptr, n, SourceEmptyText());
    row->touchTexts = SourceResized<String*>(nullptr, n, SourceEmptyText());
    row->flags = SourceResized<uint8_t>(nullptr, n, 0);
    terms->Add(row);
    termIndex->set_Item(term, row);
    return row;
}

void LanguageSource::RemoveTerm(String* term)
{
    for (int32_t i = 0; i < terms->get_Count(); ++i)
        if (srt::EqualStrings(terms->get_Item(i)->term, term, false))
        {
            // Removing shifts the later rows down, so the loop ends here instead of stepping on.
            // The index entry goes as well, to keep the two counts in step.
            terms->RemoveAt(i);
            termIndex->Remove(term);
            return;
        }
}

void LanguageSource::AddLanguage(String* name, String* code)
{
    // Region mismatches are not accepted here, so a regional variant can be added beside its base
    // language.
    if (GetLanguageIndex(name, false) >= 0)
        return;
    auto* entry = kvapi::NewObject<LanguageEntry>();
    entry->ctor();
    entry->name = name;
    entry->code = code;
    languages->Add(entry);
    // Counted after the entry was added: going from 2 languages to 3, each row is brought to 3
    // columns, and the last one belongs to the new entry.
    const int32_t n = languages->get_Count();
    for (int32_t i = 0; i < terms->get_Count(); ++i)
    {
        TermData* row = terms->get_Item(i);
        row->texts = SourceResized<String*>(row->texts, n, SourceEmptyText());
        row->touchTexts = SourceResized<String*>(row->touchTexts, n, SourceEmptyText());
        row->flags = SourceResized<uint8_t>(row->flags, n, 0);
    }
}

void LanguageSource::RemoveLanguage(String* name)
{
    // An overlapping name is accepted, so without a full match the best-scoring language is the
    // one removed.
    const int32_t index = GetLanguageIndex(name, true);
    if (index < 0)
        return;
    // The same column leaves all three arrays of each row, so the columns behind it move down
    // together with the language entries.
    for (int32_t i = 0; i < terms->get_Count(); ++i)
    {
        TermData* row = terms->get_Item(i);
        row->texts = SourceWithout(row->texts, index);
        row->touchTexts = SourceWithout(row->touchTexts, index);
        row->flags = SourceWithout(row->flags, index);
    }
    languages->RemoveAt(index);
}

void LanguageSource::ClearAllData()
{
    terms->Clear();
    languages->Clear();
    termIndex->Clear();
}

StringList* LanguageSource::GetTermsList()
{
    if (termIndex == nullptr || termIndex->get_Count() != terms->get_Count())
        RebuildIndex(false);
    auto* list = kvapi::NewObject<StringList>();
    list->ctor();
    // The names come from the index, so a term shared by several rows is listed once.
    for (auto entry : *termIndex)
        list->Add(entry.key);
    return list;
}

StringList* LanguageSource::GetLanguageNames()
{
    auto* list = kvapi::NewObject<StringList>();
    list->ctor();
    for (int32_t i = 0; i < languages->get_Count(); ++i)
        list->Add(languages->get_Item(i)->name);
    return list;
}

StringList* LanguageSource::GetCategories(bool onlyMainCategory, StringList* list)
{
    if (list == nullptr)
    {
        list = kvapi::NewObject<StringList>();
        list->ctor();
    }
    for (int32_t i = 0; i < terms->get_Count(); ++i)
    {
        // For "A/B/c" this yields "A" when only main categories are asked for, otherwise "A/B"; a
        // term without a category yields the name of the empty one.
        String* category = GetCategoryFromFullTerm(terms->get_Item(i)->term, onlyMainCategory);
        if (!list->Contains(category))
            list->Add(category);
    }
    // The whole list is sorted, entries the caller passed in included.
    list->Sort([](String* a, String* b) { return srt::StringOps::Compare(a, b, StringComparison::CurrentCulture); });
    return list;
}

bool LanguageSource::IsEqualTo(LanguageSource* other)
{
    if (other == nullptr || other->languages->get_Count() != languages->get_Count())
        return false;
    for (int32_t i = 0; i < languages->get_Count(); ++i)
        if (other->GetLanguageIndex(languages->get_Item(i)->name, true) < 0)
            return false;
    if (other->terms->get_Count() != terms->get_Count())
        return false;
    // Texts are not compared: equal counts and the presence of each language and term are enough.
    // GetTermData can build the other source's index on the way, which matters in Awake, where
    // this comparison runs before the new source's own RebuildIndex.
    for (int32_t i = 0; i < terms->get_Count(); ++i)
        if (other->GetTermData(terms->get_Item(i)->term, false) == nullptr)
            return false;
    return true;
}

KavelEngine::Ref<KavelEngine::Object> LanguageSource::FindAsset(String* name)
{
    return FindObjectNamed(assets, name);
}

bool LanguageSource::HasAsset(KavelEngine::Object* object)
{
    return HoldsObject(assets, object);
}

void LanguageSource::AddAsset(KavelEngine::Object* object)
{
    // The array is replaced by a longer one, so an array taken from the field earlier does not
    // show the new object.
    assets = WithObjectAdded(assets, object);
}

// ---- Object lists ------------------------------------------------------------------------------

KavelEngine::Ref<KavelEngine::Object> FindObjectNamed(ObjectArray* objects, String* name)
{
    const int32_t n = objects == nullptr ? 0 : objects->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        KavelEngine::Ref<KavelEngine::Object> object = objects->data()[i];
        // Empty places are skipped before a name is read; of several objects with one name the
        // first is returned.
        if (object != nullptr && srt::EqualStrings(object->get_name(), name, false))
            return object;
    }
    return nullptr;
}

bool HoldsObject(ObjectArray* objects, KavelEngine::Object* object)
{
    const int32_t n = objects == nullptr ? 0 : objects->Length();
    for (int32_t i = 0; i < n; ++i)
        if (objects->data()[i].object() == object)
            return true;
    return false;
}

ObjectArray* WithObjectAdded(ObjectArray* objects, KavelEngine::Object* object)
{
    const int32_t n = objects == nullptr ? 0 : objects->Length();
    ObjectArray* grown = SourceResized<KavelEngine::Ref<KavelEngine::Object>>(objects, n + 1, nullptr);
    grown->data()[n] = object;
    return grown;
}

srt::Array<char16_t>* LocCharSet(const char16_t* chars, int32_t count)
{
    srt::Array<char16_t>* set = kvapi::NewArray<char16_t>(count);
    for (int32_t i = 0; i < count; ++i)
        set->data()[i] = chars[i];
    return set;
}

// Empty until "Language data and documents from outside: spreadsheet web
// synchronisation, CSV and text formats, the language-code table with web
// translation, and the JSON library with its text and binary forms" brings
// the downloads, their cache and the import of their data; until then a
// source keeps the data it was built with.

void LanguageSource::AddUpdatedFromWebHandler(SourceUpdatedHandler* handler)
{
    // Combine returns the joined delegate instead of changing the old one, so the result has to be
    // stored back in the field.
    onUpdatedFromWeb = static_cast<SourceUpdatedHandler*>(srt::Delegate::Combine(onUpdatedFromWeb, handler));
}

void LanguageSource::RemoveUpdatedFromWebHandler(SourceUpdatedHandler* handler)
{
    onUpdatedFromWeb = static_cast<SourceUpdatedHandler*>(srt::Delegate::Remove(onUpdatedFromWeb, handler));
}

String* LanguageSource::NormalizeTerm(String* term)
{
    // Backslashes become slashes first, so that both spellings of a path give one index key.
    String* normalized = srt::Str(srt::Str(term)->Replace(u'\\', u'/'))->Trim();
    String* empty = EmptyCategory();
    srt::StringOps* s = srt::Str(normalized);
    // With E for the empty category's name, "E\Play" ends as "Play", while "E" and "Ex/Play" stay.
    // The length test comes first, so the unit after the prefix exists when it is read.
    if (s->length > empty->length && s->StartsWith(empty, StringComparison::CurrentCulture) &&
        s->chars()[empty->length] == u'/')
        return s->Substring(empty->length + 1);
    return normalized;
}

void LanguageSource::SplitFullTerm(String* term, bool onlyMainCategory, String** key, String** category)
{
    srt::StringOps* s = srt::Str(term);
    srt::Array<char16_t>* separators = CategorySeparatorSet();
    // "A/B/c" splits at the first separator into "A" and "B/c", or at the last into "A/B" and "c".
    // A term without a separator is all key and belongs to the empty category.
    const int32_t at = onlyMainCategory ? s->IndexOfAny(separators) : s->LastIndexOfAny(separators);
    if (at < 0)
    {
        *key = term;
        *category = EmptyCategory();
        return;
    }
    *category = s->Substring(0, at);
    *key = s->Substring(at + 1);
}

String* LanguageSource::GetCategoryFromFullTerm(String* term, bool onlyMainCategory)
{
    String* key = nullptr;
    String* category = nullptr;
    SplitFullTerm(term, onlyMainCategory, &key, &category);
    return category;
}

String* LanguageSource::GetKeyFromFullTerm(String* term, bool onlyMainCategory)
{
    String* key = nullptr;
    String* category = nullptr;
    SplitFullTerm(term, onlyMainCategory, &key, &category);
    return key;
}

int32_t LanguageSource::WordOverlapScore(String* a, String* b)
{
    if (SourceIsEmpty(a) || SourceIsEmpty(b))
        return 0;
    StringList* wordsA = SourceWordsOf(a);
    StringList* wordsB = SourceWordsOf(b);
    // Counting both ways makes the score independent of the argument order and favours closer
    // names: the words {English, Canada} score 1 + 1 = 2 against {English}, but 2 + 2 = 4 against
    // themselves.
    return SourceWordsFoundIn(wordsA, wordsB) + SourceWordsFoundIn(wordsB, wordsA);
}

String* LanguageSource::GetLanguageWithoutRegion(String* name)
{
    srt::StringOps* s = srt::Str(name);
    const int32_t at = s->IndexOfAny(LocCharSet(names::kRegionStart));
    // The name is cut at the first region character and trimmed, so a space before the region goes
    // too; a name without a region is handed back itself.
    return at < 0 ? name : srt::Str(s->Substring(0, at))->Trim();
}

bool LanguageSource::AreTheSameLanguage(String* a, String* b)
{
    return srt::EqualStrings(GetLanguageWithoutRegion(a), GetLanguageWithoutRegion(b), true);
}

TermKind LanguageSource::GetTermKind(String* name)
{
    for (int32_t k = 0; k < kTermKindCount; ++k)
        if (srt::EqualStrings(srt::StringNew(kTermKindNames[k]), name, true))
            return static_cast<TermKind>(k);
    // A name that is not in the table counts as text.
    return TermKind::Text;
}

String* LanguageSource::GetHierarchyPath(KavelEngine::Component* component)
{
    if (component == nullptr)
        return SourceEmptyText();
    KavelEngine::Ref<KavelEngine::Transform> at = component->get_transform();
    String* path = component->get_gameObject()->get_name();
    String* separator = LocString(names::kHierarchyPathSeparator);
    // Starts at the parent, as path already holds the object's own name, and puts each ancestor in
    // front: with '/' as separator, C becomes B/C and then A/B/C for the root A.
    for (at = at->get_parent(); at != nullptr; at = at->get_parent())
        path = srt::StringOps::Concat(at->get_name(), separator, path);
    return path;
}

// ---- Registration ------------------------------------------------------------------------------

// Rows and columns are stored in the sources' scene and prefab data.
void TermData::RegisterClass(srt::ClassBuilder<TermData>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&TermData::term>("term");
    c.field<&TermData::kind>("kind");
    c.field<&TermData::description>("description");
    c.field<&TermData::texts>("texts");
    c.field<&TermData::touchTexts>("touchTexts");
    c.field<&TermData::flags>("flags");
    c.constructor<&TermData::ctor>();
    c.method<&TermData::GetTranslation>("GetTranslation");
    c.method<&TermData::IsTerm>("IsTerm");
    c.method<&TermData::HasTouchValues>("HasTouchValues");
    c.method<&TermData::IsAutoTranslated>("IsAutoTranslated");
    c.method<&TermData::Validate>("Validate");
}

void LanguageEntry::RegisterClass(srt::ClassBuilder<LanguageEntry>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&LanguageEntry::name>("name");
    c.field<&LanguageEntry::code>("code");
    c.constructor<&LanguageEntry::ctor>();
}

void SourceUpdatedHandler::RegisterClass(srt::ClassBuilder<SourceUpdatedHandler>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&SourceUpdatedHandler::Invoke>("Invoke");
}

// The table's fields are set in the scene and prefab data.
void LanguageSource::RegisterClass(srt::ClassBuilder<LanguageSource>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LanguageSource::webServiceUrl>("webServiceUrl");
    c.field<&LanguageSource::spreadsheetKey>("spreadsheetKey");
    c.field<&LanguageSource::dataVersion>("dataVersion");
    c.field<&LanguageSource::updateFrequency>("updateFrequency");
    c.field<&LanguageSource::terms>("terms");
    c.field<&LanguageSource::languages>("languages");
    c.field<&LanguageSource::caseInsensitiveTerms>("caseInsensitiveTerms");
    c.field<&LanguageSource::termIndex>("termIndex", srt::Private);
    c.field<&LanguageSource::assets>("assets");
    c.field<&LanguageSource::keepAcrossScenes>("keepAcrossScenes");
    c.field<&LanguageSource::onUpdatedFromWeb>("onUpdatedFromWeb", srt::Private);
    c.field<&LanguageSource::termIndexIgnoresCase>("termIndexIgnoresCase", srt::Private);
    c.constructor<&LanguageSource::ctor>();
    c.method<&LanguageSource::Awake>("Awake", srt::Private);
    c.method<&LanguageSource::GetLanguageIndex>("GetLanguageIndex");
    c.method<&LanguageSource::GetLanguageIndexFromCode>("GetLanguageIndexFromCode");
    c.method<&LanguageSource::GetTermData>("GetTermData");
    c.method<&LanguageSource::ContainsTerm>("ContainsTerm");
    c.method<&LanguageSource::GetTermTranslation>("GetTermTranslation");
    c.method<&LanguageSource::RebuildIndex>("RebuildIndex");
    c.method<static_cast<TermData* (LanguageSource::*)(String*, TermKind)>(&LanguageSource::AddTerm)>("AddTerm");
    c.method<&LanguageSource::RemoveTerm>("RemoveTerm");
    c.method<&LanguageSource::AddLanguage>("AddLanguage");
    c.method<&LanguageSource::RemoveLanguage>("RemoveLanguage");
    c.method<&LanguageSource::ClearAllData>("ClearAllData");
    c.method<&LanguageSource::GetTermsList>("GetTermsList");
    c.method<&LanguageSource::GetLanguageNames>("GetLanguageNames");
    c.method<&LanguageSource::GetCategories>("GetCategories");
    c.method<&LanguageSource::IsEqualTo>("IsEqualTo");
    c.method<&LanguageSource::FindAsset>("FindAsset");
    c.method<&LanguageSource::HasAsset>("HasAsset");
    c.method<&LanguageSource::AddAsset>("AddAsset");
    c.method<&LanguageSource::ImportFromWeb>("ImportFromWeb");
    c.method<&LanguageSource::AddUpdatedFromWebHandler>("AddUpdatedFromWebHandler");
    c.method<&LanguageSource::RemoveUpdatedFromWebHandler>("RemoveUpdatedFromWebHandler");
    c.method<&LanguageSource::ExportSimpleCsv>("ExportSimpleCsv");
    c.method<&LanguageSource::ExportCsv>("ExportCsv");
    c.method<&LanguageSource::ImportSimpleCsv>("ImportSimpleCsv");
    c.method<&LanguageSource::ImportCsv>("ImportCsv");
    c.method<&LanguageSource::ImportRows>("ImportRows");
    c.method<&LanguageSource::HasWebService>("HasWebService");
    c.method<&LanguageSource::CreateWebRequest>("CreateWebRequest");
    c.method<&LanguageSource::ImportWebResponse>("ImportWebResponse");
    c.method<&LanguageSource::GetPreferenceName>("GetPreferenceName");
    c.method<&LanguageSource::CreateUploadRequest>("CreateUploadRequest");
    c.method<&LanguageSource::ExportForWeb>("ExportForWeb");
    c.method<&LanguageSource::NormalizeTerm>("NormalizeTerm");
    c.method<&LanguageSource::GetCategoryFromFullTerm>("GetCategoryFromFullTerm");
    c.method<&LanguageSource::GetKeyFromFullTerm>("GetKeyFromFullTerm");
    c.method<&LanguageSource::WordOverlapScore>("WordOverlapScore");
    c.method<&LanguageSource::GetLanguageWithoutRegion>("GetLanguageWithoutRegion");
    c.method<&LanguageSource::AreTheSameLanguage>("AreTheSameLanguage");
    c.method<&LanguageSource::GetTermKind>("GetTermKind");
    c.method<&LanguageSource::GetHierarchyPath>("GetHierarchyPath");
}

void RegisterLanguageSourceTypes(srt::ImageBuilder& image)
{
    image.add_enum<TermKind>("", "TermKind",
                             [](srt::EnumBuilder<TermKind>& e)
                             {
                                 // Takes names and values from the table that GetTermKind
                                 // searches, so both agree on them.
                                 for (int32_t k = 0; k < kTermKindCount; ++k)
                                     e.value(kTermKindNames[k], static_cast<TermKind>(k));
                             });
    image.add_enum<UpdateFrequency>("", "UpdateFrequency",
                                    [](srt::EnumBuilder<UpdateFrequency>& e)
                                    {
                                        e.value("Always", UpdateFrequency::Always);
                                        e.value("Never", UpdateFrequency::Never);
                                        e.value("Daily", UpdateFrequency::Daily);
                                        e.value("Weekly", UpdateFrequency::Weekly);
                                        e.value("Monthly", UpdateFrequency::Monthly);
                                    });
    image.add<TermData>("", "TermData");
    image.add<LanguageEntry>("", "LanguageEntry");
    image.add<SourceUpdatedHandler>("", "SourceUpdatedHandler");
    image.add<LanguageSource>("", "LanguageSource");
    image.add_generic<TermList>();
    image.add_generic<LanguageList>();
    image.add_generic<TermIndex>();
    image.add_generic<StringList>();
}
} // namespace kvgame
