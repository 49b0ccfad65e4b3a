/*
 * Applies shader passes to a recording device and checks which programs, parameter values and
 * render states reach it. The fixture builds passes from lists of variants, puts them into runtime
 * shaders it owns, and installs the device and a fake asset host for the code under test to find.
 * An apply picks a variant per stage by the context's keywords, retries when one cannot run, and
 * turns to the error shader's programs when a stage fails, which the host records. The last tests
 * cover the values hash, the warm-up interface and the start and end of the registries.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPassRuntime.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace Shadeform;

namespace
{
// Records what a pass application hands the device, on either parameter
// path; every program it creates reads the vector "_Color".
class ApplyDevice : public VariantTestDevice
{
public:
    // One entry per bind. A stage without a parameter layout keeps an empty value list.
    struct Bind
    {
        GpuProgram* programs[kPassStageCount] = {};
        std::vector<uint8_t> values[kPassStageCount];
    };

    void SetPreparesParameters(bool prepares) { m_PreparesProgramParameters = prepares; }

    GpuProgram* CreateGpuProgram(int32_t type, const char* source, size_t length, GpuProgramParameters* parameters,
                                 GpuProgramCreateInfo* info) override
    {
        // The base call comes first: it supplies the program and the parameter layout that _Color
        // is then added to. The layout is finished only after that.
        GpuProgram* program = VariantTestDevice::CreateGpuProgram(type, source, length, parameters, info);
        info->parameters->AddVectorParam("_Color", 0, 0, kGpuParamFloat, 4, -1, nullptr);
        info->parameters->Finish();
        return program;
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const layouts[kShaderTypeCount],
                              const uint8_t* const buffers[kShaderTypeCount]) override
    {
        Bind& bind = binds.emplace_back();
        for (int stage = 0; stage < kPassStageCount; ++stage)
        {
            bind.programs[stage] = programs[stage];
            // The bytes are copied, so the record does not depend on how long the caller keeps its
            // buffer.
            if (layouts[stage] != nullptr)
                bind.values[stage].assign(buffers[stage], buffers[stage] + layouts[stage]->GetPreparedSize());
        }
        ++threadableBinds;
    }
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const layouts[kShaderTypeCount],
                              const ShaderPropertySheet* const* sheets) override
    {
        Bind& bind = binds.emplace_back();
        for (int stage = 0; stage < kPassStageCount; ++stage)
        {
            bind.programs[stage] = programs[stage];
            if (layouts[stage] == nullptr)
                continue;
            dynamic_array<uint8_t> values(kMemTempAlloc);
            // This path receives property sheets where the other receives finished bytes.
            // Preparing the values here puts both records in the same form, so a test can compare
            // them byte by byte.
            layouts[stage]->PrepareValues(sheets[0], sheets[1], values);
            bind.values[stage].assign(values.begin(), values.end());
        }
        ++mainThreadBinds;
    }
    // Keeps the pointer, so that a test can tell which state set it came from.
    void SetBlendState(const DeviceBlendState* state) override { blends.push_back(state); }
    void SetStencilState(const DeviceStencilState*, int32_t reference) override
    {
        // "state" marks a full stencil state with its reference, "bits" a change of the reference
        // alone; the order of the entries is the order of the calls.
        stencil.emplace_back("state", reference);
    }
    void SetStencilRefBits(int32_t bits) override { stencil.emplace_back("bits", bits); }

    std::vector<Bind> binds;
    int threadableBinds = 0;
    int mainThreadBinds = 0;
    std::vector<const DeviceBlendState*> blends;
    std::vector<std::pair<std::string, int32_t>> stencil;
};

class FakeShaderAssets : public ShaderAssetHost
{
public:
    RuntimeShader* GetRuntimeShader(InstanceID shader) override
    {
        const auto found = shaders.find(shader);
        return found != shaders.end() ? found->second : nullptr;
    }
    const RuntimeShader* GetErrorRuntimeShader() override { return error; }
    // Only records the call. A repeated note for the same shader adds another entry, which lets
    // tests count fall-backs.
    void NoteShaderFellBack(InstanceID shader, bool retried) override { notes.emplace_back(shader, retried); }

    std::map<InstanceID, RuntimeShader*> shaders;
    // Not owned here: the fixture's owned list frees it, so a test may set this to null.
    RuntimeShader* error = nullptr;
    std::vector<std::pair<InstanceID, bool>> notes;
};

struct Stage
{
    int32_t stage;
    std::vector<std::pair<ShaderKeywordSet, const char*>> variants; // keys, code ("u..." cannot run)
};

class ShaderPassApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry has to exist before color looks up its name, and the device is set before
        // the error shader is built.
        InitializePropertyNameRegistry();
        color.Init("_Color");
        SetGfxDevice(&device);
        SetShaderAssetHost(&assets);
        assets.error = MakeShader({MakePass({{kShaderVertex, {{Keys({}), "e"}}}, {kShaderFragment, {{Keys({}), "e"}}}})});
    }
    void TearDown() override
    {
        // Shaders go first, while the device that made their programs is still set and the
        // property names still exist.
        for (RuntimeShader* shader : owned)
            KavelDelete(shader, kMemShader);
        SetShaderAssetHost(nullptr);
        SetGfxDevice(nullptr);
        CleanupPropertyNameRegistry();
    }

    // Builds a pass with one program per listed stage and the variants in the order given. The
    // caller has to hand the result to MakeShader, since nothing else here frees it.
    Pass* MakePass(const std::vector<Stage>& stages, int32_t kind = kPassKindNormal)
    {
        Pass* pass = Pass::Create(kind);
        for (const Stage& stage : stages)
        {
            Program* program = KavelNew<Program>(kMemShader, static_cast<int32_t>(stage.variants.size()), stage.stage);
            program->SetProgramIndex(0);
            for (const auto& [keys, code] : stage.variants)
                program->AddSubProgram(MakeVariant(keys, code));
            pass->m_State.AddProgram(stage.stage, program);
            // The pass state holds its own reference after AddProgram, so the one from creation is
            // dropped.
            program->ReleaseWithLabel(kMemShader);
        }
        // Makes the first state set, under key 0, with the default state. Applies with an unknown
        // key fall back on this set.
        pass->m_State.GetOrCreateStateSet(device, 0, nullptr, nullptr);
        return pass;
    }
    // The shader owns the pass references.
    RuntimeShader* MakeShader(std::initializer_list<Pass*> passes)
    {
        RuntimeShader* shader = KavelNew<RuntimeShader>(kMemShader);
        SubShader* subShader = KavelNew<SubShader>(kMemShader);
        for (Pass* pass : passes)
            subShader->AddPass(pass);
        shader->AddSubShader(subShader);
        // TearDown deletes the shader, and with it the sub-shader and the passes.
        owned.push_back(shader);
        return shader;
    }
    // The error shader has a single pass with one variant per stage, so variant 0 is the one a
    // fall-back must bind.
    static SubProgram* ErrorVariant(const RuntimeShader& error, int32_t stage)
    {
        return error.GetSubShader(0).GetPass(0).m_State.GetProgram(stage)->GetVariant(0);
    }

    ApplyDevice device;
    FakeShaderAssets assets;
    std::vector<RuntimeShader*> owned;
    FastPropertyName color;
    // One context serves a whole test, so keywords and flags set for one loop round carry over
    // until they are set again.
    ShaderPassContext context{kMemShader};
};
} // namespace

TEST_F(ShaderPassApplyTest, PassesOtherThanNormalBindNothing)
{
    for (int32_t kind : {kPassKindUnsupported, kPassKindGrab})
    {
        Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}}}}, kind);
        MakeShader({pass});
        SubProgram* out[kPassStageCount];
        // Filled with a non-null address that is never followed, to show that the apply clears
        // every entry even when it binds nothing.
        std::fill(out, out + kPassStageCount, reinterpret_cast<SubProgram*>(&device));
        const int64_t setPassCalls = device.GetFrameStats().draw.setPassCalls;
        // The first argument is the state set's key and the 7 is the shader's instance ID; the
        // last receives the chosen variant of each stage and may be null.
        EXPECT_EQ(pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out), nullptr) << kind;
        // The call is counted although no program is bound.
        EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, setPassCalls + 1) << kind;
        for (SubProgram* program : out)
            EXPECT_EQ(program, nullptr) << kind;
        EXPECT_TRUE(device.binds.empty()) << kind;
        EXPECT_TRUE(device.blends.empty()) << kind;
        EXPECT_TRUE(device.stencil.empty()) << kind;
    }

    // Without a device even a normal pass binds nothing.
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}}}});
    MakeShader({pass});
    // The device is taken away only after the pass is built, so the apply alone has to cope
    // without one.
    SetGfxDevice(nullptr);
    SubProgram* out[kPassStageCount];
    std::fill(out, out + kPassStageCount, reinterpret_cast<SubProgram*>(&device));
    EXPECT_EQ(pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out), nullptr);
    for (SubProgram* program : out)
        EXPECT_EQ(program, nullptr);
    // Put back because TearDown expects a device while it deletes the shaders.
    SetGfxDevice(&device);
}

TEST_F(ShaderPassApplyTest, BothParameterPathsBindTheSameVariantsAndValues)
{
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}, {Keys({3}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({pass});
    ShaderPropertySheet material(kMemShader);
    material.SetVector(color, Vector4f(1, 2, 3, 4), 0);
    context.m_Keywords = Keys({3});

    // Indexed by the parameter path: 1 for prepared buffers, 0 for the main thread.
    SubProgram* chosen[2][kPassStageCount];
    // Prepared buffers go first, so binds[0] is the threadable bind and binds[1] the main-thread
    // one.
    for (bool prepares : {true, false})
    {
        device.SetPreparesParameters(prepares);
        const ShaderChannelBindings* bindings = pass->ApplyPass(0, &material, context, 7, 0, nullptr, chosen[prepares]);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(bindings->channelForInput[0], 3); // the vertex variant's, from its program
        EXPECT_EQ(chosen[prepares][kShaderVertex]->GetKeywords(), Keys({3}));
        // The returned bindings are part of the vertex variant, not a copy, and so last no longer
        // than it does.
        EXPECT_EQ(bindings, &chosen[prepares][kShaderVertex]->GetChannelBindings());
    }
    EXPECT_EQ(device.threadableBinds, 1);
    EXPECT_EQ(device.mainThreadBinds, 1);
    ASSERT_EQ(device.binds.size(), 2u);
    for (int stage = 0; stage < kPassStageCount; ++stage)
    {
        EXPECT_EQ(chosen[0][stage], chosen[1][stage]) << stage;
        EXPECT_EQ(device.binds[0].programs[stage], device.binds[1].programs[stage]) << stage;
        EXPECT_EQ(device.binds[0].values[stage], device.binds[1].values[stage]) << stage;
    }
    // The material's colour reached the values.
    const std::vector<uint8_t>& values = device.binds[0].values[kShaderVertex];
    const float expected[4] = {1, 2, 3, 4};
    ASSERT_GE(values.size(), sizeof expected);
    // Looks for the 16 bytes of the colour anywhere in the buffer, so the test does not fix the
    // offset at which they are stored.
    EXPECT_NE(std::search(values.begin(), values.end(), reinterpret_cast<const uint8_t*>(expected),
                          reinterpret_cast<const uint8_t*>(expected) + sizeof expected),
              values.end());
    EXPECT_TRUE(assets.notes.empty());
}

TEST_F(ShaderPassApplyTest, StateSetsByKeyAndStencil)
{
    FastPropertyName blend;
    blend.Init("_SrcBlend");
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({pass});
    pass->m_State.srcBlend = ShaderStateValue::Property(blend);
    pass->m_State.stencilRef = ShaderStateValue::Constant(5.0f);
    ShaderPropertySheet material(kMemShader);
    material.SetFloat(blend, 0, 3.0f);
    // The first set was made before srcBlend named a property. This one, under key 42, is made
    // with the material's 3.0.
    pass->m_State.GetOrCreateStateSet(device, 42, &material, nullptr);
    const dynamic_array<PassStateSet>& sets = pass->m_State.GetStateSets();
    ASSERT_EQ(sets.size(), 2u);

    // A known key takes its set, an unknown one the first; the stencil flag
    // decides between the stencil state and the reference alone.
    pass->ApplyPass(42, &material, context, 7, 0, nullptr, nullptr);
    context.m_ApplyStencilState = false;
    // Key 99 has no set and takes the first. That set is older than the stencil reference of 5,
    // yet 5 is expected below, so the reference may not come from what the set held when it was
    // made.
    pass->ApplyPass(99, &material, context, 7, 0, nullptr, nullptr);
    ASSERT_EQ(device.blends.size(), 2u);
    EXPECT_EQ(device.blends[0], sets[1].blend);
    EXPECT_EQ(device.blends[1], sets[0].blend);
    const std::vector<std::pair<std::string, int32_t>> stencil = {{"state", 5}, {"bits", 5}};
    EXPECT_EQ(device.stencil, stencil);

    // A value the shader does not declare is read anew on every apply.
    ShaderPropertySheet declared(kMemShader);
    dynamic_array<int32_t> shaderIds;
    // The sheet declares nothing, so _SrcBlend counts as a value from outside the material and the
    // pass is marked for reading it at apply time.
    pass->m_State.CollectStateProperties(declared, shaderIds);
    ASSERT_TRUE(pass->m_State.UsesNonMaterialProperties());
    device.blends.clear();
    for (float factor : {2.0f, 4.0f})
    {
        context.m_Properties.SetFloat(blend, 0, factor);
        // The key stays 42 in both rounds while the context's value goes from 2 to 4. Reusing the
        // set as it was first made would give a stale factor.
        pass->ApplyPass(42, nullptr, context, 7, 0, nullptr, nullptr);
        ASSERT_FALSE(device.blends.empty());
        EXPECT_EQ(device.blends.back()->sourceState.srcBlend, factor);
    }
}

TEST_F(ShaderPassApplyTest, UnsupportedVariantsAreRetriedAndRemovedUnlessJobified)
{
    for (bool jobified : {false, true})
    {
        LogCapture log;
        Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}, {Keys({1}), "u"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
        MakeShader({pass});
        // Keyword 1 picks the "u" variant, which cannot run; the apply then has to settle for the
        // one without keywords.
        context.m_Keywords = Keys({1});
        context.m_JobifiedRendering = jobified;
        SubProgram* out[kPassStageCount];
        pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out);
        ASSERT_NE(out[kShaderVertex], nullptr);
        EXPECT_EQ(out[kShaderVertex]->GetKeywords(), Keys({})) << jobified;
        // The failed keys are recorded in both modes, and they keep the variant from being chosen
        // again even where it stays in the program.
        const dynamic_array<ShaderKeywordSet> keys = pass->m_State.GetUnsupportedKeys();
        EXPECT_NE(std::find(keys.begin(), keys.end(), Keys({1})), keys.end()) << jobified;
        // Without jobified rendering the failed variant is removed, leaving 1 of 2. With it both
        // stay and the message is logged instead.
        EXPECT_EQ(pass->m_State.GetProgram(kShaderVertex)->GetVariantCount(), jobified ? 2 : 1) << jobified;
        EXPECT_EQ(log.Count("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                            "ShaderProgram can not be removed."),
                  jobified ? 1 : 0);
        // A variant that runs was found after the retry, so this does not count as falling back to
        // the error shader.
        EXPECT_TRUE(assets.notes.empty()) << jobified;
    }
}

TEST_F(ShaderPassApplyTest, FailedStagesBindTheErrorShadersPrograms)
{
    // Eleven unsupported variants chosen one after another exceed the ten
    // restarts; ten run out of variants without giving up, and fall back
    // only when their removal leaves the stage without variants.
    auto unsupported = [](int count)
    {
        Stage stage{kShaderVertex, {}};
        // Each variant asks for one keyword of its own. With all of them enabled below, every
        // variant is a candidate and fails in its turn.
        for (int i = 0; i < count; ++i)
            stage.variants.emplace_back(Keys({i}), "u");
        return stage;
    };
    ShaderKeywordSet all;
    for (int i = 0; i < 11; ++i)
        all.Enable(i);
    struct Case
    {
        const char* what;
        std::vector<Stage> stages;
        bool jobified;
        bool fellBack;
        // The flag expected in the host's note: true where unsupported variants were tried first,
        // false where the stage had none to try.
        bool retried;
    };
    const Case cases[] = {
        {"vertex program without variants", {{kShaderVertex, {}}, {kShaderFragment, {{Keys({}), "s"}}}}, false, true,
         false},
        {"eleven restarts", {unsupported(11), {kShaderFragment, {{Keys({}), "s"}}}}, true, true, true},
        {"ten restarts", {unsupported(10), {kShaderFragment, {{Keys({}), "s"}}}}, true, false, false},
        {"ten restarts, variants removed", {unsupported(10), {kShaderFragment, {{Keys({}), "s"}}}}, false, true, true},
    };
    for (const Case& c : cases)
    {
        assets.notes.clear();
        Pass* pass = MakePass(c.stages);
        MakeShader({pass});
        context.m_Keywords = all;
        context.m_JobifiedRendering = c.jobified;
        LogCapture log;
        SubProgram* out[kPassStageCount];
        pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out);
        if (c.fellBack)
        {
            EXPECT_EQ(out[kShaderVertex], ErrorVariant(*assets.error, kShaderVertex)) << c.what;
            // The fragment stage had a variant that runs, but a failed vertex stage replaces the
            // programs of the whole pass.
            EXPECT_EQ(out[kShaderFragment], ErrorVariant(*assets.error, kShaderFragment)) << c.what;
            EXPECT_NE(out[kShaderVertex]->GetGpuProgram(), nullptr) << c.what;
            const std::vector<std::pair<InstanceID, bool>> notes = {{7, c.retried}};
            EXPECT_EQ(assets.notes, notes) << c.what;
        }
        else
        {
            // Running out of variants without a fall-back leaves the vertex stage empty, while the
            // fragment stage keeps its own program.
            EXPECT_EQ(out[kShaderVertex], nullptr) << c.what;
            EXPECT_NE(out[kShaderFragment], ErrorVariant(*assets.error, kShaderFragment)) << c.what;
            EXPECT_TRUE(assets.notes.empty()) << c.what;
        }
    }

    // Without an error shader the failed pass binds nothing.
    assets.error = nullptr;
    Pass* pass = MakePass({{kShaderVertex, {}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({pass});
    // Left uninitialised on purpose of the check below: the apply has to write every entry, also
    // when there is nothing to bind.
    SubProgram* out[kPassStageCount];
    pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out);
    for (SubProgram* variant : out)
        EXPECT_EQ(variant, nullptr);
}

// A pass applied again binds what the programs choose now: the keywords,
// the variants removed since, and a fall-back noted on every apply.
TEST_F(ShaderPassApplyTest, RepeatedAppliesBindWhatTheProgramsChooseNow)
{
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}, {Keys({3}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({pass});
    // Applies the pass with the given keywords and returns those of the vertex variant it chose.
    // Keys({99}) stands for no variant, as none here has that keyword.
    auto vertexKeys = [&](const ShaderKeywordSet& keys)
    {
        context.m_Keywords = keys;
        SubProgram* out[kPassStageCount];
        pass->ApplyPass(0, nullptr, context, 7, 0, nullptr, out);
        EXPECT_NE(out[kShaderFragment], nullptr);
        return out[kShaderVertex] != nullptr ? out[kShaderVertex]->GetKeywords() : Keys({99});
    };
    EXPECT_EQ(vertexKeys(Keys({3})), Keys({3}));
    EXPECT_EQ(vertexKeys(Keys({3})), Keys({3}));
    // Going to other keywords and back shows that a choice kept from the last apply is not used
    // for different keywords.
    EXPECT_EQ(vertexKeys(Keys({})), Keys({}));
    EXPECT_EQ(vertexKeys(Keys({3})), Keys({3}));
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(Keys({3}));
    pass->m_State.GetProgram(kShaderVertex)->RemoveVariantsWithKeys(removed);
    // The same keywords as before now find the variant without keywords. A remembered choice would
    // bind the variant just removed.
    EXPECT_EQ(vertexKeys(Keys({3})), Keys({}));

    Pass* failed = MakePass({{kShaderVertex, {}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({failed});
    assets.notes.clear();
    for (int apply = 0; apply < 2; ++apply)
        failed->ApplyPass(0, nullptr, context, 7, 0, nullptr, nullptr);
    // Each apply notes the fall-back again, so a host has to expect the same shader more than
    // once.
    EXPECT_EQ(assets.notes.size(), 2u);
}

TEST_F(ShaderPassApplyTest, ValuesHashFollowsPassKeywordsAndValues)
{
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}, {Keys({2}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    Pass* other = MakePass({{kShaderVertex, {{Keys({}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    MakeShader({pass, other});
    ShaderPropertySheet material(kMemShader);
    material.SetVector(color, Vector4f(1, 1, 1, 1), 0);
    const int32_t base = pass->ComputeValuesHash(Keys({}), &material, context);
    EXPECT_EQ(pass->ComputeValuesHash(Keys({}), &material, context), base);
    // The other pass has like variants and the same values, so equal inputs do not make two passes
    // share a hash.
    EXPECT_NE(other->ComputeValuesHash(Keys({}), &material, context), base);
    // Keyword 2 selects the second vertex variant, although the values stay the same.
    EXPECT_NE(pass->ComputeValuesHash(Keys({2}), &material, context), base);
    // Only the last component changes, from 1 to 0.5, and that has to be enough for a new hash.
    material.SetVector(color, Vector4f(1, 1, 1, 0.5f), 0);
    EXPECT_NE(pass->ComputeValuesHash(Keys({}), &material, context), base);
    // The global sheet stands in for what the material lacks.
    context.m_Properties.SetVector(color, Vector4f(1, 1, 1, 0.5f), 0);
    // Both sides resolve the colour to the same numbers, one from the context's sheet and one from
    // the material, so the hash depends on the value and not on the sheet it came from.
    EXPECT_EQ(pass->ComputeValuesHash(Keys({}), nullptr, context),
              pass->ComputeValuesHash(Keys({}), &material, context));
}

TEST_F(ShaderPassApplyTest, WarmUpRuntimeWalksAndAppliesRuntimeShaders)
{
    Pass* pass = MakePass({{kShaderVertex, {{Keys({}), "s"}}}, {kShaderFragment, {{Keys({}), "s"}}}});
    pass->m_State.lightMode = 4;
    // A grab pass needs no programs; it is here to check the count, the kind and an apply without
    // bindings.
    Pass* grab = MakePass({}, kPassKindGrab);
    RuntimeShader* shader = MakeShader({pass, grab});
    shader->GetSubShader(0).m_LOD = 300;
    assets.shaders[7] = shader;

    InstallShaderPassRuntime();
    IShaderPassRuntime* runtime = GetIShaderPassRuntime();
    ASSERT_EQ(runtime, &GetShaderPassRuntime());
    // Only ID 7 is registered with the host, so any other ID has no parsed shader.
    EXPECT_EQ(runtime->GetParsedShader(8), nullptr);
    ParsedShader* parsed = runtime->GetParsedShader(7);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(runtime->GetSubShaderCount(*parsed), 1);
    EXPECT_EQ(runtime->GetSubShaderLOD(*parsed, 0), 300);
    ASSERT_EQ(runtime->GetPassCount(*parsed, 0), 2);
    ShaderPass& first = runtime->GetPass(*parsed, 0, 0);
    EXPECT_EQ(runtime->GetPassType(first), 4);
    EXPECT_EQ(runtime->GetPassKind(first), kShaderPassNormal);
    EXPECT_EQ(runtime->GetPassKind(runtime->GetPass(*parsed, 0, 1)), kShaderPassGrab);

    // The runtime makes this context and has to get it back through DestroyPassContext.
    ShaderPassContext* warmUp = runtime->CreatePassContextFromGlobal();
    runtime->SetPassContextKeywords(*warmUp, Keys({4}));
    EXPECT_EQ(warmUp->m_Keywords, Keys({4}));
    // No variant has keyword 4, so the one without keywords is bound and still yields its channel
    // bindings.
    const GpuProgramChannelBindings* bindings = runtime->ApplyPass(first, 0, *parsed, *warmUp, 7, 0);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->sourceForTarget[0], 3);
    // A target that the program reads no channel for is marked with -1.
    EXPECT_EQ(bindings->sourceForTarget[1], -1);
    EXPECT_EQ(runtime->ApplyPass(runtime->GetPass(*parsed, 0, 1), 0, *parsed, *warmUp, 7, 1), nullptr);
    runtime->DestroyPassContext(warmUp);
    // Uninstalls the process-wide runtime, so that later tests do not find it.
    SetIShaderPassRuntime(nullptr);
}

TEST(ShaderSystem, RuntimeStartUpMakesAndShutdownFreesTheRegistries)
{
    // The registries are process-wide and other tests create them, so only a new process can show
    // the state before start-up.
    ExpectInFreshProcess(
        []
        {
            EXPECT_EQ(GetShaderTagRegistry(), nullptr);
            RuntimeStaticRegistry::InitializeAll();
            ASSERT_NE(GetShaderTagRegistry(), nullptr);
            EXPECT_EQ(GetShaderTagRegistry()->GetID("LightMode"), kShaderTagLightMode);
            EXPECT_EQ(GetShaderKeywordCount(), 29);
            EXPECT_EQ(GetOrCreateShaderKeyword("SHADOWS_DEPTH"), 5);
            RuntimeStaticRegistry::CleanupAll();
            // The pointer is null again after the clean-up, and the keyword count is 0; asking for
            // the count does not bring the registry back.
            EXPECT_EQ(GetShaderTagRegistry(), nullptr);
            EXPECT_EQ(GetShaderKeywordCount(), 0);
        });
}
