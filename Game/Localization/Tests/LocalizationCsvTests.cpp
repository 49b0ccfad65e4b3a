/*
 * Checks how LanguageSource and LocalizationCsv turn terms into tables and text files and back.
 * There are two table forms: a quoted one with a separator character, and a simple one with [*]
 * between cells and [ln] between rows. Parsing is tested directly on LocalizationCsv, while import
 * and export go through a LanguageSource whose content Dump turns into one string before and
 * after. Comparing whole dumps also catches changes to languages, kinds, descriptions, touch texts
 * and flags that a test did not expect.
 */
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCsv.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Platform/TextAsset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using kvgame::ImportMode;
using kvgame::LanguageSource;
using kvgame::LocalizationCsv;
using kvgame::TermData;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
// The bytes of every text asset: UTF-8 with mixed line ends.
ScriptingObject* CsvFakeAssetBytes(ScriptingObject*)
{
    // The three lines end in \r\n, \r and \n in turn. A hex escape runs up to the first character
    // that is no hex digit, so the t may follow \xA9 directly, whereas a letter from a to f would
    // be read as part of the escape.
    const std::string text = "[Sound]menu\\start = Start // the button\r\nquit = Quit\r\xC3\xA9 = \xC3\xA9t\xC3\xA9\n";
    // Sized from the string, so no terminating zero reaches the reader.
    auto* bytes = kvapi::NewArray<uint8_t>(static_cast<intptr_t>(text.size()));
    std::copy(text.begin(), text.end(), bytes->data());
    return kvapi::ToBinding(bytes);
}

class LocalizationCsvTest : public ::testing::Test
{
protected:
    // Each test begins with an empty world, and its body is skipped if the engine did not start.
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }
};

// Copies the table into standard vectors so that gtest can compare and print it whole. Rows may
// differ in length.
std::vector<std::vector<std::string>> Rows(kvgame::CsvTable* table)
{
    std::vector<std::vector<std::string>> out;
    for (int32_t r = 0; r < table->get_Count(); ++r)
    {
        std::vector<std::string> row;
        for (int32_t c = 0; c < table->get_Item(r)->Length(); ++c)
            row.push_back(Utf8(table->get_Item(r)->data()[c]));
        out.push_back(row);
    }
    return out;
}

// "key: text|text|..." for every term, with touch texts after '/' and flags after '#'.
std::string Dump(LanguageSource* source)
{
    std::string out;
    // Languages come first, so a lost, renamed or reordered one shows even when the source has no
    // terms.
    for (int32_t i = 0; i < source->languages->get_Count(); ++i)
        out += Utf8(source->languages->get_Item(i)->name) + "=" + Utf8(source->languages->get_Item(i)->code) + ";";
    for (int32_t t = 0; t < source->terms->get_Count(); ++t)
    {
        TermData* row = source->terms->get_Item(t);
        out += "\n" + Utf8(row->term) + "(" + std::to_string(static_cast<int>(row->kind)) + "," +
               Utf8(row->description) + "):";
        // One index reads texts, touchTexts and flags, so the three arrays must be equally long.
        // The Spanish cell of Menu/Start in RichSource prints as "Inicio/Toca#3|".
        for (int32_t i = 0; i < row->texts->Length(); ++i)
            out += Utf8(row->texts->data()[i]) + "/" + Utf8(row->touchTexts->data()[i]) + "#" +
                   std::to_string(row->flags->data()[i]) + "|";
    }
    return out;
}

