#pragma once

// Effects that load from the resources or use 3D textures: a resource
// manager whose entries the test fills, 3D textures supported, and strips of
// known texels stored as the data tools write a Texture2D and read back
// through the engine's reader. Test code only.
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <string>
#include <vector>

namespace effects_test
{
class ResourceEffectTest : public EffectTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
        EffectTest::SetUp();
        resources = static_cast<ResourceManager*>(::Object::Produce(ResourceManager::kClassID));
        SetManagerInContext(ManagerContext::kResourceManager, resources);
        saved3D = GetGraphicsCaps().has3DTextures;
        GetGraphicsCaps().has3DTextures = true;
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kResourceManager, nullptr);
        DestroySingleObject(resources);
        GetGraphicsCaps().has3DTextures = saved3D;
        EffectTest::TearDown();
    }
    // A readable w x h RGBA32 strip whose texel i (row 0 at the bottom) is
    // (i mod 256, i / 256, 0, 255) in bytes, as a stored texture reads.
    KavelEngine::Texture2D* Strip(int32_t width, int32_t height, const char* name)
    {
        tools::Texture2DSource stored;
        stored.name = name;
        stored.width = width;
        stored.height = height;
        stored.imageSize = width * height * 4;
        stored.format = kTexFormatRGBA32;
        stored.bytes.resize(size_t(stored.imageSize));
        for (int32_t i = 0; i < width * height; ++i)
        {
            stored.bytes[size_t(i) * 4] = uint8_t(i % 256);
            stored.bytes[size_t(i) * 4 + 1] = uint8_t(i / 256);
            stored.bytes[size_t(i) * 4 + 3] = 255;
        }
        const std::vector<uint8_t> data = tools::Texture2DFileObject(stored).data;
        auto* texture = static_cast<::Texture2D*>(::Object::Produce(::Texture2D::kClassID));
        made.push_back(texture);
        EXPECT_EQ(ReadObject(*texture, StoredBuiltObject(data)), data.size()) << name;
        texture->AwakeAfterLoad(0);
        return ScriptWrapperOf<KavelEngine::Texture2D>(texture);
    }
    // The resource entry of a script texture under the lower-cased path.
    void AddResource(const std::string& path, KavelEngine::Object* object)
    {
        resources->m_Container.emplace(path, PPtr<::Object>(reinterpret_cast<::Object*>(object->m_NativePtr.value)));
    }
    ResourceManager* resources = nullptr;
    bool saved3D = false;
};
} // namespace effects_test
