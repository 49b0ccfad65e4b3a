// The localization:
// - 10,000 TermLookup::Get over three sources of 2,000 terms each, half of
//   the keys answered by the first source and half by the third, beside
//   standard containers doing the same probes: per key, for each source in
//   order until the key is found, the current language name against the
//   source's language names through the class library's ordinal-ignoring-
//   case comparison, then one probe of an unordered_map holding the
//   source's terms, answering the stored text by pointer;
// - RtlTextFixer::Fix of a 400-unit paragraph of Arabic, Latin and digits
//   beside a plain transcription of the same steps over std::u16string and
//   std::vector<char16_t>, with the same category calls and the same
//   40-row table.
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Game/Localization/RtlTextFixer.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/Unicode/UnicodeData.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using kvgame::LanguageSource;
using kvgame::LocalizationCore;

// Compares term lookup and right-to-left fixing with plain C++ doing the same work on the same
// input. L10nTable builds the keys and texts once; L10nRegisterSources turns them into managed
// sources, while the reference lookup indexes them in hash maps. The Ref functions are the steps
// of RefFixLine, which serves both as the timed reference and as the expected result for the
// fixer. L10nStart has to succeed before any managed string or array is created, so each benchmark
// calls it first. Each pass also checks its result and stops the run on a mismatch.
int64_t g_L10nNative = 1; // a live engine object for every source
constexpr int kL10nSources = 3;
constexpr int kL10nTermsPerSource = 2000;
constexpr int kL10nLookups = 10000;

const srt::ImageRegistration kL10nImage[] = {&kvgame::RegisterLocalizationTypes};

bool L10nStart()
{
    // The static initializer runs once, with the images declared before the runtime starts. Later
    // calls return the stored result, including a failure.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, kL10nImage, 1);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

std::u16string L10nKey(int source, int term)
{
    // Widening char by char works because these keys are plain ASCII.
    const std::string text = "Menu/S" + std::to_string(source) + "/Term" + std::to_string(term);
    return std::u16string(text.begin(), text.end());
}
srt::String* L10nString(const std::u16string& units)
{
    return srt::StringFromUTF16(units.data(), units.size());
}

// Sources 0 and 2 share their keys, so a key of source 0's half is answered
// by source 0 and a key of the other half only by source 2.
struct L10nData
{
    std::vector<std::vector<std::u16string>> languages; // per source
    std::vector<std::vector<std::pair<std::u16string, std::u16string>>> terms;
    std::vector<std::u16string> probes;
};
// The table is static and never changes after it is built, which lets BM_ReferenceTermLookup keep
// pointers to its texts.
const L10nData& L10nTable()
{
    static const L10nData data = []
    {
        L10nData d;
        for (int s = 0; s < kL10nSources; ++s)
        {
            d.languages.push_back({u"German", u"Arabic", u"English"});
            std::vector<std::pair<std::u16string, std::u16string>> rows;
            for (int t = 0; t < kL10nTermsPerSource; ++t)
            {
                // Source 0 holds the first half of the shared keys, source 2 all of them.
                const bool shared = s != 1;
                if (s == 0 && t >= kL10nTermsPerSource / 2)
                    continue;
                // Source 1 gets keys beginning with Menu/S1, which no probe asks for, so it only
                // ever adds a failed search on the way to source 2.
                const std::u16string key = L10nKey(shared ? 0 : 1, t);
                std::u16string text = u"text of " + key;
                // The last unit names the source that holds the text: term 5 ends in 50 in source
                // 0 and in 52 in source 2. The benchmarks read that unit to see who answered.
                text += static_cast<char16_t>(u'0' + s);
                rows.emplace_back(key, text);
            }
            d.terms.push_back(rows);
        }
        // 7919 shares no factor with 2,000, so each run of 2,000 probes visits every term once in
        // scattered order: 0, 1919, 1838 and so on. The 10,000 probes make five full rounds, which
        // puts exactly 5,000 of them in the half that source 0 holds.
        for (int i = 0; i < kL10nLookups; ++i)
            d.probes.push_back(L10nKey(0, (i * 7919) % kL10nTermsPerSource));
        return d;
    }();
    return data;
}

void L10nRegisterSources()
{
    // The benchmark library can enter BM_TermLookup more than once, and without this flag each
    // entry would add three more sources.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    kvgame::ResetLocalizationState();
    const L10nData& d = L10nTable();
    for (int s = 0; s < kL10nSources; ++s)
    {
        auto* source = kvapi::NewObject<LanguageSource>();
        // The pointer is set before ctor runs, so the source already has a nonzero native pointer
        // at that time.
        source->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_L10nNative);
        source->ctor();
        for (const std::u16string& name : d.languages[s])
        {
            auto* entry = kvapi::NewObject<kvgame::LanguageEntry>();
            entry->name = L10nString(name);
            entry->code = srt::StringNew("xx");
            source->languages->Add(entry);
        }
        for (const auto& [key, text] : d.terms[s])
        {
            auto* row = kvapi::NewObject<kvgame::TermData>();
            row->ctor();
            row->term = L10nString(key);
            // The slots follow the order of the language names: German, Arabic, English. The text
            // therefore goes into slot 2, matching the current language set below.
            row->texts = kvapi::NewArray<srt::String*>(3);
            row->texts->data()[0] = srt::StringNew("");
            row->texts->data()[1] = srt::StringNew("");
            row->texts->data()[2] = L10nString(text);
            source->terms->Add(row);
        }
        // Sources are added in the order 0, 1, 2. The half-and-half check depends on source 0
        // being asked before source 2, as both hold the first 1,000 keys.
        LocalizationCore::AddSource(source);
    }
    LocalizationCore::s_CurrentLanguage = srt::StringNew("English");
    LocalizationCore::s_CurrentLanguageCode = srt::StringNew("en");
}

