// The 2D bindings' native side, called through the names they are registered
// under, with stand-in script objects: a header and the native pointer where
// the runtime keeps it.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Physics/Physics2DBindings.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstddef>
#include <limits>
#include <string>

using namespace physics_test;

namespace
{
// What a script object looks like to the engine: a header, then the
// native object's pointer.
struct StandInWrapper2D
{
    // The bindings read the native pointer right behind the header. The header size must therefore
    // be a multiple of a pointer's alignment, or padding would push the next field off that place.
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

using LinecastBinding = int32_t(const Vector2f*, const Vector2f*, int32_t, float, float, ScriptRaycastHit2D*);
using RaycastBinding = int32_t(const Vector2f*, const Vector2f*, float, int32_t, float, float, ScriptRaycastHit2D*);
using GetPositionBinding = void(ScriptingObjectPtr, Vector2f*);
using MovePositionBinding = void(ScriptingObjectPtr, const Vector2f*);
using AttachedRigidbodyBinding = ScriptingObjectPtr(ScriptingObjectPtr);

constexpr const char* kLinecastName = "KavelEngine.Physics2D::INTERNAL_CALL_Internal_Linecast";
constexpr const char* kRaycastName = "KavelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast";
// This one is checked for its registration only; it has no signature alias above and is not
// called.
constexpr const char* kRayIntersectionName = "KavelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll";
constexpr const char* kGetPositionName = "KavelEngine.Rigidbody2D::INTERNAL_get_position";
constexpr const char* kMovePositionName = "KavelEngine.Rigidbody2D::INTERNAL_CALL_MovePosition";
constexpr const char* kAttachedRigidbodyName = "KavelEngine.Collider2D::get_attachedRigidbody";

// Finds a binding by name and passes the type id of the expected signature with it. F must be the
// exact function type of the binding, because the cast itself checks nothing.
template <class F> F* Binding2D(const char* name)
{
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
}

class Physics2DBindingsTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        // The families have to be on the list before the next call registers what the list holds;
        // without them the names above would not resolve.
        AddPhysics2DBindingFamilies();
        RegisterBindingList();
    }
    // The object's stand-in script object, which the wrapper lookup returns.
    ScriptingObjectPtr WrapperOf(Object& object)
    {
        m_Wrappers.push_back(std::make_unique<StandInWrapper2D>());
        m_Wrappers.back()->native = &object;
        const auto wrapper = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
        // Links the object back to its wrapper. A binding that returns an object, such as the
        // attached rigid body, then gives this very pointer, which the tests compare.
        object.SetManagedWrapper(wrapper);
        return wrapper;
    }
    // A stand-in whose native object is gone.
    ScriptingObjectPtr DeadWrapper()
    {
        m_Wrappers.push_back(std::make_unique<StandInWrapper2D>());
        return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    }

    // Freed with the fixture, after TearDown has destroyed the 2D objects that still point at
    // these wrappers.
    std::vector<std::unique_ptr<StandInWrapper2D>> m_Wrappers;
};
} // namespace

TEST_F(Physics2DBindingsTest, TheSixBindingsAreRegisteredUnderTheirScriptingNames)
{
    // Held as std::string so that std::find compares the text and not the addresses.
    std::vector<std::string> names;
    for (const BindingRegistration& registration : GetBindingRegistrations())
        names.push_back(registration.name);
    for (const char* name : {kLinecastName, kRaycastName, kRayIntersectionName, kGetPositionName, kMovePositionName,
                             kAttachedRigidbodyName})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_NE(Binding2D<LinecastBinding>(kLinecastName), nullptr);
    EXPECT_NE(Binding2D<RaycastBinding>(kRaycastName), nullptr);
    EXPECT_NE(Binding2D<GetPositionBinding>(kGetPositionName), nullptr);
    EXPECT_NE(Binding2D<MovePositionBinding>(kMovePositionName), nullptr);
    EXPECT_NE(Binding2D<AttachedRigidbodyBinding>(kAttachedRigidbodyName), nullptr);

    // Script code reads these records by layout, so sizes and offsets are fixed. The fraction at
    // 28 takes 4 bytes, the collider pointer follows at 32 and takes 8, which ends the record at
    // 40.
    EXPECT_EQ(sizeof(ScriptRaycastHit2D), 40u);
    EXPECT_EQ(offsetof(ScriptRaycastHit2D, collider), 32u);
    EXPECT_EQ(offsetof(ScriptRaycastHit2D, fraction), 28u);
    EXPECT_EQ(sizeof(ScriptContactPoint2D), 32u);
}

