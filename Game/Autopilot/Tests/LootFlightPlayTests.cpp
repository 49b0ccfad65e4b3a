// The HUD's loot presenter in the game scene with its flying icon: an
// active presenter flies an item's icon from its source (the player when
// none is given) before the player receives it, shows only a pack's first
// item, lets a kind-0 loot grow, bounce and shrink back without a change
// (its icon stays behind), and 0.4 s after a hand-over during an open
// dialog hides both HUD panels again. A completed quest's reward flies the
// same way, and the reward turn ends only after it has arrived.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "TestSupport/FreshProcess.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using KavelEngine::Vector3;

class LootFlightPlay : public GamePlay
{
protected:
    // The HUD presenter, which the data gives its icon prefab.
    static kvgame::LootPresenter* ActivePresenter(kvgame::MainGameController* game)
    {
        kvgame::LootPresenter* presenter = game->GetLootPresenter();
        if (presenter != nullptr)
            EXPECT_NE(presenter->iconPrefab, nullptr);
        return presenter;
    }
    // The icon flying now: the presenter's last child, or none.
    static KavelEngine::Transform* FlyingIcon(kvgame::LootPresenter* presenter)
    {
        KavelEngine::Transform* own = presenter->get_transform().object();
        const int32_t count = own->get_childCount();
        return count > 0 ? own->GetChild(count - 1).object() : nullptr;
    }
    // The game scene up to the player's first turn, its HUD presenter and its player.
    void EnterWithThePresenter()
    {
        m_Game = EnterGameScene();
        ASSERT_NE(m_Game, nullptr);
        m_Presenter = ActivePresenter(m_Game);
        ASSERT_NE(m_Presenter, nullptr);
        m_Player = m_Game->GetPlayerCharacter();
        ASSERT_NE(m_Player, nullptr);
    }

    kvgame::MainGameController* m_Game = nullptr;
    kvgame::LootPresenter* m_Presenter = nullptr;
    kvgame::Character* m_Player = nullptr;
};
} // namespace

