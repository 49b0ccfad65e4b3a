#pragma once

// Particle systems with collision, trigger and sub-emitter modules over the
// fake physics services, and a component that records the particle messages
// its game object receives. Test code only.

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticlePhysicsFakes.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <string>
#include <vector>

namespace particle_test
{
using namespace particle_module_test;

// Records the particle messages its game object receives, with the name of
// the game object handed along.
class ParticleMessageProbe : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 240;
    static inline ClassType s_ClassType;
    struct Received
    {
        std::string message;
        std::string receiver;
        std::string other;
        bool operator==(const Received& o) const
        {
            return message == o.message && receiver == o.receiver && other == o.other;
        }
    };
    static inline std::vector<Received> s_Received;

    ParticleMessageProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "ParticleMessageProbe",
                                  static_cast<int32_t>(sizeof(ParticleMessageProbe)),
                                  &ConstructObjectOfClass<ParticleMessageProbe>, false);
    }
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(kClassID, kOnParticleCollision, &Record, GameObject::kClassID);
        GameObject::RegisterMessageHandler(kClassID, kOnParticleTrigger, &Record, kMessageParamNone);
    }

private:
    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        const GameObject* other = data.type == GameObject::kClassID ? data.GetPointer<GameObject>() : nullptr;
        s_Received.push_back({GetMessageHandlerPtr()->GetMessageName(messageID), OwnerName(receiver),
                              other != nullptr ? other->GetName() : ""});
    }
};

class ParticleCollisionTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleMessageProbe::s_Received.clear();
        RegisterClassCallbacks(ParticleMessageProbe::kClassID, &ParticleMessageProbe::RegisterClass,
                               &ParticleMessageProbe::InitializeClass, nullptr, nullptr);
        ParticleSystemTest::SetUp();
        SetIRaycast(&m_Raycast);
        SetIPhysics2D(&m_Physics2D);
    }
    void TearDown() override
    {
        ParticleSystemTest::TearDown();
        SetIRaycast(nullptr);
        SetIPhysics2D(nullptr);
    }

    // A world-space system with a message probe, n particles of size 0.02 (radius 0.01).
    ParticleSystem* MakeCollider(size_t n, const char* name = "Emitter")
    {
        ParticleSystem* system = MakeSystem(name);
        system->GetGameObject().AddComponentInternal(
            static_cast<Component*>(Object::Produce(ParticleMessageProbe::kClassID)));
        system->GetSettings().moveWithTransform = false;
        system->GetEmissionModule().enabled = false;
        system->GetShapeModule().enabled = false;
        FillModuleParticles(system->GetStorage(), n, 0.0f, 10.0f);
        for (size_t i = 0; i < n; ++i)
            system->GetStorage().sizeX[i] = 0.02f;
        system->GetCollisionModule().enabled = true;
        return system;
    }

    static void Place(ParticleStorage& storage, size_t i, const Vector3f& p, const Vector3f& v)
    {
        storage.positionX[i] = p.x;
        storage.positionY[i] = p.y;
        storage.positionZ[i] = p.z;
        storage.velocityX[i] = v.x;
        storage.velocityY[i] = v.y;
        storage.velocityZ[i] = v.z;
    }
    static Vector3f VelocityOf(ParticleStorage& s, size_t i)
    {
        return Vector3f(s.velocityX[i], s.velocityY[i], s.velocityZ[i]);
    }

    // A plane transform at position p turned by q.
    Transform* MakePlane(const char* name, const Vector3f& p, const Quaternionf& q = Quaternionf(0, 0, 0, 1))
    {
        GameObject* gameObject = MakeGameObject(name);
        TransformOf(gameObject).SetPositionAndRotation(p, q);
        return &TransformOf(gameObject);
    }

    // One collision pass of the module over every particle.
    static void Collide(ParticleSystem& system, float dt)
    {
        system.GetCollisionModule().Update(system.GetSettings(), system.GetState(), system.GetStorage(), 0, dt);
    }

    void PlaneAtGround(ParticleSystem& system)
    {
        CollisionModule& collision = system.GetCollisionModule();
        collision.planes[0] = PPtr<Transform>(MakePlane("Ground", Vector3f(0, 0, 0)));
        collision.PreparePlanes(system.GetState());
    }

    FakeParticleRaycast m_Raycast;
    FakeParticlePhysics2D m_Physics2D;
};
} // namespace particle_test
