// Scrollbars and sliders: stepped and whole-number values, presses on the
// handle and the track, dragging, paging while held, moves along and across
// the axis, direction changes of the layout and the after-animation hook.
#include "ScriptAPI/Core/YieldInstructions.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIValueRecorder.h"
#include "UIToolkit/Tests/UIInputFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// Bound to the recorder's own list, so clearing it here empties the very list the listeners append
// to.
std::vector<float>& g_VcValues = uitest::UiRecordedFloats();

EventAction<float>* VcRecorder()
{
    return uitest::UiFloatRecorder();
}

// A full-size child: anchors at the parent's corners, no size of its own.
UiNode* VcStretched(const char* name, UiNode* parent)
{
    UiNode* node = uitest::UiMakeLayoutNode(name, parent);
    node->anchorMin[0] = node->anchorMin[1] = 0;
    node->anchorMax[0] = node->anchorMax[1] = 1;
    node->sizeDelta[0] = node->sizeDelta[1] = 0;
    return node;
}

// Runs each test on the fake engine with an empty log and no recorded values. Selectables are
// forgotten before and after a test, so a control left enabled by one cannot become a navigation
// target in the next.
class UIValueControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_VcValues.clear();
        ForgetSelectables();
    }
    void TearDown() override { ForgetSelectables(); }
    // Navigation searches every enabled selectable: only this test's count.
    static void ForgetSelectables()
    {
        // The list may be null, and then there is nothing to forget.
        if (srt::List<Selectable*>* all = Selectable::get_allSelectables())
            all->Clear();
    }
    // A 100 x 20 control centred on the origin, its handle in a full-size area.
    template <class C> C* Make(UiNode** rootOut = nullptr)
    {
        UiNode* root = uitest::UiMakeLayoutNode("control");
        root->sizeDelta[0] = 100, root->sizeDelta[1] = 20;
        C* control = uitest::UiAddComponent<C>(root, "control");
        control->ctor();
        UiNode* area = VcStretched("area", root);
        UiNode* handle = VcStretched("handle", area);
        // The rects are assigned before Awake and OnEnable run by hand below, so both already see
        // a complete control.
        control->m_HandleRect = static_cast<RectTransform*>(handle->transform);
        if constexpr (std::is_same_v<C, Slider>)
        {
            // Added to the stretched anchors, this makes the slider's handle 10 wide once both its
            // x anchors meet at the value. The scrollbar's handle keeps a zero sizeDelta and takes
            // its extent from its anchors alone.
            handle->sizeDelta[0] = 10;
            UiNode* fillArea = VcStretched("fill area", root);
            control->m_FillRect = static_cast<RectTransform*>(VcStretched("fill", fillArea)->transform);
        }
        control->Awake();
        control->OnEnable();
        // The listener joins last, so nothing raised during Awake or OnEnable reaches the recorded
        // values.
        control->get_onValueChanged()->AddListener(VcRecorder());
        if (rootOut != nullptr)
            *rootOut = root;
        return control;
    }
    // The default y of 0 is the middle of the control, which is centred on the origin.
    static PointerEventData* Press(float x, float y = 0)
    {
        PointerEventData* data = uitest::UiPointer(nullptr, InputButton::Left);
        data->position = Vector2{x, y};
        return data;
    }
    static AxisEventData* Move(MoveDirection direction, EventSystem* system = nullptr)
    {
        auto* data = UiKeep(kvapi::NewObject<AxisEventData>());
        data->ctor(system);
        data->moveDir = direction;
        return data;
    }
};

