// Reads Physics2DSettings from arbitrary bytes through the plain, byte-swapped
// and converting readers, and after each read clamps them, wakes them into
// the 2D world (which then steps once with a falling body) and asks the layer
// test about every layer. Input: the object. Stored layer matrices of any
// length must answer without reading past their rows; NaN and infinite tuning
// values reach the world only after the clamps.

#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"

namespace
{
b2Body* g_FallingBody2D = nullptr;

bool InitializePhysics2DRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    Physics2DSettings::InitializeClass();
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    g_FallingBody2D = GetPhysics2DWorld()->CreateBody(&definition);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    CreateFixture2D(*g_FallingBody2D, fixture);
    return true;
}

void UseSettings2D(Physics2DSettings& settings)
{
    settings.CheckConsistency();
    settings.AwakeAfterLoad(0);
    for (int32_t a = -1; a <= Physics2DSettings::kLayerCount; ++a)
        for (int32_t b = 0; b < Physics2DSettings::kLayerCount; ++b)
            settings.GetIgnoreLayerCollision(a, b);
    GetPhysics2DWorld()->Step(0.02f, settings.m_VelocityIterations > 20 ? 20 : settings.m_VelocityIterations,
                              settings.m_PositionIterations > 20 ? 20 : settings.m_PositionIterations);
    g_FallingBody2D->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    g_FallingBody2D->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializePhysics2DRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
    ReadObjectEveryWay(*settings, blocks, size, 0, &UseSettings2D);
    DestroySingleObject(settings);
    return 0;
}
