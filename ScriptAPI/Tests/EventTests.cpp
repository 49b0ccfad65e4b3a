// Events with stored and run-time listeners, raised as game and UI code
// raise them, on listener objects of a test image.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// Listener methods of the test classes call EvRecord, which appends to this log and then runs the
// hook, so a test can change or raise an event from inside a listener. Tests build events with
// EvNewEvent, add run-time listeners through EvAction and stored ones through EvStored, and
// compare the log after a raise. Raise empties the log first; tests of events with arguments clear
// it themselves, because Raise takes only events without arguments.
std::vector<std::string> g_EvCalls;
// Tests store lambdas here that capture their locals by reference, so the hook must not outlive
// the test. SetUp and TearDown both reset it.
std::function<void(const std::string&)> g_EvHook;

void EvRecord(const std::string& what)
{
    // The entry is added before the hook runs, so calls from a nested raise appear after the call
    // that started it.
    g_EvCalls.push_back(what);
    if (g_EvHook)
        g_EvHook(what);
}

// Turns a reference argument into log text: "null" for null, a string's own characters, and the
// full class name for anything else, such as "EvTest.EvThing".
std::string EvText(srt::Object* value)
{
    if (value == nullptr)
        return "null";
    if (value->klass == srt::ClassOf<srt::String>())
        return srt::StringToUTF8(static_cast<srt::String*>(value));
    return srt::ClassGetFullName(value->klass);
}

// An argument type that a stored listener names.
struct EvThing : KavelEngine::Object
{
    KV_CLASS(EvThing);
};
// An engine object that is not an EvThing, used as a stored argument whose class does not match
// its stored type name.
struct EvOther : KavelEngine::Object
{
    KV_CLASS(EvOther);
};

// An engine-object listener: each method records its name and argument.
struct EvTarget : KavelEngine::Object
{
    KV_CLASS(EvTarget);
    void A() { EvRecord("A"); }
    void B() { EvRecord("B"); }
    void C() { EvRecord("C"); }
    void OnBool(bool v) { EvRecord(std::string("OnBool:") + (v ? "true" : "false")); }
    void OnInt(int32_t v) { EvRecord("OnInt:" + std::to_string(v)); }
    // std::to_string prints six decimals, so 0.5 is logged as "OnFloat:0.500000".
    void OnFloat(float v) { EvRecord("OnFloat:" + std::to_string(v)); }
    void OnText(srt::String* v) { EvRecord("OnText:" + EvText(v)); }
    void OnThing(EvThing* v) { EvRecord("OnThing:" + EvText(v)); }
    // The parameter is the engine base type, so an EvThing still fits when the stored type name
    // cannot be resolved.
    void OnAny(KavelEngine::Object* v) { EvRecord("OnAny:" + EvText(v)); }
    void OnRef(srt::Object* v) { EvRecord("OnRef:" + EvText(v)); }
    // A stored listener does not find this static method, while a run-time delegate can call it.
    static void Static() { EvRecord("Static"); }
};
// Not an engine object.
struct EvPlain : srt::Object
{
    KV_CLASS(EvPlain);
    void A() { EvRecord("Plain.A"); }
};
// Set(object) here, Set(int) in the base: an int lookup passes over the
// first. Hit is overridden.
struct EvBase : KavelEngine::Object
{
    KV_CLASS(EvBase);
    void Set(int32_t v) { EvRecord("Base.Set:" + std::to_string(v)); }
    // Hit is not virtual in C++. Overriding comes only from the virtual_method registrations of
    // the two classes.
    void Hit() { EvRecord("Base.Hit"); }
};
struct EvDerived : EvBase
{
    KV_CLASS(EvDerived);
    // This is registered under the name "Set", so a lookup that starts at EvDerived meets two
    // methods of that name along the class chain.
    void SetObject(srt::Object*) { EvRecord("Derived.Set"); }
    void Hit() { EvRecord("Derived.Hit"); }
};

