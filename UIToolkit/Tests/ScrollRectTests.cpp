// Scroll rects on laid-out rect transforms: normalized positions, elastic and
// clamped drags, the wheel, inertia, the viewport expansion for scrollbars,
// change notifications, and a scroll view of texts laid out by a vertical
// group and a content size fitter that glides and springs back.
#include "ScriptAPI/Math/Mathf.h"
#include "UIToolkit/Controls/ScrollRect.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/EventSystem/InputModules.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Layout/Fitters.h"
#include "UIToolkit/Layout/LayoutGroups.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// Counts the change notifications. It is a global because the listener is created through the
// runtime and has no link to the fixture, which sets it back to 0 before each test.
int g_SrChanges = 0;

struct SrListener : srt::Object
{
    KV_CLASS(SrListener);
    void OnChanged(Vector2) { ++g_SrChanges; }
};
void SrListener::RegisterClass(srt::ClassBuilder<SrListener>& c)
{
    // The test builds its delegate by looking this name up, so the string has to match the one
    // used there.
    c.method<&SrListener::OnChanged>("OnChanged");
}
// Every pointer hits the one object it is given.
struct SrRaycaster : BaseRaycaster
{
    KV_CLASS(SrRaycaster);
    // Static, so it outlives the test that sets it and has to be cleared at that test's end.
    static inline GameObject* s_Target = nullptr;
    // Adds exactly one hit per call wherever the pointer is, so the touch test needs no geometry
    // for its raycasts.
    void Raycast_impl(PointerEventData* data, srt::List<RaycastResult>* results)
    {
        RaycastResult hit{};
        hit.m_GameObject = s_Target;
        hit.module = this;
        hit.screenPosition = data->position;
        results->Add(hit);
    }
    Camera* get_eventCamera_impl() { return nullptr; }
};
// The methods override the base class under these registered names, which is how a call through
// BaseRaycaster reaches them.
void SrRaycaster::RegisterClass(srt::ClassBuilder<SrRaycaster>& c)
{
    c.extends<BaseRaycaster>();
    c.virtual_method<&SrRaycaster::Raycast_impl>("Raycast");
    c.virtual_method<&SrRaycaster::get_eventCamera_impl>("get_eventCamera");
}
const srt::ImageRegistration kSrTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<SrListener>("UiScrollRectTest", "SrListener");
        image.add<SrRaycaster>("UiScrollRectTest", "SrRaycaster");
    },
};
// Declares the image while globals are initialized, before any test runs. The comma operator
// discards the call's result and leaves true, and the 1 is the number of entries in kSrTestImage.
const bool g_SrImage = (srt::DeclareImage("UIToolkitScrollRectTests.dll", kSrTestImage, 1), true);

// World edges of a laid-out node.
float SrTop(const UiNode* node)
{
    float at[3], r[4];
    uitest::UiWorldOffset(node, at);
    uitest::UiRectOf(node, r);
    // The offset plus the rect's lower edge plus its height. For content 300 high hanging by its
    // top at y = 50 this is 50 - 300 + 300 = 50.
    return at[1] + r[1] + r[3];
}
float SrBottom(const UiNode* node)
{
    float at[3], r[4];
    uitest::UiWorldOffset(node, at);
    uitest::UiRectOf(node, r);
    return at[1] + r[1];
}

// The nodes are nested root, viewport, content, and the scroll rect sits on the root.
struct ScrollView
{
    UiNode* root;
    UiNode* viewport;
    UiNode* content;
    ScrollRect* scroll;
};

class UIScrollRectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_SrImage);
        ASSERT_TRUE(uitest::g_LayoutImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        // The layout queue is shared between tests, so entries left by an earlier one are removed
        // before this test builds its view.
        uitest::DrainLayoutQueue();
        g_SrChanges = 0;
        // A tenth of a second makes the velocity smoothing factor, dt * 10, exactly 1. Tests that
        // want partial smoothing set a shorter step.
        Ui().unscaledDeltaTime = 0.1f;
        Ui().isPlaying = true;
    }
    void TearDown() override
    {
        // The views are disabled before the queues are emptied, so anything that disabling them
        // queues is removed as well.
        for (ScrollRect* s : m_Made)
            s->OnDisable();
        m_Made.clear();
        uitest::DrainLayoutQueue();
        CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
        Ui().unscaledDeltaTime = 0;
        Ui().isPlaying = true;
    }
    // A 100 x 100 view centred on the origin; the content hangs from the
    // view's upper-left corner by its pivot.
    ScrollView Make(float contentWidth, float contentHeight, Vector2 pivot = Vector2{0, 1})
    {
        ScrollView v{};
        v.root = uitest::UiMakeLayoutNode("scroll");
        v.viewport = uitest::UiMakeLayoutNode("viewport", v.root);
        // Stretched anchors with a zero sizeDelta make the viewport as large as the root. Its
        // sizeDelta then reads directly as the room given up, negative when it shrinks.
        v.viewport->anchorMin[0] = v.viewport->anchorMin[1] = 0;
        v.viewport->anchorMax[0] = v.viewport->anchorMax[1] = 1;
        v.viewport->sizeDelta[0] = v.viewport->sizeDelta[1] = 0;
        v.content = uitest::UiMakeLayoutNode("content", v.viewport);
        // Both anchors sit on one corner, so sizeDelta is the content's real size and
        // anchoredPosition is its distance from the starting place.
        v.content->anchorMin[0] = v.content->anchorMax[0] = 0;
        v.content->anchorMin[1] = v.content->anchorMax[1] = 1;
        v.content->pivot[0] = pivot.x, v.content->pivot[1] = pivot.y;
        v.content->sizeDelta[0] = contentWidth, v.content->sizeDelta[1] = contentHeight;
        v.scroll = uitest::UiAddComponent<ScrollRect>(v.root, "scroll");
        v.scroll->ctor();
        // Written straight to the fields and before OnEnable, so the scroll rect has both
        // transforms from its first moment.
        v.scroll->m_Content = static_cast<RectTransform*>(v.content->transform);
        v.scroll->m_Viewport = static_cast<RectTransform*>(v.viewport->transform);
        v.scroll->OnEnable();
        m_Made.push_back(v.scroll);
        return v;
    }
    static PointerEventData* Pointer(float x, float y)
    {
        PointerEventData* data = uitest::UiPointer(nullptr, InputButton::Left);
        data->position = Vector2{x, y};
        return data;
    }
    // Leaves the drag open. A test that needs the release calls OnEndDrag itself, with the pointer
    // where the drag stopped.
    static void DragBy(ScrollRect* scroll, float dy)
    {
        scroll->OnBeginDrag(Pointer(0, 0));
        scroll->OnDrag(Pointer(0, dy));
    }
    // A null parent gives a bar outside the scroll view, which the viewport test uses.
    static Scrollbar* Bar(const char* name, UiNode* parent, float width)
    {
        UiNode* node = uitest::UiMakeLayoutNode(name, parent);
        node->sizeDelta[0] = width;
        auto* bar = uitest::UiAddComponent<Scrollbar>(node, name);
        bar->ctor();
        return bar;
    }
    std::vector<ScrollRect*> m_Made;
};

TEST_F(UIScrollRectTest, SmallContentGivesNormalizedPositionsZeroOrOneAndClampedRestsByItsPivot)
{
    struct Case
    {
        float pivotY, anchoredY;
        float normalized;
        bool restsAtTop;
    };
    // The anchor is at y = 50, so the four contents span 0 to 50, 50 to 100, -200 to -150 and -250
    // to -200. With nothing to scroll the position is a step and not a ratio: 1 for the two lying
    // below the view, 0 for the others.
    for (Case c : {Case{1, 0, 0, true}, Case{0, 0, 0, false}, Case{1, -200, 1, true}, Case{0, -300, 1, false}})
    {
        ScrollView v = Make(50, 50, Vector2{0, c.pivotY});
        v.content->anchoredPosition[1] = c.anchoredY;
        v.scroll->m_MovementType = ScrollRect::MovementType::Clamped;
        EXPECT_EQ(v.scroll->get_verticalNormalizedPosition(), c.normalized) << c.pivotY << " " << c.anchoredY;
        EXPECT_EQ(v.scroll->get_horizontalNormalizedPosition(), 0) << c.pivotY;
        DragBy(v.scroll, 10);
        // Whatever the starting place, clamping brings the content back to the edge its pivot
        // names: top edge at 50 for pivot 1, bottom edge at -50 for pivot 0.
        if (c.restsAtTop)
            EXPECT_FLOAT_EQ(SrTop(v.content), 50) << c.pivotY << " " << c.anchoredY;
        else
            EXPECT_FLOAT_EQ(SrBottom(v.content), -50) << c.pivotY << " " << c.anchoredY;
    }
}

