// Curves on the fields of script behaviours: floats, bools and object
// references found through the behaviour's managed class, their defaults and
// their write-back.

#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Tests/AnimationScriptImage.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace binding_scripts
{
using namespace srt;
using animation_scripts::ComponentClass;
using animation_scripts::EngineObject;
using animation_scripts::MonoBehaviourClass;

// Named as the engine class, which is what maps a managed class to it.
struct TransformClass : ComponentClass
{
    KV_CLASS(TransformClass);
};
// Held in place inside the behaviour.
struct Anchor
{
    KV_CLASS(Anchor);
    // Keeps weight away from the start of Anchor. The address of anchor.weight is then the offset
    // of anchor in Rig plus 4, and a binding that forgot the inner offset would point at pad.
    int32_t pad;
    float weight;
    TransformClass* pivot;
};
// Each field stands for one outcome of binding: a float, a bool, a reference to a particular
// engine class, three references too general or of a script class, and a nested struct holding
// both kinds.
struct Rig : MonoBehaviourClass
{
    KV_CLASS(Rig);
    float speed;
    bool grounded;
    TransformClass* target;
    // This field and the next two cannot take an object reference curve: the declared types are
    // the engine's base object, the behaviour base and a script class, none of which names a
    // particular engine class.
    EngineObject* anything;
    MonoBehaviourClass* helper;
    Rig* peer;
    Anchor anchor;
};
// Tests the direction of the class match: a curve made for Rig binds on a Crane, while one made
// for Crane does not bind on a plain Rig.
struct Crane : Rig
{
    KV_CLASS(Crane);
    float reach;
};

void TransformClass::RegisterClass(ClassBuilder<TransformClass>& c)
{
    c.extends<ComponentClass>();
}
void Anchor::RegisterClass(ClassBuilder<Anchor>& c)
{
    // Anchor derives from no engine class and is stored by value, so it is marked serializable;
    // its members are named by dotted paths such as anchor.pivot.
    c.flags(TypeSerializable);
    c.field<&Anchor::pad>("pad");
    c.field<&Anchor::weight>("weight");
    c.field<&Anchor::pivot>("pivot");
}
void Rig::RegisterClass(ClassBuilder<Rig>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Rig::speed>("speed");
    c.field<&Rig::grounded>("grounded");
    c.field<&Rig::target>("target");
    c.field<&Rig::anything>("anything");
    c.field<&Rig::helper>("helper");
    c.field<&Rig::peer>("peer");
    c.field<&Rig::anchor>("anchor");
}
void Crane::RegisterClass(ClassBuilder<Crane>& c)
{
    c.extends<Rig>();
    c.field<&Crane::reach>("reach");
}

void RegisterBindingScriptImage(ImageBuilder& image)
{
    // The namespace must stay the same as the one Script() passes, or the script assets would not
    // find their classes.
    image.add<TransformClass>("BindingTest", "Transform");
    image.add<Anchor>("BindingTest", "Anchor");
    image.add<Rig>("BindingTest", "Rig");
    image.add<Crane>("BindingTest", "Crane");
}
const ImageRegistration kBindingScriptImage[] = {&RegisterBindingScriptImage};
// Declared before the runtime starts.
const bool g_Image = (DeclareImage("BindingScripts.dll", kBindingScriptImage, 1), true);
} // namespace binding_scripts

namespace animation_test
{
namespace
{
using binding_scripts::Rig;

class ScriptFieldBindingTest : public BindingTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(binding_scripts::g_Image && StartScriptRuntime());
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        animation_scripts::RegisterScriptAssetClasses();
        BindingTest::SetUp();
        animation_scripts::StartTestScripts("BindingScripts.dll");
        // The engine image is declared with the controller behaviour tests.
        ASSERT_NE(FindScriptingClass("KavelEngine.dll", "KavelEngine", "Object"), nullptr);
        cache = PropertyBindingCache::Get();
        ASSERT_NE(cache, nullptr);
        // The tests compare absolute table counts such as 1 and 2, so no table from an earlier
        // test may remain.
        cache->DropAllFieldTables();
        root = MakeGameObject("Root");
        child = MakeChild("Child", root);
    }

