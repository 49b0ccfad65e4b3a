/*
 * Tests display lists in two ways: by building patches and reading stream commands by hand, and by
 * recording on a client and comparing what the device noted after FinishRendering. Ending a
 * recording also plays the new list once, so expected results either include that first run or
 * clear the notes before the calls of interest. Most replay tests run on a threaded and on a
 * direct client, which must give the same result. No test starts a render thread, so queued work
 * runs at a point the test chooses.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/GfxDisplayListTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <string>

namespace DisplayListTestCases
{
// One patch with the result expected for it. The length of the value must match the patch: a float
// patch of count 4 needs four entries, a matrix patch of count 3 needs 48, and a texture patch
// three words.
struct PatchCase
{
    DisplayListPatchKind kind;
    DisplayListPatch patch;
    std::vector<float> value; // texture and buffer values as words
};

std::vector<uint8_t> PatchBytes(const PatchCase& c)
{
    std::vector<uint8_t> bytes(c.value.size() * 4);
    for (size_t i = 0; i < c.value.size(); ++i)
    {
        if (c.kind == kPatchTexture || c.kind == kPatchBuffer)
        {
            // Texture and buffer values travel as integers, so 77 must become the integer 77 and
            // not the bit pattern of 77.0f.
            const int32_t word = static_cast<int32_t>(c.value[i]);
            std::memcpy(&bytes[i * 4], &word, 4);
        }
        else
            std::memcpy(&bytes[i * 4], &c.value[i], 4);
    }
    return bytes;
}

std::vector<float> IdentityValues()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
std::vector<float> JoinValues(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace DisplayListTestCases
using namespace DisplayListTestCases;

// Covers each patch kind with its value found in the sheet, taken from a builtin, or missing.
// Missing floats and vectors become zeros, missing matrices identity. An array shorter than the
// patch is filled up the same way: two floats patched as four give 1, 2, 0, 0. A texture patch
// without a recorded position gives three zeros even though the sheet has that name, while a
// buffer patch without one is still found by name.
TEST_F(DisplayListTest, PatchValuesComeFromTheSheetOrBuiltinsAndFillWhatIsMissing)
{
    GfxDeviceClient& client = Make(true, false);
    BuiltinShaderValues& builtins = client.GetBuiltinValues();
    // Slots 5 and 6 are neighbours, so a patch of two vectors starting at 5 must read on into 6. A
    // float patch on slot 5 takes just the first component, giving 9 and then 0.
    builtins.vectors[5] = Vector4f(9, 10, 11, 12);
    builtins.vectors[6] = Vector4f(13, 14, 15, 16);
    builtins.matrices[2].m_Data[0] = 3;
    builtins.textures[4].textureID = 55;
    // The property t0 has texture ID 0 and dimension 3, so its patch must fall back to slot 3 of
    // this table and give 77.
    const TextureID defaults[kTexDimSlots] = {0, 0, 0, 77, 0, 0, 0};
    SetDefaultTextureIDTable(defaults);

    ShaderPropertySheet sheet(kMemDefault);
    const float two[2] = {1, 2};
    sheet.SetArrayProperty(Name("f2"), kShaderPropertyFloat, two, 4, 2);
    // Gives the sheet a second vector, so that one case can record the position of v0 together
    // with the name of v.
    sheet.SetVector(Name("v0"), Vector4f(-1, -1, -1, -1), 0);
    sheet.SetVector(Name("v"), Vector4f(5, 6, 7, 8), 0);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(20 + i);
    sheet.SetMatrix(Name("m"), m, 0);
    sheet.SetTextureByID(Name("t0"), 0, 3);
    sheet.SetTextureByID(Name("t9"), 9, 2);
    sheet.SetBuffer(Name("b"), 42, 0);
    // A patch stores the position among the properties of its own type, so the start of that type
    // is subtracted from the sheet-wide index. The property must already be in the sheet.
    const auto index = [&](const char* name, ShaderPropertyType type)
    { return sheet.FindPropertyIndex(Name(name), type) - sheet.GetTypeStarts()[type]; };
    const int32_t builtinVector5 = FastPropertyName::kBuiltinVector | 5;
    std::vector<float> builtinMatrix(builtins.matrices[2].m_Data, builtins.matrices[2].m_Data + 16);
    std::vector<float> sheetMatrix(m.m_Data, m.m_Data + 16);

    // In the kind order the values travel in; offsets are set below.
    const std::vector<PatchCase> cases = {
        {kPatchFloat, {index("f2", kShaderPropertyFloat), Name("f2").index, 0, 4, 0, 0}, {1, 2, 0, 0}},
        {kPatchFloat, {-1, builtinVector5, 0, 2, 0, 0}, {9, 0}},
        {kPatchFloat, {-1, Name("none").index, 0, 1, 0, 0}, {0}},
        // The recorded position holds another name (found in another sheet): found by name.
        {kPatchVector, {index("v0", kShaderPropertyVector), Name("v").index, 0, 1, 0, 0}, {5, 6, 7, 8}},
        {kPatchVector, {-1, builtinVector5, 0, 2, 0, 0}, {9, 10, 11, 12, 13, 14, 15, 16}},
        {kPatchVector, {-1, Name("f2").index, 0, 1, 0, 0}, {0, 0, 0, 0}},
        {kPatchMatrix, {index("m", kShaderPropertyMatrix), Name("m").index, 0, 3, 0, 0},
         JoinValues(JoinValues(sheetMatrix, IdentityValues()), IdentityValues())},
        {kPatchMatrix, {-1, Name("none").index, 0, 1, 0, 0}, IdentityValues()},
        {kPatchMatrix, {-1, FastPropertyName::kBuiltinMatrix | 2, 0, 1, 0, 0}, builtinMatrix},
        {kPatchTexture, {sheet.GetTextureValueOffset(Name("t0")), Name("t0").index, 0, 0, 2, 3}, {2, 3, 77}},
        {kPatchTexture, {sheet.GetTextureValueOffset(Name("t9")), Name("t9").index, 0, 0, 1, 0}, {1, 0, 9}},
        {kPatchTexture, {-1, Name("t9").index, 0, 0, 1, 0}, {0, 0, 0}},
        {kPatchTexture, {-1, FastPropertyName::kBuiltinTexture | 4, 0, 0, 5, 6}, {5, 6, 55}},
        {kPatchBuffer, {-1, Name("b").index, 0, 0, 0, 0}, {42}},
        {kPatchBuffer, {0, Name("none").index, 0, 0, 0, 0}, {0}},
    };

    DisplayListRecordingContext context;
    std::vector<uint8_t> expected;
    // The recorded bytes hold each value at a gap of 4 bytes from the previous one.
    int64_t offset = 4;
    for (const PatchCase& c : cases)
    {
        DisplayListPatch patch = c.patch;
        patch.dataOffset = offset;
        context.patches.patches[c.kind].push_back(patch);
        // Only floats, vectors and matrices are counted here; texture and buffer patches have a
        // count of 0.
        if (c.kind <= kPatchMatrix)
            context.patches.valueCounts[c.kind] += patch.count;
        const std::vector<uint8_t> bytes = PatchBytes(c);
        ASSERT_EQ(bytes.size(), DisplayListPatchValueSize(c.kind, patch.count));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        // The first case takes 16 bytes at offset 4, so the second starts at 4 + 16 + 4 = 24.
        // After the last case the offset is the full recorded size, including a closing gap.
        offset += int64_t(bytes.size()) + 4;
    }
    const std::vector<uint8_t> recorded(size_t(offset), 0xEE);
    ThreadedDisplayList* list =
        KavelNew<ThreadedDisplayList>(kMemGfxDevice, client, recorded.data(), recorded.size(), context);
    Keep(list);
    ASSERT_EQ(list->GetPatchValueSize(), expected.size());

    // The filler differs from the expected bytes, so a value that was never written shows up as a
    // mismatch.
    std::vector<uint8_t> values(expected.size(), 0xCD);
    list->ComputePatchValues(&sheet, builtins, values.data());
    SetDefaultTextureIDTable(nullptr);
    for (size_t i = 0, at = 0; i < cases.size(); ++i)
    {
        const size_t size = cases[i].value.size() * 4;
        EXPECT_EQ(std::memcmp(values.data() + at, expected.data() + at, size), 0) << "case " << i;
        at += size;
    }

    // Computing leaves the list alone; this step writes the values into the list's own recorded
    // bytes, at the offsets of the patches.
    list->ApplyPatchValues(values.data());
    const uint8_t* data = list->GetData();
    // Here the packed values are walked with at and the recorded bytes with position, which runs
    // ahead by 4 more bytes per case.
    for (size_t i = 0, at = 0, position = 4; i < cases.size(); ++i)
    {
        const size_t size = cases[i].value.size() * 4;
        EXPECT_EQ(std::memcmp(data + position, values.data() + at, size), 0) << "case " << i;
        EXPECT_EQ(data[position - 4], 0xEE) << "the bytes between values stay as recorded";
        at += size, position += size + 4;
    }

    // Without a sheet every value is missing.
    list->ComputePatchValues(nullptr, builtins, values.data());
    // Compares the four floats of the first case, which were 1, 2, 0, 0 with the sheet.
    EXPECT_EQ(std::memcmp(values.data(), "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
}

TEST_F(DisplayListTest, ACallWithoutPatchesIsFollowedDirectlyByTheNextCommand)
{
    GfxDeviceClient& client = Make(true, false);
    ASSERT_TRUE(client.BeginRecording());
    client.SetWireframe(true);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    Keep(list);
    list->Call(nullptr);
    client.SetWireframe(false);

    // The ending's own call, this call, then the next command.
    ThreadedStreamBuffer& stream = client.GetCurrentStream();
    // The test reads the stream in the worker's place: what was written is submitted first, then
    // read in the exact order of writing, and the read is released at the end.
    stream.WriteSubmitData();
    for (int call = 0; call < 2; ++call)
    {
        int32_t id = 0;
        const void* pointer = nullptr;
        ASSERT_TRUE(stream.ReadValueType(id));
        EXPECT_EQ(id, kGfxCmd_CallDisplayList);
        ASSERT_TRUE(stream.ReadValueType(pointer));
        EXPECT_EQ(pointer, list);
        // The reference the call handed to the worker, which never reads it here.
        list->ReleaseWithLabel(kMemGfxDevice);
    }
    // Starts at 1 so that the expected 0 can only have come from the stream.
    int32_t id = 0, value = 1;
    ASSERT_TRUE(stream.ReadValueType(id));
    EXPECT_EQ(id, kGfxCmd_SetWireframe);
    ASSERT_TRUE(stream.ReadValueType(value));
    EXPECT_EQ(value, 0);
    stream.ReadReleaseData();
}

// The four expected updates are the run at the ending with the first sheet, then the three calls.
// The sheet without the colour gives zeros, and the last call must bring back 1, 2, 3, 4 rather
// than keep those zeros. All calls are issued before FinishRendering, so a queued call must carry
// its own values and not share one set in the list.
TEST_F(DisplayListTest, EachCallReplaysWithTheValuesItComputed)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded client" : "direct client");
        GfxDeviceClient& client = Make(threaded, false);
        const FastPropertyName color = Name("color");
        ShaderPropertySheet first(kMemDefault), second(kMemDefault), other(kMemDefault);
        first.SetVector(color, Vector4f(1, 2, 3, 4), 0);
        second.SetVector(Name("unrelated"), Vector4f(-1, -1, -1, -1), 0);
        second.SetVector(color, Vector4f(5, 6, 7, 8), 0);
        other.SetVector(Name("unrelated"), Vector4f(-1, -1, -1, -1), 0);

        ASSERT_TRUE(client.BeginRecording());
        RecordPatchedVector(color);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(&list, &first));
        Keep(list);
        list->Call(&second);
        list->Call(&other);
        list->Call(&first);
        client.FinishRendering();

        const std::vector<std::vector<float>> expected = {
            {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {1, 2, 3, 4}};
        EXPECT_EQ(Real().updates, expected);
    }
}

TEST_F(DisplayListTest, NestedListsReachTheirDepthAndReturnToTheMainStream)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded client" : "direct client");
        GfxDeviceClient& client = Make(threaded, false);
        GfxDisplayList* inner = RecordChain(3);
        ASSERT_NE(inner, nullptr);
        client.FinishRendering();
        // Ending each of the three recordings already played its list, which left depths behind.
        Real().depths.clear();

        // Twice: a replayed nested call takes a reference of its own each time.
        for (int call = 0; call < 2; ++call)
            inner->Call(nullptr);
        client.SetWireframe(false);
        client.FinishRendering();
        // The outermost list sets wireframe at depth 1 and calls the next, down to 3. The closing
        // 0 comes from the SetWireframe issued after both calls, back on the main stream.
        EXPECT_EQ(Real().depths, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 0}));
        EXPECT_EQ(client.GetWorker()->GetDisplayListDepth(), 0);
        if (threaded)
            EXPECT_EQ(client.GetWorker()->GetCurrentStream(), &client.GetCurrentStream());

        // The outer lists keep the inner ones they call alive.
        GfxDisplayList* outer = m_Lists.back();
        // Taken out before the loop so that its reference survives, then put back as the sole
        // entry so that Destroy releases it exactly once.
        m_Lists.pop_back();
        for (GfxDisplayList* list : m_Lists)
            list->ReleaseWithLabel(kMemGfxDevice);
        m_Lists.assign(1, outer);
        Real().depths.clear();
        outer->Call(nullptr);
        client.FinishRendering();
        EXPECT_EQ(Real().depths, (std::vector<int32_t>{1, 2, 3}));
    }
}

TEST_F(DisplayListTest, ACallBeyondTheWorkersDepthIsDroppedWithAnError)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded client" : "direct client");
        GfxDeviceClient& client = Make(threaded, false);
        LogCapture log;
        // One level more than the worker allows. Recording the fifth list already plays it and
        // hits the limit, so both the depths and the log are cleared before the call that is
        // checked.
        GfxDisplayList* inner = RecordChain(5);
        ASSERT_NE(inner, nullptr);
        client.FinishRendering();
        Real().depths.clear();
        log.clear();

        inner->Call(nullptr);
        client.SetWireframe(false);
        client.FinishRendering();
        // The fifth list never runs, but the command after the call still does, at depth 0.
        EXPECT_EQ(Real().depths, (std::vector<int32_t>{1, 2, 3, 4, 0}));
        EXPECT_EQ(log.Count("nesting deeper than 4 levels"), 1);
    }
}

TEST_F(DisplayListTest, ARecordingWithAReadbackRunsOnceAndGivesNoList)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded client" : "direct client");
        GfxDeviceClient& client = Make(threaded, false);
        ASSERT_TRUE(client.BeginRecording());
        client.SetWireframe(true);
        uint8_t pixels[4] = {};
        EXPECT_FALSE(client.CaptureScreenshot(0, 0, 1, 1, pixels));
        // A non-null start value proves that EndRecording itself writes null on failure. It does
        // not point to a list and must not be used as one.
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&pixels);
        EXPECT_FALSE(client.EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        client.FinishRendering();
        // The recorded commands are not lost with the list: they have run once, at depth 1.
        EXPECT_EQ(Real().depths, std::vector<int32_t>{1});
        EXPECT_FALSE(client.IsRecording());
        // The next recording starts clean.
        ASSERT_TRUE(client.BeginRecording());
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        Keep(list);
    }
}

// The state is checked right after each Call and before FinishRendering, so it is the client's own
// view that must change at once, without waiting for the worker.
TEST_F(DisplayListTest, ACallRestoresTheRecordedShaderStagesAndStencilBits)
{
    GfxDeviceClient& client = Make(true, false);
    ASSERT_TRUE(client.BeginRecording());
    DisplayListRecordingContext& context = client.GetRecordingContext();
    // What SetShadersMainThread keeps while recording.
    context.hasShaderStageState = true;
    std::fill(context.shaderStageActive, context.shaderStageActive + kShaderTypeCount, false);
    context.shaderStageActive[2] = true;
    client.SetStencilRefBits(5);
    GfxDisplayList* staged = nullptr;
    ASSERT_TRUE(client.EndRecording(&staged, nullptr));
    Keep(staged);
    ASSERT_TRUE(client.BeginRecording());
    GfxDisplayList* plain = nullptr;
    ASSERT_TRUE(client.EndRecording(&plain, nullptr));
    Keep(plain);

    // The opposite of what the staged list recorded, 1 on and 2 off, so its call has to change
    // both flags.
    const bool vertexOnly[kShaderTypeCount] = {false, true, false, false, false, false};
    client.RestoreShaderStageFlags(vertexOnly);
    client.SetStencilRefBits(9);
    plain->Call(nullptr);
    EXPECT_TRUE(client.IsShaderActive(ShaderType(1)));
    EXPECT_EQ(client.GetStencilRefBits(), 0);
    staged->Call(nullptr);
    EXPECT_FALSE(client.IsShaderActive(ShaderType(1)));
    EXPECT_TRUE(client.IsShaderActive(ShaderType(2)));
    EXPECT_EQ(client.GetStencilRefBits(), 5);
    client.FinishRendering();
}
