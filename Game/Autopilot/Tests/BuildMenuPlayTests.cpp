// The HUD's build menu on the written data: on an empty plot under the
// player it slides in with one option per kind the plot offers, each
// showing its price or the generation that unlocks it; a number key
// chooses an option, a locked one builds nothing, and an affordable one is
// paid for and stands on the player's cell.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/HudParts.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kEmptyPlot = 8;
// The digit keys' codes run on from this one, so option number 3 is 49 + 3 - 1 = 51.
constexpr int kKeyAlpha1 = 49;

class BuildMenuPlay : public GamePlay
{
protected:
    // Takes the number as shown on the key, counted from 1, while OptionAt counts from 0; callers
    // add 1 to an index. It only adds script lines for the next two frames: at m_Frame 200 the key
    // goes down in 201 and up in 202, so nothing happens until the caller steps.
    void NumberKey(int number)
    {
        const int code = kKeyAlpha1 + number - 1;
        Script(std::to_string(m_Frame + 1) + " key-down " + std::to_string(code) + "\n" +
               std::to_string(m_Frame + 2) + " key-up " + std::to_string(code) + "\n");
    }

    // Gives null when the container is missing or has no child at this index. A negative index is
    // not caught, so callers pass 0 or more.
    static kvgame::BuildOption* OptionAt(kvgame::BuildMenu* menu, int index)
    {
        KavelEngine::Transform* options = menu->container;
        if (options == nullptr || index >= options->get_childCount())
            return nullptr;
        return static_cast<kvgame::BuildOption*>(
            options->GetChild(index)->GetComponent<kvgame::BuildOption>().object());
    }
};
} // namespace

