/*
 * Checks the way from compiled program entries and parsed passes to the runtime objects built from
 * them. MakeEntry writes the bytes of one entry, Read turns them into a ParserSubProgram record,
 * and the fixture's Load turns a record into a SubProgram variant. The later tests go a level
 * higher, through ConvertPassState, BuildPass and BuildGrabPass. All of them lean on global state,
 * namely the property-name registry, the tag registry and the current device, which the fixture
 * sets up before a test and takes down after it.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Tests/GpuBlobBuilder.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassBuild.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tests/ShaderBuildTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Shadeform;

namespace
{
// An entry of program type 0 with the code, one vector and one matrix outside
// buffers, one constant buffer of the size and name with a vector, and the
// texture, constant-buffer binding and buffer entries.
std::vector<uint8_t> MakeEntry(const std::string& code = "codes", const std::string& buffer = "Lighting",
                               uint32_t bufferSize = 20, uint32_t packedSampler = 3 * 256 + 2)
{
    // The reader consumes these words in the same order, so a word added, dropped or moved here
    // shifts the meaning of all that follow.
    GpuBlobBuilder b;
    b.Header(0);
    b.Word(0); // keywords
    b.String(code);
    b.Word(0x8);                           // channel mask
    b.Word(1).Word(3).Word(4);             // source 3 -> input 4
    // Values of group 0 land in the record's own vector and matrix lists, while the second group
    // becomes a constant buffer that holds its one vector.
    b.Word(2);                             // groups
    b.String("").Word(0).Word(2);          // group 0
    // After the name, the fourth number is 0 for the vector and 1 for the matrix, the fifth is the
    // array size and the last the index. _Mat is thus a 4x4 matrix array of 2 at index 32.
    b.Value("_Vec", 0, 1, 4, 0, 0, 16).Value("_Mat", 0, 4, 4, 1, 2, 32);
    b.String(buffer).Word(bufferSize).Word(1).Value("_InBuffer", 0, 1, 4, 0, 0, 0);
    // A binding is a name, a kind, an index and a sampler word. Kind 0 becomes a texture, 1 a
    // constant-buffer binding and 2 a buffer.
    b.Word(3);
    // The sampler word keeps the dimension in its low byte and a signed sampler index above it: 3
    // * 256 + 2 gives sampler 3 and dimension 2, while 0xFFFFFF04 gives sampler -1 and dimension
    // 4.
    b.String("_MainTex").Word(0).Word(5).Word(packedSampler);
    b.String(buffer).Word(1).Word(7).Word(0);
    b.String("_Data").Word(2).Word(9).Word(0);
    return b.bytes;
}

// Takes ownership of the record; an entry that cannot be read gives a null pointer. The second
// argument of the reader is one past the last byte.
std::unique_ptr<ParserSubProgram> Read(const std::vector<uint8_t>& bytes)
{
    return std::unique_ptr<ParserSubProgram>(ReadCompiledSubProgram(bytes.data(), bytes.data() + bytes.size()));
}

struct ShaderPassBuildTest : ::testing::Test
{
    void SetUp() override
    {
        // Cleaning up first keeps names registered by earlier code from carrying over into this
        // test.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InitializeShaderTagRegistry();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed, or it would dangle.
        SetGfxDevice(nullptr);
        CleanupShaderTagRegistry();
        CleanupPropertyNameRegistry();
    }
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName n;
        n.Init(text);
        return n;
    }
    // The caller owns the variant, and a null result means none was made. Loads within one test
    // are all handed the same ids vector. The asset matters for records whose compiledIndex refers
    // to an entry in it.
    std::unique_ptr<SubProgram> Load(const ParserSubProgram& record, const ShaderBuildAsset* asset = nullptr)
    {
        return std::unique_ptr<SubProgram>(LoadSubProgram(record, &ids, asset));
    }

    VariantTestDevice device;
    std::vector<int32_t> ids;
};

TEST_F(ShaderPassBuildTest, UnreadableEntriesHaveNoTypeAndNoRecord)
{
    std::vector<uint8_t> wrongMagic = MakeEntry();
    wrongMagic[0] ^= 1;
    std::vector<uint8_t> sevenBytes = MakeEntry();
    sevenBytes.resize(7);
    GpuBlobBuilder longCode;
    // The header is whole and carries type 5, but the code claims 100 bytes where only 4 follow.
    // The type is still reported, because reading it does not depend on the body, while the record
    // is refused.
    longCode.Header(5).Word(0).Word(100).Word(0);
    std::vector<uint8_t> truncated = MakeEntry();
    // One missing byte cuts the last word of the _Data binding. The whole entry is refused rather
    // than returned without that binding.
    truncated.pop_back();
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t type;
    } cases[] = {{"wrong magic", wrongMagic, 0},
                 {"7 bytes", sevenBytes, 0},
                 {"code longer than the bytes left", longCode.bytes, 5},
                 {"last binding cut", truncated, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReadCompiledProgramType(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.type) << c.what;
        EXPECT_EQ(Read(c.bytes), nullptr) << c.what;
    }
}

TEST_F(ShaderPassBuildTest, EntryBecomesARecord)
{
    std::unique_ptr<ParserSubProgram> r = Read(MakeEntry());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->code.begin(), r->code.end()), "codes"); // 5 characters, 3 bytes of padding
    // The pair (3, 4) is stored by its target: inputs[4] holds source 3, and bit 4 of inputMask is
    // set, which makes 16.
    EXPECT_EQ(r->channels.inputs[4], 3);
    EXPECT_EQ(r->channels.inputMask, 1u << 4);
    EXPECT_EQ(r->channels.channelMask, 0x8u);
    ASSERT_EQ(r->vectorParams.size(), 1u);
    EXPECT_EQ(r->vectorParams[0].name, "_Vec");
    EXPECT_EQ(r->vectorParams[0].index, 16);
    EXPECT_EQ(r->vectorParams[0].rowsOrColumns, 4);
    ASSERT_EQ(r->matrixParams.size(), 1u);
    EXPECT_EQ(r->matrixParams[0].arraySize, 2);
    EXPECT_EQ(r->matrixParams[0].index, 32);
    ASSERT_EQ(r->constantBuffers.size(), 1u);
    EXPECT_EQ(r->constantBuffers[0].name, "Lighting");
    // The record keeps the size as written; rounding happens later, when the variant is loaded.
    EXPECT_EQ(r->constantBuffers[0].size, 20);
    EXPECT_EQ(r->constantBuffers[0].vectorParams.size(), 1u);
    ASSERT_EQ(r->textures.size(), 1u);
    EXPECT_EQ(r->textures[0].samplerIndex, 3);
    EXPECT_EQ(r->textures[0].dimension, 2);
    ASSERT_EQ(r->constantBufferBindings.size(), 1u);
    EXPECT_EQ(r->constantBufferBindings[0].index, 7);
    ASSERT_EQ(r->buffers.size(), 1u);
    EXPECT_EQ(r->buffers[0].index, 9);

    std::unique_ptr<ParserSubProgram> noSampler = Read(MakeEntry("codes", "Lighting", 20, 0xFFFFFF04));
    ASSERT_NE(noSampler, nullptr);
    EXPECT_EQ(noSampler->textures[0].samplerIndex, -1);
    EXPECT_EQ(noSampler->textures[0].dimension, 4);
}

TEST_F(ShaderPassBuildTest, VariantTakesLayoutFromTheRecord)
{
    std::unique_ptr<ParserSubProgram> r = Read(MakeEntry());
    ASSERT_NE(r, nullptr);
    std::unique_ptr<SubProgram> variant = Load(*r);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->GetCodeSize(), 5u);
    EXPECT_EQ(variant->GetChannelBindings().channelForInput[4], 3);
    const auto& buffers = variant->GetParameters().GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].size, 32); // 20 rounded up to 16
    // The buffer's own data has no slot. The 7 comes from the binding entry that carries the same
    // name.
    EXPECT_EQ(buffers[0].bindIndex, 7);
    EXPECT_EQ(buffers[0].name, Name("Lighting"));
    EXPECT_EQ(variant->GetParameters().GetTextureParams().size(), 1u);
    EXPECT_EQ(variant->GetParameters().GetBufferParams().size(), 1u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), Name("_Vec").index), ids.end());

    // Without any bound input, vertex channel 0 feeds input 0.
    ParserSubProgram plain;
    // A record left at its defaults still gives a variant.
    std::unique_ptr<SubProgram> unbound = Load(plain);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetChannelBindings().channelForInput[0], 0);
    EXPECT_EQ(unbound->GetChannelBindings().inputMask, 1u);

    // A program type the device cannot run gives no variant, silently.
    ParserSubProgram metal;
    metal.programType = kGpuProgramTypeMetalVertex;
    // A failed load could also return null, so the empty log is what shows that this case is an
    // expected one.
    LogCapture log;
    EXPECT_EQ(Load(metal), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShaderPassBuildTest, StereoBuffersAreCheckedBySize)
{
    const struct
    {
        const char* name;
        // Size as written in the entry. It is compared after rounding up to a multiple of 16: 12
        // becomes 16 and matches, 20 becomes 32 and does not, which is why the warning speaks of
        // 32.
        uint32_t size;
        // Expected skip flag. It needs both a known name and the right rounded size. A known name
        // with another size stays an ordinary buffer and is warned about; an unknown name is
        // neither skipped nor reported.
        bool builtin;
        const char* warning;
    } cases[] = {
        {"KavelStereoEyeIndex", 12, true, nullptr},
        {"KavelStereoEyeIndex", 20, false,
         "Expected size of KavelStereoEyeIndex constant buffer is 16, but found 32 in shader '<unknown shader>'. "
         "Stereo rendering may not work."},
        {"KavelStereoGlobals", 1088, true, nullptr},
        {"KavelDrawCallInfo", 48, false, "Expected size of KavelDrawCallInfo constant buffer is 16, but found 48"},
        {"Other", 16, false, nullptr},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        std::unique_ptr<ParserSubProgram> r = Read(MakeEntry("c", c.name, c.size));
        ASSERT_NE(r, nullptr);
        std::unique_ptr<SubProgram> variant = Load(*r);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->GetParameters().GetConstantBuffers()[0].skip, c.builtin) << c.name << " " << c.size;
        if (c.warning != nullptr)
            EXPECT_TRUE(log.Contains(c.warning)) << c.name << " " << c.size;
        else
            EXPECT_TRUE(log.lines().empty()) << c.name << " " << c.size;
    }
}

TEST_F(ShaderPassBuildTest, CompiledEntriesReplaceTheTextRecord)
{
    FakeBuildAsset asset("Fake/Shader");
    asset.entries[0] = MakeEntry("fromData");
    // Entry 1 exists but is too short to read, while index 2 is not in the asset at all, so the
    // two failures give different warnings.
    asset.entries[1] = {1, 2, 3};
    ParserSubProgram text;
    text.code = {'t', 'x', 't'};
    const struct
    {
        int32_t index;
        // Shows which record was used: 8 is the length of "fromData" from the asset, 3 that of
        // "txt", to which both failures fall back.
        size_t codeSize;
        const char* warning;
    } cases[] = {
        {0, 8, nullptr},
        {1, 3, "Failed to load GpuProgram from binary shader data in 'Fake/Shader'."},
        {2, 3, "Failed to find expected binary shader data in 'Fake/Shader'."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        text.compiledIndex = c.index;
        std::unique_ptr<SubProgram> variant = Load(text, &asset);
        ASSERT_NE(variant, nullptr) << c.index;
        EXPECT_EQ(variant->GetCodeSize(), c.codeSize) << c.index;
        if (c.warning != nullptr)
            EXPECT_TRUE(log.Contains(c.warning, kConsoleWarning)) << c.index;
        else
            EXPECT_TRUE(log.lines().empty()) << c.index;
    }
}

TEST_F(ShaderPassBuildTest, PassStateTakesParsedValues)
{
    ParsedPassState parsed = MakeDefaultParsedPassState();
    // Parsed stencil groups are (pass, fail, depth-fail, compare).
    parsed.stencilOp[kPassStencilFront][kStencilPass] = ShaderStateValue::Constant(2);
    // The four values differ from one another, so a mix-up between the parsed order and the
    // runtime fields shows in the checks below.
    parsed.stencilOp[kPassStencilFront][kStencilFail] = ShaderStateValue::Constant(3);
    parsed.stencilOp[kPassStencilFront][kStencilZFail] = ShaderStateValue::Constant(4);
    parsed.stencilOp[kPassStencilFront][kStencilComp] = ShaderStateValue::Constant(5);
    parsed.stencilRef = ShaderStateValue::Property(Name("_Ref"));
    parsed.zTest = ShaderStateValue::Property(Name("_ZTest"));
    parsed.gpuProgramID = 6;

    Pass* pass = Pass::Create(kPassKindNormal);
    ConvertPassState(parsed, *pass);
    const PassState& s = pass->m_State;
    EXPECT_EQ(s.stencil[kPassStencilFront].compare, ShaderStateValue::Constant(5));
    EXPECT_EQ(s.stencil[kPassStencilFront].pass, ShaderStateValue::Constant(2));
    EXPECT_EQ(s.stencil[kPassStencilFront].fail, ShaderStateValue::Constant(3));
    EXPECT_EQ(s.stencil[kPassStencilFront].depthFail, ShaderStateValue::Constant(4));
    // The back group was left alone and keeps the default compare of 8, just as cull and colorMask
    // below keep 2 and 15.
    EXPECT_EQ(s.stencil[kPassStencilBack].compare, ShaderStateValue::Constant(8));
    EXPECT_EQ(s.zTest, ShaderStateValue::Property(Name("_ZTest")));
    EXPECT_EQ(s.cull, ShaderStateValue::Constant(2));
    EXPECT_EQ(s.colorMask, ShaderStateValue::Constant(15));
    EXPECT_EQ(s.programIndex, 6);
    // Only the stencil reference's property is listed here, although zTest reads a property too.
    EXPECT_EQ(pass->m_ProgramPropertyIds, std::vector<int32_t>{Name("_Ref").index});
    pass->Release();
}

TEST_F(ShaderPassBuildTest, ShadowCasterOffsetOneOneBecomesZero)
{
    const struct
    {
        const char* lightMode;
        float units, factor;
        // Works as a flag: 0 means both offsets must become zero, any other value means both must
        // stay as parsed.
        float expected;
    } cases[] = {{"ShadowCaster", 1, 1, 0}, {"ForwardBase", 1, 1, 1}, {nullptr, 1, 1, 1}, {"SHADOWCASTER", 1, 2, 1}};
    for (const auto& c : cases)
    {
        ParsedPassState parsed = MakeDefaultParsedPassState();
        parsed.offsetUnits = ShaderStateValue::Constant(c.units);
        parsed.offsetFactor = ShaderStateValue::Constant(c.factor);
        Pass* pass = Pass::Create(kPassKindNormal);
        if (c.lightMode != nullptr)
            pass->m_Tags[kShaderTagLightMode] = GetShaderTagRegistry()->GetID(c.lightMode);
        // The light mode is read from the pass's tags, so the tag has to be set before this call.
        ConvertPassState(parsed, *pass);
        // Units go to depthBias and factor to slopeScaledDepthBias. The pair (1, 2) on a shadow
        // caster is not the special pair (1, 1), so it stays 1 and 2.
        EXPECT_EQ(pass->m_State.depthBias.val, c.expected == 0 ? 0.0f : c.units) << (c.lightMode ? c.lightMode : "-");
        EXPECT_EQ(pass->m_State.slopeScaledDepthBias.val, c.expected == 0 ? 0.0f : c.factor);
        pass->Release();
    }
}

TEST_F(ShaderPassBuildTest, BuildPassMakesTheRuntimePass)
{
    ParsedPassState state = MakeDefaultParsedPassState();
    state.name = "BASE";
    // No LightMode tag is set here; with lighting on, BuildPass fills in kShaderTagVertex.
    state.lighting = true;
    ParserPass parsed(state);
    for (int32_t stage : {0, 1})
    {
        parsed.programs[stage] = std::make_unique<ParserProgram>();
        parsed.programs[stage]->subPrograms.push_back(std::make_unique<ParserSubProgram>());
        // The reference is to the heap object, not to the vector's slot. Keyword 3 sets this
        // variant apart from the first one.
        ParserSubProgram& second = *parsed.programs[stage]->subPrograms.emplace_back(std::make_unique<ParserSubProgram>());
        second.keywords.Enable(3);
    }
    const int createdBefore = device.created;
    Pass* pass = BuildPass(parsed, nullptr);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->m_Name, "BASE");
    EXPECT_EQ(pass->m_Tags.at(kShaderTagLightMode), kShaderTagVertex);
    EXPECT_EQ(pass->m_State.GetStateSets().size(), 1u);
    // Building the pass already makes one state set, under key 0.
    EXPECT_EQ(pass->m_State.GetStateSets()[0].key, 0);
    for (int32_t stage : {0, 1})
    {
        ASSERT_NE(pass->m_State.GetProgram(stage), nullptr);
        EXPECT_EQ(pass->m_State.GetProgram(stage)->GetVariantCount(), 2);
    }
    EXPECT_EQ(pass->m_State.GetProgram(2), nullptr);
    EXPECT_EQ(device.created - createdBefore, 2); // the first variant of each stage only
    pass->Release();
}

TEST_F(ShaderPassBuildTest, DeferredPassesNeedDeferredShading)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so the old value is put back at the end. The checks are
    // EXPECTs, which let a failing test still reach that line.
    const bool saved = caps.hasDeferredShading;
    ParsedPassState state = MakeDefaultParsedPassState();
    state.tags[kShaderTagLightMode] = GetShaderTagRegistry()->GetID("DEFERRED");
    ParserPass parsed(state);
    for (bool deferred : {false, true})
    {
        caps.hasDeferredShading = deferred;
        Pass* pass = BuildPass(parsed, nullptr);
        EXPECT_EQ(pass != nullptr, deferred);
        if (pass != nullptr)
            pass->Release();
    }
    caps.hasDeferredShading = saved;
}

TEST_F(ShaderPassBuildTest, GrabPassNamesItsTexture)
{
    for (const char* texture : {"", "_Behind"})
    {
        ParserGrabPass parsed;
        parsed.name = "G";
        parsed.textureName = texture;
        parsed.tags[kShaderTagQueue] = 5;
        Pass* pass = BuildGrabPass(parsed);
        EXPECT_EQ(pass->m_Kind, kPassKindGrab);
        EXPECT_EQ(pass->m_Name, "G");
        EXPECT_EQ(pass->m_Tags, parsed.tags);
        // Text without characters must leave the default FastPropertyName rather than register a
        // name.
        EXPECT_EQ(pass->m_GrabTextureName, *texture ? Name(texture) : FastPropertyName());
        pass->Release();
    }
}
} // namespace