void EvThing::RegisterClass(srt::ClassBuilder<EvThing>& c)
{
    c.extends<KavelEngine::Object>();
}
void EvOther::RegisterClass(srt::ClassBuilder<EvOther>& c)
{
    c.extends<KavelEngine::Object>();
}
void EvTarget::RegisterClass(srt::ClassBuilder<EvTarget>& c)
{
    c.extends<KavelEngine::Object>();
    c.method<&EvTarget::A>("A");
    // B is private so that the tests show stored listeners and FindValidMethod reaching private
    // methods as well.
    c.method<&EvTarget::B>("B", srt::Private);
    c.method<&EvTarget::C>("C");
    c.method<&EvTarget::OnBool>("OnBool");
    c.method<&EvTarget::OnInt>("OnInt");
    c.method<&EvTarget::OnFloat>("OnFloat");
    c.method<&EvTarget::OnText>("OnText");
    c.method<&EvTarget::OnThing>("OnThing");
    c.method<&EvTarget::OnAny>("OnAny");
    c.method<&EvTarget::OnRef>("OnRef");
    c.method<&EvTarget::Static>("Static");
}
void EvPlain::RegisterClass(srt::ClassBuilder<EvPlain>& c)
{
    c.method<&EvPlain::A>("A");
}
void EvBase::RegisterClass(srt::ClassBuilder<EvBase>& c)
{
    c.extends<KavelEngine::Object>();
    c.method<&EvBase::Set>("Set");
    c.virtual_method<&EvBase::Hit>("Hit");
}
void EvDerived::RegisterClass(srt::ClassBuilder<EvDerived>& c)
{
    c.extends<EvBase>();
    c.method<&EvDerived::SetObject>("Set");
    // Registering the same name as a virtual method lets a delegate made from the base's Hit end
    // up here for an EvDerived target.
    c.virtual_method<&EvDerived::Hit>("Hit");
}

const srt::ImageRegistration kEvImage[] = {
    [](srt::ImageBuilder& image)
    {
        // Stored type names in the tests are built from these two strings and the image name
        // without its extension: "EvTest.EvThing, ScriptAPIEventTests".
        image.add<EvThing>("EvTest", "EvThing");
        image.add<EvOther>("EvTest", "EvOther");
        image.add<EvTarget>("EvTest", "EvTarget");
        image.add<EvPlain>("EvTest", "EvPlain");
        image.add<EvBase>("EvTest", "EvBase");
        image.add<EvDerived>("EvTest", "EvDerived");
    },
};
// Variables at namespace scope in one source file are initialized from top to bottom, so kEvImage
// has to stay above this line. SetUp checks the flag.
const bool g_EvImageAtStart = (srt::DeclareImage("ScriptAPIEventTests.dll", kEvImage, 1), true);

// Live wrappers all share this object. A wrapper made with null, or whose m_NativePtr is set to 0,
// counts as destroyed in these tests.
scriptapi_test::FakeNativeObject g_EvNative{0, 7};

using Ref_ = srt::Object*;

// The lookup starts at the target's own class, so the target must not be null, even in tests that
// go on to pass a null target elsewhere.
srt::IntPtr EvMethod(srt::Object* target, const char* name)
{
    return srt::IntPtr{reinterpret_cast<intptr_t>(srt::ClassGetMethodByName(target->klass, name, -1))};
}

// Each call builds a new delegate. Tests pass a fresh one to RemoveListener, so removal has to
// match by target and method and not by delegate identity.
template <class... T> EventAction<T...>* EvAction(srt::Object* target, const char* name)
{
    const srt::Method* method = srt::ClassGetMethodByName(target->klass, name, -1);
    return static_cast<EventAction<T...>*>(
        DelegateReflection::CreateDelegate(srt::IntPtr{reinterpret_cast<intptr_t>(method)},
                                           kvapi::TypeObjectOf(srt::ClassOf<EventAction<T...>>()), target));
}

template <class E> E* EvNewEvent()
{
    auto* event = kvapi::NewObject<E>();
    // Allocation and construction are separate steps here. EvStored goes straight into the event's
    // m_StoredListeners, so the constructor must have run.
    event->ctor();
    return event;
}

// A stored listener as the engine reads one.
PersistentListener* EvStored(ListenerEventBase* event, srt::Object* target, const char* method,
                             ListenerArgumentMode mode = ListenerArgumentMode::NoArgument,
                             ListenerCallState state = ListenerCallState::OnDefault)
{
    auto* listener = kvapi::NewObject<PersistentListener>();
    // Callers write through the listener's m_ArgumentValues without creating it, so it has to
    // exist by the time the listener is returned.
    listener->ctor();
    // The cast is unchecked, so callers must pass an engine object; an EvPlain would be wrong
    // here.
    listener->m_Target = static_cast<KavelEngine::Object*>(target);
    listener->m_MethodToCall = srt::StringNew(method);
    listener->m_ArgumentMode = mode;
    listener->m_State = state;
    event->m_StoredListeners->m_Entries->Add(listener);
    // The entry went into the list behind the event's back, so the event must be told to read its
    // stored data again. The calls are built at the next raise, which is why a caller can still
    // fill in the returned listener's arguments.
    event->OnAfterDeserialize();
    return listener;
}

