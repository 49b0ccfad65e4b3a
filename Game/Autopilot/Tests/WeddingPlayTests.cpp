// A whole wedding on the data tool's game scene: the generation change
// makes the heir and the parent copy, and the chain of board, new
// generation and walk out closes the screen once with time running.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Autopilot/Tests/TownPlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Text.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{
class WeddingPlay : public GamePlay
{
};

int32_t CountOfId(kvgame::Character* c, int32_t id)
{
    int32_t n = 0;
    for (int32_t i = 0; i < c->GetEquipment()->Length(); ++i)
        if (kvgame::Equipment* piece = c->GetEquipment()->data()[i]; piece != nullptr && piece->id == id)
            ++n;
    return n;
}
} // namespace

// The candidate asks for the family's first piece, of which the player
// carries two: once the board shows, the parent copy has the player's years
// and first two pieces, the heir is born this year with empty first slots,
// is the town's champion and has given up both pieces. Generation 4 becomes
// 5, whose reward pauses the world until its message closes and whose
// places the gallery announces; the screen closes once, sixteen years on,
// with the time scale at 1.
TEST_F(WeddingPlay, AWeddingMakesTheHeirAndItsChainClosesTheScreenOnceWithTimeRunning)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::Character* me = game->GetPlayerCharacter();
            ASSERT_NE(me, nullptr);
            ASSERT_TRUE(srt::ObjectIsInstanceOf(me, srt::ClassOf<kvgame::PlayerCharacter>()));
            auto* heir = static_cast<kvgame::PlayerCharacter*>(me);
            kvgame::TownTile* town = TownBesidePlayer(me);
            ASSERT_NE(town, nullptr) << "no town beside the player";
            town->SetLevel(2);
            town->candidateSlots = 1;
            town->SetFreeMarriage(false);
            town->RefreshCandidates(true);
            ASSERT_EQ(town->GetCandidates()->get_Count(), 1);
            kvgame::Character* bride = town->GetCandidates()->get_Item(0);
            bride->price = kvgame::ItemDatabase::CreateEquipment(1);
            kvgame::Equipment* kept = kvgame::ItemDatabase::CreateEquipment(12);
            me->SetSlot(0, kept);
            me->SetSlot(2, kvgame::ItemDatabase::CreateEquipment(1));
            me->SetSlot(3, kvgame::ItemDatabase::CreateEquipment(1));
            kvgame::Equipment* first = me->GetEquipment()->data()[0];
            kvgame::Equipment* second = me->GetEquipment()->data()[1];
            const int32_t birthYear = me->GetLifespan()->GetBirthYear();
            const int32_t totalYears = me->GetLifespan()->GetTotalYears();
            kvgame::TownTile* oldHome = heir->GetHomeTown();
            game->SetGeneration(4);
            const int32_t year = game->GetYear();

            kvgame::DialogManager* dialogs = game->GetDialogManager();
            auto* screen = static_cast<kvgame::MarriageScreen*>(dialogs->GetDialog(kvgame::DialogId::Marriage));
            ASSERT_NE(screen, nullptr);
            dialogs->Open(kvgame::DialogId::Marriage, town);
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 900,
                      "the walk to the stand");
            ASSERT_TRUE(screen->canAfford->data()[0]);
            screen->Select(0);
            Step();
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 900, "the walk to the candidate");
            screen->Select(0);
            kvgame::PrizeBoard* board = screen->prizeBoard;
            ASSERT_NE(board, nullptr);
            ASSERT_TRUE(StepUntil([board] { return board->GetPanel() != nullptr && board->GetPanel()->IsVisible(); },
                                  3000, "the prize board"));

            kvgame::Character* parent = screen->parentCopy;
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->GetLifespan()->GetBirthYear(), birthYear);
            EXPECT_EQ(parent->GetLifespan()->GetTotalYears(), totalYears);
            EXPECT_EQ(parent->GetEquipment()->data()[0], first);
            EXPECT_EQ(parent->GetEquipment()->data()[1], second);
            EXPECT_EQ(parent->GetEquipment()->data()[2], nullptr) << "the board takes the last two";
            EXPECT_EQ(me->GetEquipment()->data()[0], nullptr);
            EXPECT_EQ(me->GetEquipment()->data()[1], nullptr);
            EXPECT_EQ(CountOfId(me, 1), 0) << "every first piece is given up";
            EXPECT_EQ(me->GetLifespan()->GetBirthYear(), year);
            EXPECT_EQ(heir->GetHomeTown(), town);
            EXPECT_EQ(town->GetChampion(), me);
            if (oldHome != nullptr && oldHome != town)
                EXPECT_NE(oldHome->GetChampion(), me);

            // The name box keeps its name; the board picks by itself; every
            // later message takes its first button.
            StepUntil([] { return kvgame::MessageBox::IsShowing(); }, 600, "the name box");
            bool paused = false;
            std::set<std::string> toasted;
            kvgame::ToastPanel* toasts = game->GetToastPanel();
            board->AutoPick();
            StepUntil(
                [&]
                {
                    paused = paused || KavelEngine::Time::get_timeScale() == 0.0f;
                    if (toasts != nullptr && toasts->runningRoutine != nullptr && toasts->titleLabel != nullptr &&
                        toasts->titleLabel->get_text() != nullptr)
                        toasted.insert(srt::StringToUTF8(toasts->titleLabel->get_text()));
                    if (kvgame::MessageBox::IsShowing())
                        kvgame::MessageBox::s_Instance->buttons->data()[0]->get_onClick()->Invoke();
                    return !dialogs->IsOpen();
                },
                20000, "the screen's closing");
            EXPECT_FALSE(screen->IsOpen());
            EXPECT_EQ(game->GetGeneration(), 5);
            EXPECT_EQ(game->GetYear(), year + 16);
            EXPECT_TRUE(paused) << "the generation reward pauses the world";
            // The controller's gallery announced the places generation 5 unlocks.
            ASSERT_NE(game->generationGallery, nullptr);
            srt::Array<kvapi::Ref<kvgame::GalleryEntry>>* entries =
                game->generationGallery->page0Root->GetComponentsInChildren<kvgame::GalleryEntry>(true);
            int announced = 0;
            for (int32_t i = 0; entries != nullptr && i < entries->Length(); ++i)
            {
                kvgame::GalleryEntry* entry = entries->data()[i].object();
                if (entry->placePrefab == nullptr || entry->GetRequiredGeneration() != 5)
                    continue;
                kvapi::Ref<kvgame::MapTile> place = entry->placePrefab->GetComponent<kvgame::MapTile>();
                ASSERT_NE(place, nullptr);
                EXPECT_EQ(toasted.count(srt::StringToUTF8(place->GetName())), 1u)
                    << srt::StringToUTF8(place->GetName());
                ++announced;
            }
            EXPECT_GT(announced, 0);
            EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            // Closed once: nothing opens it again.
            for (int f = 0; f < 120; ++f)
                Step();
            EXPECT_FALSE(dialogs->IsOpen());
            EXPECT_EQ(game->GetGeneration(), 5);
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
