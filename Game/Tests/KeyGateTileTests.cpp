#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/Quest.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/PlayerMapFixture.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/World/KeyGateTile.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Feedback;
using kvgame::Equipment;
using kvgame::KeyGateTile;

namespace
{
// Two locked gates on the player's 10 x 10 map, each with its sprites, a
// 5-year countdown and a quest of its own; the world finds tiles by position.
class KeyGateTileTest : public game_test::PlayerMapTest
{
protected:
    void SetUp() override
    {
        PlayerMapTest::SetUp();
        auto* world = game_test::NewGameObject<game_test::GoalWorld>();
        world->lookupMap = m_World.map;
        m_Controller->currentWorld = world;
        m_A = NewGate(1, 1);
        m_B = NewGate(8, 8);
    }
    KeyGateTile* NewGate(int32_t x, int32_t y)
    {
        auto* gate = m_World.Put<KeyGateTile>(x, y, 57);
        gate->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        gate->sprites->owner = gate;
        auto* countdown = game_test::NewGameObject<kvgame::YearCountdown>();
        countdown->years = 5;
        gate->countdown = countdown;
        gate->Awake();
        gate->plainName = true;
        auto* quest = game_test::NewAsset<kvgame::PlainQuest>();
        gate->SetQuest(quest);
        gate->AddTurnEndedHandler(game_test::TurnEndRecorder());
        return gate;
    }
    // A key of `from` lying on `on` (through the countdown's spawn event).
    Equipment* DropKey(KeyGateTile* from, kvgame::MapTile* on)
    {
        Equipment* key = game_test::NewEquipment(57);
        kvgame::ItemPickup* pickup = on->DropItem(key);
        from->OnKeySpawned(pickup);
        return key;
    }
    Equipment* CarryKey(KeyGateTile* from, int32_t slot)
    {
        Equipment* key = game_test::NewEquipment(57);
        key->SetOriginPlace(from);
        from->AddKey(key);
        m_Player->SetSlot(slot, key);
        return key;
    }
    static void ExpectLinked(KeyGateTile* gate, KeyGateTile* partner, bool linked)
    {
        EXPECT_EQ(gate->GetPartner(), linked ? partner : nullptr);
        EXPECT_EQ(gate->IsUnlocked(), linked);
        EXPECT_EQ(gate->isEnterable, linked);
        EXPECT_EQ(gate->plainName, !linked);
    }

    KeyGateTile* m_A = nullptr;
    KeyGateTile* m_B = nullptr;
};
} // namespace

TEST_F(KeyGateTileTest, ASpawnedKeyComesFromTheGateAndTheListDropsDeadKeys)
{
    Equipment* first = DropKey(m_A, m_World.Tile(1, 1));
    EXPECT_EQ(first->GetOriginPlace(), m_A);
    m_A->AddKey(nullptr);
    // A pickup of something else joins nothing, and the empty entry leaves.
    m_A->OnKeySpawned(m_World.Tile(1, 1)->DropItem(game_test::NewLoot(5, 10)));
    ASSERT_EQ(m_A->GetKeys()->get_Count(), 1);
    EXPECT_EQ(m_A->GetKeys()->get_Item(0), first);
}

// Notable while locked and the player carries a key of another gate; the
// first id-57 piece decides what the interaction does.
TEST_F(KeyGateTileTest, OnlyAKeyFromAnotherGateOpensALockedGate)
{
    const struct
    {
        const char* what;
        bool unlocked;
        std::vector<int> keyOrigins; // per slot 2, 3: 0 this gate, 1 the other
        bool notable;
        bool links;
    } cases[] = {
        {"no key", false, {}, false, false},
        {"own key", false, {0}, false, false},
        {"other's key", false, {1}, true, true},
        {"own key first", false, {0, 1}, true, false},
        {"open gate", true, {1}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        m_A->sprites->unlocked = c.unlocked;
        for (size_t i = 0; i < c.keyOrigins.size(); ++i)
            CarryKey(c.keyOrigins[i] == 0 ? m_A : m_B, static_cast<int32_t>(2 + i));
        EXPECT_EQ(m_A->IsNotable(), c.notable);
        const size_t routines = g_Feedback.routines.size();
        m_A->Interact();
        if (!c.links)
        {
            EXPECT_EQ(g_Feedback.routines.size(), routines);
            // An open gate is never asked (the turn finishes it itself); a locked one finishes at once.
            EXPECT_EQ(Finishes(), c.unlocked ? 0u : 1u);
            EXPECT_EQ(m_A->GetPartner(), nullptr);
            continue;
        }
        ASSERT_EQ(g_Feedback.routines.size(), routines + 1);
        EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger hit"}));
        EXPECT_EQ(Finishes(), 0u);
        EXPECT_EQ(Run(g_Feedback.routines.back()), (std::vector<std::string>{"0.3"}));
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{42}));
        EXPECT_FALSE(m_Player->HasEquipment(57));
        ExpectLinked(m_A, m_B, true);
        ExpectLinked(m_B, m_A, true);
        EXPECT_EQ(Finishes(), 1u);
    }
}

