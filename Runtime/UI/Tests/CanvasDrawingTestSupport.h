#pragma once

// The drawing tests' scene: three coloured quads (one half transparent over
// another) and one textured quad, in canvas units around the canvas's
// centre. Test code only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/Mesh.h"

#include <cstdint>
#include <vector>

namespace ui_test
{
struct SceneQuad
{
    const char* name;
    Rectf rect;
    ColorRGBA color;
    bool textured;
};

inline const std::vector<SceneQuad>& CanvasDrawingSceneQuads()
{
    static const std::vector<SceneQuad> quads = {
        {"red", Rectf(-54, -54, 40, 40), ColorRGBA(1, 0, 0, 1), false},
        {"green", Rectf(-24, -24, 40, 40), ColorRGBA(0, 1, 0, 0.5f), false},
        {"blue", Rectf(26, -54, 30, 30), ColorRGBA(0, 0, 1, 1), false},
        {"texture", Rectf(-44, 16, 88, 40), ColorRGBA(1, 1, 1, 1), true},
    };
    return quads;
}

// Four corners counterclockwise from the lower left, white, the whole
// texture across them; colours and normals left out when asked.
inline Mesh* MakeQuadMesh(const Rectf& r, bool withColors = true, bool withNormals = false)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    mesh->ResetToDefaults();
    const Vector3f positions[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                                   Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 2, 4);
    if (withColors)
        mesh->SetColors32(white, 4);
    if (withNormals)
        mesh->SetNormals(normals, 4);
    mesh->SetIndices(indices, 6, 0, 0, Mesh::kIndices16Bit);
    return mesh;
}
// The Metal device on a deterministic stand-in GPU, directly or behind the
// threaded client, made current as the device.
struct MetalStandInDevice
{
    MTLDevice* gpu = nullptr;
    GfxDevice* device = nullptr;
    bool threaded = false;
    GfxDeviceCreationSlots savedSlots;

    GfxDevice* Start(bool behindRenderThread, int32_t size)
    {
        threaded = behindRenderThread;
        MTLStandInDeviceConfig config;
        config.deterministicCompletion = true;
        gpu = MTLDevice::Create(config);
        DefaultMetalBindingOptions options;
        options.width = size;
        options.height = size;
        options.device = gpu;
        InstallDefaultMetalPlatformBinding(options);
        savedSlots = GetGfxDeviceCreationSlots();
        if (threaded)
        {
            GetGfxDeviceCreationSlots().createMetalDevice = &CreateGfxDeviceMetal;
            device = CreateThreadedGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded);
        }
        else
        {
            device = CreateGfxDeviceMetal();
            SetRealGfxDevice(device);
        }
        SetGfxDevice(device);
        return device;
    }
    // Lets the stand-in GPU finish what was committed.
    void Complete() { MTLDevice::CompleteUpTo(gpu, MTLDevice::CommittedCount(gpu)); }
    void Stop()
    {
        SetGfxDevice(nullptr);
        if (threaded)
            KavelDelete(device, kMemGfxDevice);
        else
            DestroyRealGfxDevice();
        device = nullptr;
        GetGfxDeviceCreationSlots() = savedSlots;
        Complete();
        ReleaseDefaultMetalPlatformBinding();
        MTLObject::release(gpu);
    }
};
} // namespace ui_test
