/*
 * Tests how a transform hierarchy turns local position, rotation and scale into world values and
 * back, and which change messages its setters send. Each case builds a small tree with the
 * fixture's helpers, writes values, then compares the getters with hand-worked numbers or with an
 * equivalent matrix. The notification cases give a RecordingComponent to the objects whose
 * messages matter, and read those messages with Take(), which also empties the record, so Take()
 * has to be called after the set-up and before the step under test. Some cases reach past
 * Transform into the shared TransformHierarchy, where changedFlags and scaleClasses are indexed by
 * slot and the root holds slot 0.
 */
#include "TestSupport/FreshProcess.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <functional>

namespace
{
constexpr float kHalfPi = 1.57079632679f;
constexpr float kQuarterPi = 0.78539816339f;

// Builds a quaternion from half the angle, so the axis must have unit length; the result is not
// normalized here. That is why slanted axes in the tests are written like (0.6, 0, 0.8). A quarter
// turn about z gives about (0, 0, 0.7071, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

::testing::AssertionResult NearMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 1e-4f)
{
    if (CompareApproximately(a, b, epsilon))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // On a mismatch the message lists all 16 elements as a/b pairs, so the element that differs
    // can be read straight from the log.
    for (int i = 0; i < 16; ++i)
        failure << a[i] << "/" << b[i] << " ";
    return failure;
}

class TransformWorld : public GameObjectTest
{
protected:
    // Uses the ordinary notifying setter, so a recorder on the object sees the set-up as a change.
    // Tests that check messages must drop it with Take() first.
    static void SetTRS(GameObject* gameObject, const Vector3f& t, const Quaternionf& q, const Vector3f& s)
    {
        TransformOf(gameObject).SetLocalPositionRotationScale(t, q, s);
    }
};

TEST_F(TransformWorld, ARootsWorldValuesAreItsLocalOnes)
{
    GameObject* root = MakeGameObject("Root");
    const Vector3f t(1.0f, -2.0f, 3.0f);
    const Quaternionf q = AxisAngle(Vector3f(0.6f, 0.0f, 0.8f), 0.7f);
    // The negative z checks that the sign survives: a lossy scale taken from column lengths would
    // return +1 instead of -1.
    const Vector3f s(2.0f, 3.0f, -1.0f);
    SetTRS(root, t, q, s);
    Transform& transform = TransformOf(root);
    EXPECT_EQ(transform.GetPosition(), t);
    EXPECT_TRUE(SameRotation(transform.GetRotation(), q));
    EXPECT_TRUE(Near(transform.GetWorldScaleLossy(), s));
    Matrix4x4f expected;
    expected.SetTRS(t, q, s);
    EXPECT_TRUE(NearMatrix(transform.GetLocalToWorldMatrix(), expected));
}

// The world matrix without its rotation is R^-1 * S * R, with S the parent's (2, 1, 1) and R the
// child's 45 degree turn about z. Its x and y diagonal entries are both 2 * 0.5 + 1 * 0.5 = 1.5.
// The off-diagonal shear is lost, which is why the value is called lossy.
TEST_F(TransformWorld, LossyScaleIsTheDiagonalOfTheUnrotatedWorldScale)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeChild("Child", root);
    SetTRS(root, Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(2.0f, 1.0f, 1.0f));
    TransformOf(child).SetLocalRotation(AxisAngle(Vector3f(0, 0, 1), kQuarterPi));
    EXPECT_TRUE(Near(TransformOf(child).GetWorldScaleLossy(), Vector3f(1.5f, 1.5f, 1.0f)));
}

TEST_F(TransformWorld, ANegativelyScaledParentMirrorsTheChildRotation)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeChild("Child", parent);
    const Quaternionf parentRotation = AxisAngle(Vector3f(1, 0, 0), 0.3f);
    SetTRS(parent, Vector3f(0, 0, 0), parentRotation, Vector3f(-1.0f, 1.0f, 1.0f));
    const Quaternionf childRotation = AxisAngle(Vector3f(0, 1, 0), kHalfPi);
    TransformOf(child).SetLocalRotation(childRotation);
    // Mirroring along x keeps the x and w parts of a quaternion and negates y and z, so the
    // child's +90 degrees about y becomes -90 degrees before the parent's rotation is applied.
    const Quaternionf mirrored(childRotation.x, -childRotation.y, -childRotation.z, childRotation.w);
    EXPECT_TRUE(SameRotation(TransformOf(child).GetRotation(), parentRotation * mirrored));

    // Back to local through the same mirror.
    const TransformAccess access = TransformOf(child).GetHierarchyAccess();
    // The index names the first slot to undo. Slot 0 is the parent, so this converts a world
    // rotation into the child's local space.
    EXPECT_TRUE(SameRotation(InverseTransformRotationThroughParents(*access.hierarchy, 0, parentRotation * mirrored),
                             childRotation));
    // A direction is mirrored, then rotated.
    EXPECT_TRUE(Near(TransformOf(parent).TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0)));
}

