// The rebuild queues and their run inside the canvases' will-render event.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/UI/Canvas.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/UIToolkitImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiKeep;

namespace
{
// The single record that the assertions read. The fake elements and the fake clipper append a
// string here as the registry calls them, such as "2:R1" for element 2 rebuilt in stage 1, and the
// tests compare the whole vector, so order, repeats and omissions all count.
std::vector<std::string> g_RegCalls;

// What an element does from inside its own Rebuild. None comes first and so has the value zero,
// which is what Element leaves in the field for a test to override.
enum class RegAction : int32_t
{
    None,
    RegisterLayout,  // `other` (or itself) for layout
    RegisterGraphic, // `other` for graphics
    Throw,
    Unregister, // `other`
};

// A scripted ICanvasElement: it records what the registry calls on it and can call back into the
// registry in one chosen stage. Tests write the fields directly after Element has made the object.
struct RegElement : srt::Object
{
    KV_CLASS(RegElement);
    int32_t tag;
    int32_t equalGroup; // elements of one non-zero group are equal
    // Gives the registry a place in the hierarchy to order layout rebuilds by, and is the context
    // of a logged failure. It stays null where a test needs neither.
    Transform* transform;
    // Only the answer that IsDestroyed gives; setting it tears nothing down, so the object can
    // still record later calls.
    bool destroyed;
    RegAction action;
    CanvasUpdateStage actionStage;
    // The element the action applies to; null means this element itself.
    RegElement* other;
    // The result of the latest TryRegister call made from Rebuild. Throw and Unregister leave it
    // alone.
    bool lastTry;

    // Records the call before acting, so a rebuild that throws still shows in the list: a failing
    // element 1 leaves "1:R3" behind.
    void Rebuild(CanvasUpdateStage stage)
    {
        g_RegCalls.push_back(std::to_string(tag) + ":R" + std::to_string(static_cast<int>(stage)));
        // The action is tied to one stage but not to one run, so an element queued again would act
        // again unless the test resets its action.
        if (action == RegAction::None || stage != actionStage)
            return;
        RegElement* target = other != nullptr ? other : this;
        switch (action)
        {
        case RegAction::RegisterLayout:
            lastTry = CanvasUpdateRegistry::TryRegisterForLayoutRebuild(target);
            break;
        case RegAction::RegisterGraphic:
            lastTry = CanvasUpdateRegistry::TryRegisterForGraphicRebuild(target);
            break;
        case RegAction::Throw:
            srt::RaiseInvalidOperation("rebuild failed");
        case RegAction::Unregister:
            CanvasUpdateRegistry::UnregisterFromRebuild(target);
            break;
        case RegAction::None:
            break;
        }
    }
    Transform* GetTransform() { return transform; }
    void LayoutComplete() { g_RegCalls.push_back(std::to_string(tag) + ":LC"); }
    void GraphicUpdateComplete() { g_RegCalls.push_back(std::to_string(tag) + ":GC"); }
    bool IsDestroyed() { return destroyed; }
    // Group 0 means identity only. Two elements of group 40 are equal whatever their tags, while
    // two of group 0 are equal only when they are the same object.
    bool Equals_impl(srt::Object* o)
    {
        if (o == this)
            return true;
        // The class is compared before the cast because the argument may be any script object.
        auto* e = o != nullptr && o->klass == klass ? static_cast<RegElement*>(o) : nullptr;
        return e != nullptr && equalGroup != 0 && e->equalGroup == equalGroup;
    }
    // Equal elements must hash alike or a dictionary would miss the match: tags 2 and 3 in group
    // 40 both give 40, while an ungrouped element gives its tag.
    int32_t GetHashCode_impl() { return equalGroup != 0 ? equalGroup : tag; }
    // The tests look for "element 2" in logged errors to see which element the message is about.
    srt::String* ToString_impl() { return srt::StringNew(("element " + std::to_string(tag)).c_str()); }
};

// Its record carries no tag, so the number of "clip" entries shows how often clipping ran.
struct RegClipper : srt::Object
{
    KV_CLASS(RegClipper);
    void PerformClipping() { g_RegCalls.push_back("clip"); }
};

// Binds the C++ functions to the script names under which ICanvasElement's methods are called.
// Equals and GetHashCode are registered as virtual overrides, so the group rule applies to script
// collections too.
void RegElement::RegisterClass(srt::ClassBuilder<RegElement>& c)
{
    c.implements<ICanvasElement>();
    c.method<&RegElement::Rebuild>("Rebuild");
    c.method<&RegElement::GetTransform>("GetTransform");
    c.method<&RegElement::LayoutComplete>("LayoutComplete");
    c.method<&RegElement::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&RegElement::IsDestroyed>("IsDestroyed");
    c.virtual_method<&RegElement::Equals_impl>("Equals");
    c.virtual_method<&RegElement::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&RegElement::ToString_impl>("ToString");
}
void RegClipper::RegisterClass(srt::ClassBuilder<RegClipper>& c)
{
    c.implements<IClipper>();
    c.method<&RegClipper::PerformClipping>("PerformClipping");
}

const srt::ImageRegistration kRegTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<RegElement>("UiRegistryTest", "RegElement");
        image.add<RegClipper>("UiRegistryTest", "RegClipper");
    },
};
// Initialising this constant declares the image during static initialisation, ahead of any SetUp.
// The comma expression discards the call's result and yields true; the 1 is the number of entries
// in the table.
const bool g_RegImagesAtStart = (srt::DeclareImage("UIToolkitRegistryTests.dll", kRegTestImage, 1), true);

