/*
 * Checks the forward loop from the choice of passes through sorting, the split into jobs, shadow
 * maps and shared light blocks to the final draws. Pass acceptance, record order, job size and
 * shadow keywords are called directly with tables of cases, while the other loop tests go through
 * the fixture's Run. What a run leaves in the log depends on the installed job function, so some
 * tests swap in a logger for shadows or light blocks, and one sets null to get the real draw job.
 * Expected values are mostly whole log lines and depend on the wording of those loggers. One test
 * also checks which loop the player installs, and restores the global slots itself.
 */
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenshotRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// ALWAYS passes are taken in both modes, ForwardBase only when pixel-lit, and ForwardAdd only when
// there are additional lights. Shadow caster and deferred passes are refused here.
TEST(ForwardPassAcceptance, FollowsTheLightModesOfTheMode)
{
    struct Case
    {
        const char* name;
        bool softVegetation;
        // A bit mask. Bit 1 refuses the pass unless soft vegetation is on, while bit 2 alone
        // refuses nothing, as the last three rows show.
        uint32_t requirements;
        int32_t lightMode;
        bool lightmapped, rgbm, vertexLit, additional;
        bool accepted;
    };
    // The booleans after the light mode are lightmapped, rgbm, vertexLit, additional and accepted.
    // In vertex-lit mode the lightmap picks the pass: Vertex without one, VertexLM with one,
    // VertexLMRGBM with one when rgbm is available.
    const Case cases[] = {
        {"always, pixel-lit", false, 0, kShaderLightModeAlways, false, false, false, false, true},
        {"always, vertex-lit", false, 0, kShaderLightModeAlways, false, false, true, false, true},
        {"base", false, 0, kShaderLightModeForwardBase, true, false, false, false, true},
        {"add without additional lights", false, 0, kShaderLightModeForwardAdd, false, false, false, false, false},
        {"add with additional lights", false, 0, kShaderLightModeForwardAdd, false, false, false, true, true},
        {"base in vertex-lit mode", false, 0, kShaderLightModeForwardBase, false, false, true, false, false},
        {"vertex, not lightmapped", false, 0, kShaderLightModeVertex, false, false, true, false, true},
        {"vertex, lightmapped", false, 0, kShaderLightModeVertex, true, false, true, false, false},
        {"vertex in pixel-lit mode", false, 0, kShaderLightModeVertex, false, false, false, false, false},
        {"vertexlm, lightmapped", false, 0, kShaderLightModeVertexLM, true, false, true, false, true},
        {"vertexlm with rgbm", false, 0, kShaderLightModeVertexLM, true, true, true, false, false},
        {"vertexlm, not lightmapped", false, 0, kShaderLightModeVertexLM, false, false, true, false, false},
        {"vertexlmrgbm with rgbm", false, 0, kShaderLightModeVertexLMRGBM, true, true, true, false, true},
        {"vertexlmrgbm without rgbm", false, 0, kShaderLightModeVertexLMRGBM, true, false, true, false, false},
        {"shadow caster", false, 0, kShaderLightModeShadowCaster, false, false, false, false, false},
        {"deferred", false, 0, kShaderLightModeDeferred, false, false, false, false, false},
        {"soft vegetation off", false, 1, kShaderLightModeAlways, false, false, false, false, false},
        {"soft vegetation on", true, 1, kShaderLightModeForwardBase, false, false, false, false, true},
        {"other requirement bits", false, 2, kShaderLightModeAlways, false, false, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, IsForwardPassAccepted(c.softVegetation, c.requirements, c.lightMode, c.lightmapped,
                                                    c.rgbm, c.vertexLit, c.additional))
            << c.name;
}

// Five objects give five records: one each for objects 0, 1 and 4, two for object 2, and none for
// object 3, which has only a shadow caster pass.
TEST_F(ForwardShaderRenderLoopTest, MakesOneRecordPerAcceptedPass)
{
    const ActiveLight& spot = AddLight(kLightSpot, Vector3f(0, 0, -3), 5.0f, 0);
    AddObject(always);
    AddObject(forward);
    AddObject(forward);
    // Each AddObject makes one node, so node 2 belongs to the third object. Only that object has
    // an additional light, so it alone keeps its ForwardAdd pass and is marked multiple.
    lighting.additional[2] = {&spot};
    AddObject(casterOnly);
    AddObject(vegetation);
    std::vector<std::string> records = Records();
    // Different shaders sort by instance id, which the test does not control, so the records are
    // compared in text order. The log itself keeps the drawn order for the check on its last line.
    std::sort(records.begin(), records.end());
    EXPECT_EQ((std::vector<std::string>{"obj0 ALWAYS pass0 first", "obj1 FORWARDBASE pass0 first",
                                        "obj2 FORWARDADD pass1 multiple", "obj2 FORWARDBASE pass0 first multiple",
                                        "obj4 ALWAYS pass1 first"}),
              records);
    // An object's first pass sorts before the others of its queue.
    EXPECT_EQ("obj2 FORWARDADD pass1 multiple", jobLog.back());
    // The cursor is the index of the first callback node. The five object nodes take 0 to 4, so it
    // starts at 5 even though no callback node exists.
    EXPECT_EQ((std::vector<std::string>{"job 0-5 cursor 5 queue 0 range 0-2501 last"}),
              std::vector<std::string>(jobLog.begin(), jobLog.begin() + 1));
}

TEST_F(ForwardShaderRenderLoopTest, VertexLitPathPicksPassesByLightmap)
{
    struct Case
    {
        const char* name;
        bool lightmapped;
        bool rgbmFlag;
        int32_t textureUnits;
        // The single record line expected; each row accepts exactly one pass, so it is marked
        // first and not multiple.
        const char* record;
    };
    // The last row shows that the rgbm flag is not enough: with two texture units the loop falls
    // back to VertexLM.
    const Case cases[] = {
        {"not lightmapped", false, true, 8, "obj0 VERTEX pass0 first"},
        {"lightmapped", true, false, 8, "obj0 VERTEXLM pass1 first"},
        {"lightmapped, rgbm", true, true, 8, "obj0 VERTEXLMRGBM pass2 first"},
        {"lightmapped, rgbm flag but two units", true, true, 2, "obj0 VERTEXLM pass1 first"},
    };
    cullResults.renderingPath = kRenderingPathVertexLit;
    for (const Case& c : cases)
    {
        // Only the objects are cleared and the nodes pile up, so the new object's node is found
        // through its nodeIndex and not as node 0.
        objects.clear();
        AddObject(vertexLit);
        // Any index other than 0xFFFF counts as lightmapped here; 0 is a valid lightmap.
        scene->queue.GetNode(objects[0].nodeIndex).lightmapIndex = c.lightmapped ? 0 : 0xFFFF;
        GetGraphicsCaps().hasRGBMVertexLightmaps = c.rgbmFlag;
        GetGraphicsCaps().maxTextureUnits = c.textureUnits;
        EXPECT_EQ(std::vector<std::string>{c.record}, Records()) << c.name;
    }
    // The forward path draws the forward sub-shader.
    cullResults.renderingPath = kRenderingPathForward;
    // Reuses the object of the last row, which shows that the sub-shader follows the rendering
    // path of each call.
    EXPECT_EQ(std::vector<std::string>{"obj0 FORWARDBASE pass0 first"}, Records());
}

// Each row makes the two records differ at one step in favour of the first
// record, and at a later step in favour of the second: the earlier step decides.
struct ForwardSortSide
{
    // References into the arrays the comparison reads, so what a row's function sets takes effect
    // without copying back.
    RenderObject& object;
    RenderNode& node;
    ForwardPassRecord& record;
};
// One row of an order table. Its functions edit only the fields that matter, as all others start
// out equal on both sides.
struct ForwardSortCase
{
    const char* step;
    std::function<void(ForwardSortSide&)> first;
    std::function<void(ForwardSortSide&)> second;
};

// The comparison functions need only objects, nodes and records, so this runs without a device,
// camera or scene.
class ForwardRecordOrderTest : public ::testing::Test
{
protected:
    // Whether record 0 is drawn before record 1 and not the reverse.
    void Expect(const ForwardSortCase& row, bool opaque, bool buckets, bool firstBeforeSecond)
    {
        // Builds two records that are equal but for their indices. With nothing set by the row,
        // the object index decides and record 0 goes first.
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode node{};
        queue.GetNodeArray().push_back(node);
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(2, 0);
        RenderObject objectsArray[2] = {};
        // Record i refers to object i, and object i to node i, so both sides can be changed
        // independently.
        ForwardPassRecord records[2] = {{nullptr, 0, 0}, {nullptr, 1, 0}};
        for (uint32_t i = 0; i < 2; ++i)
        {
            objectsArray[i].nodeIndex = i;
            objectsArray[i].sortDistance = -2.0f;
        }
        // Taken only after both nodes were pushed, because growing the node array could move them
        // and leave the references dangling.
        ForwardSortSide a{objectsArray[0], queue.GetNode(0), records[0]};
        ForwardSortSide b{objectsArray[1], queue.GetNode(1), records[1]};
        row.first(a);
        row.second(b);
        const ForwardRecordOrder order{objectsArray, &queue, buckets};
        auto less = opaque ? &OpaqueRecordLess : &TransparentRecordLess;
        EXPECT_EQ(firstBeforeSecond, less(order, records[0], records[1])) << row.step;
        // Checks the reverse as well, so a function that answers true both ways, or false both
        // ways for a tie, fails.
        EXPECT_EQ(!firstBeforeSecond, less(order, records[1], records[0])) << row.step;
    }
};

// In the queue row, for example, 1000 wins over 2000 although the second record has the first-pass
// flag, which would win one step later. Swapping two steps in the comparison therefore makes a row
// fail.
TEST_F(ForwardRecordOrderTest, OpaqueOrderStepByStep)
{
    // Shaders compare by instance id: none here, so the shader step is
    // covered by the run tests.
    const ForwardSortCase rows[] = {
        {"sorting key", [](auto& s) { s.node.sortingKey = 1, s.object.queue = 2000; },
         [](auto& s) { s.node.sortingKey = 2, s.object.queue = 1000; }},
        {"queue", [](auto& s) { s.object.queue = 1000; },
         [](auto& s) { s.object.queue = 2000, s.record.passFlags = kForwardPassFirst; }},
        {"first pass", [](auto& s) { s.record.passFlags = kForwardPassFirst, s.node.lightmapIndex = 9; },
         [](auto& s) { s.node.lightmapIndex = 1; }},
        {"lightmap", [](auto& s) { s.node.lightmapIndex = 1; },
         [](auto& s) { s.node.lightmapIndex = 2, s.node.staticBatchID = 7; }},
        {"dynamic lightmap above static", [](auto& s) { s.node.dynamicLightmapIndex = 1, s.node.lightmapIndex = 9; },
         [](auto& s) { s.node.dynamicLightmapIndex = 2; }},
        {"static batch, higher first", [](auto& s) { s.node.staticBatchID = 5, s.object.materialID = 9; },
         [](auto& s) { s.node.staticBatchID = 3; }},
        {"material", [](auto& s) { s.object.materialID = 1, s.record.passFlags = 3; },
         [](auto& s) { s.object.materialID = 2; }},
        {"pass index", [](auto& s) { s.record.passFlags = 0; },
         [](auto& s) { s.record.passFlags = 1, s.object.meshSubsetKey = 99; }},
        {"mesh subset, higher first", [](auto& s) { s.object.meshSubsetKey = 9, s.object.sortDistance = -3.0f; },
         [](auto& s) { s.object.meshSubsetKey = 3; }},
        {"near first within a bucket", [](auto& s) { s.object.sortDistance = -2.0f; },
         [](auto& s) { s.object.sortDistance = -3.0f, s.node.secondarySortValue = 9; }},
        {"secondary, higher first", [](auto& s) { s.node.secondarySortValue = 5; },
         [](auto& s) { s.node.secondarySortValue = 3; }},
        {"object index", [](auto&) {}, [](auto&) {}},
    };
    // The rows hold with and without buckets because their distances share one: -2 is 0xC0000000
    // and -3 is 0xC0400000 as float bits, with the same top byte 0xC0.
    for (const ForwardSortCase& row : rows)
        for (bool buckets : {false, true})
            Expect(row, true, buckets, true);

    // The bucket (top 8 bits of the distance) comes before the lightmaps:
    // -1 lies in a lower bucket than -100, so with buckets the near object
    // goes first although its lightmap index is higher.
    const ForwardSortCase bucket = {"distance bucket",
                                    [](auto& s) { s.object.sortDistance = -1.0f, s.node.lightmapIndex = 5; },
                                    [](auto& s) { s.object.sortDistance = -100.0f, s.node.lightmapIndex = 1; }};
    // As float bits -1 starts with 0xBF and -100 with 0xC2, so the near object is in the lower
    // bucket and goes first.
    Expect(bucket, true, true, true);
    // Without buckets the lightmap step is reached first, and index 1 goes before index 5.
    Expect(bucket, true, false, false);
}

// Differs from the opaque order in that distance comes right after the queue and puts far objects
// first, the secondary value sorts lower first, and the material slot comes before the first-pass
// flag.
TEST_F(ForwardRecordOrderTest, TransparentOrderStepByStep)
{
    // Distances are negative in front of the camera, so far first means the lower number first:
    // -10 is drawn before -1.
    const ForwardSortCase rows[] = {
        {"sorting key", [](auto& s) { s.node.sortingKey = 1, s.object.queue = 3000; },
         [](auto& s) { s.node.sortingKey = 2, s.object.queue = 2600; }},
        {"queue", [](auto& s) { s.object.queue = 2600; },
         [](auto& s) { s.object.queue = 3000, s.object.sortDistance = -100.0f; }},
        {"far first", [](auto& s) { s.object.sortDistance = -10.0f; },
         [](auto& s) { s.object.sortDistance = -1.0f, s.node.secondarySortValue = 0; }},
        {"secondary, lower first", [](auto& s) { s.node.secondarySortValue = 1, s.object.materialIndex = 5; },
         [](auto& s) { s.node.secondarySortValue = 2; }},
        {"material slot", [](auto& s) { s.object.materialIndex = 0; },
         [](auto& s) { s.object.materialIndex = 1, s.record.passFlags = kForwardPassFirst; }},
        {"first pass", [](auto& s) { s.record.passFlags = kForwardPassFirst, s.node.lightmapIndex = 9; },
         [](auto& s) { s.node.lightmapIndex = 1; }},
        {"lightmap", [](auto& s) { s.node.lightmapIndex = 1; },
         [](auto& s) { s.node.lightmapIndex = 2, s.node.staticBatchID = 7; }},
        {"static batch, higher first", [](auto& s) { s.node.staticBatchID = 5, s.object.materialID = 9; },
         [](auto& s) { s.node.staticBatchID = 3; }},
        {"material", [](auto& s) { s.object.materialID = 1, s.record.passFlags = 3; },
         [](auto& s) { s.object.materialID = 2; }},
        {"pass index", [](auto& s) { s.record.passFlags = 0; }, [](auto& s) { s.record.passFlags = 1; }},
        {"object index", [](auto&) {}, [](auto&) {}},
    };
    // Run without buckets only, as the transparent order has no bucket step to vary.
    for (const ForwardSortCase& row : rows)
        Expect(row, false, false, true);
}

TEST_F(ForwardShaderRenderLoopTest, SortsByShaderAndUsesBucketsOnlyWithoutHiddenSurfaceRemoval)
{
    // Near object with the higher lightmap index, far one with the lower.
    AddObject(always, 2000, -1.0f);
    AddObject(always, 2000, -100.0f);
    // The node index equals the object index here, since nothing has been cleared yet.
    scene->queue.GetNode(0).lightmapIndex = 5;
    scene->queue.GetNode(1).lightmapIndex = 1;
    GetGraphicsCaps().hasHiddenSurfaceRemoval = false;
    // Buckets are in use, so the near object 0 wins in spite of its higher lightmap index.
    EXPECT_EQ((std::vector<std::string>{"obj0 ALWAYS pass0 first", "obj1 ALWAYS pass0 first"}), Records());
    // With hidden surface removal the loop leaves out the buckets, and the lightmap index decides
    // for object 1.
    GetGraphicsCaps().hasHiddenSurfaceRemoval = true;
    EXPECT_EQ((std::vector<std::string>{"obj1 ALWAYS pass0 first", "obj0 ALWAYS pass0 first"}), Records());
    // The transparent order never buckets: far first.
    EXPECT_EQ((std::vector<std::string>{"obj1 ALWAYS pass0 first", "obj0 ALWAYS pass0 first"}), Records(false));

    // Equal up to the shader: the lower instance id first.
    objects.clear();
    // Instance ids depend on creation, so the test looks up which shader has the lower one instead
    // of assuming it.
    Shader* low = always->GetInstanceID() < forward->GetInstanceID() ? always : forward;
    Shader* high = low == always ? forward : always;
    // The higher id is added first. The object index would then put obj0 in front, so only the
    // shader step can bring obj1 to the front.
    AddObject(high);
    AddObject(low);
    const std::vector<std::string> records = Records();
    ASSERT_EQ(2u, records.size());
    // The space after the number keeps "obj1 " from matching a name such as obj10.
    EXPECT_EQ(0u, records[0].rfind("obj1 ", 0));
}

// Covers input that needs no sorting, input where only the last record is out of place, and a
// distance that cannot be ordered at all.
TEST_F(ForwardShaderRenderLoopTest, RecordsAlreadyInOrderStayAndAnyRecordOutOfOrderIsSorted)
{
    // Transparent: far (lower distance) first. 40 objects in order, then the
    // same with the last one farthest, then with a NaN distance.
    const struct
    {
        float lastDistance;
        // Expected position of the last object, or -1 where the test makes no claim about it.
        int32_t lastDrawnAt;
    } cases[] = {{-1.0f, 39}, {-1000.0f, 0}, {std::nanf(""), -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lastDistance);
        // Clearing nodes and objects restarts the numbering, so the odd one out is obj39 in every
        // case.
        ClearNodes();
        // Distances run from -100 to -62, which is already far to near.
        for (int32_t i = 0; i < 39; ++i)
            AddObject(always, 3000, -100.0f + float(i));
        // -1 is nearer than -62 and stays at the end, while -1000 is farther than all others and
        // has to move to the front.
        AddObject(always, 3000, c.lastDistance);
        const std::vector<std::string> records = Records(false);
        // An assertion that ends the test, because the lines below index the records.
        ASSERT_EQ(40u, records.size());
        // A NaN compares false with every distance, so its place is not checked; the other 39 must
        // still keep their order.
        if (c.lastDrawnAt >= 0)
            EXPECT_EQ(0u, records[static_cast<size_t>(c.lastDrawnAt)].rfind("obj39 ", 0));
        // The others keep their order around it.
        for (size_t r = 0, expected = 0; r < records.size(); ++r)
            if (records[r].rfind("obj39 ", 0) != 0)
                EXPECT_EQ(0u, records[r].rfind("obj" + std::to_string(expected++) + " ", 0));
    }
}

TEST(ForwardRecordsPerJob, AtLeast128AndEvenlySplit)
{
    const struct
    {
        uint32_t records;
        int32_t jobs;
        uint32_t perJob;
    } cases[] = {{0, 1, 128}, {127, 1, 128}, {300, 1, 301}, {300, 4, 128}, {1000, 4, 251}, {1000, 0, 1001}};
    // The rows fit records divided by jobs plus one, but no less than 128: 1000 over 4 gives 251,
    // while 300 over 4 gives 76 and is raised to 128. Zero jobs count as one, so 1000 records give
    // 1001.
    for (const auto& c : cases)
        EXPECT_EQ(c.perJob, GetForwardRecordsPerJob(c.records, c.jobs)) << c.records << " records, " << c.jobs;
}

TEST_F(ForwardShaderRenderLoopTest, SplitsIntoJobsOnlyWhenLoopsRunAsJobs)
{
    // The objects are alike except for their index, so 300 records come out, one per object.
    for (int i = 0; i < 300; ++i)
        AddObject(always);
    std::vector<std::string> jobs;
    for (const std::string& line : Run(true))
        if (line.rfind("job", 0) == 0)
            jobs.push_back(line);
    // Without the jobified flag there is a single job, even though 300 records are more than the
    // minimum for one.
    EXPECT_EQ(std::vector<std::string>{"job 0-300 cursor 300 queue 0 range 0-2501 last"}, jobs);

    GetSharedPassContext()->m_JobifiedRendering = true;
    // The worker count depends on the machine, so the expected split is computed and not written
    // out. The lower limit of 1 covers a machine without workers.
    const uint32_t perJob = GetForwardRecordsPerJob(300, std::max(1, GetJobWorkerCount()));
    uint32_t covered = 0, count = 0;
    for (const std::string& line : Run(true))
        if (line.rfind("job", 0) == 0)
        {
            // Each job must start where the one before it ended. With four workers the ranges are
            // 0-128, 128-256 and 256-300.
            const uint32_t end = std::min(300u, covered + perJob);
            EXPECT_EQ(0u, line.rfind("job " + std::to_string(covered) + "-" + std::to_string(end) + " ", 0)) << line;
            // "last" must be on the job that ends at record 300 and on no other.
            EXPECT_EQ(end == 300u, line.find(" last") != std::string::npos) << line;
            covered = end;
            ++count;
        }
    EXPECT_EQ(300u, covered);
    // Division rounded up: with 128 per job, (300 + 127) / 128 gives 3.
    EXPECT_EQ((300 + perJob - 1) / perJob, count);
    GetSharedPassContext()->m_JobifiedRendering = false;
}

// Callback nodes are drawn by jobs too, so a call without any accepted pass still needs one job to
// draw them.
TEST_F(ForwardShaderRenderLoopTest, ZeroRecordsStillMakeOneLastJob)
{
    AddObject(casterOnly);
    AddExtraNode(1000);
    AddExtraNode(3000);
    // Node 0 belongs to the object, so the callback nodes are 1 and 2 and the opaque call starts
    // at cursor 1.
    EXPECT_EQ(std::vector<std::string>{"job 0-0 cursor 1 queue 0 range 0-2501 last"}, Run(true));
    // The transparent call starts past the callback nodes below its range:
    // the opaque call drew them.
    EXPECT_EQ(std::vector<std::string>{"job 0-0 cursor 2 queue 2501 range 2501-5000 last"}, Run(false));
    // The nodes stay when the objects go, so a call with no objects at all must start at the same
    // cursor.
    objects.clear();
    EXPECT_EQ(std::vector<std::string>{"job 0-0 cursor 2 queue 2501 range 2501-5000 last"}, Run(false));
}

// Neither an object without accepted passes nor an empty object list may skip the ambient setup.
// The counter adds up over the runs and is not reset in between.
TEST_F(ForwardShaderRenderLoopTest, EveryPassSetsTheAmbientValuesFirst)
{
    AddObject(casterOnly);
    for (bool opaque : {true, false, true})
        Run(opaque);
    EXPECT_EQ(lighting.ambientSetups, 3);
    objects.clear();
    Run(false);
    EXPECT_EQ(lighting.ambientSetups, 4);
}

TEST_F(ForwardShaderRenderLoopTest, AssignExtraNodeCursorsStartsEachJobWherePreviousStopped)
{
    // Records at queues 1000, 1000, 2000, 2450; callback nodes at 500, 1000, 1500, 2450.
    for (int16_t queue : {1000, 1000, 2000, 2450})
        AddObject(always, queue);
    // The object nodes are 0 to 3, so these become nodes 4 to 7 in rising queue order.
    for (int32_t queue : {500, 1000, 1500, 2450})
        AddExtraNode(queue);
    RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, nullptr);
    // The loop is filled by hand, since AssignExtraNodeCursors is called alone here. The records
    // go in already sorted by queue, as the loop would leave them.
    auto* loop = KavelNew<ForwardShaderRenderLoop>(kMemTempJobAlloc, *context, scene);
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        loop->objects.push_back(objects[i]);
        loop->records.push_back({nullptr, static_cast<int32_t>(i), 0});
    }
    struct Case
    {
        bool skip;
        // The first record of each job; a job ends where the next one starts.
        std::vector<uint32_t> firsts;
        std::vector<std::string> starts;
    };
    // A later job starts as if the records before it had been drawn. Before record 1 lies one of
    // queue 1000, so the callbacks at 500 and 1000 are done and the cursor moves from 4 to 6.
    // Before record 3 lies queue 2000, which also covers 1500 and gives 7. With callbacks skipped
    // the cursor stays at 4 and only the queue moves on.
    const Case cases[] = {
        {false, {0, 1, 2, 3}, {"4 @0", "6 @1000", "6 @1000", "7 @2000"}},
        {false, {0, 3}, {"4 @0", "7 @2000"}},
        {true, {0, 2}, {"4 @0", "4 @1000"}},
    };
    for (const Case& c : cases)
    {
        context->m_SkipQueueCallbackNodes = c.skip;
        std::vector<ForwardShaderRenderLoopScratch*> scratches;
        for (uint32_t first : c.firsts)
        {
            scratches.push_back(
                KavelNew<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, *context, *GetSharedPassContext()));
            scratches.back()->firstRecord = first;
            // Every job begins at the first callback node; the call below has to move the later
            // ones forward.
            scratches.back()->extraNodeCursor = 4;
        }
        AssignExtraNodeCursors(*loop, scratches.data(), static_cast<int32_t>(scratches.size()));
        std::vector<std::string> starts;
        for (ForwardShaderRenderLoopScratch* scratch : scratches)
        {
            starts.push_back(std::to_string(scratch->extraNodeCursor) + " @" + std::to_string(scratch->currentQueue));
            scratch->ReleaseWithLabel(kMemTempJobAlloc);
        }
        EXPECT_EQ(c.starts, starts);
    }
    // Run is not used here, so the loop and the context have to be released by hand.
    loop->ReleaseWithLabel(kMemTempJobAlloc);
    context->ReleaseWithLabel(kMemTempJobAlloc);
}

