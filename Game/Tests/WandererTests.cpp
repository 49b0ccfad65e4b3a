/*
 * Plays a wanderer's turns on a small map and checks when it picks a new target tile, what it does
 * without one, and what its save record holds. The fake engine hands out the numbers queued in
 * g_Engine.draws and notes the requested bounds in g_Engine.ranges, so an entry in ranges after
 * PlanMove is the sign that a target was drawn. The fixture builds the map before the character,
 * and Start must run before PlanMove because it fills the countdown.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tests/CharacterFakes.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using kvgame::TileKindWanderer;

namespace
{
// A 6 x 6 map with two tiles of kind 17 and a wanderer's character at (0, 0).
class WandererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(6, 6);
        m_World.Put<game_test::RecordingTile>(4, 1, 17);
        m_World.Put<game_test::RecordingTile>(2, 5, 17);
        m_Character = game_test::NewCharacter<kvgame::Character, TileKindWanderer>(m_World, m_World.Tile(0, 0));
        m_Wanderer = static_cast<TileKindWanderer*>(m_Character->GetMover());
        // The two tiles put on the map above have this kind, so they are the candidates a draw
        // picks from.
        m_Wanderer->targetKind = 17;
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // The turns (from 1) on which a new target was chosen.
    std::vector<int32_t> ChoiceTurns(int32_t interval, int32_t turns)
    {
        m_Wanderer->moveInterval = interval;
        m_Wanderer->Start();
        EXPECT_TRUE(m_Wanderer->IsCountdownFull());
        std::vector<int32_t> chosen;
        for (int32_t turn = 1; turn <= turns; ++turn)
        {
            // The draw alternates between 1 on odd turns and 0 on even ones, so both candidate
            // tiles get picked. Clearing ranges just before PlanMove ties a recorded draw to this
            // turn alone.
            g_Engine.draws = {turn % 2};
            g_Engine.ranges.clear();
            m_Wanderer->PlanMove(0, false);
            if (!g_Engine.ranges.empty())
            {
                chosen.push_back(turn);
                EXPECT_TRUE(m_Wanderer->IsCountdownFull());
                const kvgame::GridCoord at = m_Wanderer->GetDestination();
                EXPECT_EQ(m_Wanderer->GetNextTile(), m_World.map->GetTileAt(at));
                EXPECT_EQ(m_World.map->GetTileAt(at)->kind, 17);
            }
            else
                EXPECT_EQ(m_Wanderer->GetNextTile(), m_Character->GetTile());
        }
        return chosen;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::Character* m_Character = nullptr;
    TileKindWanderer* m_Wanderer = nullptr;
};
} // namespace

TEST_F(WandererTest, ANewTargetIsChosenEveryIntervalOfTurns)
{
    EXPECT_EQ(ChoiceTurns(2, 6), (std::vector<int32_t>{2, 4, 6}));
    // A fresh world between the cases keeps the countdown and destination of the last one out of
    // the next.
    SetUp();
    EXPECT_EQ(ChoiceTurns(3, 7), (std::vector<int32_t>{3, 6}));
    SetUp();
    EXPECT_EQ(ChoiceTurns(1, 3), (std::vector<int32_t>{1, 2, 3}));
    SetUp();
    // An interval of 0 acts like 1: a target is chosen on each turn.
    EXPECT_EQ(ChoiceTurns(0, 2), (std::vector<int32_t>{1, 2}));
}

// Without a tile of its kind the wanderer keeps its destination and counts
// down again instead of drawing from an empty list.
TEST_F(WandererTest, WithoutTargetsTheDestinationIsKept)
{
    m_Wanderer->targetKind = 99;
    // With an interval of 1 the first PlanMove already falls on a choosing turn, so the empty
    // candidate list is met at once.
    m_Wanderer->moveInterval = 1;
    m_Wanderer->Start();
    m_Wanderer->SetDestination(kvgame::GridCoord{3, 3});
    m_Wanderer->PlanMove(0, false);
    EXPECT_EQ(m_Wanderer->GetDestination().x, 3);
    EXPECT_EQ(m_Wanderer->GetNextTile(), m_Character->GetTile());
    EXPECT_TRUE(m_Wanderer->IsCountdownFull());
}

// The record adds turnsLeft as an int32; a negative one chooses next turn.
TEST_F(WandererTest, TheRecordKeepsTheTurnsLeftAndTheLoadFindsTheTargets)
{
    m_Wanderer->moveInterval = 4;
    m_Wanderer->Start();
    m_Wanderer->PlanMove(0, false);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { m_Wanderer->SaveState(w); });
    ASSERT_GE(bytes.size(), 4u);
    // The interval of 4 less the one planned turn leaves 3, stored with its low byte first as the
    // last four bytes of the record.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{3, 0, 0, 0}));
    // Both fields are wiped so that the values seen after the load can only come from the load:
    // the count from the bytes, the targets from a new search of the map.
    m_Wanderer->targets = nullptr;
    m_Wanderer->turnsLeft = 0;
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { m_Wanderer->LoadState(r, 7); });
    EXPECT_EQ(m_Wanderer->turnsLeft, 3);
    ASSERT_NE(m_Wanderer->targets, nullptr);
    EXPECT_EQ(m_Wanderer->targets->get_Count(), 2);

    std::vector<uint8_t> negative = bytes;
    // Four 0xFF bytes read back as -1.
    std::fill(negative.end() - 4, negative.end(), uint8_t{0xFF});
    game_test::ReadFrom(negative, [&](srt::BinaryReader* r) { m_Wanderer->LoadState(r, 7); });
    g_Engine.ranges.clear();
    m_Wanderer->PlanMove(0, false);
    EXPECT_EQ(g_Engine.ranges.size(), 1u);
    EXPECT_TRUE(m_Wanderer->IsCountdownFull());
}
