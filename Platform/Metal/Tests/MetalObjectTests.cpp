// Reference counts, autorelease pools, messages to null, class objects.

#include "Platform/Metal/Tests/MetalTestSupport.h"

using metaltest::MetalTest;
using metaltest::ValidationErrorsDuring;

// Checks the object rules that the Metal layer rests on: reference counts, autorelease pools,
// calls on null, lookup of classes by name, and what descriptors and buffers hold. Tests without a
// device use the plain suite names and balance their own references; those that need one use the
// fixture. Live object counts are compared with a baseline, and misuse is measured by counting the
// validation errors raised while a callback runs.
TEST(MetalObjects, AutoreleasePoolsReleaseTheirObjectsWhenPoppedInnerPoolsFirst)
{
    // Other objects may already be alive, so later counts are relative to this one.
    const int64_t live = mtl::LiveObjectCount();
    const size_t outer = mtl::AutoreleasePoolPush();
    MTLTextureDescriptor* kept = MTLAutorelease(new MTLTextureDescriptor());
    // Brings the count to 2: one reference belongs to the outer pool and one to this test, so the
    // object outlives the pool.
    MTLObject::retain(kept);
    const size_t inner = mtl::AutoreleasePoolPush();
    MTLAutorelease(new MTLSamplerDescriptor());
    MTLAutorelease(new MTLStencilDescriptor());
    EXPECT_EQ(mtl::LiveObjectCount(), live + 3);
    // Drops the two objects added since the inner push; kept belongs to the outer pool and stays.
    mtl::AutoreleasePoolPop(inner);
    EXPECT_EQ(mtl::LiveObjectCount(), live + 1);
    // Popping the outer pool pops a pool pushed inside it that is still open.
    mtl::AutoreleasePoolPush();
    MTLAutorelease(new MTLStencilDescriptor());
    // Releases the last stencil descriptor from the open inner pool and the outer pool's reference
    // to kept. That leaves one live object above the baseline, held only by this test.
    mtl::AutoreleasePoolPop(outer);
    EXPECT_EQ(mtl::LiveObjectCount(), live + 1);
    EXPECT_EQ(MTLObject::retainCount(kept), 1u);
    MTLObject::release(kept);
    EXPECT_EQ(mtl::LiveObjectCount(), live);
    // The outer pool is gone already, so popping its token again must raise exactly one error.
    EXPECT_EQ(ValidationErrorsDuring([&] { mtl::AutoreleasePoolPop(outer); }), 1u);
}

TEST(MetalObjects, AMessageToNullDoesNothingAndAnswersZero)
{
    // The void calls pass simply by returning, as there is no result to compare.
    MTLObject::retain(nullptr);
    MTLObject::release(nullptr);
    MTLObject::setLabel(nullptr, "x");
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(nullptr, {{0, 0, 0}, {1, 1, 1}}, 0, "abcd", 4);
    MTLCommandBuffer::commit(nullptr);
    MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(nullptr, 3, 0, 3);
    // Each return type has its own empty answer: 0 for numbers, an empty string for text and null
    // for pointers. Creating from a null device or queue also gives null.
    EXPECT_EQ(MTLObject::retainCount(nullptr), 0u);
    EXPECT_EQ(MTLObject::label(nullptr), "");
    EXPECT_EQ(MTLBuffer::contents(nullptr), nullptr);
    EXPECT_EQ(MTLBuffer::length(nullptr), 0u);
    EXPECT_EQ(MTLTexture::pixelFormat(nullptr), 0u);
    EXPECT_EQ(MTLDevice::newBufferWithLength_options(nullptr, 16, 0), nullptr);
    EXPECT_EQ(MTLCommandQueue::commandBuffer(nullptr), nullptr);
    EXPECT_EQ(MTLCommandBuffer::status(nullptr), 0u);
    EXPECT_EQ(MTLError::localizedDescription(nullptr), "");
    EXPECT_EQ(MTLTextureDescriptor::width(nullptr), 0u);
    EXPECT_EQ(MTLRenderPassDescriptor::colorAttachments_objectAtIndex(nullptr, 0), nullptr);
    EXPECT_EQ(CAMetalLayer::nextDrawable(nullptr), nullptr);
}

TEST(MetalObjects, TheBundleClassesMakeTheirDescriptorsAndATestCanHideOne)
{
    const char* names[] = {"MTLDepthStencilDescriptor",
                           "MTLStencilDescriptor",
                           "MTLRenderPipelineDescriptor",
                           "MTLRenderPipelineColorAttachmentDescriptor",
                           "MTLRenderPassDescriptor",
                           "MTLRenderPassAttachmentDescriptor",
                           "MTLRenderPassColorAttachmentDescriptor",
                           "MTLRenderPassDepthAttachmentDescriptor",
                           "MTLRenderPassStencilAttachmentDescriptor",
                           "MTLSamplerDescriptor",
                           "MTLVertexDescriptor",
                           "MTLVertexAttributeDescriptor",
                           "MTLVertexBufferLayoutDescriptor",
                           "MTLTextureDescriptor"};
    for (const char* name : names)
    {
        const MTLClass* cls = mtl::ClassNamed(name);
        // Asserted and not merely expected, because the next line dereferences the class.
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->name, name);
        MTLObject* instance = MTLClass::new_(cls);
        EXPECT_NE(instance, nullptr) << name;
        MTLObject::release(instance);
    }
    // Devices are not made through the class lookup, so their name finds nothing.
    EXPECT_EQ(mtl::ClassNamed("MTLDevice"), nullptr);

    const MTLClass* textureClass = mtl::ClassNamed("MTLTextureDescriptor");
    MTLTextureDescriptor* descriptor = mtl::New<MTLTextureDescriptor>(textureClass);
    // Shows that an instance made through its class starts with the default settings.
    EXPECT_EQ(MTLTextureDescriptor::pixelFormat(descriptor), MTLPixelFormatRGBA8Unorm);
    MTLObject::release(descriptor);
    // Asking for a type that does not match the class gives null, where a plain cast would give a
    // wrongly typed object.
    EXPECT_EQ(mtl::New<MTLSamplerDescriptor>(textureClass), nullptr) << "a class of another kind";

    mtl::SetClassMissing("MTLSamplerDescriptor", true);
    EXPECT_EQ(mtl::ClassNamed("MTLSamplerDescriptor"), nullptr);
    // Makes the class visible again. Left hidden, it could break later lookups in the same
    // process.
    mtl::SetClassMissing("MTLSamplerDescriptor", false);
    EXPECT_NE(mtl::ClassNamed("MTLSamplerDescriptor"), nullptr);
}

