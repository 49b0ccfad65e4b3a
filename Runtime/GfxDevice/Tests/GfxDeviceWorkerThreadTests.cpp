/*
 * Feeds hand-written command streams to a GfxDeviceWorker and checks what reaches the device
 * behind it. A test writes an id and its payload with GfxCommandWriter, and the worker reads the
 * id, consumes the payload and calls the device. Most tests use a growable stream that they replay
 * on their own thread; the others run a real render thread over a 4 KiB ring and have to publish
 * before they wait for the reply. Payload layout is a contract between both sides: a handler that
 * reads too much or too little would take the following bytes for a command id.
 */
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// Keeps the arguments of some calls, to check their payloads.
class ArgsDevice : public FakeThreadableDevice
{
public:
    using FakeThreadableDevice::FakeThreadableDevice;
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override
    {
        // The base call keeps the ordinary log working; the text adds the arguments, for example
        // "1: 3/4/5 6/7/8" for stage 1 with two bindings.
        FakeThreadableDevice::SetTextures(stage, count, textures);
        std::string text = std::to_string(stage) + ":";
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(textures[i].textureUnit) + "/" + std::to_string(textures[i].samplerSlot) +
                    "/" + std::to_string(textures[i].textureID);
        calls.push_back(text);
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace, float mipBias,
                          int32_t extraSamplerValue) override
    {
        // The text follows the parameter order of this method, which differs from the order of the
        // fields in the stream.
        calls.push_back(std::to_string(texture) + " " + std::to_string(dimension) + " " + std::to_string(filterMode) +
                        " " + std::to_string(wrapMode) + " " + std::to_string(anisoLevel) + " " +
                        std::to_string(hasMipMaps) + " " + std::to_string(colorSpace) + " " +
                        std::to_string(mipBias) + " " + std::to_string(extraSamplerValue));
    }
    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t, int32_t, int32_t, uint32_t uploadFlags, int32_t, int32_t colorSpace) override
    {
        // The bytes are copied because the data may lie in the ring or in a scratch buffer that is
        // reused after the call. The raw pointer is kept for comparing addresses and must not be
        // read through later.
        uploads.push_back({texture, std::vector<uint8_t>(data, data + dataSize), data, width, uploadFlags, colorSpace});
    }
    struct Upload
    {
        TextureID texture;
        std::vector<uint8_t> bytes;
        const uint8_t* at;
        int32_t width;
        uint32_t flags;
        int32_t colorSpace;
    };
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        calls.push_back("capture " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                        " " + std::to_string(height));
        // One marked byte is enough to show that the caller's own pixel memory was written.
        rgba32[0] = 0xAB;
        return true;
    }
    SparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t, int32_t, int32_t, int32_t) override
    {
        // Puts the texture id and the width into the result, so that the caller can recognize its
        // own arguments.
        return SparseTileSize{int32_t(texture), width};
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        // Reads the first float, so a sheet sent to this device needs at least one.
        calls.push_back("properties " + std::to_string(properties.GetPropertyCount()) + " " +
                        std::to_string(properties.GetFloat(0)));
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        calls.push_back("name " + std::to_string(texture) + " " + name);
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override
    {
        std::string text = "shaders";
        for (int i = 0; i < kShaderTypeCount; ++i)
            text += " " + std::to_string(reinterpret_cast<uintptr_t>(programs[i])) + "/" +
                    std::to_string(reinterpret_cast<uintptr_t>(parameters[i])) + "/" +
                    (parameterBuffers[i] != nullptr ? std::to_string(parameterBuffers[i][0]) : std::string("-"));
        calls.push_back(text);
    }
    std::vector<std::string> calls;
    std::vector<Upload> uploads;
};

