/*
 * Runs sixteen colliding particle systems through forty frames on four job workers and checks the
 * combined outcome. The physics fakes point their hits at one wall, whose probe component receives
 * messages, while a second object serves as the trigger volume. The loop index picks each system's
 * settings, so different combinations run side by side. Storage and received messages are read
 * only after the last frame has been finished.
 */
#include "Runtime/Particles/Tests/ParticleCollisionTestSupport.h"

#include <vector>

using namespace particle_test;

namespace
{
class ParticleCollisionJobTest : public ParticleCollisionTest
{
protected:
    int32_t JobWorkers() const override { return 4; }
};
} // namespace

// Sixteen systems fall onto the ground of a 3D and a 2D world from their
// jobs, on every quality, in local and world space, with triggers, messages
// and death sub-emitters shared between parents.
TEST_F(ParticleCollisionJobTest, SixteenSystemsCollideAndTriggerFromTheirJobs)
{
    // Call recording is off for both fakes; the checks below use the query counters, which are
    // read with load().
    m_Raycast.recordCalls = false;
    m_Physics2D.recordCalls = false;
    GameObject* wall = MakeGameObject("Wall");
    wall->AddComponentInternal(static_cast<Component*>(Object::Produce(ParticleMessageProbe::kClassID)));
    m_Raycast.colliderID = m_Raycast.bodyID = TransformOf(wall).GetInstanceID();
    m_Physics2D.colliderID = TransformOf(wall).GetInstanceID();
    GameObject* volume = MakeGameObject("Volume");
    m_Physics2D.triggerIDs.insert(TransformOf(volume).GetInstanceID());

    ParticleSystem* sparks[2] = {};
    for (ParticleSystem*& spark : sparks)
    {
        spark = MakeSystem("Spark");
        spark->GetShapeModule().enabled = false;
        spark->GetEmissionModule().m_BurstCount = 1;
        // The maximum is exclusive, so 1 and 3 give one or two sparks per burst, never none.
        spark->GetEmissionModule().burstMinCounts[0] = 1;
        spark->GetEmissionModule().burstMaxCounts[0] = 3;
    }
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 16; ++i)
    {
        ParticleSystem* system = MakeCollider(0);
        TransformOf(&system->GetGameObject()).SetPosition(Vector3f(float(i) * 3.0f, 0.6f, 0.0f));
        // The space and the 2D or 3D mode repeat every four systems and the quality every three,
        // so the first twelve already cover every pairing of mode and quality.
        system->GetSettings().moveWithTransform = (i % 2) == 0;
        system->GetSettings().autoRandomSeed = false;
        system->GetSettings().randomSeed = 500 + i;
        system->GetEmissionModule().enabled = true;
        SetCurveConstant(system->GetEmissionModule().rate, 400.0f);
        system->GetInitialModule().gravityModifier = 1.0f;
        // Without start speed gravity alone has to bring particles down from 0.6 within their 0.4
        // s, so a much shorter lifetime would leave nothing to bounce.
        SetCurveConstant(system->GetInitialModule().startSpeed, 0.0f);
        SetCurveConstant(system->GetInitialModule().startSize, 0.05f);
        SetCurveConstant(system->GetInitialModule().startLifetime, 0.4f);
        CollisionModule& collision = system->GetCollisionModule();
        collision.type = CollisionModule::kTypeWorld;
        collision.collisionMode = (i % 4) < 2 ? CollisionModule::kMode3D : CollisionModule::kMode2D;
        collision.quality = i % 3;
        collision.collisionMessages = true;
        TriggerModule& trigger = system->GetTriggerModule();
        trigger.enabled = true;
        trigger.collisionShapes[i % 6] = PPtr<Component>(&TransformOf(volume));
        trigger.inside = (i % 3) == 0 ? kParticleTriggerCallback : kParticleTriggerKill;
        trigger.exit = (i % 5) == 0 ? kParticleTriggerCallback : kParticleTriggerIgnore;
        if (i % 4 == 3)
        {
            system->GetSubModule().enabled = true;
            // Systems 3 and 11 share sparks[0], 7 and 15 share sparks[1].
            system->GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(sparks[(i / 4) % 2]);
        }
        system->Play(false);
        systems.push_back(system);
    }
    // 40 frames of 0.02 s make 0.8 s, twice the lifetime, so particles also die and feed the
    // sub-emitters.
    for (int frame = 0; frame < 40; ++frame)
    {
        AdvanceFrame(0.02);
        StartParticleFrame();
        FinishParticleFrame();
    }
    EXPECT_GT(m_Raycast.queries.load(), 0);
    EXPECT_GT(m_Physics2D.queries.load(), 0);
    // Particles start at rest and are pulled down, so an upward velocity shows a bounce.
    int bounced = 0;
    for (ParticleSystem* system : systems)
    {
        ParticleStorage& storage = system->GetStorage();
        for (size_t p = 0; p < storage.GetParticleCount(); ++p)
            bounced += storage.velocityY[p] > 0.0f ? 1 : 0;
    }
    EXPECT_GT(bounced, 0);
    EXPECT_GT(sparks[0]->GetParticleCount() + sparks[1]->GetParticleCount(), 0u);
    size_t collisions = 0, triggers = 0;
    for (const ParticleMessageProbe::Received& r : ParticleMessageProbe::s_Received)
    {
        collisions += r.message == "OnParticleCollision" ? 1 : 0;
        triggers += r.message == "OnParticleTrigger" ? 1 : 0;
    }
    EXPECT_GT(collisions, 0u);
    // Every system hears of its trigger on every frame.
    EXPECT_EQ(triggers, 16u * 40u);
}
