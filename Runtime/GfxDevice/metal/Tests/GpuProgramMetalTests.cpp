// Metal programs and the constant ring: compiling, writing values with their
// conversions, built-in matrices, blocks, bindings and ring buffers.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cmath>

namespace
{
// The entry point must be called xlatMtlMain, the name the device looks up in the compiled
// library.
const char kProgramSource[] = "#include <metal_stdlib>\n"
                              "vertex float4 xlatMtlMain(uint id [[vertex_id]]) { return float4(0); }\n";

// Names with equal text compare equal, which IndexOf relies on. The fixture initialises the
// property name registry before a test calls this.
FastPropertyName NameOf(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// A value stream: nothing outside constant buffers, the given entries in the
// first constant buffer, no textures.
class ValueStream
{
public:
    // The first section, for values outside constant buffers, is empty, so the stream opens with
    // that section's end marker.
    ValueStream() { Word(0xFFFF); }
    // Entries land in the stream in call order, whatever their indices. The caller supplies the
    // floats with the padding the reader expects, since nothing is added here.
    ValueStream& Entry(uint32_t index, uint32_t count, std::vector<float> data)
    {
        // Count goes in the upper 16 bits and index in the lower: two elements of parameter 1 give
        // 0x20001. Both must fit in 16 bits, and index 0xFFFF with count 0 would read as the end
        // marker.
        Word(count << 16 | index);
        for (float value : data)
            Float(value);
        return *this;
    }
    // Call it once, after the last entry, because it appends the closing words. The pointer leads
    // into this object's vector, so it is good only while the stream lives and nothing more is
    // appended.
    const uint8_t* Finish()
    {
        Word(0xFFFF);
        Word(0); // no textures
        Word(0xFFFFFFFFu);
        return bytes.data();
    }

private:
    void Word(uint32_t word) { Append(&word); }
    void Float(float value) { Append(&value); }
    // Copies exactly four bytes whatever T is, so it suits only 4-byte types such as the two used
    // here.
    template <class T> void Append(const T* value)
    {
        const size_t end = bytes.size();
        // The vector grows first and data() is asked afterwards, since growing may move the
        // storage.
        bytes.resize(end + 4);
        std::memcpy(bytes.data() + end, value, 4);
    }
    std::vector<uint8_t> bytes;
};

// Starts each test inside an open frame with a fresh property name registry, and destroys the
// programs a test created through Program.
class MetalProgramTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // Cleaning up first drops names that may be left from before, so every test registers its
        // own from an empty state. The registry is set up ahead of the base fixture and removed
        // after it.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        MetalDeviceTest::SetUp();
        device->BeginFrame();
    }
    void TearDown() override
    {
        // Programs are destroyed through the device, so this has to come before the base fixture's
        // tear-down.
        for (GpuProgram* program : programs)
            device->DestroyGpuProgram(program);
        MetalDeviceTest::TearDown();
        CleanupPropertyNameRegistry();
    }

    // Type 23 makes a vertex program and 24 a fragment program. The fixture keeps the result for
    // TearDown, so tests must not destroy it themselves. A program that failed to compile is still
    // returned and kept.
    GpuProgram* Program(int32_t type, const char* source = kProgramSource)
    {
        GpuProgram* program = device->CreateGpuProgram(type, source, std::strlen(source), nullptr, nullptr);
        if (program != nullptr)
            programs.push_back(program);
        return program;
    }

    // The index of a parameter of the first constant buffer after Finish sorted them.
    static uint32_t IndexOf(const GpuProgramParameters& layout, const char* name)
    {
        const auto& params = layout.GetConstantBuffers().front().params;
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == NameOf(name))
                return static_cast<uint32_t>(i);
        // A missing name fails the test but does not stop it; the caller goes on with index 0.
        ADD_FAILURE() << name;
        return 0;
    }

    void Bind(GpuProgram* vertex, const GpuProgramParameters* layout, const uint8_t* values,
              GpuProgram* fragment = nullptr, const GpuProgramParameters* fragmentLayout = nullptr,
              const uint8_t* fragmentValues = nullptr)
    {
        // The arrays are indexed by stage: 0 stays empty, 1 is vertex, 2 is fragment, and the
        // slots after them are null.
        GpuProgram* stagePrograms[kShaderTypeCount] = {nullptr, vertex, fragment};
        const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, layout, fragmentLayout};
        const uint8_t* streams[kShaderTypeCount] = {nullptr, values, fragmentValues};
        device->SetShadersThreadable(stagePrograms, layouts, streams);
    }

    // The address is worked out afresh from the ring's current block. A bind or a draw can move
    // that block, so a pointer from before such a call may show an old one.
    const uint8_t* StageBytes(int32_t stage)
    {
        const MetalConstantBufferRing& ring = device->GetConstantRing();
        return ring.contents + ring.blockStart + ring.stageOffsets[stage];
    }

    std::vector<GpuProgram*> programs;
};
} // namespace

