// The GL device's compute side at the ES 3.1 level: the barrier and counter
// bookkeeping against a recorded GL, and real dispatches on Mesa read back
// through the device.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks compute buffers, counters, barriers, uniforms and dispatches through a device that every
// test creates for itself. The base fixture brings up a real context, and tests built directly on
// it run shaders and read the results back. The derived fixture lets that same start-up finish,
// then swaps the device's GL entry points for a recorder, so its tests compare the text and order
// of calls and no shader runs. Buffers are named by ids the tests choose, outputs are bound
// through one helper, and a dispatch or draw follows the bind. Capability flags are process-wide,
// so they are saved before the device starts and put back after it is gone.
class GLESCompute : public testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        // The name registry is torn down and built again, so property names registered by an
        // earlier test are not carried into this one.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InstallTestDisplay(false);
        // Both values live outside the device. They are saved before Init, and one of the tests
        // below switches hasComputeShaders off by hand.
        m_SavedGLCaps = GetGLCaps();
        m_SavedCompute = GetGraphicsCaps().hasComputeShaders;
        device = std::make_unique<TestDeviceGLES>();
        ASSERT_TRUE(device->Init(kGLLevelES31AEP)) << "no GLES 3 context on the surfaceless display";
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders) << "the context offers no compute shaders";
    }
    void TearDown() override
    {
        // The device goes first, so its own teardown still runs under the capabilities it was
        // using; restoring them earlier would change them under a live device.
        device.reset();
        GetGLCaps() = m_SavedGLCaps;
        GetGraphicsCaps().hasComputeShaders = m_SavedCompute;
    }

    ComputeProgramHandle MakeProgram(const std::string& source)
    {
        // The source goes in as bytes with an explicit length. The handle comes back null when the
        // link fails or compute shaders are switched off, so callers that go on to use it assert
        // on it first.
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), source.size());
    }
    // Binds the buffer for shader writes on a storage binding, with its counter when given.
    void BindOutput(ComputeBufferID buffer, uint32_t binding, ComputeCounterDesc counter = {})
    {
        // The update carries a single output and leaves the other lists empty. The counter pair is
        // the atomic counter binding and the byte offset in the shared counter buffer, so {1, 8}
        // means binding 1 and the third 4-byte counter.
        ComputeResources resources;
        resources.outputs.push_back({buffer, 0, binding, counter});
        device->UpdateComputeResources(resources);
    }
    std::vector<uint32_t> ReadWords(ComputeBufferID buffer, size_t count)
    {
        // The words start as 0xDEAD, so a read that the device refuses shows up as a mismatch
        // instead of passing for zeros. The count is in words and the device takes bytes, hence
        // the factor of 4.
        std::vector<uint32_t> words(count, 0xDEADu);
        device->GetComputeBufferData(buffer, words.data(), count * 4);
        return words;
    }

    std::unique_ptr<TestDeviceGLES> device;

private:
    GraphicsCapsGL m_SavedGLCaps;
    bool m_SavedCompute = false;
};

// The same device with its GL calls recorded instead of made.
class GLESComputeRecorded : public GLESCompute
{
protected:
    void SetUp() override
    {
        // The base set-up needs working GL to create its context, so the recorder goes in only
        // after it has finished.
        GLESCompute::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone. Without this check
        // the lines below would go on with a device that did not start.
        if (HasFatalFailure())
            return;
        glrec::S() = glrec::State();
        // The recorder answers status queries from these tables. Compile and link must report
        // success or MakeProgram would return null; the failed-link test overrides the second
        // value.
        glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
        glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
        glrec::Install(device->GetApi());
        // The state reset runs against the recorder, and whatever it records is dropped on the
        // next line, so a test begins with an empty call list.
        device->GetApi().ResetState(nullptr);
        glrec::S().calls.clear();
    }
    // Recorded calls whose names start with one of the prefixes.
    static std::vector<std::string> CallsOf(std::initializer_list<const char*> prefixes)
    {
        // Matches keep the order in which they were recorded. A prefix also catches longer names:
        // glDrawArrays finds glDrawArraysIndirect too, and glBindBuffer finds glBindBufferBase
        // unless a space ends the prefix. Prefixes that overlap would list the same call twice.
        std::vector<std::string> out;
        for (const std::string& call : glrec::S().calls)
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0)
                    out.push_back(call);
        return out;
    }
    // Gives the GL name of the buffer's own counter, not of the shared one. The id must exist, and
    // the buffer must have been created with the append or counter flag, because the counter
    // pointer is followed unchecked.
    uint32_t CounterName(ComputeBufferID id) { return device->GetComputeState().buffers.at(id).counter->GetName(); }
};

std::string ComputeBarrier(uint32_t bits)
{
    return glrec::Call("glMemoryBarrier", bits);
}

std::string CopyCall(int64_t sourceOffset, int64_t destinationOffset)
{
    // The size is fixed at 4 bytes because a counter is one 32-bit word. Offset 0 is used for a
    // buffer's own counter, and other offsets are places in the shared buffer.
    return glrec::Call("glCopyBufferSubData", GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset,
                       destinationOffset, 4);
}

