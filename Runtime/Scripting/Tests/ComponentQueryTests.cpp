/*
 * Checks component searches and script messages on small game object trees, mostly through the
 * bindings that script code calls. A test attaches engine lights and script behaviours, calls a
 * binding found by name, and compares the wrappers it returns, order included, with those of the
 * native components. The message tests read a shared record of script calls through TakeCalls,
 * which also empties it, so they drain it after building the tree and before sending anything.
 */
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingClassTable.h"

namespace objbind_test
{
namespace
{
using GetComponentFn = Obj(Obj, Obj);
using GetComponentsFn = Obj(Obj, Obj, bool, bool, bool, bool, Obj);
using FastPathFn = void(Obj, Obj, void*);
using SendFn = void(Obj, Obj, Obj, int32_t);

class ComponentQueries : public ObjectBindingTest
{
protected:
    static std::vector<Obj> Elements(Obj array, size_t count)
    {
        std::vector<Obj> elements;
        for (size_t i = 0; i < count; ++i)
            elements.push_back(ScriptingArrayGetElement(array, i));
        return elements;
    }
    static std::vector<Obj> All(Obj array) { return Elements(array, ScriptingArrayLength(array)); }
    // Keeps the order of its arguments, so a comparison with a search result checks the order as
    // well as the members.
    static std::vector<Obj> Wrappers(std::initializer_list<::Object*> objects)
    {
        std::vector<Obj> wrappers;
        for (::Object* object : objects)
            wrappers.push_back(WrapperOf(object));
        return wrappers;
    }
    // Always asks for a typed array. The flags that follow are, in order, recursive,
    // includeInactive and parents; with no list given, the result comes back as the returned
    // array.
    static Obj GetComponents(GameObject& gameObject, Obj type, bool recursive, bool includeInactive, bool parents,
                             Obj list = nullptr)
    {
        return Bind<GetComponentsFn>("KavelEngine.GameObject::GetComponentsInternal")(
            WrapperOf(&gameObject), type, true, recursive, includeInactive, parents, list);
    }
};

TEST_F(ComponentQueries, EachTypeKindHasItsOwnMatchRule)
{
    GameObject* gameObject = MakeGameObject("Subject");
    QueryLight* light = AddLight(*gameObject);
    MonoBehaviour* derived = AddBehaviour(*gameObject, ClassOf<QueryDerived>());
    MonoBehaviour* pinger = AddBehaviour(*gameObject, ClassOf<Pinger>());
    // The components are added in the order light, derived, pinger. The single search returns the
    // first match in that order, the array search all of them.
    const struct
    {
        const char* what;
        Obj type;
        ::Object* first;
        std::vector<Obj> all;
    } cases[] = {
        // An engine base class matches every derived engine class.
        {"engine Behaviour", TypeOf<scripting_test::Behaviour>(), light,
         Wrappers({light, derived, pinger})},
        {"script base class", TypeOf<QueryBase>(), derived, Wrappers({derived})},
        // Interfaces match engine components too.
        {"interface", TypeOf<IQueryTarget>(), light, Wrappers({light, derived})},
        {"exact script class", TypeOf<Pinger>(), pinger, Wrappers({pinger})},
        {"absent class", TypeOf<SelfDestroyer>(), nullptr, {}},
    };
    auto* getComponent = Bind<GetComponentFn>("KavelEngine.GameObject::GetComponent");
    auto* fastPath = Bind<FastPathFn>("KavelEngine.GameObject::GetComponentFastPath");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(getComponent(WrapperOf(gameObject), c.type), WrapperOf(c.first));
        // The fast path takes an address one pointer past the result slot, so passing &slot[1]
        // makes it write slot[0]. The initial 1 is neither null nor a wrapper, so the absent class
        // shows that null is really written.
        Obj slot[2] = {reinterpret_cast<Obj>(1), nullptr};
        fastPath(WrapperOf(gameObject), c.type, &slot[1]);
        EXPECT_EQ(slot[0], WrapperOf(c.first));
        // Not recursive, so only this object's own components are searched, none of its
        // relatives'.
        EXPECT_EQ(All(GetComponents(*gameObject, c.type, false, true, false)), c.all);
    }
}

TEST_F(ComponentQueries, ANullTypeOrReceiverRaises)
{
    GameObject* gameObject = MakeGameObject("Subject");
    auto* getComponent = Bind<GetComponentFn>("KavelEngine.GameObject::GetComponent");
    const Raised nullType{"ArgumentException", "Type cannot be null."};
    // The null type is rejected by the single and the array search alike, with the same exception
    // and text.
    EXPECT_EQ(Catch([&] { getComponent(WrapperOf(gameObject), nullptr); }), nullType);
    EXPECT_EQ(Catch([&] { GetComponents(*gameObject, nullptr, true, true, false); }), nullType);
    EXPECT_EQ(Catch([&] { getComponent(nullptr, TypeOf<Pinger>()); }), (Raised{"NullReferenceException", ""}));

    // The fast path clears the result slot before it raises.
    Obj slot[2] = {WrapperOf(gameObject), nullptr};
    EXPECT_EQ(Catch([&] { Bind<FastPathFn>("KavelEngine.GameObject::GetComponentFastPath")(
                              nullptr, TypeOf<Pinger>(), &slot[1]); }),
              (Raised{"NullReferenceException", ""}));
    EXPECT_EQ(slot[0], nullptr);
}

// Root
//   Off (own flag clear): Pinger
//   On: Pinger
TEST_F(ComponentQueries, TheChildSearchSkipsInactiveChildrenButNotItsStart)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* off = MakeChild("Off", *root, false);
    GameObject* on = MakeChild("On", *root);
    MonoBehaviour* offPinger = AddBehaviour(*off, ClassOf<Pinger>());
    MonoBehaviour* onPinger = AddBehaviour(*on, ClassOf<Pinger>());
    auto* inChildren = Bind<Obj(Obj, Obj, bool)>("KavelEngine.GameObject::GetComponentInChildren");
    // From Root without inactive objects, Off is passed over and On's Pinger is found. With them,
    // Off comes first, since it is the earlier child. Starting at Off finds its Pinger even when
    // inactive objects are excluded.
    const struct
    {
        GameObject* start;
        bool includeInactive;
        ::Object* first;
        std::vector<Obj> all;
    } cases[] = {
        {root, false, onPinger, Wrappers({onPinger})},
        {root, true, offPinger, Wrappers({offPinger, onPinger})},
        {off, false, offPinger, Wrappers({offPinger})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start->GetName() << " includeInactive " << c.includeInactive);
        EXPECT_EQ(inChildren(WrapperOf(c.start), TypeOf<Pinger>(), c.includeInactive), WrapperOf(c.first));
        EXPECT_EQ(All(GetComponents(*c.start, TypeOf<Pinger>(), true, c.includeInactive, false)), c.all);
    }
}