// Both gates open, their quests complete, their countdowns stop and every
// key of either goes, lying or carried; a key of a third gate stays.
TEST_F(KeyGateTileTest, LinkingOpensBothAndTakesEveryKeyOfEither)
{
    KeyGateTile* third = NewGate(4, 4);
    Equipment* lyingA = DropKey(m_A, m_World.Tile(1, 1));
    Equipment* lyingB = DropKey(m_B, m_World.Tile(3, 3));
    Equipment* otherKey = CarryKey(third, 2);
    Equipment* carriedB = CarryKey(m_B, 3);

    m_A->SetPartner(m_B);
    ExpectLinked(m_A, m_B, true);
    ExpectLinked(m_B, m_A, true);
    EXPECT_TRUE(m_A->GetQuest()->IsCompleted());
    EXPECT_TRUE(m_B->GetQuest()->IsCompleted());
    EXPECT_TRUE(m_World.Tile(1, 1)->GetPickups()->get_Count() == 0);
    EXPECT_TRUE(m_World.Tile(3, 3)->GetPickups()->get_Count() == 0);
    EXPECT_EQ((*m_Player->GetEquipment())[2], otherKey);
    EXPECT_EQ((*m_Player->GetEquipment())[3], nullptr);
    EXPECT_EQ(m_A->GetKeys()->get_Count() + m_B->GetKeys()->get_Count(), 0);
    (void)lyingA, (void)lyingB, (void)carriedB;

    // No countdown pays once linked.
    m_Controller->SetYear(m_A->countdown->GetDueYear());
    EXPECT_EQ(m_World.Tile(1, 1)->GetPickups()->get_Count(), 0);

    // The current partner again changes nothing.
    m_A->GetQuest()->SetCompleted(false);
    m_A->SetPartner(m_B);
    EXPECT_FALSE(m_A->GetQuest()->IsCompleted());
    ExpectLinked(m_B, m_A, true);
}

// A released partner tile unlinks both; the gates count from the current year.
TEST_F(KeyGateTileTest, AReleasedPartnerLocksTheGateAgain)
{
    m_A->SetPartner(m_B);
    m_Controller->SetYear(40);
    m_B->RaiseChanged();
    ExpectLinked(m_A, m_B, false);
    ExpectLinked(m_B, m_A, false);
    EXPECT_EQ(m_A->countdown->GetDueYear(), 45);
    EXPECT_EQ(m_B->countdown->GetDueYear(), 45);
    // The released tile's event no longer reaches the gate.
    m_A->SetPartner(NewGate(6, 6));
    m_B->RaiseChanged();
    EXPECT_TRUE(m_A->IsUnlocked());
}

TEST_F(KeyGateTileTest, EnteringALinkedGatePutsThePlayerOnItsPartner)
{
    m_A->Enter(); // unlinked: only the base entering
    EXPECT_EQ(m_Player->GetTile(), m_World.Tile(5, 5));
    m_A->SetPartner(m_B);
    const int32_t before = m_World.map->tileReveals;
    m_A->Enter();
    EXPECT_EQ(m_World.map->tileReveals - before, 9);
    EXPECT_EQ(m_Player->GetTile(), m_B);
    EXPECT_TRUE(m_B->GetOccupants()->Contains(m_Player));
}

// The link record: the base's, a bool and the partner's position; a
// position on a tile that is no gate gives no partner.
TEST_F(KeyGateTileTest, TheLinkRecordBringsThePartnerBack)
{
    const std::vector<uint8_t> alone = game_test::Written([&](srt::BinaryWriter* w) { m_A->SaveLinks(w); });
    const std::vector<uint8_t> base = game_test::Written([&](srt::BinaryWriter* w) { m_A->MapTile::SaveLinks_impl(w); });
    ASSERT_EQ(alone.size(), base.size() + 1);
    EXPECT_EQ(alone.back(), 0);
    m_A->SetPartner(m_B);
    const std::vector<uint8_t> links = game_test::Written([&](srt::BinaryWriter* w) { m_A->SaveLinks(w); });
    ASSERT_EQ(links.size(), base.size() + 9);
    KeyGateTile* copy = NewGate(2, 7);
    game_test::ReadFrom(links, [&](srt::BinaryReader* r) { copy->LoadLinks(r, 7); });
    EXPECT_EQ(copy->GetPartner(), m_B);
    EXPECT_TRUE(copy->IsUnlocked());

    KeyGateTile* other = NewGate(3, 7);
    m_World.Put<game_test::RecordingTile>(8, 8, 0);
    game_test::ReadFrom(links, [&](srt::BinaryReader* r) { other->LoadLinks(r, 7); });
    EXPECT_EQ(other->GetPartner(), nullptr);
    EXPECT_FALSE(other->IsUnlocked());
}
