/*
 * Tests the quest manager and the quest log on a fake game with three maps, running coroutines by
 * hand in place of the engine. Registered quests raise events that move the unread count, queue a
 * reward turn and post toasts; the turn then pays the player directly or through the HUD's
 * presenter. The log fixture builds on the manager's and wires a log with pages, entries and page
 * arrows to it, so clicks and quest changes can be followed across both. Awake looks up its scene
 * objects when it runs, so tests that add a panel or score view call it again.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/LootPresenter.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Views/ToastPanel.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Game/Tests/UiFakes.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include "Game/Core/SceneNames.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "TestSupport/FreshProcess.h"

#include <deque>

#include <string>
#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Quest;
using kvgame::QuestFactory;
using kvgame::QuestLog;
using kvgame::QuestLogEntry;
using kvgame::QuestLogPage;
using kvgame::QuestManager;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
// Shared by the whole process and not cleared by the fixture, so a test that reads it empties it
// first.
std::vector<std::string> g_RewardsHanded;
// A HUD presenter that records each hand-over and gives the item at once.
struct RewardPresenter : kvgame::LootPresenter
{
    KV_CLASS(RewardPresenter);
    // The score reaches the player inside this call, and the new coroutine handed back is what the
    // reward turn waits on. A loot of id 1 and amount 300 is recorded as "1 300".
    srt::Object* GiveLoot(kvgame::Item* item, srt::Object*)
    {
        auto* loot = static_cast<kvgame::Loot*>(item);
        g_RewardsHanded.push_back(std::to_string(loot->id) + " " + std::to_string(loot->amount));
        kvgame::MainGameController::GetInstance()->GetPlayerCharacter()->ReceiveItem(item);
        return kvapi::NewObject<KavelEngine::Coroutine>();
    }
};
} // namespace

// The base class is declared to the script runtime as well as in C++, and the method is registered
// under the name GiveLoot.
void RewardPresenter::RegisterClass(srt::ClassBuilder<RewardPresenter>& c)
{
    c.extends<kvgame::LootPresenter>();
    c.method<&RewardPresenter::GiveLoot>("GiveLoot");
}

namespace
{
const srt::ImageRegistration kRewardPresenterTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<RewardPresenter>("GameTest", "RewardPresenter"); },
};
const bool g_RewardPresenterImageDeclared = (srt::DeclareImage("QuestManagerTests.dll", kRewardPresenterTestImage, 1), true);

// Counts handlers by the shape of the delegate: null has none, a single delegate has no invocation
// list and counts as 1, and a combined one gives the length of its list.
int32_t Subscribers(srt::MulticastDelegate* event)
{
    if (event == nullptr)
        return 0;
    return event->_invocationList != nullptr ? static_cast<int32_t>(event->_invocationList->Length()) : 1;
}

// Sets up a game with a player and a woken manager, and holds the helpers that look at turn
// queues, run the reward routine and write the save.
class QuestManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_RewardPresenterImageDeclared);
        // Three maps, so 0 to 2 are the valid map indexes and 3 is the first one past them.
        ASSERT_TRUE(m_Game.Start(3));
        game_test::InstallQuestAssets(50);
        game_test::InstallSoundPlayer();
        m_Player = game_test::NewCharacter<kvgame::Character>(m_Game.grid, m_Game.grid.Tile(0, 0));
        m_Game.controller->player = m_Player;
        m_Manager = game_test::NewGameObject<QuestManager>();
        // No engine loop wakes the objects here, so Awake is called by hand. It runs before the
        // toast panel and score view of the later tests exist, which is why those tests call it
        // once more.
        m_Manager->Awake();
        m_Game.controller->questManager = m_Manager;
    }
    // The controller instance and the sound player are global. Without the reset the next test
    // would start with this test's objects and played clips.
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::SoundPlayer::ResetForTests();
    }

    // Code 8 is the generic quest without a map, worth 50 from its asset. It is the plain quest
    // used throughout.
    Quest* NewQuest() { return QuestFactory::CreateQuestType8(); }
    // The controller keeps one turn queue per level. A level beyond the list has had nothing
    // queued and counts as 0.
    int32_t QueuedAt(int32_t level)
    {
        srt::List<kvgame::TurnQueue*>* queues = m_Game.controller->turnQueues;
        return level < queues->get_Count() ? queues->get_Item(level)->get_Count() : 0;
    }
    // Runs the reward turn's routine to its end; the number of steps it took.
    int RunRewardTurn()
    {
        // Starting the turn leaves its coroutine last in the recorded routines, from where it is
        // picked up and advanced by hand.
        m_Manager->RunTurn();
        auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
        int steps = 0;
        // MoveNext returns true for each yield, so the result is the number of waits in the
        // routine. The final call, which returns false, still runs the code after the last wait.
        while (routine->MoveNext())
            ++steps;
        return steps;
    }
    std::vector<uint8_t> Saved()
    {
        return game_test::Written([&](srt::BinaryWriter* w) { m_Manager->Save(w); });
    }

    game_test::GoalGame m_Game;
    kvgame::Character* m_Player = nullptr;
    QuestManager* m_Manager = nullptr;
};
} // namespace

TEST_F(QuestManagerTest, RegistrationRefusesNoQuestAndSubscribesOnce)
{
    // A null quest is refused with one logged line and is not added to the list.
    m_Manager->AddQuest(nullptr, nullptr);
    EXPECT_EQ(game_test::LogsOf(0).size(), 1u);
    EXPECT_EQ(m_Manager->quests->get_Count(), 0);

    Quest* quest = NewQuest();
    m_Manager->AddQuest(quest, nullptr);
    // The same quest a second time must not add a handler. A double subscription would count its
    // news twice and pay its reward twice.
    m_Manager->AddQuest(quest, nullptr);
    EXPECT_EQ(m_Manager->quests->get_Count(), 1);
    EXPECT_EQ(Subscribers(quest->Started), 1);
    EXPECT_EQ(Subscribers(quest->Completed), 1);
    EXPECT_EQ(Subscribers(quest->Updated), 1);
    EXPECT_EQ(m_Manager->GetQuestIndex(quest), 0);
    // 255 stands for a quest that is not registered. Passing it back to GetQuest gives null, so an
    // unknown index can be handed on without a check of its own.
    EXPECT_EQ(m_Manager->GetQuestIndex(NewQuest()), 255);
    EXPECT_EQ(m_Manager->GetQuest(255), nullptr);
    EXPECT_EQ(m_Manager->GetQuest(-1), nullptr);
    EXPECT_EQ(m_Manager->GetQuest(0), quest);
}

TEST_F(QuestManagerTest, NewsMoveTheUnreadCountEvenOfUnlistedQuestsAndMayGoBelowZero)
{
    // The quest is kept out of the log, so it gets no log map even though one is passed. Its
    // events still move the unread count.
    Quest* hidden = NewQuest();
    hidden->showInLog = false;
    m_Manager->AddQuest(hidden, m_Game.Map(1));
    EXPECT_EQ(m_Manager->logMapIndex->get_Count(), 0);
    hidden->SetStarted(true);
    EXPECT_EQ(m_Manager->GetUnreadCount(), 1);
    hidden->SetUpdated(false);
    EXPECT_EQ(m_Manager->GetUnreadCount(), 0);

    Quest* early = NewQuest();
    // Writing the field raises no event, so the manager never counted this news. Marking it as
    // read still takes one away, and the count goes from 0 to -1.
    early->updated = true; // news from before it was registered
    m_Manager->AddQuest(early, nullptr);
    early->SetUpdated(false);
    EXPECT_EQ(m_Manager->GetUnreadCount(), -1);
}

TEST_F(QuestManagerTest, CompletionsQueueOneTurnThatPaysEachOneInOrder)
{
    Quest* a = NewQuest();
    Quest* b = NewQuest();
    b->rewardScore = 300;
    // A null list of quests is accepted and adds nothing.
    m_Manager->AddQuests(nullptr, nullptr);
    for (Quest* q : {a, b})
        m_Manager->AddQuest(q, nullptr);
    // The first completion queues the reward turn. The second finds it already waiting and only
    // adds its own reward, so level 1 holds one entry and not two.
    a->SetCompleted(true);
    b->SetCompleted(true);
    EXPECT_EQ(QueuedAt(1), 1);
    // The reward is recorded at completion, and taking the completion back doesn't withdraw it.
    a->SetCompleted(false); // un-completed before its turn: still paid
    EXPECT_TRUE(m_Manager->HasPendingRewards());

    const int32_t before = m_Player->GetScore();
    m_Manager->AddTurnFinishedHandler(game_test::TurnEndRecorder());
    // A frame, then per quest the second and its pause.
    EXPECT_EQ(RunRewardTurn(), 3);
    // The default 50 of the first quest and the 300 of the second make 350.
    EXPECT_EQ(m_Player->GetScore(), before + 350);
    // One reward sound is played for each quest, not one for the whole turn.
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{2, 2}));
    EXPECT_FALSE(m_Manager->HasPendingRewards());
    EXPECT_EQ(a->GetPendingReward(), 50); // kept until the generation reset
    // The end of the turn is announced once, with the manager itself as the sender.
    EXPECT_EQ(game_test::g_TurnEnds, std::vector<srt::Object*>{m_Manager});
}

// With the HUD's presenter the rewards fly to the score view, and the turn
// waits for each hand-over.
TEST_F(QuestManagerTest, RewardsGoThroughTheHudsPresenterWhenThereIsOne)
{
    g_RewardsHanded.clear();
    // The presenter has to be in place before the turn runs. With it the turn takes a different
    // path: one wait for the first frame and two for each of the two quests make 5, against 3
    // without it.
    m_Game.controller->hudLootPresenter = game_test::NewGameObject<RewardPresenter>();
    Quest* a = NewQuest();
    Quest* b = NewQuest();
    b->rewardScore = 300;
    for (Quest* q : {a, b})
        m_Manager->AddQuest(q, nullptr);
    a->SetCompleted(true);
    b->SetCompleted(true);
    const int32_t before = m_Player->GetScore();
    // A frame, then per quest the second's pause and the hand-over.
    EXPECT_EQ(RunRewardTurn(), 5);
    // The order is that of the completions, and each reward is handed over by itself instead of
    // being summed.
    EXPECT_EQ(g_RewardsHanded, (std::vector<std::string>{"1 50", "1 300"}));
    // The presenter already gives the player the score. A gain of 350 and not 700 shows that the
    // turn doesn't pay it a second time.
    EXPECT_EQ(m_Player->GetScore(), before + 350);
}

// The panel is the one of the scene at the manager's wake-up.
TEST_F(QuestManagerTest, StartsAndPaidRewardsAreAnnouncedOnTheScenesToastPanel)
{
    kvgame::ToastPanel* panel = game_test::InstallToastPanel();
    const game_test::GoalSprites sprites = game_test::InstallGoalSprites();
    game_test::UseTerms({{kvgame::names::kQuestStartedTerm, "New quest"},
                         {kvgame::names::kQuestCompletedTerm, "Quest done"},
                         {"Q8", "Hunt"}});
    // The fixture woke the manager before the panel existed. The second call lets it find the
    // panel, and it has to come before the quests are started.
    m_Manager->Awake();
    EXPECT_EQ(m_Manager->toastPanel, panel);

    Quest* a = NewQuest();
    Quest* b = NewQuest();
    // The first quest gets an icon of its own, so the start toast can be told from the reward
    // toasts, which show the score sprite.
    a->questIcon = game_test::NewAlive<KavelEngine::Sprite>();
    // A title number of 2 is appended to the title and gives "Hunt 2". The other quest keeps
    // number 0 and shows the bare "Hunt".
    b->titleNumber = 2;
    b->rewardScore = 300;
    for (Quest* q : {a, b})
        m_Manager->AddQuest(q, nullptr);
    a->SetStarted(true);
    a->SetStarted(false); // a stop announces nothing
    // The second quest is completed before the first, so the order of the toasts has to follow
    // completion and not registration.
    b->SetCompleted(true);
    a->SetCompleted(true);
    EXPECT_EQ(game_test::PostedToasts(panel).size(), 1u); // rewards wait for their turn
    RunRewardTurn();

    // The start toast has the quest's own icon, no amount and no highlight. The reward toasts have
    // the score sprite, the reward as caption and the highlight.
    const struct
    {
        const char* title;
        const char* text;
        srt::Object* icon;
        const char* caption;
        bool highlight;
    } expected[] = {
        {"New quest", "Hunt", a->questIcon, "null", false},
        {"Quest done", "Hunt 2", sprites.score, "300", true},
        {"Quest done", "Hunt", sprites.score, "50", true},
    };
    const std::vector<game_test::PostedToast> posted = game_test::PostedToasts(panel);
    // Stops the test on a wrong number of toasts, as the loop below indexes both lists in
    // parallel.
    ASSERT_EQ(posted.size(), std::size(expected));
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(posted[i].title, expected[i].title) << i;
        EXPECT_EQ(posted[i].text, expected[i].text) << i;
        EXPECT_EQ(posted[i].icon, expected[i].icon) << i;
        EXPECT_EQ(posted[i].caption, expected[i].caption) << i;
        EXPECT_EQ(posted[i].highlight, expected[i].highlight) << i;
    }
}

TEST_F(QuestManagerTest, TheControllerRunsTheRewardTurnAndHearsItsEndOnce)
{
    // Here the controller takes the turn out of its queue itself, where the other tests call the
    // manager's RunTurn directly.
    m_Game.controller->Awake();
    Quest* quest = NewQuest();
    m_Manager->AddQuest(quest, nullptr);
    quest->SetCompleted(true);
    EXPECT_EQ(QueuedAt(1), 1);
    m_Game.controller->RunNextTurn();
    EXPECT_EQ(m_Game.controller->currentActor, m_Manager);
    // The controller subscribes to the end of the turn when it starts it and has to unsubscribe
    // afterwards. A handler left behind would hear the next turn's end twice.
    EXPECT_EQ(Subscribers(m_Manager->TurnFinished), 1);
    auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    // Each call resumes the routine after a wait. Its last stretch raises the end of the turn,
    // which clears the running actor.
    while (routine->MoveNext())
    {
    }
    EXPECT_EQ(m_Game.controller->currentActor, nullptr);
    EXPECT_EQ(Subscribers(m_Manager->TurnFinished), 0);
    // No stray turn end (the new game's world may warn of its own content).
    const std::vector<std::string> warnings = game_test::LogsOf(2);
    // Only this exact warning is counted. A second report of the same turn end would produce it,
    // since no turn is running any more by then.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "A turn ended that was not the running one."), 0)
        << ::testing::PrintToString(warnings);
}

TEST_F(QuestManagerTest, TheGenerationResetSkipsPermanentAndKeptQuestsAndClearKeepsTheRewardQueue)
{
    Quest* plain = NewQuest();
    Quest* permanent = NewQuest();
    // This quest and the next are each spared for a different reason: one is permanent, the other
    // opts out of the reset with its own flag.
    permanent->permanent = true;
    Quest* kept = NewQuest();
    kept->resetEachGeneration = false;
    for (Quest* q : {plain, permanent, kept})
    {
        m_Manager->AddQuest(q, nullptr);
        q->SetCompleted(true);
    }
    m_Manager->ResetQuests();
    EXPECT_FALSE(plain->IsCompleted());
    EXPECT_TRUE(permanent->IsCompleted());
    EXPECT_TRUE(kept->IsCompleted());

    // The reset above came after all three completions, and the three rewards are still queued,
    // including that of the quest it reopened. Clear empties the list of quests but not this
    // queue.
    m_Manager->Clear();
    EXPECT_EQ(m_Manager->quests->get_Count(), 0);
    EXPECT_EQ(m_Manager->pendingRewards->get_Count(), 3);
    EXPECT_EQ(Subscribers(plain->Completed), 1); // the old quests stay subscribed
}

TEST_F(QuestManagerTest, TheSaveHoldsEachEntryWithItsLogMapAndALoadRecountsListedNews)
{
    Quest* general = NewQuest();
    general->SetStarted(true); // news
    Quest* onMap = QuestFactory::CreateQuestType2(m_Game.Map(1));
    // The flag is set on the asset and not on one copy because the save doesn't contain it. The
    // load makes its own copy from this asset, and that copy has to be hidden too.
    static_cast<Quest*>(g_Engine.resources[QuestFactory::AssetPath(18)])->showInLog = false;
    Quest* hidden = QuestFactory::CreateQuestType18();
    hidden->SetStarted(true);
    m_Manager->AddQuest(general, nullptr);
    // The quest belongs to map 1 but is listed under map 2. Different numbers show up any mix-up
    // of the two.
    m_Manager->AddQuest(onMap, m_Game.Map(2));
    m_Manager->AddQuest(hidden, nullptr);
    const std::vector<uint8_t> bytes = Saved();
    // The first byte is the count, 3. Each entry is the factory's bytes followed by one byte for
    // the log map: code 8 with its record and 0xFF for none, code 2 with map 1, its record and log
    // map 2, then code 18 with 0xFF.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 8, 1, 0, 1, 0, 0xFF, 2, 1, 0, 0, 0, 0, 2, 18, 1, 0, 1, 0, 0xFF}));

    QuestManager* loaded = game_test::NewGameObject<QuestManager>();
    loaded->Awake();
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, 7, 3); });
    ASSERT_EQ(loaded->quests->get_Count(), 3);
    // Two of the loaded quests carry news, but the hidden one is left out of the recount, so the
    // result is 1.
    EXPECT_EQ(loaded->GetUnreadCount(), 1); // the hidden quest's news are not counted
    EXPECT_EQ(static_cast<kvgame::MapQuest*>(loaded->GetQuest(1))->GetMap(), m_Game.Map(1));
    int32_t index = 0;
    // The quest's own map came back as 1 just above, while its place in the log is still 2.
    EXPECT_TRUE(loaded->logMapIndex->TryGetValue(loaded->GetQuest(1), index));
    EXPECT_EQ(index, 2);
    // 0xFF is read as no log map, so the quest has no key at all in place of a stored -1.
    EXPECT_FALSE(loaded->logMapIndex->ContainsKey(loaded->GetQuest(0)));

    QuestManager* broken = game_test::NewGameObject<QuestManager>();
    broken->Awake();
    // A count of 1 and then code 0, the mark for no quest. The factory accepts that code and
    // returns null, but the manager's list may not hold such an entry.
    EXPECT_THROW(game_test::ReadFrom({1, 0, 0xFF}, [&](srt::BinaryReader* r) { broken->Load(r, 7); }),
                 srt::ScriptException); // a none entry
    // The quest itself is valid here. Only the closing byte is wrong: 3, where the maps end at 2.
    EXPECT_THROW(game_test::ReadFrom({1, 8, 0, 0, 0, 0, 3}, [&](srt::BinaryReader* r) { broken->Load(r, 7); }),
                 srt::ScriptException); // a log map past the maps
}

namespace
{
// Adds a log to the woken manager. Its texts, icon and buttons are assigned by hand, as there is
// no scene to find them in.
class QuestLogTest : public QuestManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine()); // the UI graphics' fakes, before the game resets the engine
        QuestManagerTest::SetUp();
        game_test::UseTerms({{kvgame::names::kQuestLogNotStartedTerm, "Not yet"},
                             {kvgame::names::kQuestLogGeneralPageTerm, "World"},
                             {kvgame::names::kQuestLogPageSuffixTerm, " quests"},
                             {kvgame::names::kQuestLogDoneTerm, "Done"}});
        m_Log = game_test::NewGameObject<QuestLog>();
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        // The page component is tied to the prefab object, so that a page can be found on what the
        // log makes from it.
        g_Engine.componentOf[prefab] = game_test::NewGameObject<QuestLogPage>();
        m_Log->pagePrefab = prefab;
        m_Log->Awake();
        // What the log finds under its object in the scene.
        m_Log->descriptionText = game_test::NewGameObject<Text>();
        m_Log->descriptionText->set_text(srt::StringNew("Pick a quest"));
        // The log goes back to this text whenever nothing is selected. It is stored by hand
        // because Awake ran before the text object existed.
        m_Log->defaultDescription = m_Log->descriptionText->get_text();
        m_Log->headerTitle = game_test::NewGameObject<Text>();
        m_Log->headerIcon = game_test::NewGameObject<Image>();
        m_Log->previousButton = game_test::NewAlive<KavelEngine::GameObject>();
        m_Log->nextButton = game_test::NewAlive<KavelEngine::GameObject>();
        // Links the manager to the log. From here on, registering a quest with the manager can
        // also create a page.
        m_Manager->SetQuestLog(m_Log);
    }
    // Looks the key up before reading, since operator[] on a map would add an entry for an object
    // that was never switched on or off. Such an object counts as inactive.
    bool Active(const void* object) { return g_Engine.active.count(object) != 0 && g_Engine.active[object]; }
    // Names are stored for the cloned objects and not for their components, so the clone that
    // carries the page is searched for first. The result is empty when there is none.
    std::string NameOf(QuestLogPage* page)
    {
        for (const void* clone : g_Engine.clones)
            if (g_Engine.componentOf[clone] == page)
                return g_Engine.names[clone];
        return {};
    }
    QuestLogEntry* NewEntry(Quest* quest)
    {
        auto* entry = game_test::NewGameObject<QuestLogEntry>();
        entry->rewardGroup = game_test::NewAlive<KavelEngine::GameObject>();
        entry->selection = game_test::NewAlive<KavelEngine::GameObject>();
        entry->completedMarker = game_test::NewAlive<KavelEngine::GameObject>();
        entry->newsMarker = game_test::NewAlive<KavelEngine::GameObject>();
        entry->iconImage = game_test::NewGameObject<Image>();
        entry->notStartedImage = game_test::NewGameObject<Image>();
        entry->titleText = game_test::NewGameObject<Text>();
        entry->notStartedText = game_test::NewGameObject<Text>();
        entry->rewardText = game_test::NewGameObject<Text>();
        // Comes after the assignments above because setting the quest already fills the images,
        // texts and markers.
        entry->SetQuest(quest);
        // As the log subscribes the entries its pages make.
        entry->AddClickedHandler(static_cast<kvgame::QuestLogEntryHandler*>(srt::DelegateNew(
            srt::ClassOf<kvgame::QuestLogEntryHandler>(), m_Log,
            srt::ClassGetMethodByName(srt::ClassOf<QuestLog>(), "OnEntryClicked", 1, srt::kLookupInstanceOnly))));
        return entry;
    }

    QuestLog* m_Log = nullptr;
};
} // namespace

TEST_F(QuestLogTest, PagesComeFromClearAndFromQuestsOfMapsWithoutOne)
{
    // Waking the log makes no pages. With an empty list, selecting a page does nothing and the
    // current index stays at -1.
    EXPECT_EQ(m_Log->pages->get_Count(), 0);
    m_Log->SelectPage(0);
    EXPECT_EQ(m_Log->GetCurrentPageIndex(), -1);

    // Clear is also what builds the pages, so the log tests that need pages call it first.
    m_Log->Clear();
    ASSERT_EQ(m_Log->pages->get_Count(), 4); // the general page, then the three maps in order
    EXPECT_EQ(m_Log->pages->get_Item(0), m_Log->generalPage);
    // The name joins two translated terms, "World" and " quests". The space comes from the second
    // one.
    EXPECT_EQ(NameOf(m_Log->generalPage), "World quests");
    for (int32_t i = 0; i < 3; ++i)
    {
        QuestLogPage* page = nullptr;
        ASSERT_TRUE(m_Log->mapPages->TryGetValue(m_Game.Map(i), page));
        // The general page takes position 0, so the page of map i is at i + 1.
        EXPECT_EQ(m_Log->pages->get_Item(i + 1), page);
        EXPECT_FALSE(Active(page));
    }
    EXPECT_EQ(m_Log->GetCurrentPageIndex(), -1); // none is shown until one is selected

    // This map is not among the game's three. Registering a quest for it is enough to add a fifth
    // page behind the others.
    kvgame::WorldMap* late = game_test::NewGameObject<kvgame::WorldMap>();
    m_Manager->AddQuest(NewQuest(), late);
    EXPECT_EQ(m_Log->pages->get_Count(), 5);
    EXPECT_TRUE(m_Log->mapPages->ContainsKey(late));
}

TEST_F(QuestLogTest, PageSelectionWrapsToTheFirstAndTheArrowsFollowThePosition)
{
    m_Log->Clear();
    struct Case
    {
        int32_t asked;
        int32_t shown;
        bool previous;
        bool next;
    };
    // There are four pages, 0 to 3. Both 4 and -1 lead to page 0, so going below the first page
    // doesn't wrap to the last. The previous arrow is hidden on page 0 and the next arrow on page
    // 3.
    for (const Case& c : {Case{0, 0, false, true}, Case{2, 2, true, true}, Case{3, 3, true, false},
                          Case{4, 0, false, true}, Case{-1, 0, false, true}})
    {
        m_Log->SelectPage(c.asked);
        EXPECT_EQ(m_Log->GetCurrentPageIndex(), c.shown) << c.asked;
        EXPECT_EQ(m_Log->GetCurrentPage(), m_Log->pages->get_Item(c.shown)) << c.asked;
        EXPECT_TRUE(Active(m_Log->GetCurrentPage())) << c.asked;
        EXPECT_EQ(Active(m_Log->previousButton), c.previous) << c.asked;
        EXPECT_EQ(Active(m_Log->nextButton), c.next) << c.asked;
    }
    // The last row left page 0 showing, so this moves on to 1 and hides page 0.
    m_Log->NextPage();
    EXPECT_EQ(m_Log->GetCurrentPageIndex(), 1);
    EXPECT_FALSE(Active(m_Log->pages->get_Item(0)));
    // One clip in total: the arrow plays it, while the five direct selections above were silent.
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{30});
}

TEST_F(QuestLogTest, ClickingAnEntryReadsItsNewsAndASecondClickDeselects)
{
    Quest* quest = NewQuest();
    m_Manager->AddQuest(quest, nullptr);
    // Starting the quest creates the news, and stopping it again doesn't take the news back. The
    // quest is therefore unread and not started at the same time.
    quest->SetStarted(true);
    quest->SetStarted(false); // news, but not started
    ASSERT_EQ(m_Manager->GetUnreadCount(), 1);
    QuestLogEntry* entry = NewEntry(quest);
    EXPECT_FALSE(Active(entry->rewardGroup));
    EXPECT_TRUE(Active(entry->newsMarker));

    // The click passes from the entry through its handler to the log, which selects the entry. It
    // also marks the quest's news as read, and that brings the manager's count down.
    entry->OnClick();
    EXPECT_EQ(m_Manager->GetUnreadCount(), 0);
    EXPECT_FALSE(Active(entry->newsMarker));
    EXPECT_EQ(m_Log->GetSelectedEntry(), entry);
    EXPECT_TRUE(Active(entry->selection));
    // A quest that isn't started shows this term in place of its own description.
    EXPECT_EQ(srt::StringToUTF8(m_Log->GetDescription()), "Not yet");
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{30});

    // Clicking the selected entry again clears the selection on both sides, in the log and in the
    // entry's own flag, and brings back the default text.
    entry->OnClick();
    EXPECT_EQ(m_Log->GetSelectedEntry(), nullptr);
    EXPECT_FALSE(entry->IsSelected());
    EXPECT_EQ(srt::StringToUTF8(m_Log->GetDescription()), "Pick a quest");

    // The entry already exists here, so the marker can only change because the entry listens to
    // its quest.
    quest->SetCompleted(true);
    EXPECT_TRUE(Active(entry->completedMarker));
    quest->SetCompleted(false);
    EXPECT_FALSE(Active(entry->completedMarker));
}

// The entry's two looks and its reward line follow the quest: the
// not-started look hides the reward, an open quest shows its reward and a
// completed one the done text, each in its own colour.
TEST_F(QuestLogTest, AnEntryShowsItsQuestsStateInItsLooksAndRewardLine)
{
    // The colours are written as 8-bit channels divided by 255, so they are compared as floats
    // with a tolerance.
    const KavelEngine::Color reward{99 / 255.0f, 60 / 255.0f, 52 / 255.0f, 1.0f};
    const KavelEngine::Color done{26 / 255.0f, 161 / 255.0f, 203 / 255.0f, 1.0f};
    const struct
    {
        bool started;
        bool completed;
        bool startedLook;
        // Null means that the expected line is the quest's reward score, worked out in the loop.
        const char* rewardLine; // none: the reward score
        KavelEngine::Color colour;
    } cases[] = {{false, false, false, nullptr, reward}, {true, false, true, nullptr, reward},
                 {true, true, true, "Done", done}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.started << c.completed);
        Quest* quest = NewQuest();
        quest->questIcon = game_test::NewAlive<KavelEngine::Sprite>();
        // The state is set before the entry is made, so this part tests what SetQuest shows at
        // first and not the later updates.
        quest->SetStarted(c.started);
        quest->SetCompleted(c.completed);
        QuestLogEntry* entry = NewEntry(quest);
        EXPECT_EQ(entry->iconImage->get_sprite(), quest->questIcon);
        EXPECT_EQ(srt::StringToUTF8(entry->titleText->get_text()), srt::StringToUTF8(quest->GetTitle()));
        EXPECT_EQ(entry->iconImage->get_enabled(), c.startedLook);
        EXPECT_EQ(entry->titleText->get_enabled(), c.startedLook);
        EXPECT_EQ(entry->notStartedImage->get_enabled(), !c.startedLook);
        EXPECT_EQ(entry->notStartedText->get_enabled(), !c.startedLook);
        EXPECT_EQ(Active(entry->rewardGroup), c.startedLook);
        EXPECT_EQ(Active(entry->completedMarker), c.completed);
        const std::string line = c.rewardLine != nullptr ? c.rewardLine : std::to_string(quest->rewardScore);
        EXPECT_EQ(srt::StringToUTF8(entry->rewardText->get_text()), line);
        const KavelEngine::Color shown = entry->rewardText->get_color();
        EXPECT_FLOAT_EQ(shown.r, c.colour.r);
        EXPECT_FLOAT_EQ(shown.g, c.colour.g);
        EXPECT_FLOAT_EQ(shown.b, c.colour.b);
        EXPECT_FLOAT_EQ(shown.a, 1.0f);
    }
    // A quest un-completed shows its reward again.
    Quest* quest = NewQuest();
    quest->SetStarted(true);
    quest->SetCompleted(true);
    QuestLogEntry* entry = NewEntry(quest);
    // The entry was made while the quest was completed and showed the done text. Its reward line
    // has to change back through the quest's event.
    quest->SetCompleted(false);
    EXPECT_EQ(srt::StringToUTF8(entry->rewardText->get_text()), std::to_string(quest->rewardScore));
    // The green channel is enough to tell the two colours apart: 60 against 161.
    EXPECT_FLOAT_EQ(entry->rewardText->get_color().g, reward.g);
}

// The header shows the shown page's title and icon; a started quest's
// entry describes the quest itself.
TEST_F(QuestLogTest, TheHeaderFollowsTheShownPageAndAStartedEntryShowsItsDescription)
{
    // A page's name is its clone's, as a component's is its game object's.
    g_Engine.gameObjectOf = [](ScriptingObject* component) -> ScriptingObject*
    {
        // Searches the clones for the one that carries this component and returns it as the game
        // object. A component that belongs to no clone stands for itself.
        for (const void* clone : g_Engine.clones)
            if (kvapi::ToBinding(g_Engine.componentOf[clone]) == component)
                return const_cast<ScriptingObject*>(static_cast<const ScriptingObject*>(clone));
        return component;
    };
    m_Log->Clear();
    m_Log->SelectPage(0);
    EXPECT_EQ(srt::StringToUTF8(m_Log->headerTitle->get_text()), "World quests");
    EXPECT_EQ(m_Log->headerIcon->get_sprite(), m_Log->generalPage->GetIcon());
    m_Log->SelectPage(1);
    // Page 1 is the first map's page, and its title is compared with the name its clone was given.
    EXPECT_EQ(srt::StringToUTF8(m_Log->headerTitle->get_text()), NameOf(m_Log->pages->get_Item(1)));

    Quest* quest = NewQuest();
    quest->SetStarted(true);
    QuestLogEntry* entry = NewEntry(quest);
    entry->OnClick();
    EXPECT_EQ(srt::StringToUTF8(m_Log->GetDescription()), srt::StringToUTF8(quest->GetDescription()));
    m_Log->SelectPage(2); // a page change clears the selection
    EXPECT_EQ(m_Log->GetSelectedEntry(), nullptr);
    EXPECT_EQ(srt::StringToUTF8(m_Log->GetDescription()), "Pick a quest");
}

// Shown, the log turns to the page of the player's map; hidden, it lets go
// of the chosen quest.
TEST_F(QuestLogTest, ShowingTheLogTurnsToThePlayersMapAndHidingItDropsTheChoice)
{
    m_Log->Clear();
    QuestLogPage* playerPage = nullptr;
    // The page is looked up by the map the player stands on, so the test doesn't depend on a fixed
    // page number.
    ASSERT_TRUE(m_Log->mapPages->TryGetValue(m_Player->GetWorldMap(), playerPage));
    // Called directly, as no real panel is there to report that it was shown.
    m_Log->OnPanelVisibilityChanged(true);
    EXPECT_EQ(m_Log->GetCurrentPage(), playerPage);
    EXPECT_EQ(m_Log->GetCurrentPageIndex(), m_Log->pages->IndexOf(playerPage));

    Quest* quest = NewQuest();
    quest->SetStarted(true);
    QuestLogEntry* entry = NewEntry(quest);
    entry->OnClick();
    ASSERT_EQ(m_Log->GetSelectedEntry(), entry);
    m_Log->OnPanelVisibilityChanged(false);
    EXPECT_EQ(m_Log->GetSelectedEntry(), nullptr);
    EXPECT_FALSE(entry->IsSelected());
    // Hiding the log drops the selection only. The page stays the current one.
    EXPECT_EQ(m_Log->GetCurrentPage(), playerPage);
}

namespace
{
// Every component its own transform, and a transform's children counted by
// the parents set on them: what a page's columns need.
std::deque<game_test::FakeTransform> g_OwnPlaces;
// Creates a transform when a component is first asked for and returns the same one afterwards. The
// storage is a deque because growing it at the end leaves the earlier elements where they are, so
// references to them stay valid.
ScriptingObject* OwnTransform(ScriptingObject* component)
{
    auto found = g_Engine.transforms.find(component);
    if (found == g_Engine.transforms.end())
        found = g_Engine.transforms.emplace(component, game_test::NewTransform(g_OwnPlaces.emplace_back())).first;
    return kvapi::ToBinding(found->second);
}
// Goes through all recorded parents and counts the entries that name this transform. A child is
// therefore counted as soon as its parent has been set.
int32_t CountChildren(ScriptingObject* transform)
{
    int32_t count = 0;
    for (const auto& [child, parent] : g_Engine.parents)
        count += parent == kvapi::FromBinding<KavelEngine::Transform>(transform) ? 1 : 0;
    return count;
}
} // namespace

// These engine members are bound once per process, so the page runs in a
// process of its own.
TEST(QuestLogPageColumns, ColumnsFillInTurnAndATenthQuestIsLeftOut)
{
    ExpectInFreshProcess(
        []
        {
            ASSERT_TRUE(game_test::StartTileTestEngine());
            // Both replacements have to be registered before the page first asks for a transform
            // or a child count, as the binding is kept for the rest of the process.
            srt::RegisterInternalCall("KavelEngine.Component::get_transform", &OwnTransform);
            srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &CountChildren);
            auto* entryPrefab = game_test::NewAlive<KavelEngine::GameObject>();
            g_Engine.componentOf[entryPrefab] = game_test::NewGameObject<QuestLogEntry>();
            auto* page = game_test::NewGameObject<QuestLogPage>();
            page->entryPrefab = entryPrefab;
            page->columns = srt::Array<KavelEngine::Transform*>::New(QuestLogPage::kColumns);
            // The columns' transforms live in this deque, which has to outlast the page's use of
            // them.
            std::deque<game_test::FakeTransform> columns(3);
            for (int32_t c = 0; c < QuestLogPage::kColumns; ++c)
                (*page->columns)[c] = game_test::NewTransform(columns[c]);
            for (int32_t i = 0; i < 9; ++i)
            {
                auto* quest = game_test::NewAsset<Quest>();
                QuestLogEntry* entry = page->AddEntry(quest);
                ASSERT_NE(entry, nullptr) << i;
                EXPECT_EQ(entry->GetQuest(), quest);
                // Each column takes three entries before the next is used: quests 0 to 2 go to
                // column 0, 3 to 5 to column 1, and 6 to 8 to column 2. Integer division by 3
                // gives the column.
                EXPECT_EQ(g_Engine.parents[entry->get_transform().object()], (*page->columns)[i / 3]) << i;
                // The entry is attached without keeping its world pose, so it takes its place
                // relative to the column.
                EXPECT_FALSE(g_Engine.keptWorldPose);
            }
            // With all three columns full the page returns null, so a caller can't count on
            // getting an entry back.
            EXPECT_EQ(page->AddEntry(game_test::NewAsset<Quest>()), nullptr);
        },
        [] {});
}

// The news badge on the score view follows the unread count: shown above 0,
// hidden at 0 and below.
TEST_F(QuestManagerTest, TheScoreViewsBadgeShowsWhileTheUnreadCountIsAboveZero)
{
    auto* view = game_test::NewGameObject<kvgame::ScoreRankView>();
    view->badge = game_test::NewAlive<KavelEngine::GameObject>();
    m_Game.controller->scorePanel = view;
    // The score view was assigned after the fixture had woken the manager, so the manager is woken
    // again before the count changes.
    m_Manager->Awake();
    Quest* quest = NewQuest();
    m_Manager->AddQuest(quest, nullptr);
    quest->SetStarted(true);
    EXPECT_EQ(m_Manager->GetUnreadCount(), 1);
    EXPECT_EQ(g_Engine.active[kvapi::ToBinding(view->badge.object())], true);
    quest->SetUpdated(false);
    EXPECT_EQ(g_Engine.active[kvapi::ToBinding(view->badge.object())], false);
    // The rows alternate between shown and hidden, and the badge is hidden before the first. Each
    // call therefore has to change the badge, and no row can pass on what the last one left.
    for (const auto& [count, shown] : std::vector<std::pair<int32_t, bool>>{{3, true}, {-1, false}, {1, true}, {0, false}})
    {
        m_Manager->SetUnreadCount(count);
        EXPECT_EQ(g_Engine.active[kvapi::ToBinding(view->badge.object())], shown) << count;
    }
}

// Quest copies outlive scene changes, so the manager's end takes every
// quest it held with it: those it holds, those a Clear dropped, and those
// still waiting for their reward; a quest it never held stays.
TEST_F(QuestManagerTest, TheManagersEndDestroysEveryQuestItHeld)
{
    Quest* dropped = NewQuest();
    Quest* waiting = NewQuest();
    for (Quest* q : {dropped, waiting})
        m_Manager->AddQuest(q, nullptr);
    // The completion puts this quest in the reward queue. After the Clear it is in two groups,
    // dropped and still waiting, and it may still be destroyed only once.
    waiting->SetCompleted(true);
    m_Manager->Clear();
    Quest* held = NewQuest();
    m_Manager->AddQuest(held, nullptr);
    // The repeated registration must not lead to a second destruction of the same quest.
    m_Manager->AddQuest(held, nullptr);
    Quest* other = NewQuest();
    // Anything destroyed during the setup is forgotten here, so the counts below belong to
    // OnDestroy alone.
    g_Engine.destroyed.clear();
    m_Manager->OnDestroy();
    // The engine records its own binding pointers, so the quest is converted before the
    // comparison. A count is used instead of a search because a double destruction has to fail the
    // test too.
    const auto destroyed = [](Quest* q)
    { return std::count(g_Engine.destroyed.begin(), g_Engine.destroyed.end(), kvapi::ToBinding(q)); };
    EXPECT_EQ(destroyed(dropped), 1);
    EXPECT_EQ(destroyed(waiting), 1);
    EXPECT_EQ(destroyed(held), 1);
    EXPECT_EQ(destroyed(other), 0);
}
