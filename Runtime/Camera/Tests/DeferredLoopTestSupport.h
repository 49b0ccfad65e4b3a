#pragma once

// The deferred loops on the recording device: render textures on, depth
// textures only where a test asks (a GL suite run before may have left
// them on), the temporary pool, a 64 x 32 camera rect, the camera events
// logged, and graphics settings to put the built-in shaders in. Test code
// only; a fixture derived from it registers further classes before SetUp.

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/Tests/FixedCameraRect.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <cstdio>
#include <string>
#include <vector>

class DeferredLoopTest : public ForwardShaderRenderLoopTest
{
protected:
    // The camera events of the last run, in order.
    static std::vector<int32_t>& CameraEvents()
    {
        static std::vector<int32_t> events;
        return events;
    }

    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        saved = {caps.hasDeferredShading,
                 caps.hasDeferredLighting,
                 caps.hasRenderTextures,
                 caps.renderTextureFormatSupported[0],
                 caps.renderTextureFormatSupported[kDeferredFormatARGB2101010],
                 caps.renderTextureFormatSupported[kRTFormatDepth]};
        caps.renderTextureFormatSupported[kRTFormatDepth] = false;
        caps.hasRenderTextures = true;
        caps.renderTextureFormatSupported[0] = true;
        // The built-in textures some tests make.
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
        ForwardShaderRenderLoopTest::SetUp();
        CameraRenderSetupHooks setupHooks = GetCameraRenderSetupHooks();
        setupHooks.runCameraEvent = [](Camera&, int32_t event, RenderNodeQueue&) { CameraEvents().push_back(event); };
        SetCameraRenderSetupHooks(&setupHooks);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(settings);
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        CreateTemporaryRenderTexturePool();
        SetFixedCameraRect(Rectf(0, 0, 64, 32), false);
        alwaysMaterial = MakeMaterial(always)->AcquireSharedMaterialData();
    }
    void TearDown() override
    {
        ClearNodes();
        alwaysMaterial->ReleaseWithLabel(kMemMaterial);
        cullResults.activeLights.lights.clear();
        cullResults.activeLights.hasMainLight = false;
        DestroyTemporaryRenderTexturePool();
        SetRenderTextureCameraHooks(nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        SetCameraRenderSetupHooks(nullptr);
        ForwardShaderRenderLoopTest::TearDown();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredShading = saved.deferredShading;
        caps.hasDeferredLighting = saved.deferredLighting;
        caps.hasRenderTextures = saved.renderTextures;
        caps.renderTextureFormatSupported[0] = saved.argb32;
        caps.renderTextureFormatSupported[kDeferredFormatARGB2101010] = saved.tenBit;
        caps.renderTextureFormatSupported[kRTFormatDepth] = saved.depth;
    }

    // An object drawn through the log callbacks, with its material slot.
    RenderObject& AddLoggedObject(RenderNodeMaterial& slot, Shader* shader)
    {
        RenderObject& object = AddObject(shader);
        RenderNode& node = scene->queue.GetNode(object.nodeIndex);
        node.materialCount = 1;
        node.materials = &slot;
        node.drawCallback = &LogForwardDraw;
        node.batchDrawCallback = &LogForwardBatch;
        return object;
    }

    // The recording device's calls starting with prefix.
    int32_t CountCalls(const std::string& prefix) const
    {
        int32_t count = 0;
        for (const std::string& call : recording.calls)
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    // The non-zero stencil references set, in call order.
    std::vector<int32_t> StencilRefs() const
    {
        std::vector<int32_t> refs;
        for (const std::string& call : recording.calls)
        {
            int32_t ref = 0;
            char state[32] = {};
            if (std::sscanf(call.c_str(), "SetStencilState %31s %d", state, &ref) == 2 && ref != 0)
                refs.push_back(ref);
        }
        return refs;
    }

    GraphicsSettings* settings = nullptr;
    SharedMaterialData* alwaysMaterial = nullptr;
    struct
    {
        bool deferredShading;
        bool deferredLighting;
        bool renderTextures;
        bool argb32;
        bool tenBit;
        bool depth;
    } saved = {};
};
