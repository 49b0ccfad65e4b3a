#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"

#include "Runtime/Core/Utilities/dynamic_array.h"

namespace
{
Physics2DSolverTuning g_Tuning;
Physics2DMassRule g_MassRule = nullptr;

bool MassRuleApplies(b2Body& body)
{
    return g_MassRule != nullptr && body.GetUserData().pointer != 0;
}

void AfterMassReset(b2Body& body)
{
    if (MassRuleApplies(body))
        g_MassRule(body);
}

// Runs a library operation that resets the mass while every fixture of a
// body under the mass rule has density 0. The rule replaces the library's
// result anyway, and the library's own sum asserts on far-off fixtures whose
// inertia about the centre cancels out in float.
template <class Operation> void WithoutLibraryMass(b2Body& body, Operation operation)
{
    if (!MassRuleApplies(body))
    {
        operation();
        return;
    }
    struct SavedDensity
    {
        const b2Fixture* fixture;
        float density;
    };
    dynamic_array<SavedDensity> saved(kMemTempAlloc);
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        saved.push_back(SavedDensity{fixture, fixture->GetDensity()});
        fixture->SetDensity(0.0f);
    }
    operation();
    // The operation may have taken a fixture away; the others get theirs back.
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        for (const SavedDensity& entry : saved)
            if (entry.fixture == fixture)
                fixture->SetDensity(entry.density);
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

b2Fixture* CreateFixtureWithoutMassReset2D(b2Body& body, b2FixtureDef& definition)
{
    definition.restitutionThreshold = g_Tuning.velocityThreshold;
    if (!MassRuleApplies(body))
        return body.CreateFixture(&definition);
    // Density 0 keeps the library from resetting the mass.
    const float density = definition.density;
    definition.density = 0.0f;
    b2Fixture* fixture = body.CreateFixture(&definition);
    definition.density = density;
    fixture->SetDensity(density);
    return fixture;
}

void DestroyFixtureWithoutMassReset2D(b2Body& body, b2Fixture* fixture)
{
    WithoutLibraryMass(body, [&] { body.DestroyFixture(fixture); });
}

b2Fixture* CreateFixture2D(b2Body& body, b2FixtureDef& definition)
{
    b2Fixture* fixture = CreateFixtureWithoutMassReset2D(body, definition);
    ResetMassData2D(body);
    return fixture;
}

void DestroyFixture2D(b2Body& body, b2Fixture* fixture)
{
    DestroyFixtureWithoutMassReset2D(body, fixture);
    ResetMassData2D(body);
}

void SetBodyType2D(b2Body& body, b2BodyType type)
{
    WithoutLibraryMass(body, [&] { body.SetType(type); });
    AfterMassReset(body);
}

void SetFixedRotation2D(b2Body& body, bool fixed)
{
    // The library resets the mass only when the flag changes; so does the rule.
    if (body.IsFixedRotation() == fixed)
        return;
    WithoutLibraryMass(body, [&] { body.SetFixedRotation(fixed); });
    AfterMassReset(body);
}

void ResetMassData2D(b2Body& body)
{
    WithoutLibraryMass(body, [&] { body.ResetMassData(); });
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