class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_EvImageAtStart);
        g_EvCalls.clear();
        g_EvHook = nullptr;
        // A new wrapper for each test keeps a change to one test's target out of the next test.
        target = NewWrapper<EvTarget>(&g_EvNative);
    }
    void TearDown() override { g_EvHook = nullptr; }

    // Returns a copy of what this one raise logged, nested raises included. Hooks call Invoke
    // directly, because Raise would wipe the entries of the outer raise.
    std::vector<std::string> Raise(ListenerEvent<>* event)
    {
        g_EvCalls.clear();
        event->Invoke();
        return g_EvCalls;
    }

    EvTarget* target = nullptr;
};
} // namespace

TEST_F(EventTest, StoredCallsRunBeforeRunTimeCallsEachInItsOwnOrder)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    EXPECT_TRUE(Raise(event).empty());
    event->AddListener(EvAction<>(target, "C"));
    event->AddListener(EvAction<>(target, "A"));
    // The stored listeners are added after the run-time ones, yet they are expected to run first.
    EvStored(event, target, "B");
    EvStored(event, target, "A");
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"B", "A", "C", "A"}));
    // The same result again shows that a raise does not add its stored calls a second time.
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"B", "A", "C", "A"}));
}

// Adding and removing during a raise only marks the list; a nested raise
// that rebuilds it makes the outer raise go on by index over the new list.
TEST_F(EventTest, ChangesDuringARaiseFollowTheExecutionListByIndex)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    event->AddListener(EvAction<>(target, "A"));
    event->AddListener(EvAction<>(target, "B"));
    int added = 0;
    g_EvHook = [&](const std::string& what)
    {
        // The counter adds C only once. Without it the second raise, which logs A again, would add
        // another C.
        if (what == "A" && added++ == 0)
            event->AddListener(EvAction<>(target, "C"));
    };
    // C joined the list while this raise was running, so it is first called by the next one.
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B", "C"}));

    g_EvHook = [&](const std::string& what)
    {
        if (what == "A")
            event->RemoveListener(EvAction<>(target, "C"));
    };
    // C was removed when A ran, but this raise still calls it; the following raise does not.
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B"}));

    int nested = 0;
    g_EvHook = [&](const std::string& what)
    {
        // The nested raise logs A too, so the counter is what stops endless nesting.
        if (what == "A" && nested++ == 0)
        {
            event->AddListener(EvAction<>(target, "C"));
            event->Invoke();
        }
    };
    // The outer raise logs A, then the nested one rebuilds the list as A, B, C and runs all three.
    // The outer raise goes on at index 1 of the new list and so logs B and C.
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "A", "B", "C", "B", "C"}));
}

