/*
 * Checks the script-side rules of Object: when wrappers count as equal or null, how the instance
 * ID is read, which Instantiate overload calls which engine function, and how generic results are
 * cast. Fake engine functions note their arguments in globals and return whatever the test stored
 * there beforehand. A wrapper made over a FakeNativeObject is live, and one made without stands
 * for a destroyed object. SetUp clears the recorded call and the prepared results, but not the
 * count of offset requests, because the offset is kept for the whole process.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>


using KavelEngine::GameObject;
using KavelEngine::Object;
using KavelEngine::Quaternion;
using KavelEngine::Transform;
using KavelEngine::Vector3;
using kvapi::FromBinding;
using kvapi::Ref;
using kvapi::ToBinding;
using scriptapi_test::FakeNativeObject;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// What the fake engine functions saw last.
struct ObjectFakeCall
{
    // The engine name without its class prefix; an empty string means no recording fake was
    // reached.
    std::string binding;
    ScriptingObject* source = nullptr;
    ScriptingObject* parent = nullptr;
    bool worldPositionStays = false;
    // One component each of the position and the rotation is enough to show that the right records
    // arrived.
    float x = 0.0f;
    float w = 0.0f;
};
ObjectFakeCall g_ObjectLastCall;
// Not cleared between tests: the offset is asked for once per process, so only the total is
// meaningful.
int g_ObjectOffsetAsked = 0;
// What the clone and find fakes return.
ScriptingObject* g_ObjectCloneResult = nullptr;
// Held as the untyped array base, so a test can supply an array of whatever element class it
// needs.
srt::ArrayBase* g_ObjectFindResult = nullptr;
const srt::Class* g_ObjectFindAskedFor = nullptr;

int32_t ObjectFakeOffset()
{
    ++g_ObjectOffsetAsked;
    return scriptapi_test::kFakeInstanceIDOffset;
}
ScriptingObject* ObjectFakeClone(ScriptingObject* source)
{
    // The remaining fields fall back to their initial values, so nothing stays behind from an
    // earlier call.
    g_ObjectLastCall = {"Internal_CloneSingle", source};
    return g_ObjectCloneResult;
}
ScriptingObject* ObjectFakeCloneWithParent(ScriptingObject* source, ScriptingObject* parent, bool stays)
{
    g_ObjectLastCall = {"Internal_CloneSingleWithParent", source, parent, stays};
    return g_ObjectCloneResult;
}
// The records cross by address; the fakes read them as the script's own.
const Vector3& ObjectAsVector(const Vector3f& v)
{
    return reinterpret_cast<const Vector3&>(v);
}
const Quaternion& ObjectAsQuaternion(const Quaternionf& q)
{
    return reinterpret_cast<const Quaternion&>(q);
}
ScriptingObject* ObjectFakeInstantiate(ScriptingObject* source, const Vector3f* pos, const Quaternionf* rot)
{
    // This binding has neither a parent nor a flag; the null and the false only fill the fields in
    // between.
    g_ObjectLastCall = {"INTERNAL_CALL_Internal_InstantiateSingle",
                        source,
                        nullptr,
                        false,
                        ObjectAsVector(*pos).x,
                        ObjectAsQuaternion(*rot).w};
    return g_ObjectCloneResult;
}
ScriptingObject* ObjectFakeInstantiateWithParent(ScriptingObject* source, ScriptingObject* parent, const Vector3f* pos,
                                                 const Quaternionf* rot)
{
    g_ObjectLastCall = {"INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                        source,
                        parent,
                        false,
                        ObjectAsVector(*pos).x,
                        ObjectAsQuaternion(*rot).w};
    return g_ObjectCloneResult;
}
ScriptingObject* ObjectFakeFind(ScriptingObject* type)
{
    // The type object is turned back into its class, so the test can compare it with the class of
    // the template argument.
    g_ObjectFindAskedFor = srt::ClassFromSystemType(FromBinding(type));
    return ToBinding(g_ObjectFindResult);
}

class ObjectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The offset function must be known before the first GetInstanceID on a live wrapper,
        // since that call asks for it.
        srt::RegisterInternalCall("KavelEngine.Object::GetOffsetOfInstanceIDInNativeObject", &ObjectFakeOffset);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &ObjectFakeClone);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingleWithParent", &ObjectFakeCloneWithParent);
        srt::RegisterInternalCall("KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                                  &ObjectFakeInstantiate);
        srt::RegisterInternalCall("KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                                  &ObjectFakeInstantiateWithParent);
        srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &ObjectFakeFind);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // Tests rely on an empty binding name to show that nothing was called, and on null results
        // unless they set their own.
        g_ObjectLastCall = {};
        g_ObjectCloneResult = nullptr;
        g_ObjectFindResult = nullptr;
    }

    // The second value is the instance ID, which GetInstanceID is expected to return. Being
    // fixture members, both objects exist for the whole test that wraps them.
    FakeNativeObject m_NativeA{0, -10};
    FakeNativeObject m_NativeB{0, -12};
};

// A wrapper of each identity kind; a destroyed one had an engine object that
// was zeroed.
enum ObjectTestKind
{
    // The values index the objects array in EqualityFollowsTheIdentityRule, so their order must
    // follow that array.
    kObjectNull,
    kObjectLiveA,
    kObjectLiveB,
    kObjectDestroyed1,
    kObjectDestroyed2,
};
} // namespace

TEST_F(ObjectTest, EqualityFollowsTheIdentityRule)
{
    // A GameObject stands among the plain objects to show that the wrapper's class plays no part.
    // The last two have no engine object and are told apart only as wrappers.
    Object* objects[] = {nullptr, NewWrapper<Object>(&m_NativeA), NewWrapper<GameObject>(&m_NativeB),
                         NewWrapper<Object>(), NewWrapper<Object>()};
    struct Row
    {
        ObjectTestKind a;
        ObjectTestKind b;
        bool equal;
    };
    // When one side is null, the answer is whether the other is not alive; otherwise the two
    // wrappers must be the same one. The rule is therefore not transitive: each destroyed wrapper
    // equals null, yet two different destroyed wrappers do not equal each other.
    const Row rows[] = {
        {kObjectNull, kObjectNull, true},
        {kObjectDestroyed1, kObjectNull, true},
        {kObjectNull, kObjectDestroyed1, true},
        {kObjectLiveA, kObjectNull, false},
        {kObjectNull, kObjectLiveA, false},
        {kObjectLiveA, kObjectLiveA, true},
        {kObjectLiveA, kObjectLiveB, false},
        {kObjectDestroyed1, kObjectDestroyed1, true},
        {kObjectDestroyed1, kObjectDestroyed2, false},
        {kObjectLiveA, kObjectDestroyed1, false},
    };
    for (const Row& row : rows)
    {
        Object* a = objects[row.a];
        Object* b = objects[row.b];
        EXPECT_EQ(Object::op_Equality(a, b), row.equal) << row.a << " == " << row.b;
        EXPECT_EQ(Object::op_Inequality(a, b), !row.equal) << row.a << " != " << row.b;
        // Ref has operators of its own, which must follow the same rule; a plain pointer
        // comparison would fail the row of a destroyed wrapper against null.
        EXPECT_EQ(Ref<Object>(a) == Ref<Object>(b), row.equal) << row.a << " Ref== " << row.b;
        EXPECT_EQ(Ref<Object>(a) != Ref<Object>(b), !row.equal) << row.a << " Ref!= " << row.b;
    }
}

// Equals dispatches through the runtime, so collections see the same rule.
TEST_F(ObjectTest, EqualsCountsANonEngineArgumentAsNull)
{
    // Held as the runtime's base type, so Equals is reached by virtual dispatch, as it would be
    // from a collection.
    srt::Object* live = NewWrapper<Object>(&m_NativeA);
    srt::Object* destroyed = NewWrapper<Object>();
    srt::Object* text = srt::StringNew("not an engine object");
    EXPECT_TRUE(destroyed->Equals(nullptr));
    // The string counts as null, and a destroyed wrapper equals null, so this is true although the
    // two are unrelated.
    EXPECT_TRUE(destroyed->Equals(text));
    EXPECT_TRUE(live->Equals(live));
    EXPECT_FALSE(live->Equals(nullptr));
    EXPECT_FALSE(live->Equals(text));
    // Two wrappers over one engine object are not equal: the wrapper is compared, not the engine
    // object behind it.
    EXPECT_FALSE(live->Equals(NewWrapper<Object>(&m_NativeA)));
}

TEST_F(ObjectTest, TruthTestIsTrueOnlyForALiveWrapper)
{
    EXPECT_FALSE(Object::op_Implicit(nullptr));
    EXPECT_FALSE(Object::op_Implicit(NewWrapper<Object>())); // never bound, or destroyed
    EXPECT_TRUE(Object::op_Implicit(NewWrapper<Object>(&m_NativeA)));
    // The stricter question: it needs a wrapper and raises for null, where the truth test above
    // simply answers false.
    EXPECT_FALSE(Object::IsNativeObjectAlive(NewWrapper<Object>()));
    EXPECT_EQ(RaisedBy([] { Object::IsNativeObjectAlive(nullptr); }), "System.NullReferenceException: "
                                                                      "Object reference not set to an instance of "
                                                                      "an object.");
}

// The offset is asked once per process, on the first live wrapper; a
// destroyed wrapper gives 0 without asking.
TEST_F(ObjectTest, InstanceIDReadsTheEngineObjectAtTheOffsetAskedOnce)
{
    // Another test in this process may already have asked, so the check for a destroyed wrapper
    // compares with the count so far.
    const int askedBefore = g_ObjectOffsetAsked;
    EXPECT_EQ(NewWrapper<Object>()->GetInstanceID(), 0);
    EXPECT_EQ(g_ObjectOffsetAsked, askedBefore);
    EXPECT_EQ(NewWrapper<Object>(&m_NativeA)->GetInstanceID(), -10);
    EXPECT_EQ(NewWrapper<GameObject>(&m_NativeB)->GetInstanceID(), -12);
    // This is the total for the process: two live wrappers were read, and at most the first of
    // them caused a request.
    EXPECT_EQ(g_ObjectOffsetAsked, 1);
    EXPECT_EQ(Object::OffsetOfInstanceIDInNativeObject, scriptapi_test::kFakeInstanceIDOffset);
}

TEST_F(ObjectTest, CheckNullArgumentRaisesForNullOnly)
{
    EXPECT_EQ(RaisedBy([] { Object::CheckNullArgument(nullptr, "needed"); }), "System.ArgumentException: needed");
    // Only the reference is tested, so a destroyed wrapper passes here although op_Equality calls
    // it equal to null.
    EXPECT_EQ(RaisedBy([] { Object::CheckNullArgument(NewWrapper<Object>(), "needed"); }), "");
}

TEST_F(ObjectTest, InstantiateFormsCheckTheSourceOnlyWhereTheyHaveAParent)
{
    // The Instantiate overloads by their arguments: pose means position and rotation, and
    // kParentLocal passes false for keeping the world position.
    enum Form
    {
        kSource,
        kPose,
        kPoseParent,
        kParent,
        kParentLocal,
        kGeneric,
    };
    enum Parent
    {
        kNoParent,
        kLiveParent,
        kDestroyedParent,
    };
    struct Row
    {
        Form form;
        bool nullSource;
        Parent parent;
        const char* reached; // the binding, or null for the script-side argument exception
    };
    // Overloads without a parent parameter raise for a null source. Those with one raise only if
    // the parent is live; with a null or destroyed parent they turn to the binding without a
    // parent and hand it the null source. So kPoseParent with a null source raises under a live
    // parent, but reaches Internal_InstantiateSingle under a destroyed one.
    const Row rows[] = {
        {kSource, true, kNoParent, nullptr},
        {kSource, false, kNoParent, "Internal_CloneSingle"},
        {kPose, true, kNoParent, nullptr},
        {kPose, false, kNoParent, "INTERNAL_CALL_Internal_InstantiateSingle"},
        {kPoseParent, false, kLiveParent, "INTERNAL_CALL_Internal_InstantiateSingleWithParent"},
        {kPoseParent, true, kLiveParent, nullptr},
        {kPoseParent, true, kNoParent, "INTERNAL_CALL_Internal_InstantiateSingle"},
        {kPoseParent, true, kDestroyedParent, "INTERNAL_CALL_Internal_InstantiateSingle"},
        {kParent, false, kLiveParent, "Internal_CloneSingleWithParent"},
        {kParent, true, kLiveParent, nullptr},
        {kParent, true, kNoParent, "Internal_CloneSingle"},
        {kParentLocal, false, kLiveParent, "Internal_CloneSingleWithParent"},
        {kParentLocal, true, kDestroyedParent, "Internal_CloneSingle"},
        {kGeneric, true, kNoParent, nullptr},
        {kGeneric, false, kNoParent, "Internal_CloneSingle"},
    };
    // The components that are checked, x = 1.5 here and w = 0.5 below, differ from the record's
    // initial 0, so a pose that never arrived would show.
    const Vector3 position{1.5f, 2.0f, 3.0f};
    const Quaternion rotation{0.0f, 0.0f, 0.0f, 0.5f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "form " << row.form << " null source " << row.nullSource << " parent "
                                        << row.parent);
        // Needed in each row, because the rows that raise check that no binding was recorded.
        g_ObjectLastCall = {};
        GameObject* source = row.nullSource ? nullptr : NewWrapper<GameObject>(&m_NativeA);
        // A destroyed parent is a real wrapper without an engine object, so its pointer is not
        // null; only the identity rule makes it count as none.
        Transform* parent = row.parent == kLiveParent        ? NewWrapper<Transform>(&m_NativeB)
                            : row.parent == kDestroyedParent ? NewWrapper<Transform>()
                                                             : nullptr;
        // A GameObject, so that the cast in the generic form succeeds; other result types are
        // covered in GenericMembersConvertTheEngineResult.
        g_ObjectCloneResult = ToBinding(NewWrapper<GameObject>(&m_NativeA));
        auto call = [&]() -> Ref<Object>
        {
            switch (row.form)
            {
            case kSource:
                // The cast keeps this row on the overload that takes an Object, apart from the
                // generic form tried under kGeneric.
                return Object::Instantiate(static_cast<Object*>(source));
            case kPose:
                return Object::Instantiate(source, position, rotation);
            case kPoseParent:
                return Object::Instantiate(source, position, rotation, parent);
            case kParent:
                return Object::Instantiate(source, parent);
            case kParentLocal:
                return Object::Instantiate(source, parent, false);
            case kGeneric:
                return Object::Instantiate<GameObject>(source);
            }
            return nullptr;
        };
        Ref<Object> clone = nullptr;
        // If the call raises, the assignment never happens and clone stays null.
        const std::string raised = RaisedBy([&] { clone = call(); });
        if (row.reached == nullptr)
        {
            EXPECT_EQ(raised, std::string("System.ArgumentException: ") + kvapi::kInstantiateNullMessage);
            // The exception has to come from the script side, before the engine is called.
            EXPECT_EQ(g_ObjectLastCall.binding, "");
            continue;
        }
        EXPECT_EQ(raised, "");
        EXPECT_EQ(g_ObjectLastCall.binding, row.reached);
        // Also holds for the rows with a null source that do reach the engine, where null is
        // expected on both sides.
        EXPECT_EQ(g_ObjectLastCall.source, ToBinding(source));
        EXPECT_EQ(clone.object(), FromBinding<Object>(g_ObjectCloneResult));
        // Only the two bindings with this suffix take a parent; for the others the recorded parent
        // is filler.
        if (g_ObjectLastCall.binding.find("WithParent") != std::string::npos)
        {
            EXPECT_EQ(g_ObjectLastCall.parent, ToBinding(parent));
        }
        // This prefix marks the two bindings that receive the position and rotation by address.
        if (g_ObjectLastCall.binding.find("INTERNAL_CALL") != std::string::npos)
        {
            EXPECT_EQ(g_ObjectLastCall.x, position.x);
            EXPECT_EQ(g_ObjectLastCall.w, rotation.w);
        }
        if (g_ObjectLastCall.binding == "Internal_CloneSingleWithParent")
        {
            // The form without a flag must default to true, while kParentLocal passes false.
            EXPECT_EQ(g_ObjectLastCall.worldPositionStays, row.form == kParent);
        }
    }
}

TEST_F(ObjectTest, GenericCastKeepsNullAndSubclassesAndRaisesForOtherTypes)
{
    // CastToClass is the run-time check behind generic results, tried here directly with a class
    // instead of a template argument.
    struct Row
    {
        bool transform; // the result's class: Transform, else GameObject; null when not live
        bool null;
        const srt::Class* target;
        bool raises;
    };
    const Row rows[] = {
        {false, false, srt::ClassOf<GameObject>(), false},            // same type
        {true, false, srt::ClassOf<KavelEngine::Component>(), false}, // derived
        {true, false, srt::ClassOf<Object>(), false},
        {true, false, srt::ClassOf<GameObject>(), true},  // other type
        {false, true, srt::ClassOf<GameObject>(), false}, // null
    };
    for (const Row& row : rows)
    {
        // The null flag wins over the class flag, so the last row passes a null pointer whatever
        // its first column says.
        Object* result = row.null        ? nullptr
                         : row.transform ? static_cast<Object*>(NewWrapper<Transform>(&m_NativeA))
                                         : NewWrapper<GameObject>(&m_NativeA);
        srt::Object* cast = nullptr;
        const std::string raised = RaisedBy([&] { cast = kvapi::CastToClass(result, row.target); });
        if (row.raises)
        {
            // The message names the object's actual class first, though it was passed as a plain
            // Object, and then the class asked for.
            EXPECT_EQ(raised, "System.InvalidCastException: Unable to cast object of type 'KavelEngine.Transform' to "
                              "type 'KavelEngine.GameObject'.");
            continue;
        }
        EXPECT_EQ(raised, "");
        // A successful cast returns the same pointer, and null stays null.
        EXPECT_EQ(cast, result);
    }
}

TEST_F(ObjectTest, GenericMembersConvertTheEngineResult)
{
    // The fake engine returns a Transform although a GameObject is being cloned. The plain form
    // accepts any Object, while the generic one must refuse it.
    g_ObjectCloneResult = ToBinding(NewWrapper<Transform>(&m_NativeA));
    EXPECT_EQ(RaisedBy([this] { Object::Instantiate(static_cast<Object*>(NewWrapper<GameObject>(&m_NativeB))); }), "");
    EXPECT_EQ(RaisedBy([this] { Object::Instantiate<GameObject>(NewWrapper<GameObject>(&m_NativeB)); })
                  .rfind("System.InvalidCastException", 0),
              0u);

    auto* found = srt::Array<Ref<Object>>::New(2);
    (*found)[0] = NewWrapper<Transform>(&m_NativeA);
    (*found)[1] = NewWrapper<Transform>(&m_NativeB);
    g_ObjectFindResult = found;
    srt::Array<Ref<KavelEngine::Component>>* components = Object::FindObjectsOfType<KavelEngine::Component>();
    EXPECT_EQ(g_ObjectFindAskedFor, srt::ClassOf<KavelEngine::Component>());
    ASSERT_NE(components, nullptr);
    // The engine's answer is an array of Object, so the member has to build one whose own class is
    // Component[]; the 1 is the array's rank.
    EXPECT_EQ(components->klass, srt::ArrayClassGet(srt::ClassOf<KavelEngine::Component>(), 1));
    ASSERT_EQ(components->Length(), 2);
    // The elements are the same wrappers as in the engine's array, in the same order.
    EXPECT_EQ((*components)[1].object(), (*found)[1].object());
    // The single-object form gives the first element found.
    EXPECT_EQ(Object::FindObjectOfType<Transform>().object(), (*found)[0].object());
    // The prepared array still holds two Transforms, neither of which is a GameObject, so the
    // conversion raises.
    EXPECT_EQ(RaisedBy([] { Object::FindObjectsOfType<GameObject>(); }).rfind("System.InvalidCastException", 0), 0u);

    // An empty result gives null from the single-object form, and no element is read.
    g_ObjectFindResult = srt::Array<Ref<Object>>::New(0);
    EXPECT_EQ(Object::FindObjectOfType<GameObject>().object(), nullptr);
}

TEST_F(ObjectTest, HandleReferencesCompareTheirEngineRecords)
{
    // Builds a reference around a chosen number, which is only compared here and never followed as
    // a pointer.
    auto handle = [](intptr_t value)
    {
        auto* h =
            static_cast<KavelEngine::HandleReference*>(srt::ObjectNew(srt::ClassOf<KavelEngine::HandleReference>()));
        h->m_NativeHandle.value = value;
        return h;
    };
    // Kept in a variable, so the table can pair one object with itself as well as with a second
    // object of the same value.
    KavelEngine::HandleReference* five = handle(5);
    struct Row
    {
        KavelEngine::HandleReference* a;
        KavelEngine::HandleReference* b;
        bool equal;
    };
    // Unlike Object, two separate references are equal when their records match, as with five and
    // handle(5). A record of 0 counts as null from either side.
    const Row rows[] = {
        {nullptr, nullptr, true}, {nullptr, handle(0), true}, {handle(0), nullptr, true}, {five, nullptr, false},
        {five, five, true},       {five, handle(5), true},    {five, handle(6), false},
    };
    // In the failure text -1 stands for a null reference, which keeps it apart from a record of 0.
    for (const Row& row : rows)
        EXPECT_EQ(KavelEngine::HandleReference::op_Equality(row.a, row.b), row.equal)
            << (row.a ? row.a->m_NativeHandle.value : -1) << " " << (row.b ? row.b->m_NativeHandle.value : -1);
    EXPECT_TRUE(five->Equals(handle(5)));
    // The string counts as a null argument, which a zero record equals; the non-zero record below
    // does not.
    EXPECT_TRUE(handle(0)->Equals(srt::StringNew("text")));
    EXPECT_FALSE(five->Equals(srt::StringNew("text")));
    // The hash comes from the record, so references that compare equal also hash alike.
    EXPECT_EQ(five->GetHashCode(), 5);
}
