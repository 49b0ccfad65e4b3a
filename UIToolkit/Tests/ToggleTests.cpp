// Buttons and toggles: clicks and submits, the submit flash, toggle groups
// with and without switching off, and group membership over disabling.
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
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
// The callbacks' log, in the order they ran, with entries such as "a:click", "a:true" or
// "a:false". Tests clear it after their set-up so that a comparison covers one action.
std::vector<std::string> g_TgCalls;

// A managed class, because the events under test call managed delegates, which are bound to its
// methods by name. The name field tells the entries of several controls apart.
struct TgListener : srt::Object
{
    KV_CLASS(TgListener);
    srt::String* name;
    void OnClick() { g_TgCalls.push_back(srt::StringToUTF8(name) + ":click"); }
    void OnValue(bool on) { g_TgCalls.push_back(srt::StringToUTF8(name) + (on ? ":true" : ":false")); }
};
// The names given here are the ones ClassGetMethodByName looks up when the fixture builds its
// delegates.
void TgListener::RegisterClass(srt::ClassBuilder<TgListener>& c)
{
    c.method<&TgListener::OnClick>("OnClick");
    c.method<&TgListener::OnValue>("OnValue");
}
const srt::ImageRegistration kTgTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<TgListener>("UiToggleTest", "TgListener"); },
};
// Declared while globals are initialised, ahead of SetUp starting the runtime. The comma
// expression turns the call into a value that can initialise a global.
const bool g_TgImage = (srt::DeclareImage("UIToolkitToggleTests.dll", kTgTestImage, 1), true);

TgListener* Listener(const char* name)
{
    auto* l = UiKeep(kvapi::NewObject<TgListener>());
    l->name = srt::StringNew(name);
    return l;
}

class UIToggleTest : public ::testing::Test
{
protected:
    UiNode* m_Root = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(g_TgImage);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_TgCalls.clear();
        m_Root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<Canvas>(m_Root, "canvas");
    }
    // Builds a control on its own node under the canvas, with renderer and image first so that
    // they are there when the control wakes. ctor, Awake and OnEnable are called by hand in the
    // engine's order. The renderer pointer, when given, receives the node's renderer for tests
    // that look at its colour.
    template <class T> T* Control(const char* name, CanvasRenderer** renderer = nullptr)
    {
        UiNode* node = uitest::UiMakeRectNode(name, m_Root);
        auto* r = uitest::UiAddComponent<CanvasRenderer>(node, name);
        uitest::UiAddComponent<Image>(node, name)->ctor();
        T* control = uitest::UiAddComponent<T>(node, name);
        control->ctor();
        control->Awake();
        control->OnEnable();
        if (renderer != nullptr)
            *renderer = r;
        return control;
    }
    // Clicks are reported by a listener that carries the button's name, bound through a managed
    // delegate to its OnClick.
    Button* MakeButton(const char* name, CanvasRenderer** renderer = nullptr)
    {
        auto* button = Control<Button>(name, renderer);
        button->get_onClick()->AddListener(static_cast<EventAction<>*>(
            srt::DelegateNew(srt::ClassOf<EventAction<>>(), Listener(name),
                             srt::ClassGetMethodByName(srt::ClassOf<TgListener>(), "OnClick", -1))));
        return button;
    }
    Toggle* MakeToggle(const char* name, ToggleGroup* group, bool on)
    {
        auto* toggle = Control<Toggle>(name);
        UiNode* mark = uitest::UiMakeRectNode("mark", Ui().nodeOf.at(toggle));
        uitest::UiAddComponent<CanvasRenderer>(mark, "mark");
        auto* image = uitest::UiAddComponent<Image>(mark, "mark");
        image->ctor();
        toggle->graphic = image;
        // Written to the field, past set_isOn, so the start value does not call back. set_group
        // then finds the toggle already on or off.
        toggle->m_IsOn = on;
        toggle->set_group(group);
        // Added last, so nothing that happens while joining the group reaches this listener.
        toggle->onValueChanged->AddListener(static_cast<EventAction<bool>*>(
            srt::DelegateNew(srt::ClassOf<EventAction<bool>>(), Listener(name),
                             srt::ClassGetMethodByName(srt::ClassOf<TgListener>(), "OnValue", -1))));
        return toggle;
    }
    // The group stands on a node of its own outside the canvas; toggles reach it through
    // set_group, not through the hierarchy.
    ToggleGroup* MakeGroup(bool allowSwitchOff)
    {
        auto* group = uitest::UiAddComponent<ToggleGroup>(uitest::UiMakeNode("group"), "group");
        group->ctor();
        group->set_allowSwitchOff(allowSwitchOff);
        return group;
    }
    PointerEventData* Pointer(InputButton button) { return uitest::UiPointer(nullptr, button); }
};
} // namespace

