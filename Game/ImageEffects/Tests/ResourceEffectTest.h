#pragma once

// Effects that load from the resources or use 3D textures: a resource
// manager whose entries the test fills, 3D textures supported, and strips of
// known texels. Test code only.
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <string>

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
    // A w x h RGBA32 strip whose texel i (row 0 at the bottom) is
    // (i mod 256, i / 256, 0, 255) in bytes.
    KavelEngine::Texture2D* Strip(int32_t width, int32_t height, const char* name)
    {
        ::Texture2D* texture = ::Texture2D::CreateForScript(width, height, kTexFormatRGBA32, false, false, 0);
        texture->SetName(name);
        made.push_back(texture);
        auto* strip = ScriptWrapperOf<KavelEngine::Texture2D>(texture);
        auto* texels = kvapi::NewArray<KavelEngine::Color>(width * height);
        for (int32_t i = 0; i < width * height; ++i)
            texels->data()[i] = kvfx::MakeColor(float(i % 256) / 255.0f, float(i / 256) / 255.0f, 0.0f, 1.0f);
        strip->SetPixels(texels);
        strip->Apply(false, false);
        return strip;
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