// A worker over a growable stream that the test fills before it replays,
// holding a fake real device; no render thread.
class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The creation slots are global, so they are saved here and put back in TearDown.
        m_SavedSlots = GetGfxDeviceCreationSlots();
        // The worker creates its device through this slot, so the replacement must be installed
        // before Start is called.
        GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
        { return KavelNew<ArgsDevice>(kMemGfxDevice, renderer); };
        // Also global; the test of unknown ids expects to see 0 as the command before its first
        // one.
        LastGfxCommand.store(0);
    }
    void TearDown() override
    {
        // The stream is local to the test body and is gone by now, so a test with a render thread
        // has to send Quit and wait for the reply before it returns.
        m_Worker.reset();
        GetGfxDeviceCreationSlots() = m_SavedSlots;
    }
    GfxDeviceWorker& Start(bool startThread, ThreadedStreamBuffer& stream)
    {
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &stream);
        // The slot installed in SetUp supplies the device, so a null result means that creation
        // failed.
        EXPECT_NE(m_Worker->StartGfxWorkerThread(kGfxRendererOpenGLES3x, startThread, false), nullptr);
        return *m_Worker;
    }
    // Valid after Start. Tests that need the recorded arguments cast further to ArgsDevice, the
    // type that the slot creates.
    FakeThreadableDevice& Device() { return *static_cast<FakeThreadableDevice*>(m_Worker->GetDevice()); }
    // Replays everything written so far on the calling thread.
    void ReplayAll(ThreadedStreamBuffer& stream)
    {
        // Makes the written bytes visible to the reader; without it the loop would have nothing to
        // replay. Use this only when no render thread is running, because the stream would
        // otherwise have two readers.
        stream.WriteSubmitData();
        while (stream.GetReadPosition() < stream.GetWritePosition())
            m_Worker->ExecuteGfxCommand(stream);
    }

    GfxDeviceCreationSlots m_SavedSlots;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
};

TEST_F(WorkerTest, AStreamHoldingOnlyQuitRepliesOnceAndEndsTheLoop)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxDeviceWorker& worker = Start(false, stream);
    GfxCommandWriter writer(stream, false);
    // The command is queued before the loop starts, since the loop runs on this thread and nobody
    // else could write its end.
    writer.WriteCommand(kGfxCmd_Quit);
    stream.WriteSubmitData();
    Device().ClearLog();
    worker.GfxWorkerLoop();
    // The reply was given inside the loop and is kept until it is waited for, so this returns at
    // once.
    worker.WaitForSignal();
    EXPECT_TRUE(worker.IsQuitting());
    // Quitting makes no logged call on the device, and the equal positions below show that the
    // stream was read to its end.
    EXPECT_TRUE(Device().log.empty());
    EXPECT_EQ(stream.GetReadPosition(), stream.GetWritePosition());
}

TEST_F(WorkerTest, IdsWithoutACommandAreLoggedWithThePreviousCommand)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    Start(false, stream);
    GfxCommandWriter writer(stream, false);
    LogCapture log;
    // A bare integer stands where a command id is expected. It has no payload, so reading
    // continues with the next integer.
    writer.WriteI32(10002);
    writer.WriteCommand(kGfxCmd_FinishRendering);
    writer.WriteI32(10161);
    writer.WriteI32(20000);
    ReplayAll(stream);
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10002 (Last command: 0)"));
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10161 (Last command: 10083)"));
    // The last command is still 10083, the finish, and not 10161: ids without a handler are not
    // remembered as the previous command.
    EXPECT_TRUE(log.Contains("Gfx command not handled: 20000 (Last command: 10083)"));
    m_Worker->WaitForSignal(); // the finish replied
}

TEST_F(WorkerTest, CPUFencesSkipZeroAndCompareAcrossTheWrap)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxDeviceWorker& worker = Start(false, stream);
    // The next count after -1 would be 0. That value is skipped, so the first fence gives 1 and
    // the second 2.
    worker.SetCPUFenceCountForTest(-1);
    GfxCommandWriter writer(stream, false);
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    ReplayAll(stream);
    EXPECT_EQ(worker.GetCPUFenceCount(), 1);
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    ReplayAll(stream);
    EXPECT_EQ(worker.GetCPUFenceCount(), 2);

    // Fences already passed return at once (a wait here would never end).
    struct Case
    {
        int32_t count;
        int32_t fence;
    };
    // The comparison follows the wrapped difference of count and fence. A count of 2 is 7 past
    // fence -5, and the smallest int is one past the largest, so these waits return. The smallest
    // int is written as a subtraction because its digits alone do not fit an int.
    const Case cases[] = {{2, 2}, {2, 1}, {2, -5}, {-2147483647 - 1, 2147483647}, {-2147483647 - 1, -2147483647 - 1}};
    for (const Case& c : cases)
    {
        worker.SetCPUFenceCountForTest(c.count);
        worker.WaitOnCPUFence(c.fence);
    }
    // A fence ahead of the count waits until the render thread passes it.
    worker.SetCPUFenceCountForTest(2147483647);
    std::thread waiter([&] { worker.WaitOnCPUFence(-2147483647 - 1); });
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    // Replaying on this thread stands in for the render thread. Whether the waiter is already
    // asleep or has yet to look, the new count lets it through.
    ReplayAll(stream);
    waiter.join();
    EXPECT_EQ(worker.GetCPUFenceCount(), -2147483647 - 1);
}

