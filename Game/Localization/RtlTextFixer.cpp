/*
 * Turns Arabic text into joined letter forms laid out back to front, so that drawing the result
 * left to right reads correctly. FixWithOptions stores two static options and hands each line to
 * FixLine, which takes out the diacritics, maps letters through the shared ArabicLetterTable,
 * picks joined forms from the neighbours, puts diacritics back if asked, and reverses the line
 * while keeping left-to-right runs in order. The options stay set after a call, so calling FixLine
 * directly uses whatever was stored last. The registration functions at the end expose the types
 * to the script runtime by name.
 */
#include "Game/Localization/RtlTextFixer.h"

#include "Game/Localization/ArabicLetters.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/Unicode/UnicodeData.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cassert>

namespace kvgame
{
namespace
{
constexpr char16_t kRtlSpace = u' ';
// Marks the slot of an alef merged into a lam. FixLine drops this value on output, so a U+FFFF in
// the input is dropped as well.
constexpr char16_t kRtlPlaceholder = 0xFFFF;
constexpr char16_t kRtlLam = 0xFEDD;
constexpr char16_t kRtlHamza = 0xFE80;

using UC = unicode::GeneralCategory;
UC RtlCategory(char16_t c)
{
    return static_cast<UC>(srt::GetUnicodeCategory(c));
}
bool RtlIsPunctuation(char16_t c)
{
    const UC k = RtlCategory(c);
    // Works only while the punctuation categories are contiguous in the enum; the number and
    // symbol tests below rely on the same ordering.
    return k >= UC::ConnectorPunctuation && k <= UC::OtherPunctuation;
}
bool RtlIsNumber(UC k)
{
    return k >= UC::DecimalDigitNumber && k <= UC::OtherNumber;
}
bool RtlIsSymbol(UC k)
{
    return k >= UC::MathSymbol && k <= UC::OtherSymbol;
}
// Letters, digits and numbers of a left-to-right run.
bool RtlIsRunLetterOrNumber(char16_t c)
{
    const UC k = RtlCategory(c);
    return k == UC::LowercaseLetter || k == UC::UppercaseLetter || RtlIsNumber(k);
}
// Wider than RtlIsRunLetterOrNumber: symbols and punctuation may sit inside a run, but they do not
// make a space next to them part of it.
bool RtlIsRunCharacter(char16_t c)
{
    const UC k = RtlCategory(c);
    return k == UC::LowercaseLetter || k == UC::UppercaseLetter || RtlIsNumber(k) || RtlIsSymbol(k) ||
           (k >= UC::ConnectorPunctuation && k <= UC::OtherPunctuation);
}

// Isolated forms of the letters that never join the letter after them.
bool RtlIsNonJoining(char16_t c)
{
    switch (c)
    {
    case 0xFE80:
    case 0xFE81:
    case 0xFE83:
    case 0xFE87:
    case 0xFE8D:
    case 0xFE85:
    case 0xFEED:
    case 0xFEA9:
    case 0xFEAB:
    case 0xFEAD:
    case 0xFEAF:
    case 0xFB8A:
    case 0xFEEF:
        return true;
    default:
        return false;
    }
}

// Brackets must swap when the order is reversed: in "(Y)" with Y an Arabic letter, the closing
// bracket is visited first and written as "(", so the output still reads "(Y)".
char16_t RtlMirror(char16_t c)
{
    switch (c)
    {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'<':
        return u'>';
    case u'>':
        return u'<';
    default:
        return c;
    }
}

// The ligature base of lam followed by this alef, or 0.
char16_t RtlLamAlefBase(char16_t alef)
{
    switch (alef)
    {
    // Each base is two below the ligature's isolated form, because a merged lam takes only the
    // leading offset +2 or the middle offset +3: 0xFEF9 becomes 0xFEFB or 0xFEFC.
    case 0xFE8D:
        return 0xFEF9;
    case 0xFE83:
        return 0xFEF5;
    case 0xFE87:
        return 0xFEF7;
    case 0xFE81:
        return 0xFEF3;
    default:
        return 0;
    }
}

bool RtlIsDiacritic(char16_t c)
{
    return c >= 0x064B && c <= 0x0653;
}

// The two options belong to the main thread; the first fix claims it.
void RtlCheckThread()
{
    assert(srt::IsMainThread());
}

// Output and pending lists of the reordering, over one buffer each.
struct RtlUnits
{
    srt::Array<char16_t>* units;
    int32_t count;
    void Append(char16_t c) { units->data()[count++] = c; }
};
// Pending characters were collected right to left, so writing them out backwards restores their
// reading order. An empty list writes nothing.
void RtlFlush(RtlUnits& pending, RtlUnits& output)
{
    for (int32_t k = pending.count - 1; k >= 0; --k)
        output.Append(pending.units->data()[k]);
    pending.count = 0;
}

srt::String* RtlStringOf(const char16_t* units, int32_t count)
{
    return srt::StringFromUTF16(units, static_cast<size_t>(count));
}
} // namespace

void ArabicLetterTable::ctor()
{
    mappings = kvapi::NewObject<srt::List<ArabicLetterMapping>>();
    mappings->ctor();
    for (const kvlocalization::ArabicLetterRow& row : kvlocalization::kArabicLetterRows)
        mappings->Add(ArabicLetterMapping{row.letter, row.isolatedForm});
}

ArabicLetterTable* ArabicLetterTable::GetInstance()
{
    if (s_Instance == nullptr)
    {
        auto* table = kvapi::NewObject<ArabicLetterTable>();
        table->ctor();
        // Stored only after ctor has filled the rows, so the shared pointer never refers to a
        // half-built table.
        s_Instance = table;
    }
    return s_Instance;
}

// Linear search in which the first matching row wins; a character without a row comes back
// unchanged, which lets FixLine pass every character through.
int32_t ArabicLetterTable::Convert(int32_t c)
{
    const int32_t n = mappings->get_Count();
    const ArabicLetterMapping* rows = mappings->_items->data();
    for (int32_t i = 0; i < n; ++i)
        if (rows[i].letter == c)
            return rows[i].isolatedForm;
    return c;
}

void RtlTextFixer::InitOptions()
{
    showDiacritics = true;
    useArabicIndicDigits = false;
}

srt::String* RtlTextFixer::Fix(srt::String* text)
{
    // Drops diacritics and turns ASCII digits into Arabic-Indic ones, the opposite of the values
    // InitOptions sets.
    return FixWithOptions(text, false, true);
}

srt::String* RtlTextFixer::FixWithOptions(srt::String* text, bool keepDiacritics, bool arabicIndicDigits)
{
    RtlCheckThread();
    showDiacritics = keepDiacritics;
    useArabicIndicDigits = arabicIndicDigits;
    srt::StringOps* s = srt::Str(text);
    // Separators become a single newline character first, so one split handles both kinds of line
    // break.
    srt::String* separator = RtlStringOf(kvlocalization::kLineSeparatorText,
                                         kvlocalization::LiteralLength(kvlocalization::kLineSeparatorText));
    if (s->Contains(separator))
        s = srt::Str(s->Replace(separator, srt::StringNew("\n")));
    if (s->IndexOf(u'\n') < 0)
        return FixLine(s);
    // Lines are fixed one at a time because FixLine reverses its input; reversing the whole text
    // would put the last line first.
    srt::Array<srt::String*>* lines = s->Split(u'\n');
    auto* out = kvapi::NewObject<srt::StringBuilder>();
    out->ctor();
    out->Append(FixLine(lines->data()[0]));
    for (int32_t i = 1; i < lines->Length(); ++i)
    {
        out->Append(u'\n');
        out->Append(FixLine(lines->data()[i]));
    }
    return out->ToString_impl();
}

srt::String* RtlTextFixer::RemoveDiacritics(srt::String* line, DiacriticList** locations)
{
    auto* found = kvapi::NewObject<DiacriticList>();
    found->ctor();
    srt::String* input = srt::Checked(line);
    const int32_t n = input->length;
    srt::Array<char16_t>* kept = srt::Array<char16_t>::New(n);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = input->chars()[i];
        // The position is the index in the unstripped line, which is what RestoreDiacritics
        // compares with its write index.
        if (RtlIsDiacritic(c))
            found->Add(DiacriticLocation{c, i});
        else
            kept->data()[count++] = c;
    }
    *locations = found;
    // With nothing removed, the input string itself is returned, not a copy.
    return count == n ? input : RtlStringOf(kept->data(), count);
}