// Shadow receivers: an additional light that casts shadows gets an entry
// unless it is a non-directional light farther in front than the shadow
// distance (15) plus its range.
void LogForwardShadows(GfxDeviceAsyncCommand::ArgScratch*, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    // Replaces the usual job log, so a run yields one line per shadow entry and nothing else.
    // Rounding to hundredths keeps float noise out of the text.
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    for (const ShadowedLight& entry : loop.additionalShadows)
        g_ForwardJobLog->push_back("shadowed " + std::to_string(entry.light->lightType) + " min z " +
                                   std::to_string(std::lround(entry.receiverMin.z * 100.0f)));
}

TEST_F(ForwardShaderRenderLoopTest, DistantPointLightGetsNoShadowEntry)
{
    SetForwardDrawJobFunction(&LogForwardShadows);
    lighting.shadows = true;
    struct Case
    {
        const char* name;
        int32_t type;
        // Distance in front of the camera; a negative value puts the light behind it.
        float distance;
        float range;
        int32_t shadowType;
        size_t entries;
    };
    // The limit is 15 plus the range. At distance 20 a range of 4 reaches 19 and the light is
    // dropped, while a range of 6 reaches 21 and it is kept. A light behind the camera is not
    // beyond the limit, and a directional light is not tested against it.
    const Case cases[] = {
        {"point beyond distance plus range", kLightPoint, 20.0f, 4.0f, 1, 0},
        {"point within distance plus range", kLightPoint, 20.0f, 6.0f, 1, 1},
        {"point behind the camera", kLightPoint, -50.0f, 1.0f, 1, 1},
        {"spot beyond", kLightSpot, 40.0f, 10.0f, 1, 0},
        {"directional far away", kLightDirectional, 500.0f, 0.0f, 1, 1},
        {"point without shadows", kLightPoint, 1.0f, 5.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        objects.clear();
        lighting.additional.clear();
        // The camera looks down negative z, so the distance is negated to get the position.
        const ActiveLight& light = AddLight(c.type, Vector3f(0, 0, -c.distance), c.range, c.shadowType);
        AddObject(shadowedAdd);
        // Nodes of earlier cases remain in the scene, so the light is attached through the new
        // object's node index.
        lighting.additional[objects[0].nodeIndex] = {&light};
        const std::vector<std::string> log = Run(true);
        // One log line stands for one entry, so the size of the log is the number of entries.
        EXPECT_EQ(c.entries, log.size()) << c.name;
        // The receiver bounds (z from -6 to -4) grow by 0.01 before casters are culled.
        if (c.entries == 1 && !log.empty())
            EXPECT_EQ("shadowed " + std::to_string(c.type) + " min z -601", log[0]) << c.name;
    }
    // Only opaque calls gather receivers.
    EXPECT_TRUE(Run(false).empty());
}
} // namespace