TEST_F(UIValueControlTest, ScrollbarStepsQuantizeTiesToEvenAndAnEqualRawValueSendsNothing)
{
    Scrollbar* bar = Make<Scrollbar>();
    bar->m_NumberOfSteps = 5;
    struct Case
    {
        float input, shown;
    };
    // Five steps make four intervals: the input is clamped to 0..1, multiplied by 4, rounded and
    // divided by 4. So 0.375 gives 1.5, which rounds to 2 and shows 0.5, while 0.625 gives 2.5,
    // which also rounds to 2. Ties go to the even neighbour.
    for (Case c : {Case{0.1f, 0}, Case{0.2f, 0.25f}, Case{0.375f, 0.5f}, Case{0.625f, 0.5f}, Case{0.9f, 1}, Case{-3, 0},
                   Case{7, 1}})
    {
        bar->Set(c.input, false);
        EXPECT_FLOAT_EQ(bar->get_value(), c.shown) << c.input;
    }
    bar->m_NumberOfSteps = 3;
    // Written straight to the field, so the starting value goes through no setter. With three
    // steps, 0.3 doubles to 0.6, rounds to 1 and shows 0.5 again: the raw value is stored, but
    // listeners hear nothing.
    bar->m_Value = 0.5f;
    g_VcValues.clear();
    bar->Set(0.3f);
    EXPECT_FLOAT_EQ(bar->m_Value, 0.3f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    EXPECT_TRUE(g_VcValues.empty());
    // 0.9 doubles to 1.8 and rounds to 2, so the event carries the shown 1.0 and not the raw 0.9.
    bar->Set(0.9f);
    EXPECT_EQ(g_VcValues, (std::vector<float>{1.0f}));

    struct StepCase
    {
        int32_t steps;
        float stepSize;
    };
    // Above one step the size is 1 / (steps - 1), so 3 gives 0.5 and 11 gives 0.1. With 0 or 1
    // steps that formula has no use and 0.1 is the fallback.
    for (StepCase c : {StepCase{0, 0.1f}, StepCase{1, 0.1f}, StepCase{3, 0.5f}, StepCase{11, 0.1f}})
    {
        bar->m_NumberOfSteps = c.steps;
        EXPECT_FLOAT_EQ(bar->get_stepSize(), c.stepSize) << c.steps;
    }
}

TEST_F(UIValueControlTest, SliderRoundsWholeNumbersAndNormalizesOverItsRange)
{
    Slider* slider = Make<Slider>();
    slider->m_MaxValue = 10;
    slider->m_WholeNumbers = true;
    struct Case
    {
        float input, stored;
    };
    // Ties go to the even number here too: 2.5 becomes 2 and 3.5 becomes 4. -1 and 12 are held to
    // the range 0..10.
    for (Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{-1, 0}, Case{12, 10}})
    {
        slider->Set(c.input);
        EXPECT_EQ(slider->m_Value, c.stored) << c.input;
    }
    EXPECT_EQ(slider->get_stepSize(), 1);
    // 0.26 of the range 0..10 is 2.6, which is stored as 3 and therefore reads back as 0.3.
    slider->set_normalizedValue(0.26f);
    EXPECT_EQ(slider->get_value(), 3);
    EXPECT_FLOAT_EQ(slider->get_normalizedValue(), 0.3f);
    // An empty range would mean dividing by zero, so the normalized value is defined as 0.
    slider->m_MinValue = slider->m_MaxValue = 4;
    EXPECT_EQ(slider->get_normalizedValue(), 0);
    // Without whole numbers a step is a tenth of the range: (2 - 0) * 0.1 = 0.2.
    slider->m_WholeNumbers = false;
    slider->m_MinValue = 0;
    slider->m_MaxValue = 2;
    EXPECT_FLOAT_EQ(slider->get_stepSize(), 0.2f);
}

TEST_F(UIValueControlTest, APressOnTheHandleKeepsTheValueAndOneOnTheTrackJumps)
{
    Slider* slider = Make<Slider>();
    // The handle sits at the left end, 10 wide, centred on -50.
    slider->OnPointerDown(Press(-48));
    // The handle spans -55 to -45, so -48 hits it. The press only remembers its distance from the
    // handle's centre, -48 - (-50) = 2, and the value stays.
    EXPECT_EQ(slider->m_Value, 0);
    EXPECT_FLOAT_EQ(slider->m_Offset.x, 2);
    slider->OnPointerUp(Press(-48));
    // The track runs from -50 to 50, so 25 maps to (25 + 50) / 100 = 0.75. The offset of 2 from
    // the earlier press must not carry over, or the result would be 0.73.
    slider->OnPointerDown(Press(25));
    EXPECT_FLOAT_EQ(slider->m_Value, 0.75f);
    slider->OnDrag(Press(0));
    EXPECT_FLOAT_EQ(slider->m_Value, 0.5f);
    EXPECT_EQ(g_VcValues, (std::vector<float>{0.75f, 0.5f}));
    // The fill follows: its right anchor is the normalized value.
    EXPECT_FLOAT_EQ(slider->m_FillRect->get_anchorMax().x, 0.5f);
    EXPECT_FLOAT_EQ(slider->m_HandleRect->get_anchorMin().x, 0.5f);

    // Other buttons and a non-interactable control are ignored.
    PointerEventData* right = Press(40);
    // At 40 an accepted press or drag would set the value to 0.9, so the 0.5 checked below shows
    // that both were ignored.
    right->button = InputButton::Right;
    slider->OnPointerDown(right);
    slider->m_Interactable = false;
    slider->OnDrag(Press(40));
    EXPECT_FLOAT_EQ(slider->m_Value, 0.5f);

    PointerEventData* drag = Press(0);
    // Set by hand first, here and again for the scrollbar, so the check shows that the hook itself
    // clears the flag.
    drag->useDragThreshold = true;
    slider->OnInitializePotentialDrag(drag);
    EXPECT_FALSE(drag->useDragThreshold);
    Scrollbar* bar = Make<Scrollbar>();
    drag->useDragThreshold = true;
    bar->OnInitializePotentialDrag(drag);
    EXPECT_FALSE(drag->useDragThreshold);
}