TEST_F(TransformWorld, AZeroScaleDividesByOneAndGivesAnIdentityInverse)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeChild("Child", parent);
    SetTRS(parent, Vector3f(5, 0, 0), Quaternionf::Identity(), Vector3f(0.0f, 1.0f, 1.0f));
    TransformOf(child).SetLocalPosition(Vector3f(1, 2, 3));
    // The x offset is 7 - 5 = 2, and the zero scale is replaced by a divisor of 1, so the result
    // is 2 and not infinity.
    EXPECT_TRUE(Near(TransformOf(parent).InverseTransformPoint(Vector3f(7, 1, 1)), Vector3f(2, 1, 1)));
    // Going forward the zero still counts: x is 5 + 0 * 1 = 5, so the child's local x has no
    // effect on its world position.
    EXPECT_TRUE(Near(TransformOf(child).GetPosition(), Vector3f(5, 2, 3)));
    Matrix4x4f expected;
    // The child's world matrix is singular, having lost x. The expected inverse has an identity
    // 3x3 part and only takes the world position (5, 2, 3) away.
    expected.SetTranslate(Vector3f(-5, -2, -3));
    EXPECT_TRUE(NearMatrix(TransformOf(child).GetWorldToLocalMatrix(), expected));
}

TEST_F(TransformWorld, PointsMatricesAndInversesAgreeOverAChain)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* middle = MakeChild("Middle", root);
    GameObject* leaf = MakeChild("Leaf", middle);
    SetTRS(root, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 0, 1), 0.4f), Vector3f(2, 2, 2));
    // A non-uniform scale with a rotated leaf below it produces shear, which a single position,
    // rotation and scale cannot express. The chain therefore checks point conversion against the
    // full matrix.
    SetTRS(middle, Vector3f(-1, 0, 4), AxisAngle(Vector3f(0.6f, 0.8f, 0), 1.1f), Vector3f(1, 3, 0.5f));
    SetTRS(leaf, Vector3f(0.5f, -2, 1), AxisAngle(Vector3f(0, 1, 0), -0.9f), Vector3f(1, 1, 1));
    const Transform& transform = TransformOf(leaf);

    const Matrix4x4f localToWorld = transform.GetLocalToWorldMatrix();
    EXPECT_TRUE(Near(transform.GetPosition(), localToWorld.GetPosition(), 1e-4f));
    const Vector3f point(0.3f, -0.7f, 2.0f);
    const Vector3f world = transform.TransformPoint(point);
    EXPECT_TRUE(Near(world, localToWorld.MultiplyPoint3(point), 1e-4f));
    EXPECT_TRUE(Near(transform.InverseTransformPoint(world), point, 1e-4f));
    EXPECT_TRUE(Near(transform.InverseTransformVector(localToWorld.MultiplyVector3(point)), point, 1e-4f));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(NearMatrix(transform.GetWorldToLocalMatrix() * localToWorld, identity));
    EXPECT_TRUE(
        NearMatrix(transform.GetWorldToLocalMatrixNoScale() * transform.GetLocalToWorldMatrixNoScale(), identity));
    // Leaving out the scale affects only the 3x3 part. The translation is still the true world
    // position, with the ancestors' scales already applied to it.
    EXPECT_TRUE(Near(transform.GetLocalToWorldMatrixNoScale().GetPosition(), transform.GetPosition(), 1e-4f));

    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // These comparisons are exact on purpose: the combined getter has to give the same bits as the
    // two single ones, not just close values.
    EXPECT_EQ(position, transform.GetPosition());
    EXPECT_EQ(rotation, transform.GetRotation());

    // World setters store what converts back to the same world values.
    Transform& leafTransform = TransformOf(leaf);
    const Quaternionf target = AxisAngle(Vector3f(0, 0.6f, 0.8f), 2.0f);
    leafTransform.SetPositionAndRotation(Vector3f(9, 8, 7), target);
    EXPECT_TRUE(Near(leafTransform.GetPosition(), Vector3f(9, 8, 7), 1e-3f));
    EXPECT_TRUE(SameRotation(leafTransform.GetRotation(), target, 1e-4f));
}

