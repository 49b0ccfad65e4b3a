/*
 * Checks how random names are drawn from an XML text asset, how the XML reader joins text, and how
 * a music fade reaches its stored volume. The name and fade tests run against shared fakes: a test
 * puts an asset, queued draws or a float preference into g_Engine, calls the code, then reads what
 * was recorded in g_Engine or g_Feedback. NameGenerator keeps its lists in statics that outlive a
 * test, so its fixture resets them before and after. Fades are not run by a frame loop; a test
 * steps the recorded routine itself with MoveNext.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Util/XmlDocument.h"
#include "Game/Views/NameGenerator.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"

#include <gtest/gtest.h>

#include <string>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::NameGenerator;

namespace
{
// Five lists of names A<n>-0, A<n>-1, ... with list n holding n + 1 names.
const std::string kNameListsText = R"(<?xml version="1.0" encoding="utf-8"?>
<names>
  <!-- one list per kind of name -->
  <list1><n>One-0</n><n>One-1</n></list1>
  <list2><n>Two-0</n><n>Two-1</n><n>Two-2</n></list2>
  <list3><n>Three-0</n><n>Thr<![CDATA[ee]]>-1</n><n>Three-2</n><n>Three-3</n></list3>
  <list4><n>Four-0</n><n>Four-1</n><n>Four-2</n><n>Four-3</n><n>Four-4</n></list4>
  <list5><n>Fünf-0</n><n>Five-1</n><n>Five-2</n><n>Five-3</n><n>Five-4</n><n>Five-5</n></list5>
</names>)";

class NameGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartFeedbackTestEngine());
        NameGenerator::Reset();
        g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(kNameListsText);
    }
    void TearDown() override { NameGenerator::Reset(); }
};

TEST_F(NameGeneratorTest, CategoriesReadTheirListsAndPickInTheirRange)
{
    // Category numbers do not follow list numbers: 0 reads list1, 1 list3, 2 list4, 3 list5 and 4
    // list2.
    const struct
    {
        int32_t category, draw;
        const char* name;
        int32_t count;
    } cases[] = {
        {0, 1, "One-1", 2}, {1, 1, "Three-1", 4}, {2, 4, "Four-4", 5}, {3, 0, "Fünf-0", 6}, {4, 2, "Two-2", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.category);
        // Only the ranges are cleared between cases; the loads keep adding up, so the check after
        // the loop covers all five requests.
        g_Engine.ranges.clear();
        g_Engine.draws = {c.draw};
        // Draw 1 in list3 also proves that plain text and a CDATA section join into one name, and
        // draw 0 in list5 that a non-ASCII letter survives the conversions.
        EXPECT_EQ(srt::StringToUTF8(NameGenerator::Generate(c.category)), c.name);
        // The upper bound is the number of names, one past the last index: list1 asks for {0, 2}
        // and can use 0 or 1.
        EXPECT_EQ(g_Engine.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, c.count}}));
    }
    // The lists are loaded once, by the first request.
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{kvgame::names::kNameListsPath}));
}

TEST_F(NameGeneratorTest, OtherCategoriesGiveTheFixedTextWithoutADraw)
{
    for (int32_t category : {5, -1, 1000})
        EXPECT_EQ(srt::StringToUTF8(NameGenerator::Generate(category)), kvgame::names::kNoListName);
    EXPECT_TRUE(g_Engine.ranges.empty());
}

TEST_F(NameGeneratorTest, ResetClearsTheListsAndTheNextRequestLoadsAgain)
{
    (void)NameGenerator::Generate(0);
    NameGenerator::Reset();
    // These two fields stand for the document and the lists taken from it.
    EXPECT_EQ(NameGenerator::s_Document, nullptr);
    EXPECT_EQ(NameGenerator::s_List3, nullptr);
    (void)NameGenerator::Generate(0);
    // One load before the reset and one after it.
    EXPECT_EQ(g_Engine.loads.size(), 2u);
}

TEST_F(NameGeneratorTest, BadListTextRaisesAndLoadsNothing)
{
    for (const std::string& text : {std::string("<names><list1>"), std::string(""), std::string("plain words")})
    {
        SCOPED_TRACE(text);
        NameGenerator::Reset();
        // Static, so the characters outlive the loop body while the asset is still registered with
        // the engine.
        static std::string s_Text;
        s_Text = text;
        g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(s_Text);
        EXPECT_ANY_THROW(NameGenerator::Generate(0));
        // A failed parse must not leave a root behind that a later request would take for loaded
        // lists.
        EXPECT_EQ(NameGenerator::s_Root, nullptr);
    }
}

TEST(XmlDocumentTest, InnerTextJoinsTheTextBelowInDocumentOrder)
{
    ASSERT_TRUE(game_test::StartFeedbackTestEngine());
    auto* document = kvapi::NewObject<kvgame::XmlDocument>();
    document->ctor();
    document->LoadXml(srt::StringNew("<a>x<b>y<c>z</c></b><b>second</b>w</a>"));
    kvgame::XmlNode* root = document->get_DocumentElement();
    EXPECT_EQ(srt::StringToUTF8(root->get_Name()), "a");
    // Text nodes and nested elements are visited in order: x, then y and z from the first b, then
    // second, then w.
    EXPECT_EQ(srt::StringToUTF8(root->get_InnerText()), "xyzsecondw");
    // Text counts as a child too: x, b, b and w.
    EXPECT_EQ(root->get_ChildNodes()->get_Count(), 4);
    // Two children are named b; the first in document order is returned, so its text is yz and not
    // second.
    kvgame::XmlNode* b = root->SelectSingleNode(srt::StringNew("b"));
    EXPECT_EQ(srt::StringToUTF8(b->get_InnerText()), "yz");
    EXPECT_EQ(root->SelectSingleNode(srt::StringNew("missing")), nullptr);
    EXPECT_EQ(root->get_ChildNodes()->Item(9), nullptr);
}

class MusicFadeInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartFeedbackTestEngine());
        g_Feedback.audioSource = game_test::NewAlive<KavelEngine::AudioSource>();
        // Differs from the stored volumes used below, so an unchanged 0.9 shows that nothing wrote
        // the volume.
        g_Feedback.volume = 0.9f;
    }
};

TEST_F(MusicFadeInTest, ASilentMusicSettingStartsNoFade)
{
    g_Engine.floatPrefs[kvgame::names::kPrefMusicVolume] = 0.0f;
    auto* fade = game_test::NewGameObject<kvgame::MusicFadeIn>();
    fade->Start();
    EXPECT_TRUE(g_Feedback.routines.empty());
    EXPECT_EQ(g_Feedback.volume, 0.9f);
}

TEST_F(MusicFadeInTest, TheFadeRisesAlongItsDurationAndEndsAtTheStoredVolume)
{
    g_Engine.floatPrefs[kvgame::names::kPrefMusicVolume] = 0.8f;
    g_Engine.deltaTime = 1.0f / 60.0f;
    auto* fade = game_test::NewGameObject<kvgame::MusicFadeIn>();
    EXPECT_EQ(fade->duration, 5.0f);
    fade->duration = 2.0f;
    fade->Start();
    ASSERT_EQ(g_Feedback.routines.size(), 1u);
    auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines[0]);
    // 60 frames of 1/60 s are 1 s of the 2 s fade, so the volume is half of 0.8.
    for (int frame = 0; frame < 60; ++frame)
        ASSERT_TRUE(routine->MoveNext());
    EXPECT_NEAR(g_Feedback.volume, 0.4f, 1e-4f);
    auto* wait = static_cast<KavelEngine::WaitForSeconds*>(routine->get_Current());
    // The routine waits for half a frame's time between steps.
    EXPECT_FLOAT_EQ(wait->m_Duration, 0.5f / 60.0f);
    int frames = 60;
    // The count goes on from 60, and the call that returns false is not counted. 2 s make 120
    // frames, give or take one for rounding in the summed frame times.
    while (routine->MoveNext())
        ++frames;
    EXPECT_FLOAT_EQ(g_Feedback.volume, 0.8f);
    EXPECT_NEAR(frames, 120, 1);
}
TEST_F(MusicFadeInTest, NoDurationSetsTheStoredVolumeAtOnce)
{
    g_Engine.floatPrefs[kvgame::names::kPrefMusicVolume] = 0.6f;
    g_Engine.deltaTime = 0.0f; // a paused first frame
    auto* fade = game_test::NewGameObject<kvgame::MusicFadeIn>();
    // With a frame time of zero as well, elapsed time over duration would be 0 / 0, so the routine
    // has to set the volume and finish in its first step.
    fade->duration = 0.0f;
    fade->Start();
    ASSERT_EQ(g_Feedback.routines.size(), 1u);
    auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines[0]);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(g_Feedback.volume, 0.6f);
}
} // namespace
