/*
 * Checks which clips the sound player plays, and at what volume and pitch, by reading the shots
 * recorded by a fake audio source. The player is reached through static methods that serve one
 * awake instance, so the fixture resets that shared state before and after each test. WakePlayer
 * makes the instance from a set of 49 distinct clips, and Played turns the recorded shots back
 * into clip numbers. Random choices come from values queued in the fakes, which also record the
 * ranges asked for.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Views/SoundPlayer.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::SoundPlayer;

namespace
{
class SoundPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartFeedbackTestEngine());
        SoundPlayer::ResetForTests();
        g_Feedback.audioSource = game_test::NewAlive<KavelEngine::AudioSource>();
        // Clip numbers run from 0 to 48, so 49 is the first one out of range.
        m_Clips = SoundPlayer::ClipArray::New(49);
        for (int i = 0; i < 49; ++i)
            m_Clips->data()[i] = game_test::NewAlive<KavelEngine::AudioClip>();
    }
    void TearDown() override { SoundPlayer::ResetForTests(); }

    // Hands over the fixture's own array, so a test can still change a clip after the player is
    // awake.
    SoundPlayer* WakePlayer()
    {
        auto* player = game_test::NewAlive<SoundPlayer>();
        player->clips = m_Clips;
        player->Awake();
        return player;
    }
    // The clip numbers played so far.
    std::vector<int> Played() const
    {
        std::vector<int> numbers;
        for (const game_test::FakeShot& shot : g_Feedback.shots)
            for (int i = 0; i < m_Clips->Length(); ++i)
                if (m_Clips->data()[i].object() == shot.clip)
                    numbers.push_back(i);
        return numbers;
    }

    SoundPlayer::ClipArray* m_Clips = nullptr;
};

TEST_F(SoundPlayerTest, RequestsThatCannotBeServedAreIgnored)
{
    // No player is awake yet: playing and setting the volume do nothing, and the volume reads 0
    // instead of the 0.3 just asked for.
    SoundPlayer::PlayClip(3, 1.0f, 1.0f);
    SoundPlayer::SetVolume(0.3f);
    EXPECT_EQ(SoundPlayer::GetVolume(), 0.0f);
    EXPECT_TRUE(g_Feedback.shots.empty());
    EXPECT_EQ(g_Feedback.volume, 1.0f);
    WakePlayer();
    m_Clips->data()[5] = nullptr;
    // One past the end, below zero, a null entry and far past the end. The player must check both
    // the range and the clip itself.
    for (int clip : {49, -1, 5, 1000})
        SoundPlayer::PlayClip(clip, 1.0f, 1.0f);
    EXPECT_TRUE(g_Feedback.shots.empty());
    SoundPlayer::PlayClip(48, 1.0f, 1.0f);
    EXPECT_EQ(Played(), (std::vector<int>{48}));
    EXPECT_EQ(g_Feedback.shots[0].volumeScale, 1.0f);
}

TEST_F(SoundPlayerTest, TheStoredSoundSettingIsReadAtEveryPlay)
{
    WakePlayer();
    // The setting multiplies the requested volume: 0.3 at a setting of 0.5 gives 0.15. It changes
    // to 0.8 between the plays, so a value remembered from the first play or from Awake would fail
    // the second check.
    g_Engine.floatPrefs[kvgame::names::kPrefSoundVolume] = 0.5f;
    SoundPlayer::PlayClip(3, 0.3f, 1.0f);
    g_Engine.floatPrefs[kvgame::names::kPrefSoundVolume] = 0.8f;
    SoundPlayer::PlayClip(3, 1.0f, 1.25f);
    ASSERT_EQ(g_Feedback.shots.size(), 2u);
    EXPECT_FLOAT_EQ(g_Feedback.shots[0].volume, 0.15f);
    EXPECT_EQ(g_Feedback.shots[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(g_Feedback.shots[1].volume, 0.8f);
    EXPECT_EQ(g_Feedback.shots[1].pitch, 1.25f);
    SoundPlayer::SetVolume(0.4f);
    EXPECT_EQ(SoundPlayer::GetVolume(), 0.4f);
}

TEST_F(SoundPlayerTest, KindAndLootSoundsPlayTheirClips)
{
    WakePlayer();
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7})
        SoundPlayer::PlayKindSound(kind);
    // Eight kinds give six shots, so two kinds are silent. Clip 26 comes before 25: the clip is
    // not simply the kind plus a constant.
    EXPECT_EQ(Played(), (std::vector<int>{23, 24, 26, 25, 27, 28}));
    // Played reads the whole record, so the kind sounds must go before the loot sounds are
    // checked.
    g_Feedback.shots.clear();
    struct
    {
        int kind, amount;
    } loots[] = {{3, 0}, {3, 5}, {1, 1}, {2, 2}, {4, 9}, {5, 3}, {6, 1}, {7, 1}, {6, -2}};
    for (const auto& l : loots)
    {
        auto* loot = game_test::NewAlive<kvgame::Loot>();
        loot->id = l.kind;
        loot->amount = l.amount;
        SoundPlayer::PlayLootSound(loot);
    }
    // A null loot is ignored like the silent ones: ten calls in all leave five shots.
    SoundPlayer::PlayLootSound(nullptr);
    EXPECT_EQ(Played(), (std::vector<int>{12, 15, 32, 13, 3}));
}

TEST_F(SoundPlayerTest, RandomVariantsDrawTheirClip)
{
    WakePlayer();
    // Each draw is added to the first clip of its group: 7 + 2 = 9, 10 + 1 = 11 and 18 + 1 = 19.
    // The toggle sounds draw nothing, so the last value stays unused and only three ranges are
    // recorded.
    g_Engine.draws = {2, 1, 1, 0};
    SoundPlayer::PlayClip7To9();
    SoundPlayer::PlayClip10Or11();
    SoundPlayer::PlayClip18Or19();
    SoundPlayer::PlayToggleSound(true);
    SoundPlayer::PlayToggleSound(false);
    EXPECT_EQ(Played(), (std::vector<int>{9, 11, 19, 38, 1}));
    // The upper end is excluded: 0 to 3 covers the three clips 7, 8 and 9.
    const std::vector<std::pair<int32_t, int32_t>> ranges = {{0, 3}, {0, 2}, {0, 2}};
    EXPECT_EQ(g_Engine.ranges, ranges);
}

TEST_F(SoundPlayerTest, TheClickDrawsAPitchOnlyOnOne)
{
    WakePlayer();
    // The first click draws 0 and keeps pitch 1 without asking for a float. The second draws 1 and
    // takes its pitch, 1.03, from the range 0.95 to 1.05.
    g_Engine.draws = {0, 1};
    g_Feedback.floatDraws = {1.03f};
    SoundPlayer::PlayClickSound();
    EXPECT_TRUE(g_Feedback.floatRanges.empty());
    SoundPlayer::PlayClickSound();
    EXPECT_EQ(g_Feedback.floatRanges, (std::vector<std::pair<float, float>>{{0.95f, 1.05f}}));
    ASSERT_EQ(g_Feedback.shots.size(), 2u);
    EXPECT_EQ(Played(), (std::vector<int>{0, 0}));
    EXPECT_EQ(g_Feedback.shots[0].pitch, 1.0f);
    EXPECT_EQ(g_Feedback.shots[1].pitch, 1.03f);
}

TEST_F(SoundPlayerTest, ASecondPlayerRemovesItsGameObjectAndTheFirstKeepsItsClips)
{
    // Static, so that the lambda below can use it without a capture.
    static KavelEngine::GameObject* s_SecondObject = nullptr;
    SoundPlayer* first = WakePlayer();
    EXPECT_EQ(g_Engine.keptAcrossLoads.size(), 1u);
    EXPECT_EQ(first->audioSource.object(), g_Feedback.audioSource);
    auto* second = game_test::NewAlive<SoundPlayer>();
    // With only two clips here, clip 40 can sound at the end only if the first player's array is
    // still in use.
    second->clips = SoundPlayer::ClipArray::New(2);
    s_SecondObject = game_test::NewAlive<KavelEngine::GameObject>();
    g_Engine.gameObjectOf = [](ScriptingObject*) { return kvapi::ToBinding(s_SecondObject); };
    second->Awake();
    // The whole game object is destroyed, not just the second player on it.
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{s_SecondObject}));
    EXPECT_EQ(SoundPlayer::GetInstance(), first);
    SoundPlayer::PlayClip(40, 1.0f, 1.0f);
    EXPECT_EQ(Played(), (std::vector<int>{40}));
}
} // namespace
