/*
 * Drives the script-facing Transform against fake engine nodes and checks both what comes back and
 * which engine bindings were called. The fixture makes each wrapper over a node it owns; a test
 * then writes engine state straight into the node, calls the wrapper, and compares the result, the
 * node and the shared g_TransformFakeCalls record. That record is global and builds up over calls,
 * so it has to be cleared right before the call under test. Most cases are tables whose rows run
 * through one loop, with a trace naming the failing row.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/MathTestSupport.h"
#include "ScriptAPI/Tests/TransformFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using KavelEngine::Matrix4x4;
using KavelEngine::Quaternion;
using KavelEngine::Space;
using KavelEngine::Transform;
using KavelEngine::Vector3;
using kvapi::FromBinding;
using kvapi::Ref;
using kvapi::ToBinding;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
using namespace transform_fake;

// A quaternion holds the sine and cosine of half the angle, so a 90 degree turn uses sin 45 = cos
// 45 = 0.70710677.
const float kTransformTestHalfSqrt2 = 0.70710677f;
const Quaternion kTransformTestAboutY90{0.0f, kTransformTestHalfSqrt2, 0.0f, kTransformTestHalfSqrt2};

// The tolerance is absolute and suits the unit-sized values used here: products of the rounded
// 0.70710677 add up to almost, but not exactly, 0 or 1.
void TransformTestNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation; expected values must carry the sign the code produces.
void TransformTestNear(Quaternion actual, Quaternion expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    EXPECT_NEAR(actual.w, expected.w, 1e-6f);
}

// Owns the nodes and the collector handles for one test. GoogleTest builds a new fixture object
// per test, so nodes never carry over, while the call record is global and has to be reset in
// SetUp.
class TransformTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp of the suite, so the Transform fakes are already
    // registered when StartWithMathFakes is called.
    static void SetUpTestSuite() { RegisterTransformFakes(); }
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no Transform is built
        // without the math fakes in place.
        ASSERT_TRUE(math_test::StartWithMathFakes());
        g_TransformFakeCalls = {};
    }
    void TearDown() override
    {
        // Handles are released only after the body has finished, so a wrapper a test holds as a
        // raw pointer stays reachable until then.
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }

    // A wrapper over a new fake node, kept alive for the test: the fakes hold
    // wrappers in memory the collector does not scan.
    Transform* NewTransform(const std::string& name = "", Transform* parent = nullptr)
    {
        // The wrapper below is given the address of this element, so the element must not move
        // when later nodes are added.
        TransformFakeNode& node = m_Nodes.emplace_back();
        node.name = name;
        node.parent = parent;
        Transform* wrapper = NewWrapper<Transform>(&node);
        m_Roots.push_back(srt::GCHandleNew(wrapper));
        // The link is stored on both sides: the child names its parent and the parent lists the
        // child. Children are appended, so creation order is the child index.
        if (parent != nullptr)
            Node(parent).children.push_back(wrapper);
        return wrapper;
    }
    // Returns the node by reference, which lets a test plant engine state or read what a setter
    // stored without going through the wrapper.
    static TransformFakeNode& Node(Transform* transform) { return TransformFakeNodeOf(ToBinding(transform)); }

    // A deque keeps references to its elements valid when it grows at the end; a vector could
    // reallocate and leave earlier wrappers pointing at freed nodes.
    std::deque<TransformFakeNode> m_Nodes;
    std::vector<uint32_t> m_Roots;
};
} // namespace

TEST_F(TransformTest, ValuePropertiesCrossByAddressAndGettersStartFromZero)
{
    using Value = std::array<float, 4>;
    struct Row
    {
        const char* property;
        bool rotation;
        std::function<void(Transform*, Value)> set;
        std::function<Value(Transform*)> get;
        std::function<Value(TransformFakeNode&)> stored;
    };
    // Both value types are brought to four floats so that one table can hold vectors and
    // rotations; a vector gets 0 in the fourth place.
    auto vec = [](Vector3 v) { return Value{v.x, v.y, v.z, 0.0f}; };
    auto quat = [](Quaternion q) { return Value{q.x, q.y, q.z, q.w}; };
    const Row rows[] = {
        {"position", false,
         [](Transform* t, Value v) {
             t->set_position({v[0], v[1], v[2]});
         },
         [&](Transform* t) { return vec(t->get_position()); }, [&](TransformFakeNode& n) { return vec(n.position); }},
        {"localPosition", false,
         [](Transform* t, Value v) {
             t->set_localPosition({v[0], v[1], v[2]});
         },
         [&](Transform* t) { return vec(t->get_localPosition()); },
         [&](TransformFakeNode& n) { return vec(n.localPosition); }},
        {"localScale", false,
         [](Transform* t, Value v) {
             t->set_localScale({v[0], v[1], v[2]});
         },
         [&](Transform* t) { return vec(t->get_localScale()); },
         [&](TransformFakeNode& n) { return vec(n.localScale); }},
        {"rotation", true,
         [](Transform* t, Value v) {
             t->set_rotation({v[0], v[1], v[2], v[3]});
         },
         [&](Transform* t) { return quat(t->get_rotation()); }, [&](TransformFakeNode& n) { return quat(n.rotation); }},
        {"localRotation", true,
         [](Transform* t, Value v) {
             t->set_localRotation({v[0], v[1], v[2], v[3]});
         },
         [&](Transform* t) { return quat(t->get_localRotation()); },
         [&](TransformFakeNode& n) { return quat(n.localRotation); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.property);
        Transform* transform = NewTransform();
        // For vector rows the fourth float must be 0, since vec pads with 0 and the arrays are
        // compared whole. The numbers are exact in binary, so equality needs no tolerance.
        const Value value{1.5f, -2.0f, 3.25f, row.rotation ? 0.5f : 0.0f};
        // The setter is checked against the node rather than through the getter, so two errors
        // that cancel out would still be noticed.
        row.set(transform, value);
        EXPECT_EQ(row.stored(Node(transform)), value);

        // Cleared first, so the true expected below can only come from this one getter call.
        g_TransformFakeCalls.recordWasZero = false;
        EXPECT_EQ(row.get(transform), value);
        EXPECT_TRUE(g_TransformFakeCalls.recordWasZero);

        // An engine function that writes nothing leaves the zero record.
        Node(transform).writesNothing = true;
        // The node still holds the value set above, so an all-zero result shows that the getter
        // returned its own record and not something left from the earlier read.
        EXPECT_EQ(row.get(transform), Value{});
    }
}

TEST_F(TransformTest, WorldToLocalMatrixIsReadIntoAZeroFilledRecord)
{
    Transform* transform = NewTransform();
    Node(transform).worldToLocal.m03 = -4.0f;
    Node(transform).worldToLocal.m33 = 1.0f;
    // Only m03 and m33 were given values, so m00 must come back as 0: a getter that started from
    // an identity matrix would give 1 there if the engine left it alone.
    const Matrix4x4 matrix = transform->get_worldToLocalMatrix();
    EXPECT_TRUE(g_TransformFakeCalls.recordWasZero);
    EXPECT_EQ(matrix.m03, -4.0f);
    EXPECT_EQ(matrix.m33, 1.0f);
    EXPECT_EQ(matrix.m00, 0.0f);
}

// The world rotation applied to (0, 0, 1); a rotation the engine did not write
// (all zero) leaves the axis as it is.
TEST_F(TransformTest, ForwardIsTheWorldRotationAppliedToTheZAxis)
{
    struct Row
    {
        Quaternion rotation;
        Vector3 forward;
    };
    // For rotation (x, y, z, w) the turned Z axis is (2(xz + wy), 2(yz - wx), 1 - 2(x² + y²)).
    // About Y by 90 degrees this gives (2 · 0.5, 0, 1 - 2 · 0.5) = (1, 0, 0); about X it gives y =
    // -2 · 0.5 = -1; the half turn about Y gives z = 1 - 2 = -1. With all zeros just the 1 is
    // left.
    const Row rows[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        {kTransformTestAboutY90, {1.0f, 0.0f, 0.0f}},
        {{kTransformTestHalfSqrt2, 0.0f, 0.0f, kTransformTestHalfSqrt2}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    Transform* transform = NewTransform();
    for (const Row& row : rows)
    {
        // z is left out of the trace because it is 0 in every row.
        SCOPED_TRACE(testing::Message() << row.rotation.x << " " << row.rotation.y << " " << row.rotation.w);
        Node(transform).rotation = row.rotation;
        TransformTestNear(transform->get_forward(), row.forward);
    }
}

// Starting from 90 degrees about Y, a turn of 90 degrees about X composes on
// the right of the local rotation (Self) or on the left of the world rotation
// (world axes): (0.5, 0.5, -0.5, 0.5) and (0.5, 0.5, 0.5, 0.5).
TEST_F(TransformTest, RotateComposesAboutLocalOrWorldAxes)
{
    enum Form
    {
        kVectorSpace,
        kVectorOnly,
        kAngles,
    };
    struct Row
    {
        Form form;
        Space space;
        Quaternion expected;
        std::vector<std::string> calls;
    };
    // The lists fix the number and order of engine calls as well as their names: the local form
    // reads once and writes once, the world form reads three times before its single write.
    const std::vector<std::string> local = {"get_localRotation", "set_localRotation"};
    const std::vector<std::string> world = {"get_rotation", "get_rotation", "get_rotation", "set_rotation"};
    // The two products differ only in the sign of z. With s = 0.70710677, Y times X gives z = -s ·
    // s = -0.5, and X times Y gives z = +s · s = 0.5, so a swapped multiplication order fails
    // here.
    const Quaternion afterLocal{0.5f, 0.5f, -0.5f, 0.5f};
    const Quaternion afterWorld{0.5f, 0.5f, 0.5f, 0.5f};
    // The form without a space argument appears only with Self, which is its default.
    const Row rows[] = {
        {kVectorSpace, Space::Self, afterLocal, local},
        {kVectorOnly, Space::Self, afterLocal, local},
        {kAngles, Space::Self, afterLocal, local},
        {kVectorSpace, Space::World, afterWorld, world},
        {kAngles, Space::World, afterWorld, world},
        {kVectorSpace, static_cast<Space>(7), afterWorld, world}, // any value but Self is world
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "form " << row.form << " space " << static_cast<int>(row.space));
        Transform* transform = NewTransform();
        // Both rotations start equal, so the one that Rotate should leave alone can be compared
        // with the same starting value afterwards.
        Node(transform).rotation = kTransformTestAboutY90;
        Node(transform).localRotation = kTransformTestAboutY90;
        // All rows share one test and hence one record; without this reset the call list would
        // still hold the previous row's calls.
        g_TransformFakeCalls = {};
        switch (row.form)
        {
        case kVectorSpace:
            transform->Rotate(Vector3{90.0f, 0.0f, 0.0f}, row.space);
            break;
        case kVectorOnly:
            transform->Rotate(Vector3{90.0f, 0.0f, 0.0f});
            break;
        case kAngles:
            transform->Rotate(90.0f, 0.0f, 0.0f, row.space);
            break;
        }
        EXPECT_EQ(g_TransformFakeCalls.bindings, row.calls);
        const bool self = row.space == Space::Self;
        TransformTestNear(self ? Node(transform).localRotation : Node(transform).rotation, row.expected);
        // The fake stores the two rotations as separate fields, so the one not written has to
        // remain at its starting value.
        TransformTestNear(self ? Node(transform).rotation : Node(transform).localRotation, kTransformTestAboutY90);
        // Script code passes degrees but the Euler conversion receives radians: 90 · π / 180 =
        // 1.5707964.
        EXPECT_NEAR(math_test::LastEulerCalls().fromRadians[0], 1.5707964f, 1e-7f);
    }
}

TEST_F(TransformTest, ConversionsPassTheOperandAndReturnTheZeroFilledResult)
{
    struct Row
    {
        const char* binding;
        std::function<Vector3(Transform*)> call;
        Vector3 expected;
    };
    // The expected results tell the bindings apart: for (4, 5, 6) the point forms add or subtract
    // (1, 2, 3), and the vector form halves. The last two rows expect the same binding and result,
    // so the three-float overload must pack its arguments in x, y, z order.
    const Row rows[] = {
        {"TransformPoint",
         [](Transform* t) {
             return t->TransformPoint({4.0f, 5.0f, 6.0f});
         },
         {5.0f, 7.0f, 9.0f}},
        {"InverseTransformPoint",
         [](Transform* t) {
             return t->InverseTransformPoint({4.0f, 5.0f, 6.0f});
         },
         {3.0f, 3.0f, 3.0f}},
        {"InverseTransformVector",
         [](Transform* t) {
             return t->InverseTransformVector({4.0f, 5.0f, 6.0f});
         },
         {2.0f, 2.5f, 3.0f}},
        {"InverseTransformVector",
         [](Transform* t) { return t->InverseTransformVector(4.0f, 5.0f, 6.0f); },
         {2.0f, 2.5f, 3.0f}},
    };
    Transform* transform = NewTransform();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.binding);
        // The transform is shared by the rows but the record is not, so the binding list must hold
        // exactly one name after each call.
        g_TransformFakeCalls = {};
        const Vector3 result = row.call(transform);
        EXPECT_EQ(g_TransformFakeCalls.bindings, std::vector<std::string>{row.binding});
        EXPECT_TRUE(g_TransformFakeCalls.recordWasZero);
        EXPECT_TRUE(Vector3::op_Equality(g_TransformFakeCalls.operand, {4.0f, 5.0f, 6.0f}));
        EXPECT_EQ(result.x, row.expected.x);
        EXPECT_EQ(result.y, row.expected.y);
        EXPECT_EQ(result.z, row.expected.z);
    }
}

// set_parent keeps the world pose, as SetParent with only a parent does;
// SetParent with false keeps the local values. Null makes the transform top-level.
TEST_F(TransformTest, ReparentingFormsPassTheirDefaults)
{
    enum Form
    {
        kProperty,
        kParentOnly,
        kKeepLocal,
    };
    struct Row
    {
        Form form;
        bool nullParent;
        const char* binding;
        bool worldPositionStays;
    };
    // The property has its own binding, set_parentInternal, which takes the place of a SetParent
    // call. The false in its rows is therefore not a request to keep the local values.
    const Row rows[] = {
        {kProperty, false, "set_parentInternal", false}, {kProperty, true, "set_parentInternal", false},
        {kParentOnly, false, "SetParent", true},         {kParentOnly, true, "SetParent", true},
        {kKeepLocal, false, "SetParent", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "form " << row.form << " null parent " << row.nullParent);
        Transform* transform = NewTransform();
        Transform* parent = row.nullParent ? nullptr : NewTransform();
        // Cleared after both transforms exist, so the record describes the reparenting call alone.
        g_TransformFakeCalls = {};
        switch (row.form)
        {
        case kProperty:
            transform->set_parent(parent);
            break;
        case kParentOnly:
            transform->SetParent(parent);
            break;
        case kKeepLocal:
            transform->SetParent(parent, false);
            break;
        }
        EXPECT_EQ(g_TransformFakeCalls.bindings, std::vector<std::string>{row.binding});
        // In the null rows this compares with ToBinding(nullptr): a null parent is handed on to
        // the engine and does not raise.
        EXPECT_EQ(g_TransformFakeCalls.argument, ToBinding(parent));
        EXPECT_EQ(g_TransformFakeCalls.worldPositionStays, row.worldPositionStays);
    }
}

TEST_F(TransformTest, HierarchyQueriesAnswerWithTheEngineWrappers)
{
    // Builds top with children a (index 0) and b (index 1), and leaf below b, so parent and root
    // differ for leaf.
    Transform* top = NewTransform("top");
    Transform* a = NewTransform("a", top);
    Transform* b = NewTransform("b", top);
    Transform* leaf = NewTransform("leaf", b);

    EXPECT_EQ(top->get_parent(), nullptr);
    // A top-level transform is its own root. The pointer comparison requires the very wrapper made
    // above, not a second one for the same node.
    EXPECT_EQ(top->get_root().object(), top);
    EXPECT_EQ(leaf->get_parent().object(), b);
    EXPECT_EQ(leaf->get_root().object(), top);
    EXPECT_EQ(top->get_childCount(), 2);
    EXPECT_EQ(top->GetChild(1).object(), b);
    EXPECT_EQ(top->FindChild(srt::StringNew("b")).object(), b);
    // A name that matches nothing gives null and does not raise, unlike an index outside the
    // children.
    EXPECT_EQ(top->Find(srt::StringNew("missing")), nullptr);
    EXPECT_TRUE(leaf->IsChildOf(top));
    // The relation includes the transform itself.
    EXPECT_TRUE(top->IsChildOf(top));
    EXPECT_FALSE(a->IsChildOf(b));
    // Moves b from index 1 to index 0, which GetChild sees at once.
    b->SetAsFirstSibling();
    EXPECT_EQ(top->GetChild(0).object(), b);

    // The wrapper checks nothing itself: the engine raises for null or destroyed objects.
    Transform* destroyed = NewWrapper<Transform>();
    // RaisedBy joins type and message with a colon and a space, so an empty message leaves that
    // ending in place.
    const std::string nullReference = "System.NullReferenceException: ";
    EXPECT_EQ(RaisedBy([&] { destroyed->get_position(); }), nullReference);
    EXPECT_EQ(RaisedBy([&] { a->IsChildOf(destroyed); }), nullReference);
    EXPECT_EQ(RaisedBy([&] { a->IsChildOf(nullptr); }), nullReference);
    EXPECT_EQ(RaisedBy([&] { top->GetChild(-1); }), "KavelEngine.KavelException: Transform child out of bounds");
}

// The enumerator keeps no list: destroying a child during the loop shifts
// what later steps see, and Current outside the children fails as GetChild does.
TEST_F(TransformTest, EnumerationFollowsTheLiveChildren)
{
    Transform* top = NewTransform("top");
    Transform* first = NewTransform("first", top);
    NewTransform("second", top);
    Transform* third = NewTransform("third", top);

    // The enumerator keeps the outer transform and an index starting one before the first child,
    // so MoveNext must come before Current; until then Current asks for child -1 and raises.
    Transform::Enumerator* children = top->GetEnumerator();
    EXPECT_EQ(srt::ClassGetFullName(children->klass), "KavelEngine.Transform/Enumerator");
    EXPECT_EQ(children->m_Outer, top);
    EXPECT_EQ(children->m_CurrentIndex, -1);
    const std::string outOfBounds = "KavelEngine.KavelException: Transform child out of bounds";
    EXPECT_EQ(RaisedBy([&] { children->get_Current(); }), outOfBounds);

    std::vector<srt::Object*> seen;
    // Index 0 yields first. Its removal leaves second and third at 0 and 1, so the next step to
    // index 1 yields third and second is skipped. The step to index 2 finds two children and ends
    // the loop.
    while (children->MoveNext())
    {
        seen.push_back(children->get_Current());
        if (seen.size() == 1) // the first child is destroyed while it is current
            Node(top).children.erase(Node(top).children.begin());
    }
    EXPECT_EQ(seen, (std::vector<srt::Object*>{first, third}));
    EXPECT_EQ(RaisedBy([&] { children->get_Current(); }), outOfBounds);

    // Through the script interface, after a reset, a child added meanwhile is seen.
    Transform* added = NewTransform("added", top);
    // Puts the index back before the first child; otherwise the loop would continue from the end
    // of the previous pass.
    children->Reset();
    seen.clear();
    while (srt::IEnumerator::MoveNext(children))
        seen.push_back(srt::IEnumerator::get_Current(children));
    // The wrapper of second was never kept in a variable, so it is fetched from the node, where it
    // moved to index 0 when first was removed.
    EXPECT_EQ(seen, (std::vector<srt::Object*>{Node(top).children[0], third, added}));
}
