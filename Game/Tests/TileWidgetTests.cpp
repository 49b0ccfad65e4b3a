/*
 * Checks that the tile icon, the tile info panel and the service buttons follow what they are
 * bound to and let go of it again. The fixtures build each widget's children in the fake engine,
 * run Awake so that the widget finds them, and then hand it tiles. Results are read back from the
 * widgets, from the engine's active flags and from the recorders for icon events and service
 * calls. The panel fixture extends the icon fixture and uses its game and its NewTile.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Menus/GameServiceButtons.h"
#include "Game/Tests/HudPanelFakes.h"
#include "Game/Views/TileWidgets.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

using game_test::g_Engine;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::TileIcon;
using kvgame::TileInfoPanel;

namespace
{
// An object with no entry counts as active, so false here means that something switched it off
// explicitly.
bool WidgetActive(KavelEngine::Object* gameObject)
{
    const auto found = g_Engine.active.find(gameObject);
    return found == g_Engine.active.end() || found->second;
}

class TileWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // started game.
        ASSERT_TRUE(m_Game.Start());
        m_Icon = m_Game.WithImage<TileIcon>();
        // The child has to exist before Awake, which looks it up by name and keeps it in
        // tileImage.
        m_TileImage = game_test::NewChild<Image>(m_Icon, kvgame::names::kTileIconImage);
        m_Icon->Awake();
        // This handler fills g_IconEvents, so one entry there stands for one change announced by
        // the icon.
        m_Icon->AddChangedHandler(game_test::IconRecorder());
    }
    // The controller instance is static and would otherwise still be set when the next test
    // begins.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    game_test::SpriteTile* NewTile(KavelEngine::Sprite* sprite)
    {
        auto* tile = m_Game.world.Put<game_test::SpriteTile>(0, 0, 3);
        tile->shown = sprite;
        return tile;
    }

    game_test::HudGame m_Game;
    TileIcon* m_Icon = nullptr;
    Image* m_TileImage = nullptr;
};

TEST_F(TileWidgetTest, TheIconFollowsItsOwnTileEvenWithoutSpriteAndStopsWhenDestroyed)
{
    EXPECT_EQ(m_Icon->tileImage, m_TileImage);
    auto* sprite = game_test::NewAlive<KavelEngine::Sprite>();
    game_test::SpriteTile* drawn = NewTile(sprite);
    m_Icon->SetTile(drawn);
    EXPECT_EQ(m_TileImage->get_sprite(), sprite);
    EXPECT_TRUE(m_TileImage->get_enabled());

    // A tile without a sprite hides the image but is still listened to, as the event raised on it
    // below shows.
    game_test::SpriteTile* bare = NewTile(nullptr);
    m_Icon->SetTile(bare);
    EXPECT_FALSE(m_TileImage->get_enabled());
    drawn->RaiseChanged(); // the old tile is no longer heard
    EXPECT_TRUE(game_test::g_IconEvents.empty());
    bare->RaiseChanged();
    EXPECT_EQ(game_test::g_IconEvents, std::vector<kvgame::SelectableIcon*>{m_Icon});
    // Another tile's event reaching the handler is not the icon's change.
    m_Icon->OnTileChanged(drawn);
    EXPECT_EQ(game_test::g_IconEvents.size(), 1u);

    // After OnDestroy the tile may go on raising its event: the count stays at 1 because the icon
    // has unsubscribed.
    m_Icon->OnDestroy();
    bare->RaiseChanged();
    EXPECT_EQ(game_test::g_IconEvents.size(), 1u);
}

class TileInfoPanelTest : public TileWidgetTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because it starts the game in which the panel and its tiles
        // are made.
        TileWidgetTest::SetUp();
        m_Panel = game_test::NewGameObject<TileInfoPanel>();
        KavelEngine::GameObject* object = game_test::NewObjectWith({m_Panel});
        m_Image = game_test::NewChild<Image>(m_Panel, kvgame::names::kTileInfoImage);
        m_Name = game_test::NewChild<Text>(m_Panel, kvgame::names::kTileInfoName);
        m_Description = game_test::NewChild<Text>(m_Panel, kvgame::names::kTileInfoDescription);
        m_Bar = game_test::NewGameObject<game_test::FakeLifespanBar>();
        m_Label = game_test::NewGameObject<game_test::FakeLifespanLabel>();
        // The bar and the label are found through this list of the panel object's children, so it
        // must be filled before Awake.
        g_Engine.inChildren[object] = {m_Bar, m_Label};
        m_Panel->Awake();
        game_test::UseTerms({{"Tiles/Well", "Old well"}});
    }
    // The lifespan is the tile's one listed component. That position is what LifespanOf relies on.
    game_test::SpriteTile* LivingTile()
    {
        game_test::SpriteTile* tile = NewTile(game_test::NewAlive<KavelEngine::Sprite>());
        tile->nameTerm = srt::StringNew("Tiles/Well");
        tile->plainName = true;
        auto* lifespan = game_test::NewGameObject<kvgame::Lifespan>();
        lifespan->totalYears = 20;
        g_Engine.components[tile] = {lifespan};
        return tile;
    }
    // Valid only for a tile made by LivingTile, since it takes the first listed component and
    // casts it without a check.
    kvgame::Lifespan* LifespanOf(kvgame::MapTile* tile)
    {
        return static_cast<kvgame::Lifespan*>(g_Engine.components[tile][0]);
    }

    TileInfoPanel* m_Panel = nullptr;
    Image* m_Image = nullptr;
    Text* m_Name = nullptr;
    Text* m_Description = nullptr;
    game_test::FakeLifespanView* m_Bar = nullptr;
    game_test::FakeLifespanView* m_Label = nullptr;
};

TEST_F(TileInfoPanelTest, ATileWithLifespanIsBoundAndShownAndOneWithoutOrNoneReleasesIt)
{
    EXPECT_EQ(m_Panel->lifespanBar, m_Bar);
    EXPECT_EQ(m_Panel->lifespanLabel, m_Label);
    game_test::SpriteTile* living = LivingTile();
    kvgame::Lifespan* lifespan = LifespanOf(living);
    m_Panel->SetTile(living);
    m_Panel->Refresh(); // a second refresh keeps one subscription
    EXPECT_TRUE(WidgetActive(m_Panel->get_gameObject().object()));
    EXPECT_EQ(m_Image->get_sprite(), living->shown);
    EXPECT_TRUE(m_Image->get_enabled());
    EXPECT_EQ(srt::StringToUTF8(m_Name->get_text()), "Old well");
    for (game_test::FakeLifespanView* view : {m_Bar, m_Label})
    {
        EXPECT_EQ(view->source, lifespan);
        EXPECT_TRUE(WidgetActive(view->get_gameObject().object()));
    }
    ASSERT_NE(lifespan->YearsLeftChanged, nullptr);
    // A delegate holding a single handler has no invocation list. A second subscription from the
    // extra Refresh would have created one.
    EXPECT_EQ(lifespan->YearsLeftChanged->_invocationList, nullptr); // one listener

    game_test::SpriteTile* plain = NewTile(nullptr);
    m_Panel->SetTile(plain);
    EXPECT_EQ(lifespan->YearsLeftChanged, nullptr);
    EXPECT_FALSE(m_Image->get_enabled());
    for (game_test::FakeLifespanView* view : {m_Bar, m_Label})
    {
        EXPECT_EQ(view->source, nullptr);
        EXPECT_FALSE(WidgetActive(view->get_gameObject().object()));
    }

    // The living tile is bound again first, so that passing null has a subscription and two views
    // to release.
    m_Panel->SetTile(living);
    m_Panel->SetTile(nullptr);
    EXPECT_EQ(lifespan->YearsLeftChanged, nullptr);
    EXPECT_EQ(m_Bar->source, nullptr);
    EXPECT_FALSE(WidgetActive(m_Panel->get_gameObject().object()));
    // The object is switched on by hand, as a parent might do it. With no tile set, OnEnable must
    // switch it off again.
    g_Engine.active[m_Panel->get_gameObject().object()] = true;
    m_Panel->OnEnable();
    EXPECT_FALSE(WidgetActive(m_Panel->get_gameObject().object()));
}

TEST_F(TileWidgetTest, TheServiceButtonsShowTheirGroupsAndReachTheTrackerOnlyWhenThereIsOne)
{
    auto* buttons = game_test::NewGameObject<kvgame::GameServiceButtons>();
    KavelEngine::GameObject* groups[] = {game_test::NewAlive<KavelEngine::GameObject>(),
                                         game_test::NewAlive<KavelEngine::GameObject>(),
                                         game_test::NewAlive<KavelEngine::GameObject>()};
    buttons->firstGroup = groups[0];
    buttons->secondGroup = groups[1];
    buttons->signedInGroup = groups[2];
    // The second group starts inactive and the other two count as active, so Start has to change
    // all three for the checks to pass.
    g_Engine.active[groups[1]] = false;
    buttons->Start();
    EXPECT_FALSE(WidgetActive(groups[0]));
    EXPECT_TRUE(WidgetActive(groups[1]));
    EXPECT_FALSE(WidgetActive(groups[2]));

    // Without a tracker the three handlers must do nothing. The same calls are then repeated with
    // a recording tracker and have to arrive in the order pressed.
    kvgame::AchievementTracker::SetInstance(nullptr);
    buttons->OnAchievementsButton();
    buttons->OnLeaderboardButton();
    buttons->OnServiceButton();
    EXPECT_TRUE(game_test::g_ServiceHooks.empty());
    kvgame::AchievementTracker::SetInstance(game_test::NewGameObject<game_test::HookTracker>());
    buttons->OnAchievementsButton();
    buttons->OnLeaderboardButton();
    buttons->OnServiceButton();
    kvgame::AchievementTracker::SetInstance(nullptr);
    EXPECT_EQ(game_test::g_ServiceHooks, (std::vector<std::string>{"A", "B", "open"}));
}
} // namespace
