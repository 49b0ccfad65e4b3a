// The transform bindings called as script code calls them: resolved by their
// scripting names (with the argument list the scripting API appends) and with
// the exact function types it uses.
#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

namespace behaviour_test
{
namespace
{
using TbGetVector = void(ScriptingObjectPtr, Vector3f*);
using TbSetVector = void(ScriptingObjectPtr, const Vector3f*);
using TbGetRotation = void(ScriptingObjectPtr, Quaternionf*);
using TbSetRotation = void(ScriptingObjectPtr, const Quaternionf*);
using TbConvert = void(ScriptingObjectPtr, const Vector3f*, Vector3f*);
using TbGetMatrix = void(ScriptingObjectPtr, Matrix4x4f*);
using TbGetObject = ScriptingObjectPtr(ScriptingObjectPtr);
using TbSetObject = void(ScriptingObjectPtr, ScriptingObjectPtr);
using TbSetParent = void(ScriptingObjectPtr, ScriptingObjectPtr, bool);
using TbGetInt = int32_t(ScriptingObjectPtr);
using TbAction = void(ScriptingObjectPtr);
using TbFind = ScriptingObjectPtr(ScriptingObjectPtr, ScriptingStringPtr);
using TbIsChildOf = bool(ScriptingObjectPtr, ScriptingObjectPtr);
using TbGetChild = ScriptingObjectPtr(ScriptingObjectPtr, int32_t);

// The sine and cosine of 45 degrees, about 0.70711. A quaternion stores half the turn, so a 90
// degree rotation needs this value both on its axis and in w, the fourth component.
const float kTbHalfSqrt2 = std::sqrt(0.5f);
// 90 degrees about y and about z.
const Quaternionf kTbQuarterTurnY(0.0f, kTbHalfSqrt2, 0.0f, kTbHalfSqrt2);
// The two turns move components as the worked values below assume: about y, (x, y, z) becomes (z,
// y, -x); about z, it becomes (-y, x, z).
const Quaternionf kTbQuarterTurnZ(0.0f, 0.0f, kTbHalfSqrt2, kTbHalfSqrt2);
// An absolute bound per component. Near 7, the largest pose value used here, neighbouring floats
// are about 5e-7 apart, so this leaves room for some twenty rounding steps.
constexpr float kTbTolerance = 1e-5f;

// A binding of the class under its member name with the argument list the
// scripting API appends, checked against the function type whatever the
// build type.
template <class F> F* TbBinding(const char* member)
{
    // F can't be deduced from the argument, so each caller names it. "get_root()" is looked up as
    // "KavelEngine.Transform::get_root()"; the std::string on the left is what makes + join the
    // two parts.
    return scripting_test::CheckedBinding<F>(std::string("KavelEngine.Transform::") + member);
}

// Every transform binding, resolved as the scripting API resolves it.
struct TbApi
{
    // These initialisers do the lookups while a TbApi is being constructed, so the bindings must
    // be registered before one is made. The receiver is the first parameter of the function type
    // but isn't in the name's argument list.
    TbGetVector* getPosition = TbBinding<TbGetVector>("INTERNAL_get_position(KavelEngine.Vector3&)");
    TbSetVector* setPosition = TbBinding<TbSetVector>("INTERNAL_set_position(KavelEngine.Vector3&)");
    TbGetVector* getLocalPosition = TbBinding<TbGetVector>("INTERNAL_get_localPosition(KavelEngine.Vector3&)");
    TbSetVector* setLocalPosition = TbBinding<TbSetVector>("INTERNAL_set_localPosition(KavelEngine.Vector3&)");
    TbGetRotation* getRotation = TbBinding<TbGetRotation>("INTERNAL_get_rotation(KavelEngine.Quaternion&)");
    TbSetRotation* setRotation = TbBinding<TbSetRotation>("INTERNAL_set_rotation(KavelEngine.Quaternion&)");
    TbGetRotation* getLocalRotation = TbBinding<TbGetRotation>("INTERNAL_get_localRotation(KavelEngine.Quaternion&)");
    TbSetRotation* setLocalRotation = TbBinding<TbSetRotation>("INTERNAL_set_localRotation(KavelEngine.Quaternion&)");
    TbGetVector* getLocalScale = TbBinding<TbGetVector>("INTERNAL_get_localScale(KavelEngine.Vector3&)");
    TbSetVector* setLocalScale = TbBinding<TbSetVector>("INTERNAL_set_localScale(KavelEngine.Vector3&)");
    TbGetObject* getParent = TbBinding<TbGetObject>("get_parentInternal()");
    TbSetObject* setParentInternal = TbBinding<TbSetObject>("set_parentInternal(KavelEngine.Transform)");
    TbSetParent* setParent = TbBinding<TbSetParent>("SetParent(KavelEngine.Transform,System.Boolean)");
    TbGetMatrix* worldToLocal = TbBinding<TbGetMatrix>("INTERNAL_get_worldToLocalMatrix(KavelEngine.Matrix4x4&)");
    // The INTERNAL_CALL_ names do list the receiver, as their first argument. Their lists
    // therefore have as many entries as the function type has parameters.
    TbConvert* transformPoint = TbBinding<TbConvert>(
        "INTERNAL_CALL_TransformPoint(KavelEngine.Transform,KavelEngine.Vector3&,KavelEngine.Vector3&)");
    TbConvert* inverseTransformPoint = TbBinding<TbConvert>(
        "INTERNAL_CALL_InverseTransformPoint(KavelEngine.Transform,KavelEngine.Vector3&,KavelEngine.Vector3&)");
    TbConvert* inverseTransformVector = TbBinding<TbConvert>(
        "INTERNAL_CALL_InverseTransformVector(KavelEngine.Transform,KavelEngine.Vector3&,KavelEngine.Vector3&)");
    TbGetObject* getRoot = TbBinding<TbGetObject>("get_root()");
    TbGetInt* childCount = TbBinding<TbGetInt>("get_childCount()");
    TbAction* setAsFirstSibling = TbBinding<TbAction>("SetAsFirstSibling()");
    TbFind* find = TbBinding<TbFind>("Find(System.String)");
    TbIsChildOf* isChildOf = TbBinding<TbIsChildOf>("IsChildOf(KavelEngine.Transform)");
    TbGetChild* getChild = TbBinding<TbGetChild>("GetChild(System.Int32)");
};

::testing::AssertionResult TbNear(const Vector3f& actual, const Vector3f& expected)
{
    // Written as "within the bound" and not as "outside it" so that a NaN component fails: a
    // comparison with NaN is false.
    if (std::fabs(actual.x - expected.x) <= kTbTolerance && std::fabs(actual.y - expected.y) <= kTbTolerance &&
        std::fabs(actual.z - expected.z) <= kTbTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult TbNear(const Quaternionf& actual, const Quaternionf& expected)
{
    // A negative dot product means the two lie in opposite halves of quaternion space, so actual
    // is negated before the subtraction. For (0, 0, -0.707, -0.707) against the quarter turn about
    // z the dot product is -1, and after the flip the difference is zero.
    const float sign = Dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    // Compared component by component without normalising, so a result of the wrong length fails
    // even when it points the right way.
    const Quaternionf d = actual * sign - expected;
    if (std::fabs(d.x) <= kTbTolerance && std::fabs(d.y) <= kTbTolerance && std::fabs(d.z) <= kTbTolerance &&
        std::fabs(d.w) <= kTbTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") != (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                         << expected.w << ")";
}

// Fixture for the transform tests: it resolves the whole binding table once per test and supplies
// transforms, their script wrappers and a wrapper whose object is gone.
class TransformBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so it
        // has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Has to come before the table is built, because building it looks up each name.
        RegisterBindingList();
        m_Api.emplace();
        // A failed lookup may have been recorded as a non-fatal failure. Turning it into a fatal
        // one here stops GoogleTest from running the test body, which would call through the
        // table.
        ASSERT_FALSE(HasFailure());
    }

    // Valid once SetUp has filled the optional; dereferencing it earlier is undefined.
    const TbApi& Api() const { return *m_Api; }
    Transform& MakeTransform(const char* name, Transform* parent = nullptr)
    {
        Transform& transform = *MakeGameObject(name)->QueryTransform();
        // KeepLocalPose leaves the local values as they were, so the parent's pose carries over to
        // the child's world pose.
        if (parent != nullptr)
            transform.SetParent(parent, KeepLocalPose);
        return transform;
    }
    // Tests compare these results directly with what the bindings return, so they rely on one
    // transform giving the same wrapper each time it is asked for.
    static ScriptingObjectPtr Wrap(Transform* transform) { return GetOrCreateScriptingWrapper(transform); }
    static ScriptingObjectPtr Wrap(Transform& transform) { return GetOrCreateScriptingWrapper(&transform); }
    // A wrapper whose engine object has been destroyed.
    ScriptingObjectPtr DestroyedWrapper()
    {
        // The wrapper has to be taken while the transform still exists. Destroying the game object
        // then leaves a non-null script object with no engine object behind it, which is a
        // different case from a null receiver.
        GameObject* gameObject = MakeGameObject("Doomed");
        ScriptingObjectPtr wrapper = Wrap(gameObject->QueryTransform());
        DestroyObjectFromScriptingImmediate(gameObject);
        return wrapper;
    }
    // Parent at (1, 2, 3), a quarter turn about y, scale 2: every world
    // value of a child differs from its local one.
    Transform& MakePosedParent()
    {
        Transform& parent = MakeTransform("Parent");
        // A child at local (1, 0, 0) scales to (2, 0, 0), turns to (0, 0, -2) and ends at world
        // (1, 2, 1). The scale is uniform so that a rotated child isn't sheared and its world
        // scale can still be given as three numbers.
        parent.SetLocalPositionRotationScale(Vector3f(1.0f, 2.0f, 3.0f), kTbQuarterTurnY, Vector3f(2.0f, 2.0f, 2.0f));
        return parent;
    }

    std::optional<TbApi> m_Api;
};

// Runs each binding twice, with a null and with a destroyed transform in the slot under test, and
// expects the same exception with no text after the colon. A null new parent isn't among the
// cases, since that is a valid request to become a root.
TEST_F(TransformBindings, AMissingReceiverOrRequiredTransformRaisesTheEmptyNullException)
{
    const TbApi& api = Api();
    // A live transform for the other slot of two-object calls, so that the exception can come only
    // from the slot under test.
    ScriptingObjectPtr other = Wrap(MakeTransform("Other"));
    Vector3f vector(1.0f, 2.0f, 3.0f);
    Quaternionf rotation = Quaternionf::Identity();
    Matrix4x4f matrix;
    ScriptingStringPtr path = ScriptingStringNew("Child");
    const struct
    {
        const char* name;
        // std::function gives the different lambdas one type so they fit in one table. Its
        // signature also turns a nullptr argument into a ScriptingObjectPtr before the lambda sees
        // it, so auto never becomes nullptr_t.
        std::function<void(ScriptingObjectPtr)> call;
    } cases[] = {
        {"position get", [&](auto s) { api.getPosition(s, &vector); }},
        {"position set", [&](auto s) { api.setPosition(s, &vector); }},
        {"local position get", [&](auto s) { api.getLocalPosition(s, &vector); }},
        {"local position set", [&](auto s) { api.setLocalPosition(s, &vector); }},
        {"rotation get", [&](auto s) { api.getRotation(s, &rotation); }},
        {"rotation set", [&](auto s) { api.setRotation(s, &rotation); }},
        {"local rotation get", [&](auto s) { api.getLocalRotation(s, &rotation); }},
        {"local rotation set", [&](auto s) { api.setLocalRotation(s, &rotation); }},
        {"local scale get", [&](auto s) { api.getLocalScale(s, &vector); }},
        {"local scale set", [&](auto s) { api.setLocalScale(s, &vector); }},
        {"parent get", [&](auto s) { api.getParent(s); }},
        {"parent set", [&](auto s) { api.setParentInternal(s, other); }},
        {"SetParent", [&](auto s) { api.setParent(s, other, false); }},
        {"world to local", [&](auto s) { api.worldToLocal(s, &matrix); }},
        {"TransformPoint", [&](auto s) { api.transformPoint(s, &vector, &vector); }},
        {"InverseTransformPoint", [&](auto s) { api.inverseTransformPoint(s, &vector, &vector); }},
        {"InverseTransformVector", [&](auto s) { api.inverseTransformVector(s, &vector, &vector); }},
        {"root", [&](auto s) { api.getRoot(s); }},
        {"child count", [&](auto s) { api.childCount(s); }},
        {"SetAsFirstSibling", [&](auto s) { api.setAsFirstSibling(s); }},
        {"Find", [&](auto s) { api.find(s, path); }},
        {"IsChildOf", [&](auto s) { api.isChildOf(s, other); }},
        {"GetChild", [&](auto s) { api.getChild(s, 0); }},
        {"IsChildOf argument", [&](auto s) { api.isChildOf(other, s); }},
    };
    ScriptingObjectPtr destroyed = DestroyedWrapper();
    for (const auto& c : cases)
    {
        EXPECT_EQ(scripting_test::ScriptRaiseText([&] { c.call(nullptr); }), "NullReferenceException:")
            << c.name << " with null";
        EXPECT_EQ(scripting_test::ScriptRaiseText([&] { c.call(destroyed); }), "NullReferenceException:")
            << c.name << " when destroyed";
    }
}

// Writes through each setter and reads back through both the local and the world getter, under a
// parent whose pose makes the two differ.
TEST_F(TransformBindings, PositionRotationAndScaleRoundTripThroughTheirAccessors)
{
    const TbApi& api = Api();
    Transform& child = MakeTransform("Child", &MakePosedParent());
    ScriptingObjectPtr self = Wrap(child);

    // Local values come back exactly as written.
    const Vector3f localPosition(0.25f, -3.5f, 7.0f);
    const Vector3f localScale(2.0f, 0.5f, -1.0f);
    // A value no setter writes, so a getter that left its output untouched would fail the
    // comparison.
    Vector3f vector(99.0f, 99.0f, 99.0f);
    api.setLocalPosition(self, &localPosition);
    api.getLocalPosition(self, &vector);
    // Exact equality is right here, as a local value is stored and returned without passing
    // through the parent.
    EXPECT_EQ(vector, localPosition);
    api.setLocalScale(self, &localScale);
    api.getLocalScale(self, &vector);
    EXPECT_EQ(vector, localScale);
    const Vector3f unitScale(1.0f, 1.0f, 1.0f);
    // Back to one, so the uneven and mirrored scale plays no part in the pose checks that follow.
    // The last check of the test also compares against it.
    api.setLocalScale(self, &unitScale);

    // The world position goes through the parent: (5, 6, 7) is (1, 2, 3)
    // plus the quarter turn of twice (-2, 2, 2).
    const Vector3f worldPosition(5.0f, 6.0f, 7.0f);
    // The setter has to undo the parent: (5, 6, 7) less (1, 2, 3) is (4, 4, 4), turned back it is
    // (-4, 4, 4), and halved it is (-2, 2, 2).
    api.setPosition(self, &worldPosition);
    api.getPosition(self, &vector);
    EXPECT_TRUE(TbNear(vector, worldPosition));
    api.getLocalPosition(self, &vector);
    EXPECT_TRUE(TbNear(vector, Vector3f(-2.0f, 2.0f, 2.0f)));

    // A world quarter turn about z under the parent's quarter turn about y.
    Quaternionf rotation(9.0f, 9.0f, 9.0f, 9.0f);
    api.setRotation(self, &kTbQuarterTurnZ);
    api.getRotation(self, &rotation);
    EXPECT_TRUE(TbNear(rotation, kTbQuarterTurnZ));
    api.getLocalRotation(self, &rotation);
    // For a unit quaternion the inverse is the conjugate, so negating y is enough. The local
    // rotation is the parent's inverse times the world rotation, in that order.
    const Quaternionf inverseY(0.0f, -kTbHalfSqrt2, 0.0f, kTbHalfSqrt2);
    EXPECT_TRUE(TbNear(rotation, inverseY * kTbQuarterTurnZ));

    // The same quaternion as before, now written as a local value, so the world rotation must
    // become parent times local. The order matters because turns about y and z don't commute.
    api.setLocalRotation(self, &kTbQuarterTurnZ);
    api.getLocalRotation(self, &rotation);
    EXPECT_TRUE(TbNear(rotation, kTbQuarterTurnZ));
    api.getRotation(self, &rotation);
    EXPECT_TRUE(TbNear(rotation, kTbQuarterTurnY * kTbQuarterTurnZ));
    // Every setter leaves the values it does not own alone.
    EXPECT_TRUE(TbNear(child.GetLocalPosition(), Vector3f(-2.0f, 2.0f, 2.0f)));
    // Exact, because setting a position or rotation has no reason to do arithmetic on the scale.
    EXPECT_EQ(child.GetLocalScale(), unitScale);
}

// Checks the conversions on a root transform with an uneven scale, where applying scale and
// rotation in the wrong order gives a different answer.
TEST_F(TransformBindings, PointsAndVectorsConvertBetweenLocalAndWorldSpace)
{
    const TbApi& api = Api();
    // (1, 2, 3), a quarter turn about z, scale (2, 4, 1): the local point
    // (1, 1, 1) scales to (2, 4, 1), turns to (-4, 2, 1) and lands on (-3, 4, 4).
    Transform& transform = MakeTransform("Mover");
    transform.SetLocalPositionRotationScale(Vector3f(1.0f, 2.0f, 3.0f), kTbQuarterTurnZ, Vector3f(2.0f, 4.0f, 1.0f));
    ScriptingObjectPtr self = Wrap(transform);
    const struct
    {
        const char* name;
        // The three bindings share one function type, so a table of pointers can drive them all.
        TbConvert* convert;
        Vector3f input;
        Vector3f expected;
    } cases[] = {
        {"TransformPoint", api.transformPoint, Vector3f(1.0f, 1.0f, 1.0f), Vector3f(-3.0f, 4.0f, 4.0f)},
        {"InverseTransformPoint", api.inverseTransformPoint, Vector3f(-3.0f, 4.0f, 4.0f), Vector3f(1.0f, 1.0f, 1.0f)},
        // Without the translation.
        {"InverseTransformVector", api.inverseTransformVector, Vector3f(-4.0f, 2.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        // Filled with a value that matches no expected result, so a call that writes nothing is
        // noticed.
        Vector3f out(99.0f, 99.0f, 99.0f);
        c.convert(self, &c.input, &out);
        EXPECT_TRUE(TbNear(out, c.expected)) << c.name;
    }

    Matrix4x4f worldToLocal;
    // The matrix must agree with InverseTransformPoint: it takes the same world point (-3, 4, 4)
    // back to (1, 1, 1).
    api.worldToLocal(self, &worldToLocal);
    EXPECT_TRUE(TbNear(worldToLocal.MultiplyPoint3(Vector3f(-3.0f, 4.0f, 4.0f)), Vector3f(1.0f, 1.0f, 1.0f)));
    // Column-major: the translation sits in elements 12 to 14.
    EXPECT_TRUE(TbNear(Vector3f(worldToLocal[12], worldToLocal[13], worldToLocal[14]),
                       worldToLocal.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f))));
    // The last element of an affine matrix is exactly 1. The translation checked above is (-1,
    // 0.25, -3); in a row-major matrix elements 12 to 14 would be the zeros of the bottom row
    // instead.
    EXPECT_EQ(worldToLocal[15], 1.0f);
}

// Moves a root under a posed parent and back out through each of the three routes, checking which
// set of values survives each move.
TEST_F(TransformBindings, ReparentingKeepsTheWorldPoseOrTheLocalValuesAsAsked)
{
    const TbApi& api = Api();
    const struct
    {
        const char* name;
        std::function<void(ScriptingObjectPtr, ScriptingObjectPtr)> reparent;
        // True when the world pose must survive and the local values are recomputed; false when
        // the local values survive and the world pose changes.
        bool keepsWorld;
    } cases[] = {
        {"parent property", [&](auto s, auto p) { api.setParentInternal(s, p); }, true},
        {"SetParent true", [&](auto s, auto p) { api.setParent(s, p, true); }, true},
        {"SetParent false", [&](auto s, auto p) { api.setParent(s, p, false); }, false},
    };
    const Vector3f position(4.0f, -1.0f, 2.0f);
    const Vector3f scale(1.0f, 3.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New transforms for each case, so that no case starts from the pose or parent an earlier
        // one left behind.
        Transform& parent = MakePosedParent();
        Transform& moved = MakeTransform("Moved");
        moved.SetLocalPositionRotationScale(position, kTbQuarterTurnZ, scale);
        // Read back instead of reusing the constant, so that the exact comparison below is against
        // what the transform really stored.
        const Quaternionf localRotation = moved.GetLocalRotation();
        ScriptingObjectPtr self = Wrap(moved);

        c.reparent(self, Wrap(parent));
        EXPECT_EQ(moved.GetParent(), &parent);
        // Asks the binding as well as the engine object, so the getter is checked against the same
        // parent.
        EXPECT_EQ(api.getParent(self), Wrap(parent));
        if (c.keepsWorld)
        {
            // A root's local and world values are equal, so the starting values serve as the
            // expected world pose. To stay at (4, -1, 2) under this parent, the local position has
            // to become (0.5, -1.5, 1.5).
            EXPECT_TRUE(TbNear(moved.GetPosition(), position));
            EXPECT_TRUE(TbNear(moved.GetRotation(), kTbQuarterTurnZ));
            // Works out without loss because the parent's scale is uniform: the local scale
            // becomes (0.5, 1.5, 0.5).
            EXPECT_TRUE(TbNear(moved.GetWorldScaleLossy(), scale));
        }
        else
        {
            // Exact, since nothing should be recomputed. The world position does change: (4, -1,
            // 2) doubles to (8, -2, 4), turns to (4, -2, -8) and lands on (5, 0, -5).
            EXPECT_EQ(moved.GetLocalPosition(), position);
            EXPECT_EQ(moved.GetLocalRotation(), localRotation);
            EXPECT_EQ(moved.GetLocalScale(), scale);
        }

        // A null parent makes it a root again, the same way.
        const Vector3f worldBefore = moved.GetPosition();
        // Both are saved before the parent goes, because afterwards the local and world positions
        // are the same and can't be told apart.
        const Vector3f localBefore = moved.GetLocalPosition();
        c.reparent(self, nullptr);
        EXPECT_EQ(moved.GetParent(), nullptr);
        EXPECT_EQ(api.getParent(self), nullptr);
        // Both modes end at (4, -1, 2) by different ways: one keeps that world position, the other
        // drops from (5, 0, -5) to its local position.
        EXPECT_TRUE(TbNear(moved.GetPosition(), c.keepsWorld ? worldBefore : localBefore));
    }
}

// Covers the refusals: a parent that would close a loop, a parent being deactivated and a parent
// being destroyed. Each must leave the hierarchy as it was, and only the deactivation case logs.
TEST_F(TransformBindings, RefusedReparentingChangesNothing)
{
    const TbApi& api = Api();
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    // A game object whose behaviour's callbacks try to move a transform under
    // it while it is being deactivated, and while it is being destroyed.
    GameObject* busy = MakeGameObject("Busy");
    // The Recorder reports its callbacks through Hook(), which is how the test gets to run code in
    // the middle of a state change.
    AddBehaviour(*busy, ClassOf<Recorder>());
    scripting_test::LogRecorder log;

    // Under itself or below itself: refused without a word.
    api.setParent(Wrap(child), Wrap(child), true);
    // The root under its own grandchild would cut all three off into a ring, with no root to
    // reach.
    api.setParentInternal(Wrap(root), Wrap(grandchild));
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(grandchild.GetParent(), &child);
    EXPECT_TRUE(log.Entries().empty());

    Transform& stray = MakeTransform("Stray");
    // Both wrappers are made before the callbacks run, so the hook does nothing but the one call
    // under test.
    ScriptingObjectPtr strayWrapper = Wrap(stray);
    ScriptingObjectPtr busyWrapper = Wrap(busy->QueryTransform());
    int attempts = 0;
    std::string during = "OnDisable";
    // The lambda holds its locals by reference, so changing "during" later moves the attempt to
    // another callback without installing a new hook.
    Hook() = [&](srt::Object*, const std::string& what)
    {
        if (what != during)
            return;
        ++attempts;
        api.setParent(strayWrapper, busyWrapper, false);
    };
    busy->SetActive(false);
    // Without this the next check would prove nothing, as the stray has no parent when no attempt
    // is made either.
    ASSERT_EQ(attempts, 1);
    EXPECT_EQ(stray.GetParent(), nullptr);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Cannot change GameObject hierarchy while activating or deactivating the parent.");

    // Destruction is refused without a word.
    busy->SetActive(true);
    during = "OnDestroy";
    DestroyObjectFromScriptingImmediate(busy);
    // The hook refers to locals of this test, so it has to go before they do.
    Hook() = nullptr;
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(stray.GetParent(), nullptr);
    // Still the one message from the deactivation, so the refusal during destruction added none.
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Checks child indices against creation order, the bounds of GetChild, the root lookup and moving
// a child to the front.
TEST_F(TransformBindings, ChildrenAreCountedIndexedAndReordered)
{
    const TbApi& api = Api();
    Transform& root = MakeTransform("Root");
    Transform& first = MakeTransform("First", &root);
    Transform& second = MakeTransform("Second", &root);
    Transform& leaf = MakeTransform("Leaf", &second);

    EXPECT_EQ(api.childCount(Wrap(root)), 2);
    EXPECT_EQ(api.childCount(Wrap(leaf)), 0);
    EXPECT_EQ(api.getChild(Wrap(root), 0), Wrap(first));
    EXPECT_EQ(api.getChild(Wrap(root), 1), Wrap(second));
    const struct
    {
        Transform& parent;
        // One below the range, one equal to the count of 2, the lowest integer, and index 0 on a
        // transform without children.
        int32_t index;
    } outOfRange[] = {{root, -1}, {root, 2}, {root, INT32_MIN}, {leaf, 0}};
    for (const auto& c : outOfRange)
        EXPECT_EQ(scripting_test::ScriptRaiseText([&] { api.getChild(Wrap(c.parent), c.index); }),
                  "KavelException:Transform child out of bounds")
            << c.index;

    EXPECT_EQ(api.getRoot(Wrap(leaf)), Wrap(root));
    // A transform without a parent is its own root, so the result isn't null.
    EXPECT_EQ(api.getRoot(Wrap(root)), Wrap(root));

    api.setAsFirstSibling(Wrap(second));
    EXPECT_EQ(api.getChild(Wrap(root), 0), Wrap(second));
    EXPECT_EQ(api.getChild(Wrap(root), 1), Wrap(first));
    // Repeating the call on the child already in front must leave it there.
    api.setAsFirstSibling(Wrap(second));
    EXPECT_EQ(api.getChild(Wrap(root), 0), Wrap(second));
    // A root stays where it is.
    api.setAsFirstSibling(Wrap(root));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(api.childCount(Wrap(root)), 2);
}

// Path lookup in a small tree: names go down, ".." goes up, a leading slash starts at the scene
// roots, and a path that leads nowhere gives null.
TEST_F(TransformBindings, FindFollowsPathsFromTheReceiverOrTheSceneRoots)
{
    // Two children share the name "A"; only the second has a "B".
    Transform& root = MakeTransform("Root");
    Transform& firstA = MakeTransform("A", &root);
    Transform& secondA = MakeTransform("A", &root);
    Transform& b = MakeTransform("B", &secondA);
    Transform& sibling = MakeTransform("Sibling", &root);
    const struct
    {
        Transform* from;
        // An empty path and a null one both give the receiver itself. "A" gives the first match,
        // yet "A/B" still finds B, so the search must go on to the second A when the first has no
        // B. "a/B" fails because case counts, and "/A" because A isn't a scene root.
        const char* path; // null: a null string
        Transform* expected;
    } cases[] = {
        {&root, "", &root},     {&root, nullptr, &root},     {&root, "A", &firstA},
        {&root, "A/B", &b},     {&root, "a/B", nullptr},     {&root, "A/C", nullptr},
        {&b, "..", &secondA},   {&b, "../..", &root},        {&b, "../../Sibling", &sibling},
        {&root, "..", nullptr}, {&sibling, "/Root/A/B", &b}, {&b, "/A", nullptr},
    };
    for (const auto& c : cases)
    {
        // Null is passed on as a null string and kept apart from the empty one, so both forms are
        // tried.
        ScriptingStringPtr path = c.path != nullptr ? ScriptingStringNew(c.path) : nullptr;
        // Where nothing should be found, this wraps a null transform, and the result has to equal
        // what Find returns.
        EXPECT_EQ(Api().find(Wrap(c.from), path), Wrap(c.expected)) << (c.path != nullptr ? c.path : "(null)");
    }
}

// The relation holds at any depth upwards and for the transform itself, but not downwards or
// between separate trees.
TEST_F(TransformBindings, IsChildOfIsTrueForTheReceiverAndItsAncestors)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    Transform& other = MakeTransform("Other");
    const struct
    {
        Transform& self;
        Transform& parent;
        bool expected;
    } cases[] = {
        {child, child, true},      {grandchild, root, true}, {grandchild, child, true},
        {root, grandchild, false}, {child, other, false},    {other, root, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Api().isChildOf(Wrap(c.self), Wrap(c.parent)), c.expected)
            << c.self.GetGameObjectPtr()->GetName() << " of " << c.parent.GetGameObjectPtr()->GetName();
}
} // namespace
} // namespace behaviour_test
