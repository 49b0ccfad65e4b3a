#pragma once

// The fixture of the tile tests that need the player: a 10 x 10 map with the
// player at (5, 5) and a sound player; the tiles' turn ends are recorded.
// Test code only.
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_test
{
class PlayerMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartTileTestEngine());
        m_Controller = StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        InstallSoundPlayer();
        g_TurnEnds.clear();
        m_World.Build(10, 10);
        m_Player = NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(5, 5));
        m_Player->animator = NewAlive<KavelEngine::Component>();
        m_Controller->player = m_Player;
        g_Characters.animatorCalls.clear();
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    static std::vector<std::string> Run(srt::Object* routine) { return RunRoutine(routine); }
    size_t Finishes() const { return g_TurnEnds.size(); }

    kvgame::MainGameController* m_Controller = nullptr;
    TestWorld m_World;
    kvgame::Character* m_Player = nullptr;
};
} // namespace game_test
