/*
 * Checks the runtime's text code by feeding it script strings and boxed values and comparing the
 * results as UTF-8. Several tests walk a table of inputs and expected texts, where a failing input
 * is matched by the full name of the exception that test::Thrown reports. The number tests also
 * switch the process to a comma-decimal locale while they run, since the results must stay the
 * same there. The last test reaches the same members by name through their classes instead of
 * calling them directly.
 */
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"
#include "Platform/ScriptRuntime/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using namespace srt;

namespace
{
// Starts the runtime before each test, because strings, boxes and arrays here are runtime objects.
// The ASSERT in SetUp keeps a test body from running when the start fails. S and U convert between
// UTF-8 and script strings, so a mismatch prints as readable text.
class ScriptText : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }
    static String* S(const char* utf8) { return StringNew(utf8); }
    static std::string U(String* s) { return StringToUTF8(s); }
    static test::Key* NewKey(int32_t id)
    {
        auto* k = static_cast<test::Key*>(ObjectNew(ClassOf<test::Key>()));
        k->id = id;
        return k;
    }
};

// Switches the process to a locale with ',' as its decimal point (made with
// localedef when none is installed) and back.
class CommaDecimalLocale
{
public:
    // The name returned by setlocale may be overwritten by the next setlocale call, so it is
    // copied into a std::string before any switch.
    CommaDecimalLocale() : m_Saved(std::setlocale(LC_ALL, nullptr))
    {
        // Loading a locale by name is not enough to accept it: Comma() then proves that printf
        // really writes a comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr && Comma())
                return;
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/kavel-locale-XXXXXX";
        if (mkdtemp(dir) == nullptr)
            return;
        // Stored before localedef runs, so the destructor removes the directory even when building
        // the locale fails.
        m_Dir = dir;
        const std::string make = "localedef -i de_DE -f UTF-8 " + m_Dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        // glibc looks for locales under LOCPATH, so it must be set before the setlocale call that
        // should find the new one.
        setenv("LOCPATH", m_Dir.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaDecimalLocale()
    {
        // The old locale comes back before its temporary replacement is deleted. m_Dir stays empty
        // when an installed locale was used or no directory could be made, and then nothing is
        // removed.
        std::setlocale(LC_ALL, m_Saved.c_str());
        unsetenv("LOCPATH");
        if (!m_Dir.empty())
            std::system(("rm -rf '" + m_Dir + "'").c_str());
    }
    // printf itself now writes "1,5".
    static bool Comma()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

private:
    std::string m_Saved;
    std::string m_Dir;
};

// Each row goes through the array overload of Format; the one-argument and two-argument overloads
// are checked after the table.
TEST_F(ScriptText, CompositeFormatting)
{
    struct Case
    {
        const char* format;
        std::vector<Object*> args;
        const char* text; // null: FormatException
    };
    // Widths are minimums: 42 with width 5 gets three spaces, on the left or, for -5, on the
    // right. "{{{0}}}" reads as an escaped brace, an item and another escaped brace. The failing
    // rows cover unclosed items, missing or negative indexes, a comma without a width, a brace
    // inside an item format, an unknown specifier and an index too large to read.
    const Case cases[] = {
        {"{0}: {1:0.0}", {S("hp"), Box(2.25)}, "hp: 2.3"},
        {"[{0,5}]", {Box(int32_t{42})}, "[   42]"},
        {"[{0,-5}]", {Box(int32_t{42})}, "[42   ]"},
        {"[{0 , 4 :D2}]", {Box(int32_t{7})}, "[  07]"},
        {"{0:F2}/{0:N0}", {Box(1234.5678)}, "1234.57/1,235"},
        {"{{{0}}} {{}}", {Box(int32_t{5})}, "{5} {}"},
        {"{1}{0}{1}", {S("a"), S("b")}, "bab"},
        {"<{0}>", {nullptr}, "<>"},
        {"{0} {1} {2}", {NewKey(3), Box(test::Kind::Large), Box(true)}, "Key 3 Large True"},
        {"{0:0}", {S("not a number")}, "not a number"}, // the format is for numbers only
        {"{", {}, nullptr},
        {"{0", {Box(1)}, nullptr},
        {"{a}", {Box(1)}, nullptr},
        {"}", {}, nullptr},
        {"{1}", {Box(1)}, nullptr},
        {"{-1}", {Box(1)}, nullptr},
        {"{0,}", {Box(1)}, nullptr},
        {"{0:0{}", {Box(1)}, nullptr},
        {"{0:Q}", {Box(1)}, nullptr},
        {"{99999999999}", {Box(1)}, nullptr},
    };
    for (const Case& c : cases)
    {
        auto* args = Array<Object*>::New(static_cast<intptr_t>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i)
            args->data()[i] = c.args[i];
        if (c.text == nullptr)
        {
            EXPECT_EQ(test::Thrown([&] { StringOps::Format(S(c.format), args); }), "System.FormatException")
                << c.format;
            continue;
        }
        String* out = nullptr;
        EXPECT_EQ(test::Thrown([&] { out = StringOps::Format(S(c.format), args); }), "") << c.format;
        EXPECT_EQ(U(out), c.text) << c.format;
    }
    EXPECT_EQ(U(StringOps::Format(S("{0}-{1}"), S("x"), Box(int16_t{-3}))), "x--3");
    // The cast selects the single-object overload over the array one, so the null format is what
    // raises.
    EXPECT_EQ(test::Thrown([] { StringOps::Format(nullptr, static_cast<Object*>(nullptr)); }),
              "System.ArgumentNullException");
}

// A step that went through locale-aware printf would write "1,5" here, so a plain "1.5" shows that
// the locale plays no part.
TEST_F(ScriptText, NumbersInTheInvariantCultureWhateverTheLocale)
{
    CommaDecimalLocale locale;
    // Without a comma locale the rows would also pass for code that follows the locale, so the
    // test reports a skip.
    if (!CommaDecimalLocale::Comma())
        GTEST_SKIP() << "no comma-decimal locale could be made";
    const float third = 1.0f / 3;
    struct Case
    {
        // Holding a call instead of a finished string delays the formatting to the loop, where an
        // exception from one row can be caught and compared.
        std::function<String*()> format;
        const char* text; // null: FormatException
    };
    // Rounding works on decimal digits, half away from zero: 2.25 gives "2.3", -2.5 gives "-3",
    // and 1.005 under F2 gives "1.01". A value that rounds to zero loses its sign, so -0.04 prints
    // "0.0". Without a format a float shows up to 7 significant digits and a double 15; R adds
    // digits when the shorter text would not read back equal, as for 0.1 + 0.2.
    const Case cases[] = {
        {[] { return NumberToString(int32_t{-1234567}); }, "-1234567"},
        {[] { return NumberToString(int32_t{-1234567}, S("N0")); }, "-1,234,567"},
        {[] { return NumberToString(int32_t{5}, S("D2")); }, "05"},
        {[] { return NumberToString(int32_t{-5}, S("D2")); }, "-05"},
        {[] { return NumberToString(int32_t{123}, S("D2")); }, "123"},
        {[] { return NumberToString(int32_t{3}, S("F2")); }, "3.00"},
        {[] { return NumberToString(int32_t{7}, S("0.0")); }, "7.0"},
        {[] { return NumberToString(int16_t{-1}); }, "-1"},
        {[] { return NumberToString(uint8_t{255}, S("0")); }, "255"},
        {[] { return NumberToString(std::numeric_limits<int64_t>::min()); }, "-9223372036854775808"},
        {[] { return NumberToString(1.5f); }, "1.5"},
        {[] { return NumberToString(0.1f); }, "0.1"},
        {[=] { return NumberToString(third); }, "0.3333333"},
        {[] { return NumberToString(1.0 / 3); }, "0.333333333333333"},
        {[] { return NumberToString(1e20); }, "1E+20"},
        {[] { return NumberToString(0.00001); }, "1E-05"},
        {[] { return NumberToString(-0.0); }, "0"},
        {[] { return NumberToString(std::nan("")); }, "NaN"},
        {[] { return NumberToString(-INFINITY, S("F2")); }, "-Infinity"},
        {[] { return NumberToString(2.25, S("0.0")); }, "2.3"},
        {[] { return NumberToString(-0.04, S("0.0")); }, "0.0"},
        {[] { return NumberToString(2.5, S("0")); }, "3"},
        {[] { return NumberToString(-2.5, S("0")); }, "-3"},
        {[] { return NumberToString(0.5, S("#.##")); }, ".5"},
        {[] { return NumberToString(1234.5, S("#,##0.00")); }, "1,234.50"},
        {[] { return NumberToString(2.5, S("0.##")); }, "2.5"},
        {[] { return NumberToString(1.005, S("F2")); }, "1.01"},
        {[] { return NumberToString(999.996, S("F2")); }, "1000.00"},
        {[] { return NumberToString(1234567.891, S("N")); }, "1,234,567.89"},
        {[] { return NumberToString(0.1f, S("F2")); }, "0.10"},
        {[] { return NumberToString(12.5f, S("0.0")); }, "12.5"},
        {[] { return NumberToString(0.1, S("R")); }, "0.1"},
        {[] { return NumberToString(0.1 + 0.2, S("R")); }, "0.30000000000000004"},
        {[] { return NumberToString(1.5, S("D2")); }, nullptr},
        {[] { return NumberToString(int32_t{1}, S("Q")); }, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        if (c.text == nullptr)
        {
            EXPECT_EQ(test::Thrown([&] { c.format(); }), "System.FormatException") << "case " << i;
            continue;
        }
        EXPECT_EQ(U(c.format()), c.text) << "case " << i;
    }
    // Boxed values print the same way.
    EXPECT_EQ(U(ObjectToString(Box(2.5f))), "2.5");
    EXPECT_EQ(U(ObjectToString(Box(1e-7))), "1E-07");
}

TEST_F(ScriptText, ParsingInTheInvariantCulture)
{
    // No skip here: the expected values do not depend on the locale, and a comma locale makes the
    // check stricter when one is found.
    CommaDecimalLocale locale;
    struct IntCase
    {
        const char* text;
        int32_t value;
        const char* exception;
    };
    // -2147483648 is the smallest int32 and fits, while 2147483648 is one above the largest.
    // Digits that do not fit are an overflow, however many there are; a missing digit, a point or
    // an inner space is a format error.
    const IntCase ints[] = {
        {"42", 42, ""},
        {"  -17\t", -17, ""},
        {"+5", 5, ""},
        {"-2147483648", std::numeric_limits<int32_t>::min(), ""},
        {"2147483648", 0, "System.OverflowException"},
        {"99999999999999999999999", 0, "System.OverflowException"},
        {"abc", 0, "System.FormatException"},
        {"", 0, "System.FormatException"},
        {"-", 0, "System.FormatException"},
        {"1.5", 0, "System.FormatException"},
        {"1 2", 0, "System.FormatException"},
    };
    for (const IntCase& c : ints)
    {
        // -99 is no expected value in the table, so it shows up if a result is never written. For
        // failing rows the table's 0 is what TryParse must store.
        int32_t value = -99;
        EXPECT_EQ(test::Thrown([&] { value = Parse<int32_t>(S(c.text)); }), c.exception) << c.text;
        int32_t tried = -99;
        EXPECT_EQ(TryParse<int32_t>(S(c.text), tried), *c.exception == 0) << c.text;
        EXPECT_EQ(tried, c.value) << c.text;
    }
    EXPECT_EQ(test::Thrown([] { Parse<int32_t>(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(test::Thrown([] { Parse<uint8_t>(S("256")); }), "System.OverflowException");
    // A minus sign is valid syntax for an unsigned type, so -1 is out of range and not malformed.
    EXPECT_EQ(test::Thrown([] { Parse<uint8_t>(S("-1")); }), "System.OverflowException");
    EXPECT_EQ(Parse<int16_t>(S("-32768")), -32768);
    EXPECT_EQ(Parse<int64_t>(S("-9223372036854775808")), std::numeric_limits<int64_t>::min());

    struct FloatCase
    {
        const char* text;
        double value;
        const char* exception;
    };
    // A comma is a group separator wherever it follows a digit of the integer part, so "1,5" is
    // 15, but ",5" has no digit before it and fails. Too small a value reads as 0, while too large
    // a one overflows: "12345678901234567890e300" is about 1.2e319, although an exponent of 300
    // alone would fit.
    const FloatCase doubles[] = {
        {"1.5", 1.5, ""},        {" -0.25 ", -0.25, ""},   {"1,234.5", 1234.5, ""},   {"1,5", 15, ""},
        {"-1e3", -1000, ""},     {"2.5E-3", 0.0025, ""},   {".5", 0.5, ""},           {"Infinity", INFINITY, ""},
        {"1e999", 0, "System.OverflowException"},          {"1e-999", 0, ""},         {"1.", 1, ""},
        {"1e", 0, "System.FormatException"},               {"e5", 0, "System.FormatException"},
        {",5", 0, "System.FormatException"},               {"1.5.5", 0, "System.FormatException"},
        {"0.00001e-400", 0, ""},                           {"123456e-1", 12345.6, ""},
        {"12345678901234567890e300", 0, "System.OverflowException"},
        {"0.0000000001e-330", 0, ""},
    };
    for (const FloatCase& c : doubles)
    {
        double value = -99;
        EXPECT_EQ(test::Thrown([&] { value = Parse<double>(S(c.text)); }), c.exception) << c.text;
        if (*c.exception == 0)
            EXPECT_EQ(value, c.value) << c.text;
    }
    // Too large despite a negative exponent: 10^400 x 10^-10.
    const std::string huge = "1" + std::string(400, '0') + "e-10";
    EXPECT_EQ(test::Thrown([&] { Parse<double>(S(huge.c_str())); }), "System.OverflowException");
    EXPECT_TRUE(std::isnan(Parse<double>(S("NaN"))));
    EXPECT_EQ(Parse<float>(S("0.1")), 0.1f);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the range is checked
    // again for float.
    EXPECT_EQ(test::Thrown([] { Parse<float>(S("1e39")); }), "System.OverflowException");
    float f = 1;
    EXPECT_FALSE(TryParse<float>(S("x"), f));
    EXPECT_EQ(f, 0);
}

TEST_F(ScriptText, StringMembers)
{
    String* s = S("  Hello, World  ");
    EXPECT_EQ(U(Str(s)->Trim()), "Hello, World");
    String* t = Str(s)->Trim();
    EXPECT_EQ(U(Str(t)->Substring(7)), "World");
    EXPECT_EQ(U(Str(t)->Substring(0, 5)), "Hello");
    // t has 12 units. A start of 12 would still be allowed and give an empty string; 13 is past
    // the end, and so is 5 + 9 = 14.
    EXPECT_EQ(test::Thrown([&] { Str(t)->Substring(13); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(test::Thrown([&] { Str(t)->Substring(5, 9); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(U(Str(t)->ToUpperInvariant()), "HELLO, WORLD");
    EXPECT_EQ(U(Str(S("\xc3\x89T\xc3\xa9"))->ToLowerInvariant()), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(U(Str(S("7"))->PadLeft(3, u'0')), "007");
    EXPECT_EQ(U(Str(S("1234"))->PadLeft(3)), "1234");
    EXPECT_EQ(U(Str(S("a.b.c"))->Replace(S("."), S("::"))), "a::b::c");
    EXPECT_EQ(U(Str(S("a.b.c"))->Replace(S("."), nullptr)), "abc");
    EXPECT_EQ(U(Str(S("a.b"))->Replace(u'.', u'-')), "a-b");
    // An empty search text would match without moving forward, so it is rejected.
    EXPECT_EQ(test::Thrown([] { Str(S("a"))->Replace(S(""), S("x")); }), "System.ArgumentException");

    struct SearchCase
    {
        const char* what;
        int32_t got;
        int32_t expected;
    };
    // Positions used below: '/' at 4 and 11, "Level" at 5 and 12, '.' at 18.
    String* path = S("Data/Levels/Level1.bytes");
    auto* seps = Array<char16_t>::New(2);
    seps->data()[0] = u'/';
    seps->data()[1] = u'.';
    const SearchCase searches[] = {
        {"IndexOf char", Str(path)->IndexOf(u'/'), 4},
        {"IndexOf char from", Str(path)->IndexOf(u'/', 5), 11},
        {"IndexOf string", Str(path)->IndexOf(S("Level")), 5},
        {"IndexOf string from", Str(path)->IndexOf(S("Level"), 6), 12},
        {"IndexOf ignoring case", Str(path)->IndexOf(S("LEVEL1"), StringComparison::OrdinalIgnoreCase), 12},
        {"IndexOf ordinal", Str(path)->IndexOf(S("LEVEL1"), StringComparison::Ordinal), -1},
        {"IndexOf empty", Str(path)->IndexOf(S("")), 0},
        {"LastIndexOf char", Str(path)->LastIndexOf(u'/'), 11},
        {"LastIndexOf string", Str(path)->LastIndexOf(S("Level")), 12},
        {"LastIndexOf ignoring case", Str(path)->LastIndexOf(S("levels"), StringComparison::OrdinalIgnoreCase), 5},
        {"LastIndexOfAny", Str(path)->LastIndexOfAny(seps), 18},
        {"missing", Str(path)->IndexOf(S("xyz")), -1},
    };
    for (const SearchCase& c : searches)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(Str(path)->StartsWith(S("Data/")));
    EXPECT_FALSE(Str(path)->StartsWith(S("data/")));
    EXPECT_TRUE(Str(path)->StartsWith(S("data/"), StringComparison::OrdinalIgnoreCase));
    EXPECT_TRUE(Str(path)->EndsWith(S(".bytes")));
    EXPECT_TRUE(Str(path)->EndsWith(S(".BYTES"), StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(Str(S("s"))->EndsWith(S("bytes")));
    EXPECT_TRUE(Str(path)->Contains(S("Levels")));
    EXPECT_FALSE(Str(path)->Contains(S("levels")));
    EXPECT_TRUE(Str(path)->Contains(S("levels"), StringComparison::OrdinalIgnoreCase));
    EXPECT_EQ(test::Thrown([&] { Str(path)->Contains(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(test::Thrown([] { Str(nullptr); }), "System.NullReferenceException");

    Array<String*>* parts = Str(path)->Split(seps);
    ASSERT_EQ(parts->Length(), 4);
    EXPECT_EQ(U(parts->data()[3]), "bytes");
    // Adjacent and trailing separators yield empty fields, so there are four, and Join puts a
    // separator between all of them.
    Array<String*>* fields = Str(S("a,,b,"))->Split(u',');
    ASSERT_EQ(fields->Length(), 4);
    EXPECT_EQ(U(fields->data()[1]), "");
    EXPECT_EQ(U(StringOps::Join(S(", "), fields)), "a, , b, ");
    EXPECT_EQ(U(StringOps::Concat(S("a"), nullptr, S("c"))), "ac");
    EXPECT_EQ(U(StringOps::Concat(Box(int32_t{1}), S("x"))), "1x");

    EXPECT_TRUE(StringOps::Equals(S("Skin"), S("SKIN"), StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(StringOps::Equals(S("Skin"), S("SKIN"), StringComparison::Ordinal));
    EXPECT_TRUE(Str(S("x"))->Equals(S("x"), StringComparison::Ordinal));
    // By code unit 'B' (0x42) comes before 'a' (0x61). Ignoring case compares 'B' with 'A', which
    // reverses the order.
    EXPECT_LT(StringOps::Compare(S("B"), S("a"), StringComparison::Ordinal), 0);
    EXPECT_GT(StringOps::Compare(S("B"), S("a"), StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_EQ(StringOps::Compare(S("abc"), S("ABC"), StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_LT(StringOps::CompareOrdinal(S("ab"), S("abc")), 0);
    EXPECT_LT(StringOps::CompareOrdinal(nullptr, S("")), 0);
    EXPECT_EQ(test::Thrown([] { StringOps::Equals(S("a"), S("a"), static_cast<StringComparison>(9)); }),
              "System.ArgumentException");
}

TEST_F(ScriptText, EnumNamesAndStringBuilder)
{
    EXPECT_EQ(U(EnumToString(test::Kind::Large)), "Large");
    EXPECT_EQ(U(EnumToString(static_cast<test::Kind>(5))), "5");
    EXPECT_EQ(U(EnumToString(FileMode::Open)), "Open");
    EXPECT_EQ(U(EnumToString(StringComparison::OrdinalIgnoreCase)), "OrdinalIgnoreCase");

    auto* b = static_cast<StringBuilder*>(ObjectNew(ClassOf<StringBuilder>()));
    b->ctor_value(S("Year "));
    b->Append(int32_t{1042})->Append(u':')->Append(S(" "))->AppendFormat(S("{0:0.0} gold"), Box(12.25f));
    EXPECT_EQ(U(ObjectToString(b)), "Year 1042: 12.3 gold");
    // Insert gives ">> Year 1042: 12.3 gold"; removing 5 units from position 3 then takes out
    // "Year ".
    b->Insert(0, S(">> "))->Remove(3, 5);
    EXPECT_EQ(U(b->ToString_impl()), ">> 1042: 12.3 gold");
    EXPECT_EQ(b->get_Length(), 18);
    b->set_Length(7);
    EXPECT_EQ(U(b->ToString_impl()), ">> 1042");
    // With 7 units left, removing 3 from position 5 would need 8. Inserting is allowed up to
    // position 7, the end, so 8 fails.
    EXPECT_EQ(test::Thrown([&] { b->Remove(5, 3); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(test::Thrown([&] { b->Insert(8, S("x")); }), "System.ArgumentOutOfRangeException");
    // Goes far beyond the 23 units held at most so far, so the length has to stay right across
    // moves to larger arrays.
    for (int i = 0; i < 1000; ++i)
        b->Append(u'x');
    EXPECT_EQ(b->get_Length(), 1007);
}

TEST_F(ScriptText, MembersAreRegisteredOnTheirClasses)
{
    // Two registered Format overloads take two parameters. The call below passes a boxed int, so
    // it relies on the lookup giving the one that takes a single object and not an array.
    const Method* format = ClassGetMethodByName(ClassOf<String>(), "Format", 2);
    ASSERT_NE(format, nullptr);
    void* args[] = {S("<{0,3}>"), Box(int32_t{9})};
    Object* exception = nullptr;
    Object* text = MethodInvoke(format, nullptr, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(U(static_cast<String*>(text)), "<  9>");

    const Method* parse = ClassGetMethodByName(ClassOf<int32_t>(), "Parse", 1);
    ASSERT_NE(parse, nullptr);
    void* parseArgs[] = {S("x")};
    MethodInvoke(parse, nullptr, parseArgs, &exception, false);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassGetFullName(exception->klass), "System.FormatException");

    const Method* toString = ClassGetMethodByName(ClassOf<double>(), "ToString", 1);
    ASSERT_NE(toString, nullptr);
    // Cleared first, because it still holds the exception from Parse and the check below expects
    // null.
    exception = nullptr;
    void* formatArgs[] = {S("F1")};
    Object* fixed = MethodInvoke(toString, Box(2.25), formatArgs, &exception, false);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(U(static_cast<String*>(fixed)), "2.3");
}
} // namespace
