// Layout sizes by priority, the marking of layout roots and the four passes.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;

namespace uitest
{
// Entries have the form pass:name in call order, such as "calcH:rootSizes". The name is the one
// given to UiAddComponent, so components need distinct names where a test compares the log.
std::vector<std::string> g_LayoutCalls;

void SizeElement::CalculateLayoutInputHorizontal()
{
    g_LayoutCalls.push_back("calcH:" + Ui().names[this]);
}
void SizeElement::CalculateLayoutInputVertical()
{
    g_LayoutCalls.push_back("calcV:" + Ui().names[this]);
}
void LayoutSpy::SetLayoutHorizontal()
{
    g_LayoutCalls.push_back("setH:" + Ui().names[this]);
}
void LayoutSpy::SetLayoutVertical()
{
    g_LayoutCalls.push_back("setV:" + Ui().names[this]);
}

void SizeElement::RegisterClass(srt::ClassBuilder<SizeElement>& c)
{
    c.extends<MonoBehaviour>().implements<ILayoutElement>();
    c.method<&SizeElement::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal");
    c.method<&SizeElement::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.method<&SizeElement::get_minWidth>("get_minWidth");
    c.method<&SizeElement::get_preferredWidth>("get_preferredWidth");
    c.method<&SizeElement::get_flexibleWidth>("get_flexibleWidth");
    c.method<&SizeElement::get_minHeight>("get_minHeight");
    c.method<&SizeElement::get_preferredHeight>("get_preferredHeight");
    c.method<&SizeElement::get_flexibleHeight>("get_flexibleHeight");
    c.method<&SizeElement::get_layoutPriority>("get_layoutPriority");
}
void LayoutSpy::RegisterClass(srt::ClassBuilder<LayoutSpy>& c)
{
    c.extends<MonoBehaviour>().implements<ILayoutController>();
    c.method<&LayoutSpy::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.method<&LayoutSpy::SetLayoutVertical>("SetLayoutVertical");
}
// Adds just the ILayoutGroup interface. The two set methods come from LayoutSpy, so a group logs
// exactly like a plain controller and the interface alone decides how layout code treats it.
void GroupSpy::RegisterClass(srt::ClassBuilder<GroupSpy>& c)
{
    c.extends<LayoutSpy>().implements<ILayoutGroup>();
}
void SelfSpy::RegisterClass(srt::ClassBuilder<SelfSpy>& c)
{
    c.extends<LayoutSpy>().implements<ILayoutSelfController>();
}

namespace
{
const srt::ImageRegistration kLayoutTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<SizeElement>("UiLayoutTest", "SizeElement");
        image.add<LayoutSpy>("UiLayoutTest", "LayoutSpy");
        image.add<GroupSpy>("UiLayoutTest", "GroupSpy");
        image.add<SelfSpy>("UiLayoutTest", "SelfSpy");
    },
};
} // namespace
// The comma expression calls DeclareImage for its effect and then yields true. It must stay below
// kLayoutTestImage, which is initialised first because it comes earlier in this source file. The 1
// is the length of that array and has to grow with it.
const bool g_LayoutImagesAtStart = (srt::DeclareImage("UIToolkitLayoutTests.dll", kLayoutTestImage, 1), true);

// Calls ctor by hand so the element starts with its real defaults; the setter test relies on a
// minimum width of -1 after this call. OnEnable is not called here, so adding an element queues no
// layout by that route.
LayoutElement* AddLayoutElement(UiNode* node, const char* name, bool enabled)
{
    auto* element = UiAddComponent<LayoutElement>(node, name, enabled);
    element->ctor();
    return element;
}

int32_t QueuedLayoutCount()
{
    return CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count();
}

// Gives the queued elements their LayoutComplete call before the queue is emptied. Clearing first
// would leave the loop nothing to visit, and the rebuilders would be dropped without being told
// that they are done.
void DrainLayoutQueue()
{
    ElementSet* queue = CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue;
    for (int32_t i = 0; i < queue->get_Count(); ++i)
        ICanvasElement::LayoutComplete(queue->get_Item(i));
    queue->Clear();
}
} // namespace uitest