// The result holds only the slots written: a diacritic recorded before the
// first letter has no letter to stand by and is dropped, so no unwritten
// slot (a U+0000 that would cut the text at the renderer) reaches the output.
srt::Array<char16_t>* RtlTextFixer::RestoreDiacritics(srt::Array<char16_t>* letters, DiacriticList* locations)
{
    const int32_t n = letters->Length();
    const int32_t extra = locations->get_Count();
    srt::Array<char16_t>* result = srt::Array<char16_t>::New(n + extra);
    const DiacriticLocation* marks = locations->_items->data();
    int32_t t = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        result->data()[t++] = letters->data()[i];
        // Marks are stored in ascending position, so one pass picks up several on the same letter.
        // For letter, mark, mark the positions are 1 and 2: after the letter t is 1, the first
        // mark matches and moves t to 2, and then the second matches.
        for (int32_t k = 0; k < extra; ++k)
            if (marks[k].position == t)
                result->data()[t++] = marks[k].diacritic;
    }
    if (t == n + extra)
        return result;
    srt::Array<char16_t>* written = srt::Array<char16_t>::New(t);
    for (int32_t i = 0; i < t; ++i)
        written->data()[i] = result->data()[i];
    return written;
}

// True for characters that FixLine must not shape, since adding a form offset to them would give
// an unrelated character.
bool RtlTextFixer::IsIgnoredCharacter(char16_t c)
{
    if (RtlIsRunCharacter(c))
        return true;
    const bool inFormsB = c >= 0xFE70 && c <= 0xFEFF;
    // These four codes lie outside the 0xFE70 to 0xFEFF range but take the same form offsets.
    return !inFormsB && c != 0xFB56 && c != 0xFB7A && c != 0xFB8A && c != 0xFB92;
}

