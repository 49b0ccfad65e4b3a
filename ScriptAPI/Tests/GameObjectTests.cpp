/*
 * Exercises the scripting API's GameObject, Component and Behaviour members against fake engine
 * functions. The fixture registers the fakes once per suite, then starts the runtime and resets
 * the shared globals before each test. A test picks the fakes' answer through those globals, calls
 * a member, and reads back which binding ran and with what arguments. Creation and AddComponent
 * calls go to a separate text log, because there the order of calls matters. The tests also pin
 * down how results are cast, and which component members go through the owning game object.
 */
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using KavelEngine::Behaviour;
using KavelEngine::Component;
using KavelEngine::GameObject;
using KavelEngine::SendMessageOptions;
using kvapi::FromBinding;
using kvapi::Ref;
using kvapi::ToBinding;
using scriptapi_test::FakeNativeObject;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// Component classes of a test script image.
struct GameObjectTestCollider : Behaviour
{
    // The RegisterClass this class needs is defined after the anonymous namespace, where the
    // script-side parent is set.
    KV_CLASS(GameObjectTestCollider);
};
// Derives from Component directly, so it is neither a Behaviour nor a Collider. Tests use it both
// as a plain component and as the wrong type when a Collider is asked for.
struct GameObjectTestLight : Component
{
    KV_CLASS(GameObjectTestLight);
};
using GameObjectTestColliderList = srt::List<Ref<GameObjectTestCollider>>;
using GameObjectTestComponentList = srt::List<Ref<Component>>;

// The names given here show up in expected texts: "GameObjectTest" and "Collider" become
// 'GameObjectTest.Collider' in cast messages, and the bare class name goes into the creation log.
// The two list types are added because the list tests create instances of them through
// srt::ClassOf.
const srt::ImageRegistration kGameObjectTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<GameObjectTestCollider>("GameObjectTest", "Collider");
        image.add<GameObjectTestLight>("GameObjectTest", "Light");
        image.add_generic<GameObjectTestColliderList>();
        image.add_generic<GameObjectTestComponentList>();
    },
};
// Declares the image during static initialization, so it is known before any SetUp starts the
// runtime. The comma operator drops the call's result and yields true, which gives SetUp something
// to assert. The 1 is the number of entries in the array above.
const bool g_GameObjectImageAtStart =
    (srt::DeclareImage("ScriptAPIGameObjectTests.dll", kGameObjectTestImage, 1), true);

// What the fake engine functions saw last, and what they answer.
struct GameObjectFakeCall
{
    // Holds the full registered name when a template fake ran, but a short label such as
    // "get_layer" when a fake with its own signature ran. Tests compare the exact text. The fakes
    // fill this struct by position, so the order of the fields matters.
    std::string binding;
    ScriptingObject* self = nullptr;
    ScriptingObject* argument = nullptr; // type, name or tag
    ScriptingObject* value = nullptr;
    // Starts at -1 so that an option of 0 that was really passed differs from a call that passed
    // no number.
    int32_t number = -1; // options, layer
    // For GetComponentsInternal the order is typed, recursive, includeInactive, reverse. Fakes
    // that take a single bool use the first entry only.
    bool flags[4] = {};
    ScriptingObject* list = nullptr;
};
// Each recording fake assigns a whole new value, so fields it doesn't set fall back to their
// defaults and nothing lingers from an earlier call. The owner, create and add fakes leave it
// alone.
GameObjectFakeCall g_GameObjectLastCall;
// Returned as is by the fakes that answer with an object, whatever its type, so a test can hand
// back a wrong type on purpose. Null stands for nothing found.
ScriptingObject* g_GameObjectResult = nullptr;
// What a component's get_gameObject answers.
ScriptingObject* g_GameObjectOwner = nullptr;
// The value 1 is only a non-null marker and is not dereferenced. It lets a test tell a slot that
// was read as null from a fast path that has not run yet.
srt::Object* g_GameObjectSlotBeforeCall = reinterpret_cast<srt::Object*>(1);
// Wrappers the component searches find; the list forms write them into the list.
srt::Array<srt::Object*>* g_GameObjectFound = nullptr;
// Appended to rather than overwritten, so one string shows both which calls were made and their
// order.
std::string g_GameObjectCreated;

