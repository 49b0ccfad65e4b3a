// The UI toolkit's event delivery, field setters and pools over a small fake
// engine: game objects, transforms and components are wrappers whose engine
// side is a table here, reached through the bindings the scripting API calls.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/Core/PropertySetter.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/Layout/LayoutGroups.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/UIToolkitImage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::EventSystems;
using namespace KavelEngine::UI;
using kvapi::FromBinding;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// ---- Script classes of the test -------------------------------------------------

struct IClickHandler : srt::Interface
{
    KV_CLASS(IClickHandler);
};
// A handler that is a behaviour, so its enabled flag decides whether it receives events.
struct ClickBehaviour : MonoBehaviour
{
    KV_CLASS(ClickBehaviour);
};
// A handler that is a plain component: it has no enabled state to check and receives events even
// when added as disabled.
struct ClickComponent : Component
{
    KV_CLASS(ClickComponent);
};
// Has no IClickHandler, so delivery must pass over it.
struct PlainBehaviour : MonoBehaviour
{
    KV_CLASS(PlainBehaviour);
};
// Holds a float, an integer, an object reference and a vector, so that SetProperty is tried on
// different kinds of field. The layout methods are empty because the tests look only at whether a
// rebuild is queued.
struct TestLayout : LayoutContainer
{
    KV_CLASS(TestLayout);
    float m_Spacing;
    int32_t m_Count;
    Ref<Object> m_Target;
    Vector2 m_Offset;
    void CalculateLayoutInputVertical() {}
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}
};
// An event payload with a type of its own, for telling matching event data from wrong data.
struct ClickData : srt::Object
{
    KV_CLASS(ClickData);
};

// One entry per handler call, in the order of delivery; SetUp clears it.
std::vector<std::string> g_UiCalls;
// Filled by Add for each component and read by ClickCaller::Call. These two maps are not cleared
// between tests, so a component has to go through Add to get its own entries.
std::map<srt::Object*, std::string> g_UiNames;
std::map<srt::Object*, bool> g_UiThrows;

struct ClickCaller : srt::Object
{
    KV_CLASS(ClickCaller);
    // Static and with two parameters, which is how SetUp finds it and why the delegate needs no
    // target.
    static void Call(srt::Object* handler, srt::Object*)
    {
        // Logged before the throw, so a failing handler still shows up as called.
        g_UiCalls.push_back("click:" + g_UiNames[handler]);
        if (g_UiThrows[handler])
            srt::RaiseInvalidOperation("handler failed");
    }
};

void IClickHandler::RegisterClass(srt::ClassBuilder<IClickHandler>&) {}
void ClickBehaviour::RegisterClass(srt::ClassBuilder<ClickBehaviour>& c)
{
    // The C++ struct does not derive from the interface; this registration alone makes the class a
    // handler for the script runtime.
    c.extends<MonoBehaviour>().implements<IClickHandler>();
}
void ClickComponent::RegisterClass(srt::ClassBuilder<ClickComponent>& c)
{
    c.extends<Component>().implements<IClickHandler>();
}
void PlainBehaviour::RegisterClass(srt::ClassBuilder<PlainBehaviour>& c)
{
    c.extends<MonoBehaviour>();
}
void TestLayout::RegisterClass(srt::ClassBuilder<TestLayout>& c)
{
    c.extends<LayoutContainer>();
    c.virtual_method<&TestLayout::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.virtual_method<&TestLayout::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.virtual_method<&TestLayout::SetLayoutVertical>("SetLayoutVertical");
    c.field<&TestLayout::m_Spacing>("m_Spacing");
    c.field<&TestLayout::m_Count>("m_Count");
    c.field<&TestLayout::m_Target>("m_Target");
    c.field<&TestLayout::m_Offset>("m_Offset");
}
void ClickData::RegisterClass(srt::ClassBuilder<ClickData>&) {}
void ClickCaller::RegisterClass(srt::ClassBuilder<ClickCaller>& c)
{
    c.method<&ClickCaller::Call>("Call");
}

