// The HUD's lifespan bar and label, and the whole-number bar view.
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Views/LifespanViews.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

using kvgame::Lifespan;
using kvgame::MainGameController;
using KavelEngine::Color;
using KavelEngine::UI::Slider;
using KavelEngine::UI::Text;

namespace
{
// A character-like source that announces its lifespan under "Lifespan".
struct LifespanOwner : srt::Object
{
    KV_CLASS(LifespanOwner);
    // The combined delegate of all subscribers. Tests invoke it directly to play the owner
    // announcing a property.
    kvgame::PropertyChangedHandler* changed;
    void AddPropertyChangedHandler(kvgame::PropertyChangedHandler* handler)
    {
        changed = static_cast<kvgame::PropertyChangedHandler*>(srt::Delegate::Combine(changed, handler));
    }
    void RemovePropertyChangedHandler(kvgame::PropertyChangedHandler* handler)
    {
        changed = static_cast<kvgame::PropertyChangedHandler*>(srt::Delegate::Remove(changed, handler));
    }
};
} // namespace

void LifespanOwner::RegisterClass(srt::ClassBuilder<LifespanOwner>& c)
{
    // The interface and its add and remove methods are what a view's SetSource uses to put its
    // handler into changed.
    c.implements<kvgame::IPropertyChangedSource>();
    c.field<&LifespanOwner::changed>("changed");
    c.method<&LifespanOwner::AddPropertyChangedHandler>("AddPropertyChangedHandler");
    c.method<&LifespanOwner::RemovePropertyChangedHandler>("RemovePropertyChangedHandler");
}

namespace
{
const srt::ImageRegistration kLifespanViewTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<LifespanOwner>("GameTest", "LifespanOwner"); },
};
const bool g_LifespanViewTestImage = (srt::DeclareImage("LifespanViewTests.dll", kLifespanViewTestImage, 1), true);

// A null string becomes "(null)", so a failed check shows the difference between no text and empty
// text.
std::string Utf8(srt::String* text)
{
    return text == nullptr ? std::string("(null)") : srt::StringToUTF8(text);
}

// Null means no subscribers, and a delegate without an invocation list is a single one.
int32_t Handlers(srt::MulticastDelegate* handler)
{
    if (handler == nullptr)
        return 0;
    return handler->_invocationList == nullptr ? 1 : static_cast<int32_t>(handler->_invocationList->Length());
}