TEST_F(EventTest, RemoveListenerTakesOnlyMatchingRunTimeCallsAndAlwaysMarksTheList)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    // This stored A must survive when A is removed below.
    EvStored(event, target, "A");
    event->AddListener(EvAction<>(target, "A"));
    event->AddListener(EvAction<>(target, "B"));
    event->AddListener(EvAction<>(target, "A"));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "A", "B", "A"}));

    event->RemoveListener(EvAction<>(target, "C"));
    // C is not in the list, so nothing matches, yet the list is marked for a rebuild all the same.
    EXPECT_TRUE(event->m_CallList->m_Rebuild);
    // One removal takes out both run-time calls of A. The A that remains is the stored one.
    event->RemoveListener(EvAction<>(target, "A"));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B"}));
    // This wrapper has the same class and the same native object, but it is a different target, so
    // removing its B leaves the first wrapper's B in place.
    auto* other = NewWrapper<EvTarget>(&g_EvNative);
    event->RemoveListener(EvAction<>(other, "B"));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(RaisedBy([&] { event->RemoveListener(nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(EventTest, StoredListenersResolveByStateModeAndArgument)
{
    auto* thing = NewWrapper<EvThing>(&g_EvNative);
    auto* otherThing = NewWrapper<EvOther>(&g_EvNative);
    auto* dead = NewWrapper<EvThing>(nullptr);
    // Each row stores one listener and names the first log entry expected. In the rows of bad data
    // the method is missing, its parameter does not fit the mode, the mode is out of range or the
    // method is static.
    const struct
    {
        const char* method;
        ListenerArgumentMode mode;
        ListenerCallState state;
        // Runs after EvStored and writes the fixed argument into the stored listener before the
        // raise reads it.
        std::function<void(ListenerArguments*)> fill;
        const char* expected; // "" for no call
    } rows[] = {
        {"A", ListenerArgumentMode::NoArgument, ListenerCallState::Off, {}, ""},
        {"A", ListenerArgumentMode::NoArgument, ListenerCallState::On, {}, "A"},
        {"A", ListenerArgumentMode::NoArgument, ListenerCallState::OnDefault, {}, "A"},
        {"OnInt", ListenerArgumentMode::IntArgument, ListenerCallState::On, [](auto* a) { a->m_IntValue = 42; },
         "OnInt:42"},
        {"OnFloat", ListenerArgumentMode::FloatArgument, ListenerCallState::On, [](auto* a) { a->m_FloatValue = 0.5f; },
         "OnFloat:0.500000"},
        {"OnText", ListenerArgumentMode::StringArgument, ListenerCallState::On,
         [](auto* a) { a->m_StringValue = srt::StringNew("hi"); }, "OnText:hi"},
        {"OnBool", ListenerArgumentMode::BoolArgument, ListenerCallState::On, [](auto* a) { a->m_BoolValue = true; },
         "OnBool:true"},
        {"OnThing", ListenerArgumentMode::ObjectArgument, ListenerCallState::On,
         [&](auto* a)
         {
             a->m_ObjectValueTypeName = srt::StringNew("EvTest.EvThing, ScriptAPIEventTests");
             a->m_ObjectValue = thing;
         },
         "OnThing:EvTest.EvThing"},
        {"OnThing", ListenerArgumentMode::ObjectArgument, ListenerCallState::On,
         [&](auto* a)
         {
             a->m_ObjectValueTypeName = srt::StringNew("EvTest.EvThing, ScriptAPIEventTests");
             // An EvOther is not an EvThing. The listener is still called, but with null in place
             // of the object.
             a->m_ObjectValue = otherThing;
         },
         "OnThing:null"},
        {"OnThing", ListenerArgumentMode::ObjectArgument, ListenerCallState::On,
         [&](auto* a)
         {
             a->m_ObjectValueTypeName = srt::StringNew("EvTest.EvThing, ScriptAPIEventTests");
             // The class matches here, but the wrapper has no native object, so the listener gets
             // null as well.
             a->m_ObjectValue = dead;
         },
         "OnThing:null"},
        {"OnAny", ListenerArgumentMode::ObjectArgument, ListenerCallState::On,
         [&](auto* a)
         {
             // This type cannot be found, and the lookup still reaches OnAny, whose parameter is
             // the engine base type; the object is passed unchanged.
             a->m_ObjectValueTypeName = srt::StringNew("No.Such.Type, Nowhere");
             a->m_ObjectValue = thing;
         },
         "OnAny:EvTest.EvThing"},
        // Bad stored data: no call and no error.
        {"Missing", ListenerArgumentMode::NoArgument, ListenerCallState::On, {}, ""},
        {"OnInt", ListenerArgumentMode::FloatArgument, ListenerCallState::On, {}, ""},
        {"A", static_cast<ListenerArgumentMode>(7), ListenerCallState::On, {}, ""},
        {"A", static_cast<ListenerArgumentMode>(-1), ListenerCallState::On, {}, ""},
        {"Static", ListenerArgumentMode::NoArgument, ListenerCallState::On, {}, ""},
    };
    for (const auto& row : rows)
    {
        auto* event = EvNewEvent<ListenerEvent<>>();
        PersistentListener* listener = EvStored(event, target, row.method, row.mode, row.state);
        // Rows without an argument hold an empty std::function, and calling one would throw.
        if (row.fill)
            row.fill(listener->m_ArgumentValues);
        const std::vector<std::string> calls = Raise(event);
        // front() is undefined on an empty vector, so a raise without calls is compared as an
        // empty string.
        EXPECT_EQ(calls.empty() ? "" : calls.front(), row.expected) << row.method << " " << int(row.mode);
        EXPECT_LE(calls.size(), 1u);
    }
}

TEST_F(EventTest, StoredListenerOfADestroyedTargetStaysAbsentUntilTheNextRead)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    // Without a native object the target counts as destroyed when the stored calls are built, so
    // no call is made for it.
    auto* later = NewWrapper<EvTarget>(nullptr);
    EvStored(event, later, "A");
    EXPECT_TRUE(Raise(event).empty());
    later->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_EvNative);
    // The target is alive again, but nothing has marked the stored data as changed, so the call is
    // still absent.
    EXPECT_TRUE(Raise(event).empty());
    // Reading the stored data again is what brings the call back.
    event->OnAfterDeserialize();
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A"}));
}

TEST_F(EventTest, TypeNamesAreCutAtTheFirstAssemblyQualifier)
{
    // The cut falls at whichever qualifier comes first. In "A.B, Asm, Culture=neutral, Version=2"
    // that is Culture, which leaves "A.B, Asm"; cutting at Version alone would keep the culture.
    const struct
    {
        const char* stored;
        const char* trimmed;
    } rows[] = {
        {"KavelEngine.GameObject, KavelEngine, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null",
         "KavelEngine.GameObject, KavelEngine"},
        {"A.B, Asm, Culture=neutral, Version=2", "A.B, Asm"},
        {"A.B, Asm, PublicKeyToken=abc", "A.B, Asm"},
        {"A.B, Asm", "A.B, Asm"},
        {"", ""},
    };
    // Each name goes through both callbacks, since writing and reading must trim it alike.
    for (const auto& row : rows)
        for (bool writing : {false, true})
        {
            auto* arguments = kvapi::NewObject<ListenerArguments>();
            arguments->m_ObjectValueTypeName = srt::StringNew(row.stored);
            if (writing)
                ISerializationCallbackReceiver::OnBeforeSerialize(arguments);
            else
                ISerializationCallbackReceiver::OnAfterDeserialize(arguments);
            EXPECT_EQ(srt::StringToUTF8(arguments->get_objectValueTypeName()), row.trimmed) << row.stored;
        }
}

TEST_F(EventTest, FindValidMethodWalksUpAndPassesOverPrimitiveMismatches)
{
    auto* derived = NewWrapper<EvDerived>(&g_EvNative);
    auto* plain = kvapi::NewObject<EvPlain>();
    auto found = [](srt::Object* on, const char* name, std::initializer_list<const srt::Class*> types) -> std::string
    {
        const auto* method = reinterpret_cast<const srt::Method*>(
            ListenerEventBase::FindValidMethod(on, srt::StringNew(name), types).value);
        // The class printed is the one that declares the method, so the result shows how far up
        // the search went.
        return method != nullptr ? method->klass->name + "." + method->name : "none";
    };
    // The derived Set takes an object, which does not match a primitive int, so the search goes on
    // to the base.
    EXPECT_EQ(found(derived, "Set", {srt::ClassOf<int32_t>()}), "EvBase.Set");
    // An EvThing fits an object parameter, so the search stops at the derived class.
    EXPECT_EQ(found(derived, "Set", {srt::ClassOf<EvThing>()}), "EvDerived.Set");
    EXPECT_EQ(found(target, "B", {}), "EvTarget.B");
    EXPECT_EQ(found(target, "Static", {}), "none");
    // Both types are primitive, but they differ, and no conversion from float to int is made.
    EXPECT_EQ(found(target, "OnInt", {srt::ClassOf<float>()}), "none");
    // EvPlain registers only A, so this name and ToString could come only from its base class, and
    // the search does not offer them.
    EXPECT_EQ(found(plain, "GetHashCode", {}), "none");
    EXPECT_EQ(found(plain, "ToString", {}), "none");
    EXPECT_EQ(RaisedBy([&] { found(nullptr, "A", {}); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(EventTest, RunTimeListenersOfDestroyedTargetsAreSkippedAndKept)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    auto* doomed = NewWrapper<EvTarget>(&g_EvNative);
    event->AddListener(EvAction<>(doomed, "A"));
    // EvPlain is not an engine object, so it has no native object whose loss could silence its
    // listener.
    event->AddListener(EvAction<>(kvapi::NewObject<EvPlain>(), "A"));
    event->AddListener(EvAction<>(target, "Static"));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "Plain.A", "Static"}));
    // Clearing the native pointer counts as destroying the target. Its call is skipped but stays
    // in the list, so restoring the pointer below brings it back in its old place.
    doomed->m_NativePtr.value = 0;
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"Plain.A", "Static"}));
    doomed->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_EvNative);
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"A", "Plain.A", "Static"}));
}

