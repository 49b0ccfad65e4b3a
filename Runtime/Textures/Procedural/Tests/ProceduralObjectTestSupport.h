/*
 * Gives tests of procedural materials and textures a working object system without a real graphics
 * device. SetUp registers and initialises the classes, installs a device that records what it is
 * asked to do, and creates the package data that the materials share. Tests then build textures,
 * put them into materials and look at the recorded uploads, deletions and fences. TearDown takes
 * everything apart in the opposite direction, since objects still use the device and their classes
 * while they are destroyed.
 */
#pragma once

// Procedural materials and textures as objects: their classes registered, a
// device that records uploads, and builders. Test code only.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace procedural_test
{
class ProceduralUploadDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int32_t width, height, format, mipCount;
        uint32_t flags;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;
    std::vector<TextureID> deleted;
    // Fences are waited for on the generation thread.
    std::mutex fenceMutex;
    std::vector<CPUFence> waitedFences;

    // Counts up from 1, so a fence value of 0 means that none was inserted yet.
    CPUFence InsertCPUFence() override { return ++lastFence; }
    void WaitOnCPUFence(CPUFence fence) override
    {
        std::lock_guard<std::mutex> lock(fenceMutex);
        waitedFences.push_back(fence);
    }
    CPUFence lastFence = 0;

    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t flags, int32_t, int32_t) override
    {
        // The bytes are copied because the caller may release or overwrite its buffer once the
        // upload returns.
        uploads.push_back({texture, width, height, format, mipCount, flags, std::vector<uint8_t>(data, data + size)});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
};

class ProceduralObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ProceduralMaterial::kClassID, &ProceduralMaterial::RegisterClass,
                               &ProceduralMaterial::InitializeClass, nullptr, &ProceduralMaterial::CleanupClass);
        RegisterClassCallbacks(ProceduralTexture::kClassID, &ProceduralTexture::RegisterClass, nullptr, nullptr,
                               nullptr);
        // Runs after the callbacks above are in place, as it works through what they registered.
        // Initialisation follows, and objects can be produced only after both.
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        // Installed before a test makes its first object, because waking a texture uploads through
        // the current device.
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        Texture::SetMasterTextureLimit(0, false);
        package = new SubstanceArchiveData();
    }
    void TearDown() override
    {
        // Objects go first, while the device can still record their deletions and the package
        // still exists. The device is a member of the fixture, so the global pointer must be
        // cleared before the fixture ends.
        DestroyLiveObjects();
        ThreadSharedObject::ReleaseAndDelete(package);
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
    }

    ProceduralTexture& MakeTexture(const char* name, uint32_t packageUID)
    {
        auto* t = static_cast<ProceduralTexture*>(Object::Produce(ProceduralTexture::kClassID));
        t->ResetToDefaults();
        t->SetName(name);
        // The UID fills the upper half, and the type gets the same number. A texture can therefore
        // be found as an alpha source by the UID it was made with.
        t->GetParameters().substanceTextureUID = static_cast<uint64_t>(packageUID) << 32;
        t->GetParameters().type = static_cast<int32_t>(packageUID);
        return *t;
    }
    // A material "Stone" over the given textures with the package data, not yet awake.
    ProceduralMaterial& NewMaterial(const std::vector<ProceduralTexture*>& textures)
    {
        auto* m = static_cast<ProceduralMaterial*>(Object::Produce(ProceduralMaterial::kClassID));
        m->ResetToDefaults();
        m->SetName("Stone");
        // The fixture keeps its own hold on the package and releases it in TearDown, so materials
        // can come and go freely.
        m->SetPackageData(package);
        for (ProceduralTexture* t : textures)
            m->GetTextures().push_back(PPtr<ProceduralTexture>(t));
        return *m;
    }
    // The same, awake.
    ProceduralMaterial& MakeMaterial(const std::vector<ProceduralTexture*>& textures, uint32_t flags = 0,
                                     int32_t behaviour = kProceduralLoadIdle)
    {
        ProceduralMaterial* m = &NewMaterial(textures);
        // Both values are set before waking, since AwakeAfterLoad acts on them. It can also change
        // the flags, so tests that compare exact flags set them again afterwards.
        m->GetData().flags = flags;
        m->GetData().loadingBehavior = behaviour;
        m->AwakeAfterLoad(0);
        return *m;
    }

    RuntimeForTest runtime;
    ProceduralUploadDevice device;
    SubstanceArchiveData* package = nullptr;
};

} // namespace procedural_test
