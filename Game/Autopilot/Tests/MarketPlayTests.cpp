#include "Game/Autopilot/Autopilot.h"
#include "Game/Autopilot/GameRules.h"
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/DialogManager.h"
#include "Game/World/MarketScreen.h"
#include "Game/World/MarketStall.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "TestSupport/FreshProcess.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
namespace names = kvgame::names;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

class MarketPlay : public GamePlay
{
protected:
    // A market of kind `kind` selling `goods` at gold prices, off the map.
    static kvgame::MarketTile* NewMarket(int32_t kind, std::initializer_list<std::pair<int32_t, int32_t>> goods)
    {
        auto* object = kvapi::NewObject<KavelEngine::GameObject>();
        object->ctor(srt::StringNew("Test Market"));
        auto* market = static_cast<kvgame::MarketTile*>(object->AddComponent<kvgame::MarketTile>().object());
        market->kind = kind;
        for (const auto& [id, price] : goods)
        {
            market->GetOffers()->Add(id > 0 ? kvgame::ItemDatabase::CreateEquipment(id) : nullptr);
            market->GetPrices()->Add(id > 0 ? kvgame::ItemDatabase::CreateLoot(5, price) : nullptr);
        }
        return market;
    }

    static Vector2 LocalOf(kvgame::Character* c)
    {
        const Vector3 at = c->get_transform()->get_localPosition();
        return {at.x, at.y};
    }
    static bool Near(Vector2 a, Vector2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; }
};
} // namespace