TEST_F(WorkerTest, PresentsRecordTheFrameAndSignalOnlyWhenAsked)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxDeviceWorker& worker = Start(false, stream);
    GfxCommandWriter writer(stream, false);
    // The first byte asks for a signal, and the frame number follows at offset 4 in little-endian
    // order: 7 here, 8 in the next record.
    const uint8_t quiet[8] = {0, 0, 0, 0, 7, 0, 0, 0};
    const uint8_t signalled[8] = {1, 0, 0, 0, 8, 0, 0, 0};
    writer.WriteCommand(kGfxCmd_PresentFrame);
    writer.WriteRecord(quiet, 8, 4);
    ReplayAll(stream);
    EXPECT_EQ(Device().Count("PresentFrameNoArgs"), 1);
    // The frame number is recorded even when no signal was asked for.
    EXPECT_EQ(worker.GetLastPresentedFrame(), 7);
    writer.WriteCommand(kGfxCmd_PresentFrame);
    writer.WriteRecord(signalled, 8, 4);
    ReplayAll(stream);
    EXPECT_EQ(worker.GetLastPresentedFrame(), 8);
    // One signal, from the second present: a second wait would block.
    worker.WaitForPresentDone();
}

TEST_F(WorkerTest, GatheringMoreThanSixteenEntriesIsRefusedAndConsumed)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    Start(false, stream);
    GfxCommandWriter writer(stream, false);
    LogCapture log;
    for (GfxCommand id : {kGfxCmd_CreateConstantBuffers, kGfxCmd_DestroyConstantBuffers})
    {
        writer.WriteCommand(id);
        // One more than the sixteen entries that are accepted. The count is followed by that many
        // pointers, which the handler must read past even though it refuses them.
        writer.WriteI32(17);
        for (int i = 0; i < 17; ++i)
            writer.WritePtr(nullptr);
    }
    writer.WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    // The count and a second integer come first, then 40 entries of a pointer and three integers
    // each, then the size and the streamed bytes. Refusing the command means skipping each of
    // these parts.
    writer.WriteI32(40);
    writer.WriteI32(0);
    for (int i = 0; i < 40; ++i)
    {
        writer.WritePtr(nullptr);
        writer.WriteI32(1), writer.WriteI32(2), writer.WriteI32(3);
    }
    const char bytes[10] = {};
    writer.WriteI64(10);
    writer.WriteStream(bytes, 10);
    writer.WriteCommand(kGfxCmd_FinishRendering);
    ReplayAll(stream);
    EXPECT_EQ(log.Count("refused"), 3);
    // Left-over payload would be read as command ids and reported as not handled, so the absence
    // of that message shows that the stream stayed aligned.
    EXPECT_FALSE(log.Contains("not handled"));
    m_Worker->WaitForSignal(); // the command after them ran
}

