/*
 * Pairs a fake graphics device that counts texture uploads with a fixture that sets up just enough
 * of the engine to run an EnlightenRuntimeManager. SetUp registers the classes, installs the
 * device and publishes a settings object; tests then add systems and atlases to that object's
 * scene mapping, and the manager is made on the first call to Manager(). TearDown takes this apart
 * again, users before what they use, and expects the kit's allocator to have nothing outstanding.
 * The device's methods update its counters under one mutex, so uploads and fence waits may come
 * from different threads.
 */
#pragma once

// A realtime GI runtime fixture: lightmap settings with a scene mapping the
// test fills, a GI data folder, the texture classes and a device that counts
// texture uploads.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/GIData/GIDataWriter.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GIUploadCountingDevice : public FakeThreadableDevice
{
public:
    void UploadTexture2D(TextureID id, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++uploads[id];
        ++uploadCount;
    }
    // A fence waited on after the uploads it follows (a threaded device's
    // reads of the texels are done by then).
    CPUFence InsertCPUFence() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Remembers how many uploads came before this fence, so that a later wait can tell whether
        // more were issued in between.
        uploadsAtFence = uploadCount;
        return ++lastFence;
    }
    void WaitOnCPUFence(CPUFence fence) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counts a wait only on the newest fence and with no upload since. Three uploads, a fence
        // and a wait count; a fourth upload between fence and wait does not.
        if (fence == lastFence && uploadsAtFence == uploadCount)
            ++waitsAfterUploads;
    }
    int UploadsOf(const Texture2D* texture)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A texture that was never uploaded gets a zero entry here, so asking can grow the map.
        return texture != nullptr ? uploads[texture->GetTextureID()] : 0;
    }
    std::mutex mutex;
    std::map<TextureID, int> uploads;
    int uploadCount = 0, uploadsAtFence = 0, waitsAfterUploads = 0;
    CPUFence lastFence = 0;
};

class GIRuntimeTest : public GIDataFolderTest
{
protected:
    void SetUp() override
    {
        GIDataFolderTest::SetUp();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        // Installed before the first object is made, so that textures created from here on upload
        // to the counter.
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        settings = Make<LightmapSettings>();
        SetManagerInContext(ManagerContext::kLightmapSettings, settings);
    }
    void TearDown() override
    {
        // The manager goes first, while the settings, device and classes it works with still
        // exist. The device stays until the live objects and built-in textures are gone.
        manager.reset();
        SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyLiveObjects();
        BuiltinTextures::DestroyAll();
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
        EXPECT_EQ(allocator.outstanding.load(), 0) << "kit blocks left";
        GIDataFolderTest::TearDown();
    }
    template <class T> T* Make()
    {
        return static_cast<T*>(Object::Produce(T::kClassID));
    }
    // Made on first use, so a test can fill the mapping beforehand.
    EnlightenRuntimeManager& Manager()
    {
        if (!manager)
        {
            manager = std::make_unique<EnlightenRuntimeManager>();
            manager->m_ForceEnabled = true;
        }
        return *manager;
    }
    EnlightenSceneMapping& Mapping() { return settings->m_EnlightenSceneMapping; }

    // Writes the small system's files under the hash (its kit GUID is the
    // hash) and maps it into the atlas at the offset.
    Hash128 AddSystem(uint8_t id, int32_t atlas, int32_t x, int32_t y)
    {
        const Hash128 hash = GITestHash(id);
        EXPECT_TRUE(gidata::WriteSystem(folder, hash, gidata::MakeSmallSystem(hash)));
        MapSystem(hash, atlas, x, y);
        return hash;
    }
    void MapSystem(const Hash128& hash, int32_t atlas, int32_t x, int32_t y)
    {
        // The two zeros are the renderer start and count, so a mapped system has no renderers; one
        // hash serves as both input and radiosity hash.
        Mapping().m_Systems.push_back({0, 0, atlas, x, y, hash, hash});
    }
    void AddAtlas(int32_t size, uint8_t id, int32_t firstSystem)
    {
        // Record must build the hash from the same pair of values to find this atlas.
        Mapping().m_SystemAtlases.push_back({size, GITestHash(id, 0xaa), firstSystem});
    }
    void RemoveMappedSystem(const Hash128& hash)
    {
        // Drops the first match only. Later systems move down by one, while the atlases keep their
        // firstSystemId.
        auto& systems = Mapping().m_Systems;
        for (size_t i = 0; i < systems.size(); ++i)
            if (systems[i].inputSystemHash == hash)
            {
                systems.erase(systems.begin() + i);
                return;
            }
    }
    // A uniform environment of the colour for the manager's environment GUID.
    void SendUniformEnvironment(float r, float g, float b)
    {
        const int32_t resolution = 2;
        // Six faces of 2 by 2 texels give 24 entries; the resize makes 96 floats, four for each
        // texel.
        std::vector<float> faces(size_t(6 * resolution * resolution), 0.0f);
        faces.resize(faces.size() * 4);
        for (size_t i = 0; i < faces.size(); i += 4)
        {
            faces[i] = r;
            faces[i + 1] = g;
            faces[i + 2] = b;
            faces[i + 3] = 1.0f;
        }
        // A failed assertion returns from this helper only, and the calling test carries on.
        ASSERT_NE(Manager().GetUpdateManager(), nullptr);
        ASSERT_TRUE(Manager().GetUpdateManager()->UpdateEnvironment(ToGeoGuid(Manager().m_EnvironmentGuid), resolution,
                                                                    faces.data()));
    }
    // Null when the manager holds no textures for the atlas; makes the manager if there is none
    // yet.
    SystemAtlasTextures* Record(uint8_t atlasId)
    {
        auto it = Manager().m_AtlasTextures.find(GITestHash(atlasId, 0xaa));
        return it != Manager().m_AtlasTextures.end() ? it->second : nullptr;
    }

    RuntimeForTest runtime;
    GIUploadCountingDevice device;
    LightmapSettings* settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;
};