// Top: Pinger
//   Middle (own flag clear): Pinger
//     Leaf: Pinger
TEST_F(ComponentQueries, TheParentSearchSkipsInactiveLevelsAndFindsActiveOnesAbove)
{
    GameObject* top = MakeGameObject("Top");
    GameObject* middle = MakeChild("Middle", *top, false);
    GameObject* leaf = MakeChild("Leaf", *middle);
    // Listed from the leaf upwards, the order in which the parent search visits the levels.
    MonoBehaviour* pingers[] = {AddBehaviour(*leaf, ClassOf<Pinger>()), AddBehaviour(*middle, ClassOf<Pinger>()),
                                AddBehaviour(*top, ClassOf<Pinger>())};
    // Leaf's own flag is set, but its inactive parent Middle makes it inactive too. Both levels
    // are skipped and the search goes on to Top. Unlike the child search, this one does not exempt
    // its start.
    EXPECT_EQ(Bind<GetComponentFn>("KavelEngine.GameObject::GetComponentInParent")(WrapperOf(leaf),
                                                                                    TypeOf<Pinger>()),
              WrapperOf(pingers[2]));
    EXPECT_EQ(All(GetComponents(*leaf, TypeOf<Pinger>(), true, false, true)), Wrappers({pingers[2]}));
    // With inactive objects included, all three levels answer, nearest first.
    EXPECT_EQ(All(GetComponents(*leaf, TypeOf<Pinger>(), true, true, true)),
              Wrappers({pingers[0], pingers[1], pingers[2]}));
}

