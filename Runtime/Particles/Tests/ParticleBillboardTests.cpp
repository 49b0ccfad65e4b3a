/*
 * Checks the corner positions and texture coordinates of particle quads for the different
 * billboard modes. The fixture builds a rendered system, a test places particles and adjusts the
 * renderer, and Generate runs the same preparation as a geometry job and returns four vertices per
 * particle. Corners run from top left through top right and bottom right to bottom left, and the
 * tests rely on that order. The last test calls the module evaluation directly and checks that the
 * storage stays unchanged.
 */
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace particle_test;

namespace
{
class ParticleBillboardTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before MakeRendered, which creates the system, stores
        // it in m_System and returns its renderer.
        ParticleRenderTest::SetUp();
        m_Renderer = &MakeRendered(m_System);
        // Sizes are left alone unless a test asks for a limit.
        m_Renderer->SetMaxParticleSize(1000.0f);
    }

    // The quads of the system's particles for the camera, through the
    // renderer's preparation as a geometry job runs it; frames, when given,
    // replace the texture-sheet frames before the vertices are written.
    std::vector<ParticleVertex> Generate(Camera& camera, float farWidth = 2.0f,
                                         const std::function<void(ParticleRenderArrays&)>& frames = nullptr)
    {
        ParticleStorage& storage = m_System->GetStorage();
        const size_t n = storage.GetParticleCount();
        ParticleGeometryJobData job{};
        // The parts acquired here are released at the end of the function, and the render arrays
        // allocated below are freed there, so an early return between them would leak both.
        job.parts = m_System->AcquireRenderParts();
        job.hasStorage = true;
        EXPECT_TRUE(job.renderArrays.Allocate(n, m_System->GetUVModule().enabled, storage.has3DSize));
        const Matrix4x4f view = camera.GetWorldToCameraMatrix();
        m_Renderer->PrepareFrame(*m_System, camera, view, storage, job.settings, farWidth);
        job.rendererSettings = m_Renderer->GetSettingsCopy();
        // Receives nothing but the job, so parts, arrays, frame settings and renderer settings all
        // have to be in place by now.
        ParticleSystemRenderer::PrepareGeometryConstants(job);
        // Runs after the preparation so that nothing overwrites the replaced frames before the
        // vertices are generated. A test that writes frames must enable the UV module first, as
        // the allocation above depends on it.
        if (frames)
            frames(job.renderArrays);
        std::vector<ParticleVertex> out(4 * n);
        GenerateBillboardVertices(job.settings, job.rendererSettings, storage, job.renderArrays, out.data());
        job.renderArrays.Free();
        ReleaseParticleRenderParts(job.parts);
        return out;
    }

    static float Distance(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b); }

    ParticleSystem* m_System = nullptr;
    ParticleSystemRenderer* m_Renderer = nullptr;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ParticleBillboardTest, WorldAlignedQuadsStartTopLeftAndThePivotShiftsByTheUnclampedSize)
{
    Camera& camera = MakeCamera();
    m_Renderer->SetRenderAlignment(1);
    const struct
    {
        Vector3f pivot;
        float size;
        Vector3f emitterScale;
        Vector3f corner0, corner2;
    } cases[] = {
        {Vector3f(0, 0, 0), 1.0f, Vector3f(1, 1, 1), Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0)},
        // Centred pivot.x x size = 2 units along x, 2 wide.
        {Vector3f(1, 0, 0), 2.0f, Vector3f(1, 1, 1), Vector3f(1, 1, 0), Vector3f(3, -1, 0)},
        // World y takes the scale's z: the diagonal is (x, z, y).
        {Vector3f(0, 0, 0), 1.0f, Vector3f(2, 3, 5), Vector3f(-1, 2.5f, 0), Vector3f(1, -2.5f, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        // Particles, pivot and emitter scale are all set again for each case, since the renderer
        // and the system keep their values between cases.
        Place(*m_System, {Vector3f(0, 0, 0)});
        m_System->GetStorage().sizeX[0] = c.size;
        m_Renderer->SetPivot(c.pivot);
        m_System->GetState().emitterScale = c.emitterScale;
        const std::vector<ParticleVertex> quad = Generate(camera);
        ExpectNear(quad[0].position, c.corner0);
        ExpectNear(quad[2].position, c.corner2);
        // Texture v runs upwards: the top left corner has v = 1 and the bottom right v = 0.
        EXPECT_EQ(quad[0].u, 0.0f);
        EXPECT_EQ(quad[0].v, 1.0f);
        EXPECT_EQ(quad[2].u, 1.0f);
        EXPECT_EQ(quad[2].v, 0.0f);
    }
}

TEST_F(ParticleBillboardTest, AFlatBillboardOfSize1HasEdge07071WhereAFacingOneHasEdge1)
{
    // One camera looks down on the particle, one at it from the side.
    Camera& above = MakeCamera(Vector3f(0, 5, 0));
    // Pitches the camera by a quarter of a full turn about x, so that from y = 5 it looks straight
    // down at the origin.
    TransformOf(above.GetGameObjectPtr()).SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    Camera& side = MakeCamera();
    Place(*m_System, {Vector3f(0, 0, 0)});
    const struct
    {
        uint16_t mode;
        Camera* camera;
        float edge;
    } cases[] = {{kParticleFacingBillboard, &above, 1.0f},
                 {kParticleHorizontalBillboard, &above, 0.70710677f},
                 {kParticleVerticalBillboard, &side, 0.70710677f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Renderer->SetRenderMode(c.mode);
        const std::vector<ParticleVertex> quad = Generate(*c.camera);
        // Two neighbouring edges are measured, so a quad shortened along one axis only would fail.
        EXPECT_NEAR(Distance(quad[0].position, quad[1].position), c.edge, 1e-5f);
        EXPECT_NEAR(Distance(quad[1].position, quad[2].position), c.edge, 1e-5f);
        if (c.mode == kParticleHorizontalBillboard)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(quad[k].position.y, 0.0f, 1e-5f) << "flat along x and z";
        if (c.mode == kParticleVerticalBillboard)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(quad[k].position.z, 0.0f, 1e-5f) << "upright, turned to the camera";
    }
    uint32_t bits;
    // Compares the exact bits because the rounding of the constant matters: the float nearest to
    // π/4 is 0x3F490FDB, one step higher, and would fail here. Copying the bytes avoids reading a
    // float through an integer pointer.
    std::memcpy(&bits, &kBillboardQuarterTurn, sizeof(bits));
    EXPECT_EQ(bits, 0x3F490FDAu);
}

TEST_F(ParticleBillboardTest, SizeLimitsCollapseParticlesBehindTheCameraAndHalveTheAllowedMaximum)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5), false);
    const float far = camera.GetFar();
    // Behind the camera with a minimum size: a point.
    m_Renderer->SetMinParticleSize(0.1f);
    Place(*m_System, {Vector3f(0, 0, -10)});
    std::vector<ParticleVertex> quad = Generate(camera, 20.0f);
    for (int k = 1; k < 4; ++k)
        ExpectNear(quad[k].position, quad[0].position);
    ExpectNear(quad[0].position, Vector3f(0, 0, -10));

    // 10 in front, a maximum of 0.5 world units there: half 0.25 while the
    // pivot still moves by the unclamped size 2.
    m_Renderer->SetMinParticleSize(0.0f);
    // The limit in world units is the setting times the far width times distance over far. Solving
    // for 0.5 units at distance 10 and far width 20 gives this expression.
    m_Renderer->SetMaxParticleSize(0.5f * far / (20.0f * 10.0f));
    m_Renderer->SetRenderAlignment(1);
    m_Renderer->SetPivot(Vector3f(1, 0, 0));
    Place(*m_System, {Vector3f(0, 0, 5)});
    m_System->GetStorage().sizeX[0] = 2.0f;
    quad = Generate(camera, 20.0f);
    // The pivot 1 times the full size 2 puts the centre at x = 2, and the limited half width 0.25
    // gives 1.75 and 2.25. A pivot scaled by the limited size would put the centre at 0.5 instead.
    EXPECT_NEAR(quad[0].position.x, 1.75f, 1e-4f);
    EXPECT_NEAR(quad[1].position.x, 2.25f, 1e-4f);
    EXPECT_NEAR(quad[0].position.y - quad[3].position.y, 0.5f, 1e-4f);
}

