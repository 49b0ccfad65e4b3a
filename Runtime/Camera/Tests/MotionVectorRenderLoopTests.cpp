/*
 * Checks the motion-vector pass from its small rules up to whole runs. Plain tests cover the
 * record order, the split into jobs and the depth-mode bits; fixture tests fill a scene queue,
 * call RunMotion and compare what it collected. Draw callbacks write to the job log and the
 * recording device keeps the graphics calls, so a run leaves two traces. RunMotion clears both
 * before it renders and copies the texture's details out before the temporaries are released. One
 * further test calls the draw job directly with a hand-made record.
 */
#include "Runtime/Camera/MotionVectorRenderLoop.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cstdio>

namespace
{
// RunMotion looks the finished texture up under this slot of the render loop's temporaries, so it
// must match the slot the pass renders into.
constexpr int32_t kMotionSlot = 15;
// Serves both as an index into the caps' format table and as the colour format the finished
// texture must report.
constexpr int32_t kHalfRGFormat = 13;

FastPropertyName MotionTestName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Draws with last-position data land here, and the different text tells them from the plain "draw
// N" entries.
void LogAlternativeDraw(const RenderNodeQueue&, uint32_t node, const void*, int32_t)
{
    g_ForwardJobLog->push_back("alt draw " + std::to_string(node));
}

// A batched draw leaves a bare "batch" without a node number, so an expected list of single draws
// fails as soon as records are merged.
void LogBatchedDraw(const RenderNodeQueue&, const BatchDrawRequest&, const void*)
{
    g_ForwardJobLog->push_back("batch");
}

// The offset ends up in row 0, column 3, which is where the job test reads it back to tell its
// matrices apart.
Matrix4x4f MovedAlongX(float x)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, 0, 0));
    return matrix;
}

// A record reaches its sort fields through objectIndex into the object array and from there
// through nodeIndex into the queue, so the rows change nodes and objects and leave the records
// alone.
TEST(MotionVectorOrderTest, FieldsDecideInTurn)
{
    // Extreme values pin the number types: key 1 before 0x80000000 and mesh key 0x80000000 before
    // 3 hold for unsigned compares, while queue -5 before 2000 needs a signed one. In the distance
    // row 1.5 must come before 1.25, so both have to fall into one coarse step; were they split,
    // the smaller one would win.
    struct Case
    {
        const char* what;
        void (*change)(RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b);
        bool aFirst;
    };
    // Each row makes one field decide and a later field point the other way.
    const Case cases[] = {
        {"sorting key",
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         { na.sortingKey = 1, nb.sortingKey = 0x80000000u, a.queue = 2001, b.queue = 2000; },
         true},
        {"queue",
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.queue = -5, b.queue = 2000, a.sortDistance = 1.0f, b.sortDistance = 8.0f; },
         true},
        {"coarse distance",
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.0f, b.sortDistance = 4.0f, a.meshSubsetKey = 0, b.meshSubsetKey = 9; },
         true},
        {"mesh, higher first",
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.meshSubsetKey = 0x80000000u, b.meshSubsetKey = 3, a.sortDistance = 1.0f, b.sortDistance = 1.5f; },
         true},
        {"distance, higher first",
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.5f, b.sortDistance = 1.25f, na.secondarySortValue = 0, nb.secondarySortValue = 9; },
         true},
        {"secondary value, higher first",
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         { na.secondarySortValue = 9, nb.secondarySortValue = 2; },
         true},
        {"object index", [](RenderNode&, RenderNode&, RenderObject&, RenderObject&) {}, true},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode node{};
        queue.GetNodeArray().push_back(node);
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(2, 0);
        RenderObject objects[2] = {};
        objects[0].queue = 2000;
        objects[0].sortDistance = 1.0f;
        // The objects start as copies that differ in nodeIndex alone, so what the row changes is
        // the sole reason for the result. The last row changes nothing and falls through to the
        // object index, 0 before 1.
        objects[1] = objects[0];
        objects[1].nodeIndex = 1;
        c.change(queue.GetNode(0), queue.GetNode(1), objects[0], objects[1]);
        MotionVectorRecord a{};
        MotionVectorRecord b{};
        b.objectIndex = 1;
        const MotionVectorRecordOrder order = {&queue, objects};
        EXPECT_EQ(MotionVectorRecordLess(order, a, b), c.aFirst) << c.what;
        EXPECT_EQ(MotionVectorRecordLess(order, b, a), !c.aFirst) << c.what;
        // A sort needs a strict order. A less-or-equal compare on the last field would pass the
        // two checks above, since a and b have different indexes, and is caught here.
        EXPECT_FALSE(MotionVectorRecordLess(order, a, a)) << c.what;
    }
}

