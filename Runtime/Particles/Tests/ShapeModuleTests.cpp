/*
 * Exercises ShapeModule from placement to storage, judging random results by the properties they
 * must have, since exact values are not predictable. Place gives a ParticleStorage identical
 * particles and runs the module's Start over them, after which Position and Velocity gather one
 * particle's components for the checks. Other tests call FinishParticle, CheckConsistency or
 * CalculateBounds directly, where the result can be worked out by hand. The module carries its own
 * random generator, so tests that compare runs or copies must control its state explicitly.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Tests/ParticleTransferSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Sample size for the random shapes. The checks hold per particle, so a larger count raises the
// chance of catching a stray one but proves nothing absolutely.
constexpr size_t kCount = 200;

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// count particles at the origin moving along +z at speed 2, placed by the shape.
void Place(ShapeModule& shape, ParticleStorage& storage, size_t count = kCount, const Matrix4x4f& matrix = Identity())
{
    storage.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        storage.positionX[i] = storage.positionY[i] = storage.positionZ[i] = 0.0f;
        storage.velocityX[i] = storage.velocityY[i] = 0.0f;
        storage.velocityZ[i] = 2.0f;
    }
    // Default settings and a fresh playback state, both gone on return: what a test can observe
    // afterwards is the storage and whatever the shape itself keeps, such as its generator.
    ParticleSystemMainSettings settings;
    PlaybackState state;
    shape.Start(settings, state, storage, matrix, 0, true);
}

// The storage keeps each component in an array of its own, so a vector has to be assembled per
// particle; the index must be below the count given to Resize.
Vector3f Position(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.positionX[i], s.positionY[i], s.positionZ[i]);
}

Vector3f Velocity(const ParticleStorage& s, size_t i)
{
    return Vector3f(s.velocityX[i], s.velocityY[i], s.velocityZ[i]);
}

// The layout of version 1, as far as the type.
struct ShapeModuleVersion1
{
    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr bool kMightContainReferences = false;
    bool enabled = true;
    int32_t type = 4;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        // Pads after the bool, so that the integer starts on an aligned offset. The order of the
        // calls is the layout itself and must not change.
        transfer.Align();
        transfer.Transfer(type, "type");
    }
};
} // namespace

// Runs each type with the same dimensions and tests every particle against a predicate for that
// shape. The literals in the predicates are derived from the dimensions set in the loop, so the
// two must be changed together.
TEST(ShapeModule, EveryTypePlacesAndAimsWithinItsShape)
{
    struct Case
    {
        int32_t type;
        float angle;
        float arc;
        // A plain function pointer, which a lambda converts to only if it captures nothing. The
        // predicate therefore sees just the position and velocity, and the dimensions appear in it
        // as numbers.
        bool (*inside)(const Vector3f& p, const Vector3f& direction);
    };
    // constexpr lets the lambdas read it without a capture, which would break their conversion to
    // function pointers.
    constexpr float e = 1e-4f;
    const Case cases[] = {
        {kShapeSphere, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d) { return Magnitude(p) <= 2.0f + e && Dot(p, d) >= -e; }},
        {kShapeSphereShell, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d)
         { return std::fabs(Magnitude(p) - 2.0f) < e && Magnitude(Cross(p, d)) < 1e-3f && Dot(p, d) > 0; }},
        {kShapeHemisphere, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d) { return Magnitude(p) <= 2.0f + e && p.z >= 0.0f && d.z >= 0.0f; }},
        {kShapeHemisphereShell, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 2.0f) < e && p.z >= 0.0f; }},
        // Angle 0: every direction along +z.
        {kShapeCone, 0.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d)
         { return p.z == 0.0f && Magnitude(p) <= 2.0f + e && d.x == 0.0f && d.y == 0.0f && d.z == 2.0f; }},
        // Tilt grows with the distance from the axis, up to the angle.
        {kShapeCone, 30.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d)
         {
             // The angle between the velocity and +z, independent of the speed.
             const float tilt = std::atan2(std::hypot(d.x, d.y), d.z);
             // 0.5235988 is 30 degrees in radians, with sine 0.5. At the rim, distance 2, this
             // gives atan2(0.5, 0.866), the full 30 degrees; at distance 1 it gives atan2(0.25,
             // 0.866), about 16.1 degrees; at the centre 0.
             const float expected = std::atan2(0.5f * Magnitude(p) / 2.0f, std::cos(0.5235988f));
             return p.z == 0.0f && std::fabs(tilt - expected) < 1e-3f && Dot(p, d) >= -e;
         }},
        {kShapeConeShell, 30.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d)
         { return std::fabs(Magnitude(p) - 2.0f) < e && std::fabs(d.z - 2.0f * std::cos(0.5235988f)) < 1e-3f; }},
        {kShapeBox, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d) {
             // Half of the box 3 x 4 x 5 on each side. d.y is not tested here, but with d.z at 2
             // the speed check in the loop leaves it next to no room.
             return std::fabs(p.x) <= 1.5f && std::fabs(p.y) <= 2.0f && std::fabs(p.z) <= 2.5f && d.z == 2.0f &&
                    d.x == 0.0f;
         }},
        {kShapeConeVolume, 30.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&)
         { return p.z >= 0.0f && p.z <= 4.0f + e && std::hypot(p.x, p.y) <= 4.0f + e; }},
        {kShapeConeVolumeShell, 30.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&)
         { return std::fabs(std::hypot(p.x, p.y) - (2.0f + p.z * std::tan(0.5235988f))) < 1e-3f; }},
        // A quarter arc: the first quadrant only, and the direction outward.
        {kShapeCircle, 25.0f, 90.0f,
         [](const Vector3f& p, const Vector3f& d)
         { return p.x >= -e && p.y >= -e && p.z == 0.0f && Magnitude(p) <= 2.0f + e && Dot(p, d) >= 0.0f; }},
        {kShapeCircleEdge, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 2.0f) < e && p.z == 0.0f; }},
        {kShapeLine, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d)
         { return std::fabs(p.x) <= 2.0f && p.y == 0.0f && p.z == 0.0f && d.y == 2.0f && d.z == 0.0f; }},
        // Without a mesh the mesh types leave the particles as they were.
        {kShapeMesh, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d) { return Magnitude(p) == 0.0f && d.z == 2.0f; }},
        {kShapeSkinnedMeshRenderer, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& d) { return Magnitude(p) == 0.0f && d.z == 2.0f; }},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        shape.type = c.type;
        // Radius 2 and length 4 explain the cone volume's limits: the length runs along the
        // slanted side, so at 30 degrees the far radius is 2 + 4 * 0.5 = 4 and the height stays
        // below 4.
        shape.radius = 2.0f;
        shape.angle = c.angle;
        shape.length = 4.0f;
        shape.arc = c.arc;
        shape.boxX = 3.0f;
        shape.boxY = 4.0f;
        shape.boxZ = 5.0f;
        ParticleStorage storage;
        Place(shape, storage);
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f p = Position(storage, i);
            const Vector3f v = Velocity(storage, i);
            // The assertion ends the test at the first particle outside, so the message has to
            // name the type, index and vectors needed to reproduce it.
            ASSERT_TRUE(c.inside(p, v)) << "type " << c.type << " particle " << i << " at " << p.x << " " << p.y << " "
                                        << p.z << " moving " << v.x << " " << v.y << " " << v.z;
            // The speed the particle had is kept.
            ASSERT_NEAR(Magnitude(v), 2.0f, 1e-4f) << c.type;
        }
    }
}

// Two independent parts: the first looks for the effect of random directions over many particles,
// the second feeds FinishParticle one known offset and direction and checks the arithmetic.
TEST(ShapeModule, RandomDirectionsScaleAndRotation)
{
    // Every type but the two cones takes a random direction; the cones keep their spread.
    for (int32_t type : {kShapeSphere, kShapeBox, kShapeLine, kShapeCircle, kShapeCone})
    {
        ShapeModule shape;
        shape.type = type;
        shape.randomDirection = true;
        ParticleStorage storage;
        Place(shape, storage);
        // One particle falling faster than a quarter of its speed of 2 is enough to set this. For
        // the cone not a single one of the 200 may do so.
        bool downward = false;
        for (size_t i = 0; i < kCount; ++i)
            downward |= storage.velocityZ[i] < -0.5f;
        EXPECT_EQ(downward, type != kShapeCone) << type;
    }

    // The offset is scaled per axis, then rotated by the shape matrix; the
    // direction is rotated.
    ShapeModule shape;
    shape.type = kShapeBox;
    ParticleStorage storage;
    storage.Resize(1);
    // A start away from the origin shows that the offset is added to the position already stored
    // instead of replacing it.
    storage.positionX[0] = 10.0f;
    storage.positionY[0] = storage.positionZ[0] = 0.0f;
    storage.velocityX[0] = storage.velocityY[0] = 0.0f;
    storage.velocityZ[0] = 3.0f;
    Matrix4x4f quarterTurnX;
    // The three vectors are the images of the axes: x stays, y goes to +z and z goes to -y.
    quarterTurnX.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    quarterTurnX.Get(0, 3) = 50.0f; // the translation is not used
    shape.FinishParticle(storage, 0, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0, 0, 5), false, Vector3f(2, 3, 4),
                         quarterTurnX, false);
    // The offset (1, 2, 3) scaled by (2, 3, 4) is (2, 6, 12), and the quarter turn makes it (2,
    // -12, 6). Added to (10, 0, 0) that is (12, -12, 6); had the translation counted, x would be
    // 62.
    EXPECT_FLOAT_EQ(storage.positionX[0], 12.0f);
    EXPECT_FLOAT_EQ(storage.positionY[0], -12.0f);
    EXPECT_FLOAT_EQ(storage.positionZ[0], 6.0f);
    // The direction (0, 0, 5) turns to -y and its length of 5 drops out, because the particle
    // keeps its own speed of 3.
    EXPECT_NEAR(storage.velocityY[0], -3.0f, 1e-6f);
    EXPECT_NEAR(storage.velocityZ[0], 0.0f, 1e-6f);
}

// Covers the degenerate inputs of FinishParticle. The expected axes agree with the cross product
// of +z and the direction, as (0, 0, 1) x (1, 0, 0) = (0, 1, 0), or of +z and the position, as (0,
// 0, 1) x (0, 3, 0) points to -x. Where both vanish, +y is expected.
TEST(ShapeModule, TheFinishGivesZeroDirectionsAndRotationAxes)
{
    struct Case
    {
        Vector3f p;
        Vector3f d;
        Vector3f axis;
        // Speed after the finish, starting from 1. The cosine of the float nearest a quarter turn
        // is not exactly 0 but about -4e-8; normalising so short a vector would give full speed,
        // so a speed of 0 requires it to be treated as zero.
        float speed;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), 1.0f},
        {Vector3f(0, 3, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), 1.0f},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 1.0f},
        // A cone at 90 degrees, born at the centre: the zero direction.
        {Vector3f(0, 0, 0), Vector3f(0, 0, std::cos(1.5707964f)), Vector3f(0, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        ParticleStorage storage;
        // The rotation axis arrays are asked for separately and before the storage is sized; the
        // checks below read them at index 0.
        storage.AddAxisOfRotation();
        storage.Resize(1);
        storage.positionX[0] = storage.positionY[0] = storage.positionZ[0] = 0.0f;
        storage.velocityX[0] = storage.velocityY[0] = 0.0f;
        storage.velocityZ[0] = 1.0f;
        shape.FinishParticle(storage, 0, c.p, c.d, false, Vector3f(1, 1, 1), Identity(), true);
        EXPECT_NEAR(Magnitude(Velocity(storage, 0)), c.speed, 1e-6f);
        EXPECT_FLOAT_EQ(storage.axisOfRotationX[0], c.axis.x) << c.d.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(storage.axisOfRotationY[0], c.axis.y) << c.d.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(storage.axisOfRotationZ[0], c.axis.z);
    }
}

// The shape lives across the runs while the storage is new in each, so the generator is the state
// that could make the runs differ.
TEST(ShapeModule, AFixedSeedRepeatsThePositionsAfterEveryRestart)
{
    ParticleSystemMainSettings settings;
    settings.randomSeed = 4321;
    ShapeModule shape;
    shape.type = kShapeSphere;
    std::vector<float> first;
    for (int run = 0; run < 3; ++run)
    {
        // Each run draws from the generator and moves it on. Without this call the second run
        // would continue the sequence and get other positions.
        shape.ResetSeed(settings);
        ParticleStorage storage;
        Place(shape, storage, 16);
        std::vector<float> xs(storage.positionX.begin(), storage.positionX.end());
        if (run == 0)
            first = xs;
        // Exact equality of floats is intended, as the same seed must repeat the same arithmetic.
        // Run 0 compares with itself; runs 1 and 2 do the real checking.
        EXPECT_EQ(xs, first) << run;
    }
}

TEST(ShapeModule, ConsistencyClampsAndSphereRadiusZero)
{
    // NaN makes every ordered comparison false, so a clamp written the obvious way can let it
    // through. The test expects it to land on the lower bound of each range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeModule shape;
    shape.type = 20;
    shape.placementMode = -3;
    shape.angle = 120.0f;
    shape.radius = 0.0f;
    shape.length = nan;
    shape.boxX = nan;
    shape.boxY = -1.0f;
    shape.boxZ = 2.0f;
    shape.arc = 400.0f;
    shape.CheckConsistency();
    // Values on both sides fix the ranges: type 20 becomes 14 and -1 becomes 0, an angle of 120
    // becomes 90, an arc of 400 becomes 360, and a radius of 0 is raised to 0.01.
    EXPECT_EQ(shape.type, 14);
    EXPECT_EQ(shape.placementMode, 0);
    EXPECT_EQ(shape.angle, 90.0f);
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.length, 0.0f);
    EXPECT_EQ(shape.boxX, 0.0f);
    EXPECT_EQ(shape.boxY, 0.0f);
    EXPECT_EQ(shape.boxZ, 2.0f);
    EXPECT_EQ(shape.arc, 360.0f);
    shape.angle = nan;
    shape.arc = nan;
    shape.radius = nan;
    shape.type = -1;
    shape.CheckConsistency();
    EXPECT_EQ(shape.angle, 0.0f);
    EXPECT_EQ(shape.arc, 0.0f);
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.type, 0);

    // A sphere of radius 0 is clamped: every particle within 0.01 of the origin.
    shape.radius = 0.0f;
    shape.CheckConsistency();
    ParticleStorage storage;
    Place(shape, storage);
    // The type is still the 0 that the clamp above produced from -1. The small allowance covers
    // rounding in the length.
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_LE(Magnitude(Position(storage, i)), 0.01f + 1e-7f);
}

// Compares CalculateBounds with boxes worked out by hand, for a scale that differs on z so that a
// mix-up of axes or a missing scale shows.
TEST(ShapeModule, BoundsOfEachType)
{
    struct Case
    {
        int32_t type;
        bool randomDirection;
        // The range of travel along the direction, which may be negative. It is added after the
        // scale: a sphere of radius 1 with travel up to 3 reaches 1 + 3 = 4 on x and 1 * 2 + 3 = 5
        // on z.
        float d0;
        float d1;
        Vector3f low;
        Vector3f high;
    };
    // radius 1, angle 30 (sin 0.5), length 2, box 2 x 4 x 6, shape scale (1, 1, 2).
    const float c = 2.0f * std::cos(0.5235988f);
    // The cone with travel 2 widens by 2 * sin 30 = 1, giving 1 + 1 = 2 sideways. The cone volume
    // also ends 2 wide, and its height 2 * cos 30 is doubled by the scale. Circle and line have a
    // thickness of 0.1 on their flat axes, which becomes 0.2 on z.
    const Case cases[] = {
        {kShapeSphere, false, 0.0f, 0.0f, Vector3f(-1, -1, -2), Vector3f(1, 1, 2)},
        {kShapeSphere, false, 1.0f, 3.0f, Vector3f(-4, -4, -5), Vector3f(4, 4, 5)},
        {kShapeHemisphere, false, 0.0f, 3.0f, Vector3f(-4, -4, 0), Vector3f(4, 4, 5)},
        {kShapeCone, false, 0.0f, 2.0f, Vector3f(-2, -2, 0), Vector3f(2, 2, 2)},
        {kShapeCone, true, -1.0f, 2.0f, Vector3f(-2, -2, -1), Vector3f(2, 2, 2)},
        {kShapeBox, false, 0.0f, 1.0f, Vector3f(-1, -2, -6), Vector3f(1, 2, 7)},
        {kShapeBox, true, -1.0f, -1.0f, Vector3f(-2, -3, -7), Vector3f(2, 3, 7)},
        {kShapeConeVolume, false, 0.0f, 0.0f, Vector3f(-2, -2, 0), Vector3f(2, 2, 2 * c)},
        {kShapeCircle, false, 0.0f, 0.0f, Vector3f(-1, -1, -0.2f), Vector3f(1, 1, 0.2f)},
        {kShapeLine, false, 0.0f, 1.0f, Vector3f(-1, -0.1f, -0.2f), Vector3f(1, 1.1f, 0.2f)},
        {kShapeMesh, false, 0.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    for (const Case& k : cases)
    {
        ShapeModule shape;
        shape.type = k.type;
        shape.radius = 1.0f;
        shape.angle = 30.0f;
        shape.length = 2.0f;
        shape.boxX = 2.0f;
        shape.boxY = 4.0f;
        shape.boxZ = 6.0f;
        shape.randomDirection = k.randomDirection;
        Vector3f low, high;
        shape.CalculateBounds(low, high, Vector3f(1, 1, 2), k.d0, k.d1);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(low[axis], k.low[axis], 1e-5f) << "type " << k.type << " axis " << axis;
            EXPECT_NEAR(high[axis], k.high[axis], 1e-5f) << "type " << k.type << " axis " << axis;
        }
    }
}

// Reads an old and a current layout into fresh modules, then checks what assignment copies and
// what it leaves alone.
TEST(ShapeModule, StoredLayoutAndAssignment)
{
    // Older cones read back with random directions.
    struct Case
    {
        int32_t type;
        bool randomDirection;
    };
    for (const Case c : {Case{kShapeCone, true}, Case{kShapeSphere, false}})
    {
        ShapeModuleVersion1 old;
        old.type = c.type;
        ShapeModule read;
        // The old layout holds only enabled and type, so the random direction expected below
        // cannot come from the data and has to be derived from the type while reading.
        ReadFromOldLayout(old, read);
        EXPECT_EQ(read.randomDirection, c.randomDirection) << c.type;
    }
    ShapeModule current;
    current.type = kShapeCircle;
    current.arc = 45.0f;
    current.m_MeshNormalOffset = 0.5f;
    current.m_UseMeshColors = false;
    current.m_Mesh.SetInstanceID(12);
    ShapeModule again;
    ReadFromOldLayout(current, again);
    EXPECT_EQ(again.type, kShapeCircle);
    EXPECT_EQ(again.arc, 45.0f);
    EXPECT_EQ(again.m_MeshNormalOffset, 0.5f);
    EXPECT_FALSE(again.m_UseMeshColors);
    EXPECT_FALSE(again.randomDirection);

    // Assignment takes the settings, never the generator.
    ShapeModule target;
    ParticleSystemMainSettings settings;
    settings.randomSeed = 99;
    // Moves the source's generator to a seeded state, so that an assignment which copied it would
    // alter the target's state and be noticed.
    current.ResetSeed(settings);
    const Rand before = target.random;
    target = current;
    EXPECT_EQ(target.type, kShapeCircle);
    EXPECT_EQ(target.arc, 45.0f);
    EXPECT_EQ(target.m_Mesh.GetInstanceID(), 12);
    // Compares the raw bytes of the generator state with the copy taken before the assignment; 0
    // means not one byte changed.
    EXPECT_EQ(std::memcmp(&target.random.state, &before.state, sizeof(before.state)), 0);
}
