/*
 * Checks how places on the map treat the player: when they are notable, what they take or give,
 * and when they end the turn. A test puts a tile on a small world, sets equipment, power or the
 * lock, calls the tile and steps its coroutine with Run, whose result lists the waits it yielded.
 * A recorder attached to the tile counts turn ends, which Finishes reads. Several tables call
 * SetUp again for each row, since clips, routines and turn ends would otherwise add up from row to
 * row.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/Quest.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/PlayerMapFixture.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/World/PlaceTiles.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Menus/MessageBox.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/YieldInstructions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::Equipment;

namespace
{
// A 10 x 10 map with the player at (5, 5), a sound player, and the turn
// ends of the tiles recorded; items reach the player at once.
class PlaceTileTest : public game_test::PlayerMapTest
{
protected:

    // Attaches the recorder along with the tile, so places made here are counted by Finishes
    // without further wiring.
    template <class T> T* NewPlace(int32_t x, int32_t y)
    {
        T* tile = m_World.Put<T>(x, y, 30);
        tile->AddTurnEndedHandler(game_test::TurnEndRecorder());
        return tile;
    }
    // Sets only the link from the sprites to the tile; the caller assigns the result to the tile's
    // own field. The lock the tests switch lives in this object's unlocked flag.
    kvgame::LocationSprites* GiveSprites(kvgame::MapTile* tile)
    {
        auto* sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        sprites->owner = tile;
        return sprites;
    }
    // Returns the piece so that a test can compare the slot with it later. The key flag, not the
    // id, is what makes it count as a key here.
    Equipment* Wear(int32_t slot, int32_t id, bool key)
    {
        Equipment* piece = game_test::NewEquipment(id);
        piece->isKey = key;
        m_Player->SetSlot(slot, piece);
        return piece;
    }
    // Runs a routine's own steps to its end; the waits it yielded.

};
} // namespace

TEST_F(PlaceTileTest, AVaultIsNotableOnlyWhileLockedAndThePlayerCarriesAKey)
{
    const struct
    {
        bool unlocked;
        int32_t keySlot; // -1: no key
        bool notable;
    } cases[] = {{true, 2, false}, {false, -1, false}, {false, 2, true}, {false, 0, true}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* vault = NewPlace<kvgame::KeyVaultTile>(1, 1);
        vault->sprites = GiveSprites(vault);
        vault->sprites->unlocked = c.unlocked;
        // A worn piece that is no key, so that carrying just some equipment is shown not to be
        // enough.
        Wear(3, 20, false);
        // Slots 0 and 1 get id 61, the others id 21, the same pairing of slots and ids that the
        // next test uses.
        if (c.keySlot >= 0)
            Wear(c.keySlot, c.keySlot < 2 ? 61 : 21, true);
        EXPECT_EQ(vault->IsNotable(), c.notable) << c.unlocked << " " << c.keySlot;
    }
}

// The first key decides: a special key stays, a regular one is used up.
TEST_F(PlaceTileTest, OpeningAVaultUsesTheFirstKeyAndGivesTheReward)
{
    // In the third row the key in slot 1 comes first and stays, so the regular key in slot 2 is
    // not touched either. In the fourth, 21 in slot 2 is used up and 22 in slot 3 is left.
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> keys; // (slot, id)
        std::vector<int32_t> leftSlots;                // slots emptied
    } cases[] = {{{{0, 61}}, {}}, {{{2, 21}}, {2}}, {{{1, 62}, {2, 21}}, {}}, {{{2, 21}, {3, 22}}, {2}}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* vault = NewPlace<kvgame::KeyVaultTile>(1, 1);
        vault->sprites = GiveSprites(vault);
        std::vector<Equipment*> worn;
        for (const auto& [slot, id] : c.keys)
            worn.push_back(Wear(slot, id, true));
        // Created before the opening so that the test holds the very item the routine will hand
        // over.
        vault->CreateReward();
        kvgame::Item* reward = vault->GetRewardItem();
        ASSERT_NE(reward, nullptr);
        EXPECT_EQ(Run(vault->OpenRoutine()), (std::vector<std::string>{"0.3"}));
        EXPECT_TRUE(vault->IsUnlocked());
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{31}));
        EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger hit"}));
        // A key counts as gone when its slot no longer holds that piece, not when the slot is
        // null, because the reward may have landed in the freed slot.
        for (size_t k = 0; k < c.keys.size(); ++k)
        {
            const int32_t slot = c.keys[k].first;
            const bool left = std::find(c.leftSlots.begin(), c.leftSlots.end(), slot) != c.leftSlots.end();
            EXPECT_EQ((*m_Player->GetEquipment())[slot] != worn[k], left) << slot;
        }
        // The reward may be of a kind that is not worn; then there is no slot to look in and the
        // check passes.
        EXPECT_TRUE(m_Player->GetEquipment()->data()[2] == reward || m_Player->GetEquipment()->data()[3] == reward ||
                    !srt::ObjectIsInstanceOf(reward, srt::ClassOf<Equipment>()));
        EXPECT_EQ(Finishes(), 0u); // the open routine leaves the finish to the interaction
    }
}

TEST_F(PlaceTileTest, TheVaultsInteractionFinishesAfterItsOpenRoutine)
{
    // Both kinds are called through the base pointer, so the loop also shows that the
    // alternative's own open routine is the one started.
    for (bool alt : {false, true})
    {
        SetUp();
        kvgame::KeyVaultTile* vault =
            alt ? NewPlace<kvgame::KeyVaultTileAlt>(1, 1) : NewPlace<kvgame::KeyVaultTile>(1, 1);
        vault->sprites = GiveSprites(vault);
        auto* steps = vault->InteractRoutine().object();
        // The first step starts the open routine and yields it. The fake engine only records that
        // routine, so the test has to run it by hand before it resumes the outer one.
        ASSERT_TRUE(steps->MoveNext()); // waits on the open routine
        EXPECT_EQ(Finishes(), 0u);
        // The alternative's open routine runs the base one to its end.
        auto* open = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
        // The alternative yields a single handle of its own, so the base routine's 0.3 wait does
        // not appear in its list.
        EXPECT_EQ(Run(open), alt ? std::vector<std::string>{"handle"} : std::vector<std::string>{"0.3"});
        // The second step runs the interaction to its end, and only this raises the turn end.
        EXPECT_FALSE(steps->MoveNext());
        EXPECT_EQ(Finishes(), 1u);
    }
}

TEST_F(PlaceTileTest, ATowerRevealsTheInGridPartOfItsDisc)
{
    // A cell is in the disc when dx*dx + dy*dy is at most the radius squared. Radius 2 at (5, 5)
    // gives rows of 1, 3, 5, 3 and 1, so 13. At (0, 4) the two columns left of the map fall away,
    // leaving 5 + 3 + 1 = 9. Radius 0 is the tower's own cell.
    const struct
    {
        int32_t radius, x, y, reveals;
    } cases[] = {{2, 0, 4, 9}, {2, 5, 5, 13}, {0, 3, 3, 1}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* tower = NewPlace<kvgame::RevealTowerTile>(c.x, c.y);
        tower->revealRadius = c.radius;
        EXPECT_TRUE(tower->IsNotable());
        // The map's counter keeps running, so the test compares the difference.
        const int32_t before = m_World.map->tileReveals;
        tower->Interact();
        EXPECT_EQ(m_World.map->tileReveals - before, c.reveals);
        EXPECT_EQ(Finishes(), 1u);
    }
}

TEST_F(PlaceTileTest, AChestRollsItsRewardLockedAndGivesItWhenOpened)
{
    auto* chest = NewPlace<kvgame::ChestTile>(2, 2);
    chest->sprites = GiveSprites(chest);
    // Starts open and therefore not notable; the roll below has to lock the chest again to make it
    // notable.
    chest->sprites->unlocked = true;
    EXPECT_FALSE(chest->IsNotable());
    // The value picks the kind of reward and the draws pick within it: 0.3 gives 26 with no draw
    // prepared, 0.5 with draw 4 gives 40, 0.9 with draw 0 gives 16.
    const struct
    {
        float value;
        std::vector<int32_t> draws;
        int32_t id;
    } cases[] = {{0.3f, {}, 26}, {0.5f, {4}, 40}, {0.9f, {0}, 16}};
    for (const auto& c : cases)
    {
        g_Engine.values = {c.value};
        g_Engine.draws = c.draws;
        chest->RollReward();
        ASSERT_NE(chest->GetReward(), nullptr);
        EXPECT_EQ(chest->GetReward()->id, c.id) << c.value;
        EXPECT_TRUE(chest->IsNotable());
    }
    kvgame::Quest* quest = game_test::NewAsset<kvgame::PlainQuest>();
    chest->SetQuest(quest);
    EXPECT_EQ(Run(chest->OpenRoutine()), (std::vector<std::string>{"0.3"}));
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger act"}));
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{31}));
    EXPECT_FALSE(chest->IsNotable());
    // Each roll replaced the one before, so the last row's 16 is what the opening hands over.
    EXPECT_TRUE(m_Player->HasEquipment(16));
    EXPECT_TRUE(quest->completed);
    EXPECT_EQ(Finishes(), 1u);
}

TEST_F(PlaceTileTest, ALookoutRevealsThreeHiddenCellsOrAllThatRemain)
{
    for (int32_t hidden : {5, 2, 0})
    {
        SetUp();
        game_test::GiveClosedFog(m_World.map);
        kvgame::FogOfWar* fog = m_World.map->GetFog();
        ASSERT_NE(fog, nullptr);
        // Counts down over the whole scan, so the first cells in column order stay hidden and the
        // rest are revealed. With 2, cells (0, 0) and (0, 1) remain.
        int32_t left = hidden;
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y)
                if (left-- <= 0)
                    fog->SetRevealed(kvgame::GridCoord{x, y}, true);
        auto* lookout = NewPlace<kvgame::LookoutTile>(4, 4);
        // Notable even in the last round, where no hidden cell is left.
        EXPECT_TRUE(lookout->IsNotable());
        const int32_t before = m_World.map->tileReveals;
        EXPECT_EQ(Run(lookout->RevealRoutine()), (std::vector<std::string>{"frame"}));
        // Five hidden cells give 3 reveals, two give 2, none gives 0; the turn ends once in each
        // case.
        EXPECT_EQ(m_World.map->tileReveals - before, std::min(hidden, 3)) << hidden;
        EXPECT_EQ(Finishes(), 1u);
    }
}

TEST_F(PlaceTileTest, AKeyLockedPlaceOpensWithPiece25BeforePiece1)
{
    const struct
    {
        std::vector<int32_t> held;
        bool notable;
        int32_t paid; // 0: none
    } cases[] = {{{}, false, 0}, {{1}, true, 1}, {{25, 1}, true, 25}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* place = NewPlace<kvgame::KeyLockedTile>(1, 1);
        place->sprites = GiveSprites(place);
        // Pieces go into consecutive slots from 2 on, so in the last row 25 sits in slot 2 and 1
        // in slot 3.
        int32_t slot = 2;
        for (int32_t id : c.held)
            Wear(slot++, id, false);
        EXPECT_EQ(place->IsNotable(), c.notable);
        const size_t before = g_Feedback.routines.size();
        place->Interact();
        // Without a fitting piece no routine starts, and the turn has to end within the same call
        // or the game would wait for it.
        if (c.paid == 0)
        {
            EXPECT_EQ(g_Feedback.routines.size(), before);
            EXPECT_EQ(Finishes(), 1u); // nothing to open with
            continue;
        }
        ASSERT_EQ(g_Feedback.routines.size(), before + 1);
        EXPECT_EQ(Run(g_Feedback.routines.back()), (std::vector<std::string>{"0.3"}));
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{34}));
        EXPECT_TRUE(place->IsUnlocked());
        EXPECT_FALSE(m_Player->HasEquipment(c.paid));
        // Piece 1 is left only in the row where 25 paid in its place; where 1 was the sole piece
        // it is gone.
        EXPECT_EQ(m_Player->HasEquipment(1), c.paid != 1 && c.held.size() > 1);
        EXPECT_EQ(Finishes(), 1u);
        EXPECT_FALSE(place->IsNotable());
    }
}

// A delivery takes piece 28, completes its quest and says so; closing the
// message finishes the interaction.
TEST_F(PlaceTileTest, ADeliveryTakesThePieceAndFinishesWhenItsMessageCloses)
{
    // A tile without message terms falls back to the common delivery text, "Thanks"; with a term
    // of its own it shows that one, "Well done".
    for (bool withTerms : {false, true})
    {
        SetUp();
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::UseTerms({{"Tiles/DeliveryText", "Thanks"}, {"Said", "Well done"}});
        auto* box = game_test::NewGameObject<kvgame::MessageBox>();
        box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
        box->queue->ctor();
        box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
        box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f}; // not showing a notice
        g_Engine.active[box] = true; // the message waits in the queue
        kvgame::MessageBox::s_Instance = box;
        auto* place = NewPlace<kvgame::DeliveryTile>(1, 1);
        if (withTerms)
        {
            // One term only, so that the text is certain however the tile picks from the array.
            place->messageTerms = srt::Array<srt::String*>::New(1);
            (*place->messageTerms)[0] = srt::StringNew("Said");
        }
        EXPECT_FALSE(place->IsNotable());
        Equipment* piece = Wear(2, 28, false);
        kvgame::Quest* quest = game_test::NewAsset<kvgame::PlainQuest>();
        piece->SetQuest(quest);
        EXPECT_TRUE(place->IsNotable());
        place->Interact();
        EXPECT_FALSE(m_Player->HasEquipment(28));
        // The piece is not dropped: the tile becomes its holder.
        EXPECT_EQ(piece->GetHolder(), place);
        EXPECT_TRUE(quest->completed);
        // The turn end hangs on the message's close callback. The message is still queued here, so
        // the test takes it out and invokes the callback itself.
        EXPECT_EQ(Finishes(), 0u);
        ASSERT_EQ(box->queue->get_Count(), 1);
        kvgame::MessageBoxInfo message = box->queue->Dequeue();
        EXPECT_EQ(srt::StringToUTF8(message.message), withTerms ? "Well done" : "Thanks");
        ASSERT_NE(message.onClose, nullptr);
        message.onClose->Invoke();
        EXPECT_EQ(Finishes(), 1u);
        kvgame::MessageBox::ResetForTests();
    }
}

TEST_F(PlaceTileTest, CountdownPlacesDescribeTheirCountdownsYears)
{
    auto* countdown = game_test::NewGameObject<kvgame::YearCountdown>();
    countdown->years = 12;
    auto* place = NewPlace<kvgame::CountdownTile>(1, 1);
    place->countdown = countdown;
    auto* delivery = NewPlace<kvgame::DeliveryTile>(2, 1);
    delivery->countdown = countdown;
    auto* yearly = NewPlace<kvgame::YearCountdownTile>(3, 1);
    yearly->countdown = countdown;
    // The three kinds share one countdown and have to give the same single argument, its years as
    // text.
    for (srt::Array<srt::String*>* args :
         {place->GetDescriptionArgs(), delivery->GetDescriptionArgs(), yearly->GetDescriptionArgs()})
    {
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->Length(), 1);
        EXPECT_EQ(srt::StringToUTF8((*args)[0]), "12");
    }
}

TEST_F(PlaceTileTest, ARewardPlaceOpensForAStrongPlayerAndRestocksEverySecondRebuild)
{
    auto* place = NewPlace<kvgame::RewardLocation>(1, 1);
    place->sprites = GiveSprites(place);
    // The limit is inclusive: 70 is enough and 69 is not, while an unlocked place is not notable
    // even at 90.
    const struct
    {
        int32_t power;
        bool unlocked, notable;
    } cases[] = {{70, false, true}, {69, false, false}, {90, true, false}};
    for (const auto& c : cases)
    {
        m_Player->power = c.power;
        place->sprites->unlocked = c.unlocked;
        EXPECT_EQ(place->IsNotable(), c.notable) << c.power;
    }
    place->sprites->unlocked = false;
    std::vector<bool> drawn;
    // The reward is cleared before each build, so one found afterwards was drawn by that build:
    // the first, third and fifth draw, the second and fourth do not.
    for (int32_t call = 0; call < 5; ++call)
    {
        place->SetRewardItem(nullptr);
        place->OnMapBuilt();
        drawn.push_back(place->GetRewardItem() != nullptr);
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false, true}));
    kvgame::Item* reward = place->GetRewardItem();
    EXPECT_EQ(Run(place->InteractRoutine()), (std::vector<std::string>{"0.3"}));
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{20}));
    EXPECT_TRUE(place->IsUnlocked());
    EXPECT_EQ(place->restockCounter, 2);
    // The reward is drawn at random, so the player's equipment is checked only when it is
    // something to wear.
    EXPECT_TRUE(!srt::ObjectIsInstanceOf(reward, srt::ClassOf<Equipment>()) ||
                m_Player->HasEquipment(reward->id));
    EXPECT_EQ(Finishes(), 1u);
}

// The tutorial's reward place has its turn while locked at any power, keeps
// the reward given to it through the map's builds and hands it over.
TEST_F(PlaceTileTest, TheTutorialsRewardPlaceOpensAtAnyPowerAndKeepsItsReward)
{
    auto* place = NewPlace<kvgame::TutorialRewardLocation>(1, 1);
    place->sprites = GiveSprites(place);
    // Power 0 already suffices while the place is locked, where the ordinary reward place asks for
    // 70.
    const struct
    {
        int32_t power;
        bool unlocked, notable;
    } cases[] = {{0, false, true}, {5, false, true}, {90, false, true}, {5, true, false}};
    for (const auto& c : cases)
    {
        m_Player->power = c.power;
        place->sprites->unlocked = c.unlocked;
        EXPECT_EQ(place->IsNotable(), c.notable) << c.power;
    }
    place->sprites->unlocked = false;
    kvgame::Item* score = kvgame::ItemDatabase::CreateLoot(1, 100);
    place->SetRewardItem(score);
    // Three builds in a row include at least one on which an ordinary reward place would draw
    // anew, so a kept reward is no accident of the count.
    for (int32_t build = 0; build < 3; ++build)
        place->OnMapBuilt();
    EXPECT_EQ(place->GetRewardItem(), score);
    const int32_t before = m_Player->GetScore();
    EXPECT_EQ(Run(place->InteractRoutine()), (std::vector<std::string>{"0.3"}));
    EXPECT_TRUE(place->IsUnlocked());
    EXPECT_FALSE(place->IsNotable());
    // The loot's amount of 100 goes to the score, which shows that the item was handed over and
    // not just removed.
    EXPECT_EQ(m_Player->GetScore(), before + 100);
    EXPECT_EQ(Finishes(), 1u);
}

// Neighbouring towns of the counted type raise the income; towns are
// collected once, so one placed later is not counted.
TEST_F(PlaceTileTest, ATownBonusTilePaysMoreForEachNeighbouringTownOfItsType)
{
    auto* income = game_test::NewGameObject<kvgame::LootCountdown>();
    income->lootKind = 5;
    income->lootAmount = 25;
    auto* tile = NewPlace<kvgame::TownBonusTile>(4, 4);
    // The tile reaches its income through the engine's component list, so the list is filled
    // before Awake.
    g_Engine.components[tile] = {tile, income};
    tile->Awake();
    tile->bonusPerTown = 3;
    // The types made here differ only by the name the engine reports for them, which is what the
    // tile has to go by.
    auto typeNamed = [](const char* name)
    {
        auto* type = game_test::NewAsset<kvgame::TownType>();
        g_Engine.names[type] = name;
        return type;
    };
    kvgame::TownType* counted = typeNamed(kvgame::TownBonusTile::kCountedTownType);
    const std::pair<int32_t, int32_t> around[] = {{3, 4}, {4, 5}, {5, 4}};
    for (const auto& [x, y] : around)
        m_World.Put<kvgame::TownTile>(x, y, 52)->townType = counted;
    m_World.Put<kvgame::TownTile>(4, 3, 52)->townType = typeNamed("Other");
    tile->UpdateIncome();
    // Three counted neighbours at 3 each on a base of 25 give 25 + 3 * 3 = 34; the fourth
    // neighbour is of another type and adds nothing.
    EXPECT_EQ(income->GetAmount(), 34);
    m_World.Put<kvgame::TownTile>(4, 3, 52)->townType = counted; // placed after the collection
    tile->UpdateIncome();
    // A fresh count would give 25 + 4 * 3 = 37. The repeated update also shows that the bonus is
    // worked out from the base and not added to the last result.
    EXPECT_EQ(income->GetAmount(), 34);
    srt::Array<srt::String*>* args = tile->GetDescriptionArgs();
    ASSERT_EQ(args->Length(), 3);
    EXPECT_EQ(srt::StringToUTF8((*args)[0]), "34");
    EXPECT_EQ(srt::StringToUTF8((*args)[2]), "3");
}

// The rival's place unlocks at a year change once the player has the
// required power on an activated map.
TEST_F(PlaceTileTest, TheRivalsLocationUnlocksOnAnActivatedMapAtTheRequiredPower)
{
    // The required power is 30 and inclusive: 30 unlocks, 29 does not. Power 60 fails as well when
    // the map has not started.
    const struct
    {
        int32_t power;
        bool activated, unlocks;
    } cases[] = {{30, true, true}, {29, true, false}, {60, false, false}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* place = NewPlace<kvgame::RivalLocationTile>(1, 1);
        place->sprites = GiveSprites(place);
        place->Awake();
        place->sprites = GiveSprites(place);
        place->requiredPower = 30;
        m_World.map->started = c.activated;
        m_Player->power = c.power;
        // The year change is the only trigger here; nothing is called on the tile between it and
        // the check.
        m_Controller->SetYear(31);
        EXPECT_EQ(place->IsUnlocked(), c.unlocks) << c.power;
        place->OnDestroy();
    }
}

// At the round's start the turn shows hint 12 and finishes on its close,
// once; in another phase it finishes at once.
TEST_F(PlaceTileTest, TheRivalsLocationFinishesItsTurnWhenItsHintCloses)
{
    game_test::UseTerms({{"Tiles/DeliveryText", "Thanks"}});
    auto* hints = game_test::NewGameObject<kvgame::HintManager>();
    m_Controller->hintManager = hints;
    auto* place = NewPlace<kvgame::RivalLocationTile>(1, 1);
    place->sprites = GiveSprites(place);
    m_Controller->phase = 1;
    place->Interact();
    EXPECT_EQ(Finishes(), 0u);
    // Raised by hand in place of a player closing the hint; until then the turn stays open.
    hints->RaiseClosed();
    EXPECT_EQ(Finishes(), 1u);
    // The tile listens for one close only. A second close of some hint must not end a turn that is
    // already over.
    hints->RaiseClosed();
    EXPECT_EQ(Finishes(), 1u);
    m_Controller->phase = 2;
    place->Interact();
    // One end from the hint and one from this call, raised at once because no hint is shown in
    // phase 2.
    EXPECT_EQ(Finishes(), 2u);
}

// A missing effect prefab shows nothing and breaks nothing.
TEST_F(PlaceTileTest, AMissingEffectPrefabSpawnsNothing)
{
    auto* tile = NewPlace<game_test::RecordingTile>(1, 1);
    EXPECT_EQ(tile->SpawnEffect(srt::StringNew("Effects/None"), true, 1.5f), nullptr);
    // The missing prefab is reported by a single log entry of type 2, and the caller gets null to
    // deal with.
    EXPECT_EQ(g_Engine.LogsOfType(2), 1);
}
