/*
 * Tests how items are picked, created, copied, saved, read back and shown. Random results are
 * queued in g_Engine.draws in the order the item code asks for them, and g_Engine.ranges keeps the
 * bounds it asked for. A draw added, dropped or moved in that code therefore shifts the values
 * after it and changes the outcome of these tests. Saved records are compared byte by byte, so a
 * change to the format shows up here as well.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemIds.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::Equipment;
using kvgame::Item;
using kvgame::ItemDatabase;
using kvgame::Loot;
using kvgame::LootPack;

namespace
{
// A loot whose localized name is a given pattern.
struct PatternLoot : Loot
{
    KV_CLASS(PatternLoot);
    // Shared by all loots of this type and read when the name is asked for, so it must be set
    // before ToString is called.
    static inline const char* s_Pattern = "";
    srt::String* GetDisplayName_impl() { return srt::StringNew(s_Pattern); }
};
} // namespace

void PatternLoot::RegisterClass(srt::ClassBuilder<PatternLoot>& c)
{
    c.extends<Loot>();
    c.virtual_method<&PatternLoot::GetDisplayName_impl>("GetDisplayName");
}

namespace
{
const srt::ImageRegistration kItemTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PatternLoot>("GameTest", "PatternLoot"); },
};
const bool g_ItemTestImage = (srt::DeclareImage("ItemDatabaseTests.dll", kItemTestImage, 1), true);

class ItemDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_ItemTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(10);
        ASSERT_NE(m_Controller, nullptr);
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Just script exceptions count as raised; another type of exception passes through and fails
    // the test by itself.
    static bool Raises(const std::function<void()>& act)
    {
        try
        {
            act();
        }
        catch (const srt::ScriptException&)
        {
            return true;
        }
        return false;
    }
    // Sets only the level and the id, which is all that the picks and copies below look at.
    static Equipment* Piece(int32_t level, int32_t id)
    {
        auto* piece = game_test::NewAlive<Equipment>();
        piece->level = level;
        piece->id = id;
        return piece;
    }

    kvgame::MainGameController* m_Controller = nullptr;
};

TEST_F(ItemDatabaseTest, PickByLevelDrawsAmongTheEntriesInRange)
{
    auto* list = kvapi::NewObject<srt::List<Equipment*>>();
    for (const auto& [level, id] : std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {2, 11}, {2, 12}, {5, 13}})
        list->Add(Piece(level, id));
    // The levels are 0, 2, 2 and 5, so the range 1 to 4 matches the entries at index 1 and 2. The
    // draw is an index into the list: 1 gives id 11 and 2 gives id 12.
    for (int32_t draw : {1, 2})
    {
        g_Engine.draws = {draw};
        g_Engine.ranges.clear();
        Equipment* picked = ItemDatabase::PickByLevel(list, 1, 4);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->id, draw == 1 ? 11 : 12);
        // The bounds are the first matching index and one past the last. The list is in ascending
        // order of level, so the matches lie side by side and one draw is enough.
        EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{1, 3}));
    }
    // A list with entries but no match gives null silently, while an empty list gives null and one
    // more warning.
    const int warnings = g_Engine.LogsOfType(2);
    EXPECT_EQ(ItemDatabase::PickByLevel(list, 6, 9), nullptr);
    EXPECT_EQ(g_Engine.LogsOfType(2), warnings);
    EXPECT_EQ(ItemDatabase::PickByLevel(kvapi::NewObject<srt::List<Equipment*>>(), 0, 9), nullptr);
    EXPECT_EQ(g_Engine.LogsOfType(2), warnings + 1);
}

TEST_F(ItemDatabaseTest, CategoryTwoStandsForARandomOtherCategory)
{
    // Category 2's draw, then (for category 1 only) the pack draws, then the level pick.
    const std::pair<int32_t, int32_t> cases[] = {{0, 3}, {1, 1}, {2, 0}};
    for (const auto& [draw, category] : cases)
    {
        // The first draw chooses the category that stands in for 2: 0 gives category 3, 1 gives
        // category 1 and 2 gives category 0. The other values are there for the draws that follow.
        g_Engine.draws = {draw, 5, 5, 0};
        Item* picked = ItemDatabase::PickRegularEquipment(2, 0, 3);
        ASSERT_NE(picked, nullptr) << draw;
        EXPECT_EQ(picked->category, category) << draw;
    }
}

TEST_F(ItemDatabaseTest, CategoryOneMayGiveALootPack)
{
    struct Case
    {
        int32_t max;
        std::vector<int32_t> draws;
        int32_t packType; // 0: an equipment
    };
    // The draws used depend on the level limit. With a limit of 0, a first draw of 0 gives pack 3,
    // while a 1 leads to a second draw where 0 gives pack 3 and 1 gives pack 4. With a limit of 2,
    // a 1 gives pack 4 at once, and 5 followed by 0 ends in a piece of equipment.
    const Case cases[] = {{0, {0}, 3}, {0, {1, 0}, 3}, {0, {1, 1}, 4}, {2, {1}, 4}, {2, {5, 0}, 0}};
    for (const Case& c : cases)
    {
        g_Engine.draws = c.draws;
        Item* picked = ItemDatabase::PickRegularEquipment(1, 0, c.max);
        ASSERT_NE(picked, nullptr);
        auto* pack = srt::ObjectIsInstanceOf(picked, srt::ClassOf<LootPack>()) ? static_cast<LootPack*>(picked) : nullptr;
        // A pack is compared by its id and equipment counts as 0, so one column of the table
        // covers both results.
        EXPECT_EQ(pack != nullptr ? pack->id : 0, c.packType) << c.max << " " << c.draws.size();
    }
}

TEST_F(ItemDatabaseTest, ThePacksOfTypesThreeAndFourGetASpecialPiece)
{
    for (const auto& [type, draws, level] : std::vector<std::tuple<int32_t, std::vector<int32_t>, int32_t>>{
             {4, {2}, 2}, {3, {}, 0}})
    {
        // Type 4 takes its piece's level from the draw, here 2. Type 3 gets nothing queued and its
        // piece must have level 0.
        g_Engine.draws = draws;
        LootPack* pack = ItemDatabase::CreateLootPack(type);
        ASSERT_NE(pack, nullptr);
        // The count is asserted before the first entry is read, so an empty pack stops the test
        // here.
        ASSERT_EQ(pack->GetContents()->get_Count(), 1);
        auto* piece = static_cast<Equipment*>(pack->GetContents()->get_Item(0));
        ASSERT_NE(piece, nullptr);
        EXPECT_GE(piece->id, ItemDatabase::kFirstSpecialId);
        EXPECT_EQ(piece->level, level);
    }
    // An unknown type asked for directly gives null; the same type 9 in a saved record ends the
    // load with an exception instead, as a later test shows.
    EXPECT_EQ(ItemDatabase::CreateLootPack(9), nullptr);
    // The prototype itself stays empty.
    g_Engine.draws = {};
    EXPECT_EQ(ItemDatabase::CreateLootPack(2)->GetContents()->get_Count(), 0);
}

// Only script fields hold an item copy (a character's slots, a pack's
// contents), and the unused-asset passes do not trace them: every copy is
// kept from those passes, or a scene load destroys what the world's start
// made. The prototypes are left as they are.
TEST_F(ItemDatabaseTest, EveryCopyIsKeptFromTheUnusedAssetPasses)
{
    constexpr int32_t kKept = static_cast<int32_t>(KavelEngine::HideFlags::DontUnloadUnusedAsset);
    // Built by hand and passed to CopyItem, so the last check can tell whether the flag went to
    // the copy or was also put on its source.
    auto* prototype = Piece(1, 11);
    const std::pair<const char*, Item*> copies[] = {
        {"loot", ItemDatabase::CreateLoot(5, 10)},
        {"equipment", ItemDatabase::CreateEquipment(1)},
        {"pack", ItemDatabase::CreateLootPack(2)},
        {"copy", ItemDatabase::CopyItem(prototype)},
    };
    for (const auto& [what, copy] : copies)
    {
        ASSERT_NE(copy, nullptr) << what;
        // The value is masked before the comparison, so a copy may carry other hide flags too.
        EXPECT_EQ(g_Engine.hideFlags[kvapi::ToBinding(copy)] & kKept, kKept) << what;
    }
    EXPECT_EQ(g_Engine.hideFlags[kvapi::ToBinding(prototype)] & kKept, 0);
    // Copying an empty slot gives an empty slot, with no exception.
    EXPECT_EQ(ItemDatabase::CopyItem(nullptr), nullptr);
}

TEST_F(ItemDatabaseTest, RandomRewardsDrawTheRollFirst)
{
    // One queued roll is enough here: with the last argument true, an input of 3 becomes loot 2
    // with the amount -3.
    g_Engine.draws = {50};
    auto* cursed = static_cast<Loot*>(ItemDatabase::CreateRandomReward(3, true, true));
    ASSERT_NE(cursed, nullptr);
    EXPECT_EQ(cursed->id, 2);
    EXPECT_EQ(cursed->GetAmount(), -3);
    // The same roll with the last argument false takes a second draw. That draw is 0, and the
    // result is loot 5 with an amount of 0.
    g_Engine.draws = {50, 0};
    auto* coin = static_cast<Loot*>(ItemDatabase::CreateRandomReward(3, true, false));
    EXPECT_EQ(coin->id, 5);
    EXPECT_EQ(coin->GetAmount(), 0);
    g_Engine.ranges.clear();
    // An input of 1000 has no reward, yet one range is recorded: the roll is drawn before the
    // input is looked at. Moving the check in front of the roll would change the sequence of draws
    // for everything after it.
    EXPECT_EQ(ItemDatabase::CreateRandomReward(1000, true, false), nullptr);
    EXPECT_EQ(g_Engine.ranges.size(), 1u);
    struct Case
    {
        int32_t roll, kind, amount;
    };
    for (const Case& c : {Case{6, 1, 600}, Case{36, 5, 1000}, Case{99, 2, 7}})
    {
        // The second draw is 5 in all three cases. The amounts still come out as 600, 1000 and 7,
        // because the kind chosen by the roll decides what the draw is worth.
        g_Engine.draws = {c.roll, 5};
        auto* loot = static_cast<Loot*>(ItemDatabase::CreateRandomReward(2, false, false));
        ASSERT_NE(loot, nullptr);
        EXPECT_EQ(loot->id, c.kind) << c.roll;
        EXPECT_EQ(loot->GetAmount(), c.amount) << c.roll;
    }
}

TEST_F(ItemDatabaseTest, PrototypesAreNamedByTheirIdsAndTheFirstWins)
{
    game_test::InstallItemPrototypes(
        [](std::vector<Item*>& items)
        {
            // A second prototype with id 5, told apart by its level of 99. CreateLoot must still
            // copy the earlier one, whose level is 0.
            auto* second = game_test::NewAlive<Loot>();
            second->id = 5;
            second->level = 99;
            items.push_back(second);
        });
    EXPECT_EQ(ItemDatabase::CreateLoot(5, 1)->level, 0);
    game_test::InstallItemPrototypes(
        [](std::vector<Item*>& items)
        {
            auto* stray = game_test::NewAlive<Equipment>();
            // The name matches no known id. Asking for any equipment then raises, even for id 1,
            // which has nothing to do with the stray piece.
            g_Engine.names[stray] = "NoSuchPiece";
            items.push_back(stray);
        });
    EXPECT_TRUE(Raises([] { (void)ItemDatabase::CreateEquipment(1); }));
}

TEST_F(ItemDatabaseTest, TheItemRecordIsTagIdAmountAndState)
{
    // Tag 1 for a loot, id 5, then the amount in two bytes with the low one first: 250 is FA 00.
    EXPECT_EQ(game_test::Written([](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, ItemDatabase::CreateLoot(5, 250)); }),
              (std::vector<uint8_t>{1, 5, 0xFA, 0}));
    // An empty slot is a single 0 byte, with no id or state after it.
    EXPECT_EQ(game_test::Written([](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, nullptr); }),
              (std::vector<uint8_t>{0}));
    // Tag 2 and the id, then whatever the piece's own Save writes. The expected bytes are built
    // from that Save, so this test holds when the state's layout changes.
    Equipment* piece = ItemDatabase::CreateEquipment(70);
    const std::vector<uint8_t> state = game_test::Written([&](srt::BinaryWriter* w) { piece->Save(w); });
    std::vector<uint8_t> expected{2, 70};
    expected.insert(expected.end(), state.begin(), state.end());
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, piece); }), expected);
    // A plain Item is neither loot, equipment nor pack and has no tag, so writing it raises.
    Item* stranger = game_test::NewAlive<Item>();
    EXPECT_TRUE(Raises([&] { (void)game_test::Written([&](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, stranger); }); }));
    // 40,000 and 65,535 come back as their int16 values.
    for (const auto& [stored, back] : std::vector<std::pair<int32_t, int32_t>>{{40000, -25536}, {65535, -1}, {-3, -3}})
    {
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int32_t amount = stored;
        const auto bytes = game_test::Written([&](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, ItemDatabase::CreateLoot(2, amount)); });
        Item* read = nullptr;
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { read = ItemDatabase::ReadItem(r, 7); });
        ASSERT_NE(read, nullptr);
        // The amount keeps its low 16 bits and is read as signed: 40000 - 65536 = -25536, and
        // 65535 - 65536 = -1. Values that fit, such as -3, come back unchanged.
        EXPECT_EQ(static_cast<Loot*>(read)->GetAmount(), back) << amount;
    }
}

TEST_F(ItemDatabaseTest, UnknownTagsIdsAndTypesEndTheLoad)
{
    // The record, and the number the error names.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases{
        {{7, 1}, "7"}, {{9, 1}, "9"}, {{2, 200}, "200"}, {{3, 9, 0}, "9"}};
    // 7 and 9 are unknown tags, {2, 200} is equipment with an unknown id, and {3, 9, 0} is a pack
    // of unknown type 9 with a count of 0.
    for (const auto& [bytes, named] : cases)
    {
        std::string text;
        game_test::ReadFrom(bytes,
                            [&](srt::BinaryReader* r)
                            {
                                // Caught inside the callback, so that ReadFrom returns in the
                                // normal way and the text can be checked after it.
                                try
                                {
                                    (void)ItemDatabase::ReadItem(r, 7);
                                }
                                catch (const srt::ScriptException& e)
                                {
                                    text = game_test::ExceptionText(e);
                                }
                            });
        // The leading space keeps a 9 from matching the end of a longer number such as 19. If
        // nothing was raised the text is empty and the check fails too.
        EXPECT_NE(text.find(" " + named), std::string::npos) << int(bytes[0]) << " " << int(bytes[1]) << ": " << text;
    }
}

TEST_F(ItemDatabaseTest, ASavedPackComesBackAsItWasSaved)
{
    g_Engine.draws = {0};
    LootPack* pack = ItemDatabase::CreateLootPack(3);
    // The pack already holds its special piece, so this loot is the second entry and the read must
    // give back two.
    pack->GetContents()->Add(ItemDatabase::CreateLoot(5, 30));
    const auto first = game_test::Written([&](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, pack); });
    Item* read = nullptr;
    game_test::ReadFrom(first, [&](srt::BinaryReader* r) { read = ItemDatabase::ReadItem(r, 7); });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<LootPack*>(read)->GetContents()->get_Count(), 2);
    // Saving the read pack again and comparing the bytes covers the type, the order of the
    // contents and each entry's state in one check.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { ItemDatabase::WriteItem(w, read); }), first);
    // A version-2 record holds no contents: the pack is made afresh, a purse
    // left empty gets its coins.
    g_Engine.draws = {0};
    // Tag 3 and type 3 with no count byte, read as version 2. The one entry is the special piece
    // that a new pack of this type gets.
    game_test::ReadFrom({3, 3}, [&](srt::BinaryReader* r) { read = ItemDatabase::ReadItem(r, 2); });
    EXPECT_EQ(static_cast<LootPack*>(read)->GetContents()->get_Count(), 1);
    g_Engine.draws = {321};
    // Type 1 is the purse. Its coins come from the draw, so the amount must be exactly 321.
    game_test::ReadFrom({3, 1}, [&](srt::BinaryReader* r) { read = ItemDatabase::ReadItem(r, 2); });
    ASSERT_EQ(static_cast<LootPack*>(read)->GetContents()->get_Count(), 1);
    EXPECT_EQ(static_cast<Loot*>(static_cast<LootPack*>(read)->GetContents()->get_Item(0))->GetAmount(), 321);
    // The upper bound is exclusive, so 749, used below, is the largest amount a refilled purse can
    // get.
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{200, 750}));
    // So does a purse saved empty (a count of 0).
    g_Engine.draws = {749};
    game_test::ReadFrom({3, 1, 0}, [&](srt::BinaryReader* r) { read = ItemDatabase::ReadItem(r, 7); });
    ASSERT_EQ(static_cast<LootPack*>(read)->GetContents()->get_Count(), 1);
    EXPECT_EQ(static_cast<Loot*>(static_cast<LootPack*>(read)->GetContents()->get_Item(0))->GetAmount(), 749);
}

// A count byte cannot hold more: the save fails instead of writing a file
// that reads back misaligned; 255 entries still save.
TEST_F(ItemDatabaseTest, APackOfMoreThan255ItemsCannotBeSaved)
{
    LootPack* pack = ItemDatabase::CreateLootPack(2);
    // A null entry saves as one 0 byte, so 255 of them and the count byte make the 256 bytes
    // checked below.
    for (int32_t i = 0; i < 255; ++i)
        pack->GetContents()->Add(nullptr);
    const auto bytes = game_test::Written([&](srt::BinaryWriter* w) { pack->Save(w); });
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    // With entry 256 the count would wrap to 0 in a byte, and a reader would then take the entries
    // for the next records.
    pack->GetContents()->Add(nullptr);
    EXPECT_THROW(game_test::Written([&](srt::BinaryWriter* w) { pack->Save(w); }), srt::ScriptException);
}

TEST_F(ItemDatabaseTest, LootPicturesFollowKindAndAmount)
{
    struct Case
    {
        int32_t kind, amount, variant;
    };
    // A limit belongs to the lower picture: for kind 5, 400 is still variant 0, 401 is variant 1
    // and 801 is variant 2. Kind 2 changes above 2 and above 20, and kind 3 above 5. Kind 4 shows
    // variant 1 even at 0. Zero and negative amounts of kind 5 stay at variant 0, as do kinds 0,
    // 1, 6 and 7 at 900.
    const Case cases[] = {{2, 2, 0},   {2, 3, 1},   {2, 20, 1},  {2, 21, 2}, {5, 400, 0}, {5, 401, 1}, {5, 801, 2},
                          {5, 0, 0},   {5, -10, 0}, {3, 5, 0},   {3, 6, 1},  {3, 11, 2},  {4, 0, 1},   {4, 3, 2},
                          {6, 900, 0}, {1, 900, 0}, {0, 900, 0}, {7, 900, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Loot::VariantFor(c.kind, c.amount), c.variant) << c.kind << " " << c.amount;
    Loot* loot = ItemDatabase::CreateLoot(5, 900);
    auto* only = game_test::NewAlive<KavelEngine::Sprite>();
    // 900 of kind 5 calls for variant 2, but there is a single sprite. The lookup must fall back
    // to that one and not read past the end of the array.
    loot->sprites = srt::Array<KavelEngine::Sprite*>::New(1);
    loot->sprites->data()[0] = only;
    EXPECT_EQ(loot->GetSprite(), only);
    // A purse shows how full it is.
    LootPack* purse = ItemDatabase::CreateLootPack(1);
    purse->sprites = srt::Array<KavelEngine::Sprite*>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        purse->sprites->data()[i] = game_test::NewAlive<KavelEngine::Sprite>();
    // The purse has limits of its own: 201 coins already show the second picture, while a loose
    // loot of kind 5 keeps its first up to 400.
    for (const auto& [amount, variant] : std::vector<std::pair<int32_t, int32_t>>{{201, 1}, {700, 2}, {200, 0}})
    {
        purse->GetContents()->Clear();
        purse->GetContents()->Add(ItemDatabase::CreateLoot(5, amount));
        EXPECT_EQ(purse->GetIcon(), purse->sprites->data()[variant]) << amount;
    }
    purse->GetContents()->Clear();
    // A purse that holds a piece of equipment and no coins shows its first picture.
    purse->GetContents()->Add(ItemDatabase::CreateEquipment(3));
    EXPECT_EQ(purse->GetSprite(), purse->sprites->data()[0]);
}
TEST_F(ItemDatabaseTest, ALootsTextIsItsNameFilledWithTheAmount)
{
    struct Case
    {
        const char* pattern;
        int32_t kind, amount;
        const char* text;
        int warnings;
    };
    // The amount fills {0}, and a name without a placeholder stays as it is. The unclosed brace in
    // the third case must give back the raw pattern and log one warning, so a faulty translation
    // does not stop the game with an exception.
    const Case cases[] = {{"{0} gold", 5, 250, "250 gold", 0},
                          {"plain", 5, 250, "plain", 0},
                          {"{0", 5, 250, "{0", 1},
                          {"{0}", 2, -3, "-3", 0}};
    for (const Case& c : cases)
    {
        PatternLoot::s_Pattern = c.pattern;
        auto* loot = game_test::NewAlive<PatternLoot>();
        loot->id = c.kind;
        loot->amount = c.amount;
        // The log grows through the whole loop, so each case compares the count with the one taken
        // just before it.
        const int before = g_Engine.LogsOfType(2);
        EXPECT_EQ(srt::StringToUTF8(loot->ToString()), c.text) << c.pattern;
        EXPECT_EQ(g_Engine.LogsOfType(2) - before, c.warnings) << c.pattern;
    }
    // A prototype's name term, in the current language.
    game_test::UseTerms({{"Loot/Gold", "{0} gold"}});
    // An ordinary loot this time: its name comes from the term table, where the amount is filled
    // in the same way.
    Loot* gold = ItemDatabase::CreateLoot(5, 250);
    gold->nameTerm = srt::StringNew("Loot/Gold");
    EXPECT_EQ(srt::StringToUTF8(gold->ToString()), "250 gold");
    // Empties the term table again, so the entry made here does not reach later tests.
    game_test::UseTerms({});
}
} // namespace
