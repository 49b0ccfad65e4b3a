/*
 * Checks that the core script classes match what the engine and the collector expect of them:
 * names, bases, field layout, exception state and the behaviour of Ref. Most tests look classes
 * and fields up through the runtime's reflection and compare them with tables of expected values.
 * A small holder class, declared in an image of its own, shows how a Ref appears as a field and as
 * an array element. The fixture starts the runtime before each test, since the lookups and object
 * creation depend on it.
 */
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KavelEngine::GameObject;
using KavelEngine::KavelException;
using kvapi::Ref;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// A script class holding an engine object in a field and an array, as game
// code does.
struct CoreTypesHolder : srt::Object
{
    KV_CLASS(CoreTypesHolder);
    // Registered below under its own name, so the reflection lookup in the last test can find it.
    Ref<GameObject> target;
    srt::Array<Ref<GameObject>>* targets;
};

const srt::ImageRegistration kCoreTypesTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<CoreTypesHolder>("CoreTypesTest", "Holder"); },
};
// Declares the holder's image during static initialization, ahead of the runtime start in SetUp.
// The count of 1 must stay in step with the array above.
const bool g_CoreTypesImageAtStart = (srt::DeclareImage("ScriptAPICoreTypesTests.dll", kCoreTypesTestImage, 1), true);

class CoreTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_CoreTypesImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
    }
};
} // namespace

void CoreTypesHolder::RegisterClass(srt::ClassBuilder<CoreTypesHolder>& c)
{
    c.field<&CoreTypesHolder::target>("target");
    c.field<&CoreTypesHolder::targets>("targets");
}

// The engine looks these up by name and maps its classes onto them.
TEST_F(CoreTypesTest, EngineObjectClassesRegisterUnderTheirNamesWithTheirBases)
{
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    ASSERT_NE(image, nullptr);
    struct Row
    {
        const char* name;
        const char* base;
    };
    // The base is the direct parent only, so the chain is checked link by link: MonoBehaviour to
    // Behaviour, Behaviour to Component, Component to Object.
    const Row rows[] = {
        {"Object", "System.Object"},
        {"GameObject", "KavelEngine.Object"},
        {"Component", "KavelEngine.Object"},
        {"Behaviour", "KavelEngine.Component"},
        {"Transform", "KavelEngine.Component"},
        {"MonoBehaviour", "KavelEngine.Behaviour"},
        {"ScriptableObject", "KavelEngine.Object"},
        {"HandleReference", "System.Object"},
        {"KavelException", "System.Exception"},
        {"HideFlags", "System.Enum"},
    };
    for (const Row& row : rows)
    {
        const srt::Class* klass = srt::ClassFromName(image, "KavelEngine", row.name);
        ASSERT_NE(klass, nullptr) << row.name;
        // The next line reads the parent's name, so a class without a parent has to stop the test
        // here.
        ASSERT_NE(klass->parent, nullptr) << row.name;
        EXPECT_EQ(srt::ClassGetFullName(klass->parent), row.base) << row.name;
    }
    // The wrapper's native pointer is its only field, right after the header.
    const srt::Field* nativePtr = srt::ClassGetFieldByName(srt::ClassOf<KavelEngine::Object>(), "m_NativePtr");
    ASSERT_NE(nativePtr, nullptr);
    EXPECT_EQ(nativePtr->offset, 16);
    // 16 bytes of header plus the 8-byte native pointer make 24, so the classes between Object and
    // MonoBehaviour add no instance fields. A new one would change this size.
    EXPECT_EQ(srt::ClassOf<KavelEngine::MonoBehaviour>()->instanceSize, 24u);
}