TEST_F(UIToggleTest, AButtonClicksOnLeftClicksAndSubmitsOnlyWhileInteractable)
{
    struct Row
    {
        const char* what;
        bool interactable;
        bool submit;
        InputButton button;
        int clicks;
    };
    // The submit rows do not use their pointer button. OnSubmit and OnPointerClick have to check
    // interactable separately, hence a row for each.
    for (Row row : {Row{"left click", true, false, InputButton::Left, 1}, Row{"right click", true, false, InputButton::Right, 0},
                    Row{"submit", true, true, InputButton::Left, 1},
                    Row{"not interactable click", false, false, InputButton::Left, 0},
                    Row{"not interactable submit", false, true, InputButton::Left, 0}})
    {
        // Each row gets a new button but shares the log, so the log is emptied first.
        g_TgCalls.clear();
        Button* button = MakeButton("button");
        button->set_interactable(row.interactable);
        if (row.submit)
            button->OnSubmit(nullptr);
        else
            button->OnPointerClick(Pointer(row.button));
        EXPECT_EQ(static_cast<int>(g_TgCalls.size()), row.clicks) << row.what;
    }
}

TEST_F(UIToggleTest, AfterASubmitThePressedLookLastsTheFadeDuration)
{
    CanvasRenderer* renderer = nullptr;
    Button* button = MakeButton("button", &renderer);
    // Steps of 0.04 s put the first two at 0.04 and 0.08, inside the 0.1 s fade, and the third at
    // 0.12, past it. The remaining steps leave time for the way back to the normal colour.
    Ui().unscaledDeltaTime = 0.04f;
    // Drops whatever making and enabling the button may have started, so that the steps below
    // drive what the submit starts.
    Ui().coroutines.clear();
    // Red stands for the whole colour; the EXPECT_GT near the end confirms that the normal look
    // has more of it, which gives the less-than checks their meaning.
    const float normal = ColorBlock::get_defaultColorBlock().m_NormalColor.r;
    const float pressed = ColorBlock::get_defaultColorBlock().m_PressedColor.r;
    button->OnSubmit(nullptr);
    // 0.04 s and 0.08 s: still fading towards the pressed look.
    uitest::UiStepCoroutines();
    EXPECT_LT(Ui().renderers[renderer].color[0], normal);
    uitest::UiStepCoroutines();
    EXPECT_LT(Ui().renderers[renderer].color[0], normal);
    // Past 0.1 s the current state's look comes back.
    for (int i = 0; i < 8; ++i)
        uitest::UiStepCoroutines();
    EXPECT_EQ(Ui().renderers[renderer].color[0], normal);
    EXPECT_GT(normal, pressed);
    // Ui() is shared between tests, and a leftover delta would let their fades advance.
    Ui().unscaledDeltaTime = 0.0f;
}

