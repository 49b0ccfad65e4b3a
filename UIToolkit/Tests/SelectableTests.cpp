// Selectables: looks by pointer and selection, interactability with canvas
// groups, explicit and automatic navigation, and the value records.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/UI/Canvas.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// Drives real Selectable controls by calling their event handlers directly over a fake engine,
// then checks the stored state, the renderer tint, the event system's selection and the recorded
// animator calls. Make builds and enables a control, the test calls pointer, selection or
// navigation methods on it, and the replies come back through the fakes registered here. These
// maps and flags are the channel between test and fake: a test writes them, and the fake engine
// calls read them. They are process-wide, so SetUp clears them before a test builds anything.
std::map<srt::Object*, bool> g_GroupInteractable;

// A recording animator: its calls by their scripting names.
std::map<srt::Object*, Behaviour*> g_Animators; // by the selectable's game object
bool g_HasController = true;
std::vector<std::string> g_AnimatorCalls;
// Answers only the type name "Animator" and gives null for the rest. The component is mapped to
// its node and then to its game object, which is the key tests use in g_Animators. The lookup with
// at() throws for an object that has no node, while a game object without an entry simply has no
// animator.
ScriptingObject* SlComponentByName(ScriptingObject* self, ScriptingObject* type)
{
    if (srt::StringToUTF8(kvapi::FromBinding<srt::String>(type)) != "Animator")
        return nullptr;
    auto it = g_Animators.find(Ui().nodeOf.at(kvapi::FromBinding(self))->gameObject);
    return it == g_Animators.end() ? nullptr : kvapi::ToBinding(it->second);
}
// Hands back the animator itself as the controller, because these tests only need the answer to be
// null or not null.
ScriptingObject* SlController(ScriptingObject* animator)
{
    return g_HasController ? animator : nullptr;
}
void SlSetTrigger(ScriptingObject*, ScriptingObject* name)
{
    // Sets and resets go into one list under different prefixes, so a test can check their order
    // relative to each other.
    g_AnimatorCalls.push_back("set:" + srt::StringToUTF8(kvapi::FromBinding<srt::String>(name)));
}
void SlResetTrigger(ScriptingObject*, ScriptingObject* name)
{
    g_AnimatorCalls.push_back("reset:" + srt::StringToUTF8(kvapi::FromBinding<srt::String>(name)));
}

// A group with no entry counts as interactable, so a test only has to list the groups it wants to
// control.
bool SlGroupInteractable(ScriptingObject* group)
{
    auto it = g_GroupInteractable.find(kvapi::FromBinding(group));
    return it == g_GroupInteractable.end() || it->second;
}
void RegisterSelectableFakes()
{
    // The static's initialiser runs a single time per process, so the calls are registered once
    // although SetUp comes here before each test.
    static const bool once = []
    {
        srt::RegisterInternalCall("KavelEngine.CanvasGroup::get_interactable", &SlGroupInteractable);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponent", &SlComponentByName);
        srt::RegisterInternalCall("KavelEngine.Animator::get_runtimeAnimatorController", &SlController);
        srt::RegisterInternalCall("KavelEngine.Animator::SetTriggerString", &SlSetTrigger);
        srt::RegisterInternalCall("KavelEngine.Animator::ResetTriggerString", &SlResetTrigger);
        return true;
    }();
    (void)once;
}

// The bodies stay empty because only the parameter types matter: the records test hands these two
// functions to registration and expects it to refuse them.
void SlTakesNavigation(Navigation) {}
void SlTakesSpriteState(SpriteState) {}

class UISelectableTest : public ::testing::Test
{
protected:
    EventSystem* system = nullptr;

