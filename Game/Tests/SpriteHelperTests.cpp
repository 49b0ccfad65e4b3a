/*
 * Checks three small view behaviours: one derives a sprite's sorting order from its height, one
 * changes its frame once the animator is out of transition, and one writes a value into a label.
 * Each test puts the behaviour on an object together with the components it looks for, calls
 * Awake, and then calls its update or change method directly in place of the engine. Results are
 * read from the fake sprite part, the list of sprites set, or the label. The animator's layers are
 * simulated by g_Transitions, which SetUp empties.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Views/SpriteHelpers.h"
#include "Game/Views/TextValueView.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <map>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::HeightSorter;
using kvgame::SpriteFrameSwitcher;

namespace
{
// The animator of the switcher's tests: its layers' transition flags.
std::map<int32_t, bool> g_Transitions;
// The number of entries is the number of layers, so a test must number them from 0 without gaps.
int32_t SwitcherLayerCount(ScriptingObject*)
{
    return static_cast<int32_t>(g_Transitions.size());
}
bool SwitcherInTransition(ScriptingObject*, int32_t layer)
{
    // Asking for a layer that isn't in the map adds it as false, which also raises the layer
    // count.
    return g_Transitions[layer];
}

class SpriteHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine());
        // A static local is initialised once per process, so the two calls are registered by the
        // first test only and serve the later ones too.
        static const bool registered = []
        {
            srt::RegisterInternalCall("KavelEngine.Animator::get_layerCount", &SwitcherLayerCount);
            srt::RegisterInternalCall("KavelEngine.Animator::IsInTransition", &SwitcherInTransition);
            return true;
        }();
        ASSERT_TRUE(registered);
        g_Transitions.clear();
    }
    // A behaviour of class T on an object with a sprite renderer of `part`.
    template <class T> T* OnSprite(game_test::FakeSpritePart& part)
    {
        // Awake comes last because the behaviour and its renderer must already share an object by
        // then. The renderer writes into `part`, which has to outlive the behaviour's use.
        T* behaviour = game_test::NewGameObject<T>();
        game_test::NewObjectWith({behaviour, game_test::NewSpriteRenderer(part)});
        behaviour->Awake();
        return behaviour;
    }
    void SetHeight(KavelEngine::Component* component, float y)
    {
        component->get_transform()->set_localPosition(KavelEngine::Vector3{0.0f, y, 0.0f});
    }
};

TEST_F(SpriteHelperTest, TheOrderFollowsTheTruncatedHeightAndAnUnchangedHeightIsNotRewritten)
{
    struct Case
    {
        float y;
        int32_t base;
        int32_t offset;
        int32_t order;
    };
    // The order is base plus offset minus the height times 1000, cut toward zero: 1.2345 gives
    // -1234, and 1.5 with 20 and 5 gives 25 - 1500 = -1485. The height -0.0004 shows that it is
    // cut and not rounded down, which would give 1 instead of 0.
    for (const Case& c : {Case{1.2345f, 0, 0, -1234}, Case{1.5f, 20, 5, -1485}, Case{0.0004f, 0, 0, 0},
                          Case{-0.0004f, 0, 0, 0}, Case{-2.0f, 3, 0, 2003}})
    {
        game_test::FakeSpritePart part;
        part.sortingOrder = 77;
        auto* sorter = OnSprite<HeightSorter>(part);
        sorter->baseOrder = c.base;
        sorter->SetOrderOffset(c.offset);
        EXPECT_EQ(part.sortingOrder, 77) << c.y; // the offset's setter does not apply
        SetHeight(sorter, c.y);
        sorter->Update();
        EXPECT_EQ(part.sortingOrder, c.order) << c.y;
        // A value the sorter would not compute here: if it is still 5 after a second Update at the
        // same height, nothing was written.
        part.sortingOrder = 5;
        sorter->Update();
        EXPECT_EQ(part.sortingOrder, 5) << c.y;
    }
    game_test::FakeSpritePart part;
    auto* sorter = OnSprite<HeightSorter>(part);
    SetHeight(sorter, 1.0f);
    sorter->Update();
    // Unlike the offset's setter, this one applies at once, without an Update: 300 - 1000 = -700.
    sorter->SetBaseOrder(300);
    EXPECT_EQ(part.sortingOrder, -700);
}

TEST_F(SpriteHelperTest, TheFrameWaitsForTheEndOfATransitionOnAnyLayer)
{
    auto* animator = game_test::NewProbe(9);
    g_Feedback.named[{animator, kvgame::names::kAnimatorType}] = animator;
    game_test::FakeSpritePart part;
    auto* switcher = game_test::NewGameObject<SpriteFrameSwitcher>();
    switcher->frames = srt::Array<KavelEngine::Sprite*>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        switcher->frames->data()[i] = game_test::NewAlive<KavelEngine::Sprite>();
    switcher->frameIndex = 1;
    game_test::NewObjectWith({switcher, game_test::NewSpriteRenderer(part)});
    // The animator sits on the parent.
    KavelEngine::Transform* parent = animator->get_transform().object();
    // The link lets a search that starts at the switcher's transform climb to the animator's. It
    // must exist before Awake, which does the search.
    g_Engine.parents[switcher->get_transform().object()] = parent;
    g_Feedback.named[{parent, kvgame::names::kAnimatorType}] = animator;
    switcher->Awake();
    EXPECT_EQ(switcher->animator, animator);
    // Shows frame 1 immediately, giving the later checks a known starting point.
    switcher->ShowCurrent();
    ASSERT_FALSE(g_Engine.spritesSet.empty());
    EXPECT_EQ(g_Engine.spritesSet.back(), switcher->frames->data()[1]);

    // Layer 0 is at rest and only layer 1 is in transition, so looking at the first layer alone
    // would change the frame too early.
    g_Transitions = {{0, false}, {1, true}};
    switcher->frameIndex = 2;
    // Counting the sprites set also catches a repeated write of the same sprite, which comparing
    // the last one would miss.
    const size_t shown = g_Engine.spritesSet.size();
    switcher->LateUpdate();
    EXPECT_EQ(g_Engine.spritesSet.size(), shown);
    EXPECT_EQ(switcher->shownIndex, 1);
    g_Transitions[1] = false;
    switcher->LateUpdate();
    EXPECT_EQ(g_Engine.spritesSet.size(), shown + 1);
    EXPECT_EQ(g_Engine.spritesSet.back(), switcher->frames->data()[2]);
    switcher->LateUpdate(); // nothing new to show
    EXPECT_EQ(g_Engine.spritesSet.size(), shown + 1);
}

TEST_F(SpriteHelperTest, TheTextViewShowsTheValueOrItsTermAndClearsForNone)
{
    game_test::UseTerms({{"Hud/Bread", "Bread"}});
    auto* view = game_test::NewGameObject<kvgame::TextValueView>();
    auto* label = game_test::NewGameObject<KavelEngine::UI::Text>();
    // The label must be on the view's object before Awake, which looks for it there.
    game_test::NewObjectWith({view, label});
    view->Awake();
    view->OnValueChanged(srt::Box(int32_t{12}));
    EXPECT_EQ(srt::StringToUTF8(label->get_text()), "12");
    view->localize = true;
    view->OnValueChanged(srt::StringNew("Hud/Bread"));
    EXPECT_EQ(srt::StringToUTF8(label->get_text()), "Bread");
    // An unknown term gives an empty label, not the key itself.
    view->OnValueChanged(srt::StringNew("Hud/Unknown"));
    EXPECT_EQ(srt::StringToUTF8(label->get_text()), "");
    // Puts text back first; the label is already empty here, so clearing it for null would
    // otherwise prove nothing.
    view->OnValueChanged(srt::StringNew("Hud/Bread"));
    view->OnValueChanged(nullptr);
    EXPECT_EQ(srt::StringToUTF8(label->get_text()), "");
}
} // namespace
