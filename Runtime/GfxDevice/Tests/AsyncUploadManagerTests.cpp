#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(UploadRingBuffer, CapacityIsTheWantedSizeRoundedUpToAPowerOfTwo)
{
    const struct
    {
        uint32_t required;
        int32_t megabytes;
        uint32_t capacity;
    } cases[] = {
        {0, 4, 4u << 20},           {5u << 20, 4, 8u << 20}, {(4u << 20) + 1, 4, 8u << 20},
        {100, 0, 128},              {0, 3, 4u << 20},        {4u << 20, 4, 4u << 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsyncUploadRingCapacity(c.required, c.megabytes), c.capacity) << c.required << " " << c.megabytes;
}

TEST(UploadRingBuffer, TakesSpaceInOrderWrapsToTheStartAndGetsItBackInTheSameOrder)
{
    UploadRingBuffer ring(64);
    uint8_t* const base = ring.GetMemory();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
    // Each step: take (size > 0) or give back (-size); where the space starts, or -1 for none.
    const struct
    {
        int32_t size;
        int32_t at;
        uint32_t wraps;
    } steps[] = {
        {24, 0, 0},  {24, 24, 0}, {24, -1, 0}, // the end is too short and the start is taken
        {-24, 0, 0}, {20, 0, 1},               // the end is too short, the start has room: wrap
        {4, -1, 1},                            // after a wrap one byte stays free before the read position
        {3, 20, 1},  {-24, 0, 0},              // the bytes before the wrap are back: the read position follows to 0
        {16, 23, 0}, {-20, 0, 0}, {-3, 0, 0},  {-16, 0, 0}, // empty at 39
        {64, 0, 1},  {-64, 0, 0},                           // an empty ring is free from its start
        {8, 0, 1},   {-8, 0, 0},  {56, 8, 0},
    };
    int index = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE("step " + std::to_string(index++));
        if (s.size < 0)
            ring.ReleaseRingSpace(uint32_t(-s.size));
        else
        {
            uint8_t* at = ring.AllocateRingSpace(uint32_t(s.size));
            EXPECT_EQ(at == nullptr ? -1 : int32_t(at - base), s.at);
        }
        EXPECT_EQ(ring.GetWrapCount(), s.wraps);
    }
}

namespace
{
// A texture whose data is still on its way to the device.
class UploadingTextureBase : public Texture
{
public:
    UploadingTextureBase(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    int32_t GetDataWidth() const override { return 4; }
    int32_t GetDataHeight() const override { return 4; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGpu(bool) override {}
    void UploadToGpu() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }
    AsyncUploadFence GetPendingAsyncUpload() const override { return pending; }

    AsyncUploadFence pending;
};
using UploadingTexture = TestClass<28, UploadingTextureBase, "Texture2D">;
} // namespace

TEST(AsyncUploadFence, OnlyATextureIsAskedForItsPendingUpload)
{
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(UploadingTexture::kClassID, &UploadingTexture::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestGameObject::kClassID, &TestGameObject::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    auto* texture = static_cast<UploadingTexture*>(Object::Produce(UploadingTexture::kClassID));
    Object* other = Object::Produce(TestGameObject::kClassID);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(other, nullptr);

    const int command = 0;
    texture->pending = {&command, 5};
    const AsyncUploadFence fence = GetAsyncUploadFence(texture);
    EXPECT_EQ(fence.command, &command);
    EXPECT_EQ(fence.completion, 5u);
    for (const Object* none : {other, static_cast<Object*>(nullptr)})
    {
        EXPECT_EQ(GetAsyncUploadFence(none).command, nullptr);
        EXPECT_EQ(GetAsyncUploadFence(none).completion, 0u);
    }

    DestroySingleObject(texture);
    DestroySingleObject(other);
    Object::CleanupAllClasses();
}
