// The physics members on fake engine functions: the casts hand the engine
// their arguments in order with the defaults of the short forms, the single
// 2D casts return a record that started all zero, and the derived members of
// hits and collision reports choose the live body, then the live collider.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/Tests/ScriptComponentFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Swaps the engine's internal calls for plain functions, then checks both directions of the
// crossing between script members and engine. A test sets answers in g_PhysicsFake and calls a
// script member; the fake registered under that member's binding name writes its arguments as text
// into g_FakeWorld.calls, notes addresses and returns the prepared answer. The test then compares
// the log, the addresses and the returned value. Both globals are shared by the whole suite, so
// SetUp clears them before each test, and tests that call several members clear the log again in
// between. Bindings are registered once for the suite, before SetUp starts the runtime.
struct Ray;
// The fakes use these types only behind pointers, so they can stay incomplete. Each fake casts the
// pointer to the KavelEngine record of the same role before reading or writing fields, which
// relies on both sides having the same layout.
struct ScriptRaycastHit;
struct ScriptRaycastHit2D;

using namespace KavelEngine;
using component_fake::FakeDestroy;
using component_fake::FakeOf;
using component_fake::g_FakeWorld;
using component_fake::NewFakeComponent;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::RaisedBy;

namespace
{
// Stands for an unlimited cast distance and for the open ends of the 2D depth range, both in calls
// and when numbers are turned into text.
constexpr float kPhysicsTestInf = std::numeric_limits<float>::infinity();
// The engine raises with an empty message, the script side with the runtime's own.
bool PhysicsTestRaisedNull(const std::string& raised)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Whatever follows the colon and space is ignored, which lets one check accept both message
    // forms; an empty string gives false.
    return raised.rfind("System.NullReferenceException: ", 0) == 0;
}

// What the cast fakes answer.
struct PhysicsFakeAnswers
{
    // Returned by both single 2D cast fakes. It is independent of writeHit, so a test can report 5
    // hits while the record stays untouched.
    int32_t count = 0;
    // Decides whether the 2D cast fakes copy hit2D into the caller's record; false plays the part
    // of a cast through empty space.
    bool writeHit = false;
    RaycastHit2D hit2D{};
    bool hit3D = false;
    srt::Object* array = nullptr;
    // Kept only to be compared with an expected address and not read through, since the record may
    // be a local of a call that has already returned.
    const void* recordAddress = nullptr;
    // Sampled before the fake writes its answer, by the single 2D casts and by the body position
    // getter. Each of those calls overwrites it, so it must be checked before the next one.
    bool recordArrivedZero = false;
    // Address of the start point of a line cast or the target of a move, noted so that a test can
    // tell a copy from the caller's own variable.
    const void* operandAddress = nullptr;
    Vector2 position{};
};
// The registered fakes are plain functions without captures, so the answers they give and the
// addresses they see have to live in a global.
PhysicsFakeAnswers g_PhysicsFake;

std::string PhysicsTestNumber(float v)
{
    if (v == kPhysicsTestInf)
        return "inf";
    if (v == -kPhysicsTestInf)
        return "-inf";
    std::ostringstream out;
    out << v;
    return out.str();
}
// Commas join the components of one vector, while the cast fakes put semicolons between arguments.
// Origin (1,2,3) followed by direction (0,0,1) therefore reads "1,2,3;0,0,1".
std::string PhysicsTestText(const Vector3& v)
{
    return PhysicsTestNumber(v.x) + "," + PhysicsTestNumber(v.y) + "," + PhysicsTestNumber(v.z);
}
std::string PhysicsTestText(const Vector2& v)
{
    return PhysicsTestNumber(v.x) + "," + PhysicsTestNumber(v.y);
}
// Looks at raw bytes rather than field values, so reference fields and any padding count too. It
// is stricter than comparing floats with zero: -0.0f has its sign bit set and fails.
template <class R> bool PhysicsTestAllZero(const R& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::all_of(bytes, bytes + sizeof(R), [](unsigned char b) { return b == 0; });
}
// Appends to the same log the component fakes use, so an exact comparison of the log also shows
// any call those fakes recorded.
void PhysicsTestCall(std::string text)
{
    g_FakeWorld.calls.push_back(std::move(text));
}

