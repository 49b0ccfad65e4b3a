/*
 * Drives build options, the build menu, chest buttons and the chest panel through a faked engine
 * and checks the outcome in gold, map tiles, toasts, sprites and played clips. The fixture starts
 * a game with a player on tile (5, 5) of a 10 by 10 world; prefabs must be registered before an
 * option is set up for their kind. Events reach static recorder methods, which append to one
 * shared list, so tests can compare what was raised and in which order. Time passes only as tests
 * make it pass: they run frames of a given length, run a routine to its end, or step it by hand.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::BuildOption;
using kvgame::ChestButton;

namespace
{
// What the chests and the build menu raised, in order.
std::vector<std::string> g_Raised;

// The handlers ignore their argument, so an entry in g_Raised proves that an event was raised and
// when in the sequence, but not by which chest or option.
struct ChestRecorder : srt::Object
{
    KV_CLASS(ChestRecorder);
    static void OnChest(ChestButton*) { g_Raised.push_back("chest"); }
    static void OnBuilt() { g_Raised.push_back("built"); }
    static void OnOption(BuildOption*) { g_Raised.push_back("option"); }
    static void OnFlewAway(ChestButton*) { g_Raised.push_back("flew away"); }
};
// A chest's item icon that records where it is sent; its flight ends at once.
struct ChestTestIcon : KavelEngine::MonoBehaviour
{
    KV_CLASS(ChestTestIcon);
    // Static, so it outlives a test, and SetUp does not clear it; the flight test compares it with
    // a target made in that same test.
    static inline KavelEngine::Transform* s_Target = nullptr;
    // Returns null instead of a routine to wait on, and ignores both floats. That null is the
    // single "frame" step which the flight test sees after the wait, and which is absent when
    // nothing flies.
    srt::Object* MoveTo(KavelEngine::Transform* target, float, float)
    {
        s_Target = target;
        g_Raised.push_back("move");
        return nullptr;
    }
};
} // namespace

// The class is local to these tests, so code outside can't name it; registering the method under
// "MoveTo" is what makes it reachable through the script runtime.
void ChestTestIcon::RegisterClass(srt::ClassBuilder<ChestTestIcon>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&ChestTestIcon::MoveTo>("MoveTo");
}

// Recorder finds these methods by the strings given here and by their argument count. A new
// handler has to be registered here too, under the name the tests pass.
void ChestRecorder::RegisterClass(srt::ClassBuilder<ChestRecorder>& c)
{
    c.method<&ChestRecorder::OnChest>("OnChest");
    c.method<&ChestRecorder::OnBuilt>("OnBuilt");
    c.method<&ChestRecorder::OnOption>("OnOption");
    c.method<&ChestRecorder::OnFlewAway>("OnFlewAway");
}

namespace
{
// One entry per script class the tests define. The count passed to DeclareImage below has to grow
// with this array.
const srt::ImageRegistration kBuildTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<ChestRecorder>("GameTest", "ChestRecorder"); },
    [](srt::ImageBuilder& image) { image.add<ChestTestIcon>("GameTest", "ChestTestIcon"); },
};
// The comma expression declares the image while statics are initialised, ahead of the tests' own
// registrations further down, and then yields true. SetUp reads the value, which also keeps the
// variable in use.
const bool g_BuildTestImage = (srt::DeclareImage("BuildAndChestTests.dll", kBuildTestImage, 2), true);

// D is the delegate type that the event expects. The target is null because the recorder's methods
// are static, and the argument count is part of the lookup: OnBuilt takes 0, the others take 1.
template <class D> D* Recorder(const char* name, int32_t arguments)
{
    return static_cast<D*>(
        srt::DelegateNew(srt::ClassOf<D>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<ChestRecorder>(), name, arguments)));
}

// Only a recorded false counts as hidden. An object whose active state was never set has no entry
// and counts as shown.
bool Shown(KavelEngine::GameObject* object)
{
    const auto found = g_Engine.active.find(object);
    return found == g_Engine.active.end() || found->second;
}

// Holds the running game, its toast panel, the world and the player for one case. The pointers are
// replaced by each SetUp, so a pointer taken before a repeated SetUp belongs to the earlier case.
class BuildAndChestTest : public ::testing::Test
{
protected:
    // Tests that loop over cases call this again at the top of each pass, so it has to rebuild
    // everything a case can change: controller, world, player, prefab cache and the list of raised
    // events. The cache and the list are static and would otherwise carry one case's entries into
    // the next.
    void SetUp() override
    {
        ASSERT_TRUE(g_BuildTestImage);
        m_Controller = game_test::StartDialogGame(true);
        ASSERT_NE(m_Controller, nullptr);
        m_Toasts = m_Controller->toastPanel;
        m_World.Build(10, 10);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(5, 5));
        m_Player->animator = game_test::NewAlive<KavelEngine::Component>();
        m_Controller->player = m_Player;
        kvgame::TilePrefabCache::Clear();
        g_Raised.clear();
        // The placeholders are filled by the option: a locked kind of generation 2 gives "From
        // generation 2", and 49 gold against a price of 50 gives "49 of 50 gold", so {0} is the
        // gold held and {1} the price.
        game_test::UseTerms({{BuildOption::kLockedTitleTerm, "Locked"},
                             {BuildOption::kLockedTextTerm, "From generation {0}"},
                             {BuildOption::kPoorTitleTerm, "Poor"},
                             {BuildOption::kPoorTextTerm, "{0} of {1} gold"},
                             {"Tiles/Farm", "Farm"},
                             {"Tiles/FarmText", "Grows food"}});
    }
    // Undoes what outlives the fixture object. The platform goes back to 1 because the tooltip
    // test leaves it at 8, and the controller's static instance must not point at this test's
    // game.
    void TearDown() override
    {
        kvgame::TilePrefabCache::Clear();
        kvgame::MainGameController::s_Instance = nullptr;
        g_Engine.platform = 1;
    }

    // The prefab of a buildable kind: a tile with its cost data.
    void AddPrefab(int32_t kind, int32_t cost, int32_t generation)
    {
        auto* tile = game_test::NewGameObject<game_test::RecordingTile>();
        tile->kind = kind;
        tile->nameTerm = srt::StringNew("Tiles/Farm");
        tile->descriptionTerm = srt::StringNew("Tiles/FarmText");
        auto* settings = game_test::NewGameObject<kvgame::TileSettings>();
        // The settings carry the price in value and the first generation that may build the kind
        // in flag: AddPrefab(15, 50, 2) is a kind that costs 50 and stays locked in the first
        // generation.
        settings->value = cost;
        settings->flag = generation;
        KavelEngine::GameObject* prefab = game_test::NewObjectWith({tile, settings});
        // Stored under the path that the cache itself computes for the kind, so a lookup through
        // the cache finds it. A kind for which this was not called, such as 33 below, has no
        // prefab.
        g_Engine.resources[srt::StringToUTF8(kvgame::TilePrefabCache::PathOf(kind))] = prefab;
    }
    // An option as its prefab's children make it.
    BuildOption* NewOption()
    {
        auto* option = game_test::NewGameObject<BuildOption>();
        game_test::NewObjectWith({option});
        option->icon = game_test::NewGameObject<Image>();
        option->demolishSprite = game_test::NewNamedSprite("demolish");
        // Takes the option's fields by reference and fills them in, once for the generation tag
        // and once for the price tag. Text and bounce share one object, so showing or hiding a tag
        // is a matter of that object's active state.
        const auto tag = [](KavelEngine::GameObject*& object, Text*& text, kvgame::ScaleBounce*& bounce,
                            KavelEngine::Sprite*& sprite, const char* name)
        {
            text = game_test::NewGameObject<Text>();
            bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
            object = game_test::NewObjectWith({text, bounce});
            sprite = game_test::NewNamedSprite(name);
        };
        tag(option->generationTag, option->generationTagText, option->generationTagBounce, option->generationTagSprite,
            "generation");
        tag(option->costTag, option->costTagText, option->costTagBounce, option->costTagSprite, "cost");
        option->tooltip = game_test::NewGameObject<kvgame::TooltipSource>();
        // Attached before any handler a test adds. The event marks a choice that went through: a
        // locked or unaffordable option leaves g_Raised empty.
        option->AddChosenHandler(Recorder<kvgame::BuildOptionHandler>("OnOption", 1));
        return option;
    }
    // A text that was never set is null and reads as "", so null is not passed on to the
    // conversion.
    std::string TextOf(Text* text) { return text->get_text() != nullptr ? srt::StringToUTF8(text->get_text()) : ""; }

    kvgame::MainGameController* m_Controller = nullptr;
    kvgame::ToastPanel* m_Toasts = nullptr;
    game_test::TestWorld m_World;
    kvgame::Character* m_Player = nullptr;
};
} // namespace

// ---- The build options --------------------------------------------------------------------------

// A kind of a later generation shows that generation instead of its price,
// and choosing it only bounces its tag and says from when it can be built.
TEST_F(BuildAndChestTest, AnOptionOfALaterGenerationShowsItsGenerationAndBuildsNothing)
{
    AddPrefab(15, 50, 2);
    BuildOption* option = NewOption();
    option->Setup(15);
    EXPECT_TRUE(option->IsLocked());
    EXPECT_EQ(TextOf(option->generationTagText), "2");
    EXPECT_TRUE(Shown(option->generationTag));
    EXPECT_FALSE(Shown(option->costTag));
    // Ten times the price of 50, so the lock alone can be what stops the building.
    m_Player->gold = 500;
    // Building puts a new tile object in the place of the old one, so comparing pointers before
    // and after shows whether anything was built.
    kvgame::MapTile* before = m_World.map->GetTile(5, 5);
    option->Choose();
    EXPECT_NE(option->generationTagBounce->bounceRoutine, nullptr);
    EXPECT_EQ(option->costTagBounce->bounceRoutine, nullptr);
    const std::vector<game_test::PostedToast> toasts = game_test::PostedToasts(m_Toasts);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Locked");
    EXPECT_EQ(toasts[0].text, "From generation 2");
    EXPECT_EQ(toasts[0].icon, option->generationTagSprite);
    // The toast repeats the picture and the number of the tag that blocked the choice, here the
    // generation tag with "2".
    EXPECT_EQ(toasts[0].caption, "2");
    EXPECT_EQ(m_Player->GetGold(), 500);
    EXPECT_EQ(m_World.map->GetTile(5, 5), before);
    EXPECT_TRUE(g_Raised.empty());
}

// Gold equal to the price builds and leaves none; a coin short says both
// amounts and changes nothing.
TEST_F(BuildAndChestTest, AnOptionBuildsWhenThePlayerHasThePriceAndOtherwiseSaysWhatIsMissing)
{
    // The two sides of the price: 50 is just enough and must leave 0, 49 is one short and must
    // stay 49.
    for (int32_t gold : {50, 49})
    {
        // A new game for each pass; without it the second pass would start with the event and the
        // clip of the first.
        SetUp();
        AddPrefab(15, 50, 1);
        BuildOption* option = NewOption();
        option->Setup(15);
        EXPECT_FALSE(option->IsLocked());
        EXPECT_TRUE(Shown(option->costTag));
        EXPECT_EQ(TextOf(option->costTagText), "50");
        m_Player->gold = gold;
        kvgame::MapTile* plot = m_World.map->GetTile(5, 5);
        option->Choose();
        // The price tag bounces whether or not the purchase succeeds, so this check stands before
        // the branch.
        EXPECT_NE(option->costTagBounce->bounceRoutine, nullptr);
        if (gold == 50)
        {
            EXPECT_EQ(m_Player->GetGold(), 0);
            kvgame::MapTile* built = m_World.map->GetTile(5, 5);
            EXPECT_NE(built, plot);
            EXPECT_EQ(built->kind, 15);
            // The player stood on the plot that was replaced, so building also has to move them
            // over to the new tile.
            EXPECT_EQ(m_Player->GetTile(), built);
            EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{4}));
            EXPECT_EQ(g_Raised, (std::vector<std::string>{"option"}));
            continue;
        }
        const std::vector<game_test::PostedToast> toasts = game_test::PostedToasts(m_Toasts);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, "Poor");
        EXPECT_EQ(toasts[0].text, "49 of 50 gold");
        EXPECT_EQ(toasts[0].icon, option->costTagSprite);
        EXPECT_EQ(m_Player->GetGold(), 49);
        EXPECT_EQ(m_World.map->GetTile(5, 5), plot);
        EXPECT_TRUE(g_Raised.empty());
    }
}

// Clearing a built lot plays clips 5 and 4 and hides the menu, but is no
// building: the built event stays quiet.
TEST_F(BuildAndChestTest, TheEmptyPlotOptionClearsABuiltTileWithoutTheBuiltEvent)
{
    // Kind 8 is the empty plot. With a price of 0 the player needs no gold to clear the lot.
    AddPrefab(8, 0, 1);
    // Put replaces the tile the player was created on, so the player must be added to the new one;
    // options act on the tile under the player.
    m_World.Put<game_test::RecordingTile>(5, 5, 15)->AddOccupant(m_Player, false, false);
    auto* menu = game_test::NewGameObject<kvgame::BuildMenu>();
    menu->panel = game_test::NewGameObject<kvgame::PanelAnimator>();
    menu->panel->visible = true;
    menu->AddBuiltHandler(Recorder<kvgame::PanelEventHandler>("OnBuilt", 0));
    BuildOption* option = NewOption();
    // Unlike the recorder's delegates this one is bound to an object, the menu, and looks up
    // instance methods only. It is added after the recorder, and it is the link through which the
    // menu learns of the choice and hides its panel.
    option->AddChosenHandler(static_cast<kvgame::BuildOptionHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::BuildOptionHandler>(), menu,
        srt::ClassGetMethodByName(menu->klass, "OnOptionChosen", 1, srt::kLookupInstanceOnly))));
    option->Setup(8);
    EXPECT_EQ(option->icon->get_sprite(), option->demolishSprite);
    option->Choose();
    EXPECT_EQ(m_World.map->GetTile(5, 5)->kind, 8);
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{5, 4}));
    EXPECT_FALSE(menu->panel->visible);
    EXPECT_EQ(g_Raised, (std::vector<std::string>{"option"})); // the option's event, not the menu's
}

// A kind without a prefab builds nothing and costs nothing.
TEST_F(BuildAndChestTest, AKindWithoutAPrefabBuildsNothing)
{
    // Kind 0 has a prefab while kind 33 has none. If a missing kind fell back to kind 0, the gold
    // would not show it, as that price is 0, but the tile under the player would change.
    AddPrefab(0, 0, 1);
    BuildOption* option = NewOption();
    option->Setup(33);
    m_Player->gold = 10;
    kvgame::MapTile* plot = m_World.map->GetTile(5, 5);
    option->Choose();
    EXPECT_EQ(m_Player->GetGold(), 10);
    EXPECT_EQ(m_World.map->GetTile(5, 5), plot);
}

// The tooltip tells the kind's name and description, except on mobile devices.
TEST_F(BuildAndChestTest, TheTooltipNamesTheKindExceptOnMobileDevices)
{
    AddPrefab(15, 50, 1);
    for (int32_t platform : {1, 8})
    {
        g_Engine.platform = platform;
        // Made anew for each platform, after the platform is set, so that Setup and GetText both
        // run under the same value.
        BuildOption* option = NewOption();
        option->Setup(15);
        srt::String* text = option->tooltip->GetText();
        if (platform == 1)
            EXPECT_EQ(srt::StringToUTF8(text), std::string("Farm") + BuildOption::kTooltipSeparator + "Grows food");
        else
            EXPECT_EQ(text, nullptr);
    }
}

// ---- The chest button ---------------------------------------------------------------------------

TEST_F(BuildAndChestTest, BigRewardsAreTheLargeLootsAndTheHigherPieces)
{
    // Kinds 1 to 6 are tried one below their limit and exactly at it, which shows that the limits
    // are inclusive: 799 of kind 1 is ordinary and 800 is big. Kind 0 is not big even at 5000.
    const struct
    {
        int32_t kind, amount;
        bool big;
    } loots[] = {{1, 799, false}, {1, 800, true}, {5, 1199, false}, {5, 1200, true}, {4, 1, false}, {4, 2, true},
                 {6, 1, false},   {6, 2, true},   {2, 9, false},     {2, 10, true},    {3, 6, false}, {3, 7, true},
                 {0, 5000, false}};
    for (const auto& c : loots)
        EXPECT_EQ(ChestButton::IsBigRewardItem(game_test::NewLoot(c.kind, c.amount)), c.big) << c.kind << " " << c.amount;
    // For equipment the level decides instead of an amount: level 1 is ordinary, level 2 is big.
    for (int32_t level : {1, 2})
    {
        kvgame::Equipment* piece = game_test::NewEquipment(12);
        piece->level = level;
        EXPECT_EQ(ChestButton::IsBigRewardItem(piece), level > 1);
    }
    EXPECT_FALSE(ChestButton::IsBigRewardItem(nullptr));
}

namespace
{
// A chest button with its image, known closed and open pictures and a chosen width, ready to be
// clicked.
struct ChestRig
{
    ChestButton* chest = nullptr;
    Image* image = nullptr;
    KavelEngine::Sprite* closed = nullptr;

    // The closed picture and the width are set before Awake runs, so anything the chest remembers
    // about itself at that point is these values. ResetChest is later expected to bring back this
    // same closed picture.
    void Build(float width)
    {
        chest = game_test::NewGameObject<ChestButton>();
        image = game_test::NewGameObject<Image>();
        game_test::NewObjectWith({chest, image});
        closed = game_test::NewNamedSprite("closed");
        image->set_sprite(closed);
        chest->openSprite = game_test::NewNamedSprite("open");
        chest->get_transform()->set_localScale(KavelEngine::Vector3{width, 1.0f, 1.0f});
        chest->Awake();
        chest->SetItem(game_test::NewLoot(5, 10));
        chest->AddOpenedHandler(Recorder<kvgame::ChestHandler>("OnChest", 1));
    }
    // Turning over is a change of the x scale only, so this one number tells how far the animation
    // has come.
    float Width() { return chest->get_transform()->get_localScale().x; }
};
} // namespace

// Clicked, the chest shrinks for 0.1 s, turns to its open picture, grows
// back to its own width and a second later says it is open; a chest
// narrower than 1 opens too.
TEST_F(BuildAndChestTest, AClickedChestTurnsOverAndSaysItIsOpenASecondLater)
{
    for (float width : {1.0f, 0.5f})
    {
        SetUp();
        ChestRig rig;
        rig.Build(width);
        rig.chest->Click();
        // The chest counts as opened from the click on, before its picture changes; that is what
        // lets a second click be refused while the animation still runs.
        EXPECT_TRUE(rig.chest->IsOpened());
        EXPECT_FALSE(rig.chest->IsInteractable());
        game_test::SettleRoutines();
        // Half of the 0.1 s shrink: a chest of width 1 is now at 0.5 and one of width 0.5 at 0.25,
        // both still showing the closed picture.
        game_test::RunFrame(0.05f);
        EXPECT_NEAR(rig.Width(), width * 0.5f, 1e-3f);
        EXPECT_EQ(rig.image->get_sprite(), rig.closed);
        // The shrink ends here, and the picture is swapped while the chest is at its narrowest.
        game_test::RunFrame(0.05f);
        EXPECT_EQ(rig.image->get_sprite(), rig.chest->openSprite);
        game_test::RunFrames(0.05f, 3);
        EXPECT_NEAR(rig.Width(), width, 1e-3f) << width;
        // Nine frames make 0.9 s, short of the one-second wait, so nothing may be raised yet. The
        // two frames after the check bring it to 1.1 s and past the wait.
        game_test::RunFrames(0.1f, 9);
        EXPECT_TRUE(g_Raised.empty()) << width;
        game_test::RunFrames(0.1f, 2);
        EXPECT_EQ(g_Raised, (std::vector<std::string>{"chest"})) << width;
        const std::vector<int> clips = game_test::PlayedClips();
        ASSERT_EQ(clips.size(), 1u);
        // Either of two clips may be played, so the test accepts both and pins down only that
        // there was exactly one.
        EXPECT_TRUE(clips[0] == 18 || clips[0] == 19);
    }
}

TEST_F(BuildAndChestTest, ASecondClickOnAnOpenedChestDoesNothingAndAResetClosesIt)
{
    ChestRig rig;
    rig.Build(1.0f);
    // Build already put the same recorder on the opened event. No frame is run in this test, so
    // the opened event is not reached and the single "chest" entry comes from this clicked
    // handler.
    rig.chest->AddClickedHandler(Recorder<kvgame::ChestHandler>("OnChest", 1));
    rig.chest->Click();
    const size_t routines = g_Feedback.routines.size();
    rig.chest->Click();
    // The refused click starts no routine; a second one would animate the same scale alongside the
    // first.
    EXPECT_EQ(g_Feedback.routines.size(), routines);
    EXPECT_EQ(g_Raised.size(), 1u);
    EXPECT_EQ(game_test::PlayedClips().size(), 1u);

    // Set by hand because the animation never ran here; without it the chest would still be closed
    // and the check after the reset would prove nothing.
    rig.image->set_sprite(rig.chest->openSprite);
    auto* icon = game_test::NewGameObject<kvgame::ScaleBounce>();
    rig.chest->itemIcon = icon;
    rig.chest->ResetChest();
    EXPECT_FALSE(rig.chest->IsOpened());
    EXPECT_TRUE(rig.chest->IsInteractable());
    EXPECT_EQ(rig.image->get_sprite(), rig.closed);
    // A reset closes the chest but leaves its item icon in place.
    EXPECT_EQ(rig.chest->GetItemIcon(), icon);
}

// After a wait of 0.5 to 1 s the icon flies to the target; then it is
// destroyed and the chest says its prize flew away.
TEST_F(BuildAndChestTest, AChestsPrizeFliesToItsTargetAfterAWaitAndIsDestroyed)
{
    ChestRig rig;
    rig.Build(1.0f);
    rig.chest->AddFlewAwayHandler(Recorder<kvgame::ChestHandler>("OnFlewAway", 1));
    auto* icon = game_test::NewGameObject<ChestTestIcon>();
    KavelEngine::GameObject* iconObject = game_test::NewObjectWith({icon});
    rig.chest->itemIcon = icon;
    // Any transform serves as a target; a new panel is just a handy source of one.
    KavelEngine::Transform* target = game_test::NewGameObject<kvgame::ChestPanel>()->get_transform().object();
    // Queues the result of the next random draw, which fixes the wait at 0.8 s. The range that was
    // asked for is checked separately further down.
    g_Feedback.floatDraws = {0.8f};
    const size_t routines = g_Feedback.routines.size();
    rig.chest->FlyTo(target);
    ASSERT_EQ(g_Feedback.routines.size(), routines + 1);
    // Runs the routine to its end and lists what it waited on: first the drawn 0.8 s, then one
    // frame for the null that MoveTo returned.
    EXPECT_EQ(game_test::RunRoutine(g_Feedback.routines.back()), (std::vector<std::string>{"0.8", "frame"}));
    EXPECT_EQ(g_Feedback.floatRanges.back(), (std::pair<float, float>{0.5f, 1.0f}));
    EXPECT_EQ(ChestTestIcon::s_Target, target);
    // The order matters: the event comes after the flight, so a listener hears of the prize once
    // it has arrived.
    EXPECT_EQ(g_Raised, (std::vector<std::string>{"move", "flew away"}));
    // The whole object that carries the icon has to be destroyed, not just the icon component. The
    // list holds engine-side bindings, hence the conversion.
    EXPECT_NE(std::find(g_Engine.destroyed.begin(), g_Engine.destroyed.end(), kvapi::ToBinding(iconObject)),
              g_Engine.destroyed.end());
}

// A chest whose presenter made no icon, or that has no target, has nothing
// to fly: after the wait its prize is still delivered, without a flight.
TEST_F(BuildAndChestTest, AChestWithoutAnIconOrATargetStillDeliversItsPrize)
{
    for (const bool withIcon : {false, true})
    {
        SCOPED_TRACE(withIcon ? "no target" : "no icon");
        SetUp();
        ChestRig rig;
        rig.Build(1.0f);
        rig.chest->AddFlewAwayHandler(Recorder<kvgame::ChestHandler>("OnFlewAway", 1));
        // Stays null in the pass that has an icon; the other pass sets a target but no icon. So
        // each pass lacks exactly one of the two.
        KavelEngine::Transform* target = nullptr;
        if (withIcon)
        {
            auto* icon = game_test::NewGameObject<ChestTestIcon>();
            game_test::NewObjectWith({icon});
            rig.chest->itemIcon = icon;
        }
        else
        {
            rig.chest->itemIcon = nullptr;
            target = game_test::NewGameObject<kvgame::ChestPanel>()->get_transform().object();
        }
        g_Feedback.floatDraws = {0.6f};
        rig.chest->FlyTo(target);
        // Only the wait remains: no "frame" step and no "move" entry, as MoveTo must not be called
        // when either part is missing.
        EXPECT_EQ(game_test::RunRoutine(g_Feedback.routines.back()), (std::vector<std::string>{"0.6"}));
        EXPECT_EQ(g_Raised, (std::vector<std::string>{"flew away"}));
    }
}

// ---- The chest panel ----------------------------------------------------------------------------

namespace
{
struct PanelRig
{
    kvgame::ChestPanel* panel = nullptr;
    Image* chestImage = nullptr;
    KavelEngine::RectTransform* chest = nullptr;
    // Tests hand this fake's address to the panel's wrapped rectangle, so a later write to its
    // position is seen by the panel. The rig must therefore live as long as the panel is used.
    game_test::FakeTransform chestPlace;

    // Leaves Awake, OnEnable and the chest's rectangle to the tests that need them; until then the
    // chest image has no sprite at all.
    void Build()
    {
        panel = game_test::NewGameObject<kvgame::ChestPanel>();
        game_test::NewObjectWith({panel});
        panel->closedSprite = game_test::NewNamedSprite("panel closed");
        panel->openSprite = game_test::NewNamedSprite("panel open");
        chestImage = game_test::NewGameObject<Image>();
        panel->chestImage = chestImage;
    }
};
} // namespace

TEST_F(BuildAndChestTest, AChestPanelShowsItsClosedChestEachTimeItBecomesActive)
{
    PanelRig rig;
    rig.Build();
    rig.panel->OnEnable();
    EXPECT_EQ(rig.chestImage->get_sprite(), rig.panel->closedSprite);
    // Puts the open picture back so that the second OnEnable has something to undo; a panel that
    // set the closed one just the first time would fail.
    rig.chestImage->set_sprite(rig.panel->openSprite);
    rig.panel->OnEnable();
    EXPECT_EQ(rig.chestImage->get_sprite(), rig.panel->closedSprite);
}

// The player stops at the chest rectangle's lower-left corner moved by
// (-1, 0.8): moving the chest moves the stop with it.
TEST_F(BuildAndChestTest, TheWalkToTheChestFollowsTheChestsRectangle)
{
    PanelRig rig;
    rig.Build();
    rig.chestPlace.position = KavelEngine::Vector3{2.0f, 3.0f, 0.0f};
    rig.panel->chest = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&rig.chestPlace);
    // The rectangle is relative to the chest's position, so its lower-left corner lies at (2 -
    // 0.5, 3 - 0.25) = (1.5, 2.75), and the stop at (0.5, 3.55).
    g_Feedback.rects[rig.panel->chest] = KavelEngine::Rect{-0.5f, -0.25f, 1.0f, 0.5f};
    KavelEngine::Vector2 stop = rig.panel->WalkTarget();
    EXPECT_FLOAT_EQ(stop.x, 2.0f - 0.5f - 1.0f);
    EXPECT_FLOAT_EQ(stop.y, 3.0f - 0.25f + 0.8f);
    // With only the position changed the stop becomes (3.5, 0.55), so WalkTarget must read the
    // place on each call and not keep the first result.
    rig.chestPlace.position = KavelEngine::Vector3{5.0f, 0.0f, 0.0f};
    stop = rig.panel->WalkTarget();
    EXPECT_FLOAT_EQ(stop.x, 5.0f - 0.5f - 1.0f);
    EXPECT_FLOAT_EQ(stop.y, -0.25f + 0.8f);
}

// After the walk the player cheers, the chest opens, the location's reward
// is handed over, the location unlocks and the panel closes itself.
TEST_F(BuildAndChestTest, TheChestPanelHandsOverTheRewardUnlocksTheLocationAndCloses)
{
    PanelRig rig;
    rig.Build();
    rig.panel->Awake();
    rig.panel->chest = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&rig.chestPlace);
    auto* location = game_test::NewAlive<kvgame::LocationTile>();
    location->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
    location->SetRewardItem(game_test::NewLoot(5, 70));
    rig.panel->location = location;
    rig.panel->player = m_Player;
    const int32_t gold = m_Player->GetGold();
    // Drops the calls made while the game was set up, so that the routine's own trigger is all
    // that the later comparison sees.
    g_Characters.animatorCalls.clear();
    // Stepped by hand instead of through frames, which makes it possible to look at the state
    // between the walk and the reward.
    auto* steps = rig.panel->RewardRoutine().object();
    ASSERT_TRUE(steps->MoveNext()); // the walk
    EXPECT_NE(steps->get_Current(), nullptr);
    EXPECT_FALSE(location->IsUnlocked());
    // Still null because OnEnable was not called and the routine has not yet opened the chest; the
    // reward must wait for the walk.
    EXPECT_EQ(rig.chestImage->get_sprite(), nullptr);
    // Everything after the walk happens in this one step: cheer, open picture, 70 gold, unlocking
    // and the start of closing. False means that the routine has no further wait.
    EXPECT_FALSE(steps->MoveNext());
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger act"}));
    EXPECT_EQ(rig.chestImage->get_sprite(), rig.panel->openSprite);
    EXPECT_EQ(m_Player->GetGold(), gold + 70);
    EXPECT_TRUE(location->IsUnlocked());
    // Closing runs as a routine of its own, kept by the panel, so the reward routine can end
    // without waiting for it.
    EXPECT_NE(rig.panel->closeRoutine, nullptr);
}

namespace
{
// A transform's children: the transforms set under it, in the order they
// were set there.
std::vector<KavelEngine::Transform*> g_ChildOrder;
// Walks g_ChildOrder and not the parents map, because a lookup from child to parent says nothing
// of the order among siblings. A transform without a parent entry is left out.
std::vector<KavelEngine::Transform*> MenuChildren(ScriptingObject* transform)
{
    std::vector<KavelEngine::Transform*> children;
    for (KavelEngine::Transform* child : g_ChildOrder)
        if (const auto parent = g_Engine.parents.find(child);
            parent != g_Engine.parents.end() && parent->second == kvapi::FromBinding<KavelEngine::Transform>(transform))
            children.push_back(child);
    return children;
}
int32_t MenuChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(MenuChildren(transform).size());
}
// Uses at, so an index past the last child throws instead of reading beyond the list.
ScriptingObject* MenuGetChild(ScriptingObject* transform, int32_t index)
{
    return kvapi::ToBinding(MenuChildren(transform).at(static_cast<size_t>(index)));
}
} // namespace

// Each activation destroys the options it made before and makes one per
// buildable kind of the site under the player; a number past the last
// option chooses nothing.
TEST_F(BuildAndChestTest, EachActivationRebuildsTheOptionsOfTheSiteUnderThePlayer)
{
    // The two internal calls registered below replace the engine's child lookup for the whole
    // process, so the test runs in one of its own and the other tests keep theirs.
    ExpectInFreshProcess(
        [this]
        {
            srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &MenuChildCount);
            srt::RegisterInternalCall("KavelEngine.Transform::GetChild", &MenuGetChild);
            g_Engine.ownTransforms = true;
            AddPrefab(15, 50, 1);
            AddPrefab(8, 0, 1);
            game_test::UseTerms({{kvgame::BuildMenu::kEmptyPlotTitleTerm, "Build here"}});
            auto* site = game_test::NewGameObject<kvgame::BuildSite>();
            site->buildableKinds = srt::Array<int32_t>::New(2);
            (*site->buildableKinds)[0] = 15;
            (*site->buildableKinds)[1] = 8;
            auto* plot = m_World.Put<game_test::RecordingTile>(5, 5, 8);
            site->tile = plot;
            // The component lookup is filled by hand: it is how the menu gets from the tile under
            // the player to the site on it.
            g_Engine.components[plot] = {plot, site};
            plot->AddOccupant(m_Player, false, false);

            auto* menu = game_test::NewGameObject<kvgame::BuildMenu>();
            auto* title = game_test::NewGameObject<Text>();
            game_test::NewObjectWith({menu});
            menu->title = title;
            auto* holder = game_test::NewGameObject<kvgame::ScaleBounce>();
            game_test::NewObjectWith({holder});
            menu->container = holder->get_transform().object();
            // A bare option without the icon, tags and tooltip that NewOption adds; the options
            // cloned from it have to work without them.
            auto* prototype = game_test::NewGameObject<BuildOption>();
            menu->optionPrefab = game_test::NewObjectWith({prototype});
            // The fake engine lists clones but does not feed g_ChildOrder, so after OnEnable this
            // goes through the clones just made and enters their options as children. While
            // OnEnable itself runs, the container therefore shows only the options of earlier
            // activations, the ones it has to destroy.
            const auto activate = [&]
            {
                const size_t before = g_Engine.clones.size();
                menu->OnEnable();
                for (size_t i = before; i < g_Engine.clones.size(); ++i)
                {
                    const void* clone = g_Engine.clones[i];
                    for (srt::Object* part : g_Engine.components[clone])
                        if (srt::ObjectIsInstanceOf(part, srt::ClassOf<BuildOption>()))
                        {
                            KavelEngine::Transform* place = static_cast<BuildOption*>(part)->get_transform().object();
                            // Ties the option's transform to its clone, so that GetComponent on a
                            // child returned by GetChild can find the option.
                            g_Engine.ownerOf[place] = static_cast<ScriptingObject*>(const_cast<void*>(clone));
                            g_ChildOrder.push_back(place);
                        }
                }
            };
            activate();
            EXPECT_EQ(TextOf(title), "Build here");
            ASSERT_EQ(menu->container->get_childCount(), 2);
            std::vector<int32_t> kinds;
            for (int32_t i = 0; i < 2; ++i)
                kinds.push_back(menu->container->GetChild(i)->GetComponent<BuildOption>()->GetKind());
            // The options keep the order of the site's list, which is what gives a chosen number
            // its meaning.
            EXPECT_EQ(kinds, (std::vector<int32_t>{15, 8}));
            // The options are put under the container by their local placement, without keeping
            // the pose they had in the world.
            EXPECT_FALSE(g_Engine.keptWorldPose);

            m_Player->gold = 100;
            // Numbers count from 0, so with two options 2 is the first one past the end. The 100
            // gold would pay for either option, so only the range check can stop this.
            menu->ChooseOption(2);
            EXPECT_EQ(m_Player->GetGold(), 100);
            EXPECT_TRUE(game_test::PlayedClips().empty());

            const size_t destroyed = g_Engine.destroyed.size();
            activate();
            EXPECT_EQ(g_Engine.destroyed.size(), destroyed + 2);
            // The destroyed two go at the frame's end; two new ones follow them.
            ASSERT_EQ(menu->container->get_childCount(), 4);
            // Children 0 and 1 are the old pair and 2 and 3 the new one, so index 3 is the new
            // option for the site's second kind.
            EXPECT_EQ(menu->container->GetChild(3)->GetComponent<BuildOption>()->GetKind(), 8);

            // In the player's turn key 1 chooses the shown menu's first option.
            g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
            m_Controller->dialogManager = game_test::NewGameObject<kvgame::DialogManager>();
            m_Controller->dialogManager->Awake();
            m_Controller->buildMenu = menu;
            menu->panel = game_test::NewGameObject<kvgame::PanelAnimator>();
            menu->panel->visible = true;
            m_Controller->phase = kvgame::GamePhasePlayerTurn;
            g_Characters.keysDown = {49};
            m_Controller->Update();
            // Kind 15 costs 50 of the 100 gold, which shows that the key reached the first option
            // and that it was bought once.
            EXPECT_EQ(m_Player->GetGold(), 50);
            EXPECT_EQ(m_World.map->GetTile(5, 5)->kind, 15);
            g_ChildOrder.clear();
        },
        [this] { TearDown(); });
}

// A reveal asked for is the pick panel's to start; the reveal turns the
// chest over without opening it and says so a second later.
TEST_F(BuildAndChestTest, ARevealTurnsTheChestOverWithoutOpeningIt)
{
    ChestRig rig;
    rig.Build(1.0f);
    // The same recorder method serves the requested, revealed and opened events here, so the list
    // is cleared between the steps to tell which one an entry belongs to.
    rig.chest->AddRevealRequestedHandler(Recorder<kvgame::ChestHandler>("OnChest", 1));
    rig.chest->RequestReveal();
    // The request only raises its event; the chest starts nothing by itself, and the test has to
    // start RevealRoutine as the pick panel would.
    EXPECT_EQ(g_Raised, (std::vector<std::string>{"chest"}));
    g_Raised.clear();
    rig.chest->AddRevealedHandler(Recorder<kvgame::ChestHandler>("OnChest", 1));
    (void)rig.chest->StartCoroutine(rig.chest->RevealRoutine());
    game_test::SettleRoutines();
    // The same 0.1 s after which a clicked chest shows its open picture; a revealed one keeps the
    // closed picture.
    game_test::RunFrames(0.05f, 2);
    EXPECT_EQ(rig.image->get_sprite(), rig.closed);
    game_test::RunFrames(0.05f, 3);
    EXPECT_NEAR(rig.Width(), 1.0f, 1e-3f);
    EXPECT_TRUE(g_Raised.empty());
    game_test::RunFrames(0.1f, 11);
    EXPECT_EQ(g_Raised, (std::vector<std::string>{"chest"}));
    // Distinguishes a reveal from an opening: the wait and the turn are alike, but the chest stays
    // unopened.
    EXPECT_FALSE(rig.chest->IsOpened());
    EXPECT_EQ(rig.image->get_sprite(), rig.closed);
}

// The build menu shows while the player may act on a tile with a build site.
TEST_F(BuildAndChestTest, TheBuildMenuShowsOnABuildSiteWhileThePlayerMayAct)
{
    auto* menu = game_test::NewGameObject<kvgame::BuildMenu>();
    menu->panel = game_test::NewGameObject<kvgame::PanelAnimator>();
    m_Controller->buildMenu = menu;
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Player->initialized = true;
    // Makes sure that the player may act, so that the menu's staying hidden in the next check is
    // down to the tile, which has no build site.
    ASSERT_TRUE(m_Controller->CanPlayerAct());
    m_Controller->UpdateHud();
    EXPECT_FALSE(menu->panel->visible);
    auto* plot = m_World.Put<game_test::RecordingTile>(5, 5, 8);
    g_Engine.components[plot] = {plot, game_test::NewGameObject<kvgame::BuildSite>()};
    plot->AddOccupant(m_Player, false, false);
    m_Controller->UpdateHud();
    EXPECT_TRUE(menu->panel->visible);
    // The player still stands on the build site, so the lock on input is the only thing that can
    // hide the menu now.
    m_Controller->inputLocked = true;
    m_Controller->UpdateHud();
    EXPECT_FALSE(menu->panel->visible);
}