// For 1000 records and 4 workers, 1000 / 4 + 1 gives 251 per job and 1000 / 251 + 1 gives 4 jobs,
// the last with 247 records. For 300 and 8 the share of 38 is raised to 128, so 300 / 128 + 1
// gives 3 jobs. Zero workers count as one, which turns 5000 records into a single job of 5001, and
// an empty list still yields one job.
TEST(MotionVectorJobsTest, OneJobPerWorkerOverAtLeast128Records)
{
    const struct
    {
        int32_t count, workers, jobs, perJob;
    } cases[] = {
        {0, 0, 1, 128}, {0, 6, 1, 128}, {10, 4, 1, 128}, {300, 8, 3, 128}, {1000, 4, 4, 251}, {5000, 0, 1, 5001},
    };
    for (const auto& c : cases)
    {
        int32_t perJob = 0;
        EXPECT_EQ(GetMotionVectorJobRanges(c.count, c.workers, perJob), c.jobs) << c.count << " " << c.workers;
        EXPECT_EQ(perJob, c.perJob) << c.count << " " << c.workers;
    }
}

// The wanted rows have the bits 1 and 4 both set: 5 and 7 pass, 6 has 4 and 2 but lacks 1, and 1
// or 4 alone is not enough.
TEST(MotionVectorJobsTest, DepthAndMotionBitsAreBothNeeded)
{
    for (auto [mode, wanted] : {std::pair{0, false}, {1, false}, {4, false}, {5, true}, {7, true}, {6, false}})
        EXPECT_EQ(CameraWantsMotionVectors(mode), wanted) << mode;
}