// The binding name is a template argument because the engine signature has no room for it. Each
// name thus gets its own function, which can report the binding it was reached through.
template <kvapi::detail::BindingName Name> bool GameObjectFakeBool(ScriptingObject* self)
{
    g_GameObjectLastCall = {Name.text, self};
    return true;
}
template <kvapi::detail::BindingName Name> void GameObjectFakeSetBool(ScriptingObject* self, bool value)
{
    g_GameObjectLastCall = {Name.text, self};
    g_GameObjectLastCall.flags[0] = value;
}
// Also serves GameObject::Find, which has no instance: its one argument, the name to look for,
// then lands in self.
template <kvapi::detail::BindingName Name> ScriptingObject* GameObjectFakeGet(ScriptingObject* self)
{
    g_GameObjectLastCall = {Name.text, self};
    return g_GameObjectResult;
}
// The argument is a type object for some bindings and a string for Component::GetComponent, so it
// is recorded without being interpreted.
template <kvapi::detail::BindingName Name>
ScriptingObject* GameObjectFakeGetWith(ScriptingObject* self, ScriptingObject* argument)
{
    g_GameObjectLastCall = {Name.text, self, argument};
    return g_GameObjectResult;
}
// The new value lands in the record's argument field, not in its value field, because it is the
// third initializer.
template <kvapi::detail::BindingName Name> void GameObjectFakeSetObject(ScriptingObject* self, ScriptingObject* value)
{
    g_GameObjectLastCall = {Name.text, self, value};
}
// Name, value and options fill argument, value and number in that order.
template <kvapi::detail::BindingName Name>
void GameObjectFakeSend(ScriptingObject* self, ScriptingObject* name, ScriptingObject* value, int32_t options)
{
    g_GameObjectLastCall = {Name.text, self, name, value, options};
}
// Does not record itself. The test for a component without a game object expects an empty record
// after the owner lookup, and recording here would break that.
ScriptingObject* GameObjectFakeOwner(ScriptingObject*)
{
    return g_GameObjectOwner;
}
// Answers a fixed 9, which the binding table checks to show that the number travels back to the
// caller.
int32_t GameObjectFakeGetLayer(ScriptingObject* self)
{
    g_GameObjectLastCall = {"get_layer", self};
    return 9;
}
// The two nulls skip argument and value so that the layer reaches number.
void GameObjectFakeSetLayer(ScriptingObject* self, int32_t layer)
{
    g_GameObjectLastCall = {"set_layer", self, nullptr, nullptr, layer};
}
bool GameObjectFakeCompareTag(ScriptingObject* self, ScriptingObject* tag)
{
    g_GameObjectLastCall = {"CompareTag", self, tag};
    return true;
}
ScriptingObject* GameObjectFakeInChildren(ScriptingObject* self, ScriptingObject* type, bool includeInactive)
{
    g_GameObjectLastCall = {"GetComponentInChildren", self, type};
    g_GameObjectLastCall.flags[0] = includeInactive;
    return g_GameObjectResult;
}
// Gives the wrapper a native object, as creation must before the wrapper counts as a live game
// object. The native object is static because the wrapper keeps its address after this function
// returns; every wrapper created here shares it.
void GameObjectFakeCreate(ScriptingObject* wrapper, ScriptingObject* name)
{
    g_GameObjectCreated += "create:" + srt::StringToUTF8(FromBinding<srt::String>(name)) + ";";
    static FakeNativeObject native{0, -20};
    FromBinding<GameObject>(wrapper)->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
}
// Logs the class name without its namespace, as in "add:Light;". The returned object need not
// match the requested type, which is how the AddComponent test supplies a mismatch.
ScriptingObject* GameObjectFakeAdd(ScriptingObject*, ScriptingObject* type)
{
    g_GameObjectCreated += "add:" + srt::ClassFromSystemType(FromBinding(type))->name + ";";
    return g_GameObjectResult;
}
// The fast path writes the found wrapper into the word before the address.
template <kvapi::detail::BindingName Name>
void GameObjectFakeFastPath(ScriptingObject* self, ScriptingObject* type, void* address)
{
    // The address points one word past the result slot, hence the step back by one: with 8-byte
    // pointers, an address of 0x1008 means a slot at 0x1000. The old content is saved before any
    // write. With a null result the slot is left untouched, so the caller gets whatever it put
    // there beforehand.
    g_GameObjectLastCall = {Name.text, self, type};
    auto* slot = static_cast<srt::Object**>(address) - 1;
    g_GameObjectSlotBeforeCall = *slot;
    if (g_GameObjectResult != nullptr)
        *slot = FromBinding(g_GameObjectResult);
}
// As the engine fills a given list: the storage is replaced when too small,
// the rest of it cleared, the size set and the version bumped.
void GameObjectFillList(ScriptingObject* listObject)
{
    // Views the list as holding plain object pointers, whatever its element type, so one function
    // can fill lists of colliders and of components. g_GameObjectFound must not be null; SetUp
    // provides an empty array.
    auto* list = FromBinding<srt::List<srt::Object*>>(listObject);
    const int32_t count = g_GameObjectFound->Length();
    if (list->_items->Length() < count)
        list->_items = srt::Array<srt::Object*>::New(count);
    // Runs over the whole storage, not just the found elements. A list of three that receives two
    // gets entries 0 and 1 overwritten and entry 2 cleared, so no old reference stays behind the
    // new size.
    for (int32_t i = 0; i < list->_items->Length(); ++i)
        list->_items->data()[i] = i < count ? g_GameObjectFound->data()[i] : nullptr;
    list->_size = count;
    ++list->_version;
}
// One binding serves two kinds of caller. Without a list it returns the prepared array; with one
// it fills that list and returns null, so the result has to be read from the list.
ScriptingObject* GameObjectFakeComponents(ScriptingObject* self, ScriptingObject* type, bool typed, bool recursive,
                                          bool includeInactive, bool reverse, ScriptingObject* list)
{
    g_GameObjectLastCall = {"GetComponentsInternal", self, type};
    g_GameObjectLastCall.flags[0] = typed;
    g_GameObjectLastCall.flags[1] = recursive;
    g_GameObjectLastCall.flags[2] = includeInactive;
    g_GameObjectLastCall.flags[3] = reverse;
    g_GameObjectLastCall.list = list;
    if (list == nullptr)
        return g_GameObjectResult;
    GameObjectFillList(list);
    return nullptr;
}
// The list form of a component's own GetComponents ends here. The signature has no search flags,
// so the recorded ones stay false.
void GameObjectFakeComponentsForList(ScriptingObject* self, ScriptingObject* type, ScriptingObject* list)
{
    g_GameObjectLastCall = {"GetComponentsForListInternal", self, type};
    g_GameObjectLastCall.list = list;
    GameObjectFillList(list);
}