TEST_F(ComponentQueries, TheArrayIsTypedOnlyWhenAsked)
{
    GameObject* gameObject = MakeGameObject("Subject");
    AddBehaviour(*gameObject, ClassOf<Pinger>());
    auto* getComponents = Bind<GetComponentsFn>("KavelEngine.GameObject::GetComponentsInternal");
    for (bool typed : {true, false})
    {
        Obj array = getComponents(WrapperOf(gameObject), TypeOf<Pinger>(), typed, false, false, false, nullptr);
        // Reads the element class from the array's own type. Without the typed flag the array is
        // one of plain Component references, though its contents are found in the same way.
        ScriptingClassPtr element =
            ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingObjectGetClass(array)));
        EXPECT_EQ(element, typed ? ClassOf<Pinger>() : GetScriptingClassTable().klass_Component) << typed;
    }
}

TEST_F(ComponentQueries, TheListFormFillsTheListInPlace)
{
    GameObject* gameObject = MakeGameObject("Subject");
    MonoBehaviour* pingers[] = {AddBehaviour(*gameObject, ClassOf<Pinger>()),
                                AddBehaviour(*gameObject, ClassOf<Pinger>())};
    const std::vector<Obj> found = Wrappers({pingers[0], pingers[1]});
    // Two Pingers are found. Capacity 5 keeps its array and gets its last three slots cleared,
    // capacity 1 is replaced by an array of exactly 2, and capacity 2 fits as it is.
    const struct
    {
        int32_t capacity;
        size_t expectedLength;
        bool replaced;
    } cases[] = {{5, 5, false}, {1, 2, true}, {2, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        auto* list = static_cast<ComponentList*>(ObjectNew(ClassOf<ComponentList>()));
        list->_items = Array<scripting_test::Component*>::New(c.capacity);
        // Stale entries everywhere: the surplus must come back cleared.
        for (int32_t i = 0; i < c.capacity; ++i)
            (*list->_items)[i] = reinterpret_cast<scripting_test::Component*>(WrapperOf(gameObject->QueryTransform()));
        list->_size = c.capacity;
        // The binding must raise this by one, from 7 to 8, whether or not it replaces the item
        // array.
        list->_version = 7;
        Array<scripting_test::Component*>* before = list->_items;

        // The receiver here is a component, not the game object; the search covers all components
        // of the object it sits on.
        Bind<void(Obj, Obj, Obj)>("KavelEngine.Component::GetComponentsForListInternal")(
            WrapperOf(pingers[0]), TypeOf<Pinger>(), reinterpret_cast<Obj>(list));

        Obj items = reinterpret_cast<Obj>(list->_items);
        EXPECT_EQ(list->_items != before, c.replaced);
        // A replacement array must have the same class as the old one, since the list's field is
        // typed by it.
        EXPECT_EQ(ScriptingObjectGetClass(items), ScriptingObjectGetClass(reinterpret_cast<Obj>(before)));
        ASSERT_EQ(ScriptingArrayLength(items), c.expectedLength);
        std::vector<Obj> expected = found;
        // Pads the two found components with nulls up to the array's length, which is what the
        // cleared surplus must look like.
        expected.resize(c.expectedLength, nullptr);
        EXPECT_EQ(All(items), expected);
        EXPECT_EQ(list->_size, 2);
        EXPECT_EQ(list->_version, 8);
    }
}

// Root: Pinger
//   First: Pinger
//     Deep: Pinger
//   Second: Pinger, QueryBase
TEST_F(ComponentQueries, MessagesGoAcrossDownAndUp)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* first = MakeChild("First", *root);
    GameObject* deep = MakeChild("Deep", *first);
    GameObject* second = MakeChild("Second", *root);
    AddBehaviour(*root, ClassOf<Pinger>());
    AddBehaviour(*first, ClassOf<Pinger>());
    AddBehaviour(*deep, ClassOf<Pinger>());
    AddBehaviour(*second, ClassOf<Pinger>());
    AddBehaviour(*second, ClassOf<QueryBase>()); // no receiver: skipped
    // Empties the record, so calls the scripts made while they were being attached are not counted
    // as deliveries.
    TakeCalls();

    const std::string pinged = "Pinger.OnPing:hi";
    // A broadcast from First reaches First and Deep, two calls; from Root it reaches all four
    // Pingers. Upwards from Deep the path is Deep, First, Root, three calls, and Second is never
    // on it.
    const struct
    {
        const char* name;
        GameObject* start;
        std::vector<std::string> calls;
    } cases[] = {
        {"KavelEngine.GameObject::SendMessage", second, {pinged}},
        {"KavelEngine.Component::SendMessage", deep, {pinged}},
        {"KavelEngine.Component::BroadcastMessage", first, {pinged, pinged}},
        {"KavelEngine.Component::BroadcastMessage", root, {pinged, pinged, pinged, pinged}},
        {"KavelEngine.Component::SendMessageUpwards", deep, {pinged, pinged, pinged}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.name << " from " << c.start->GetName());
        // The GameObject bindings expect the game object as receiver and the Component ones a
        // component, for which the transform serves.
        Obj receiver = std::string(c.name).find("GameObject") != std::string::npos
                           ? WrapperOf(c.start)
                           : WrapperOf(c.start->QueryTransform());
        // The options are not consulted: 0 asks for a receiver and nothing is reported.
        scripting_test::LogRecorder log;
        Bind<SendFn>(c.name)(receiver, Str("OnPing"), Str("hi"), 0);
        EXPECT_EQ(TakeCalls(), c.calls);
        Bind<SendFn>(c.name)(receiver, Str("NoSuchMethod"), nullptr, 0);
        EXPECT_TRUE(log.Entries().empty());
    }
    // The native functions return whether any script received the message.
    EXPECT_TRUE(SendMessageUpwardsToScripts(*deep, "OnPing", nullptr));
    EXPECT_FALSE(BroadcastMessageToScripts(*root, "NoSuchMethod", nullptr));
}