TEST_F(MetalTest, DescriptorsRetainWhatTheyHoldAndCopyTextureSettings)
{
    MTLTexture* texture = MakeTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor* color = MTLRenderPassDescriptor::colorAttachments_objectAtIndex(pass, 0);
    ASSERT_NE(color, nullptr) << "attachment slots answer a default descriptor";
    MTLRenderPassColorAttachmentDescriptor::setTexture(color, texture);
    // One reference is the test's and the other the attachment's. Setting null below must give the
    // second one back, or the texture would leak.
    EXPECT_EQ(MTLObject::retainCount(texture), 2u);
    MTLRenderPassColorAttachmentDescriptor::setTexture(color, nullptr);
    EXPECT_EQ(MTLObject::retainCount(texture), 1u);

    // Made with new and not handed to Own, so both this descriptor and its copy are released by
    // hand at the end.
    auto* d = new MTLTextureDescriptor();
    MTLTextureDescriptor::setWidth(d, 64);
    MTLTextureDescriptor::setSampleCount(d, 4);
    MTLTextureDescriptor::setTextureType(d, MTLTextureType2DMultisample);
    MTLTextureDescriptor* copy = MTLTextureDescriptor::copy(d);
    // Changes the copy after it was made: the original must still answer 4, while the width of 64
    // set beforehand was carried over.
    MTLTextureDescriptor::setSampleCount(copy, 1);
    EXPECT_EQ(MTLTextureDescriptor::width(copy), 64u);
    EXPECT_EQ(MTLTextureDescriptor::sampleCount(d), 4u);
    MTLObject::release(copy);
    MTLObject::release(d);
}

TEST_F(MetalTest, BuffersOwnStorageThatStaysPut)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    MTLBuffer* buffer = Own(MTLDevice::newBufferWithBytes_length_options(device, bytes, 5, 0));
    void* contents = MTLBuffer::contents(buffer);
    EXPECT_EQ(MTLBuffer::length(buffer), 5u);
    EXPECT_EQ(std::memcmp(contents, bytes, 5), 0);
    MTLBuffer* empty = Own(MTLDevice::newBufferWithLength_options(device, 1024, 0));
    // Checks the last of the 1024 bytes, which shows that the zero fill reaches the end.
    EXPECT_EQ(static_cast<uint8_t*>(MTLBuffer::contents(empty))[1023], 0);
    // The address must not move after another buffer is created, since callers may hold on to it.
    EXPECT_EQ(MTLBuffer::contents(buffer), contents);
    // A length without bytes is misuse: it gives no buffer and exactly one validation error.
    EXPECT_EQ(ValidationErrorsDuring(
                  [&] { EXPECT_EQ(MTLDevice::newBufferWithBytes_length_options(device, nullptr, 4, 0), nullptr); }),
              1u);
}

TEST(MetalDeviceQueries, SampleCountAndFeatureSetAnswersFollowTheConfiguration)
{
    MTLStandInDeviceConfig config;
    config.name = "Stand-in A7 GPU";
    // The bit position is the sample count itself, so 1u << 4 means that 4 is supported and 2 is
    // not.
    config.sampleCountMask = 1u << 4;
    config.featureSetMask = 0;
    MTLDevice* device = MTLDevice::Create(config);
    EXPECT_EQ(MTLDevice::name(device), "Stand-in A7 GPU");
    EXPECT_TRUE(MTLDevice::respondsToSelector(device, "supportsTextureSampleCount:"));
    EXPECT_TRUE(MTLDevice::supportsTextureSampleCount(device, 4));
    EXPECT_FALSE(MTLDevice::supportsTextureSampleCount(device, 2));
    EXPECT_FALSE(MTLDevice::supportsFeatureSet(device, 1));
    MTLObject::release(device);

    // Models a device that lacks the query: respondsToSelector says so, and calling it regardless
    // counts as one validation error. Callers are expected to ask first.
    config.answersSampleCountQuery = false;
    device = MTLDevice::Create(config);
    EXPECT_FALSE(MTLDevice::respondsToSelector(device, "supportsTextureSampleCount:"));
    EXPECT_EQ(ValidationErrorsDuring([&] { MTLDevice::supportsTextureSampleCount(device, 4); }), 1u);
    MTLObject::release(device);
}
