/*
 * Exercises Character and Equipment: first initialization, binary records, stats and their
 * notifications, payment, slots, bonuses and truncated saves. SetUp gives each test a controller,
 * no holiday, a small name list and a 3 by 3 world, and TearDown resets the statics that would
 * reach the next test. Listen turns a character's notifications into text in g_CharacterEvents,
 * while Written and ReadFrom run a save or load against a byte vector, so most checks compare
 * plain strings and bytes. Tests that depend on a holiday write HolidayCalendar::s_Holiday
 * directly.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Views/NameGenerator.h"
#include "Game/World/KeyGateTile.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_CharacterEvents;
using game_test::g_Engine;
using game_test::NewEquipment;
using game_test::NewLoot;
using kvgame::Character;
using kvgame::Equipment;
using kvgame::PlayerCharacter;

namespace
{
// A world whose every position holds one tile.
struct PointedWorld : kvgame::WorldMapManager
{
    KV_CLASS(PointedWorld);
    // Static so that a test can choose the answer for every lookup; while it is null, every
    // position is on no tile.
    static inline kvgame::MapTile* s_Tile = nullptr;
    kvgame::MapTile* GetTileAtPosition_impl(float, float) { return s_Tile; }
};
} // namespace

void PointedWorld::RegisterClass(srt::ClassBuilder<PointedWorld>& c)
{
    // Extending the manager and registering under the name GetTileAtPosition is what makes a
    // lookup through the base class arrive at this version.
    c.extends<kvgame::WorldMapManager>();
    c.virtual_method<&PointedWorld::GetTileAtPosition_impl>("GetTileAtPosition");
}

namespace
{
const srt::ImageRegistration kCharacterStateTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PointedWorld>("GameTest", "PointedWorld"); },
};
// Evaluated during static initialization, so the image is declared before the first test; SetUp
// asserts the flag.
const bool g_CharacterTestImageDeclared = (srt::DeclareImage("CharacterStateTests.dll", kCharacterStateTestImage, 1), true);

// Each list holds a single name, so the name a character receives tells which list it was drawn
// from: list1 for gender 0, list2 for gender 1 and list4 for a boss.
const char kCharacterNames[] = R"(<names>
  <list1><n>Plain</n></list1><list2><n>Her</n></list2><list3><n>Three</n></list3>
  <list4><n>Boss</n></list4><list5><n>Five</n></list5></names>)";

class CharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_CharacterTestImageDeclared);
        m_Controller = game_test::StartCharacterGame(40);
        ASSERT_NE(m_Controller, nullptr);
        (void)kvgame::HolidayCalendar::GetCurrentHoliday(); // today's is found once, first
        // Overwritten after the lookup, so results do not depend on the day the tests run.
        kvgame::HolidayCalendar::s_Holiday = 0;
        kvgame::NameGenerator::Reset();
        g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(m_Names);
        m_World.Build(3, 3);
    }
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::HolidayCalendar::s_Holiday = 0;
        kvgame::NameGenerator::Reset();
        game_test::UseTerms({});
        PointedWorld::s_Tile = nullptr;
    }
    // Every character made here stands on tile (1, 1), which is why the drop tests look for pieces
    // there. The years become its total lifespan unless initialization replaces them.
    template <class T = Character> T* NewOnTile(int32_t years = 10)
    {
        return game_test::NewCharacter<T>(m_World, m_World.Tile(1, 1), years);
    }
    std::vector<std::string> StatEvents()
    {
        std::vector<std::string> stats;
        // rfind with position 0 matches only at the start, so this drops events that begin with
        // "Slot" and keeps the rest, such as "Power=21".
        for (const std::string& e : g_CharacterEvents)
            if (e.rfind("Slot", 0) != 0)
                stats.push_back(e);
        return stats;
    }

    std::string m_Names = kCharacterNames;
    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};
} // namespace

// --- State and lifecycle ----------------------------------------------------

TEST_F(CharacterTest, ABossGrowsWithItsMapLevelAndOthersKeepTheirDefaults)
{
    const struct
    {
        bool boss;
        int32_t gender;
        int32_t power, attack, years;
        const char* name;
    } cases[] = {{true, 0, 140, 10, 15, "Boss"}, {false, 0, 20, 5, 4, "Plain"}, {false, 1, 20, 5, 4, "Her"}};
    m_World.map->level = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made with 10 years, which matches none of the expected lifespans: initialization has to
        // replace it with 15 for the boss and 4 for the others.
        Character* character = NewOnTile();
        character->isBoss = c.boss;
        character->gender = c.gender;
        character->EnsureInitialized();
        EXPECT_EQ(character->GetPower(), c.power);
        EXPECT_EQ(character->GetAttack(), c.attack);
        EXPECT_EQ(character->GetLifespan()->GetTotalYears(), c.years);
        EXPECT_EQ(srt::StringToUTF8(character->GetName()), c.name);
        EXPECT_TRUE(character->initialized);
        // Once only: a second call keeps what the first made.
        character->SetPower(3);
        character->EnsureInitialized();
        EXPECT_EQ(character->GetPower(), 3);
    }
}

TEST_F(CharacterTest, AtHalloweenMonstersOfMostTypesDressAsTypeThree)
{
    // With holiday 4 a monster of type 5 is dressed as kind 3, while types 4 and 7 keep their own
    // kind, as does a type 5 that is no monster. Without a holiday the type decides.
    const struct
    {
        bool monster;
        int32_t type, holiday, kind;
    } cases[] = {{true, 5, 4, 3}, {true, 5, 0, 5}, {true, 4, 4, 4}, {true, 7, 4, 7}, {false, 5, 4, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        kvgame::HolidayCalendar::s_Holiday = c.holiday;
        (void)game_test::InstallTestLooks();
        Character* character = NewOnTile();
        character->SetMonster(c.monster);
        character->SetCharacterType(c.type);
        // The looks show the kind they are dressed in by their body's name.
        character->GetAppearance()->GetPart(10)->set_sprite(game_test::NewNamedSprite(
            srt::StringToUTF8(kvgame::AppearanceLibrary::KindText(c.holiday == 0 ? 3 : c.type)) + "_body"));
        // Clones are counted because a character already in the right dress must not be dressed
        // again. For type 5 at holiday 4 the body starts as kind 5 and has to become 3, so one
        // clone is made; for type 4 it starts as 4 and stays 4, so none is. In the case without a
        // holiday the body starts as kind 3 and has to return to 5, again one clone.
        const size_t made = g_Engine.clones.size();
        character->ApplyHolidayOutfit();
        // A new dress is copied from a made character of the kind.
        EXPECT_EQ(g_Engine.clones.size() - made, c.kind == (c.holiday == 0 ? 3 : c.type) ? 0u : 1u);
    }
}

TEST_F(CharacterTest, TheRecordHoldsItsFieldsInOrderAndWidth)
{
    Character* character = NewOnTile(7);
    character->appearance = nullptr;
    g_Engine.names[character] = "Ann";
    // Four different bytes make the byte order visible: the record holds 4, 3, 2, 1, lowest byte
    // first. In the same way gold -2 shows a signed field of four bytes, and power 300, which is
    // 0x012C, shows a field of two bytes written as 2C 01.
    character->score = 0x01020304;
    character->gold = -2;
    character->power = 300;
    character->attack = 9;
    character->defense = 4;
    character->gender = 1;
    character->arrivalYear = 38;
    character->rank = 6;
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { character->SaveRecord(w); });
    // The name is preceded by its length, 3. A missing price and an empty slot each take one zero
    // byte, so the head is 25 bytes long.
    const std::vector<uint8_t> head = {3,    'A',  'n',  'n',  // name
                                       4,    3,    2,    1,    // score
                                       0xFE, 0xFF, 0xFF, 0xFF, // gold
                                       0x2C, 0x01,             // power
                                       9,    4,    1,          // attack, defense, gender
                                       0,                      // no price
                                       38,   0,    6,          // arrival year, rank
                                       0,    0,    0,    0};   // four empty slots
    // 25 bytes of head, 10 of lifespan and 1 of facing make 36. A field that is added or widened
    // changes this sum and makes older saves unreadable to the same loader.
    ASSERT_EQ(bytes.size(), head.size() + 10 + 1); // then the lifespan record and the facing
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(bytes.back(), 0); // no flip root: not facing left
}

TEST_F(CharacterTest, ARecordRoundTripRestoresSlotsAndTotalsQuietly)
{
    Character* saved = NewOnTile();
    saved->isBoss = true;
    saved->power = 77;
    Equipment* main = NewEquipment(70);
    main->priceDiscount = 0.25f;
    Equipment* small = NewEquipment(12);
    small->yearsDrained = 3;
    saved->SetSlot0(main);
    saved->SetSlot2(small);
    saved->SetPrice(NewLoot(5, 120));
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { saved->SaveRecord(w); });

    Character* loaded = NewOnTile();
    // As a boss, this character would get its power from the map level if loading initialized it,
    // so the saved 77 survives only when initialization is skipped.
    loaded->isBoss = true;
    game_test::Listen(loaded);
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->LoadRecord(r, 7); });
    EXPECT_EQ(loaded->GetPower(), 77); // not initialized again
    ASSERT_NE(loaded->GetSlot0(), nullptr);
    EXPECT_EQ(loaded->GetSlot0()->id, 70);
    EXPECT_EQ(loaded->GetSlot1(), nullptr);
    ASSERT_NE(loaded->GetSlot2(), nullptr);
    EXPECT_EQ(loaded->GetSlot2()->id, 12);
    EXPECT_EQ(loaded->GetSlot3(), nullptr);
    auto* price = static_cast<kvgame::Loot*>(loaded->GetPrice());
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->GetAmount(), 120);
    EXPECT_TRUE(loaded->initialized);
    // StatEvents leaves out the slot entries, so this rules out announcements of stats only, not
    // of slots.
    EXPECT_TRUE(StatEvents().empty());
    EXPECT_NE(loaded->GetLifespan()->Depleted, nullptr); // subscribed as a fresh character is
}

TEST_F(CharacterTest, LoadingTheStateHidesACharacterOnAHiddenTile)
{
    Character* character = NewOnTile();
    // Without a next tile the mover writes a single false byte, which keeps the state record down
    // to that one byte.
    character->mover->SetNextTile(nullptr);
    const std::vector<uint8_t> state = game_test::Written([&](srt::BinaryWriter* w) { character->SaveState(w); });
    EXPECT_EQ(state, (std::vector<uint8_t>{0})); // a mover without a next tile, no equipment
    const bool shown[] = {false, true};
    // The hidden tile comes first, so the second pass also shows that loading on a visible tile
    // brings a hidden character back.
    for (bool tileShown : shown)
    {
        character->mover->SetNextTile(nullptr);
        g_Engine.active[m_World.Tile(1, 1)] = tileShown;
        game_test::ReadFrom(state, [&](srt::BinaryReader* r) { character->LoadState(r, 7); });
        EXPECT_EQ(g_Engine.active[character], tileShown);
    }
}

// A destroyed piece left in a slot is no piece in either record, so the
// state record stays as long as the load reads it.
TEST_F(CharacterTest, ADestroyedPieceInASlotIsSavedInNeitherRecord)
{
    Character* character = NewOnTile();
    character->mover->SetNextTile(nullptr);
    const std::vector<uint8_t> record = game_test::Written([&](srt::BinaryWriter* w) { character->SaveRecord(w); });
    const std::vector<uint8_t> state = game_test::Written([&](srt::BinaryWriter* w) { character->SaveState(w); });
    // Written straight into the array because the slot must hold a pointer that is not null and
    // yet counts as no piece. The slot was empty when the two reference records were taken, so
    // equal bytes mean that it is still saved as empty.
    character->GetEquipment()->data()[2] = kvapi::NewObject<kvgame::Equipment>();
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { character->SaveRecord(w); }), record);
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { character->SaveState(w); }), state);
}

TEST_F(CharacterTest, RefreshingTheMoverWithoutOneIsAnIndexError)
{
    Character* character = NewOnTile();
    // With no components among the children, taking the first one raises a script exception; the
    // character does not end up with a null mover.
    g_Engine.children = srt::Array<kvapi::Ref<KavelEngine::Component>>::New(0);
    EXPECT_THROW(character->RefreshMover(), srt::ScriptException);
}

// --- Stats and notifications ------------------------------------------------

TEST_F(CharacterTest, SettersNotifyOnlyOnAChange)
{
    Character* character = NewOnTile();
    game_test::Listen(character);
    // A new character already has power 20, so this assignment changes nothing and must stay
    // silent.
    character->SetPower(20);
    EXPECT_TRUE(g_CharacterEvents.empty());
    character->SetPower(21);
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"Power=21"}));
}

TEST_F(CharacterTest, APlayerGainsNoYearsPastOneHundredAndFifty)
{
    // The limit looks at the age before the gain, not after it. At 150 a player's 10 years are
    // refused with one log entry and the total stays 200; at 149 all 10 are added and the total is
    // 210. A loss is still applied at 150, giving 195, and a character that is not the player has
    // no limit.
    const struct
    {
        bool player;
        int32_t age, amount, total;
        int logs;
    } cases[] = {{true, 150, 10, 200, 1}, {true, 149, 10, 210, 0}, {true, 150, -5, 195, 0}, {false, 150, 10, 210, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.age);
        g_Engine.logs.clear();
        Character* character = c.player ? NewOnTile<PlayerCharacter>(200) : NewOnTile(200);
        // Age is the controller's year minus the birth year, so moving the birth year sets the age
        // without touching the total of 200 years.
        character->GetLifespan()->birthYear = m_Controller->year - c.age;
        character->AddStat(2, c.amount);
        EXPECT_EQ(character->GetLifespan()->GetTotalYears(), c.total);
        EXPECT_EQ(g_Engine.LogsOfType(3), c.logs);
    }
}

TEST_F(CharacterTest, PayingTakesTheAmountOrTheFirstEqualPiece)
{
    // The exact amount is enough: 300 gold pays a price of 300 and leaves 0. With 299 nothing is
    // taken, so a refused payment leaves the gold as it was.
    const struct
    {
        int32_t gold;
        bool paid;
        int32_t left;
    } cases[] = {{299, false, 299}, {300, true, 0}, {500, true, 200}};
    for (const auto& c : cases)
    {
        Character* character = NewOnTile();
        character->gold = c.gold;
        // Asked before paying on purpose: if this check took the gold, the payment of exactly 300
        // on the next line would fail.
        EXPECT_EQ(character->CanAfford(NewLoot(5, 300)), c.paid) << c.gold;
        EXPECT_EQ(character->Pay(NewLoot(5, 300)), c.paid) << c.gold;
        EXPECT_EQ(character->GetGold(), c.left) << c.gold;
    }
    Character* wearer = NewOnTile();
    // Two separate pieces with the same id. Payment matches by id, starts from the lowest slot and
    // takes one piece only, so slot 1 is emptied and slot 3 keeps its own.
    wearer->SetSlot1(NewEquipment(20));
    wearer->SetSlot3(NewEquipment(20));
    EXPECT_TRUE(wearer->Pay(NewEquipment(20)));
    EXPECT_EQ(wearer->GetSlot1(), nullptr);
    EXPECT_NE(wearer->GetSlot3(), nullptr);
    EXPECT_FALSE(wearer->Pay(NewEquipment(21)));
    EXPECT_FALSE(wearer->Pay(nullptr));
    EXPECT_FALSE(wearer->CanAfford(nullptr));
}

TEST_F(CharacterTest, StatsByLootKindAndRankValues)
{
    Character* character = NewOnTile(12);
    character->score = 1;
    character->power = 3;
    character->attack = 4;
    character->gold = 5;
    character->defense = 6;
    // The index is the loot kind. The fields hold different values so that a mixed-up kind shows;
    // kind 2 reads the lifespan's total years, and kinds 0 and 7 have no stat and give 0.
    const int32_t stats[] = {0, 1, 12, 3, 4, 5, 6, 0};
    for (int32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(character->GetStat(kind), stats[kind]) << kind;
    // Ranks 0 and 1 are worth nothing; from there each rank adds 500, so rank 4 gives (4 - 1) *
    // 500 = 1500.
    const int32_t values[] = {0, 0, 500, 1000, 1500, 2000, 2500};
    for (int32_t rank = 0; rank <= 6; ++rank)
    {
        character->SetRank(rank);
        EXPECT_EQ(character->GetRankValue(), values[rank]) << rank;
    }
}

TEST_F(CharacterTest, RankTitlesByRankAndGender)
{
    namespace names = kvgame::names;
    std::vector<std::pair<std::string, std::string>> terms;
    // Each term's text contains its own key, so a returned title shows which term was chosen.
    for (const char* key : names::kRankTitleTerms)
        terms.emplace_back(key, std::string("title ") + key);
    game_test::UseTerms(terms);
    // Ranks 0 and 1 share the first title. Rank 3 has one title for each gender, which is why the
    // index equals the rank from 4 upwards. Ranks outside 0 to 6 get the last title.
    const struct
    {
        int32_t rank;
        int32_t gender;
        int title; // index into the rank title terms
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 2}, {3, 1, 3}, {4, 1, 4},
                 {5, 0, 5}, {6, 0, 6}, {-1, 0, 7}, {7, 1, 7}, {100, 0, 7}};
    Character* character = NewOnTile();
    for (const auto& c : cases)
    {
        // Set on the field, not through SetRank, so that -1, 7 and 100 reach GetRankTitle as they
        // are.
        character->rank = c.rank;
        character->gender = c.gender;
        EXPECT_EQ(srt::StringToUTF8(character->GetRankTitle()),
                  std::string("title ") + names::kRankTitleTerms[c.title])
            << c.rank << "/" << c.gender;
    }
}

TEST_F(CharacterTest, ABuyersDiscountLowersTheAskedPriceRoundedToEven)
{
    // 1001 at half price is 500.5, which goes to the even neighbour 500; rounding halves upwards
    // would give 501.
    const struct
    {
        int32_t amount;
        float discount;
        int32_t asked;
    } cases[] = {{1000, 0.25f, 750}, {1001, 0.5f, 500}, {1000, 0.0f, 1000}};
    for (const auto& c : cases)
    {
        Character* seller = NewOnTile();
        kvgame::Loot* price = NewLoot(5, c.amount);
        seller->SetPrice(price);
        Character* buyer = NewOnTile();
        buyer->GetStatBonus()->priceDiscount = c.discount;
        // The discounted amount must sit in a different object from the seller's own price, or
        // each question from a buyer would lower it further. Without a buyer the price object
        // itself is returned.
        auto* asked = static_cast<kvgame::Loot*>(seller->GetPriceFor(buyer));
        EXPECT_EQ(asked->GetAmount(), c.asked) << c.amount;
        EXPECT_EQ(price->GetAmount(), c.amount);
        EXPECT_EQ(seller->GetPriceFor(nullptr), price);
    }
}

TEST_F(CharacterTest, AllPropertiesArePublishedInOrder)
{
    Character* character = NewOnTile(9);
    g_Engine.names[character] = "Cal";
    character->SetSlot2(NewEquipment(3));
    game_test::Listen(character);
    character->NotifyAllProperties();
    // The order is part of what is checked. Empty slots are announced as well as the filled slot
    // 2, so a listener can refresh fully from this one call.
    EXPECT_EQ(g_CharacterEvents,
              (std::vector<std::string>{"Name", "Score=0", "Gold=0", "Power=20", "Attack=5", "Defense=0", "Gender=0",
                                        "Lifespan", "YearsLeft=9", "Slot0", "Slot1", "Slot2", "Slot3"}));
}

// --- Equipment --------------------------------------------------------------

TEST_F(CharacterTest, PiecesAreEqualByIdAndNullIsAnEmptySlot)
{
    Equipment* a = NewEquipment(30);
    Equipment* b = NewEquipment(30);
    EXPECT_TRUE(Equipment::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(Equipment::op_Equality(nullptr, a));
    EXPECT_FALSE(Equipment::op_Equality(a, nullptr));
    EXPECT_TRUE(Equipment::op_Equality(a, b));
    EXPECT_TRUE(Equipment::op_Inequality(a, NewEquipment(31)));
    EXPECT_TRUE(a->Equals(b));
    // The loot is made with the same number 30, so it is refused because it is not a piece of
    // equipment and not because the numbers differ.
    EXPECT_FALSE(a->Equals(NewLoot(30, 1)));
    EXPECT_FALSE(a->Equals(srt::StringNew("30")));
    EXPECT_FALSE(a->Equals(nullptr));
}

TEST_F(CharacterTest, HolidayVariantsFallBackToTheDefaults)
{
    Equipment* piece = NewEquipment(5);
    piece->nameTerm = srt::StringNew("Items/Sword");
    piece->halloweenNameKey = srt::StringNew("");
    piece->christmasNameKey = srt::StringNew("Items/Candy Sword");
    auto* worn = srt::Array<KavelEngine::Sprite*>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        worn->data()[i] = game_test::NewAlive<KavelEngine::Sprite>();
    piece->sprites = worn;
    // An array with no entries counts as no variant, just like one that is not set. Clamping an
    // index into it would leave no valid picture, so the default sprites are used.
    piece->halloweenSprites = srt::Array<KavelEngine::Sprite*>::New(0);
    // Only holiday 6 finds a name of its own here. Holidays 4 and 9 end with the default key, as
    // does a day without a holiday.
    const struct
    {
        int32_t holiday;
        const char* key;
    } cases[] = {{0, "Items/Sword"}, {4, "Items/Sword"}, {6, "Items/Candy Sword"}, {9, "Items/Sword"}};
    for (const auto& c : cases)
    {
        kvgame::HolidayCalendar::s_Holiday = c.holiday;
        EXPECT_EQ(srt::StringToUTF8(piece->GetNameKey()), c.key) << c.holiday;
        EXPECT_EQ(piece->GetWornSprite(1), worn->data()[1]) << c.holiday;
    }
    // The index is clamped to the array, so -3 gives the first sprite and 99 the last of the
    // three.
    EXPECT_EQ(piece->GetWornSprite(-3), worn->data()[0]);
    EXPECT_EQ(piece->GetWornSprite(99), worn->data()[2]);
    // The name shown is the chosen key's text in the current language.
    game_test::UseTerms({{"Items/Sword", "Sword"}, {"Items/Candy Sword", "Candy sword"}});
    kvgame::HolidayCalendar::s_Holiday = 4;
    EXPECT_EQ(srt::StringToUTF8(piece->GetName()), "Sword");
    kvgame::HolidayCalendar::s_Holiday = 6;
    EXPECT_EQ(srt::StringToUTF8(piece->GetName()), "Candy sword");
    // The picture, asked through the item (as a pickup does), is the holiday's.
    piece->sprite = game_test::NewAlive<KavelEngine::Sprite>();
    piece->christmasSprite = game_test::NewAlive<KavelEngine::Sprite>();
    kvgame::HolidayCalendar::s_Holiday = 6;
    EXPECT_EQ(static_cast<kvgame::Item*>(piece)->GetSprite(), piece->christmasSprite);
    kvgame::HolidayCalendar::s_Holiday = 0;
    EXPECT_EQ(static_cast<kvgame::Item*>(piece)->GetSprite(), piece->sprite);
    // With no sprites at all there is nothing to clamp to, and the result is null.
    piece->sprites = nullptr;
    EXPECT_EQ(piece->GetWornSprite(0), nullptr);
}

TEST_F(CharacterTest, APieceWithoutQuestAndTileSavesTwoFalseBools)
{
    Equipment* piece = NewEquipment(57);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { piece->Save(w); });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0}));
    // A quest index the quests do not know, and a position on no tile, give neither.
    piece->quest = reinterpret_cast<kvgame::Quest*>(piece);
    // The bytes read as: has a quest, quest index 255, has a tile, then x and y as floats of 1.0
    // (0x3F800000, lowest byte first). The quest was set to a pointer that is not null and not a
    // real quest, so finding null afterwards shows that the load replaced it.
    game_test::ReadFrom({1, 255, 1, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F},
                        [&](srt::BinaryReader* r) { piece->Load(r, 7); });
    EXPECT_EQ(piece->GetQuest(), nullptr);
    EXPECT_EQ(piece->GetLinkedTile(), nullptr);
}

TEST_F(CharacterTest, ALoadedKeyRejoinsTheKeysOfItsGate)
{
    auto* world = game_test::NewGameObject<PointedWorld>();
    // Loading a linked tile looks its position up in the controller's current world, so the world
    // that answers with s_Tile has to be the current one.
    m_Controller->currentWorld = world;
    auto* gate = m_World.Put<kvgame::KeyGateTile>(2, 2, 57);
    // hasQuest false, hasTile true, x 2.0, y 2.0
    const std::vector<uint8_t> linked = {0, 1, 0, 0, 0, 0x40, 0, 0, 0, 0x40};
    // The gate is shared by all cases, so its keys add up. The first case adds key 57 and makes
    // the count 1; piece 30 is on the gate but does not fit it, and the last 57 comes from another
    // tile, so the count stays 1.
    const struct
    {
        int32_t id;
        bool onGate;
        int32_t keys;
    } cases[] = {{57, true, 1}, {30, true, 1}, {57, false, 1}};
    for (const auto& c : cases)
    {
        PointedWorld::s_Tile = c.onGate ? static_cast<kvgame::MapTile*>(gate) : m_World.Tile(0, 0);
        Equipment* piece = NewEquipment(c.id);
        game_test::ReadFrom(linked, [&](srt::BinaryReader* r) { piece->Load(r, 7); });
        // The origin place is restored for every piece, whether or not it is a key of the gate.
        EXPECT_EQ(piece->GetOriginPlace(), PointedWorld::s_Tile) << c.id;
        EXPECT_EQ(gate->GetKeys()->get_Count(), c.keys) << c.id;
        EXPECT_EQ(gate->GetKeys()->get_Item(0)->id, 57);
    }
    // The origin place is what the record saves.
    Equipment* key = gate->GetKeys()->get_Item(0);
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { key->Save(w); }).size(), linked.size());
}

TEST_F(CharacterTest, ReceivedPiecesFillTheirPairAndTheRestIsDroppedOnTheTile)
{
    Character* character = NewOnTile();
    game_test::Listen(character);
    // Pieces with id 80 go to slots 0 and 1 and those with id 10 to slots 2 and 3. A full pair
    // does not spill into the other one, so the third 10 lands on the tile.
    character->ReceiveItem(NewEquipment(80));
    character->ReceiveItem(NewEquipment(80));
    for (int i = 0; i < 3; ++i)
        character->ReceiveItem(NewEquipment(10));
    EXPECT_EQ(character->GetSlot0()->id, 80);
    EXPECT_EQ(character->GetSlot1()->id, 80);
    EXPECT_EQ(character->GetSlot2()->id, 10);
    EXPECT_EQ(character->GetSlot3()->id, 10);
    game_test::RecordingTile* tile = m_World.Tile(1, 1);
    ASSERT_NE(tile->Dropped(), nullptr);
    EXPECT_EQ(tile->Dropped()->get_Count(), 1);
    // A third main piece is dropped too, not lost.
    character->ReceiveItem(NewEquipment(81));
    EXPECT_EQ(tile->Dropped()->get_Count(), 2);
    EXPECT_EQ(tile->Dropped()->get_Item(1)->id, 81);
    // Five small or main pieces and one more were received, but only the four that were put on are
    // announced; a piece that falls to the ground changes no slot.
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"Slot0", "Slot1", "Slot2", "Slot3"}));
    // Loot adds to its stat and is announced.
    g_CharacterEvents.clear();
    // Kind 5 is gold. The stat's own notification comes first and the loot event follows it.
    character->ReceiveItem(NewLoot(5, 40));
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"Gold=40", "loot"}));
}

TEST_F(CharacterTest, DroppingTakesTheSecondPairOnlyAndPlaysForThePlayer)
{
    Character* player = NewOnTile<PlayerCharacter>();
    player->mover = nullptr;
    player->SetSlot1(NewEquipment(61));
    player->SetSlot2(NewEquipment(2));
    player->SetSlot3(NewEquipment(3));
    // The index is offset by 2, so 1 drops slot 3, and the main pair cannot be reached this way.
    player->DropEquipmentAt(1);
    EXPECT_EQ(player->GetSlot3(), nullptr);
    player->DropEquipmentAt(1); // empty now: nothing
    // Indexes outside the pair raise an exception. TakeEquipmentAt is different: it counts all
    // four slots and returns null when out of range.
    for (int32_t index : {-1, 2})
        EXPECT_THROW(player->DropEquipmentAt(index), srt::ScriptException) << index;
    EXPECT_NE(player->GetSlot1(), nullptr);
    EXPECT_NE(player->GetSlot2(), nullptr);
    game_test::RecordingTile* tile = m_World.Tile(1, 1);
    ASSERT_NE(tile->Dropped(), nullptr);
    ASSERT_EQ(tile->Dropped()->get_Count(), 1);
    EXPECT_EQ(tile->Dropped()->get_Item(0)->id, 3);
}

TEST_F(CharacterTest, APieceWithoutSlotOrTileIsLostWithAWarning)
{
    Character* character = NewOnTile();
    character->SetTile(nullptr);
    character->SetSlot0(NewEquipment(60));
    character->SetSlot1(NewEquipment(61));
    // Cleared so that only a warning from the next call is counted.
    g_Engine.logs.clear();
    character->ReceiveItem(NewEquipment(62));
    EXPECT_EQ(g_Engine.LogsOfType(2), 1);
}

TEST_F(CharacterTest, AnEqualPieceKeepsTheOldObjectQuietly)
{
    Character* character = NewOnTile();
    Equipment* first = NewEquipment(44);
    character->SetSlot2(first);
    game_test::Listen(character);
    // Equality goes by id alone, so this counts as no change and the new object is not kept. Any
    // other values that differ on it are not taken over either.
    character->SetSlot2(NewEquipment(44));
    EXPECT_EQ(character->GetSlot2(), first);
    EXPECT_TRUE(g_CharacterEvents.empty());
}

TEST_F(CharacterTest, FreeSlotsWithinThePair)
{
    Character* character = NewOnTile();
    // The results are positions within the pair, not slot numbers: for piece 7 the 0 means slot 2
    // and the 1 means slot 3. A full second pair gives -1, but a full main pair gives 0 again, so
    // a caller cannot take 0 as proof that a main slot is empty.
    const struct
    {
        kvgame::Item* item;
        int32_t before, afterFirst, full;
    } cases[] = {{NewEquipment(70), 0, 1, 0}, {NewEquipment(7), 0, 1, -1}};
    for (const auto& c : cases)
    {
        const bool main = static_cast<Equipment*>(c.item)->IsMainSlotKind();
        EXPECT_EQ(character->GetFreeSlotFor(c.item), c.before);
        character->SetSlot(main ? 0 : 2, NewEquipment(main ? 60 : 1));
        EXPECT_EQ(character->GetFreeSlotFor(c.item), c.afterFirst);
        character->SetSlot(main ? 1 : 3, NewEquipment(main ? 61 : 2));
        EXPECT_EQ(character->GetFreeSlotFor(c.item), c.full);
    }
    EXPECT_EQ(character->GetFreeSlotFor(nullptr), -1);
    EXPECT_EQ(character->GetFreeSlotFor(NewLoot(1, 1)), 0);
    EXPECT_EQ(character->TakeEquipmentAt(-1), nullptr);
    EXPECT_EQ(character->TakeEquipmentAt(4), nullptr);
    // Here the index covers all four slots, and slot 3 still holds piece 2 from the last case
    // above. Taking it out empties the slot, so HasEquipment no longer finds it.
    EXPECT_EQ(character->TakeEquipmentAt(3)->id, 2);
    EXPECT_EQ(character->GetSlot3(), nullptr);
    EXPECT_TRUE(character->HasEquipment(61));
    EXPECT_FALSE(character->HasEquipment(2));
}

TEST_F(CharacterTest, BonusesAreSummedAndATypeSevenKeepsItsOwnDrain)
{
    Character* character = NewOnTile();
    Equipment* a = NewEquipment(70);
    a->priceDiscount = 0.1f;
    a->canEnterWater = true;
    Equipment* b = NewEquipment(71);
    b->priceDiscount = 0.15f;
    character->SetSlot0(a);
    character->SetSlot1(b);
    EXPECT_FLOAT_EQ(character->GetStatBonus()->priceDiscount, 0.25f);
    EXPECT_TRUE(character->GetStatBonus()->canEnterWater);
    // The bonus must follow what is still worn: without the first piece the discount goes from
    // 0.25 to 0.15 and the water flag, which only that piece had, is cleared.
    character->SetSlot0(nullptr);
    EXPECT_FLOAT_EQ(character->GetStatBonus()->priceDiscount, 0.15f);
    EXPECT_FALSE(character->GetStatBonus()->canEnterWater);

    // Type 7 adds its own drain to that of its pieces, 10 + 3 = 13. Type 5 ignores its own 10 and
    // gets only the 3 of the piece.
    const struct
    {
        int32_t type, own, worn, expected;
    } cases[] = {{7, 10, 0, 10}, {7, 10, 3, 13}, {5, 10, 3, 3}, {5, 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Character* drainer = NewOnTile();
        drainer->SetCharacterType(c.type);
        drainer->SetOwnYearsDrained(c.own);
        Equipment* piece = NewEquipment(12);
        piece->yearsDrained = c.worn;
        drainer->SetSlot2(piece);
        // Filling, emptying and refilling slot 3 brings the bonus up to date each time. If the own
        // drain were added onto the previous result, type 7 would climb from 13 to 23, so the
        // value has to stay the same throughout.
        for (int change = 0; change < 3; ++change)
        {
            drainer->SetSlot3(change % 2 == 0 ? NewEquipment(13) : nullptr);
            EXPECT_EQ(drainer->GetStatBonus()->yearsDrained, c.expected);
        }
    }
}

TEST_F(CharacterTest, APlayerWearingTheRevealingPieceRevealsItsMapsLocations)
{
    Character* player = NewOnTile<PlayerCharacter>();
    player->mover = nullptr;
    player->ReceiveItem(NewEquipment(75));
    EXPECT_EQ(m_World.map->locationReveals, 0);
    // Piece 76 reveals the locations while piece 75 does not, and it does so only on a player: the
    // count stays 1 when another character receives it.
    player->ReceiveItem(NewEquipment(76));
    EXPECT_EQ(m_World.map->locationReveals, 1);
    Character* other = NewOnTile();
    other->ReceiveItem(NewEquipment(76));
    EXPECT_EQ(m_World.map->locationReveals, 1);
}

// --- Saved records from outside ---------------------------------------------

// Every record cut at every byte ends with a value or a caught error, never
// a crash; an unknown item kind raises the reader's error.
TEST_F(CharacterTest, CutRecordsEndInAValueOrACaughtError)
{
    Character* saved = NewOnTile();
    saved->SetSlot0(NewEquipment(66));
    saved->SetSlot2(NewEquipment(6));
    saved->SetPrice(NewLoot(5, 9));
    // The mover has a destination and a next tile, so its record contains the optional fields and
    // the cuts below also fall inside them. The equipment gets a linked tile for the same reason.
    auto* destinationMover = game_test::NewGameObject<kvgame::DestinationMover>();
    destinationMover->character = saved;
    destinationMover->hasDestination = true;
    destinationMover->destination = kvgame::GridCoord{2, 1};
    destinationMover->SetNextTile(m_World.Tile(2, 1));
    Equipment* piece = NewEquipment(57);
    piece->linkedTile = m_World.Tile(0, 0);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(srt::BinaryReader*)> load;
    } readers[] = {
        {"character", game_test::Written([&](srt::BinaryWriter* w) { saved->SaveRecord(w); }),
         [&](srt::BinaryReader* r) { NewOnTile()->LoadRecord(r, 7); }},
        {"equipment", game_test::Written([&](srt::BinaryWriter* w) { piece->Save(w); }),
         [&](srt::BinaryReader* r) { NewEquipment(57)->Load(r, 7); }},
        {"mover", game_test::Written([&](srt::BinaryWriter* w) { destinationMover->SaveState(w); }),
         [&](srt::BinaryReader* r) { destinationMover->LoadState(r, 7); }},
    };
    // Lengths run from 0 up to and including the whole record. A shorter part that loads without
    // an exception fails the first check, and a whole record that throws fails the second. The
    // character and equipment readers load into a new object each time, so a half-read one does
    // not affect the next cut.
    for (const auto& reader : readers)
        for (size_t cut = 0; cut <= reader.bytes.size(); ++cut)
        {
            const std::vector<uint8_t> part(reader.bytes.begin(), reader.bytes.begin() + static_cast<long>(cut));
            try
            {
                game_test::ReadFrom(part, reader.load);
                EXPECT_EQ(cut, reader.bytes.size()) << reader.name << " read a cut record whole";
            }
            catch (const srt::ScriptException&)
            {
                EXPECT_LT(cut, reader.bytes.size()) << reader.name;
            }
        }
    EXPECT_THROW(game_test::ReadFrom({4, 1}, [](srt::BinaryReader* r) { (void)kvgame::ItemDatabase::ReadItem(r, 7); }),
                 srt::ScriptException);
}
