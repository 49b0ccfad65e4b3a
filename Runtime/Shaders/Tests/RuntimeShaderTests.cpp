/*
 * Exercises sub-shaders and runtime shaders put together by hand from passes, without parsing any
 * text. The tests follow a shader's life: unsupported passes and sub-shaders are removed, pass
 * info is gathered from tags, a sub-shader is chosen per render path and LOD, and fallbacks,
 * dependencies and state sets are resolved. The fixture's helpers return raw pointers, and adding
 * a pass or sub-shader hands it over to its new parent. Derived values such as queue, path mask
 * and active index are computed on request, so UpdatePassInfo or ChooseSubShaders has to run again
 * after a tag or LOD changes.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderBuildTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace Shadeform;

namespace
{
struct RuntimeShaderTest : ::testing::Test
{
    void SetUp() override
    {
        InitializeShaderTagRegistry();
        // The log messages checked below quote this name.
        SetCurrentShaderName("Test/Shader");
        InitGlobalMaximumShaderLODOnce();
        // Some tests lower the limit and do not restore it; setting it here makes every test start
        // without one.
        SetGlobalMaximumShaderLOD(INT_MAX);
    }
    void TearDown() override
    {
        CleanupGlobalMaximumShaderLOD();
        CleanupShaderTagRegistry();
    }

    static int32_t Tag(const char* text) { return GetShaderTagRegistry()->GetID(text); }

    // A normal pass with vertex and fragment programs; unsupported ones use
    // a blend operation the test caps lack, which removes them silently.
    static Pass* MakePass(const char* lightMode, bool supported = true, const char* name = "")
    {
        // The caller owns the returned pass: it either goes to AddPass, which takes over the
        // reference, or has to be released by hand.
        Pass* pass = Pass::Create(kPassKindNormal);
        pass->m_Name = name;
        if (lightMode != nullptr)
            pass->m_Tags[kShaderTagLightMode] = Tag(lightMode);
        for (int32_t stage : {kShaderVertex, kShaderFragment})
        {
            Program* program = MakeSharedProgram();
            // AddProgram takes a reference of its own, so the creating one is released right away
            // and the pass alone keeps the program alive.
            pass->m_State.AddProgram(stage, program);
            program->ReleaseWithLabel(kMemShader);
        }
        if (!supported)
            pass->m_State.blendOp = ShaderStateValue::Constant(1.0f);
        // Parsing turns the LightMode tag into the light mode of the state, so it has to follow
        // the assignment of the tag.
        pass->ParseTags();
        return pass;
    }
    static SubShader* MakeSubShader(std::initializer_list<Pass*> passes, int32_t lod = 0)
    {
        // The sub-shader is allocated under the shader label because a RuntimeShader takes it over
        // in AddSubShader.
        SubShader* subShader = KavelNew<SubShader>(kMemShader);
        for (Pass* pass : passes)
            subShader->AddPass(pass);
        subShader->m_LOD = lod;
        return subShader;
    }
    static std::vector<std::string> LightModes(const SubShader& subShader)
    {
        std::vector<std::string> out;
        // The names come back in upper case, so a pass tagged "ForwardBase" is listed as
        // "FORWARDBASE".
        for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
            out.push_back(GetShaderLightModeName(subShader.GetPass(i).m_State.lightMode));
        return out;
    }

    // Each test gets its own copy with the fixture, so changing a capability in one test does not
    // reach the next.
    GraphicsCaps caps; // no blend subtraction
};
} // namespace

TEST_F(RuntimeShaderTest, UnsupportedPassesTakeTheirLightModeAndRenderPathAlong)
{
    struct PassSpec
    {
        const char* lightMode;
        bool supported;
    };
    struct Case
    {
        const char* what;
        std::vector<PassSpec> passes;
        // The expected return value. When it is false the whole sub-shader is unusable, and the
        // passes left in it are not compared.
        bool kept;
        std::vector<std::string> remaining;
        bool allRemovedMessage;
    };
    // An unsupported pass without a light mode, or one for Vertex, drops the sub-shader at once
    // and without a message, even beside a supported pass. An unsupported ForwardBase takes
    // ForwardAdd along, as both belong to the forward path, but leaves ShadowCaster and Deferred.
    // An unsupported ShadowCaster takes only the other pass of that same light mode.
    const Case cases[] = {
        {"vertex pass: dropped silently", {{"Vertex", false}, {"ForwardBase", true}}, false, {}, false},
        {"no light mode: dropped silently", {{"ForwardBase", true}, {nullptr, false}}, false, {}, false},
        {"forward base takes forward add", {{"ForwardBase", false}, {"ForwardAdd", true}}, false, {}, true},
        {"other paths stay",
         {{"ForwardAdd", true}, {"ForwardBase", false}, {"ShadowCaster", true}, {"Deferred", true}},
         true,
         {"SHADOWCASTER", "DEFERRED"},
         false},
        {"a light mode outside the paths goes alone",
         {{"ShadowCaster", false}, {"ForwardBase", true}, {"ShadowCaster", true}},
         true,
         {"FORWARDBASE"},
         false},
        {"all supported", {{"ForwardBase", true}, {"Always", true}}, true, {"FORWARDBASE", "ALWAYS"}, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        SubShader subShader;
        for (const PassSpec& p : c.passes)
            subShader.AddPass(MakePass(p.lightMode, p.supported));
        EXPECT_EQ(subShader.RemoveUnsupportedPasses(caps), c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_EQ(LightModes(subShader), c.remaining) << c.what;
        }
        // The message belongs to the case where removal by path leaves nothing, and it has to
        // appear exactly once.
        EXPECT_EQ(log.Count("Unsupported: 'Test/Shader' - All passes removed\n"), c.allRemovedMessage ? 1 : 0)
            << c.what;
        EXPECT_EQ(log.Count("WARNING: Shader "), c.allRemovedMessage ? 1 : 0) << c.what;
    }
}

TEST_F(RuntimeShaderTest, ShadowCasterIndexFollowsRemovals)
{
    SubShader subShader;
    subShader.AddPass(MakePass("ForwardBase", false));
    subShader.AddPass(MakePass("Deferred"));
    subShader.AddPass(MakePass("ShadowCaster"));
    // The index is set by hand, as UpdatePassInfo is not run here. Removing the pass at index 0
    // has to shift it from 2 to 1, or it would point past the last pass.
    subShader.m_ShadowCasterPass = 2;
    EXPECT_TRUE(subShader.RemoveUnsupportedPasses(caps));
    EXPECT_EQ(subShader.m_ShadowCasterPass, 1);
}

TEST_F(RuntimeShaderTest, PassSupportByKindAndPrograms)
{
    LogCapture log;
    Pass* unsupportedKind = Pass::Create(kPassKindUnsupported);
    EXPECT_FALSE(unsupportedKind->IsSupported(caps));
    // This pass never joins a sub-shader, so the test gives its reference back itself.
    unsupportedKind->Release();

    Pass* grab = Pass::Create(kPassKindGrab);
    EXPECT_TRUE(grab->IsSupported(caps));
    caps.maxRenderTargets = 0;
    EXPECT_FALSE(grab->IsSupported(caps));
    // Restoring the render target count leaves the missing render textures as the only reason for
    // the next refusal.
    caps.maxRenderTargets = 1;
    caps.hasRenderTextures = false;
    EXPECT_FALSE(grab->IsSupported(caps));
    grab->Release();
    // Refusing a grab pass or a pass of unsupported kind logs nothing, unlike the missing programs
    // below.
    EXPECT_TRUE(log.lines().empty());

    for (int32_t missing : {kShaderVertex, kShaderFragment})
    {
        Pass* pass = Pass::Create(kPassKindNormal);
        pass->m_Name = "P";
        Program* program = MakeSharedProgram();
        // The program goes to the stage that is not missing, so each round leaves exactly one
        // stage empty.
        pass->m_State.AddProgram(missing == kShaderVertex ? kShaderFragment : kShaderVertex, program);
        program->ReleaseWithLabel(kMemShader);
        EXPECT_FALSE(pass->IsSupported(caps));
        pass->Release();
    }
    // Each of the two refused passes logs one warning header and one line naming the missing
    // stage.
    EXPECT_EQ(log.Count("WARNING: Shader "), 2);
    EXPECT_EQ(log.Count("Unsupported: 'Test/Shader' - Pass 'P' has no vertex shader\n"), 1);
    EXPECT_EQ(log.Count("Unsupported: 'Test/Shader' - Pass 'P' has no fragment shader\n"), 1);
}

TEST_F(RuntimeShaderTest, PassInfoGathersPathsLightingAndShadows)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> lightModes; // "" for no LightMode tag
        // One bit per render path: vertex lit 1, lightmapped vertex lit 2, forward 4, prepass 8,
        // deferred 16, motion vectors 32. Passes without a light mode or with Always serve vertex
        // lit and forward, 1 + 4 = 5, but only while no other pass names a path: Always beside
        // Deferred gives 16.
        int32_t mask;
        bool lighting;
        bool forwardAdd;
        // The index of the shadow caster pass, or -1 without one. The prepass case writes the
        // light mode in lower case and still expects 2, so the match ignores case.
        int32_t shadowCaster;
    };
    const Case cases[] = {
        {"no light mode", {""}, 5, false, false, -1},
        {"always and shadow caster", {"Always", "ShadowCaster"}, 5, false, false, 1},
        {"forward", {"ForwardBase", "ForwardAdd"}, 4, true, true, -1},
        {"vertex lit", {"Vertex"}, 1, true, false, -1},
        {"lightmapped vertex lit only", {"VertexLM"}, 2, false, false, -1},
        {"deferred and always", {"Always", "Deferred"}, 16, false, false, -1},
        {"prepass", {"PrepassBase", "PrepassFinal", "shadowcaster"}, 8, true, false, 2},
        {"motion vectors", {"MotionVectors"}, 32, false, false, -1},
    };
    for (const Case& c : cases)
    {
        SubShader subShader;
        for (const char* mode : c.lightModes)
            subShader.AddPass(MakePass(*mode ? mode : nullptr));
        subShader.UpdatePassInfo();
        EXPECT_EQ(subShader.m_RenderPathMask, c.mask) << c.what;
        EXPECT_EQ(subShader.m_HasLightingPasses, c.lighting) << c.what;
        EXPECT_EQ(subShader.m_HasForwardAdd, c.forwardAdd) << c.what;
        EXPECT_EQ(subShader.m_ShadowCasterPass, c.shadowCaster) << c.what;
        EXPECT_FALSE(subShader.m_ForwardAddHandlesShadows) << c.what;
        EXPECT_TRUE(subShader.m_CastsShadows) << c.what;
        EXPECT_EQ(subShader.m_Queue, -1) << c.what;
    }

    // Forward-add shadows come from a shadow variant or the SHADOWSUPPORT tag.
    for (int way = 0; way < 2; ++way)
    {
        SubShader subShader;
        Pass* add = MakePass("ForwardAdd");
        if (way == 0)
        {
            // A program with two variants, one of them with an extra keyword, is enough to mark
            // the pass as handling shadows; the other round uses the tag instead.
            Program* shadows = MakeSharedProgram({Keys({}), Keys({6})}, kShaderFragment);
            add->m_State.AddProgram(kShaderFragment, shadows);
            shadows->ReleaseWithLabel(kMemShader);
        }
        else
            add->m_Tags[kShaderTagShadowSupport] = Tag("true");
        subShader.AddPass(add);
        subShader.UpdatePassInfo();
        EXPECT_TRUE(subShader.m_ForwardAddHandlesShadows) << way;
    }

    LogCapture log;
    SubShader subShader;
    Pass* base = MakePass("ForwardBase");
    base->m_Tags[kShaderTagPassFlags] = Tag("OnlyDirectional");
    // MakePass parsed the tags before the pass flags were added, so they have to be parsed a
    // second time.
    base->ParseTags();
    subShader.AddPass(base);
    subShader.m_Tags[kShaderTagForceNoShadowCasting] = Tag("True");
    subShader.m_Tags[kShaderTagQueue] = Tag("Transparent+1");
    subShader.UpdatePassInfo();
    EXPECT_TRUE(subShader.m_ForwardBaseOnlyDirectional);
    EXPECT_FALSE(subShader.m_CastsShadows);
    // The Transparent queue is 3000, and the +1 is added to it.
    EXPECT_EQ(subShader.m_Queue, 3001);
    subShader.m_Tags[kShaderTagQueue] = Tag("Later");
    subShader.UpdatePassInfo();
    // An unknown queue name replaces the earlier 3001 with -1, so no stale value survives, and an
    // error is logged.
    EXPECT_EQ(subShader.m_Queue, -1);
    EXPECT_TRUE(log.Contains("Undefined Queue: 'Later'", kConsoleError)) << log.lines().size();
}

TEST_F(RuntimeShaderTest, SubShadersAreChosenPerRenderPathAndLOD)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> subShaders; // light modes per sub-shader
        // One entry per sub-shader, matched by index, so both lists must have the same length.
        std::vector<int32_t> lods;
        // -1 means the shader sets no limit of its own, which leaves the global one; SetUp has
        // opened that fully.
        int32_t maximumLOD;
        int32_t active;
        // The sub-shader index for each render path, or -1. Slot n belongs to bit n of the path
        // mask, so slot 2 is forward and slot 4 deferred.
        std::vector<int32_t> paths;
    };
    // Order in the shader counts. A Deferred sub-shader followed by a ForwardBase one fills slots
    // 4 and 2, but a Deferred one behind ForwardBase gets no slot. VertexLM behind Vertex does
    // keep slot 1. When no sub-shader is within the LOD, the active index is still 0 and only the
    // slots, all -1, show that nothing was chosen.
    const Case cases[] = {
        {"deferred first, then forward", {{"Deferred"}, {"ForwardBase"}}, {100, 100}, -1, 0, {-1, -1, 1, -1, 0, -1}},
        {"forward first: deferred is worse", {{"ForwardBase"}, {"Deferred"}}, {0, 0}, -1, 0, {-1, -1, 0, -1, -1, -1}},
        {"LOD above the maximum is skipped",
         {{"ForwardBase"}, {"ForwardBase"}},
         {300, 100},
         200,
         1,
         {-1, -1, 1, -1, -1, -1}},
        {"nothing within the LOD", {{"ForwardBase"}}, {300}, 200, 0, {-1, -1, -1, -1, -1, -1}},
        {"lightmapped vertex lit keeps a later sub-shader",
         {{"Vertex"}, {"VertexLM"}},
         {0, 0},
         -1,
         0,
         {0, 1, -1, -1, -1, -1}},
        {"no light mode serves vertex lit and forward",
         {{"Always"}, {"Deferred"}},
         {0, 0},
         -1,
         0,
         {0, -1, 0, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        RuntimeShader shader;
        for (size_t k = 0; k < c.subShaders.size(); ++k)
        {
            SubShader* subShader = MakeSubShader({}, c.lods[k]);
            for (const char* mode : c.subShaders[k])
                subShader->AddPass(MakePass(mode));
            shader.AddSubShader(subShader);
        }
        shader.m_MaximumLOD = c.maximumLOD;
        shader.ChooseSubShaders();
        EXPECT_EQ(shader.m_ActiveSubShader, c.active) << c.what;
        EXPECT_EQ(std::vector<int32_t>(shader.m_RenderPathSubShaders, shader.m_RenderPathSubShaders + 6), c.paths)
            << c.what;
    }

    // The global maximum applies without a maximum of the shader's own.
    RuntimeShader shader;
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}, 300));
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}, 100));
    SetGlobalMaximumShaderLOD(200);
    shader.ChooseSubShaders();
    // 300 is above the global limit of 200 and 100 is not, so the second sub-shader becomes
    // active.
    EXPECT_EQ(shader.m_ActiveSubShader, 1);
    // A sub-shader without passes is never chosen.
    RuntimeShader empty;
    empty.AddSubShader(MakeSubShader({}));
    empty.AddSubShader(MakeSubShader({MakePass(nullptr)}));
    empty.ChooseSubShaders();
    // Index 1 shows that the empty sub-shader in front was passed over, though its LOD was no
    // obstacle.
    EXPECT_EQ(empty.m_ActiveSubShader, 1);
}

TEST_F(RuntimeShaderTest, TheActiveSubShaderGivesQueueProjectorAndBatching)
{
    struct Case
    {
        const char* queue;
        const char* projector;
        const char* batching;
        int32_t expectedQueue;
        bool ignoreProjector;
        int32_t batchingMode;
    };
    // Overlay is 4000, so "Overlay-5" gives 3995. A missing or unknown queue falls back to 2000.
    // For batching, "true" gives 1, "LodFading" gives 2, and a missing or other value gives 0.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 2000, false, 0},
        {"Overlay-5", "True", "true", 3995, true, 1},
        {"Nowhere", "false", "LodFading", 2000, false, 2},
        {"AlphaTest", nullptr, "no", 2450, false, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        RuntimeShader shader;
        shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}, 500)); // skipped by LOD
        SubShader* active = MakeSubShader({MakePass("ForwardBase")});
        if (c.queue)
            active->m_Tags[kShaderTagQueue] = Tag(c.queue);
        if (c.projector)
            active->m_Tags[kShaderTagIgnoreProjector] = Tag(c.projector);
        if (c.batching)
            active->m_Tags[Tag("DisableBatching")] = Tag(c.batching);
        shader.AddSubShader(active);
        // The queue goes on the skipped sub-shader to show that it does not leak into the shader's
        // own queue, while GetSubShaderQueue(0) still reports its 1000.
        shader.GetSubShader(0).m_Tags[kShaderTagQueue] = Tag("Background");
        shader.m_MaximumLOD = 200;
        shader.ChooseSubShaders();
        ASSERT_EQ(shader.m_ActiveSubShader, 1);
        EXPECT_EQ(shader.m_Queue, c.expectedQueue) << (c.queue ? c.queue : "none");
        EXPECT_EQ(shader.m_IgnoreProjector, c.ignoreProjector);
        EXPECT_EQ(shader.m_BatchingMode, c.batchingMode);
        EXPECT_EQ(shader.GetSubShaderQueue(0), 1000);
        // Index 2 lies past the last sub-shader, and the shader's queue is the answer there.
        EXPECT_EQ(shader.GetSubShaderQueue(2), shader.m_Queue);
        EXPECT_EQ(shader.GetSubShaderQueue(1), c.expectedQueue);
        // The shader's message and the sub-shader's, both for the bad value.
        EXPECT_EQ(log.Count("Undefined Queue: 'Nowhere'"), c.queue && std::string(c.queue) == "Nowhere" ? 2 : 0);
    }
}

TEST_F(RuntimeShaderTest, TagsAreFoundInTheActiveOrTheFirstSubShader)
{
    RuntimeShader shader;
    // Without any sub-shader the lookup gives -1.
    EXPECT_EQ(shader.GetTag(kShaderTagQueue, false), -1);
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}));
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}));
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase")}));
    const int32_t key = Tag("RenderType");
    shader.GetSubShader(1).m_Tags[key] = Tag("Opaque");
    shader.GetSubShader(2).m_Tags[key] = Tag("Cutout");
    shader.ChooseSubShaders();
    ASSERT_EQ(shader.m_ActiveSubShader, 0);
    // With true only the active sub-shader, index 0, is searched, and it has no RenderType. With
    // false the search goes on through the others in order and meets Opaque at index 1 before
    // Cutout at index 2.
    EXPECT_EQ(shader.GetTag(key, true), -1);
    EXPECT_EQ(shader.GetTag(key, false), Tag("Opaque"));
    shader.m_MaximumLOD = -1;
    shader.GetSubShader(0).m_LOD = 10;
    SetGlobalMaximumShaderLOD(5);
    // The LOD of 10 is now above the global limit of 5, but the active index only moves once the
    // choice is made again. The active sub-shader then has the tag itself.
    shader.ChooseSubShaders();
    ASSERT_EQ(shader.m_ActiveSubShader, 1);
    EXPECT_EQ(shader.GetTag(key, true), Tag("Opaque"));
}

TEST_F(RuntimeShaderTest, FallbackAppendsSharedCopiesOrSaysWhyNot)
{
    RuntimeShader fallback;
    SubShader* source = MakeSubShader({MakePass("ForwardBase", true, "Base"), MakePass("ShadowCaster")}, 150);
    source->m_Tags[kShaderTagQueue] = Tag("Transparent");
    source->m_CastsShadows = false;
    fallback.AddSubShader(source);
    fallback.ChooseSubShaders();
    // The source has its computed values by now. That matters below, where the copy's -1 and 0
    // show that these are not taken over.
    ASSERT_EQ(source->m_Queue, 3000);
    ASSERT_EQ(source->m_RenderPathMask, 4);

    FakeLookup lookup;
    lookup.shaders["Good"] = &fallback;
    // Known to the lookup but without a shader, in contrast to "Gone", which it does not know; the
    // two give different messages.
    lookup.shaders["Bare"] = nullptr;
    struct Case
    {
        const char* fallbackName;
        int32_t subShaders;
        const char* message;
    };
    const Case cases[] = {
        {"", 1, nullptr},
        {"Good", 2, nullptr},
        {"Bare", 1, "Shader 'Test/Shader': failed to set fallback shader 'Bare'\n"},
        {"Gone", 1, "Shader 'Test/Shader': fallback shader 'Gone' not found\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        RuntimeShader shader;
        shader.AddSubShader(MakeSubShader({MakePass("Deferred")}));
        shader.m_FallbackName = c.fallbackName;
        shader.ResolveFallback(lookup);
        EXPECT_EQ(shader.GetSubShaderCount(), c.subShaders) << c.fallbackName;
        EXPECT_EQ(log.lines().size(), c.message ? 1u : 0u) << c.fallbackName;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.fallbackName;
        }
        if (c.subShaders == 2)
        {
            const SubShader& copy = shader.GetSubShader(1);
            EXPECT_EQ(copy.GetPassCount(), 2);
            // Passes are shared by pointer and not duplicated: the sub-shader is a new object, but
            // its passes count one more reference.
            EXPECT_EQ(&copy.GetPass(0), &source->GetPass(0));
            EXPECT_EQ(source->GetPass(0).GetRefCount(), 2);
            EXPECT_EQ(copy.m_LOD, 150);
            EXPECT_FALSE(copy.m_CastsShadows);
            EXPECT_EQ(copy.m_ShadowCasterPass, 1);
            // Queue and path mask start out unset in the copy, whereas LOD, tags, shadow casting
            // and the shadow caster index come from the source.
            EXPECT_EQ(copy.m_Queue, -1);
            EXPECT_EQ(copy.m_RenderPathMask, 0);
            EXPECT_EQ(copy.m_Tags, source->m_Tags);
        }
    }
    // The copies gave their references back.
    EXPECT_EQ(source->GetPass(0).GetRefCount(), 1);
    // Four cases but three names: the first one never reaches the lookup.
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"Good", "Bare", "Gone"}));
}

TEST_F(RuntimeShaderTest, DependencyCheckReportsRemovesAndCollectsStateProperties)
{
    LogCapture log;
    FakeLookup lookup;
    // Being known to the lookup is enough for a dependency, even with a null shader; only
    // Missing/One is reported.
    lookup.shaders["Present"] = nullptr;
    RuntimeShader shader;
    shader.m_Dependencies = {{"BaseMap", "Present"}, {"Detail", "Missing/One"}};
    ShaderPropertySheet* properties = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    FastPropertyName declared;
    // The index is set directly because this fixture does not initialise the property name
    // registry; the test only needs two different ids.
    declared.index = 4;
    properties->SetFloat(declared, 0, 1.0f);
    // The shader takes over the sheet, which is why the test never releases it.
    shader.SetProperties(properties);

    Pass* blended = MakePass("ForwardBase");
    blended->m_State.srcBlend = ShaderStateValue::Property(declared);
    Pass* global = MakePass("ShadowCaster");
    FastPropertyName undeclared;
    undeclared.index = 9;
    global->m_State.zTest = ShaderStateValue::Property(undeclared);
    global->m_State.destBlend = ShaderStateValue::Property(declared);
    // Blend subtraction is a capability the default record lacks.
    shader.AddSubShader(MakeSubShader({MakePass(nullptr, false)}));
    shader.AddSubShader(MakeSubShader({blended, global}));
    shader.CheckDependencies(lookup);

    EXPECT_TRUE(log.Contains("Shader 'Test/Shader': dependency 'Detail' shader 'Missing/One' not found\n"));
    EXPECT_EQ(log.lines().size(), 1u);
    ASSERT_EQ(shader.GetSubShaderCount(), 1);
    // The sub-shader with the unsupported pass is gone from the list, and by the end of the check
    // it is no longer counted as removed either.
    EXPECT_EQ(shader.GetRemovedSubShaderCount(), 0);
    EXPECT_FALSE(blended->m_State.UsesNonMaterialProperties());
    // Property 9 is not in the shader's sheet. One such name is enough to mark the state, although
    // its destBlend uses the declared property 4.
    EXPECT_TRUE(global->m_State.UsesNonMaterialProperties());
    // Property 4 drives a state in both passes but is listed once, followed by 9.
    ASSERT_EQ(shader.m_StatePropertyIds.size(), 2u);
    EXPECT_EQ(shader.m_StatePropertyIds[0], 4);
    EXPECT_EQ(shader.m_StatePropertyIds[1], 9);
}

TEST_F(RuntimeShaderTest, RemovalKeepsTheOrderOfTheRest)
{
    LogCapture log;
    RuntimeShader shader;
    for (bool supported : {true, false, true, false})
        shader.AddSubShader(MakeSubShader({MakePass("ForwardBase", supported, supported ? "kept" : "gone")}));
    // The address is taken before the removal, so the comparison proves that the same object moved
    // from index 2 to 1.
    SubShader* third = &shader.GetSubShader(2);
    shader.RemoveUnsupportedSubShaders(caps);
    ASSERT_EQ(shader.GetSubShaderCount(), 2);
    EXPECT_EQ(&shader.GetSubShader(1), third);
    // Called directly, the removal still counts the two it took out, unlike the full dependency
    // check above.
    EXPECT_EQ(shader.GetRemovedSubShaderCount(), 2);
}

TEST_F(RuntimeShaderTest, PassesByNameSheetCopiesAndStateSets)
{
    SubShader source;
    source.AddPass(MakePass("ForwardBase", true, "Main"));
    source.AddPass(MakePass("ForwardAdd", true, "main"));
    source.AddPass(MakePass("ShadowCaster", true, "Main"));
    SubShader collected;
    source.CollectPassesByName("Main", collected);
    // "Main" is matched with its case, so the pass named "main" is left out. The two that match
    // are shared with the source, which raises their reference count to 2.
    ASSERT_EQ(collected.GetPassCount(), 2);
    EXPECT_EQ(&collected.GetPass(1), &source.GetPass(2));
    EXPECT_EQ(source.GetPass(0).GetRefCount(), 2);
    EXPECT_EQ(source.GetPass(1).GetRefCount(), 1);

    RuntimeShader shader;
    ShaderPropertySheet* properties = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    FastPropertyName name;
    name.index = 2;
    properties->SetFloat(name, 0, 7.0f);
    shader.SetProperties(properties);
    ShaderPropertySheet* copy = shader.CreatePropertySheetCopy(kMemMaterial);
    // The copy carries the label passed in, not that of the sheet it was made from, but has the
    // same values.
    EXPECT_EQ(copy->GetMemoryLabel(), kMemMaterial);
    EXPECT_EQ(copy->GetFloat(copy->FindPropertyIndex(name, kShaderPropertyFloat)), 7.0f);
    copy->ReleaseWithLabel(kMemShader);

    FakeThreadableDevice device;
    Pass* pass = MakePass("ForwardBase");
    pass->m_State.srcBlend = ShaderStateValue::Property(name);
    shader.AddSubShader(MakeSubShader({pass}));
    shader.AddSubShader(MakeSubShader({MakePass("Deferred")}));
    shader.PrepareStateSets(device, 0, nullptr, properties);
    shader.PrepareStateSets(device, 5, nullptr, properties);
    shader.PrepareStateSets(device, 5, nullptr, nullptr);
    // Three calls leave each pass with two state sets, also the pass in the second sub-shader, so
    // not every call adds one.
    ASSERT_EQ(pass->m_State.GetStateSets().size(), 2u);
    // The source blend is bound to the property, which holds 7.0 in the sheet, so the prepared set
    // contains 7.
    EXPECT_EQ(pass->m_State.GetStateSets()[1].blend->sourceState.srcBlend, 7);
    EXPECT_EQ(shader.GetSubShader(1).GetPass(0).m_State.GetStateSets().size(), 2u);
}