// Turns a class into the type object that the non-generic members take. The fakes and tests go the
// other way with ClassFromSystemType.
srt::SystemType* GameObjectTestType(const srt::Class* klass)
{
    return kvapi::TypeObjectOf(klass);
}

// Fakes are registered once per suite while answers change per test, because a binding keeps the
// first function it resolves. Anything a test wants to vary therefore has to go through the
// globals that SetUp resets.
class GameObjectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
// Uses one literal both as the registered name and as the template argument, so the name a fake
// records cannot drift from the name it was registered under.
#define KV_GAMEOBJECT_FAKE(Name, Fake) srt::RegisterInternalCall(Name, &Fake<Name>)
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::get_activeSelf", GameObjectFakeBool);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::get_activeInHierarchy", GameObjectFakeBool);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::SetActive", GameObjectFakeSetBool);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::get_transform", GameObjectFakeGet);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::get_tag", GameObjectFakeGet);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::set_tag", GameObjectFakeSetObject);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::Find", GameObjectFakeGet);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::GetComponent", GameObjectFakeGetWith);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::GetComponentInParent", GameObjectFakeGetWith);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::GetComponentFastPath", GameObjectFakeFastPath);
        KV_GAMEOBJECT_FAKE("KavelEngine.GameObject::SendMessage", GameObjectFakeSend);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::get_transform", GameObjectFakeGet);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::GetComponent", GameObjectFakeGetWith);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::GetComponentFastPath", GameObjectFakeFastPath);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::SendMessage", GameObjectFakeSend);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::SendMessageUpwards", GameObjectFakeSend);
        KV_GAMEOBJECT_FAKE("KavelEngine.Component::BroadcastMessage", GameObjectFakeSend);
        KV_GAMEOBJECT_FAKE("KavelEngine.Behaviour::get_enabled", GameObjectFakeBool);
        KV_GAMEOBJECT_FAKE("KavelEngine.Behaviour::get_isActiveAndEnabled", GameObjectFakeBool);
        KV_GAMEOBJECT_FAKE("KavelEngine.Behaviour::set_enabled", GameObjectFakeSetBool);
