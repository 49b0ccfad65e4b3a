/*
 * Checks how script objects lie in memory by reading raw bytes at fixed offsets and comparing them
 * with typed C++ access and with the offsets and sizes in the class records. The fixture brings up
 * the shared test runtime before each test body, because the class records and allocations used
 * here need it. The later tests turn to array bounds, string conversion and the numeric locale
 * that start leaves behind.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace srt;

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The build stops if a layout changes, before any test can run. Objects begin with a 16-byte
// header. A string has its 4-byte length at 16 and its characters right behind it at 20, while an
// array has its length at 24 and its elements from 32.
static_assert(sizeof(Object) == 16);
static_assert(offsetof(String, length) == 16);
static_assert(offsetof(String, firstChar) == 20);
static_assert(offsetof(ArrayBase, length) == 24);
static_assert(sizeof(ArrayBase) == 32);
static_assert(offsetof(test::EngineObject, m_CachedPtr) == 16);
#pragma GCC diagnostic pop

class ScriptLayout : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test touches a runtime that
    // did not start.
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }
};

TEST_F(ScriptLayout, FieldsBoxesAndArraysSitWhereTheContractSays)
{
    const Class* engineObject = ClassFromName(ImageOpen("KavelEngine.dll"), "KavelEngine", "Object");
    ASSERT_NE(engineObject, nullptr);
    EXPECT_EQ(engineObject->fields[0]->offset, 16);
    // A derived wrapper keeps the native pointer first.
    auto* enemy = reinterpret_cast<test::Enemy*>(ObjectNew(ClassOf<test::Enemy>()));
    ASSERT_NE(enemy, nullptr);
    enemy->m_CachedPtr.value = 0x1234;
    EXPECT_EQ(*reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(enemy) + 16), 0x1234);
    // Compares the registered offset with the distance the compiler really used, so the check
    // holds even if fields are added before hp.
    EXPECT_EQ(ClassGetFieldByName(ClassOf<test::Enemy>(), "hp")->offset,
              static_cast<int32_t>(reinterpret_cast<char*>(&enemy->hp) - reinterpret_cast<char*>(enemy)));

    test::Vec2 v{3, 4};
    Object* box = ValueBox(ClassOf<test::Vec2>(), &v);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ObjectUnbox(box), reinterpret_cast<char*>(box) + 16);
    EXPECT_EQ(static_cast<test::Vec2*>(ObjectUnbox(box))->y, 4.0f);
    // y lies 4 bytes into Vec2, and 16 + 4 = 20. Code that holds a bare Vec2 instead of a box must
    // subtract the header before using this offset.
    EXPECT_EQ(ClassGetFieldByName(ClassOf<test::Vec2>(), "y")->offset, 20); // value-type offsets count the header

    auto* doubles = Array<double>::New(5);
    ASSERT_NE(doubles, nullptr);
    for (int i = 0; i < 5; ++i)
        (*doubles)[i] = i * 1.5;
    // Element 4 is read at byte 32 + 8 * 4 = 64 and must be 6.0. Multiples of 1.5 this small are
    // exact in binary, so plain equality works.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*reinterpret_cast<double*>(reinterpret_cast<char*>(doubles) + 32 + 8 * i), i * 1.5);
    EXPECT_EQ(ArrayLength(doubles), 5u);
    EXPECT_EQ(ArrayLength(nullptr), 0u);

    String* s = StringNew("abc");
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + 16), 3);
    EXPECT_EQ(reinterpret_cast<char16_t*>(reinterpret_cast<char*>(s) + 20)[1], u'b');
}

TEST_F(ScriptLayout, ArrayElementSizesFollowTheElementClass)
{
    struct Case
    {
        const Class* element;
        uint32_t size;
    };
    // Vec2 stores its two floats inline and Flags8 takes the one byte of its base type, while
    // references take a pointer.
    const Case cases[] = {{ClassOf<bool>(), 1},         {ClassOf<char16_t>(), 2},   {ClassOf<int32_t>(), 4},
                          {ClassOf<double>(), 8},       {ClassOf<test::Vec2>(), 8}, {ClassOf<test::Flags8>(), 1},
                          {ClassOf<test::Enemy*>(), 8}, {ClassOf<String*>(), 8}};
    for (const Case& c : cases)
    {
        ArrayBase* a = ArrayNew(c.element, 3);
        ASSERT_NE(a, nullptr) << c.element->name;
        EXPECT_EQ(a->klass->elementClass, c.element);
        EXPECT_EQ(c.element->elementSize, c.size) << c.element->name;
        // ArrayNew and ArrayClassGet must give the same class record, since array classes are
        // compared by pointer.
        EXPECT_EQ(a->klass, ArrayClassGet(c.element, 1));
        EXPECT_EQ(a->klass->typeCode, kTypeSZArray);
    }
}

TEST_F(ScriptLayout, ArrayIndexingAndBadLengthsRaise)
{
    auto* a = Array<int32_t>::New(2);
    // The index equal to the length is the first one refused.
    EXPECT_THROW((*a)[2], ScriptException);
    EXPECT_THROW((*a)[-1], ScriptException);
    try
    {
        // A negative length raises, but a length that is merely too large does not: the 2^60
        // elements of 8 bytes requested below come back as null, so callers have to handle both.
        ArrayNew(ClassOf<int32_t>(), -1);
        FAIL();
    }
    catch (const ScriptException& e)
    {
        EXPECT_EQ(e.Get()->klass, ClassOf<OverflowException>());
    }
    // More than memory can hold: a null array, not a crash.
    EXPECT_EQ(ArrayNew(ClassOf<int64_t>(), intptr_t{1} << 60), nullptr);
    EXPECT_EQ(ArrayNew(nullptr, 3), nullptr);
}

TEST_F(ScriptLayout, StringsConvertBetweenUtf8AndUtf16)
{
    struct Case
    {
        const char16_t* utf16;
        size_t length;
        const char* utf8;
    };
    const Case cases[] = {
        {u"", 0, ""},
        {u"plain", 5, "plain"},
        {u"\u00e9\u4e2d", 2, "\xc3\xa9\xe4\xb8\xad"},
        {u"\U0001F600", 2, "\xf0\x9f\x98\x80"}, // surrogate pair: one 4-byte sequence
        {u"a\xd800z", 3, "a\xed\xa0\x80z"},     // lone surrogate: 3 bytes
    };
    for (const Case& c : cases)
    {
        String* s = StringFromUTF16(c.utf16, c.length);
        EXPECT_EQ(StringToUTF8(s), c.utf8);
        // Only well-formed text can make the trip back. The lone surrogate case starts with 'a',
        // so the search for byte ed is what leaves it out. Characters from U+D000 to U+D7FF also
        // encode with a leading ed, so a new case using them would skip this half as well.
        if (c.utf16[0] != 0xd800 && std::strchr(c.utf8, '\xed') == nullptr)
        {
            String* back = StringNew(c.utf8);
            ASSERT_EQ(back->length, static_cast<int32_t>(c.length));
            // The length counts UTF-16 units, not characters: the emoji has length 2 and compares
            // 4 bytes.
            EXPECT_EQ(std::memcmp(back->chars(), c.utf16, c.length * 2), 0);
        }
    }
    EXPECT_EQ(StringToUTF8(nullptr), "");
    EXPECT_EQ(StringNew(nullptr), nullptr);
}

TEST_F(ScriptLayout, StringNewUtf16TakesExactlyTheGivenBytes)
{
    const char bytes[] = {'a', 'b', 'c', 'd'}; // no terminating zero
    // The input is UTF-8 and the count is in bytes; the 'd' behind the third byte must not be read
    // into the string.
    String* s = StringNewUTF16(bytes, 3);
    EXPECT_EQ(s->length, 3);
    EXPECT_EQ(StringToUTF8(s), "abc");
    EXPECT_EQ(StringNewUTF16(bytes, 0)->length, 0);
    // A cut multi-byte sequence becomes one U+FFFD, stray bytes one each.
    String* bad = StringNewUTF16("\xe4\xb8", 2);
    ASSERT_EQ(bad->length, 1);
    EXPECT_EQ(bad->chars()[0], u'\xfffd');
    // Decoded naively, c0 af would give 0x2f, a slash, which has a one-byte form.
    EXPECT_EQ(StringNewUTF16("\xc0\xaf", 2)->chars()[0], u'\xfffd'); // overlong
}

TEST_F(ScriptLayout, NumbersKeepTheDecimalPointAfterStart)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    // A null locale argument only queries the setting. Under a locale with a decimal comma, the
    // snprintf above would print 1,50 and strtod would stop after the 2.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}
} // namespace