// Logs distance, mask and trigger choice after the two vectors, with the trigger as its enum
// number. The hit record is neither read nor written; only its address is noted, and the answer
// comes from hit3D alone.
bool PhysicsFakeRaycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float distance,
                        int32_t mask, int32_t trigger)
{
    PhysicsTestCall("Raycast(" + PhysicsTestText(*reinterpret_cast<const Vector3*>(origin)) + ";" +
                    PhysicsTestText(*reinterpret_cast<const Vector3*>(direction)) + ";" + PhysicsTestNumber(distance) +
                    ";" + std::to_string(mask) + ";" + std::to_string(trigger) + ")");
    g_PhysicsFake.recordAddress = hit;
    return g_PhysicsFake.hit3D;
}
// Hands back the prepared array through ToBinding without looking inside it, so the test can
// compare identity and can also use null.
ScriptingObject* PhysicsFakeRaycastAll(const Vector3f* origin, const Vector3f* direction, float distance, int32_t mask,
                                       int32_t trigger)
{
    PhysicsTestCall("RaycastAll(" + PhysicsTestText(*reinterpret_cast<const Vector3*>(origin)) + ";" +
                    PhysicsTestText(*reinterpret_cast<const Vector3*>(direction)) + ";" + PhysicsTestNumber(distance) +
                    ";" + std::to_string(mask) + ";" + std::to_string(trigger) + ")");
    return ToBinding(g_PhysicsFake.array);
}
// Shared tail of the two single 2D cast fakes. The zero check has to come before the optional
// write, otherwise it would examine the fake's own answer instead of the record the script side
// passed in.
int32_t PhysicsFakeAnswer2D(ScriptRaycastHit2D* hit)
{
    auto& record = *reinterpret_cast<RaycastHit2D*>(hit);
    g_PhysicsFake.recordAddress = hit;
    g_PhysicsFake.recordArrivedZero = PhysicsTestAllZero(record);
    if (g_PhysicsFake.writeHit)
        record = g_PhysicsFake.hit2D;
    return g_PhysicsFake.count;
}
// Besides the logged arguments, this notes where the start point lives. The record's address is
// left out of the text because it differs from run to run; PhysicsFakeAnswer2D keeps it
// separately.
int32_t PhysicsFakeLinecast(const Vector2f* start, const Vector2f* end, int32_t mask, float minDepth, float maxDepth,
                            ScriptRaycastHit2D* hit)
{
    PhysicsTestCall("Linecast(" + PhysicsTestText(*reinterpret_cast<const Vector2*>(start)) + ";" +
                    PhysicsTestText(*reinterpret_cast<const Vector2*>(end)) + ";" + std::to_string(mask) + ";" +
                    PhysicsTestNumber(minDepth) + ";" + PhysicsTestNumber(maxDepth) + ")");
    g_PhysicsFake.operandAddress = start;
    return PhysicsFakeAnswer2D(hit);
}
// Puts distance and mask before the depth range, matching the parameter order. Unlike the line
// cast fake it leaves operandAddress alone, so that field still holds the value of an earlier
// call.
int32_t PhysicsFakeRaycast2D(const Vector2f* origin, const Vector2f* direction, float distance, int32_t mask,
                             float minDepth, float maxDepth, ScriptRaycastHit2D* hit)
{
    PhysicsTestCall("Raycast2D(" + PhysicsTestText(*reinterpret_cast<const Vector2*>(origin)) + ";" +
                    PhysicsTestText(*reinterpret_cast<const Vector2*>(direction)) + ";" + PhysicsTestNumber(distance) +
                    ";" + std::to_string(mask) + ";" + PhysicsTestNumber(minDepth) + ";" + PhysicsTestNumber(maxDepth) +
                    ")");
    return PhysicsFakeAnswer2D(hit);
}
// The leading :: picks the global Ray of the binding signature; the cast then reads it as
// KavelEngine::Ray, whose origin and direction are logged.
ScriptingObject* PhysicsFakeIntersectionAll(const ::Ray* ray, float distance, int32_t mask)
{
    const auto& r = *reinterpret_cast<const KavelEngine::Ray*>(ray);
    PhysicsTestCall("GetRayIntersectionAll(" + PhysicsTestText(r.origin) + ";" + PhysicsTestText(r.direction) + ";" +
                    PhysicsTestNumber(distance) + ";" + std::to_string(mask) + ")");
    return ToBinding(g_PhysicsFake.array);
}
// FakeOf's result is dropped, so the call matters only for what it does with self, and it comes
// before any access to out. The incoming value is checked for zero before the prepared position
// replaces it.
void PhysicsFakeGetPosition(ScriptingObject* self, Vector2f* out)
{
    FakeOf(self);
    auto& position = *reinterpret_cast<Vector2*>(out);
    g_PhysicsFake.recordArrivedZero = PhysicsTestAllZero(position);
    position = g_PhysicsFake.position;
}
// The body's name goes into the text, so the log shows which body was moved as well as where to.
void PhysicsFakeMovePosition(ScriptingObject* self, const Vector2f* target)
{
    PhysicsTestCall("MovePosition(" + FakeOf(self).name + ";" +
                    PhysicsTestText(*reinterpret_cast<const Vector2*>(target)) + ")");
    g_PhysicsFake.operandAddress = target;
}

class PhysicsApiTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the first test of the suite. The strings are complete
    // lookup names and don't follow one pattern: the position getter has INTERNAL_ without CALL_,
    // so a name can't be derived from its neighbours.
    static void SetUpTestSuite()
    {
        component_fake::RegisterComponentFakes();
        srt::RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_Internal_Raycast", &PhysicsFakeRaycast);
        srt::RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_RaycastAll", &PhysicsFakeRaycastAll);
        srt::RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Linecast", &PhysicsFakeLinecast);
        srt::RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &PhysicsFakeRaycast2D);
        srt::RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                                  &PhysicsFakeIntersectionAll);
        srt::RegisterInternalCall("KavelEngine.Rigidbody2D::INTERNAL_get_position", &PhysicsFakeGetPosition);
        srt::RegisterInternalCall("KavelEngine.Rigidbody2D::INTERNAL_CALL_MovePosition", &PhysicsFakeMovePosition);
    }
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a runtime that
    // did not start. The log is cleared after the start, which also removes anything recorded
    // while starting.
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_FakeWorld.calls.clear();
        // Replaces the whole struct, so a hit, array or address from the previous test can't
        // satisfy a check in this one.
        g_PhysicsFake = {};
    }

    // A 2D collider with its transform and, when asked, an attached body with its own.
    struct Shape2D
    {
        Collider2D* collider;
        Transform* colliderTransform;
        // This and bodyTransform stay null when MakeShape2D is asked for no body.
        Rigidbody2D* body;
        Transform* bodyTransform;
    };
    // Collider and body get different transforms, so the transform a hit reports reveals which of
    // the two it was taken from.
    static Shape2D MakeShape2D(bool withBody)
    {
        Shape2D shape{};
        shape.collider = NewFakeComponent<Collider2D>("collider");
        shape.colliderTransform = NewFakeComponent<Transform>("colliderTransform");
        FakeOf(ToBinding(shape.collider)).transform = shape.colliderTransform;
        if (withBody)
        {
            shape.body = NewFakeComponent<Rigidbody2D>("body");
            shape.bodyTransform = NewFakeComponent<Transform>("bodyTransform");
            FakeOf(ToBinding(shape.body)).transform = shape.bodyTransform;
            // The body is attached to the collider, not to a hit. A hit record that holds only the
            // collider can therefore still reach the body and its transform.
            FakeOf(ToBinding(shape.collider)).attachedBody = shape.body;
        }
        return shape;
    }
};
} // namespace

// Every cast reaches its binding with the arguments in order; the 3D short
// forms add trigger choice 0, the 2D short forms the whole depth range.
TEST_F(PhysicsApiTest, CastsPassTheirArgumentsInOrderWithTheShortFormsDefaults)
{
    // The components and the later numbers are chosen so that swapped arguments change the logged
    // text. The ray carries the same origin and direction as the separate vectors, so both kinds
    // of overload must produce the same beginning.
    const Vector3 origin{1, 2, 3};
    const Vector3 direction{0, 0, 1};
    const KavelEngine::Ray ray{origin, direction};
    const Vector2 from{1, 2};
    const Vector2 to{5, 6};
    RaycastHit hit{};
    // Pairs one call with the single log entry it must cause. The closures capture the locals by
    // reference and run within this test, while those locals still exist.
    struct Case
    {
        std::function<void()> call;
        std::string expected;
    };
    // The last number of a 3D entry is the trigger choice: Collide logs 2, Ignore logs 1, and a
    // short form logs 0 for UseGlobal. RaycastAll(ray, 5.0f, 6) thus ends in "5;6;0".
    // Linecast(from, to, 3) names no depths and ends in "3;-inf;inf", while explicit depths -1 and
    // 2 give "3;-1;2".
    const Case cases[] = {
        {[&] { Physics::Raycast(origin, direction, hit, 10.0f, 5, QueryTriggerInteraction::Collide); },
         "Raycast(1,2,3;0,0,1;10;5;2)"},
        {[&] { Physics::Raycast(ray, hit, 20.0f, 7, QueryTriggerInteraction::Ignore); }, "Raycast(1,2,3;0,0,1;20;7;1)"},
        {[&] { Physics::Raycast(ray, hit, kPhysicsTestInf, -1); }, "Raycast(1,2,3;0,0,1;inf;-1;0)"},
        {[&] { Physics::RaycastAll(origin, direction, 3.0f, 9, QueryTriggerInteraction::Collide); },
         "RaycastAll(1,2,3;0,0,1;3;9;2)"},
        {[&] { Physics::RaycastAll(ray, 4.0f, 8, QueryTriggerInteraction::Ignore); }, "RaycastAll(1,2,3;0,0,1;4;8;1)"},
        {[&] { Physics::RaycastAll(ray, 5.0f, 6); }, "RaycastAll(1,2,3;0,0,1;5;6;0)"},
        {[&] { Physics2D::Linecast(from, to, 3); }, "Linecast(1,2;5,6;3;-inf;inf)"},
        {[&] { Physics2D::Linecast(from, to, 3, -1.0f, 2.0f); }, "Linecast(1,2;5,6;3;-1;2)"},
        {[&] { Physics2D::Raycast(from, to, 7.0f, 4); }, "Raycast2D(1,2;5,6;7;4;-inf;inf)"},
        {[&] { Physics2D::Raycast(from, to, 7.0f, 4, 0.5f, 1.5f); }, "Raycast2D(1,2;5,6;7;4;0.5;1.5)"},
        {[&] { Physics2D::GetRayIntersectionAll(ray, 8.0f, 2); }, "GetRayIntersectionAll(1,2,3;0,0,1;8;2)"},
    };
    for (const Case& c : cases)
    {
        // Clearing for each case lets the comparison with a one-element vector prove that the call
        // reached one binding once and logged nothing else.
        g_FakeWorld.calls.clear();
        c.call();
        EXPECT_EQ(g_FakeWorld.calls, std::vector<std::string>{c.expected});
    }
}