using Calls = std::vector<std::string>;

// The registry is one instance shared by the tests, so the fixture empties it before each test
// instead of making a new one.
class CanvasUpdateRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_RegImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        CanvasUpdateRegistry::get_instance()->PerformUpdate(); // empties what an earlier test left
        // Both logs are cleared after the emptying run, because that run may itself call leftover
        // elements and log errors.
        uitest::ResetUiFakeLog();
        g_RegCalls.clear();
    }
    // Sets only the tag and the transform; the other fields keep their zero values, which mean no
    // group, no action and not destroyed.
    RegElement* Element(int32_t tag, Transform* transform = nullptr)
    {
        auto* e = UiKeep(kvapi::NewObject<RegElement>());
        e->tag = tag;
        e->transform = transform;
        return e;
    }
    // Clears the record first, so the assertions after it see this run alone and not calls made
    // while registering.
    static void Run()
    {
        g_RegCalls.clear();
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
    }
    // The full set of calls for one undisturbed element in the layout queue: stages 0 to 2, then
    // the completion call. Graphic is its counterpart for stages 3 and 4. With several elements
    // queued the stages interleave, so those tests spell their lists out.
    static Calls Layout(int32_t tag) { return {Tag(tag, ":R0"), Tag(tag, ":R1"), Tag(tag, ":R2"), Tag(tag, ":LC")}; }
    static Calls Graphic(int32_t tag) { return {Tag(tag, ":R3"), Tag(tag, ":R4"), Tag(tag, ":GC")}; }
    static std::string Tag(int32_t tag, const char* what) { return std::to_string(tag) + what; }
};
} // namespace

TEST_F(CanvasUpdateRegistryTest, AnElementIsQueuedOnceAndEqualElementsShareAnEntry)
{
    RegElement* a = Element(1);
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(a));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(a));
    RegElement* b = Element(2);
    RegElement* twin = Element(3);
    // Equality is set before either is queued. The twin then finds the entry of b, and the run
    // calls element 2 only.
    b->equalGroup = twin->equalGroup = 40;
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(b));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(twin));
    Run();
    // The two lists can simply be joined because the layout pass, completion calls included, ends
    // before the graphic pass starts.
    Calls expected = Layout(1);
    for (const std::string& call : Graphic(2))
        expected.push_back(call);
    EXPECT_EQ(g_RegCalls, expected);
    Run();
    EXPECT_EQ(g_RegCalls, Calls{}) << "both queues are empty after a run";
}

