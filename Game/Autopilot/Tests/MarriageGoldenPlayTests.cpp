// The marriage screen as the data tool writes it, drawn on the OpenGL ES
// device at 256 x 144: a town beside the player with three candidates, the
// second chosen. Its badges read the asked score and the player's own, the
// markers show who is affordable, and the frame matches its golden; a
// second tap on that candidate deals the prize board, whose frame matches
// its own golden.
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Both the screen the scene starts on and the two frame read-backs take their size from these
// constants, so changing either one calls for new goldens.
constexpr int kMarriageWidth = 256;
constexpr int kMarriageHeight = 144;
constexpr char kMarriageGoldenName[] = "MarriageSecondChosen";
constexpr char kPrizeBoardGoldenName[] = "PrizeBoardDealt";

class MarriageGoldenPlay : public FramePlay
{
};

// A missing badge or label reads as "(none)", so a comparison with "900" fails with a readable
// message instead of crashing on a null pointer.
std::string TextOf(kvgame::FocusHighlight* badge)
{
    return badge != nullptr && badge->label != nullptr ? srt::StringToUTF8(badge->GetText()) : std::string("(none)");
}

// Reads the object's own active flag, which says nothing about hidden parents. Null counts as not
// shown, so a check that a part is hidden means something only after the part is known to exist.
bool Shown(KavelEngine::Component* part)
{
    return part != nullptr && part->get_gameObject()->get_activeSelf();
}
} // namespace