std::string BindCopyRead(uint32_t name)
{
    return glrec::Call("glBindBuffer", GL_COPY_READ_BUFFER, name);
}

// Invocation i writes 3 * i + 1, and a group has four invocations. Two groups therefore fill eight
// words: 1, 4, 7 and so on up to 22. Storage binding 0 is where the tests bind their output.
const char* const kFillSource =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 0) buffer Values { uint values[]; };\n"
    "void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }\n";
} // namespace

TEST_F(GLESComputeRecorded, RandomWriteSlotsTakeOneKindAndRejectIndicesOutsideTheTable)
{
    constexpr TextureID kTexture = 7301;
    {
        LogCapture log;
        // Index 8 is the first one past the end of the table, and -1 checks that a negative index
        // is not taken for a valid one.
        for (int32_t index : {8, -1, 100})
        {
            device->SetRandomWriteTargetTexture(index, kTexture);
            device->SetRandomWriteTargetBuffer(index, 6);
        }
        // Three bad indices with a texture call and a buffer call for each make six log lines, so
        // neither setter may stay silent or log twice.
        EXPECT_EQ(log.lines().size(), 6u);
        EXPECT_TRUE(log.Contains("Random write target index out of bounds"));
        EXPECT_FALSE(device->HasRandomWriteTargets());
    }

    // This is a reference to the device's live state, so the checks below see every later change
    // without fetching it again.
    const ComputeStateGLES& state = device->GetComputeState();
    // Slot 2 goes from texture to buffer and back. Setting one kind zeroes the other, which keeps
    // a slot from holding both at once.
    device->SetRandomWriteTargetTexture(2, kTexture);
    device->SetRandomWriteTargetBuffer(2, 6);
    EXPECT_EQ(state.randomWriteTextures[2], 0u);
    EXPECT_EQ(state.randomWriteBuffers[2], 6u);
    device->SetRandomWriteTargetTexture(2, kTexture);
    EXPECT_EQ(state.randomWriteBuffers[2], 0u);
    EXPECT_TRUE(device->HasRandomWriteTargets());

    // A texture slot is bound as a write-only image before every draw; the
    // second draw orders the first one's writes.
    GLTextureEntry* entry = GetOrCreateGLTextureEntry(kTexture);
    // No texture was uploaded, so the entry is filled in by hand. The name and format are the
    // values that must reappear in the image bind.
    entry->name = 77;
    entry->internalFormat = GL_RGBA8;
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    // The slot index 2 is used as the image unit. Level 0 is bound as layered, with the format
    // taken from the texture entry.
    const std::string bindImage = glrec::Call("glBindImageTexture", 2, 77, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA8);
    // The first draw has no earlier shader write to wait for, so it issues no barrier. The second
    // binds the image again and then places the barrier directly before its draw.
    EXPECT_EQ(CallsOf({"glBindImageTexture", "glMemoryBarrier", "glDrawArrays"}),
              (std::vector<std::string>{bindImage, glrec::Call("glDrawArrays", GL_TRIANGLES, 0, 3), bindImage,
                                        ComputeBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT),
                                        glrec::Call("glDrawArrays", GL_TRIANGLES, 0, 3)}));

    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
    EXPECT_EQ(state.randomWriteTextures[2], 0u);
    // The entry was made outside the device's own texture calls, so the test removes it itself.
    DeleteGLTextureEntry(kTexture);
}

