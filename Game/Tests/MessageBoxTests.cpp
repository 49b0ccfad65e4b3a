/*
 * Takes a MessageBox through waking, showing, presses, callbacks, notices, the name field and
 * destruction on a fake UI. The fixture builds the dialog's parts under the names that Awake looks
 * for, wakes the box and then clears what waking recorded. Tests read three records: g_Events
 * holds the callbacks in order, g_Ui.calls the calls on the numbered probes, and g_Feedback.shots
 * the sounds played. Most calls go through static functions that work on the one current box, so
 * the box is reset both before and after each test.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/SoundPlayer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Ui;
using game_test::S;
using KavelEngine::Vector2;
using KavelEngine::UI::Button;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::MessageBox;
using kvgame::MessageBoxButtonHandler;
using kvgame::MessageBoxCloseHandler;

namespace
{
std::vector<std::string> g_Events;
MessageBoxCloseHandler* g_PostFromCallback = nullptr;

// Static methods that serve as callbacks. The message's own button callback and the box-wide one
// write different words, so their order can be read from g_Events.
struct BoxListener : srt::Object
{
    KV_CLASS(BoxListener);
    static void OnHidden() { g_Events.push_back("hidden"); }
    static void OnClose() { g_Events.push_back("close"); }
    static void OnButton(int32_t index) { g_Events.push_back("button " + std::to_string(index)); }
    static void OnAnyButton(int32_t index) { g_Events.push_back("any button " + std::to_string(index)); }
    static void Throw() { throw std::runtime_error("callback failed"); }
    // Posts from inside a running callback, which is how the tests reach the case of a new message
    // arriving while a press is still being handled.
    static void PostAnother()
    {
        g_Events.push_back("post");
        MessageBox::Show(srt::StringNew("Posted"), srt::StringNew(""), nullptr, nullptr);
    }
    // Just declared here: its body uses Listener, which looks up methods of this class and is
    // defined further down.
    static void PostWithCallback();
};
} // namespace

// Each name has to match the string given to Listener, and each parameter count the args given
// with it: OnButton and OnAnyButton take the button index, the others nothing.
void BoxListener::RegisterClass(srt::ClassBuilder<BoxListener>& c)
{
    c.method<&BoxListener::OnHidden>("OnHidden");
    c.method<&BoxListener::OnClose>("OnClose");
    c.method<&BoxListener::OnButton>("OnButton");
    c.method<&BoxListener::OnAnyButton>("OnAnyButton");
    c.method<&BoxListener::PostAnother>("PostAnother");
    c.method<&BoxListener::PostWithCallback>("PostWithCallback");
    c.method<&BoxListener::Throw>("Throw");
}

namespace
{
const srt::ImageRegistration kBoxTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<BoxListener>("GameTest", "BoxListener"); },
};
// Runs while this file's statics are initialised, so the class can be found by the time SetUp
// builds its first delegate.
const bool g_BoxTestImage = (srt::DeclareImage("MessageBoxTests.dll", kBoxTestImage, 1), true);

// D is the delegate type and args the parameter count: 0 for close handlers, 1 for button
// handlers. The static_cast checks nothing, so the caller has to name a method whose signature
// fits D.
template <class D> D* Listener(const char* method, int args)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<BoxListener>(), method, args)));
}
} // namespace

void BoxListener::PostWithCallback()
{
    g_Events.push_back("post");
    // The typed null tells the compiler that this argument is an icon, which settles the form of
    // Show with a close callback, an icon and labels.
    MessageBox::Show(srt::StringNew("Chained"), srt::StringNew(""), Listener<MessageBoxCloseHandler>("OnClose", 0),
                     static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
}

namespace
{
// Keeps a null entry as null instead of turning it into an empty string, so that a test can mix
// both kinds of missing label.
MessageBox::Labels* LabelsOf(const std::vector<const char*>& labels)
{
    auto* array = MessageBox::Labels::New(static_cast<intptr_t>(labels.size()));
    for (size_t i = 0; i < labels.size(); ++i)
        array->data()[i] = labels[i] != nullptr ? S(labels[i]) : nullptr;
    return array;
}

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_BoxTestImage);
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::UseTerms({{kvgame::names::kTermOk, "OK"}});
        // Has to come before the new box wakes: a box that wakes while another is current counts
        // as a second one and removes itself.
        MessageBox::ResetForTests();
        kvgame::SoundPlayer::ResetForTests();
        kvgame::MainGameController::s_Instance = nullptr;
        g_Events.clear();
        MakeSoundPlayer();
        m_Box = game_test::NewGameObject<MessageBox>();
        m_Icons = game_test::NewProbe(9);
        m_DefaultIcon = game_test::NewAlive<KavelEngine::Sprite>();
        // The probe gives this one sprite as its answer, so a test sees that the set was asked but
        // not with which index.
        m_Icons->answer = m_DefaultIcon;
        m_Dialog = game_test::NewObjectWith({m_Box, m_Icons});
        g_Feedback.named[{m_Box, kvgame::names::kIconSetType}] = m_Icons;
        // The number of a probe is the prefix of its entries in g_Ui.calls: "1.Fade" comes from
        // the fader, "2.Play" from the bounce and "3.set_text" from the name field.
        m_Fader = game_test::NewProbeOf<game_test::FakeFader>(1);
        m_Bounce = game_test::NewProbeOf<game_test::FakeBounce>(2);
        m_Name = game_test::NewProbeOf<game_test::FakeNameField>(3);
        game_test::NewObjectWith({m_Name});
        g_Engine.inChildren[m_Dialog] = {m_Fader, m_Bounce, m_Name};
        m_Backdrop = Child<Image>(m_Box, kvgame::names::kMessageBackdrop);
        m_Rect = game_test::NewAlive<KavelEngine::RectTransform>();
        m_PanelImage = game_test::NewGameObject<Image>();
        KavelEngine::GameObject* panel = game_test::NewObjectWith({m_PanelImage, m_Rect});
        game_test::AddChild(m_Box, kvgame::names::kMessagePanel, m_PanelImage);
        g_Ui.anchors[m_Rect] = {Vector2{0.1f, 0.3f}, Vector2{0.9f, 0.7f}};
        m_Title = Child<Text>(m_PanelImage, kvgame::names::kMessageTitle);
        m_Message = Child<Text>(m_PanelImage, kvgame::names::kMessageText);
        m_Icon = Child<Image>(m_PanelImage, kvgame::names::kMessageIcon);
        auto* row = Child<Image>(m_PanelImage, kvgame::names::kMessageButtons);
        // Buttons are found below the panel and texts below the button row. Both lists are filled
        // in the same order, so label i belongs to button i.
        std::vector<srt::Object*> buttons, texts;
        for (int i = 0; i < 3; ++i)
        {
            m_Buttons[i] = game_test::NewGameObject<Button>();
            m_ButtonObjects[i] = game_test::NewObjectWith({m_Buttons[i]});
            m_Labels[i] = game_test::NewGameObject<Text>();
            buttons.push_back(m_Buttons[i]);
            texts.push_back(m_Labels[i]);
        }
        g_Engine.inChildren[panel] = buttons;
        g_Engine.inChildren[row->get_gameObject().object()] = texts;
        // Comes after the whole tree is built, since waking collects the parts. The calls and
        // sounds recorded so far are then dropped, so a test finds just its own.
        m_Box->Awake();
        g_Ui.calls.clear();
        g_Feedback.shots.clear();
        // Hooked up after waking, so the hiding done by Awake leaves no "hidden" in g_Events.
        MessageBox::AddHiddenHandler(Listener<MessageBoxCloseHandler>("OnHidden", 0));
    }
    void TearDown() override { MessageBox::ResetForTests(); }

    // Fills the player with 49 different clips and keeps them in m_Clips, so that a played clip
    // can be traced back to its number.
    void MakeSoundPlayer()
    {
        auto* player = game_test::NewGameObject<kvgame::SoundPlayer>();
        g_Feedback.audioSource = game_test::NewAlive<KavelEngine::AudioSource>();
        player->Awake();
        player->clips = kvgame::SoundPlayer::ClipArray::New(49);
        for (int i = 0; i < 49; ++i)
            player->clips->data()[i] = m_Clips[i] = game_test::NewAlive<KavelEngine::AudioClip>();
    }
    template <class T> T* Child(KavelEngine::Component* parent, const char* name)
    {
        return game_test::NewChild<T>(parent, name);
    }
    // Counts first because [] would add an entry with false. An object without an entry is taken
    // as active.
    bool Active(const void* object) { return g_Engine.active.count(object) == 0 || g_Engine.active[object]; }
    // Turns the recorded shots back into clip numbers by comparing pointers, in the order in which
    // they were played.
    std::vector<int> ClipsPlayed()
    {
        std::vector<int> clips;
        for (const auto& shot : g_Feedback.shots)
            for (int i = 0; i < 49; ++i)
                if (shot.clip == m_Clips[i])
                    clips.push_back(i);
        return clips;
    }
    std::string Shown() { return srt::StringToUTF8(m_Title->get_text()); }
    // Asks the buttons' game objects and not the Button components, as a button is hidden by
    // switching its object off.
    int VisibleButtons()
    {
        int visible = 0;
        for (auto* object : m_ButtonObjects)
            visible += Active(object) ? 1 : 0;
        return visible;
    }

    MessageBox* m_Box = nullptr;
    game_test::UiProbe* m_Icons = nullptr;
    KavelEngine::Sprite* m_DefaultIcon = nullptr;
    KavelEngine::GameObject* m_Dialog = nullptr;
    game_test::UiProbe *m_Fader = nullptr, *m_Bounce = nullptr, *m_Name = nullptr;
    Image *m_Backdrop = nullptr, *m_PanelImage = nullptr, *m_Icon = nullptr;
    KavelEngine::RectTransform* m_Rect = nullptr;
    Text *m_Title = nullptr, *m_Message = nullptr;
    Button* m_Buttons[3] = {};
    KavelEngine::GameObject* m_ButtonObjects[3] = {};
    Text* m_Labels[3] = {};
    KavelEngine::AudioClip* m_Clips[49] = {};
};

TEST_F(MessageBoxTest, WakeUpLeavesTheDialogHiddenWithBothLayouts)
{
    EXPECT_EQ(MessageBox::s_Instance, m_Box);
    EXPECT_FALSE(Active(m_Dialog));
    EXPECT_FALSE(Active(m_Name->get_gameObject().object()));
    EXPECT_EQ(m_Box->fader.object(), m_Fader);
    EXPECT_EQ(m_Box->bounce.object(), m_Bounce);
    EXPECT_EQ(m_Box->buttons->Length(), 3);
    EXPECT_EQ(m_Box->buttonTexts->Length(), 3);
    // The panel's anchors run from 0.3 to 0.7, a height of 0.4. The layout without buttons is the
    // same panel moved down by that height: 0.3 - 0.4 = -0.1 and 0.7 - 0.4 = 0.3. The x values
    // stay.
    EXPECT_FLOAT_EQ(m_Box->anchorMinNoButtons.x, 0.1f);
    EXPECT_FLOAT_EQ(m_Box->anchorMinNoButtons.y, -0.1f);
    EXPECT_FLOAT_EQ(m_Box->anchorMaxNoButtons.x, 0.9f);
    EXPECT_FLOAT_EQ(m_Box->anchorMaxNoButtons.y, 0.3f);
}

TEST_F(MessageBoxTest, APressHidesRunsTheCallbacksThenShowsTheNextMessage)
{
    MessageBox::AddButtonHandler(Listener<MessageBoxButtonHandler>("OnAnyButton", 1));
    MessageBox::Show(S("First"), S("one"), Listener<MessageBoxButtonHandler>("OnButton", 1), nullptr,
                     LabelsOf({"Yes", "No"}));
    // Posted while "First" is showing, so it waits in the queue and the title does not change yet.
    MessageBox::Show(S("Second"), S("two"), nullptr, nullptr);
    EXPECT_EQ(Shown(), "First");
    EXPECT_TRUE(MessageBox::IsShowing());
    EXPECT_EQ(ClipsPlayed(), (std::vector<int>{1}));
    m_Box->OnButton(1);
    // The order is fixed: the box hides first, then the message's own callback runs, then the
    // box-wide one.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "button 1", "any button 1"}));
    // Clip 1 goes with a message appearing and clip 0 with the press, so the second 1 belongs to
    // "Second".
    EXPECT_EQ(ClipsPlayed(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Shown(), "Second");
    EXPECT_EQ(srt::StringToUTF8(m_Message->get_text()), "two");
}

TEST_F(MessageBoxTest, AMessageWithBothCallbacksRunsOnlyItsCloseCallback)
{
    MessageBox::Show(S("Both"), S(""), Listener<MessageBoxCloseHandler>("OnClose", 0),
                     Listener<MessageBoxButtonHandler>("OnButton", 1), static_cast<KavelEngine::Sprite*>(nullptr),
                     nullptr);
    m_Box->OnButton(0);
    // A button was pressed, yet the button callback stays silent: the close callback takes
    // precedence.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "close"}));
}

TEST_F(MessageBoxTest, LabelsChooseTheVisibleButtonsAndTheLayout)
{
    const struct
    {
        const char* name;
        // Needed beside the list because an empty vector makes an array of length 0, which is a
        // different input from a null array.
        bool nullLabels;
        std::vector<const char*> labels;
        std::vector<std::string> texts; // of the visible buttons, in order
        bool backdrop;
    } cases[] = {
        {"null labels", true, {}, {"OK"}, true},
        {"no labels", false, {}, {"OK"}, true},
        {"all empty", false, {"", nullptr, "", ""}, {}, true},
        {"more than buttons", false, {"a", "b", "c", "d", "e"}, {"a", "b", "c"}, true},
        {"fewer", false, {"a", ""}, {"a"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hides the message of the row before; otherwise this one would just be queued and the
        // checks would read the old buttons.
        MessageBox::Hide();
        MessageBox::Show(S("T"), S("M"), static_cast<KavelEngine::Sprite*>(nullptr),
                         c.nullLabels ? nullptr : LabelsOf(c.labels));
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i)
            if (Active(m_ButtonObjects[i]))
                texts.push_back(srt::StringToUTF8(m_Labels[i]->get_text()));
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(m_Backdrop->get_enabled(), c.backdrop);
        EXPECT_EQ(m_PanelImage->get_enabled(), c.backdrop);
        // All rows keep the layout with buttons, even the one whose labels are all empty and which
        // shows none. Such a message is still no notice.
        EXPECT_FLOAT_EQ(g_Ui.anchors[m_Rect].first.y, 0.3f);
        EXPECT_FALSE(MessageBox::IsShowingNotice());
    }
}

TEST_F(MessageBoxTest, TheLastVisibleButtonIsSelected)
{
    auto* events = game_test::NewGameObject<KavelEngine::EventSystems::EventSystem>();
    KavelEngine::EventSystems::EventSystem::set_current(events);
    // The empty third label hides its button and "d" has no button to go to, so the last visible
    // one is index 1.
    MessageBox::Show(S("T"), S("M"), static_cast<KavelEngine::Sprite*>(nullptr), LabelsOf({"a", "b", "", "d"}));
    EXPECT_EQ(events->get_currentSelectedGameObject().object(), m_ButtonObjects[1]);
    KavelEngine::EventSystems::EventSystem::set_current(nullptr);
}

TEST_F(MessageBoxTest, ANoticeGivesWayToTheNextMessageAtOnce)
{
    MessageBox::Show(S("Notice"), S(""), Listener<MessageBoxCloseHandler>("OnClose", 0),
                     static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    MessageBox::Hide();
    g_Events.clear();
    // Goes in through Enqueue because Show with null labels would give the message an OK button.
    // The record enters as it is and becomes a notice that still has a close callback.
    m_Box->Enqueue(kvgame::MessageBoxInfo{S("Notice"), S(""), nullptr,
                                          Listener<MessageBoxCloseHandler>("OnClose", 0), nullptr, nullptr});
    EXPECT_TRUE(MessageBox::IsShowingNotice());
    EXPECT_FALSE(MessageBox::IsShowing());
    EXPECT_EQ(VisibleButtons(), 0);
    EXPECT_FALSE(m_Backdrop->get_enabled());
    // The lowered anchors from the wake-up test, used here since a notice has no buttons.
    EXPECT_FLOAT_EQ(g_Ui.anchors[m_Rect].first.y, -0.1f);
    EXPECT_FLOAT_EQ(g_Ui.anchors[m_Rect].second.y, 0.3f);
    MessageBox::Show(S("Next"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    // Nobody pressed anything: the next message closes the notice, and that runs its close
    // callback as a press would.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "close"}));
    EXPECT_EQ(Shown(), "Next");
    EXPECT_TRUE(MessageBox::IsShowing());
    EXPECT_FALSE(MessageBox::IsShowingNotice());
    // A plain notice goes the same way.
    MessageBox::Hide();
    MessageBox::ShowNotice(S("N2"), S(""), nullptr);
    EXPECT_TRUE(MessageBox::IsShowingNotice());
    MessageBox::ShowNotice(S("N3"), S(""), nullptr);
    EXPECT_EQ(Shown(), "N3");
}

TEST_F(MessageBoxTest, ANullIconShowsTheDefaultIcon)
{
    MessageBox::Show(S("T"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    EXPECT_EQ(m_Icon->get_sprite(), m_DefaultIcon);
    // The probe would answer any index with the default sprite, so null for 7 and -1 shows that
    // these are turned down before the set is asked, while 6 still gets through.
    EXPECT_EQ(MessageBox::GetIcon(7), nullptr);
    EXPECT_EQ(MessageBox::GetIcon(-1), nullptr);
    EXPECT_EQ(MessageBox::GetIcon(6), m_DefaultIcon);
    MessageBox::Hide();
    auto* own = game_test::NewAlive<KavelEngine::Sprite>();
    MessageBox::Show(S("T"), S(""), own, nullptr);
    EXPECT_EQ(m_Icon->get_sprite(), own);
}

TEST_F(MessageBoxTest, AtTimeScaleZeroTheBoxShowsAtFullAlphaWithoutBounce)
{
    MessageBox::Show(S("T"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    // With the clock running the box fades in from 0 over 0.25 and bounces.
    EXPECT_EQ(g_Ui.calls, (std::vector<std::string>{"1.Fade(0,0.25)", "2.Play"}));
    MessageBox::Hide();
    g_Ui.calls.clear();
    // With the clock stopped a timed fade would not move on, so the box is expected to set full
    // alpha directly and leave the bounce out.
    g_Ui.timeScale = 0.0f;
    MessageBox::Show(S("T"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    EXPECT_EQ(g_Ui.calls, (std::vector<std::string>{"1.SetAlpha(1)"}));
}

TEST_F(MessageBoxTest, ASecondBoxRemovesItsComponentOnly)
{
    auto* second = game_test::NewGameObject<MessageBox>();
    KavelEngine::GameObject* object = game_test::NewObjectWith({second});
    g_Engine.destroyed.clear();
    second->Awake();
    EXPECT_EQ(MessageBox::s_Instance, m_Box);
    // The list holds the component and nothing else, so the second box's game object and whatever
    // else sits on it stay alive.
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{second}));
    EXPECT_NE(g_Engine.destroyed.front(), object);
}

// Destroying the box (its scene unloads) ends its being the box, and the
// removed second box's end leaves the first in place.
TEST_F(MessageBoxTest, ADestroyedBoxIsNoLongerTheBox)
{
    auto* second = game_test::NewGameObject<MessageBox>();
    game_test::NewObjectWith({second});
    second->Awake();
    // The second box is not the current one, so its end must leave both the instance and the icon
    // set alone.
    second->OnDestroy();
    EXPECT_EQ(MessageBox::s_Instance, m_Box);
    EXPECT_NE(MessageBox::s_IconSet, nullptr);
    m_Box->OnDestroy();
    EXPECT_EQ(MessageBox::s_Instance, nullptr);
    EXPECT_EQ(MessageBox::s_IconSet, nullptr);
    // Asking with no box left has to give false and not fail.
    EXPECT_FALSE(MessageBox::IsShowing());
}

TEST_F(MessageBoxTest, TheNameFieldGetsAGeneratedNameAndNamesThePlayerOnce)
{
    // Two names in the first list and none in the others, so the generated name is a single word
    // from that list.
    static const std::string lists = "<names><list1><n>Ada</n><n>Bo</n></list1><list2/><list3/><list4/><list5/></names>";
    kvgame::NameGenerator::Reset();
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(lists);
    // The next random draw is 1, which picks the second entry, "Bo".
    g_Engine.draws = {1};
    MessageBox::ShowNameInput(true);
    EXPECT_TRUE(MessageBox::IsNameInputShown());
    // The text goes in before the field gets the focus.
    EXPECT_EQ(g_Ui.calls, (std::vector<std::string>{"3.set_text(Bo)", "3.ActivateInputField"}));
    auto* controller = game_test::NewGameObject<kvgame::MainGameController>();
    kvgame::MainGameController::s_Instance = controller;
    controller->player = game_test::NewGameObject<kvgame::Character>();
    KavelEngine::GameObject* player = game_test::NewObjectWith({controller->player});
    game_test::Listen(controller->player);
    game_test::g_CharacterEvents.clear();
    // Entered twice on purpose: the second call must neither rename the player nor raise another
    // Name event.
    m_Box->OnNameEntered();
    m_Box->OnNameEntered();
    EXPECT_EQ(game_test::g_CharacterEvents, (std::vector<std::string>{"Name"}));
    EXPECT_EQ(g_Engine.names[player], "Bo");
    MessageBox::ShowNameInput(false);
    EXPECT_FALSE(MessageBox::IsNameInputShown());
    kvgame::NameGenerator::Reset();
    kvgame::MainGameController::s_Instance = nullptr;
}

TEST_F(MessageBoxTest, AMessagePostedFromACallbackShowsRightAfter)
{
    MessageBox::Show(S("First"), S(""), Listener<MessageBoxCloseHandler>("PostAnother", 0),
                     static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    m_Box->OnButton(0);
    // "hidden" comes before "post", so the box is already free when the callback posts, and the
    // new message can show within the same press.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "post"}));
    EXPECT_EQ(Shown(), "Posted");
    EXPECT_TRUE(MessageBox::IsShowing());
}

// A chain of messages, each posted by the previous one's close callback:
// every one keeps its record and its own callback.
TEST_F(MessageBoxTest, AMessagePostedFromACloseCallbackKeepsItsOwnCallback)
{
    MessageBox::Show(S("First"), S(""), Listener<MessageBoxCloseHandler>("PostWithCallback", 0),
                     static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    m_Box->OnButton(0);
    EXPECT_EQ(Shown(), "Chained");
    // The press on "First" also empties the current record. Were that done after the callback, it
    // would wipe the record of "Chained", which the callback has just posted.
    ASSERT_NE(m_Box->current.title, nullptr);
    EXPECT_EQ(srt::StringToUTF8(m_Box->current.title), "Chained");
    EXPECT_NE(m_Box->current.onClose, nullptr);
    m_Box->OnButton(0);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "post", "hidden", "close"}));
    EXPECT_FALSE(MessageBox::IsShowing());
}

TEST_F(MessageBoxTest, TheIconIndexFormTakesItsIconFromTheSet)
{
    auto* close = Listener<MessageBoxCloseHandler>("OnClose", 0);
    MessageBox::Show(S("T"), S(""), close, nullptr, 4, LabelsOf({"a"}));
    EXPECT_EQ(m_Icon->get_sprite(), m_DefaultIcon);
    EXPECT_EQ(m_Box->current.onClose, close);
    m_Box->OnButton(0);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"hidden", "close"}));
    // With nothing waiting, the press leaves an empty record behind, so the callback cannot run a
    // second time.
    EXPECT_EQ(m_Box->current.onClose, nullptr);
}

TEST_F(MessageBoxTest, ACallbacksFailureReachesThePresser)
{
    MessageBox::Show(S("T"), S(""), Listener<MessageBoxCloseHandler>("Throw", 0),
                     static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    MessageBox::Show(S("Waiting"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    // The exception passes through OnButton to the caller. Hiding comes before the callbacks, so
    // the dialog is already hidden when it is thrown.
    EXPECT_ANY_THROW(m_Box->OnButton(0));
    EXPECT_FALSE(Active(m_Dialog));
    // The waiting message is still queued and shows with the next call.
    m_Box->ShowNext();
    EXPECT_EQ(Shown(), "Waiting");
}

TEST_F(MessageBoxTest, RemovedHandlersHearNothing)
{
    auto* any = Listener<MessageBoxButtonHandler>("OnAnyButton", 1);
    MessageBox::AddButtonHandler(any);
    MessageBox::RemoveButtonHandler(any);
    // Drops the fixture's "hidden" handler as well, so the record stays empty only if neither kind
    // of handler is called.
    MessageBox::s_Hidden = nullptr;
    MessageBox::Show(S("T"), S(""), static_cast<KavelEngine::Sprite*>(nullptr), nullptr);
    m_Box->OnButton(0);
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(MessageBoxTest, PostingBeforeAnyBoxWokeUpIsAFault)
{
    // Takes away the box that SetUp woke. With no box to hold it, a posted message has to fail
    // loudly instead of vanishing.
    MessageBox::ResetForTests();
    EXPECT_ANY_THROW(MessageBox::ShowNotice(S("T"), S(""), nullptr));
}
} // namespace
