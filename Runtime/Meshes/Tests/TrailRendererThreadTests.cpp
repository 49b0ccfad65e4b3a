#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Meshes/Tests/TrailRendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Many trails move every frame while three cameras, two of them sharing a
// view, have their strips built by the job workers.
TEST_F(TrailRendererTest, ManyMovingTrailsSeenByThreeCamerasOnAllWorkers)
{
    CreateJobSystem();
    constexpr int kTrails = 500;
    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < kTrails; ++i)
    {
        TrailRenderer& trail = MakeTrail(Vector3f(float(i % 25), float(i / 25), 0));
        trail.SetTime(0.22f);
        trail.SetMinVertexDistance(0.01f);
        trails.push_back(&trail);
    }
    const Matrix4x4f clip = TrailTestView();
    const Matrix4x4f views[] = {TrailTestView(), TrailTestView(), TrailTestView(3)};
    for (int frame = 0; frame < 6; ++frame)
    {
        for (int i = 0; i < kTrails; ++i)
            MoveTo(*trails[size_t(i)],
                   Vector3f(float(i % 25) + 0.1f * float(frame), float(i / 25), std::sin(float(frame + i))));
        Frame(0.05);
        for (const Matrix4x4f& view : views)
            TrailRenderer::BuildGeometry(trails.data(), kTrails, view, clip, 1);
    }
    // The first two cameras share each frame's strips; the third builds its own.
    EXPECT_EQ(m_Device.scheduledHandles.size(), 12u);
    for (TrailRenderer* trail : trails)
    {
        EXPECT_EQ(trail->GetPoints().GetRefCount(), 1) << "jobs gave their references back";
        EXPECT_EQ(trail->GetPointCount(), 5u);
    }
    DestroyJobSystem();
}
} // namespace
