#include "Game/Localization/LocalizationCsv.h"

#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Platform/TextAsset.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvgame
{
namespace
{
namespace names = kvlocalization;
using srt::String;
using Units = std::u16string;
using UnitsView = std::u16string_view;

UnitsView CsvView(const String* s)
{
    return s == nullptr ? UnitsView() : UnitsView(s->chars(), static_cast<size_t>(s->length));
}
String* CsvString(UnitsView s)
{
    return srt::StringFromUTF16(s.data(), s.size());
}
String* CsvEmpty()
{
    return srt::StringFromUTF16(u"", 0);
}
template <unsigned N> constexpr UnitsView CsvLiteral(const char16_t (&text)[N])
{
    return UnitsView(text, N - 1);
}

CsvRow* CsvRowOf(const std::vector<UnitsView>& cells)
{
    CsvRow* row = kvapi::NewArray<String*>(static_cast<intptr_t>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        row->data()[i] = CsvString(cells[i]);
    return row;
}
CsvTable* CsvNewTable()
{
    auto* table = kvapi::NewObject<CsvTable>();
    table->ctor();
    return table;
}

// Every piece between the separators, empty pieces kept.
void CsvSplit(UnitsView text, UnitsView separator, std::vector<UnitsView>& out)
{
    out.clear();
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        if (at == UnitsView::npos)
        {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

Units CsvReplaceAll(UnitsView text, UnitsView from, UnitsView to)
{
    Units out;
    out.reserve(text.size());
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(from, start);
        if (at == UnitsView::npos)
        {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
}

// CR LF and lone CR become LF.
Units CsvNewlines(UnitsView text)
{
    Units out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\r')
        {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

UnitsView CsvTrim(UnitsView s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && srt::IsWhiteSpace(s[b]))
        ++b;
    while (e > b && srt::IsWhiteSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// A token of the quoted form: doubled quotes become one, and a token in
// quotes loses them.
String* CsvCleanToken(UnitsView token)
{
    Units cleaned = CsvReplaceAll(token, u"\"\"", u"\"");
    if (cleaned.size() > 1 && cleaned.front() == u'"' && cleaned.back() == u'"')
        cleaned = cleaned.substr(1, cleaned.size() - 2);
    return CsvString(cleaned);
}
} // namespace

CsvTable* LocalizationCsv::ReadSimpleCsv(String* text)
{
    CsvTable* table = CsvNewTable();
    std::vector<UnitsView> rows;
    std::vector<UnitsView> cells;
    CsvSplit(CsvView(text), CsvLiteral(names::kSimpleRowTerminator), rows);
    for (UnitsView row : rows)
    {
        CsvSplit(row, CsvLiteral(names::kSimpleColumnSeparator), cells);
        table->Add(CsvRowOf(cells));
    }
    return table;
}

CsvTable* LocalizationCsv::ReadCsv(String* text, char16_t separator)
{
    CsvTable* table = CsvNewTable();
    int32_t position = 0;
    const int32_t length = text == nullptr ? 0 : text->length;
    while (position < length)
        table->Add(ReadCsvLine(text, position, separator));
    return table;
}

CsvRow* LocalizationCsv::ReadCsvLine(String* text, int32_t& position, char16_t separator)
{
    const UnitsView s = CsvView(text);
    const size_t length = s.size();
    // The row's cells in a list the collector sees.
    auto* tokens = kvapi::NewObject<StringList>();
    tokens->ctor();
    size_t start = position < 0 ? 0 : static_cast<size_t>(position);
    size_t i = start;
    bool quoted = false;
    auto finish = [&] { return tokens->ToArray(); };
    for (; i < length; ++i)
    {
        const char16_t c = s[i];
        if (!quoted)
        {
            if (c == u'\n' || c == separator)
            {
                tokens->Add(CsvCleanToken(s.substr(start, i - start)));
                start = i + 1;
                if (c == u'\n')
                {
                    position = static_cast<int32_t>(i + 1);
                    return finish();
                }
            }
            else if (c == u'"')
                quoted = true;
        }
        else if (c == u'"')
        {
            if (i + 1 < length && s[i + 1] == u'"')
            {
                if (i + 2 < length && s[i + 2] == u'"')
                {
                    i += 2; // an escaped quote, then the closing one
                    quoted = false;
                }
                else
                    ++i; // an escaped quote
            }
            else
                quoted = false;
        }
    }
    if (start < length)
        tokens->Add(CsvCleanToken(s.substr(start)));
    position = static_cast<int32_t>(length);
    return finish();
}

String* LocalizationCsv::ReadCsvFile(String* path, srt::Encoding* encoding)
{
    auto* file = kvapi::NewObject<srt::FileStream>();
    file->ctor_share(path, srt::FileMode::Open, srt::FileAccess::Read, srt::FileShare::Read);
    srt::Array<uint8_t>* bytes = nullptr;
    try
    {
        const int64_t size = file->get_Length();
        if (size > INT32_MAX)
            srt::Raise("System.IO", "IOException", "The file is too long.");
        bytes = kvapi::NewArray<uint8_t>(static_cast<intptr_t>(size));
        int32_t done = 0;
        while (done < bytes->Length())
        {
            const int32_t got = file->ReadBytes(bytes->data() + done, static_cast<int32_t>(bytes->Length()) - done);
            if (got <= 0)
                break;
            done += got;
        }
        bytes = done == bytes->Length() ? bytes
                                        : [&]
        {
            srt::Array<uint8_t>* cut = kvapi::NewArray<uint8_t>(done);
            std::copy(bytes->data(), bytes->data() + done, cut->data());
            return cut;
        }();
    }
    catch (...)
    {
        file->Close();
        throw;
    }
    file->Close();
    srt::Encoding* used = encoding != nullptr ? encoding : srt::Encoding::get_UTF8();
    return CsvString(CsvNewlines(CsvView(used->GetString(bytes))));
}

TextEntries* LocalizationCsv::ReadTextAsset(KavelEngine::TextAsset* asset)
{
    srt::Array<uint8_t>* bytes = srt::Checked(asset)->get_bytes();
    return ReadTextEntries(bytes == nullptr ? CsvEmpty() : srt::Encoding::get_UTF8()->GetString(bytes));
}

TextEntries* LocalizationCsv::ReadTextEntries(String* text)
{
    auto* entries = kvapi::NewObject<TextEntries>();
    entries->ctor();
    const Units all = CsvNewlines(CsvView(text));
    std::vector<UnitsView> lines;
    CsvSplit(all, u"\n", lines);
    for (UnitsView line : lines)
    {
        String* key = nullptr;
        String* value = nullptr;
        String* comment = nullptr;
        String* kind = nullptr;
        if (ReadTextLine(CsvString(line), key, value, comment, kind) && key->length > 0 && value->length > 0)
            entries->set_Item(key, value);
    }
    return entries;
}

bool LocalizationCsv::ReadTextLine(String* line, String*& key, String*& value, String*& comment, String*& kindName)
{
    key = CsvEmpty();
    value = CsvEmpty();
    comment = CsvEmpty();
    kindName = CsvEmpty();
    UnitsView rest = CsvView(line);
    const size_t commentAt = rest.rfind(CsvLiteral(names::kTextLineComment));
    if (commentAt != UnitsView::npos)
    {
        comment =
            DecodeLineBreaks(CsvString(CsvTrim(rest.substr(commentAt + CsvLiteral(names::kTextLineComment).size()))));
        rest = rest.substr(0, commentAt);
    }
    const size_t assignment = rest.find(names::kTextLineAssignment);
    if (assignment == UnitsView::npos)
        return false;
    UnitsView keyText = CsvTrim(rest.substr(0, assignment));
    value = DecodeLineBreaks(CsvString(CsvTrim(rest.substr(assignment + 1))));
    if (keyText.size() > 2 && keyText.front() == u'[')
    {
        const size_t close = keyText.find(u']');
        if (close != UnitsView::npos)
        {
            kindName = CsvString(keyText.substr(1, close - 1));
            keyText = keyText.substr(close + 1);
        }
    }
    // '\' reads as '/', and only the first '/' stays.
    Units cleaned;
    bool slashSeen = false;
    for (char16_t c : keyText)
    {
        if (c == u'\\')
            c = u'/';
        if (c == u'/')
        {
            if (slashSeen)
                continue;
            slashSeen = true;
        }
        cleaned.push_back(c);
    }
    key = CsvString(cleaned);
    return true;
}

String* LocalizationCsv::EncodeLineBreaks(String* text)
{
    if (text == nullptr || text->length == 0)
        return CsvEmpty();
    return CsvString(CsvReplaceAll(CsvNewlines(CsvView(text)), u"\n", CsvLiteral(names::kLineBreakEscape)));
}

String* LocalizationCsv::DecodeLineBreaks(String* text)
{
    if (text == nullptr || text->length == 0)
        return CsvEmpty();
    return CsvString(CsvReplaceAll(CsvView(text), CsvLiteral(names::kLineBreakEscape), u"\r\n"));
}

String* LocalizationCsv::EscapeCsvField(String* text, char16_t separator)
{
    if (text == nullptr || text->length == 0)
        return CsvEmpty();
    const Units field = CsvReplaceAll(CsvView(text), CsvLiteral(names::kLineBreakEscape), u"\n");
    if (field.find(separator) == Units::npos && field.find_first_of(names::kQuotedSpecialCharacters) == Units::npos)
        return CsvString(field);
    return CsvString(u"\"" + CsvReplaceAll(field, u"\"", u"\"\"") + u"\"");
}

// ---- The source's tables ------------------------------------------------------------------------

namespace
{
// The export key of a term under a category, or false when the category does not select it.
bool CsvSelectedKey(String* term, String* category, String*& key)
{
    if (category == nullptr || category->length == 0)
    {
        key = term;
        return true;
    }
    srt::StringOps* t = srt::Str(term);
    if (srt::EqualStrings(category, LanguageSource::EmptyCategory(), false) &&
        t->IndexOfAny(LocCharSet(names::kCategorySeparators)) < 0)
    {
        key = term;
        return true;
    }
    if (t->length > category->length && t->StartsWith(category, srt::StringComparison::CurrentCulture))
    {
        key = t->Substring(category->length + 1);
        return true;
    }
    return false;
}

struct CsvWriter
{
    bool quoted;
    char16_t separator;
    Units out;

    void Separator()
    {
        if (quoted)
            out.push_back(separator);
        else
            out += names::kSimpleColumnSeparator;
    }
    void EndRow()
    {
        if (quoted)
            out.push_back(u'\n');
        else
            out += names::kSimpleRowTerminator;
    }
    void Field(String* text) { out += CsvView(quoted ? LocalizationCsv::EscapeCsvField(text, separator) : text); }
    void Raw(String* text) { out += CsvView(text); }
};

void CsvWriteRow(CsvWriter& w, LanguageSource* source, TermData* row, String* key, bool touchRow)
{
    w.Field(key);
    if (touchRow)
        w.out += names::kTouchPostfix;
    w.Separator();
    w.Raw(srt::EnumToString(row->kind));
    w.Separator();
    w.Field(row->description);
    const int32_t languages = source->languages->get_Count();
    const int32_t n = std::min(languages, row->texts == nullptr ? 0 : static_cast<int32_t>(row->texts->Length()));
    for (int32_t i = 0; i < n; ++i)
    {
        w.Separator();
        String* text = row->texts->data()[i];
        int bit = 1;
        if (touchRow || text == nullptr || text->length == 0)
        {
            text = row->touchTexts != nullptr && i < row->touchTexts->Length() ? row->touchTexts->data()[i] : nullptr;
            bit = 2;
        }
        const uint8_t flags = row->flags != nullptr && i < row->flags->Length() ? row->flags->data()[i] : 0;
        if ((flags & bit) != 0)
            w.out += names::kMachineTranslationMarker;
        w.Field(text);
    }
    w.EndRow();
}

String* CsvExport(LanguageSource* source, String* category, bool quoted, char16_t separator)
{
    CsvWriter w{quoted, separator, Units()};
    if (quoted)
    {
        const char16_t sep[2] = {separator, 0};
        w.out += CsvView(srt::StringOps::Format(LocString(names::kQuotedHeaderTemplate), srt::StringFromUTF16(sep, 1)));
    }
    else
        w.out += names::kSimpleHeaderStart;
    for (int32_t i = 0; i < source->languages->get_Count(); ++i)
    {
        LanguageEntry* language = source->languages->get_Item(i);
        w.Separator();
        w.Field(LanguageCodes::GetFullName(language->name, language->code));
    }
    w.EndRow();
    for (int32_t t = 0; t < source->terms->get_Count(); ++t)
    {
        TermData* row = source->terms->get_Item(t);
        String* key = nullptr;
        if (row == nullptr || !CsvSelectedKey(row->term, category, key))
            continue;
        CsvWriteRow(w, source, row, key, false);
        if (row->HasTouchValues())
            CsvWriteRow(w, source, row, key, true);
    }
    return CsvString(w.out);
}

bool CsvCellHolds(String* cell, const char16_t* name, size_t length)
{
    return CsvView(cell).size() >= length &&
           srt::Str(cell)->Contains(srt::StringFromUTF16(name, length), srt::StringComparison::OrdinalIgnoreCase);
}
template <unsigned N> bool CsvCellHolds(String* cell, const char16_t (&name)[N])
{
    return CsvCellHolds(cell, name, N - 1);
}
bool CsvIsDescription(String* cell)
{
    return CsvCellHolds(cell, names::kDescriptionColumnName1) || CsvCellHolds(cell, names::kDescriptionColumnName2);
}

template <class E> srt::Array<E>* CsvGrown(srt::Array<E>* array, int32_t length, E filler)
{
    const int32_t old = array == nullptr ? 0 : static_cast<int32_t>(array->Length());
    if (old >= length)
        return array;
    srt::Array<E>* grown = kvapi::NewArray<E>(length);
    for (int32_t i = 0; i < length; ++i)
        grown->data()[i] = i < old ? array->data()[i] : filler;
    return grown;
}
void CsvWiden(TermData* row, int32_t languages)
{
    String* empty = CsvEmpty();
    row->texts = CsvGrown<String*>(row->texts, languages, empty);
    row->touchTexts = CsvGrown<String*>(row->touchTexts, languages, empty);
    row->flags = CsvGrown<uint8_t>(row->flags, languages, 0);
}
} // namespace

String* LanguageSource::ExportSimpleCsv(String* category)
{
    return CsvExport(this, category, false, 0);
}

String* LanguageSource::ExportCsv(String* category, char16_t separator)
{
    return CsvExport(this, category, true, separator);
}

String* LanguageSource::ImportSimpleCsv(String* category, String* text, ImportMode mode)
{
    return ImportRows(category, LocalizationCsv::ReadSimpleCsv(text), mode);
}

String* LanguageSource::ImportCsv(String* category, String* text, ImportMode mode, char16_t separator)
{
    return ImportRows(category, LocalizationCsv::ReadCsv(text, separator), mode);
}

String* LanguageSource::ImportRows(String* category, srt::List<CsvRow*>* table, ImportMode mode)
{
    CsvRow* header = table != nullptr && table->get_Count() > 0 ? table->get_Item(0) : nullptr;
    if (header == nullptr || header->Length() <= 1 || !CsvCellHolds(header->data()[0], names::kKeyColumnName))
        return LocString(names::kBadTableFormat);
    if (mode == ImportMode::Replace)
        ClearAllData();

    const int32_t columns = static_cast<int32_t>(header->Length());
    int32_t typeColumn = -1;
    int32_t descriptionColumn = -1;
    auto classify = [&](int32_t column)
    {
        String* cell = header->data()[column];
        if (CsvCellHolds(cell, names::kTypeColumnName))
            typeColumn = column;
        if (CsvIsDescription(cell))
            descriptionColumn = column;
    };
    if (columns > 2)
        classify(1);
    if (columns >= 4)
        classify(2);
    const int32_t firstLanguage = (typeColumn == 2 || descriptionColumn == 2)   ? 3
                                  : (typeColumn == 1 || descriptionColumn == 1) ? 2
                                                                                : 1;

    // The source's language of each language column; a header without text names none.
    std::vector<int32_t> languageOf(static_cast<size_t>(columns), -1);
    for (int32_t column = firstLanguage; column < columns; ++column)
    {
        String* name = nullptr;
        String* code = nullptr;
        LanguageCodes::SplitFullName(header->data()[column], &name, &code);
        if (name->length == 0)
            continue;
        int32_t index = code->length > 0 ? GetLanguageIndexFromCode(code) : GetLanguageIndex(name, true);
        if (index < 0)
        {
            AddLanguage(name, code);
            index = GetLanguageIndex(name, false);
        }
        languageOf[static_cast<size_t>(column)] = index;
    }
    const int32_t languageCount = languages->get_Count();
    for (int32_t i = 0; i < terms->get_Count(); ++i)
        if (TermData* row = terms->get_Item(i))
            CsvWiden(row, languageCount);

    const bool hasCategory = category != nullptr && category->length > 0;
    const UnitsView postfix = CsvLiteral(names::kTouchPostfix);
    String* marker = LocString(names::kMachineTranslationMarker);
    const int32_t markerLength = marker->length;
    for (int32_t r = 1; r < table->get_Count(); ++r)
    {
        CsvRow* cells = table->get_Item(r);
        if (cells == nullptr || cells->Length() == 0)
            continue;
        UnitsView keyCell = CsvView(cells->data()[0]);
        const bool touch =
            keyCell.size() >= postfix.size() && keyCell.substr(keyCell.size() - postfix.size()) == postfix;
        if (touch)
            keyCell = keyCell.substr(0, keyCell.size() - postfix.size());
        // A row without a key of its own (the piece after a table's last row
        // terminator) makes no term, also under a category.
        if (CsvTrim(keyCell).empty())
            continue;
        Units fullKey;
        if (hasCategory)
        {
            fullKey.append(CsvView(category));
            fullKey.push_back(u'/');
        }
        fullKey.append(keyCell);
        String* key = NormalizeTerm(CsvString(fullKey));
        if (key->length == 0)
            continue;
        TermData* row = GetTermData(key, false);
        if (row == nullptr)
        {
            row = kvapi::NewObject<TermData>();
            row->ctor();
            row->term = key;
            CsvWiden(row, languageCount);
            terms->Add(row);
            termIndex->set_Item(key, row);
        }
        else if (mode == ImportMode::AddNewOnly)
            continue;
        const int32_t have = static_cast<int32_t>(cells->Length());
        if (typeColumn >= 0 && typeColumn < have)
            row->kind = GetTermKind(cells->data()[typeColumn]);
        if (descriptionColumn >= 0 && descriptionColumn < have)
            row->description = cells->data()[descriptionColumn];
        const uint8_t bit = touch ? 2 : 1;
        for (int32_t column = firstLanguage; column < std::min(columns, have); ++column)
        {
            const int32_t language = languageOf[static_cast<size_t>(column)];
            String* cell = cells->data()[column];
            if (language < 0 || cell == nullptr || cell->length == 0)
                continue;
            CsvWiden(row, language + 1);
            if (srt::Str(cell)->StartsWith(marker, srt::StringComparison::CurrentCulture))
            {
                UnitsView text = CsvView(cell).substr(std::min<size_t>(cell->length, markerLength));
                if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
                    text = text.substr(1, text.size() - 2);
                cell = CsvString(text);
                row->flags->data()[language] = static_cast<uint8_t>(row->flags->data()[language] | bit);
            }
            else
                row->flags->data()[language] = static_cast<uint8_t>(row->flags->data()[language] & ~bit);
            (touch ? row->touchTexts : row->texts)->data()[language] = cell;
        }
    }
    return CsvEmpty();
}

void LocalizationCsv::RegisterClass(srt::ClassBuilder<LocalizationCsv>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&LocalizationCsv::ReadSimpleCsv>("ReadSimpleCsv");
    c.method<&LocalizationCsv::ReadCsv>("ReadCsv");
    c.method<&LocalizationCsv::ReadCsvFile>("ReadCsvFile");
    c.method<&LocalizationCsv::ReadTextAsset>("ReadTextAsset");
    c.method<&LocalizationCsv::EncodeLineBreaks>("EncodeLineBreaks");
    c.method<&LocalizationCsv::DecodeLineBreaks>("DecodeLineBreaks");
}

void RegisterLocalizationCsvTypes(srt::ImageBuilder& image)
{
    image.add_enum<ImportMode>("", "ImportMode",
                               [](srt::EnumBuilder<ImportMode>& e)
                               {
                                   e.value("Replace", ImportMode::Replace);
                                   e.value("Merge", ImportMode::Merge);
                                   e.value("AddNewOnly", ImportMode::AddNewOnly);
                               });
    image.add<LocalizationCsv>("", "LocalizationCsv");
    image.add_generic<CsvTable>();
    image.add_generic<TextEntries>();
}
} // namespace kvgame
