#pragma once

// What the benchmarks that render through cameras on the GL device (Mesa)
// share: a loaded scene with the tag and time managers, the GLES 3 test
// device current for the object's whole life, the shared pass context, the
// render manager and the forward loop, and an orthographic camera drawing
// into a texture. The owner destroys its own objects between StopRendering
// and the destructor.

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class GLESCameraBench
{
public:
    GLESCameraBench()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
        m_Scene = GetRuntimeSceneManager().CreateScene("Assets/Main.scene", "Main", 0);
        m_Scene->SetLoadState(kSceneLoaded);
        GetRuntimeSceneManager().SetActiveScene(m_Scene);
        SetManagerInContext(ManagerContext::kTagManager, ProduceReset(TagManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, ProduceReset(TimeManager::kClassID));
        m_ProgramBlocks.Select();
        InstallShaderTextBuilder();
        m_SavedGLCaps = GetGLCaps();
        gles = std::make_unique<TestDeviceGLES>();
        if (!gles->Init(kGLLevelES30))
        {
            gles.reset();
            return;
        }
        SetGfxDevice(gles.get());
        SetGfxContextLevel(kGLLevelES30);
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
    }
    ~GLESCameraBench()
    {
        if (gles != nullptr)
            DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        m_ProgramBlocks.Restore();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        gles.reset();
        GetGLCaps() = m_SavedGLCaps;
    }

    // Before the owner's objects go: no target, loop or render manager left.
    void StopRendering()
    {
        if (gles == nullptr)
            return;
        RenderTexture::SetActive(nullptr);
        SetRenderLoopFunctions(nullptr);
        CleanupRenderManager();
    }

    // Waits for the rasteriser, so a frame's time includes its pixels.
    void FinishGL() { gles->GetApi().glFinish(); }

    // One frame as the player runs it: the frame begins, `draw` runs, the
    // frame ends and the dynamic vertex buffer moves on (so per-frame
    // buffers are recycled), then the rasteriser finishes.
    template <class Draw> void PlayerFrame(Draw draw)
    {
        gles->BeginFrame();
        draw();
        gles->EndFrame();
        gles->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        FinishGL();
    }

    // The target's pixel at (x, y) as 0xRRGGBBAA; 0 when it cannot be read.
    uint32_t ReadPixel(RenderTexture* target, int32_t x, int32_t y)
    {
        RenderTexture::SetActive(target);
        Image pixel(1, 1, kTexFormatRGBA32);
        if (!gles->ReadbackImage(pixel, x, y, 1, 1, 0, 0))
            return 0;
        const uint8_t* p = pixel.GetImageData();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    // Colour, depth and stencil of the target cleared to transparent black.
    void ClearTarget(RenderTexture* target)
    {
        RenderTexture::SetActive(target);
        const float black[4] = {0, 0, 0, 0};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }

    static Object* ProduceReset(int32_t classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return object;
    }

    // Orthographic at z = -5 looking down +z at the square from -1 to 1,
    // cleared to black, into a side x side texture (target); null when the
    // texture cannot be made.
    static Camera* MakeCamera(int32_t side, RenderTexture*& target)
    {
        GameObject* eye = MakeActiveGameObject();
        auto* camera = static_cast<Camera*>(ProduceReset(Camera::kClassID));
        eye->AddComponentInternal(camera);
        eye->QueryTransform()->SetPosition(Vector3f(0, 0, -5));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(side);
        target->SetHeight(side);
        if (target->Create())
        {
            camera->SetTargetTexture(target);
            return camera;
        }
        DestroyGameObject(eye);
        DestroySingleObject(target);
        target = nullptr;
        return nullptr;
    }

    std::unique_ptr<TestDeviceGLES> gles;

private:
    RuntimeScene* m_Scene = nullptr;
    GLES3ProgramBlocks m_ProgramBlocks;
    GraphicsCapsGL m_SavedGLCaps;
};
