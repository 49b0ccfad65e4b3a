// The input modules: pointer records, press, click, drag and drop, hover,
// touches, navigation repeat and the module activation rules, driven through
// fake input bindings.
#include "ScriptAPI/Core/Binding.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/InputModules.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;
using uitest::FakeInput;
using uitest::g_In;
using uitest::RegisterFakeInput;

namespace
{
// Drives StandaloneInputModule and TouchInputModule one frame at a time through fake input and
// checks which handlers were called and in what order. A test fills g_Targets with rectangles and
// g_In with mouse, touch, axis or button state, then lets a module process a frame. ImRaycaster
// turns the pointer position into hits from g_Targets, the modules send events to the objects hit
// or selected, and the handler components append "name:kind" strings to g_ImCalls. These three
// globals outlive a test, so SetUp empties them before it builds a new event system, module and
// raycaster.
std::vector<std::string> g_ImCalls;

// Handles every kind and records "<name>:<kind>".
struct ImAll : MonoBehaviour
{
    KV_CLASS(ImAll);
    bool noThreshold; // drops the drag threshold when a drag may start
// Generates one handler per event kind. The kind is compared as text at compile time, so the flag
// is looked at in the InitializePotentialDrag handler alone. Outside a template the discarded
// branch of an if constexpr is still type-checked, so the reinterpret_cast is what lets the body
// compile for whatever Record type a kind has.
#define KV_IM_HANDLER(Kind, accessor, Record)                                                                          \
    void On##Kind(Record* data)                                                                                        \
    {                                                                                                                  \
        g_ImCalls.push_back(Ui().names[this] + ":" #Kind);                                                             \
        if constexpr (std::string_view(#Kind) == "InitializePotentialDrag")                                            \
            if (noThreshold)                                                                                           \
                reinterpret_cast<PointerEventData*>(data)->useDragThreshold = false;                                   \
    }
    KV_UI_EVENT_KINDS(KV_IM_HANDLER)
#undef KV_IM_HANDLER
};
// Press and click only.
struct ImClick : MonoBehaviour
{
    KV_CLASS(ImClick);
    // With no drag handler here, a drag that begins on an object with just this component has to
    // be taken by an ancestor.
    void OnPointerDown(PointerEventData*) { g_ImCalls.push_back(Ui().names[this] + ":PointerDown"); }
    void OnPointerUp(PointerEventData*) { g_ImCalls.push_back(Ui().names[this] + ":PointerUp"); }
    void OnPointerClick(PointerEventData*) { g_ImCalls.push_back(Ui().names[this] + ":PointerClick"); }
};
// Drop only.
struct ImDrop : MonoBehaviour
{
    KV_CLASS(ImDrop);
    void OnDrop(PointerEventData*) { g_ImCalls.push_back(Ui().names[this] + ":Drop"); }
};

// Hits whatever target rectangle holds the pointer, front first.
struct ImTarget
{
    // The rectangle is half open: x0 and y0 belong to it, x1 and y1 do not. Two targets that share
    // the edge x = 100 therefore never both hold a pointer at 100; it falls in the one that starts
    // there.
    float x0, y0, x1, y1;
    GameObject* gameObject;
};
// The order matters: earlier entries count as further in front, because the raycaster numbers its
// hits in this order.
std::vector<ImTarget> g_Targets;
struct ImRaycaster : BaseRaycaster
{
    KV_CLASS(ImRaycaster);
    void Raycast_impl(PointerEventData* data, srt::List<RaycastResult>* results)
    {
        // Counts hits, not targets, and restarts at 0 on each raycast. If the pointer misses the
        // first target and is inside the second, the second gets index 0.
        float index = 0;
        for (const ImTarget& t : g_Targets)
        {
            if (data->position.x < t.x0 || data->position.x >= t.x1 || data->position.y < t.y0 ||
                data->position.y >= t.y1)
                continue;
            // Fields not set below keep their initial values, so hits from one raycast differ just
            // in object and index.
            RaycastResult hit{};
            hit.m_GameObject = t.gameObject;
            hit.module = this;
            hit.index = index++;
            hit.screenPosition = data->position;
            results->Add(hit);
        }
    }
    Camera* get_eventCamera_impl() { return nullptr; }
};

// Walks the same KV_UI_EVENT_KINDS list that generated the handlers, so a new kind gets its
// method, its interface and its registration together. The names must keep the patterns
// I<Kind>Handler and On<Kind>, since the macro builds them by token pasting.
void ImAll::RegisterClass(srt::ClassBuilder<ImAll>& c)
{
    c.extends<MonoBehaviour>();
#define KV_IM_IMPLEMENTS(Kind, accessor, Record)                                                                       \
    c.implements<I##Kind##Handler>();                                                                                  \
    c.method<&ImAll::On##Kind>("On" #Kind);
    KV_UI_EVENT_KINDS(KV_IM_IMPLEMENTS)
#undef KV_IM_IMPLEMENTS
}
// The three interfaces declared must match the three methods registered; they are kept in step by
// hand here, unlike those of ImAll.
void ImClick::RegisterClass(srt::ClassBuilder<ImClick>& c)
{
    c.extends<MonoBehaviour>()
        .implements<IPointerDownHandler>()
        .implements<IPointerUpHandler>()
        .implements<IPointerClickHandler>();
    c.method<&ImClick::OnPointerDown>("OnPointerDown");
    c.method<&ImClick::OnPointerUp>("OnPointerUp");
    c.method<&ImClick::OnPointerClick>("OnPointerClick");
}
void ImDrop::RegisterClass(srt::ClassBuilder<ImDrop>& c)
{
    c.extends<MonoBehaviour>().implements<IDropHandler>();
    c.method<&ImDrop::OnDrop>("OnDrop");
}
// The methods are registered under the names of the virtuals they stand in for, without the _impl
// suffix of the C++ functions.
void ImRaycaster::RegisterClass(srt::ClassBuilder<ImRaycaster>& c)
{
    c.extends<BaseRaycaster>();
    c.virtual_method<&ImRaycaster::Raycast_impl>("Raycast");
    c.virtual_method<&ImRaycaster::get_eventCamera_impl>("get_eventCamera");
}

// Each handler or raycaster class of these tests needs an entry here as well as its own
// RegisterClass.
const srt::ImageRegistration kImTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<ImAll>("UiInputTest", "ImAll");
        image.add<ImClick>("UiInputTest", "ImClick");
        image.add<ImDrop>("UiInputTest", "ImDrop");
        image.add<ImRaycaster>("UiInputTest", "ImRaycaster");
    },
};
// The comma operator runs DeclareImage during static initialization, before a test body can run,
// and gives the flag the value true. The last argument is the number of entries in kImTestImage
// and has to follow that array's length.
const bool g_ImImagesAtStart = (srt::DeclareImage("UIToolkitInputTests.dll", kImTestImage, 1), true);

using Calls = std::vector<std::string>;

using uitest::MakeTouch;

class UIInputModuleTest : public ::testing::Test
{
protected:
    EventSystem* system = nullptr;
    StandaloneInputModule* module = nullptr;