TEST_F(GLESComputeRecorded, AppendBuffersOnOneCounterOffsetSaveTheOwnersCountFirst)
{
    constexpr ComputeBufferID kFirst = 9001, kSecond = 9002;
    // Both flags give a buffer its own counter. Calls made during creation are cleared next, which
    // leaves the lists below with the binding work alone.
    device->CreateComputeBuffer(kFirst, 4, 4, kComputeBufferAppend);
    device->CreateComputeBuffer(kSecond, 4, 4, kComputeBufferCounter);
    glrec::S().calls.clear();

    // Byte offset 8 divided by 4 selects slot 2 of the shared counter buffer.
    BindOutput(kFirst, 0, {1, 8});
    const uint32_t shared = device->GetComputeState().atomicBuffer->GetName();
    EXPECT_EQ(device->GetComputeState().atomicSlots[2], kFirst);
    // The buffer's own count is copied from offset 0 to offset 8 before the shared buffer is bound
    // for the shader. No barrier is expected because no shader can have written the count yet.
    EXPECT_EQ(CallsOf({"glCopyBufferSubData", "glMemoryBarrier", "glBindBufferBase"}),
              (std::vector<std::string>{glrec::Call("glBindBufferBase", GL_SHADER_STORAGE_BUFFER, 0,
                                                    device->GetComputeState().buffers.at(kFirst).data->GetName()),
                                        CopyCall(0, 8),
                                        glrec::Call("glBindBufferBase", GL_ATOMIC_COUNTER_BUFFER, 1, shared)}));

    // Both buffers now ask for slot 2. No dispatch has run since the first bind, yet a barrier is
    // expected: a bound counter is treated as written from the moment of the bind.
    glrec::S().calls.clear();
    BindOutput(kSecond, 1, {1, 8});
    // The first count goes home (after its writes are ordered), then the second comes in.
    EXPECT_EQ(CallsOf({"glCopyBufferSubData", "glMemoryBarrier", "glBindBuffer\x20"}),
              (std::vector<std::string>{ComputeBarrier(GL_ATOMIC_COUNTER_BARRIER_BIT),
                                        glrec::Call("glBindBuffer", GL_COPY_WRITE_BUFFER, CounterName(kFirst)),
                                        BindCopyRead(shared), CopyCall(8, 0),
                                        glrec::Call("glBindBuffer", GL_COPY_WRITE_BUFFER, shared),
                                        BindCopyRead(CounterName(kSecond)), CopyCall(0, 8)}));
    // The slot table and the buffer must agree on the owner. The buffer that lost its slot holds
    // -1, while a free table entry holds id 0.
    EXPECT_EQ(device->GetComputeState().atomicSlots[2], kSecond);
    EXPECT_EQ(device->GetComputeState().buffers.at(kFirst).atomicSlot, -1);

    // Moving to another slot carries the count over inside the shared buffer.
    glrec::S().calls.clear();
    // Offset 12 is slot 3. The owner is unchanged, so one copy from 8 to 12 is enough and the
    // count does not travel through the buffer's own counter.
    BindOutput(kSecond, 1, {0, 12});
    EXPECT_EQ(CallsOf({"glCopyBufferSubData"}), (std::vector<std::string>{CopyCall(8, 12)}));
    // The old slot has to be freed, or a later user of slot 2 would save a count on behalf of a
    // buffer that has moved away.
    EXPECT_EQ(device->GetComputeState().atomicSlots[2], 0u);
    EXPECT_EQ(device->GetComputeState().atomicSlots[3], kSecond);

    // Counter offsets past the shared buffer and buffers without a counter take no slot.
    glrec::S().calls.clear();
    constexpr ComputeBufferID kPlain = 9003;
    device->CreateComputeBuffer(kPlain, 4, 4, 0);
    // Offset 1024 would be slot 1024 / 4 = 256, which lies past the table. The plain buffer then
    // asks for a valid offset but has no counter to copy, so slot 0 stays free.
    BindOutput(kSecond, 1, {0, 1024});
    BindOutput(kPlain, 2, {0, 0});
    EXPECT_TRUE(CallsOf({"glCopyBufferSubData"}).empty());
    EXPECT_EQ(device->GetComputeState().atomicSlots[0], 0u);

    for (ComputeBufferID id : {kFirst, kSecond, kPlain})
        device->DestroyComputeBuffer(id);
    // Destroying a buffer must also clear its slot, otherwise the table would keep the id of a
    // buffer that no longer exists.
    EXPECT_EQ(device->GetComputeState().atomicSlots[3], 0u);
    EXPECT_TRUE(device->GetComputeState().buffers.empty());
}

