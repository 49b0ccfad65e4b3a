/*
 * Checks a prize board from its dealing to the handover of its prizes, on fake engine objects. The
 * fixture builds a small world, two characters, a town and a board with its cards, then hands the
 * board a scripted list of random draws and reads the dealt cards back as short strings. The
 * script must list the draws in the order the board takes them: town prizes, fill-ins, then 20 for
 * the shuffle. The later tests put known items on the cards and call the board's callbacks by
 * hand, in the order pick, reveal, delivery.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Ui;
using KavelEngine::UI::Text;
using kvgame::ChestButton;
using kvgame::Equipment;
using kvgame::Item;
using kvgame::Loot;
using kvgame::PrizeBoard;

namespace
{
// A prize as "<kind>:<amount>" for loot and "E<id>" for equipment.
std::string DescribePrize(Item* item)
{
    // The class checks below read the item's klass, so an empty card has to be answered first.
    if (item == nullptr)
        return "none";
    if (srt::ClassIsSubclassOf(item->klass, srt::ClassOf<Equipment>()))
        return "E" + std::to_string(item->id);
    // The cast to Loot is valid only after this check. Loot with id 5 and amount 200 reads
    // "5:200", equipment 74 reads "E74".
    if (srt::ClassIsSubclassOf(item->klass, srt::ClassOf<Loot>()))
        return std::to_string(item->id) + ":" + std::to_string(static_cast<Loot*>(item)->GetAmount());
    return "?";
}

// A label whose text is null reads as "", the same as one set to an empty string.
std::string BoardText(Text* text)
{
    return text->get_text() != nullptr ? srt::StringToUTF8(text->get_text()) : "";
}

class PrizeBoardTest : public ::testing::Test
{
protected:
    // Some tests call this again for each case of a loop, so it has to replace the controller,
    // player, characters, town and board of the case before.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartUiTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        // Generation 1 and town level 0 are the plain case: the town prizes then take no random
        // draws, and a script can start with the fill-ins.
        m_Controller->generation = 1;
        m_World.Build(4, 4);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(1, 1));
        m_Controller->player = m_Player;
        // The two characters stand on no tile. They matter to the deal through the equipment that
        // Give puts on them.
        m_First = game_test::NewCharacter<kvgame::Character>(m_World, nullptr);
        m_Second = game_test::NewCharacter<kvgame::Character>(m_World, nullptr);
        m_Town = game_test::NewAlive<kvgame::TownTile>();
        m_Town->townType = game_test::NewAsset<kvgame::TownType>();
        m_Town->level = 0;
        game_test::UseTerms({{kvgame::names::kPrizePicksTerm, "picks"},
                             {kvgame::names::kPrizeValuablesTerm, "valuables"},
                             {kvgame::names::kPrizeEquipmentTerm, "pieces"}});
        BuildBoard();
    }
    // The test framework runs this once per test, not once per SetUp call, so a test that installs
    // DebugOptions in a loop must clear them itself. The time scale is reset because the end of a
    // board changes it.
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::DebugOptions::SetInstance(nullptr);
        KavelEngine::Time::set_timeScale(1.0f);
    }

    // Awake binds the board to its labels and cards, so the child labels, the lookup by name and
    // the list of children must all be ready before it runs.
    void BuildBoard()
    {
        g_Engine.ownTransforms = true;
        m_Board = game_test::NewGameObject<PrizeBoard>();
        m_Panel = game_test::NewGameObject<kvgame::PanelAnimator>();
        game_test::NewObjectWith({m_Board, m_Panel});
        // The label container is a Text itself, which lets a test read its colour when the board
        // ends.
        Text* labels = m_Labels = game_test::NewChild<Text>(m_Board, kvgame::names::kPrizeLabels);
        m_Picks = game_test::NewChild<Text>(labels, kvgame::names::kPrizePicksLabel);
        m_Valuables = game_test::NewChild<Text>(labels, kvgame::names::kPrizeValuablesLabel);
        m_Pieces = game_test::NewChild<Text>(labels, kvgame::names::kPrizeEquipmentLabel);
        g_Engine.found[kvgame::names::kPrizeLabels] = labels->get_gameObject().object();
        auto* found = srt::Array<kvapi::Ref<ChestButton>>::New(PrizeBoard::kCardCount);
        m_Cards.clear();
        for (int32_t i = 0; i < PrizeBoard::kCardCount; ++i)
        {
            auto* card = game_test::NewGameObject<ChestButton>();
            game_test::NewObjectWith({card});
            // Cards start open to input, so a card found locked later was locked by the board.
            card->isInteractable = true;
            found->data()[i] = card;
            m_Cards.push_back(card);
        }
        g_Engine.children = found;
        m_Board->Awake();
        // The list of cards is meant for Awake alone. Left in place, it would also answer later
        // searches for children.
        g_Engine.children = nullptr;
        // Stops here if Awake did not bind the labels, since the label checks would then fail for
        // a misleading reason.
        ASSERT_EQ(m_Board->picksLabel, m_Picks);
    }
    // Fills the slots from the first on; an id of 0 empties its slot and slots past the list keep
    // what they hold. {0, 75} leaves slot 0 empty and puts 75 in slot 1. The list must not be
    // longer than the character's slots.
    void Give(kvgame::Character* character, std::vector<int32_t> ids)
    {
        for (size_t i = 0; i < ids.size(); ++i)
            character->GetEquipment()->data()[i] = ids[i] != 0 ? game_test::NewEquipment(ids[i]) : nullptr;
    }
    // The 20 shuffle draws that keep the dealt order: index j stays at j.
    static std::vector<int32_t> KeepOrder()
    {
        std::vector<int32_t> draws;
        for (int32_t j = 0; j < PrizeBoard::kCardCount; ++j)
            draws.push_back(j);
        return draws;
    }
    // Entry k describes card k, so a test can compare positions as well as contents.
    std::vector<std::string> Dealt()
    {
        std::vector<std::string> prizes;
        for (ChestButton* card : m_Cards)
            prizes.push_back(DescribePrize(card->GetItem()));
        return prizes;
    }
    // Replaces the whole script, so draws left from an earlier deal cannot leak in, and clears the
    // recorded ranges, so that afterwards they describe this deal alone.
    void Deal(std::vector<int32_t> draws)
    {
        g_Engine.draws = std::move(draws);
        g_Engine.ranges.clear();
        m_Board->Setup(m_Town, m_First, m_Second);
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::PlayerCharacter* m_Player = nullptr;
    kvgame::Character* m_First = nullptr;
    kvgame::Character* m_Second = nullptr;
    kvgame::TownTile* m_Town = nullptr;
    PrizeBoard* m_Board = nullptr;
    kvgame::PanelAnimator* m_Panel = nullptr;
    Text* m_Labels = nullptr;
    Text* m_Picks = nullptr;
    Text* m_Valuables = nullptr;
    Text* m_Pieces = nullptr;
    // In the same order as the array given to Awake, so an index here is the board's own card
    // index.
    std::vector<ChestButton*> m_Cards;
};
} // namespace

// ---- Labels -------------------------------------------------------------------------------------

// The picks are compared before the cut to 18: asking for 30 twice shows 18
// and writes the label both times.
TEST_F(PrizeBoardTest, PicksAreCutTo18AndAskingForMoreAgainRefreshesTheLabel)
{
    m_Board->SetPicksLeft(30);
    EXPECT_EQ(m_Board->GetPicksLeft(), 18);
    EXPECT_EQ(BoardText(m_Picks), "18 picks");
    // The label is blanked by hand so that the next check can tell whether the setter wrote it
    // again.
    m_Picks->set_text(game_test::S(""));
    m_Board->SetPicksLeft(30);
    EXPECT_EQ(BoardText(m_Picks), "18 picks");
    m_Picks->set_text(game_test::S(""));
    // 18 equals the stored count, so the setter leaves the label alone and the blank stays. The 30
    // above differed from the stored 18 and was written.
    m_Board->SetPicksLeft(18);
    EXPECT_EQ(BoardText(m_Picks), "");
}

// ---- Dealing ------------------------------------------------------------------------------------

// Two characters without equipment on a town of level 0 in generation 1:
// the twenty prizes in their order (fill-ins drawn 0, 1, 2, 3), the town's
// second prize a copy of its first, and the three valuables counted.
TEST_F(PrizeBoardTest, TheStandardDealMakesTwentyPrizesInItsOrder)
{
    // The fill-ins land on cards 11 to 14: draw 0 gives "2:1", 1 gives "3:1", 2 gives "5:200" and
    // 3 gives "4:1".
    std::vector<int32_t> draws = {0, 1, 2, 3};
    for (int32_t d : KeepOrder())
        draws.push_back(d);
    Deal(draws);
    EXPECT_EQ(Dealt(), (std::vector<std::string>{"3:1", "3:1", "2:1", "2:1", "2:1", "2:1", "3:1", "3:3", "3:7", "3:1",
                                                 "3:1", "2:1", "3:1", "5:200", "4:1", "2:10", "2:5", "5:600", "5:1200",
                                                 "5:200"}));
    // Equal prizes must still be separate objects, so that two cards never share one item.
    EXPECT_NE(m_Cards[9]->GetItem(), m_Cards[10]->GetItem());
    EXPECT_EQ(m_Board->GetValuablesTotal(), 3);
    EXPECT_EQ(m_Board->GetEquipmentTotal(), 0);
    EXPECT_EQ(BoardText(m_Valuables), "0/3 valuables");
    EXPECT_EQ(BoardText(m_Pieces), "0/0 pieces");
}

// Each index j swaps with a draw of [0, 20): with every draw 0 the last
// prize ends on card 0 and every other moves one card on (a Fisher-Yates
// shuffle would give another order).
TEST_F(PrizeBoardTest, TheShuffleSwapsEachIndexWithAUniformIndexOfTheWholeList)
{
    std::vector<int32_t> draws = {0, 0, 0, 0};
    for (int32_t j = 0; j < PrizeBoard::kCardCount; ++j)
        draws.push_back(0);
    Deal(draws);
    const std::vector<std::string> shuffled = Dealt();
    g_Engine.ranges.clear();
    std::vector<int32_t> keep = {0, 0, 0, 0};
    for (int32_t d : KeepOrder())
        keep.push_back(d);
    Deal(keep);
    const std::vector<std::string> ordered = Dealt();
    // Step j swaps cards j and 0. From a, b, c the steps give b, a, c and then c, a, b: the last
    // comes first and the others move up by one.
    EXPECT_EQ(shuffled[0], ordered[19]);
    for (int32_t k = 1; k < PrizeBoard::kCardCount; ++k)
        EXPECT_EQ(shuffled[k], ordered[k - 1]) << k;
    // Four fill-in draws and 20 shuffle draws, all from the second deal.
    ASSERT_EQ(g_Engine.ranges.size(), 24u);
    for (size_t i = 4; i < g_Engine.ranges.size(); ++i)
        EXPECT_EQ(g_Engine.ranges[i], (std::pair<int32_t, int32_t>{0, 20})) << i;
}

// Equipment 20 on either character deals 15 medium and 5 large years
// stacks, whatever else they carry.
TEST_F(PrizeBoardTest, EquipmentTwentyOnEitherCharacterGivesTheYearsDeal)
{
    for (int32_t holder : {0, 1})
    {
        SetUp();
        Give(holder == 0 ? m_First : m_Second, {20, 81});
        // This deal takes no town or fill-in draws, so the script holds the shuffle alone. Piece
        // 81 gets no card of its own but still gives its 10 peeks.
        Deal(KeepOrder());
        std::vector<std::string> expected(15, "2:5");
        expected.insert(expected.end(), 5, "2:10");
        EXPECT_EQ(Dealt(), expected) << holder;
        EXPECT_EQ(m_Board->GetBonusPeeks(), 10) << holder;
    }
}

// Equipment 75 on either character, or the no-gold switch, leaves no gold
// anywhere: the fixed gold prizes and a fill-in drawn 2 become others.
TEST_F(PrizeBoardTest, EquipmentSeventyFiveOrTheNoGoldSwitchRemovesEveryGoldPrize)
{
    for (int32_t c = 0; c < 3; ++c)
    {
        SetUp();
        if (c == 0)
            Give(m_First, {75});
        else if (c == 1)
            Give(m_Second, {0, 75});
        else
            m_Board->SetNoGoldPrizes();
        // Draw 2 is the one that gives gold in the standard deal, so all four fill-ins would be
        // gold without the rule.
        std::vector<int32_t> draws = {2, 2, 2, 2};
        for (int32_t d : KeepOrder())
            draws.push_back(d);
        Deal(draws);
        // The prefix catches gold of any amount, while equipment begins with "E" and cannot match.
        for (const std::string& prize : Dealt())
            EXPECT_NE(prize.substr(0, 2), "5:") << c;
        // The last three cards hold 600, 1200 and 200 gold in the standard deal, so they show what
        // the fixed gold prizes turn into.
        const std::vector<std::string> dealt = Dealt();
        EXPECT_EQ(std::vector<std::string>(dealt.end() - 3, dealt.end()),
                  (std::vector<std::string>{"3:1", "2:1", "2:1"}))
            << c;
    }
}

TEST_F(PrizeBoardTest, BonusPeeksSumTheEquipmentOfBothCharactersUpTo18)
{
    struct Case
    {
        std::vector<int32_t> first, second;
        int32_t peeks;
    };
    // The pieces add up over both characters: 85 counts 4 and 89 counts 1, so the first case is 4
    // + 4 + 1 = 9. 81 counts 10, so 81 with 85 gives 14, and two of 81 reach 20 and are cut to 18.
    for (const Case& c : std::vector<Case>{{{85, 85}, {89}, 9},
                                           {{81}, {85}, 14},
                                           {{81, 81}, {}, 18},
                                           {{84, 79}, {}, 2},
                                           {{3}, {7}, 0}})
    {
        SetUp();
        Give(m_First, c.first);
        Give(m_Second, c.second);
        // Only the peeks are read here, so the order of the cards does not matter and zeros serve
        // for every draw.
        Deal(std::vector<int32_t>(24, 0));
        EXPECT_EQ(m_Board->GetBonusPeeks(), c.peeks) << c.peeks;
    }
}

// Town prize 1: small power at level 0; at level 2 a town item, which in
// generation 7 a draw of 1 of [0, 18) turns into equipment 74 with a log
// line; in a practice game both town prizes are fixed.
TEST_F(PrizeBoardTest, TheTownPrizesFollowTheTownLevelTheGenerationAndThePracticeGame)
{
    Item* townItem = game_test::NewEquipment(12);
    Item* townOther = game_test::NewEquipment(13);
    // Has to run after SetUp, which gives the town a new type without these reward items.
    auto townItems = [&]
    {
        auto* items = srt::Array<Item*>::New(2);
        items->data()[0] = townItem;
        items->data()[1] = townOther;
        m_Town->townType->rewardItems = items;
    };
    struct Case
    {
        int32_t level, generation;
        bool practice;
        std::vector<int32_t> townDraws;
        std::string prize1, prize2;
        bool logged;
    };
    // With draws 0, 1, 1 in generation 7, the 0 picks item 12, the first 1 turns it into 74 and
    // the last 1 picks item 13 for the second prize. With 0, 2, 1 the 2 misses and 12 stays. At
    // level 1 a single draw serves both cards, the second being a copy.
    for (const Case& c : std::vector<Case>{{0, 1, false, {}, "3:1", "3:1", false},
                                           {2, 1, false, {0, 1}, "E12", "E13", false},
                                           {2, 7, false, {0, 1, 1}, "E74", "E13", true},
                                           {2, 7, false, {0, 2, 1}, "E12", "E13", false},
                                           {1, 1, false, {1}, "E13", "E13", false},
                                           {2, 7, true, {}, "3:1", "4:1", false}})
    {
        SetUp();
        townItems();
        m_Town->level = c.level;
        m_Controller->generation = c.generation;
        if (c.practice)
        {
            auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
            options->tutorialActive = true;
            kvgame::DebugOptions::SetInstance(options);
        }
        // The town's draws must come first. One too many or too few would shift the fill-ins and
        // the shuffle after them.
        std::vector<int32_t> draws = c.townDraws;
        for (int32_t d : {0, 0, 0, 0})
            draws.push_back(d);
        for (int32_t d : KeepOrder())
            draws.push_back(d);
        g_Engine.logs.clear();
        Deal(draws);
        // With the order kept, cards 9 and 10 are the two town prizes.
        EXPECT_EQ(DescribePrize(m_Cards[9]->GetItem()), c.prize1) << c.level << " " << c.generation;
        EXPECT_EQ(DescribePrize(m_Cards[10]->GetItem()), c.prize2) << c.level << " " << c.generation;
        EXPECT_NE(m_Cards[9]->GetItem(), m_Cards[10]->GetItem());
        bool logged = false;
        for (const auto& line : g_Engine.logs)
            logged = logged || line.second == kvgame::names::kPrizeHeirloomLog;
        EXPECT_EQ(logged, c.logged) << c.level << " " << c.generation;
        // Otherwise the practice game would carry over into a following case.
        kvgame::DebugOptions::SetInstance(nullptr);
    }
}

// The characters' own pieces come back as copies, except 74 and 65 off the
// special map type and everything in a practice game; 79, 84 and 89 are
// replaced by large years, gold and power.
TEST_F(PrizeBoardTest, InheritedPiecesAndTheirReplacementsFollowTheirIdsAndTheMap)
{
    struct Case
    {
        int32_t id;
        bool specialMap, practice;
        std::string inherited, replaced;
    };
    // The fourth column is card 0, where the piece comes back, and the fifth is card 11, which
    // holds either its replacement or the first fill-in. Piece 7 has no replacement, so draw 0
    // puts "2:1" there.
    for (const Case& c : std::vector<Case>{{7, false, false, "E7", "2:1"},
                                           {74, false, false, "3:1", "2:1"},
                                           {74, true, false, "E74", "2:1"},
                                           {65, true, false, "E65", "2:1"},
                                           {79, false, false, "E79", "2:10"},
                                           {84, false, false, "E84", "5:1200"},
                                           {89, false, false, "E89", "3:7"},
                                           {7, true, true, "3:1", "2:1"}})
    {
        SetUp();
        // The player stands on tile (1, 1), so changing that tile's map changes the map type the
        // deal sees.
        if (c.specialMap)
            m_World.Tile(1, 1)->worldMap = game_test::NewGameObject<kvgame::OuterMap>();
        if (c.practice)
        {
            auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
            options->tutorialActive = true;
            kvgame::DebugOptions::SetInstance(options);
        }
        Give(m_First, {c.id});
        ASSERT_NE(m_First->GetEquipment()->data()[0], nullptr) << c.id;
        // The replaced pieces draw no fill-in.
        const bool replaced = c.id == 79 || c.id == 84 || c.id == 89;
        // The count must be exact. With one zero too many the shuffle would read 0, 0, 1, 2 and so
        // on, swap card 1 with card 0, and the cards checked below would hold other prizes.
        std::vector<int32_t> draws(replaced ? 3 : 4, 0);
        for (int32_t d : KeepOrder())
            draws.push_back(d);
        Deal(draws);
        EXPECT_EQ(DescribePrize(m_Cards[0]->GetItem()), c.inherited) << c.id;
        EXPECT_EQ(DescribePrize(m_Cards[11]->GetItem()), c.replaced) << c.id;
        // A returned piece must be a copy, as the character still holds the original.
        if (c.inherited[0] == 'E')
            EXPECT_NE(m_Cards[0]->GetItem(), m_First->GetEquipment()->data()[0]) << c.id;
        kvgame::DebugOptions::SetInstance(nullptr);
    }
}

// ---- Picks, peeks and the end -------------------------------------------------------------------

namespace
{
// Sets the board up without Setup, so no draws are needed. The totals are written by hand and must
// match the items: equipment lies on cards 0 to 2, and card 0 is the one counted as valuable.
void DealEquipmentBoard(PrizeBoard* board, std::vector<ChestButton*>& cards, int32_t picks)
{
    // Two valuable pieces, one plain piece, one special piece, the rest small years.
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i]->SetItem(game_test::NewLoot(2, 1));
    auto* big = game_test::NewEquipment(12);
    big->level = 2;
    cards[0]->SetItem(big);
    cards[1]->SetItem(game_test::NewEquipment(13));
    cards[2]->SetItem(game_test::NewEquipment(74));
    board->valuablesTotal = 1;
    board->equipmentTotal = 3;
    board->SetPicksLeft(picks);
}
} // namespace

// A picked valuable piece raises both counters; the last pick locks every card.
TEST_F(PrizeBoardTest, APickedValuablePieceRaisesBothCountersAndTheLastPickLocksTheBoard)
{
    DealEquipmentBoard(m_Board, m_Cards, 2);
    m_Board->OnCardPicked(m_Cards[0]);
    EXPECT_EQ(m_Board->GetPicksLeft(), 1);
    // One pick is left, so the other cards must still accept input.
    EXPECT_TRUE(m_Cards[5]->IsInteractable());
    m_Board->OnCardRevealed(m_Cards[0]);
    EXPECT_EQ(m_Board->GetValuablesFound(), 1);
    EXPECT_EQ(m_Board->GetEquipmentFound(), 1);
    EXPECT_EQ(BoardText(m_Valuables), "1/1 valuables");
    EXPECT_EQ(BoardText(m_Pieces), "1/3 pieces");
    // This uses the last pick. The lock follows at once, before card 1 is revealed.
    m_Board->OnCardPicked(m_Cards[1]);
    for (ChestButton* card : m_Cards)
        EXPECT_FALSE(card->IsInteractable());
}

// At the end the label container turns grey and every turned card, in card
// order, starts its delivery; plain prizes reach the player at once, the
// special piece waits and is handed over with the time scale at 0, which
// returns to 1 with the panel hidden.
TEST_F(PrizeBoardTest, TheEndDeliversTurnedCardsAndHandsSpecialPiecesOverWithTheWorldPaused)
{
    Text* labelGraphic = m_Labels;
    DealEquipmentBoard(m_Board, m_Cards, 3);
    for (int32_t i : {5, 2, 1})
    {
        // The cards are not clicked here, so the opened state that a click would leave is set by
        // hand. The picks run 5, 2, 1, unlike the card order.
        m_Cards[i]->isOpened = true;
        m_Board->OnCardPicked(m_Cards[i]);
    }
    for (int32_t i : {5, 2})
        m_Board->OnCardRevealed(m_Cards[i]);
    // No picks are left, but card 1 has not been revealed, so the board must not end yet.
    EXPECT_EQ(m_Board->pendingDeliveries, 0);
    const size_t routines = g_Feedback.routines.size();
    m_Board->OnCardRevealed(m_Cards[1]);
    EXPECT_EQ(m_Board->pendingDeliveries, 3);
    EXPECT_EQ(g_Feedback.routines.size(), routines + 3);
    EXPECT_FLOAT_EQ(labelGraphic->get_color().r, 0.5f);

    const int32_t years = m_Player->GetLifespan()->GetTotalYears();
    // Card 1 holds the plain piece 13 and card 2 the special piece 74. One delivery is still
    // pending after these two, so 74 waits and time runs on.
    m_Board->OnPrizeDelivered(m_Cards[1]);
    m_Board->OnPrizeDelivered(m_Cards[2]);
    EXPECT_TRUE(m_Player->HasEquipment(13));
    EXPECT_FALSE(m_Player->HasEquipment(74));
    EXPECT_FLOAT_EQ(g_Ui.timeScale, 1.0f);
    // The last delivery: card 5 holds one year, which the player gets directly. The handover of 74
    // can now start in a routine.
    m_Board->OnPrizeDelivered(m_Cards[5]);
    EXPECT_EQ(m_Player->GetLifespan()->GetTotalYears(), years + 1);
    // The handover runs over several frames, so the routines are stepped on before the piece, the
    // time scale and the panel are checked.
    game_test::SettleRoutines();
    game_test::RunFrames(0.1f, 3);
    EXPECT_TRUE(m_Player->HasEquipment(74));
    EXPECT_FLOAT_EQ(g_Ui.timeScale, 1.0f);
    EXPECT_FALSE(m_Panel->IsVisible());
}

// A bonus peek that finishes after the last picked card has turned still
// ends the board, once.
TEST_F(PrizeBoardTest, APeekFinishingLastEndsTheBoardOnce)
{
    DealEquipmentBoard(m_Board, m_Cards, 1);
    m_Board->pendingReveals = 1; // a peek under way
    m_Cards[3]->isOpened = true;
    m_Board->OnCardPicked(m_Cards[3]);
    // The peek still counts as a pending reveal, so no delivery starts although the picks are used
    // up and the picked card has turned.
    m_Board->OnCardRevealed(m_Cards[3]);
    EXPECT_EQ(m_Board->pendingDeliveries, 0);
    m_Board->OnPeekShown(m_Cards[7]);
    EXPECT_EQ(m_Board->pendingDeliveries, 1);
    const size_t routines = g_Feedback.routines.size();
    // Late callbacks find the board already ended and must not start a second round of deliveries.
    m_Board->OnPeekShown(m_Cards[8]);
    m_Board->OnCardRevealed(m_Cards[3]);
    EXPECT_EQ(g_Feedback.routines.size(), routines);
}

// Peeks: that many distinct cards asked, each drawn from the cards left.
TEST_F(PrizeBoardTest, BonusPeeksAskDistinctRandomCards)
{
    Give(m_First, {81});
    Deal(std::vector<int32_t>(24, 0));
    ASSERT_EQ(m_Board->GetBonusPeeks(), 10);
    g_Engine.ranges.clear();
    g_Engine.draws = {};
    m_Board->ShowBonusPeeks();
    ASSERT_EQ(g_Engine.ranges.size(), 10u);
    // Each chosen card leaves the pool, so the range shrinks from [0, 20) at the first peek to [0,
    // 11) at the tenth.
    for (int32_t n = 0; n < 10; ++n)
        EXPECT_EQ(g_Engine.ranges[n], (std::pair<int32_t, int32_t>{0, 20 - n})) << n;
    // Each peek under way counts as a pending reveal, which is what holds back the end of the
    // board until it has been shown.
    EXPECT_EQ(m_Board->pendingReveals, 10);
}

// Automatic picking is ignored while it runs and turns one unrevealed card
// every 0.1 s until the picks are used up.
TEST_F(PrizeBoardTest, AutomaticPickingTurnsOneCardEveryTenthOfASecond)
{
    DealEquipmentBoard(m_Board, m_Cards, 2);
    // Card 0 is already open and leaves the pool, so the two draws of 0 take card 1 and then card
    // 2.
    m_Cards[0]->isOpened = true;
    g_Engine.draws = {0, 0};
    m_Board->AutoPick();
    kvgame::PrizeBoard* board = m_Board;
    auto* running = board->autoPickRoutine;
    ASSERT_NE(running, nullptr);
    m_Board->AutoPick();
    EXPECT_EQ(board->autoPickRoutine, running);
    game_test::SettleRoutines();
    // The cards are locked before the first automatic pick, while both picks are still left, so
    // the player cannot pick in between.
    for (ChestButton* card : m_Cards)
        EXPECT_FALSE(card->IsInteractable());
    EXPECT_EQ(m_Board->GetPicksLeft(), 2);
    game_test::RunFrame(0.1f);
    EXPECT_EQ(m_Board->GetPicksLeft(), 1);
    EXPECT_TRUE(m_Cards[1]->IsOpened());
    game_test::RunFrame(0.1f);
    EXPECT_EQ(m_Board->GetPicksLeft(), 0);
    EXPECT_TRUE(m_Cards[2]->IsOpened());
    // The routine needs one more step after the last pick to finish and clear its field, which
    // allows a new start.
    game_test::RunFrame(0.1f);
    EXPECT_EQ(board->autoPickRoutine, nullptr);
}
