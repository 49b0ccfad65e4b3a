// Buffers of the Metal device: one Metal buffer or four rotating ones,
// writes checked against the buffer, the dynamic VBO and vertex declarations.

#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"

#include "Runtime/GfxDevice/GenericDynamicVBO.h"

namespace
{
std::vector<const MTLBuffer*> SlotBuffers(GfxBuffer* buffer)
{
    std::vector<const MTLBuffer*> buffers;
    for (const MetalBufferSlots::Slot& slot : GetMetalBufferSlots(*buffer).slots)
        buffers.push_back(slot.buffer);
    return buffers;
}
} // namespace

TEST_F(MetalDeviceTest, UpdatesKeepOrRemakeStorageByMode)
{
    const uint8_t bytes[32] = {1, 2, 3};
    VertexBuffer* buffer = device->CreateVertexBuffer();

    device->UpdateBuffer(buffer, 0, 0, sizeof(bytes), bytes, 0);
    const MTLBuffer* first = GetCurrentMetalBuffer(buffer);
    device->UpdateBuffer(buffer, 0, 0, sizeof(bytes), bytes, 0);
    EXPECT_NE(GetCurrentMetalBuffer(buffer), first) << "a static buffer always gets a new Metal buffer";
    EXPECT_EQ(SlotBuffers(buffer)[1], nullptr);
    EXPECT_EQ(buffer->size, 32u);
    EXPECT_EQ(static_cast<uint8_t*>(MTLBuffer::contents(GetCurrentMetalBuffer(buffer)))[2], 3);

    device->UpdateBuffer(buffer, 1, 5, sizeof(bytes), bytes, 0);
    const std::vector<const MTLBuffer*> mode1 = SlotBuffers(buffer);
    for (const MTLBuffer* slot : mode1)
        EXPECT_NE(slot, nullptr);
    const uint8_t other[32] = {9};
    device->UpdateBuffer(buffer, 1, 5, sizeof(other), other, 0);
    EXPECT_EQ(SlotBuffers(buffer), mode1) << "the same size in the same dynamic mode is copied in place";
    for (const MTLBuffer* slot : mode1)
        EXPECT_EQ(static_cast<const uint8_t*>(MTLBuffer::contents(slot))[0], 9);

    device->UpdateBuffer(buffer, 2, 5, sizeof(other), other, 0);
    const std::vector<const MTLBuffer*> mode2 = SlotBuffers(buffer);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(mode2[i], mode1[i]) << "mode 1 to 2 remakes slot " << i;
    EXPECT_EQ(buffer->usageMode, 2);
    EXPECT_EQ(buffer->secondMode, 5);

    device->UpdateBuffer(buffer, 0, 0, 16, nullptr, 0);
    EXPECT_EQ(SlotBuffers(buffer)[3], nullptr) << "back to static: one slot";
    EXPECT_EQ(buffer->size, 16u);
    device->DeleteBuffer(buffer);
}

TEST_F(MetalDeviceTest, UploadsAreCountedUnderTheirKindAndStorageOnlyUpdatesAreNot)
{
    IndexBuffer* indices = device->CreateIndexBuffer();
    VertexBuffer* vertices = device->CreateVertexBuffer();
    device->ResetFrameStats();
    const uint8_t bytes[12] = {};
    device->UpdateBuffer(indices, 0, 0, 12, bytes, 0);
    device->UpdateBuffer(vertices, 0, 0, 64, nullptr, 0);
    EXPECT_EQ(MTLBuffer::length(GetCurrentMetalBuffer(vertices)), 64u) << "null data still allocates";
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.memory[1].count, 1);
    EXPECT_EQ(stats.memory[1].bytes, 12);
    EXPECT_EQ(stats.memory[0].count, 0);
    device->DeleteBuffer(indices);
    device->DeleteBuffer(vertices);
}