    void TearDown() override
    {
        // The bindings go before the clip set they were built from, and the test scripts are
        // stopped last. Both pointers are still null in tests that build neither, and the calls
        // are made all the same.
        DestroyAnimatorPropertyBindings(bindings, allocator);
        DestroyClipSetBindings(set, allocator);
        cache->DropAllFieldTables();
        BindingTest::TearDown();
        animation_scripts::StopTestScripts();
    }

    static MonoScript* Script(const char* className)
    {
        return animation_scripts::TestScript("BindingScripts.dll", "BindingTest", className);
    }

    static MonoBehaviour* AddScript(GameObject* gameObject, const char* className)
    {
        MonoBehaviour* behaviour = animation_scripts::NewTestBehaviour(Script(className));
        gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    // An unchecked cast, so the behaviour must run Rig or a class derived from it and must have an
    // instance. It holds for a Crane too, whose Rig part comes first.
    static Rig& Instance(MonoBehaviour* behaviour) { return *reinterpret_cast<Rig*>(behaviour->GetInstance()); }

    // The path is always the hash of "Child". It matters when a clip is bound from the root; the
    // tests that pass a transform directly can use the same curve on the object named "Other".
    GenericBinding ScriptCurve(const char* field, bool objectReference, const char* script = "Rig")
    {
        return FieldCurve(MonoBehaviour::kClassID, ZlibNameHash("Child"), ZlibNameHash(field), objectReference, 0,
                          Script(script)->GetInstanceID());
    }

    PropertyBindingCache* cache = nullptr;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    ClipSetBindings* set = nullptr;
    AnimatorPropertyBindings* bindings = nullptr;
};

// Floats and bools bind where the managed instance holds them; object
// references bind only when they declare a particular engine class, and
// answer that class.
TEST_F(ScriptFieldBindingTest, ScriptFieldsBindByKindAndDeclaredClass)
{
    MonoBehaviour* behaviour = AddScript(child, "Rig");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    Rig& rig = Instance(behaviour);
    struct Case
    {
        const char* field;
        bool objectReference;
        int32_t type;
        int32_t kind;
        void* address;
    };
    // The expected type is 100002 with kind 5 for floats and 100001 with kind 6 for bools. A
    // reference answers the class id of its declared class with kind 9, and a refused binding
    // gives -1, kind 0 and a null address. The speed and target fields appear twice to show that
    // asking for the wrong kind of curve is refused as well.
    const Case cases[] = {
        {"speed", false, 100002, 5, &rig.speed},
        {"grounded", false, 100001, 6, &rig.grounded},
        {"target", true, Transform::kClassID, 9, &rig.target},
        {"anchor.weight", false, 100002, 5, &rig.anchor.weight},
        {"anchor.pivot", true, Transform::kClassID, 9, &rig.anchor.pivot},
        {"anything", true, -1, 0, nullptr},
        {"helper", true, -1, 0, nullptr},
        {"peer", true, -1, 0, nullptr},
        {"speed", true, -1, 0, nullptr},
        {"target", false, -1, 0, nullptr},
        {"missing", false, -1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + (c.objectReference ? " as a reference" : ""));
        // Made anew for each case, so the values checked after a refusal cannot be left over from
        // the binding before.
        BoundProperty bound;
        const GenericBinding binding = ScriptCurve(c.field, c.objectReference);
        const int32_t type = c.objectReference ? BindObjectReferenceProperty(*cache, binding, TransformOf(child), bound)
                                               : BindGenericProperty(*cache, binding, TransformOf(child), bound);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bound.kind, c.kind);
        EXPECT_EQ(bound.address, c.address);
        EXPECT_EQ(bound.targetObject, c.kind != 0 ? behaviour : nullptr);
    }

    // The script must be a script asset the behaviour runs, or a base of it.
    BoundProperty bound;
    GenericBinding notAScript = ScriptCurve("speed", false);
    // This is the id of an existing object that is not a script, as opposed to the 0 tried next,
    // which names no object.
    notAScript.script = child->GetInstanceID();
    EXPECT_EQ(BindGenericProperty(*cache, notAScript, TransformOf(child), bound), -1);
    notAScript.script = 0;
    EXPECT_EQ(BindGenericProperty(*cache, notAScript, TransformOf(child), bound), -1);
    // The behaviour on child runs Rig, which is not derived from Crane, so even a field that Rig
    // has does not bind.
    EXPECT_EQ(BindGenericProperty(*cache, ScriptCurve("speed", false, "Crane"), TransformOf(child), bound), -1);
    GameObject* other = MakeChild("Other", root);
    MonoBehaviour* crane = AddScript(other, "Crane");
    EXPECT_EQ(BindGenericProperty(*cache, ScriptCurve("speed", false), TransformOf(other), bound), 100002);
    // The address lies in the Crane's own instance, although the curve names Rig as its script.
    EXPECT_EQ(bound.address, &Instance(crane).speed);
    // One table for each script class met.
    EXPECT_EQ(cache->GetBuiltTableCount(), 2u);
}