TEST_F(MetalProgramTest, ProgramTypesCompileTheirEntryPointIntoTheirStage)
{
    GpuProgram* vertex = Program(23);
    GpuProgram* fragment = Program(24, "fragment half4 xlatMtlMain() { return half4(1); }\n");
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    EXPECT_TRUE(vertex->IsSupported());
    EXPECT_EQ(vertex->GetBackEndKind(), 2);
    // The downcast holds because a Metal device created the program.
    EXPECT_EQ(static_cast<GpuProgramMetal*>(vertex)->GetStage(), 1);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fragment)->GetStage(), 2);
    EXPECT_EQ(MTLFunction::name(static_cast<GpuProgramMetal*>(fragment)->GetFunction()), "xlatMtlMain");
    EXPECT_EQ(MTLFunction::functionType(static_cast<GpuProgramMetal*>(fragment)->GetFunction()),
              MTLFunctionTypeFragment);
    device->SetGpuProgramName(fragment, "Sprites/Default");
    EXPECT_EQ(*static_cast<GpuProgramMetal*>(fragment)->GetName(), "Sprites/Default");
}

TEST_F(MetalProgramTest, CompileDiagnosticsAndAMissingEntryPointAreLogged)
{
    // The flag tells an error from a warning: with true no program results, with false the library
    // is still made.
    MTLDevice::InjectCompileDiagnostic(mtlDevice, true, "Compilation failed", "program_source:2: error");
    log.clear();
    // The failing source is written to the log as well, including the line that follows the blank
    // one.
    GpuProgram* failed = Program(23, "line one\n\nline two\n");
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_TRUE(log.Contains("Compilation failed\nprogram_source:2: error\n\n"));
    EXPECT_TRUE(log.Contains("line one"));
    EXPECT_TRUE(log.Contains("line two"));

    MTLDevice::InjectCompileDiagnostic(mtlDevice, false, "", "");
    log.clear();
    GpuProgram* warned = Program(23);
    EXPECT_TRUE(warned->IsSupported()) << "a warning still gives a library";
    EXPECT_TRUE(log.Contains("<unknown>\n\n\n"));

    log.clear();
    // This source compiles but names its function differently, so it is the entry point lookup
    // that fails. The program object exists all the same and reports itself unsupported.
    GpuProgram* missing = Program(24, "fragment half4 shade() { return half4(1); }\n");
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_TRUE(log.Contains("Metal: Failed to get shader entry point 'xlatMtlMain'\n"));
}

