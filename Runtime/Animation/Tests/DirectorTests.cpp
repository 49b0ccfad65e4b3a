/*
 * Checks how the director manager lists, advances and runs the graphs of players. A test sets a
 * player's stage, update mode or processors, calls Play to bind a root node, then drives the
 * shared manager by hand through its advance calls and stage passes. Changes asked for during a
 * pass are held back until the next one, and several tests run a second pass to see them take
 * effect. Lambdas used as processors capture nothing, so they report through statics and globals.
 */
#include "Runtime/Animation/Tests/DirectorTestSupport.h"

#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>

using namespace animation_test;

namespace
{
using DirectorStageTest = DirectorPlayerTest;

bool Contains(const dynamic_array<PlayableGraph*>& list, PlayableGraph* graph)
{
    return std::find(list.begin(), list.end(), graph) != list.end();
}

TEST_F(DirectorStageTest, PlayingNullKeepsAGraphWithoutOutputs)
{
    TestDirectorPlayer* player = NewPlayer();
    {
        // The inner scope ends this collector before the second one starts, so each compares
        // against its own single message.
        LogCollector log;
        player->Play(nullptr, nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"The playable you are trying to bind is null."});
    }
    PlayableGraph* graph = player->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->players.empty());
    EXPECT_TRUE(graph->roots.empty());
    // The time can be set and read back although the graph has neither players nor roots.
    player->SetTime(1.5);
    EXPECT_EQ(player->GetTime(), 1.5);

    LogCollector log;
    // Here the node is valid and the player is null, the reverse of the call above, and again
    // nothing is added.
    BindPlayableGraph(graph, Node(), nullptr, -1, nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The player you are trying to bind is null."});
    EXPECT_TRUE(graph->players.empty());
}

TEST_F(DirectorStageTest, SetTimeKeepsTheLastTime)
{
    TestDirectorPlayer* player = NewPlayer();
    EXPECT_EQ(player->GetTime(), 0.0);
    player->Play(Node(), nullptr);
    GetDirectorManager().AdvanceFrameGraphs(0.25f, 0.25f, 1.0f);
    GetDirectorManager().AdvanceFrameGraphs(0.25f, 0.25f, 1.0f);
    player->SetTime(2.0);
    // Two advances of 0.25 bring the time to 0.5 and the last time to 0.25. SetTime then replaces
    // just the time: the last time stays at 0.25 and the frame counter at 2.
    EXPECT_EQ(player->GetGraph()->frame.time, 2.0);
    EXPECT_EQ(player->GetGraph()->frame.lastTime, 0.25);
    EXPECT_EQ(player->GetGraph()->frame.frameCounter, 2u);
}

TEST_F(DirectorStageTest, ReplacedAndStoppedGraphsLeaveAtTheNextPass)
{
    DirectorManager& manager = GetDirectorManager();
    TestDirectorPlayer* player = NewPlayer();
    player->Play(Node(), nullptr);
    PlayableGraph* first = player->GetGraph();
    player->Play(Node(), nullptr);
    PlayableGraph* second = player->GetGraph();
    // The second Play gives the player a new graph, but the first stays listed beside it until a
    // pass runs.
    EXPECT_TRUE(Contains(manager.FrameGraphs(), first));
    EXPECT_TRUE(Contains(manager.FrameGraphs(), second));
    // Stage 3 is not the stage of either graph, which is 2 by default; the pass still takes out
    // the replaced one.
    manager.RunStage(3);
    EXPECT_FALSE(Contains(manager.FrameGraphs(), first));
    EXPECT_TRUE(Contains(manager.FrameGraphs(), second));

    // A stop from inside a stage pass waits for the next pass.
    static TestDirectorPlayer* s_Stopping;
    static bool s_ListedDuringPass;
    s_Stopping = player;
    // The processor stops its own player in the middle of the pass. The graph must still be listed
    // afterwards, and the entry being worked on must still point to it.
    player->processors = {{[](dynamic_array<GraphEntry>& entries)
                           {
                               PlayableGraph* graph = s_Stopping->GetGraph();
                               s_Stopping->Stop();
                               s_ListedDuringPass = Contains(GetDirectorManager().FrameGraphs(), graph) &&
                                                    entries.size() == 1 && entries[0].graph == graph;
                           },
                           4}};
    player->Play(Node(), nullptr);
    PlayableGraph* third = player->GetGraph();
    manager.RunStage(4);
    EXPECT_TRUE(s_ListedDuringPass);
    // The player lets go of its graph at once, while the manager's list keeps it until the second
    // pass below.
    EXPECT_EQ(player->GetGraph(), nullptr);
    EXPECT_TRUE(Contains(manager.FrameGraphs(), third));
    manager.RunStage(4);
    EXPECT_TRUE(manager.FrameGraphs().empty());
}