// The Animator's records of script fields: defaults from the instance, the
// object reference as the instance id behind it; a written reference stores
// the object's wrapper, and an object the field's class does not admit is
// stored as none.
TEST_F(ScriptFieldBindingTest, ScriptReferencesCaptureAndWriteThroughWrappers)
{
    MonoBehaviour* behaviour = AddScript(child, "Rig");
    Rig& rig = Instance(behaviour);
    GameObject* first = MakeChild("First", root);
    GameObject* second = MakeChild("Second", root);
    rig.speed = 2.5f;
    // The fields are filled before the binding is made, because binding is what captures them as
    // defaults.
    rig.target = reinterpret_cast<binding_scripts::TransformClass*>(GetOrCreateScriptingWrapper(&TransformOf(first)));
    AnimationClip* clip = MakeClip({ScriptCurve("speed", false), ScriptCurve("target", true)}, 1);
    set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    bindings = BindAnimatorProperties(*set, TransformOf(root), nullptr, nullptr, false, allocator);
    ASSERT_EQ(bindings->objectReferenceCount, 1u);
    // A reference to the bindings' own default values, not a copy: the ids stored in the loop
    // below overwrite the captured default.
    kinetra::ValueArray& values = *bindings->valueSet->defaultValues;
    // Both curves use index 0 because floats and integers are kept in separate arrays; the
    // reference is held as an integer instance id.
    EXPECT_EQ(values.m_FloatValues[0], 2.5f);
    EXPECT_EQ(values.m_IntValues[0], TransformOf(first).GetInstanceID());

    struct Case
    {
        const char* label;
        int32_t id;
        Object* stored;
    };
    // The order matters: the second transform is written again after the game object has cleared
    // the field, so that the "none" case has a reference to remove.
    const Case cases[] = {
        {"another transform", TransformOf(second).GetInstanceID(), &TransformOf(second)},
        {"a game object", second->GetInstanceID(), nullptr},
        {"the transform again", TransformOf(second).GetInstanceID(), &TransformOf(second)},
        {"none", 0, nullptr},
        {"a missing object", 987654, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        values.m_IntValues[0] = c.id;
        WriteObjectReferenceProperties(*bindings, values);
        // The comparison is by pointer, so it relies on the same object giving the same wrapper
        // each time it is asked for.
        const ScriptingObjectPtr expected = c.stored != nullptr ? GetOrCreateScriptingWrapper(c.stored) : nullptr;
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(rig.target), expected);
    }
}

// The tables of script classes go with the script domain; native ones stay.
TEST_F(ScriptFieldBindingTest, ScriptTablesAreBuiltOncePerClassUntilTheDomainReloads)
{
    AddScript(child, "Rig");
    GameObject* other = MakeChild("Other", root);
    AddScript(other, "Rig");
    BoundProperty bound;
    const GenericBinding speed = ScriptCurve("speed", false);
    EXPECT_EQ(BindGenericProperty(*cache, speed, TransformOf(child), bound), 100002);
    EXPECT_EQ(BindGenericProperty(*cache, speed, TransformOf(other), bound), 100002);
    // Two behaviours on two objects run the same class, so the second binding reuses the table the
    // first one built.
    EXPECT_EQ(cache->GetBuiltTableCount(), 1u);
    GlobalCallbacks::Get().didReloadScriptDomain.Invoke();
    EXPECT_EQ(BindGenericProperty(*cache, speed, TransformOf(child), bound), 100002);
    // The count is of tables built, not of tables held: Rig's table was dropped by the reload and
    // built a second time, which makes 2 with still only one class.
    EXPECT_EQ(cache->GetBuiltTableCount(), 2u);
}

} // namespace
} // namespace animation_test
