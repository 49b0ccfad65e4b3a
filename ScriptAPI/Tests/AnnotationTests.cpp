/*
 * Registers a small family of script classes that carry annotations and checks what the engine's
 * readers and the annotation classes make of them. Two chains hang below MonoBehaviour, Direct
 * with Derived and Middle with Deep, so that a reader's walk up the bases can be told apart from a
 * look at one class. Each RegisterClass attaches factories to a class, field or method, and the
 * tests then ask by type object, name or field. The image has to be declared before the fixture
 * starts the runtime, which happens during static initialisation. The later tests need no image
 * class and run constructors directly on new annotation objects.
 */
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KavelEngine::AttributeHelperEngine;
using KavelEngine::ColorUsageAttribute;
using KavelEngine::Component;
using KavelEngine::ComponentMenuPathAttribute;
using KavelEngine::DefaultArgumentAttribute;
using KavelEngine::DisallowMultipleInclusionAttribute;
using KavelEngine::EditorScriptAttribute;
using KavelEngine::GUITargetAttribute;
using KavelEngine::InspectorSpaceAttribute;
using KavelEngine::MonoBehaviour;
using KavelEngine::NativeLayoutAttribute;
using KavelEngine::RequiredComponentAttribute;
using KavelEngine::SerializeField;
using KavelEngine::TypeRule;
using KavelEngine::TypeRuleAttribute;
using kvapi::AttributeFactory;
using scriptapi_test::RaisedBy;

namespace
{
// Script classes of a test image with their annotation uses. The walk stops
// before MonoBehaviour.
struct AnnotTestRigidbody : Component
{
    KV_CLASS(AnnotTestRigidbody);
};
struct AnnotTestCollider : Component
{
    KV_CLASS(AnnotTestCollider);
};
// [RequiredComponent(Rigidbody)] [DisallowMultipleInclusion], directly below the stop class.
struct AnnotTestDirect : MonoBehaviour
{
    KV_CLASS(AnnotTestDirect);
};
// [RequiredComponent(Collider)] [DisallowMultipleInclusion]
struct AnnotTestDerived : AnnotTestDirect
{
    KV_CLASS(AnnotTestDerived);
};
// [EditorScript]
struct AnnotTestMiddle : MonoBehaviour
{
    KV_CLASS(AnnotTestMiddle);
};
// [RequiredComponent(Rigidbody)], two levels below the stop class; a field
// with two former names; an OnGUI method for display 1 and 2, an Update without annotations.
struct AnnotTestDeep : AnnotTestMiddle
{
    KV_CLASS(AnnotTestDeep);
    // Only the field's registration and annotations are used; no test reads its value.
    float speed;
    // Both bodies stay empty because the tests look the methods up by name and never run them.
    void OnGUI() {}
    void Update() {}
};
// A requirement whose factory builds something that is no requirement.
struct AnnotTestBadRequirement : MonoBehaviour
{
    KV_CLASS(AnnotTestBadRequirement);
};

const srt::ImageRegistration kAnnotTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<AnnotTestRigidbody>("AnnotationTest", "Rigidbody");
        image.add<AnnotTestCollider>("AnnotationTest", "Collider");
        image.add<AnnotTestDirect>("AnnotationTest", "Direct");
        image.add<AnnotTestDerived>("AnnotationTest", "Derived");
        image.add<AnnotTestMiddle>("AnnotationTest", "Middle");
        image.add<AnnotTestDeep>("AnnotationTest", "Deep");
        image.add<AnnotTestBadRequirement>("AnnotationTest", "BadRequirement");
    },
};
// Declares the image as a side effect of initialising the flag, before main runs. SetUp checks the
// flag and only then starts the runtime.
const bool g_AnnotTestImageAtStart = (srt::DeclareImage("ScriptAPIAnnotationTests.dll", kAnnotTestImage, 1), true);

// The readers take the script-side type object and not the runtime class, so each class in the
// tables passes through here.
srt::SystemType* AnnotTestType(const srt::Class* klass)
{
    return kvapi::TypeObjectOf(klass);
}

// Full names of the types in an array, "null" for null elements.
std::vector<std::string> AnnotTestNames(srt::Array<srt::SystemType*>* types)
{
    std::vector<std::string> names;
    // A class without requirements gives a null array, and its row expects no names, so the length
    // of null has to count as 0.
    for (uintptr_t i = 0; i < srt::ArrayLength(types); ++i)
    {
        srt::SystemType* t = (*types)[static_cast<intptr_t>(i)];
        // Null elements are kept as text because one row expects them at fixed positions.
        names.push_back(t != nullptr ? srt::ClassGetFullName(srt::ClassFromSystemType(t)) : "null");
    }
    return names;
}

