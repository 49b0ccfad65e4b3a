// Render passes (load and store actions), draws recorded, blits, command
// buffer rules, deterministic completion.

#include "Platform/Metal/Tests/MetalTestSupport.h"

using metaltest::MetalTest;
using metaltest::ValidationErrorsDuring;

namespace
{
// One colour attachment of a pass. resolve is last and defaults to null, so a case that does not
// resolve names only the texture and its two actions.
struct PassAttachmentSpec
{
    MTLTexture* texture;
    uint32_t load, store;
    MTLTexture* resolve = nullptr;
};

// Encodes one pass over the given colour attachment (and depth, if any) and
// commits it; answers the committed command buffer (autoreleased).
MTLCommandBuffer* RunColorPass(MTLCommandQueue* queue, const PassAttachmentSpec& color, MTLClearColor clear,
                               MTLTexture* depth = nullptr, double clearDepth = 1.0)
{
    // The buffer, the pass descriptor and the encoder come from calls that return autoreleased
    // objects, so nothing here releases them; the fixture's pool has to be open. Only the depth
    // attachment is made with new.
    MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor* c = MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0);
    MTLRenderPassColorAttachmentDescriptor::setTexture(c, color.texture);
    MTLRenderPassColorAttachmentDescriptor::setLoadAction(c, color.load);
    MTLRenderPassColorAttachmentDescriptor::setStoreAction(c, color.store);
    MTLRenderPassColorAttachmentDescriptor::setResolveTexture(c, color.resolve);
    MTLRenderPassColorAttachmentDescriptor::setClearColor(c, clear);
    if (depth != nullptr)
    {
        // Made with new, so this function owns one reference and gives it up below. The pass is
        // used after that release, so it has to keep its own hold on the attachment.
        auto* d = new MTLRenderPassDepthAttachmentDescriptor();
        MTLRenderPassDepthAttachmentDescriptor::setTexture(d, depth);
        MTLRenderPassDepthAttachmentDescriptor::setLoadAction(d, MTLLoadActionClear);
        MTLRenderPassDepthAttachmentDescriptor::setStoreAction(d, MTLStoreActionStore);
        MTLRenderPassDepthAttachmentDescriptor::setClearDepth(d, clearDepth);
        MTLRenderPassDescriptor::setDepthAttachment(pass, d);
        MTLObject::release(d);
    }
    // No draw is encoded between opening and ending the encoder, so whatever ends up in the
    // attachments comes from the load and store actions alone.
    MTLRenderCommandEncoder* encoder = MTLCommandBuffer::renderCommandEncoderWithDescriptor(buffer, pass);
    MTLRenderCommandEncoder::endEncoding(encoder);
    // Committing does not complete the buffer on the fixture's deterministic device. A caller that
    // wants the pixels has to complete it first, which MetalTest::Pixels does.
    MTLCommandBuffer::commit(buffer);
    return buffer;
}

// A render encoder drawing into target with pipeline, on a new command
// buffer of queue (both autoreleased).
MTLRenderCommandEncoder* BeginDraws(MTLCommandQueue* queue, MTLTexture* target, const MTLRenderPipelineState* pipeline,
                                    MTLCommandBuffer*& buffer)
{
    // The buffer goes back through the reference because the caller must still end the encoder and
    // then commit that same buffer, in that order.
    buffer = MTLCommandQueue::commandBuffer(queue);
    // Load action, store action and clear colour stay at the descriptor's defaults, since the
    // callers check recorded draws and not the target's pixels.
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor::setTexture(MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0),
                                                       target);
    MTLRenderCommandEncoder* encoder = MTLCommandBuffer::renderCommandEncoderWithDescriptor(buffer, pass);
    MTLRenderCommandEncoder::setRenderPipelineState(encoder, pipeline);
    return encoder;
}

// Builds the expected bytes of an image of one colour: Repeat({0, 255, 0, 255}, 4) gives the 16
// bytes of a 2x2 texture with four bytes per pixel.
std::vector<uint8_t> Repeat(std::vector<uint8_t> pixel, size_t count)
{
    std::vector<uint8_t> all;
    for (size_t i = 0; i < count; ++i)
        all.insert(all.end(), pixel.begin(), pixel.end());
    return all;
}
} // namespace