// Entering a market opens dialog 3 with its tile: each stall shows its good
// and price, an empty entry's stall hides, and the figure walks from the
// entrance to the centre. A first tap walks to the stall's point (its
// rectangle's bottom-left corner + (0.8, -1.0)) and shows the good; a second
// buys: too little gold keeps everything, exactly the price leaves 0 gold,
// hands the good over and empties the entry, and taps while buying are
// ignored. Leaving during a walk walks out and closes; a market whose
// regular slots are full keeps its good and the gold. A panel without a
// default action is closed by the autopilot.
TEST_F(MarketPlay, AStallIsChosenThenBoughtAndLeavingWalksOutBeforeClosing)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::Character* player = game->GetPlayerCharacter();
            kvgame::DialogManager* dialogs = game->GetDialogManager();
            auto* screen = static_cast<kvgame::MarketScreen*>(dialogs->GetDialog(kvgame::DialogId::Market));
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(srt::ClassIsSubclassOf(screen->klass, srt::ClassOf<kvgame::MarketScreen>()));
            KavelEngine::Transform* home = player->get_transform()->get_parent().object();

            kvgame::MarketTile* market = NewMarket(53, {{12, 7}, {40, 3}, {0, 0}});
            Step(); // the market wakes
            market->Enter();
            ASSERT_TRUE(dialogs->IsOpen());
            EXPECT_EQ(dialogs->GetCurrentDialog(), screen);
            EXPECT_EQ(screen->GetMarket(), market);
            EXPECT_TRUE(screen->GetStall(0)->get_gameObject()->get_activeSelf());
            EXPECT_TRUE(screen->GetStall(1)->get_gameObject()->get_activeSelf());
            EXPECT_FALSE(screen->GetStall(2)->get_gameObject()->get_activeSelf());
            EXPECT_EQ(screen->GetStall(0)->GetGood(), market->GetOffers()->get_Item(0));
            EXPECT_EQ(screen->GetStall(1)->GetPrice(), market->GetPrices()->get_Item(1));
            EXPECT_FALSE(screen->GetStall(0)->IsHighlighted());
            EXPECT_EQ(screen->GetWalkingCount(), 1);
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 300, "the entry");
            EXPECT_TRUE(Near(LocalOf(player), screen->GetCentrePoint()));

            // The walk point of a stall: (0.8, -1.0) world units from its
            // rectangle's bottom-left corner. The screen lies on a canvas
            // drawn through the map camera, whose zoom has changed the
            // canvas's world scale since the points were taken, so the
            // offset is checked in the stage's units by its direction.
            auto* rect = static_cast<KavelEngine::RectTransform*>(screen->GetStall(0)->get_transform().object());
            srt::Array<Vector3>* corners = kvapi::NewArray<Vector3>(4);
            rect->GetWorldCorners(corners);
            const Vector3 corner = screen->stageRoot->InverseTransformPoint((*corners)[0]);
            const Vector2 offset{screen->GetWalkPoint(0).x - corner.x, screen->GetWalkPoint(0).y - corner.y};
            EXPECT_GT(offset.x, 0.0f);
            EXPECT_NEAR(offset.y / offset.x, -1.0f / 0.8f, 1e-3f);

            // First tap: the walk there, the good shown.
            screen->SelectStall(0);
            EXPECT_EQ(screen->GetSelected(), 0);
            EXPECT_TRUE(screen->GetStall(0)->IsHighlighted());
            EXPECT_EQ(screen->GetWalkingCount(), 1);
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 300, "the walk to the stall");
            EXPECT_TRUE(Near(LocalOf(player), screen->GetWalkPoint(0)));
            EXPECT_FALSE(player->IsFacingLeft());

            // Too little gold: nothing changes hands.
            player->SetGold(6);
            screen->SelectStall(0);
            Step();
            EXPECT_EQ(player->GetGold(), 6);
            EXPECT_NE(screen->GetStall(0)->GetGood(), nullptr);
            EXPECT_TRUE(screen->IsInputEnabled());

            // Exactly the price: bought; taps while buying are ignored.
            player->SetGold(7);
            kvgame::Item* good = screen->GetStall(0)->GetGood();
            screen->SelectStall(0);
            EXPECT_FALSE(screen->IsInputEnabled());
            EXPECT_EQ(player->GetGold(), 0);
            EXPECT_EQ(screen->GetStall(0)->GetGood(), nullptr);
            screen->SelectStall(1);
            EXPECT_EQ(screen->GetSelected(), 0);
            StepUntil([screen] { return screen->IsInputEnabled(); }, 600, "the hand-over");
            EXPECT_EQ(market->GetOffers()->get_Item(0), nullptr);
            EXPECT_TRUE(player->HasEquipment(12));
            EXPECT_NE(good, nullptr);

            // Leaving while walking to another stall: out, then closed.
            screen->SelectStall(1);
            Step();
            EXPECT_EQ(screen->GetWalkingCount(), 1);
            screen->Leave();
            EXPECT_EQ(screen->GetSelected(), -1);
            EXPECT_FALSE(screen->GetStall(1)->IsHighlighted());
            EXPECT_TRUE(dialogs->IsOpen());
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 300, "the walk out");
            EXPECT_TRUE(Near(LocalOf(player), screen->GetStandPoint()));
            StepUntil([dialogs] { return !dialogs->IsOpen(); }, 300, "the close");
            EXPECT_EQ(player->get_transform()->get_parent().object(), home);

            // Again: the sold stall hides; with both regular slots full the
            // purchase keeps the good and the gold.
            player->SetSlot2(kvgame::ItemDatabase::CreateEquipment(5));
            player->SetSlot3(kvgame::ItemDatabase::CreateEquipment(6));
            player->SetGold(50);
            market->Enter();
            EXPECT_FALSE(screen->GetStall(0)->get_gameObject()->get_activeSelf());
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 300, "the entry");
            screen->SelectStall(1);
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 300, "the walk to the stall");
            screen->SelectStall(1);
            Step();
            EXPECT_EQ(player->GetGold(), 50);
            EXPECT_NE(screen->GetStall(1)->GetGood(), nullptr);

            // The autopilot closes a panel that has no default action.
            kvauto::AutopilotRules().clear();
            kvauto::AddGameAutopilotRules();
            struct Quiet final : kvauto::AutopilotHost
            {
                void Key(int32_t, bool) override { ADD_FAILURE() << "a key"; }
                void MouseButton(int32_t, bool, double, double) override {}
                void Touch(int32_t, int64_t, double, double) override {}
                void RequestScreenshot(const std::string&) override {}
                void Print(const std::string&) override {}
                void EndRun(int) override {}
            } host;
            for (int i = 0; i < 300 && dialogs->IsOpen(); ++i)
                Step([&](int frame) { kvauto::RunAutopilot(frame, 3, host); });
            EXPECT_FALSE(dialogs->IsOpen());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