#undef KV_GAMEOBJECT_FAKE
        // These bindings are registered by hand since their fakes are ordinary functions without a
        // name parameter.
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &GameObjectFakeOwner);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_layer", &GameObjectFakeGetLayer);
        srt::RegisterInternalCall("KavelEngine.GameObject::set_layer", &GameObjectFakeSetLayer);
        srt::RegisterInternalCall("KavelEngine.Component::CompareTag", &GameObjectFakeCompareTag);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentInChildren", &GameObjectFakeInChildren);
        srt::RegisterInternalCall("KavelEngine.GameObject::Internal_CreateGameObject", &GameObjectFakeCreate);
        srt::RegisterInternalCall("KavelEngine.GameObject::Internal_AddComponentWithType", &GameObjectFakeAdd);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentsInternal", &GameObjectFakeComponents);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentsForListInternal",
                                  &GameObjectFakeComponentsForList);
    }
    void SetUp() override
    {
        // The assertions come first because the arrays and wrappers below are runtime objects and
        // need a started runtime with the test image in it. A failure leaves SetUp before any of
        // them is made.
        ASSERT_TRUE(g_GameObjectImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_GameObjectLastCall = {};
        g_GameObjectResult = nullptr;
        g_GameObjectSlotBeforeCall = reinterpret_cast<srt::Object*>(1);
        // An empty array makes list searches find nothing unless a test supplies results.
        g_GameObjectFound = srt::Array<srt::Object*>::New(0);
        g_GameObjectCreated.clear();
        m_GameObject = NewWrapper<GameObject>(&m_NativeGameObject);
        m_Collider = NewWrapper<GameObjectTestCollider>(&m_NativeCollider);
        m_Light = NewWrapper<GameObjectTestLight>(&m_NativeLight);
        // By default both components belong to m_GameObject, so a forwarded call shows that object
        // as self. This has to follow the creation of the wrapper.
        g_GameObjectOwner = ToBinding(m_GameObject);
    }

    // The wrappers are created from the addresses of these members, so the native objects must
    // live as long as the fixture does.
    FakeNativeObject m_NativeGameObject{0, -10};
    FakeNativeObject m_NativeCollider{0, -12};
    FakeNativeObject m_NativeLight{0, -14};
    GameObject* m_GameObject = nullptr;
    GameObjectTestCollider* m_Collider = nullptr;
    GameObjectTestLight* m_Light = nullptr;
};
} // namespace

void GameObjectTestCollider::RegisterClass(srt::ClassBuilder<GameObjectTestCollider>& c)
{
    // Sets the script-side parent to match the C++ base. Casts depend on it: a collider array
    // passes as a component array because Component is among the collider's ancestors.
    c.extends<Behaviour>();
}

void GameObjectTestLight::RegisterClass(srt::ClassBuilder<GameObjectTestLight>& c)
{
    // With Component as its parent, a Light is refused wherever a Collider is required.
    c.extends<Component>();
}

// Each member reaches the engine function registered under its name, with
// the function type the engine registers (debug builds check it).
TEST_F(GameObjectTest, MembersReachTheirBindingsWithTheInstanceFirst)
{
    // Calls the enabled members through the base class, while self is still expected to be the
    // collider's wrapper.
    Behaviour* behaviour = m_Collider;
    struct Row
    {
        const char* binding;
        std::function<void()> call;
        ScriptingObject* self;
    };
    // The get_layer row uses the short label because that fake is not a template and records its
    // own text.
    const Row rows[] = {
        {"KavelEngine.GameObject::get_activeSelf", [&] { EXPECT_TRUE(m_GameObject->get_activeSelf()); },
         ToBinding(m_GameObject)},
        {"KavelEngine.GameObject::get_activeInHierarchy", [&] { EXPECT_TRUE(m_GameObject->get_activeInHierarchy()); },
         ToBinding(m_GameObject)},
        {"KavelEngine.GameObject::SetActive", [&] { m_GameObject->SetActive(true); }, ToBinding(m_GameObject)},
        {"KavelEngine.GameObject::get_transform", [&] { m_GameObject->get_transform(); }, ToBinding(m_GameObject)},
        {"KavelEngine.GameObject::get_tag", [&] { m_GameObject->get_tag(); }, ToBinding(m_GameObject)},
        {"get_layer", [&] { EXPECT_EQ(m_GameObject->get_layer(), 9); }, ToBinding(m_GameObject)},
        {"KavelEngine.Component::get_transform", [&] { m_Light->get_transform(); }, ToBinding(m_Light)},
        {"KavelEngine.Behaviour::get_enabled", [&] { EXPECT_TRUE(behaviour->get_enabled()); }, ToBinding(behaviour)},
        {"KavelEngine.Behaviour::set_enabled", [&] { behaviour->set_enabled(true); }, ToBinding(behaviour)},
        {"KavelEngine.Behaviour::get_isActiveAndEnabled", [&] { EXPECT_TRUE(behaviour->get_isActiveAndEnabled()); },
         ToBinding(behaviour)},
    };
    for (const Row& row : rows)
    {
        // Cleared for each row, so a member that reaches no binding fails instead of matching what
        // the previous row left.
        g_GameObjectLastCall = {};
        row.call();
        EXPECT_EQ(g_GameObjectLastCall.binding, row.binding);
        EXPECT_EQ(g_GameObjectLastCall.self, row.self) << row.binding;
    }
    m_GameObject->set_layer(31);
    EXPECT_EQ(g_GameObjectLastCall.number, 31);
    // SetUp left the prepared result null, so Find gives null here; the next line proves that the
    // engine was still asked.
    EXPECT_TRUE(GameObject::Find(srt::StringNew("/Root/Child")) == nullptr);
    EXPECT_EQ(g_GameObjectLastCall.binding, "KavelEngine.GameObject::Find");
}

