// The 3D bindings' native side, called through the names they are registered
// under, with stand-in script objects: a header and the native pointer where
// the runtime keeps it.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

using namespace physics_test;
using namespace physx;

namespace raycast_binding_test
{
using namespace srt;

// Arrays built from this class are read back as ScriptRaycastHit, so members, order and padding
// have to match that record. Ten four-byte members fill 40 bytes and the collider reference
// follows at offset 40.
struct RaycastHitValue
{
    KV_CLASS(RaycastHitValue);
    float px, py, pz;
    float nx, ny, nz;
    int32_t faceID;
    float distance;
    float u, v;
    srt::Object* collider;
};
void RaycastHitValue::RegisterClass(ClassBuilder<RaycastHitValue>& c)
{
    // Only the start of the point and the collider get a field entry. The other members have none
    // but still count towards the size of the value.
    c.field<&RaycastHitValue::px>("m_Point");
    c.field<&RaycastHitValue::collider>("m_Collider");
}
void RegisterImage(ImageBuilder& image)
{
    image.add<RaycastHitValue>("PhysicsBindingTest", "RaycastHit");
}
const ImageRegistration kImage[] = {&RegisterImage};
// The comma operator runs DeclareImage during static initialisation, so the image is declared
// before any SetUp starts the runtime. The flag becomes true whatever the call returns.
const bool g_Declared = (DeclareImage("PhysicsBindingTest.dll", kImage, 1), true);
// 40 bytes of numbers plus one 8-byte reference; AllHitsCastsGiveArraysOfScriptRecords copies
// whole elements and relies on this size.
static_assert(sizeof(RaycastHitValue) == 48);
static_assert(offsetof(RaycastHitValue, collider) == offsetof(ScriptRaycastHit, m_Collider));
} // namespace raycast_binding_test

namespace
{
// The pointer sits directly behind the header only while the header size is a multiple of the
// pointer's alignment; otherwise padding would move it. A wrapper whose native stays null plays an
// object that has been destroyed.
struct StandInWrapper3D
{
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

using RaycastBinding3D = bool(const Vector3f*, const Vector3f*, ScriptRaycastHit*, float, int32_t, int32_t);
using RaycastAllBinding3D = ScriptingArrayPtr(const Vector3f*, const Vector3f*, float, int32_t, int32_t);
using AttachedRigidbodyBinding3D = ScriptingObjectPtr(ScriptingObjectPtr);
constexpr const char* kRaycastName3D = "KavelEngine.Physics::INTERNAL_CALL_Internal_Raycast";
constexpr const char* kRaycastAllName3D = "KavelEngine.Physics::INTERNAL_CALL_RaycastAll";
constexpr const char* kAttachedRigidbodyName3D = "KavelEngine.Collider::get_attachedRigidbody";

// The function type goes along with the name, and the raw result is cast back to the same F. The
// cast checks nothing, so the aliases above must follow the signatures of the bindings.
template <class F> F* Binding3D(const char* name)
{
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
}

class PhysicsBindingsTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // A static local, so the runtime is started at most once per process, and not at all if
        // something else already did. TearDown leaves it running for the next test.
        static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
        ASSERT_TRUE(raycast_binding_test::g_Declared && started) << srt::StartError();
        // The physics families have to be added before the list is registered, or Binding3D would
        // look for names that were not registered.
        AddPhysicsBindingFamilies();
        RegisterBindingList();
    }
    void TearDown() override
    {
        // Drops the class that a test may have put into the cache by hand, so the next test does
        // not inherit it.
        ClearPhysicsScriptingClasses();
        PhysicsTest::TearDown();
    }
    // Links both ways: the wrapper holds the native pointer and the object knows its wrapper.
    // Bindings need the first to read an argument and the second to return an object.
    ScriptingObjectPtr WrapperOf(Object& object)
    {
        m_Wrappers.push_back(std::make_unique<StandInWrapper3D>());
        m_Wrappers.back()->native = &object;
        const auto wrapper = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
        object.SetManagedWrapper(wrapper);
        return wrapper;
    }
    // The half extents are 0.5, so the face towards a ray from z = -10 lies at z - 0.5. For a box
    // at 0 that is 9.5 units away, for one at 3 it is 12.5.
    TestCollider& AddBoxAt(const char* name, float z)
    {
        PxRigidStatic* actor = Physics().createRigidStatic(PxTransform(PxVec3(0, 0, z)));
        Scene().addActor(*actor);
        return AddCollider(MakeGameObject(name), *actor, PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), false);
    }
    static ScriptingClassPtr TestHitClass()
    {
        return ScriptingClassFromName(ScriptingImageOpen("PhysicsBindingTest.dll"), "PhysicsBindingTest",
                                      "RaycastHit");
    }

    // Held through unique_ptr because objects keep the raw addresses, which must not move when the
    // vector grows. The wrappers also outlive TearDown, as members go only with the fixture.
    std::vector<std::unique_ptr<StandInWrapper3D>> m_Wrappers;
};

