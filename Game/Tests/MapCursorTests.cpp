/*
 * Drives a MapCursor through tile selections and icon clicks and checks the icons, panels, marker,
 * bounces, camera moves and loot targets that follow. The fixture wires the cursor by hand to fake
 * views, and the effects land in shared recorders such as g_Engine, g_Ui, g_TileSelections and
 * g_CameraMoves. Selecting a tile rebuilds the occupant icons and picks a default icon; a click
 * then goes from the icon to the cursor it was subscribed to. Tests read the recorders afterwards,
 * often against a count taken before the step, because the logs keep growing within a test.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/HudPanelFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/HudParts.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/TileWidgets.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>

using game_test::FakeCharacterIcon;
using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Ui;
using kvgame::Character;
using kvgame::ItemDatabase;
using kvgame::LootTarget;
using kvgame::MapCursor;
using kvgame::SelectableIcon;

namespace
{
// The engine fake stores a flag only once something has set it, so an object without an entry
// counts as active. A false result therefore means that it was explicitly hidden.
bool CursorTestActive(KavelEngine::Component* component)
{
    const auto found = g_Engine.active.find(component->get_gameObject().object());
    return found == g_Engine.active.end() || found->second;
}

// Holds a started game with a player and one fully wired cursor. Tests change the world or the
// cursor's fields and then call the cursor directly.
class MapCursorTest : public ::testing::Test
{
protected:
    // The game has to start first, as the cursor's parts are made from it. Both fixed icons are
    // awake before they are subscribed, and the selection recorder is attached last, when every
    // panel the cursor may touch is in place.
    void SetUp() override
    {
        ASSERT_TRUE(m_Game.Start());
        m_Cursor = game_test::NewGameObject<MapCursor>();
        // The cursor is given an owning object before Awake runs, as Own does for the panels.
        game_test::NewObjectWith({m_Cursor});
        m_Cursor->Awake();
        m_Cursor->playerIcon = m_Game.WithImage<FakeCharacterIcon>();
        m_Cursor->playerIcon->Awake();
        m_Cursor->tileIcon = m_Game.WithImage<kvgame::TileIcon>();
        m_Cursor->tileIcon->Awake();
        // Without these two subscriptions a click on the player or tile icon would not reach the
        // cursor.
        m_Cursor->Subscribe(m_Cursor->playerIcon);
        m_Cursor->Subscribe(m_Cursor->tileIcon);
        m_Prefab = m_Game.WithImage<FakeCharacterIcon>();
        m_Cursor->occupantIconPrefab = m_Prefab;
        m_Cursor->occupantIconParent = game_test::NewAlive<KavelEngine::Transform>();
        m_Cursor->characterInfoPanel = Own(game_test::NewGameObject<game_test::FakeCharacterPanel>());
        m_Cursor->tileInfoPanel = Own(game_test::NewGameObject<kvgame::TileInfoPanel>());
        m_Cursor->tilePickupPanel = Own(game_test::NewGameObject<kvgame::TilePickupPanel>());
        // An empty array rather than null, so code that walks the buttons has nothing to visit.
        m_Cursor->tilePickupPanel->buttons = srt::Array<kvgame::ItemButton*>::New(0);
        m_Cursor->cursorMarker = game_test::NewAlive<KavelEngine::GameObject>();
        // The ids tell the two bounces apart in the call log: 1 is the character side, 2 the tile
        // side.
        m_Cursor->characterBounce = Bouncing(1);
        m_Cursor->tileBounce = Bouncing(2);
        m_Game.controller->mapCamera = game_test::NewGameObject<game_test::RecordingCamera>();
        m_Cursor->AddTileSelectedHandler(game_test::TileSelectionRecorder(m_Cursor));
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Puts a bare component on an object of its own, so that its active state can be looked up
    // through get_gameObject.
    template <class T> T* Own(T* component)
    {
        game_test::NewObjectWith({component});
        return component;
    }
    // Registers a fake bounce under the holder's transform and the script's type name, which is
    // how a lookup by name finds it. The fake logs its calls with the id in front, for example
    // "1.Play".
    KavelEngine::GameObject* Bouncing(int32_t id)
    {
        auto* holder = game_test::NewAlive<KavelEngine::GameObject>();
        g_Feedback.named[{holder->get_transform().object(), kvgame::names::kScaleBounceType}] =
            game_test::NewProbeOf<game_test::FakeBounce>(id);
        return holder;
    }
    // Counts whole entries equal to "<id>.Play" over the entire log. A test that wants the bounces
    // of one step has to subtract an earlier count.
    int Bounces(int32_t id)
    {
        const std::string call = std::to_string(id) + ".Play";
        return static_cast<int>(std::count(g_Ui.calls.begin(), g_Ui.calls.end(), call));
    }
    Character* Stand(kvgame::MapTile* tile)
    {
        return game_test::NewCharacter<Character>(m_Game.world, tile);
    }
    // Reads the characters back from the icons in list order, so comparing with a vector checks
    // both who is shown and in which order.
    std::vector<Character*> IconCharacters()
    {
        std::vector<Character*> shown;
        for (int32_t i = 0; i < m_Cursor->occupantIcons->get_Count(); ++i)
            shown.push_back(MapCursor::CharacterOf(m_Cursor->occupantIcons->get_Item(i)));
        return shown;
    }
    // Looks the marker up by the object itself, and like CursorTestActive takes a missing entry as
    // shown.
    bool MarkerShown()
    {
        const auto found = g_Engine.active.find(m_Cursor->cursorMarker);
        return found == g_Engine.active.end() || found->second;
    }
    kvgame::MapTile* PlayerTile() { return m_Game.player->GetTile(); }

    game_test::HudGame m_Game;
    MapCursor* m_Cursor = nullptr;
    FakeCharacterIcon* m_Prefab = nullptr;
};

TEST_F(MapCursorTest, ThePlayersTileHidesTheMarkerAndSelectsThePlayerWhileListingTheOthers)
{
    Character* first = Stand(PlayerTile());
    Character* second = Stand(PlayerTile());
    // The player stands between them in the list; it gets no icon of its own.
    PlayerTile()->GetOccupants()->Remove(m_Game.player);
    // Index 1 puts the player between the two strangers, so an icon list that merely skipped the
    // first or last occupant would fail.
    PlayerTile()->GetOccupants()->Insert(1, m_Game.player);
    // Set to shown beforehand, so that the false read below must come from SelectTile.
    g_Engine.active[m_Cursor->cursorMarker] = true;
    m_Cursor->SelectTile(PlayerTile());
    EXPECT_FALSE(MarkerShown());
    EXPECT_EQ(IconCharacters(), (std::vector<Character*>{first, second}));
    EXPECT_EQ(m_Cursor->GetSelectedIcon(), m_Cursor->playerIcon);
    EXPECT_TRUE(m_Cursor->playerIcon->IsSelected());
    EXPECT_TRUE(CursorTestActive(m_Cursor->characterInfoPanel));
    EXPECT_FALSE(CursorTestActive(m_Cursor->tileInfoPanel));
    EXPECT_EQ(m_Cursor->tilePickupPanel->GetTile(), nullptr); // the player icon shows no character yet
    // Raised once the icons and the selection stand.
    ASSERT_EQ(game_test::g_TileSelections.size(), 1u);
    EXPECT_EQ(game_test::g_TileSelections[0].tile, PlayerTile());
    // The recorder noted the icon count and selection at the moment of the event. Finding 2 and
    // the player icon there shows that listeners see the finished state.
    EXPECT_EQ(game_test::g_TileSelections[0].icons, 2);
    EXPECT_EQ(game_test::g_TileSelections[0].selected, m_Cursor->playerIcon);

    // Bound to the player, the player icon opens the pickups of the player's tile.
    m_Cursor->ShowPlayer();
    m_Cursor->Refresh();
    EXPECT_EQ(static_cast<game_test::FakeCharacterPanel*>(m_Cursor->characterInfoPanel)->character, m_Game.player);
    EXPECT_EQ(m_Cursor->tilePickupPanel->GetTile(), PlayerTile());
}

TEST_F(MapCursorTest, OccupantIconsAreReusedFromTheFrontMadeWhenMissingAndDestroyedBeyondNeed)
{
    kvgame::MapTile* two = m_Game.TileAt(0, 0, 3);
    kvgame::MapTile* four = m_Game.TileAt(2, 2, 3);
    kvgame::MapTile* one = m_Game.TileAt(0, 2, 3);
    std::vector<Character*> onFour;
    for (int i = 0; i < 2; ++i)
        Stand(two);
    for (int i = 0; i < 4; ++i)
        onFour.push_back(Stand(four));
    Character* alone = Stand(one);

    m_Cursor->SelectTile(two);
    ASSERT_EQ(m_Cursor->occupantIcons->get_Count(), 2);
    // Kept as pointers to compare identity later: reuse means the same icon objects, not merely
    // icons for the same characters.
    std::vector<SelectableIcon*> made{m_Cursor->occupantIcons->get_Item(0), m_Cursor->occupantIcons->get_Item(1)};
    EXPECT_EQ(g_Engine.clones.size(), 2u);
    // The default of another tile is its first occupant.
    EXPECT_EQ(m_Cursor->GetSelectedIcon(), made[0]);
    EXPECT_TRUE(MarkerShown());

    m_Cursor->SelectTile(four);
    // Four clones in total, not six: the two icons from the first tile are kept and only two are
    // added.
    EXPECT_EQ(g_Engine.clones.size(), 4u);
    EXPECT_EQ(m_Cursor->occupantIcons->get_Item(0), made[0]);
    EXPECT_EQ(m_Cursor->occupantIcons->get_Item(1), made[1]);
    EXPECT_EQ(IconCharacters(), onFour);
    // Index 3 is one of the newly cloned icons, so this checks the parent a clone is given.
    EXPECT_EQ(g_Engine.parents[m_Cursor->occupantIcons->get_Item(3)->get_transform().object()],
              m_Cursor->occupantIconParent);
    // The clone is attached without keeping its world pose, so it takes its placement from the
    // parent.
    EXPECT_FALSE(g_Engine.keptWorldPose);

    // A panel without its prefab lists what it has icons for, and no more.
    m_Cursor->occupantIconPrefab = nullptr;
    // A fifth occupant now stands here while there are four icons and no prefab to clone, so the
    // count below stays at 4.
    Stand(four);
    m_Cursor->SelectTile(four);
    EXPECT_EQ(m_Cursor->occupantIcons->get_Count(), 4);
    m_Cursor->occupantIconPrefab = m_Prefab;

    // Four icons shrink to one, which should add three entries to whatever was destroyed before.
    const size_t destroyedBefore = g_Engine.destroyed.size();
    m_Cursor->SelectTile(one);
    EXPECT_EQ(g_Engine.clones.size(), 4u);
    EXPECT_EQ(g_Engine.destroyed.size() - destroyedBefore, 3u);
    EXPECT_EQ(IconCharacters(), std::vector<Character*>{alone});
    // The survivor is the very first icon made, so the surplus is cut from the back of the list.
    EXPECT_EQ(m_Cursor->occupantIcons->get_Item(0), made[0]);
}

TEST_F(MapCursorTest, TheTileIconAndMarkerFollowTheKindAndTheSpriteAndAGateKeepsItsIcon)
{
    struct Case
    {
        int32_t kind;
        bool spriteShown;
        bool someoneStands;
        bool iconShown;
        bool markerShown;
        bool tileIconSelected;
    };
    // Kind 3 has its tile icon while its sprite is drawn, kind 7 even when it is hidden, and kind
    // 0 not even when drawn. The marker shows where someone stands, or on a drawn tile of kind 3.
    // The tile icon is selected when it is shown and nobody stands there; in {7, false, true, ...}
    // it is shown, but the occupant takes the selection.
    const Case cases[] = {
        {3, true, false, true, true, true},    {3, false, false, false, false, false},
        {0, true, false, false, false, false}, {7, false, false, true, false, true},
        {7, false, true, true, true, false},   {0, true, true, false, true, false},
    };
    int32_t x = 0;
    for (const Case& c : cases)
    {
        // The six cases go to columns 0 to 2 of row 0 and then of row 2. For x = 4 that is column
        // 1 of row 2, so no case reuses another's tile and row 1 stays untouched.
        kvgame::MapTile* tile = m_Game.world.Put<game_test::RecordingTile>(x % 3, x < 3 ? 0 : 2, c.kind);
        ++x;
        tile->spriteRenderer = game_test::NewSpriteRenderer(m_Game.parts.emplace_back());
        // The flag is set before SelectTile, which reads whether the sprite is drawn when it
        // decides on icon and marker.
        game_test::g_Engine.rendererEnabled[tile->spriteRenderer] = c.spriteShown;
        if (c.someoneStands)
            Stand(tile);
        m_Cursor->SelectTile(tile);
        const std::string label = std::to_string(c.kind) + (c.spriteShown ? " drawn" : " hidden") +
                                  (c.someoneStands ? " occupied" : "");
        EXPECT_EQ(CursorTestActive(m_Cursor->tileIcon), c.iconShown) << label;
        EXPECT_EQ(MarkerShown(), c.markerShown) << label;
        EXPECT_EQ(m_Cursor->GetSelectedIcon() == m_Cursor->tileIcon, c.tileIconSelected) << label;
        // The icon's tile is compared only while the icon is shown; a hidden icon makes no promise
        // about what it holds.
        if (c.iconShown)
            EXPECT_EQ(m_Cursor->tileIcon->GetTile(), tile) << label;
        if (c.tileIconSelected)
        {
            EXPECT_FALSE(CursorTestActive(m_Cursor->characterInfoPanel)) << label;
            EXPECT_TRUE(CursorTestActive(m_Cursor->tileInfoPanel)) << label;
            EXPECT_EQ(m_Cursor->tileInfoPanel->GetTile(), tile) << label;
        }
        // Being shown is not enough: the marker must also have moved to this tile, as every case
        // uses the same marker.
        if (c.markerShown)
            EXPECT_EQ(m_Cursor->cursorMarker->get_transform()->get_position().x,
                      tile->get_transform()->get_position().x)
                << label;
    }
}

TEST_F(MapCursorTest, AClickSelectsTheIconBouncesItsSideOnceAndMovesTheCameraToItsSubject)
{
    kvgame::MapTile* tile = m_Game.TileAt(2, 0, 3);
    Character* stranger = Stand(tile);
    // The stranger stands away from its tile's centre, so the camera moves below can tell whether
    // the character or the tile was the subject.
    m_Game.world.Place(stranger, KavelEngine::Vector3{4.0f, 5.0f, 0.0f});
    m_Cursor->SelectTile(tile);
    // Selecting the tile already bounced the character side, so this count is the baseline for the
    // click on the occupant.
    const int characterBounces = Bounces(1);
    EXPECT_GE(characterBounces, 1);

    m_Cursor->tileIcon->OnClick();
    EXPECT_EQ(m_Cursor->GetSelectedIcon(), m_Cursor->tileIcon);
    // Selection is exclusive: choosing the tile icon must release the occupant icon that was
    // selected by default.
    EXPECT_FALSE(m_Cursor->occupantIcons->get_Item(0)->IsSelected());
    EXPECT_EQ(Bounces(2), 1);
    ASSERT_EQ(game_test::g_CameraMoves.size(), 1u);
    EXPECT_EQ(game_test::g_CameraMoves[0].x, tile->get_transform()->get_position().x);
    EXPECT_EQ(game_test::g_CameraMoves[0].y, tile->get_transform()->get_position().y);
    // The same icon again: no new bounce, but the camera goes there again.
    m_Cursor->tileIcon->OnClick();
    EXPECT_EQ(Bounces(2), 1);
    EXPECT_EQ(game_test::g_CameraMoves.size(), 2u);

    // Coming back from the tile icon is a change of selection, so the character side bounces
    // exactly once more.
    m_Cursor->occupantIcons->get_Item(0)->OnClick();
    EXPECT_EQ(Bounces(1), characterBounces + 1);
    EXPECT_EQ(static_cast<game_test::FakeCharacterPanel*>(m_Cursor->characterInfoPanel)->character, stranger);
    EXPECT_TRUE(CursorTestActive(m_Cursor->characterInfoPanel));
    EXPECT_FALSE(CursorTestActive(m_Cursor->tileInfoPanel));
    EXPECT_EQ(m_Cursor->tilePickupPanel->GetTile(), nullptr); // not the player
    ASSERT_EQ(game_test::g_CameraMoves.size(), 3u);
    EXPECT_EQ(game_test::g_CameraMoves[2].x, 4.0f);
    EXPECT_EQ(game_test::g_CameraMoves[2].y, 5.0f);

    // A change of the tile re-derives the icons: the stranger leaves.
    tile->GetOccupants()->Remove(stranger);
    // Removing the occupant from the list tells nobody; the cursor learns of it through this
    // event.
    tile->RaiseChanged();
    EXPECT_EQ(m_Cursor->occupantIcons->get_Count(), 0);
    // The tile icon was not the last one clicked, so this is the fallback for an emptied tile.
    EXPECT_EQ(m_Cursor->GetSelectedIcon(), m_Cursor->tileIcon);
}

TEST_F(MapCursorTest, ItemsFlyToTheirKindsWidgetOrTheSlotTheyWouldTake)
{
    std::vector<LootTarget*> targets;
    // Kinds 0 to 7 come first, so targets[kind] is the first target of that kind. The repeated 6
    // and 7 land at indices 8 and 9 and are the second entries of their pairs.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 6, 7})
    {
        auto* target = game_test::NewGameObject<LootTarget>();
        target->kind = kind;
        targets.push_back(target);
    }
    // The fake returns this list for a search among the panel's children, so it must be filled
    // before CollectTargets runs.
    g_Engine.inChildren[m_Cursor->characterInfoPanel->get_gameObject().object()] =
        std::vector<srt::Object*>(targets.begin(), targets.end());
    m_Cursor->CollectTargets();
    auto* scoreView = game_test::NewGameObject<kvgame::ScoreRankView>();
    scoreView->targetWidget = game_test::NewGameObject<LootTarget>();
    m_Game.controller->scorePanel = scoreView;

    // Kind 1 goes to the score panel's widget although targets[1] has that kind too.
    EXPECT_EQ(m_Cursor->GetLootTarget(1), scoreView->targetWidget.object());
    for (int32_t kind = 2; kind <= 5; ++kind)
        EXPECT_EQ(m_Cursor->GetLootTarget(kind), targets[kind]) << kind;
    // Kinds 6 and 7 give nothing here because their target depends on which slots are filled,
    // which GetItemTarget decides from the item.
    for (int32_t kind : {0, 6, 7, -1})
        EXPECT_EQ(m_Cursor->GetLootTarget(kind), nullptr) << kind;
    EXPECT_EQ(m_Cursor->GetItemTarget(ItemDatabase::CreateLoot(3, 2)), targets[3]);
    EXPECT_EQ(m_Cursor->GetItemTarget(ItemDatabase::CreateLoot(1, 20)), scoreView->targetWidget.object());
    // Loot 6 shares its number with an equipment target kind but is not equipment, so it finds no
    // slot.
    EXPECT_EQ(m_Cursor->GetItemTarget(ItemDatabase::CreateLoot(6, 1)), nullptr);
    EXPECT_EQ(m_Cursor->GetItemTarget(nullptr), nullptr);

    // Kinds 6 and 7 fill their pair's first entry, then the second.
    kvgame::Item* special = ItemDatabase::CreateEquipment(61);
    kvgame::Item* regular = ItemDatabase::CreateEquipment(12);
    EXPECT_EQ(m_Cursor->GetItemTarget(special), targets[6]);
    EXPECT_EQ(m_Cursor->GetItemTarget(regular), targets[7]);
    // Slots 0 and 1 hold special equipment, 2 and 3 regular. With 0 and 2 filled, the next special
    // item goes to targets[8] and the next regular one to targets[9].
    auto& slots = *m_Game.player->equipment;
    slots[0] = game_test::NewEquipment(62);
    slots[2] = game_test::NewEquipment(13);
    EXPECT_EQ(m_Cursor->GetItemTarget(special), targets[8]);
    EXPECT_EQ(m_Cursor->GetItemTarget(regular), targets[9]);
    // Both pairs full: special equipment takes the first special slot's
    // place, regular equipment has nowhere to go.
    slots[1] = game_test::NewEquipment(63);
    slots[3] = game_test::NewEquipment(14);
    EXPECT_EQ(m_Cursor->GetItemTarget(special), targets[6]);
    EXPECT_EQ(m_Cursor->GetItemTarget(regular), nullptr);
}
} // namespace
