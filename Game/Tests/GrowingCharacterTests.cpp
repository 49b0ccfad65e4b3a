/*
 * Runs a GrowingCharacter inside the fake character game and checks how its stage steers power,
 * looks, hair colour and its saved record. The fixture starts the game, installs a sprite set and
 * builds a 3x3 world; a test then writes the character's fields directly, makes the call under
 * test and reads the outcome through getters. Random numbers come from the queue in g_Engine.draws
 * and resource loads are logged in g_Engine.loads, so a test fills the one and notes the length of
 * the other before the call.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/GrowingCharacter.h"
#include "Game/Core/SceneNames.h"
#include "Game/Saves/SaveData.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Views/NameGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;
using game_test::g_Engine;
using kvgame::GrowingCharacter;

class GrowingCharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(game_test::StartCharacterGame(40), nullptr);
        m_Set = game_test::InstallTestLooks();
        m_World.Build(3, 3);
    }
    // The controller instance is static and would otherwise outlive the test that started it.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // With onTile false the character is created on no tile at all, which the death test needs.
    // The age array gets four places so that tests can write them by index.
    GrowingCharacter* NewGrower(bool onTile = true)
    {
        auto* grower = game_test::NewCharacter<GrowingCharacter>(m_World, onTile ? m_World.Tile(1, 1) : nullptr, 70);
        grower->stageAges = srt::Array<int32_t>::New(4);
        return grower;
    }
    // The order of the names matters: the stored head, beard and part indices count through these
    // sprites. A call replaces the whole array of the part.
    void SetPart(int32_t part, const std::vector<std::string>& spriteNames)
    {
        auto* array = kvgame::AppearanceSpriteSet::Sprites::New(static_cast<intptr_t>(spriteNames.size()));
        for (size_t i = 0; i < spriteNames.size(); ++i)
            array->data()[i] = game_test::NewNamedSprite(spriteNames[i]);
        m_Set->SetSprites(part, array);
    }
    static std::string PartName(GrowingCharacter* grower, int32_t part)
    {
        // A part without a sprite reads as "none", so a missing sprite shows up as a failed
        // comparison and not as a null access.
        srt::Object* sprite = grower->GetAppearance()->GetPart(part)->get_sprite().object();
        return sprite != nullptr ? g_Engine.names.at(sprite) : "none";
    }

    kvgame::AppearanceSpriteSet* m_Set = nullptr;
    game_test::TestWorld m_World;
};

TEST_F(GrowingCharacterTest, StagesTradeTheirPowerBonusesAndAJumpPlaysOneEffect)
{
    // Power moves by the difference between the two stages' bonuses: stage 2 is worth 20 more than
    // stages 0 and 4, while stages 1 and 3 are worth the same.
    const struct
    {
        int32_t from, to, powerChange;
    } cases[] = {{2, 4, -20}, {0, 2, 20}, {1, 3, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        GrowingCharacter* grower = NewGrower();
        grower->stage = c.from;
        grower->power = 50;
        // The log also holds loads from the setup and earlier cases, so counting starts at its
        // present length. A jump over two stages must still load the effect once.
        const size_t loads = g_Engine.loads.size();
        grower->SetStage(c.to);
        EXPECT_EQ(grower->GetPower(), 50 + c.powerChange);
        EXPECT_EQ(grower->GetStage(), c.to);
        EXPECT_EQ(std::count(g_Engine.loads.begin() + static_cast<std::ptrdiff_t>(loads), g_Engine.loads.end(),
                             std::string(names::kStageEffectPath)),
                  1);
        // Setting the stage it already has must not apply the bonus a second time.
        grower->SetStage(c.to);
        EXPECT_EQ(grower->GetPower(), 50 + c.powerChange);
    }
}

TEST_F(GrowingCharacterTest, TheAgeCountsTheStagesReached)
{
    GrowingCharacter* grower = NewGrower();
    grower->initialized = true;
    grower->GetLifespan()->SetBirthYear(kvgame::Lifespan::CurrentYear() - 50);
    const int32_t age = grower->GetAge();
    // The ages are taken relative to the character's own age: two lie below it, one equals it and
    // one is a year above. Reaching an age exactly counts, so three are reached and the stage
    // becomes 3.
    const int32_t ages[] = {age - 30, age - 10, age, age + 1};
    for (int32_t i = 0; i < 4; ++i)
        grower->stageAges->data()[i] = ages[i];
    grower->OnYearsLeftChanged(10);
    EXPECT_EQ(grower->GetStage(), 3);
    EXPECT_EQ(grower->GetPower(), 20 + 10);
}

TEST_F(GrowingCharacterTest, TheStoredLookFollowsTheStageAndTheBeardOnlyAMan)
{
    // The stored index counts among the sprites that match stage and gender, not in the whole
    // array. In stage 4 a man's index 1 picks from old_boy_1 and old_boy_2, giving old_boy_2; a
    // woman's index 0 gives old_girl_1.
    SetPart(10, {"head_boy_1", "old_boy_1", "old_girl_1", "old_boy_2"});
    SetPart(12, {"beard_a", "beard_b"});
    SetPart(21, {"old_1"});
    SetPart(22, {"boy_1", "girl_1"});
    const struct
    {
        int32_t gender;
        const char *head, *beard;
    } cases[] = {{0, "old_boy_2", "beard_b"}, {1, "old_girl_1", "kept"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gender);
        GrowingCharacter* grower = NewGrower();
        grower->gender = c.gender;
        // The "kept" sprites show which parts are left alone: the beard of a woman, and part 21,
        // whose stored index is -1.
        grower->GetAppearance()->GetPart(12)->set_sprite(game_test::NewNamedSprite("kept"));
        grower->GetAppearance()->GetPart(21)->set_sprite(game_test::NewNamedSprite("kept"));
        grower->storedHead = c.gender == 0 ? 1 : 0;
        grower->storedBeard = 1;
        grower->storedPart21 = -1;
        grower->storedPart22 = 0;
        grower->stage = 4;
        grower->ApplyStageLook();
        EXPECT_EQ(PartName(grower, 10), c.head);
        EXPECT_EQ(PartName(grower, 12), c.beard);
        EXPECT_EQ(PartName(grower, 21), "kept");
        EXPECT_EQ(PartName(grower, 22), c.gender == 0 ? "boy_1" : "girl_1");
    }
}

TEST_F(GrowingCharacterTest, OldHairGreysUnlessTheHatKeepsItsColour)
{
    // Stages 3 and 4 show greys of 177 and 238 out of 255, and stage 2 shows the colour as given.
    // The hat cancels the greying in both old stages.
    const struct
    {
        int32_t stage;
        bool hat;
        float red;
    } cases[] = {{2, false, 0.5f},          {3, false, 177.0f / 255.0f}, {4, false, 238.0f / 255.0f},
                 {3, true, 0.5f},           {4, true, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage * 10 + c.hat);
        GrowingCharacter* grower = NewGrower();
        grower->stage = c.stage;
        if (c.hat)
            grower->SetSlot0(game_test::NewEquipment(GrowingCharacter::kKeepsHairColourEquipment));
        grower->SetHairColor(KavelEngine::Color{0.5f, 0.4f, 0.3f, 1.0f});
        EXPECT_FLOAT_EQ(grower->GetAppearance()->GetHairColor().r, c.red);
        // Greying touches the appearance alone; the character's own colour stays as set.
        EXPECT_FLOAT_EQ(grower->GetHairColor().r, 0.5f);
    }
}

TEST_F(GrowingCharacterTest, ADeathOnATileLeavesAQuarterOfTheGoldAtLeastTwoHundred)
{
    // A quarter of 100 is 25, which is raised to 200; a quarter of 1000 is 250. Off a tile nothing
    // is dropped.
    const struct
    {
        bool onTile;
        int32_t gold, dropped;
    } cases[] = {{false, 1000, 0}, {true, 100, 200}, {true, 1000, 250}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gold);
        GrowingCharacter* grower = NewGrower(c.onTile);
        grower->gold = c.gold;
        // The cases share one tile and its packs pile up, so the test compares counts and then
        // reads the last pack.
        const int32_t before = m_World.Tile(1, 1)->Dropped()->get_Count();
        grower->Die();
        srt::List<kvgame::Item*>* dropped = m_World.Tile(1, 1)->Dropped();
        ASSERT_EQ(dropped->get_Count() - before, c.onTile ? 1 : 0);
        if (!c.onTile)
            continue;
        auto* pack = static_cast<kvgame::LootPack*>(dropped->get_Item(dropped->get_Count() - 1));
        EXPECT_EQ(pack->id, 1);
        ASSERT_EQ(pack->GetContents()->get_Count(), 1);
        auto* gold = static_cast<kvgame::Loot*>(pack->GetContents()->get_Item(0));
        EXPECT_EQ(gold->id, 5);
        EXPECT_EQ(gold->GetAmount(), c.dropped);
    }
}

TEST_F(GrowingCharacterTest, ItsRecordAppendsTheStageAgesAsBytesAndRoundTrips)
{
    GrowingCharacter* grower = NewGrower();
    grower->stage = 2;
    // An age keeps its low byte when saved: 300 is written as 300 - 256 = 44, while 255 still
    // fits.
    const int32_t ages[] = {30, 50, 300, 255};
    for (int32_t i = 0; i < 4; ++i)
        grower->stageAges->data()[i] = ages[i];
    grower->hairColor = KavelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
    grower->storedHead = 3;
    grower->storedBeard = -1;
    grower->storedPart21 = 0;
    grower->storedPart22 = 127;
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { grower->SaveRecord(w); });
    // The last 12 bytes are the stage, four ages, red, green and blue without alpha, and the four
    // stored parts. A stored -1 becomes 0xFF and is read back as -1.
    const std::vector<uint8_t> tail(bytes.end() - 12, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{2, 30, 50, 44, 255, 255, 0, 0, 3, 0xFF, 0, 127}));

    GrowingCharacter* copy = NewGrower();
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->LoadRecord(r, kvgame::SaveData::kSaveVersion); });
    EXPECT_EQ(copy->GetStage(), 2);
    EXPECT_EQ(copy->stageAges->data()[2], 44);
    EXPECT_EQ(copy->GetStoredPart(10), 3);
    EXPECT_EQ(copy->GetStoredPart(12), -1);
    EXPECT_EQ(copy->GetStoredPart(22), 127);
    // Part 5 has no stored index, and asking for it gives 0.
    EXPECT_EQ(copy->GetStoredPart(5), 0);
    EXPECT_FLOAT_EQ(copy->GetHairColor().r, 1.0f);
    EXPECT_FLOAT_EQ(copy->GetAppearance()->GetHairColor().g, 0.0f);
}

TEST_F(GrowingCharacterTest, AFreshOneIsSixteenWithEightySixYearsAndSeededStats)
{
    kvgame::NameGenerator::Reset();
    const std::string lists = "<names><list1><n>Ann</n></list1><list2/><list3/><list4/><list5/></names>";
    g_Engine.resources[names::kNameListsPath] = game_test::NewTextAsset(lists);
    GrowingCharacter* grower = NewGrower();
    // The draws are used up in order; the last of the three, 1234, comes out as the gold.
    g_Engine.draws = {0, 3, 1234};
    grower->Initialize();
    EXPECT_EQ(grower->GetPower(), 4);
    EXPECT_EQ(grower->GetAttack(), 5);
    EXPECT_EQ(grower->GetGold(), 1234);
    EXPECT_EQ(grower->GetLifespan()->GetTotalYears(), 86);
    EXPECT_EQ(grower->GetAge(), 16);
    EXPECT_EQ(grower->GetStage(), 0);
    // The stage ages must rise strictly and start above 16, or the fresh character would already
    // have reached a stage.
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_GT(grower->stageAges->data()[i], grower->stageAges->data()[i - 1]);
    EXPECT_GT(grower->stageAges->data()[0], 16);
}

TEST_F(GrowingCharacterTest, APeopleLookBuiltForAGrowerStoresItsHeadAndWearsTheYoungOne)
{
    for (int32_t part : kvgame::AppearanceSpriteSet::kParts)
        SetPart(part, {"human_" + std::to_string(part)});
    // These two follow the loop so that it cannot overwrite them. The stored head index is 1, yet
    // the sprite worn is the young one.
    SetPart(10, {"head_boy_1", "head_boy_2", "young_p10_1"});
    SetPart(22, {"boy_1", "boy_2", "young_p22_1"});
    GrowingCharacter* grower = NewGrower();
    // Parts 2, 3, 5 and 7 draw first; the fifth draw is the head's stored index.
    g_Engine.draws = {0, 0, 0, 0, 1};
    kvgame::AppearanceLibrary::BuildAppearance(grower, 0, 0);
    EXPECT_EQ(grower->GetStoredPart(10), 1);
    EXPECT_EQ(PartName(grower, 10), "young_p10_1");
    EXPECT_EQ(PartName(grower, 22), "young_p22_1");
}
} // namespace