TEST_F(PhysicsBindingsTest, ASingleCastNormalisesItsDirectionAndLeavesAMissAlone)
{
    std::vector<std::string> names;
    for (const BindingRegistration& registration : GetBindingRegistrations())
        names.push_back(registration.name);
    // Checks the registered list itself first, so a wrong name is reported by name and not just as
    // a null pointer from the lookup.
    for (const char* name : {kRaycastName3D, kRaycastAllName3D, kAttachedRigidbodyName3D})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    TestCollider& box = AddBoxAt("Box", 0.0f);
    const ScriptingObjectPtr boxWrapper = WrapperOf(box);
    auto* raycast = Binding3D<RaycastBinding3D>(kRaycastName3D);
    ASSERT_NE(raycast, nullptr);
    const Vector3f origin(0, 0, -10);
    ScriptRaycastHit hit{};
    // Recognisable values, so that a field left alone can be told from one that was cleared.
    hit.m_Point = Vector3f(7, 7, 7);
    hit.m_Normal = Vector3f(1, 0, 0);
    hit.m_Collider = boxWrapper;
    const Vector3f zero(0, 0, 0);
    // A zero direction cannot be normalised and counts as a miss. The point and normal keep their
    // old values, but the collider reference is set to null.
    EXPECT_FALSE(raycast(&origin, &zero, &hit, 100.0f, -1, 0));
    EXPECT_EQ(hit.m_Point, Vector3f(7, 7, 7));
    EXPECT_EQ(hit.m_Normal, Vector3f(1, 0, 0));
    EXPECT_EQ(hit.m_Collider, nullptr);

    const Vector3f longDirection(0, 0, 5);
    // The direction is 5 long. Without normalising, the distance would come out as 9.5 / 5 = 1.9;
    // the expected 9.5 shows it is measured in world units.
    ASSERT_TRUE(raycast(&origin, &longDirection, &hit, 100.0f, -1, 0));
    EXPECT_NEAR(hit.m_Distance, 9.5f, 1e-4f);
    EXPECT_EQ(hit.m_Collider, boxWrapper);
    EXPECT_EQ(hit.m_FaceID, -1);
    // Beyond the distance, in world units.
    EXPECT_FALSE(raycast(&origin, &longDirection, &hit, 9.0f, -1, 0));
}

TEST_F(PhysicsBindingsTest, AllHitsCastsGiveArraysOfScriptRecords)
{
    TestCollider& a = AddBoxAt("A", 0.0f);
    TestCollider& b = AddBoxAt("B", 3.0f);
    const ScriptingObjectPtr wrappers[] = {WrapperOf(a), WrapperOf(b)};
    // The cache finds no RaycastHit class in this setup, so the test supplies its own as the
    // element type.
    GetPhysicsScriptingClasses().raycastHit = TestHitClass();
    auto* raycastAll = Binding3D<RaycastAllBinding3D>(kRaycastAllName3D);
    const Vector3f origin(0, 0, -10);
    const Vector3f tiny(0, 0, 1e-6f);
    // A direction too short to normalise gives an empty array, not null, so script code can read
    // its length without a check.
    ScriptingArrayPtr none = raycastAll(&origin, &tiny, 100.0f, -1, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0u);

    const Vector3f direction(0, 0, 2);
    ScriptingArrayPtr hits = raycastAll(&origin, &direction, 100.0f, -1, 0);
    ASSERT_NE(hits, nullptr);
    ASSERT_EQ(ScriptingArrayLength(hits), 2u);
    // The same cast made natively, with the direction already at unit length and ~0u as the
    // unsigned form of -1. It supplies the expected order, so the test does not assume that hits
    // come sorted by distance.
    const dynamic_array<RaycastHit>& native = Manager().RaycastAll(Ray{origin, Vector3f(0, 0, 1)}, ~0u, 0, 100.0f);
    for (size_t i = 0; i < 2; ++i)
    {
        ScriptRaycastHit element;
        // A plain byte copy is enough because the asserts on RaycastHitValue tie its size and
        // collider offset to the native record.
        std::memcpy(&element, ScriptingArrayGetElementAddress(hits, i, sizeof(element)), sizeof(element));
        EXPECT_EQ(element.m_Distance, native[i].m_Distance);
        EXPECT_EQ(element.m_Collider, native[i].m_Collider == &a ? wrappers[0] : wrappers[1]);
    }
    // Without the script class there is no array to make.
    EXPECT_EQ(CreateRaycastHitArray(native.data(), native.size(), nullptr), nullptr);
}