// Element 1 acts from one stage of its rebuild on element 2, which is not queued.
TEST_F(CanvasUpdateRegistryTest, WhatElementsQueueDuringARun)
{
    // One case: the queue the actor starts in, what it does and when, and then the calls, the Try
    // result and the number of logged errors expected from that run.
    struct Row
    {
        const char* name;
        bool actorInLayout;
        RegAction action;
        CanvasUpdateStage stage;
        Calls calls;
        bool accepted;
        size_t errors;
    };
    // In the second row element 2 joins while stage 1 is being walked. The walk reaches the new
    // entry, giving "2:R1" straight after "1:R1", but stage 0 is over, so no "2:R0" appears.
    const Row rows[] = {
        {"a graphic registration in the graphic pass is refused",
         false,
         RegAction::RegisterGraphic,
         CanvasUpdateStage::BeforeRender,
         {"1:R3", "1:R4", "1:GC"},
         false,
         1},
        {"a first layout registration in stage 1 gets stages 1 and 2",
         true,
         RegAction::RegisterLayout,
         CanvasUpdateStage::Layout,
         {"1:R0", "1:R1", "2:R1", "1:R2", "2:R2", "1:LC", "2:LC"},
         true,
         0},
        {"a layout registration in the graphic pass waits for the next run",
         false,
         RegAction::RegisterLayout,
         CanvasUpdateStage::BeforeRender,
         {"1:R3", "1:R4", "1:GC"},
         true,
         0},
        {"a graphic registration in the layout pass joins this run's graphic pass",
         true,
         RegAction::RegisterGraphic,
         CanvasUpdateStage::AfterLayout,
         {"1:R0", "1:R1", "1:R2", "1:LC", "2:R3", "2:R4", "2:GC"},
         true,
         0},
    };
    for (const Row& row : rows)
    {
        // The number of errors is checked per row, so messages of the row before must not remain.
        uitest::ResetUiFakeLog();
        RegElement* actor = Element(1);
        actor->action = row.action;
        actor->actionStage = row.stage;
        actor->other = Element(2);
        if (row.actorInLayout)
            CanvasUpdateRegistry::RegisterForLayoutRebuild(actor);
        else
            CanvasUpdateRegistry::RegisterForGraphicRebuild(actor);
        Run();
        EXPECT_EQ(g_RegCalls, row.calls) << row.name;
        EXPECT_EQ(actor->lastTry, row.accepted) << row.name;
        // Fatal on a mismatch, since the code below reads the first message.
        ASSERT_EQ(Ui().logged.size(), row.errors) << row.name;
        if (row.errors > 0)
        {
            EXPECT_NE(Ui().logged[0].find("element 2"), std::string::npos) << Ui().logged[0];
        }
        actor->action = RegAction::None;
        Run();
        // Of the accepted rows only the one acting in BeforeRender leaves element 2 queued. The
        // other two accepted registrations were served in the same run, and the refused one queued
        // nothing.
        const Calls next = row.accepted && row.stage == CanvasUpdateStage::BeforeRender ? Layout(2) : Calls{};
        EXPECT_EQ(g_RegCalls, next) << row.name << ": the next run";
    }
}

// With no other element set, the actor registers itself. It is still in the layout queue during
// its own rebuild, so the attempt returns false and the calls are those of one entry.
TEST_F(CanvasUpdateRegistryTest, AnElementReRegisteringFromItsOwnRebuildIsNotQueuedTwice)
{
    RegElement* a = Element(1);
    a->action = RegAction::RegisterLayout;
    a->actionStage = CanvasUpdateStage::Layout;
    CanvasUpdateRegistry::RegisterForLayoutRebuild(a);
    Run();
    EXPECT_EQ(g_RegCalls, Layout(1));
    EXPECT_FALSE(a->lastTry);
}

TEST_F(CanvasUpdateRegistryTest, ADestroyedElementIsDroppedWithItsCompletionCalls)
{
    RegElement* gone = Element(1);
    RegElement* live = Element(2);
    for (RegElement* e : {gone, live})
    {
        CanvasUpdateRegistry::RegisterForLayoutRebuild(e);
        CanvasUpdateRegistry::RegisterForGraphicRebuild(e);
    }
    // Set after queueing, so it is the run and not the registration that meets a destroyed
    // element.
    gone->destroyed = true;
    Run();
    // The destroyed element is taken out of both queues before the first stage. It gets one
    // completion call for each queue and no rebuild, and the live element's sequence is
    // unaffected.
    EXPECT_EQ(g_RegCalls, (Calls{"1:LC", "1:GC", "2:R0", "2:R1", "2:R2", "2:LC", "2:R3", "2:R4", "2:GC"}));
}

TEST_F(CanvasUpdateRegistryTest, ClippersRunBetweenThePassesEvenWithEmptyQueues)
{
    auto* clipper = UiKeep(kvapi::NewObject<RegClipper>());
    ClipperRegistry::Register(clipper);
    ClipperRegistry::Register(clipper);
    ClipperRegistry::Register(nullptr);
    Run();
    // One "clip" from three Register calls: the repeat and the null add nothing.
    EXPECT_EQ(g_RegCalls, (Calls{"clip"}));
    RegElement* e = Element(1);
    CanvasUpdateRegistry::RegisterForLayoutRebuild(e);
    CanvasUpdateRegistry::RegisterForGraphicRebuild(e);
    Run();
    EXPECT_EQ(g_RegCalls, (Calls{"1:R0", "1:R1", "1:R2", "1:LC", "clip", "1:R3", "1:R4", "1:GC"}));
    // The fixture does not empty the clipper registry, so a clipper left here would add "clip" to
    // the lists of later tests.
    ClipperRegistry::Unregister(clipper);
    Run();
    EXPECT_EQ(g_RegCalls, Calls{});
}