// A call resolves its method once: a virtual method reaches the target's
// override, and a value event's listener gets each raise's value.
TEST_F(EventTest, RunTimeCallsReachTheTargetsOverrideAndEachRaisesValue)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    auto* derived = NewWrapper<EvDerived>(&g_EvNative);
    auto* base = NewWrapper<EvBase>(&g_EvNative);
    // The method is looked up on EvBase for both targets. EvAction would start at the target's own
    // class and find the override itself, which would prove nothing about virtual dispatch.
    const srt::Method* hit = srt::ClassGetMethodByName(srt::ClassOf<EvBase>(), "Hit", 0);
    ASSERT_NE(hit, nullptr);
    for (srt::Object* listener : {static_cast<srt::Object*>(derived), static_cast<srt::Object*>(base)})
        event->AddListener(static_cast<EventAction<>*>(
            DelegateReflection::CreateDelegate(srt::IntPtr{reinterpret_cast<intptr_t>(hit)},
                                               kvapi::TypeObjectOf(srt::ClassOf<EventAction<>>()), listener)));
    EXPECT_EQ(Raise(event), (std::vector<std::string>{"Derived.Hit", "Base.Hit"}));

    auto* ints = EvNewEvent<ListenerEvent<int32_t>>();
    ints->AddListener(EvAction<int32_t>(target, "OnInt"));
    // Two raises with different values show that the call does not hold on to the first one.
    for (int32_t value : {3, -8})
    {
        g_EvCalls.clear();
        ints->Invoke(value);
        EXPECT_EQ(g_EvCalls, (std::vector<std::string>{"OnInt:" + std::to_string(value)}));
    }
}