TEST_F(MetalTest, AClearLoadWritesTheClearColourInTheAttachmentsFormat)
{
    // pixel holds one pixel as it lies in memory, and its length doubles as the format's bytes per
    // pixel when the texture is read back.
    struct Case
    {
        uint32_t format;
        MTLClearColor color;
        std::vector<uint8_t> pixel;
    };
    // Unorm channels are scaled by 255 and rounded: 0.5 gives 127.5, stored as 128, and 0.2 gives
    // 51. The BGRA rows show the same colour with red and blue swapped in memory. In the sRGB row
    // red 0.5 is encoded to 188 while alpha 0.5 stays linear at 128. Floats are little-endian, so
    // half 1.0 (0x3C00) reads 00 3C. In B5G6R5 red sits in the top five bits, so full red and blue
    // make 0xF81F, stored as 1F F8.
    const Case cases[] = {
        {MTLPixelFormatRGBA8Unorm, {1, 0.5, 0, 1}, {255, 128, 0, 255}},
        {MTLPixelFormatBGRA8Unorm, {1, 0.5, 0, 1}, {0, 128, 255, 255}},
        {MTLPixelFormatBGRA8Unorm_sRGB, {0.5, 0, 1, 0.5}, {255, 0, 188, 128}},
        {MTLPixelFormatR8Unorm, {0.2, 1, 1, 1}, {51}},
        {MTLPixelFormatRGBA16Float, {1, -2, 0.5, 0}, {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00}},
        {MTLPixelFormatR32Float, {0.25, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3E}},
        {MTLPixelFormatB5G6R5Unorm, {1, 0, 1, 1}, {0x1F, 0xF8}},
    };
    for (const Case& c : cases)
    {
        // The format number goes into the failure message, since the cases share one body.
        SCOPED_TRACE(c.format);
        MTLTexture* texture = MakeTexture(c.format, 2, 2);
        RunColorPass(queue, {texture, MTLLoadActionClear, MTLStoreActionStore}, c.color);
        // Pixels completes the pass before it reads. The 2x2 texture has four pixels, so the one
        // expected pixel is repeated four times.
        EXPECT_EQ(Pixels(texture, c.pixel.size()), Repeat(c.pixel, 4));
    }
}

// The three passes share one texture and depend on their order: the Load pass must run while the
// uploaded bytes are still there, because the next pass replaces them with poison.
TEST_F(MetalTest, DontCarePoisonsAtLoadAndAfterStoreWhileLoadAndStoreKeepThePixels)
{
    MTLTexture* texture = MakeTexture(MTLPixelFormatRGBA8Unorm, 2, 1);
    // Eight different values, so a swapped channel or pixel would show up as well as a lost one.
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(texture, {{0, 0, 0}, {2, 1, 1}}, 0, pixels, 8);
    // The empty clear colour has no effect under a Load action; keeping the uploaded bytes proves
    // that.
    RunColorPass(queue, {texture, MTLLoadActionLoad, MTLStoreActionStore}, {});
    EXPECT_EQ(Pixels(texture, 4), std::vector<uint8_t>(pixels, pixels + 8));
    // The poison is written when the pass loads, and the Store action then keeps it, so it can be
    // read back.
    RunColorPass(queue, {texture, MTLLoadActionDontCare, MTLStoreActionStore}, {});
    EXPECT_EQ(Pixels(texture, 4), std::vector<uint8_t>(8, kMTLPoisonByte));
    // Here the clear does run, but the DontCare store throws its result away, so the poison and
    // not the clear colour is what remains.
    RunColorPass(queue, {texture, MTLLoadActionClear, MTLStoreActionDontCare}, {0, 0, 0, 0});
    EXPECT_EQ(Pixels(texture, 4), std::vector<uint8_t>(8, kMTLPoisonByte));
}