const srt::ImageRegistration kUiTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<IClickHandler>("UiTest", "IClickHandler");
        image.add<ClickBehaviour>("UiTest", "ClickBehaviour");
        image.add<ClickComponent>("UiTest", "ClickComponent");
        image.add<PlainBehaviour>("UiTest", "PlainBehaviour");
        image.add<TestLayout>("UiTest", "TestLayout");
        image.add<ClickData>("UiTest", "ClickData");
        image.add<ClickCaller>("UiTest", "ClickCaller");
        // The delegate type is generic, so the one instance these tests use is registered by
        // itself for SetUp to create.
        image.add_generic<EventFunction<IClickHandler>>();
    },
};
// The comma expression declares the image while statics are initialised, before a test runs, and
// leaves true for SetUp to check.
const bool g_UiImagesAtStart = (srt::DeclareImage("UIToolkitTests.dll", kUiTestImage, 1), true);

// ---- The fixture ---------------------------------------------------------------------

using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

// Gives each test a click delegate and a payload on a started fake engine, with empty call and
// engine logs, plus helpers that build nodes and named components.
class UIToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_UiImagesAtStart);
        // The engine must be up before the delegate and the payload are created below; a failed
        // assertion ends SetUp there.
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        g_UiCalls.clear();
        uitest::ResetUiFakeLog();
        // The target is null because Call is static, and the 2 selects the method by its parameter
        // count.
        click = UiKeep(static_cast<EventFunction<IClickHandler>*>(
            srt::DelegateNew(srt::ClassOf<EventFunction<IClickHandler>>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<ClickCaller>(), "Call", 2))));
        data = UiKeep(kvapi::NewObject<ClickData>());
    }

    UiNode* Node(const char* name, UiNode* parent = nullptr, bool active = true)
    {
        return uitest::UiMakeNode(name, parent, active);
    }
    // Besides attaching the component, records the name that Call logs and whether Call throws for
    // it. The enabled flag goes to the fake engine.
    template <class T> T* Add(UiNode* node, const char* name, bool enabled = true, bool throws = false)
    {
        T* component = uitest::UiAddComponent<T>(node, name, enabled);
        g_UiNames[component] = name;
        g_UiThrows[component] = throws;
        return component;
    }

    EventFunction<IClickHandler>* click = nullptr;
    ClickData* data = nullptr;
};
} // namespace

// A handler's exception must not stop delivery to the next handler, nor keep the pooled list from
// going back.
TEST_F(UIToolkitTest, ExecuteLogsEachFailingHandlerAndReturnsTheListToThePool)
{
    UiNode* button = Node("button");
    Add<ClickBehaviour>(button, "first", true, true);
    Add<PlainBehaviour>(button, "plain");
    Add<ClickComponent>(button, "second", true, true);
    // The result tells that handlers were found, not that they succeeded: both throw here and it
    // is still true.
    EXPECT_TRUE(EventExecution::Execute<IClickHandler>(button->gameObject, data, click));
    EXPECT_EQ(g_UiCalls, (std::vector<std::string>{"click:first", "click:second"}));
    EXPECT_EQ(Ui().logged, (std::vector<std::string>{"exception:handler failed", "exception:handler failed"}));

    const int32_t lists = EventExecution::s_HandlerListPool->get_countAll();
    // As many idle lists as were ever made means that none is still out, even after two
    // exceptions.
    EXPECT_EQ(EventExecution::s_HandlerListPool->get_countInactive(), lists);
    Ui().logged.clear();
    // With no function to call, each of the two handlers fails and is logged separately, and the
    // result is still true.
    EXPECT_TRUE(EventExecution::Execute<IClickHandler>(button->gameObject, data, nullptr));
    EXPECT_EQ(Ui().logged.size(), 2u);
    // The total has not grown, so the second delivery reused a pooled list.
    EXPECT_EQ(EventExecution::s_HandlerListPool->get_countAll(), lists);
}