// Year 50; a lifespan born in year 10 with 45 years in all (5 left at 40).
class LifespanViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_LifespanViewTestImage);
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Controller = game_test::NewGameObject<MainGameController>();
        m_Controller->year = 50;
        m_Controller->generation = 3;
        MainGameController::s_Instance = m_Controller;
        m_Lifespan = NewLifespan(10, 45);
        game_test::UseTerms({{kvgame::names::kTermGeneration, "Generation {0}"}});
    }
    // The controller belongs to one test, so the shared pointer to it is cleared afterwards.
    void TearDown() override { MainGameController::s_Instance = nullptr; }

    Lifespan* NewLifespan(int32_t birthYear, int32_t total, bool absolute = false)
    {
        auto* lifespan = game_test::NewGameObject<Lifespan>();
        lifespan->birthYear = birthYear;
        lifespan->totalYears = total;
        // The maximum is set 15 above the total so that a view showing the wrong one of the two is
        // noticed: 45 years in all, but a bar that ends at 60.
        lifespan->maxTotalYears = total + 15;
        lifespan->absolute = absolute;
        return lifespan;
    }
    // Puts the bar, its slider and its label on one object, then calls Awake by hand once the
    // components are together. m_Slider and m_Label point to the parts of the latest bar.
    kvgame::LifespanBar* NewBar()
    {
        auto* bar = game_test::NewGameObject<kvgame::LifespanBar>();
        m_Slider = game_test::NewGameObject<Slider>();
        m_Label = game_test::NewGameObject<Text>();
        // The old text is there to be cleared: a test expects an empty label before a source is
        // set.
        m_Label->set_text(srt::StringNew("stale"));
        game_test::NewObjectWith({bar, m_Slider, m_Label});
        bar->Awake();
        return bar;
    }
    // The picture and the bounce share the label's object, while the number is a text on an object
    // of its own. Calling this again replaces m_Picture, m_Bounce and m_Number, so checks refer to
    // the latest label.
    kvgame::LifespanLabel* NewLabel()
    {
        auto* label = game_test::NewGameObject<kvgame::LifespanLabel>();
        m_Picture = game_test::NewGameObject<KavelEngine::UI::Image>();
        m_Bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        KavelEngine::GameObject* object = game_test::NewObjectWith({label, m_Picture, m_Bounce});
        m_Number = game_test::NewGameObject<Text>();
        game_test::NewObjectWith({m_Number});
        // The fake engine answers child lookups from this table. The entry and the graphic must be
        // in place before Awake runs.
        g_Engine.inChildren[kvapi::ToBinding(object)] = {m_Number};
        label->graphic = m_Picture;
        label->Awake();
        return label;
    }

    MainGameController* m_Controller = nullptr;
    Lifespan* m_Lifespan = nullptr;
    Slider* m_Slider = nullptr;
    Text* m_Label = nullptr;
    KavelEngine::UI::Image* m_Picture = nullptr;
    kvgame::ScaleBounce* m_Bounce = nullptr;
    Text* m_Number = nullptr;
};

TEST_F(LifespanViewTest, TheBarShowsTheYearsLeftOfTheHighestTotalWithAgeAndGeneration)
{
    kvgame::LifespanBar* bar = NewBar();
    EXPECT_EQ(Utf8(m_Label->get_text()), "");
    bar->SetSource(m_Lifespan);
    EXPECT_FLOAT_EQ(m_Slider->get_maxValue(), 60.0f);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 5.0f);
    // The text holds years left, age and the generation line: 45 - 40 = 5, age 40, and generation
    // 3 put into the term.
    EXPECT_EQ(Utf8(m_Label->get_text()), "5 / 40 - Generation 3");

    // A change of the years left shows at once; a generation text that does
    // not fit its argument is shown as it stands.
    game_test::UseTerms({{kvgame::names::kTermGeneration, "Generation {1"}});
    // 47 - 40 = 7 years left. Setting the total raises the change that refreshes the bar, with no
    // new SetSource call.
    m_Lifespan->SetTotalYears(47);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 7.0f);
    EXPECT_EQ(Utf8(m_Label->get_text()), "7 / 40 - Generation {1");

    // No lifespan empties the bar.
    bar->SetSource(nullptr);
    EXPECT_FLOAT_EQ(m_Slider->get_maxValue(), 0.0f);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.0f);
    EXPECT_EQ(Utf8(m_Label->get_text()), "");
}

// A lifespan bound directly is followed until the view lets go of it; one
// announced by its owner is shown from the owner's notifications.
TEST_F(LifespanViewTest, TheViewsFollowALifespanDirectlyOrThroughItsOwner)
{
    kvgame::LifespanBar* bar = NewBar();
    bar->SetSource(m_Lifespan);
    EXPECT_EQ(Handlers(m_Lifespan->YearsLeftChanged), 1);
    bar->SetSource(nullptr);
    EXPECT_EQ(Handlers(m_Lifespan->YearsLeftChanged), 0);
    // This leaves 9 years, but the bar has let go and stays at 0. The same 9 appears below once
    // the owner announces the lifespan.
    m_Lifespan->SetTotalYears(49);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.0f);

    auto* owner = kvapi::NewObject<LifespanOwner>();
    bar->propertyName = srt::StringNew("Lifespan");
    bar->SetSource(owner);
    EXPECT_EQ(Handlers(owner->changed), 1);
    // The notification carries the right lifespan under another name, so the slider staying at 0
    // shows that the view filters by propertyName.
    owner->changed->Invoke(srt::StringNew("Gold"), m_Lifespan);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.0f);
    owner->changed->Invoke(srt::StringNew("Lifespan"), m_Lifespan);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 9.0f);
    bar->OnDestroy();
    // The lifespan arrived through the owner here, and destroying the bar still has to leave no
    // handler on it.
    EXPECT_EQ(Handlers(m_Lifespan->YearsLeftChanged), 0);
}

