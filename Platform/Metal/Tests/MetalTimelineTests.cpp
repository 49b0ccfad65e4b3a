// The stand-in GPU thread: completion handlers, waiting, drawables that come
// back once their presenting command buffer completes.

#include "Platform/Metal/Tests/MetalTestSupport.h"

#include <thread>

using metaltest::ValidationErrorsDuring;

// Twenty buffers go through one queue, and each handler appends the number of the buffer it was
// given. The order of the list therefore shows the order of completion, and its length shows that
// no handler was skipped or run twice.
TEST(MetalTimeline, CompletionHandlersRunOnTheGpuThreadInCommitOrder)
{
    mtl::AutoreleasePool pool;
    MTLDevice* device = MTLDevice::Create(MTLStandInDeviceConfig());
    MTLCommandQueue* queue = MTLDevice::newCommandQueue(device);
    std::vector<uint64_t> completed; // written on the GPU thread only
    std::thread::id handlerThread;
    MTLCommandBuffer* last = nullptr;
    for (int i = 0; i < 20; ++i)
    {
        MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
        MTLCommandBuffer::addCompletedHandler(buffer,
                                              [&](MTLCommandBuffer* b)
                                              {
                                                  completed.push_back(MTLCommandBuffer::Number(b));
                                                  handlerThread = std::this_thread::get_id();
                                              });
        MTLCommandBuffer::commit(buffer);
        last = buffer;
    }
    // The handlers write to these locals by reference and without a lock, so this thread may read
    // them only after the wait. Waiting on the last buffer is enough because buffers complete in
    // commit order.
    MTLCommandBuffer::waitUntilCompleted(last);
    EXPECT_EQ(MTLDevice::CompletedCount(device), 20u);
    ASSERT_EQ(completed.size(), 20u);
    // Numbers on a fresh queue start at 1, so completed[0] must be 1 and completed[19] must be 20.
    for (size_t i = 0; i < completed.size(); ++i)
        EXPECT_EQ(completed[i], i + 1);
    // A default thread id would differ from this thread's too. The check has meaning only because
    // the size assertion above showed that the handlers ran.
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    MTLObject::release(queue);
    MTLObject::release(device);
}

TEST(MetalTimeline, ADrawableComesBackOncePresentedAndCompleted)
{
    MTLDevice* device = MTLDevice::Create(MTLStandInDeviceConfig());
    MTLCommandQueue* queue = MTLDevice::newCommandQueue(device);
    auto* layer = new CAMetalLayer();
    CAMetalLayer::setDevice(layer, device);
    CAMetalLayer::setDrawableSize(layer, 4, 2);
    uint32_t lastPixel = 0;
    // Copies the first pixel of the presented texture, four bytes in BGRA order. On a
    // little-endian machine blue lands in the lowest byte of lastPixel.
    CAMetalLayer::SetPresentHandler(layer, [&lastPixel](MTLTexture* texture)
                                    { std::memcpy(&lastPixel, MTLTexture::StorageOf(texture, 0, 0), 4); });
    std::vector<const CAMetalDrawable*> seen;
    for (int frame = 0; frame < 12; ++frame)
    {
        // The pool lives for one frame. Nothing in the loop releases the buffer, pass or drawable
        // by hand, so a single pool around the loop would hold on to them until the last frame.
        mtl::AutoreleasePool pool;
        CAMetalDrawable* drawable = CAMetalLayer::nextDrawable(layer);
        ASSERT_NE(drawable, nullptr) << "frame " << frame;
        if (std::find(seen.begin(), seen.end(), drawable) == seen.end())
            seen.push_back(drawable);
        MTLTexture* texture = CAMetalDrawable::texture(drawable);
        EXPECT_EQ(MTLTexture::width(texture), 4u);
        EXPECT_EQ(MTLTexture::pixelFormat(texture), MTLPixelFormatBGRA8Unorm);

        MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        auto* color = MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0);
        MTLRenderPassColorAttachmentDescriptor::setTexture(color, texture);
        MTLRenderPassColorAttachmentDescriptor::setLoadAction(color, MTLLoadActionClear);
        // Blue encodes the frame number: frame 7 clears to 7/255, which an 8-bit channel stores as
        // 7, so each frame has its own expected pixel.
        MTLRenderPassColorAttachmentDescriptor::setClearColor(color, {0, 0, frame / 255.0, 1});
        // The pass draws nothing. The clear is its load action, so beginning and ending the
        // encoder is enough to fill the texture.
        MTLRenderCommandEncoder::endEncoding(MTLCommandBuffer::renderCommandEncoderWithDescriptor(buffer, pass));
        MTLCommandBuffer::presentDrawable(buffer, drawable);
        MTLCommandBuffer::commit(buffer);
        // There is no wait before this read, so the present handler must have run by the time
        // commit returns.
        EXPECT_EQ(lastPixel & 0xFF, static_cast<uint32_t>(frame)) << "presented at commit with its pixels";
    }
    EXPECT_EQ(CAMetalLayer::PresentedCount(layer), 12u);
    // Twelve frames were served by at most kDrawables distinct objects, which shows that drawables
    // are reused.
    EXPECT_LE(seen.size(), CAMetalLayer::kDrawables);
    MTLObject::release(layer);
    MTLObject::release(queue);
    MTLObject::release(device);
}