    void SetUp() override
    {
        RegisterSelectableFakes();
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_GroupInteractable.clear();
        g_Animators.clear();
        g_AnimatorCalls.clear();
        g_HasController = true;
        // The current event system and the list of selectables are static and would carry over
        // from the previous test. A control left in that list could turn up in a later navigation
        // search.
        EventSystem::set_current(nullptr);
        Selectable::get_allSelectables()->Clear();
        UiNode* node = uitest::UiMakeNode("systemNode");
        system = uitest::UiAddComponent<EventSystem>(node, "system");
        // Nothing here runs the life cycle automatically, so the constructor and OnEnable are
        // called by hand, as Make does for its controls.
        system->ctor();
        system->OnEnable();
    }
    struct Control
    {
        UiNode* node;
        Selectable* selectable;
        Image* image;
        CanvasRenderer* renderer;
    };
    // A selectable with an image under a canvas, centred on (x, y).
    static Control Make(const char* name, float x = 0, float y = 0, UiNode* parent = nullptr)
    {
        UiNode* root = parent;
        if (root == nullptr)
        {
            root = uitest::UiMakeRectNode("canvas");
            uitest::UiAddComponent<Canvas>(root, "canvas");
        }
        UiNode* node = uitest::UiMakeRectNode(name, root);
        // The rect is x, y, width, height, so it reaches 5 units to each side of the position. The
        // navigation scores further down depend on that half width.
        node->rect[0] = -5, node->rect[1] = -5, node->rect[2] = 10, node->rect[3] = 10;
        node->position[0] = x, node->position[1] = y;
        auto* renderer = uitest::UiAddComponent<CanvasRenderer>(node, name);
        auto* image = uitest::UiAddComponent<Image>(node, name);
        image->ctor();
        auto* selectable = uitest::UiAddComponent<Selectable>(node, name);
        selectable->ctor();
        // The block is a copy, so it is edited and written back. Writing the field directly,
        // before Awake and OnEnable, gives the control its zero fade before it shows a first look.
        ColorBlock colors = selectable->get_colors();
        colors.m_FadeDuration = 0.0f; // the looks show at once
        selectable->m_Colors = colors;
        selectable->Awake();
        selectable->OnEnable();
        return {node, selectable, image, renderer};
    }
    // Reads the colour the fake renderer last received, which is the tint, not a colour stored on
    // the image.
    static Color Shown(const Control& c)
    {
        const float* v = Ui().renderers[c.renderer].color;
        return Color{v[0], v[1], v[2], v[3]};
    }
    PointerEventData* Pointer(InputButton button = InputButton::Left) { return uitest::UiPointer(system, button); }
};
} // namespace

TEST_F(UISelectableTest, LooksFollowThePointerAndAHeldPressOutsideShowsHighlighted)
{
    Control c = Make("button");
    ColorBlock colors = c.selectable->get_colors();
    // A multiplier other than 1 makes the later tint check meaningful: the highlighted red of
    // 245/255 becomes about 1.92, so it must arrive both multiplied and unclamped.
    colors.m_ColorMultiplier = 2.0f;
    c.selectable->set_colors(colors);
    EXPECT_EQ(c.selectable->get_targetGraphic(), c.image) << "the graphic beside it by default";
    PointerEventData* pointer = Pointer();
    struct Step
    {
        const char* what;
        SelectionState state;
    };
    auto enter = [&] { c.selectable->OnPointerEnter(pointer); };
    auto exit = [&] { c.selectable->OnPointerExit(pointer); };
    // The test records the pressed object itself before the handler runs. The up step clears it
    // only after its handler, so both handlers see the press.
    auto down = [&]
    {
        pointer->set_pointerPress(c.node->gameObject);
        c.selectable->OnPointerDown(pointer);
    };
    auto up = [&]
    {
        c.selectable->OnPointerUp(pointer);
        pointer->set_pointerPress(nullptr);
    };
    // The steps run in order on one control and each builds on the state before it. Dragging out
    // leaves the press held but the pointer outside, which gives Highlighted, and coming back
    // gives Pressed again. After the last exit neither flag is set, and only the selection made by
    // the press keeps the control highlighted.
    const std::vector<std::pair<std::function<void()>, Step>> steps = {
        {enter, {"enter", SelectionState::Highlighted}}, {down, {"down", SelectionState::Pressed}},
        {exit, {"drag out", SelectionState::Highlighted}}, {enter, {"back in", SelectionState::Pressed}},
        {up, {"up", SelectionState::Highlighted}},        {exit, {"exit (still selected)", SelectionState::Highlighted}},
    };
    for (const auto& [act, step] : steps)
    {
        act();
        EXPECT_EQ(c.selectable->get_currentSelectionState(), step.state) << step.what;
    }
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), c.node->gameObject) << "a press selects";
    // With the pointer outside and no press held, dropping the selection removes the last reason
    // for a highlight.
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(c.selectable->get_currentSelectionState(), SelectionState::Normal);
    // The shown tint is the state's colour times the multiplier.
    c.selectable->OnPointerEnter(pointer);
    const Color h = colors.m_HighlightedColor * 2.0f;
    EXPECT_EQ(Shown(c), h);

    // A right press changes nothing.
    PointerEventData* right = Pointer(InputButton::Right);
    right->set_pointerPress(c.node->gameObject);
    c.selectable->OnPointerDown(right);
    EXPECT_FALSE(c.selectable->isPointerDown);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_EQ(c.selectable->get_currentSelectionState(), SelectionState::Highlighted);

    // Clearing shows the plain look at once and keeps the stored state.
    c.selectable->InstantClearState();
    EXPECT_EQ(Shown(c), Color::get_white());
    // The getter reports the last stored state and does not work it out from the flags: the inside
    // flag is already false here while the state still reads Highlighted.
    EXPECT_EQ(c.selectable->get_currentSelectionState(), SelectionState::Highlighted);
    EXPECT_FALSE(c.selectable->isPointerInside);
}