TEST_F(UIScrollRectTest, AnElasticDragPastTheEdgeByAWholeViewMovesOnlyAThirdOfItBeyond)
{
    ScrollView v = Make(100, 300);
    v.scroll->m_Horizontal = false;
    DragBy(v.scroll, -100);
    // The pull damps as (1 - 1 / (over * 0.55 / view + 1)) * view. With 100 over a view of 100 the
    // bracket is 1.55, which leaves 35.48.
    EXPECT_NEAR(50 - SrTop(v.content), (1 - 1 / 1.55f) * 100, 1e-3f);
    EXPECT_NEAR(50 - SrTop(v.content), 35.48f, 0.01f);
    // Within the bounds it follows the pointer.
    v.scroll->OnEndDrag(Pointer(0, -100));
    // A fresh view, because the first one is still stretched past its edge. Its content has 200
    // units to spare, so a drag of 40 moves it the full 40, from 50 to 90.
    ScrollView w = Make(100, 300);
    DragBy(w.scroll, 40);
    EXPECT_FLOAT_EQ(SrTop(w.content), 90);
    // Another button does not drag.
    PointerEventData* right = Pointer(0, 80);
    right->button = InputButton::Right;
    // The drag with the left button is still open, so the button alone has to refuse this event;
    // otherwise the top would move to 130.
    w.scroll->OnDrag(right);
    EXPECT_FLOAT_EQ(SrTop(w.content), 90);
}

TEST_F(UIScrollRectTest, TheWheelScrollsAlongTheOneAxisOrAsItIsWithBoth)
{
    struct Case
    {
        const char* what;
        bool horizontal, vertical;
        Vector2 wheel, moved;
    };
    // The wheel's y is negated before one axis stands in for the other. So (5, 1) on a vertical
    // view gives +5 from x, while (1, 5) on a horizontal view gives -5 from y.
    const Case cases[] = {
        {"vertical only takes the larger horizontal delta", false, true, {5, 1}, {0, 5}},
        {"both axes: as it is, y negated", true, true, {5, 1}, {5, -1}},
        {"horizontal only takes the larger vertical delta", true, false, {1, 5}, {-5, 0}},
    };
    for (const Case& c : cases)
    {
        ScrollView v = Make(300, 300);
        // Some of these moves push the content past its starting corner, where clamping would hide
        // them.
        v.scroll->m_MovementType = ScrollRect::MovementType::Unrestricted;
        v.scroll->m_Horizontal = c.horizontal;
        v.scroll->m_Vertical = c.vertical;
        PointerEventData* wheel = Pointer(0, 0);
        wheel->scrollDelta = c.wheel;
        v.scroll->OnScroll(wheel);
        EXPECT_FLOAT_EQ(v.content->anchoredPosition[0], c.moved.x) << c.what;
        EXPECT_FLOAT_EQ(v.content->anchoredPosition[1], c.moved.y) << c.what;
    }
}