TEST_F(MetalProgramTest, ValuesAreWrittenAtTheirOffsetsConvertedToTheirType)
{
    GpuProgram* program = Program(23);
    GpuProgramParameters layout;
    const int32_t cb = layout.AddConstantBuffer(NameOf("Globals"), 256, 0);
    // After the name come the byte offset, the array size (0 for a single value), the type and the
    // number of components.
    layout.AddVectorParam("_V3", 0, 2, kGpuParamFloat, 3, cb, nullptr);
    layout.AddVectorParam("_Half", 32, 0, kGpuParamHalf, 1, cb, nullptr);
    layout.AddVectorParam("_Bool", 34, 0, kGpuParamBool, 1, cb, nullptr);
    layout.AddVectorParam("_Short", 36, 0, kGpuParamShort, 1, cb, nullptr);
    layout.AddVectorParam("_Int", 40, 0, kGpuParamInt, 1, cb, nullptr);
    layout.AddVectorParam("_V2", 48, 2, kGpuParamFloat, 2, cb, nullptr);
    layout.AddVectorParam("_Past", 252, 2, kGpuParamFloat, 1, cb, nullptr); // would end at 260
    layout.AddMatrixParam("_M", 64, 0, kGpuParamFloat, 4, 4, cb, nullptr);
    layout.Finish();

    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    ValueStream stream;
    // In the stream, an array element of two or three components takes four floats, while one of a
    // single component takes just one. _V2 therefore carries 9s as padding, and _Past has two
    // floats for two elements.
    stream.Entry(IndexOf(layout, "_V3"), 2, {1, 2, 3, 4, 5, 6, 7, 8})
        .Entry(IndexOf(layout, "_Half"), 1, {1.0f})
        .Entry(IndexOf(layout, "_Bool"), 1, {0.5f})
        .Entry(IndexOf(layout, "_Short"), 1, {-2.7f})
        .Entry(IndexOf(layout, "_Int"), 1, {3.9f})
        .Entry(IndexOf(layout, "_V2"), 2, {1, 2, 9, 9, 3, 4, 9, 9})
        .Entry(IndexOf(layout, "_Past"), 2, {5, 5})
        .Entry(IndexOf(layout, "_M"), 1, matrix);
    Bind(program, &layout, stream.Finish());

    const uint8_t* block = StageBytes(kShaderVertex);
    float v3[8];
    std::memcpy(v3, block, sizeof(v3));
    // Each vec3 element fills 16 bytes of the block, its fourth float included. Two elements cover
    // bytes 0 to 31, so _Half can start at 32.
    EXPECT_EQ(std::vector<float>(v3, v3 + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}))
        << "a vec3 array of two takes 32 stream bytes and writes eight values";
    uint16_t half;
    std::memcpy(&half, block + 32, 2);
    // 1.0 as an IEEE half float: sign 0, exponent 15, mantissa 0.
    EXPECT_EQ(half, 0x3C00);
    // Any non-zero value counts as true, so 0.5 gives 1 rather than being cut to 0.
    EXPECT_EQ(block[34], 1);
    int16_t shortValue;
    std::memcpy(&shortValue, block + 36, 2);
    // The fraction is cut towards zero: -2.7 becomes -2, where rounding down would give -3.
    EXPECT_EQ(shortValue, -2);
    int32_t intValue;
    std::memcpy(&intValue, block + 40, 4);
    EXPECT_EQ(intValue, 3);
    float v2[4];
    std::memcpy(v2, block + 48, sizeof(v2));
    // Vec2 elements are packed 8 bytes apart, at 48 and 56, and the padding 9s are dropped.
    EXPECT_EQ(std::vector<float>(v2, v2 + 4), (std::vector<float>{1, 2, 3, 4})) << "two components per element";
    float m[16];
    std::memcpy(m, block + 64, sizeof(m));
    // _M follows _Past in the stream, so it is right only if the rejected entry's data was stepped
    // over by its proper size.
    EXPECT_EQ(m[15], 15.0f);
    float past;
    std::memcpy(&past, block + 252, 4);
    // The array is rejected as a whole: its first element alone would fit in bytes 252 to 255, yet
    // it is not written either.
    EXPECT_EQ(past, 0.0f) << "values that would end beyond the constant buffer are left out";
}