// A source with every kind of cell: categories, a description, flags and touch texts.
LanguageSource* RichSource()
{
    // The quit term puts a comma, quotes and a line break into key and texts, which are the
    // characters the quoted form has to escape. Empty texts are there to show that blank cells
    // keep their column.
    LanguageSource* source = NewSource({{"English", "en"}, {"Spanish (Mexico)", "es-MX"}, {"Klingon", "tlh"}},
                                       {{"Menu/Start", {"Start", "Inicio", ""}},
                                        {"Menu/Quit, now", {"Quit \"now\"", "Salir\nya", "Q"}},
                                        {"Plain", {"plain", "", "p"}}});
    TermData* start = source->GetTermData(Text("Menu/Start"), false);
    start->description = Text("the first, button");
    start->kind = kvgame::TermKind::Sprite;
    // Bit 1 marks the normal text and bit 2, set below, the touch text. Each is exported as an
    // [auto] marker on its own row, so Spanish ends with flags 3 while English, with a touch text
    // but no bit, stays at 0.
    start->flags->data()[1] = 1;
    start->touchTexts->data()[0] = Text("Tap start");
    start->touchTexts->data()[1] = Text("Toca");
    start->flags->data()[1] |= 2;
    return source;
}
} // namespace

TEST_F(LocalizationCsvTest, QuotedFormReadsQuotesSeparatorsAndNewlines)
{
    // A doubled quote inside a quoted cell stands for one quote, and separators and line breaks in
    // it are plain text. The separator that ends the last row adds no empty cell, so that row has
    // two cells.
    kvgame::CsvTable* table = LocalizationCsv::ReadCsv(Text("Key,\"a,b \"\"c\"\"\nd\",x\n\"\"\"q\"\"\",last,"), u',');
    EXPECT_EQ(Rows(table), (std::vector<std::vector<std::string>>{{"Key", "a,b \"c\"\nd", "x"}, {"\"q\"", "last"}}));
    // The position is read and advanced: the line break of "a;b\nc" is at index 3, so reading the
    // first line leaves 4, the start of the next.
    int32_t position = 0;
    srt::String* text = Text("a;b\nc");
    EXPECT_EQ(LocalizationCsv::ReadCsvLine(text, position, u';')->Length(), 2);
    EXPECT_EQ(position, 4);
    // The simple form keeps every empty piece.
    EXPECT_EQ(Rows(LocalizationCsv::ReadSimpleCsv(Text("a[*][*]b[ln][ln]c"))),
              (std::vector<std::vector<std::string>>{{"a", "", "b"}, {""}, {"c"}}));
}

TEST_F(LocalizationCsvTest, ExportThenMergeImportLeavesTheSourceUnchanged)
{
    for (const bool quoted : {false, true})
    {
        // The table is merged back into the very source it came from, so anything lost or altered
        // on the way shows as a difference from before.
        LanguageSource* source = RichSource();
        const std::string before = Dump(source);
        srt::String* table = quoted ? source->ExportCsv(Text(""), u',') : source->ExportSimpleCsv(Text(""));
        srt::String* error = quoted ? source->ImportCsv(Text(""), table, ImportMode::Merge, u',')
                                    : source->ImportSimpleCsv(Text(""), table, ImportMode::Merge);
        EXPECT_EQ(Utf8(error), "");
        EXPECT_EQ(Dump(source), before) << Utf8(table);

        // Into an empty source the table brings the same terms and languages.
        LanguageSource* fresh = NewSource({}, {}, "Fresh");
        // Fresh has no languages, so names, codes and their order must all come from the header
        // row.
        EXPECT_EQ(Utf8(quoted ? fresh->ImportCsv(Text(""), table, ImportMode::Replace, u',')
                              : fresh->ImportSimpleCsv(Text(""), table, ImportMode::Replace)),
                  "");
        EXPECT_EQ(Dump(fresh), before) << Utf8(table);
    }
    // The header names a language by its bare name when the code is the table's, else with its code.
    const std::string simple = Utf8(RichSource()->ExportSimpleCsv(Text("")));
    EXPECT_EQ(simple.substr(0, simple.find("[ln]")), "Key[*]Type[*]Desc[*]English[*]Spanish (Mexico)[*]Klingon [tlh]");
    // The last cell, Klingon, is empty but keeps its separator before [ln], so the columns stay
    // aligned.
    EXPECT_NE(simple.find("Menu/Start[*]Sprite[*]the first, button[*]Start[*][auto]Inicio[*][ln]"), std::string::npos)
        << simple;
    // Touch texts travel in a second row whose key ends in [touch], with type and description
    // repeated.
    EXPECT_NE(simple.find("Menu/Start[touch][*]Sprite[*]the first, button[*]Tap start[*][auto]Toca[*][ln]"),
              std::string::npos)
        << simple;
}