TEST_F(UIValueControlTest, AHeldPressBesideTheHandlePagesOncePerStepUntilTheHandleIsUnderThePointer)
{
    Scrollbar* bar = Make<Scrollbar>();
    bar->OnPointerDown(Press(40));
    ASSERT_EQ(Ui().coroutines.size(), 1u);
    // Between steps it waits for the end of the frame.
    EXPECT_TRUE(srt::ObjectIsInstanceOf(Ui().coroutines[0]->get_Current(), srt::ClassOf<WaitForEndOfFrame>()));
    // Six steps are more than the paging needs. Only five values arrive, because the routine stops
    // paging once the handle has reached the pointer.
    for (int i = 0; i < 6; ++i)
        uitest::UiStepCoroutines();
    ASSERT_EQ(g_VcValues.size(), 5u);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(g_VcValues[i], expected[i], 1e-5f) << i;
    bar->OnPointerUp(Press(40));
    uitest::UiStepCoroutines();
    EXPECT_TRUE(Ui().coroutines.empty());

    // Dragging the handle moves the value; a handle as large as its container ignores drags.
    bar->OnBeginDrag(Press(40));
    // Dragging from 40 to -40 takes the value from 1 down to 0.
    bar->OnDrag(Press(-40));
    EXPECT_NEAR(bar->m_Value, 0.0f, 1e-5f);
    // At size 1 the handle has no room to travel, so a pointer position cannot be turned into a
    // value.
    bar->set_size(1);
    bar->OnBeginDrag(Press(0));
    bar->OnDrag(Press(30));
    EXPECT_NEAR(bar->m_Value, 0.0f, 1e-5f);
}