TEST_F(EventTest, CallsFromATargetAndMethodCheckBothAndTheSignature)
{
    auto make = [](srt::Object* on, srt::IntPtr method)
    {
        auto* call = kvapi::NewObject<ListenerCall<>>();
        call->ctor(on, method);
    };
    // Both arguments are null here and the message names the target, so the target is checked
    // first.
    const std::string targetNull = RaisedBy([&] { make(nullptr, srt::IntPtr{0}); });
    EXPECT_NE(targetNull.find("System.ArgumentNullException"), std::string::npos);
    EXPECT_NE(targetNull.find("target"), std::string::npos);
    const std::string methodNull = RaisedBy([&] { make(target, srt::IntPtr{0}); });
    EXPECT_NE(methodNull.find("System.ArgumentNullException"), std::string::npos);
    EXPECT_NE(methodNull.find("method"), std::string::npos);
    // OnInt takes an int, while a ListenerCall without type arguments needs a method without
    // parameters.
    EXPECT_EQ(RaisedBy([&] { make(target, EvMethod(target, "OnInt")); }),
              "System.ArgumentException: method arguments are incompatible");
}

// The argument tests of a typed call come before the target test.
TEST_F(EventTest, TypedCallsCheckCountAndTypesBeforeTheTarget)
{
    // The class of a destroyed wrapper can still be read, so a call can be built on it; the target
    // matters only at Invoke.
    auto* dead = NewWrapper<EvTarget>(nullptr);
    auto args = [](std::initializer_list<srt::Object*> items)
    {
        // Builds the argument array in the order of the list; an empty list gives an array of
        // length 0, which is not the same case as a null array.
        auto* array = kvapi::NewArray<srt::Object*>(static_cast<intptr_t>(items.size()));
        int i = 0;
        for (srt::Object* item : items)
            array->data()[i++] = item;
        return array;
    };
    auto intCall = [&](srt::Object* on)
    {
        auto* call = kvapi::NewObject<ListenerCall<int32_t>>();
        call->ctor(on, EvMethod(on, "OnInt"));
        return call;
    };
    auto refCall = kvapi::NewObject<ListenerCall<Ref_>>();
    refCall->ctor(target, EvMethod(target, "OnRef"));
    // A boxed enum has a class of its own. Passed for an int, it ends in an InvalidCastException,
    // not in the ArgumentException that a boxed float gives.
    const ListenerArgumentMode mode = ListenerArgumentMode::IntArgument;
    // The two rows with a dead target show the order of the checks: a boxed 1.5f raises an
    // ArgumentException even there, while a boxed 1 passes the argument checks and is then dropped
    // without a call or an error.
    const struct
    {
        std::function<void()> call;
        const char* raised;
        const char* recorded;
    } rows[] = {
        {[&] { intCall(target)->Invoke(args({srt::Box(5)})); }, "", "OnInt:5"},
        {[&] { intCall(target)->Invoke(args({})); }, "System.ArgumentException", ""},
        {[&] {
             intCall(target)->Invoke(args({srt::Box(1), srt::Box(2)}));
         },
         "System.ArgumentException", ""},
        {[&] { intCall(target)->Invoke(args({srt::Box(1.5f)})); }, "System.ArgumentException", ""},
        {[&] { intCall(dead)->Invoke(args({srt::Box(1.5f)})); }, "System.ArgumentException", ""},
        {[&] { intCall(dead)->Invoke(args({srt::Box(1)})); }, "", ""},
        {[&] { intCall(target)->Invoke(args({nullptr})); }, "System.NullReferenceException", ""},
        {[&] { intCall(target)->Invoke(args({srt::Box(mode)})); }, "System.InvalidCastException", ""},
        {[&] { intCall(target)->Invoke(nullptr); }, "System.NullReferenceException", ""},
        {[&] { refCall->Invoke(args({nullptr})); }, "", "OnRef:null"},
        {[&] { refCall->Invoke(args({srt::StringNew("x")})); }, "", "OnRef:x"},
    };
    for (const auto& row : rows)
    {
        g_EvCalls.clear();
        const std::string raised = RaisedBy(row.call);
        // Keeps the type name before the colon. If nothing was raised, find returns npos and
        // substr gives an empty string, which matches the rows that expect no exception.
        EXPECT_EQ(raised.substr(0, raised.find(':')), row.raised) << raised;
        EXPECT_EQ(g_EvCalls.empty() ? "" : g_EvCalls.front(), row.recorded) << raised;
    }
    const std::string message = RaisedBy([&] { intCall(target)->Invoke(args({srt::Box(1.5f)})); });
    // The message has to name both the type that was passed and the type the call expects.
    EXPECT_NE(message.find("System.Single"), std::string::npos) << message;
    EXPECT_NE(message.find("System.Int32"), std::string::npos) << message;
}