void BM_TermLookup(benchmark::State& state)
{
    if (!L10nStart())
        return state.SkipWithError("the script runtime did not start");
    L10nRegisterSources();
    const L10nData& d = L10nTable();
    // Managed keys stay reachable through a managed array on the stack.
    srt::Array<srt::String*>* probes = kvapi::NewArray<srt::String*>(static_cast<intptr_t>(d.probes.size()));
    // The keys are converted before the timing, so the loop measures lookups and not string
    // creation.
    for (size_t i = 0; i < d.probes.size(); ++i)
        probes->data()[i] = L10nString(d.probes[i]);
    for (auto _ : state)
    {
        int64_t fromFirst = 0;
        for (int32_t i = 0; i < probes->Length(); ++i)
        {
            srt::String* key = probes->data()[i];
            srt::String* text = kvgame::TermLookup::Get(key);
            // A text ending in 0 came from source 0. Had source 2 answered a key of the first
            // half, the text would end in 2 and the count would fall short of 5,000.
            fromFirst += text->chars()[text->length - 1] == u'0';
            benchmark::DoNotOptimize(text);
        }
        if (fromFirst != kL10nLookups / 2)
            return state.SkipWithError("the lookups were not answered by the first and third sources");
    }
    state.SetItemsProcessed(state.iterations() * kL10nLookups);
}

void BM_ReferenceTermLookup(benchmark::State& state)
{
    if (!L10nStart())
        return state.SkipWithError("the script runtime did not start");
    const L10nData& d = L10nTable();
    // One managed array of language names per source, reachable from the stack.
    srt::Array<srt::Array<srt::String*>*>* names = kvapi::NewArray<srt::Array<srt::String*>*>(kL10nSources);
    // The maps store pointers to the texts in L10nTable, so filling them copies keys but no texts.
    std::vector<std::unordered_map<std::u16string, const std::u16string*>> maps(kL10nSources);
    for (int s = 0; s < kL10nSources; ++s)
    {
        names->data()[s] = kvapi::NewArray<srt::String*>(static_cast<intptr_t>(d.languages[s].size()));
        for (size_t i = 0; i < d.languages[s].size(); ++i)
            names->data()[s]->data()[i] = L10nString(d.languages[s][i]);
        for (const auto& [key, text] : d.terms[s])
            maps[s][key] = &text;
    }
    srt::String* current = srt::StringNew("English");
    for (auto _ : state)
    {
        int64_t fromFirst = 0;
        for (const std::u16string& key : d.probes)
        {
            const std::u16string* text = nullptr;
            // The search stops at the first source with the key. Term 10 needs one map probe,
            // while term 1919 misses in sources 0 and 1 and is found in source 2 on the third.
            for (int s = 0; s < kL10nSources && text == nullptr; ++s)
            {
                int language = -1;
                srt::Array<srt::String*>* own = names->data()[s];
                // English is the last of the three names, so each visited source costs three
                // comparisons, repeated for every key.
                for (int32_t i = 0; i < own->Length() && language < 0; ++i)
                    if (srt::EqualStrings(own->data()[i], current, true))
                        language = static_cast<int>(i);
                if (language < 0)
                    continue;
                const auto found = maps[s].find(key);
                if (found != maps[s].end())
                    text = found->second;
            }
            fromFirst += text != nullptr && text->back() == u'0';
            benchmark::DoNotOptimize(text);
        }
        if (fromFirst != kL10nLookups / 2)
            return state.SkipWithError("the reference's lookups went astray");
    }
    state.SetItemsProcessed(state.iterations() * kL10nLookups);
}