TEST_F(UISelectableTest, ANonInteractableControlLooksDisabledAndLosesTheSelection)
{
    Control c = Make("button");
    c.selectable->Select();
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), c.node->gameObject);
    // Turning a selected control off must also empty the event system's selection, or navigation
    // would continue from a control that cannot act.
    c.selectable->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_EQ(Shown(c), ColorBlock::get_defaultColorBlock().m_DisabledColor);
    EXPECT_FALSE(c.selectable->IsInteractable());
    c.selectable->set_interactable(true);
    // The normal colour also shows that the selection was not restored, since a selected control
    // would show the highlighted one.
    EXPECT_EQ(Shown(c), ColorBlock::get_defaultColorBlock().m_NormalColor);
}

TEST_F(UISelectableTest, CanvasGroupsAboveDecideInteractabilityUntilOneIgnoresItsParents)
{
    struct Row
    {
        const char* what;
        bool topInteractable;
        bool middleIgnoresParents;
        bool allowed;
    };
    // The chain is top, middle, lower with the canvas, then the control. In the first row the walk
    // passes middle and meets the blocking top group. In the second, middle ignores its parents,
    // so the same blocking group is never counted.
    for (Row row : {Row{"blocked two levels up", false, false, false}, Row{"walk stops below", false, true, true},
                    Row{"all interactable", true, false, true}})
    {
        UiNode* top = uitest::UiMakeRectNode("top");
        auto* topGroup = uitest::UiAddComponent<CanvasGroup>(top, "topGroup");
        g_GroupInteractable[topGroup] = row.topInteractable;
        UiNode* middle = uitest::UiMakeRectNode("middle", top);
        auto* middleGroup = uitest::UiAddComponent<CanvasGroup>(middle, "middleGroup");
        // This group gets no entry in g_GroupInteractable, so the fake reports it as interactable
        // and only its ignore flag varies.
        Ui().groups[middleGroup].ignoreParentGroups = row.middleIgnoresParents;
        UiNode* lower = uitest::UiMakeRectNode("lower", middle);
        uitest::UiAddComponent<Canvas>(lower, "canvas");
        Control c = Make("control", 0, 0, lower);
        // Called by hand to make the control evaluate the groups above it again.
        c.selectable->OnCanvasGroupChanged();
        EXPECT_EQ(c.selectable->IsInteractable(), row.allowed) << row.what;
        // Disabled is a look, not a stored state: a blocked control still reports Normal while
        // showing the disabled tint. For an allowed row the tint differs, so the left side is
        // false and matches !allowed.
        EXPECT_EQ(c.selectable->get_currentSelectionState() == SelectionState::Normal &&
                      Shown(c) == ColorBlock::get_defaultColorBlock().m_DisabledColor,
                  !row.allowed)
            << row.what;
        c.selectable->OnDisable();
    }
}