namespace
{
using uitest::g_LayoutCalls;

// The update registry is one instance for the whole test program, so the queue is drained before
// and after each test. The drain in SetUp covers entries queued by other fixtures, and it comes
// after the engine start because it already uses toolkit objects.
class UILayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::g_LayoutImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        uitest::DrainLayoutQueue();
        g_LayoutCalls.clear();
    }
    void TearDown() override { uitest::DrainLayoutQueue(); }
    static RectTransform* Rect(UiNode* node) { return static_cast<RectTransform*>(node->transform); }
    // Fills the six sizes with -1, which does not count as a size, then sets minimum and preferred
    // width. Without the fill, heights and flexible width would hold whatever the new component
    // started with.
    static uitest::SizeElement* Sizes(UiNode* node, const char* name, float preferredWidth, int32_t priority,
                                      float minWidth = -1.0f)
    {
        auto* e = uitest::UiAddComponent<uitest::SizeElement>(node, name);
        std::fill(std::begin(e->values), std::end(e->values), -1.0f);
        e->values[0] = minWidth;
        e->values[1] = preferredWidth;
        e->priority = priority;
        return e;
    }
};

// The highest priority with a usable value wins, equal priorities take the larger value, and the
// result is raised to the resolved minimum. For {200, priority 0} and {50, priority 1} the answer
// is 50; for a preferred 10 with a minimum of 40 it is 40.
TEST_F(UILayoutTest, PreferredWidthResolvesByPriorityThenLargestValue)
{
    // The NaN row gives the bad value the higher priority, so the expected 30 shows that it is
    // passed over before priorities are compared.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<std::pair<float, int32_t>> elements; // preferred width, priority
        float minWidth;                                  // of the first element
        float expected;
    };
    const Case cases[] = {
        {"all -1, no minimum", {{-1, 0}, {-1, 0}}, -1, 0},
        {"all -1, resolved minimum", {{-1, 0}, {-1, 0}}, 12, 12},
        {"priority 1 beats a larger priority 0", {{200, 0}, {50, 1}}, -1, 50},
        {"equal priorities give the maximum", {{30, 0}, {80, 0}}, -1, 80},
        {"a negative value never counts", {{30, 0}, {-1, 0}}, -1, 30},
        {"a NaN value never counts", {{nan, 1}, {30, 0}}, -1, 30},
        {"the minimum wins over a smaller preferred", {{10, 0}}, 40, 40},
    };
    for (const Case& c : cases)
    {
        UiNode* node = uitest::UiMakeRectNode(c.what);
        for (size_t i = 0; i < c.elements.size(); ++i)
            Sizes(node, "e", c.elements[i].first, c.elements[i].second, i == 0 ? c.minWidth : -1.0f);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(Rect(node)), c.expected) << c.what;
        // Axis 0 is the horizontal one, so both entry points must agree.
        EXPECT_EQ(LayoutUtility::GetPreferredSize(Rect(node), 0), c.expected) << c.what;
    }
}

TEST_F(UILayoutTest, LayoutElementCountsOnlyWhileEnabledAndMissingRectsGiveZero)
{
    UiNode* node = uitest::UiMakeRectNode("image");
    Sizes(node, "image", 200, 0);
    LayoutElement* element = uitest::AddLayoutElement(node, "element");
    element->set_preferredWidth(50);
    // 50 can win over 200 only because a LayoutElement outranks priority 0 by default; with equal
    // priorities the larger value would be returned.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(Rect(node)), 50);
    Ui().enabled[element] = false;
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(Rect(node)), 200);

    // Starts as a non-null object, so finding nullptr afterwards proves that the call resets the
    // source and does not merely leave it alone.
    srt::Object* source = element;
    // The getter would give 5 and the default is -1, so a result of 0 can come from neither: a
    // missing rect is answered before elements or the default are looked at.
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(
                  nullptr, [](srt::Object*) { return 5.0f; }, -1.0f, source),
              0.0f);
    EXPECT_EQ(source, nullptr);
    // A wrapper without a native object is how a destroyed rect looks: the pointer itself is not
    // null, yet it must be treated like a missing one.
    RectTransform* dead = scriptapi_test::NewWrapper<RectTransform>(nullptr);
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(
                  dead, [](srt::Object*) { return 5.0f; }, -1.0f),
              0.0f);
    // With no element at all the default comes back.
    UiNode* bare = uitest::UiMakeRectNode("bare");
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(
                  Rect(bare), [](srt::Object*) { return 5.0f; }, -1.0f),
              -1.0f);
}