namespace
{
TEST(ForwardShaderRenderLoopSlot, ThePlayerGetsTheForwardLoopUnlessOneIsInstalled)
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // Installing changes the player's subsystems, which are shared by the whole process, so a copy
    // is kept for the end of the test.
    const PlayerSubsystems saved = subsystems;
    SetRenderLoopFunctions(nullptr);
    // With no loop installed, this call has to fill in the forward loop.
    InstallRenderManagerSlots();
    EXPECT_EQ(&RunForwardShaderRenderLoop, GetRenderLoopFunctions().runForwardShaderRenderLoop);

    RenderLoopFunctions other;
    // Does nothing and is never run; only its address matters, to tell it from the default.
    other.runForwardShaderRenderLoop = [](RenderLoopContext&, dynamic_array<RenderObject>&, CullResults&, bool, bool,
                                          bool) {};
    SetRenderLoopFunctions(&other);
    // The second install must leave a loop that is already there.
    InstallRenderManagerSlots();
    EXPECT_EQ(other.runForwardShaderRenderLoop, GetRenderLoopFunctions().runForwardShaderRenderLoop);

    SetRenderLoopFunctions(nullptr);
    SetScreenshotRenderer(nullptr);
    subsystems = saved;
}
} // namespace

namespace
{
// Checks that clearing touches only the shadow keywords, and that selecting leaves no keyword over
// from an earlier choice.
TEST(ForwardShadowKeywords, SetExactlyOneMapKindAndClearAllSix)
{
    struct Case
    {
        const char* name;
        int32_t lightType, shadowType, projection;
        bool screenSpace, soft;
        std::vector<int32_t> keywords;
    };
    // The light decides the map kind: cube for point lights, depth for spots, and depth or screen
    // for directional ones. Shadow type 2 adds the soft keyword only if soft shadows are allowed.
    // Split spheres appear for a directional light with projection 1, but not when its shadow type
    // is 0.
    const Case cases[] = {
        {"directional screen, stable fit",
         kLightDirectional,
         1,
         1,
         true,
         false,
         {kKeywordShadowsScreen, kKeywordShadowsSplitSpheres}},
        {"directional, close fit", kLightDirectional, 1, 0, false, false, {kKeywordShadowsDepth}},
        {"soft spot, soft allowed", kLightSpot, 2, 1, false, true, {kKeywordShadowsDepth, kKeywordShadowsSoft}},
        {"soft spot, soft not allowed", kLightSpot, 2, 1, false, false, {kKeywordShadowsDepth}},
        {"hard point", kLightPoint, 1, 1, false, true, {kKeywordShadowsCube}},
        {"soft point", kLightPoint, 2, 0, false, true, {kKeywordShadowsCube, kKeywordShadowsSoft}},
        {"directional without shadow type", kLightDirectional, 0, 1, false, false, {kKeywordShadowsDepth}},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext context(kMemTempAlloc);
        // Walks the keyword ids as one unbroken run from the first to the last shadow keyword, so
        // this test depends on their order.
        for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            context.m_Keywords.Enable(k);
        // The keyword just below the run is switched on as a guard: a clear that starts one too
        // early would remove it.
        context.m_Keywords.Enable(kKeywordShadowsDepth - 1);
        ClearShadowKeywords(context);
        for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            EXPECT_FALSE(context.m_Keywords.IsEnabled(k)) << k;
        EXPECT_TRUE(context.m_Keywords.IsEnabled(kKeywordShadowsDepth - 1));
        // Set over the opposite choice, so that stale keywords would show.
        SelectShadowKeywords(context, kLightPoint, 2, 1, true, true);
        SelectShadowKeywords(context, c.lightType, c.shadowType, c.projection, c.screenSpace, c.soft);
        std::vector<int32_t> set;
        for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            if (context.m_Keywords.IsEnabled(k))
                set.push_back(k);
        std::vector<int32_t> expected = c.keywords;
        // The enabled keywords are collected in rising order, so the expected list has to be
        // sorted the same way.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, set) << c.name;
    }
}

// The main light keeps its shadow only with a cached map or casters; maps
// rendered here go into the cache, cached ones do not; every entry is
// released at the end and the shadow keywords are left clear.
void LogForwardShadowState(GfxDeviceAsyncCommand::ArgScratch*, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    // Runs as the draw job, so it shows the loop's state after shadow maps were prepared, which is
    // what the real draws would see.
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    std::string text = "main ";
    // The range serves as the light's name, in whole numbers.
    text += loop.mainShadowLight != nullptr ? std::to_string(static_cast<int>(loop.mainShadowLight->range)) : "none";
    text += (loop.loopFlags & kForwardLoopDrawsShadows) != 0 ? " draws shadows" : "";
    // Map 0 in the text means that the entry was kept without getting a map.
    for (const ShadowedLight& entry : loop.additionalShadows)
        text += " | " + std::to_string(static_cast<int>(entry.light->range)) + " map " +
                std::to_string(entry.shadowMap.textureID);
    g_ForwardJobLog->push_back(text);
}

// Follows four lights through one opaque call: the main light without casters, a cached light, one
// that renders its map, and one that has neither.
TEST_F(ForwardShaderRenderLoopTest, PreparesRendersAndCachesShadowMaps)
{
    SetForwardDrawJobFunction(&LogForwardShadowState);
    lighting.shadows = true;
    // Ranges name the lights: the main light 1, point lights 2 (cached) and 3
    // (castable), spot 4 (neither).
    const ActiveLight& sun = AddLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    const ActiveLight& cachedPoint = AddLight(kLightPoint, Vector3f(0, 0, -5), 2.0f);
    const ActiveLight& castPoint = AddLight(kLightPoint, Vector3f(0, 0, -5), 3.0f);
    const ActiveLight& spot = AddLight(kLightSpot, Vector3f(0, 0, -5), 4.0f);
    AddObject(shadowedAdd);
    AddObject(shadowedAdd);
    lighting.mains[0] = &sun;
    // castPoint lights both nodes but must get a single entry and be rendered once.
    lighting.additional[0] = {&cachedPoint, &castPoint};
    lighting.additional[1] = {&spot, &castPoint};
    lighting.cached = {&cachedPoint};
    lighting.castable = {&castPoint};

    // The main light is neither cached nor castable, so it is dropped and reads "none". The spot
    // keeps its entry with map 0.
    EXPECT_EQ(std::vector<std::string>{"main none draws shadows | 2 map 1002 | 3 map 2003 | 4 map 0"}, Run(true));
    // The dropped main light is released before anything is rendered. Map 2003 is stored because
    // it was rendered in this call; the cached 1002 is not stored again.
    EXPECT_EQ(
        (std::vector<std::string>{"release 1", "render 3 cube", "store 2003", "release 2", "release 3", "release 4"}),
        lighting.events);
    // The shared pass context outlives the call, so a keyword left on would carry over into
    // whatever uses it next.
    const ShaderKeywordSet& keywords = GetSharedPassContext()->m_Keywords;
    for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        EXPECT_FALSE(keywords.IsEnabled(k)) << k;

    // A castable main light renders its own map and is the frame's main shadow light.
    lighting.events.clear();
    // With casters the main light keeps its shadow. Its range of 1 gives map 2001, and being
    // directional it is rendered with the screen keyword.
    lighting.castable.insert(&sun);
    lighting.additional.clear();
    EXPECT_EQ(std::vector<std::string>{"main 1 draws shadows"}, Run(true));
    EXPECT_EQ((std::vector<std::string>{"render 1 screen", "store 2001", "release 1"}), lighting.events);

    // Without shadow support nothing is gathered.
    lighting.events.clear();
    // The sun is still castable, so only the missing shadow support can account for the empty
    // event list.
    lighting.shadows = false;
    EXPECT_EQ(std::vector<std::string>{"main none"}, Run(true));
    EXPECT_TRUE(lighting.events.empty());
}
} // namespace