TEST_F(MetalTest, AMultisampleStoreResolvesAndDepthClearsToTheClearDepth)
{
    // Four samples per pixel. The depth texture below has the same size and sample count, as
    // attachments of one pass must agree.
    MTLTexture* multisample = MakeTexture(MTLPixelFormatBGRA8Unorm, 2, 2, MTLTextureType2DMultisample, 1, 4);
    MTLTexture* resolved = MakeTexture(MTLPixelFormatBGRA8Unorm, 2, 2);
    MTLTexture* depth = MakeTexture(MTLPixelFormatDepth32Float, 2, 2, MTLTextureType2DMultisample, 1, 4);
    // The clear gives all four samples of a pixel the same green, so resolving them must give
    // exactly that green in the single-sample texture.
    RunColorPass(queue, {multisample, MTLLoadActionClear, MTLStoreActionMultisampleResolve, resolved}, {0, 1, 0, 1},
                 depth, 0.5);
    EXPECT_EQ(Pixels(resolved, 4), Repeat({0, 255, 0, 255}, 4));
    float depths[4];
    // getBytes refuses multisample textures, so the depth value cannot be read from the attachment
    // above. A second pass clears a single-sample depth texture to the same 0.5 and that one is
    // read.
    MTLTexture* depthTexture = MakeTexture(MTLPixelFormatDepth32Float, 2, 2);
    // resolved serves as the colour attachment because it is single-sample like the new depth
    // texture; Load and Store leave its contents alone.
    RunColorPass(queue, {resolved, MTLLoadActionLoad, MTLStoreActionStore}, {}, depthTexture, 0.5);
    const std::vector<uint8_t> depthBytes = Pixels(depthTexture, 4);
    // Four 32-bit depths make 16 bytes. Copying them out avoids reading floats through a byte
    // pointer.
    std::memcpy(depths, depthBytes.data(), 16);
    // 0.5 is exact in binary floating point, so equality is fine here. The last pixel is checked,
    // which a clear that stopped early would miss.
    EXPECT_EQ(depths[3], 0.5f);

    // A resolve without a fitting single-sample texture is refused.
    MTLTexture* small = MakeTexture(MTLPixelFormatBGRA8Unorm, 1, 1);
    // The resolve target is 1x1 while the attachment is 2x2. The refusal comes when the encoder is
    // created: one validation error and a null encoder, so there is nothing to end and the buffer
    // is never committed.
    EXPECT_EQ(ValidationErrorsDuring(
                  [&]
                  {
                      MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
                      MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
                      auto* c = MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0);
                      MTLRenderPassColorAttachmentDescriptor::setTexture(c, multisample);
                      MTLRenderPassColorAttachmentDescriptor::setStoreAction(c, MTLStoreActionMultisampleResolve);
                      MTLRenderPassColorAttachmentDescriptor::setResolveTexture(c, small);
                      EXPECT_EQ(MTLCommandBuffer::renderCommandEncoderWithDescriptor(buffer, pass), nullptr);
                  }),
              1u);
}

