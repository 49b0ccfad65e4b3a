/*
 * Drives a Quest through its setters, Reset, title and save/load, and checks both its state and
 * the events it raises. The handlers of QuestListener append short codes to one shared log, which
 * the tests compare in order. SetUp empties that log and disarms the throwing handler before each
 * test, and tests that act more than once clear the log again between steps. NewQuest builds the
 * usual subject with its flags preset and the three handlers attached.
 */
#include "Game/Quests/Quest.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/GameTestEngine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using kvgame::Quest;

namespace
{
// What the quests raised, in order: "S", "U" and "C" with the flag's value.
std::vector<std::string> g_QuestEvents;
// Makes OnCompleted raise after it has logged. SetUp turns it off again, so a test that sets it
// need not restore it.
bool g_QuestHandlerThrows = false;

struct QuestListener : srt::Object
{
    KV_CLASS(QuestListener);
    // The handler reads the flag while the event is being raised, so "S1" also shows that the
    // field was already changed when handlers ran.
    static void OnStarted(Quest* quest) { g_QuestEvents.push_back(quest->started ? "S1" : "S0"); }
    static void OnUpdated(Quest* quest) { g_QuestEvents.push_back(quest->updated ? "U1" : "U0"); }
    static void OnCompleted(Quest* quest)
    {
        g_QuestEvents.push_back(quest->completed ? "C1" : "C0");
        if (g_QuestHandlerThrows)
            srt::Raise("System", "InvalidOperationException", "handler failed");
    }
};
} // namespace

void QuestListener::RegisterClass(srt::ClassBuilder<QuestListener>& c)
{
    // These strings are the keys QuestListenerFor looks up, so a renamed entry must be changed in
    // NewQuest as well.
    c.method<&QuestListener::OnStarted>("OnStarted");
    c.method<&QuestListener::OnUpdated>("OnUpdated");
    c.method<&QuestListener::OnCompleted>("OnCompleted");
}

namespace
{
const srt::ImageRegistration kQuestTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<QuestListener>("GameTest", "QuestListener"); },
};
// The comma expression declares the image during static initialisation and then yields true. The
// last argument is the number of entries in the array.
const bool g_QuestTestImage = (srt::DeclareImage("QuestTests.dll", kQuestTestImage, 1), true);

// Builds a delegate from a registered method name. The target is null because the handlers are
// static, and the 1 selects the overload with one parameter.
kvgame::QuestHandler* QuestListenerFor(const char* name)
{
    return static_cast<kvgame::QuestHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::QuestHandler>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<QuestListener>(), name, 1)));
}

class QuestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_QuestTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        g_QuestEvents.clear();
        g_QuestHandlerThrows = false;
    }
    // Writes the flags straight to the fields and attaches the handlers last, so preparing a quest
    // logs nothing.
    static Quest* NewQuest(bool started = false, bool updated = false, bool completed = false)
    {
        Quest* quest = game_test::NewGameObject<Quest>();
        quest->started = started;
        quest->updated = updated;
        quest->completed = completed;
        quest->AddStartedHandler(QuestListenerFor("OnStarted"));
        quest->AddUpdatedHandler(QuestListenerFor("OnUpdated"));
        quest->AddCompletedHandler(QuestListenerFor("OnCompleted"));
        return quest;
    }
};

TEST_F(QuestTest, ANewQuestHasItsDefaults)
{
    Quest* quest = game_test::NewGameObject<Quest>();
    EXPECT_EQ(quest->pendingReward, -1);
    EXPECT_TRUE(quest->showInLog);
    EXPECT_TRUE(quest->resetEachGeneration);
    EXPECT_FALSE(quest->permanent);
    EXPECT_FALSE(quest->IsStarted() || quest->IsUpdated() || quest->IsCompleted());
}