TEST_F(GLESComputeRecorded, EachKindOfWorkFlushesThePendingBarriersItsMaskCovers)
{
    ComputeProgramHandle program = MakeProgram(kFillSource);
    ASSERT_NE(program, nullptr);
    constexpr ComputeBufferID kArguments = 9011;
    device->CreateComputeBuffer(kArguments, 3, 4, kComputeBufferIndirectArguments);

    // The masks are glMemoryBarrier bits. A draw adds 0x403 to the dispatch mask, which is vertex
    // attributes, indices and the framebuffer, and an indirect draw adds the command bit 0x40. An
    // indirect dispatch has the same mask as a direct one; the ordering of its arguments is tested
    // separately below.
    const struct
    {
        const char* work;
        uint32_t mask;
    } cases[] = {{"dispatch", 0x382C}, {"indirect dispatch", 0x382C}, {"draw", 0x3C2F}, {"indirect draw", 0x3C6F}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.work);
        MemoryBarriersGLES& barriers = device->GetBarriers();
        // Every barrier kind is made pending at the current write stamp, so what gets issued
        // depends on the mask of the work alone.
        for (int32_t kind = 0; kind < kGLBarrierKindCount; ++kind)
            barriers.AddPendingUse(barriers.GetWriteStamp(), kind);
        glrec::S().calls.clear();
        const std::string work = c.work;
        if (work == "dispatch")
            device->DispatchComputeProgram(program, 1, 2, 3);
        else if (work == "indirect dispatch")
            device->DispatchComputeProgramIndirect(program, kArguments, 0);
        else if (work == "draw")
            device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        else
            device->DrawNullGeometryIndirect(kPrimitiveTriangles, kArguments, 0);
        const std::vector<std::string> issued = CallsOf({"glMemoryBarrier"});
        // The kinds that are due must be merged into one call. A separate barrier for each kind
        // would cover the same bits but fail here.
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0], ComputeBarrier(c.mask));
        // What the mask left stays pending for later work; clear it for the next case.
        barriers.Reset();
    }
    // Each case clears the recording first, so the list still holds the last case, the indirect
    // draw. Its offset of 0 is passed to GL as a null pointer.
    EXPECT_EQ(CallsOf({"glDrawArraysIndirect"}),
              (std::vector<std::string>{glrec::Call("glDrawArraysIndirect", GL_TRIANGLES, glrec::kNull)}));

    // A shader's write to the arguments is ordered before they are read as commands.
    glrec::S().calls.clear();
    // The arguments buffer is bound where the fill shader writes, which makes the first dispatch a
    // writer of the arguments the second one reads.
    BindOutput(kArguments, 0);
    device->DispatchComputeProgram(program, 1, 1, 1);
    device->DispatchComputeProgramIndirect(program, kArguments, 4);
    // The first dispatch needs no barrier. The command bit before the second is not part of the
    // 0x382C mask, so it must come from the write to the arguments buffer itself.
    EXPECT_EQ(
        CallsOf({"glMemoryBarrier", "glDispatch"}),
        (std::vector<std::string>{glrec::Call("glDispatchCompute", 1, 1, 1), ComputeBarrier(GL_COMMAND_BARRIER_BIT),
                                  glrec::Call("glDispatchComputeIndirect", 4)}));

    // Unknown arguments and a null program do nothing.
    glrec::S().calls.clear();
    device->DispatchComputeProgramIndirect(program, 4242, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 4242, 0);
    device->DispatchComputeProgram(nullptr, 1, 1, 1);
    // The whole recording must be empty, so the early exits have to come before any program,
    // buffer or barrier call.
    EXPECT_TRUE(glrec::S().calls.empty());
    device->DestroyComputeBuffer(kArguments);
    device->DestroyComputeProgram(program);
    // Destroying takes the handle by reference and sets it to null, so the caller is not left
    // holding a dead one.
    EXPECT_EQ(program, nullptr);
}

TEST_F(GLESComputeRecorded, ACPUReadWaitsOnlyForAShadersWrite)
{
    constexpr ComputeBufferID kBuffer = 9021;
    device->CreateComputeBuffer(kBuffer, 4, 4, 0);
    uint32_t words[4] = {};
    // No shader has had this buffer bound, so there is nothing to order and the read must not pay
    // for a barrier.
    device->GetComputeBufferData(kBuffer, words, sizeof(words));
    EXPECT_TRUE(CallsOf({"glMemoryBarrier"}).empty());

    ComputeProgramHandle program = MakeProgram(kFillSource);
    glrec::S().calls.clear();
    BindOutput(kBuffer, 0);
    device->DispatchComputeProgram(program, 1, 1, 1);
    device->GetComputeBufferData(kBuffer, words, sizeof(words));
    // The expected map call is taken from the recording itself. This pins down its place after the
    // barrier but leaves its arguments unchecked.
    EXPECT_EQ(
        CallsOf({"glMemoryBarrier", "glDispatchCompute", "glMapBufferRange"}),
        (std::vector<std::string>{glrec::Call("glDispatchCompute", 1, 1, 1),
                                  ComputeBarrier(GL_BUFFER_UPDATE_BARRIER_BIT), CallsOf({"glMapBufferRange"}).back()}));

    // Reading more than the buffer holds reads nothing.
    glrec::S().calls.clear();
    // The request is 8 * 4 = 32 bytes against a buffer of 4 * 4 = 16. It is refused as a whole,
    // not shortened to the part that exists.
    std::vector<uint32_t> large(8, 0);
    device->GetComputeBufferData(kBuffer, large.data(), large.size() * 4);
    EXPECT_TRUE(CallsOf({"glMapBufferRange"}).empty());
    device->DestroyComputeBuffer(kBuffer);
    device->DestroyComputeProgram(program);
}