TEST_F(MetalTest, GetBytesOfATextureWrittenByAnIncompleteCommandBufferIsAValidationError)
{
    MTLTexture* texture = MakeTexture(MTLPixelFormatRGBA8Unorm, 1, 1);
    // The clear to white is committed but not completed, so the texture now has a pending write.
    MTLCommandBuffer* buffer = RunColorPass(queue, {texture, MTLLoadActionClear, MTLStoreActionStore}, {1, 1, 1, 1});
    // The nines mark the destination: if the refused read wrote anything, the first byte would no
    // longer be 9.
    uint8_t pixel[4] = {9, 9, 9, 9};
    EXPECT_EQ(
        ValidationErrorsDuring(
            [&] {
                MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(texture, pixel, 4, {{0, 0, 0}, {1, 1, 1}}, 0);
            }),
        1u);
    EXPECT_EQ(pixel[0], 9);
    // The refused read must not complete the buffer as a side effect; its status is still
    // Committed.
    EXPECT_EQ(MTLCommandBuffer::status(buffer), MTLCommandBufferStatusCommitted);
    // With deterministic completion, waiting is itself what completes the buffer. After that the
    // same read that was refused above succeeds and gives 255.
    MTLCommandBuffer::waitUntilCompleted(buffer);
    EXPECT_EQ(MTLCommandBuffer::status(buffer), MTLCommandBufferStatusCompleted);
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(texture, pixel, 4, {{0, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(pixel[0], 255);
}

TEST_F(MetalTest, CompletionHandlersRunInCommitOrderWhenTheTestCompletesBuffers)
{
    // The handlers hold a reference to this local, so the buffers must be completed before the
    // test body ends. The fixture's destructor also completes what is left over, but by then order
    // no longer exists.
    std::vector<int> order;
    MTLCommandBuffer* buffers[3];
    for (int i = 0; i < 3; ++i)
    {
        buffers[i] = MTLCommandQueue::commandBuffer(queue);
        MTLCommandBuffer::enqueue(buffers[i]);
        // i is captured by value because the handler runs long after the loop variable has gone.
        MTLCommandBuffer::addCompletedHandler(buffers[i], [&order, i](MTLCommandBuffer*) { order.push_back(i); });
    }
    for (MTLCommandBuffer* buffer : buffers)
        MTLCommandBuffer::commit(buffer);
    // Three buffers are committed yet no handler has run: on this device completion happens only
    // when the test asks for it.
    EXPECT_EQ(MTLDevice::CommittedCount(device), 3u);
    EXPECT_TRUE(order.empty());
    // The argument is a running total and not a step. CompleteUpTo(2) finishes buffers 0 and 1,
    // and CompleteUpTo(3) below then finishes only buffer 2.
    MTLDevice::CompleteUpTo(device, 2);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(MTLDevice::CompletedCount(device), 2u);
    MTLDevice::CompleteUpTo(device, 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// The steps follow one command buffer from its open encoder through endEncoding to commit, trying
// at each stage calls that stage forbids. A refused call must leave the buffer usable, because the
// next steps go on with it.
TEST_F(MetalTest, CommandBufferMisuseIsRefused)
{
    MTLTexture* texture = MakeTexture(MTLPixelFormatRGBA8Unorm, 1, 1);
    MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor::setTexture(MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0),
                                                       texture);
    MTLRenderCommandEncoder* encoder = MTLCommandBuffer::renderCommandEncoderWithDescriptor(buffer, pass);
    // An assertion and not an expectation, since the steps below use the encoder.
    ASSERT_NE(encoder, nullptr);
    // A buffer can have one open encoder at a time; asking for another gives null and one error
    // while the render encoder stays open.
    EXPECT_EQ(ValidationErrorsDuring([&] { EXPECT_EQ(MTLCommandBuffer::blitCommandEncoder(buffer), nullptr); }), 1u)
        << "a second open encoder";
    // The refused commit must not count as one: the buffer is committed for real further down,
    // after endEncoding.
    EXPECT_EQ(ValidationErrorsDuring([&] { MTLCommandBuffer::commit(buffer); }), 1u) << "commit with an open encoder";
    MTLRenderCommandEncoder::endEncoding(encoder);
    // The encoder object still exists after endEncoding, but it accepts no more state.
    EXPECT_EQ(ValidationErrorsDuring([&] { MTLRenderCommandEncoder::setCullMode(encoder, 1); }), 1u);
    // Waiting before commit could never end, so it is reported as an error and returns.
    EXPECT_EQ(ValidationErrorsDuring([&] { MTLCommandBuffer::waitUntilCompleted(buffer); }), 1u);
    MTLCommandBuffer::commit(buffer);
    // Once the buffer is committed, a second commit, a late completion handler and a late enqueue
    // are refused separately, which makes three errors.
    EXPECT_EQ(ValidationErrorsDuring(
                  [&]
                  {
                      MTLCommandBuffer::commit(buffer);
                      MTLCommandBuffer::addCompletedHandler(buffer, [](MTLCommandBuffer*) {});
                      MTLCommandBuffer::enqueue(buffer);
                  }),
              3u);
}

// Encodes two good draws and one refused draw, then compares the device's draw records with the
// state set before each. Width and height of the target differ so that a swap of the two would
// show in the viewport and scissor checks.
TEST_F(MetalTest, DrawsRecordTheStateAndBindingsTheyWereEncodedWith)
{
    MTLTexture* target = MakeTexture(MTLPixelFormatBGRA8Unorm, 64, 32);
    MTLBuffer* constants = Own(MTLDevice::newBufferWithLength_options(device, 1024, 0));
    MTLBuffer* vertices = Own(MTLDevice::newBufferWithLength_options(device, 256, 0));
    // 12 bytes hold exactly six 16-bit indices, so drawing six fits and drawing seven does not.
    MTLBuffer* indices = Own(MTLDevice::newBufferWithLength_options(device, 12, 0));
    // The source is tiny because only the pipeline's identity and the bindings are checked, not
    // what the shaders draw.
    MTLLibrary* library = Own(MTLDevice::newLibraryWithSource_options_error(
        device, "vertex float4 v(uint i [[vertex_id]]) { return 0; }\nfragment half4 f() { return 0; }", nullptr,
        nullptr));
    MTLFunction* vertexFunction = Own(MTLLibrary::newFunctionWithName(library, "v"));
    MTLRenderPipelineDescriptor* pd = Own(new MTLRenderPipelineDescriptor());
    MTLRenderPipelineDescriptor::setVertexFunction(pd, vertexFunction);
    MTLRenderPipelineState* pipeline = Own(MTLDevice::newRenderPipelineStateWithDescriptor_error(device, pd, nullptr));
    MTLSamplerState* sampler = Own(MTLDevice::newSamplerStateWithDescriptor(device, Own(new MTLSamplerDescriptor())));

    MTLCommandBuffer* buffer = nullptr;
    MTLRenderCommandEncoder* encoder = BeginDraws(queue, target, pipeline, buffer);
    MTLRenderCommandEncoder::setCullMode(encoder, 2);
    MTLRenderCommandEncoder::setDepthBias_slopeScale_clamp(encoder, 1.5f, 2, 0);
    // Both vertex buffers get offsets other than zero, and different ones, so a record that
    // dropped or mixed up an offset would fail.
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, constants, 256, 0);
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, vertices, 16, 1);
    MTLRenderCommandEncoder::setFragmentTexture_atIndex(encoder, target, 3);
    MTLRenderCommandEncoder::setFragmentSamplerState_atIndex(encoder, sampler, 3);
    // Byte 256 is the first byte at the offset bound to index 0. It is written after the binding
    // call but before the draw, and changed again before the second draw, without binding the
    // buffer again.
    static_cast<uint8_t*>(MTLBuffer::contents(constants))[256] = 7;
    MTLRenderCommandEncoder::drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(encoder, 3, 6, 0,
                                                                                                      indices, 0);
    static_cast<uint8_t*>(MTLBuffer::contents(constants))[256] = 8;
    MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(encoder, 4, 2, 5);
    // Seven 16-bit indices need 14 bytes and the buffer has 12. The draw is refused with one error
    // and leaves no record, which is why two records are expected below and not three.
    EXPECT_EQ(ValidationErrorsDuring(
                  [&]
                  {
                      MTLRenderCommandEncoder::drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(
                          encoder, 3, 7, 0, indices, 0);
                  }),
              1u)
        << "indices past the index buffer are not drawn";
    MTLRenderCommandEncoder::endEncoding(encoder);
    MTLCommandBuffer::commit(buffer);

    // The records can be read once the buffer is committed; nothing has completed it here.
    const std::vector<MTLDrawRecord> draws = MTLDevice::DrawRecords(device);
    // Asserted because the checks below index into the records.
    ASSERT_EQ(draws.size(), 2u);
    const MTLDrawRecord& first = draws[0];
    // The records hold object pointers, so comparing them checks identity. The objects live until
    // the fixture's destructor, which keeps the comparison meaningful.
    EXPECT_EQ(first.pipeline, pipeline);
    EXPECT_EQ(first.cullMode, 2u);
    EXPECT_EQ(first.depthBias, 1.5f);
    EXPECT_EQ(first.viewport.width, 64.0) << "the viewport starts as the attachment";
    EXPECT_EQ(first.scissor.height, 32u);
    EXPECT_TRUE(first.indexed);
    EXPECT_EQ(first.indexCount, 6u);
    EXPECT_EQ(first.indexBuffer, indices);
    ASSERT_EQ(first.buffers.size(), 2u);
    EXPECT_EQ(first.buffers[0].buffer, constants);
    EXPECT_EQ(first.buffers[0].offset, 256u);
    EXPECT_EQ(first.buffers[1].offset, 16u);
    // The vertex data at index 1 is recorded by buffer and offset, with a hash of 0 in place of a
    // hash of its bytes.
    EXPECT_EQ(first.buffers[1].bytesHash, 0u) << "only index 0 holds constants";
    ASSERT_EQ(first.textures.size(), 1u);
    // Stage 2 is how the record marks a binding made through the fragment calls; the slot number 3
    // is kept next to it.
    EXPECT_EQ(first.textures[0].stage, 2u);
    EXPECT_EQ(first.textures[0].index, 3u);
    EXPECT_EQ(first.samplers[0].object, sampler);
    // The second draw set only its own vertex range, so its pipeline and bindings carry over from
    // the first; the hash check below relies on buffers[0] being there.
    EXPECT_FALSE(draws[1].indexed);
    EXPECT_EQ(draws[1].vertexStart, 2u);
    EXPECT_EQ(draws[1].vertexCount, 5u);
    // Buffer and offset are the same in both draws and only the byte at 256 changed, from 7 to 8,
    // so the hashes can differ only if the contents were read at each draw.
    EXPECT_NE(draws[1].buffers[0].bytesHash, first.buffers[0].bytesHash) << "constants hashed at draw time";
}

// Follows the retain counts of two buffers through one vertex slot. Each starts at 1, the
// reference the fixture owns, so a count of 2 means that the encoder holds it exactly once.
TEST_F(MetalTest, ABufferBoundAgainIsHeldOnceAndDrawnAtItsNewOffset)
{
    MTLTexture* target = MakeTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLBuffer* first = Own(MTLDevice::newBufferWithLength_options(device, 1024, 0));
    MTLBuffer* second = Own(MTLDevice::newBufferWithLength_options(device, 1024, 0));
    MTLLibrary* library = Own(MTLDevice::newLibraryWithSource_options_error(
        device, "vertex float4 v(uint i [[vertex_id]]) { return 0; }", nullptr, nullptr));
    MTLRenderPipelineDescriptor* pd = Own(new MTLRenderPipelineDescriptor());
    MTLRenderPipelineDescriptor::setVertexFunction(pd, Own(MTLLibrary::newFunctionWithName(library, "v")));
    MTLRenderPipelineState* pipeline = Own(MTLDevice::newRenderPipelineStateWithDescriptor_error(device, pd, nullptr));

    MTLCommandBuffer* buffer = nullptr;
    MTLRenderCommandEncoder* encoder = BeginDraws(queue, target, pipeline, buffer);
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, first, 0, 0);
    // Same buffer and slot with a new offset: the encoder must replace the offset without adding a
    // second reference, which would leave the count at 3.
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, first, 256, 0);
    EXPECT_EQ(MTLObject::retainCount(first), 2u) << "held once while bound";
    MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(encoder, 3, 0, 3);
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, second, 512, 0);
    // Binding another buffer gives up the encoder's hold on the first. The earlier draw added no
    // reference either, so its record points to a buffer that only the fixture keeps alive.
    EXPECT_EQ(MTLObject::retainCount(first), 1u);
    EXPECT_EQ(MTLObject::retainCount(second), 2u);
    MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(encoder, 3, 0, 3);
    MTLRenderCommandEncoder::endEncoding(encoder);
    MTLCommandBuffer::commit(buffer);

    const std::vector<MTLDrawRecord> draws = MTLDevice::DrawRecords(device);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].buffers[0].buffer, first);
    // The draw saw the later of the two offsets set before it, 256 and not 0.
    EXPECT_EQ(draws[0].buffers[0].offset, 256u);
    EXPECT_EQ(draws[1].buffers[0].buffer, second);
    EXPECT_EQ(draws[1].buffers[0].offset, 512u);
}