namespace
{
TEST_F(ForwardShaderRenderLoopTest, LightSettingsFlagsAreEachObjectsOwn)
{
    // Has no pass for the forward path, so the object is treated as vertex-lit although the
    // rendering path is forward.
    Shader* vertexOnly =
        MakeForwardShader("Test/VertexOnly", "SubShader { " + MaterialTestPass(LightMode("Vertex")) + " }");
    AddObject(always);     // takes no lights, has no additional pass
    AddObject(vertexOnly); // no forward sub-shader: vertex-lit
    AddObject(forward);
    AddObject(always);
    // Differs from the 0xFFFF that AddObject sets, which is enough for the object to count as
    // lightmapped.
    scene->queue.GetNode(3).lightmapIndex = 0xFFFD;
    const std::vector<std::string> records = Records();
    EXPECT_EQ(4u, records.size());
    // Keyed by node, which here equals the order of adding. The first and last objects share a
    // shader and differ only in the lightmapped bit, so flags carried over from a neighbour would
    // show.
    const std::map<uint32_t, uint8_t> expected = {
        {0, kForwardLightsNone | kForwardLightsNoAdditionalPass},
        {1, kForwardLightsVertexLit},
        {2, 0},
        {3, kForwardLightsLightmapped | kForwardLightsNone | kForwardLightsNoAdditionalPass},
    };
    // The fake fills this map while building blocks, so the comparison also proves that each node
    // was asked for and no other.
    EXPECT_EQ(expected, lighting.settingsFlags);
}
} // namespace