TEST_F(UISelectableTest, ExplicitLinksAndModeNoneAnswerWithoutSearching)
{
    Control a = Make("a", 0, 0);
    Control b = Make("b", 50, 0);
    Navigation nav{};
    nav.set_mode(NavigationMode::Explicit);
    nav.set_selectOnRight(b.selectable);
    a.selectable->set_navigation(nav);
    EXPECT_EQ(a.selectable->FindSelectableOnRight(), b.selectable);
    EXPECT_EQ(a.selectable->FindSelectableOnLeft(), nullptr) << "an empty link, though b is searchable";
    // A value-initialised Navigation has mode None and no links, so this also drops the explicit
    // link to b.
    nav = Navigation{};
    a.selectable->set_navigation(nav);
    for (Selectable* found : {a.selectable->FindSelectableOnLeft(), a.selectable->FindSelectableOnRight(),
                              a.selectable->FindSelectableOnUp(), a.selectable->FindSelectableOnDown()})
        EXPECT_EQ(found, nullptr);
    Navigation vertical = Navigation::get_defaultNavigation();
    // b lies straight to the right, so an automatic search would find it; the vertical mode must
    // rule that direction out.
    vertical.set_mode(NavigationMode::Vertical);
    a.selectable->set_navigation(vertical);
    EXPECT_EQ(a.selectable->FindSelectableOnRight(), nullptr) << "vertical only";
}

TEST_F(UISelectableTest, TheAutomaticSearchTakesTheBestScoreInFront)
{
    Control from = Make("from", 0, 0);
    // The score is the dot product with the direction divided by the squared distance, measured
    // from the middle of the edge facing that way. Going right starts at (5, 0), so v is (25, 10)
    // here, and the nearer control beats the straight one although it is off the axis.
    Control nearAhead = Make("near", 30, 10);   // dot 25, |v|^2 = 725: 0.0345
    Control farStraight = Make("far", 40, 0);   // dot 35, |v|^2 = 1225: 0.0286
    Control behind = Make("behind", -20, 0);    // dot < 0
    // From (5, 0) the vector is (5, 0), which scores 5/25 = 0.2, far above 0.0345, so only the
    // interactable check can exclude it.
    Control disabled = Make("disabled", 10, 0); // best score, but not interactable
    disabled.selectable->set_interactable(false);
    // The vector is (7, 0) and the score 7/49, about 0.143, which would also win if the mode were
    // ignored.
    Control none = Make("none", 12, 0); // best score, but mode None
    none.selectable->set_navigation(Navigation{});
    EXPECT_EQ(from.selectable->FindSelectableOnRight(), nearAhead.selectable);
    EXPECT_EQ(from.selectable->FindSelectableOnLeft(), behind.selectable);
    // Going up starts at (0, 5). Near gives v = (30, 5) with dot 5, while the controls at y = 0
    // give dot -5 and drop out.
    EXPECT_EQ(from.selectable->FindSelectableOnUp(), nearAhead.selectable);
    EXPECT_EQ(from.selectable->FindSelectableOnDown(), nullptr) << "nothing below";
    (void)farStraight;

    // Equal scores: the first listed wins.
    Control twinA = Make("twinA", 0, -100);
    Control twinB = Make("twinB", 0, -100);
    EXPECT_EQ(from.selectable->FindSelectableOnDown(), twinA.selectable);
    (void)twinB;

    // A move selects what the search finds.
    from.selectable->Select();
    auto* axis = UiKeep(kvapi::NewObject<AxisEventData>());
    axis->ctor(system);
    axis->moveDir = MoveDirection::Right;
    from.selectable->OnMove(axis);
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), nearAhead.node->gameObject);
}