// The fast path zero-fills its result slot, so a search that finds nothing
// (the engine writes nothing) gives null.
TEST_F(GameObjectTest, GetComponentOfTReturnsWhatTheEngineWroteIntoTheZeroedSlot)
{
    struct Row
    {
        bool onComponent;
        bool found;
    };
    // Covers both starting points with and without a hit. A miss directly follows a hit between
    // the second and third rows, so a result slot that kept its old content would show up.
    const Row rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Row& row : rows)
    {
        g_GameObjectResult = row.found ? ToBinding(m_Collider) : nullptr;
        Ref<GameObjectTestCollider> result = row.onComponent ? m_Light->GetComponent<GameObjectTestCollider>()
                                                             : m_GameObject->GetComponent<GameObjectTestCollider>();
        EXPECT_EQ(g_GameObjectSlotBeforeCall, nullptr);
        EXPECT_EQ(g_GameObjectLastCall.binding, row.onComponent ? "KavelEngine.Component::GetComponentFastPath"
                                                                : "KavelEngine.GameObject::GetComponentFastPath");
        // Converts the recorded type object back to a class, proving that T was what the engine
        // was asked to look for.
        EXPECT_EQ(srt::ClassFromSystemType(FromBinding(g_GameObjectLastCall.argument)),
                  srt::ClassOf<GameObjectTestCollider>());
        EXPECT_EQ(result.object(), row.found ? m_Collider : nullptr);
    }
}

// A component asks its game object; both end in the same binding.
TEST_F(GameObjectTest, GetComponentInChildrenOfTIgnoresInactiveUnlessAsked)
{
    g_GameObjectResult = ToBinding(m_Collider);
    struct Row
    {
        std::function<Ref<GameObjectTestCollider>()> call;
        bool includeInactive;
    };
    const Row rows[] = {
        {[&] { return m_GameObject->GetComponentInChildren<GameObjectTestCollider>(); }, false},
        {[&] { return m_GameObject->GetComponentInChildren<GameObjectTestCollider>(true); }, true},
        {[&] { return m_Light->GetComponentInChildren<GameObjectTestCollider>(); }, false},
        {[&] { return m_Light->GetComponentInChildren<GameObjectTestCollider>(true); }, true},
    };
    for (const Row& row : rows)
    {
        g_GameObjectLastCall = {};
        Ref<GameObjectTestCollider> found = row.call();
        EXPECT_EQ(g_GameObjectLastCall.binding, "GetComponentInChildren");
        // Holds for the component rows too: they look up their owner first and pass it on, so the
        // light itself does not reach the binding.
        EXPECT_EQ(g_GameObjectLastCall.self, ToBinding(m_GameObject));
        EXPECT_EQ(g_GameObjectLastCall.flags[0], row.includeInactive);
        EXPECT_EQ(found.object(), m_Collider);
    }
}

// The array forms pass (typed, recursive, includeInactive, reverse) and no list.
TEST_F(GameObjectTest, ArrayFormsAskTheSearchTheirDefaultsGive)
{
    srt::SystemType* type = GameObjectTestType(srt::ClassOf<GameObjectTestCollider>());
    struct Row
    {
        const char* form;
        std::function<void()> call;
        bool typed, recursive, includeInactive, reverse;
    };
    // The flags follow a pattern. Typed is true for the <T> forms, recursive for the children and
    // parent searches, and reverse for parent searches only. Plain GetComponents includes inactive
    // components; the other searches do so only when told to. GetComponentsInParent<T>() on a
    // component thus gives true, true, false, true.
    const Row rows[] = {
        {"GetComponents(type)", [&] { m_GameObject->GetComponents(type); }, false, false, true, false},
        {"GetComponentsInChildren(type, false)", [&] { m_GameObject->GetComponentsInChildren(type, false); }, false,
         true, false, false},
        {"GetComponentsInParent(type, true)", [&] { m_GameObject->GetComponentsInParent(type, true); }, false, true,
         true, true},
        {"GetComponents<T>()", [&] { m_GameObject->GetComponents<GameObjectTestCollider>(); }, true, false, true,
         false},
        {"GetComponentsInChildren<T>()", [&] { m_GameObject->GetComponentsInChildren<GameObjectTestCollider>(); }, true,
         true, false, false},
        {"GetComponentsInParent<T>(true)", [&] { m_GameObject->GetComponentsInParent<GameObjectTestCollider>(true); },
         true, true, true, true},
        {"Component GetComponentsInChildren(type)", [&] { m_Light->GetComponentsInChildren(type); }, false, true, false,
         false},
        {"Component GetComponentsInParent(type)", [&] { m_Light->GetComponentsInParent(type); }, false, true, false,
         true},
        {"Component GetComponentsInParent<T>()", [&] { m_Light->GetComponentsInParent<GameObjectTestCollider>(); },
         true, true, false, true},
        {"Component GetComponents<T>()", [&] { m_Light->GetComponents<GameObjectTestCollider>(); }, true, false, true,
         false},
    };
    for (const Row& row : rows)
    {
        g_GameObjectLastCall = {};
        row.call();
        const GameObjectFakeCall& seen = g_GameObjectLastCall;
        EXPECT_EQ(seen.binding, "GetComponentsInternal") << row.form;
        // The component rows expect the game object as well, since their array forms forward to
        // the owner.
        EXPECT_EQ(seen.self, ToBinding(m_GameObject)) << row.form;
        const bool flags[] = {row.typed, row.recursive, row.includeInactive, row.reverse};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(seen.flags[i], flags[i]) << row.form << " flag " << i;
        EXPECT_EQ(seen.list, nullptr) << row.form;
    }
}