TEST_F(BuildMenuPlay, OnAPlotTheMenuOffersItsKindsAndANumberKeyBuildsAnAffordableOne)
{
    // A failed ASSERT inside the first lambda leaves just that lambda, which skips the steps after
    // it, Finish() among them.
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::BuildMenu* menu = game->GetBuildMenu();
            ASSERT_NE(kvapi::Ref<kvgame::BuildMenu>(menu), nullptr);
            ASSERT_NE(menu->GetPanel(), nullptr);
            EXPECT_FALSE(menu->GetPanel()->IsVisible());
            ASSERT_NE(menu->container, nullptr);
            ASSERT_NE(menu->optionPrefab, nullptr);
            ASSERT_NE(kvapi::Ref<kvgame::BuildOption>(menu->optionPrefab->GetComponent<kvgame::BuildOption>()), nullptr);
            kvgame::Character* player = game->GetPlayerCharacter();
            kvgame::WorldMap* map = player->GetWorldMap();
            // Taken before the plot is placed and used again at the end, where the map must hold
            // the new building at this same cell.
            const kvgame::GridCoord cell = player->GetGridPosition();

            // The player's cell becomes an empty plot of the data's prefab.
            kvgame::MapTile* plot = kvgame::TilePrefabCache::CreateTile(kEmptyPlot);
            ASSERT_NE(plot, nullptr);
            kvgame::BuildSite* site = plot->GetComponent<kvgame::BuildSite>().object();
            ASSERT_NE(kvapi::Ref<kvgame::BuildSite>(site), nullptr);
            ASSERT_NE(site->GetBuildableKinds(), nullptr);
            const int32_t offered = site->GetBuildableKinds()->Length();
            // The test needs one locked and one open kind, so fewer than two could never do.
            // Whether both sorts are really there is checked after the loop.
            ASSERT_GE(offered, 2);
            map->PlaceTile(plot, cell, true);
            // The wait for the build ends once the player's tile is no longer this plot, so it has
            // to be this plot first or that wait would pass at once.
            ASSERT_EQ(player->GetTile(), plot);
            game->UpdateHud();
            ASSERT_TRUE(StepUntil([menu] { return menu->get_gameObject()->get_activeInHierarchy(); }, 120, "the menu"));
            Step();
            EXPECT_TRUE(menu->GetPanel()->IsVisible());
            // One child per kind, no more, lets the loop use the same index for the menu's options
            // and the plot's kinds.
            ASSERT_EQ(menu->container->get_childCount(), offered);
            EXPECT_FALSE(srt::StringToUTF8(menu->title->get_text()).empty());

            // Each option builds its kind and shows one tag: the price while
            // the generation allows the kind, the generation otherwise.
            int locked = -1;
            int open = -1;
            for (int32_t i = 0; i < offered; ++i)
            {
                kvgame::BuildOption* option = OptionAt(menu, i);
                ASSERT_NE(option, nullptr) << i;
                const int32_t kind = (*site->GetBuildableKinds())[i];
                EXPECT_EQ(option->GetKind(), kind) << i;
                EXPECT_EQ(option->GetCost(), kvgame::TilePrefabCache::GetSettingValue(kind)) << i;
                EXPECT_EQ(option->GetRequiredGeneration(), kvgame::TilePrefabCache::GetSettingFlag(kind)) << i;
                ASSERT_NE(option->icon, nullptr) << i;
                EXPECT_NE(option->icon->get_sprite(), nullptr) << i;
                // Reaching the required generation is enough: in generation 2 a kind that requires
                // 2 is open and shows its price, while one that requires 3 is locked and shows
                // "3".
                const bool isLocked = game->GetGeneration() < option->GetRequiredGeneration();
                EXPECT_EQ(option->generationTag->get_activeSelf(), isLocked) << i;
                EXPECT_EQ(option->costTag->get_activeSelf(), !isLocked) << i;
                EXPECT_EQ(srt::StringToUTF8((isLocked ? option->generationTagText : option->costTagText)->get_text()),
                          std::to_string(isLocked ? option->GetRequiredGeneration() : option->GetCost()))
                    << i;
                // Only indexes 0 to 5 are taken, so NumberKey is called with 1 to 6.
                if (isLocked && locked < 0 && i < 6)
                    locked = i;
                if (!isLocked && open < 0 && i < 6)
                    open = i;
            }
            ASSERT_GE(open, 0);
            ASSERT_GE(locked, 0);
            kvgame::BuildOption* chosen = OptionAt(menu, open);
            const int32_t kind = chosen->GetKind();
            const int32_t cost = chosen->GetCost();
            // With a price of 0 the gold would be the same before and after, and the last gold
            // check could not tell that anything was paid.
            ASSERT_GT(cost, 0);
            // Enough for the open option with a known rest: at a price of 50 the player holds 57
            // and must end with 7.
            player->SetGold(cost + 7);

            // A locked option only bounces its tag and tells why.
            NumberKey(locked + 1);
            // No change is expected, so there is no condition to wait for. Ten steps carry the key
            // press and release through and leave time for an unwanted build to show.
            for (int f = 0; f < 10; ++f)
                Step();
            EXPECT_EQ(player->GetTile(), plot);
            EXPECT_EQ(player->GetGold(), cost + 7);

            NumberKey(open + 1);
            ASSERT_TRUE(StepUntil([player, plot] { return player->GetTile() != plot; }, 120, "the build"));
            kvgame::MapTile* built = player->GetTile();
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->kind, kind);
            EXPECT_EQ(map->GetTile(cell.x, cell.y), built);
            EXPECT_EQ(player->GetGold(), 7);
            // The game goes on: the player may act again.
            EXPECT_TRUE(StepUntil([game] { return game->CanPlayerAct(); }, 600, "the next turn"))
                << "phase " << game->GetPhase();
            // The replaced plot may be destroyed or just inactive. The null test comes first so
            // that get_gameObject() is not called on a destroyed plot.
            EXPECT_FALSE(kvapi::Ref<kvgame::MapTile>(plot) != nullptr && plot->get_gameObject()->get_activeInHierarchy());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