    // Builds a fresh scene for each test. The image flag is checked and the fake input registered
    // before the fake engine starts; log, calls, targets and input are reset before components are
    // made.
    void SetUp() override
    {
        ASSERT_TRUE(g_ImImagesAtStart);
        RegisterFakeInput();
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_ImCalls.clear();
        g_Targets.clear();
        g_In = FakeInput{};
        // The current event system and the raycaster list are static state that would carry over
        // from the previous test. Both are emptied before the new system and raycaster are
        // enabled, so hits come from this test's raycaster alone.
        EventSystem::set_current(nullptr);
        RaycasterManager::GetRaycasters()->Clear();
        UiNode* node = uitest::UiMakeNode("systemNode");
        system = uitest::UiAddComponent<EventSystem>(node, "system");
        // The fixture calls ctor and OnEnable by hand, and the system is enabled before the module
        // that sits on the same node.
        system->ctor();
        system->OnEnable();
        module = uitest::UiAddComponent<StandaloneInputModule>(node, "module");
        module->ctor();
        module->OnEnable();
        auto* raycaster = uitest::UiAddComponent<ImRaycaster>(uitest::UiMakeNode("raycaster"), "raycaster");
        raycaster->OnEnable();
    }
    // Makes a node with one component of type T. Node and component share the name, and the
    // handlers look that name up for their records, so "button" yields entries such as
    // "button:PointerDown". The node is handed back through out when a test needs it as a parent
    // or to reach the component.
    template <class T> GameObject* Object(const char* name, UiNode* parent, UiNode** out = nullptr)
    {
        UiNode* node = uitest::UiMakeNode(name, parent);
        uitest::UiAddComponent<T>(node, name);
        if (out != nullptr)
            *out = node;
        return node->gameObject;
    }
    // One frame: the module updates and processes, then per-frame input clears.
    void Frame()
    {
        // The module samples input in UpdateModule before it acts on it in Process. NextFrame
        // comes last, so presses and releases set before the call are still visible to both steps.
        module->UpdateModule();
        module->Process();
        g_In.NextFrame();
    }
    void MouseAt(float x, float y)
    {
        g_In.mouse[0] = x;
        g_In.mouse[1] = y;
    }
    // Sets both the one-frame edge (down) and the lasting state (held). A later Frame without
    // Release therefore sees a button that is still held but not newly pressed.
    void Press(int32_t button = 0)
    {
        g_In.down.insert(button);
        g_In.held.insert(button);
    }
    // Leaves the down edge alone, so Press followed by Release before one Frame gives down and up
    // together with nothing held: a full click within a frame.
    void Release(int32_t button = 0)
    {
        g_In.up.insert(button);
        g_In.held.erase(button);
    }
    // Calls without the hover noise.
    static Calls Without(const Calls& calls, std::initializer_list<const char*> kinds)
    {
        // The colon is part of the suffix compared, so a filter on "Drag" would drop "parent:Drag"
        // but keep "parent:BeginDrag".
        Calls out;
        for (const std::string& c : calls)
        {
            bool skip = false;
            for (const char* k : kinds)
                skip = skip || c.ends_with(std::string(":") + k);
            if (!skip)
                out.push_back(c);
        }
        return out;
    }
};
} // namespace

TEST_F(UIInputModuleTest, PressAndReleaseInOneFrameSendsDownUpClickAndCountsQuickClicks)
{
    GameObject* button = Object<ImAll>("button", nullptr);
    g_Targets = {{0, 0, 100, 100, button}};
    MouseAt(10, 10);
    Press();
    Release();
    Frame();
    // The target handles every kind, so the same frame also records hover and potential-drag
    // calls; they are filtered out to leave the press sequence.
    EXPECT_EQ(Without(g_ImCalls, {"PointerEnter", "PointerExit", "InitializePotentialDrag"}),
              (Calls{"button:PointerDown", "button:PointerUp", "button:PointerClick"}));

    struct Row
    {
        float gap;
        int32_t count;
    };
    // The two rows sit on either side of the 0.3 s limit for a repeated click: a second press 0.29
    // s after the first counts 2, one 0.3 s after it starts again at 1.
    for (Row row : {Row{0.29f, 2}, Row{0.3f, 1}})
    {
        // Press and release of the first click both run at time 10, so the gap is the same
        // whichever of the two it is measured from.
        g_In.time = 10.0f;
        Press();
        Frame();
        Release();
        Frame();
        g_In.time = 10.0f + row.gap;
        Press();
        Frame();
        // Read while the button is still down: the count is already settled by the press frame and
        // does not wait for the release.
        EXPECT_EQ(module->GetLastPointerEventData(PointerInputModule::kMouseLeftId)->clickCount, row.count)
            << "gap " << row.gap;
        Release();
        Frame();
        g_In.time = 20.0f; // the next row starts afresh
    }
}

TEST_F(UIInputModuleTest, ARightPressGoesToTheRightRecordWhichCopiesTheLeftOne)
{
    GameObject* target = Object<ImAll>("target", nullptr);
    g_Targets = {{0, 0, 100, 100, target}};
    MouseAt(10, 20);
    g_In.scroll[0] = 0;
    g_In.scroll[1] = 2;
    Press(1);
    Frame();
    // Ids -1, -2 and -3 are the left, right and middle mouse records. All three exist after one
    // mouse frame, although just the right button was pressed.
    PointerEventData* left = module->GetLastPointerEventData(-1);
    PointerEventData* right = module->GetLastPointerEventData(-2);
    PointerEventData* middle = module->GetLastPointerEventData(-3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(middle, nullptr);
    for (PointerEventData* copy : {right, middle})
    {
        EXPECT_EQ(copy->position, left->position);
        EXPECT_EQ(copy->delta, left->delta);
        EXPECT_EQ(copy->scrollDelta, left->scrollDelta);
        EXPECT_EQ(copy->pointerCurrentRaycast.m_GameObject, left->pointerCurrentRaycast.m_GameObject);
    }
    EXPECT_EQ(right->button, InputButton::Right);
    EXPECT_EQ(middle->button, InputButton::Middle);
    // Position, delta, scroll and hit are shared by the three records, but the press belongs to
    // the record of the button that was pressed.
    EXPECT_EQ(right->get_pointerPress().object(), target);
    EXPECT_EQ(left->get_pointerPress(), nullptr);
    // The scroll goes to the handler under the left record.
    EXPECT_EQ(std::count(g_ImCalls.begin(), g_ImCalls.end(), "target:Scroll"), 1);

    // A locked cursor sits at (-1, -1) and does not move.
    g_In.lockState = 1;
    MouseAt(50, 50);
    Frame();
    EXPECT_EQ(left->position, (Vector2{-1, -1}));
    // The position went from (10, 20) to (-1, -1), yet the delta must be zero; otherwise locking
    // the cursor would look like a large movement. The pointer fetched earlier is still valid
    // because the record is reused between frames.
    EXPECT_EQ(left->delta, Vector2::get_zero());
}

TEST_F(UIInputModuleTest, ADragStartsPastTheThresholdOrAtOnceWithoutIt)
{
    struct Row
    {
        bool noThreshold;
        float move;
        bool begins;
    };
    // The system's threshold is 5 pixels; squared distance below 25 does not start.
    for (Row row : {Row{false, 4.9f, false}, Row{false, 5.0f, true}, Row{true, 0.5f, true}})
    {
        g_ImCalls.clear();
        UiNode* node = nullptr;
        GameObject* dragged = Object<ImAll>("dragged", nullptr, &node);
        // Must be set before the press frame, because the handler reads the flag when
        // InitializePotentialDrag arrives in that frame.
        static_cast<ImAll*>(node->components[0])->noThreshold = row.noThreshold;
        g_Targets = {{0, 0, 100, 100, dragged}};
        MouseAt(10, 10);
        Press();
        Frame();
        MouseAt(10 + row.move, 10);
        Frame();
        const bool began = std::count(g_ImCalls.begin(), g_ImCalls.end(), "dragged:BeginDrag") == 1;
        EXPECT_EQ(began, row.begins) << "move " << row.move << " noThreshold " << row.noThreshold;
        // Ends the press so that the next row begins with the button up.
        Release();
        Frame();
    }
}

TEST_F(UIInputModuleTest, ADragOfAnotherObjectCancelsTheClickAndDropsOnTheFirstHandlerAboveTheRelease)
{
    // The pressed child only clicks; its parent drags. The drop target's child
    // has no drop handler, so the drop goes to the target itself.
    UiNode* parentNode = nullptr;
    Object<ImAll>("parent", nullptr, &parentNode);
    GameObject* pressed = Object<ImClick>("pressed", parentNode);
    UiNode* dropNode = nullptr;
    Object<ImDrop>("drop", nullptr, &dropNode);
    GameObject* dropChild = uitest::UiMakeNode("dropChild", dropNode)->gameObject;
    // The areas meet at x = 100, so moving from 40 to 150 leaves the pressed object and enters the
    // drop child.
    g_Targets = {{0, 0, 100, 100, pressed}, {100, 0, 200, 100, dropChild}};
    MouseAt(10, 10);
    Press();
    Frame();
    MouseAt(40, 10);
    Frame();
    // The press goes to the child, which handles it, while the potential drag climbs to the
    // parent. A move of 30 passes the threshold; as the dragged object differs from the pressed
    // one, the child gets its pointer-up right after BeginDrag and before the first Drag, which
    // ends its press.
    EXPECT_EQ(Without(g_ImCalls, {"PointerEnter", "PointerExit"}),
              (Calls{"pressed:PointerDown", "parent:InitializePotentialDrag", "parent:BeginDrag", "pressed:PointerUp",
                     "parent:Drag"}));
    g_ImCalls.clear();
    MouseAt(150, 10);
    Frame();
    Release();
    Frame();
    // The move to 150 gives the one Drag; the release frame has no movement and adds none. Drop
    // comes before EndDrag, so a drop handler runs while the drag is still in progress.
    EXPECT_EQ(Without(g_ImCalls, {"PointerEnter", "PointerExit"}), (Calls{"parent:Drag", "drop:Drop", "parent:EndDrag"}))
        << "no click and no second pointer-up";
}

TEST_F(UIInputModuleTest, HoveringFromAChildToItsSiblingSendsExitAndEnterOnlyToThem)
{
    UiNode* parentNode = nullptr;
    Object<ImAll>("parent", nullptr, &parentNode);
    GameObject* a = Object<ImAll>("a", parentNode);
    GameObject* b = Object<ImAll>("b", parentNode);
    g_Targets = {{0, 0, 50, 100, a}, {50, 0, 100, 100, b}};
    MouseAt(10, 10);
    Frame();
    // Entering goes from the object hit up through its ancestors.
    EXPECT_EQ(g_ImCalls, (Calls{"a:PointerEnter", "parent:PointerEnter"}));
    g_ImCalls.clear();
    MouseAt(60, 10);
    Frame();
    // The parent is the common root of both siblings, so the pointer never left it and it gets
    // neither exit nor enter.
    EXPECT_EQ(g_ImCalls, (Calls{"a:PointerExit", "b:PointerEnter"}));
    EXPECT_TRUE(module->IsPointerOverGameObject(-1));
    g_ImCalls.clear();
    MouseAt(500, 10);
    Frame();
    // The exits follow the order in which the objects were entered: the parent has been hovered
    // since the first frame, b since the second.
    EXPECT_EQ(g_ImCalls, (Calls{"parent:PointerExit", "b:PointerExit"}));
    EXPECT_FALSE(module->IsPointerOverGameObject(-1));
    EXPECT_FALSE(module->IsPointerOverGameObject(7)) << "no record for the id";
}

TEST_F(UIInputModuleTest, TouchesMakeRecordsThatEndWithTheirTouchAndIndirectTouchesAreIgnored)
{
    GameObject* button = Object<ImAll>("button", nullptr);
    g_Targets = {{0, 0, 100, 100, button}};
    // The last argument marks the touch as indirect. It lies over the button, so the lack of calls
    // and of a record comes from that mark and not from a missed hit.
    g_In.touches = {MakeTouch(3, 10, 10, 0, 1)};
    Frame();
    EXPECT_EQ(g_ImCalls, Calls{});
    EXPECT_EQ(module->GetLastPointerEventData(3), nullptr);

    // Both end phases must behave alike. The second pass reuses touch id 3, which also shows that
    // a new touch gets a new record after the old one was removed.
    for (int32_t endPhase : {3, 4})
    {
        g_ImCalls.clear();
        g_In.touches = {MakeTouch(3, 10, 10, 0)};
        Frame();
        ASSERT_NE(module->GetLastPointerEventData(3), nullptr);
        EXPECT_EQ(module->GetLastPointerEventData(-1), nullptr) << "touches stand in for the mouse";
        // The touch moves 2 pixels before it ends, less than the drag threshold of 5, so it still
        // counts as a click.
        g_In.touches = {MakeTouch(3, 12, 10, endPhase)};
        Frame();
        EXPECT_EQ(module->GetLastPointerEventData(3), nullptr) << "phase " << endPhase;
        // PointerExit comes last: once the touch is gone nothing hovers there, so the hover is
        // undone after the click has been sent.
        EXPECT_EQ(g_ImCalls, (Calls{"button:PointerEnter", "button:PointerDown", "button:InitializePotentialDrag",
                                    "button:PointerUp", "button:PointerClick", "button:PointerExit"}))
            << "phase " << endPhase;
    }
}

TEST_F(UIInputModuleTest, AHeldDirectionRepeatsAfterTheDelayAndAxisButtonsSendAtOnce)
{
    GameObject* selected = Object<ImAll>("selected", nullptr);
    system->SetSelectedGameObject(selected);
    // Selecting the object can itself record calls, which are dropped before the moves are
    // counted.
    g_ImCalls.clear();
    std::vector<float> moves;
    // Stays set through all 76 frames of the loop, since axes are held state and not a one-frame
    // edge.
    g_In.axes["Horizontal"] = 1.0f;
    for (int i = 0; i <= 75; ++i)
    {
        g_In.time = 1.0f + 0.01f * static_cast<float>(i); // the player has run a while
        const size_t before = g_ImCalls.size();
        Frame();
        // A frame may also record UpdateSelected, so growth alone does not prove a move; the last
        // call has to be one.
        if (g_ImCalls.size() > before && g_ImCalls.back() == "selected:Move")
            moves.push_back(g_In.time - 1.0f);
    }
    ASSERT_EQ(moves.size(), 4u);
    // The first move is immediate, the second waits half a second, and later ones follow every
    // tenth.
    const float expected[] = {0.0f, 0.5f, 0.6f, 0.7f};
    // Lateness adds up when each wait is counted from the previous move: three repeats that are
    // one frame late give 0.03, which the tolerance of 0.035 still admits.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(moves[i], expected[i], 0.035f) << "move " << i; // each waits for the next 0.01 s frame

    // A press of the axis button sends at once.
    g_In.time = 1.76f;
    g_In.buttonsDown.insert("Horizontal");
    g_ImCalls.clear();
    Frame();
    EXPECT_EQ(std::count(g_ImCalls.begin(), g_ImCalls.end(), "selected:Move"), 1);

    // Below the dead zone, and NaN: no move, and the repeat count starts again.
    for (float weak : {0.5f, std::nanf("")})
    {
        // A full second is longer than either wait, so the missing move is due to the weak axis
        // value and not to the timer.
        g_In.time += 1.0f;
        g_In.axes["Horizontal"] = weak;
        g_ImCalls.clear();
        Frame();
        EXPECT_EQ(std::count(g_ImCalls.begin(), g_ImCalls.end(), "selected:Move"), 0);
        EXPECT_EQ(module->m_ConsecutiveMoveCount, 0);
    }
    // Submit and cancel go to the selection.
    g_In.axes["Horizontal"] = 0.0f;
    g_In.buttonsDown = {"Submit", "Cancel"};
    g_ImCalls.clear();
    Frame();
    // With both buttons pressed in one frame both events are sent, submit first.
    EXPECT_EQ(Without(g_ImCalls, {"UpdateSelected"}), (Calls{"selected:Submit", "selected:Cancel"}));
}

TEST_F(UIInputModuleTest, ModulesAreSupportedAndWantActivationByTheirRules)
{
    struct Row
    {
        bool forced, mouse, touchSupported;
        bool standaloneSupported, touchModuleSupported;
    };
    auto* touchModule = uitest::UiAddComponent<TouchInputModule>(uitest::UiMakeNode("touchNode"), "touch");
    touchModule->ctor();
    // With nothing present neither module is supported, and forcing enables both. A mouse alone is
    // enough for the standalone module but not for the touch module, while touch support is enough
    // for both.
    for (Row row : {Row{false, false, false, false, false}, Row{true, false, false, true, true},
                    Row{false, true, false, true, false}, Row{false, false, true, true, true}})
    {
        g_In.mousePresent = row.mouse;
        g_In.touchSupported = row.touchSupported;
        module->set_forceModuleActive(row.forced);
        touchModule->set_forceModuleActive(row.forced);
        EXPECT_EQ(module->IsModuleSupported(), row.standaloneSupported) << row.forced << row.mouse << row.touchSupported;
        EXPECT_EQ(touchModule->IsModuleSupported(), row.touchModuleSupported)
            << row.forced << row.mouse << row.touchSupported;
    }
    module->set_forceModuleActive(false);
    g_In = FakeInput{};
    // The module keeps the last and the current mouse position. Two updates with an unmoved mouse
    // make them equal, so no movement is left over to ask for activation.
    module->UpdateModule();
    module->UpdateModule();
    EXPECT_FALSE(module->ShouldActivateModule()) << "nothing happened";
    struct Cause
    {
        const char* name;
        void (*set)();
    };
    // The lambdas capture nothing and so convert to plain function pointers. Input is reset before
    // each cause, which makes that cause the one reason to activate. An axis at -0.2 is enough,
    // although it is too weak to send a move.
    for (Cause cause : {Cause{"submit", [] { g_In.buttonsDown.insert("Submit"); }},
                        Cause{"cancel", [] { g_In.buttonsDown.insert("Cancel"); }},
                        Cause{"axis", [] { g_In.axes["Vertical"] = -0.2f; }},
                        Cause{"mouse button", [] { g_In.down.insert(0); }},
                        Cause{"touch", [] { g_In.touches = {MakeTouch(1, 0, 0, 0)}; }}})
    {
        g_In = FakeInput{};
        cause.set();
        EXPECT_TRUE(module->ShouldActivateModule()) << cause.name;
    }
    g_In = FakeInput{};
    MouseAt(3, 0);
    // One update, not two: the current position becomes (3, 0) while the last one stays at the old
    // place, and that difference is the movement.
    module->UpdateModule();
    EXPECT_TRUE(module->ShouldActivateModule()) << "the mouse moved";
    module->set_forceModuleActive(true);
    // This update makes last and current position equal again, so the result below comes from the
    // forced flag.
    module->UpdateModule();
    EXPECT_TRUE(module->ShouldActivateModule()) << "forced";
    EXPECT_TRUE(module->get_allowActivationOnMobileDevice());
    EXPECT_EQ(module->get_inputMode(), StandaloneInputModule::InputMode::Mouse);

    // Activation selects the first selected object only when nothing is selected.
    GameObject* first = Object<ImAll>("first", nullptr);
    system->set_firstSelectedGameObject(first);
    module->ActivateModule();
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), first);
    // Deactivation clears the selection, even though the first selected object stays configured on
    // the system.
    module->DeactivateModule();
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
}