// The single 3D cast fills the caller's record and returns the engine's
// answer; the all-hits casts return the engine's array as it is.
TEST_F(PhysicsApiTest, ThreeDimensionalCastsHandOverTheCallersRecordAndTheEnginesArray)
{
    RaycastHit hit{};
    // Trying both answers rules out a member that returns a constant. The address check shows that
    // the engine receives the caller's own record, not a temporary that would need copying back.
    for (bool answer : {false, true})
    {
        g_PhysicsFake.hit3D = answer;
        EXPECT_EQ(Physics::Raycast(KavelEngine::Ray{}, hit, 1.0f, 1), answer);
        EXPECT_EQ(g_PhysicsFake.recordAddress, &hit);
    }
    // The comparison is by pointer, so a copied array with equal contents would fail. The null
    // answer after it must also come back as null, not as an empty array.
    auto* hits = static_cast<srt::Array<RaycastHit>*>(srt::ArrayNew(srt::ClassOf<RaycastHit>(), 2));
    g_PhysicsFake.array = hits;
    EXPECT_EQ(Physics::RaycastAll(KavelEngine::Ray{}, 1.0f, 1), hits);
    g_PhysicsFake.array = nullptr;
    EXPECT_EQ(Physics::RaycastAll(KavelEngine::Ray{}, 1.0f, 1), nullptr);
}

// Over empty space the engine leaves the record alone, so the cast returns
// all zero bytes whatever count it reports; a hit comes back as written.
TEST_F(PhysicsApiTest, SingleTwoDimensionalCastsStartFromAnAllZeroRecord)
{
    // With writeHit still false, the count is the only thing that varies. Even 5 or -1 must not
    // make the cast alter or fill the record, so the returned bytes stay zero and the collider
    // reads as null.
    for (int32_t count : {0, 1, 5, -1})
    {
        g_PhysicsFake.count = count;
        const RaycastHit2D line = Physics2D::Linecast(Vector2{0, 0}, Vector2{10, 0}, -1);
        EXPECT_TRUE(g_PhysicsFake.recordArrivedZero);
        EXPECT_TRUE(PhysicsTestAllZero(line)) << count;
        EXPECT_EQ(line.get_collider(), nullptr);
        EXPECT_EQ(line.get_fraction(), 0.0f);
        const RaycastHit2D ray = Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, 10.0f, -1);
        EXPECT_TRUE(g_PhysicsFake.recordArrivedZero);
        EXPECT_TRUE(PhysicsTestAllZero(ray)) << count;
    }
    // The start crosses as a local copy.
    const Vector2 start{3, 4};
    // Calling the internal form directly exposes both addresses: out must reach the engine as the
    // caller's own record, while the start must not be the caller's variable.
    RaycastHit2D out{};
    Physics2D::Internal_Linecast(start, Vector2{5, 4}, 1, 0.0f, 1.0f, out);
    EXPECT_NE(g_PhysicsFake.operandAddress, &start);
    EXPECT_EQ(g_PhysicsFake.recordAddress, &out);

    Shape2D shape = MakeShape2D(false);
    g_PhysicsFake.writeHit = true;
    g_PhysicsFake.count = 1;
    // Every group has its own values so that a getter reading the wrong field shows up. The point
    // is the second pair, so its x is 2 and not the 1 of the first pair; the normal's x is -1 and
    // the fraction is 0.25, not the 2.0 before it.
    g_PhysicsFake.hit2D = RaycastHit2D{{1, 1}, {2, 0}, {-1, 0}, 2.0f, 0.25f, shape.collider};
    const RaycastHit2D found = Physics2D::Linecast(Vector2{0, 0}, Vector2{8, 0}, -1);
    EXPECT_EQ(found.get_collider(), Ref<Collider2D>(shape.collider));
    EXPECT_EQ(found.get_point().x, 2.0f);
    EXPECT_EQ(found.get_normal().x, -1.0f);
    EXPECT_EQ(found.get_fraction(), 0.25f);
}