TEST_F(QuestTest, SettersRaiseOnlyOnChangesAndMarkNews)
{
    struct Case
    {
        const char* what;
        bool completed, permanent;
        void (*act)(Quest*);
        std::vector<std::string> events;
        bool completedAfter, updatedAfter;
    };
    // Completing a fresh quest logs "C1" and then "U1", because it also marks the quest as
    // updated. Going back to not completed logs "C0" alone and leaves updated false. A permanent
    // quest keeps its completion through both SetCompleted(false) and Reset.
    const Case cases[] = {
        {"complete a completed quest", true, false, [](Quest* q) { q->SetCompleted(true); }, {}, true, false},
        {"un-complete a completed quest", true, false, [](Quest* q) { q->SetCompleted(false); }, {"C0"}, false,
         false},
        {"complete a fresh quest", false, false, [](Quest* q) { q->SetCompleted(true); }, {"C1", "U1"}, true, true},
        {"un-complete a permanent one", true, true, [](Quest* q) { q->SetCompleted(false); }, {}, true, false},
        {"reset a permanent one", true, true, [](Quest* q) { q->Reset(); }, {}, true, false},
        {"reset a completed one", true, false, [](Quest* q) { q->Reset(); }, {"C0"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_QuestEvents.clear();
        Quest* quest = NewQuest(false, false, c.completed);
        quest->permanent = c.permanent;
        c.act(quest);
        EXPECT_EQ(g_QuestEvents, c.events);
        EXPECT_EQ(quest->IsCompleted(), c.completedAfter);
        EXPECT_EQ(quest->IsUpdated(), c.updatedAfter);
    }
    // Stopping a started quest is news too: the event first, then the flag.
    g_QuestEvents.clear();
    Quest* started = NewQuest(true);
    started->SetStarted(false);
    EXPECT_EQ(g_QuestEvents, (std::vector<std::string>{"S0", "U1"}));
    g_QuestEvents.clear();
    // The stop above already set updated, so setting it again is no change and must stay silent.
    started->SetUpdated(true);
    EXPECT_TRUE(g_QuestEvents.empty());
}

TEST_F(QuestTest, ResetRestoresTheRewardAndThePendingRewardIsTakenOnce)
{
    Quest* quest = NewQuest(false, false, true);
    quest->permanent = true;
    quest->rewardScore = 400;
    // The pending reward starts at -1, so the first read copies rewardScore into it. Later reads
    // return that stored 400 even after rewardScore becomes 900.
    EXPECT_EQ(quest->GetPendingReward(), 400);
    EXPECT_EQ(quest->pendingReward, 400);
    quest->rewardScore = 900;
    EXPECT_EQ(quest->GetPendingReward(), 400);
    quest->SetPendingReward(10);
    // Reset discards the pending 10 even though the quest is permanent and stays completed, so the
    // next read takes the current 900.
    quest->Reset();
    EXPECT_TRUE(quest->IsCompleted());
    EXPECT_EQ(quest->GetPendingReward(), 900);
}

TEST_F(QuestTest, TheTitleNumberFollowsTheTitleWhenPositive)
{
    Quest* quest = NewQuest();
    // Zero and negative numbers add nothing. With an empty title, 12 still brings its separating
    // space, and as the last entry it stays set for the "Hunt 12" check below.
    for (const auto& [number, title] : std::vector<std::pair<int32_t, std::string>>{{0, ""}, {-2, ""}, {12, " 12"}})
    {
        quest->SetTitleNumber(number);
        EXPECT_EQ(srt::StringToUTF8(quest->GetTitle()), title) << number;
    }
    game_test::UseTerms({{"Quests/Hunt", "Hunt"}});
    quest->titleTerm = srt::StringNew("Quests/Hunt");
    EXPECT_EQ(srt::StringToUTF8(quest->GetTitle()), "Hunt 12");
    quest->SetTitleNumber(0);
    EXPECT_EQ(srt::StringToUTF8(quest->GetTitle()), "Hunt");
    game_test::UseTerms({});
}

TEST_F(QuestTest, TheRecordIsTheFlagsAndTheTitleNumberByte)
{
    Quest* quest = NewQuest(true, false, true);
    quest->SetTitleNumber(260);
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { quest->Save(w); });
    // The byte order is started, completed, updated, title number. The number keeps its low eight
    // bits, so 260 is written as 260 - 256 = 4.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 1, 0, 4}));
    g_QuestEvents.clear();
    Quest* loaded = NewQuest();
    // Loading 200 must give 200 and not -56, so the byte is read as unsigned. Load also changes
    // the flags without raising events, although handlers are attached.
    game_test::ReadFrom({1, 0, 1, 200}, [&](srt::BinaryReader* r) { loaded->Load(r, 7); });
    EXPECT_TRUE(loaded->IsStarted());
    EXPECT_FALSE(loaded->IsCompleted());
    EXPECT_TRUE(loaded->IsUpdated());
    EXPECT_EQ(loaded->GetTitleNumber(), 200);
    EXPECT_TRUE(g_QuestEvents.empty());
    // The late records are empty in the base.
    EXPECT_TRUE(game_test::Written([&](srt::BinaryWriter* w) { quest->SaveLate(w); }).empty());
}

TEST_F(QuestTest, AHandlersFailureReachesTheSettersCaller)
{
    Quest* quest = NewQuest();
    g_QuestHandlerThrows = true;
    bool raised = false;
    try
    {
        // The completed flag is set before its handlers run, and updated is set after them. An
        // exception from the handler therefore leaves the quest completed but not marked as
        // updated.
        quest->SetCompleted(true);
    }
    catch (...)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(quest->IsCompleted());
    EXPECT_FALSE(quest->IsUpdated());
}
} // namespace