TEST_F(LocalizationCsvTest, CategoriesPrefixOnImportAndSelectOnExport)
{
    LanguageSource* source = RichSource();
    const std::string menu = Utf8(source->ExportSimpleCsv(Text("Menu")));
    // Searching from [ln] ties the match to the start of a row, which proves that the "Menu/"
    // prefix was dropped from the key.
    EXPECT_NE(menu.find("[ln]Start[*]"), std::string::npos);
    EXPECT_NE(menu.find("[ln]Quit, now[*]"), std::string::npos);
    EXPECT_EQ(menu.find("Plain"), std::string::npos);
    // EmptyCategory selects the terms without a category, so of the three only Plain is exported.
    const std::string plain = Utf8(source->ExportSimpleCsv(LanguageSource::EmptyCategory()));
    EXPECT_NE(plain.find("[ln]Plain[*]"), std::string::npos);
    EXPECT_EQ(plain.find("Start"), std::string::npos);

    LanguageSource* target = NewSource({{"English", "en"}}, {}, "Target");
    // The category is put before each imported key: "Sound" in the table becomes "Options/Sound"
    // in the source.
    EXPECT_EQ(Utf8(target->ImportSimpleCsv(Text("Options"), Text("Key[*]English[ln]Sound[*]Sound on[ln]"),
                                           ImportMode::Merge)),
              "");
    EXPECT_EQ(target->terms->get_Count(), 1); // the empty piece after the last row makes no "Options/" term
    ASSERT_NE(target->GetTermData(Text("Options/Sound"), false), nullptr);
    EXPECT_EQ(Utf8(target->GetTermData(Text("Options/Sound"), false)->texts->data()[0]), "Sound on");
}

TEST_F(LocalizationCsvTest, ImportRulesForHeadersModesMarkersAndTouchRows)
{
    LanguageSource* source = NewSource({{"English", "en"}}, {{"Hello", {"Hello"}}, {"Bye", {"Bye"}}});
    // Set so that a later import can be seen to keep the bit or to clear it.
    source->GetTermData(Text("Bye"), false)->flags->data()[0] = 1;

    // A header without a key column changes nothing, also in replace mode.
    const std::string before = Dump(source);
    // The middle case does have a key column but nothing after it, and is refused too. Replace
    // mode is used because it would lose the most if terms were dropped before the header is
    // checked.
    for (const char* bad : {"Name[*]English[ln]Hello[*]Hi", "Key[ln]Hello", ""})
        EXPECT_EQ(Utf8(source->ImportSimpleCsv(Text(""), Text(bad), ImportMode::Replace)),
                  Utf8(kvgame::LocString(kvlocalization::kBadTableFormat)))
            << bad;
    EXPECT_EQ(Dump(source), before);

    // A new language widens every term; add-new-only keeps existing texts; markers set and clear bits.
    EXPECT_EQ(Utf8(source->ImportSimpleCsv(Text(""),
                                           Text("Key[*]Notes[*]Type[*]English[*]German[ln]"
                                                "Hello[*]greeting[*]Text[*]HELLO[*][auto]\"Hallo\"[ln]"
                                                "Bye[*][*]Sprite[*]Bye now[*][ln]"
                                                "Tap[touch][*][*][*][auto]Tap it[ln]"
                                                "New[*]n[*]Font"),
                                           ImportMode::AddNewOnly)),
              "");
    // Hello and Bye keep text, kind and flags, and even their new German cells stay empty although
    // the table offers "Hallo". Tap and New did not exist, so their rows count: the [touch] row
    // fills only the touch text and sets bit 2, and New's short row leaves its missing cells
    // empty.
    EXPECT_EQ(Dump(source), "English=en;German=de;"
                            "\nHello(0,):Hello/#0|/#0|"
                            "\nBye(0,):Bye/#1|/#0|"
                            "\nTap(0,):/Tap it#2|/#0|"
                            "\nNew(1,n):/#0|/#0|");
    EXPECT_EQ(Utf8(source->ImportSimpleCsv(Text(""),
                                           Text("Key[*]Desc[*]Type[*]English[*]German[ln]"
                                                "Hello[*]greeting[*]Text[*]HELLO[*][auto]\"Hallo\"[ln]"
                                                "Bye[*][*]Sprite[*]Bye now[*][ln]"
                                                "Tap[*][*][*]Tap"),
                                           ImportMode::Merge)),
              "");
    // Merging overwrites. Bye's English cell has no [auto], so its bit 1 is cleared, and Sprite
    // gives kind 5. "Hallo" loses its quotes and sets bit 1. The plain Tap row fills the normal
    // text and leaves the touch text and bit 2 alone. New is not in this table and stays as it
    // was.
    EXPECT_EQ(Dump(source), "English=en;German=de;"
                            "\nHello(0,greeting):HELLO/#0|Hallo/#1|"
                            "\nBye(5,):Bye now/#0|/#0|"
                            "\nTap(0,):Tap/Tap it#2|/#0|"
                            "\nNew(1,n):/#0|/#0|");
}