TEST_F(UIInputModuleTest, HelpersFindTheFirstLiveHitTheCommonRootAndTheDirection)
{
    UiNode* root = uitest::UiMakeNode("root");
    UiNode* a = uitest::UiMakeNode("a", root);
    UiNode* a1 = uitest::UiMakeNode("a1", a);
    UiNode* b = uitest::UiMakeNode("b", root);
    UiNode* other = uitest::UiMakeNode("other");
    EXPECT_EQ(BaseInputModule::FindCommonRoot(a1->gameObject, b->gameObject).object(), root->gameObject);
    // An object counts as its own ancestor, so the root of a1 and its parent a is a itself.
    EXPECT_EQ(BaseInputModule::FindCommonRoot(a1->gameObject, a->gameObject).object(), a->gameObject);
    EXPECT_EQ(BaseInputModule::FindCommonRoot(a1->gameObject, other->gameObject), nullptr);
    EXPECT_EQ(BaseInputModule::FindCommonRoot(nullptr, a->gameObject), nullptr);

    auto* list = UiKeep(kvapi::NewObject<srt::List<RaycastResult>>());
    list->ctor();
    // An empty list gives a default result with a null object, so callers can test the object
    // without checking the list first.
    EXPECT_EQ(BaseInputModule::FindFirstRaycast(list).m_GameObject, nullptr);
    RaycastResult empty{};
    RaycastResult hit{};
    hit.m_GameObject = b->gameObject;
    // A hit without an object is placed in front to show that the search skips it and does not
    // simply take the first entry.
    list->Add(empty);
    list->Add(hit);
    EXPECT_EQ(BaseInputModule::FindFirstRaycast(list).m_GameObject.object(), b->gameObject);

    struct Row
    {
        float x, y;
        MoveDirection dir;
    };
    // (0.5, 0.3) has length 0.58 and lies inside the dead zone. At (0.7, 0.7) the axes tie and the
    // vertical one wins, so a sideways direction needs x to be the larger in size.
    for (Row row : {Row{0.5f, 0.3f, MoveDirection::None}, Row{0.7f, 0.7f, MoveDirection::Up},
                    Row{-0.7f, -0.7f, MoveDirection::Down}, Row{-0.8f, 0.1f, MoveDirection::Left},
                    Row{0.8f, -0.1f, MoveDirection::Right}})
        EXPECT_EQ(BaseInputModule::DetermineMoveDirection(row.x, row.y), row.dir) << row.x << "," << row.y;
    // Without the threshold a drag may start with no movement at all. With it, (3, 3) gives 18
    // against 25 and does not start, while (3, 4) gives exactly 25 and does.
    EXPECT_TRUE(PointerInputModule::ShouldStartDrag({0, 0}, {0, 0}, 5, false));
    EXPECT_FALSE(PointerInputModule::ShouldStartDrag({0, 0}, {3, 3}, 5, true));
    EXPECT_TRUE(PointerInputModule::ShouldStartDrag({0, 0}, {3, 4}, 5, true));
}

