#include "Runtime/Particles/ShapeModule.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// The angle of a draw: a full turn walked backwards.
float AngleOfDraw(float u)
{
    return kTwoPi * (1.0f - u);
}

// v / |v|, or the zero vector when |v| is 1e-5 or less.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A point on the unit sphere from c = 1 - 2·u1 and the angle of u2.
Vector3f UnitSpherePoint(float u1, float u2)
{
    const float c = 1.0f - 2.0f * u1;
    const float theta = AngleOfDraw(u2);
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    return Vector3f(s * std::cos(theta), s * std::sin(theta), c);
}

// NaN and values below low become low.
float AtLeast(float value, float low)
{
    return value >= low ? value : low;
}

// NaN becomes low.
float Within(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}
} // namespace

ShapeModule::ShapeModule()
    : ParticleSystemModule(true), type(kShapeCone), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f),
      boxZ(1.0f), arc(360.0f), placementMode(kMeshPlacementVertex), m_MeshMaterialIndex(0), m_MeshNormalOffset(0.0f),
      m_UseMeshMaterialIndex(false), m_UseMeshColors(true), randomDirection(false), random(0),
      m_MeshCenter(0.0f, 0.0f, 0.0f), m_MeshExtents(0.0f, 0.0f, 0.0f)
{
}

ShapeModule& ShapeModule::operator=(const ShapeModule& other)
{
    if (this == &other)
        return *this;
    enabled = other.enabled;
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    randomDirection = other.randomDirection;
    m_MeshCenter = other.m_MeshCenter;
    m_MeshExtents = other.m_MeshExtents;
    return *this;
}

void ShapeModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    random.SetSeed(static_cast<uint32_t>(settings.randomSeed));
}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, 14);
    placementMode = std::clamp(placementMode, 0, 2);
    angle = Within(angle, 0.0f, 90.0f);
    radius = AtLeast(radius, 0.01f);
    length = AtLeast(length, 0.0f);
    boxX = AtLeast(boxX, 0.0f);
    boxY = AtLeast(boxY, 0.0f);
    boxZ = AtLeast(boxZ, 0.0f);
    arc = Within(arc, 0.0f, 360.0f);
}

void ShapeModule::FinishParticle(ParticleStorage& storage, size_t i, Vector3f p, Vector3f d, bool useRandomDirection,
                                 const Vector3f& shapeScale, const Matrix4x4f& shapeMatrix, bool wantRotationAxes)
{
    if (useRandomDirection)
    {
        const float u1 = Draw();
        const float u2 = Draw();
        d = UnitSpherePoint(u1, u2);
    }
    d = NormalizeOrZero(d);
    const Vector3f offset =
        shapeMatrix.MultiplyVector3(Vector3f(p.x * shapeScale.x, p.y * shapeScale.y, p.z * shapeScale.z));
    storage.positionX[i] += offset.x;
    storage.positionY[i] += offset.y;
    storage.positionZ[i] += offset.z;
    const float speed = Magnitude(Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]));
    const Vector3f velocity = shapeMatrix.MultiplyVector3(d) * speed;
    storage.velocityX[i] = velocity.x;
    storage.velocityY[i] = velocity.y;
    storage.velocityZ[i] = velocity.z;
    if (wantRotationAxes && storage.hasAxisOfRotation)
    {
        Vector3f axis(-d.y, d.x, 0.0f);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(-offset.y, offset.x, 0.0f);
        axis = SqrMagnitude(axis) > 0.01f ? Normalize(axis) : Vector3f(0.0f, 1.0f, 0.0f);
        storage.axisOfRotationX[i] = axis.x;
        storage.axisOfRotationY[i] = axis.y;
        storage.axisOfRotationZ[i] = axis.z;
    }
}

