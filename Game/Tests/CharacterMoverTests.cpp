/*
 * Checks how movers plan a step, which cells they refuse and what they save, and how the player's
 * mover answers keys and drives its arrows. CharacterMoverTest builds the map; its tests close
 * cells or put in a gate, call PlanMove and read the allowed directions or the next tile. Random
 * picks are steered through g_Engine.draws. PlayerMoverTest adds arrows and a listener that logs
 * choices in g_ChosenTiles, and its fade test steps the recorded routines by hand while moving
 * g_Engine.time.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Util/DirectionArrows.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::CharacterMover;
using kvgame::DestinationMover;
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::PlayerCharacter;
using kvgame::PlayerMover;

namespace
{
// The size counts the choices made; a null entry is a choice that led to no tile.
std::vector<MapTile*> g_ChosenTiles;

struct ChoiceListener : srt::Object
{
    KV_CLASS(ChoiceListener);
    static void OnChosen(MapTile* tile) { g_ChosenTiles.push_back(tile); }
};
} // namespace

// PlayerMoverTest::SetUp looks the method up by this string, with one parameter.
void ChoiceListener::RegisterClass(srt::ClassBuilder<ChoiceListener>& c)
{
    c.method<&ChoiceListener::OnChosen>("OnChosen");
}

namespace
{
const srt::ImageRegistration kMoverTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<ChoiceListener>("GameTest", "ChoiceListener"); },
};
const bool g_MoverTestImage = (srt::DeclareImage("CharacterMoverTests.dll", kMoverTestImage, 1), true);

// Keeps the planned order, so comparisons check it too. Direction 0 is staying, 1 is x - 1, 2 is y
// + 1, 3 is x + 1 and 4 is y - 1; from the corner (0, 0) only 0, 2 and 3 lead to a cell.
std::vector<int32_t> Allowed(CharacterMover* mover)
{
    std::vector<int32_t> directions;
    for (int32_t i = 0; i < mover->allowedDirections->get_Count(); ++i)
        directions.push_back(mover->allowedDirections->get_Item(i));
    return directions;
}

// A 5 x 5 map of open tiles with a character in the middle.
class CharacterMoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_MoverTestImage);
        ASSERT_TRUE(game_test::StartCharacterTestEngine());
        g_ChosenTiles.clear();
        m_World.Build(5, 5);
    }
    // The character is also added to the tile's occupants, so each call makes that cell more
    // crowded.
    template <class T = Character, class M = CharacterMover> T* NewAt(int32_t x, int32_t y)
    {
        return game_test::NewCharacter<T, M>(m_World, m_World.Tile(x, y));
    }
    // Changes only the tiles' kind. Directions planned earlier stay as they were, so cells are
    // closed before PlanMove is called.
    void Refuse(std::initializer_list<GridCoord> cells)
    {
        for (GridCoord c : cells)
            m_World.Tile(c.x, c.y)->kind = 6;
    }

    game_test::TestWorld m_World;
};
} // namespace

TEST_F(CharacterMoverTest, ARefusedCharacterMayOnlyStay)
{
    Character* character = NewAt(2, 2);
    Refuse({{1, 2}, {2, 3}, {3, 2}, {2, 1}});
    CharacterMover* mover = character->GetMover();
    // The first argument is the lowest direction considered: 0 includes staying, 1 leaves it out.
    // With the four neighbours refused, the second plan is empty and GetRandomStep falls back to
    // the character's own cell.
    mover->PlanMove(0, false);
    EXPECT_EQ(Allowed(mover), (std::vector<int32_t>{0}));
    mover->PlanMove(1, false);
    EXPECT_TRUE(Allowed(mover).empty());
    const GridCoord step = mover->GetRandomStep();
    EXPECT_EQ(step.x, 2);
    EXPECT_EQ(step.y, 2);
    // At the map's edge the missing cells are skipped.
    Character* corner = NewAt(0, 0);
    corner->GetMover()->PlanMove(0, true);
    EXPECT_EQ(Allowed(corner->GetMover()), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(CharacterMoverTest, AGateAdmitsOnlyAPlayerAndOnlyWithGatesAllowed)
{
    const struct
    {
        bool player, gates, allowed;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    (void)m_World.Put<game_test::TestGate>(3, 2, 7);
    for (const auto& c : cases)
    {
        Character* character = c.player ? static_cast<Character*>(NewAt<PlayerCharacter>(2, 2)) : NewAt(2, 2);
        character->GetMover()->PlanMove(1, c.gates);
        EXPECT_EQ(character->GetMover()->CanMove(3), c.allowed) << c.player << c.gates;
        // Direction 1 leads to an open cell and shows that the plan itself worked, so a false for
        // direction 3 is due to the gate at (3, 2).
        EXPECT_TRUE(character->GetMover()->CanMove(1));
    }
}

TEST_F(CharacterMoverTest, TheLeastCrowdedNeighbourIsDrawnAmongTheTies)
{
    Character* character = NewAt(2, 2);
    // With this cell closed, the neighbours (1, 2), (2, 3) and (3, 2) hold 1, 1 and 2 characters
    // once the lines below have run, so the first two tie.
    Refuse({{2, 1}});
    (void)NewAt(1, 2);
    (void)NewAt(2, 3);
    (void)NewAt(3, 2);
    (void)NewAt(3, 2);
    // A set, since the test does not fix which draw yields which tile, only that the two draws
    // reach both.
    std::set<MapTile*> picked;
    for (int32_t draw : {0, 1})
    {
        g_Engine.draws = {draw};
        character->GetMover()->PickLeastCrowdedNeighbour();
        picked.insert(character->GetMover()->GetNextTile());
        // The upper bound is exclusive: a range of 0 to 2 means that exactly two tiles were left
        // to draw from.
        EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{0, 2}));
    }
    EXPECT_EQ(picked, (std::set<MapTile*>{m_World.Tile(1, 2), m_World.Tile(2, 3)}));
    // Nowhere to go: it stays.
    Refuse({{1, 2}, {2, 3}, {3, 2}});
    character->GetMover()->PickLeastCrowdedNeighbour();
    EXPECT_EQ(character->GetMover()->GetNextTile(), m_World.Tile(2, 2));
}

TEST_F(CharacterMoverTest, CanMoveToNeedsAnAllowedUnitStep)
{
    CharacterMover* mover = NewAt(2, 2)->GetMover();
    EXPECT_THROW((void)mover->CanMove(0), srt::ScriptException); // nothing planned yet
    mover->PlanMove(0, true);
    EXPECT_TRUE(mover->CanMoveTo(GridCoord{2, 2}));
    EXPECT_TRUE(mover->CanMoveTo(GridCoord{1, 2}));
    // Seen from (2, 2), the cell (3, 3) differs on both axes and (4, 2) is two cells away. Both
    // are open, but neither is a single step.
    EXPECT_FALSE(mover->CanMoveTo(GridCoord{3, 3}));
    EXPECT_FALSE(mover->CanMoveTo(GridCoord{4, 2}));
    // Planning from direction 1 drops staying, so the own cell is no longer a permitted target.
    mover->PlanMove(1, true);
    EXPECT_FALSE(mover->CanMoveTo(GridCoord{2, 2}));
}

TEST_F(CharacterMoverTest, AMoverWithoutANextTileSavesOneFalse)
{
    CharacterMover* mover = NewAt(2, 2)->GetMover();
    mover->SetNextTile(nullptr);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { mover->SaveState(w); });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0}));
    // A next tile is set first, so the null found after loading must come from the record.
    mover->SetNextTile(m_World.Tile(1, 1));
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { mover->LoadState(r, 7); });
    EXPECT_EQ(mover->GetNextTile(), nullptr);
}

TEST_F(CharacterMoverTest, TheDestinationMoverStepsTowardItsCell)
{
    const struct
    {
        GridCoord destination;
        int32_t first;
        std::vector<int32_t> draws;
        // The cells reached over all draws. (4, 2) differs from the start only in x and allows one
        // step, while (3, 3) is equally near through (2, 3) and (3, 2), so its two draws must
        // reach both.
        std::set<std::pair<int32_t, int32_t>> reached;
    } cases[] = {
        {{4, 2}, 0, {0}, {{3, 2}}},
        {{3, 3}, 0, {0, 1}, {{2, 3}, {3, 2}}},
        {{2, 2}, 0, {0}, {{2, 2}}},
    };
    for (const auto& c : cases)
    {
        auto* mover = static_cast<DestinationMover*>(NewAt<Character, DestinationMover>(2, 2)->GetMover());
        mover->SetHasDestination(true);
        mover->SetDestination(c.destination);
        std::set<std::pair<int32_t, int32_t>> reached;
        for (int32_t draw : c.draws)
        {
            // Planning does not move the character, so each draw starts again from (2, 2).
            g_Engine.draws = {draw};
            mover->PlanMove(c.first, false);
            const GridCoord at = mover->GetNextTile()->GetGridPosition();
            reached.insert({at.x, at.y});
        }
        EXPECT_EQ(reached, c.reached) << c.destination.x << "," << c.destination.y;
    }
}

TEST_F(CharacterMoverTest, ARefusedDestinationMoverKeepsItsNextTile)
{
    auto* mover = static_cast<DestinationMover*>(NewAt<Character, DestinationMover>(2, 2)->GetMover());
    Refuse({{1, 2}, {2, 3}, {3, 2}, {2, 1}});
    mover->SetHasDestination(true);
    mover->SetDestination(GridCoord{4, 4});
    // Cell (0, 0) is no neighbour of (2, 2), so finding it afterwards proves that PlanMove left
    // the next tile alone instead of picking one.
    mover->SetNextTile(m_World.Tile(0, 0));
    mover->PlanMove(1, false);
    EXPECT_EQ(mover->GetNextTile(), m_World.Tile(0, 0));
}

TEST_F(CharacterMoverTest, TheDestinationRecordDropsAnEmptyOrMissingCell)
{
    auto* mover = static_cast<DestinationMover*>(NewAt<Character, DestinationMover>(2, 2)->GetMover());
    mover->SetNextTile(nullptr);
    mover->SetHasDestination(true);
    mover->SetDestination(GridCoord{3, 4});
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { mover->SaveState(w); });
    // The bytes in order: no next tile, a destination is set, then its x and y.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 3, 4}));
    // The destination (3, 4) survives when its tile has kind 5 and is dropped when the kind is 0.
    // Cell (9, 200) lies off the 5 x 5 map, and in the last record the flag is 0, so its
    // coordinates do not count.
    const struct
    {
        std::vector<uint8_t> record;
        int32_t kind;
        bool kept;
    } cases[] = {{bytes, 5, true}, {bytes, 0, false}, {{0, 1, 9, 200}, 5, false}, {{0, 0, 3, 4}, 5, false}};
    for (const auto& c : cases)
    {
        m_World.Tile(3, 4)->kind = c.kind;
        // Starts from the opposite of the expected result, so a load that left the flag untouched
        // would fail in each case.
        mover->SetHasDestination(!c.kept);
        game_test::ReadFrom(c.record, [&](srt::BinaryReader* r) { mover->LoadState(r, 7); });
        EXPECT_EQ(mover->HasDestination(), c.kept) << c.kind;
    }
}

namespace
{
// The player in the middle of the map with its six arrows.
class PlayerMoverTest : public CharacterMoverTest
{
protected:
    void SetUp() override
    {
        CharacterMoverTest::SetUp();
        m_Player = NewAt<PlayerCharacter, PlayerMover>(2, 2);
        m_Mover = static_cast<PlayerMover*>(m_Player->GetMover());
        // NewArrows has already run Awake when the mover receives the arrows, so they are ready
        // for the first plan that shows or hides them.
        m_Arrows = NewArrows(m_Mover, 6);
        m_Mover->arrows = m_Arrows;
        m_Mover->AddDestinationChosenHandler(static_cast<kvgame::TileChosenHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::TileChosenHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<ChoiceListener>(), "OnChosen", 1))));
    }
    // Arrows on `count` sprite renderers, found below a mover.
    kvgame::DirectionArrows* NewArrows(CharacterMover* mover, int32_t count)
    {
        auto* arrows = game_test::NewGameObject<kvgame::DirectionArrows>();
        // Sized in one go, because the renderers refer to the parts and later growth would move
        // them. The vector serves one set of arrows at a time.
        m_Parts.assign(static_cast<size_t>(count), game_test::FakeSpritePart{});
        auto* renderers = srt::Array<kvapi::Ref<KavelEngine::SpriteRenderer>>::New(count);
        for (int32_t i = 0; i < count; ++i)
            renderers->data()[i] = game_test::NewSpriteRenderer(m_Parts[static_cast<size_t>(i)]);
        // Awake looks for the renderers and the mover in these two tables, so both are filled
        // before it runs.
        g_Engine.children = renderers;
        g_Engine.componentOf[arrows] = mover;
        // With too few renderers Awake is left to the caller, which can then expect its exception.
        if (count >= kvgame::DirectionArrows::kArrowCount)
            arrows->Awake();
        return arrows;
    }
    // Here an object without an entry counts as hidden, so true proves that the arrow was switched
    // on.
    bool Shown(int32_t arrow)
    {
        const auto found = g_Engine.active.find(m_Arrows->Arrow(arrow).object());
        return found != g_Engine.active.end() && found->second;
    }

    std::vector<game_test::FakeSpritePart> m_Parts;
    PlayerCharacter* m_Player = nullptr;
    PlayerMover* m_Mover = nullptr;
    kvgame::DirectionArrows* m_Arrows = nullptr;
};
} // namespace

TEST_F(PlayerMoverTest, KeysChooseByPriorityAndABlockedChoiceDoesNothing)
{
    const struct
    {
        std::set<int32_t> keys;
        bool confirm;
        int32_t first;
        bool chosen;
        // Compared only when `chosen` is true.
        GridCoord cell;
    } cases[] = {
        {{276, 275}, false, 0, true, {1, 2}}, // left before right
        {{273, 274}, false, 0, true, {2, 3}}, // up before down
        {{274}, false, 0, true, {2, 1}},
        {{}, true, 0, true, {2, 2}},    // the confirm button alone: the own tile
        {{}, true, 1, false, {0, 0}},   // ...only when staying was planned
        {{}, false, 0, false, {0, 0}},  // nothing pressed
        {{276, 275}, false, 0, false, {0, 0}}, // left is blocked; right is not tried
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index);
        // The tiles last through the whole loop, so the cell on the left is set for each case:
        // closed in the seventh, open in the others.
        m_World.Tile(1, 2)->kind = index == 6 ? 6 : 0;
        g_ChosenTiles.clear();
        // Planned anew per case, since the choice is checked against the directions of the latest
        // plan; a start of 1 is what makes the confirm button do nothing.
        m_Mover->PlanMove(c.first, true);
        g_Characters.keysDown = c.keys;
        g_Characters.buttonsDown.clear();
        if (c.confirm)
            g_Characters.buttonsDown.insert(kvgame::names::kConfirmButton);
        m_Mover->Update();
        ASSERT_EQ(g_ChosenTiles.size(), c.chosen ? 1u : 0u);
        if (c.chosen)
            EXPECT_EQ(g_ChosenTiles[0], m_World.Tile(c.cell.x, c.cell.y));
        ++index;
    }
}

TEST_F(PlayerMoverTest, ChoosingACellOffTheMapChoosesNoTile)
{
    // Column 7 lies outside the five columns, yet the handler is still called, with null.
    m_Mover->ChooseTile(GridCoord{7, 1});
    ASSERT_EQ(g_ChosenTiles.size(), 1u);
    EXPECT_EQ(g_ChosenTiles[0], nullptr);
    // No plan was made and (4, 4) is no neighbour of the player: ChooseTile itself does not ask
    // whether the cell is a permitted step.
    m_Mover->ChooseTile(GridCoord{4, 4});
    EXPECT_EQ(g_ChosenTiles.back(), m_World.Tile(4, 4));
    EXPECT_EQ(m_Mover->GetNextTile(), m_World.Tile(4, 4));
}

TEST_F(PlayerMoverTest, ArrowsShowExactlyTheAllowedDirections)
{
    Refuse({{1, 2}, {3, 2}, {2, 1}});
    // Switched on beforehand, so that a plan which hid the sixth arrow would be noticed; the
    // directions use only arrows 0 to 4.
    g_Engine.active[m_Arrows->Arrow(5).object()] = true;
    m_Mover->PlanMove(0, true);
    const bool shown[] = {true, false, true, false, false};
    for (int32_t d = 0; d < 5; ++d)
        EXPECT_EQ(Shown(d), shown[d]) << d;
    EXPECT_TRUE(Shown(5)); // left alone
    // Wearing changes re-plan from direction 0 with gates.
    m_Mover->PlanMove(1, false);
    // The plan just made left out staying and so hid arrow 0. It can be shown again only through
    // the new plan that the equipment change sets off.
    m_Player->SetSlot0(game_test::NewEquipment(60));
    EXPECT_TRUE(Shown(0));
}

TEST_F(PlayerMoverTest, TheArrowsFadeFromTheColourReached)
{
    for (auto& part : m_Parts)
        part.color = KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    g_Engine.time = 10.0f;
    m_Arrows->Fade(false);
    // Started routines are only recorded, so the test runs each step with MoveNext and moves the
    // time in between.
    auto* fadeOut = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(fadeOut->MoveNext()); // the first step waits a frame
    // Half of the fade: alpha falls from 1 to 0.5 in 0.075 s, which makes a whole linear fade 0.15
    // s long.
    g_Engine.time += 0.075f;
    ASSERT_TRUE(fadeOut->MoveNext());
    EXPECT_NEAR(m_Parts[3].color.a, 0.5f, 1e-4f);
    m_Arrows->Fade(true);
    // The running fade is stopped when the next one starts; otherwise both routines would write
    // the same alpha.
    EXPECT_EQ(g_Feedback.stopped.size(), 1u);
    auto* fadeIn = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(fadeIn->MoveNext());
    g_Engine.time += 0.075f;
    ASSERT_TRUE(fadeIn->MoveNext());
    EXPECT_NEAR(m_Parts[5].color.a, 0.75f, 1e-4f); // halfway from 0.5 to 1
    // The elapsed 0.075 + 0.1 = 0.175 s exceeds the 0.15 s, so the routine ends, with alpha at
    // exactly 1 and not beyond it.
    g_Engine.time += 0.1f;
    EXPECT_FALSE(fadeIn->MoveNext());
    EXPECT_EQ(m_Parts[0].color.a, 1.0f);
    EXPECT_TRUE(g_Engine.active[m_Arrows]);
    // A fade-out that runs to its end leaves the arrows inactive.
    m_Arrows->Fade(false);
    auto* last = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(last->MoveNext());
    g_Engine.time += 0.2f;
    EXPECT_FALSE(last->MoveNext());
    EXPECT_FALSE(g_Engine.active[m_Arrows]);
}

TEST_F(PlayerMoverTest, FewerThanSixRenderersIsAnError)
{
    // Five is below kArrowCount, so NewArrows returns without waking the arrows and the exception
    // is raised inside EXPECT_THROW.
    kvgame::DirectionArrows* arrows = NewArrows(m_Mover, 5);
    EXPECT_THROW(arrows->Awake(), srt::ScriptException);
}