TEST_F(TransformWorld, TheWorldPoseRestoreRebuildsLocalValues)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeChild("Child", parent);
    SetTRS(parent, Vector3f(3, 0, 1), AxisAngle(Vector3f(0, 1, 0), 0.5f), Vector3f(2, 1, 1));
    const Vector3f localPosition(1, 2, 3);
    const Quaternionf localRotation = AxisAngle(Vector3f(1, 0, 0), 0.25f);
    SetTRS(child, localPosition, localRotation, Vector3f(1, 2, 3));
    Transform& transform = TransformOf(child);
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    // The full 3x3 matrix is kept because the lossy vector would drop any shear. Here both turn
    // and parent scale share the x axis, so the matrix is diagonal: (2 * 1, 1 * 2, 1 * 3) = (2, 2,
    // 3). Dividing out the parent's (2, 1, 1) gives back the local scale (1, 2, 3).
    const Matrix3x3f scale = transform.GetWorldScaleMatrix();

    transform.SetLocalPositionRotationScale(Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1));
    const TransformAccess access = transform.GetHierarchyAccess();
    // The reset just above marks the slot as changed. Clearing the flag makes the later check
    // prove that the restore itself sets it.
    access.hierarchy->changedFlags[access.index] = 0;
    EXPECT_TRUE(Near(InverseTransformPointThroughParents(*access.hierarchy, 0, position), localPosition, 1e-4f));
    EXPECT_TRUE(SetWorldPositionRotationScale(*access.hierarchy, access.index, position, rotation, scale));
    EXPECT_EQ(access.hierarchy->changedFlags[access.index], 1);
    EXPECT_TRUE(Near(transform.GetLocalPosition(), localPosition, 1e-4f));
    EXPECT_TRUE(SameRotation(transform.GetLocalRotation(), localRotation, 1e-4f));
    EXPECT_TRUE(Near(transform.GetLocalScale(), Vector3f(1, 2, 3), 1e-4f));
    // The reset left a scale of one, so the restore has to classify the slot again as well as
    // write its values.
    EXPECT_EQ(access.hierarchy->scaleClasses[access.index], ScaleNonUniform);
    EXPECT_TRUE(Take("OnTransformChanged").empty());
}

