/*
 * Tests the countdowns that put a pickup on a map tile each time a number of years has passed,
 * along with the location sprites and the tile prefab cache. A test moves the controller's year
 * with SetYear; a started countdown reacts to the change, pays when its due year is reached and
 * sets the next one. The payment is then read back from the tile's pickup list and from the
 * countdown's own link to its pickup. Save records are compared byte by byte. The controller, the
 * holiday and the prefab cache are static, so the base fixture sets or clears them for each test.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::ItemDatabase;
using kvgame::Loot;
using kvgame::LootCountdown;
using kvgame::MapTile;
using kvgame::YearCountdown;

namespace
{
// Starts a game in year 7, from which the due years below are counted, with one tile for the
// countdowns to pay on.
class CountdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(7);
        ASSERT_NE(m_Controller, nullptr);
        m_Tile = game_test::NewAlive<MapTile>();
        m_Part.sortingOrder = 3000;
        m_Tile->spriteRenderer = game_test::NewSpriteRenderer(m_Part);
        // The holiday outlives a test, and one test below sets it to 6, which could change the
        // sprites that later tests expect.
        kvgame::HolidayCalendar::s_Holiday = 0;
        kvgame::TilePrefabCache::Clear();
    }
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::TilePrefabCache::Clear();
    }
    // A countdown on the tile paying gold of `amount` every `years`.
    LootCountdown* NewCountdown(int32_t years, int32_t amount)
    {
        auto* countdown = game_test::NewAlive<LootCountdown>();
        // The fake engine answers component look-ups from this table, which is how the countdown
        // finds its tile, so the entry has to exist before Start or Pay runs.
        g_Engine.componentOf[countdown] = m_Tile;
        countdown->years = years;
        countdown->lootKind = 5;
        countdown->lootAmount = amount;
        countdown->Start();
        return countdown;
    }
    int32_t Pickups() { return m_Tile->GetPickups()->get_Count(); }

    kvgame::MainGameController* m_Controller = nullptr;
    MapTile* m_Tile = nullptr;
    game_test::FakeSpritePart m_Part;
};

TEST_F(CountdownTest, PaysEveryIntervalAndReplacesTheUncollectedPickup)
{
    // Started in year 7 with an interval of 4, it is due in 7 + 4 = 11, then in 15 and 19. The
    // payment of year 15 replaces the pickup nobody collected, so the tile still holds one.
    LootCountdown* countdown = NewCountdown(4, 50);
    EXPECT_EQ(countdown->GetDueYear(), 11);
    for (int32_t year = 8; year <= 11; ++year)
        m_Controller->SetYear(year);
    ASSERT_EQ(Pickups(), 1);
    kvgame::ItemPickup* first = countdown->GetPickup();
    EXPECT_EQ(countdown->GetDueYear(), 15);
    for (int32_t year = 12; year <= 15; ++year)
        m_Controller->SetYear(year);
    ASSERT_EQ(Pickups(), 1);
    EXPECT_NE(countdown->GetPickup(), first);
    EXPECT_EQ(static_cast<Loot*>(countdown->GetPickup()->GetItem())->GetAmount(), 50);
    // OnDestroy ends the reaction to year changes: year 40 is past the due year 19, yet that year
    // does not move.
    countdown->OnDestroy();
    m_Controller->SetYear(40);
    EXPECT_EQ(countdown->GetDueYear(), 19);
}

TEST_F(CountdownTest, NoIntervalOrNoAmountPaysNothingOnYearChanges)
{
    // An interval of 0 switches off only the yearly payments; a direct call to Pay still puts down
    // a pickup.
    LootCountdown* never = NewCountdown(0, 50);
    m_Controller->SetYear(30);
    EXPECT_EQ(Pickups(), 0);
    never->Pay();
    EXPECT_EQ(Pickups(), 1);
    m_Tile->RemovePickupAt(0);
    // Created in year 30, it is due in 32. With nothing to pay the due year is not moved on, so
    // once an amount is set the next change, to year 34, pays although 32 has passed: a due year
    // counts when reached or exceeded.
    LootCountdown* empty = NewCountdown(2, 0);
    m_Controller->SetYear(32);
    m_Controller->SetYear(33);
    EXPECT_EQ(Pickups(), 0);
    EXPECT_EQ(empty->GetDueYear(), 32); // tried again at every change
    empty->SetAmount(9);
    m_Controller->SetYear(34);
    EXPECT_EQ(Pickups(), 1);
}

// Paid before its first frame, as a new world pays its countdown tile at
// once, the pickup still lies on the countdown's tile.
TEST_F(CountdownTest, APaymentBeforeTheStartLandsOnTheTile)
{
    auto* countdown = game_test::NewAlive<LootCountdown>();
    g_Engine.componentOf[countdown] = m_Tile;
    countdown->years = 4;
    countdown->item = game_test::NewLoot(5, 30);
    // Start has not run, so Pay has to find the tile by itself and cannot rely on anything Start
    // prepares.
    countdown->Pay();
    ASSERT_EQ(Pickups(), 1);
    EXPECT_EQ(m_Tile->GetPickups()->get_Item(0), countdown->GetPickup());
}

TEST_F(CountdownTest, SettingTheIntervalOrTheAmount)
{
    LootCountdown* countdown = NewCountdown(3, 50);
    // Writing the field raises no year change, so the countdown due in year 10 does not pay here.
    // SetYears then counts from the current year: 20 + 5 = 25.
    m_Controller->year = 20;
    countdown->SetYears(5);
    EXPECT_EQ(countdown->GetDueYear(), 25);
    kvgame::Item* loot = countdown->GetItem();
    // Setting the amount it already has keeps the loot object; a different amount makes a new one.
    // Neither touches the due year.
    countdown->SetAmount(50);
    EXPECT_EQ(countdown->GetItem(), loot);
    countdown->SetAmount(60);
    EXPECT_NE(countdown->GetItem(), loot);
    EXPECT_EQ(countdown->GetDueYear(), 25);
}

TEST_F(CountdownTest, TheTwoSavePieces)
{
    LootCountdown* countdown = NewCountdown(4, 50);
    countdown->Pay();
    // Save writes the due year in two bytes, low byte first. The pickup link is a flag and then
    // the pickup's index in the tile's list, or a lone 0 when there is no pickup, so its length
    // varies.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { countdown->Save(w); }),
              (std::vector<uint8_t>{11, 0}));
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { countdown->SavePickupLink(w); }),
              (std::vector<uint8_t>{1, 0}));
    auto* loaded = game_test::NewAlive<LootCountdown>();
    g_Engine.componentOf[loaded] = m_Tile;
    // Index 1 lies past the tile's single pickup, so the link stays null instead of reading
    // outside the list.
    game_test::ReadFrom({1, 1}, [&](srt::BinaryReader* r) { loaded->LoadPickupLink(r, 7); });
    EXPECT_EQ(loaded->GetPickup(), nullptr);
    // The bytes after the link are the due year: 0x10 + 0x27 * 256 = 16 + 9984 = 10000. They must
    // be read in the order they were laid down.
    game_test::ReadFrom({1, 0, 0x10, 0x27}, [&](srt::BinaryReader* r)
                        {
                            loaded->LoadPickupLink(r, 7);
                            loaded->Load(r, 7);
                        });
    EXPECT_EQ(loaded->GetPickup(), countdown->GetPickup());
    EXPECT_EQ(loaded->GetDueYear(), 10000);
    m_Tile->RemovePickupAt(0);
    countdown->OnPickupClicked();
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { countdown->SavePickupLink(w); }),
              (std::vector<uint8_t>{0}));
}

// A countdown read from a save goes on towards the due year it was saved
// with; one on a tile the load leaves hidden never started counting, and
// starts anew when its tile is shown.
TEST_F(CountdownTest, ALoadedCountdownKeepsItsDueYearUnlessItsTileIsHidden)
{
    LootCountdown* saved = NewCountdown(4, 50);
    // Saving in year 9 tells the two outcomes apart: a kept due year is 11, a fresh start gives 9
    // + 4 = 13.
    m_Controller->SetYear(9);
    const std::vector<uint8_t> record = game_test::Written(
        [&](srt::BinaryWriter* w)
        {
            saved->Save(w);
            saved->SavePickupLink(w);
        });
    // Otherwise this countdown would also pay on the shared tile in year 11 and spoil the pickup
    // counts.
    saved->OnDestroy();
    const struct
    {
        bool shown;
        int32_t dueAfterStart;
        int32_t pickupsInYear11;
    } cases[] = {{true, 11, 1}, {false, 13, 0}};
    for (const auto& c : cases)
    {
        m_Tile->GetPickups()->Clear();
        auto* loaded = game_test::NewAlive<LootCountdown>();
        g_Engine.componentOf[loaded] = m_Tile;
        loaded->years = 4;
        loaded->lootKind = 5;
        loaded->lootAmount = 50;
        // Set before Load and left alone until after Start, so both see the same visibility. Load
        // reads 11 either way; the difference shows only after Start.
        g_Engine.active[kvapi::ToBinding(loaded)] = c.shown;
        game_test::ReadFrom(record,
                            [&](srt::BinaryReader* r)
                            {
                                loaded->Load(r, 7);
                                loaded->LoadPickupLink(r, 7);
                            });
        EXPECT_EQ(loaded->GetDueYear(), 11);
        loaded->Start();
        EXPECT_EQ(loaded->GetDueYear(), c.dueAfterStart) << c.shown;
        m_Controller->SetYear(10);
        m_Controller->SetYear(11);
        EXPECT_EQ(Pickups(), c.pickupsInYear11) << c.shown;
        // Only the first start keeps the saved year.
        loaded->StartCounting();
        EXPECT_EQ(loaded->GetDueYear(), 15) << c.shown;
        // Detached before the year goes back to 9, so this countdown takes no part in the next
        // row, which needs the same starting year.
        loaded->OnDestroy();
        g_Engine.active.erase(kvapi::ToBinding(loaded));
        m_Controller->SetYear(9);
    }
}

TEST_F(CountdownTest, AnEquipmentCountdownPaysCopiesOfItsPiece)
{
    auto* countdown = game_test::NewAlive<kvgame::EquipmentCountdown>();
    g_Engine.componentOf[countdown] = m_Tile;
    countdown->years = 2;
    countdown->equipmentId = 57;
    countdown->Awake();
    countdown->Start();
    auto* piece = static_cast<kvgame::Equipment*>(countdown->GetItem());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->id, 57);
    m_Controller->SetYear(8);
    m_Controller->SetYear(9);
    ASSERT_EQ(Pickups(), 1);
    // Each payment is a separate object equal to the piece, so the pointers differ while
    // op_Equality holds; comparing with == here would only compare addresses.
    kvgame::Item* paid = countdown->GetPickup()->GetItem();
    EXPECT_NE(paid, piece);
    EXPECT_TRUE(kvgame::Equipment::op_Equality(static_cast<kvgame::Equipment*>(paid), piece));
}

class LocationSpritesTest : public CountdownTest
{
protected:
    kvgame::LocationSprites* NewSprites(int32_t count)
    {
        auto* sprites = game_test::NewAlive<kvgame::LocationSprites>();
        sprites->owner = m_Tile;
        sprites->lockedSprites = Sprites(count);
        sprites->unlockedSprites = Sprites(count);
        return sprites;
    }
    srt::Array<KavelEngine::Sprite*>* Sprites(int32_t count)
    {
        auto* all = srt::Array<KavelEngine::Sprite*>::New(count);
        for (int32_t i = 0; i < count; ++i)
            all->data()[i] = game_test::NewAlive<KavelEngine::Sprite>();
        return all;
    }
    // The fake records each sprite that is set, so the last entry is the one on show and an
    // unchanged size means nothing was set.
    srt::Object* Shown() { return g_Engine.spritesSet.empty() ? nullptr : g_Engine.spritesSet.back(); }
};

TEST_F(LocationSpritesTest, TheVariantPicksTheSpriteClampedAndOnlyOnceChosen)
{
    kvgame::LocationSprites* sprites = NewSprites(2);
    // Variant 4 is beyond the two sprites and is clamped to the last index, 1. Until variantChosen
    // is set, ApplySprites leaves the renderer alone.
    sprites->variant = 4;
    sprites->ApplySprites();
    EXPECT_TRUE(g_Engine.spritesSet.empty());
    sprites->variantChosen = true;
    sprites->ApplySprites();
    EXPECT_EQ(Shown(), sprites->lockedSprites->data()[1]);
    sprites->SetUnlocked(true);
    EXPECT_EQ(Shown(), sprites->unlockedSprites->data()[1]);
    const size_t shown = g_Engine.spritesSet.size();
    sprites->SetUnlocked(true);
    EXPECT_EQ(g_Engine.spritesSet.size(), shown);
    // Christmas without its locked pictures keeps the normal ones.
    kvgame::HolidayCalendar::s_Holiday = 6;
    sprites->christmasUnlockedSprites = Sprites(2);
    sprites->christmasLockedSprites = Sprites(0);
    sprites->ApplySprites();
    EXPECT_EQ(Shown(), sprites->unlockedSprites->data()[1]);
}

TEST_F(LocationSpritesTest, RandomizingNeedsBothArraysAndTheRecordKeepsTheLowByte)
{
    kvgame::LocationSprites* sprites = NewSprites(3);
    sprites->unlockedSprites = Sprites(0);
    sprites->RandomizeVariant();
    EXPECT_FALSE(sprites->variantChosen);
    // The record holds one byte for the variant, so 300 is written as 300 - 256 = 44, followed by
    // the unlocked flag.
    sprites->variant = 300;
    sprites->unlocked = true;
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { sprites->Save(w); }), (std::vector<uint8_t>{44, 1}));
    // Fifty sprites leave room for index 44, so the check sees the loaded variant itself and not a
    // clamped one. Load also marks it as chosen and applies the sprite.
    kvgame::LocationSprites* loaded = NewSprites(50);
    game_test::ReadFrom({44, 0}, [&](srt::BinaryReader* r) { loaded->Load(r); });
    EXPECT_TRUE(loaded->variantChosen);
    EXPECT_EQ(Shown(), loaded->lockedSprites->data()[44]);
}

TEST_F(CountdownTest, ThePrefabCacheLoadsOnceAndFallsBackToThePlainKind)
{
    const int warnings = g_Engine.LogsOfType(2);
    EXPECT_EQ(kvgame::TilePrefabCache::GetPrefab(5), nullptr);
    EXPECT_EQ(kvgame::TilePrefabCache::GetPrefab(5), nullptr);
    // Two warnings for two calls: a miss is not cached, so each request looks for the prefab
    // again.
    EXPECT_EQ(g_Engine.LogsOfType(2), warnings + 2);
    auto* ground = game_test::NewAlive<KavelEngine::GameObject>();
    auto* groundTile = game_test::NewAlive<MapTile>();
    groundTile->kind = 0;
    g_Engine.componentOf[ground] = groundTile;
    g_Engine.resources["Tiles/Kind0"] = ground;
    g_Engine.loads.clear();
    // Kind 5 has no prefab, so the plain kind 0 is copied instead. The later request for kind 0
    // comes from the cache, which is why the load list ends after two entries.
    MapTile* made = kvgame::TilePrefabCache::CreateTile(5);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, groundTile);
    EXPECT_EQ(made->kind, 0);
    (void)kvgame::TilePrefabCache::CreateTile(0);
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{"Tiles/Kind5", "Tiles/Kind0"}));
    // Without the settings component the settings read 0 and 1.
    EXPECT_EQ(kvgame::TilePrefabCache::GetSettingValue(5), 0);
    EXPECT_EQ(kvgame::TilePrefabCache::GetSettingFlag(5), 1);
    EXPECT_FALSE(kvgame::TilePrefabCache::IsLocation(0));
    // Both steps are needed: with the cache still filled, CreateTile would go on copying the kept
    // prefab.
    g_Engine.resources.erase("Tiles/Kind0");
    kvgame::TilePrefabCache::Clear();
    EXPECT_EQ(kvgame::TilePrefabCache::CreateTile(5), nullptr);
}

// A cached prefab that an unused-asset collection unloaded (a scene change)
// is loaded again rather than copied dead.
TEST_F(CountdownTest, ThePrefabCacheLoadsAgainAPrefabThatWasUnloaded)
{
    kvgame::TilePrefabCache::Clear();
    // A wrapper that is not alive is still a non-null pointer, so a plain null check would accept
    // it; the cache has to treat it as missing.
    auto* unloaded = scriptapi_test::NewWrapper<KavelEngine::GameObject>();
    g_Engine.resources["Tiles/Kind3"] = unloaded;
    EXPECT_EQ(kvgame::TilePrefabCache::GetPrefab(3), nullptr); // a miss is not kept
    auto* ground = game_test::NewAlive<KavelEngine::GameObject>();
    auto* groundTile = game_test::NewAlive<MapTile>();
    groundTile->kind = 3;
    g_Engine.componentOf[ground] = groundTile;
    g_Engine.resources["Tiles/Kind3"] = ground;
    ASSERT_EQ(kvgame::TilePrefabCache::GetPrefab(3), ground);
    // The kept prefab dies with its scene: the next use loads it again.
    ground->m_NativePtr.value = 0;
    auto* reloaded = game_test::NewAlive<KavelEngine::GameObject>();
    g_Engine.componentOf[reloaded] = groundTile;
    g_Engine.resources["Tiles/Kind3"] = reloaded;
    // Emptied so that the list shows only the reload caused by the dead prefab.
    g_Engine.loads.clear();
    EXPECT_EQ(kvgame::TilePrefabCache::GetPrefab(3), reloaded);
    EXPECT_EQ(g_Engine.loads, (std::vector<std::string>{"Tiles/Kind3"}));
    kvgame::TilePrefabCache::Clear();
}

TEST_F(CountdownTest, ALocationNeedsRequiredPower)
{
    for (const auto& [power, location] : std::vector<std::pair<int32_t, bool>>{{3, true}, {0, false}})
    {
        // Without this the second row would be answered from the prefab cached by the first, whose
        // requiredPower is 3.
        kvgame::TilePrefabCache::Clear();
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        auto* place = game_test::NewAlive<kvgame::LocationTile>();
        place->requiredPower = power;
        g_Engine.componentOf[prefab] = place;
        g_Engine.resources["Tiles/Kind9"] = prefab;
        EXPECT_EQ(kvgame::TilePrefabCache::IsLocation(9), location) << power;
    }
}
} // namespace
