#pragma once

// The particle system on the real object model: game objects with
// transforms, the time manager on a hand-driven clock, the quality settings,
// the particle class initialised and the engine job queue with a chosen
// number of workers. Test code only.

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobWorkerLimit.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleUpdateList.h"

#include <cstring>
#include <vector>

namespace particle_test
{
inline double& Clock()
{
    static double clock = 0.0;
    return clock;
}

class ParticleSystemTest : public GameObjectTest
{
protected:
    // Workers of the engine job queue; only threaded test files ask for more than 0.
    virtual int32_t JobWorkers() const { return 0; }

    void SetUp() override
    {
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass,
                               &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
        GameObjectTest::SetUp();
        Clock() = 0.0;
        TimeManager::SetRealtimeFunction([] { return Clock(); });
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        m_Time->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        // The first frames after a reset advance nothing, then a default step.
        m_Time->Update();
        AdvanceFrame(0.02);
        m_Quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        m_Quality->ResetToDefaults();
        SetManagerInContext(ManagerContext::kQualitySettings, m_Quality);
        m_Workers = CreateJobSystemWithWorkers(JobWorkers());
    }

    void TearDown() override
    {
        ParticleSystem::SyncJobs(true);
        DestroyJobSystem();
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        TimeManager::SetRealtimeFunction(nullptr);
        GameObjectTest::TearDown();
    }

    // The next frame is dt seconds after the last one.
    void AdvanceFrame(double dt)
    {
        Clock() += dt;
        m_Time->Update();
    }

    // A game object with a particle system that does not play on awake; not played.
    ParticleSystem* MakeSystem(const char* name = "Emitter", bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, {ParticleSystem::kClassID}, false);
        auto* system = static_cast<ParticleSystem*>(gameObject->QueryComponentExactClassID(ParticleSystem::kClassID));
        system->GetSettings().playOnAwake = false;
        if (active)
            gameObject->Activate();
        return system;
    }

    static void Destroy(ParticleSystem* system) { DestroyGameObjectHierarchy(system->GetGameObject()); }

    // count particles made by the initial module at cycle time t.
    static void Emit(ParticleSystem& system, size_t count, float t = 0.0f)
    {
        ParticleStorage& storage = system.GetStorage();
        const size_t first = storage.GetParticleCount();
        storage.Resize(first + count);
        system.StartInitialModule(first, t);
    }

    static std::vector<ParticleSystem*> Listed()
    {
        const dynamic_array<ParticleSystem*>& systems = GetParticleUpdateList()->systems;
        return std::vector<ParticleSystem*>(systems.begin(), systems.end());
    }

    // Every kept array of the storage, as bytes, for exact comparisons.
    static std::vector<unsigned char> StorageBytes(ParticleStorage& storage)
    {
        std::vector<unsigned char> bytes;
        storage.ForEachKeptArray(
            [&bytes](auto& array)
            {
                const auto* begin = reinterpret_cast<const unsigned char*>(array.data());
                bytes.insert(bytes.end(), begin, begin + array.size() * sizeof(array[0]));
            });
        return bytes;
    }

    TimeManager* m_Time = nullptr;
    QualitySettings* m_Quality = nullptr;
    int32_t m_Workers = 0;
};
} // namespace particle_test