// Each tag equals the depth of its node, and the elements are queued as 2, 0, 1. Tags rising
// within each stage therefore show sorting by depth and not queue order.
TEST_F(CanvasUpdateRegistryTest, LayoutRebuildsNearestTheRootFirstInEveryStage)
{
    uitest::UiNode* root = uitest::UiMakeNode("root");
    uitest::UiNode* child = uitest::UiMakeNode("child", root);
    uitest::UiNode* grandchild = uitest::UiMakeNode("grandchild", child);
    for (RegElement* e : {Element(2, grandchild->transform), Element(0, root->transform), Element(1, child->transform)})
        CanvasUpdateRegistry::RegisterForLayoutRebuild(e);
    Run();
    EXPECT_EQ(g_RegCalls,
              (Calls{"0:R0", "1:R0", "2:R0", "0:R1", "1:R1", "2:R1", "0:R2", "1:R2", "2:R2", "0:LC", "1:LC", "2:LC"}));
}

TEST_F(CanvasUpdateRegistryTest, AFailingRebuildIsLoggedWithItsTransformAndTheRunGoesOn)
{
    uitest::UiNode* node = uitest::UiMakeNode("failing");
    RegElement* failing = Element(1, node->transform);
    failing->action = RegAction::Throw;
    failing->actionStage = CanvasUpdateStage::BeforeRender;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(failing);
    // A healthy element queued behind the failing one shows that the exception ends only the one
    // Rebuild call.
    CanvasUpdateRegistry::RegisterForGraphicRebuild(Element(2));
    Run();
    // The failing element stays in the queue: it is still called for stage 4 and still gets its
    // completion call.
    EXPECT_EQ(g_RegCalls, (Calls{"1:R3", "2:R3", "1:R4", "2:R4", "1:GC", "2:GC"}));
    ASSERT_EQ(Ui().logged, (Calls{"exception:rebuild failed"}));
    // The contexts run parallel to the messages, so index 0 belongs to the exception checked
    // above.
    EXPECT_EQ(Ui().logContext[0], node->transform);
}

// Element 1 unregisters element 2 in stage 0. The layout queue is being walked, so that removal is
// refused with an error, but the graphic queue is idle and lets go at once. That is why "2:GC"
// comes between "1:R0" and "2:R0", and why no stage 3 or 4 follows.
TEST_F(CanvasUpdateRegistryTest, AnUnregisterDuringTheLayoutPassStillLeavesTheGraphicQueue)
{
    RegElement* actor = Element(1);
    RegElement* target = Element(2);
    actor->action = RegAction::Unregister;
    actor->actionStage = CanvasUpdateStage::BeforeLayout;
    actor->other = target;
    CanvasUpdateRegistry::RegisterForLayoutRebuild(actor);
    CanvasUpdateRegistry::RegisterForLayoutRebuild(target);
    CanvasUpdateRegistry::RegisterForGraphicRebuild(target);
    Run();
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("element 2"), std::string::npos) << Ui().logged[0];
    // Still in the layout queue, out of the graphic one at once.
    EXPECT_EQ(g_RegCalls, (Calls{"1:R0", "2:GC", "2:R0", "1:R1", "2:R1", "1:R2", "2:R2", "1:LC", "2:LC"}));
}

TEST_F(CanvasUpdateRegistryTest, TheRunIsSubscribedToTheWillRenderEventOnce)
{
    CanvasUpdateRegistry* registry = CanvasUpdateRegistry::get_instance();
    // SetUp has already fetched the instance, so these are repeat calls; they must neither make a
    // second registry nor subscribe again.
    EXPECT_EQ(CanvasUpdateRegistry::get_instance(), registry);
    Canvas::WillRenderHandler* handlers = Canvas::willRenderHandlers;
    ASSERT_NE(handlers, nullptr);
    // A delegate with a single handler keeps no invocation list; a second subscription would
    // create one and make the registry run twice per event.
    EXPECT_EQ(handlers->_invocationList, nullptr) << "one handler";
    EXPECT_EQ(handlers->_target, registry);
    CanvasUpdateRegistry::RegisterForLayoutRebuild(Element(1));
    g_RegCalls.clear();
    // Raises the event instead of calling PerformUpdate, so the subscription itself is what gets
    // exercised.
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(g_RegCalls, Layout(1));
}
