/*
 * Gives each texture test a small runtime of its own and takes it apart again. SetUp fills in the
 * class callbacks, registers and initialises the classes, then installs the device and fixes the
 * global caps; TearDown destroys the listed objects while classes and device are still there, and
 * undoes the rest. A derived fixture has to call both, adding its own class callbacks before the
 * base SetUp. StoredBuiltObject supplies the bytes for tests that read an object instead of
 * initialising one.
 */
#pragma once

// A fixture for Texture2D tests: the texture classes registered, the given
// recording device installed, the device caps the tests change restored.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <gtest/gtest.h>
#include <vector>

// The device type is a parameter so that a test can look straight into its own device's records.
// It is held by value and must be default constructible.
template <class Device> class Texture2DFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        SetGfxDevice(&device);
        // Messages logged once stay marked for the whole process; without this an earlier test
        // could swallow one that a later test expects.
        ClearLogMessageOnceSet();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are global, so they are saved before anything changes them. npotLevel is saved
        // but not set: a test that depends on it sets it.
        savedNpot = caps.npotLevel;
        savedMaxSize = caps.maxTextureSize;
        savedCompressedPot = caps.compressedNeedsPowerOfTwo;
        caps.maxTextureSize = 4096;
        caps.compressedNeedsPowerOfTwo = false;
        Texture::SetMasterTextureLimit(0, false);
    }
    void TearDown() override
    {
        // Whatever is in the list is destroyed here, so a test that destroys an object itself must
        // take it off the list first.
        for (Object* object : made)
            DestroySingleObject(object);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotLevel = savedNpot;
        caps.maxTextureSize = savedMaxSize;
        caps.compressedNeedsPowerOfTwo = savedCompressedPot;
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
    }
    Texture2D& Make()
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        made.push_back(texture);
        return *texture;
    }

    RuntimeForTest runtime;
    Device device;
    int32_t savedNpot = 0, savedMaxSize = 0;
    bool savedCompressedPot = false;
    std::vector<Object*> made;
};

// Texture2DFixture with the cube, array and volume classes registered too,
// and the device's volume and array support put back afterwards.
template <class Device> class TextureClassesFixture : public Texture2DFixture<Device>
{
protected:
    // The callbacks go in first because the base SetUp runs RegisterAllClasses and
    // InitializeAllClasses.
    void SetUp() override
    {
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture<Device>::SetUp();
        saved3D = GetGraphicsCaps().has3DTextures;
        savedArrays = GetGraphicsCaps().has2DArrayTextures;
    }
    void TearDown() override
    {
        GetGraphicsCaps().has3DTextures = saved3D;
        GetGraphicsCaps().has2DArrayTextures = savedArrays;
        Texture2DFixture<Device>::TearDown();
    }
    bool saved3D = false, savedArrays = false;
};

// An object's bytes as the data tools wrote them, for the readers.
inline StoredBytes StoredBuiltObject(const std::vector<uint8_t>& data)
{
    // The length is narrowed to int32_t, so the data has to stay below 2 GiB.
    return StoredBytes([&](BinaryStreamWriter& writer)
                       { writer.TransferTypelessData(static_cast<int32_t>(data.size()), data.data()); });
}