// The pass on the recording device with a motion-vector shader of three
// passes in the graphics settings; its camera passes 1 and 2 write the
// stencil references 7 and 9, so the calls tell which one ran.
class MotionVectorLoopTest : public ForwardShaderRenderLoopTest
{
protected:
    // Raises the caps before the base set-up, builds both shaders while the base's device is
    // current, and then makes the recording device current for the runs. Depth mode 5 sets both
    // bits the pass asks for, so each test starts from a state in which the pass runs and takes
    // away what it needs to.
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps outlive the fixture, so the old values are kept for TearDown. The initialisers
        // follow the field order of saved.
        saved = {caps.hasRenderTextures, caps.renderTextureFormatSupported[kHalfRGFormat]};
        caps.hasRenderTextures = true;
        caps.renderTextureFormatSupported[kHalfRGFormat] = true;
        ForwardShaderRenderLoopTest::SetUp();
        SetGfxDevice(&device);
        motionShader = MakeForwardShader("Hidden/TestMotionVectors",
                                         "SubShader { " + MaterialTestPass(LightMode("MotionVectors")) +
                                             MaterialTestPass(StencilRef(7)) + MaterialTestPass(StencilRef(9)) + " }");
        // Its motion-vector pass comes second, which is why the job test below uses pass index 1.
        ownMotion = MakeForwardShader("Test/OwnMotion", "SubShader { " + MaterialTestPass(LightMode("ForwardBase")) +
                                                            MaterialTestPass(LightMode("MotionVectors")) + " }");
        SetGfxDevice(&recording);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(settings);
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        SetMotionShader(motionShader);
        CreateTemporaryRenderTexturePool();
        camera->SetDepthTextureMode(5);
        // Each acquire gives the fixture a reference that TearDown releases; the tests put the
        // bare pointers into their material slots.
        alwaysMaterial = MakeMaterial(always)->AcquireSharedMaterialData();
        ownMaterial = MakeMaterial(ownMotion)->AcquireSharedMaterialData();
    }
    // The nodes go first because they still point at material slots that were locals of the
    // finished test. The caps return to their saved values last, after the base has torn down.
    void TearDown() override
    {
        ClearNodes();
        for (SharedMaterialData* data : {alwaysMaterial, ownMaterial})
            data->ReleaseWithLabel(kMemMaterial);
        DestroyTemporaryRenderTexturePool();
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        ForwardShaderRenderLoopTest::TearDown();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = saved.renderTextures;
        caps.renderTextureFormatSupported[kHalfRGFormat] = saved.halfRG;
    }

    // Passes made with this differ in the reference alone, and the recorded stencil calls show
    // that number.
    static std::string StencilRef(int32_t ref)
    {
        return "Stencil { Ref " + std::to_string(ref) + " Comp Always Pass Replace }";
    }
    // The setting refers to its shader by instance ID, so a null shader is written as ID 0.
    void SetMotionShader(Shader* shader)
    {
        settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors)
            .m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
    }

    // An object whose draws go into the job log; it moved when previous
    // differs from its identity world matrix.
    RenderObject& AddMotionObject(RenderNodeMaterial& slot, Shader* shader, uint32_t flags, const Matrix4x4f& previous)
    {
        RenderObject& object = AddObject(shader);
        RenderNode& node = scene->queue.GetNode(object.nodeIndex);
        // The flags are added with OR, so whatever AddObject put there is kept.
        node.flags |= flags;
        // With identity as the current matrix, previous is the full measure of movement: an offset
        // of 0 means a still object.
        node.worldMatrix.SetIdentity();
        node.previousWorldMatrix = previous;
        node.materialCount = 1;
        // The node keeps the address of slot, not a copy, so the caller's slot must live until the
        // run is over.
        node.materials = &slot;
        node.drawCallback = &LogForwardDraw;
        node.alternativeDrawCallback = &LogAlternativeDraw;
        node.batchDrawCallback = &LogBatchedDraw;
        return object;
    }

    // A plain copy of what a run left behind, still readable when the render loop is gone. If the
    // pass made no texture, made stays false, the sizes stay 0 and both formats stay -1.
    struct Result
    {
        std::vector<std::string> draws;
        std::vector<int32_t> stencilRefs;
        bool made = false;
        int32_t width = 0, height = 0, depthFormat = -1, format = -1;
        TextureID published = 0;
    };

    // Runs the pass once over the objects added so far, handing them in as opaque objects. The
    // result is gathered between RenderMotionVectors and the release of the temporaries, since the
    // texture belongs to the loop's slot and must not be used after that.
    Result RunMotion()
    {
        // Both logs are emptied so that a test looping over cases sees one run at a time.
        jobLog.clear();
        recording.calls.clear();
        RenderLoop* renderLoop = CreateRenderLoop();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, renderLoop);
        context->m_WorldToCameraMatrix.SetIdentity();
        for (const RenderObject& object : objects)
            context->m_OpaqueObjects.push_back(object);
        RenderMotionVectors(*context);
        Result result;
        result.draws = jobLog;
        for (const std::string& call : recording.calls)
        {
            int32_t ref = 0;
            char state[32] = {};
            // Calls with reference 0 are dropped, so what remains is the 7 or 9 of a camera pass.
            // The width 31 leaves room for the terminating zero in the 32-byte buffer.
            if (std::sscanf(call.c_str(), "SetStencilState %31s %d", state, &ref) == 2 && ref != 0)
                result.stencilRefs.push_back(ref);
        }
        if (RenderTexture* texture = renderLoop->GetTemporary(kMotionSlot))
        {
            result.made = true;
            result.width = texture->GetWidth();
            result.height = texture->GetHeight();
            result.depthFormat = texture->GetDepthFormat();
            result.format = texture->GetColorFormat();
        }
        // Read even when no texture was made, because the tests for a skipped pass compare what is
        // still published.
        result.published = PublishedTexture();
        ReleaseRenderLoopTemporaries(*renderLoop);
        DeleteRenderLoop(renderLoop);
        return result;
    }

    static TextureID PublishedTexture()
    {
        const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
        // A negative offset means the sheet has no such texture property. The result is then a
        // default TextureID, so a property that was never set and one that was cleared look the
        // same to the tests.
        const int32_t offset = globals.GetTextureValueOffset(MotionTestName("_CameraMotionVectorsTexture"));
        return offset >= 0 ? globals.GetTextureEntryAt(offset).texID : TextureID();
    }

    RenderTexture* MakeTarget(int32_t width, int32_t height, int32_t antiAliasing)
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetAntiAliasing(antiAliasing);
        texture->AwakeAfterLoad(4);
        made.push_back(texture);
        return texture;
    }

    Shader* motionShader = nullptr;
    Shader* ownMotion = nullptr;
    GraphicsSettings* settings = nullptr;
    SharedMaterialData* alwaysMaterial = nullptr;
    SharedMaterialData* ownMaterial = nullptr;
    struct
    {
        bool renderTextures;
        bool halfRG;
    } saved = {};
};