TEST_F(EventTest, TypedEventsPassTheirValueAndFixedCallsTheirConstant)
{
    auto* event = EvNewEvent<ListenerEvent<int32_t>>();
    PersistentListener* fixed = EvStored(event, target, "OnInt", ListenerArgumentMode::IntArgument);
    // The constant is set after the listener is stored but before the first raise, which is when
    // it is read.
    fixed->m_ArgumentValues->m_IntValue = 9;
    EvStored(event, target, "OnInt", ListenerArgumentMode::FromEvent);
    // OnFloat cannot take the event's int, so this listener adds no call and the log below has
    // three entries, not four.
    EvStored(event, target, "OnFloat", ListenerArgumentMode::FromEvent);
    EvAction<int32_t>(target, "OnInt");
    event->AddListener(EvAction<int32_t>(target, "OnInt"));
    g_EvCalls.clear();
    event->Invoke(3);
    // The stored calls come first, with the constant 9 and the raised 3, followed by the run-time
    // call with 3.
    EXPECT_EQ(g_EvCalls, (std::vector<std::string>{"OnInt:9", "OnInt:3", "OnInt:3"}));

    // A nested raise overwrites the shared element 0 for the rest of the outer raise.
    int nested = 0;
    g_EvHook = [&](const std::string& what)
    {
        if (what == "OnInt:3" && nested++ == 0)
            event->Invoke(4);
    };
    g_EvCalls.clear();
    event->Invoke(3);
    // The outer raise logs 9 and 3, then the nested raise logs 9, 4 and 4. Back in the outer
    // raise, the run-time listener reads the shared element, which now holds 4, so the last entry
    // is 4 and not 3.
    EXPECT_EQ(g_EvCalls, (std::vector<std::string>{"OnInt:9", "OnInt:3", "OnInt:9", "OnInt:4", "OnInt:4", "OnInt:4"}));
}

TEST_F(EventTest, BoolEventAddsAndRemovesByTargetAndMethod)
{
    auto* event = EvNewEvent<ListenerEvent<bool>>();
    event->AddListener(EvAction<bool>(target, "OnBool"));
    g_EvCalls.clear();
    event->Invoke(true);
    // A second delegate on the same target and method is enough to remove the first.
    event->RemoveListener(EvAction<bool>(target, "OnBool"));
    event->Invoke(false);
    EXPECT_EQ(g_EvCalls, (std::vector<std::string>{"OnBool:true"}));
}