// Arrays of the asked type pass; another element type raises InvalidCastException.
TEST_F(GameObjectTest, ArrayResultsAreCheckedAgainstTheAskedType)
{
    auto* colliders = srt::Array<Ref<GameObjectTestCollider>>::New(1);
    (*colliders)[0] = m_Collider;
    auto* components = srt::Array<Ref<Component>>::New(1);
    (*components)[0] = m_Light;
    // The message names the array types, not the type of the element inside: the check looks at
    // the Component[] itself, although what it holds is a Light.
    const std::string lightsAsColliders = "System.InvalidCastException: Unable to cast object of type "
                                          "'KavelEngine.Component[]' to type 'GameObjectTest.Collider[]'.";
    struct Row
    {
        srt::ArrayBase* engineResult;
        bool typed;
        std::string raised;
    };
    // A null array passes without an exception. An empty text in the last column means that
    // nothing is raised.
    const Row rows[] = {
        {nullptr, true, ""},     {colliders, true, ""}, {components, true, lightsAsColliders},
        {colliders, false, ""}, // a collider array is a component array
        {components, false, ""},
    };
    for (const Row& row : rows)
    {
        g_GameObjectResult = ToBinding(row.engineResult);
        // Stays null when the call raises, because the assignment inside the lambda is then not
        // reached.
        srt::ArrayBase* result = nullptr;
        std::string raised = RaisedBy(
            [&]
            {
                if (row.typed)
                    result = m_GameObject->GetComponents<GameObjectTestCollider>();
                else
                    result = m_GameObject->GetComponents(GameObjectTestType(srt::ClassOf<Component>()));
            });
        EXPECT_EQ(raised, row.raised);
        // Compares pointers, so a successful cast must return the engine's own array and not a
        // copy.
        EXPECT_EQ(result, row.raised.empty() ? row.engineResult : nullptr);
    }
}

// The list forms hand the caller's list to the engine, which replaces its
// contents: a list that held other elements holds exactly the found ones.
TEST_F(GameObjectTest, ListFormsLeaveExactlyTheFoundComponentsInTheList)
{
    struct Row
    {
        const char* form;
        std::function<void(GameObjectTestColliderList*)> call;
        const char* binding;
        bool flags[4];
        int found;
    };
    // GetComponents(list) on a game object passes typed as false, unlike its array form, whereas
    // the children and parent list forms pass true. The last row goes to the component's own
    // binding, which takes no flags, so its empty flags are not compared.
    const Row rows[] = {
        {"GetComponents<T>(list)",
         [&](GameObjectTestColliderList* l) { m_GameObject->GetComponents(l); },
         "GetComponentsInternal",
         {false, false, true, false},
         2},
        {"GetComponents<T>(list), none found",
         [&](GameObjectTestColliderList* l) { m_GameObject->GetComponents(l); },
         "GetComponentsInternal",
         {false, false, true, false},
         0},
        {"GetComponentsInChildren<T>(true, list)",
         [&](GameObjectTestColliderList* l) { m_GameObject->GetComponentsInChildren(true, l); },
         "GetComponentsInternal",
         {true, true, true, false},
         1},
        {"GetComponentsInParent<T>(false, list)",
         [&](GameObjectTestColliderList* l) { m_GameObject->GetComponentsInParent(false, l); },
         "GetComponentsInternal",
         {true, true, false, true},
         2},
        {"Component GetComponentsInChildren<T>(list)",
         [&](GameObjectTestColliderList* l) { m_Light->GetComponentsInChildren(l); },
         "GetComponentsInternal",
         {true, true, false, false},
         1},
        {"Component GetComponents<T>(list)",
         [&](GameObjectTestColliderList* l) { m_Light->GetComponents(l); },
         "GetComponentsForListInternal",
         {},
         2},
    };
    for (const Row& row : rows)
    {
        auto* list =
            static_cast<GameObjectTestColliderList*>(srt::ObjectNew(srt::ClassOf<GameObjectTestColliderList>()));
        // ObjectNew does not run the constructor, so it is called separately before the list is
        // used.
        list->ctor();
        // Three old elements are more than any row finds (2, 0 or 1), so a fill that appended or
        // kept leftovers would give the wrong count.
        for (int i = 0; i < 3; ++i)
            list->Add(NewWrapper<GameObjectTestCollider>(&m_NativeLight));
        g_GameObjectFound = srt::Array<srt::Object*>::New(row.found);
        for (int i = 0; i < row.found; ++i)
            (*g_GameObjectFound)[i] = NewWrapper<GameObjectTestCollider>(&m_NativeCollider);
        g_GameObjectLastCall = {};
        row.call(list);
        EXPECT_EQ(g_GameObjectLastCall.binding, row.binding) << row.form;
        EXPECT_EQ(g_GameObjectLastCall.list, ToBinding(list)) << row.form;
        if (std::string(row.binding) == "GetComponentsInternal")
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(g_GameObjectLastCall.flags[i], row.flags[i]) << row.form << " flag " << i;
        }
        // An assertion rather than an expectation, since the loop below reads that many items and
        // must not run past a shorter list.
        ASSERT_EQ(list->get_Count(), row.found) << row.form;
        for (int i = 0; i < row.found; ++i)
            EXPECT_EQ(list->get_Item(i).object(), (*g_GameObjectFound)[i]) << row.form;
    }
    // The non-generic form takes a list of Component. The engine fake still holds the two
    // colliders of the last row and writes them into it, which fits because colliders are
    // components.
    auto* components =
        static_cast<GameObjectTestComponentList*>(srt::ObjectNew(srt::ClassOf<GameObjectTestComponentList>()));
    components->ctor();
    m_Light->GetComponents(GameObjectTestType(srt::ClassOf<Component>()), components);
    EXPECT_EQ(g_GameObjectLastCall.binding, "GetComponentsForListInternal");
    // The component passes itself here, not its game object, in contrast to the array forms.
    EXPECT_EQ(g_GameObjectLastCall.self, ToBinding(m_Light));
}