// Three things make an object draw: movement beyond the tolerance, a motion-vector pass in its own
// shader, or last-position data. The first two also need the motion-vectors flag, as the rows
// without it show. The rows place the tolerance above an offset of 5e-6 and below 0.1.
TEST_F(MotionVectorLoopTest, ObjectsDrawWhenTheyMovedOrAskForIt)
{
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    RenderNodeMaterial ownSlot = {ownMaterial, -1};
    const Matrix4x4f still = MovedAlongX(0.0f);
    struct Case
    {
        const char* what;
        bool ownPass;
        uint32_t flags;
        Matrix4x4f previous;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"still", false, kMotionVectorsFlag, still, {}},
        {"moved", false, kMotionVectorsFlag, MovedAlongX(0.1f), {"draw 0"}},
        {"moved less than the tolerance", false, kMotionVectorsFlag, MovedAlongX(5e-6f), {}},
        {"moved, motion vectors off", false, 0, MovedAlongX(0.1f), {}},
        {"still with its own pass", true, kMotionVectorsFlag, still, {"draw 0"}},
        {"own pass, motion vectors off", true, 0, still, {}},
        {"still with last-position data", false, kMotionVectorsFlag | kHasLastPositionDataFlag, still, {"alt draw 0"}},
    };
    for (const Case& c : cases)
    {
        // Removes the last row's node, so that the new object is node 0 as the expected text says.
        ClearNodes();
        // Slot and shader are switched together, since the slot's material data was made from that
        // same shader.
        AddMotionObject(c.ownPass ? ownSlot : alwaysSlot, c.ownPass ? ownMotion : always, c.flags, c.previous);
        const Result result = RunMotion();
        EXPECT_EQ(result.draws, c.draws) << c.what;
        // The camera pass runs whatever the objects do.
        EXPECT_TRUE(result.made) << c.what;
        EXPECT_EQ(result.format, kHalfRGFormat) << c.what;
    }
}

TEST_F(MotionVectorLoopTest, RecordsAreDrawnOneByOneInTheirOrder)
{
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    RenderNodeMaterial ownSlot = {ownMaterial, -1};
    // Same material and pass for the first three: still never batched.
    AddMotionObject(alwaysSlot, always, kMotionVectorsFlag, MovedAlongX(1.0f));
    AddMotionObject(alwaysSlot, always, kMotionVectorsFlag, MovedAlongX(1.0f));
    AddMotionObject(alwaysSlot, always, kMotionVectorsFlag, MovedAlongX(1.0f));
    AddMotionObject(ownSlot, ownMotion, kMotionVectorsFlag, MovedAlongX(0.0f));
    scene->queue.GetNode(2).sortingKey = 0; // before the others' key
    // Node 2 has the lowest key and comes first. The others tie at 5, so later fields settle them,
    // and the equal records 0 and 1 keep the order in which they were added.
    for (uint32_t n : {0u, 1u, 3u})
        scene->queue.GetNode(n).sortingKey = 5;
    const Result result = RunMotion();
    EXPECT_EQ(result.draws, (std::vector<std::string>{"draw 2", "draw 0", "draw 1", "draw 3"}));
}

// With a plain target the motion texture takes the target's size, has no depth buffer, and camera
// pass 1 runs. Without a target, or with a 4x antialiased one, it gets a depth-stencil buffer and
// camera pass 2 runs, at 64 by 32 even though the antialiased target is 128 by 64.
TEST_F(MotionVectorLoopTest, TheTargetDecidesTheDepthAndTheCameraPass)
{
    RenderTexture* plain = MakeTarget(128, 64, 1);
    RenderTexture* multisampled = MakeTarget(128, 64, 4);
    struct Case
    {
        const char* what;
        RenderTexture* target;
        int32_t width, height, depthFormat, stencilRef;
    };
    const Case cases[] = {
        {"back buffer", nullptr, 64, 32, kRTDepth24Stencil, 9},
        {"target texture", plain, 128, 64, kRTDepthNone, 7},
        {"4x antialiased target", multisampled, 64, 32, kRTDepth24Stencil, 9},
    };
    for (const Case& c : cases)
    {
        camera->SetCurrentTargetTexture(c.target);
        const Result result = RunMotion();
        ASSERT_TRUE(result.made) << c.what;
        EXPECT_EQ(result.width, c.width) << c.what;
        EXPECT_EQ(result.height, c.height) << c.what;
        EXPECT_EQ(result.depthFormat, c.depthFormat) << c.what;
        // Comparing the whole list also shows that a single camera pass ran, not both in turn.
        EXPECT_EQ(result.stencilRefs, std::vector<int32_t>{c.stencilRef}) << c.what;
        EXPECT_NE(result.published, TextureID()) << c.what;
    }
    camera->SetCurrentTargetTexture(nullptr);
}