TEST_F(LocalizationCsvTest, TypeAndDescriptionColumnsInEitherOrder)
{
    struct Case
    {
        const char* header;
        const char* row;
        int kind;
        const char* description;
        const char* text;
    };
    // Type and description may come in either order or be missing before the first language. An
    // unknown type word such as "Nonsense" gives kind 0 without an error.
    const Case cases[] = {
        {"Key[*]Type[*]Desc[*]English", "k[*]Font[*]d[*]t", 1, "d", "t"},
        {"Key[*]Desc[*]Type[*]English", "k[*]d[*]Font[*]t", 1, "d", "t"},
        {"Key[*]Type[*]English", "k[*]Font[*]t", 1, "", "t"},
        {"Key[*]Note[*]English", "k[*]d[*]t", 0, "d", "t"},
        {"Key[*]English", "k[*]t", 0, "", "t"},
        {"Key[*]Type[*]English[*]German", "k[*]Nonsense[*]t[*]g", 0, "", "t"},
        {"Key[*]English[*]", "k[*]t[*]lost", 0, "", "t"}, // an empty header column names no language
    };
    for (const Case& c : cases)
    {
        // Empty for each case, so its languages can come only from the header.
        LanguageSource* source = NewSource({}, {}, "S");
        ASSERT_EQ(
            Utf8(source->ImportSimpleCsv(Text(""), Text(std::string(c.header) + "[ln]" + c.row), ImportMode::Replace)),
            "")
            << c.header;
        TermData* row = source->GetTermData(Text("k"), false);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(row, nullptr) << c.header;
        EXPECT_EQ(static_cast<int>(row->kind), c.kind) << c.header;
        EXPECT_EQ(Utf8(row->description), c.description) << c.header;
        EXPECT_EQ(Utf8(row->texts->data()[0]), c.text) << c.header;
        // Fails if a type or description column was taken for a language.
        EXPECT_EQ(Utf8(source->languages->get_Item(0)->name), "English") << c.header;
        for (int32_t i = 0; i < source->languages->get_Count(); ++i)
            EXPECT_NE(Utf8(source->languages->get_Item(i)->name), "") << c.header;
    }
}