// Each stream is bound once to a program with a history of binds and once to a brand-new one.
// Anything a program keeps between binds must therefore depend on the layout and on the entries
// and their order, or the two blocks differ.
TEST_F(MetalProgramTest, AProgramBoundAgainWritesWhatANewProgramWrites)
{
    // Two layouts whose streams have the same entries: the same parameters
    // at other offsets and of other types.
    GpuProgramParameters first, second;
    for (GpuProgramParameters* layout : {&first, &second})
    {
        const bool other = layout == &second;
        const int32_t cb = layout->AddConstantBuffer(NameOf("Globals"), 256, 0);
        // The same stream float is stored differently by each layout. For value 5 the entry holds
        // 5.5, which the second layout writes as the integer 5 at offset 100.
        layout->AddVectorParam("_F", other ? 100 : 0, 0, other ? kGpuParamInt : kGpuParamFloat, 1, cb, nullptr);
        layout->AddVectorParam("_V", other ? 0 : 16, 0, kGpuParamFloat, other ? 2 : 4, cb, nullptr);
        layout->AddVectorParam("_H", other ? 104 : 32, 0, other ? kGpuParamFloat : kGpuParamHalf, 1, cb, nullptr);
        layout->AddMatrixParam("_M", other ? 128 : 64, 0, kGpuParamFloat, 4, 4, cb, nullptr);
        layout->Finish();
    }
    struct Case
    {
        const GpuProgramParameters* layout;
        float value;
        bool withMatrix;
        // Rows that give only three members take this default.
        bool reversed = false; // the entries in the opposite order
    };
    const Case cases[] = {
        {&first, 1, true},        {&first, 2, true},  // new values
        {&first, 3, false},       {&first, 4, true},  // one entry fewer, then all again
        {&second, 5, true},       {&first, 6, true},  // another layout, then the first again
        {&first, 7, true, true},  {&first, 8, true},  // the same entries in another order, then as before
        {&first, 9, false, true}, {&first, 10, true}, // one entry fewer in another order
    };
    const std::vector<float> matrix(16, 3.0f);
    GpuProgram* reused = Program(23);
    for (const Case& c : cases)
    {
        using Entry = std::pair<const char*, std::vector<float>>;
        std::vector<Entry> entries = {{"_F", {c.value + 0.5f}}, {"_V", {c.value, 2, 3, 4}}, {"_H", {c.value}}};
        if (c.withMatrix)
            entries.push_back({"_M", matrix});
        if (c.reversed)
            std::reverse(entries.begin(), entries.end());
        ValueStream values;
        for (const Entry& entry : entries)
            values.Entry(IndexOf(*c.layout, entry.first), 1, entry.second);
        const uint8_t* bytes = values.Finish();
        Bind(reused, c.layout, bytes);
        // Copied out before the next bind, because StageBytes then points at the new program's
        // block.
        const std::vector<uint8_t> written(StageBytes(kShaderVertex), StageBytes(kShaderVertex) + 256);
        Bind(Program(23), c.layout, bytes);
        // All 256 bytes are compared, so bytes that no entry wrote have to agree as well, such as
        // the matrix area in rows without _M.
        EXPECT_EQ(std::memcmp(written.data(), StageBytes(kShaderVertex), 256), 0) << "value " << c.value;
    }
}