// Any missing piece: nothing made or drawn, the published texture stays.
TEST_F(MotionVectorLoopTest, AMissingPieceSkipsThePass)
{
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    // This moved object would draw if the pass ran, which gives the empty draw list below its
    // meaning.
    AddMotionObject(alwaysSlot, always, kMotionVectorsFlag, MovedAlongX(1.0f));
    // Set as the published texture before each run; finding its ID afterwards shows that the pass
    // left the property alone.
    RenderTexture* previous = MakeTarget(8, 8, 1);
    SetGfxDevice(&device);
    // Each of these two shaders fails on one condition: the first has a motion-vector pass but
    // fewer than three passes, the second has three passes but none tagged as motion vectors.
    Shader* twoPasses =
        MakeForwardShader("Hidden/TwoPassMotion",
                          "SubShader { " + MaterialTestPass(LightMode("MotionVectors")) + MaterialTestPass("") + " }");
    Shader* noMotionPass =
        MakeForwardShader("Hidden/NoMotionPass",
                          "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + MaterialTestPass("") + " }");
    SetGfxDevice(&recording);
    GraphicsCaps& caps = GetGraphicsCaps();
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"depth only", [&] { camera->SetDepthTextureMode(1); }},
        {"no half-float RG textures", [&] { caps.renderTextureFormatSupported[kHalfRGFormat] = false; }},
        {"setting off", [&] { setting.m_Mode = 0; }},
        {"no shader", [&] { SetMotionShader(nullptr); }},
        {"two passes", [&] { SetMotionShader(twoPasses); }},
        {"no motion-vector pass", [&] { SetMotionShader(noMotionPass); }},
    };
    for (const Case& c : cases)
    {
        GetSharedPassContext()->m_Properties.SetTexture(MotionTestName("_CameraMotionVectorsTexture"), previous);
        c.change();
        const Result result = RunMotion();
        EXPECT_FALSE(result.made) << c.what;
        EXPECT_TRUE(result.draws.empty()) << c.what;
        EXPECT_TRUE(result.stencilRefs.empty()) << c.what;
        EXPECT_EQ(result.published, previous->GetTextureID()) << c.what;
        // Undoes the changes of every row, not just the current one, so that each row starts with
        // a single piece missing.
        camera->SetDepthTextureMode(5);
        caps.renderTextureFormatSupported[kHalfRGFormat] = true;
        setting.m_Mode = 1;
        SetMotionShader(motionShader);
    }
}