// ---- Right-to-left fixing -----------------------------------------------------------------------

std::u16string L10nParagraph()
{
    // The pieces cover the different paths of the fixer: the first holds a lam followed by an
    // alef, others hold digits, brackets around Arabic letters, and neighbouring punctuation.
    const std::u16string pieces[] = {u"\u0633\u0644\u0627\u0645 ", u"\u0645\u0631\u062D\u0628\u0627 ", u"Hello 123 ",
                                     u"(\u0628\u0628) ",           u"\u0643\u062A\u0627\u0628 ",       u"f(x) = 42, "};
    std::u16string text;
    // One round of the pieces is 42 units. Nine rounds and four more pieces reach 404, which the
    // resize cuts to exactly 400. No piece contains a surrogate pair that the cut could split.
    for (int i = 0; text.size() < 400; ++i)
        text += pieces[i % 6];
    text.resize(400);
    return text;
}

using RefUC = unicode::GeneralCategory;
// The cast relies on the runtime's category numbers matching the values of the enum.
RefUC RefCategory(char16_t c)
{
    return static_cast<RefUC>(srt::GetUnicodeCategory(c));
}
// The range test needs the punctuation categories to be consecutive in the enum; the number and
// symbol ranges below depend on the same ordering.
bool RefPunct(char16_t c)
{
    const RefUC k = RefCategory(c);
    return k >= RefUC::ConnectorPunctuation && k <= RefUC::OtherPunctuation;
}
// Arabic letters belong to the OtherLetter category, so they do not count here, while Latin
// letters and digits of any script do.
bool RefLetterOrNumber(char16_t c)
{
    const RefUC k = RefCategory(c);
    return k == RefUC::LowercaseLetter || k == RefUC::UppercaseLetter ||
           (k >= RefUC::DecimalDigitNumber && k <= RefUC::OtherNumber);
}
// Tells which characters keep their left-to-right order in the output. Spaces are not among them;
// RefFixLine decides on those from their neighbours.
bool RefRun(char16_t c)
{
    const RefUC k = RefCategory(c);
    return k == RefUC::LowercaseLetter || k == RefUC::UppercaseLetter ||
           (k >= RefUC::DecimalDigitNumber && k <= RefUC::OtherNumber) ||
           (k >= RefUC::MathSymbol && k <= RefUC::OtherSymbol) ||
           (k >= RefUC::ConnectorPunctuation && k <= RefUC::OtherPunctuation);
}
// Lists the isolated forms, as produced by RefConvert, of letters that do not connect to the
// letter after them. A letter following one of these therefore starts a new joined group.
bool RefNonJoining(char16_t c)
{
    return c == 0xFE80 || c == 0xFE81 || c == 0xFE83 || c == 0xFE87 || c == 0xFE8D || c == 0xFE85 || c == 0xFEED ||
           c == 0xFEA9 || c == 0xFEAB || c == 0xFEAD || c == 0xFEAF || c == 0xFB8A || c == 0xFEEF;
}
char16_t RefMirror(char16_t c)
{
    return c == u'(' ? u')' : c == u')' ? u'(' : c == u'<' ? u'>' : c == u'>' ? u'<' : c;
}
const std::vector<std::pair<int32_t, int32_t>>& RefTable()
{
    static const std::vector<std::pair<int32_t, int32_t>> rows = []
    {
        std::vector<std::pair<int32_t, int32_t>> r;
        const int32_t forms[] = {0xFE80, 0xFE81, 0xFE83, 0xFE85, 0xFE87, 0xFE89, 0xFE8D, 0xFE8F, 0xFE93,
                                 0xFE95, 0xFE99, 0xFE9D, 0xFEA1, 0xFEA5, 0xFEA9, 0xFEAB, 0xFEAD, 0xFEAF,
                                 0xFEB1, 0xFEB5, 0xFEB9, 0xFEBD, 0xFEC1, 0xFEC5, 0xFEC9, 0xFECD};
        // The first 26 rows cover 0x0621 to 0x063A without a gap and the next ten 0x0641 to
        // 0x064A. With the four single letters that makes 40 rows. Each list must stay in code
        // point order, since its position alone decides the letter.
        for (int i = 0; i < 26; ++i)
            r.emplace_back(0x0621 + i, forms[i]);
        const int32_t forms2[] = {0xFED1, 0xFED5, 0xFED9, 0xFEDD, 0xFEE1, 0xFEE5, 0xFEE9, 0xFEED, 0xFEEF, 0xFEF1};
        for (int i = 0; i < 10; ++i)
            r.emplace_back(0x0641 + i, forms2[i]);
        r.emplace_back(0x067E, 0xFB56);
        r.emplace_back(0x0686, 0xFB7A);
        r.emplace_back(0x0698, 0xFB8A);
        r.emplace_back(0x06AF, 0xFB92);
        return r;
    }();
    return rows;
}
// Scans the rows from the start and returns a character without a row unchanged, so Latin text and
// digits walk the whole table.
char16_t RefConvert(char16_t c)
{
    for (const auto& [letter, form] : RefTable())
        if (letter == c)
            return static_cast<char16_t>(form);
    return c;
}
// True means that the character is not reshaped. Only values between 0xFE70 and 0xFEFF and four
// isolated forms outside that block get past the test.
bool RefIgnored(char16_t c)
{
    if (RefRun(c))
        return true;
    return !(c >= 0xFE70 && c <= 0xFEFF) && c != 0xFB56 && c != 0xFB7A && c != 0xFB8A && c != 0xFB92;
}
// The array is in reading order, so i - 1 is the letter before. A middle form needs a neighbour on
// both sides, a previous letter that connects onward and a letter that itself does, so the first
// and last positions never qualify.
bool RefMiddle(const std::vector<char16_t>& a, size_t i)
{
    if (i == 0 || i + 1 >= a.size())
        return false;
    const char16_t c = a[i], b = a[i - 1], n = a[i + 1];
    return c != u' ' && !RefNonJoining(c) && !RefNonJoining(b) && b != u'<' && b != u'>' && b != u' ' && b != u'*' &&
           !RefPunct(b) && n != u' ' && n != u'\r' && n != u'A' && n != u'<' && n != u'>' && n != 0xFE80 &&
           !RefPunct(n);
}
// This looks only backwards, so a letter inside a word passes as well. RefFixLine has to try
// RefMiddle first.
bool RefFinishing(const std::vector<char16_t>& a, size_t i)
{
    if (i == 0)
        return false;
    const char16_t c = a[i], b = a[i - 1];
    return b != u' ' && b != u'*' && b != u'A' && b != u'<' && b != u'>' && !RefNonJoining(b) && !RefPunct(b) &&
           c != u' ' && c != 0xFE80;
}
// The start of the text counts as a break, like a space or a non-joining letter before it. The
// last position fails because there is nothing to connect to.
bool RefLeading(const std::vector<char16_t>& a, size_t i)
{
    if (i + 1 >= a.size())
        return false;
    if (i > 0)
    {
        const char16_t b = a[i - 1];
        if (!(b == u' ' || b == u'*' || b == u'A' || b == u'<' || b == u'>' || RefNonJoining(b) || RefPunct(b)))
            return false;
    }
    const char16_t c = a[i], n = a[i + 1];
    return c != u' ' && !RefNonJoining(c) && n != u' ' && n != 0xFE80 && !RefPunct(n);
}
// Returns a base two below the isolated ligature, so that the usual shaping offsets land on it:
// for 0xFE8D the base 0xFEF9 gives 0xFEFB with + 2 and the joined form 0xFEFC with + 3. Zero means
// that the two letters form no ligature.
char16_t RefLamAlef(char16_t alef)
{
    return alef == 0xFE8D ? 0xFEF9 : alef == 0xFE83 ? 0xFEF5 : alef == 0xFE87 ? 0xFEF7 : alef == 0xFE81 ? 0xFEF3 : 0;
}
// One line of Fix: diacritics dropped, digits to Arabic-Indic digits.
std::u16string RefFixLine(const std::u16string& line)
{
    std::u16string text;
    for (char16_t c : line)
        if (!(c >= 0x064B && c <= 0x0653))
            text += c;
    const size_t n = text.size();
    // Joining is judged on origin, which holds the isolated forms, and results go to final. A
    // letter that matches no case therefore keeps its code from the text.
    std::vector<char16_t> origin(n), final(text.begin(), text.end());
    for (size_t i = 0; i < n; ++i)
        origin[i] = RefConvert(text[i]);
    for (size_t i = 0; i < n; ++i)
    {
        bool skip = false;
        if (origin[i] == 0xFEDD && i + 1 < n)
            if (const char16_t base = RefLamAlef(origin[i + 1]))
            {
                origin[i] = base;
                // 0xFFFF marks the alef as swallowed by the ligature, and the output loop drops
                // it. Its entry in origin stays, so the next letter still sees an alef before it.
                final[i + 1] = 0xFFFF;
                skip = true;
            }
        // The offsets from the isolated form are 1 for final, 2 for initial and 3 for medial. In a
        // bracketed pair of 0xFE8F, the first letter becomes 0xFE91 and the second 0xFE90.
        if (!RefIgnored(origin[i]))
        {
            if (RefMiddle(origin, i))
                final[i] = static_cast<char16_t>(origin[i] + 3);
            else if (RefFinishing(origin, i))
                final[i] = static_cast<char16_t>(origin[i] + 1);
            else if (RefLeading(origin, i))
                final[i] = static_cast<char16_t>(origin[i] + 2);
        }
        // Steps over the merged alef. Otherwise it would be shaped on the next pass and overwrite
        // its 0xFFFF mark.
        if (skip)
            ++i;
        if (i < n && origin[i] >= u'0' && origin[i] <= u'9')
            final[i] = static_cast<char16_t>(0x0660 + (origin[i] - u'0'));
    }
    std::u16string output;
    std::vector<char16_t> pending;
    // pending is filled back to front, so appending it in reverse restores the reading order: 42
    // is collected as 2, 4 and written as 42 again.
    const auto flush = [&]
    {
        output.append(pending.rbegin(), pending.rend());
        pending.clear();
    };
    const size_t m = final.size();
    // Walks from the last unit to the first, which reverses the line for display; for an empty
    // line the body never runs.
    for (size_t k = m; k-- > 0;)
    {
        const char16_t c = final[k];
        // Guards the reads at k - 1 and k + 1. A space at either end of the line thus never joins
        // a run, while the one inside Hello 123 does and keeps both words in order.
        const bool inner = k > 0 && k + 1 < m;
        if (RefPunct(c) && inner && (RefPunct(final[k - 1]) || RefPunct(final[k + 1])))
            output += RefMirror(c);
        else if (c == u' ' && inner && RefLetterOrNumber(final[k - 1]) && RefLetterOrNumber(final[k + 1]))
            pending.push_back(c);
        else if (RefRun(c))
            pending.push_back(RefMirror(c));
        else if (c >= 0xD800 && c <= 0xDFFF)
            pending.push_back(c);
        else
        {
            // The run collected so far comes later in the line, so it has to be written before
            // this character.
            flush();
            if (c != 0xFFFF)
                output += c;
        }
    }
    // Writes the run that reaches back to the start of the line, since no further character would
    // flush it.
    flush();
    return output;
}

