/*
 * Gives each test a fresh deterministic Metal device and queue, with helpers that make textures,
 * read pixels and count validation errors. Committed work stays pending until something completes
 * it, so Pixels completes everything before it reads and the destructor does so before it releases
 * anything. Objects handed to Own live until that destructor runs.
 */
#pragma once

#include "Platform/Metal/Metal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace metaltest
{
// A deterministic stand-in device inside an autorelease pool, released at
// the end after every committed command buffer completed.
class MetalTest : public ::testing::Test
{
protected:
    MetalTest()
    {
        MTLStandInDeviceConfig config;
        config.deterministicCompletion = true;
        device = MTLDevice::Create(config);
        queue = MTLDevice::newCommandQueue(device);
    }
    ~MetalTest() override
    {
        // Completion comes first because pending buffers may still use the objects released below.
        MTLDevice::CompleteUpTo(device, MTLDevice::CommittedCount(device));
        for (MTLObject* object : owned)
            MTLObject::release(object);
        MTLObject::release(queue);
        MTLObject::release(device);
    }

    // Takes over the caller's reference without retaining, so pass objects from new or a new...
    // call and never an autoreleased one.
    template <class T> T* Own(T* object)
    {
        owned.push_back(object);
        return object;
    }

    MTLTexture* MakeTexture(uint32_t format, size_t width, size_t height, uint32_t type = MTLTextureType2D,
                            size_t levels = 1, size_t samples = 1, size_t depthOrLayers = 1)
    {
        auto* d = new MTLTextureDescriptor();
        MTLTextureDescriptor::setPixelFormat(d, format);
        MTLTextureDescriptor::setWidth(d, width);
        MTLTextureDescriptor::setHeight(d, height);
        MTLTextureDescriptor::setTextureType(d, type);
        MTLTextureDescriptor::setMipmapLevelCount(d, levels);
        MTLTextureDescriptor::setSampleCount(d, samples);
        // Only 3D textures have depth; for the other types the same argument is the array length.
        if (type == MTLTextureType3D)
            MTLTextureDescriptor::setDepth(d, depthOrLayers);
        else
            MTLTextureDescriptor::setArrayLength(d, depthOrLayers);
        MTLTexture* texture = MTLDevice::newTextureWithDescriptor(device, d);
        MTLObject::release(d);
        // A refused texture is returned as null and not stored.
        return texture != nullptr ? Own(texture) : nullptr;
    }

    // The bytes of level 0, slice 0, read after every command buffer completed.
    std::vector<uint8_t> Pixels(MTLTexture* texture, size_t bytesPerPixel)
    {
        MTLDevice::CompleteUpTo(device, MTLDevice::CommittedCount(device));
        const size_t w = MTLTexture::width(texture), h = MTLTexture::height(texture);
        std::vector<uint8_t> bytes(w * h * bytesPerPixel);
        MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(texture, bytes.data(), w * bytesPerPixel,
                                                                {{0, 0, 0}, {w, h, 1}}, 0);
        return bytes;
    }

    // Declared first, so it opens before the device exists and drains last, after the destructor's
    // body.
    mtl::AutoreleasePool pool;
    MTLDevice* device = nullptr;
    MTLCommandQueue* queue = nullptr;
    std::vector<MTLObject*> owned;
};

// Runs f and answers how many validation errors it counted.
template <class F> uint64_t ValidationErrorsDuring(F&& f)
{
    // The counter keeps running, so the difference isolates the errors of f.
    const uint64_t before = mtl::ValidationErrorCount();
    f();
    return mtl::ValidationErrorCount() - before;
}
} // namespace metaltest