// A hit reports its live body's transform, else its live collider's, else
// nothing; a destroyed collider counts as none.
TEST_F(PhysicsApiTest, TwoDimensionalHitsTakeTheLiveBodyThenTheLiveCollider)
{
    Shape2D withBody = MakeShape2D(true);
    // Only the collider is set; the rest of the record stays zero. Body and transform must
    // therefore be found through the collider.
    RaycastHit2D hit{};
    hit.m_Collider = withBody.collider;
    EXPECT_EQ(hit.get_rigidbody(), Ref<Rigidbody2D>(withBody.body));
    EXPECT_EQ(hit.get_transform(), Ref<Transform>(withBody.bodyTransform));
    // The hit itself isn't changed, yet its next answers differ: liveness is checked at each call,
    // and the transform falls back from the body's to the collider's.
    FakeDestroy(withBody.body);
    EXPECT_EQ(hit.get_rigidbody(), nullptr);
    EXPECT_EQ(hit.get_transform(), Ref<Transform>(withBody.colliderTransform));

    Shape2D alone = MakeShape2D(false);
    hit.m_Collider = alone.collider;
    EXPECT_EQ(hit.get_rigidbody(), nullptr);
    EXPECT_EQ(hit.get_transform(), Ref<Transform>(alone.colliderTransform));

    FakeDestroy(alone.collider);
    // Cleared after the destruction so that the final check covers the getters alone, first with a
    // destroyed collider and then with a null one.
    g_FakeWorld.calls.clear();
    EXPECT_EQ(hit.get_rigidbody(), nullptr);
    EXPECT_EQ(hit.get_transform(), nullptr);
    hit.m_Collider = nullptr;
    EXPECT_EQ(hit.get_rigidbody(), nullptr);
    EXPECT_EQ(hit.get_transform(), nullptr);
    EXPECT_EQ(g_FakeWorld.calls, std::vector<std::string>{}) << "no engine call without a live collider";
}

// Collision reports take the live rigid body, else the collider, for their
// transform, game object and the deprecated other; with both absent the
// transform and game object raise. The deprecated velocities never differ.
TEST_F(PhysicsApiTest, CollisionReportsChooseTheLiveBodyElseTheCollider)
{
    // Destroyed and Null are separate because a destroyed object still leaves a non-null pointer
    // in the report. Both must count as absent when the transform and game object are chosen.
    enum class Part
    {
        Live,
        Destroyed,
        Null
    };
    struct Case
    {
        Part body;
        Part collider;
        const char* chosen; // "body", "collider" or null for a raise
    };
    // A live body wins whatever the collider is, so Live/Null still expects "body". Destroyed/Live
    // expects "collider", which a plain null test on the body would get wrong.
    const Case cases[] = {
        {Part::Live, Part::Live, "body"},         {Part::Destroyed, Part::Live, "collider"},
        {Part::Null, Part::Live, "collider"},     {Part::Live, Part::Null, "body"},
        {Part::Null, Part::Null, nullptr},        {Part::Destroyed, Part::Destroyed, nullptr},
        {Part::Null, Part::Destroyed, nullptr},
    };
    for (const Case& c : cases)
    {
        auto* body = NewFakeComponent<Rigidbody>("body");
        auto* collider = NewFakeComponent<Collider>("collider");
        auto* body2D = NewFakeComponent<Rigidbody2D>("body");
        auto* collider2D = NewFakeComponent<Collider2D>("collider");
        auto* bodyTransform = NewFakeComponent<Transform>("bodyTransform");
        auto* colliderTransform = NewFakeComponent<Transform>("colliderTransform");
        auto* bodyObject = NewFakeComponent<GameObject>("bodyObject");
        auto* colliderObject = NewFakeComponent<GameObject>("colliderObject");
        // The 2D and 3D bodies share one transform and one game object, and so do the two
        // colliders below. One expected pointer per case then serves both kinds of report.
        for (KavelEngine::Object* o : {static_cast<KavelEngine::Object*>(body), static_cast<KavelEngine::Object*>(body2D)})
        {
            FakeOf(ToBinding(o)).transform = bodyTransform;
            FakeOf(ToBinding(o)).gameObject = bodyObject;
        }
        for (KavelEngine::Object* o :
             {static_cast<KavelEngine::Object*>(collider), static_cast<KavelEngine::Object*>(collider2D)})
        {
            FakeOf(ToBinding(o)).transform = colliderTransform;
            FakeOf(ToBinding(o)).gameObject = colliderObject;
        }
        auto* collision = static_cast<Collision*>(srt::ObjectNew(srt::ClassOf<Collision>()));
        auto* collision2D = static_cast<Collision2D*>(srt::ObjectNew(srt::ClassOf<Collision2D>()));
        // Destruction comes before the fields are filled, but the pointer is still stored below.
        // Only Part::Null leaves a field empty.
        if (c.body == Part::Destroyed)
        {
            FakeDestroy(body);
            FakeDestroy(body2D);
        }
        if (c.collider == Part::Destroyed)
        {
            FakeDestroy(collider);
            FakeDestroy(collider2D);
        }
        collision->m_Rigidbody = c.body == Part::Null ? nullptr : body;
        collision->m_Collider = c.collider == Part::Null ? nullptr : collider;
        collision2D->m_Rigidbody = c.body == Part::Null ? nullptr : body2D;
        collision2D->m_Collider = c.collider == Part::Null ? nullptr : collider2D;
        // Velocity and impulse get different nonzero values, so a velocity getter that read the
        // impulse would be noticed, and the zero force can't be either field passed through.
        collision->m_RelativeVelocity = Vector3{1.5f, -2.0f, 3.0f};
        collision->m_Impulse = Vector3{9, 9, 9};

        // The numbers follow the enum order, body first: "1/0" in a failure message means a
        // destroyed body with a live collider.
        const std::string label = std::to_string(static_cast<int>(c.body)) + "/" + std::to_string(static_cast<int>(c.collider));
        if (c.chosen == nullptr)
        {
            EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { collision->get_transform(); }))) << label;
            EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { collision->get_gameObject(); }))) << label;
            EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { collision2D->get_transform(); }))) << label;
            EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { collision2D->get_gameObject(); }))) << label;
            // The deprecated other has no raise of its own here: when no body is live it answers
            // the collider field as it stands, even if that is null or destroyed.
            EXPECT_EQ(collision->get_other().object(), collision->m_Collider.object()) << label;
        }
        else
        {
            const bool tookBody = std::string(c.chosen) == "body";
            Transform* transform = tookBody ? bodyTransform : colliderTransform;
            GameObject* gameObject = tookBody ? bodyObject : colliderObject;
            EXPECT_EQ(collision->get_transform().object(), transform) << label;
            EXPECT_EQ(collision->get_gameObject().object(), gameObject) << label;
            EXPECT_EQ(collision2D->get_transform().object(), transform) << label;
            EXPECT_EQ(collision2D->get_gameObject().object(), gameObject) << label;
            // Both branches are cast to Component because Rigidbody and Collider pointers have no
            // common type for the conditional operator.
            EXPECT_EQ(collision->get_other().object(),
                      tookBody ? static_cast<Component*>(body) : static_cast<Component*>(collider))
                << label;
        }
        // Comparing bytes demands the same bits in all three components, which is stricter than
        // comparing the floats by value.
        const Vector3 impact = collision->get_impactVelocity();
        const Vector3 relative = collision->get_relativeVelocity();
        EXPECT_EQ(std::memcmp(&impact, &relative, sizeof(Vector3)), 0);
        EXPECT_TRUE(PhysicsTestAllZero(collision->get_zeroForce()));
    }
}