// Allocates without running a constructor. The caller then calls ctor or sets the fields, which
// lets the tests choose the overload and see what it writes.
template <class A> A* AnnotTestNew()
{
    return static_cast<A*>(srt::ObjectNew(srt::ClassOf<A>()));
}

class AnnotationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, since the runtime is started on the assumption that the test image is
        // already declared.
        ASSERT_TRUE(g_AnnotTestImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
    }
};
} // namespace

void AnnotTestRigidbody::RegisterClass(srt::ClassBuilder<AnnotTestRigidbody>& c)
{
    c.extends<Component>();
}

void AnnotTestCollider::RegisterClass(srt::ClassBuilder<AnnotTestCollider>& c)
{
    c.extends<Component>();
}

void AnnotTestDirect::RegisterClass(srt::ClassBuilder<AnnotTestDirect>& c)
{
    c.extends<MonoBehaviour>();
    // The factory is given one type of the three a requirement can name; the other two stay null
    // and show up as such in the row for Direct.
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<AnnotTestRigidbody>()));
    c.attribute<DisallowMultipleInclusionAttribute>();
}

void AnnotTestDerived::RegisterClass(srt::ClassBuilder<AnnotTestDerived>& c)
{
    c.extends<AnnotTestDirect>();
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<AnnotTestCollider>()));
    // The mark is repeated on purpose: with both classes marked, the test can tell whether the
    // most basic or the nearest one is reported.
    c.attribute<DisallowMultipleInclusionAttribute>();
}

void AnnotTestMiddle::RegisterClass(srt::ClassBuilder<AnnotTestMiddle>& c)
{
    c.extends<MonoBehaviour>();
    // Only Middle has this mark. Deep counts as an editor script solely because the walk reaches
    // its base.
    c.attribute<EditorScriptAttribute>();
}

void AnnotTestDeep::RegisterClass(srt::ClassBuilder<AnnotTestDeep>& c)
{
    c.extends<AnnotTestMiddle>();
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<AnnotTestRigidbody>()));
    // Attributes chained after a field or method belong to that member and not to the class.
    c.field<&AnnotTestDeep::speed>("speed", srt::Private)
        .attribute<SerializeField>()
        .attribute<KavelEngine::Serialization::FormerlySerializedAsAttribute>(
            AttributeFactory<KavelEngine::Serialization::FormerlySerializedAsAttribute>("m_Speed"));
    c.method<&AnnotTestDeep::OnGUI>("OnGUI", srt::Private)
        .attribute<GUITargetAttribute>(
            []() -> srt::Object*
            {
                auto* target = AnnotTestNew<GUITargetAttribute>();
                // 6 is 2 + 4, the bits for displays 1 and 2. The field is set directly, so no
                // constructor takes part.
                target->displayBits = 6;
                return target;
            });
    c.method<&AnnotTestDeep::Update>("Update", srt::Private);
}

void AnnotTestBadRequirement::RegisterClass(srt::ClassBuilder<AnnotTestBadRequirement>& c)
{
    c.extends<MonoBehaviour>();
    // A factory returns a plain object, so the string is accepted at registration. The mismatch
    // appears only when a reader builds the annotation and casts it.
    c.attribute<RequiredComponentAttribute>([]() -> srt::Object* { return srt::StringNew("not an annotation"); });
}

// The first requirement directly below the stop class comes back as all
// three types, nulls included; anywhere else only the named types count.
TEST_F(AnnotationTest, RequiredComponentsFollowTheWalkOfTheClass)
{
    struct Row
    {
        const srt::Class* klass;
        std::vector<std::string> required;
    };
    // Derived lists its own Collider first and then the Rigidbody of its base, so the order is
    // from the class upwards. Deep also has a single requirement but sits two levels down, and
    // gets a one-element array where Direct gets three.
    const Row rows[] = {
        {srt::ClassOf<AnnotTestDirect>(), {"AnnotationTest.Rigidbody", "null", "null"}},
        {srt::ClassOf<AnnotTestDeep>(), {"AnnotationTest.Rigidbody"}},
        {srt::ClassOf<AnnotTestDerived>(), {"AnnotationTest.Collider", "AnnotationTest.Rigidbody"}},
        {srt::ClassOf<AnnotTestMiddle>(), {}},
    };
    for (const Row& row : rows)
    {
        srt::Array<srt::SystemType*>* types = AttributeHelperEngine::GetRequiredComponents(AnnotTestType(row.klass));
        EXPECT_EQ(AnnotTestNames(types), row.required) << row.klass->name;
        // A class without requirements must give null, not an empty array; the names alone could
        // not show the difference.
        EXPECT_EQ(types == nullptr, row.required.empty()) << row.klass->name;
    }
    srt::SystemType* bad = AnnotTestType(srt::ClassOf<AnnotTestBadRequirement>());
    // The failed cast must reach the caller as a script exception and not be skipped as if there
    // were no requirement.
    EXPECT_EQ(RaisedBy([&] { AttributeHelperEngine::GetRequiredComponents(bad); }),
              "System.InvalidCastException: Unable to cast object of type 'System.String' to type "
              "'KavelEngine.RequiredComponentAttribute'.");
}