TEST_F(CoreTypesTest, KavelExceptionSetsItsResultCodeInEveryConstructor)
{
    using Ctor = void (*)(KavelException*);
    struct Row
    {
        const char* name;
        Ctor construct;
        const char* message;
    };
    srt::Exception* inner = static_cast<srt::Exception*>(srt::ExceptionNew(nullptr, "System", "Exception", "inner"));
    const Row rows[] = {
        {"default", [](KavelException* e) { e->ctor(); }, "A Kavel engine error occurred."},
        {"message", [](KavelException* e) { e->ctor_message(srt::StringNew("broken")); }, "broken"},
        {"message and inner", nullptr, "outer"},
    };
    for (const Row& row : rows)
    {
        auto* e = static_cast<KavelException*>(srt::ObjectNew(srt::ClassOf<KavelException>()));
        if (row.construct != nullptr)
            row.construct(e);
        else
            e->ctor_message_inner(srt::StringNew("outer"), inner);
        // The constant does not fit in a positive int32_t, so it is cast and compared as the
        // negative number -2147467261.
        EXPECT_EQ(e->get_HResult(), static_cast<int32_t>(0x80004003u)) << row.name;
        EXPECT_EQ(srt::ExceptionGetMessage(e), row.message) << row.name;
        // The two constructors that take no inner exception must leave the field null.
        EXPECT_EQ(e->_innerException, row.construct == nullptr ? inner : nullptr) << row.name;
    }
    // The general exception class, not the system one.
    EXPECT_FALSE(srt::ClassIsSubclassOf(srt::ClassOf<KavelException>(), srt::ClassOf<srt::SystemException>()));
}

TEST_F(CoreTypesTest, RefIsTrueOnlyWhileTheEngineObjectLives)
{
    scriptapi_test::FakeNativeObject native{0, -20};
    const Ref<GameObject> null = nullptr;
    // A wrapper that exists but has a null native pointer, which is how a destroyed engine object
    // looks from script.
    const Ref<GameObject> destroyed = NewWrapper<GameObject>();
    const Ref<GameObject> live = NewWrapper<GameObject>(&native);
    struct Row
    {
        const char* name;
        Ref<GameObject> ref;
        bool alive;
        const char* arrowRaises;
    };
    // The destroyed row separates the two kinds of null: it tests false like a null reference, yet
    // the arrow operator does not raise on it.
    const Row rows[] = {
        {"null", null, false, "System.NullReferenceException: Object reference not set to an instance of an object."},
        {"destroyed", destroyed, false, ""},
        {"live", live, true, ""},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(static_cast<bool>(row.ref), row.alive) << row.name;
        // Comparison with null has to agree with the bool conversion, whichever side null is on.
        // For the destroyed wrapper this gives true although the reference itself is not null.
        EXPECT_EQ(row.ref == nullptr, !row.alive) << row.name;
        EXPECT_EQ(nullptr != row.ref, row.alive) << row.name;
        // Script-side members run on a destroyed wrapper; only a null reference raises.
        EXPECT_EQ(RaisedBy([&] { row.ref->GetNativePtr(); }), row.arrowRaises) << row.name;
    }
    // Converting to a Ref of the base class keeps the identity of the object.
    EXPECT_TRUE(Ref<KavelEngine::Object>(live) == live);
    // Both wrappers count as null, but they are two separate objects, so they are not equal to
    // each other.
    EXPECT_FALSE(destroyed == Ref<GameObject>(NewWrapper<GameObject>()));
}

TEST_F(CoreTypesTest, RefIsAManagedReferenceAsFieldAndArrayElement)
{
    const srt::Class* holder = srt::ClassOf<CoreTypesHolder>();
    ASSERT_NE(holder, nullptr);
    const srt::Field* target = srt::ClassGetFieldByName(holder, "target");
    const srt::Field* targets = srt::ClassGetFieldByName(holder, "targets");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(targets, nullptr);
    // The runtime must see the class that Ref refers to, not Ref itself; the array likewise
    // reports GameObject as its element type.
    EXPECT_EQ(srt::TypeGetName(target->type), "KavelEngine.GameObject");
    EXPECT_EQ(srt::TypeGetName(targets->type), "KavelEngine.GameObject[]");
    // Both fields refer to managed objects, so the class has to be marked as holding references.
    EXPECT_TRUE(holder->hasReferences);
}
