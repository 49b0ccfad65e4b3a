/*
 * Checks the class records that registration builds: lookup by name, type codes, inheritance,
 * methods, generic lists, enums, attributes, type objects and internal calls. The expected values
 * come from the classes that TestImage.cpp registers, so a change to a registration there can
 * break a test here. Records are compared by pointer throughout, which works because each lookup
 * path has to end at the same record that ClassOf gives. Most cases sit in tables whose rows pair
 * an input with its expected answer.
 */
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

using namespace srt;

namespace
{
class ScriptRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::StartTestRuntime());
        // The image can be opened only after the start above, which is also what declares it.
        game = ImageOpen(kGameImageName);
    }
    const Image* game = nullptr;
};

TEST_F(ScriptRegistry, ClassesAreFoundByImageNamespaceAndName)
{
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(ClassFromName(game, "Game", "Enemy"), ClassOf<test::Enemy>());
    EXPECT_EQ(ClassFromName(GetCorlib(), "System", "Int32"), ClassOf<int32_t>());
    EXPECT_EQ(ClassFromName(GetCorlib(), "System.Collections", "Hashtable"), ClassOf<Hashtable>());
    // A nested class is found under its outer class's namespace, with the two names joined by a
    // slash, although it is registered as plain Stats.
    EXPECT_EQ(ClassFromName(game, "Game", "Enemy/Stats"), ClassOf<test::Stats>());
    EXPECT_EQ(ClassOf<test::Stats>()->declaringType, ClassOf<test::Enemy>());
    EXPECT_EQ(ClassOf<test::Enemy>()->nestedTypes.at(0), ClassOf<test::Stats>());
    // Unknown names: null, nothing else.
    EXPECT_EQ(ClassFromName(game, "Game", "Nope"), nullptr);
    // Names are case-sensitive, and the next check shows that a search stays inside the image it
    // is given.
    EXPECT_EQ(ClassFromName(game, "game", "Enemy"), nullptr);
    EXPECT_EQ(ClassFromName(GetCorlib(), "Game", "Enemy"), nullptr);
    EXPECT_EQ(ImageOpen("Missing.dll"), nullptr);
    EXPECT_STREQ(ImageGetName(GetCorlib()), "mscorlib.dll");
    EXPECT_EQ(ClassOf<test::Enemy>()->image, game);
}