// The most basic annotated class of the walk wins; the stop class and what
// lies above it are never examined.
TEST_F(AnnotationTest, SingleInstanceAndEditorScriptMarksAreFoundOnTheWalk)
{
    struct Row
    {
        const srt::Class* klass;
        const srt::Class* disallowing;
        bool editorScript;
    };
    // Derived and Direct both report Direct, the marked class closest to the stop class. The
    // MonoBehaviour row starts at the stop class itself, so nothing is walked and nothing is
    // found.
    const Row rows[] = {
        {srt::ClassOf<AnnotTestDerived>(), srt::ClassOf<AnnotTestDirect>(), false},
        {srt::ClassOf<AnnotTestDirect>(), srt::ClassOf<AnnotTestDirect>(), false},
        {srt::ClassOf<AnnotTestDeep>(), nullptr, true},
        {srt::ClassOf<AnnotTestMiddle>(), nullptr, true},
        {srt::ClassOf<MonoBehaviour>(), nullptr, false},
    };
    for (const Row& row : rows)
    {
        srt::SystemType* disallowing =
            AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(AnnotTestType(row.klass));
        // Null means that no class forbids a second instance, so it is compared as null and never
        // converted to a class.
        EXPECT_EQ(disallowing != nullptr ? srt::ClassFromSystemType(disallowing) : nullptr, row.disallowing)
            << row.klass->name;
        EXPECT_EQ(AttributeHelperEngine::CheckIsEditorScript(AnnotTestType(row.klass)), row.editorScript)
            << row.klass->name;
    }
}

// The engine calls the reader by class and member name.
TEST_F(AnnotationTest, TheEngineFindsTheReaderByName)
{
    const srt::Class* helper =
        srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine", "AttributeHelperEngine");
    ASSERT_NE(helper, nullptr);
    // Restricted to static methods with one parameter, as the call below passes no instance.
    const srt::Method* method = srt::ClassGetMethodByName(helper, "CheckIsEditorScript", 1, srt::kLookupStaticOnly);
    ASSERT_NE(method, nullptr);
    // A type object is a reference, so it goes into the argument array itself and not by address.
    void* args[] = {AnnotTestType(srt::ClassOf<AnnotTestDeep>())};
    srt::Object* exception = nullptr;
    srt::Object* result = srt::MethodInvoke(method, nullptr, args, &exception, false);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The invoke returns the bool boxed, so it has to be unboxed before it is read.
    EXPECT_TRUE(*static_cast<bool*>(srt::ObjectUnbox(result)));
}

TEST_F(AnnotationTest, GuiTargetIsReadFromTheNamedMethodOrMinusOne)
{
    struct Row
    {
        const char* method;
        int32_t bits;
    };
    // "Update" exists but has no annotation, and "Missing" does not exist; both give -1 instead of
    // raising. OnGUI is registered as private and is still found.
    const Row rows[] = {{"OnGUI", 6}, {"Update", -1}, {"Missing", -1}};
    for (const Row& row : rows)
        EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(AnnotTestType(srt::ClassOf<AnnotTestDeep>()),
                                                            srt::StringNew(row.method)),
                  row.bits)
            << row.method;
}

// A field's uses are built by their factories with the arguments written there.
TEST_F(AnnotationTest, FieldAnnotationsAreBuiltWithTheirArguments)
{
    const srt::Field* field = srt::ClassGetFieldByName(srt::ClassOf<AnnotTestDeep>(), "speed");
    EXPECT_TRUE(srt::FieldHasAttribute(field, srt::ClassOf<SerializeField>()));
    // The cast fits because the lookup asks for exactly this class; the object comes from the
    // factory given in Deep's registration.
    auto* former = static_cast<KavelEngine::Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(field, srt::ClassOf<KavelEngine::Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    // The old name must be the factory's argument "m_Speed", not the field's present name "speed".
    EXPECT_EQ(srt::StringToUTF8(former->get_oldName()), "m_Speed");
    EXPECT_NE(srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine.Serialization",
                                 "FormerlySerializedAsAttribute"),
              nullptr);
}