TEST_F(UIToolkitTest, InactiveObjectsAndDisabledBehavioursGetNothing)
{
    UiNode* parent = Node("parent", nullptr, false);
    // The node itself is active and only its parent is not, so this checks the state in the
    // hierarchy and not the object's own flag.
    UiNode* hidden = Node("hidden", parent);
    Add<ClickBehaviour>(hidden, "hiddenHandler");
    // The pool may not exist yet when this test runs first, hence the null check.
    const int32_t idle =
        EventExecution::s_HandlerListPool != nullptr ? EventExecution::s_HandlerListPool->get_countInactive() : 0;
    EXPECT_FALSE(EventExecution::Execute<IClickHandler>(hidden->gameObject, data, click));
    EXPECT_TRUE(g_UiCalls.empty());
    // The delivery borrows one list and returns it. Starting from 0 idle lists it must make one,
    // giving 1; starting from 3 the count is 3 again.
    EXPECT_EQ(EventExecution::s_HandlerListPool->get_countInactive(), std::max(idle, 1));

    UiNode* panel = Node("panel");
    Add<ClickBehaviour>(panel, "disabled", false);
    // Added as disabled too, yet it is called, since the flag counts only for behaviours.
    Add<ClickComponent>(panel, "component", false);
    EXPECT_TRUE(EventExecution::Execute<IClickHandler>(panel->gameObject, data, click));
    EXPECT_EQ(g_UiCalls, (std::vector<std::string>{"click:component"}));
    EXPECT_FALSE(EventExecution::Execute<IClickHandler>(nullptr, data, click));
    // The list to fill is required: null raises ArgumentNullException, whereas a null target above
    // just yields false.
    EXPECT_NE(RaisedBy([&] { EventExecution::GetEventList<IClickHandler>(panel->gameObject, nullptr); })
                  .find("System.ArgumentNullException"),
              std::string::npos);
}

TEST_F(UIToolkitTest, HierarchyDeliveryTriesTheParentBeforeTheGrandparent)
{
    UiNode* grandparent = Node("grandparent");
    UiNode* parent = Node("parent", grandparent);
    UiNode* child = Node("child", parent);
    // Gives the parent a component that is no handler, so the search has to look at the type and
    // move on upwards.
    Add<PlainBehaviour>(parent, "notAHandler");
    Add<ClickBehaviour>(grandparent, "top");
    EXPECT_EQ(EventExecution::ExecuteHierarchy<IClickHandler>(child->gameObject, data, click).object(),
              grandparent->gameObject);
    // Checked before the lookups below can add queries of their own. Each object is asked once,
    // from the nearest upwards.
    EXPECT_EQ(Ui().queried, (std::vector<std::string>{"child", "parent", "grandparent"}));
    EXPECT_EQ(g_UiCalls, (std::vector<std::string>{"click:top"}));

    EXPECT_EQ(EventExecution::GetEventHandler<IClickHandler>(child->gameObject).object(), grandparent->gameObject);
    EXPECT_TRUE(EventExecution::CanHandleEvent<IClickHandler>(grandparent->gameObject));
    // Asks about this object alone: the parent cannot handle the event although its own parent
    // can.
    EXPECT_FALSE(EventExecution::CanHandleEvent<IClickHandler>(parent->gameObject));
    // With no handler up to the root, the result is null, as it is for a null starting object.
    UiNode* lone = Node("lone");
    EXPECT_EQ(EventExecution::ExecuteHierarchy<IClickHandler>(lone->gameObject, data, click), nullptr);
    EXPECT_EQ(EventExecution::GetEventHandler<IClickHandler>(nullptr), nullptr);
}