bool RtlTextFixer::IsMiddleLetter(srt::Array<char16_t>* a, int32_t i)
{
    const int32_t n = a->Length();
    if (i <= 0 || i >= n - 1)
        return false;
    const char16_t* u = a->data();
    const char16_t c = u[i], before = u[i - 1], after = u[i + 1];
    // A non-joining letter has no middle or leading form, so +3 or +2 would land on another
    // letter's code. It can only take the finishing offset.
    if (c == kRtlSpace || RtlIsNonJoining(c))
        return false;
    if (RtlIsNonJoining(before) || before == u'<' || before == u'>' || before == kRtlSpace || before == u'*' ||
        RtlIsPunctuation(before))
        return false;
    return after != kRtlSpace && after != u'\r' && after != u'A' && after != u'<' && after != u'>' &&
           after != kRtlHamza && !RtlIsPunctuation(after);
}

bool RtlTextFixer::IsFinishingLetter(srt::Array<char16_t>* a, int32_t i)
{
    // Unlike the middle test, this accepts the last index, and it never looks at the letter that
    // follows.
    if (i <= 0 || i >= a->Length())
        return false;
    const char16_t* u = a->data();
    const char16_t c = u[i], before = u[i - 1];
    if (before == kRtlSpace || before == u'*' || before == u'A' || before == u'<' || before == u'>' ||
        RtlIsNonJoining(before) || RtlIsPunctuation(before))
        return false;
    return c != kRtlSpace && c != kRtlHamza;
}

bool RtlTextFixer::IsLeadingLetter(srt::Array<char16_t>* a, int32_t i)
{
    const int32_t n = a->Length();
    if (i < 0 || i >= n - 1)
        return false;
    const char16_t* u = a->data();
    // The first character of a line has nothing before it to join and counts as following a break.
    if (i > 0)
    {
        const char16_t before = u[i - 1];
        const bool isBreak = before == kRtlSpace || before == u'*' || before == u'A' || before == u'<' ||
                             before == u'>' || RtlIsNonJoining(before) || RtlIsPunctuation(before);
        if (!isBreak)
            return false;
    }
    const char16_t c = u[i], after = u[i + 1];
    if (c == kRtlSpace || RtlIsNonJoining(c))
        return false;
    return after != kRtlSpace && after != kRtlHamza && !RtlIsPunctuation(after);
}

