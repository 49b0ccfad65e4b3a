#pragma once

// The one place that calls the Box2D operations which reset a body's mass or
// create a fixture: each applies what the engine adds to the library's own
// behaviour (the rigid body's mass rule, the run-time velocity threshold).
// The library's built-in solver constants cannot be changed at run time, so
// the tuning record holds the settings' values where the glue itself uses them.

#include <box2d/box2d.h>

// The solver tuning values in the units the solver uses (radians, squares).
struct Physics2DSolverTuning
{
    float linearSlop = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962634f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 6.2831855f;
    float maxRotationSquared = 39.478416f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.034906585f;
};
Physics2DSolverTuning& GetPhysics2DSolverTuning();

// value within [lower, upper]; NaN lands on the lower bound, so that stored
// values reach the library only finite.
inline float ClampPhysics2D(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

// Run after every mass reset of a body whose user data names a rigid body.
using Physics2DMassRule = void (*)(b2Body& body);
void SetPhysics2DMassRule(Physics2DMassRule rule);

// A fixture made or destroyed without any mass reset; the caller resets the
// mass once afterwards.
b2Fixture* CreateFixtureWithoutMassReset2D(b2Body& body, b2FixtureDef& definition);
void DestroyFixtureWithoutMassReset2D(b2Body& body, b2Fixture* fixture);

// The mass-resetting operations, each followed by the mass rule. On a body
// under the rule the library's own mass sum never runs.
b2Fixture* CreateFixture2D(b2Body& body, b2FixtureDef& definition);
void DestroyFixture2D(b2Body& body, b2Fixture* fixture);
void SetBodyType2D(b2Body& body, b2BodyType type);
void SetFixedRotation2D(b2Body& body, bool fixed);
void ResetMassData2D(b2Body& body);

// Gives every fixture and contact of the world the tuning's velocity threshold.
void ApplyVelocityThreshold(b2World& world);
