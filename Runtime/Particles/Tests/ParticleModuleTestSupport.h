#pragma once

// Curves and particles for the module tests. Test code only.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleStorage.h"

#include <cstddef>
#include <cstdint>

namespace particle_module_test
{
inline void SetCurveConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.BuildOptimized();
}

// Random between the constants low and high.
inline void SetCurveConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    curve.scalar = 1.0f;
    curve.minCurve.GetKeys().clear();
    curve.minCurve.GetKeys().push_back(Keyframe(0.0f, low, 0.0f, 0.0f));
    curve.maxCurve.GetKeys().clear();
    curve.maxCurve.GetKeys().push_back(Keyframe(0.0f, high, 0.0f, 0.0f));
    curve.minCurve.InvalidateCache();
    curve.maxCurve.InvalidateCache();
    curve.BuildOptimized();
}

// A straight line from (0, a) to (1, b), scalar 1.
inline void SetCurveRamp(MinMaxCurve& curve, float a, float b)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    for (AnimationCurve* c : {&curve.maxCurve, &curve.minCurve})
    {
        c->GetKeys().clear();
        c->GetKeys().push_back(Keyframe(0.0f, a, b - a, b - a));
        c->GetKeys().push_back(Keyframe(1.0f, b, b - a, b - a));
        c->InvalidateCache();
    }
    curve.BuildOptimized();
}

// n white particles of size 1 at rest at the origin, without spin, at
// agePercent of a life of lifetime seconds; seeds differ per particle.
inline void FillModuleParticles(ParticleStorage& storage, size_t n, float agePercent = 0.0f, float lifetime = 1.0f,
                 bool sizes3D = false)
{
    storage.AddRotationSpeed();
    storage.Add3DRotation();
    if (sizes3D)
        storage.Add3DSize();
    storage.Reserve((n + 3) & ~size_t(3));
    storage.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        storage.positionX[i] = storage.positionY[i] = storage.positionZ[i] = 0.0f;
        storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.animatedVelocityX[i] = storage.animatedVelocityY[i] = storage.animatedVelocityZ[i] = 0.0f;
        storage.angularVelocityX[i] = storage.angularVelocityY[i] = storage.angularVelocityZ[i] = 0.0f;
        storage.rotationX[i] = storage.rotationY[i] = storage.rotationZ[i] = 0.0f;
        storage.color[i] = ColorRGBA32(255, 255, 255, 255);
        storage.sizeX[i] = 1.0f;
        if (sizes3D)
            storage.sizeY[i] = storage.sizeZ[i] = 1.0f;
        storage.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 1u);
        storage.age[i] = agePercent;
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }
}
} // namespace particle_module_test