// The shorter overloads send a null value with RequireReceiver (0).
TEST_F(GameObjectTest, ShorterSendOverloadsPassANullValueAndOptionZero)
{
    srt::String* name = srt::StringNew("OnHit");
    srt::Object* value = srt::StringNew("payload");
    const auto dont = SendMessageOptions::DontRequireReceiver;
    struct Row
    {
        const char* binding;
        std::function<void()> call;
        srt::Object* value;
        int32_t options;
    };
    // Passing the option as second argument must pick the overload that takes options: the value
    // stays null and the number becomes 1, rather than the option being sent as the value.
    const Row rows[] = {
        {"KavelEngine.Component::SendMessage", [&] { m_Light->SendMessage(name); }, nullptr, 0},
        {"KavelEngine.Component::SendMessage", [&] { m_Light->SendMessage(name, value); }, value, 0},
        {"KavelEngine.Component::SendMessage", [&] { m_Light->SendMessage(name, dont); }, nullptr, 1},
        {"KavelEngine.Component::SendMessageUpwards", [&] { m_Light->SendMessageUpwards(name); }, nullptr, 0},
        {"KavelEngine.Component::SendMessageUpwards", [&] { m_Light->SendMessageUpwards(name, value); }, value, 0},
        {"KavelEngine.Component::SendMessageUpwards", [&] { m_Light->SendMessageUpwards(name, dont); }, nullptr, 1},
        {"KavelEngine.Component::BroadcastMessage", [&] { m_Light->BroadcastMessage(name); }, nullptr, 0},
        {"KavelEngine.Component::BroadcastMessage", [&] { m_Light->BroadcastMessage(name, value); }, value, 0},
        {"KavelEngine.Component::BroadcastMessage", [&] { m_Light->BroadcastMessage(name, dont); }, nullptr, 1},
        {"KavelEngine.GameObject::SendMessage", [&] { m_GameObject->SendMessage(name, value, dont); }, value, 1},
    };
    for (const Row& row : rows)
    {
        g_GameObjectLastCall = {};
        row.call();
        EXPECT_EQ(g_GameObjectLastCall.binding, row.binding);
        EXPECT_EQ(g_GameObjectLastCall.argument, ToBinding(name)) << row.binding;
        EXPECT_EQ(g_GameObjectLastCall.value, ToBinding(row.value)) << row.binding;
        // The cleared record holds -1, so a 0 here can only have come from the call itself.
        EXPECT_EQ(g_GameObjectLastCall.number, row.options) << row.binding;
    }
}

