/*
 * Drives the fight stakes arithmetic, the count widgets, the loot presenter and the fight panel,
 * and compares their results with expected values. Two script classes are declared to the runtime
 * in a test image: a marker that logs its calls and a player that logs the equipment it is
 * offered. The fixture starts a character game, clears those logs and builds a small tile world
 * before each test that uses it. Tests queue random draws or object states in the shared fake
 * engines, call the class under test, then read back the logs and the resulting game state.
 */
#include "Game/Tests/UiFakes.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::CountWidget;
using kvgame::CountWidgetList;
using kvgame::Equipment;
using kvgame::FightPanel;
using kvgame::LootPresenter;
using kvgame::PlayerCharacter;

namespace
{
// One log for text, sprite and event calls, so a comparison with it checks their order as well as
// their content. SetUp empties it, and a test clears it again where the setup itself has already
// logged.
std::vector<std::string> g_MarkerCalls;

// A marker that records what it is told to show.
struct TextMarker : KavelEngine::MonoBehaviour
{
    KV_CLASS(TextMarker);
    void SetText(srt::String* text) { g_MarkerCalls.push_back("text " + srt::StringToUTF8(text)); }
    void SetSprite(KavelEngine::Sprite*) { g_MarkerCalls.push_back("sprite"); }
    static void OnPanelEvent() { g_MarkerCalls.push_back("event"); }
};

// A player whose equipment offer is a routine of its own: the handle it
// answers is what the presenter must give back.
struct OfferingPlayer : PlayerCharacter
{
    KV_CLASS(OfferingPlayer);
    // Static, so a test can set the answer without holding the player instance. Both members
    // outlive a test, which is why SetUp resets them.
    static inline srt::Object* s_Offer = nullptr;
    static inline std::vector<Equipment*> s_Offered;
    srt::Object* OfferEquipment(Equipment* piece)
    {
        s_Offered.push_back(piece);
        return s_Offer;
    }
};
} // namespace

// The strings are the names the runtime knows these methods by. The panel test finds OnPanelEvent
// by this exact name with zero parameters, so a rename here has to be made there too.
void TextMarker::RegisterClass(srt::ClassBuilder<TextMarker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&TextMarker::SetText>("SetText");
    c.method<&TextMarker::SetSprite>("SetSprite");
    c.method<&TextMarker::OnPanelEvent>("OnPanelEvent");
}

void OfferingPlayer::RegisterClass(srt::ClassBuilder<OfferingPlayer>& c)
{
    c.extends<PlayerCharacter>();
    c.method<&OfferingPlayer::OfferEquipment>("OfferEquipment");
}

namespace
{
const srt::ImageRegistration kEncounterTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TextMarker>("GameTest", "TextMarker");
        image.add<OfferingPlayer>("GameTest", "OfferingPlayer");
    },
};
// The comma expression runs DeclareImage while this file's globals are initialised, before a test
// body can ask for the two classes. The 1 is the number of entries in the array above and must
// grow with it. SetUp asserts the flag.
const bool g_EncounterTestImage = (srt::DeclareImage("EncounterTests.dll", kEncounterTestImage, 1), true);

TEST(FightStakesTest, TheRatioPicksTheVerdictAndTheFleeCostsATenthOfTheScore)
{
    // The ratio is the quotient cut towards zero: 25 / 10 gives 2 and 19 / 10 gives 1. An opponent
    // of 0 gives 0 instead of a division by zero, and -5 against 10 gives 0, where rounding down
    // would give -1.
    const struct
    {
        int32_t player, opponent, ratio;
    } ratios[] = {{5, 0, 0}, {25, 10, 2}, {20, 10, 2}, {19, 10, 1}, {9, 10, 0}, {-5, 10, 0}};
    for (const auto& r : ratios)
        EXPECT_EQ(kvgame::FightPowerRatio(r.player, r.opponent), r.ratio) << r.player << " against " << r.opponent;

    // The penalty is a negative score change, rounded away from zero. A tenth of 1234 is 123.4,
    // which becomes -124; a discount of 0.5 halves it to 61.7, hence -62. A score of 5 still loses
    // a whole point, while a score of 0 loses nothing.
    const struct
    {
        int32_t score;
        float discount;
        int32_t penalty;
    } penalties[] = {{0, 0.0f, 0}, {1234, 0.0f, -124}, {1234, 0.5f, -62}, {5, 0.0f, -1}};
    for (const auto& p : penalties)
        EXPECT_EQ(kvgame::FightFleePenalty(p.score, p.discount), p.penalty) << p.score << " with " << p.discount;
}

class EncounterTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes the test framework skip the test body, so the tests can use
    // m_Controller without a null check.
    void SetUp() override
    {
        ASSERT_TRUE(g_EncounterTestImage);
        m_Controller = game_test::StartCharacterGame(5);
        ASSERT_NE(m_Controller, nullptr);
        g_MarkerCalls.clear();
        OfferingPlayer::s_Offered.clear();
        OfferingPlayer::s_Offer = nullptr;
        m_World.Build(3, 3);
    }

    // A list of widgets with these (count, maximum) ranges, each with a
    // recording marker.
    CountWidgetList* NewRows(const std::vector<std::pair<int32_t, int32_t>>& ranges)
    {
        auto* rows = game_test::NewGameObject<CountWidgetList>();
        rows->Awake();
        for (const auto& [count, maximum] : ranges)
        {
            auto* widget = game_test::NewGameObject<CountWidget>();
            // The marker goes in before the range, so that both setters below are logged. The
            // count is set first, while the maximum is still 0, and the widget test expects the
            // text of that halfway state.
            widget->SetMarker(game_test::NewGameObject<TextMarker>());
            widget->SetCount(count);
            widget->SetMax(maximum);
            rows->GetWidgets()->Add(widget);
        }
        return rows;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};

TEST_F(EncounterTest, ACountWidgetShowsItsRangeAndRollsWithinIt)
{
    // Each row logs twice, once per setter: (3, 3) shows "3 - 0" and then "3", because equal ends
    // collapse to one number. (2, 5) ends as "2 - 5" and is the row that makes the list's range
    // open.
    CountWidgetList* rows = NewRows({{3, 3}, {2, 5}});
    EXPECT_EQ(g_MarkerCalls, (std::vector<std::string>{"text 3 - 0", "text 3", "text 2 - 0", "text 2 - 5"}));
    EXPECT_TRUE(rows->HasOpenRange());

    g_MarkerCalls.clear();
    // One queued draw per row, taken in list order: 3 + 4 gives the 7 expected below.
    g_Engine.draws = {3, 4};
    EXPECT_EQ(rows->Roll(), 7);
    // The upper bound handed to the integer draw is exclusive, so a maximum of 5 is asked for as
    // 6. The fixed row (3, 3) draws as well, from 3 to 4, and so uses up a queued value.
    EXPECT_EQ(g_Engine.ranges, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}, {2, 6}}));
    EXPECT_EQ(g_MarkerCalls, (std::vector<std::string>{"text 3", "text 4"}));
    // A roll changes only the shown value.
    EXPECT_EQ(rows->GetWidgets()->get_Item(1)->GetCount(), 2);
    EXPECT_EQ(rows->GetWidgets()->get_Item(1)->GetMax(), 5);

    // Rows with equal ends, including (0, 0), leave the range closed, and the sum is then 3 + 0. A
    // list without rows is closed too and rolls 0.
    CountWidgetList* fixed = NewRows({{3, 3}, {0, 0}});
    EXPECT_FALSE(fixed->HasOpenRange());
    EXPECT_EQ(fixed->SumOfCounts(), 3);
    CountWidgetList* empty = NewRows({});
    EXPECT_FALSE(empty->HasOpenRange());
    EXPECT_EQ(empty->Roll(), 0);
}

// Exactly one fraction counts, and only on a tile of its own class.
TEST_F(EncounterTest, TheTileBonusRaisesOnlyAPositiveAmountOnItsOwnTileClass)
{
    auto* town = m_World.Put<kvgame::TownTile>(0, 0, 1);
    auto* location = m_World.Put<kvgame::LocationTile>(1, 0, 2);
    // The bonus is cut to a whole number but is at least 1: 10 at 0.15 adds 1.5, cut to 1, giving
    // 11, and 1 at 0.5 adds 0.5, raised to 1, giving 2 were it not for the row that expects 1.
    const struct
    {
        int32_t amount;
        float a, b;
        kvgame::MapTile* tile;
        int32_t after;
    } cases[] = {
        {0, 0.5f, 0.0f, town, 0},  {1, 0.5f, 0.0f, town, 1},      {10, 0.15f, 0.0f, town, 11},
        {7, 0.25f, 0.0f, town, 8}, {7, 0.0f, 0.25f, location, 8}, {7, 0.25f, 0.5f, location, 7},
        {7, 0.0f, 0.25f, town, 7}, {7, 0.25f, 0.0f, nullptr, 7},  {-4, 0.5f, 0.0f, town, -4},
    };
    for (const auto& c : cases)
    {
        // A new player per case keeps the fractions of one case out of the next.
        Character* player = game_test::NewCharacter<PlayerCharacter>(m_World, c.tile);
        player->GetStatBonus()->tileLootBonusA = c.a;
        player->GetStatBonus()->tileLootBonusB = c.b;
        kvgame::Loot* loot = game_test::NewLoot(3, c.amount);
        LootPresenter::ApplyTileBonus(player, loot);
        EXPECT_EQ(loot->GetAmount(), c.after) << c.amount << " with " << c.a << "/" << c.b;
    }
}