TEST_F(MetalProgramTest, BlocksAreReservedPerStageAndBoundBeforeEachDraw)
{
    GpuProgram* vertex = Program(23);
    GpuProgram* fragment = Program(24, "fragment half4 xlatMtlMain() { return half4(1); }\n");
    GpuProgram* noConstants = Program(23);
    GpuProgramParameters vertexLayout, fragmentLayout, emptyLayout;
    // Each stage's share is rounded up to 256-byte steps: 300 becomes 512 and 16 becomes 256,
    // which makes a block of 768.
    vertexLayout.AddConstantBuffer(NameOf("V"), 300, 0);
    vertexLayout.AddValueParam("glstate_matrix_mvp", 0, 0, kGpuParamFloat, 4, 4, 0, kGpuParamMatrix, nullptr);
    // Ends at 280 + 64 = 344. That is inside the 512 bytes reserved for the stage but beyond the
    // declared 300, and the declared size is the limit.
    vertexLayout.AddValueParam("kavel_ObjectToWorld", 280, 0, kGpuParamFloat, 4, 4, 0, kGpuParamMatrix, nullptr);
    vertexLayout.Finish();
    fragmentLayout.AddConstantBuffer(NameOf("F"), 16, 0);
    fragmentLayout.Finish();
    emptyLayout.Finish();

    GpuProgram* stagePrograms[kShaderTypeCount] = {nullptr, vertex, fragment, noConstants};
    const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, &vertexLayout, &fragmentLayout, &emptyLayout};
    // Null streams are accepted for every stage: space is reserved but no values are read.
    const uint8_t* streams[kShaderTypeCount] = {};
    device->SetShadersThreadable(stagePrograms, layouts, streams);
    const MetalConstantBufferRing& ring = device->GetConstantRing();
    EXPECT_EQ(ring.stageOffsets[1], 0);
    EXPECT_EQ(ring.stageOffsets[2], 512) << "300 bytes take two 256-byte steps";
    EXPECT_EQ(ring.stageOffsets[3], 0) << "a program without a constant buffer reserves nothing";
    EXPECT_EQ(ring.blockSize, 768);
    EXPECT_TRUE(device->IsShaderActive(kShaderFragment));

    Matrix4x4f world;
    for (int i = 0; i < 16; ++i)
        world.m_Data[i] = i == 0 || i == 5 || i == 10 || i == 15 ? 2.0f : 0.0f;
    device->SetWorldMatrix(world);
    // Read ahead of BeforeDrawCall, which moves blockStart on to the copy for the next draw.
    const int32_t drawnBlock = ring.blockStart;
    device->BeforeDrawCall();
    MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(device->MetalCurrentRenderEncoder(), 3, 0, 3);
    const std::vector<MTLDrawRecord> draws = MTLDevice::DrawRecords(mtlDevice);
    ASSERT_EQ(draws.size(), 1u);
    size_t vertexOffset = 0, fragmentOffset = 0;
    // Only slot 0, where the constants are bound, is looked at. The stage tells the vertex offset
    // from the fragment one.
    for (const MTLDrawRecord::BufferBinding& binding : draws[0].buffers)
        if (binding.index == 0)
            (binding.stage == 1 ? vertexOffset : fragmentOffset) = binding.offset;
    EXPECT_EQ(vertexOffset, size_t(drawnBlock));
    EXPECT_EQ(fragmentOffset, size_t(drawnBlock + 512))
        << "stage 3 binds through the fragment slot with stage 2's offset";

    const uint8_t* drawn = static_cast<const uint8_t*>(MTLBuffer::contents(ring.Current())) + drawnBlock;
    float objectToWorld[16];
    // These 16 bytes, 280 to 295, still lie inside the 300. A matrix cut off at the limit would
    // leave a 2 here, so the 0 shows that none of it was written.
    std::memcpy(objectToWorld, drawn + 280, 4 * 4);
    EXPECT_EQ(objectToWorld[0], 0.0f) << "a matrix that would end beyond the constant buffer is left out";
    EXPECT_EQ(ring.blockStart, drawnBlock + 768) << "the next draw starts from a copy of the block";
    EXPECT_EQ(std::memcmp(drawn, drawn + 768, 768), 0);
}

TEST_F(MetalProgramTest, ABlockDuplicatedPastTheBufferEndMovesToAFreshBuffer)
{
    GpuProgram* program = Program(23);
    GpuProgramParameters layout;
    // The ring holds 0x80000 bytes, room for four such blocks at 0, 0x20000, 0x40000 and 0x60000.
    // The copy after the fourth no longer fits.
    const int32_t cb = layout.AddConstantBuffer(NameOf("Big"), 0x20000, 0);
    layout.AddVectorParam("_Value", 16, 0, kGpuParamFloat, 1, cb, nullptr);
    layout.Finish();
    ValueStream stream;
    stream.Entry(0, 1, {42.0f});
    Bind(program, &layout, stream.Finish());
    const MetalConstantBufferRing& ring = device->GetConstantRing();
    const MTLBuffer* first = ring.Current();
    // Keeps the first buffer alive whatever the ring does with it, as its contents are read after
    // the move.
    MTLObject::retain(const_cast<MTLBuffer*>(first));
    // The limit of 8 ends the loop even if the buffer never changes, and the expectation below
    // then fails.
    for (int draw = 0; draw < 8 && ring.Current() == first; ++draw)
        device->BeforeDrawCall();
    EXPECT_NE(ring.Current(), first) << "the frame's buffer may still be read by the GPU";
    EXPECT_EQ(ring.blockStart, 0);
    float value;
    std::memcpy(&value, ring.contents + 16, 4);
    EXPECT_EQ(value, 42.0f);
    // The new block must equal the last one in the old buffer, at 0x60000, and not just carry the
    // one value.
    EXPECT_EQ(std::memcmp(ring.contents, static_cast<const uint8_t*>(MTLBuffer::contents(first)) + 0x60000, 0x20000),
              0);
    MTLObject::release(const_cast<MTLBuffer*>(first));
}

