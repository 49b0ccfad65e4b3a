/*
 * Drives a CandidatePanel over the fake engine and checks the two texts it writes, the score group
 * it shows or hides and the character its views are bound to. The fixture starts the fakes, builds
 * child objects under the names the panel looks up and runs Awake by hand. The tests then pass
 * characters to SetCharacter and read the outcome from the labels, from g_Engine.active and from
 * the notifications logged in g_CharacterEvents.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/CandidatePanel.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Ui/BoundView.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using game_test::g_CharacterEvents;
using game_test::g_Engine;
using KavelEngine::UI::Text;
using kvgame::CandidatePanel;
using kvgame::Character;

namespace
{
std::string CandidateText(Text* text)
{
    return text->get_text() != nullptr ? srt::StringToUTF8(text->get_text()) : "";
}

class CandidatePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartUiTestEngine());
        m_Controller = game_test::StartCharacterGame(40);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(3, 3);
        g_Engine.ownTransforms = true;
        game_test::UseTerms({{"Marriage/Unused", "-"}});
        m_Panel = game_test::NewGameObject<CandidatePanel>();
        game_test::NewObjectWith({m_Panel});
        m_Headline = game_test::NewChild<Text>(m_Panel, kvgame::names::kCandidateTitle);
        auto* group = game_test::NewChild<Text>(m_Panel, kvgame::names::kCandidateScoreGroup);
        m_Group = group->get_gameObject().object();
        m_Score = game_test::NewChild<Text>(group, kvgame::names::kCandidateScorePath);
        m_View = game_test::NewGameObject<kvgame::BoundView>();
        auto* views = srt::Array<kvapi::Ref<kvgame::BoundView>>::New(1);
        views->data()[0] = m_View;
        // Awake finds its views through g_Engine.children, so the array is installed just before
        // the call and removed right after it, which keeps this view out of later searches.
        g_Engine.children = views;
        m_Panel->Awake();
        g_Engine.children = nullptr;
        ASSERT_EQ(m_Panel->headline, m_Headline);
        ASSERT_EQ(m_Panel->weddingScoreLabel, m_Score);
    }
    // The controller pointer is static and would outlive the fixture, so it is cleared before the
    // next test.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }
    // With a null tile the character is placed at the origin and is no tile's occupant.
    Character* Candidate(const char* name, int32_t rank)
    {
        Character* c = game_test::NewCharacter<Character>(m_World, nullptr);
        g_Engine.names[c] = name;
        c->SetRank(rank);
        return c;
    }
    // An object without an entry counts as shown, so only false proves that a change was recorded.
    bool Shown(const void* object)
    {
        const auto found = g_Engine.active.find(object);
        return found == g_Engine.active.end() || found->second;
    }
    // Matching up to the equals sign keeps longer property names out of the count, and also
    // properties logged without a value.
    int Raised(const std::string& property)
    {
        return static_cast<int>(std::count_if(g_CharacterEvents.begin(), g_CharacterEvents.end(),
                                              [&](const std::string& e) { return e.rfind(property + "=", 0) == 0; }));
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    CandidatePanel* m_Panel = nullptr;
    Text* m_Headline = nullptr;
    Text* m_Score = nullptr;
    KavelEngine::GameObject* m_Group = nullptr;
    kvgame::BoundView* m_View = nullptr;
};
} // namespace

// Level 1 scores nothing and hides the score; level 3 scores 1000 and is
// marked with the second literal.
TEST_F(CandidatePanelTest, TheScoreAndTheHeadlineFollowTheCandidateLevel)
{
    struct Case
    {
        int32_t rank;
        std::string score;
        bool shown;
        const char* mark;
    };
    // Rank 2 lies between the two changes: its 500 already shows the group while the mark is still
    // that of rank 1. The scores fit 500 * (rank - 1), which gives the 1500 of rank 4 in the next
    // test.
    for (const Case& c : {Case{1, "0", false, kvgame::names::kCandidateCommonMark},
                          Case{2, "500", true, kvgame::names::kCandidateCommonMark},
                          Case{3, "1000", true, kvgame::names::kCandidateNobleMark}})
    {
        Character* candidate = Candidate("Ilse", c.rank);
        m_Panel->SetCharacter(candidate);
        EXPECT_EQ(CandidateText(m_Score), c.score) << c.rank;
        EXPECT_EQ(Shown(m_Group), c.shown) << c.rank;
        const std::string expected = std::string("Ilse") + kvgame::names::kCandidateHeadSeparator + c.mark +
                                     srt::StringToUTF8(candidate->GetRankTitle());
        EXPECT_EQ(CandidateText(m_Headline), expected) << c.rank;
        EXPECT_EQ(m_View->GetSource(), candidate);
    }
}

// Showing raises every notification once; the same character again
// re-binds and raises nothing; null re-binds the views only.
TEST_F(CandidatePanelTest, TheSameCharacterTwiceDoesNothingAndNullKeepsTheShownTexts)
{
    Character* candidate = Candidate("Ilse", 4);
    game_test::Listen(candidate);
    g_CharacterEvents.clear();
    m_Panel->SetCharacter(candidate);
    EXPECT_EQ(Raised("Score"), 1);
    EXPECT_EQ(Raised("Gold"), 1);
    // Wiped behind the panel's back: had the second call bound the views again, the source would
    // be the candidate.
    m_View->source = nullptr;
    m_Panel->SetCharacter(candidate);
    EXPECT_EQ(Raised("Score"), 1);
    EXPECT_EQ(m_View->GetSource(), nullptr);

    // Set again by hand, so the null expected below can only come from SetCharacter(nullptr).
    m_View->source = candidate;
    const std::string headline = CandidateText(m_Headline);
    m_Panel->SetCharacter(nullptr);
    EXPECT_EQ(m_View->GetSource(), nullptr);
    EXPECT_EQ(m_Panel->GetCharacter(), nullptr);
    EXPECT_EQ(CandidateText(m_Headline), headline);
    EXPECT_EQ(CandidateText(m_Score), "1500");
    EXPECT_TRUE(Shown(m_Group));
}