void BM_RtlFix(benchmark::State& state)
{
    if (!L10nStart())
        return state.SkipWithError("the script runtime did not start");
    const std::u16string paragraph = L10nParagraph();
    srt::String* text = L10nString(paragraph);
    // The paragraph has no line breaks, so fixing it as a single line gives the whole expected
    // result. It is computed once, outside the timed loop.
    const std::u16string expected = RefFixLine(paragraph);
    for (auto _ : state)
    {
        srt::String* fixed = kvgame::RtlTextFixer::Fix(text);
        // The comparison and the string copy it needs are part of each timed pass.
        if (std::u16string(fixed->chars(), static_cast<size_t>(fixed->length)) != expected)
            return state.SkipWithError("the fixer and the reference disagree");
        benchmark::DoNotOptimize(fixed);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paragraph.size()));
}

void BM_ReferenceRtlFix(benchmark::State& state)
{
    if (!L10nStart())
        return state.SkipWithError("the script runtime did not start");
    const std::u16string paragraph = L10nParagraph();
    for (auto _ : state)
    {
        std::u16string fixed = RefFixLine(paragraph);
        // A check for emptiness is enough here, as BM_RtlFix already compares the full text of
        // both versions.
        if (fixed.empty())
            return state.SkipWithError("the reference fixed nothing");
        benchmark::DoNotOptimize(fixed);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paragraph.size()));
}
} // namespace

BENCHMARK(BM_TermLookup);
BENCHMARK(BM_ReferenceTermLookup);
// bench-target: BM_TermLookup <= 3x BM_ReferenceTermLookup
BENCHMARK(BM_RtlFix);
BENCHMARK(BM_ReferenceRtlFix);
// bench-target: BM_RtlFix <= 2x BM_ReferenceRtlFix
BENCHMARK_MAIN();