// A collision's enumerator walks its contacts as boxed records; a report
// without contacts raises.
TEST_F(PhysicsApiTest, CollisionEnumeratorWalksTheContacts)
{
    // A new report has no contact array yet, so asking for its enumerator must raise at once
    // rather than give an empty walk.
    auto* collision = static_cast<Collision*>(srt::ObjectNew(srt::ClassOf<Collision>()));
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { collision->GetEnumerator(); })));
    collision->m_Contacts = static_cast<srt::Array<ContactPoint>*>(srt::ArrayNew(srt::ClassOf<ContactPoint>(), 2));
    (*collision->m_Contacts)[0].m_Separation = 0.5f;
    (*collision->m_Contacts)[1].m_ThisColliderID = 42;
    // MoveNext has to succeed before each get_Current. Every current value is a boxed
    // ContactPoint, which is unboxed and copied into the vector.
    srt::Object* enumerator = collision->GetEnumerator();
    std::vector<ContactPoint> seen;
    while (srt::IEnumerator::MoveNext(enumerator))
        seen.push_back(*static_cast<ContactPoint*>(srt::ObjectUnbox(srt::IEnumerator::get_Current(enumerator))));
    // Stops the test if the count is wrong, since the next lines index the vector. Each contact
    // was marked in a different field, so the values also prove the order of the walk.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_Separation, 0.5f);
    EXPECT_EQ(seen[1].m_ThisColliderID, 42);
}

// The controller hit's flag is a word the setter writes as 0 or 1; its
// derived members ask the collider, which must be there.
TEST_F(PhysicsApiTest, ControllerHitFlagAndCollider)
{
    auto* hit = static_cast<ControllerColliderHit*>(srt::ObjectNew(srt::ClassOf<ControllerColliderHit>()));
    hit->set_flag(true);
    EXPECT_TRUE(hit->get_flag());
    EXPECT_EQ(hit->m_Flag, 1);
    hit->set_flag(false);
    EXPECT_FALSE(hit->get_flag());
    EXPECT_EQ(hit->m_Flag, 0);
    // Written directly, past the setter. A word other than 0 or 1 must still read as true, so the
    // getter can't be a comparison with 1.
    hit->m_Flag = 7;
    EXPECT_TRUE(hit->get_flag());

    // No collider has been set yet, so each derived member must raise instead of answering null.
    // This differs from RaycastHit2D, whose getters answer null without a collider.
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { hit->get_rigidbody(); })));
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { hit->get_gameObject(); })));
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { hit->get_transform(); })));
    // Calling through a null Ref must raise the script exception before the setter writes to the
    // field.
    Ref<ControllerColliderHit> none = nullptr;
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { none->set_flag(true); })));

    auto* collider = NewFakeComponent<Collider>("collider");
    auto* body = NewFakeComponent<Rigidbody>("body");
    auto* transform = NewFakeComponent<Transform>("transform");
    auto* gameObject = NewFakeComponent<GameObject>("gameObject");
    FakeOf(ToBinding(collider)).attachedBody = body;
    FakeOf(ToBinding(collider)).transform = transform;
    FakeOf(ToBinding(collider)).gameObject = gameObject;
    hit->m_Collider = collider;
    EXPECT_EQ(hit->get_rigidbody().object(), body);
    EXPECT_EQ(hit->get_transform().object(), transform);
    EXPECT_EQ(hit->get_gameObject().object(), gameObject);
    // A destroyed collider is passed on; the engine raises.
    FakeDestroy(collider);
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { hit->get_rigidbody(); })));
}