TEST_F(ComponentQueries, AMessageToAnInactiveGameObjectReachesNobody)
{
    GameObject* gameObject = MakeGameObject("Sleeping", false);
    AddBehaviour(*gameObject, ClassOf<Pinger>());
    // Drained here so that the final check sees only what the two sends caused.
    TakeCalls();
    EXPECT_FALSE(SendMessageToGameObjectScripts(*gameObject, "OnPing", nullptr));
    EXPECT_FALSE(BroadcastMessageToScripts(*gameObject, "OnPing", nullptr));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ComponentQueries, AReceiverThatDestroysItsGameObjectEndsTheDeliveryThereOnly)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* doomed = MakeChild("Doomed", *root);
    GameObject* kept = MakeChild("Kept", *root);
    // The order on Doomed matters: SelfDestroyer is attached first, so the object is gone before
    // the Pinger beside it gets its turn.
    AddBehaviour(*doomed, ClassOf<SelfDestroyer>());
    AddBehaviour(*doomed, ClassOf<Pinger>());
    AddBehaviour(*kept, ClassOf<Pinger>());
    // Taken while the object exists, because the pointer must not be used after the broadcast.
    const InstanceID doomedID = doomed->GetInstanceID();
    TakeCalls();
    EXPECT_TRUE(BroadcastMessageToScripts(*root, "OnPing", Str("x")));
    // Only one Pinger call is recorded, the one on Kept: the rest of Doomed is dropped, yet the
    // broadcast goes on to the next child.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelfDestroyer.OnPing", "Pinger.OnPing:x"}));
    EXPECT_EQ(::Object::IDToPointer(doomedID), nullptr);
}

TEST_F(ComponentQueries, TheNameFormFindsEngineAndScriptClasses)
{
    GameObject* gameObject = MakeGameObject("Subject");
    QueryLight* light = AddLight(*gameObject);
    MonoBehaviour* derived = AddBehaviour(*gameObject, ClassOf<QueryDerived>());
    MonoBehaviour* pinger = AddBehaviour(*gameObject, ClassOf<Pinger>());
    // An engine base class such as Behaviour matches the first component derived from it, here the
    // light. A script class can be given with its namespace. GameObject names a class that is not
    // a component, so nothing is found.
    const struct
    {
        const char* name;
        ::Object* found;
    } cases[] = {
        {"QueryLight", light}, {"Behaviour", light},   {"Pinger", pinger}, {"Game.QueryDerived", derived},
        {"", nullptr},         {"Missing", nullptr}, {"GameObject", nullptr},
    };
    // Has the same shape as the search by type, but the second argument is a string object holding
    // the class name.
    auto* byName = Bind<GetComponentFn>("KavelEngine.Component::GetComponent");
    for (const auto& c : cases)
        EXPECT_EQ(byName(WrapperOf(pinger), Str(c.name)), WrapperOf(c.found)) << c.name;
}
} // namespace
} // namespace objbind_test
