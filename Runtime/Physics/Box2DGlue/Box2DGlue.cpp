#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"

namespace
{
Physics2DSolverTuning g_Tuning;
Physics2DMassRule g_MassRule = nullptr;

void AfterMassReset(b2Body& body)
{
    if (g_MassRule != nullptr && body.GetUserData().pointer != 0)
        g_MassRule(body);
}
} // namespace

Physics2DSolverTuning& GetPhysics2DSolverTuning()
{
    return g_Tuning;
}

void SetPhysics2DMassRule(Physics2DMassRule rule)
{
    g_MassRule = rule;
}

b2Fixture* CreateFixture2D(b2Body& body, b2FixtureDef& definition)
{
    definition.restitutionThreshold = g_Tuning.velocityThreshold;
    b2Fixture* fixture = body.CreateFixture(&definition);
    AfterMassReset(body);
    return fixture;
}

void DestroyFixture2D(b2Body& body, b2Fixture* fixture)
{
    body.DestroyFixture(fixture);
    AfterMassReset(body);
}

void SetBodyType2D(b2Body& body, b2BodyType type)
{
    body.SetType(type);
    AfterMassReset(body);
}

void SetFixedRotation2D(b2Body& body, bool fixed)
{
    // The library resets the mass only when the flag changes; so does the rule.
    if (body.IsFixedRotation() == fixed)
        return;
    body.SetFixedRotation(fixed);
    AfterMassReset(body);
}

void ResetMassData2D(b2Body& body)
{
    body.ResetMassData();
    AfterMassReset(body);
}

void ApplyVelocityThreshold(b2World& world)
{
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->SetRestitutionThreshold(g_Tuning.velocityThreshold);
    for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
        contact->ResetRestitutionThreshold();
}