TEST_F(LocalizationCsvTest, TextLinesAndLineBreaks)
{
    srt::String* key = nullptr;
    srt::String* value = nullptr;
    srt::String* comment = nullptr;
    srt::String* kind = nullptr;
    // The backslash counts as a slash, and only the first slash is kept as the category mark:
    // a\b/c/d becomes a/b/c/d and then "a/bcd".
    ASSERT_TRUE(LocalizationCsv::ReadTextLine(Text("[Kind]a\\b/c/d = x // note"), key, value, comment, kind));
    EXPECT_EQ(Utf8(kind), "Kind");
    EXPECT_EQ(Utf8(key), "a/bcd");
    EXPECT_EQ(Utf8(value), "x");
    EXPECT_EQ(Utf8(comment), "note");
    // The comment is cut off before the search for "=", so an assignment inside it does not count.
    EXPECT_FALSE(LocalizationCsv::ReadTextLine(Text("no assignment // a = b"), key, value, comment, kind));
    ASSERT_TRUE(LocalizationCsv::ReadTextLine(Text("k = two[br]lines"), key, value, comment, kind));
    EXPECT_EQ(Utf8(value), "two\r\nlines");

    // The pair \r\n gives one [br], not two. Decoding writes \r\n, so a lone \r or \n does not
    // come back as it was.
    EXPECT_EQ(Utf8(LocalizationCsv::EncodeLineBreaks(Text("a\r\nb\rc\nd"))), "a[br]b[br]c[br]d");
    EXPECT_EQ(Utf8(LocalizationCsv::DecodeLineBreaks(Text("a[br]b"))), "a\r\nb");
    EXPECT_EQ(Utf8(LocalizationCsv::EncodeLineBreaks(Text(""))), "");

    kvgame::TextEntries* entries = LocalizationCsv::ReadTextEntries(Text("a = 1\r\nb = \rc = 3 // c\nnothing\na = 4"));
    // Of five lines two entries remain: b has no value, "nothing" has no "=", and the second a
    // replaces the first.
    EXPECT_EQ(entries->get_Count(), 2);
    EXPECT_EQ(Utf8(entries->get_Item(Text("a"))), "4");
    EXPECT_EQ(Utf8(entries->get_Item(Text("c"))), "3");

    // A writable array, because mkstemp writes the name it chose over the X characters.
    char path[] = "/tmp/csvfileXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream, so its text is flushed before the file is read.
        // Binary mode keeps the \r characters as written.
        std::ofstream out(path, std::ios::binary);
        out << "Key,English\r\nA,\"x\ry\"\rB,z\n";
    }
    // Every kind of line end becomes \n, even inside a quoted cell. The check is not fatal, so the
    // file is removed below even when it fails.
    EXPECT_EQ(Utf8(LocalizationCsv::ReadCsvFile(Text(path), srt::Encoding::get_UTF8())),
              "Key,English\nA,\"x\ny\"\nB,z\n");
    std::remove(path);
}

TEST_F(LocalizationCsvTest, TextAssetsReadAsUtf8Lines)
{
    // The static makes the registration happen once per process; the comma expression supplies the
    // value it is initialized with.
    static const bool registered =
        (srt::RegisterInternalCall("KavelEngine.TextAsset::get_bytes", &CsvFakeAssetBytes), true);
    ASSERT_TRUE(registered);
    // The fake ignores which asset it is asked about, so any asset yields the three lines above.
    kvgame::TextEntries* entries = LocalizationCsv::ReadTextAsset(l10n_test::NewAlive<KavelEngine::TextAsset>());
    ASSERT_EQ(entries->get_Count(), 3);
    // The backslash has become a slash, and neither the [Sound] prefix nor the comment reached the
    // entry.
    EXPECT_EQ(Utf8(entries->get_Item(Text("menu/start"))), "Start");
    EXPECT_EQ(Utf8(entries->get_Item(Text("quit"))), "Quit");
    EXPECT_EQ(Utf8(entries->get_Item(Text("\xC3\xA9"))), "\xC3\xA9t\xC3\xA9");
}