TEST_F(UIInputModuleTest, TheTouchModuleFakesATouchWithTheMouseWhereTouchIsUnsupported)
{
    GameObject* button = Object<ImAll>("button", nullptr);
    g_Targets = {{0, 0, 100, 100, button}};
    auto* touchModule = uitest::UiAddComponent<TouchInputModule>(uitest::UiMakeNode("touchNode"), "touch");
    touchModule->ctor();
    // Set directly because this test does not enable the touch module, and Process needs an event
    // system to raycast and send events through.
    touchModule->m_EventSystem = system;
    g_In.touchSupported = false;
    MouseAt(10, 10);
    Press();
    touchModule->UpdateModule();
    touchModule->Process();
    // Clears the press edge, so the second Process sees the release alone.
    g_In.NextFrame();
    Release();
    touchModule->Process();
    // The same sequence as for a real touch, including the final exit, although the position never
    // changed.
    EXPECT_EQ(g_ImCalls, (Calls{"button:PointerEnter", "button:PointerDown", "button:InitializePotentialDrag",
                                "button:PointerUp", "button:PointerClick", "button:PointerExit"}));
    const std::string text = srt::StringToUTF8(touchModule->ToString());
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test.
    EXPECT_EQ(text.rfind("Input: Faked\n", 0), 0u) << text;

    // With real touches it reads them, as the standalone module does.
    g_In = FakeInput{};
    g_In.touchSupported = true;
    g_In.touches = {MakeTouch(2, 10, 10, 0)};
    g_ImCalls.clear();
    touchModule->Process();
    // The record is filed under the touch's own id, 2, and not under a mouse id.
    EXPECT_NE(touchModule->GetLastPointerEventData(2), nullptr);
    EXPECT_EQ(g_ImCalls.front(), "button:PointerEnter");
}