TEST_F(UIToolkitTest, EventDataIsCheckedAgainstTheExpectedType)
{
    EXPECT_EQ(EventExecution::ValidateEventData<ClickData>(data), data);
    const std::string wrong = RaisedBy([] { EventExecution::ValidateEventData<ClickData>(srt::StringNew("x")); });
    EXPECT_NE(wrong.find("System.ArgumentException"), std::string::npos) << wrong;
    // The message has to name both the type that was passed and the one that was expected.
    EXPECT_NE(wrong.find("System.String"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("UiTest.ClickData"), std::string::npos) << wrong;
    // Null data has no type to report, so it raises NullReferenceException and not
    // ArgumentException.
    EXPECT_NE(
        RaisedBy([] { EventExecution::ValidateEventData<ClickData>(nullptr); }).find("System.NullReferenceException"),
        std::string::npos);
}

// The result of a setter decides whether its caller reacts, so an equal value must report false
// and a different one must both be stored and report true.
TEST_F(UIToolkitTest, SettersReportAChangeOnlyForADifferentValue)
{
    float f = 1.5f;
    EXPECT_FALSE(PropertySetter::SetStruct(f, 1.5f));
    EXPECT_TRUE(PropertySetter::SetStruct(f, 2.5f));
    EXPECT_EQ(f, 2.5f);
    bool flag = false;
    EXPECT_FALSE(PropertySetter::SetStruct(flag, false));
    EXPECT_TRUE(PropertySetter::SetStruct(flag, true));
    int32_t count = 3;
    EXPECT_FALSE(PropertySetter::SetStruct(count, 3));
    EXPECT_TRUE(PropertySetter::SetStruct(count, 4));
    // An enum goes through the same setter as the numbers.
    HideFlags mode = HideFlags::None;
    EXPECT_FALSE(PropertySetter::SetStruct(mode, HideFlags::None));
    EXPECT_TRUE(PropertySetter::SetStruct(mode, HideFlags::DontSave));

    srt::String* text = nullptr;
    EXPECT_FALSE(PropertySetter::SetClass(text, static_cast<srt::String*>(nullptr)));
    EXPECT_TRUE(PropertySetter::SetClass(text, srt::StringNew("a")));
    // A separate string object with the same text, so strings are compared by content and not by
    // address.
    EXPECT_FALSE(PropertySetter::SetClass(text, srt::StringNew("a")));
    EXPECT_TRUE(PropertySetter::SetClass(text, static_cast<srt::String*>(nullptr)));
    EXPECT_EQ(text, nullptr);

    ColorTransitionBlock block{{1, 1, 1, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1,
                               0.1f};
    ColorTransitionBlock same = block;
    EXPECT_FALSE(PropertySetter::SetEquatableStruct(block, same));
    // One differing field is enough to make the whole block count as changed.
    same.m_FadeDuration = 0.2f;
    EXPECT_TRUE(PropertySetter::SetEquatableStruct(block, same));
    EXPECT_EQ(block.m_FadeDuration, 0.2f);
    auto* target = NewWrapper<Object>(uitest::UiNative());
    NavigationRecord navigation{3, target, nullptr, nullptr, nullptr};
    // A wrapper with no native side stands for a destroyed object.
    NavigationRecord deadTarget{3, NewWrapper<Object>(nullptr), nullptr, nullptr, nullptr};
    // Going from a live target to a destroyed one is a change, and it leaves the destroyed target
    // stored for the next check.
    EXPECT_TRUE(PropertySetter::SetEquatableStruct(navigation, deadTarget));
    NavigationRecord cleared{3, nullptr, nullptr, nullptr, nullptr};
    // A destroyed target compares equal to null, so clearing it is no change. This relies on the
    // assignment just above.
    EXPECT_FALSE(PropertySetter::SetEquatableStruct(navigation, cleared));
    SpriteStateRecord sprites{target, nullptr, nullptr};
    EXPECT_FALSE(PropertySetter::SetEquatableStruct(sprites, SpriteStateRecord{target, nullptr, nullptr}));
    // The same object in another slot is a change, because the fields are compared one by one.
    EXPECT_TRUE(PropertySetter::SetEquatableStruct(sprites, SpriteStateRecord{nullptr, target, nullptr}));
}

TEST_F(UIToolkitTest, LayoutPropertiesQueueARebuildOnlyOnChange)
{
    UiNode* panel = uitest::UiMakeRectNode("panel");
    TestLayout* layout = Add<TestLayout>(panel, "layout");
    // Adding the component may already have queued a rebuild; draining makes the counts below
    // start at 0.
    uitest::DrainLayoutQueue();
    // The new component's fields are zero or null, so these three calls assign what is already
    // there and must queue nothing.
    layout->SetProperty(layout->m_Spacing, 0.0f);
    layout->SetProperty(layout->m_Offset, Vector2{0, 0});
    layout->SetProperty(layout->m_Target, Ref<Object>(nullptr));
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
    layout->SetProperty(layout->m_Spacing, 4.0f);
    EXPECT_EQ(layout->m_Spacing, 4.0f);
    ASSERT_EQ(uitest::QueuedLayoutCount(), 1);
    // The queued element must belong to the panel's own transform, not merely be some entry.
    EXPECT_EQ(ICanvasElement::GetTransform(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0)),
              panel->transform);
    layout->SetProperty(layout->m_Offset, Vector2{1, 0});
    // A second change while the first rebuild is waiting adds no second entry.
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);

    uitest::DrainLayoutQueue();
    // On a disabled layout the value is still stored, but no rebuild is queued.
    Ui().enabled[layout] = false;
    layout->SetProperty(layout->m_Count, 2);
    EXPECT_EQ(layout->m_Count, 2);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
}