TEST_F(DirectorStageTest, UpdateModesPickTheirDelta)
{
    // Pairs an update mode with the time expected after one advance with a delta of 0.05 and an
    // unscaled delta of 0.1. Modes 0 and 1 take the first, mode 2 takes the second, and mode 3
    // stays at 0.
    struct Case
    {
        uint32_t mode;
        double expectedTime;
    } cases[] = {{0, 0.05}, {1, 0.05}, {2, 0.1}, {3, 0.0}};
    std::vector<TestDirectorPlayer*> players;
    for (const Case& c : cases)
    {
        players.push_back(NewPlayer());
        players.back()->updateMode = c.mode;
        players.back()->Play(Node(), nullptr);
    }
    // The mode 3 graph is not among the frame graphs, which is why the advance below passes it by.
    EXPECT_FALSE(Contains(GetDirectorManager().FrameGraphs(), players[3]->GetGraph()));
    // Time scale 0.5: the delta is the scaled one, the unscaled delta twice it.
    GetDirectorManager().AdvanceFrameGraphs(0.05f, 0.1f, 0.5f);
    for (size_t i = 0; i < players.size(); ++i)
    {
        const FrameData& frame = players[i]->GetGraph()->frame;
        EXPECT_NEAR(frame.time, cases[i].expectedTime, 1e-6) << cases[i].mode;
        // The time scale is written by an advance, so it is not checked for the graph that gets
        // none.
        if (cases[i].mode != 3)
            EXPECT_EQ(frame.timeScale, 0.5f) << cases[i].mode;
    }
}

TEST_F(DirectorStageTest, StageZeroGraphsAdvanceByFixedStepsOnly)
{
    TestDirectorPlayer* player = NewPlayer();
    // The stage is set before Play, which then puts the graph in the fixed list and not in the
    // frame list.
    player->stage = 0;
    player->Play(Node(), nullptr);
    PlayableGraph* graph = player->GetGraph();
    EXPECT_TRUE(Contains(GetDirectorManager().FixedGraphs(), graph));
    EXPECT_FALSE(Contains(GetDirectorManager().FrameGraphs(), graph));
    GetDirectorManager().AdvanceFrameGraphs(0.1f, 0.1f, 1.0f);
    EXPECT_EQ(graph->frame.time, 0.0);
    GetDirectorManager().AdvanceFixedGraphs(0.02f, 1.0f);
    GetDirectorManager().AdvanceFixedGraphs(0.02f, 1.0f);
    // Two fixed steps of 0.02 give 0.04, within a tolerance because the step is a float. The
    // counter shows that the frame advance before them did not count.
    EXPECT_NEAR(graph->frame.time, 0.04, 1e-6);
    EXPECT_EQ(graph->frame.frameCounter, 2u);
}

TEST_F(DirectorStageTest, TopologyChangeIsReportedOnceAtTheNextPass)
{
    DirectorManager& manager = GetDirectorManager();
    TestDirectorPlayer* player = NewPlayer();
    Playable* root = Node();
    player->Play(root, nullptr);
    // Binding the root is not itself reported as a change: the first pass of the graph's stage
    // leaves the count at 0.
    manager.RunStage(2);
    EXPECT_EQ(player->topologyChanges, 0);
    // Connecting an input below a root that is already playing is the change to be reported.
    ConnectPlayables(Node(), root, 0, -1);
    manager.RunStage(3); // another stage: not this graph's
    EXPECT_EQ(player->topologyChanges, 0);
    manager.RunStage(2);
    EXPECT_EQ(player->topologyChanges, 1);
    // Bit 0 of the frame flags is already set when the callback sees the frame. It stays set after
    // the pass, and through the next one without a second report, until an advance clears the
    // flags.
    EXPECT_EQ(player->flagsAtChange & 1u, 1u);
    EXPECT_EQ(player->GetGraph()->frame.flags & 1u, 1u);
    manager.RunStage(2);
    EXPECT_EQ(player->topologyChanges, 1);
    manager.AdvanceFrameGraphs(0.1f, 0.1f, 1.0f);
    EXPECT_EQ(player->GetGraph()->frame.flags, 0u);
}

TEST_F(DirectorStageTest, GraphsWithScriptCallbacksArePreparedOnTheMainThread)
{
    TestDirectorPlayer* withCallbacks = NewPlayer();
    TestDirectorPlayer* without = NewPlayer();
    // A node that has not ruled out script callbacks counts as having them.
    withCallbacks->Play(Node<Playable>(), nullptr);
    without->Play(Node(), nullptr);
    const DirectorManager& manager = GetDirectorManager();
    // Both players keep the default stage 2, so the two lists of that stage split them: one entry
    // on the main thread, one for the jobs.
    ASSERT_EQ(manager.MainThreadPrepareList(2).size(), 1u);
    EXPECT_EQ(manager.MainThreadPrepareList(2)[0].player, withCallbacks);
    ASSERT_EQ(manager.JobPrepareList(2).size(), 1u);
    EXPECT_EQ(manager.JobPrepareList(2)[0].player, without);
}

// Holds a processor's number and how many entries it was given, in the order of the calls.
std::vector<std::pair<int, size_t>> g_ProcessorCalls;