TEST_F(UIToggleTest, AGroupKeepsOneToggleOnUnlessSwitchingOffIsAllowed)
{
    ToggleGroup* group = MakeGroup(false);
    Toggle* a = MakeToggle("a", group, true);
    Toggle* b = MakeToggle("b", group, false);
    g_TgCalls.clear();
    // Switching b on turns a off through the group, and a's callback comes first.
    b->set_isOn(true);
    EXPECT_EQ(g_TgCalls, (std::vector<std::string>{"a:false", "b:true"}));
    EXPECT_FALSE(a->get_isOn());

    g_TgCalls.clear();
    // The group refuses to let its last toggle go off, so b's listener hears true and not false.
    b->set_isOn(false);
    EXPECT_TRUE(b->get_isOn()) << "the only one on stays on";
    EXPECT_EQ(g_TgCalls, (std::vector<std::string>{"b:true"}));

    g_TgCalls.clear();
    b->set_isOn(true);
    EXPECT_EQ(g_TgCalls, std::vector<std::string>{}) << "the same value twice calls back once";

    // Works although switching off is not allowed: nothing is on afterwards, and the permission
    // reads false as before.
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->get_allowSwitchOff()) << "restored";

    // With permission given, the kind of switch-off refused above goes through and calls back with
    // false.
    group->set_allowSwitchOff(true);
    a->set_isOn(true);
    g_TgCalls.clear();
    a->set_isOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(g_TgCalls, (std::vector<std::string>{"a:false"}));

    // Clicks: left toggles, right does nothing.
    b->OnPointerClick(Pointer(InputButton::Right));
    EXPECT_FALSE(b->get_isOn());
    b->OnPointerClick(Pointer(InputButton::Left));
    EXPECT_TRUE(b->get_isOn());
    // b is on and a is off, so the iterator has to give b and then end.
    srt::ScriptIterator* active = group->ActiveToggles().object();
    ASSERT_TRUE(active->MoveNext());
    EXPECT_EQ(active->get_Current(), b);
    EXPECT_FALSE(active->MoveNext());
}

TEST_F(UIToggleTest, ADisabledToggleLeavesItsGroupsListButKeepsItsGroup)
{
    ToggleGroup* group = MakeGroup(false);
    Toggle* a = MakeToggle("a", group, true);
    Toggle* b = MakeToggle("b", group, false);
    // The fake keeps the enabled flag apart from the messages, so the test sets the flag and calls
    // OnDisable itself, as it does with OnEnable further down.
    Ui().enabled[b] = false;
    b->OnDisable();
    EXPECT_EQ(group->m_Toggles->get_Count(), 1);
    EXPECT_EQ(b->get_group(), group);
    // The group goes by its member list and not by the toggle's own group field: b still names the
    // group but is not listed, so the call throws. ADD_FAILURE is reached when it does not.
    try
    {
        group->NotifyToggleOn(b);
        ADD_FAILURE() << "an unregistered toggle is refused";
    }
    catch (const srt::ScriptException& e)
    {
        EXPECT_EQ(srt::ClassGetFullName(e.Get()->klass), "System.ArgumentException");
    }
    Ui().enabled[b] = true;
    // The toggle kept its group, so enabling can put it back on the list without another
    // set_group.
    b->OnEnable();
    EXPECT_EQ(group->m_Toggles->get_Count(), 2);
    (void)a;

    // A separate matter from groups: the stored field carries an attribute with a former name, so
    // data serialised under that name can still be matched to it.
    const srt::Field* stored = srt::ClassGetFieldByName(srt::ClassOf<Toggle>(), "m_IsOn");
    const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
    // An ASSERT, since the next line reads through the pointer.
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(srt::StringToUTF8(former->oldName), "m_IsActive");
}

// The after-animation hook follows its steps literally: the value from before
// is kept, the mark re-applied and the callback called once with that value.
TEST_F(UIToggleTest, AnAnimatedMarkKeepsTheValueAndCallsBackOnceWithIt)
{
    Toggle* t = MakeToggle("t", nullptr, true);
    t->toggleTransition = ToggleTransition::None; // the mark changes at once
    CanvasRenderer* mark = t->graphic->get_canvasRenderer();
    Ui().renderers[mark].color[3] = 0.0f; // an animation hid the mark
    g_TgCalls.clear();
    // The hidden mark disagrees with the stored true. The stored value wins, and the callback
    // comes although the value before and after is the same.
    t->OnDidApplyAnimationProperties();
    EXPECT_TRUE(t->get_isOn());
    EXPECT_EQ(g_TgCalls, (std::vector<std::string>{"t:true"}));
    EXPECT_EQ(Ui().renderers[mark].color[3], 1.0f) << "the mark shows the kept value";
}