TEST_F(PhysicsBindingsTest, TheClassCacheReportsOnlyTheCollisionAndControllerHitClasses)
{
    // Empties the cache and then the log, so that the next access does the lookups again and the
    // log holds their messages alone.
    ClearPhysicsScriptingClasses();
    m_Log.clear();
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    EXPECT_EQ(classes.clothSphereColliderPair, nullptr);
    EXPECT_EQ(classes.collision, nullptr);
    EXPECT_EQ(classes.raycastHit, nullptr);
    std::vector<std::string> reported;
    // Keeps the first line of each message. Without a newline find gives npos and substr keeps the
    // whole text.
    for (const LogCapture::Line& line : m_Log.lines())
        reported.push_back(line.text.substr(0, line.text.find('\n')));
    // Compares the whole list, so an extra message or another order fails too. The cloth pair and
    // RaycastHit classes are just as absent but are not reported.
    EXPECT_EQ(reported, (std::vector<std::string>{"Unable to find type [KavelEngine.dll]KavelEngine.Collision",
                                                  "Unable to find type [KavelEngine.dll]KavelEngine.ControllerColliderHit"}));
    m_Log.clear();
    // The rebuild looks them up again (other caches rebuild beside it).
    RunScriptingClassCacheRebuildCallbacks();
    EXPECT_TRUE(m_Log.Contains("KavelEngine.ControllerColliderHit"));
    EXPECT_FALSE(m_Log.Contains("KavelEngine.RaycastHit"));
    // The Collision builder takes its class from the cache.
    ContactRecord record;
    // With no Collision class in the cache there is nothing to create, and the builder answers
    // null instead of failing.
    EXPECT_EQ(CreateCollisionFromContact(record), nullptr);
}

TEST_F(PhysicsBindingsTest, AttachedRigidbodyNeedsALiveCollider)
{
    GameObject* holder = MakeGameObject("Holder", {TestRigidbody::kClassID});
    PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform());
    TestCollider& collider = AddCollider(holder, *actor, PxSphereGeometry(1), false);
    auto* attached = Binding3D<AttachedRigidbodyBinding3D>(kAttachedRigidbodyName3D);
    const ScriptingObjectPtr colliderWrapper = WrapperOf(collider);
    // A live collider without a body is an ordinary case: the result is null and nothing is
    // raised.
    EXPECT_EQ(attached(colliderWrapper), nullptr);
    collider.rigidbody = &Get<TestRigidbody>(holder);
    const ScriptingObjectPtr bodyWrapper = WrapperOf(*collider.rigidbody);
    EXPECT_EQ(attached(colliderWrapper), bodyWrapper);

    m_Wrappers.push_back(std::make_unique<StandInWrapper3D>());
    const auto dead = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    // Three kinds of bad argument: a wrapper without a native object, a null reference, and a live
    // wrapper whose object is a rigidbody and not a collider. Each must raise the same exception.
    for (ScriptingObjectPtr wrapper : {dead, ScriptingObjectPtr(nullptr), bodyWrapper})
    {
        // Stays in place if the call returns normally, so the comparison below then fails with a
        // readable text.
        std::string raised = "no raise";
        try
        {
            attached(wrapper);
        }
        catch (const srt::ScriptException& e)
        {
            raised = ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get())));
        }
        EXPECT_EQ(raised, "NullReferenceException");
    }
    actor->release();
}
} // namespace
