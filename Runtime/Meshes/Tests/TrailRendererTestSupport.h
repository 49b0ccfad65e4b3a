#pragma once

// A fixture for trail renderer tests: trails on game objects, a clock the
// test moves, the delayed-call manager, and a device whose dynamic vertex
// buffer keeps what the strip jobs write. Test code only.

#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

#include <vector>

inline double g_TrailClock = 0.0;

class TrailRendererTest : public RendererNodeTest<TrailRenderer>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(TrailRenderer::kClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                               nullptr, &TrailRenderer::CleanupClass);
        SetGfxDevice(&m_Device);
        RendererNodeTest::SetUp();
        g_TrailClock = 100.0;
        TimeManager::SetRealtimeFunction([] { return g_TrailClock; });
        m_Time = Produce<TimeManager>();
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->ResetTime();
        m_Time->Update(); // the first frame after a reset stays at 0
        m_Calls = Produce<DelayedCallManager>();
        SetManagerInContext(ManagerContext::kDelayedCallManager, m_Calls);
    }
    void TearDown() override
    {
        m_Device.EndAllGeometryJobs();
        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        TimeManager::SetRealtimeFunction(nullptr);
        RendererNodeTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A trail on a new game object at position, reset as a new component.
    TrailRenderer& MakeTrail(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = MakeGameObject("Trail", {TrailRenderer::kClassID});
        TransformOf(gameObject).SetPosition(position);
        auto* trail = static_cast<TrailRenderer*>(gameObject->QueryComponentExactClassID(TrailRenderer::kClassID));
        trail->SetMaterialCount(1);
        trail->SetMaterial(PPtr<Material>(7), 0);
        Track(*trail);
        return *trail;
    }
    static void MoveTo(TrailRenderer& trail, const Vector3f& position)
    {
        trail.GetGameObjectPtr()->QueryTransform()->SetPosition(position);
    }
    // One frame: the clock moves by dt (at most a third of a second, the
    // largest step the time manager takes) and the trails update, as the
    // render manager's preparation runs them.
    void Frame(double dt)
    {
        g_TrailClock += dt;
        m_Time->Update();
        Renderer::ProcessPendingRenderers(true);
    }
    float Now() const { return static_cast<float>(m_Time->GetCurTime()); }

    SpriteDevice m_Device;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};

// The view of an orthographic camera looking down -z from z = 10.
inline Matrix4x4f TrailTestView(float x = 0.0f)
{
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[12] = -x;
    view.m_Data[14] = -10.0f;
    return view;
}