TEST_F(WorkerTest, PlainCommandsCallTheirDeviceOperationWithThePayload)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    Start(false, stream);
    GfxCommandWriter writer(stream, false);
    const RectInt viewport{1, 2, 30, 40};
    const RectInt scissor{5, 6, 7, 8};
    float world[16] = {};
    // Values 1 to 16 all differ, so a transposed or shifted matrix would not compare equal.
    for (int i = 0; i < 16; ++i)
        world[i] = float(i + 1);
    const uint8_t clear[28] = {7};
    // The comma keeps each command on one line with its payload; the id has to be written first.
    writer.WriteCommand(kGfxCmd_BeginFrame);
    writer.WriteCommand(kGfxCmd_SetViewport), writer.WriteRecord(&viewport, 16, 4);
    writer.WriteCommand(kGfxCmd_SetScissorRect), writer.WriteRecord(&scissor, 16, 4);
    writer.WriteCommand(kGfxCmd_SetWireframe), writer.WriteI32(1);
    writer.WriteCommand(kGfxCmd_SetInvertWinding), writer.WriteB8(true);
    writer.WriteCommand(kGfxCmd_SetSRGBWrite), writer.WriteI32(1);
    writer.WriteCommand(kGfxCmd_SetWorldMatrix), writer.WriteMat(world);
    writer.WriteCommand(kGfxCmd_Clear), writer.WriteRecord(clear, 28, 4);
    writer.WriteCommand(kGfxCmd_SetBackfaceMode), writer.WriteI32(0);
    writer.WriteCommand(kGfxCmd_SetForceCullMode), writer.WriteI32(2);
    writer.WriteCommand(kGfxCmd_EndFrame);
    // Drops what was logged while the device was being set up.
    Device().ClearLog();
    ReplayAll(stream);

    FakeThreadableDevice& device = Device();
    // Viewport, scissor, wireframe and world matrix leave no entry in this log, so they are
    // checked through the device's state below. The other calls must appear in stream order.
    EXPECT_EQ(device.log, (std::vector<std::string>{"BeginFrame", "SetInvertWinding", "SetSRGBWrite", "Clear",
                                                    "SetBackfaceMode", "SetForceCullMode", "EndFrame"}));
    EXPECT_EQ(std::memcmp(&device.viewport, &viewport, 16), 0);
    EXPECT_EQ(std::memcmp(&device.scissor, &scissor, 16), 0);
    EXPECT_TRUE(device.wireframe && device.invertWinding && device.srgbWrite);
    EXPECT_EQ(std::memcmp(&device.GetWorldMatrix(), world, 64), 0);
    EXPECT_EQ(LastGfxCommand.load(), kGfxCmd_EndFrame);
}

TEST_F(WorkerTest, RecordAndBlockPayloadsReachTheDeviceFieldByField)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    Start(false, stream);
    GfxCommandWriter writer(stream, false);
    // Stage 1 with two bindings. Each binding is three integers, so the second record is 2 * 12 =
    // 24 bytes.
    const int32_t twoHeader[2] = {1, 2};
    const GfxTextureBinding two[2] = {{3, 4, 5}, {6, 7, 8}};
    const int32_t noneHeader[2] = {2, 0};
    writer.WriteCommand(kGfxCmd_SetTextures), writer.WriteRecord(twoHeader, 8, 4), writer.WriteRecord(two, 24, 4);
    // With a count of zero no binding record follows, and the device still gets the call, recorded
    // as "2:".
    writer.WriteCommand(kGfxCmd_SetTextures), writer.WriteRecord(noneHeader, 8, 4);
    // The 36 bytes are laid out by hand: five integers at 0, the float at 20, the bool at 24 with
    // three bytes of padding, and two integers at 28. Starting from zeros keeps the padding
    // defined.
    uint8_t params[36] = {};
    const int32_t first[5] = {11, 2, 1, 3, 9};
    const float bias = -0.5f;
    const int32_t last[2] = {1, 77};
    std::memcpy(params, first, 20);
    std::memcpy(params + 20, &bias, 4);
    params[24] = 1;
    std::memcpy(params + 28, last, 8);
    writer.WriteCommand(kGfxCmd_SetTextureParams), writer.WriteRecord(params, 36, 4);
    // A flattened property sheet, rebuilt for the call.
    ShaderPropertySheet sheet(kMemShader);
    FastPropertyName name;
    name.index = 3;
    sheet.SetFloat(name, 0, 2.5f);
    std::vector<char> flat(sheet.GetFlattenedSize());
    sheet.Flatten(flat.data());
    // The flattened size travels as a 64-bit value ahead of the bytes.
    writer.WriteCommand(kGfxCmd_SetShaderPropertiesCopied), writer.WriteI64(int64_t(flat.size()));
    writer.WriteBlob(flat.data(), uint32_t(flat.size()));
    // A name whose bytes lack a terminator still arrives whole and ends there.
    const int32_t nameHeader[2] = {12, 4};
    writer.WriteCommand(kGfxCmd_SetTextureName), writer.WriteRecord(nameHeader, 8, 4), writer.WriteBlob("wood", 4);
    // Stages without a program carry no parameter block.
    uintptr_t stages[12] = {0, 0x10, 0, 0, 0x20, 0, 0, 0x11, 0, 0, 0x21, 0};
    writer.WriteCommand(kGfxCmd_SetShadersMainThread), writer.WriteRecord(stages, 96, 8);
    // Size and bytes follow for stage 1 and then stage 4. The literal is split because a hex
    // escape takes as many hex digits as follow, and "ab" would be read as part of it.
    writer.WriteI32(3), writer.WriteBlob("\x07" "ab", 3);
    writer.WriteI32(1), writer.WriteBlob("\x09", 1);
    writer.WriteCommand(kGfxCmd_FinishRendering);
    ReplayAll(stream);
    m_Worker->WaitForSignal();
    EXPECT_EQ(static_cast<ArgsDevice&>(Device()).calls.back(),
              "shaders 0/0/- 16/17/7 0/0/- 0/0/- 32/33/9 0/0/-");
    // The shader call was the last one and has been checked, so it is removed before the rest is
    // compared.
    static_cast<ArgsDevice&>(Device()).calls.pop_back();
    EXPECT_EQ(static_cast<ArgsDevice&>(Device()).calls,
              (std::vector<std::string>{"1: 3/4/5 6/7/8", "2:", "11 2 1 3 9 1 1 -0.500000 77", "properties 1 2.500000",
                                        "name 12 wood"}));
}

