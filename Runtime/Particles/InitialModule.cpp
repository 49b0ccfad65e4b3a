#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<bool> s_DefaultGravityWarned{false};

// A value not greater than 0 (NaN included) is stored as 0.
float PositiveOrZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}
} // namespace

ColorRGBA32 EvaluateGradientColor(const MinMaxGradient& gradient, float x, uint32_t b)
{
    const uint32_t h = Gradient::UnitToTime(x);
    switch (gradient.minMaxState)
    {
    case kMinMaxGradientRandomBetweenColors:
        return BlendColorBytes(gradient.minColor, gradient.maxColor, b);
    case kMinMaxGradientSingleGradient:
        return gradient.maxGradient.EvaluateFixed(h);
    case kMinMaxGradientRandomBetweenGradients:
        return BlendColorBytes(gradient.minGradient.EvaluateFixed(h), gradient.maxGradient.EvaluateFixed(h), b);
    default:
        return gradient.maxColor;
    }
}

void InitialModule::FillParticle(ParticleStorage& storage, size_t p, float u, uint32_t r2, uint32_t r4, uint32_t seed,
                                 ColorRGBA32 color, float lifetime, float age, float invLifetime,
                                 const Vector3f& position, const Vector3f& velocity)
{
    (void)lifetime;
    const float sigma =
        SeededDrawFraction(seed, kRotationDirectionDrawConstant) > randomizeRotationDirection ? 1.0f : -1.0f;
    storage.positionX[p] = position.x;
    storage.positionY[p] = position.y;
    storage.positionZ[p] = position.z;
    storage.velocityX[p] = velocity.x;
    storage.velocityY[p] = velocity.y;
    storage.velocityZ[p] = velocity.z;
    storage.animatedVelocityX[p] = 0.0f;
    storage.animatedVelocityY[p] = 0.0f;
    storage.animatedVelocityZ[p] = 0.0f;
    storage.age[p] = age;
    storage.invStartLifetime[p] = invLifetime;
    storage.randomSeed[p] = seed;
    const float sizeFraction = Rand::RandomToFraction(r2);
    const float sizeX = PositiveOrZero(startSize.Evaluate(u, sizeFraction));
    storage.sizeX[p] = sizeX;
    if (storage.has3DSize)
    {
        if (size3D)
        {
            storage.sizeY[p] = PositiveOrZero(startSizeY.Evaluate(u, sizeFraction));
            storage.sizeZ[p] = PositiveOrZero(startSizeZ.Evaluate(u, sizeFraction));
        }
        else
        {
            storage.sizeY[p] = sizeX;
            storage.sizeZ[p] = sizeX;
        }
    }
    const float rotationFraction = Rand::RandomToFraction(r4);
    storage.rotationZ[p] = sigma * startRotation.Evaluate(u, rotationFraction);
    if (storage.has3DRotation)
    {
        if (rotation3D)
        {
            storage.rotationX[p] = sigma * startRotationX.Evaluate(u, rotationFraction);
            storage.rotationY[p] = sigma * startRotationY.Evaluate(u, rotationFraction);
        }
        else
        {
            storage.rotationX[p] = 0.0f;
            storage.rotationY[p] = 0.0f;
        }
    }
    if (storage.hasRotationSpeed)
    {
        storage.angularVelocityZ[p] = 0.0f;
        if (storage.has3DRotation)
        {
            storage.angularVelocityX[p] = 0.0f;
            storage.angularVelocityY[p] = 0.0f;
        }
    }
    if (storage.hasBirthEmitterVelocity)
    {
        storage.birthEmitterVelocityX[p] = 0.0f;
        storage.birthEmitterVelocityY[p] = 0.0f;
        storage.birthEmitterVelocityZ[p] = 0.0f;
    }
    storage.color[p] = color;
    if (storage.hasAxisOfRotation)
    {
        storage.axisOfRotationX[p] = 0.0f;
        storage.axisOfRotationY[p] = 0.0f;
        storage.axisOfRotationZ[p] = 1.0f;
    }
    for (int k = 0; k < storage.emitAccumulatorCount; ++k)
        storage.emitAccumulator[k][p] = 0.0f;
    if (storage.triggerBitsEnabled)
        storage.SetTriggerBit(p, false);
}