TEST_F(ScriptRegistry, TypeCodesFollowEcma335)
{
    struct Case
    {
        const Class* klass;
        int32_t code;
    };
    // The code tells how a type is passed, not just what it is. Structs and enums share 17, a
    // generic instance has 21 and not the 18 of a plain class, and Object and String have codes of
    // their own.
    const Case cases[] = {
        {ClassOf<bool>(), 2},        {ClassOf<char16_t>(), 3},     {ClassOf<uint8_t>(), 5},
        {ClassOf<int32_t>(), 8},     {ClassOf<int64_t>(), 10},     {ClassOf<float>(), 12},
        {ClassOf<double>(), 13},     {ClassOf<String>(), 14},      {ClassOf<test::Vec2>(), 17},
        {ClassOf<test::Kind>(), 17}, {ClassOf<test::Enemy>(), 18}, {ClassOf<List<int32_t>>(), 21},
        {ClassOf<IntPtr>(), 24},     {ClassOf<Object>(), 28},      {ArrayClassGet(ClassOf<float>(), 1), 29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.klass->byvalType.code, c.code) << ClassGetFullName(c.klass);
    // Field types carry the same codes.
    const Class* enemy = ClassOf<test::Enemy>();
    EXPECT_EQ(ClassGetFieldByName(enemy, "name")->type->code, kTypeString);
    // The field has the value-type code although Kind is stored as an int32_t; code that needs the
    // underlying integer has to go through enumBase.
    EXPECT_EQ(ClassGetFieldByName(enemy, "kind")->type->code, kTypeValueType);
    EXPECT_EQ(ClassGetFieldByName(enemy, "speed")->type->code, kTypeSingle);
}

TEST_F(ScriptRegistry, SubclassTestsCountInterfacesAndTheRootButParentTestsDoNot)
{
    const Class* enemy = ClassOf<test::Enemy>();
    const Class* boss = ClassOf<test::Boss>();
    const Class* disposable = ClassOf<IDisposable>();
    struct Case
    {
        const Class* klass;
        const Class* parent;
        bool subclass;
        bool hasParent;
    };
    // The two answers differ only for interfaces. Boss gets IDisposable through Enemy, so it
    // counts as a subclass, but no interface stands in its chain of base classes. An interface has
    // no base class either, yet still counts as a subclass of Object. A class passes both tests
    // against itself.
    const Case cases[] = {
        {boss, enemy, true, true},
        {boss, boss, true, true},
        {enemy, boss, false, false},
        {boss, disposable, true, false},
        {boss, ClassOf<Object>(), true, true},
        {disposable, ClassOf<Object>(), true, false},
        {ClassOf<test::Kind>(), ClassOf<Enum>(), true, true},
        {ClassOf<IList>(), ClassOf<IEnumerable>(), true, false},
        {ClassOf<ArgumentNullException>(), ClassOf<Exception>(), true, true},
        {ClassOf<int32_t>(), ClassOf<ValueType>(), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassIsSubclassOf(c.klass, c.parent), c.subclass) << c.klass->name << " / " << c.parent->name;
        EXPECT_EQ(ClassHasParent(c.klass, c.parent), c.hasParent) << c.klass->name << " / " << c.parent->name;
    }
}

TEST_F(ScriptRegistry, MethodLookupAppliesFilters)
{
    const Class* enemy = ClassOf<test::Enemy>();
    const Class* boss = ClassOf<test::Boss>();
    struct Case
    {
        const Class* klass;
        const char* name;
        int args;
        int flags;
        const Class* foundIn; // null: not found
    };
    // An argument count of -1 accepts any number of parameters. OnHit takes one, so the
    // no-parameters filter rejects it even with -1. Find exists only as an open generic definition
    // and therefore gives null, and getHp fails on its case.
    const Case cases[] = {
        {enemy, "GetHp", -1, 0, enemy},
        {enemy, "GetHp", 1, 0, nullptr},
        {enemy, "Twice", -1, kLookupInstanceOnly, nullptr},
        {enemy, "Twice", -1, kLookupStaticOnly, enemy},
        {enemy, "GetHp", -1, kLookupStaticOnly, nullptr},
        {enemy, "OnHit", -1, kLookupNoParameters, nullptr},
        {enemy, "GetHp", 0, kLookupNoParameters | kLookupInstanceOnly, enemy},
        {boss, "GetHp", -1, 0, enemy},                     // base-class fallback, past Boss's open generic GetHp
        {boss, "GetHp", -1, kLookupNoBaseSearch, nullptr}, // open generic definitions never match
        {boss, "OnHit", 1, kLookupNoBaseSearch, boss},
        {enemy, "Find", -1, 0, nullptr},
        {enemy, "getHp", -1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        const Method* m = ClassGetMethodByName(c.klass, c.name, c.args, c.flags);
        if (c.foundIn == nullptr)
            EXPECT_EQ(m, nullptr) << c.name << " flags " << c.flags;
        else
        {
            // The owner is read from m next, so a null has to end the test here.
            ASSERT_NE(m, nullptr) << c.name << " flags " << c.flags;
            // Checking the owner separates a method found on Boss itself from one reached through
            // its base class.
            EXPECT_EQ(m->klass, c.foundIn) << c.name;
        }
    }
}

TEST_F(ScriptRegistry, GenericListKeepsItsBackingArrayAsDeclaredFieldOne)
{
    const Class* list = ClassOf<List<int32_t>>();
    EXPECT_TRUE(ClassIsGenericList(list));
    EXPECT_TRUE(ClassIsGenericList(ClassOf<List<test::Enemy*>>()));
    // ArrayList is a list too, but without a generic argument, so there is no items field to find.
    EXPECT_FALSE(ClassIsGenericList(ClassOf<ArrayList>()));
    EXPECT_EQ(GenericListItemsField(ClassOf<ArrayList>()), nullptr);
    const Field* items = GenericListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->name, "_items");
    EXPECT_EQ(items->offset, 16);
    EXPECT_EQ(items->type->klass, ArrayClassGet(ClassOf<int32_t>(), 1));
    // Static fields take up places in the field list: index 0 is static, so _items is at index 1,
    // _size at 2 and _version at 3. Code that picks these by index depends on that order.
    EXPECT_NE(list->fields[0]->flags & Static, 0u);
    EXPECT_EQ(list->fields[2]->name, "_size");
    EXPECT_EQ(list->fields[3]->name, "_version");
    EXPECT_EQ(list->genericArguments.at(0), ClassOf<int32_t>());
    // The definition is looked up with the number of its type parameters behind a backtick, while
    // the full name of an instance adds its arguments in angle brackets.
    EXPECT_EQ(list->genericDefinition, ClassFromName(GetCorlib(), "System.Collections.Generic", "List`1"));
    EXPECT_EQ(ClassGetFullName(ClassOf<List<test::Enemy*>>()), "System.Collections.Generic.List`1<Game.Enemy>");
    // A list with the name of List`1 from another image is no generic list.
    EXPECT_EQ(ClassFromName(ImageOpen(kGameImageName), "System.Collections.Generic", "List`1"), nullptr);

    auto* l = static_cast<List<int32_t>*>(ObjectNew(list));
    // The constructor is called by hand after ObjectNew and before the first Add.
    l->ctor();
    for (int i = 0; i < 10; ++i)
        l->Add(i * i);
    EXPECT_EQ(l->get_Count(), 10);
    EXPECT_EQ(l->get_Item(9), 81);
    // Ten items were added, so index 9 holds 9 * 9 = 81 and index 10, equal to the count, raises.
    EXPECT_THROW(l->get_Item(10), ScriptException);
}

TEST_F(ScriptRegistry, EnumsRecordTheirBaseAndValues)
{
    const Class* kind = ClassOf<test::Kind>();
    EXPECT_EQ(kind->kind, ClassKind::Enum);
    EXPECT_EQ(kind->enumBase, ClassOf<int32_t>());
    EXPECT_EQ(ClassOf<test::Flags8>()->enumBase, ClassOf<uint8_t>());
    const Field* large = ClassGetFieldByName(kind, "Large");
    ASSERT_NE(large, nullptr);
    EXPECT_NE(large->flags & Literal, 0u);
    // An enum member is a literal field whose value can still be read through its static address,
    // in the enum's own type.
    EXPECT_EQ(*static_cast<test::Kind*>(large->staticAddress), test::Kind::Large);
    // The instance field holding the number comes right after the object header, where a boxed
    // enum keeps its value.
    EXPECT_EQ(ClassGetFieldByName(kind, "value__")->offset, 16);
}

TEST_F(ScriptRegistry, AttributesAreMadeByTheirFactories)
{
    const Class* tag = ClassOf<test::TagAttribute>();
    const Field* speed = ClassGetFieldByName(ClassOf<test::Enemy>(), "speed");
    EXPECT_TRUE(FieldHasAttribute(speed, tag));
    // Asking for a base class finds attributes of derived classes, so Attribute_ matches the
    // TagAttribute on speed.
    EXPECT_TRUE(FieldHasAttribute(speed, ClassOf<Attribute_>()));
    EXPECT_FALSE(FieldHasAttribute(ClassGetFieldByName(ClassOf<test::Enemy>(), "hp"), tag));
    auto* a = static_cast<test::TagAttribute*>(FieldGetAttribute(speed, tag));
    ASSERT_NE(a, nullptr);
    // The text comes from the factory that Enemy registers with its speed field.
    EXPECT_EQ(StringToUTF8(a->tag), "fast");
    EXPECT_TRUE(ClassHasAttribute(ClassOf<test::Enemy>(), tag));
    // Boss derives from Enemy, but the attribute on Enemy is not inherited by this query.
    EXPECT_FALSE(ClassHasAttribute(ClassOf<test::Boss>(), tag));
}

TEST_F(ScriptRegistry, SystemTypeObjectsRoundTrip)
{
    const Class* enemy = ClassOf<test::Enemy>();
    Object* type = ClassGetSystemType(enemy);
    ASSERT_NE(type, nullptr);
    // Asking twice gives the same object, so type objects can be compared by pointer.
    EXPECT_EQ(type, ClassGetSystemType(enemy));
    EXPECT_EQ(ClassFromSystemType(type), enemy);
    EXPECT_EQ(ClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ClassGetSystemType(nullptr), nullptr);
    // An array of arrays is built in two steps of rank 1, and each step adds one pair of brackets
    // to the name.
    const Class* jagged = ArrayClassGet(ArrayClassGet(ClassOf<int32_t>(), 1), 1);
    EXPECT_EQ(ClassFromSystemType(ClassGetSystemType(jagged)), jagged);
    EXPECT_EQ(TypeGetName(&jagged->byvalType), "System.Int32[][]");
    EXPECT_EQ(TypeGetName(&ClassOf<test::Stats>()->byrefType), "Game.Enemy/Stats&");
}

TEST_F(ScriptRegistry, AllocationKindFollowsTheFields)
{
    // The native pointer is an IntPtr, which is no script reference. Enemy differs by its String*
    // name.
    EXPECT_FALSE(ClassOf<test::EngineObject>()->hasReferences); // a wrapper holds only its native pointer
    EXPECT_FALSE(ClassOf<test::Vec2>()->hasReferences);
    EXPECT_FALSE(ClassOf<test::Stats>()->hasReferences);
    EXPECT_TRUE(ClassOf<test::Enemy>()->hasReferences);
    EXPECT_TRUE(ClassOf<DictionaryEntry>()->hasReferences);
    // An array of structs takes the answer from its element: DictionaryEntry holds references and
    // Vec2 only floats.
    EXPECT_TRUE(ArrayClassGet(ClassOf<DictionaryEntry>(), 1)->hasReferences);
    EXPECT_FALSE(ArrayClassGet(ClassOf<test::Vec2>(), 1)->hasReferences);
}

TEST_F(ScriptRegistry, InternalCallsResolveByWholeNameThenByTheTextBeforeTheParenthesis)
{
    RegisterInternalCall<int32_t(int32_t)>("KavelEngine.Mathf::Abs", [](int32_t v) { return v < 0 ? -v : v; });
    // No call has this whole name, so the lookup falls back to the text before the parenthesis,
    // which was registered above.
    auto* abs = ResolveInternalCall<int32_t(int32_t)>("KavelEngine.Mathf::Abs(System.Int32)");
    ASSERT_NE(abs, nullptr);
    EXPECT_EQ(abs(-4), 4);
    EXPECT_NE(ResolveInternalCall<int32_t(int32_t)>("KavelEngine.Mathf::Abs"), nullptr);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("KavelEngine.Mathf::Ab"), nullptr);
    // The shortened text must match completely: Abs2 does not find Abs, just as Ab does not above.
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("KavelEngine.Mathf::Abs2(System.Int32)"), nullptr);
    // The checked resolve refuses another function type.
    EXPECT_EQ(ResolveInternalCallRaw("KavelEngine.Mathf::Abs", &typeid(float(float))), nullptr);
    // The same name with the registered function type resolves, so the null above is due to the
    // type alone.
    EXPECT_NE(ResolveInternalCallRaw("KavelEngine.Mathf::Abs", &typeid(int32_t(int32_t))), nullptr);
}
} // namespace