// Boxed records answer each registered getter as the record itself does.
TEST_F(PhysicsApiTest, BoxedAndUnboxedHitRecordsAnswerAlike)
{
    // The shape has a body, so the 2D record's derived getters have a live body and a separate
    // transform to find, not just null on both sides.
    Shape2D shape = MakeShape2D(true);
    auto* collider = NewFakeComponent<Collider>("collider3D");
    RaycastHit hit{{1, 2, 3}, {0, 1, 0}, 4, 5.5f, {0.25f, 0.5f}, collider};
    RaycastHit2D hit2D{{9, 9}, {1, 2}, {0, -1}, 3.0f, 0.75f, shape.collider};
    srt::Object* boxed = srt::ValueBox(srt::ClassOf<RaycastHit>(), &hit);
    srt::Object* boxed2D = srt::ValueBox(srt::ClassOf<RaycastHit2D>(), &hit2D);
    // Finds a getter by name with no parameters and invokes it on the boxed record, the way a
    // caller without the C++ type would. A script exception arrives through the out pointer, so it
    // is checked explicitly. The checks are EXPECT because ASSERT can't be used in a lambda that
    // returns a value.
    auto call = [](srt::Object* target, const srt::Class* klass, const char* name)
    {
        const srt::Method* method = srt::ClassGetMethodByName(klass, name, 0);
        EXPECT_NE(method, nullptr) << name;
        srt::Object* exception = nullptr;
        srt::Object* result = srt::MethodInvoke(method, target, nullptr, &exception, false);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    };
    // Compares the unboxed bytes with the direct answer, which works for single floats as well as
    // vectors. Getters that return objects aren't boxed, so those are compared by pointer instead.
    auto sameVector = [](srt::Object* boxedValue, const auto& value)
    { return std::memcmp(srt::ObjectUnbox(boxedValue), &value, sizeof(value)) == 0; };
    EXPECT_TRUE(sameVector(call(boxed, srt::ClassOf<RaycastHit>(), "get_point"), hit.get_point()));
    EXPECT_TRUE(sameVector(call(boxed, srt::ClassOf<RaycastHit>(), "get_normal"), hit.get_normal()));
    EXPECT_TRUE(sameVector(call(boxed, srt::ClassOf<RaycastHit>(), "get_distance"), hit.get_distance()));
    EXPECT_EQ(call(boxed, srt::ClassOf<RaycastHit>(), "get_collider"), hit.get_collider().object());
    const srt::Class* k2 = srt::ClassOf<RaycastHit2D>();
    EXPECT_TRUE(sameVector(call(boxed2D, k2, "get_point"), hit2D.get_point()));
    EXPECT_TRUE(sameVector(call(boxed2D, k2, "get_normal"), hit2D.get_normal()));
    EXPECT_TRUE(sameVector(call(boxed2D, k2, "get_fraction"), hit2D.get_fraction()));
    EXPECT_EQ(call(boxed2D, k2, "get_collider"), hit2D.get_collider().object());
    EXPECT_EQ(call(boxed2D, k2, "get_rigidbody"), hit2D.get_rigidbody().object());
    EXPECT_EQ(call(boxed2D, k2, "get_transform"), hit2D.get_transform().object());
    // Ties the result to the known body transform; the comparisons above would also pass if both
    // roads gave the same wrong object.
    EXPECT_EQ(hit2D.get_transform().object(), shape.bodyTransform);
}

// A body's position starts from zero and comes back as the engine wrote it;
// a move hands over the address of a copy; a destroyed body raises.
TEST_F(PhysicsApiTest, BodiesReadAndMoveThroughTheirAddresses)
{
    // The fake first checks that the output arrived as zero and then writes (4.5, -2), so both the
    // starting value and the way back are covered by one read.
    auto* body = NewFakeComponent<Rigidbody2D>("body");
    g_PhysicsFake.position = Vector2{4.5f, -2.0f};
    const Vector2 position = body->get_position();
    EXPECT_TRUE(g_PhysicsFake.recordArrivedZero);
    EXPECT_EQ(position.x, 4.5f);
    EXPECT_EQ(position.y, -2.0f);

    const Vector2 target{7, 8};
    body->MovePosition(target);
    EXPECT_EQ(g_FakeWorld.calls, std::vector<std::string>{"MovePosition(body;7,8)"});
    EXPECT_NE(g_PhysicsFake.operandAddress, &target);

    // The C++ pointer remains usable after this; only the engine side counts as gone. Both members
    // must then raise rather than return a zero position or skip the move silently.
    FakeDestroy(body);
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { body->get_position(); })));
    EXPECT_TRUE(PhysicsTestRaisedNull(RaisedBy([&] { body->MovePosition(target); })));
}