// On a 4 KiB ring: up to half of it travels in place, more is streamed in
// chunks; by pointer the caller's bytes are used.
TEST_F(WorkerTest, UploadDataTravelsInPlaceStreamedOrByPointer)
{
    DeadlockWatchdog watchdog;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    GfxDeviceWorker& worker = Start(true, stream);
    GfxCommandWriter writer(stream, false);
    struct Case
    {
        uint32_t size;
        bool byPointer;
        const char* where; // ring, scratch or caller
    };
    // Half of the ring is 2048 bytes: that size still goes in place, and one byte more takes the
    // streamed route. The pointer case is larger than the whole ring and is not copied into it.
    const Case cases[] = {{2048, false, "ring"}, {2049, false, "scratch"}, {10000, false, "scratch"},
                          {3, false, "ring"},    {5000, true, "caller"}};
    std::vector<std::vector<uint8_t>> images;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> image(c.size);
        // Adding the size gives each image a different start, so bytes of a neighbouring upload
        // would not match.
        for (uint32_t i = 0; i < c.size; ++i)
            image[i] = uint8_t(i * 7 + c.size);
        images.push_back(image);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The third field is the data size and the eighth tells the reader whether a pointer or
        // the bytes follow. It must agree with the flag passed to WriteData, or the two sides
        // would read the stream differently.
        const int32_t record[10] = {int32_t(i + 1), 2, int32_t(cases[i].size), 16, 16, 4, 1,
                                    cases[i].byPointer ? 1 : 0, 0, 5};
        writer.WriteCommand(kGfxCmd_UploadTexture2D);
        writer.WriteRecord(record, 40, 4);
        writer.WriteData(images[i].data(), cases[i].size, cases[i].byPointer);
    }
    writer.WriteCommand(kGfxCmd_FinishRendering);
    writer.Publish();
    // The images must stay alive until this reply, since one of them is read through its pointer.
    // The uploads list is looked at after it as well, when the render thread has finished writing
    // to it.
    worker.WaitForSignal();

    const auto& uploads = static_cast<ArgsDevice&>(Device()).uploads;
    ASSERT_EQ(uploads.size(), std::size(cases));
    const uint8_t* ring = reinterpret_cast<const uint8_t*>(stream.GetBuffer());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].size);
        EXPECT_EQ(uploads[i].texture, TextureID(i + 1));
        EXPECT_EQ(uploads[i].bytes, images[i]);
        EXPECT_EQ(uploads[i].colorSpace, 5);
        // Where the data was is judged by address alone: the caller's image, inside the 4096 bytes
        // of the ring, or anywhere else, which counts as scratch.
        const bool inRing = uploads[i].at >= ring && uploads[i].at < ring + 4096;
        const std::string where =
            uploads[i].at == images[i].data() ? "caller" : (inRing ? "ring" : "scratch");
        EXPECT_EQ(where, cases[i].where);
    }
    writer.WriteCommand(kGfxCmd_Quit);
    writer.Publish();
    worker.WaitForSignal();
}