TEST_F(AnnotationTest, ConstructorsSetTheirDefaults)
{
    auto* space = AnnotTestNew<InspectorSpaceAttribute>();
    // Here ctor is an ordinary method, so it can run twice on one object. The second call has to
    // overwrite the 8 with 6.
    space->ctor();
    EXPECT_EQ(space->m_Height, 8.0f);
    space->ctor(6.0f);
    EXPECT_EQ(space->m_Height, 6.0f);

    auto* menu = AnnotTestNew<ComponentMenuPathAttribute>();
    // Set to 42 beforehand so that the 0 checked below must have been written by the constructor
    // and cannot be left over from allocation.
    menu->m_MenuOrder = 42;
    menu->ctor(srt::StringNew("Event/Event System"));
    EXPECT_EQ(menu->m_MenuOrder, 0);
    menu->ctor(srt::StringNew("UI/Button"), 30);
    EXPECT_EQ(menu->m_MenuOrder, 30);

    auto* colour = AnnotTestNew<ColorUsageAttribute>();
    // Only the alpha flag is passed; the HDR flag and the brightness and exposure limits have to
    // come from the constructor's defaults.
    colour->ctor(false);
    EXPECT_FALSE(colour->showAlpha);
    EXPECT_FALSE(colour->hdr);
    EXPECT_EQ(colour->maxBrightness, 8.0f);
    EXPECT_EQ(colour->minExposureValue, 0.125f);
    EXPECT_EQ(colour->maxExposureValue, 3.0f);

    auto* layout = AnnotTestNew<NativeLayoutAttribute>();
    layout->ctor();
    EXPECT_EQ(layout->m_Value, 1);
}

TEST_F(AnnotationTest, DefaultArgumentsCompareByText)
{
    // Each call builds a separate object, so two annotations with the same text can be equal only
    // by comparing their values.
    auto make = [](const char* text)
    {
        auto* a = AnnotTestNew<DefaultArgumentAttribute>();
        a->ctor(srt::StringNew(text));
        return a;
    };
    DefaultArgumentAttribute* falseA = make("false");
    DefaultArgumentAttribute* falseB = make("false");
    DefaultArgumentAttribute* zero = make("0");
    DefaultArgumentAttribute* nullA = make(nullptr);
    DefaultArgumentAttribute* nullB = make(nullptr);
    struct Row
    {
        srt::Object* a;
        srt::Object* b;
        bool equal;
    };
    // A null value equals only another null value, and it is tried on both sides because either
    // operand may hold it. "false" and "0" differ: the text is compared, not its meaning. A null
    // argument gives false and does not raise.
    const Row rows[] = {
        {falseA, falseB, true},
        {falseA, zero, false},
        {nullA, nullB, true},
        {nullA, falseA, false},
        {falseA, nullA, false},
        {falseA, nullptr, false},
        {falseA, srt::StringNew("false"), false}, // an unrelated class, even with the same text
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.a->Equals(row.b), row.equal);
    // The hash is that of the text itself, so annotations that compare equal also hash alike.
    EXPECT_EQ(falseA->GetHashCode(), srt::StringNew("false")->GetHashCode());
    // Hashing an annotation with a null value must not raise and must give the same result each
    // time.
    EXPECT_EQ(nullA->GetHashCode(), nullA->GetHashCode());
    EXPECT_EQ(srt::StringToUTF8(static_cast<srt::String*>(falseA->get_value())), "false");
}

TEST_F(AnnotationTest, TypeRuleKeepsTheEnumeratorName)
{
    struct Row
    {
        TypeRule rule;
        const char* name;
    };
    const Row rows[] = {
        {TypeRule::TypeReferencedByFirstArgument, "TypeReferencedByFirstArgument"},
        {TypeRule::TypeReferencedBySecondArgument, "TypeReferencedBySecondArgument"},
        {TypeRule::ArrayOfTypeReferencedByFirstArgument, "ArrayOfTypeReferencedByFirstArgument"},
        {TypeRule::TypeOfFirstArgument, "TypeOfFirstArgument"},
    };
    for (const Row& row : rows)
    {
        auto* a = AnnotTestNew<TypeRuleAttribute>();
        a->ctor(row.rule);
        // The text is the enumerator's name and not its number, so renaming an enumerator in
        // TypeRule changes this result.
        EXPECT_EQ(srt::StringToUTF8(a->ToString()), row.name);
    }
}