TEST_F(UIScrollRectTest, ANormalizedSetBelowATenThousandthDoesNothing)
{
    ScrollView v = Make(100, 300);
    EXPECT_FLOAT_EQ(v.scroll->get_verticalNormalizedPosition(), 1);
    // The velocity serves as a witness: a set that really moves the content clears it, so a
    // surviving 7 shows that the set was skipped.
    v.scroll->set_velocity(Vector2{0, 7});
    v.scroll->set_verticalNormalizedPosition(1);
    // The hidden length is 300 - 100 = 200, so this step would move the content by about 0.00004
    // units, which is under the threshold.
    v.scroll->set_verticalNormalizedPosition(1.0f - 2e-7f);
    EXPECT_EQ(v.content->anchoredPosition[1], 0);
    EXPECT_EQ(v.scroll->get_velocity().y, 7);
    // Half of the hidden 200 units is 100.
    v.scroll->set_verticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition[1], 100);
    EXPECT_EQ(v.scroll->get_velocity().y, 0);
    EXPECT_FLOAT_EQ(v.scroll->get_verticalNormalizedPosition(), 0.5f);
}

TEST_F(UIScrollRectTest, InertiaGlidesWithTheSmoothedVelocityAndANewPressStopsIt)
{
    ScrollView v = Make(100, 300);
    // Gives the scroll rect a previous position to measure from, so the next update sees exactly
    // the 20 units of the drag: 20 / 0.1 = 200 a second.
    v.scroll->LateUpdate();
    DragBy(v.scroll, 20);
    v.scroll->LateUpdate(); // the smoothing factor is clamp01(dt * 10) = 1
    EXPECT_FLOAT_EQ(v.scroll->get_velocity().y, 200);
    v.scroll->OnEndDrag(Pointer(0, 20));
    v.scroll->LateUpdate();
    // The speed decays first and the content then moves with the reduced value: 200 * 0.8185 is
    // about 163.7, which puts the content near 36.4.
    const float speed = 200 * std::pow(0.135f, 0.1f);
    EXPECT_NEAR(v.scroll->get_velocity().y, speed, 1e-3f);
    EXPECT_NEAR(v.content->anchoredPosition[1], 20 + speed * 0.1f, 1e-3f);
    v.scroll->OnInitializePotentialDrag(Pointer(0, 0));
    EXPECT_EQ(v.scroll->get_velocity().y, 0);
    // A speed below one unit a second stops.
    v.scroll->set_velocity(Vector2{0, 1.05f});
    v.scroll->LateUpdate();
    EXPECT_EQ(v.scroll->get_velocity().y, 0);
    // A frame without time does not poison the velocity.
    DragBy(v.scroll, 30);
    // With no time passed, 30 units / 0 is infinite, and infinity times a smoothing factor of 0 is
    // NaN. Such a value would stay in the velocity for good.
    Ui().unscaledDeltaTime = 0;
    v.scroll->LateUpdate();
    EXPECT_FALSE(std::isnan(v.scroll->get_velocity().y));
}