TEST_F(GLESComputeRecorded, UniformsGoToTheProgramByShapeAndElementCount)
{
    ComputeProgramHandle program = MakeProgram(kFillSource);
    ASSERT_NE(program, nullptr);
    // The recorder hands out names in sequence and the program is the last object MakeProgram
    // creates, so its name is one below the next. Creating anything in between would break this.
    const uint32_t name = static_cast<uint32_t>(glrec::S().nextName - 1);
    // Twenty floats are 80 bytes, more than the largest case reads. The values do not matter
    // because the recorder writes a pointer as plain text.
    const float data[20] = {};
    const struct
    {
        // The expected element count is rows * columns * arraySize, compared with bytes / 4. A
        // four-component vector given 20 bytes has 5 elements and is cut to 4 with a message,
        // while 12 bytes give 3 and nothing is set. One row selects the vector calls, more rows
        // the matrix calls, and arraySize becomes the GL count.
        int32_t baseType, rows, columns, arraySize;
        size_t bytes;
        std::string call; // empty: nothing set
        const char* log;  // empty: nothing logged
    } cases[] = {
        {kGpuParamFloat, 1, 4, 1, 16, glrec::Call("glProgramUniform4fv", name, 3, 1, "ptr"), ""},
        {kGpuParamFloat, 1, 4, 1, 20, glrec::Call("glProgramUniform4fv", name, 3, 1, "ptr"),
         "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being "
         "discarded."},
        {kGpuParamFloat, 1, 4, 1, 12, "",
         "ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set uniform."},
        {kGpuParamFloat, 1, 1, 2, 8, glrec::Call("glProgramUniform1fv", name, 3, 2, "ptr"), ""},
        {kGpuParamFloat, 3, 3, 1, 36, glrec::Call("glProgramUniformMatrix3fv", name, 3, 1, GL_FALSE, "ptr"), ""},
        {kGpuParamFloat, 2, 3, 1, 24, glrec::Call("glProgramUniformMatrix2x3fv", name, 3, 1, GL_FALSE, "ptr"), ""},
        {kGpuParamFloat, 4, 3, 1, 48, glrec::Call("glProgramUniformMatrix4x3fv", name, 3, 1, GL_FALSE, "ptr"), ""},
        {kGpuParamFloat, 3, 1, 1, 12, "", ""}, // one column, several rows: no entry
        {kGpuParamInt, 1, 2, 1, 8, glrec::Call("glProgramUniform2iv", name, 3, 1, "ptr"), ""},
        {kGpuParamUInt, 1, 3, 1, 12, glrec::Call("glProgramUniform3uiv", name, 3, 1, "ptr"), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        glrec::S().calls.clear();
        // A new capture for each case keeps one case's message from satisfying the next.
        LogCapture log;
        ComputeUniformInfo uniform;
        // The location is the same in all cases and appears as the second argument of each
        // expected call.
        uniform.location = 3;
        uniform.baseType = c.baseType;
        uniform.rows = c.rows;
        uniform.columns = c.columns;
        uniform.arraySize = c.arraySize;
        device->SetComputeUniform(program, uniform, c.bytes, data);
        // The prefix matches vector and matrix calls alike, so an empty expectation means that no
        // uniform call of either sort was made.
        EXPECT_EQ(CallsOf({"glProgramUniform"}),
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        if (*c.log == '\0')
            EXPECT_TRUE(log.lines().empty());
        else
            EXPECT_TRUE(log.Contains(c.log));
    }
    device->DestroyComputeProgram(program);
}

TEST_F(GLESComputeRecorded, ConstantBuffersUploadWhenDirtyAndBindEveryTime)
{
    // Each size belongs to the id, offset and bind point at the same index. The update below marks
    // all three buffers dirty with the mask 0x7.
    const uint32_t sizes[3] = {16, 32, 16};
    ComputeBufferID ids[3] = {};
    device->CreateConstantBuffers(3, sizes, ids);
    EXPECT_NE(ids[0], 0u);
    // Ids are handed out one after another, and 0 is kept to mean no buffer.
    EXPECT_EQ(ids[1], ids[0] + 1);
    const uint8_t data[64] = {};
    const uint32_t offsets[3] = {0, 16, 48};
    // A bind point of -1 means the program does not use that buffer, so the second one is skipped.
    const int32_t bindPoints[3] = {2, -1, 5};
    glrec::S().calls.clear();
    // The third buffer's data would lie outside the block: it is bound but not uploaded.
    device->UpdateComputeConstantBuffers(3, ids, 0x7, 60, data, sizes, offsets, bindPoints);
    const std::map<ComputeBufferID, DataBufferGLES*>& buffers = device->GetComputeState().constantBuffers;
    // The block holds 60 bytes. The first range ends at 16 and is uploaded. The second ends at 48
    // and would fit, but has no bind point. The third ends at 48 + 16 = 64, past the block. That
    // leaves one upload.
    EXPECT_EQ(CallsOf({"glBufferSubData", "glBufferData"}).size(), 1u);
    EXPECT_EQ(CallsOf({"glBindBufferBase"}),
              (std::vector<std::string>{
                  glrec::Call("glBindBufferBase", GL_UNIFORM_BUFFER, 2, buffers.at(ids[0])->GetName()),
                  glrec::Call("glBindBufferBase", GL_UNIFORM_BUFFER, 5, buffers.at(ids[2])->GetName())}));
    device->DestroyConstantBuffers(3, ids);
    // The caller's ids are zeroed along with the buffers, so a second destroy would find nothing
    // to act on.
    EXPECT_EQ(std::vector<ComputeBufferID>(ids, ids + 3), (std::vector<ComputeBufferID>{0, 0, 0}));
    EXPECT_TRUE(buffers.empty());
}

TEST_F(GLESComputeRecorded, WithoutComputeShadersNothingIsMadeAndIdsAreZero)
{
    // The flag is switched off after the device has started, so this relies on the device checking
    // it at each call and not once at start-up.
    GetGraphicsCaps().hasComputeShaders = false;
    const uint32_t sizes[2] = {16, 16};
    // The ids start as non-zero values to show that the call writes zeros over them and does not
    // simply return early.
    ComputeBufferID ids[2] = {7, 8};
    device->CreateConstantBuffers(2, sizes, ids);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(MakeProgram(kFillSource), nullptr);
    device->CreateComputeBuffer(9031, 4, 4, kComputeBufferAppend);
    EXPECT_TRUE(device->GetComputeState().buffers.empty());
    // Unknown ids are ignored everywhere.
    uint32_t word = 0;
    device->SetComputeBufferData(9031, &word, 4);
    device->GetComputeBufferData(9031, &word, 4);
    device->SetComputeBufferCounterValue(9031, 3);
    device->CopyComputeBufferCount(9031, 9032, 0);
    device->DestroyComputeBuffer(9031);
    // The counter offset is a valid one, so it is the unknown id alone that keeps the bind from
    // doing anything.
    BindOutput(9031, 0, {0, 0});
    // The slot accepts an id without a buffer behind it. The lookup happens at the draw, which
    // then skips the bind.
    device->SetRandomWriteTargetBuffer(0, 9031);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(CallsOf({"glBindBufferBase", "glBindImageTexture", "glMemoryBarrier", "glBufferData", "glCreate",
                         "glCopyBufferSubData", "glMapBufferRange"})
                    .empty());
    // The missing buffer must not cancel the draw itself; just the compute bindings fall away.
    EXPECT_EQ(CallsOf({"glDrawArrays"}), (std::vector<std::string>{glrec::Call("glDrawArrays", GL_TRIANGLES, 0, 3)}));
}

TEST_F(GLESComputeRecorded, AFailedLinkReturnsNoProgram)
{
    // Compiling still reports success, so the failure is met at the link, when both a shader and a
    // program already exist.
    glrec::S().programValues[GL_LINK_STATUS] = GL_FALSE;
    LogCapture log;
    EXPECT_EQ(MakeProgram(kFillSource), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!"));
    // Both GL objects have to be deleted on this path, because the caller gets null and has no
    // handle left to free them with.
    EXPECT_EQ(CallsOf({"glDeleteProgram"}).size(), 1u);
    EXPECT_EQ(CallsOf({"glDeleteShader"}).size(), 1u);
}

TEST_F(GLESCompute, DispatchesFillABufferDirectlyAndIndirectly)
{
    ComputeProgramHandle program = MakeProgram(kFillSource);
    ASSERT_NE(program, nullptr);
    constexpr ComputeBufferID kValues = 9041, kArguments = 9042;
    device->CreateComputeBuffer(kValues, 8, 4, 0);
    device->CreateComputeBuffer(kArguments, 3, 4, kComputeBufferIndirectArguments);
    // Two groups of four invocations cover the eight values. The same counts sit in the arguments
    // buffer, so both ways of dispatching must give the same result.
    const uint32_t groups[3] = {2, 1, 1};
    device->SetComputeBufferData(kArguments, groups, sizeof(groups));
    const std::vector<uint32_t> expected = {1, 4, 7, 10, 13, 16, 19, 22};
    for (bool indirect : {false, true})
    {
        SCOPED_TRACE(indirect);
        const std::vector<uint32_t> zeros(8, 0);
        // Clearing before each pass matters for the second one: without it, an indirect dispatch
        // that did nothing would still find the first pass's correct values.
        device->SetComputeBufferData(kValues, zeros.data(), zeros.size() * 4);
        BindOutput(kValues, 0);
        if (indirect)
            device->DispatchComputeProgramIndirect(program, kArguments, 0);
        else
            device->DispatchComputeProgram(program, 2, 1, 1);
        EXPECT_EQ(ReadWords(kValues, 8), expected);
    }
    // The calls here reach real GL, so an error that left the data correct would otherwise go
    // unnoticed.
    EXPECT_EQ(device->GetApi().glGetError(), GLenum(GL_NO_ERROR));
    device->DestroyComputeBuffer(kValues);
    device->DestroyComputeBuffer(kArguments);
    device->DestroyComputeProgram(program);
}

TEST_F(GLESCompute, AnAppendBufferCountsItsAppendsAcrossCounterMoves)
{
    // Only odd invocation ids append, each at the index its counter increment returns. The counter
    // is declared at binding 0 and offset 4, which must match the {0, 4} passed when the buffer is
    // bound.
    ComputeProgramHandle program =
        MakeProgram("#version 310 es\n"
                    "layout(local_size_x = 4) in;\n"
                    "layout(binding = 0, offset = 4) uniform atomic_uint Odd_counter;\n"
                    "layout(std430, binding = 0) buffer Odd { uint values[]; };\n"
                    "void main() {\n"
                    "  uint id = gl_GlobalInvocationID.x;\n"
                    "  if ((id & 1u) == 1u) values[atomicCounterIncrement(Odd_counter)] = id;\n"
                    "}\n");
    ASSERT_NE(program, nullptr);
    constexpr ComputeBufferID kOdd = 9051, kOther = 9052, kCount = 9053;
    device->CreateComputeBuffer(kOdd, 16, 4, kComputeBufferAppend);
    device->CreateComputeBuffer(kOther, 4, 4, kComputeBufferCounter);
    device->CreateComputeBuffer(kCount, 2, 4, 0);
    // The second buffer starts at 40, a count the shader could not reach, so a mix-up between the
    // two counters would be plain to see.
    device->SetComputeBufferCounterValue(kOther, 40);

    BindOutput(kOdd, 0, {0, 4});
    // Two groups give ids 0 to 7, of which 1, 3, 5 and 7 are appended, so the count is now 4.
    device->DispatchComputeProgram(program, 2, 1, 1);
    // Another buffer takes the slot; the count survives in the first one's own counter.
    BindOutput(kOther, 1, {0, 4});
    // Binding the first buffer again brings its 4 back into the slot, so the next appends start at
    // index 4 and do not overwrite earlier ones.
    BindOutput(kOdd, 0, {0, 4});
    device->DispatchComputeProgram(program, 1, 1, 1);
    // At this point the first count is in the shared buffer and the second is in its own counter.
    // The copy has to find the current value in both places.
    device->CopyComputeBufferCount(kOdd, kCount, 0);
    device->CopyComputeBufferCount(kOther, kCount, 4);

    // The second dispatch runs ids 0 to 3 and appends 1 and 3, which makes 4 + 2 = 6. The other
    // buffer was bound but no shader incremented it, so it keeps 40.
    EXPECT_EQ(ReadWords(kCount, 2), (std::vector<uint32_t>{6, 40}));
    std::vector<uint32_t> appended = ReadWords(kOdd, 6);
    // Invocations may reach the counter in any order, so the values are sorted before they are
    // compared.
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(appended, (std::vector<uint32_t>{1, 1, 3, 3, 5, 7}));
    EXPECT_EQ(device->GetApi().glGetError(), GLenum(GL_NO_ERROR));
    for (ComputeBufferID id : {kOdd, kOther, kCount})
        device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
}

TEST_F(GLESCompute, ResolvingResourcesFillsTheLayoutAndKeepsListsWhenAsked)
{
    ComputeProgramHandle program =
        MakeProgram("#version 310 es\n"
                    "layout(local_size_x = 2, local_size_y = 3) in;\n"
                    "layout(std140) uniform Params { vec4 scale; };\n"
                    "uniform highp float offset;\n"
                    "uniform highp sampler2D source;\n"
                    "layout(std430, binding = 2) buffer Data { float values[]; };\n"
                    "layout(rgba8, binding = 3) writeonly uniform highp image2D target;\n"
                    "void main() {\n"
                    "  values[0] = scale.x + offset + textureLod(source, vec2(0.0), 0.0).x;\n"
                    "  imageStore(target, ivec2(0), vec4(1.0));\n"
                    "}\n");
    ASSERT_NE(program, nullptr);
    // Layouts refer to names by registry index, so expected names go through the same registry to
    // become comparable.
    auto id = [](const char* name)
    {
        FastPropertyName property;
        property.Init(name);
        return property.index;
    };

    ComputeProgramLayout layout;
    ComputeConstantBufferInfo constantBuffers;
    ComputeResources resources;
    // This entry is not in the program. With the last argument at 0 the lists are rebuilt, so it
    // must be gone afterwards.
    layout.textures.push_back({id("stale"), 9, 0});
    device->ResolveComputeProgramResources(program, layout, &constantBuffers, &resources, 0);
    // The source gives no z size, and GLSL takes 1 for it.
    EXPECT_EQ(std::vector<int32_t>(layout.threadGroupSize, layout.threadGroupSize + 3),
              (std::vector<int32_t>{2, 3, 1}));
    ASSERT_EQ(constantBuffers.buffers.size(), 1u);
    EXPECT_EQ(constantBuffers.buffers[0].nameId, id("Params"));
    EXPECT_EQ(constantBuffers.buffers[0].size, 16);
    ASSERT_EQ(constantBuffers.buffers[0].uniforms.size(), 1u);
    EXPECT_EQ(constantBuffers.buffers[0].uniforms[0].nameId, id("scale"));
    ASSERT_EQ(layout.constantBuffers.size(), 1u);
    EXPECT_EQ(layout.constantBuffers[0].nameId, id("Params"));
    // Just the loose float belongs here. The member of the uniform block is listed with its block,
    // and the sampler and image go to their own lists.
    ASSERT_EQ(resources.uniforms.size(), 1u);
    EXPECT_EQ(resources.uniforms[0].nameId, id("offset"));
    EXPECT_EQ(resources.uniforms[0].columns, 1);
    ASSERT_EQ(layout.textures.size(), 1u);
    EXPECT_EQ(layout.textures[0].nameId, id("source"));
    // The sampler has no binding in the source, so its unit is assigned. The storage buffer and
    // the image must report the bindings 2 and 3 that the source states.
    EXPECT_EQ(layout.textures[0].unit, 0);
    ASSERT_EQ(layout.buffers.size(), 1u);
    EXPECT_EQ(layout.buffers[0].nameId, id("Data"));
    EXPECT_EQ(layout.buffers[0].binding, 2);
    ASSERT_EQ(layout.images.size(), 1u);
    EXPECT_EQ(layout.images[0].nameId, id("target"));
    EXPECT_EQ(layout.images[0].unit, 3);

    // Kept lists keep their order and entries; matching names take the program's units.
    ComputeProgramLayout kept;
    // The units given here are deliberately wrong for names the program has, while the name other
    // is not in the program at all.
    kept.textures = {{id("other"), 7, 0}, {id("source"), 5, 0}};
    kept.buffers = {{id("Data"), 9}};
    kept.images = {{id("target"), 0}, {id("other"), 6}};
    // The resources pointer may be null when the caller does not want loose uniforms. The constant
    // buffer list still holds Params from the first call, which is what the duplicate check relies
    // on.
    device->ResolveComputeProgramResources(program, kept, &constantBuffers, nullptr, 1);
    EXPECT_EQ(constantBuffers.buffers.size(), 1u) << "a constant buffer is listed once per name";
    ASSERT_EQ(kept.textures.size(), 2u);
    // The unmatched entry keeps 7 and stays first, while source changes from 5 to 0. In the same
    // way Data goes from 9 to 2 and target from 0 to 3.
    EXPECT_EQ(kept.textures[0].unit, 7);
    EXPECT_EQ(kept.textures[1].unit, 0);
    EXPECT_EQ(kept.buffers[0].binding, 2);
    ASSERT_EQ(kept.images.size(), 2u);
    EXPECT_EQ(kept.images[0].unit, 3);
    EXPECT_EQ(kept.images[1].unit, 6);
    device->DestroyComputeProgram(program);
}

TEST_F(GLESCompute, APixelShaderCountsIntoItsRandomWriteBufferInADrawWithoutVertexInput)
{
    // One triangle over the whole display from the vertex ids alone; every
    // fragment counts itself in the storage buffer.
    const std::string source = "#version 310 es\n"
                               "#ifdef VERTEX\n"
                               "void main() {\n"
                               "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
                               "  gl_Position = vec4(p, 0.0, 1.0);\n"
                               "}\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "precision highp float;\n"
                               "layout(std430, binding = 0) buffer Hits { uint hits[]; };\n"
                               "out vec4 color;\n"
                               "void main() { atomicAdd(hits[0], 1u); color = vec4(1.0); }\n"
                               "#endif\n";
    GpuProgramParameters::NamesList names{kMemDynamicArray};
    GpuProgramCreateInfo info;
    // The info keeps a pointer to this list, so the list has to outlive its use by program
    // creation.
    info.propertyNames = &names;
    GpuProgram* program = CreateGlslGpuProgramGLES(4, source.c_str(), source.size(), nullptr, &info);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& layout = *info.parameters;
    // The storage block must show up as a buffer parameter of the program.
    ASSERT_EQ(layout.GetBufferParams().size(), 1u);
    EXPECT_STREQ(layout.GetBufferParams()[0].name.GetName(), "Hits");

    constexpr ComputeBufferID kHits = 9061;
    // Nothing is written to the buffer before the draw, so the exact count at the end also needs a
    // new buffer to start at zero.
    device->CreateComputeBuffer(kHits, 1, 4, 0);
    dynamic_array<uint8_t> values{kMemDynamicArray};
    layout.PrepareValues(nullptr, nullptr, values);
    // One program object holds both the vertex and the fragment stage, so a single entry is filled
    // and the rest stay null. The layouts and value buffers use the same index.
    GpuProgram* stages[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, &layout};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    // Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), a triangle that
    // contains the whole clip square. With this viewport each pixel is therefore covered once.
    device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    RasterStateDesc raster;
    // Culling is off so that the triangle's winding cannot remove it.
    raster.cullMode = kCullOff;
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetShadersThreadable(stages, layouts, buffers);
    // Slot 0 matches binding 0 of the Hits block in the shader.
    device->SetRandomWriteTargetBuffer(0, kHits);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    // The read must see the fragment shader's writes, so it also shows that a draw counts as a
    // shader write and not just a dispatch.
    EXPECT_EQ(ReadWords(kHits, 1), (std::vector<uint32_t>{kTestDisplaySize * kTestDisplaySize}));
    EXPECT_EQ(device->GetApi().glGetError(), GLenum(GL_NO_ERROR));

    // The slot stores the buffer's id, so it is emptied before that buffer is destroyed.
    device->ClearRandomWriteTargets();
    device->DestroyComputeBuffer(kHits);
    device->DestroyGpuProgram(program);
    // The layout above is a reference into this info's parameters and must not be used after this
    // point.
    info.Destroy();
}