TEST_F(UIValueControlTest, MovesAlongTheAxisChangeTheValueAndAcrossItNavigate)
{
    UiNode* root = nullptr;
    Slider* slider = Make<Slider>(&root);
    // A range of ten whole numbers makes one move change the value by exactly 1.
    slider->m_MaxValue = 10;
    slider->m_WholeNumbers = true;
    // Neighbours to the right and above.
    UiNode* rightNode = uitest::UiMakeLayoutNode("right");
    rightNode->anchoredPosition[0] = 300;
    auto* rightOne = uitest::UiAddComponent<Selectable>(rightNode, "right");
    rightOne->ctor();
    rightOne->OnEnable();
    UiNode* aboveNode = uitest::UiMakeLayoutNode("above");
    aboveNode->anchoredPosition[1] = 300;
    auto* aboveOne = uitest::UiAddComponent<Selectable>(aboveNode, "above");
    aboveOne->ctor();
    aboveOne->OnEnable();

    // A neighbour does stand to the right, but that direction lies on the slider's axis and is
    // kept for changing the value, so the search reports none. Up lies across the axis and finds
    // its neighbour.
    EXPECT_EQ(slider->FindSelectableOnRight(), nullptr);
    EXPECT_EQ(slider->FindSelectableOnUp(), aboveOne);
    // The value goes 0, 1, 2 and back to 1.
    slider->OnMove(Move(MoveDirection::Right));
    slider->OnMove(Move(MoveDirection::Right));
    slider->OnMove(Move(MoveDirection::Left));
    EXPECT_EQ(slider->m_Value, 1);
    // Across the axis the move navigates to the neighbour above.
    EventSystem::set_current(nullptr);
    // The move event carries this system, and the new selection is read back from it. It is
    // disabled and cleared as current afterwards, so later tests do not inherit it.
    auto* system = uitest::UiAddComponent<EventSystem>(uitest::UiMakeNode("systemNode"), "system");
    system->ctor();
    system->OnEnable();
    slider->OnMove(Move(MoveDirection::Up, system));
    EXPECT_EQ(slider->m_Value, 1);
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), aboveNode->gameObject);
    system->OnDisable();
    EventSystem::set_current(nullptr);

    // Reversed, right lowers the value; explicit navigation leaves the control.
    slider->m_Direction = SliderDirection::RightToLeft;
    slider->OnMove(Move(MoveDirection::Right));
    EXPECT_EQ(slider->m_Value, 0);
    // Explicit mode returns the assigned target even along the axis. Only the right side has one,
    // so a move to the left still changes the value, and in the reversed direction it raises it
    // from 0 to 1.
    Navigation explicitNavigation = Navigation::get_defaultNavigation();
    explicitNavigation.m_Mode = static_cast<int32_t>(NavigationMode::Explicit);
    explicitNavigation.m_SelectOnRight = rightOne;
    slider->m_Navigation = explicitNavigation;
    EXPECT_EQ(slider->FindSelectableOnRight(), rightOne);
    slider->OnMove(Move(MoveDirection::Left));
    EXPECT_EQ(slider->m_Value, 1);
    rightOne->OnDisable();
    aboveOne->OnDisable();
    slider->OnDisable();
}

TEST_F(UIValueControlTest, SetDirectionSwapsOrMirrorsTheLayout)
{
    UiNode* root = nullptr;
    Scrollbar* bar = Make<Scrollbar>(&root);
    // Mirroring turns a position p into 1 - p, so the pivot 0.2 becomes 0.8. For the child the two
    // anchors also trade places: 0..0.3 becomes 0.7..1, which keeps the minimum below the maximum.
    // The size stays, as the axis is still horizontal.
    root->pivot[0] = 0.2f;
    UiNode* child = root->children[0];
    child->anchorMin[0] = 0, child->anchorMax[0] = 0.3f;
    bar->SetDirection(ScrollbarDirection::RightToLeft, true);
    EXPECT_FLOAT_EQ(root->pivot[0], 0.8f);
    EXPECT_FLOAT_EQ(child->anchorMin[0], 0.7f);
    EXPECT_FLOAT_EQ(child->anchorMax[0], 1.0f);
    EXPECT_EQ(root->sizeDelta[0], 100);

    UiNode* sliderRoot = nullptr;
    Slider* slider = Make<Slider>(&sliderRoot);
    // Going from horizontal to vertical swaps width and height, so 100 x 20 becomes 20 x 100.
    slider->SetDirection(SliderDirection::BottomToTop, true);
    EXPECT_EQ(sliderRoot->sizeDelta[0], 20);
    EXPECT_EQ(sliderRoot->sizeDelta[1], 100);
    EXPECT_EQ(slider->get_direction(), SliderDirection::BottomToTop);
    // Without the layouts only the direction changes.
    slider->SetDirection(SliderDirection::LeftToRight, false);
    EXPECT_EQ(sliderRoot->sizeDelta[0], 20);
}

TEST_F(UIValueControlTest, TheSliderAfterAnimationHookNotifiesOnlyWhenTheShownValueChanged)
{
    Slider* slider = Make<Slider>();
    slider->Set(0.4f);
    // Drops the event that Set(0.4f) raised, so only what the hook sends is counted.
    g_VcValues.clear();
    slider->OnDidApplyAnimationProperties();
    EXPECT_TRUE(g_VcValues.empty());
    slider->m_Value = 0.9f; // as an animation writes it
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(g_VcValues, (std::vector<float>{0.9f}));
    EXPECT_FLOAT_EQ(slider->m_FillRect->get_anchorMax().x, 0.9f);
    // The range is 0..1 here, so 7 is stored as 1.
    slider->m_Value = 7; // out of range: clamped first
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(slider->m_Value, 1);
}
} // namespace