TEST_F(LootFlightPlay, AnActivePresenterFliesTheIconBeforeTheItemArrives)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterWithThePresenter());
            kvgame::MainGameController* game = m_Game;
            kvgame::LootPresenter* presenter = m_Presenter;
            kvgame::Character* player = m_Player;
            const int32_t childrenBefore = presenter->get_transform()->get_childCount();
            // A null source: the icon starts at the player (on the HUD's
            // pixel canvas, the player's screen point); the gold arrives only
            // once the flight has ended.
            const int32_t gold = player->GetGold();
            ASSERT_NE(presenter->GiveLoot(kvgame::ItemDatabase::CreateLoot(5, 10), nullptr), nullptr);
            KavelEngine::Transform* icon = FlyingIcon(presenter);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(presenter->get_transform()->get_childCount(), childrenBefore + 1);
            const Vector3 at = icon->get_position();
            const Vector3 playerAt =
                KavelEngine::Camera::get_main()->WorldToScreenPoint(player->get_transform()->get_position());
            EXPECT_NEAR(at.x, playerAt.x, 1.0f);
            EXPECT_NEAR(at.y, playerAt.y, 1.0f);
            EXPECT_EQ(player->GetGold(), gold);
            StepUntil([player, gold] { return player->GetGold() != gold; }, 600, "the gold's arrival");
            EXPECT_EQ(player->GetGold(), gold + 10);
            StepUntil([presenter, childrenBefore]
                      { return presenter->get_transform()->get_childCount() == childrenBefore; },
                      60, "the icon's end");

            // A pack of gold then score: only the first item is shown and given.
            auto* pack = static_cast<kvgame::LootPack*>(kvgame::ItemDatabase::CreateLootPack(1));
            ASSERT_NE(pack, nullptr);
            pack->GetContents()->Clear();
            pack->GetContents()->Add(kvgame::ItemDatabase::CreateLoot(5, 7));
            pack->GetContents()->Add(kvgame::ItemDatabase::CreateLoot(1, 100));
            const int32_t score = player->GetScore();
            ASSERT_NE(presenter->GiveLoot(pack, nullptr), nullptr);
            EXPECT_EQ(presenter->get_transform()->get_childCount(), childrenBefore + 1);
            StepUntil([presenter, childrenBefore]
                      { return presenter->get_transform()->get_childCount() == childrenBefore; },
                      600, "the pack's icon");
            EXPECT_EQ(player->GetGold(), gold + 17);
            EXPECT_EQ(player->GetScore(), score);

            // Kind 0 (no stat; the database makes none, so a gold loot is
            // renumbered) grows, bounces and shrinks back into its source,
            // where its icon stays; nothing changes.
            kvgame::Loot* nothing = kvgame::ItemDatabase::CreateLoot(5, 5);
            ASSERT_NE(nothing, nullptr);
            nothing->id = 0;
            ASSERT_NE(presenter->GiveLoot(nothing, nullptr), nullptr);
            auto* shrinking = static_cast<KavelEngine::RectTransform*>(FlyingIcon(presenter));
            ASSERT_NE(shrinking, nullptr);
            StepUntil([shrinking] { return shrinking->get_sizeDelta().x > 0.0f; }, 60, "the kind-0 icon's growth");
            StepUntil([shrinking] { return shrinking->get_sizeDelta().x == 0.0f; }, 600, "the kind-0 icon's shrink");
            for (int f = 0; f < 30; ++f)
                Step();
            EXPECT_EQ(player->GetGold(), gold + 17);
            EXPECT_EQ(player->GetScore(), score);
            const int32_t childrenAfter = presenter->get_transform()->get_childCount();
            EXPECT_EQ(childrenAfter, childrenBefore + 1);

            // During an open dialog both HUD panels show for the flight and
            // hide 0.4 s after the icon has gone.
            kvgame::PanelAnimator* scorePanel = game->GetScoreView()->GetPanel();
            kvgame::PanelAnimator* cursorPanel = game->GetMapCursor()->GetPanelAnimator();
            ASSERT_NE(scorePanel, nullptr);
            ASSERT_NE(cursorPanel, nullptr);
            game->GetDialogManager()->SetOpen(true);
            ASSERT_NE(presenter->GiveLoot(kvgame::ItemDatabase::CreateLoot(1, 50), nullptr), nullptr);
            StepUntil([presenter, childrenAfter]
                      { return presenter->get_transform()->get_childCount() == childrenAfter; },
                      600, "the score's icon");
            EXPECT_EQ(player->GetScore(), score + 50);
            EXPECT_TRUE(scorePanel->IsVisible());
            for (int f = 0; f < 18; ++f) // 0.3 s
                Step();
            EXPECT_TRUE(scorePanel->IsVisible());
            for (int f = 0; f < 12; ++f) // past 0.4 s
                Step();
            EXPECT_FALSE(scorePanel->IsVisible());
            EXPECT_FALSE(cursorPanel->IsVisible());
            game->GetDialogManager()->SetOpen(false);
            SettleBeforeTheQuit();
            Finish();
        });
}

TEST_F(LootFlightPlay, AQuestsRewardFliesToTheScoreBeforeTheRewardTurnEnds)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterWithThePresenter());
            kvgame::MainGameController* game = m_Game;
            kvgame::LootPresenter* presenter = m_Presenter;
            kvgame::Character* player = m_Player;
            if (player->statBonus != nullptr)
                player->statBonus->tileLootBonusA = player->statBonus->tileLootBonusB = 0.0f;
            kvgame::Quest* quest = kvgame::QuestFactory::CreateQuestType8();
            ASSERT_NE(quest, nullptr);
            quest->SetPendingReward(300);
            game->GetQuestManager()->AddQuest(quest, nullptr);
            const int32_t children = presenter->get_transform()->get_childCount();
            const int32_t score = player->GetScore();
            // The player can act, so the completion starts the reward turn at once.
            quest->SetCompleted(true);
            EXPECT_FALSE(game->CanPlayerAct());
            StepUntil([presenter, children] { return presenter->get_transform()->get_childCount() > children; },
                      180, "the reward's icon");
            EXPECT_EQ(player->GetScore(), score);
            EXPECT_FALSE(game->CanPlayerAct());
            // The player's turn comes back only once the score has arrived.
            StepUntil([game] { return game->CanPlayerAct(); }, 600, "the player's turn after the reward");
            EXPECT_EQ(player->GetScore(), score + 300);
            EXPECT_EQ(presenter->get_transform()->get_childCount(), children);
            EXPECT_FALSE(game->GetQuestManager()->HasPendingRewards());
            SettleBeforeTheQuit();
            Finish();
        });
}