// The draw job on its own, one record: what the object's draw sees.
TEST_F(MotionVectorLoopTest, TheJobSetsPerObjectValues)
{
    RenderNodeMaterial ownSlot = {ownMaterial, -1};
    struct Case
    {
        const char* what;
        uint32_t flags;
        float lodFade;
        const char* draw;
        float hasLastPosition;
        Vector4f fade;
        int32_t keyword; // -1 none
    };
    // A fade of 0 leaves the vector at zero and both keywords off. The values 0.4 and -0.4 give
    // the same vector, and the sign shows in the keyword: crossfade for positive, percentage for
    // negative.
    const Case cases[] = {
        {"plain", 0, 0.0f, "draw 0", 0.0f, Vector4f(0, 0, 0, 0), -1},
        {"last-position data", kHasLastPositionDataFlag, 0.0f, "alt draw 0", 1.0f, Vector4f(0, 0, 0, 0), -1},
        {"fading in", 0, 0.4f, "draw 0", 0.0f, Vector4f(1, 0.9375f, 0, 0), kKeywordLODFadeCrossfade},
        {"fading out", 0, -0.4f, "draw 0", 0.0f, Vector4f(1, 0.9375f, 0, 0), kKeywordLODFadePercentage},
    };
    // Pass 1 is the one tagged MotionVectors. The record carries both the pass and its index, and
    // the two have to name the same pass.
    Shadeform::Pass& pass = ownMotion->GetRuntimeShader()->GetSubShader(0).GetPass(1);
    for (const Case& c : cases)
    {
        ClearNodes();
        RenderObject& object = AddMotionObject(ownSlot, ownMotion, kMotionVectorsFlag | c.flags, MovedAlongX(2.0f));
        scene->queue.GetNode(0).lodFade = c.lodFade;
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, nullptr);
        // This extra reference goes with the loop, which is released at the end of the row; the
        // fixture's own reference must last until TearDown.
        ownMaterial->AddRef();
        auto* loop = KavelNew<MotionVectorRenderLoop>(kMemTempJobAlloc, *context, ownMaterial);
        loop->objects.push_back(object);
        MotionVectorRecord record{};
        record.materialData = ownMaterial;
        record.shader = ownMotion;
        record.pass = &pass;
        record.passIndex = 1;
        // The offsets 3, 2 and 4 are distinct, so a matrix stored under the wrong property name
        // shows up in the checks.
        record.previousViewProjection = MovedAlongX(3.0f);
        record.previousObjectMatrix = MovedAlongX(2.0f);
        record.nonJitteredViewProjection = MovedAlongX(4.0f);
        loop->records.push_back(record);
        auto* scratch = KavelNew<MotionVectorRenderLoopScratch>(kMemTempJobAlloc, *context, *GetSharedPassContext());
        // The list holds one record, so an end of 1 stops the job right after it.
        scratch->endRecord = 1;
        scratch->device = &recording;
        jobLog.clear();
        RenderMotionVectorsJob(scratch, loop);

        EXPECT_EQ(jobLog, std::vector<std::string>{c.draw}) << c.what;
        // This refers into scratch, so the checks on properties and keywords must finish before
        // scratch is released.
        const ShaderPropertySheet& sheet = scratch->passContext.m_Properties;
        const auto floatOf = [&](const char* name)
        { return sheet.GetValueAt<float>(sheet.GetFloatValueOffset(MotionTestName(name))); };
        const auto matrixOf = [&](const char* name)
        { return sheet.GetValueAt<Matrix4x4f>(sheet.GetMatrixValueOffset(MotionTestName(name))).Get(0, 3); };
        EXPECT_EQ(floatOf("_HasLastPositionData"), c.hasLastPosition) << c.what;
        EXPECT_EQ(floatOf("_MotionVectorDepthBias"), -0.001f) << c.what;
        EXPECT_EQ(matrixOf("_PreviousVP"), 3.0f) << c.what;
        EXPECT_EQ(matrixOf("_PreviousM"), 2.0f) << c.what;
        EXPECT_EQ(matrixOf("_NonJitteredVP"), 4.0f) << c.what;
        // The fade reaches the device as a builtin value, unlike the floats and matrices above,
        // which are read from the property sheet.
        const Vector4f fade = recording.GetBuiltinValues().vectors[kBuiltinVectorLODFade];
        EXPECT_EQ(fade, c.fade) << c.what;
        for (int32_t keyword : {kKeywordLODFadeCrossfade, kKeywordLODFadePercentage})
            EXPECT_EQ(scratch->passContext.m_Keywords.IsEnabled(keyword), keyword == c.keyword) << c.what;

        // Released in reverse order of creation, since the loop and the scratch were both built
        // from the context.
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
        loop->ReleaseWithLabel(kMemTempJobAlloc);
        context->ReleaseWithLabel(kMemTempJobAlloc);
    }
}
} // namespace

namespace
{
// Without a texture from the pool nothing is drawn over the camera's target.
TEST_F(MotionVectorLoopTest, WithoutATextureNothingIsDrawn)
{
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    AddMotionObject(alwaysSlot, always, kMotionVectorsFlag, MovedAlongX(1.0f));
    RenderTexture* previous = MakeTarget(8, 8, 1);
    GetSharedPassContext()->m_Properties.SetTexture(MotionTestName("_CameraMotionVectorsTexture"), previous);
    // Without the pool the pass cannot get a texture, although its other conditions hold.
    DestroyTemporaryRenderTexturePool();
    const Result result = RunMotion();
    // The pool must exist again before TearDown, which destroys it once more.
    CreateTemporaryRenderTexturePool();
    EXPECT_FALSE(result.made);
    EXPECT_TRUE(result.draws.empty());
    EXPECT_TRUE(result.stencilRefs.empty());
    // A pass skipped for a missing piece leaves the earlier texture published; this path ends with
    // the property cleared instead.
    EXPECT_EQ(result.published, TextureID());
}
} // namespace