TEST_F(DirectorStageTest, ProcessorsRunInCreationOrderWithAllTheirEntries)
{
    g_ProcessorCalls.clear();
    const FrameProcessorCallback first = [](dynamic_array<GraphEntry>& e) { g_ProcessorCalls.push_back({1, e.size()}); };
    const FrameProcessorCallback second = [](dynamic_array<GraphEntry>& e)
    { g_ProcessorCalls.push_back({2, e.size()}); };
    TestDirectorPlayer* a = NewPlayer();
    a->processors = {{second, 5}};
    TestDirectorPlayer* b = NewPlayer();
    b->processors = {{first, 5}, {second, 5}};
    TestDirectorPlayer* c = NewPlayer();
    c->processors = {{first, 5}};
    for (TestDirectorPlayer* p : {a, b, c})
        p->Play(Node(), nullptr);
    GetDirectorManager().RunStage(5);
    // Player a brings in the second processor before b brings in the first, so the second runs
    // first, whatever the order in b's own list. Each is called once with 2 entries: the second
    // for a and b, the first for b and c.
    EXPECT_EQ(g_ProcessorCalls, (std::vector<std::pair<int, size_t>>{{2, 2}, {1, 2}}));
}

std::vector<int> g_StagesRun;

// Each stage number gets a function of its own, so the recorded value tells which stage's
// processor ran.
template <int Stage> void RecordStage(dynamic_array<GraphEntry>&)
{
    g_StagesRun.push_back(Stage);
}

TEST_F(DirectorStageTest, StagesRunAtTheirLoopSlots)
{
    g_StagesRun.clear();
    TestDirectorPlayer* player = NewPlayer();
    // One graph can have processors in all seven stages, whatever its own update stage is.
    player->processors = {{&RecordStage<0>, 0}, {&RecordStage<1>, 1}, {&RecordStage<2>, 2}, {&RecordStage<3>, 3},
                          {&RecordStage<4>, 4}, {&RecordStage<5>, 5}, {&RecordStage<6>, 6}};
    player->Play(Node(), nullptr);
    const PlayerLoopHookSlot slots[] = {kLoopHookDirectorFixedPhase0, kLoopHookDirectorFixedPhase1,
                                        kLoopHookDirectorPhase2,      kLoopHookDirectorPhase3,
                                        kLoopHookDirectorPhase4,      kLoopHookDirectorPhase5,
                                        kLoopHookDirectorPhase6};
    // Pins the numbers of the first and last slot, so that a shift in the enumeration shows up
    // here.
    EXPECT_EQ(static_cast<int>(kLoopHookDirectorFixedPhase0), 11);
    EXPECT_EQ(static_cast<int>(kLoopHookDirectorPhase6), 37);
    for (int s = 0; s < 7; ++s)
    {
        CallPlayerLoopHook(slots[s]);
        // Exactly one new record per hook means that slot s ran stage s and no other. The assert
        // also ends the test before back() could be called on an empty vector.
        ASSERT_EQ(g_StagesRun.size(), static_cast<size_t>(s + 1));
        EXPECT_EQ(g_StagesRun.back(), s);
    }
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookDirectorPrepareFrame], nullptr);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookDirectorFixedUpdate], nullptr);
}

TEST_F(DirectorStageTest, DestroyedPlayersLeaveTheLists)
{
    TestDirectorPlayer* player = NewPlayer();
    player->Play(Node(), nullptr);
    PlayableGraph* graph = player->GetGraph();
    // Outside a pass the removal is immediate: both lists are checked before another pass runs.
    // The pass at the end must then cope with the player being gone.
    DestroySingleObject(player);
    EXPECT_FALSE(Contains(GetDirectorManager().FrameGraphs(), graph));
    EXPECT_TRUE(GetDirectorManager().JobPrepareList(2).empty());
    GetDirectorManager().RunStage(2);
}
} // namespace

namespace
{
TEST_F(DirectorStageTest, PlayerDestroyedWhileItsAdditionIsQueuedIsNotAdded)
{
    static TestDirectorPlayer* s_Late;
    static Playable* s_LateRoot;
    TestDirectorPlayer* host = NewPlayer();
    s_Late = NewPlayer();
    s_LateRoot = Node();
    // The late player is played from inside the host's stage 6 pass, so its graph is queued and
    // not yet listed when the pass returns.
    host->processors = {{[](dynamic_array<GraphEntry>&) { s_Late->Play(s_LateRoot, nullptr); }, 6}};
    host->Play(Node(), nullptr);
    GetDirectorManager().RunStage(6);
    PlayableGraph* queued = s_Late->GetGraph();
    EXPECT_FALSE(Contains(GetDirectorManager().FrameGraphs(), queued));
    // Destroying the player between the two passes must also drop its queued addition; the next
    // pass then finds just the host's graph, hence the size of 1.
    DestroySingleObject(s_Late);
    host->processors.clear();
    GetDirectorManager().RunStage(2);
    EXPECT_EQ(GetDirectorManager().FrameGraphs().size(), 1u);
}
} // namespace
