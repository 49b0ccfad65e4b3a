/*
 * Lets tests drive the volume manager with hand-set inputs in place of a scene. A test fills in a
 * FakeVolumeHost, adds it to the manager, calls Frame and reads the volume's state, its record or
 * its current texture. One FakeProbeField serves both the lighting scene source and the render
 * node probe source, so a changed probe count reaches both. SetUp changes process-wide state that
 * TearDown puts back in reverse order.
 */
#pragma once

// Stand-ins for the proxy-volume component and the scene's light probes,
// and a fixture with the texture and renderer classes, a device that takes
// float volume textures and the process-wide volume manager.

#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Camera/Tests/ProxyVolumeProbeField.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <gtest/gtest.h>

#include <vector>

// A volume component: settings, an object matrix and the hierarchy's renderers.
class FakeVolumeHost : public LightProbeProxyVolumeHost
{
public:
    // Handed out as a mutable reference because the update writes back: a custom box without a
    // size yet gets the renderers' size and origin.
    LightProbeProxyVolumeSettings& GetSettings() override { return settings; }
    InstanceID GetGameObjectID() const override { return gameObject; }
    Matrix4x4f GetLocalToWorld() const override { return localToWorld; }
    Vector3f GetWorldScale() const override { return scale; }
    // Appends without clearing, so earlier entries in out stay.
    void GetHierarchyRenderers(dynamic_array<BaseRenderer*>& out) const override
    {
        for (BaseRenderer* renderer : renderers)
            out.push_back(renderer);
    }
    const Transform* GetHierarchyRoot() const override { return root; }

    LightProbeProxyVolumeSettings settings;
    InstanceID gameObject = 0;
    Matrix4x4f localToWorld = Matrix4x4f().SetIdentity();
    Vector3f scale = Vector3f(1, 1, 1);
    // Not owned: the renderers, and the root below, must stay alive while frames run with this
    // host.
    std::vector<BaseRenderer*> renderers;
    const Transform* root = nullptr;
};

class ProxyVolumeFixture : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        // Renderer components read the sorting layers.
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetGfxDevice(&device);
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are one process-wide object, so the old values are kept for TearDown; a test
        // may also switch a format off in between.
        saved3D = caps.has3DTextures;
        savedARGB = caps.textureFormatSupported[kTexFormatARGBFloat];
        savedRGBA = caps.textureFormatSupported[kTexFormatRGBAFloat];
        savedLevel = caps.shaderLevel;
        caps.has3DTextures = true;
        caps.textureFormatSupported[kTexFormatARGBFloat] = true;
        caps.textureFormatSupported[kTexFormatRGBAFloat] = true;
        // The support test accepts level 40 and refuses 35.
        caps.shaderLevel = 40;
        SetLightingSceneSource(&field);
        SetRenderNodeProbeSource(&field);
        CreateLightProbeProxyVolumeManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the device and the probe sources it was created with are
        // still set.
        DestroyLightProbeProxyVolumeManager();
        SetRenderNodeProbeSource(nullptr);
        SetLightingSceneSource(nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = saved3D;
        caps.textureFormatSupported[kTexFormatARGBFloat] = savedARGB;
        caps.textureFormatSupported[kTexFormatRGBAFloat] = savedRGBA;
        caps.shaderLevel = savedLevel;
        SetGfxDevice(nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
    }
    static LightProbeProxyVolumeManager& Manager() { return *GetLightProbeProxyVolumeManagerPtr(); }
    // One frame's update, through the render manager's slot.
    static void Frame() { GetRenderModuleHooks().updateLightProbeProxyVolumes(); }
    // Resolves the ID anew on each call, since a resolution change replaces the texture objects;
    // gives null if the object is gone.
    static Texture3D* CurrentTexture(const LightProbeProxyVolumeState& volume)
    {
        return static_cast<Texture3D*>(Object::IDToPointer(volume.textures[volume.current]));
    }

    FakeThreadableDevice device;
    FakeProbeField field;
    bool saved3D = false, savedARGB = false, savedRGBA = false;
    int32_t savedLevel = 0;
};