void InitialModule::Start(const ParticleSystemMainSettings& settings, ParticleStorage& storage,
                          const Matrix4x4f& emitterMatrix, size_t first, float t)
{
    const float u = t / settings.lengthInSec;
    const Vector3f origin = emitterMatrix.GetPosition();
    Vector3f forward = emitterMatrix.GetAxisZ();
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t count = storage.GetParticleCount();
    for (size_t p = first; p < count; ++p)
    {
        const uint32_t r1 = random.Get();
        const uint32_t r2 = random.Get();
        const uint32_t r3 = random.Get();
        const uint32_t r4 = random.Get();
        const ColorRGBA32 color = EvaluateGradientColor(startColor, u, Rand::RandomToByte(r1));
        const float lifetime = startLifetime.Evaluate(u, Rand::RandomToFraction(r3));
        const uint32_t seed = random.Get();
        const float inv = lifetime > 1e-5f ? 1.0f / lifetime : 100000.0f;
        FillParticle(storage, p, u, r2, r4, seed, color, lifetime, 0.0f, inv, origin, forward);
    }
}

void InitialModule::GenerateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                       ParticleStorage& storage, const ParticleEmissionEvent& event)
{
    const float u = event.time / settings.lengthInSec;
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f& matrix = settings.moveWithTransform ? identity : state.localToWorld;
    const Vector3f origin = matrix.GetPosition();
    Vector3f forward = matrix.GetAxisZ();
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < event.count; ++i)
    {
        const uint32_t r1 = random.Get();
        const uint32_t r2 = random.Get();
        const uint32_t r3 = random.Get();
        const uint32_t r4 = random.Get();
        const ColorRGBA32 color = EvaluateGradientColor(startColor, u, Rand::RandomToByte(r1));
        const float lifetime = std::max(startLifetime.Evaluate(u, Rand::RandomToFraction(r3)), 0.0f);
        const float ageSeconds =
            i < event.spacedCount ? event.age + (static_cast<float>(i) + event.carry) * event.interval : event.age;
        const float remaining = lifetime - ageSeconds;
        if (!(remaining > 0.0f))
            continue;
        const size_t p = storage.GetParticleCount();
        storage.Resize(p + 1);
        const uint32_t seed = random.Get();
        FillParticle(storage, p, u, r2, r4, seed, color, lifetime, (1.0f - remaining / lifetime) * 100.0f,
                     1.0f / lifetime, origin, forward);
    }
}

void InitialModule::Update(ParticleStorage& storage, size_t first, size_t end, bool resetSpin, const Vector3f& gravity,
                           float dt) const
{
    const Vector3f dv = gravity * dt;
    if (SqrMagnitude(dv) > 9.99999905e-9f && first < end)
    {
        for (size_t i = first; i < end; ++i)
        {
            storage.velocityX[i] += dv.x;
            storage.velocityY[i] += dv.y;
            storage.velocityZ[i] += dv.z;
        }
    }
    for (size_t i = first; i < end; ++i)
    {
        storage.animatedVelocityX[i] = 0.0f;
        storage.animatedVelocityY[i] = 0.0f;
        storage.animatedVelocityZ[i] = 0.0f;
    }
    if (resetSpin && storage.hasRotationSpeed)
    {
        std::fill(storage.angularVelocityZ.begin() + first, storage.angularVelocityZ.begin() + end, 0.0f);
        if (storage.has3DRotation)
        {
            std::fill(storage.angularVelocityX.begin() + first, storage.angularVelocityX.begin() + end, 0.0f);
            std::fill(storage.angularVelocityY.begin() + first, storage.angularVelocityY.begin() + end, 0.0f);
        }
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemMainSettings& settings, const PlaybackState& state) const
{
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g;
    if (IPhysics* physics = GetIPhysics())
    {
        g = physics->GetGravity();
    }
    else
    {
        g = Vector3f(0.0f, -9.81f, 0.0f);
        if (!s_DefaultGravityWarned.exchange(true))
            LogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                       "default value for gravity. Disable stripping in Player Settings to fix this.",
                       0, __FILE__, __LINE__, kLogModeWarningWithLocation);
    }
    g = g * gravityModifier;
    if (settings.moveWithTransform)
        g = state.worldToLocal.MultiplyVector3(g);
    return g;
}
