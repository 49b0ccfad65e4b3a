/*
 * Drives the HintManager in a small game whose coroutines are recorded and not run, so a test
 * decides when a visit proceeds. A hint is chosen by RunTurn, from the town's counter or the
 * shuffled sequence, or named directly to ShowHint. It then either closes at once or starts a
 * focus routine, which RunFocus steps to its end and which closes the hint last. Closes, clips,
 * toasts and routines pile up in shared records during a test, so many checks compare with a count
 * taken before the call.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/HintManager.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/LairTile.h"
#include "Game/World/TownTile.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Items/Lifespan.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"

#include "Game/Core/SceneNames.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::HintManager;

namespace
{
class HintManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Game.Start(1));
        // The lairs the hints strengthen spawn nothing here.
        Character::s_Factory = nullptr;
        UseHintTerms("Strike in {0} years");
        game_test::InstallSoundPlayer();
        m_Hints = game_test::NewGameObject<HintManager>();
        // Waking shuffles the sequence with random draws, so tests that depend on its entries set
        // their own afterwards.
        m_Hints->Awake();
        // The recorder adds the closing actor to g_TurnEnds, from which Closes() counts.
        m_Hints->AddClosedHandler(game_test::TurnEndRecorder());
        // The effect's renderer is one of the test's parts, as the copies' are.
        auto* effect = game_test::NewAlive<KavelEngine::GameObject>();
        g_Engine.componentOf[effect] = game_test::NewSpriteRenderer(m_Parts.emplace_back());
        g_Engine.resources[kvgame::names::kFocusEffectPath] = effect;
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t y = 0; y < 3; ++y)
                m_Game.grid.Tile(x, y)->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.emplace_back());
    }
    void TearDown() override
    {
        // SetUp cleared the factory, and it is static like the other three, so it is put back for
        // the tests that follow.
        Character::s_Factory = &Character::MakeFactoryCharacter;
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::SoundPlayer::ResetForTests();
        kvgame::MessageBox::s_IconSet = nullptr;
    }

    // Hint n's terms read "T<n>" and "X<n>"; hint 6's text is given.
    static void UseHintTerms(const char* hint6Text)
    {
        std::vector<std::pair<std::string, std::string>> terms;
        for (int32_t hint = 1; hint <= 19; ++hint)
        {
            // The term tables start at 0 while hints start at 1, hence hint - 1.
            terms.emplace_back(kvgame::names::kHintTitleTerms[hint - 1], "T" + std::to_string(hint));
            terms.emplace_back(kvgame::names::kHintTextTerms[hint - 1],
                               hint == 6 ? std::string(hint6Text) : "X" + std::to_string(hint));
        }
        game_test::UseTerms(terms);
    }
    // Counts turn ends of whatever actor has the recorder, so a test that also adds it to a town
    // counts both.
    size_t Closes() const { return game_test::g_TurnEnds.size(); }
    void SetSequence(std::vector<int32_t> entries, int32_t position)
    {
        // The array takes the length of the entries, which lets the record test use three where
        // waking leaves ten.
        m_Hints->hintSequence = srt::Array<int32_t>::New(static_cast<intptr_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            (*m_Hints->hintSequence)[static_cast<intptr_t>(i)] = entries[i];
        m_Hints->sequencePosition = position;
    }
    std::vector<int32_t> Sequence() const
    {
        std::vector<int32_t> out;
        for (intptr_t i = 0; i < m_Hints->hintSequence->Length(); ++i)
            out.push_back((*m_Hints->hintSequence)[i]);
        return out;
    }
    kvgame::CountdownDwellingTile* PlaceTown(int32_t counter)
    {
        // The town replaces the tile at (1, 1), and the controller is pointed at the new one. A
        // later call therefore swaps the town and does not change the old one's counter.
        auto* town = m_Game.grid.Put<kvgame::CountdownDwellingTile>(1, 1, 0);
        town->turnsUntilStrike = counter;
        m_Game.controller->specialTown = town;
        return town;
    }
    // Runs the focus sequence started last to its end; its steps.
    int RunFocus()
    {
        // At least one routine must have been started, since the last one is taken without a
        // check. A step is one pause of the routine; the call that finishes it is not counted.
        auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
        int steps = 0;
        while (routine->MoveNext())
            ++steps;
        return steps;
    }
    // A fog over the test map whose cell (x, y) is revealed or not.
    kvgame::FogOfWar* NewFog(bool revealed11)
    {
        auto* fog = game_test::NewGameObject<kvgame::FogOfWar>();
        kvgame::WorldMap* map = m_Game.grid.map;
        fog->worldMap = map;
        fog->cells = srt::Array<kvgame::FogCell*>::New(map->tiles->Length());
        for (intptr_t i = 0; i < fog->cells->Length(); ++i)
        {
            auto* cell = game_test::NewGameObject<kvgame::FogCell>();
            cell->pieces = srt::Array<KavelEngine::GameObject*>::New(5);
            for (intptr_t p = 0; p < 5; ++p)
            {
                (*cell->pieces)[p] = game_test::NewAlive<KavelEngine::GameObject>();
                g_Engine.active[(*cell->pieces)[p]] = false;
            }
            (*fog->cells)[i] = cell;
        }
        // An active piece stands for fog. The loop left all pieces inactive, so the other cells
        // start revealed and only (1, 1) follows the parameter.
        g_Engine.active[(*fog->CellAt(kvgame::GridCoord{1, 1})->pieces)[0]] = !revealed11;
        map->fog = fog;
        return fog;
    }
    // A component that already has a transform keeps it, so a tile stays where the grid put it;
    // one without is placed first.
    KavelEngine::GameObject* AnchorOn(srt::Object* component)
    {
        // The anchor's transform finds the component on it.
        KavelEngine::Transform* transform = g_Engine.transforms.count(component) != 0
                                                ? g_Engine.transforms[component]
                                                : m_Game.grid.Place(component, {});
        g_Engine.componentOf[transform] = component;
        return static_cast<KavelEngine::GameObject*>(static_cast<srt::Object*>(component));
    }

    game_test::GoalGame m_Game;
    // The renderers are made from references to these parts. A deque keeps such references valid
    // while it grows, where a vector could move its elements.
    std::deque<game_test::FakeSpritePart> m_Parts;
    HintManager* m_Hints = nullptr;
};
} // namespace

TEST_F(HintManagerTest, WakingShufflesTheTenEntriesFromTheEndDown)
{
    // SetUp has already woken the manager once, so its draws are cleared before the second waking
    // is measured.
    g_Engine.ranges.clear();
    // Ten entries need nine draws, with an exclusive upper bound falling from 10 to 2. A draw of 0
    // swaps the last open place with the first: 14 comes to the front and 3 goes to the end, then
    // 18 comes to the front and 14 goes to place 8, and so on.
    g_Engine.draws = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    m_Hints->Awake();
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t i = 10; i >= 2; --i)
        expected.emplace_back(0, i);
    EXPECT_EQ(g_Engine.ranges, expected);
    // Each swap of the last open place with the first: 3 2 3 2 3 0 0 15 18 14 becomes this.
    EXPECT_EQ(Sequence(), (std::vector<int32_t>{2, 3, 2, 3, 0, 0, 15, 18, 14, 3}));
    EXPECT_EQ(m_Hints->sequencePosition, 0);
}

TEST_F(HintManagerTest, TheTownsCounterPicksItsHintBeforeTheSequence)
{
    // With the same hint in all places, the outcome does not depend on which entry is read; only
    // the position tells whether the sequence was used.
    SetSequence({12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, 4);
    // These counters have a hint of their own, so a visit starts and the position stays at 4. A
    // counter of 3, tried after the loop, has none and takes the next entry.
    for (int32_t counter : {0, 1, 5, 10, 14})
    {
        PlaceTown(counter);
        const size_t started = g_Feedback.routines.size();
        m_Hints->RunTurn();
        EXPECT_EQ(g_Feedback.routines.size(), started + 1) << counter; // the town is shown
        EXPECT_EQ(m_Hints->sequencePosition, 4) << counter;
    }
    PlaceTown(3);
    m_Hints->RunTurn();
    EXPECT_EQ(m_Hints->sequencePosition, 5);
    // The five visits before it were started but never stepped, so they have not closed.
    EXPECT_EQ(Closes(), 1u); // only the sequence's hint 12, which needs an anchor
}

TEST_F(HintManagerTest, TurnsWithoutTheTownOrOnAnEmptyEntryCloseAtOnce)
{
    SetSequence({0, 12, 12, 12, 12, 12, 12, 12, 12, 0}, 0);
    m_Hints->RunTurn();
    EXPECT_EQ(Closes(), 1u);
    // Without a town the turn ends before the sequence is touched, so no entry is used up.
    EXPECT_EQ(m_Hints->sequencePosition, 0);

    // Now the sequence is read: its entry 0 shows nothing but still moves the position on.
    PlaceTown(3);
    m_Hints->RunTurn();
    EXPECT_EQ(Closes(), 2u);
    EXPECT_EQ(m_Hints->sequencePosition, 1);

    m_Hints->sequencePosition = 9; // the last entry: the sequence starts over
    g_Engine.ranges.clear();
    m_Hints->RunTurn();
    EXPECT_EQ(Closes(), 3u);
    EXPECT_EQ(m_Hints->sequencePosition, 0);
    // Nine draws are one full shuffle of the ten entries, the same as on waking.
    EXPECT_EQ(g_Engine.ranges.size(), 9u);

    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    options->tutorialActive = true;
    kvgame::DebugOptions::SetInstance(options);
    m_Hints->RunTurn(); // a practice game shows no hints
    // The instance is static, so it is taken away before the checks and cannot silence the hints
    // of later tests.
    kvgame::DebugOptions::SetInstance(nullptr);
    EXPECT_EQ(Closes(), 3u);
    EXPECT_EQ(m_Hints->sequencePosition, 0);
}

TEST_F(HintManagerTest, HintsThatDoNotApplyCloseAtOnceAndAnchoredOnesWaitForTheirVisit)
{

    // Given no anchor and a game without a town, market or late generation, all of these must
    // close in the call itself, or the turn queue would wait for them.
    for (int32_t hint : {0, 4, 5, 8, 17, 20, 2, 3, 9, 11, 14, 15, 18, 1, 10, 12, 13, 19, 6, 7, 16})
    {
        const size_t before = Closes();
        m_Hints->ShowHint(hint, nullptr);
        EXPECT_EQ(Closes(), before + 1) << hint;
    }
    // The clip is played before the anchor is looked at, so this hint sounds even when it shows
    // nothing.
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{41})); // hint 19's sound comes first
    EXPECT_TRUE(g_Feedback.routines.empty());

    KavelEngine::GameObject* anchor = AnchorOn(m_Game.grid.Tile(2, 2));
    for (int32_t hint : {1, 10, 12, 13, 19})
    {
        // With an anchor the close moves from the call to the end of the visit.
        const size_t before = Closes();
        m_Hints->ShowHint(hint, anchor);
        EXPECT_EQ(Closes(), before) << hint;
        RunFocus();
        EXPECT_EQ(Closes(), before + 1) << hint;
    }
    // The last 41 belongs to hint 19. The 40 comes from one of the four hints before it, and the
    // other three are silent.
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{41, 40, 41}));
}

// Each shown hint's notification, posted when its visit reaches the place.
TEST_F(HintManagerTest, EachHintAnnouncesItselfWithItsTextsIconAndCaption)
{
    // The panel's banner is busy, so posted toasts stay queued and can be read back. Panel and
    // icons have to be in place before the first hint is shown.
    kvgame::ToastPanel* panel = game_test::InstallToastPanel();
    const game_test::GoalSprites sprites = game_test::InstallGoalSprites();
    srt::Object* info = game_test::InstallInfoIcon();

    // Hints 6, 7 and 16 carry the town's counter, here 5, as their caption; the others have an
    // empty one.
    PlaceTown(5);
    KavelEngine::GameObject* anchor = AnchorOn(m_Game.grid.Tile(2, 2));

    const struct
    {
        int32_t hint;
        const char* title;
        const char* text;
        srt::Object* icon;
        const char* caption;
    } cases[] = {
        {1, "T1", "X1", info, ""},
        {10, "T10", "X10", info, ""},
        {12, "T12", "X12", info, ""},
        {13, "T13", "X13", info, ""},
        {19, "T19", "X19", sprites.yearsLargest, ""},
        {6, "T6", "Strike in 5 years", sprites.years, "5"},
        {7, "T7", "X7", sprites.years, "5"},
        {16, "T6", "X16", sprites.years, "5"}, // hint 6's title
    };
    for (const auto& c : cases)
    {
        const size_t before = game_test::PostedToasts(panel).size();
        m_Hints->ShowHint(c.hint, anchor);
        // The toast is posted during the visit, so it can be read only after the routine has been
        // stepped.
        RunFocus();
        const std::vector<game_test::PostedToast> posted = game_test::PostedToasts(panel);
        ASSERT_EQ(posted.size(), before + 1) << c.hint;
        EXPECT_EQ(posted.back().title, c.title) << c.hint;
        EXPECT_EQ(posted.back().text, c.text) << c.hint;
        EXPECT_EQ(posted.back().icon, c.icon) << c.hint;
        EXPECT_EQ(posted.back().caption, c.caption) << c.hint;
        EXPECT_FALSE(posted.back().highlight) << c.hint;
    }

    // A translation whose pattern does not fit shows as it stands, with a warning.
    UseHintTerms("Strike in {1} years");
    // The pattern asks for argument 1 while the text is given only argument 0, so it cannot be
    // filled in. Hint 6 speaks of the controller's town and needs no anchor.
    const size_t warnings = game_test::LogsOf(2).size();
    m_Hints->ShowHint(6, nullptr);
    RunFocus();
    EXPECT_EQ(game_test::PostedToasts(panel).back().text, "Strike in {1} years");
    EXPECT_EQ(game_test::LogsOf(2).size(), warnings + 1);
}

TEST_F(HintManagerTest, TheVisitRevealsAFoggedTileForItsLengthAndPlaysTheEffectThere)
{
    kvgame::FogOfWar* fog = NewFog(false);
    kvgame::MapTile* tile = m_Game.grid.Tile(1, 1);
    kvgame::ToastPanel* panel = game_test::InstallToastPanel();
    const kvgame::ToastInfo toast = kvgame::ToastPanel::MakeToast(srt::StringNew("Look"), srt::StringNew("there"),
                                                                  nullptr, srt::StringNew(""), false);
    // The routine is started through StartCoroutine because that is where it gets recorded for the
    // steps below.
    m_Hints->StartCoroutine(
        m_Hints->FocusAndAnnounce(AnchorOn(tile)->get_transform().object(), toast, true, 4.0f, 5.0f));
    auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(routine->MoveNext()); // the first second
    // The map has been asked for the reveal, but the notification waits until the view has
    // arrived.
    EXPECT_EQ(m_Game.grid.map->tileReveals, 1);
    EXPECT_TRUE(game_test::PostedToasts(panel).empty());
    // Without this the tile would stay fogged throughout, and the later check that it is covered
    // again would prove nothing.
    fog->SetRevealed(kvgame::GridCoord{1, 1}, true); // as the map's reveal does
    ASSERT_TRUE(routine->MoveNext());                // the pause on the place, with the notification
    EXPECT_EQ(g_Engine.loads.back(), kvgame::names::kFocusEffectPath);
    ASSERT_EQ(game_test::PostedToasts(panel).size(), 1u);
    EXPECT_EQ(game_test::PostedToasts(panel)[0].text, "there");
    EXPECT_EQ(Closes(), 0u);
    // The third call finishes the routine: it restores the fog and then the hint counts as closed.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_FALSE(fog->IsRevealed(kvgame::GridCoord{1, 1})); // covered again
    EXPECT_EQ(Closes(), 1u);

    // The second visit starts on a clear tile. The fog is put back only where the visit itself
    // lifted it.
    fog->SetRevealed(kvgame::GridCoord{1, 1}, true);
    m_Hints->StartCoroutine(m_Hints->FocusAndAnnounce(tile->get_transform().object(), toast, true, 4.0f, 5.0f));
    RunFocus();
    EXPECT_TRUE(fog->IsRevealed(kvgame::GridCoord{1, 1})); // it was clear before
}

TEST_F(HintManagerTest, ACharacterIsVisitedOnItsTileAndAPlainTargetStillEndsTheVisit)
{
    kvgame::Character* character = game_test::NewCharacter<kvgame::Character>(m_Game.grid, m_Game.grid.Tile(0, 1));
    KavelEngine::GameObject* anchor = AnchorOn(character);
    const size_t loads = g_Engine.loads.size();
    m_Hints->ShowHint(1, anchor);
    // Two steps are the way there and the pause on the place. One effect is loaded and one tile
    // revealed, the tile the character stands on.
    EXPECT_EQ(RunFocus(), 2);
    EXPECT_EQ(g_Engine.loads.size(), loads + 1);
    EXPECT_EQ(m_Game.grid.map->tileReveals, 1);

    // This component is placed but not registered with AnchorOn, so its transform leads to neither
    // a tile nor a character. The visit keeps its two steps and its close, without effect or
    // reveal.
    auto* plain = game_test::NewAlive<KavelEngine::Component>();
    m_Game.grid.Place(plain, {});
    m_Hints->ShowHint(10, static_cast<KavelEngine::GameObject*>(static_cast<srt::Object*>(plain)));
    EXPECT_EQ(RunFocus(), 2);
    EXPECT_EQ(g_Engine.loads.size(), loads + 1);
    EXPECT_EQ(m_Game.grid.map->tileReveals, 1);
    EXPECT_EQ(Closes(), 2u);
}

TEST_F(HintManagerTest, TheRecordHoldsTheSequenceAndADamagedOneCannotStallTheTurns)
{
    SetSequence({3, 0, 15}, 2);
    // The record is the number of entries, the entries and the position, one byte apiece.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { m_Hints->Save(w); }),
              (std::vector<uint8_t>{3, 3, 0, 15, 2}));
    // A position at or past the length would make the next turn read outside the sequence, so it
    // becomes 0. The length that counts is that of the sequence in use: after an empty record the
    // old three entries stay, so position 1 is kept and 9 is not.
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t version;
        std::vector<int32_t> sequence;
        int32_t position;
    };
    const std::vector<int32_t> before{3, 0, 15};
    const Case cases[] = {
        {{2, 12, 13, 1}, 7, {12, 13}, 1}, {{2, 12, 13, 1}, 1, before, 2}, // older saves have no record
        {{2, 12, 13, 2}, 7, {12, 13}, 0},                                 // a position past the end starts over
        {{0, 1}, 7, before, 1},                                           // an empty record keeps the sequence
        {{0, 9}, 7, before, 0},
    };
    for (const Case& c : cases)
    {
        // Cases that keep the old sequence need it restored, since the one before may have loaded
        // another.
        SetSequence(before, 2);
        game_test::ReadFrom(c.bytes, [&](srt::BinaryReader* r) { m_Hints->Load(r, c.version); });
        EXPECT_EQ(Sequence(), c.sequence) << c.bytes.size() << " " << c.version;
        EXPECT_EQ(m_Hints->sequencePosition, c.position) << c.bytes.size() << " " << c.version;
    }
    // The record promises three entries and holds one, so reading runs out of bytes and throws.
    EXPECT_THROW(game_test::ReadFrom({3, 1}, [&](srt::BinaryReader* r) { m_Hints->Load(r, 7); }), srt::ScriptException);
}

TEST_F(HintManagerTest, TheTurnQueueRunsTheHintsAndHearsThemCloseOnce)
{
    m_Game.controller->Awake();
    m_Game.controller->hintManager = m_Hints;
    m_Game.controller->EnqueueTurn(m_Hints, 1);
    // The close arrives while the queue is still starting the actor. The actor must not be left as
    // the current one afterwards, or the queue would wait for a close that has already happened.
    m_Game.controller->RunNextTurn(); // no town: closed inside its start
    EXPECT_EQ(m_Game.controller->currentActor, nullptr);
    EXPECT_EQ(Closes(), 1u);
    EXPECT_FALSE(kvgame::ITurnTaker::CanAct(m_Hints));
}

namespace
{
kvgame::TownType* NewTownType(const char* nameTerm)
{
    auto* type = game_test::NewAsset<kvgame::TownType>();
    type->nameTerm = srt::StringNew(nameTerm);
    return type;
}
std::string TextOf(srt::String* s)
{
    // A null string reads as "(none)", which keeps it apart from an empty text.
    return s != nullptr ? srt::StringToUTF8(s) : std::string("(none)");
}
} // namespace

TEST_F(HintManagerTest, TownHintsNameTheTownsTypeAndPlayTheirClip)
{
    // This replaces the fixture's terms. The type's own term is translated first and its result
    // fills {0} in the hint's text.
    game_test::UseTerms({{"TownType/Harbour", "Harbour"},
                         {"Hints/Hint09Text", "A {0} grows here."},
                         {"Hints/Hint11Text", "The town is now a {0}."}});
    auto* town = m_Game.grid.Put<kvgame::TownTile>(0, 2, 52);
    town->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.emplace_back());
    town->townType = NewTownType("TownType/Harbour");
    KavelEngine::GameObject* anchor = AnchorOn(town);
    const struct
    {
        int32_t hint;
        const char* text;
        int clip;
    } cases[] = {{9, "A Harbour grows here.", 4}, {11, "The town is now a Harbour.", 48}};
    for (const auto& k : cases)
    {
        const size_t before = Closes();
        m_Hints->ShowHint(k.hint, anchor);
        // Title, text and clip are ready as soon as the hint is shown, before the visit has taken
        // a step.
        EXPECT_EQ(TextOf(m_Hints->noticeTitle), "Harbour") << k.hint;
        EXPECT_EQ(TextOf(m_Hints->noticeText), k.text) << k.hint;
        EXPECT_EQ(game_test::PlayedClips().back(), k.clip) << k.hint;
        EXPECT_EQ(Closes(), before) << k.hint;
        RunFocus();
        EXPECT_EQ(Closes(), before + 1) << k.hint;
    }
    // An anchor without a town: nothing shown, no sound.
    KavelEngine::GameObject* tile = AnchorOn(m_Game.grid.Tile(2, 2));
    for (int32_t hint : {9, 11})
        m_Hints->ShowHint(hint, tile);
    // Two closes come from the visits above and two from these calls, which close at once.
    EXPECT_EQ(Closes(), 4u);
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{4, 48}));
    // The loop above had set the title, so null here means it was cleared and no old notice
    // lingers.
    EXPECT_EQ(m_Hints->noticeTitle, nullptr);
    game_test::UseTerms({});
}

TEST_F(HintManagerTest, ATownsTypeChangeWaitsForHintElevenOnTheControllersManager)
{
    game_test::UseTerms({{kvgame::TownTypeNames::kFixedTermType, "Renowned"}});
    m_Game.controller->hintManager = m_Hints;
    auto* town = m_Game.grid.Put<kvgame::TownTile>(0, 2, 52);
    town->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.emplace_back());
    town->townType = NewTownType(kvgame::TownTypeNames::kFixedTermType);
    town->typeChangePending = true;
    AnchorOn(town);
    // The recorder now listens to both the town and the manager, so g_TurnEnds shows which of them
    // ended first.
    town->AddTurnEndedHandler(game_test::TurnEndRecorder());
    town->Interact();
    // The pending mark is dropped as the hint starts, not when it closes. Clip 48 is the sound of
    // hint 11.
    EXPECT_FALSE(town->IsTypeChangePending());
    ASSERT_FALSE(g_Feedback.routines.empty());
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{48});
    EXPECT_TRUE(game_test::g_TurnEnds.empty());
    RunFocus();
    // The hint closes, then the town's turn ends.
    EXPECT_EQ(game_test::g_TurnEnds, (std::vector<srt::Object*>{m_Hints, town}));
    // The town left the closed event: a later hint does not end its turn again.
    m_Hints->ShowHint(4, nullptr);
    // Hint 4 closes at once and adds one entry. A town still listening would have added a fourth.
    EXPECT_EQ(game_test::g_TurnEnds.size(), 3u);

    // Without a hint manager the turn ends at once.
    m_Game.controller->hintManager = nullptr;
    // The first interaction cleared the mark, so it is set again for the case without a manager.
    town->typeChangePending = true;
    town->Interact();
    EXPECT_EQ(game_test::g_TurnEnds.size(), 4u);
    EXPECT_EQ(game_test::g_TurnEnds.back(), town);
    game_test::UseTerms({});
}

// Late generations strengthen the lairs: hint 15 the current map's (and its
// people die), hint 18 every map's; earlier generations change nothing.
TEST_F(HintManagerTest, TheLairHintsStrengthenTheLairsOfLateGenerations)
{
    // Hint 15 takes effect from generation 10 and raises the offset from 3 to 13; hint 18 from
    // generation 5, raising it to 11. One generation earlier the offset stays 3.
    const struct
    {
        int32_t hint, generation;
        int32_t offset;
        bool applies;
    } cases[] = {{15, 9, 3, false}, {15, 10, 13, true}, {18, 4, 3, false}, {18, 5, 11, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hint << " in generation " << c.generation);
        // A case changes lairs, lifespans and the played clips for good, so the world is built
        // anew for each one.
        SetUp();
        m_Game.controller->generation = c.generation;
        auto* lair = m_Game.grid.Put<kvgame::LairTile>(1, 1, 8);
        lair->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        lair->sprites->owner = lair;
        lair->levelOffset = 3;
        lair->monsterKind = 2;
        Character* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_Game.grid, m_Game.grid.Tile(0, 0));
        m_Game.controller->player = player;
        Character* villager = game_test::NewCharacter<Character>(m_Game.grid, m_Game.grid.Tile(2, 2), 30);
        Character* monster = game_test::NewCharacter<Character>(m_Game.grid, m_Game.grid.Tile(2, 1), 30);
        // The monster and the player are the exceptions: hint 15 ends the lives of the map's
        // people but spares these two.
        monster->SetMonster(true);
        m_Game.grid.map->characters = kvapi::NewObject<srt::List<Character*>>();
        m_Game.grid.map->characters->ctor();
        for (Character* person : {player, villager, monster})
            m_Game.grid.map->characters->Add(person);
        const size_t before = Closes();
        m_Hints->ShowHint(c.hint, nullptr);
        EXPECT_EQ(lair->GetLevelOffset(), c.offset);
        // Hint 15 also changes the monster kind from 2 to 7, while hint 18 leaves it alone.
        EXPECT_EQ(lair->GetMonsterKind(), c.applies && c.hint == 15 ? 7 : 2);
        const bool dies = c.applies && c.hint == 15;
        // A total of 0 years is how the test recognises a death.
        EXPECT_EQ(villager->GetLifespan()->GetTotalYears() == 0, dies);
        EXPECT_NE(monster->GetLifespan()->GetTotalYears(), 0);
        EXPECT_NE(player->GetLifespan()->GetTotalYears(), 0);
        // A hint that applies goes on to a visit and is still open here; one that does not has
        // closed already.
        EXPECT_EQ(Closes(), before + (c.applies ? 0 : 1));
        if (!c.applies)
            continue;
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{c.hint == 15 ? 46 : 12}));
        RunFocus();
        EXPECT_EQ(Closes(), before + 1);
    }
}

namespace
{
// A restocking market on the test map and a second map without one; the
// player stands on the market's map or on the other one.
kvgame::SpecialOfferTile* PlaceMarketWorld(game_test::GoalGame& game, bool onMarketMap)
{
    kvgame::WorldMap* other = game_test::NewGameObject<kvgame::WorldMap>();
    other->width = 1;
    other->height = 1;
    other->tiles = srt::Array<kvgame::MapTile*>::New(1);
    game.grid.Place(other, {});
    game.world->maps = srt::Array<kvgame::WorldMap*>::New(2);
    (*game.world->maps)[0] = game.grid.map;
    (*game.world->maps)[1] = other;
    auto* market = game.grid.Put<kvgame::SpecialOfferTile>(1, 1, 5);
    // The market starts with no offers, so any found later must come from the restocking.
    market->offers = kvapi::NewObject<srt::List<kvgame::Item*>>();
    market->offers->ctor();
    market->prices = kvapi::NewObject<srt::List<kvgame::Item*>>();
    market->prices->ctor();
    // To stand on the other map, the player gets a tile from the test grid that is then assigned
    // to that map. This happens before the player is created on it.
    kvgame::MapTile* stand = onMarketMap ? game.grid.Tile(0, 0) : game.grid.Put<game_test::RecordingTile>(0, 2, 0);
    if (!onMarketMap)
        stand->worldMap = other;
    game.controller->player = game_test::NewCharacter<kvgame::PlayerCharacter>(game.grid, stand);
    return market;
}
} // namespace

// Hint 14 restocks every restocking market of every map and shows the first
// one of the player's map with clip 12.
TEST_F(HintManagerTest, TheMarketHintRestocksEveryMarketAndShowsTheOneOnThePlayersMap)
{
    kvgame::SpecialOfferTile* market = PlaceMarketWorld(m_Game, true);
    const size_t before = Closes();
    m_Hints->ShowHint(14, nullptr);
    // Restocking fills the empty market with three offers during the call, before the visit
    // begins.
    EXPECT_EQ(market->GetOffers()->get_Count(), 3);
    EXPECT_EQ(Closes(), before);
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{12});
    RunFocus();
    EXPECT_EQ(Closes(), before + 1);
}

// A current map without one still restocks the others and closes at once.
TEST_F(HintManagerTest, TheMarketHintOnAMapWithoutAMarketRestocksTheOthersAndClosesAtOnce)
{
    kvgame::SpecialOfferTile* market = PlaceMarketWorld(m_Game, false);
    const size_t before = Closes();
    m_Hints->ShowHint(14, nullptr);
    // The market is restocked although the player is elsewhere. There is nothing to visit on the
    // player's map, so the hint closes without a sound.
    EXPECT_EQ(market->GetOffers()->get_Count(), 3);
    EXPECT_EQ(Closes(), before + 1);
    EXPECT_TRUE(game_test::PlayedClips().empty());
}