void ShapeModule::Start(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                        ParticleStorage& storage, const Matrix4x4f& shapeMatrix, size_t first, bool wantRotationAxes)
{
    (void)settings;
    const size_t count = storage.GetParticleCount();
    const Vector3f& scale = state.shapeScale;
    const float R = radius;
    const float alpha = angle / 360.0f * kTwoPi;
    const float sinAlpha = std::sin(alpha);
    const float cosAlpha = std::cos(alpha);
    const float L = length;
    const float arcRadians = arc / 360.0f * kTwoPi;
    auto finish = [&](size_t i, const Vector3f& p, const Vector3f& d, bool random_)
    { FinishParticle(storage, i, p, d, random_, scale, shapeMatrix, wantRotationAxes); };
    // A disc point: its angle and, for the area-uniform radius, √(1 − u).
    auto discDirection = [&](float theta, float r)
    { return Vector3f(sinAlpha * r * std::cos(theta), sinAlpha * r * std::sin(theta), cosAlpha); };
    auto rimPoint = [](float theta)
    {
        const Vector3f c = NormalizeOrZero(Vector3f(std::cos(theta), std::sin(theta), 0.0f));
        return c;
    };
    for (size_t i = first; i < count; ++i)
    {
        switch (type)
        {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const float u1 = Draw();
            const float u2 = Draw();
            const float u3 = Draw();
            Vector3f p = UnitSpherePoint(u1, u2) * (R * std::pow(u3, 0.33333334f));
            if (type == kShapeHemisphere)
                p.z = std::fabs(p.z);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeSphereShell:
        case kShapeHemisphereShell:
        {
            const float u1 = Draw();
            const float u2 = Draw();
            Vector3f p = UnitSpherePoint(u1, u2) * R;
            if (type == kShapeHemisphereShell)
                p.z = std::fabs(p.z);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeCone:
        {
            const float theta = AngleOfDraw(Draw());
            const float r = std::sqrt(1.0f - Draw());
            const Vector3f p(R * r * std::cos(theta), R * r * std::sin(theta), 0.0f);
            Vector3f d;
            if (randomDirection)
            {
                const float theta2 = AngleOfDraw(Draw());
                const float r2 = std::sqrt(1.0f - Draw());
                d = discDirection(theta2, r2);
            }
            else
            {
                d = discDirection(theta, r);
            }
            finish(i, p, d, false);
            break;
        }
        case kShapeConeShell:
        {
            const Vector3f c = rimPoint(AngleOfDraw(Draw()));
            Vector3f d;
            if (randomDirection)
            {
                const float theta2 = AngleOfDraw(Draw());
                const float r2 = std::sqrt(1.0f - Draw());
                d = discDirection(theta2, r2);
            }
            else
            {
                d = Vector3f(sinAlpha * c.x, sinAlpha * c.y, cosAlpha);
            }
            finish(i, c * R, d, false);
            break;
        }
        case kShapeBox:
        {
            const float u1 = Draw();
            const float u2 = Draw();
            const float u3 = Draw();
            const Vector3f p(boxX / 2.0f * (1.0f - u1) - boxX / 2.0f * u1, boxY / 2.0f * (1.0f - u2) - boxY / 2.0f * u2,
                             boxZ / 2.0f * (1.0f - u3) - boxZ / 2.0f * u3);
            finish(i, p, Vector3f(0.0f, 0.0f, 1.0f), randomDirection);
            break;
        }
        case kShapeConeVolume:
        {
            const float theta = AngleOfDraw(Draw());
            const float r = std::sqrt(1.0f - Draw());
            const float u3 = Draw();
            const Vector3f d = discDirection(theta, r);
            Vector3f p(R * r * std::cos(theta), R * r * std::sin(theta), 0.0f);
            p += NormalizeOrZero(d) * (L * u3);
            finish(i, p, d, randomDirection);
            break;
        }
        case kShapeConeVolumeShell:
        {
            const Vector3f c = rimPoint(AngleOfDraw(Draw()));
            const float u2 = Draw();
            const Vector3f d(sinAlpha * c.x, sinAlpha * c.y, cosAlpha);
            const Vector3f p = c * R + NormalizeOrZero(d) * (L * u2);
            finish(i, p, d, randomDirection);
            break;
        }
        case kShapeCircle:
        {
            const float theta = arcRadians * (1.0f - Draw());
            const float u2 = Draw();
            const float rho = 1e-5f * u2 + R * (1.0f - u2);
            const Vector3f p(rho * std::cos(theta), rho * std::sin(theta), 0.0f);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeCircleEdge:
        {
            const float theta = arcRadians * (1.0f - Draw());
            const Vector3f p(R * std::cos(theta), R * std::sin(theta), 0.0f);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeLine:
        {
            const float u1 = Draw();
            finish(i, Vector3f(R * (1.0f - u1) - R * u1, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), randomDirection);
            break;
        }
        default:
            // The mesh types: without mesh data the particles keep the
            // emitter origin and forward velocity.
            return;
        }
    }
}

void ShapeModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float d0,
                                  float d1) const
{
    const float R = radius;
    const float alpha = angle / 360.0f * kTwoPi;
    const float sinAlpha = std::sin(alpha);
    Vector3f low(-R, -R, -R);
    Vector3f high(R, R, R);
    Vector3f dLow(-1.0f, -1.0f, -1.0f);
    Vector3f dHigh(1.0f, 1.0f, 1.0f);
    switch (type)
    {
    case kShapeSphere:
    case kShapeSphereShell:
        break;
    case kShapeHemisphere:
    case kShapeHemisphereShell:
        low.z = 0.0f;
        dLow.z = 0.0f;
        break;
    case kShapeCone:
    case kShapeConeShell:
        low.z = high.z = 0.0f;
        dLow = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
        dHigh = Vector3f(sinAlpha, sinAlpha, 1.0f);
        break;
    case kShapeBox:
        high = Vector3f(boxX / 2.0f, boxY / 2.0f, boxZ / 2.0f);
        low = high * -1.0f;
        dLow = Vector3f(0.0f, 0.0f, 0.0f);
        dHigh = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell:
    {
        const float e = R + length * sinAlpha;
        low = Vector3f(-e, -e, 0.0f);
        high = Vector3f(e, e, length * std::cos(alpha));
        dLow = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
        dHigh = Vector3f(sinAlpha, sinAlpha, 1.0f);
        break;
    }
    case kShapeCircle:
    case kShapeCircleEdge:
        low.z = -0.1f;
        high.z = 0.1f;
        break;
    case kShapeLine:
        low.y = low.z = -0.1f;
        high.y = high.z = 0.1f;
        dLow = Vector3f(0.0f, 0.0f, 0.0f);
        dHigh = Vector3f(0.0f, 1.0f, 0.0f);
        break;
    default:
        low = m_MeshCenter - m_MeshExtents;
        high = m_MeshCenter + m_MeshExtents;
        break;
    }
    low = Vector3f(low.x * shapeScale.x, low.y * shapeScale.y, low.z * shapeScale.z);
    high = Vector3f(high.x * shapeScale.x, high.y * shapeScale.y, high.z * shapeScale.z);
    if (randomDirection && type != kShapeCone && type != kShapeConeShell)
    {
        dLow = Vector3f(-1.0f, -1.0f, -1.0f);
        dHigh = Vector3f(1.0f, 1.0f, 1.0f);
        d0 = std::fabs(d0);
        d1 = std::fabs(d1);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float a = dLow[axis] * d0;
        const float b = dHigh[axis] * d0;
        boundsMin[axis] = std::min({low[axis], low[axis] + dLow[axis] * d1, a, b});
        boundsMax[axis] = std::max({high[axis], high[axis] + dHigh[axis] * d1, a, b});
    }
}

template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
    if constexpr (TransferFunction::IsConverting())
    {
        // Older cones always started in random directions.
        if (transfer.IsStoredVersionAtMost(1) && type == kShapeCone)
            randomDirection = true;
    }
}
KAVEL_INSTANTIATE_TRANSFER(ShapeModule)
