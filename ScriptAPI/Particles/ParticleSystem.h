#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KavelEngine
{
// The wrapper of a particle system component: its live particles as an
// array of records, its capacity, and play, stop and clear over the systems
// that hang below it.
struct ParticleSystem : Component
{
    KV_CLASS(ParticleSystem);

    // One live particle as the engine copies it in and out.
    struct Particle
    {
        KV_CLASS(Particle);
        Vector3 m_Position;
        Vector3 m_Velocity;
        Vector3 m_AnimatedVelocity;
        Vector3 m_SecondaryVelocity;
        Vector3 m_AxisOfRotation;
        Vector3 m_Rotation;
        Vector3 m_AngularVelocity;
        Vector3 m_StartSize;
        Color32 m_StartColor;
        uint32_t m_RandomSeed;
        float m_Lifetime;
        float m_StartLifetime;
        float m_EmitAccumulator0;
        float m_EmitAccumulator1;

        Vector3 get_position() const { return m_Position; }
        Color32 get_startColor() const { return m_StartColor; }
        void set_startColor(Color32 value) { m_StartColor = value; }
    };

    // Visits one system during a walk; true stops the walk. Invoke calls the
    // handlers in the order they were combined and returns the last result.
    struct ParticleSystemVisitor : srt::MulticastDelegate
    {
        KV_CLASS(ParticleSystemVisitor);
        bool Invoke(ParticleSystem* system);
        // The runtime has no worker for delegate calls: the handlers run at
        // once, the callback (when given) gets the result object, which is the
        // boxed result; the state is not kept.
        srt::Object* BeginInvoke(ParticleSystem* system, srt::Delegate* callback, srt::Object* state);
        // The boxed result unboxed; a null result raises NullReferenceException.
        bool EndInvoke(srt::Object* result);
    };

    // Created on first use and kept for the process.
    static inline ParticleSystemVisitor* s_PlayVisitor = nullptr;
    static inline ParticleSystemVisitor* s_StopVisitor = nullptr;
    static inline ParticleSystemVisitor* s_ClearVisitor = nullptr;

    // Bindings.
    int32_t get_maxParticles();
    // Uses the smaller of the array's length and the count.
    void SetParticles(srt::Array<Particle>* particles, int32_t size);
    // Writes at most the array's length; returns the number written.
    int32_t GetParticles(srt::Array<Particle>* particles);
    // The one system only; always false.
    static bool Internal_Play(ParticleSystem* self);
    static bool Internal_Stop(ParticleSystem* self);
    static bool Internal_Clear(ParticleSystem* self);

    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    static bool PlayVisitor(ParticleSystem* system) { return Internal_Play(system); }
    static bool StopVisitor(ParticleSystem* system) { return Internal_Stop(system); }
    static bool ClearVisitor(ParticleSystem* system) { return Internal_Clear(system); }

    // Visits this system, then (with recurse) the systems below it; the
    // children are walked even when this system's visit answered true.
    bool IterateParticleSystems(bool recurse, ParticleSystemVisitor* visitor);
    // Each child with a system is visited and then walked; a child without
    // one is skipped with everything below it; a true visit ends the walk.
    static bool IterateParticleSystemsRecursive(Transform* transform, ParticleSystemVisitor* visitor);
};
static_assert(sizeof(ParticleSystem) == sizeof(Object));
static_assert(sizeof(ParticleSystem::Particle) == 120 && offsetof(ParticleSystem::Particle, m_StartSize) == 84 &&
              offsetof(ParticleSystem::Particle, m_StartColor) == 96 &&
              offsetof(ParticleSystem::Particle, m_RandomSeed) == 100 &&
              offsetof(ParticleSystem::Particle, m_Lifetime) == 104 &&
              offsetof(ParticleSystem::Particle, m_EmitAccumulator1) == 116);
bool operator==(ParticleSystem::Particle, ParticleSystem::Particle) = delete;
bool operator!=(ParticleSystem::Particle, ParticleSystem::Particle) = delete;
} // namespace KavelEngine

namespace kvapi
{
void RegisterParticleTypes(srt::ImageBuilder& image);
} // namespace kvapi