TEST_F(EncounterTest, AnIconSoundsByTheItemsKind)
{
    // The sound depends on the sign of the amount as well as on the id: loot 5 gives clip 13 for a
    // gain and -1 for a loss. Equipment is told apart by its id, as 25 and 61 give different
    // clips.
    const struct
    {
        kvgame::Item* item;
        int32_t clip;
    } cases[] = {{game_test::NewLoot(1, 5), 15},  {game_test::NewLoot(2, 5), 32},    {game_test::NewLoot(3, 5), 12},
                 {game_test::NewLoot(4, 5), -1},  {game_test::NewLoot(5, 5), 13},    {game_test::NewLoot(6, 5), 3},
                 {game_test::NewLoot(5, -5), -1}, {game_test::NewEquipment(25), 22}, {game_test::NewEquipment(61), 20}};
    for (const auto& c : cases)
        EXPECT_EQ(LootPresenter::PickupClip(c.item), c.clip) << c.item->id;
}

// An inactive presenter hands items over at once: a full pair of main
// slots turns equipment into an offer, a pack gives its first equipment.
TEST_F(EncounterTest, AnInactivePresenterGivesAtOnceOrOffers)
{
    auto* player = game_test::NewCharacter<OfferingPlayer>(m_World, m_World.Tile(1, 1));
    m_Controller->player = player;
    auto* presenter = game_test::NewGameObject<LootPresenter>();
    // The activeInHierarchy fake scans this list by pointer and answers false for a match,
    // whatever the object's own active flag says.
    g_Feedback.underInactiveParent.push_back(presenter);

    // With both main slots free the piece goes straight into slot 0. The null result means there
    // is no routine to wait for, and no offer is logged.
    Equipment* piece = game_test::NewEquipment(61);
    EXPECT_EQ(presenter->GiveLoot(piece, nullptr), nullptr);
    EXPECT_EQ(player->GetSlot0(), piece);
    EXPECT_TRUE(OfferingPlayer::s_Offered.empty());
    auto* pack = static_cast<kvgame::LootPack*>(kvgame::ItemDatabase::CreateLootPack(1));
    Equipment* packed = game_test::NewEquipment(5);
    // The contents are replaced to make the outcome predictable: one piece of equipment followed
    // by 10 of loot 5. The unchanged gold below shows that the loot behind the equipment is not
    // handed over.
    pack->GetContents()->Clear();
    pack->GetContents()->Add(packed);
    pack->GetContents()->Add(game_test::NewLoot(5, 10));
    const int32_t gold = player->GetGold();
    EXPECT_EQ(presenter->GiveLoot(pack, nullptr), nullptr);
    EXPECT_EQ(player->GetSlot2(), packed);
    EXPECT_EQ(player->GetGold(), gold);

    // Slot 0 still holds the first piece, so filling index 1 directly completes the main pair and
    // the next main piece has to be offered.
    player->equipment->data()[1] = game_test::NewEquipment(62);
    auto* offer = kvapi::NewObject<KavelEngine::Coroutine>();
    OfferingPlayer::s_Offer = offer;
    Equipment* third = game_test::NewEquipment(63);
    // Compares the handle by identity: the presenter must pass on the very object the player
    // answered, not wrap it or start a routine of its own.
    EXPECT_EQ(presenter->GiveLoot(third, nullptr), offer);
    EXPECT_EQ(OfferingPlayer::s_Offered, (std::vector<Equipment*>{third}));

    kvgame::Loot* loot = game_test::NewLoot(5, 10);
    presenter->GiveLoot(loot, nullptr);
    EXPECT_EQ(player->GetGold(), gold + 10);
    g_Feedback.underInactiveParent.clear();
}

