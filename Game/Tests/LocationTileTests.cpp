/*
 * Checks when a location tile admits a character, what revealing it does to its lock, and that its
 * reward survives a save and a load. The fixture starts the test engine, a controller and a
 * one-tile world before each test, and clears the static controller afterwards. Tests then build
 * their own tiles and visitors, ask the tile directly, and pass its record through an in-memory
 * byte vector.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

using kvgame::Character;
using kvgame::LocationTile;

namespace
{
class LocationTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(1, 1);
    }
    // The instance is static and outlives the fixture, so it is cleared to keep the next test from
    // seeing this one's controller.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // The lock flag lives in the sprites object, so a tile needs one attached before its lock is
    // asked about.
    LocationTile* NewLocation(int32_t requiredPower, bool unlocked)
    {
        auto* tile = game_test::NewAlive<LocationTile>();
        tile->sprites = game_test::NewAlive<kvgame::LocationSprites>();
        tile->sprites->unlocked = unlocked;
        tile->requiredPower = requiredPower;
        return tile;
    }
    template <class T> Character* Visitor(int32_t power, bool anyLocation)
    {
        Character* visitor = game_test::NewCharacter<T>(m_World, nullptr);
        visitor->power = power;
        visitor->GetStatBonus()->enterAnyLocation = anyLocation;
        return visitor;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};
} // namespace

TEST_F(LocationTileTest, APowerRequirementHoldsOnlyWhileLockedAndOnlyAPlayerMeetsIt)
{
    // The requirement is inclusive: a player with power 5 meets 5, one with 4 does not unless
    // anyLocation is set. A non-player with power 9 is still refused, which shows that power alone
    // is not enough.
    const struct
    {
        int32_t required;
        bool unlocked, player;
        int32_t power;
        bool anyLocation, admitted;
    } cases[] = {
        {0, false, false, 0, false, true}, {5, false, false, 9, false, false}, {5, false, true, 5, false, true},
        {5, false, true, 4, false, false}, {5, false, true, 4, true, true},    {5, true, false, 0, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.required << c.unlocked << c.player << c.power << c.anyLocation);
        LocationTile* tile = NewLocation(c.required, c.unlocked);
        Character* visitor = c.player ? Visitor<kvgame::PlayerCharacter>(c.power, c.anyLocation)
                                      : Visitor<Character>(c.power, c.anyLocation);
        EXPECT_EQ(tile->CanBeEnteredBy(visitor), c.admitted);
    }
    // With no visitor there is no power to compare, so a locked requirement refuses and a
    // requirement of 0 admits.
    EXPECT_FALSE(NewLocation(5, false)->CanBeEnteredBy(nullptr));
    EXPECT_TRUE(NewLocation(0, false)->CanBeEnteredBy(nullptr));
}

TEST_F(LocationTileTest, RevealingAFreeLocationLocksItAndOneWithARequirementKeepsItsState)
{
    LocationTile* free = NewLocation(0, true);
    free->OnRevealed();
    EXPECT_TRUE(free->IsLocked());
    LocationTile* guarded = NewLocation(5, true);
    guarded->OnRevealed();
    EXPECT_TRUE(guarded->IsUnlocked());
}

TEST_F(LocationTileTest, TheRewardComesBackFromTheRecord)
{
    game_test::InstallItemPrototypes();
    LocationTile* tile = NewLocation(0, false);
    tile->SetRewardItem(game_test::NewLoot(2, 250));
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { tile->Save(w); });
    LocationTile* loaded = NewLocation(0, false);
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, kvgame::MapTile::kCurrentSaveVersion); });
    ASSERT_NE(loaded->GetRewardItem(), nullptr);
    // The static_cast below checks nothing at run time, so the class is asserted first.
    ASSERT_TRUE(srt::ObjectIsInstanceOf(loaded->GetRewardItem(), srt::ClassOf<kvgame::Loot>()));
    auto* loot = static_cast<kvgame::Loot*>(loaded->GetRewardItem());
    EXPECT_EQ(loot->GetAmount(), 250);
    EXPECT_EQ(loot->id, 2);

    LocationTile* empty = NewLocation(0, false);
    const std::vector<uint8_t> none = game_test::Written([&](srt::BinaryWriter* w) { empty->Save(w); });
    LocationTile* back = NewLocation(0, false);
    // The reward set here must be gone after loading a record without one; on a bare tile the null
    // would prove nothing.
    back->SetRewardItem(game_test::NewLoot(1, 5));
    game_test::ReadFrom(none, [&](srt::BinaryReader* r) { back->Load(r, kvgame::MapTile::kCurrentSaveVersion); });
    EXPECT_EQ(back->GetRewardItem(), nullptr);
}