TEST_F(UIScrollRectTest, TheViewportMakesRoomForScrollbarsOnlyWhenAllAreChildren)
{
    struct Case
    {
        const char* what;
        bool barIsChild;
        float viewportWidthDelta;
    };
    // The room taken is the bar's width plus the spacing, 20 + 2 = 22. A bar without the scroll
    // rect as its parent takes none.
    for (Case c : {Case{"all children", true, -22}, Case{"a bar elsewhere acts like auto-hide", false, 0}})
    {
        ScrollView v = Make(100, 300);
        Scrollbar* bar = Bar("bar", c.barIsChild ? v.root : nullptr, 20);
        v.scroll->set_verticalScrollbar(bar);
        v.scroll->m_VerticalScrollbarVisibility = ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport;
        v.scroll->m_VerticalScrollbarSpacing = 2;
        // This stage reads the scrollbar's size and parentage, which SetLayoutHorizontal then uses
        // to size the viewport, so the order matters.
        v.scroll->Rebuild(CanvasUpdateStage::BeforeLayout);
        v.scroll->SetLayoutHorizontal();
        EXPECT_EQ(v.viewport->sizeDelta[0], c.viewportWidthDelta) << c.what;
        // The scrollbar follows the content: size is the visible share.
        v.scroll->Rebuild(CanvasUpdateStage::AfterLayout);
        EXPECT_NEAR(bar->get_size(), 100.0f / 300.0f, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(bar->get_value(), 1) << c.what;
        // Moving the bar moves the content.
        bar->set_value(0);
        EXPECT_FLOAT_EQ(v.content->anchoredPosition[1], 200) << c.what;
        v.scroll->set_verticalScrollbar(nullptr);
    }
}

TEST_F(UIScrollRectTest, AutoHideFollowsTheNeedToScrollButNotOutsidePlay)
{
    ScrollView v = Make(50, 50);
    Scrollbar* bar = Bar("bar", v.root, 20);
    v.scroll->set_verticalScrollbar(bar);
    v.scroll->m_VerticalScrollbarVisibility = ScrollRect::ScrollbarVisibility::AutoHide;
    UiNode* barNode = Ui().nodeOf.at(bar);
    // The content fits, so the bar is not needed; outside play it must stay visible all the same.
    Ui().isPlaying = false;
    v.scroll->LateUpdate();
    EXPECT_TRUE(barNode->active);
    Ui().isPlaying = true;
    v.scroll->LateUpdate();
    EXPECT_FALSE(barNode->active);
    // Visibility is decided before the frame's bounds: a frame later.
    v.content->sizeDelta[1] = 400;
    v.scroll->LateUpdate();
    v.scroll->LateUpdate();
    EXPECT_TRUE(barNode->active);
    v.scroll->set_verticalScrollbar(nullptr);
}

TEST_F(UIScrollRectTest, ChangesAreAnnouncedOnlyWhenBoundsOrPositionChanged)
{
    ScrollView v = Make(100, 300);
    v.scroll->get_onValueChanged()->AddListener(static_cast<EventAction<Vector2>*>(
        srt::DelegateNew(srt::ClassOf<EventAction<Vector2>>(), UiKeep(kvapi::NewObject<SrListener>()),
                         srt::ClassGetMethodByName(srt::ClassOf<SrListener>(), "OnChanged", -1))));
    v.scroll->LateUpdate();
    v.scroll->LateUpdate();
    // The first updates may announce the initial layout, so later counts are compared with this
    // baseline and not with a fixed number.
    const int settled = g_SrChanges;
    v.scroll->LateUpdate();
    EXPECT_EQ(g_SrChanges, settled);
    PointerEventData* wheel = Pointer(0, 0);
    // The negated y moves the content up by 3, inside the scrollable range. The announcement is
    // expected from the next LateUpdate, once, and not again while nothing moves.
    wheel->scrollDelta = Vector2{0, -3};
    v.scroll->OnScroll(wheel);
    v.scroll->LateUpdate();
    EXPECT_EQ(g_SrChanges, settled + 1);
    v.scroll->LateUpdate();
    EXPECT_EQ(g_SrChanges, settled + 1);
}

TEST_F(UIScrollRectTest, WithoutAContentNothingMoves)
{
    ScrollView v = Make(100, 300);
    // Cleared after OnEnable, so every entry point has to check for the missing content itself.
    // The node still exists, which lets the test see that it was not moved.
    v.scroll->m_Content = nullptr;
    v.scroll->LateUpdate();
    DragBy(v.scroll, 50);
    PointerEventData* wheel = Pointer(0, 0);
    wheel->scrollDelta = Vector2{0, 3};
    v.scroll->OnScroll(wheel);
    v.scroll->set_normalizedPosition(Vector2{0.5f, 0.5f});
    EXPECT_EQ(v.scroll->get_normalizedPosition().y, 0); // zero content bounds: the view's edge is not above them
    EXPECT_EQ(v.content->anchoredPosition[1], 0);
    EXPECT_FALSE(v.scroll->IsActive());
}

// The same view of texts as the player has it: the event system's module
// reads touches, the raycaster hits a line, and the events climb to the scroll rect.
TEST_F(UIScrollRectTest, ATouchDragThroughTheInputModuleScrollsAndGlides)
{
    uitest::RegisterFakeInput();
    uitest::g_In = uitest::FakeInput{};
    uitest::g_In.touchSupported = true;
    // The current event system and the raycaster list are global, so leftovers are dropped and
    // only this test's objects take part.
    EventSystem::set_current(nullptr);
    RaycasterManager::GetRaycasters()->Clear();
    UiNode* systemNode = uitest::UiMakeNode("systemNode");
    auto* system = uitest::UiAddComponent<EventSystem>(systemNode, "system");
    system->ctor();
    system->OnEnable();
    auto* module = uitest::UiAddComponent<StandaloneInputModule>(systemNode, "module");
    module->ctor();
    module->OnEnable();
    auto* raycaster = uitest::UiAddComponent<SrRaycaster>(uitest::UiMakeNode("raycaster"), "raycaster");
    raycaster->OnEnable();

    ScrollView v = Make(100, 600);
    // The line has no drag handler of its own, so the events must climb through content and
    // viewport to the scroll rect on the root.
    UiNode* line = uitest::UiMakeLayoutNode("line", v.content);
    SrRaycaster::s_Target = line->gameObject;
    const float dt = 0.05f;
    Ui().unscaledDeltaTime = dt;
    // One player frame: the touch is set, the module processes it, and only then does the scroll
    // rect update, so a drag is already applied when its velocity is measured.
    auto frame = [&](float y, int32_t phase)
    {
        uitest::g_In.touches = {uitest::MakeTouch(0, 0, y, phase)};
        module->UpdateModule();
        module->Process();
        uitest::g_In.NextFrame();
        v.scroll->LateUpdate();
    };
    frame(0, 0);
    float velocity = 0;
    float previous = v.content->anchoredPosition[1];
    for (float y : {30.0f, 60.0f, 90.0f})
    {
        frame(y, 1);
        const float now = v.content->anchoredPosition[1];
        // The factor is 0.05 * 10 = 0.5. The first move only starts the drag and leaves the
        // content still, so the velocity goes 0, then 600 * 0.5 = 300, then 450.
        velocity = velocity + ((now - previous) / dt - velocity) * std::min(1.0f, dt * 10);
        previous = now;
        EXPECT_NEAR(v.scroll->get_velocity().y, velocity, 1e-2f) << y;
    }
    // The drag begins at the first move past the threshold and follows the finger from there.
    EXPECT_FLOAT_EQ(v.content->anchoredPosition[1], 60);
    // The release frame already glides: the end of the drag comes before the late update.
    frame(90, 3);
    EXPECT_FALSE(v.scroll->m_Dragging);
    velocity *= std::pow(0.135f, dt);
    EXPECT_NEAR(v.scroll->get_velocity().y, velocity, 1e-2f);
    float position = v.content->anchoredPosition[1];
    // One decay step takes 450 to about 407, and 0.05 seconds at that speed adds some 20 units to
    // the 60.
    EXPECT_NEAR(position, 60 + velocity * dt, 1e-2f);
    for (int i = 0; i < 4; ++i)
    {
        uitest::g_In.touches.clear();
        module->Process();
        v.scroll->LateUpdate();
        velocity *= std::pow(0.135f, dt);
        position += velocity * dt;
        EXPECT_NEAR(v.content->anchoredPosition[1], position, 1e-2f) << i;
    }
    // Undoes the global registrations in the reverse of their setup, so later tests do not find
    // this raycaster or event system.
    SrRaycaster::s_Target = nullptr;
    raycaster->OnDisable();
    module->OnDisable();
    system->OnDisable();
    EventSystem::set_current(nullptr);
}

TEST_F(UIScrollRectTest, AViewOfFiftyTextsGlidesWithInertiaAndSpringsBack)
{
    uitest::StartUiTextFakes();
    uitest::UiText().canvasScale = 1.0f;
    // The height of 10 is a placeholder that the fitter replaces with the group's preferred
    // height.
    ScrollView v = Make(100, 10);
    auto* group = uitest::UiAddComponent<VerticalLayoutGroup>(v.content, "group");
    group->ctor();
    // Without this the group would spread spare height over its children and the lines would not
    // keep their preferred height.
    group->m_ChildForceExpandHeight = false;
    auto* fitter = uitest::UiAddComponent<ContentSizeFitter>(v.content, "fitter");
    fitter->ctor();
    fitter->m_VerticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Font* font = uitest::UiMakeFont("Sans");
    std::vector<Text*> texts;
    for (int i = 0; i < 50; ++i)
    {
        UiNode* line = uitest::UiMakeLayoutNode("line", v.content);
        uitest::UiAddComponent<CanvasRenderer>(line, "line");
        auto* text = uitest::UiAddComponent<Text>(line, "line");
        text->ctor();
        text->m_FontData->m_Font = font;
        text->m_Text = srt::StringNew("line");
        texts.push_back(text);
    }
    // Lays everything out at once, since no canvas update runs in this test to work off the layout
    // queue.
    LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<RectTransform*>(v.content->transform));
    const float lineHeight = texts[0]->get_preferredHeight();
    ASSERT_GT(lineHeight, 0);
    EXPECT_FLOAT_EQ(v.content->sizeDelta[1], 50 * lineHeight);
    // The last of 50 lines has 49 above it, so its top lies 49 line heights below the view's top
    // edge at 50.
    EXPECT_FLOAT_EQ(SrTop(v.content->children[49]), 50 - 49 * lineHeight);

    // A drag upwards of 30 units a frame at 20 frames a second, then a release.
    const float dt = 0.05f;
    Ui().unscaledDeltaTime = dt;
    // Sets the previous position after the layout has resized the content, so the first dragged
    // frame measures its 30 units alone.
    v.scroll->LateUpdate();
    v.scroll->OnBeginDrag(Pointer(0, 0));
    float velocity = 0;
    for (int frame = 1; frame <= 3; ++frame)
    {
        v.scroll->OnDrag(Pointer(0, 30.0f * frame));
        v.scroll->LateUpdate();
        // Each frame closes half the gap to 30 / 0.05 = 600, so the velocity reads 300, 450 and
        // 525.
        velocity = velocity + (30 / dt - velocity) * std::min(1.0f, dt * 10);
        EXPECT_NEAR(v.scroll->get_velocity().y, velocity, 1e-2f) << frame;
    }
    v.scroll->OnEndDrag(Pointer(0, 90));
    float position = v.content->anchoredPosition[1];
    for (int frame = 0; frame < 5; ++frame)
    {
        v.scroll->LateUpdate();
        velocity *= std::pow(0.135f, dt);
        position += velocity * dt;
        EXPECT_NEAR(v.scroll->get_velocity().y, velocity, 1e-2f) << frame;
        EXPECT_NEAR(v.content->anchoredPosition[1], position, 1e-2f) << frame;
    }

    // Back to the top, then pulled down past it and let go: it springs back.
    v.scroll->set_verticalNormalizedPosition(1);
    // Stops the remaining glide, and the update after it takes the top as the previous position,
    // so the pull starts from rest.
    v.scroll->StopMovement();
    v.scroll->LateUpdate();
    DragBy(v.scroll, -60);
    v.scroll->OnEndDrag(Pointer(0, -60));
    // The damped pull is (1 - 1 / 1.33) * 100, so 60 units of drag move the content only about
    // 24.8 below its rest.
    const float pulled = v.content->anchoredPosition[1];
    EXPECT_LT(pulled, 0);
    float expected = pulled;
    float speed = 0;
    // The spring starts from the current velocity, so it is zeroed to match the speed of 0 that
    // the expected SmoothDamp call begins with.
    v.scroll->set_velocity(Vector2{0, 0});
    v.scroll->LateUpdate();
    expected = Mathf::SmoothDamp(pulled, 0, speed, 0.1f, std::numeric_limits<float>::infinity(), dt);
    EXPECT_NEAR(v.content->anchoredPosition[1], expected, 1e-3f);
    // Sixty frames of 0.05 seconds are 3 seconds, thirty times the spring's smoothing time of 0.1.
    for (int frame = 0; frame < 60; ++frame)
        v.scroll->LateUpdate();
    EXPECT_NEAR(v.content->anchoredPosition[1], 0, 0.5f);
}
} // namespace