TEST_F(EventTest, ARaiseOfAnEventWithoutArgumentsAllocatesNothing)
{
    auto* event = EvNewEvent<ListenerEvent<>>();
    for (int i = 0; i < 4; ++i)
        event->AddListener(EvAction<>(kvapi::NewObject<EvPlain>(), "A"));
    auto* floats = EvNewEvent<ListenerEvent<float>>();
    floats->AddListener(EvAction<float>(target, "OnFloat"));
    // Both events are raised once before counting, so that building their call lists is not part
    // of the measurement.
    event->Invoke();
    floats->Invoke(1.0f);
    const uint64_t start = srt::GCAllocationCount();
    event->Invoke();
    // The log is a std::vector outside the garbage-collected heap, so its growth does not show in
    // this count.
    EXPECT_EQ(srt::GCAllocationCount() - start, 0u);
    const uint64_t boxed = srt::GCAllocationCount();
    floats->Invoke(2.0f);
    // The one allocation fits the boxed float; the argument array is kept between raises and not
    // made again.
    EXPECT_EQ(srt::GCAllocationCount() - boxed, 1u);
}

// The engine reads stored data under these older names into the fields.
TEST_F(EventTest, StoredFieldsCarryTheirFormerNames)
{
    // An empty list means that the field must carry no former name at all.
    const struct
    {
        const srt::Class* klass;
        const char* field;
        std::vector<std::string> formerNames;
    } rows[] = {
        {srt::ClassOf<ListenerEventBase>(), "m_StoredListeners", {"m_PersistentListeners"}},
        {srt::ClassOf<ListenerEventBase>(), "m_EventTypeName", {}},
        {srt::ClassOf<PersistentListenerGroup>(), "m_Entries", {"m_Listeners"}},
        {srt::ClassOf<PersistentListener>(), "m_Target", {"instance"}},
        {srt::ClassOf<PersistentListener>(), "m_MethodToCall", {"methodName"}},
        {srt::ClassOf<PersistentListener>(), "m_ArgumentMode", {"mode"}},
        {srt::ClassOf<PersistentListener>(), "m_ArgumentValues", {"arguments"}},
        {srt::ClassOf<PersistentListener>(), "m_State", {"m_Enabled", "enabled"}},
        {srt::ClassOf<ListenerArguments>(), "m_ObjectValue", {"objectArgument"}},
        {srt::ClassOf<ListenerArguments>(), "m_ObjectValueTypeName", {"objectArgumentAssemblyTypeName"}},
        {srt::ClassOf<ListenerArguments>(), "m_IntValue", {"intArgument"}},
        {srt::ClassOf<ListenerArguments>(), "m_FloatValue", {"floatArgument"}},
        {srt::ClassOf<ListenerArguments>(), "m_StringValue", {"stringArgument"}},
        {srt::ClassOf<ListenerArguments>(), "m_BoolValue", {}},
    };
    const srt::Class* former = srt::ClassOf<Serialization::FormerlySerializedAsAttribute>();
    for (const auto& row : rows)
    {
        const srt::Field* field = srt::ClassGetFieldByName(row.klass, row.field);
        // The assertion ends the test here, because the lines below read through the field
        // pointer.
        ASSERT_NE(field, nullptr) << row.field;
        EXPECT_TRUE(srt::FieldHasAttribute(field, srt::ClassOf<SerializeField>())) << row.field;
        std::vector<std::string> names;
        // A field may carry several attributes, so only those of the former-name class are created
        // and read for their name.
        for (const srt::Attribute& attribute : field->attributes)
            if (attribute.klass == former)
                names.push_back(srt::StringToUTF8(
                    static_cast<Serialization::FormerlySerializedAsAttribute*>(attribute.create())->get_oldName()));
        // The order counts as well: m_State must list "m_Enabled" before "enabled".
        EXPECT_EQ(names, row.formerNames) << row.field;
    }
    EXPECT_TRUE(
        srt::ClassIsSubclassOf(srt::ClassOf<ListenerEventBase>(), srt::ClassOf<ISerializationCallbackReceiver>()));
    // The call list is built at run time from the stored listeners and delegates, so it must not
    // be marked as stored data.
    EXPECT_FALSE(srt::FieldHasAttribute(srt::ClassGetFieldByName(srt::ClassOf<ListenerEventBase>(), "m_CallList"),
                                        srt::ClassOf<SerializeField>()));
}