TEST_F(Physics2DBindingsTest, QueriesFillTheRecordOnlyWhenTheyHit)
{
    BoxCollider2D& box = MakeStaticBox("Box", Vector3f(5, 0, 0));
    const ScriptingObjectPtr boxWrapper = WrapperOf(box);
    const float inf = std::numeric_limits<float>::infinity();
    ScriptRaycastHit2D hit;
    // Marker values: a query that misses must leave the record as it was.
    hit.distance = 123.0f;
    hit.collider = nullptr;
    // The box is 1 by 1 around (5, 0) and reaches up to y = 0.5, so a line at y = 3 passes above
    // it.
    const Vector2f start(0, 3);
    const Vector2f end(10, 3);
    // A mask of -1 has every layer bit set, and the infinities leave the range open, so the miss
    // is due to the geometry.
    EXPECT_EQ(Binding2D<LinecastBinding>(kLinecastName)(&start, &end, -1, -inf, inf, &hit), 0);
    EXPECT_EQ(hit.distance, 123.0f);
    EXPECT_EQ(hit.collider, nullptr);

    const Vector2f origin(0, 0);
    const Vector2f direction(1, 0);
    ASSERT_EQ(Binding2D<RaycastBinding>(kRaycastName)(&origin, &direction, 10.0f, -1, -inf, inf, &hit), 1);
    EXPECT_EQ(hit.collider, boxWrapper);
    // The near face is at 5 - 0.5 = 4.5, and 4.5 of a ray of length 10 is the fraction 0.45.
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.fraction, 0.45f, 1e-5f);
    // The layer mask reaches the query.
    hit.collider = nullptr;
    // The same ray with mask 2, which has just the bit of layer 1; the box is on layer 0 and is
    // passed over.
    EXPECT_EQ(Binding2D<RaycastBinding>(kRaycastName)(&origin, &direction, 10.0f, 2, -inf, inf, &hit), 0);
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(Physics2DBindingsTest, RigidBodyAndColliderBindingsWorkWithAndWithoutBodies)
{
    Rigidbody2D& parent = MakeRigidbody("Parent", Vector3f(1, 2, 3));
    GameObject* child = MakeGameObject("Child");
    // Parented before the collider is added, because joining the game object builds the fixtures,
    // and they belong on the parent's body.
    child->QueryTransform()->SetParent(parent.GetGameObject().QueryTransform());
    BoxCollider2D& box = AddBoxCollider(child);
    const ScriptingObjectPtr parentWrapper = WrapperOf(parent);
    EXPECT_EQ(Binding2D<AttachedRigidbodyBinding>(kAttachedRigidbodyName)(WrapperOf(box)), parentWrapper);
    BoxCollider2D& alone = MakeStaticBox("Alone", Vector3f(0, 0, 0));
    // A collider with no rigid body on its game object or above gives null and raises nothing.
    EXPECT_EQ(Binding2D<AttachedRigidbodyBinding>(kAttachedRigidbodyName)(WrapperOf(alone)), nullptr);

    // Without a body (inactive game object): the transform's x and y, and
    // moves do nothing.
    Vector2f position;
    Binding2D<GetPositionBinding>(kGetPositionName)(parentWrapper, &position);
    EXPECT_EQ(position, Vector2f(1, 2));
    parent.GetGameObject().SetActive(false);
    ASSERT_EQ(parent.GetBody(), nullptr);
    parent.GetGameObject().QueryTransform()->SetPosition(Vector3f(7, 8, 9));
    Binding2D<GetPositionBinding>(kGetPositionName)(parentWrapper, &position);
    EXPECT_EQ(position, Vector2f(7, 8));
    const Vector2f target(20, 20);
    // There is no body to take the target, and the request must not be kept for later either.
    Binding2D<MovePositionBinding>(kMovePositionName)(parentWrapper, &target);
    parent.GetGameObject().SetActive(true);
    Step();
    // The body is made again at x = 7. A remembered move would have taken it towards 20, so
    // staying below 8 shows that the request was dropped.
    EXPECT_LT(parent.GetPosition().x, 8.0f);
    // With a body the move lands after one step.
    const Vector2f near(parent.GetPosition().x + 1.0f, 8.0f);
    Binding2D<MovePositionBinding>(kMovePositionName)(parentWrapper, &near);
    Step();
    EXPECT_NEAR(parent.GetPosition().x, near.x, 1e-3f);
}