TEST_F(UILayoutTest, LayoutElementSettersMarkOnlyOnChange)
{
    UiNode* node = uitest::UiMakeRectNode("panel");
    // Without an active controller the rect would not be a layout root, and the zero counts below
    // would prove nothing.
    uitest::UiAddComponent<uitest::LayoutSpy>(node, "controller");
    LayoutElement* element = uitest::AddLayoutElement(node, "element");
    // Equal to the value the constructor left, so this is no change and queues nothing.
    element->set_minWidth(-1.0f);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
    element->set_minWidth(10.0f);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);
    uitest::DrainLayoutQueue();
    Ui().enabled[element] = false;
    // A disabled element still stores the new value; just the marking is skipped. The queue was
    // drained above, so a count of 0 belongs to this call.
    element->set_flexibleHeight(2.0f);
    EXPECT_EQ(element->get_flexibleHeight(), 2.0f);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
}

TEST_F(UILayoutTest, MarkingFindsTheTopmostGroupAndQueuesOneRebuilderPerRoot)
{
    // A rect without a group parent or an active controller queues nothing.
    UiNode* lone = uitest::UiMakeRectNode("lone");
    auto* inactiveController = uitest::UiAddComponent<uitest::LayoutSpy>(lone, "off", false);
    LayoutRebuilder::MarkLayoutForRebuild(Rect(lone));
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
    Ui().enabled[inactiveController] = true;
    LayoutRebuilder::MarkLayoutForRebuild(Rect(lone));
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);
    uitest::DrainLayoutQueue();

    UiNode* outer = uitest::UiMakeRectNode("outer");
    uitest::UiAddComponent<uitest::GroupSpy>(outer, "outerGroup");
    UiNode* group = uitest::UiMakeRectNode("group", outer);
    uitest::UiAddComponent<uitest::GroupSpy>(group, "group");
    UiNode* a = uitest::UiMakeRectNode("a", group);
    UiNode* b = uitest::UiMakeRectNode("b", group);
    // Marking a takes one rebuilder, or creates one if the pool is empty; marking b takes another,
    // which is refused and returned. Starting from 3 inactive the count goes 2, 1, 2. Starting
    // from 0 both are created and one comes back, giving 1, hence the lower bound.
    const int32_t pooled = LayoutRebuilder::ObjectPoolCountInactive();
    LayoutRebuilder::MarkLayoutForRebuild(Rect(a));
    LayoutRebuilder::MarkLayoutForRebuild(Rect(b));
    ASSERT_EQ(uitest::QueuedLayoutCount(), 1);
    auto* queued =
        static_cast<LayoutRebuilder*>(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0));
    // The climb does not stop at the nearest group: "group" is itself inside a group, so the root
    // is "outer".
    EXPECT_EQ(queued->GetTransform(), outer->transform);
    // The refused second rebuilder went back to the pool at once: one fewer
    // than before is inactive (the queued one), but never none.
    EXPECT_EQ(LayoutRebuilder::ObjectPoolCountInactive(), std::max(pooled - 1, 1));

    // Destroyed or missing rects are ignored.
    LayoutRebuilder::MarkLayoutForRebuild(static_cast<RectTransform*>(nullptr));
    LayoutRebuilder::MarkLayoutForRebuild(scriptapi_test::NewWrapper<RectTransform>(nullptr));
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);
}