TEST_F(MetalDeviceTest, ADynamicBufferRotatesOncePerFrameAndReplacesASlotTheGpuMayRead)
{
    VertexBuffer* buffer = device->CreateVertexBuffer();
    const uint8_t bytes[16] = {7};
    device->UpdateBuffer(buffer, 2, 0, sizeof(bytes), bytes, 0);
    device->BeginFrame();
    uint8_t* first = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 16));
    device->EndBufferWrite(buffer, 16);
    uint8_t* again = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 4, 8));
    device->EndBufferWrite(buffer, 8);
    EXPECT_EQ(again, first + 4) << "two writes in one frame use one slot";
    const int32_t usedSlot = GetMetalBufferSlots(*buffer).currentSlot;
    MTLBuffer* inFlight = GetCurrentMetalBuffer(buffer);
    MTLObject::retain(inFlight); // as the command buffers that read it would
    first[0] = 42;

    // Four frames later the slot comes round again while its frame has not completed.
    for (int frame = 0; frame < 4; ++frame)
    {
        device->PresentFrameNoArgs();
        device->BeginFrame();
        device->BeginBufferWrite(buffer, 0, 16);
        device->EndBufferWrite(buffer, 16);
    }
    EXPECT_EQ(GetMetalBufferSlots(*buffer).currentSlot, usedSlot);
    EXPECT_NE(GetCurrentMetalBuffer(buffer), inFlight) << "replaced, not overwritten";
    EXPECT_EQ(static_cast<const uint8_t*>(MTLBuffer::contents(inFlight))[0], 42);
    EXPECT_EQ(static_cast<const uint8_t*>(MTLBuffer::contents(GetCurrentMetalBuffer(buffer)))[0], 42)
        << "the fresh buffer starts as a copy";
    MTLObject::release(inFlight);

    // Once the GPU is done, a slot is written in place.
    for (int frame = 0; frame < 4; ++frame)
    {
        device->PresentFrameNoArgs();
        CompleteAll();
        device->BeginFrame();
        const MTLBuffer* before = nullptr;
        {
            const MetalBufferSlots& slots = GetMetalBufferSlots(*buffer);
            before = slots.slots[(slots.currentSlot + 1) % 4].buffer;
        }
        device->BeginBufferWrite(buffer, 0, 16);
        device->EndBufferWrite(buffer, 16);
        EXPECT_EQ(GetCurrentMetalBuffer(buffer), before);
    }
    device->DeleteBuffer(buffer);
}

TEST_F(MetalDeviceTest, AWriteOutsideTheBufferIsRefusedWithAnError)
{
    IndexBuffer* buffer = device->CreateIndexBuffer();
    device->UpdateBuffer(buffer, 1, 0, 64, nullptr, 0);
    struct Case
    {
        size_t offset, size;
        bool writes;
    };
    const Case cases[] = {
        {0, 64, true}, {60, 4, true}, {64, 0, true}, {60, 8, false}, {65, 0, false}, {SIZE_MAX, 2, false},
    };
    for (const Case& c : cases)
    {
        log.clear();
        void* pointer = device->BeginBufferWrite(buffer, c.offset, c.size);
        EXPECT_EQ(pointer != nullptr, c.writes) << c.offset << "+" << c.size;
        EXPECT_EQ(log.Contains("Illegal offset/size in BeginBufferWrite()"), !c.writes);
        if (pointer != nullptr)
            device->EndBufferWrite(buffer, c.size);
        const MetalBufferSlots& slots = GetMetalBufferSlots(*buffer);
        EXPECT_EQ(slots.slots[slots.currentSlot].mappedOffset, -1);
    }
    device->DeleteBuffer(buffer);
}

TEST_F(MetalDeviceTest, TheDynamicVBOPacksIntoBuffersOfFourMegabytesAndSixtyFourKilobytes)
{
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 4, 6);
    DynamicVBOChunk* chunk = vbo.GetChunkRecord(handle, false);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->vertexBuffer->size, 0x400000u);
    EXPECT_EQ(chunk->indexBuffer->size, 0x10000u);
}

TEST_F(MetalDeviceTest, EqualVertexLayoutsShareADeclarationThatCopiesTheChannels)
{
    VertexChannelsDesc layout;
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {1, 12, 2, 4};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    EXPECT_EQ(device->GetVertexDeclaration(layout), declaration);
    EXPECT_EQ(std::memcmp(&ToMetal(declaration)->channels, &layout, sizeof(layout)), 0);
    layout.channels[3].offset = 16;
    EXPECT_NE(device->GetVertexDeclaration(layout), declaration);
}