namespace
{
// Writes, per object, which block the draw jobs will read and that block's
// main light and additional lights, then how many blocks the light data holds.
void LogForwardLightBlocks(GfxDeviceAsyncCommand::ArgScratch*, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    // Maps a byte offset to a running number, so the expected text does not depend on how large
    // the blocks are.
    std::map<int32_t, int32_t> blockNumbers;
    for (size_t i = 0; i < loop.objects.size(); ++i)
    {
        const int32_t offset = loop.lightDataOffsets[i];
        // emplace returns the existing entry when the offset is known. A new offset gets the size
        // before insertion, so the numbers go 0, 1, 2 in order of first use.
        const int32_t number = blockNumbers.emplace(offset, static_cast<int32_t>(blockNumbers.size())).first->second;
        const ForwardLightBlock& block = loop.GetLightBlock(static_cast<int32_t>(i));
        std::string line = "obj" + std::to_string(i) + " block" + std::to_string(number) + " main " +
                           (block.mainLight != nullptr ? std::to_string(block.mainLight->range) : "none");
        for (int32_t k = 0; k < block.additionalLightCount; ++k)
            line += " add " + std::to_string(block.GetAdditionalLights()[k]->range);
        g_ForwardJobLog->push_back(line);
    }
    // The light data is an array of 64-bit words, so its length is turned into bytes.
    g_ForwardJobLog->push_back("light data " + std::to_string(loop.lightData.size() * sizeof(uint64_t)) + " bytes");
}

// Objects whose blocks come out alike share the block before them; every
// object still reads exactly the lights chosen for it.
TEST_F(ForwardShaderRenderLoopTest, NeighboursWithTheSameLightsShareOneBlock)
{
    SetForwardDrawJobFunction(&LogForwardLightBlocks);
    const ActiveLight& sun = AddLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f, 0);
    const ActiveLight& lamp = AddLight(kLightPoint, Vector3f(0, 0, 0), 2.0f, 0);
    for (int i = 0; i < 7; ++i)
        AddObject(forward);
    // Objects 2 and 3 have the sun; 4 and 5 also the lamp; 6 none again.
    for (uint32_t node : {2u, 3u, 4u, 5u})
        lighting.mains[objects[node].nodeIndex] = &sun;
    for (uint32_t node : {4u, 5u})
        lighting.additional[objects[node].nodeIndex] = {&lamp};
    // Formatted from the float by the same function the logger uses, so the text matches digit for
    // digit.
    const std::string sunText = std::to_string(sun.range);
    const std::string lampText = std::to_string(lamp.range);
    // Only the block directly before is shared, so object 6 gets a block of its own although it
    // equals block 0. That makes four blocks, and the one with the lamp is larger by one pointer.
    const std::vector<std::string> expected = {
        "obj0 block0 main none",
        "obj1 block0 main none",
        "obj2 block1 main " + sunText,
        "obj3 block1 main " + sunText,
        "obj4 block2 main " + sunText + " add " + lampText,
        "obj5 block2 main " + sunText + " add " + lampText,
        "obj6 block3 main none",
        "light data " + std::to_string(3 * sizeof(ForwardLightBlock) + sizeof(void*) * 1 + sizeof(ForwardLightBlock)) +
            " bytes",
    };
    EXPECT_EQ(expected, Run(false));
}
} // namespace