TEST_F(MetalTest, BlitsCopyBetweenEqualFormatsAndBuildMipmapsWithABoxFilter)
{
    // Two levels, 2x2 and 1x1, so generating mipmaps has exactly one level to fill.
    MTLTexture* source = MakeTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureType2D, 2);
    MTLTexture* destination = MakeTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLTexture* otherFormat = MakeTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    // Read as RGBA pixels: black with no alpha, red 100, green 200, and opaque white at (1, 1).
    const uint8_t pixels[16] = {0, 0, 0, 0, 100, 0, 0, 0, 0, 200, 0, 0, 255, 255, 255, 255};
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(source, {{0, 0, 0}, {2, 2, 1}}, 0, pixels, 8);
    MTLBuffer* from = Own(MTLDevice::newBufferWithBytes_length_options(device, pixels, 16, 0));
    MTLBuffer* to = Own(MTLDevice::newBufferWithLength_options(device, 16, 0));

    MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
    MTLBlitCommandEncoder* blit = MTLCommandBuffer::blitCommandEncoder(buffer);
    MTLBlitCommandEncoder::generateMipmapsForTexture(blit, source);
    // Copies the white pixel at (1, 1) of the source to (3, 2) of the destination.
    MTLBlitCommandEncoder::
        copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
            blit, source, 0, 0, {1, 1, 0}, {1, 1, 1}, destination, 0, 0, {3, 2, 0});
    // Eight bytes starting at 4 go to offset 8, which ends exactly at the 16-byte end of the
    // destination, the last range that fits.
    MTLBlitCommandEncoder::copyFromBuffer_sourceOffset_toBuffer_destinationOffset_size(blit, from, 4, to, 8, 8);
    // Three refused copies with one error each: the formats differ; a 2x2 block at (3, 3) would
    // pass the edge of a 4x4 texture; and 8 bytes from offset 12 would end at 20 in a 16-byte
    // buffer. The encoder stays usable and is ended normally.
    EXPECT_EQ(
        ValidationErrorsDuring(
            [&]
            {
                MTLBlitCommandEncoder::
                    copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
                        blit, source, 0, 0, {0, 0, 0}, {1, 1, 1}, otherFormat, 0, 0, {0, 0, 0});
                MTLBlitCommandEncoder::
                    copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
                        blit, source, 0, 0, {0, 0, 0}, {2, 2, 1}, destination, 0, 0, {3, 3, 0});
                MTLBlitCommandEncoder::copyFromBuffer_sourceOffset_toBuffer_destinationOffset_size(blit, from, 12, to,
                                                                                                   0, 8);
            }),
        3u);
    MTLBlitCommandEncoder::endEncoding(blit);
    MTLCommandBuffer::commit(buffer);
    // The blit writes source, so reading it with getBytes before the buffer has completed would be
    // a validation error.
    MTLDevice::CompleteUpTo(device, MTLDevice::CommittedCount(device));

    uint8_t mip[4];
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(source, mip, 4, {{0, 0, 0}, {1, 1, 1}}, 1);
    // The level 1 pixel is the rounded mean of the four pixels of level 0: red (0 + 100 + 0 + 255)
    // / 4 = 88.75 gives 89, green 455 / 4 = 113.75 gives 114, blue and alpha 255 / 4 = 63.75 give
    // 64.
    EXPECT_EQ(std::vector<uint8_t>(mip, mip + 4), (std::vector<uint8_t>{89, 114, 64, 64}));
    const std::vector<uint8_t> copied = Pixels(destination, 4);
    // Pixel (3, 2) of a texture 4 wide starts at byte (2 * 4 + 3) * 4 = 44. Byte 40, checked next,
    // belongs to its left neighbour.
    EXPECT_EQ(std::vector<uint8_t>(copied.begin() + 44, copied.begin() + 48),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(copied[40], 0) << "nothing else written";
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(MTLBuffer::contents(to)) + 8, pixels + 4, 8), 0);
    // The refused buffer copy would have put pixels[12], which is 255, at this byte, so a zero
    // shows that it wrote nothing.
    EXPECT_EQ(static_cast<uint8_t*>(MTLBuffer::contents(to))[0], 0);
}

