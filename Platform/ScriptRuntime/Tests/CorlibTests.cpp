/*
 * Exercises the runtime's object services from native code: equality, hashing, text, method
 * invocation, collections, strings and arrays. Each test starts from a fixture that refuses to go
 * on unless the test runtime is up. Values are boxed or allocated as script objects and handed to
 * the Object-level functions, which have to find the behaviour of the actual class. Most tests are
 * tables of cases walked by one loop, so a new case is usually one more row whose label or class
 * name shows up in the failure message.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace srt;

namespace
{
class ScriptCorlib : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }

    // T is deduced from the argument and decides the class of the box, so the tables spell out
    // literal types: int32_t{42} and int64_t{42} become objects of two classes.
    template <class T> static Object* Boxed(T value) { return Box(value); }
    // Returns a new object on each call, so two keys of one id can only compare equal through the
    // class's own Equals, not by identity.
    static test::Key* NewKey(int32_t id)
    {
        auto* k = static_cast<test::Key*>(ObjectNew(ClassOf<test::Key>()));
        k->id = id;
        return k;
    }
};

TEST_F(ScriptCorlib, EqualsAndGetHashCodeDispatchOnTheObjectsClass)
{
    auto* enemy = ObjectNew(ClassOf<test::Enemy>());
    // Both entries get their own string and their own boxed int. Comparing the raw references in
    // the fields would call them different; they are equal only if each field is compared through
    // Equals.
    auto* entryA = Boxed(DictionaryEntry{StringNew("k"), Boxed(int32_t{1})});
    auto* entryB = Boxed(DictionaryEntry{StringNew("k"), Boxed(int32_t{1})});
    // Used with both signs below: nan and -nan differ in their sign bit, so a bitwise comparison
    // or hash would tell them apart.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Object* a;
        Object* b;
        bool equal;
    };
    // Equality needs the same class as well as the same value, as the int and long row shows. The
    // floating-point rows go beyond the C++ operator, for which NaN never equals itself.
    const Case cases[] = {
        {"same object", enemy, enemy, true},
        {"two objects of one class", enemy, ObjectNew(ClassOf<test::Enemy>()), false},
        {"null", enemy, nullptr, false},
        {"strings of equal text", StringNew("caf\xc3\xa9"), StringNew("caf\xc3\xa9"), true},
        {"strings of other text", StringNew("a"), StringNew("b"), false},
        {"string and object", StringNew("Game.Enemy"), enemy, false},
        {"boxed ints", Boxed(int32_t{42}), Boxed(int32_t{42}), true},
        {"int and long of one value", Boxed(int32_t{42}), Boxed(int64_t{42}), false},
        {"NaN and NaN", Boxed(nan), Boxed(-nan), true},
        {"+0 and -0", Boxed(0.0), Boxed(-0.0), true},
        {"structs", Boxed(test::Vec2{1, 2}), Boxed(test::Vec2{1, 2}), true},
        {"structs differing in one field", Boxed(test::Vec2{1, 2}), Boxed(test::Vec2{1, 3}), false},
        {"structs holding equal strings", entryA, entryB, true},
        {"enums", Boxed(test::Kind::Large), Boxed(test::Kind::Large), true},
        {"script overrides", NewKey(3), NewKey(3), true},
        {"script overrides, other ids", NewKey(3), NewKey(10), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ObjectEquals(c.a, c.b), c.equal) << c.what;
        // The swapped call checks symmetry, and in the null row it passes null as the first
        // argument, which must give false and not raise.
        EXPECT_EQ(ObjectEquals(c.b, c.a), c.equal) << c.what;
        // Unequal objects may share a hash code, so hashes are compared for equal pairs only.
        if (c.equal)
        {
            EXPECT_EQ(ObjectGetHashCode(c.a), ObjectGetHashCode(c.b)) << c.what;
        }
    }
    EXPECT_EQ(ObjectGetHashCode(NewKey(10)), 3); // the override's own hash
    EXPECT_EQ(ObjectGetHashCode(nullptr), 0);
}

TEST_F(ScriptCorlib, ToStringGivesTheValueOrTheTypeName)
{
    struct Case
    {
        Object* value;
        const char* text;
    };
    // The numeric rows pin the format: 1.0 / 3 stops after 15 digits, exponents carry a sign and
    // at least two digits, as in 2.5E-07, and a float prints as 0.1 without the digits its
    // widening to double would add. An enum value without a name, such as 7, prints as its number,
    // and a nested class is joined to its outer one by a slash.
    const Case cases[] = {
        {ObjectNew(ClassOf<test::Enemy>()), "Game.Enemy"},
        {ObjectNew(ClassOf<test::Stats>()), "Game.Enemy/Stats"},
        {Boxed(test::Vec2{1, 2}), "Game.Vec2"},
        {Boxed(true), "True"},
        {Boxed(u'x'), "x"},
        {Boxed(int32_t{-5}), "-5"},
        {Boxed(uint8_t{200}), "200"},
        {Boxed(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Boxed(0.1f), "0.1"},
        {Boxed(1.0 / 3), "0.333333333333333"},
        {Boxed(2.5e-7), "2.5E-07"},
        {Boxed(1e20f), "1E+20"},
        {Boxed(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Boxed(-std::numeric_limits<float>::infinity()), "-Infinity"},
        {Boxed(test::Kind::Large), "Large"},
        {Boxed(static_cast<test::Kind>(7)), "7"},
        {NewKey(4), "Key 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToUTF8(ObjectToString(c.value)), c.text) << ClassGetFullName(c.value->klass);
    String* s = StringNew("itself");
    // Compares pointers: a string's text is the very same object, not a copy.
    EXPECT_EQ(ObjectToString(s), s);
    // Null raises here, whereas ObjectGetHashCode answers 0 for it.
    EXPECT_THROW(ObjectToString(nullptr), ScriptException);
}

TEST_F(ScriptCorlib, InvokingSystemObjectsMethodsRunsTheOverride)
{
    // Both methods are looked up on the root class, by name and parameter count. The invocations
    // below must still reach the code of the receiver's class, or the int would print a type name
    // and the two keys would differ.
    const Method* toString = ClassGetMethodByName(ClassOf<Object>(), "ToString", 0);
    const Method* equals = ClassGetMethodByName(ClassOf<Object>(), "Equals", 1);
    ASSERT_NE(toString, nullptr);
    ASSERT_NE(equals, nullptr);
    Object* exception = nullptr;
    Object* text = MethodInvoke(toString, Boxed(int32_t{12}), nullptr, &exception, false);
    EXPECT_EQ(StringToUTF8(static_cast<String*>(text)), "12");
    // An argument of reference type goes into the array as the object pointer itself; a value
    // argument is passed by the address of the value, as get_Chars is called further down.
    void* args[] = {NewKey(8)};
    Object* same = MethodInvoke(equals, NewKey(8), args, &exception, false);
    ASSERT_NE(same, nullptr);
    // A bool result comes back boxed, so it has to be unboxed before it is read.
    EXPECT_TRUE(*static_cast<bool*>(ObjectUnbox(same)));
    EXPECT_EQ(ObjectGetVirtualMethod(StringNew("s"), toString)->klass, ClassOf<String>());
    // Every class, value types and arrays included, keeps the root's slots.
    for (const Class* k :
         {ClassOf<int32_t>(), ClassOf<test::Vec2>(), ArrayClassGet(ClassOf<float>(), 1), ClassOf<ArgumentException>()})
        EXPECT_EQ(k->vtable.at(kSlotToString)->name, "ToString") << ClassGetFullName(k);
}

TEST_F(ScriptCorlib, CollectionsFindKeysAndItemsThroughEquals)
{
    auto* table = static_cast<Hashtable*>(ObjectNew(ClassOf<Hashtable>()));
    // The constructor is called explicitly after ObjectNew, before the first use of the table.
    table->ctor();
    // Thirty keys, then a string and a double, give 32 entries of three key classes in one table.
    for (int32_t i = 0; i < 30; ++i)
        table->Add(NewKey(i), Boxed(i * 10));
    table->Add(StringNew("name"), StringNew("value"));
    table->Add(Boxed(1.5), StringNew("double"));
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(table->get_Item(NewKey(17)))), 170); // another object, equal id
    EXPECT_EQ(StringToUTF8(static_cast<String*>(table->get_Item(StringNew("name")))), "value");
    EXPECT_EQ(StringToUTF8(static_cast<String*>(table->get_Item(Boxed(1.5)))), "double");
    EXPECT_EQ(table->get_Item(Boxed(1.5f)), nullptr); // a Single is no Double
    // A different object, but equal to the key added in the loop, so it counts as a duplicate.
    EXPECT_THROW(table->Add(NewKey(5), nullptr), ScriptException);
    table->Remove(NewKey(5));
    EXPECT_FALSE(table->Contains(NewKey(5)));
    // 32 entries less the removed one make 31, which also shows that the refused duplicate added
    // nothing.
    EXPECT_EQ(table->get_Count(), 31);

    auto* list = static_cast<ArrayList*>(ObjectNew(ClassOf<ArrayList>()));
    list->ctor();
    list->Add(NewKey(1));
    list->Add(StringNew("two"));
    EXPECT_TRUE(list->Contains(NewKey(1)));
    EXPECT_TRUE(list->Contains(StringNew("two")));
    EXPECT_FALSE(list->Contains(NewKey(2)));
    // Searching for null must cope with elements that are not null and simply find nothing.
    EXPECT_FALSE(list->Contains(nullptr));
}

TEST_F(ScriptCorlib, StringMembers)
{
    // Four bytes of UTF-8 but three UTF-16 units, so the length is 3 and index 1 is the whole
    // accented letter.
    String* s = StringNew("h\xc3\xa9!");
    const Class* k = ClassOf<String>();
    Object* exception = nullptr;
    Object* length = MethodInvoke(ClassGetMethodByName(k, "get_Length", 0), s, nullptr, &exception, false);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(length)), 3);
    const Method* chars = ClassGetMethodByName(k, "get_Chars", 1);
    // 1 is a valid index, 3 equals the length and is the first one past the end, and -1 lies
    // before the start.
    for (int32_t index : {1, 3, -1})
    {
        void* args[] = {&index};
        Object* c = MethodInvoke(chars, s, args, &exception, false);
        if (index == 1)
        {
            EXPECT_EQ(*static_cast<char16_t*>(ObjectUnbox(c)), u'\u00e9');
        }
        else
        {
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(exception->klass, ClassOf<IndexOutOfRangeException>());
        }
    }
    // The operators are static: the instance passed to MethodInvoke is null and both operands
    // travel in the array. The first operand is a separate string of equal text, so identity
    // cannot make them equal.
    void* same[] = {StringNew("h\xc3\xa9!"), s};
    Object* eq = MethodInvoke(ClassGetMethodByName(k, "op_Equality", 2), nullptr, same, &exception, false);
    EXPECT_TRUE(*static_cast<bool*>(ObjectUnbox(eq)));
    // A null operand is a legal argument for a static operator and merely differs from the string.
    void* withNull[] = {nullptr, s};
    Object* ne = MethodInvoke(ClassGetMethodByName(k, "op_Inequality", 2), nullptr, withNull, &exception, false);
    EXPECT_TRUE(*static_cast<bool*>(ObjectUnbox(ne)));
}

TEST_F(ScriptCorlib, ArraysAreFixedSizeListsOfTheirElements)
{
    auto* ints = Array<int32_t>::New(3);
    (*ints)[1] = 7;
    EXPECT_TRUE(ObjectIsInstanceOf(ints, ClassOf<IList>()));
    EXPECT_TRUE(ClassIsSubclassOf(ArrayClassGet(ClassOf<test::Vec2>(), 1), ClassOf<IEnumerable>()));
    // Interface methods are called as static functions that take the receiver as their first
    // argument.
    EXPECT_EQ(ICollection::get_Count(ints), 3);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(IList::get_Item(ints, 1))), 7);
    // The interface deals in objects: the box is opened on the way in, and get_Item boxes the
    // element on the way out.
    IList::set_Item(ints, 2, Box(int32_t{9}));
    EXPECT_EQ((*ints)[2], 9);

    auto* names = Array<String*>::New(2);
    IList::set_Item(names, 0, StringNew("a"));
    // Null is a valid element for an array of references; the table below shows that an array of
    // values refuses it.
    IList::set_Item(names, 1, nullptr);
    EXPECT_EQ(StringToUTF8(static_cast<String*>(IList::get_Item(names, 0))), "a");

    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture and receive both arrays as
        // parameters.
        void (*call)(ArrayBase* ints, ArrayBase* names);
        const Class* raised;
    };
    const Case cases[] = {
        {"index past the end", [](ArrayBase* a, ArrayBase*) { IList::get_Item(a, 3); },
         ClassOf<IndexOutOfRangeException>()},
        {"negative index", [](ArrayBase* a, ArrayBase*) { IList::set_Item(a, -1, Box(int32_t{1})); },
         ClassOf<IndexOutOfRangeException>()},
        {"value of another type", [](ArrayBase* a, ArrayBase*) { IList::set_Item(a, 0, Box(int64_t{1})); },
         ClassOf<InvalidCastException>()},
        {"null into values", [](ArrayBase* a, ArrayBase*) { IList::set_Item(a, 0, nullptr); },
         ClassOf<NullReferenceException>()},
        {"object of another class", [](ArrayBase*, ArrayBase* n) { IList::set_Item(n, 0, Box(int32_t{1})); },
         ClassOf<InvalidCastException>()},
        {"growing", [](ArrayBase* a, ArrayBase*) { IList::Add(a, Box(int32_t{1})); }, ClassOf<NotSupportedException>()},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call(ints, names);
            // Reached only when the call returned normally.
            ADD_FAILURE() << c.what << ": nothing raised";
        }
        catch (const ScriptException& e)
        {
            EXPECT_EQ(e.Get()->klass, c.raised) << c.what;
        }
    }
    // Element 0 was the target of both the wrongly typed and the null store, so it must still hold
    // its initial 0.
    EXPECT_EQ((*ints)[0], 0); // refused stores changed nothing

    std::vector<int32_t> seen;
    Object* it = IEnumerable::GetEnumerator(ints);
    while (IEnumerator::MoveNext(it))
        seen.push_back(*static_cast<int32_t*>(ObjectUnbox(IEnumerator::get_Current(it))));
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 7, 9}));
    // The array cannot shrink, so Clear resets the elements in place: the "a" in slot 0 becomes
    // null.
    IList::Clear(names);
    EXPECT_EQ((*names)[0], nullptr);
    EXPECT_EQ(StringToUTF8(ObjectToString(ints)), "System.Int32[]");
}
} // namespace