// A waiter may free what the buffer holds as soon as the wait returns (the
// player's cleanup tears its memory down): by then the GPU thread has given
// the drawables back and dropped its own reference, even while a buffer
// committed before is what woke the waiter.
TEST(MetalTimeline, AWaitReturnsOnlyOnceTheGpuThreadIsDoneWithTheBuffer)
{
    MTLDevice* device = MTLDevice::Create(MTLStandInDeviceConfig());
    MTLCommandQueue* queue = MTLDevice::newCommandQueue(device);
    auto* layer = new CAMetalLayer();
    CAMetalLayer::setDevice(layer, device);
    CAMetalLayer::setDrawableSize(layer, 4, 2);
    // The outcome depends on how the two threads interleave, so a single pass could succeed by
    // luck.
    for (int i = 0; i < 200; ++i)
    {
        MTLCommandBuffer* earlier = nullptr;
        MTLCommandBuffer* buffer = nullptr;
        CAMetalDrawable* drawable = nullptr;
        {
            // The pool must drain before anything is committed. Its pending releases would
            // otherwise still count as references and upset the exact counts checked below, while
            // the explicit retains keep the three objects alive past it.
            mtl::AutoreleasePool pool;
            earlier = MTLCommandQueue::commandBuffer(queue);
            MTLObject::retain(earlier);
            drawable = CAMetalLayer::nextDrawable(layer);
            ASSERT_NE(drawable, nullptr);
            MTLObject::retain(drawable);
            buffer = MTLCommandQueue::commandBuffer(queue);
            MTLObject::retain(buffer);
        }
        // Taken after the pool has drained and before presenting, so the baseline includes neither
        // the pool's reference nor one held for the GPU thread.
        const uint32_t drawableReferences = MTLObject::retainCount(drawable);
        MTLCommandBuffer::commit(earlier);
        MTLCommandBuffer::presentDrawable(buffer, drawable);
        MTLCommandBuffer::commit(buffer);
        MTLCommandBuffer::waitUntilCompleted(buffer);
        // The one reference left is the retain made in the block above.
        ASSERT_EQ(MTLObject::retainCount(buffer), 1u) << "iteration " << i << ": the GPU thread still holds it";
        ASSERT_EQ(MTLObject::retainCount(drawable), drawableReferences)
            << "iteration " << i << ": the drawable is not back";
        MTLObject::release(buffer);
        MTLObject::release(drawable);
        MTLObject::release(earlier);
    }
    MTLObject::release(layer);
    MTLObject::release(queue);
    MTLObject::release(device);
}