TEST_F(Physics2DBindingsTest, TheClassCacheLooksUpItsClassesAndFollowsTheCallbacks)
{
    // Empties the cache so that the next access has to look the classes up, after the log has been
    // cleared.
    ClearPhysics2DScriptingClasses();
    m_Log.clear();
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    // No script classes are loaded here: only the collision class is reported.
    EXPECT_EQ(classes.collision2D, nullptr);
    EXPECT_EQ(classes.raycastHit2D, nullptr);
    const std::vector<LogCapture::Line> lines = m_Log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // A search with rfind from position 0 can match at the start only, so this compares the
    // beginning of the line and leaves the rest open.
    EXPECT_EQ(lines[0].text.rfind("Unable to find type [KavelEngine.dll]KavelEngine.Collision2D\n", 0), 0u);
    m_Log.clear();
    RunScriptingClassCacheRebuildCallbacks();
    // The rebuild looks the classes up again although the cache was filled, so the missing class
    // is reported once more.
    EXPECT_EQ(m_Log.lines().size(), 1u);
    ClearPhysics2DScriptingClasses();
    m_Log.clear();
    // Without a collision class nothing is built for a script.
    Contact2DRecord record;
    EXPECT_EQ(CreateCollision2D(record), nullptr);
    EXPECT_EQ(GetIPhysics2D()->ConvertCollisionToScripting(&record), nullptr);
    EXPECT_EQ(GetIPhysics2D()->ConvertCollisionToScripting(nullptr), nullptr);
    ClearPhysics2DScriptingClasses();
}

TEST_F(Physics2DBindingsTest, AReceiverWithoutItsNativeObjectRaisesTheNullReferenceException)
{
    // Started once for the program (the runtime cannot start twice).
    static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
    ASSERT_TRUE(started) << srt::StartError();
    BoxCollider2D& box = MakeStaticBox("Box", Vector3f(0, 0, 0));
    const ScriptingObjectPtr boxWrapper = WrapperOf(box);
    Vector2f position(5, 5);
    // Run one after the other below, each being expected to raise. A null receiver and a wrapper
    // of the wrong class must end the same way as a wrapper without its native object.
    const std::function<void()> calls[] = {
        [&] { Binding2D<GetPositionBinding>(kGetPositionName)(DeadWrapper(), &position); },
        [&] { Binding2D<MovePositionBinding>(kMovePositionName)(DeadWrapper(), &position); },
        [&] { Binding2D<AttachedRigidbodyBinding>(kAttachedRigidbodyName)(DeadWrapper()); },
        // A collider is no rigid body.
        [&] { Binding2D<GetPositionBinding>(kGetPositionName)(boxWrapper, &position); },
        [&] { Binding2D<AttachedRigidbodyBinding>(kAttachedRigidbodyName)(nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        // Stays in place when a call returns normally, so the failure text tells a missing
        // exception from one of another class.
        std::string raised = "no raise";
        try
        {
            calls[i]();
        }
        catch (const srt::ScriptException& e)
        {
            // The C++ exception carries a script object, and the name of its class tells which
            // exception was raised.
            raised = ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get())));
        }
        EXPECT_EQ(raised, "NullReferenceException") << i;
    }
    // The getter must raise before it writes its result, so the caller's value is intact.
    EXPECT_EQ(position, Vector2f(5, 5));
}