TEST_F(UIToolkitTest, GetOrAddComponentAddsWhenAbsentOrDestroyed)
{
    UiNode* node = Node("node");
    ClickComponent* existing = Add<ClickComponent>(node, "existing");
    EXPECT_EQ(ComponentAccess::GetOrAddComponent<ClickComponent>(node->gameObject).object(), existing);
    // Clearing the native pointer makes the component count as destroyed while its wrapper stays
    // in the node's list.
    existing->m_NativePtr.value = 0;
    Ref<ClickComponent> added = ComponentAccess::GetOrAddComponent<ClickComponent>(node->gameObject);
    // Compared as raw objects, since a destroyed reference would compare as null.
    EXPECT_NE(added.object(), existing);
    EXPECT_TRUE(added != nullptr);
    Ref<PlainBehaviour> plain = ComponentAccess::GetOrAddComponent<PlainBehaviour>(node->gameObject);
    EXPECT_TRUE(plain != nullptr);
    // The destroyed component, its replacement and the plain behaviour: the destroyed one is not
    // removed.
    EXPECT_EQ(node->components.size(), 3u);
    EXPECT_EQ(RaisedBy([] { ComponentAccess::GetOrAddComponent<PlainBehaviour>(nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

// A list released twice in a row is logged and kept once, so two later
// takers never share it.
TEST_F(UIToolkitTest, APoolRefusesTheSameElementTwice)
{
    auto* pool = kvapi::NewObject<ObjectPool<HandlerList*>>();
    // Both callbacks are null, so the pool has to work without them.
    pool->ctor(nullptr, nullptr);
    HandlerList* list = pool->Get();
    pool->Release(list);
    pool->Release(list);
    // The one message comes from the second release, and the idle count of 1 shows that the list
    // was not stored twice.
    EXPECT_EQ(Ui().logged.size(), 1u);
    EXPECT_EQ(pool->get_countInactive(), 1);
    HandlerList* first = pool->Get();
    // Only one list was idle, so this second request has to create another, which brings the total
    // to 2.
    HandlerList* second = pool->Get();
    EXPECT_NE(first, second);
    EXPECT_EQ(pool->get_countAll(), 2);

    srt::List<Ref<Component>>* components = ListPool<Ref<Component>>::Get();
    components->Add(NewWrapper<Component>(uitest::UiNative()));
    ListPool<Ref<Component>>::Release(components);
    // The component added before the release must be gone when a list is taken again, or one
    // user's contents would reach the next.
    EXPECT_EQ(ListPool<Ref<Component>>::Get()->get_Count(), 0);
}

TEST_F(UIToolkitTest, SteadyStateDeliveryAllocatesNothing)
{
    UiNode* button = Node("button");
    Add<ClickBehaviour>(button, "a");
    Add<ClickComponent>(button, "b");
    // Two warm-up deliveries let pools and lists reach their working size before anything is
    // measured.
    EventExecution::Execute<IClickHandler>(button->gameObject, data, click);
    EventExecution::Execute<IClickHandler>(button->gameObject, data, click);
    // The counter runs for the whole process, so only the difference across one delivery means
    // anything. The call log uses ordinary C++ memory, not script objects.
    const uint64_t before = srt::GCAllocationCount();
    EXPECT_TRUE(EventExecution::Execute<IClickHandler>(button->gameObject, data, click));
    EXPECT_EQ(srt::GCAllocationCount() - before, 0u);
}