// A piece's range by stat kind; a restricted piece counts only on its
// fighter's tile class (locations for the player, towns for the others).
TEST_F(EncounterTest, TheBonusRowsTakeEachPiecesRangeForTheStat)
{
    auto* town = m_World.Put<kvgame::TownTile>(0, 0, 1);
    auto* location = m_World.Put<kvgame::LocationTile>(1, 0, 2);
    Character* player = game_test::NewCharacter<PlayerCharacter>(m_World, location);
    Character* other = game_test::NewCharacter<Character>(m_World, location);
    // These stats feed the scaled part of the range: 10 * 0.25 is 2.5 and 3 * 0.5 is 1.5, each
    // rounded up. The other fighter's power of 0 adds nothing, which leaves the bare 1 to 2 of the
    // piece.
    player->power = 10;
    player->attack = 3;
    other->power = 0;
    Equipment* piece = game_test::NewEquipment(5);
    piece->powerMin = 1;
    piece->powerMax = 2;
    piece->powerScale = 0.25f;
    piece->attackMin = 0;
    piece->attackMax = 0;
    piece->attackScale = 0.5f;
    piece->defenseMin = 0;
    piece->defenseMax = 0;
    // For kind 3 the scaled part raises only the upper end, from (1, 2) to (1, 5); for kind 4 it
    // raises both, from (0, 0) to (2, 2). Without a tile an unrestricted piece still counts and a
    // restricted one does not.
    const struct
    {
        Character* fighter;
        bool restricted;
        kvgame::MapTile* tile;
        int32_t kind;
        bool counts;
        int32_t low, high;
    } cases[] = {
        {player, false, location, 3, true, 1, 5},  // 2 + ceil(2.5)
        {player, false, location, 4, true, 2, 2},  // ceil(1.5) on both ends
        {player, false, location, 6, false, 0, 0}, // (0, 0): no row
        {player, false, location, 5, false, 0, 0}, // no such stat
        {player, true, location, 3, true, 1, 5},   // the player's tile class
        {player, true, town, 3, false, 0, 0},      // off it
        {other, true, town, 3, true, 1, 2},        // the others' tile class
        {other, true, location, 3, false, 0, 0},   {player, false, nullptr, 3, true, 1, 5},
        {player, true, nullptr, 3, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The piece and the fighters are shared by the cases, so both the restriction and the tile
        // are set again on each pass.
        piece->restricted = c.restricted;
        c.fighter->tile = c.tile;
        int32_t low = -1;
        int32_t high = -1;
        EXPECT_EQ(kvgame::FightBonusRange(c.fighter, c.kind, piece, low, high), c.counts)
            << c.kind << (c.restricted ? " restricted" : "");
        if (c.counts)
        {
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
    int32_t low = 0;
    int32_t high = 0;
    EXPECT_FALSE(kvgame::FightBonusRange(player, 3, nullptr, low, high));
}

// Before the panel is open neither button acts, but a flee is still asked
// for, so the tutorial can explain a refusal.
TEST_F(EncounterTest, FightAndFleeWaitForTheOpenPanel)
{
    auto* panel = game_test::NewGameObject<FightPanel>();
    EXPECT_EQ(panel->strongColour.g, 1.0f);
    EXPECT_FLOAT_EQ(panel->evenColour.g, 0.92156863f);
    EXPECT_EQ(panel->cameraZoom, 3.0f);
    // The delegate has a null target because OnPanelEvent is static.
    panel->AddFleeRequestedHandler(static_cast<kvgame::PanelEventHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::PanelEventHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<TextMarker>(), "OnPanelEvent", 0))));
    // Only the flee request has a handler at this point, so the single "event" below comes from
    // Flee. The empty routine list shows that neither call started a coroutine.
    panel->Fight();
    panel->Flee();
    EXPECT_TRUE(g_Feedback.routines.empty());
    EXPECT_EQ(g_MarkerCalls, (std::vector<std::string>{"event"}));

    // Shown for something that cannot fight, the panel reports it and is
    // closed at once, having borrowed nothing.
    panel->AddClosedHandler(static_cast<kvgame::PanelEventHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::PanelEventHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<TextMarker>(), "OnPanelEvent", 0))));
    // The error count is taken just before Show, so that only the new error is measured.
    const int errors = g_Engine.LogsOfType(static_cast<int>(KavelEngine::LogType::Error));
    // Loot stands for something that cannot fight. The second "event" comes from the closed
    // handler, and the panel ends with no opponent and not open.
    panel->Show(game_test::NewLoot(1, 1));
    EXPECT_EQ(g_Engine.LogsOfType(static_cast<int>(KavelEngine::LogType::Error)), errors + 1);
    EXPECT_EQ(g_MarkerCalls, (std::vector<std::string>{"event", "event"}));
    EXPECT_TRUE(g_Feedback.routines.empty());
    EXPECT_EQ(panel->GetOpponent(), nullptr);
    EXPECT_FALSE(panel->IsOpen());
}
} // namespace