TEST_F(LifespanViewTest, TheLabelWarnsAndKeepsBouncingAtTenYearsOrFewer)
{
    const Color white{1, 1, 1, 1};
    const Color warning{1, 0.5f, 0.5f, 1};
    // With birth year 10 and the current year 50 the age is 40, so totals of 51, 50 and 40 leave
    // 11, 10 and 0 years. The warning begins at exactly 10. The absolute row has 3 years left and
    // still shows white without a loop, so a low number alone is not enough.
    const struct
    {
        int32_t total;
        bool absolute;
        const char* text;
        Color color;
        bool looping;
    } cases[] = {
        {51, false, "11", white, false},
        {50, false, "10", warning, true},
        {40, false, "0", warning, true},
        {3, true, "3", white, false},
    };
    for (const auto& c : cases)
    {
        kvgame::LifespanLabel* label = NewLabel();
        label->SetSource(NewLifespan(10, c.total, c.absolute));
        // The routines are settled before the colour and bounce state are read.
        game_test::SettleRoutines();
        EXPECT_EQ(Utf8(m_Number->get_text()), c.text);
        const Color shown = m_Picture->get_color();
        EXPECT_TRUE(shown.r == c.color.r && shown.g == c.color.g && shown.b == c.color.b && shown.a == c.color.a)
            << c.text;
        EXPECT_EQ(m_Bounce->IsLooping(), c.looping) << c.text;
        // A label that does not loop still has a bounce routine; the loop has a field of its own.
        EXPECT_NE(c.looping ? m_Bounce->loopRoutine : m_Bounce->bounceRoutine, nullptr) << c.text;
    }
    // Back above ten years: white again, and the loop ends.
    kvgame::LifespanLabel* label = NewLabel();
    Lifespan* lifespan = NewLifespan(10, 45);
    label->SetSource(lifespan);
    game_test::SettleRoutines();
    EXPECT_TRUE(m_Bounce->IsLooping());
    // The years left go from 5 to 60 - 40 = 20, which crosses the limit upwards on a label that is
    // already bound.
    lifespan->SetTotalYears(60);
    EXPECT_FALSE(m_Bounce->IsLooping());
    // Green is 0.5 in the warning colour and 1 in white, while red is 1 in both, so this channel
    // tells them apart.
    EXPECT_EQ(m_Picture->get_color().g, 1.0f);
    label->SetSource(nullptr);
    EXPECT_EQ(Utf8(m_Number->get_text()), "");
}

TEST_F(LifespanViewTest, TheValueBarShowsTheWholeNumberAsItsValue)
{
    auto* view = game_test::NewGameObject<kvgame::ValueBarView>();
    auto* slider = game_test::NewGameObject<Slider>();
    game_test::NewObjectWith({view, slider});
    view->Awake();
    // The range is widened to 10 first so that the expected 7 fits inside it.
    slider->set_maxValue(10.0f);
    auto* owner = kvapi::NewObject<LifespanOwner>();
    view->propertyName = srt::StringNew("Power");
    view->SetSource(owner);
    // The notification carries an object, so the integer is boxed; the view has to unbox it and
    // show 7 as the slider's float value. The owner class is reused here under the property name
    // "Power".
    owner->changed->Invoke(srt::StringNew("Power"), srt::Box(int32_t{7}));
    EXPECT_EQ(slider->get_value(), 7.0f);
}
} // namespace