namespace
{

// Through the real draw job: objects draw in record order and the
// queue-callback nodes at their queues within the call's range.
TEST_F(ForwardShaderRenderLoopTest, DrawsThroughTheDrawJob)
{
    SetForwardDrawJobFunction(nullptr);
    // Shows that null selected the real job; with the logging job the draw callbacks would not
    // run.
    ASSERT_EQ(&ForwardDrawJob, GetForwardDrawJobFunction());
    SharedMaterialData* material = MakeMaterial(always)->AcquireSharedMaterialData();
    // One slot serves all drawn objects. It lives outside the loop over the cases because the
    // nodes keep its address.
    RenderNodeMaterial slot = {material, -1};
    struct Case
    {
        bool opaque;
        std::vector<int16_t> objectQueues;
        std::vector<int32_t> extraQueues;
        std::vector<std::string> draws;
    };
    // Nodes: the objects' first, then the callback nodes.
    const Case cases[] = {
        {true, {2000, 2450}, {2100, 3000}, {"draw 0", "draw 2", "draw 1"}},
        {true, {2000}, {1000, 2200}, {"draw 1", "draw 0", "draw 2"}},
        {false, {3000, 3100}, {2100, 3000, 4000, 5000}, {"draw 3", "draw 0", "draw 1", "draw 4"}},
    };
    for (const Case& c : cases)
    {
        ClearNodes();
        // Objects come before callback nodes, because adding an object resets the number of
        // callback nodes to zero.
        for (int16_t queue : c.objectQueues)
            AddDrawnObject(queue, slot);
        for (int32_t queue : c.extraQueues)
            AddDrawnExtraNode(queue);
        EXPECT_EQ(c.draws, Draws(c.opaque)) << (c.opaque ? "opaque" : "transparent") << " " << c.objectQueues.size();
    }
    // The nodes go first, as they still point to the slot whose material data is released next.
    ClearNodes();
    material->ReleaseWithLabel(kMemMaterial);
}
} // namespace
