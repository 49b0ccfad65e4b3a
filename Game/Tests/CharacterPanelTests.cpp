/*
 * Drives a CharacterPanel through a fixture that rebuilds the controller, a 3 by 3 tile world and
 * a panel before each test. The fake engine records active states by object, so a test changes a
 * character's slots or calls the panel and then reads back what is shown or dropped. The panel
 * follows slot changes only while it holds the character, and it refuses a drop while a dialog is
 * open, while a tooltip shows, or when its character is not the player.
 */
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/TooltipSource.h"

#include <gtest/gtest.h>

namespace
{
using game_test::g_Engine;
using kvgame::Character;
using kvgame::CharacterPanel;
using kvgame::PlayerCharacter;

class CharacterPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Controller = game_test::StartCharacterGame(40);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(3, 3);
        m_Panel = game_test::NewGameObject<CharacterPanel>();
        // Two indicators, matched by index to slots 0 and 1 of the character.
        m_Panel->slotIndicators = srt::Array<KavelEngine::GameObject*>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            m_Panel->slotIndicators->data()[i] = game_test::NewAlive<KavelEngine::GameObject>();
        m_Panel->equipmentIndicator = game_test::NewAlive<KavelEngine::GameObject>();
    }
    // The instance is static and would otherwise carry this test's controller into the next test.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }
    static bool Shown(const void* object)
    {
        // An object the engine has no record of reads as hidden, so a false result does not prove
        // that it was switched off.
        const auto found = g_Engine.active.find(object);
        return found != g_Engine.active.end() && found->second;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    CharacterPanel* m_Panel = nullptr;
};

TEST_F(CharacterPanelTest, ThePanelShowsOnlyWithACharacterAndItsFirstSlotsIndicated)
{
    Character* character = game_test::NewCharacter<Character>(m_World, m_World.Tile(1, 1));
    character->SetSlot1(game_test::NewEquipment(61));
    m_Panel->SetCharacter(character);
    EXPECT_TRUE(Shown(m_Panel));
    EXPECT_FALSE(Shown(m_Panel->slotIndicators->data()[0]));
    EXPECT_TRUE(Shown(m_Panel->slotIndicators->data()[1]));
    EXPECT_TRUE(Shown(m_Panel->equipmentIndicator));
    // SetCharacter is not called again here, so the indicators can only change if the panel hears
    // of it from the character.
    character->SetSlot1(nullptr);
    EXPECT_FALSE(Shown(m_Panel->slotIndicators->data()[1]));
    EXPECT_FALSE(Shown(m_Panel->equipmentIndicator));
    m_Panel->SetCharacter(nullptr);
    EXPECT_FALSE(Shown(m_Panel));
    // The old character no longer reaches the panel.
    character->SetSlot0(game_test::NewEquipment(62));
    EXPECT_FALSE(Shown(m_Panel->slotIndicators->data()[0]));
}

TEST_F(CharacterPanelTest, OnlyThePlayerDropsItsLastSlotsAndNotWhileADialogIsOpen)
{
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    m_Controller->dialogManager = dialogs;
    auto* player = game_test::NewCharacter<PlayerCharacter>(m_World, m_World.Tile(1, 1));
    player->mover = nullptr;
    player->SetSlot2(game_test::NewEquipment(2));
    player->SetSlot3(game_test::NewEquipment(3));
    m_Panel->SetCharacter(player);
    dialogs->isOpen = true;
    // The index counts within the second pair: 1 means slot 3 and 0 means slot 2.
    m_Panel->DropEquipmentSlot(1);
    EXPECT_NE(player->GetSlot3(), nullptr);
    dialogs->isOpen = false;
    m_Panel->DropEquipmentSlot(1);
    EXPECT_EQ(player->GetSlot3(), nullptr);
    EXPECT_NE(player->GetSlot2(), nullptr);
    EXPECT_EQ(m_World.Tile(1, 1)->Dropped()->get_Count(), 1);

    // Nor while a tooltip shows.
    player->SetSlot3(game_test::NewEquipment(3));
    auto* tip = game_test::NewGameObject<kvgame::Tooltip>();
    kvgame::Tooltip::instance = tip;
    g_Engine.active[tip] = true;
    m_Panel->DropEquipmentSlot(1);
    EXPECT_NE(player->GetSlot3(), nullptr);
    // Cleared before the last case, so that the refusal there can only come from the character not
    // being a player.
    kvgame::Tooltip::instance = nullptr;

    Character* other = game_test::NewCharacter<Character>(m_World, m_World.Tile(1, 1));
    other->SetSlot2(game_test::NewEquipment(2));
    m_Panel->SetCharacter(other);
    m_Panel->DropEquipmentSlot(0);
    EXPECT_NE(other->GetSlot2(), nullptr);
}
} // namespace