// The deprecated collision members carry their texts, and the full cast
// forms their documented defaults, in parameter order.
TEST_F(PhysicsApiTest, DeprecatedMembersAndDefaultsAreAnnotated)
{
    // Returns the texts of one kind of annotation in the order they are stored on the method. A
    // method that can't be found gives "missing", which keeps a wrong name or arity apart from a
    // method that has no such annotation. Default values are read as strings, so an infinite
    // distance appears as the text "Mathf.Infinity", not as a number.
    auto texts = [](const srt::Class* klass, const char* name, int arity, const srt::Class* annotation)
    {
        std::vector<std::string> found;
        const srt::Method* method = srt::ClassGetMethodByName(klass, name, arity);
        if (method == nullptr)
            return std::vector<std::string>{"missing"};
        for (const srt::Attribute& a : method->attributes)
        {
            if (a.klass != annotation)
                continue;
            srt::Object* made = a.create();
            if (annotation == srt::ClassOf<kvapi::ObsoleteAttribute>())
                found.push_back(srt::StringToUTF8(static_cast<kvapi::ObsoleteAttribute*>(made)->get_Message()));
            else
                found.push_back(srt::StringToUTF8(
                    static_cast<srt::String*>(static_cast<DefaultArgumentAttribute*>(made)->get_value())));
        }
        return found;
    };
    const srt::Class* obsolete = srt::ClassOf<kvapi::ObsoleteAttribute>();
    const srt::Class* defaults = srt::ClassOf<DefaultArgumentAttribute>();
    // Checks that the C++ class in kvapi is known to the runtime under its System name.
    EXPECT_EQ(srt::ClassGetFullName(obsolete), "System.ObsoleteAttribute");
    EXPECT_EQ(texts(srt::ClassOf<Collision>(), "get_impactVelocity", 0, obsolete),
              std::vector<std::string>{"Use Collision.relativeVelocity instead."});
    EXPECT_EQ(texts(srt::ClassOf<Collision>(), "get_zeroForce", 0, obsolete),
              std::vector<std::string>{"Will always return zero."});
    EXPECT_EQ(texts(srt::ClassOf<Collision>(), "get_other", 0, obsolete),
              std::vector<std::string>{"Please use Collision.rigidbody, Collision.transform or Collision.collider instead"});
    EXPECT_EQ(texts(srt::ClassOf<Collision>(), "get_relativeVelocity", 0, obsolete), std::vector<std::string>{});
    // One list fits three full forms, since the arity only changes with how the ray is passed and
    // whether there is a hit record. Raycast with 6 parameters takes origin, direction and hit
    // before the defaults, and with 5 takes ray and hit. The form with 4 has no trigger parameter
    // and carries no default annotations.
    const std::vector<std::string> cast3D{"Mathf.Infinity", "DefaultRaycastLayers", "QueryTriggerInteraction.UseGlobal"};
    EXPECT_EQ(texts(srt::ClassOf<Physics>(), "Raycast", 6, defaults), cast3D);
    EXPECT_EQ(texts(srt::ClassOf<Physics>(), "Raycast", 5, defaults), cast3D);
    EXPECT_EQ(texts(srt::ClassOf<Physics>(), "Raycast", 4, defaults), std::vector<std::string>{});
    EXPECT_EQ(texts(srt::ClassOf<Physics>(), "RaycastAll", 5, defaults), cast3D);
    EXPECT_EQ(texts(srt::ClassOf<Physics2D>(), "Linecast", 5, defaults),
              (std::vector<std::string>{"DefaultRaycastLayers", "-Mathf.Infinity", "Mathf.Infinity"}));
    EXPECT_EQ(texts(srt::ClassOf<Physics2D>(), "Raycast", 6, defaults),
              (std::vector<std::string>{"Mathf.Infinity", "DefaultRaycastLayers", "-Mathf.Infinity", "Mathf.Infinity"}));
}

// The Physics2D class initialiser has not run before the first static member
// and runs once however many are called.
TEST_F(PhysicsApiTest, TheTwoDimensionalClassInitialiserRunsOnce)
{
    // Other tests in this suite call Physics2D members, which would already have run the
    // initialiser in this process. A fresh process makes the null check before the first call
    // meaningful whatever the test order.
    ExpectInFreshProcess(
        []
        {
            ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
            EXPECT_EQ(Physics2D::m_LastDisabledRigidbody2D, nullptr);
            Physics2D::Linecast(Vector2{0, 0}, Vector2{1, 0}, -1);
            // The pointer is kept because it serves as the mark of a run: a second initialisation
            // that made a new list would change it, and the last check would fail. The calls in
            // between take different entry points, including an internal one.
            srt::List<Ref<Rigidbody2D>>* list = Physics2D::m_LastDisabledRigidbody2D;
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->_size, 0);
            Physics2D::Raycast(Vector2{0, 0}, Vector2{1, 0}, 1.0f, -1);
            Physics2D::GetRayIntersectionAll(KavelEngine::Ray{}, 1.0f, -1);
            RaycastHit2D hit{};
            Physics2D::Internal_Raycast(Vector2{0, 0}, Vector2{1, 0}, 1.0f, -1, 0.0f, 1.0f, hit);
            EXPECT_EQ(Physics2D::m_LastDisabledRigidbody2D, list);
        },
        [] {});
}