// Sizes are calculated from the children upwards, since a parent may depend on them, and then set
// from the root downwards. The horizontal pair finishes before the vertical pair starts. On one
// object the self controller is set before the group, although the test adds the group first.
TEST_F(UILayoutTest, RebuildRunsTheFourPassesOnlyAtTheLayoutStage)
{
    UiNode* root = uitest::UiMakeRectNode("root");
    uitest::UiAddComponent<uitest::GroupSpy>(root, "rootGroup");
    Sizes(root, "rootSizes", 0, 0);
    uitest::UiAddComponent<uitest::SelfSpy>(root, "rootSelf");
    UiNode* child = uitest::UiMakeRectNode("child", root);
    Sizes(child, "childSizes", 0, 0);
    uitest::UiAddComponent<uitest::LayoutSpy>(child, "childControl");
    // Neither elements nor controllers here: the grandchild below is never entered.
    UiNode* empty = uitest::UiMakeRectNode("empty", root);
    UiNode* hidden = uitest::UiMakeRectNode("hidden", empty);
    Sizes(hidden, "hiddenSizes", 0, 0);
    uitest::UiAddComponent<uitest::LayoutSpy>(hidden, "hiddenControl");

    auto* rebuilder = uitest::UiKeep(kvapi::NewObject<LayoutRebuilder>());
    rebuilder->Initialize(Rect(root));
    // These stages must leave the log empty, otherwise the same rebuilder would lay out several
    // times in one update.
    for (CanvasUpdateStage stage : {CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::AfterLayout,
                                    CanvasUpdateStage::BeforeRender, CanvasUpdateStage::LateBeforeRender})
        rebuilder->Rebuild(stage);
    EXPECT_TRUE(g_LayoutCalls.empty());
    rebuilder->Rebuild(CanvasUpdateStage::Layout);
    const std::vector<std::string> expected = {
        "calcH:childSizes", "calcH:rootSizes", "setH:rootSelf", "setH:rootGroup", "setH:childControl",
        "calcV:childSizes", "calcV:rootSizes", "setV:rootSelf", "setV:rootGroup", "setV:childControl",
    };
    EXPECT_EQ(g_LayoutCalls, expected);

    // Emptied so that the immediate rebuild is compared on its own; it must give the same ten
    // entries without going through the queue.
    g_LayoutCalls.clear();
    LayoutRebuilder::ForceRebuildLayoutImmediate(Rect(root));
    EXPECT_EQ(g_LayoutCalls, expected);
}

// Equality and hash code both follow the root, which lets the queue refuse a second rebuilder for
// a rect that already has one.
TEST_F(UILayoutTest, RebuildersEqualByRootAndReportADestroyedRoot)
{
    UiNode* root = uitest::UiMakeRectNode("root");
    auto* first = uitest::UiKeep(kvapi::NewObject<LayoutRebuilder>());
    auto* second = uitest::UiKeep(kvapi::NewObject<LayoutRebuilder>());
    first->Initialize(Rect(root));
    second->Initialize(Rect(root));
    EXPECT_TRUE(first->Equals(second));
    // Another kind of element with the same hash is not equal.
    EXPECT_FALSE(first->Equals(root->transform));
    EXPECT_EQ(srt::ObjectGetHashCode(first), srt::ObjectGetHashCode(Rect(root)));
    EXPECT_FALSE(first->IsDestroyed());
    // Clearing the native pointer makes the transform look destroyed while its wrapper lives on.
    // The last line of the test gives it a native value again, so the node is not left in that
    // state.
    root->transform->m_NativePtr.value = 0;
    EXPECT_TRUE(first->IsDestroyed());
    root->transform->m_NativePtr.value = reinterpret_cast<intptr_t>(uitest::UiNative());
}

TEST_F(UILayoutTest, TheReapplyEventMarksItsRect)
{
    UiNode* node = uitest::UiMakeRectNode("driven");
    uitest::UiAddComponent<uitest::LayoutSpy>(node, "controller");
    // The class constructor has to run before the event is sent, because nothing else in this test
    // would have made LayoutRebuilder listen to it.
    kvapi::RunClassConstructor<LayoutRebuilder>();
    RectTransform::SendReapplyDrivenProperties(Rect(node));
    ASSERT_EQ(uitest::QueuedLayoutCount(), 1);
    EXPECT_EQ(ICanvasElement::GetTransform(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0)),
              node->transform);
}
} // namespace
