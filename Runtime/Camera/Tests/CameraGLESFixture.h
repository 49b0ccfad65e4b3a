#pragma once

// Cameras drawing through the forward loop on the GL test device (Mesa),
// with renderers and materials on shaders that the data tools build. Test
// code only; fixtures add their classes in RegisterClasses.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

struct CameraGLESDevice : TestDeviceGLESOwner
{
    using TestDeviceGLESOwner::ActivePixel;
    using TestDeviceGLESOwner::DestroyTestDevice;
    using TestDeviceGLESOwner::device;
    using TestDeviceGLESOwner::MakeTestDevice;
};

class CameraGLESTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    // Before the object model starts.
    virtual void RegisterClasses() { RegisterMeshRenderingClasses(); }
    void SetUp() override
    {
        RegisterClasses();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        if (!startInTest)
            Start();
    }
    // The device and what draws with it. A fixture that sets startInTest
    // calls it from its test, as a threaded client is made in a process of
    // its own: a GL context made on a render thread stays with that thread.
    virtual void Start()
    {
        started = true;
        programBlocks.Select();
        InstallShaderTextBuilder();
        if (threadedClient)
        {
            savedGLCaps = GetGLCaps();
            savedSlots = GetGfxDeviceCreationSlots();
            GetGfxDeviceCreationSlots().createGLESDevice = &CreateTestDeviceGLESForClient;
            client = static_cast<GfxDeviceClient*>(
                CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
            ASSERT_NE(client, nullptr) << "no GLES 3 context on the surfaceless display";
            SetGfxDevice(client);
        }
        else
        {
            ASSERT_TRUE(gles.MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
            SetGfxDevice(gles.device.get());
        }
        SetGfxContextLevel(kGLLevelES30);
        CreateSharedPassContext();
        InitializeRenderManager();
        RenderLoopFunctions functions;
        functions.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
        SetRenderLoopFunctions(&functions);
    }
    void TearDown() override
    {
        if (started)
        {
            if (client != nullptr)
                client->FinishRendering();
            RenderTexture::SetActive(nullptr);
            SetRenderLoopFunctions(nullptr);
            CleanupRenderManager();
        }
        GameObjectTest::TearDown(); // textures, meshes and programs go while the device is current
        if (started)
        {
            DestroySharedPassContext();
            SetShaderTextBuilder(nullptr);
            programBlocks.Restore();
        }
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        if (!started)
            return;
        started = false;
        if (client != nullptr)
        {
            // The render thread gives back the programs through the current device.
            client->FinishRendering();
            SetGfxDevice(nullptr);
            KavelDelete(client, kMemGfxDevice);
            client = nullptr;
            GetGfxDeviceCreationSlots() = savedSlots;
            SetGfxThreadingMode(kGfxThreadingModeNone);
            SetGfxContextLevel(kGLLevelNone);
            GetGLCaps() = savedGLCaps;
            return;
        }
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        gles.DestroyTestDevice();
    }

    // An orthographic camera at z = -5 looking down +z at the square from
    // -1 to 1, cleared to opaque black.
    Camera* MakeSquareViewCamera()
    {
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
        TransformOf(eye).SetPosition(Vector3f(0, 0, -5));
        auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        return camera;
    }

    // A display-sized render texture, not yet created.
    static RenderTexture* MakeDisplayTarget()
    {
        auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kTestDisplaySize);
        target->SetHeight(kTestDisplaySize);
        return target;
    }

    // A square-view camera (setup changes it first) renders into a
    // display-sized texture, which is left active for reading.
    void RenderSquareView(void (*setup)(Camera& camera) = nullptr)
    {
        Camera* camera = MakeSquareViewCamera();
        if (setup != nullptr)
            setup(*camera);
        RenderTexture* target = MakeDisplayTarget();
        ASSERT_TRUE(target->Create());
        camera->SetTargetTexture(target);
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        ASSERT_TRUE(RenderTexture::SetActive(target));
    }

    // The active target as read back through the current device, rows top
    // to bottom.
    static gfxtest::RGBAImage ReadActiveFrame(int32_t size = kTestDisplaySize)
    {
        gfxtest::RGBAImage frame(size, size);
        Image read(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice()->ReadbackImage(read, 0, 0, size, size, 0, 0));
        const size_t row = size_t(size) * 4;
        for (int y = 0; y < size; ++y)
            std::memcpy(&frame.pixels[size_t(y) * row], read.GetRowPtr(size - 1 - y), row);
        return frame;
    }

    CameraGLESDevice gles;
    GLES3ProgramBlocks programBlocks;
    bool startInTest = false;
    bool threadedClient = false; // the device behind the threaded client
    bool started = false;
    GfxDeviceClient* client = nullptr;
    GfxDeviceCreationSlots savedSlots;
    GraphicsCapsGL savedGLCaps;
};
