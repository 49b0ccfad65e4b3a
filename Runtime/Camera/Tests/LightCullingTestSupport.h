#pragma once

// A light registry and a camera for the light culling tests.

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <memory>
#include <vector>

// Installs its registry for its lifetime; the lights live as long as it does.
class TestLightRegistry
{
public:
    TestLightRegistry() { SetLightManager(&manager); }
    ~TestLightRegistry()
    {
        SetLightManager(nullptr);
        nodes.clear();
        for (LightData* light : lights)
            light->ReleaseWithLabel(kMemRenderer);
    }

    // A registered light of the type at the position, its axes the world's.
    LightData& Add(int32_t type, const Vector3f& position, float range = 1.0f)
    {
        LightData* light = KavelNew<LightData>(kMemRenderer);
        light->type = type;
        light->range = range;
        light->color = Vector3f(1.0f, 1.0f, 1.0f);
        light->instanceID = static_cast<InstanceID>(100 + lights.size());
        light->worldMatrix.SetTranslate(position);
        lights.push_back(light);
        nodes.push_back(std::make_unique<LightListNode>(light));
        manager.AddLight(*nodes.back());
        return *light;
    }
    // A spot light at position shining along forward (unit length).
    LightData& AddSpot(const Vector3f& position, const Vector3f& forward, float range, float coneFactor = 1.0f)
    {
        LightData& light = Add(kLightSpot, position, range);
        const Vector3f up = std::fabs(forward.y) < 0.9f ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
        const Vector3f right = Normalize(Cross(up, forward));
        const Vector3f trueUp = Cross(forward, right);
        const Vector3f axes[3] = {right, trueUp, forward};
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < 3; ++i)
                light.worldMatrix.Get(i, a) = axes[a][i];
        light.spotConeFactor = coneFactor;
        return light;
    }

    LightManager manager;
    std::vector<LightData*> lights;
    std::vector<std::unique_ptr<LightListNode>> nodes;
};

// A perspective camera at the origin looking down -z: 90 degrees, aspect 1.
struct TestLightCamera
{
    explicit TestLightCamera(float nearDistance = 1.0f, float farDistance = 100.0f)
    {
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, nearDistance, farDistance);
        FrustumPlane extracted[6];
        ExtractProjectionPlanes(projection, extracted);
        Plane planes[6];
        for (int i = 0; i < 6; ++i)
            planes[i] = Plane(extracted[i].x, extracted[i].y, extracted[i].z, extracted[i].w);
        parameters.Init(false, {}, 0xFFFFFFFFu, planes, 6);
        parameters.worldToClipMatrix = projection;
        parameters.position = Vector3f(0.0f, 0.0f, 0.0f);

        camera.position = Vector3f(0.0f, 0.0f, 0.0f);
        camera.forward = Vector3f(0.0f, 0.0f, -1.0f);
        camera.nearDistance = nearDistance;
        camera.farDistance = farDistance;
        camera.worldToClip[0] = camera.worldToClip[1] = projection;
        camera.stereo = false;
        camera.shadowDistance = 50.0f;
        camera.shadowsEnabled = true;
        camera.allowShadows = true;
    }

    LightCullingCamera camera;
    CullingParameters parameters;
};