TEST_F(MarriageGoldenPlay, ThreeCandidatesWithTheSecondChosenShowItsPriceAndMatchTheGolden)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            // A fatal failure inside the helper returns only from the helper. The wrapper ends
            // this lambda too, before m_GameController is used.
            ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kMarriageWidth, kMarriageHeight, "2024-05-14", "169"));
            kvgame::Character* me = m_GameController->GetPlayerCharacter();
            ASSERT_NE(me, nullptr);
            ASSERT_NE(me->GetWorldMap(), nullptr);
            // A town of three candidates on a cell the player may step to.
            int32_t way = 0;
            // Zero means no way found. The loop stops at the first open direction: with 1 blocked
            // and 2 open, way becomes 2 and direction 3 is never tried.
            for (int32_t d = 1; d <= 4 && way == 0; ++d)
                if (me->GetMover()->CanMove(d))
                    way = d;
            ASSERT_NE(way, 0) << "the player cannot step anywhere";
            const kvgame::GridCoord cell = kvgame::GridCoord::Step(me->GetGridPosition(), way);
            kvgame::MapTile* built = me->GetWorldMap()->CreateTileAt(52, cell, true);
            ASSERT_NE(built, nullptr);
            // The static_cast that follows checks nothing at run time, so the tile's class has to
            // be proved first.
            ASSERT_TRUE(srt::ObjectIsInstanceOf(built, srt::ClassOf<kvgame::TownTile>()));
            auto* town = static_cast<kvgame::TownTile*>(built);
            town->SetLevel(2);
            // The slot count is set before the refresh that fills the list. The check for exactly
            // three candidates then makes indices 0 to 2 valid in the loops below.
            town->candidateSlots = 3;
            town->SetFreeMarriage(false);
            town->RefreshCandidates(true);
            srt::List<kvgame::Character*>* candidates = town->GetCandidates();
            ASSERT_EQ(candidates->get_Count(), 3);
            // Too dear, 900 and 100 score, of a player with 1,400.
            const int32_t asked[3] = {5000, 900, 100};
            for (int32_t i = 0; i < 3; ++i)
                candidates->get_Item(i)->price = kvgame::ItemDatabase::CreateLoot(1, asked[i]);
            // With no discount the price badge has to read the full 900. A player without a
            // statBonus has nothing to clear.
            if (me->statBonus != nullptr)
                me->statBonus->priceDiscount = 0.0f;
            me->SetScore(1400);

            kvgame::DialogManager* dialogs = m_GameController->GetDialogManager();
            auto* screen = static_cast<kvgame::MarriageScreen*>(dialogs->GetDialog(kvgame::DialogId::Marriage));
            ASSERT_NE(screen, nullptr);
            dialogs->Open(kvgame::DialogId::Marriage, town);
            // An open screen is not enough, because candidates may still be walking to their
            // places. Both conditions must hold in the same frame, within the limit of 900.
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 900,
                      "the walk to the stand");
            ASSERT_EQ(screen->town, town);
            ASSERT_NE(screen->slotMarkers, nullptr);
            // Against a score of 1,400, the 5,000 asked in slot 0 is out of reach, while 900 and
            // 100 are not.
            const bool affordable[3] = {false, true, true};
            for (int32_t i = 0; i < 3; ++i)
            {
                KavelEngine::GameObject* marker = screen->slotMarkers->data()[i];
                ASSERT_NE(marker, nullptr) << "slot " << i;
                EXPECT_EQ(marker->get_activeSelf(), affordable[i]) << "slot " << i;
                // While the screen is open the candidates hang under its stage root. The loop
                // after Leave checks the reverse: back under the town, and inactive.
                EXPECT_EQ(candidates->get_Item(i)->get_transform()->get_parent().object(), screen->stageRoot)
                    << "slot " << i;
            }
            ASSERT_NE(screen->priceBadge, nullptr);
            ASSERT_NE(screen->ownBadge, nullptr);
            // Nothing is chosen yet, so neither badge may show. The null checks above matter here,
            // since Shown would also return false for a missing badge.
            EXPECT_FALSE(Shown(screen->priceBadge));
            EXPECT_FALSE(Shown(screen->ownBadge));

            // Slots count from zero, so 1 is the second candidate, the one asking 900.
            screen->Select(1);
            // One frame runs before the wait, because the walking count could still be zero right
            // after Select and the wait would end before the walk began.
            Step();
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 900, "the walk to the candidate");
            EXPECT_EQ(screen->GetSelectedSlot(), 1);
            EXPECT_TRUE(Shown(screen->priceBadge));
            EXPECT_TRUE(Shown(screen->ownBadge));
            EXPECT_EQ(TextOf(screen->priceBadge), "900");
            EXPECT_EQ(TextOf(screen->ownBadge), "1400");
            // The price and the player's own score are the same kind of value, so both badges must
            // carry the same icon.
            EXPECT_EQ(screen->priceBadge->GetSprite(), screen->ownBadge->GetSprite());
            // Sized from the dialogs canvas's reference resolution.
            ASSERT_NE(screen->priceBadge->rectTransform, nullptr);
            EXPECT_GT(screen->priceBadge->rectTransform->get_sizeDelta().x, 0.0f);
            // The bounces settle.
            for (int f = 0; f < 60; ++f)
                Step();
            // Read while the second candidate is still chosen, before Leave. A mismatch is not
            // fatal, so the marriage part below still runs.
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kMarriageWidth, kMarriageHeight),
                                                 kMarriageGoldenName));

            // Left, the screen closes and the candidates go back to the town.
            screen->Leave();
            StepUntil([dialogs] { return !dialogs->IsOpen(); }, 1200, "the walk out");
            for (int32_t i = 0; i < 3; ++i)
            {
                kvgame::Character* candidate = candidates->get_Item(i);
                EXPECT_EQ(candidate->get_transform()->get_parent().object(), town->get_transform().object());
                EXPECT_FALSE(candidate->get_gameObject()->get_activeSelf());
            }

            // Open again and marry the second: the board is dealt face down.
            dialogs->Open(kvgame::DialogId::Marriage, town);
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 900,
                      "the second walk to the stand");
            screen->Select(1);
            Step();
            StepUntil([screen] { return screen->GetWalkingCount() == 0; }, 900, "the second walk to the candidate");
            // The first Select after reopening only chooses the candidate. Repeating it on the
            // same slot, once the walk is over, confirms the marriage and brings up the prize
            // board.
            screen->Select(1);
            kvgame::PrizeBoard* board = screen->prizeBoard;
            ASSERT_NE(board, nullptr);
            // The panel may not exist yet in the first frames, so it is tested for null each time
            // before its visibility is asked.
            StepUntil([board] { return board->GetPanel() != nullptr && board->GetPanel()->IsVisible(); }, 1200,
                      "the prize board");
            // The heir's name box is answered with the name it offers; the
            // board has slid in and the screen fades back from black.
            StepUntil([] { return kvgame::MessageBox::IsShowing(); }, 600, "the name box's button");
            // Invokes the first button's click handler directly, without a touch. The wait above
            // must come first, as the box and its buttons are used here without null checks.
            kvgame::MessageBox::s_Instance->buttons->data()[0]->get_onClick()->Invoke();
            for (int f = 0; f < 180; ++f)
                Step();
            EXPECT_FALSE(kvgame::MessageBox::IsShowing());
            EXPECT_GT(board->GetPicksLeft(), 0);
            ASSERT_NE(board->cards, nullptr);
            ASSERT_EQ(board->cards->Length(), kvgame::PrizeBoard::kCardCount);
            for (int32_t i = 0; i < board->cards->Length(); ++i)
            {
                kvgame::ChestButton* card = board->cards->data()[i];
                ASSERT_NE(card, nullptr);
                // Each card must hold its item while still face down, before a pick is made.
                EXPECT_NE(card->GetItem(), nullptr) << "card " << i;
                EXPECT_FALSE(card->IsOpened()) << "card " << i;
            }
            ASSERT_NE(board->picksLabel, nullptr);
            EXPECT_FALSE(srt::StringToUTF8(board->picksLabel->get_text()).empty());
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kMarriageWidth, kMarriageHeight),
                                                 kPrizeBoardGoldenName));
            // Stopped last, since ReadFrame needs the running device for the second golden.
            StopGameSceneOnGLES(player);
        },
        [this] { TearDown(); });
}
