#include "Game/Tests/GameTestEngine.h"
#include "Game/Util/FloatMotion.h"
#include "Game/Util/HoverBob.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KavelEngine::Vector3;
using kvapi::FromBinding;
using kvgame::FloatMotion;
using kvgame::HoverBob;
using scriptapi_test::NewWrapper;

namespace
{
using game_test::g_Engine;

class UtilBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(game_test::StartGameTestEngine()); }

    // A behaviour of the game image's class `name`, constructed as the engine
    // constructs script instances, on a stand-in engine object.
    template <class T> T* NewBehaviour(const char* name)
    {
        const srt::Class* klass = srt::ClassFromName(srt::ImageOpen(srt::kGameImageName), "", name);
        EXPECT_EQ(klass, srt::ClassOf<T>());
        auto* behaviour = static_cast<T*>(srt::ObjectNew(klass));
        behaviour->m_NativePtr.value = reinterpret_cast<intptr_t>(&m_NativeBehaviour);
        srt::Object* exception = nullptr;
        srt::ObjectRunConstructor(behaviour, &exception);
        EXPECT_EQ(exception, nullptr);
        return behaviour;
    }
    // Calls a message method by name as the engine's method cache does.
    static void Send(srt::Object* behaviour, const char* message)
    {
        const srt::Method* method = srt::ClassGetMethodByName(behaviour->klass, message, 0, srt::kLookupInstanceOnly);
        ASSERT_NE(method, nullptr) << message;
        srt::Object* exception = nullptr;
        srt::MethodInvoke(method, behaviour, nullptr, &exception, false);
        EXPECT_EQ(exception, nullptr) << message;
    }

    scriptapi_test::FakeNativeObject m_NativeBehaviour{0, -20};
};
} // namespace

// local position = (0, sin(t pi) 30 + 115, 0): x and z are forced to 0
// whatever they were.
TEST_F(UtilBehaviourTest, HoverBobSetsTheLocalPositionFromGameTime)
{
    HoverBob* bob = NewBehaviour<HoverBob>("HoverBob");
    const struct
    {
        float time;
        float y;
    } cases[] = {{0.5f, 145.0f}, {1.5f, 85.0f}, {0.0f, 115.0f}, {2.5f, 145.0f}, {3.5f, 85.0f}};
    for (const auto& c : cases)
    {
        g_Engine.time = c.time;
        g_Engine.defaultTransform.localPosition = Vector3{4.0f, -3.0f, 9.0f};
        Send(bob, "Update");
        EXPECT_EQ(g_Engine.defaultTransform.localPosition.x, 0.0f) << c.time;
        EXPECT_EQ(g_Engine.defaultTransform.localPosition.y, c.y) << c.time;
        EXPECT_EQ(g_Engine.defaultTransform.localPosition.z, 0.0f) << c.time;
    }
}

TEST_F(UtilBehaviourTest, FloatMotionStartsFromItsDefaultsAndRecordsItsStartPosition)
{
    FloatMotion* motion = NewBehaviour<FloatMotion>("FloatMotion");
    EXPECT_EQ(motion->speed, 0.1f);
    EXPECT_EQ(motion->increment, 0.02f);
    EXPECT_EQ(motion->limit, 1.0f);
    EXPECT_EQ(motion->offset, 0.0f);
    EXPECT_EQ(motion->direction, 1.0f);

    motion->offset = 0.5f;
    g_Engine.defaultTransform.position = Vector3{1.0f, 2.0f, 3.0f};
    Send(motion, "Start");
    EXPECT_EQ(motion->startPosition.x, 1.0f);
    EXPECT_EQ(motion->startPosition.y, 2.0f);
    EXPECT_EQ(motion->startPosition.z, 3.0f);
    EXPECT_EQ(motion->offset, 0.0f);
}

// The offset walks by the increment and turns at +-limit; the step alone
// calls nothing of the engine.
TEST_F(UtilBehaviourTest, FloatMotionOffsetTurnsAtItsLimits)
{
    FloatMotion* motion = NewBehaviour<FloatMotion>("FloatMotion");
    const struct
    {
        float offset, direction;
        float offsetAfter, directionAfter;
    } cases[] = {
        {0.99f, 1.0f, 0.99f + 0.02f, -1.0f},   // past the upper limit: turns down
        {-0.99f, -1.0f, -0.99f - 0.02f, 1.0f}, // past the lower limit: turns up
        {0.5f, 1.0f, 0.52f, 1.0f},
        {1.01f, -1.0f, 1.01f - 0.02f, -1.0f}, // on its way back inside: keeps going
        {0.0f, -1.0f, -0.02f, -1.0f},
    };
    for (const auto& c : cases)
    {
        motion->offset = c.offset;
        motion->direction = c.direction;
        Send(motion, "StepOffset");
        EXPECT_EQ(motion->offset, c.offsetAfter) << c.offset;
        EXPECT_EQ(motion->direction, c.directionAfter) << c.offset;
    }
    EXPECT_EQ(g_Engine.transformCalls, 0);
}

// One frame: the step, then the position eases toward itself raised by the
// offset with factor speed x frame time, clamped to 1.
TEST_F(UtilBehaviourTest, FloatMotionUpdateEasesTowardTheRaisedPosition)
{
    FloatMotion* motion = NewBehaviour<FloatMotion>("FloatMotion");
    const struct
    {
        float speed, deltaTime;
        float y;
    } cases[] = {
        {0.1f, 0.5f, 3.0f + 1.01f * 0.05f},
        {10.0f, 1.0f, 3.0f + 1.01f}, // the factor 10 is clamped to 1: the target itself
        {0.1f, 0.0f, 3.0f},          // a frame without time does not move
    };
    for (const auto& c : cases)
    {
        motion->speed = c.speed;
        motion->offset = 0.99f;
        motion->direction = 1.0f;
        g_Engine.deltaTime = c.deltaTime;
        g_Engine.defaultTransform.position = Vector3{2.0f, 3.0f, 4.0f};
        Send(motion, "Update");
        EXPECT_EQ(motion->direction, -1.0f);
        EXPECT_FLOAT_EQ(motion->target.y, 3.0f + 1.01f) << c.speed;
        EXPECT_EQ(g_Engine.defaultTransform.position.x, 2.0f) << c.speed;
        EXPECT_FLOAT_EQ(g_Engine.defaultTransform.position.y, c.y) << c.speed;
        EXPECT_EQ(g_Engine.defaultTransform.position.z, 4.0f) << c.speed;
    }
}
