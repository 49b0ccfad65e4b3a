/*
 * Drives ComputeBuffer through a device that writes each compute-buffer call down as a line of
 * text, so a test can compare the exact sequence of calls, order included, with a list of strings.
 * The fixture makes that device current before the test body and clears it afterwards, so buffers
 * have to be created and destroyed inside the body. Tests that care only about later calls empty
 * the log once their buffers exist.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace compute_buffer_tests
{
// Records every compute-buffer call as text.
class ComputeRecordingDevice : public FakeThreadableDevice
{
public:
    // The base class picks the id, so handles are real, distinct numbers. The other overrides only
    // log, and no buffer contents are kept.
    ComputeBufferID CreateComputeBufferID() override
    {
        const ComputeBufferID id = GfxDevice::CreateComputeBufferID();
        calls.push_back("id " + std::to_string(id));
        return id;
    }
    void FreeComputeBufferID(ComputeBufferID id) override { calls.push_back("free " + std::to_string(id)); }
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override
    {
        calls.push_back("create " + std::to_string(id) + " " + std::to_string(count) + "x" + std::to_string(stride) +
                        " type " + std::to_string(flags));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { calls.push_back("destroy " + std::to_string(id)); }
    void SetComputeBufferData(ComputeBufferID id, const void*, size_t size) override
    {
        calls.push_back("data " + std::to_string(id) + " " + std::to_string(size));
    }
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override
    {
        calls.push_back("counter " + std::to_string(id) + " " + std::to_string(value));
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        calls.push_back("copy " + std::to_string(source) + " " + std::to_string(destination) + " " +
                        std::to_string(offset));
    }
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override
    {
        calls.push_back("target " + std::to_string(index) + " " + std::to_string(buffer));
    }

    std::vector<std::string> calls;
};

class ComputeBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    std::string Id(const ComputeBuffer& buffer) { return std::to_string(buffer.GetHandle()); }

    // Declared before the device, so it is set up first and torn down last.
    RuntimeForTest runtime;
    ComputeRecordingDevice device;
};

TEST_F(ComputeBufferTest, OwnsItsDeviceBufferAndLiveListEntry)
{
    auto* first = new ComputeBuffer(10, 16, 2);
    auto* second = new ComputeBuffer(4, 4, 0);
    ASSERT_NE(first->GetHandle(), 0u);
    ASSERT_NE(second->GetHandle(), first->GetHandle());
    // An id is reserved before the buffer is created under it; deletion runs the other way,
    // destroy and then free.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"id " + Id(*first), "create " + Id(*first) + " 10x16 type 2",
                                                      "id " + Id(*second), "create " + Id(*second) + " 4x4 type 0"}));
    // A new buffer becomes the head of the live list, so the list runs from newest to oldest.
    EXPECT_EQ(ComputeBuffer::GetFirstLive(), second);
    EXPECT_EQ(second->GetNextLive(), first);

    device.calls.clear();
    // Read before the delete, because the handle goes with the object.
    const std::string firstId = Id(*first);
    delete first;
    EXPECT_EQ(device.calls, (std::vector<std::string>{"destroy " + firstId, "free " + firstId}));
    EXPECT_EQ(ComputeBuffer::GetFirstLive(), second);
    EXPECT_EQ(second->GetNextLive(), nullptr);
    delete second;
    EXPECT_EQ(ComputeBuffer::GetFirstLive(), nullptr);
}

TEST_F(ComputeBufferTest, DataIsSentInWholeElementsUpToTheBufferSize)
{
    ComputeBuffer buffer(10, 16, 0);
    // With a stride of 0 there is no whole element to send, whatever the length.
    ComputeBuffer unstrided(10, 0, 0);
    const std::vector<uint8_t> bytes(1000, 7);
    // The buffer holds 10 elements of 16 bytes. 100 bytes are cut to 6 whole elements, 96 bytes;
    // 1000 bytes are capped at the buffer's 160; 15 bytes are less than one element, so the device
    // isn't called at all.
    const struct
    {
        const ComputeBuffer* target;
        const void* data;
        size_t length;
        const char* sent; // null: nothing sent
    } cases[] = {
        {&buffer, bytes.data(), 100, "96"},   {&buffer, bytes.data(), 1000, "160"},
        {&buffer, bytes.data(), 15, nullptr}, {&buffer, nullptr, 100, nullptr},
        {&buffer, bytes.data(), 0, nullptr},  {&unstrided, bytes.data(), 100, nullptr},
    };
    for (const auto& c : cases)
    {
        device.calls.clear();
        // The table holds const pointers, but the buffers themselves are not const, so casting
        // that away is well defined.
        const_cast<ComputeBuffer*>(c.target)->SetData(c.data, c.length);
        const std::vector<std::string> expected = c.sent != nullptr
                                                      ? std::vector<std::string>{"data " + Id(*c.target) + " " + c.sent}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(device.calls, expected) << c.length;
    }
}

TEST_F(ComputeBufferTest, CountersExistOnlyForCounterTypes)
{
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer append(4, 4, 2);
    ComputeBuffer counter(4, 4, 4);
    ComputeBuffer other(4, 4, 8);
    device.calls.clear();

    // Types 2 and 4 pass the value on; types 0 and 8 drop it without a device call.
    for (ComputeBuffer* buffer : {&plain, &append, &counter, &other})
        buffer->SetCounterValue(5);
    // Only the source needs a counter: a plain source copies nothing, while a plain destination is
    // accepted. A null destination is ignored.
    ComputeBuffer::CopyCount(&plain, &append, 0);
    ComputeBuffer::CopyCount(&append, &plain, 12);
    ComputeBuffer::CopyCount(&append, nullptr, 0);
    // With false, a buffer of type 4 has its counter set to 0 just before it is bound; the plain
    // one has no counter to reset. With true, the append buffer is bound and its count left alone.
    plain.SetAsRandomWriteTarget(1, false);
    counter.SetAsRandomWriteTarget(2, false);
    append.SetAsRandomWriteTarget(3, true);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"counter " + Id(append) + " 5", "counter " + Id(counter) + " 5",
                                                      "copy " + Id(append) + " " + Id(plain) + " 12",
                                                      "target 1 " + Id(plain), "counter " + Id(counter) + " 0",
                                                      "target 2 " + Id(counter), "target 3 " + Id(append)}));
}

TEST_F(ComputeBufferTest, DeviceWithoutComputeBuffersStillGivesAnId)
{
    FakeThreadableDevice plainDevice;
    SetGfxDevice(&plainDevice);
    ComputeBuffer buffer(10, 16, 2);
    EXPECT_NE(buffer.GetHandle(), 0u);
    const uint8_t bytes[160] = {};
    buffer.SetData(bytes, sizeof bytes); // ignored by the device
    buffer.SetCounterValue(3);
    // plainDevice ends with this body, so the fixture's device is made current again first.
    SetGfxDevice(&device);
}
} // namespace compute_buffer_tests