TEST_F(MetalProgramTest, ARingBufferTheGpuMayStillReadIsReplacedAndLabelled)
{
    const MetalConstantBufferRing& ring = device->GetConstantRing();
    const MTLBuffer* before[MetalConstantBufferRing::kBuffers];
    // Binding a reference to the pointer lets the loop fill the array with the buffer of each
    // successive frame.
    for (const MTLBuffer*& buffer : before)
    {
        device->PresentFrameNoArgs();
        buffer = ring.Current();
    }
    // One present more than there are buffers comes round to the first slot while its frame is
    // still pending.
    device->PresentFrameNoArgs();
    EXPECT_NE(ring.Current(), before[0]) << "its frame has not completed";
    EXPECT_EQ(MTLObject::label(ring.Current()), "ConstBuffer_" + std::to_string(GetMetalFrameCounter()));
    CompleteAll();
    const MTLBuffer* kept = ring.Current();
    // As many presents as there are buffers lead back to the same slot. Each frame completes on
    // the way, so the buffer can stay.
    for (int i = 0; i < MetalConstantBufferRing::kBuffers; ++i)
    {
        device->PresentFrameNoArgs();
        CompleteAll();
    }
    EXPECT_EQ(ring.Current(), kept) << "a completed buffer is taken again";
}

TEST_F(MetalProgramTest, BuffersReplacedInABusyFrameAreTakenAgainOnceTheirFrameCompletes)
{
    GpuProgram* program = Program(23);
    GpuProgramParameters layout;
    layout.AddConstantBuffer(NameOf("Big"), 0x20000, 0);
    layout.Finish();
    ValueStream stream;
    const uint8_t* values = stream.Finish();
    const MetalConstantBufferRing& ring = device->GetConstantRing();
    // Draws until the block moves to another buffer; returns the one left.
    const auto fillBuffer = [&]
    {
        Bind(program, &layout, values);
        const MTLBuffer* filled = ring.Current();
        MTLObject::retain(const_cast<MTLBuffer*>(filled));
        while (ring.Current() == filled)
            device->BeforeDrawCall();
        // After this release the returned pointer serves only for comparing addresses and must not
        // be read through.
        MTLObject::release(const_cast<MTLBuffer*>(filled));
        return filled;
    };
    const MTLBuffer* first = fillBuffer();
    const MTLBuffer* second = fillBuffer();
    EXPECT_NE(ring.Current(), first) << "the GPU may still read both";
    // Both were replaced within one frame, so the ring sets them aside instead of dropping them.
    EXPECT_EQ(ring.retiredCount, 2);

    device->PresentFrameNoArgs();
    CompleteAll();
    fillBuffer();
    EXPECT_TRUE(ring.Current() == first || ring.Current() == second) << "their frame has completed";
    EXPECT_EQ(MTLObject::label(ring.Current()), "ConstBuffer_" + std::to_string(GetMetalFrameCounter()));
    // One set-aside buffer comes back into use and the one just filled takes its place: 2 - 1 + 1
    // = 2.
    EXPECT_EQ(ring.retiredCount, 2);

    // Not taken again for a ring's worth of frames: let go.
    for (int i = 0; i <= MetalConstantBufferRing::kBuffers + 1; ++i)
    {
        // The loop makes kBuffers + 2 rounds. Every frame completes at once, so the buffers go
        // because they were unused, not because of pending work.
        device->PresentFrameNoArgs();
        CompleteAll();
    }
    EXPECT_EQ(ring.retiredCount, 0);
}

TEST_F(MetalProgramTest, AConstantBufferLargerThanTheRingGetsNoValuesAndOneError)
{
    GpuProgram* program = Program(23);
    GpuProgramParameters layout;
    const int32_t cb = layout.AddConstantBuffer(NameOf("Huge"), 0x80000 + 256, 0);
    // The value's offset equals the ring's whole size, so writing it would land just past the end
    // of the buffer.
    layout.AddVectorParam("_Value", 0x80000, 0, kGpuParamFloat, 1, cb, nullptr);
    layout.Finish();
    ValueStream stream;
    stream.Entry(0, 1, {1.0f});
    const uint8_t* values = stream.Finish();
    log.clear();
    Bind(program, &layout, values);
    // The second bind meets the same problem but must not log it again.
    Bind(program, &layout, values);
    // Drawing has to work with nothing reserved, too.
    device->BeforeDrawCall();
    EXPECT_EQ(log.Count("does not fit the 524288-byte constant ring"), 1);
    EXPECT_EQ(device->GetConstantRing().blockSize, 0);
}