srt::String* RtlTextFixer::FixLine(srt::String* line)
{
    DiacriticList* locations = nullptr;
    srt::String* text = RemoveDiacritics(line, &locations);
    const int32_t n = text->length;
    // Neighbours are judged on origin, which keeps unjoined codes, while shaped codes go to final.
    // Sharing one array would break the tests: a shaped alef, 0xFE8E, is not in the non-joining
    // list.
    srt::Array<char16_t>* origin = srt::Array<char16_t>::New(n);
    srt::Array<char16_t>* final = srt::Array<char16_t>::New(n);
    ArabicLetterTable* table = ArabicLetterTable::GetInstance();
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = text->chars()[i];
        final->data()[i] = c;
        origin->data()[i] = static_cast<char16_t>(table->Convert(c));
    }
    char16_t* o = origin->data();
    char16_t* f = final->data();
    for (int32_t i = 0; i < n; ++i)
    {
        bool skipAlef = false;
        if (o[i] == kRtlLam && i < n - 1)
        {
            const char16_t base = RtlLamAlefBase(o[i + 1]);
            if (base != 0)
            {
                o[i] = base;
                // Only f gets the placeholder. The alef stays in o, where it is non-joining and
                // makes the next letter start a new group. Keeping the slot also keeps the indices
                // that RestoreDiacritics counts on.
                f[i + 1] = kRtlPlaceholder;
                skipAlef = true;
            }
        }
        if (!IsIgnoredCharacter(o[i]))
        {
            // The middle test must come first, because a middle letter can also pass the finishing
            // test. From lam 0xFEDD the results are 0xFEE0 middle, 0xFEDE finishing and 0xFEDF
            // leading. A letter that passes none keeps its input code.
            if (IsMiddleLetter(origin, i))
                f[i] = static_cast<char16_t>(o[i] + 3);
            else if (IsFinishingLetter(origin, i))
                f[i] = static_cast<char16_t>(o[i] + 1);
            else if (IsLeadingLetter(origin, i))
                f[i] = static_cast<char16_t>(o[i] + 2);
        }
        if (skipAlef)
            ++i;
        // For example '7' becomes 0x0667. That is still a decimal digit, so the reordering below
        // keeps numbers left to right.
        if (useArabicIndicDigits && o[i] >= u'0' && o[i] <= u'9')
            f[i] = static_cast<char16_t>(0x0660 + (o[i] - u'0'));
    }
    if (showDiacritics)
        final = RestoreDiacritics(final, locations);

    const int32_t m = final->Length();
    // RestoreDiacritics may have returned a new array, so f can be stale here and reading goes
    // through w.
    const char16_t* w = final->data();
    // Append has no bounds check. Length m is enough for both buffers because each input unit is
    // appended once and flushed at most once.
    RtlUnits output{srt::Array<char16_t>::New(m), 0};
    RtlUnits pending{srt::Array<char16_t>::New(m), 0};
    for (int32_t i = m - 1; i >= 0; --i)
    {
        const char16_t c = w[i];
        const bool inner = i > 0 && i < m - 1;
        if (RtlIsPunctuation(c) && inner && (RtlIsPunctuation(w[i - 1]) || RtlIsPunctuation(w[i + 1])))
            output.Append(RtlMirror(c));
        else if (c == kRtlSpace && inner && RtlIsRunLetterOrNumber(w[i - 1]) && RtlIsRunLetterOrNumber(w[i + 1]))
            pending.Append(c);
        else if (RtlIsRunCharacter(c))
            pending.Append(RtlMirror(c));
        else if (c >= 0xD800 && c <= 0xDFFF)
            pending.Append(c);
        else
        {
            RtlFlush(pending, output);
            if (c != kRtlPlaceholder)
                output.Append(c);
        }
    }
    // A run at the start of the line has no later character to trigger its flush.
    RtlFlush(pending, output);
    return RtlStringOf(output.units->data(), output.count);
}

void ArabicLetterMapping::RegisterClass(srt::ClassBuilder<ArabicLetterMapping>& c)
{
    c.field<&ArabicLetterMapping::letter>("letter");
    c.field<&ArabicLetterMapping::isolatedForm>("isolatedForm");
}

void ArabicLetterTable::RegisterClass(srt::ClassBuilder<ArabicLetterTable>& c)
{
    // Registered as "instance", so lookup by name must use that and not the C++ member name.
    c.static_field<&ArabicLetterTable::s_Instance>("instance", srt::Private);
    c.field<&ArabicLetterTable::mappings>("mappings", srt::Private);
    c.method<&ArabicLetterTable::GetInstance>("GetInstance");
    c.method<&ArabicLetterTable::Convert>("Convert");
}

void DiacriticLocation::RegisterClass(srt::ClassBuilder<DiacriticLocation>& c)
{
    c.field<&DiacriticLocation::diacritic>("diacritic");
    c.field<&DiacriticLocation::position>("position");
}

void RtlTextFixer::RegisterClass(srt::ClassBuilder<RtlTextFixer>& c)
{
    // Abstract and sealed together mark a static class, which can be neither instantiated nor
    // derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&RtlTextFixer::showDiacritics>("showDiacritics");
    c.static_field<&RtlTextFixer::useArabicIndicDigits>("useArabicIndicDigits");
    c.method<&RtlTextFixer::InitOptions>("InitOptions");
    c.method<&RtlTextFixer::Fix>("Fix");
    c.method<&RtlTextFixer::FixWithOptions>("FixWithOptions");
    c.method<&RtlTextFixer::FixLine>("FixLine");
    c.method<&RtlTextFixer::RestoreDiacritics>("RestoreDiacritics");
    c.method<&RtlTextFixer::IsIgnoredCharacter>("IsIgnoredCharacter");
    c.method<&RtlTextFixer::IsMiddleLetter>("IsMiddleLetter");
    c.method<&RtlTextFixer::IsFinishingLetter>("IsFinishingLetter");
    c.method<&RtlTextFixer::IsLeadingLetter>("IsLeadingLetter");
}

void RegisterRtlTypes(srt::ImageBuilder& image)
{
    image.add<ArabicLetterMapping>("", "ArabicLetterMapping");
    image.add<ArabicLetterTable>("", "ArabicLetterTable");
    image.add<DiacriticLocation>("", "DiacriticLocation");
    image.add<RtlTextFixer>("", "RtlTextFixer");
    // The list types used for the letter rows and the diacritic locations are registered alongside
    // their element types.
    image.add_generic<srt::List<ArabicLetterMapping>>();
    image.add_generic<DiacriticList>();
}
} // namespace kvgame