TEST_F(TransformWorld, ScaleClasses)
{
    struct Case
    {
        Vector3f scale;
        int32_t expected;
    };
    // The second row shows that values within a small tolerance of one count as no scale. Two
    // negative axes cancel out and leave no mirror bit, while one or three set it. The -0.0f row
    // is counted as negative, so the sign bit decides and not a comparison with zero.
    const Case cases[] = {
        {{1, 1, 1}, ScaleNone},
        {{1, 1, 1.00005f}, ScaleNone},
        {{2, 2, 2}, ScaleUniform},
        {{1, 2, 1}, ScaleNonUniform},
        {{-1, -1, 1}, ScaleNonUniform},
        {{-1, -1, -1}, ScaleOddNegative | ScaleNonUniform},
        {{-0.0f, 1, 1}, ScaleOddNegative | ScaleNonUniform},
        {{1, 1, -1}, ScaleOddNegative | ScaleNonUniform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTransformScale(c.scale), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;

    // Folding over the ancestors: OR the magnitude bits, XOR the mirror bit.
    struct Chain
    {
        Vector3f parent;
        Vector3f child;
        int32_t expected;
    };
    // In the first row both objects are mirrored, so the two mirror bits cancel and only the
    // non-uniform class remains. In the last row the parent's uniform class does not show beside
    // the child's non-uniform one.
    const Chain chains[] = {
        {{-1, 1, 1}, {1, 1, -1}, ScaleNonUniform},
        {{-1, 1, 1}, {1, 1, 1}, ScaleOddNegative | ScaleNonUniform},
        {{2, 2, 2}, {1, 1, 1}, ScaleUniform},
        {{2, 2, 2}, {1, 2, 1}, ScaleNonUniform},
    };
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeChild("Child", parent);
    for (const Chain& c : chains)
    {
        TransformOf(parent).SetLocalScale(c.parent);
        TransformOf(child).SetLocalScale(c.child);
        EXPECT_EQ(TransformOf(child).GetTransformScaleClass(), c.expected);
    }
}

// --- Setters and notification ---------------------------------------------

TEST_F(TransformWorld, SettersAnnounceOnlyChanges)
{
    GameObject* parent = MakeGameObject("Parent", {RecordingComponent::kClassID});
    GameObject* child = MakeChild("Child", parent);
    SetTRS(parent, Vector3f(1, 0, 0), AxisAngle(Vector3f(0, 0, 1), 0.5f), Vector3f(2, 2, 2));
    Transform& t = TransformOf(parent);
    const Quaternionf q = AxisAngle(Vector3f(1, 0, 0), 0.5f);
    struct Case
    {
        const char* name;
        std::function<void()> set;
        int32_t bits;
    };
    // The order of the rows matters, because each starts from the values the previous one left.
    // "all but scale" passes (1, 2, 3), the scale set by the third row, so 0x08 stays out. It also
    // repeats the rotation q from the row before and still expects 0x03, so this setter reports
    // position and rotation together. A changed scale is expected as 0x0B, which is 0x08 | 0x03.
    const Case cases[] = {
        {"local position", [&] { t.SetLocalPosition(Vector3f(4, 5, 6)); }, 0x01},
        {"local rotation", [&] { t.SetLocalRotation(q); }, 0x02},
        {"local scale", [&] { t.SetLocalScale(Vector3f(1, 2, 3)); }, 0x0B},
        {"position", [&] { t.SetPosition(Vector3f(7, 7, 7)); }, 0x01},
        {"rotation", [&] { t.SetRotation(AxisAngle(Vector3f(0, 1, 0), 1.0f)); }, 0x02},
        {"position and rotation", [&] { t.SetPositionAndRotation(Vector3f(0, 1, 0), q); }, 0x03},
        {"all but scale", [&] { t.SetLocalPositionRotationScale(Vector3f(3, 3, 3), q, Vector3f(1, 2, 3)); }, 0x03},
        {"all", [&] { t.SetLocalPositionRotationScale(Vector3f(3, 3, 3), q, Vector3f(2, 2, 2)); }, 0x0B},
    };
    const TransformHierarchy& hierarchy = *t.GetHierarchy();
    for (const Case& c : cases)
    {
        Take();
        // Slot 0 is the parent and slot 1 the child. Both start cleared, so a flag found set
        // afterwards comes from this case alone.
        hierarchy.changedFlags[0] = 0;
        hierarchy.changedFlags[1] = 0;
        c.set();
        EXPECT_EQ(Take("OnTransformChanged"), (std::vector<Delivery>{{"OnTransformChanged", "Parent", c.bits}}))
            << c.name;
        // The child was not written itself, but its world values depend on the parent, so a change
        // has to mark its slot too.
        EXPECT_EQ(hierarchy.changedFlags[1], 1) << c.name;
        hierarchy.changedFlags[1] = 0;
        // Setting the same value again must send no message and leave the child's flag at 0.
        c.set();
        EXPECT_TRUE(Take("OnTransformChanged").empty()) << c.name;
        EXPECT_EQ(hierarchy.changedFlags[1], 0) << c.name;
    }
    EXPECT_TRUE(Near(TransformOf(child).GetPosition(), t.TransformPoint(Vector3f(0, 0, 0))));
}

TEST_F(TransformWorld, AZeroRotationIsStoredAsTheIdentity)
{
    GameObject* gameObject = MakeGameObject("Turning", {RecordingComponent::kClassID});
    Transform& transform = TransformOf(gameObject);
    Take();
    transform.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    // A new transform already has the identity rotation, and the zero quaternion is turned into
    // the identity before the comparison, so nothing has changed.
    EXPECT_TRUE(Take("OnTransformChanged").empty());
    transform.SetLocalRotation(Quaternionf(0, 0, 3, 4));
    // The setter normalizes its input: the length of (0, 0, 3, 4) is 5, which gives (0, 0, 0.6,
    // 0.8).
    EXPECT_EQ(transform.GetLocalRotation(), Quaternionf(0, 0, 0.6f, 0.8f));
    Take();
    transform.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(transform.GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(Take("OnTransformChanged").size(), 1u);
}

TEST_F(TransformWorld, ALargeSubtreeNotifiesItsInterestedSlotsInPreOrder)
{
    // The temporary allocator is the main thread's only until the first test's
    // clean-up of the memory manager, which holds for the rest of the process.
    ExpectInFreshProcess(
        [this]
        {
            {
                // The sizes count the root and lie on either side of the 124 slot limit, so both
                // ways of holding the records are run.
                for (int32_t size : {200, 20})
                {
                    GameObject* root = MakeGameObject("Root", {RecordingComponent::kClassID});
                    for (int32_t i = 1; i < size; ++i)
                    {
                        const bool interested = i == size / 4 || i == size / 2;
                        const std::string name = "Child" + std::to_string(i);
                        MakeChild(name.c_str(), root,
                                  interested ? std::vector<int32_t>{RecordingComponent::kClassID}
                                             : std::vector<int32_t>{});
                    }
                    Take();
                    // Taken after the tree is built, so that only memory used by the notification
                    // shows up as a difference.
                    const size_t before = GetMemoryManager().GetAllocator(kMemTempAlloc)->GetUsedBytes();
                    TransformOf(root).SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 1.0f));
                    const std::string quarter = "Child" + std::to_string(size / 4);
                    const std::string half = "Child" + std::to_string(size / 2);
                    // Of all the children only the two with a recorder appear, in the order they
                    // were created. The root gets 0x02 for its own rotation. A child gets 0x13,
                    // which is 0x10 | 0x02 | 0x01, because turning the root also moves what hangs
                    // below it.
                    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnTransformChanged", "Root", 0x02},
                                                             {"OnTransformChanged", quarter, 0x13},
                                                             {"OnTransformChanged", half, 0x13}}))
                        << size;
                    // Above 124 slots the records live in temporary memory while the messages go out.
                    if (size > 124)
                        EXPECT_GE(RecordingComponent::s_TempBytesDuringChange, before + size * 16) << size;
                    else
                        EXPECT_EQ(RecordingComponent::s_TempBytesDuringChange, before) << size;
                    // The temporary records must be released by the time the setter returns.
                    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemTempAlloc)->GetUsedBytes(), before);
                }
            }
            TearDown();
        });
}

