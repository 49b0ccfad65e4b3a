/*
 * Calls the object, game object, component and behaviour bindings the way scripts reach them, by
 * looking up their registered names, and checks the results against the native objects. Bind turns
 * a name and a function type into a callable pointer, WrapperOf and Str make the script-side
 * arguments, and Catch turns a raised script exception into a name and message to compare. Most
 * tests run a table of cases over one shared object, so the order of the rows can matter. Refusals
 * come in two kinds, raised exceptions and logged messages, and the tests tell them apart.
 */
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace objbind_test
{
namespace
{
using Strings = std::vector<std::string>;

class ObjectBindings : public ObjectBindingTest
{
protected:
    // Allocates the script object first and then lets the binding create the native game object
    // and tie it to that wrapper. Until the second step the wrapper has no native side.
    Obj NewGameObjectWrapper(Obj name)
    {
        Obj wrapper = ScriptingObjectNew(ClassOf<scripting_test::GameObjectClass>());
        Bind<void(Obj, Obj)>("KavelEngine.GameObject::Internal_CreateGameObject")(wrapper, name);
        return wrapper;
    }
    // Dereferences the cached pointer unchecked, so callers first assert that it is not null.
    static GameObject& GameObjectOf(Obj wrapper) { return *static_cast<GameObject*>(ScriptingObjectGetCachedPtr(wrapper)); }
};

TEST_F(ObjectBindings, EveryNameResolvesWithItsFunctionType)
{
    // Pairs each name with the exact function type that callers use. Calling through a pointer of
    // the wrong type is undefined behaviour, so a changed parameter list has to show up here and
    // not in a later call.
    const std::pair<const char*, std::function<bool(const char*)>> checks[] = {
        {"KavelEngine.Object::Internal_CloneSingle", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::Internal_CloneSingleWithParent", &scripting_test::ResolvesAs<Obj(Obj, Obj, bool)>},
        {"KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
         &scripting_test::ResolvesAs<Obj(Obj, const Vector3f*, const Quaternionf*)>},
        {"KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
         &scripting_test::ResolvesAs<Obj(Obj, Obj, const Vector3f*, const Quaternionf*)>},
        {"KavelEngine.Object::GetOffsetOfInstanceIDInNativeObject", &scripting_test::ResolvesAs<int32_t()>},
        {"KavelEngine.Object::EnsureRunningOnMainThread", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.Object::Destroy", &scripting_test::ResolvesAs<void(Obj, float)>},
        {"KavelEngine.Object::DestroyImmediate", &scripting_test::ResolvesAs<void(Obj, bool)>},
        {"KavelEngine.Object::FindObjectsOfType", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::get_name", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::set_name", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.Object::DontDestroyOnLoad", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.Object::get_hideFlags", &scripting_test::ResolvesAs<int32_t(Obj)>},
        {"KavelEngine.Object::set_hideFlags", &scripting_test::ResolvesAs<void(Obj, int32_t)>},
        {"KavelEngine.Object::DestroyObject", &scripting_test::ResolvesAs<void(Obj, float)>},
        {"KavelEngine.Object::FindSceneObjectsOfType", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::FindObjectsOfTypeIncludingAssets", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::ToString", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Object::DoesObjectWithInstanceIDExist", &scripting_test::ResolvesAs<bool(int32_t)>},
        {"KavelEngine.GameObject::GetComponent", &scripting_test::ResolvesAs<Obj(Obj, Obj)>},
        {"KavelEngine.GameObject::GetComponentFastPath", &scripting_test::ResolvesAs<void(Obj, Obj, void*)>},
        {"KavelEngine.GameObject::GetComponentInChildren", &scripting_test::ResolvesAs<Obj(Obj, Obj, bool)>},
        {"KavelEngine.GameObject::GetComponentInParent", &scripting_test::ResolvesAs<Obj(Obj, Obj)>},
        {"KavelEngine.GameObject::GetComponentsInternal",
         &scripting_test::ResolvesAs<Obj(Obj, Obj, bool, bool, bool, bool, Obj)>},
        {"KavelEngine.GameObject::get_transform", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.GameObject::get_layer", &scripting_test::ResolvesAs<int32_t(Obj)>},
        {"KavelEngine.GameObject::set_layer", &scripting_test::ResolvesAs<void(Obj, int32_t)>},
        {"KavelEngine.GameObject::SetActive", &scripting_test::ResolvesAs<void(Obj, bool)>},
        {"KavelEngine.GameObject::get_activeSelf", &scripting_test::ResolvesAs<bool(Obj)>},
        {"KavelEngine.GameObject::get_activeInHierarchy", &scripting_test::ResolvesAs<bool(Obj)>},
        {"KavelEngine.GameObject::get_tag", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.GameObject::set_tag", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.GameObject::SendMessage", &scripting_test::ResolvesAs<void(Obj, Obj, Obj, int32_t)>},
        {"KavelEngine.GameObject::Internal_AddComponentWithType", &scripting_test::ResolvesAs<Obj(Obj, Obj)>},
        {"KavelEngine.GameObject::Internal_CreateGameObject", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.GameObject::Find", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Component::get_transform", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Component::get_gameObject", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.Component::GetComponentFastPath", &scripting_test::ResolvesAs<void(Obj, Obj, void*)>},
        {"KavelEngine.Component::GetComponent", &scripting_test::ResolvesAs<Obj(Obj, Obj)>},
        {"KavelEngine.Component::GetComponentsForListInternal", &scripting_test::ResolvesAs<void(Obj, Obj, Obj)>},
        {"KavelEngine.Component::CompareTag", &scripting_test::ResolvesAs<bool(Obj, Obj)>},
        {"KavelEngine.Component::SendMessageUpwards", &scripting_test::ResolvesAs<void(Obj, Obj, Obj, int32_t)>},
        {"KavelEngine.Component::SendMessage", &scripting_test::ResolvesAs<void(Obj, Obj, Obj, int32_t)>},
        {"KavelEngine.Component::BroadcastMessage", &scripting_test::ResolvesAs<void(Obj, Obj, Obj, int32_t)>},
        {"KavelEngine.Behaviour::get_enabled", &scripting_test::ResolvesAs<bool(Obj)>},
        {"KavelEngine.Behaviour::set_enabled", &scripting_test::ResolvesAs<void(Obj, bool)>},
        {"KavelEngine.Behaviour::get_isActiveAndEnabled", &scripting_test::ResolvesAs<bool(Obj)>},
    };
    // Uses a non-fatal check and prints the name, so one run lists all the bindings that fail to
    // resolve.
    for (const auto& check : checks)
        EXPECT_TRUE(check.second(check.first)) << check.first;
    // The script side may ask with the argument list.
    EXPECT_NE(srt::ResolveInternalCall<Obj(Obj)>("KavelEngine.Object::ToString()"), nullptr);
}

TEST_F(ObjectBindings, NullAndDestroyedReceiversRaise)
{
    GameObject* gameObject = MakeGameObject("Gone");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Pinger>());
    // The wrappers are made while the native objects still exist. Destroying the game object also
    // destroys its behaviour, which leaves two wrappers with nothing behind them.
    Obj gameObjectWrapper = WrapperOf(gameObject);
    Obj behaviourWrapper = WrapperOf(behaviour);
    DestroyObjectFromScriptingImmediate(gameObject);
    // Fatal, because the calls below would otherwise run on a live object and prove nothing.
    ASSERT_EQ(ScriptingObjectGetCachedPtr(gameObjectWrapper), nullptr);

    // A sample from each of the four binding classes. Each entry takes its receiver as a
    // parameter, so the loop can run it with a null wrapper and then with a destroyed one.
    const std::pair<const char*, std::function<void(Obj)>> calls[] = {
        {"Object::get_name", [](Obj self) { Bind<Obj(Obj)>("KavelEngine.Object::get_name")(self); }},
        {"Object::Internal_CloneSingle",
         [](Obj self) { Bind<Obj(Obj)>("KavelEngine.Object::Internal_CloneSingle")(self); }},
        {"GameObject::get_layer", [](Obj self) { Bind<int32_t(Obj)>("KavelEngine.GameObject::get_layer")(self); }},
        {"GameObject::SendMessage",
         [](Obj self) { Bind<void(Obj, Obj, Obj, int32_t)>("KavelEngine.GameObject::SendMessage")(self, nullptr, nullptr, 1); }},
        {"Component::get_gameObject",
         [](Obj self) { Bind<Obj(Obj)>("KavelEngine.Component::get_gameObject")(self); }},
        {"Behaviour::get_enabled", [](Obj self) { Bind<bool(Obj)>("KavelEngine.Behaviour::get_enabled")(self); }},
    };
    const Raised empty{"NullReferenceException", ""};
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        EXPECT_EQ(Catch([&] { call.second(nullptr); }), empty);
        // rfind with position 0 can match just at the start, so this is a prefix test.
        // "GameObject::get_layer" does not start with "Object" and needs the second comparison;
        // Component and Behaviour entries fall through to the behaviour wrapper.
        const bool onGameObject = std::string(call.first).rfind("Object", 0) == 0 ||
                                  std::string(call.first).rfind("GameObject", 0) == 0;
        EXPECT_EQ(Catch([&] { call.second(onGameObject ? gameObjectWrapper : behaviourWrapper); }), empty);
    }
    // ToString never raises.
    auto* toString = Bind<Obj(Obj)>("KavelEngine.Object::ToString");
    // The expected value is the four-letter text the binding returns. A null string would come out
    // of Text as "<null>" and fail.
    EXPECT_EQ(Text(toString(gameObjectWrapper)), "null");
    EXPECT_EQ(Text(toString(nullptr)), "null");
}

TEST_F(ObjectBindings, CreatedGameObjectsAreNamedAndBound)
{
    // A null name is replaced by a default, while an empty one is a valid name and is kept.
    const struct
    {
        Obj name;
        const char* expected;
    } cases[] = {{nullptr, "New Game Object"}, {Str("Hero"), "Hero"}, {Str(""), ""}};
    for (const auto& c : cases)
    {
        Obj wrapper = NewGameObjectWrapper(c.name);
        // Must be fatal, as GameObjectOf dereferences this pointer on the next line.
        ASSERT_NE(ScriptingObjectGetCachedPtr(wrapper), nullptr) << c.expected;
        GameObject& gameObject = GameObjectOf(wrapper);
        // Checks the link in the other direction: asking for the native object's wrapper must
        // return this same script object, not a second one.
        EXPECT_EQ(WrapperOf(&gameObject), wrapper);
        EXPECT_STREQ(gameObject.GetName(), c.expected);
        // Each new game object comes with a transform, although none was asked for.
        EXPECT_NE(gameObject.QueryTransform(), nullptr);
        EXPECT_EQ(Text(Bind<Obj(Obj)>("KavelEngine.Object::get_name")(wrapper)), c.expected);
    }
}

TEST_F(ObjectBindings, NamesHideFlagsAndDescriptions)
{
    GameObject* gameObject = MakeGameObject("Hero");
    MonoBehaviour* pinger = AddBehaviour(*gameObject, ClassOf<Pinger>());
    Obj self = WrapperOf(gameObject);
    // The accented letter makes the name pass through the string conversions in both directions,
    // which a plain ASCII name would hardly test.
    Bind<void(Obj, Obj)>("KavelEngine.Object::set_name")(self, Str("Héros"));
    EXPECT_STREQ(gameObject->GetName(), "Héros");

    auto* toString = Bind<Obj(Obj)>("KavelEngine.Object::ToString");
    // The description is the name followed by the class in brackets. The namespace appears when
    // there is one, so Pinger, registered in the empty namespace, stands alone, and a component is
    // described by the name of its game object.
    EXPECT_EQ(Text(toString(self)), "Héros (KavelEngine.GameObject)");
    EXPECT_EQ(Text(toString(WrapperOf(pinger))), "Héros (Pinger)");

    auto* getFlags = Bind<int32_t(Obj)>("KavelEngine.Object::get_hideFlags");
    auto* setFlags = Bind<void(Obj, int32_t)>("KavelEngine.Object::set_hideFlags");
    // The low six bits are kept: 0x7F is 127, and 127 & 63 gives 63. The rows with 4 and 0 follow
    // larger values, so they also show that a set replaces the old flags and does not add to them.
    for (const auto& [set, got] : {std::pair{63, 63}, std::pair{0x7F, 63}, std::pair{4, 4}, std::pair{0, 0}})
    {
        setFlags(self, set);
        EXPECT_EQ(getFlags(self), got) << set;
    }
}

TEST_F(ObjectBindings, ClonesAreNamedAndPlaced)
{
    GameObject* source = MakeGameObject("Crate");
    // A second component next to the transform, so the count of 2 checked on each clone proves
    // that components are copied too.
    AddBehaviour(*source, ClassOf<Pinger>());
    GameObject* parent = MakeGameObject("Shelf");
    // Moving the parent off the origin separates world from local positions. A clone that kept its
    // local position under this parent would end up at x = 10, not 0.
    parent->QueryTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation = Quaternionf::Identity();
    Obj sourceWrapper = WrapperOf(source);
    // The parent is passed as its transform's wrapper, not as its game object's.
    Obj parentWrapper = WrapperOf(parent->QueryTransform());

    // Each clone is made by a function, so that it runs inside the loop under its own trace and
    // not while the table is built.
    const struct
    {
        const char* what;
        std::function<Obj()> clone;
        bool parented;
        Vector3f expectedPosition;
    } cases[] = {
        {"single", [&] { return Bind<Obj(Obj)>("KavelEngine.Object::Internal_CloneSingle")(sourceWrapper); }, false,
         Vector3f(0.0f, 0.0f, 0.0f)},
        {"with parent, world pose kept",
         [&] {
             // The last argument asks for the world pose to be kept, so the clone stays at the
             // origin although its parent is at x = 10.
             return Bind<Obj(Obj, Obj, bool)>("KavelEngine.Object::Internal_CloneSingleWithParent")(
                 sourceWrapper, parentWrapper, true);
         },
         true, Vector3f(0.0f, 0.0f, 0.0f)},
        {"at a pose",
         [&] {
             return Bind<Obj(Obj, const Vector3f*, const Quaternionf*)>(
                 "KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle")(sourceWrapper, &position, &rotation);
         },
         false, position},
        {"at a pose under a parent",
         [&] {
             // The pose is given in world space: the clone must be at (1, 2, 3) and not at (11, 2,
             // 3), where adding the parent's offset would put it.
             return Bind<Obj(Obj, Obj, const Vector3f*, const Quaternionf*)>(
                 "KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent")(sourceWrapper, parentWrapper,
                                                                                          &position, &rotation);
         },
         true, position},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Obj clone = c.clone();
        // Checked fatally before GameObjectOf dereferences the pointer.
        ASSERT_NE(ScriptingObjectGetCachedPtr(clone), nullptr);
        GameObject& copy = GameObjectOf(clone);
        EXPECT_NE(&copy, source);
        EXPECT_STREQ(copy.GetName(), "Crate(Clone)");
        EXPECT_EQ(copy.GetComponentCount(), 2);
        EXPECT_EQ(copy.QueryTransform()->GetParent(), c.parented ? parent->QueryTransform() : nullptr);
        // GetPosition gives the world position, so parented and free clones can be compared with
        // the same kind of value.
        const Vector3f at = copy.QueryTransform()->GetPosition();
        EXPECT_FLOAT_EQ(at.x, c.expectedPosition.x);
        EXPECT_FLOAT_EQ(at.y, c.expectedPosition.y);
        EXPECT_FLOAT_EQ(at.z, c.expectedPosition.z);
    }
    const Raised empty{"NullReferenceException", ""};
    // A null parent is an error for this binding and does not fall back to an unparented clone.
    EXPECT_EQ(Catch([&] {
                  Bind<Obj(Obj, Obj, bool)>("KavelEngine.Object::Internal_CloneSingleWithParent")(sourceWrapper,
                                                                                                 nullptr, false);
              }),
              empty);
    // The parent is valid here, so the exception comes from the null source.
    EXPECT_EQ(Catch([&] {
                  Bind<Obj(Obj, Obj, const Vector3f*, const Quaternionf*)>(
                      "KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent")(
                      nullptr, parentWrapper, &position, &rotation);
              }),
              empty);
}

TEST_F(ObjectBindings, DestructionAndExistence)
{
    auto* exists = Bind<bool(int32_t)>("KavelEngine.Object::DoesObjectWithInstanceIDExist");
    EXPECT_FALSE(exists(0));

    GameObject* delayed = MakeGameObject("Delayed");
    GameObject* later = MakeGameObject("Later");
    GameObject* immediate = MakeGameObject("Immediate");
    // The IDs are copied now because the pointers must not be used once the objects are destroyed.
    const InstanceID ids[] = {delayed->GetInstanceID(), later->GetInstanceID(), immediate->GetInstanceID()};
    for (InstanceID id : ids)
        EXPECT_TRUE(exists(id));

    // A delay of zero does not mean at once: the object must survive until the delayed calls run.
    // DestroyImmediate takes effect before it returns.
    Bind<void(Obj, float)>("KavelEngine.Object::Destroy")(WrapperOf(delayed), 0.0f);
    Bind<void(Obj, float)>("KavelEngine.Object::DestroyObject")(WrapperOf(later), 5.0f);
    Bind<void(Obj, bool)>("KavelEngine.Object::DestroyImmediate")(WrapperOf(immediate), false);
    // Null is accepted by both calls. They are made without Catch, so they are expected to return
    // normally.
    Bind<void(Obj, float)>("KavelEngine.Object::Destroy")(nullptr, 0.0f);
    Bind<void(Obj, bool)>("KavelEngine.Object::DestroyImmediate")(nullptr, true);
    EXPECT_TRUE(exists(ids[0]));
    EXPECT_FALSE(exists(ids[2]));

    // Runs the delayed calls that are due. The object with delay 0 goes, while the one with delay
    // 5 is not due yet and stays.
    m_Calls->Update(kRunAfterUpdate);
    EXPECT_FALSE(exists(ids[0]));
    EXPECT_TRUE(exists(ids[1]));
}

TEST_F(ObjectBindings, InstanceIDOffsetMatchesTheNativeLayout)
{
    GameObject* gameObject = MakeGameObject("Probe");
    const int32_t offset = Bind<int32_t()>("KavelEngine.Object::GetOffsetOfInstanceIDInNativeObject")();
    // The number is fixed here because code using this offset reads the ID directly from native
    // memory. The read below proves that the offset really lands on the ID.
    EXPECT_EQ(offset, 8);
    InstanceID read = 0;
    // memcpy reads the bytes without the aliasing and alignment trouble of dereferencing a cast
    // pointer.
    std::memcpy(&read, reinterpret_cast<const char*>(gameObject) + offset, sizeof(read));
    EXPECT_EQ(read, gameObject->GetInstanceID());
}

TEST_F(ObjectBindings, EnsureRunningOnMainThreadRaisesElsewhere)
{
    auto* ensure = Bind<void(Obj)>("KavelEngine.Object::EnsureRunningOnMainThread");
    // The null argument causes no exception on the main thread, so what the worker catches below
    // is due to the thread alone.
    EXPECT_EQ(Catch([&] { ensure(nullptr); }).name, "none");
    Raised offMain;
    std::thread worker(
        [&]
        {
            // A thread has to be attached to the runtime before it runs script code, and it is
            // detached again before it ends.
            AttachCurrentThreadToScripting(ScriptingGetCurrentDomain());
            // Caught inside the worker, because an exception that leaves a std::thread function
            // ends the program.
            offMain = Catch([&] { ensure(nullptr); });
            DetachCurrentThreadFromScripting();
        });
    // Joining before offMain is read makes the worker's write visible here and avoids a data race.
    worker.join();
    EXPECT_EQ(offMain, (Raised{"KavelException", "EnsureRunningOnMainThread can only be called from the main thread"}));
}

TEST_F(ObjectBindings, FindingByTypeHonoursActivity)
{
    GameObject* awake = MakeGameObject("Awake");
    GameObject* asleep = MakeGameObject("Asleep", false);
    AddBehaviour(*awake, ClassOf<Pinger>());
    AddBehaviour(*asleep, ClassOf<Pinger>());
    // Two Pingers exist, one of them on an inactive game object. The first two searches count just
    // the active one, while the search that includes assets counts both.
    const std::pair<const char*, size_t> cases[] = {{"KavelEngine.Object::FindObjectsOfType", 1},
                                                    {"KavelEngine.Object::FindSceneObjectsOfType", 1},
                                                    {"KavelEngine.Object::FindObjectsOfTypeIncludingAssets", 2}};
    for (const auto& [name, count] : cases)
        EXPECT_EQ(ScriptingArrayLength(Bind<Obj(Obj)>(name)(TypeOf<Pinger>())), count) << name;
}

TEST_F(ObjectBindings, DontDestroyOnLoadIgnoresMissingObjects)
{
    GameObject* keeper = MakeGameObject("Keeper");
    auto* dontDestroy = Bind<void(Obj)>("KavelEngine.Object::DontDestroyOnLoad");
    dontDestroy(nullptr);
    dontDestroy(WrapperOf(keeper));
    // The list holds instance IDs and not pointers, so the object is looked up by its ID.
    const auto& kept = GetRuntimeSceneManager().GetDontDestroyOnLoadList();
    EXPECT_NE(std::find(kept.begin(), kept.end(), keeper->GetInstanceID()), kept.end());
}

TEST_F(ObjectBindings, LayersAreRangeChecked)
{
    GameObject* gameObject = MakeGameObject("Layered");
    Obj self = WrapperOf(gameObject);
    auto* getLayer = Bind<int32_t(Obj)>("KavelEngine.GameObject::get_layer");
    auto* setLayer = Bind<void(Obj, int32_t)>("KavelEngine.GameObject::set_layer");
    const std::string refusal = "A game object can only be in one layer. The layer needs to be in the range [0...31]";
    // The rows build on each other: 31 is set first, so after the refused values 32 and -1 the
    // layer must still read 31. The last row shows that a valid value is accepted again after a
    // refusal.
    const struct
    {
        int32_t value;
        int32_t expected;
        Strings logged;
    } cases[] = {{31, 31, {}}, {32, 31, {refusal}}, {-1, 31, {refusal}}, {0, 0, {}}};
    for (const auto& c : cases)
    {
        // A new recorder for each row, so that just the messages of this one call are compared.
        scripting_test::LogRecorder log;
        setLayer(self, c.value);
        EXPECT_EQ(getLayer(self), c.expected) << c.value;
        EXPECT_EQ(log.Messages(), c.logged) << c.value;
    }
}

TEST_F(ObjectBindings, TagsByName)
{
    GameObject* gameObject = MakeGameObject("Tagged");
    MonoBehaviour* pinger = AddBehaviour(*gameObject, ClassOf<Pinger>());
    Obj self = WrapperOf(gameObject);
    auto* getTag = Bind<Obj(Obj)>("KavelEngine.GameObject::get_tag");
    auto* setTag = Bind<void(Obj, Obj)>("KavelEngine.GameObject::set_tag");
    auto* compareTag = Bind<bool(Obj, Obj)>("KavelEngine.Component::CompareTag");

    // The tag names come from the tag manager that the fixture resets to its defaults.
    setTag(self, Str("Player"));
    EXPECT_EQ(Text(getTag(self)), "Player");
    // The question is put to a component, but the tag compared is that of its game object.
    EXPECT_TRUE(compareTag(WrapperOf(pinger), Str("Player")));
    // "Respawn" is a defined tag that this object does not have, so the answer is a plain false.
    // An undefined name raises instead, as the table below shows.
    EXPECT_FALSE(compareTag(WrapperOf(pinger), Str("Respawn")));

    const struct
    {
        std::function<void()> call;
        Raised raised;
    } cases[] = {
        {[&] { setTag(self, nullptr); }, {"NullReferenceException", "Tag: tag name is null."}},
        {[&] { setTag(self, Str("Nope")); }, {"KavelException", "Tag: Nope is not defined."}},
        {[&] { compareTag(WrapperOf(pinger), nullptr); }, {"NullReferenceException", "Tag: tag name is null."}},
        {[&] { compareTag(WrapperOf(pinger), Str("Nope")); }, {"KavelException", "Tag: Nope is not defined."}},
        {[&]
         {
             // Goes past the name check of set_tag by setting the number natively. The case
             // belongs at the end, since it leaves the shared object with a tag that has no name.
             gameObject->SetTag(4); // no name
             getTag(self);
         },
         {"KavelException", "GameObject has undefined tag!"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Catch(c.call), c.raised) << c.raised.message;
}

TEST_F(ObjectBindings, FindByNameOrPath)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeChild("Child", *root);
    auto* find = Bind<Obj(Obj)>("KavelEngine.GameObject::Find");
    // A leading slash ties the path to a root object, so "/Root" is found while "/Child" is not,
    // because Child has a parent. An unknown, empty or null path gives null and raises nothing.
    const std::pair<Obj, GameObject*> cases[] = {
        {Str("Root"), root},     {Str("/Root"), root},      {Str("Root/Child"), child},
        {Str("/Child"), nullptr}, {Str("Missing"), nullptr}, {Str(""), nullptr},
        {nullptr, nullptr},
    };
    for (const auto& [path, found] : cases)
        EXPECT_EQ(find(path), WrapperOf(found)) << Text(path);
}

TEST_F(ObjectBindings, AddComponentFollowsTheRules)
{
    GameObject* gameObject = MakeGameObject("Host");
    Obj self = WrapperOf(gameObject);
    auto* add = Bind<Obj(Obj, Obj)>("KavelEngine.GameObject::Internal_AddComponentWithType");
    // A refused type gives a null result, one logged message and no new component, but no
    // exception. The null type and the class that is no component share one message.
    const struct
    {
        const char* what;
        Obj type;
        bool added;
        Strings logged;
    } cases[] = {
        {"script", TypeOf<Pinger>(), true, {}},
        {"engine class", TypeOf<QueryLightClass>(), true, {}},
        {"plain behaviour class",
         TypeOf<scripting_test::MonoBehaviourClass>(),
         false,
         {"AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it "
          "instead."}},
        {"unknown engine class",
         TypeOf<UnknownComponentClass>(),
         false,
         {"AddComponent asking for \"UnknownComponent\" which is not a Kavel engine type."}},
        {"null type", nullptr, false, {"AddComponent asking for invalid type"}},
        {"not a component", TypeOf<scripting_test::GameObjectClass>(), false, {"AddComponent asking for invalid type"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Read again for each row because the game object is shared and grows: it starts at 1 for
        // the transform, then 2 and 3 after the two successful rows. The old count is also the
        // index where a new component must appear.
        const int32_t before = gameObject->GetComponentCount();
        scripting_test::LogRecorder log;
        Obj added = add(self, c.type);
        EXPECT_EQ(added != nullptr, c.added);
        EXPECT_EQ(gameObject->GetComponentCount(), before + (c.added ? 1 : 0));
        if (c.added)
        {
            // The returned wrapper must belong to the component just appended, not to an older
            // one.
            EXPECT_EQ(ScriptingObjectGetCachedPtr(added), gameObject->GetComponentPtrAtIndex(before));
        }
        EXPECT_EQ(log.Messages(), c.logged);
    }
}

TEST_F(ObjectBindings, TransformsGameObjectsAndActivity)
{
    GameObject* gameObject = MakeGameObject("Body");
    QueryLight* light = AddLight(*gameObject);
    Obj transform = WrapperOf(gameObject->QueryTransform());
    EXPECT_EQ(Bind<Obj(Obj)>("KavelEngine.GameObject::get_transform")(WrapperOf(gameObject)), transform);
    EXPECT_EQ(Bind<Obj(Obj)>("KavelEngine.Component::get_transform")(WrapperOf(light)), transform);
    EXPECT_EQ(Bind<Obj(Obj)>("KavelEngine.Component::get_gameObject")(WrapperOf(light)), WrapperOf(gameObject));

    // A component that is on no game object. The bindings differ here: get_transform raises, while
    // get_gameObject returns null.
    auto* detached = static_cast<QueryLight*>(::Object::Produce(QueryLight::kClassID));
    detached->ResetToDefaults();
    EXPECT_EQ(Catch([&] { Bind<Obj(Obj)>("KavelEngine.Component::get_transform")(WrapperOf(detached)); }),
              (Raised{"KavelException", "The component is not attached to any game object!"}));
    EXPECT_EQ(Bind<Obj(Obj)>("KavelEngine.Component::get_gameObject")(WrapperOf(detached)), nullptr);
    // The fast path takes the address just after the slot it fills, so passing &slot[1] has the
    // result written to slot[0]. That slot starts with a non-null value, which lets the check
    // below prove that it was cleared even though the call raised.
    Obj slot[2] = {transform, nullptr};
    EXPECT_EQ(Catch([&] {
                  Bind<void(Obj, Obj, void*)>("KavelEngine.Component::GetComponentFastPath")(
                      WrapperOf(detached), TypeOf<QueryLightClass>(), &slot[1]);
              }),
              (Raised{"NullReferenceException", ""}));
    EXPECT_EQ(slot[0], nullptr);
    Bind<void(Obj, Obj, void*)>("KavelEngine.Component::GetComponentFastPath")(WrapperOf(light),
                                                                                TypeOf<QueryLightClass>(), &slot[1]);
    // The same slot now receives the light, so the null seen before came from the detached
    // component and not from a call that writes nothing.
    EXPECT_EQ(slot[0], WrapperOf(light));

    Obj self = WrapperOf(gameObject);
    auto* setActive = Bind<void(Obj, bool)>("KavelEngine.GameObject::SetActive");
    auto* activeSelf = Bind<bool(Obj)>("KavelEngine.GameObject::get_activeSelf");
    auto* activeInHierarchy = Bind<bool(Obj)>("KavelEngine.GameObject::get_activeInHierarchy");
    GameObject* child = MakeChild("Child", *gameObject);
    // Deactivating the parent leaves the child's own flag on but makes it inactive in the
    // hierarchy. Reactivating the parent brings the child back without a call on the child itself.
    setActive(self, false);
    EXPECT_FALSE(activeSelf(self));
    EXPECT_TRUE(activeSelf(WrapperOf(child)));
    EXPECT_FALSE(activeInHierarchy(WrapperOf(child)));
    setActive(self, true);
    EXPECT_TRUE(activeInHierarchy(WrapperOf(child)));
}

TEST_F(ObjectBindings, BehavioursEnableAndReportRegistration)
{
    GameObject* gameObject = MakeGameObject("Lit");
    QueryLight* light = AddLight(*gameObject);
    Obj self = WrapperOf(light);
    auto* getEnabled = Bind<bool(Obj)>("KavelEngine.Behaviour::get_enabled");
    auto* setEnabled = Bind<void(Obj, bool)>("KavelEngine.Behaviour::set_enabled");
    auto* activeAndEnabled = Bind<bool(Obj)>("KavelEngine.Behaviour::get_isActiveAndEnabled");
    // The behaviour counts as active and enabled just when both flags are on. The rows run on one
    // light: the third turns off a behaviour that is still enabled, and the last must register it
    // again after that.
    const struct
    {
        bool enabled;
        bool active;
        bool registered;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        // Enabling comes before the activity change. In the third row the light is therefore
        // enabled on a still active object, and SetActive(false) then has to take the registration
        // back.
        setEnabled(self, c.enabled);
        gameObject->SetActive(c.active);
        // The enabled flag is the behaviour's own and stays true while its game object is
        // inactive.
        EXPECT_EQ(getEnabled(self), c.enabled);
        EXPECT_EQ(activeAndEnabled(self), c.registered) << c.enabled << c.active;
    }
}
} // namespace
} // namespace objbind_test