TEST_F(ParticleBillboardTest, AStretchedParticleStretchesAlongItsVelocityAndCollapsesWithoutOne)
{
    Camera& camera = MakeCamera();
    m_Renderer->SetRenderMode(kParticleStretchedBillboard);
    Place(*m_System, {Vector3f(0, 0, 0)});
    std::vector<ParticleVertex> quad = Generate(camera);
    // Without velocity there is no direction to stretch along, so the quad shrinks to a point.
    for (int k = 1; k < 4; ++k)
        ExpectNear(quad[k].position, quad[0].position);

    // Moving along +x at 3: the tail trails 2 sizes behind, the quad 1 wide.
    m_System->GetStorage().velocityX[0] = 3.0f;
    quad = Generate(camera);
    EXPECT_NEAR(Distance(quad[0].position, quad[1].position), 2.0f, 1e-4f);
    EXPECT_NEAR(Distance(quad[0].position, quad[3].position), 1.0f, 1e-4f);
    // The first edge is 2 long and also covers 2 in x, so it has no share in y or z: it lies
    // exactly along the velocity.
    EXPECT_NEAR(std::fabs(quad[0].position.x - quad[1].position.x), 2.0f, 1e-4f);
}

TEST_F(ParticleBillboardTest, TextureSheetTilesCountRowsFromTheTopAndTheNextTileDoesNotWrap)
{
    Camera& camera = MakeCamera();
    UVModule& uv = m_System->GetUVModule();
    uv.enabled = true;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.uvChannelMask = 3;
    Place(*m_System, {Vector3f(0, 0, 0)});
    const struct
    {
        // The frame is a fraction of all 8 tiles. 0.6 * 8 = 4.8 is tile 4, in column 0 of the
        // lower row, blended 0.8 towards tile 5. 0.875 * 8 = 7 is the last tile; the next one,
        // tile 8, falls in a third row with v from -0.5 to 0 instead of returning to tile 0.
        float frame;
        float uL, uR, vB, vT, nextUL, nextVB, nextVT, blend;
    } cases[] = {
        {0.6f, 0.0f, 0.25f, 0.0f, 0.5f, 0.25f, 0.0f, 0.5f, 0.8f},
        {0.875f, 0.75f, 1.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        const std::vector<ParticleVertex> quad =
            Generate(camera, 2.0f, [&](ParticleRenderArrays& arrays) { arrays.frames[0] = c.frame; });
        EXPECT_FLOAT_EQ(quad[0].u, c.uL);
        EXPECT_FLOAT_EQ(quad[0].v, c.vT);
        EXPECT_FLOAT_EQ(quad[2].u, c.uR);
        EXPECT_FLOAT_EQ(quad[2].v, c.vB);
        EXPECT_FLOAT_EQ(quad[0].nextU, c.nextUL);
        EXPECT_FLOAT_EQ(quad[0].nextV, c.nextVT);
        EXPECT_FLOAT_EQ(quad[3].nextV, c.nextVB);
        EXPECT_NEAR(quad[0].blend, c.blend, 1e-5f);
    }
}

TEST_F(ParticleBillboardTest, RenderArraysCopyTheStartValuesAndLeaveTheStorageAlone)
{
    Place(*m_System, {Vector3f(0, 0, 0)}, 6);
    ParticleStorage& storage = m_System->GetStorage();
    for (size_t i = 0; i < 6; ++i)
    {
        storage.color[i] = ColorRGBA32(uint8_t(i), 2, 3, 200);
        storage.sizeX[i] = float(i) + 0.5f;
    }
    const std::vector<unsigned char> before = StorageBytes(storage);
    const ParticleRenderParts parts = m_System->AcquireRenderParts();
    // Switched on after the parts were acquired; the colours are still expected to equal the
    // stored start colours.
    m_System->GetColorModule().enabled = true;
    // Evaluates several times because a render pass that wrote back into the storage would change
    // its own input, and the error would grow with every frame.
    for (int frame = 0; frame < 3; ++frame)
    {
        ParticleRenderArrays arrays;
        ASSERT_TRUE(arrays.Allocate(6, false, false));
        EvaluateParticleRenderModules(parts, storage, arrays);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(arrays.colors[i], storage.color[i]);
            EXPECT_EQ(arrays.sizeX[i], storage.sizeX[i]);
            // Without 3D sizes, sizeY is the same as sizeX rather than a set of values of its own.
            EXPECT_EQ(arrays.sizeY, arrays.sizeX);
        }
        arrays.Free();
    }
    EXPECT_EQ(StorageBytes(storage), before);

    // An empty storage writes nothing.
    ParticleRenderArrays arrays;
    ASSERT_TRUE(arrays.Allocate(4, false, false));
    std::memset(arrays.colors, 0xAB, 4 * sizeof(ColorRGBA32));
    // The arrays have room for 4 while the storage now holds none, so the particle count and not
    // the array size must limit the writing. The 0xAB fill reveals any write.
    storage.Resize(0);
    EvaluateParticleRenderModules(parts, storage, arrays);
    EXPECT_EQ(arrays.colors[0], ColorRGBA32(0xAB, 0xAB, 0xAB, 0xAB));
    arrays.Free();
    // Released only now because the last evaluation above still uses the parts.
    ReleaseParticleRenderParts(parts);
}
} // namespace
