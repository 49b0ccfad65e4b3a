/*
 * Runs the proxy volume update with a live job system on one grid of the largest resolution and
 * checks the texture it produces. The fixture brings up its base state and then the job system;
 * the test moves the host, calls Frame() and compares the texels with the analytic field at the
 * moved probe positions.
 */
#include "Runtime/Camera/Tests/LightProbeProxyVolumeTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ProxyVolumeThreadTest : public ProxyVolumeFixture
{
protected:
    void SetUp() override
    {
        ProxyVolumeFixture::SetUp();
        CreateJobSystem();
    }
    // Undoes SetUp in reverse, so the job system is gone before the state it was started on top
    // of.
    void TearDown() override
    {
        DestroyJobSystem();
        ProxyVolumeFixture::TearDown();
    }
    // As a member it exists from before SetUp until after TearDown, so creating and destroying the
    // job system fall within its lifetime too.
    DeadlockWatchdog watchdog;
};

// A full-size grid recomputed every frame while its object moves: the jobs
// fill every cell's texels before the update uploads them.
TEST_F(ProxyVolumeThreadTest, FullGridRecomputedEveryFrameHoldsEveryCell)
{
    constexpr int32_t n = kMaxProxyVolumeResolution;
    FakeVolumeHost host;
    host.settings.boundingBoxMode = kProxyVolumeBoundsCustom;
    host.settings.customBoxSize = Vector3f(31, 31, 31);
    host.settings.probePositionMode = kProxyVolumeProbesOnCorners;
    host.settings.resolutionMode = 1;
    host.settings.refreshMode = 1;
    std::fill(host.settings.customResolution, host.settings.customResolution + 3, n);
    Manager().AddVolume(host);
    const LightProbeProxyVolumeState& volume = *Manager().FindVolume(host);
    for (int frame = 0; frame < 3; ++frame)
    {
        const Vector3f offset(float(frame), -2.0f * float(frame), 0.5f);
        host.localToWorld.SetTranslate(offset);
        Frame();
        // Fetched again after each Frame(), while the volume state is looked up once and kept
        // across the frames.
        const Texture3D* texture = CurrentTexture(volume);
        ASSERT_NE(texture, nullptr);
        const float* texels = reinterpret_cast<const float*>(texture->GetPixelData());
        for (int32_t z = 0; z < n; ++z)
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x)
                {
                    // Corner probes one unit apart from -15.5 to 15.5.
                    const Vector3f world = Vector3f(float(x), float(y), float(z)) - Vector3f(15.5f, 15.5f, 15.5f) + offset;
                    // A row is 4 * n texels wide: four blocks of n cells side by side, four floats
                    // per texel. With n = 32, cell (1, 2, 3) is texel (3 * 32 + 2) * 128 + 1 =
                    // 12545. Blue is the third block, 2 * n texels further on.
                    const float* red = texels + 4 * ((size_t(z) * n + y) * 4 * n + x);
                    ASSERT_NEAR(red[3], field.Expected(world, 0, 0) - field.Expected(world, 0, 6), 1e-4f)
                        << x << " " << y << " " << z << " frame " << frame;
                    const float* blue = red + 4 * 2 * n;
                    ASSERT_NEAR(blue[0], field.Expected(world, 2, 3), 1e-4f) << x << " " << y << " " << z;
                }
    }
    Manager().RemoveVolume(host);
}
} // namespace