// The render thread sleeps for commands inside a measured frame; that wait
// is not counted as render-thread time.
TEST_F(WorkerTest, FrameStatisticsLeaveOutTheWaitForCommands)
{
    DeadlockWatchdog watchdog;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    GfxDeviceWorker& worker = Start(true, stream);
    GfxCommandWriter writer(stream, false);
    writer.WriteCommand(kGfxCmd_BeginFrameStats);
    // Publishing the begin on its own lets the render thread enter the frame and then run out of
    // commands.
    writer.Publish();
    constexpr double kSleepSeconds = 0.05;
    std::this_thread::sleep_for(std::chrono::duration<double>(kSleepSeconds));
    writer.WriteCommand(kGfxCmd_EndFrameStats);
    // Comes after the end of the frame, so that the statistics fetched below describe the finished
    // frame.
    writer.WriteCommand(kGfxCmd_SynchronizeStats);
    writer.WriteCommand(kGfxCmd_FinishRendering);
    writer.Publish();
    worker.WaitForSignal();

    GfxDeviceStats stats;
    worker.GetLastFrameStats(stats);
    const double waited = stream.GetReaderWaitTime();
    EXPECT_GT(waited, 0.0);
    // Counted with the wait, the frame would take at least as long as the
    // main thread slept. (The reader spins a little before it sleeps, and a
    // loaded machine can stretch that, so the part spent sleeping can be
    // shorter than what the frame counts.)
    EXPECT_LT(stats.timing.renderTime, kSleepSeconds);
    EXPECT_FALSE(stats.timing.inFrame);
    writer.WriteCommand(kGfxCmd_Quit);
    writer.Publish();
    worker.WaitForSignal();
}

// The caller's results are in place when the reply wakes it.
TEST_F(WorkerTest, SynchronousCommandsWriteTheirResultsBeforeReplying)
{
    DeadlockWatchdog watchdog;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    GfxDeviceWorker& worker = Start(true, stream);
    GfxCommandWriter writer(stream, false);

    uint8_t pixels[4] = {};
    bool captured = false;
    // The struct mirrors the command's record: four integers and two pointers make 32 bytes
    // aligned to 8. Both pointers refer to locals of this test, so the wait has to come before
    // they go out of scope.
    struct
    {
        int32_t x = 1, y = 2, width = 3, height = 4;
        uint8_t* pixels;
        bool* result;
    } capture;
    capture.pixels = pixels;
    capture.result = &captured;
    writer.WriteCommand(kGfxCmd_CaptureScreenshot), writer.WriteRecord(&capture, 32, 8), writer.Publish();
    // No finish command is needed: this command replies by itself, and one wait takes one reply.
    worker.WaitForSignal();
    EXPECT_TRUE(captured);
    EXPECT_EQ(pixels[0], 0xAB);

    // Starts as true, so that the false seen afterwards must have been written by the worker.
    bool readBack = true;
    struct
    {
        void* image = nullptr;
        // Pointer, six integers and pointer add up to the 40 bytes written below.
        int32_t values[6] = {};
        bool* result;
    } readback;
    readback.result = &readBack;
    writer.WriteCommand(kGfxCmd_ReadbackImage), writer.WriteRecord(&readback, 40, 8), writer.Publish();
    worker.WaitForSignal();
    EXPECT_FALSE(readBack); // no image to read into

    GfxDevice::SparseTileSize tile{0, 0};
    struct
    {
        int32_t values[6] = {9, 64, 32, 1, 1, 0};
        GfxDevice::SparseTileSize* result;
    } sparse;
    sparse.result = &tile;
    writer.WriteCommand(kGfxCmd_CreateSparseTexture), writer.WriteRecord(&sparse, 32, 8), writer.Publish();
    worker.WaitForSignal();
    // ArgsDevice answers with the texture id as width and the texture width as height, hence 9 and
    // 64.
    EXPECT_EQ(tile.width, 9);
    EXPECT_EQ(tile.height, 64);

    writer.WriteCommand(kGfxCmd_Quit);
    writer.Publish();
    worker.WaitForSignal();
    // Its overrides record the screenshot but not the sparse texture, so a single entry is
    // expected.
    EXPECT_EQ(static_cast<ArgsDevice&>(Device()).calls, (std::vector<std::string>{"capture 1 2 3 4"}));
}

TEST_F(WorkerTest, NoRealDeviceStartsNoThread)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    // Built directly and not through Start, which expects a device to be created.
    GfxDeviceWorker worker(4, &stream);
    // A thread was asked for, but without a device none is started and both getters stay null.
    EXPECT_EQ(worker.StartGfxWorkerThread(4, true, false), nullptr);
    EXPECT_EQ(worker.GetThread(), nullptr);
    EXPECT_EQ(worker.GetDevice(), nullptr);
}