TEST_F(UISelectableTest, RecordsHaveTheirDefaultsEqualitiesAndMarshallingRefusals)
{
    const ColorBlock block = ColorBlock::get_defaultColorBlock();
    // The defaults are spelled out in field order: four colours, multiplier, fade duration. A
    // changed default therefore fails here instead of being compared with itself.
    const ColorBlock table{Color{1, 1, 1, 1},
                           Color{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1},
                           Color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1},
                           Color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f},
                           1.0f,
                           0.1f};
    EXPECT_TRUE(block == table);
    ColorBlock slower = block;
    slower.set_fadeDuration(0.2f);
    EXPECT_TRUE(block != slower);
    EXPECT_EQ(Navigation::get_defaultNavigation().get_mode(), NavigationMode::Automatic);
    EXPECT_EQ(Navigation::get_defaultNavigation().get_selectOnUp(), nullptr);

    Color current{0.5f, 0.5f, 0.5f, 1};
    // The return value says whether anything changed, so an equal colour gives false; a difference
    // in alpha alone is enough for true.
    EXPECT_FALSE(SetPropertyUtility::SetColor(current, Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(SetPropertyUtility::SetColor(current, Color{0.5f, 0.5f, 0.5f, 0.99f}));
    EXPECT_EQ(current.a, 0.99f);

    auto* triggers = UiKeep(kvapi::NewObject<AnimationTriggers>());
    triggers->ctor();
    EXPECT_EQ(srt::StringToUTF8(triggers->get_normalTrigger()), "Normal");
    EXPECT_EQ(srt::StringToUTF8(triggers->get_highlightedTrigger()), "Highlighted");
    EXPECT_EQ(srt::StringToUTF8(triggers->get_pressedTrigger()), "Pressed");
    EXPECT_EQ(srt::StringToUTF8(triggers->get_disabledTrigger()), "Disabled");

    struct Row
    {
        const char* name;
        // The two functions have different parameter types, so each registration is wrapped in a
        // lambda without captures that converts to this one pointer type.
        bool (*reg)(const char*);
        const char* text;
    };
    for (Row row : {Row{"UiSelectableTest.Native::TakesNavigation",
                        [](const char* n) { return srt::RegisterInternalCall(n, &SlTakesNavigation); },
                        "Cannot marshal field 'm_SelectOnUp' of type 'Navigation': Reference type field marshaling is "
                        "not supported."},
                    Row{"UiSelectableTest.Native::TakesSpriteState",
                        [](const char* n) { return srt::RegisterInternalCall(n, &SlTakesSpriteState); },
                        "Cannot marshal field 'm_HighlightedSprite' of type 'SpriteState': Reference type field "
                        "marshaling is not supported."}})
    {
        // The refusal is written to stderr as well as returned as false, so capturing has to start
        // before the registration.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(row.reg(row.name));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(row.text), std::string::npos) << said;
    }
}

TEST_F(UISelectableTest, TheAnimationTransitionResetsEveryTriggerThenSetsTheStatesOne)
{
    Control c = Make("animated");
    auto* animator = uitest::UiAddComponent<Behaviour>(c.node, "animator");
    // The entry must exist before the transition is switched, because set_transition applies the
    // current state at once.
    g_Animators[c.node->gameObject] = animator;
    c.selectable->set_transition(Transition::Animation);
    // Resetting all four names first leaves no earlier trigger pending beside the one now set.
    EXPECT_EQ(g_AnimatorCalls, (std::vector<std::string>{"reset:Normal", "reset:Pressed", "reset:Highlighted",
                                                         "reset:Disabled", "set:Normal"}));
    g_AnimatorCalls.clear();
    c.selectable->OnPointerEnter(Pointer());
    ASSERT_FALSE(g_AnimatorCalls.empty());
    EXPECT_EQ(g_AnimatorCalls.back(), "set:Highlighted");

    struct Row
    {
        const char* what;
        void (*arrange)(Selectable*, Behaviour*);
    };
    // Each row must silence the resets as well as the set, since the expected list is completely
    // empty. An empty trigger name therefore stops the whole sequence, not just its last call.
    for (Row row : {Row{"an empty trigger name",
                        [](Selectable* s, Behaviour*) { s->get_animationTriggers()->set_normalTrigger(srt::StringNew("")); }},
                    Row{"no controller", [](Selectable*, Behaviour*) { g_HasController = false; }},
                    Row{"a disabled animator", [](Selectable*, Behaviour* a) { Ui().enabled[a] = false; }},
                    Row{"no animator", [](Selectable*, Behaviour*) { g_Animators.clear(); }}})
    {
        // Each row breaks one condition of an otherwise working animator.
        c.selectable->get_animationTriggers()->set_normalTrigger(srt::StringNew("Normal"));
        g_HasController = true;
        Ui().enabled[animator] = true;
        g_Animators[c.node->gameObject] = animator;
        g_AnimatorCalls.clear();
        c.selectable->InstantClearState();
        // Proves that the repaired setup does trigger calls; without this, the empty list after
        // the row's change would show nothing.
        ASSERT_FALSE(g_AnimatorCalls.empty()) << "before " << row.what;
        row.arrange(c.selectable, animator);
        g_AnimatorCalls.clear();
        c.selectable->InstantClearState(); // triggers the normal look
        EXPECT_EQ(g_AnimatorCalls, std::vector<std::string>{}) << row.what;
    }
}