// Uses up the layer's drawables with buffers that are committed but not completed, then completes
// one buffer and expects its drawable to come back.
TEST_F(MetalTest, ADeterministicLayerRunsOutOfDrawablesUntilTheirBuffersComplete)
{
    auto* layer = Own(new CAMetalLayer());
    EXPECT_EQ(CAMetalLayer::nextDrawable(layer), nullptr) << "no device";
    CAMetalLayer::setDevice(layer, device);
    // Kept only to compare addresses after the loop; it is never dereferenced.
    const CAMetalDrawable* first = nullptr;
    for (size_t i = 0; i < CAMetalLayer::kDrawables; ++i)
    {
        // Drains the frame's autoreleased buffer and drawable at the end of each round, so that a
        // drawable still in use afterwards is held back by its pending command buffer and not by
        // this pool.
        mtl::AutoreleasePool frame;
        MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
        CAMetalDrawable* drawable = CAMetalLayer::nextDrawable(layer);
        if (first == nullptr)
            first = drawable;
        // Presenting is recorded on the command buffer and so has to come before its commit.
        MTLCommandBuffer::presentDrawable(buffer, drawable);
        MTLCommandBuffer::commit(buffer);
    }
    mtl::AutoreleasePool frame;
    EXPECT_EQ(CAMetalLayer::nextDrawable(layer), nullptr) << "all three wait for their command buffers";
    // Completes only the oldest buffer, the one that presented first, so that is the drawable the
    // layer can hand out again.
    MTLDevice::CompleteUpTo(device, 1);
    EXPECT_EQ(CAMetalLayer::nextDrawable(layer), first);
    // All three presents are counted although only one of the buffers has completed.
    EXPECT_EQ(CAMetalLayer::PresentedCount(layer), 3u);
}