// The render thread on a 4 KiB ring: ownership round trip, fences, program
// requests from another thread, a finish, and the quit that ends it.
TEST_F(WorkerTest, RenderThreadReplaysTheRingAndAnswers)
{
    DeadlockWatchdog watchdog;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    GfxDeviceWorker& worker = Start(true, stream);
    ASSERT_NE(worker.GetThread(), nullptr);
    EXPECT_STREQ(worker.GetThread()->GetName(), "KavelGfxDeviceWorker");
    EXPECT_EQ(worker.GetThread()->GetTempAllocatorSize(), 0x40000u);
    GfxCommandWriter writer(stream, false);

    // Taking ownership moves the device away from the render thread, and releasing it gives the
    // device back. Each command replies once, and OwnsDevice is read after that reply.
    writer.WriteCommand(kGfxCmd_AcquireThreadOwnership);
    writer.Publish();
    worker.WaitForSignal();
    EXPECT_FALSE(worker.OwnsDevice());
    writer.WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    writer.Publish();
    worker.WaitForSignal();
    EXPECT_TRUE(worker.OwnsDevice());

    // A marker that differs from null, because null could itself be a result. The loop below ends
    // when the worker has overwritten it.
    GpuProgram* program = reinterpret_cast<GpuProgram*>(1);
    std::thread job(
        [&]
        {
            // The requesting thread owns the request: it waits until the worker has marked it done
            // and then deletes it.
            GpuProgramRequest* request =
                worker.EnqueueGpuProgramRequest(0, "source", 6, nullptr, nullptr, &program);
            request->done.WaitForSignal();
            delete request;
        });
    // Many small commands without a publish: more than the ring holds.
    for (int i = 0; i < 2000; ++i)
        writer.WriteCommand(kGfxCmd_InsertCPUFence);
    writer.Publish();
    // The count started at zero and rises by one per fence, so 2000 is reached with the last of
    // them.
    worker.WaitOnCPUFence(2000);
    // The job may queue its request at any time; each run is followed by a
    // reply, which makes the result visible here.
    do
    {
        writer.WriteCommand(kGfxCmd_RunAsyncRequests);
        writer.WriteCommand(kGfxCmd_FinishRendering);
        writer.Publish();
        worker.WaitForSignal();
    } while (program == reinterpret_cast<GpuProgram*>(1));
    // The worker has answered the request by now, so the thread can finish.
    job.join();
    EXPECT_EQ(worker.GetCPUFenceCount(), 2000);

    writer.WriteCommand(kGfxCmd_Quit);
    writer.Publish();
    worker.WaitForSignal();
    // Destroys the worker while the stream, a local of this test, still exists.
    m_Worker.reset();
}
} // namespace

// What the Metal framework autoreleases while the worker runs a command is
// released when that command ends.
TEST_F(WorkerTest, ObjectsAutoreleasedDuringACommandAreReleasedWhenItEnds)
{
    // Static because the callback is passed as a plain function pointer and cannot capture.
    static MTLObject* s_Object = nullptr;
    static uint32_t s_CountInside = 0;
    s_Object = new MTLError("held", "by the test");
    auto callback = [](int32_t)
    {
        // The extra reference is the one that autorelease gives up later. Without it the test's
        // own reference would be dropped and the object could not be examined afterwards.
        MTLObject::retain(s_Object);
        MTLObject::autorelease(s_Object);
        // Still 2, because autorelease postpones the release until the surrounding pool is
        // drained.
        s_CountInside = MTLObject::retainCount(s_Object);
    };
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    GfxDeviceWorker& worker = Start(false, stream);
    GfxCommandWriter writer(stream, false);
    writer.WriteCommand(kGfxCmd_IssuePluginEventAndData);
    // The lambda is first converted to the function type that the command expects; the stream
    // itself carries just an address. The integer after it is the callback's argument.
    writer.WritePtr(reinterpret_cast<const void*>(static_cast<PluginRenderEventFunc>(callback)));
    writer.WriteI32(1);
    writer.WriteCommand(kGfxCmd_Quit);
    stream.WriteSubmitData();
    worker.GfxWorkerLoop();
    worker.WaitForSignal();
    EXPECT_EQ(s_CountInside, 2u);
    // Back to the reference made by new, which the last line gives up.
    EXPECT_EQ(MTLObject::retainCount(s_Object), 1u);
    MTLObject::release(s_Object);
}