TEST_F(TransformWorld, PendingChangesGoOutOncePerSubtreeOnFlush)
{
    GameObject* father = MakeGameObject("Father");
    GameObject* first = MakeChild("First", father, {RecordingComponent::kClassID});
    GameObject* second = MakeChild("Second", father, {RecordingComponent::kClassID});
    MakeChild("Below", first, {RecordingComponent::kClassID});
    Take();
    TransformOf(first).SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    TransformOf(second).SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    // Writing the value already stored leaves nothing pending, so no 0x02 appears in Second's
    // message below.
    TransformOf(second).SetLocalRotationWithoutNotification(Quaternionf::Identity()); // unchanged
    TransformOf(father).SetPositionWithoutNotification(Vector3f(0, 0, 1));
    EXPECT_TRUE(Take().empty());
    // The changed flag is set at once, even though the message waits for the flush.
    EXPECT_EQ(TransformOf(father).GetHierarchy()->changedFlags[TransformOf(first).GetHierarchyIndex()], 1);

    TransformOf(father).FlushPendingChanges();
    // Below was not written itself but gets 0x19, which is First's 0x08 plus 0x10 and 0x01, since
    // scaling a parent can move its children. It is told once, straight after First and before
    // Second. The father's own move adds no bits to either child's message.
    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnTransformChanged", "First", 0x08},
                                             {"OnTransformChanged", "Below", 0x19},
                                             {"OnTransformChanged", "Second", 0x01}}));
    // A flush uses up what was pending, so a second one has nothing to send.
    TransformOf(father).FlushPendingChanges();
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformWorld, AnAwakeOfChangedSerializedValuesAnnouncesAReset)
{
    GameObject* root = MakeGameObject("Root", {RecordingComponent::kClassID});
    MakeChild("Child", root, {RecordingComponent::kClassID});
    Take();
    Transform& transform = TransformOf(root);
    // This fills the serialized copy; the awake call that follows carries it into the hierarchy
    // slot and sends the messages.
    transform.SetSerializedLocalTRS(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(-1, 1, 1));
    transform.AwakeAfterLoad(0);
    // 0x8B is 0x80 on top of the 0x0B seen for a full change, and the child's 0x9B adds the 0x10
    // that objects below the changed one receive.
    EXPECT_EQ(Take("OnTransformChanged"),
              (std::vector<Delivery>{{"OnTransformChanged", "Root", 0x8B}, {"OnTransformChanged", "Child", 0x9B}}));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 2, 3));
    // The scale class is worked out again from the loaded scale: one negative axis gives the
    // mirror bit, and the signs differing between axes make it non-uniform.
    EXPECT_EQ(transform.GetTransformScaleClass(), ScaleOddNegative | ScaleNonUniform);

    // Writing refreshes the serialized copy from the slot.
    transform.SetLocalPosition(Vector3f(4, 4, 4));
    transform.SyncSerializedFromHierarchy();
    EXPECT_EQ(transform.GetSerializedLocalPosition(), Vector3f(4, 4, 4));
}
} // namespace