// The requested order, Light before Collider, has to appear in the log after the create entry. The
// add fake answers null in this test, and the constructor still goes on to the second type.
TEST_F(GameObjectTest, ConstructorCreatesTheGameObjectThenAddsEachComponentInOrder)
{
    auto* go = static_cast<GameObject*>(srt::ObjectNew(srt::ClassOf<GameObject>()));
    auto* types = srt::Array<srt::SystemType*>::New(2);
    (*types)[0] = GameObjectTestType(srt::ClassOf<GameObjectTestLight>());
    (*types)[1] = GameObjectTestType(srt::ClassOf<GameObjectTestCollider>());
    go->ctor(srt::StringNew("Player"), types);
    EXPECT_EQ(g_GameObjectCreated, "create:Player;add:Light;add:Collider;");
    EXPECT_TRUE(Ref<GameObject>(go));
}

// The game object exists before the null list is noticed.
TEST_F(GameObjectTest, ConstructorWithANullComponentListRaisesAfterCreating)
{
    auto* go = static_cast<GameObject*>(srt::ObjectNew(srt::ClassOf<GameObject>()));
    // The log checked below contains the create entry and no add entry, which shows at which point
    // the exception is raised.
    EXPECT_EQ(RaisedBy([&] { go->ctor(srt::StringNew("Empty"), nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
    EXPECT_EQ(g_GameObjectCreated, "create:Empty;");
    EXPECT_TRUE(Ref<GameObject>(go));
}

// AddComponent<T> alone turns a result of another type into null; the other
// generic members raise.
TEST_F(GameObjectTest, GenericResultsOfAnotherTypeRaiseExceptForAddComponent)
{
    struct Row
    {
        ScriptingObject* engineResult;
        bool added;
    };
    // A collider is returned as is, while a light and a null both come back as null without an
    // exception.
    const Row rows[] = {{ToBinding(m_Collider), true}, {ToBinding(m_Light), false}, {nullptr, false}};
    for (const Row& row : rows)
    {
        g_GameObjectResult = row.engineResult;
        EXPECT_EQ(m_GameObject->AddComponent<GameObjectTestCollider>().object(),
                  row.added ? FromBinding<GameObjectTestCollider>(row.engineResult) : nullptr);
    }
    // The same light that AddComponent turned into null makes GetComponentInParent raise.
    g_GameObjectResult = ToBinding(m_Light);
    EXPECT_EQ(RaisedBy([&] { m_Light->GetComponentInParent<GameObjectTestCollider>(); }),
              "System.InvalidCastException: Unable to cast object of type 'GameObjectTest.Light' to type "
              "'GameObjectTest.Collider'.");
    // The engine was reached before the cast failed, and through the game object's binding
    // although the call was made on a component.
    EXPECT_EQ(g_GameObjectLastCall.binding, "KavelEngine.GameObject::GetComponentInParent");
}

// Members of a component that forward to its game object raise when it has none.
TEST_F(GameObjectTest, ComponentWithoutAGameObjectRaisesInForwardingMembers)
{
    // Replaces the owner set in SetUp, so the lookup that these members begin with gives null.
    g_GameObjectOwner = nullptr;
    srt::SystemType* type = GameObjectTestType(srt::ClassOf<Component>());
    const std::function<void()> calls[] = {
        [&] { m_Light->GetComponent(type); },
        [&] { m_Light->GetComponentInChildren(type); },
        [&] { m_Light->GetComponents(type); },
        [&] { m_Light->get_tag(); },
        [&] { m_Light->set_tag(srt::StringNew("Player")); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(RaisedBy(call), "System.NullReferenceException: Object reference not set to an instance of an "
                                  "object.");
    // SetUp cleared the record and no recording fake has run since, so each call raised before it
    // reached a game object binding.
    EXPECT_EQ(g_GameObjectLastCall.binding, "");
}

// Contrasts the two routes a component member can take: CompareTag and GetComponent by name use
// bindings of Component itself, while set_tag goes to the game object.
TEST_F(GameObjectTest, ComponentTagAndNameQueriesReachTheirBindings)
{
    srt::String* text = srt::StringNew("Enemy");
    EXPECT_TRUE(m_Light->CompareTag(text));
    EXPECT_EQ(g_GameObjectLastCall.binding, "CompareTag");
    EXPECT_EQ(g_GameObjectLastCall.argument, ToBinding(text));
    m_Light->set_tag(text);
    EXPECT_EQ(g_GameObjectLastCall.binding, "KavelEngine.GameObject::set_tag");
    EXPECT_EQ(g_GameObjectLastCall.self, ToBinding(m_GameObject));
    g_GameObjectResult = ToBinding(m_Collider);
    // The overload taking a name asks the component's own binding, whereas the one taking a type
    // forwards to the owner and raises without one.
    EXPECT_EQ(m_Light->GetComponent(text).object(), m_Collider);
    EXPECT_EQ(g_GameObjectLastCall.binding, "KavelEngine.Component::GetComponent");
}
