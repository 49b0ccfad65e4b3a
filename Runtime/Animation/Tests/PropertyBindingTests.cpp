/*
 * Tests how animation curves find the fields, transforms and custom bindings they drive, and how
 * animated values are written back. BoundFields and BoundFieldsExtra are components made for this,
 * and TestCustomBinding stands for a binding that reads and writes by itself. PropertyBindingTest
 * resolves single curves through the shared PropertyBindingCache. AnimatorBindingTest goes the
 * whole way: Bind turns a clip into a clip set and binds it to a small hierarchy, the scene's
 * present values are captured as defaults, and a test changes that array, calls a write function
 * and inspects the objects. The bindings are built from the clip set and are destroyed before it.
 */
#include "Runtime/Animation/AnimatorPropertyBindings.h"

#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/Tests/Support/HumanoidBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferMacros.h"

namespace animation_test
{

// A component with one field of each kind the field tables tell apart.
class BoundFields : public Component
{
    // The tests name this class by the literal id 254 in their curves, so the two have to stay
    // equal.
    KAVEL_DECLARE_OBJECT_CLASS(BoundFields, Component, 254)
    KAVEL_DECLARE_SERIALIZE(BoundFields)
public:
    BoundFields(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Property writes notify their target through this call, so the length of awakes is the number
    // of notifications and its entries are the modes passed.
    void AwakeAfterLoad(int32_t mode) override { awakes.push_back(mode); }

    // A nested struct, whose floats are bound by the hash of the dotted path, such as m_Color.r,
    // and not by a hash for each part.
    struct Color
    {
        static const char* GetTypeString() { return "ColorRGBA"; }
        static constexpr bool kAllowTransferOptimization = true;
        static constexpr bool kMightContainReferences = false;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(r);
            TRANSFER(g);
        }
        float r = 0, g = 0;
    };

    float m_Speed = 0;
    Color m_Color;
    float m_Hidden = 0;
    bool m_Flag = false;
    uint8_t m_Switch = 0;
    uint8_t m_Count = 0;
    // Not transferred, so it is no field that a curve could name.
    std::vector<int32_t> awakes;
};

KAVEL_IMPLEMENT_CLASS(BoundFields)

template <class TransferFunction> void BoundFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Speed);
    TRANSFER(m_Color);
    // The flag keeps this float out of reach of curves; otherwise it is declared like m_Speed,
    // which binds.
    TRANSFER_WITH_FLAGS(m_Hidden, 0x800000);
    TRANSFER(m_Flag);
    // This flag is what lets a uint8_t bind as a bool. The field m_Count has the same type without
    // the flag and is refused.
    TRANSFER_WITH_FLAGS(m_Switch, 0x100);
    TRANSFER(m_Count);
    transfer.Align();
}

KAVEL_IMPLEMENT_SERIALIZE(BoundFields)

// The same fields under a class of its own, so that curves of both classes
// on one object sort apart.
class BoundFieldsExtra : public BoundFields
{
    // Because it derives from BoundFields, a lookup for class 254 finds this component too. The
    // test of interleaved changes relies on that to reach one component through curves of two
    // classes.
    KAVEL_DECLARE_OBJECT_CLASS(BoundFieldsExtra, BoundFields, 255)
    KAVEL_DECLARE_SERIALIZE(BoundFieldsExtra)
public:
    BoundFieldsExtra(MemLabelId label, ObjectCreationMode mode) : BoundFields(label, mode) {}
};

KAVEL_IMPLEMENT_CLASS(BoundFieldsExtra)

template <class TransferFunction> void BoundFieldsExtra::Transfer(TransferFunction& transfer)
{
    // Adds no field of its own; what can be bound comes from the base class.
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(BoundFieldsExtra)

namespace
{

// A custom binding that accepts attribute 1 (type 100002, word 7) and
// refuses the rest; its float is stored in value.
class TestCustomBinding : public IAnimationBinding
{
public:
    // Called while the defaults are captured, so the initial 0.5 is what a bound curve starts
    // from.
    float GetFloatValue(const BoundCurve&) const override { return value; }
    void SetFloatValue(const BoundCurve& bound, float v) const override
    {
        value = v;
        // Keeps the word that came back with the write, which shows that the result of BindValue
        // was stored and handed on.
        lastWord = bound.boundAttribute;
    }
    int32_t BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        // Returning -1 refuses the curve, and the property is then left with kind 0.
        if (binding.attribute != 1)
            return -1;
        bound.boundAttribute = 7;
        return 100002;
    }
    // Mutable because the interface declares its methods const, while the tests need to see what
    // was written.
    mutable float value = 0.5f;
    mutable uint32_t lastWord = 0;
};

class PropertyBindingTest : public BindingTest
{
protected:
    // The cache is obtained from Get and not made by the fixture, so field tables built by an
    // earlier test are dropped here. Without that the count of built tables checked below would
    // depend on the order of the tests.
    void SetUp() override
    {
        RegisterClassCallbacks(BoundFields::kClassID, &BoundFields::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(BoundFieldsExtra::kClassID, &BoundFieldsExtra::RegisterClass, nullptr, nullptr, nullptr);
        BindingTest::SetUp();
        cache = PropertyBindingCache::Get();
        ASSERT_NE(cache, nullptr);
        cache->DropAllFieldTables();
    }

    PropertyBindingCache* cache = nullptr;
};

// Curves name both their fields and their object paths by this hash, with 0 as the path of the
// root.
uint32_t Hash(const char* text)
{
    return ZlibNameHash(text);
}

// Resolves curves one at a time against the child. The return value is the type of the bound
// value, or -1 if nothing can be bound, and bound.kind tells how it is to be written. The path in
// these curves is not looked up, since the transform is passed in; it matters only as zero or not,
// as the two cases for the active flag show.
TEST_F(PropertyBindingTest, GenericCurvesBindByClassFieldAndKind)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeChild("Child", root, {BoundFields::kClassID});
    Transform& transform = TransformOf(child);
    // Pins the hash of a full dotted path to a number, so a change to the hash function fails here
    // directly and not just as curves that find no field.
    EXPECT_EQ(Hash("m_Color.r"), 0x969C9947u);
    struct Case
    {
        const char* label;
        GenericBinding binding;
        int32_t type;
        // Kind 0 means that there is no object to write to. That is not always a refusal: an
        // Animator parameter has type 100002, like other floats, but drives no component.
        int32_t kind;
    };
    const Case cases[] = {
        {"float", FieldCurve(254, 1, Hash("m_Speed")), 100002, 5},
        {"nested float", FieldCurve(254, 1, Hash("m_Color.r")), 100002, 5},
        {"bool", FieldCurve(254, 1, Hash("m_Flag")), 100001, 6},
        {"UInt8 marked as bool", FieldCurve(254, 1, Hash("m_Switch")), 100001, 6},
        {"plain UInt8", FieldCurve(254, 1, Hash("m_Count")), -1, 0},
        {"field never animated", FieldCurve(254, 1, Hash("m_Hidden")), -1, 0},
        {"unknown field", FieldCurve(254, 1, Hash("m_None")), -1, 0},
        {"no such component", FieldCurve(253, 1, Hash("m_Speed")), -1, 0},
        {"class id past the tables", FieldCurve(400, 1, Hash("m_Speed")), -1, 0},
        {"custom type past the tables", FieldCurve(254, 1, 1, false, 29), -1, 0},
        {"Animator parameter", FieldCurve(95, 1, 77), 100002, 0},
        {"active flag of a child", FieldCurve(1, 1, Hash("m_IsActive")), 100001, 7},
        {"active flag of the root", FieldCurve(1, 0, Hash("m_IsActive")), -1, 0},
        {"other game object field", FieldCurve(1, 1, Hash("m_Layer")), -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        BoundProperty bound;
        EXPECT_EQ(BindGenericProperty(*cache, c.binding, transform, bound), c.type);
        EXPECT_EQ(bound.kind, c.kind);
        EXPECT_EQ(bound.targetObject != nullptr, c.kind != 0);
    }
    BoundProperty bound;
    BindGenericProperty(*cache, FieldCurve(254, 1, Hash("m_Color.r")), transform, bound);
    BoundFields* fields = static_cast<BoundFields*>(child->QueryComponentExactClassID(254));
    // The binding holds a direct address inside the component, so it is good only for as long as
    // that component exists.
    EXPECT_EQ(bound.address, &fields->m_Color.r);
    // Many curves were resolved, but only class 254 needed a table of fields. It was built once
    // and shared, and the unknown classes 253 and 400 added none.
    EXPECT_EQ(cache->GetBuiltTableCount(), 1u);
}

// A custom binding is chosen by class and kind together, and then decides by attribute. Attribute
// 2 is refused by the binding itself, while kind 26 fails because nothing is registered under it.
TEST_F(PropertyBindingTest, CustomBindingsDecideWhatTheyBind)
{
    TestCustomBinding custom;
    cache->RegisterCustomBinding(254, 27, &custom);
    GameObject* child = MakeChild("Child", MakeGameObject("Root"), {BoundFields::kClassID});
    BoundProperty bound;
    EXPECT_EQ(BindGenericProperty(*cache, FieldCurve(254, 1, 2, false, 27), TransformOf(child), bound), -1);
    EXPECT_EQ(bound.kind, 0);
    EXPECT_EQ(BindGenericProperty(*cache, FieldCurve(254, 1, 1, false, 27), TransformOf(child), bound), 100002);
    EXPECT_EQ(bound.kind, 27);
    EXPECT_EQ(bound.boundAttribute, 7u);
    EXPECT_EQ(bound.binding, &custom);
    EXPECT_EQ(BindGenericProperty(*cache, FieldCurve(254, 1, 1, false, 26), TransformOf(child), bound), -1);
    // A registration packs the kind into the upper 32 bits and the class id into the lower ones,
    // here 0x1B000000FE.
    EXPECT_EQ(cache->GetRegistrations().back(), (uint64_t(27) << 32) | 254u);
    // The binding lives on the stack of this test, so the cache must not keep its address once the
    // test returns.
    cache->RegisterCustomBinding(254, 27, nullptr);
}

// The clip set of bindings, bound to a root with children A and B.
class AnimatorBindingTest : public PropertyBindingTest
{
protected:
    void SetUp() override
    {
        PropertyBindingTest::SetUp();
        root = MakeGameObject("Root");
        a = MakeChild("A", root, {BoundFields::kClassID});
        b = MakeChild("B", root, {BoundFields::kClassID});
    }
    // Bindings go before the set they were built from. Tests that destroy either one early reset
    // its pointer, so that it is not destroyed a second time here.
    void TearDown() override
    {
        DestroyAnimatorPropertyBindings(bindings, allocator);
        DestroyClipSetBindings(set, allocator);
        PropertyBindingTest::TearDown();
    }
    // The count animated is in floats, not curves: a position or scale takes 3, a rotation 4 and a
    // field 1. Curves beyond that count are constant and take their values from constants. With
    // optimize set, constants that match the scene may be dropped. Both members are overwritten,
    // so destroy the old ones before calling this again.
    void Bind(const std::vector<GenericBinding>& curves, uint32_t animated, const std::vector<float>& constants = {},
              bool optimize = false)
    {
        AnimationClip* clip = MakeClip(curves, animated, constants);
        set = BuildPlayableClipSetBindings(&clip, 1, allocator);
        bindings = BindAnimatorProperties(*set, TransformOf(root), nullptr, nullptr, optimize, allocator);
    }
    // Accepts derived components as well, and the object must have one, since the result is
    // dereferenced.
    BoundFields& Fields(GameObject* go) { return *static_cast<BoundFields*>(go->QueryComponentDerivedFrom(254)); }
    // Filled from the scene when the curves are bound. The tests also use it as the array to write
    // from, which changes the defaults in place.
    kinetra::ValueArray& Defaults() { return *bindings->valueSet->defaultValues; }

    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    ClipSetBindings* set = nullptr;
    AnimatorPropertyBindings* bindings = nullptr;
};

// The flag counts as off within a narrow band around zero, on both sides: 0.001 and -0.001 switch
// the object off, while -0.01 switches it on. The object starts active and the expected states
// alternate, so each write has to make a change, and an object that is switched off can still be
// switched on again.
TEST_F(AnimatorBindingTest, TheActiveFlagTogglesOutsideTheDeadZone)
{
    Bind({FieldCurve(1, Hash("A"), Hash("m_IsActive"))}, 1);
    ASSERT_EQ(bindings->floatCount, 1u);
    EXPECT_EQ(Defaults().m_FloatValues[0], 1.0f);
    struct Case
    {
        float value;
        bool active;
    };
    const Case cases[] = {{0.001f, false}, {0.5f, true}, {-0.001f, false}, {-0.01f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Defaults().m_FloatValues[0] = c.value;
        WriteFloatProperties(*bindings, Defaults());
        EXPECT_EQ(a->IsSelfActive(), c.active);
    }
}

// The writer compares with the present field values and notifies a target after its run of changed
// properties. The curves of one object lie side by side here, so two changes on it give a single
// notification.
TEST_F(AnimatorBindingTest, FloatWritesNotifyEachTargetOncePerSwitch)
{
    Fields(a).m_Speed = 3;
    Fields(b).m_Flag = true;
    Bind({FieldCurve(254, Hash("A"), Hash("m_Speed")), FieldCurve(254, Hash("A"), Hash("m_Color.r")),
          FieldCurve(254, Hash("B"), Hash("m_Flag")), FieldCurve(254, Hash("B"), Hash("m_Color.g"))},
         4);
    ASSERT_EQ(bindings->floatCount, 4u);
    // Sorted by path: the curves on A (hash order) and B.
    const bool aFirst = Hash("A") < Hash("B");
    const uint32_t firstOfA = aFirst ? 0 : 2;
    const uint32_t firstOfB = aFirst ? 2 : 0;
    kinetra::ValueArray& values = Defaults();
    // The order of the two fields within a target depends on their hashes, so the sum is checked:
    // 3 for m_Speed plus 0 for m_Color.r. On B the set flag counts as 1 and m_Color.g as 0.
    EXPECT_EQ(values.m_FloatValues[firstOfA] + values.m_FloatValues[firstOfA + 1], 3.0f);
    EXPECT_EQ(values.m_FloatValues[firstOfB] + values.m_FloatValues[firstOfB + 1], 1.0f);

    // Creating the components may have recorded calls already; only those made by the writes are
    // to count.
    Fields(a).awakes.clear();
    Fields(b).awakes.clear();
    // Writes back exactly what was captured, so nothing changes and no one may be notified.
    WriteFloatProperties(*bindings, values);
    EXPECT_TRUE(Fields(a).awakes.empty() && Fields(b).awakes.empty());

    // The flag on B goes from 1 to 1.25 and stays true, so its notification comes from m_Color.g.
    for (uint32_t i = 0; i < 4; ++i)
        values.m_FloatValues[i] += 0.25f;
    WriteFloatProperties(*bindings, values);
    // A's changes, then B's: each once.
    EXPECT_EQ(Fields(a).awakes, std::vector<int32_t>{16});
    EXPECT_EQ(Fields(b).awakes, std::vector<int32_t>{16});
}

// Notifications follow switches between targets and not the set of distinct targets. With the
// changes in the order C, A, C, the first run on C ends when A begins, and the second run notifies
// C again.
TEST_F(AnimatorBindingTest, ChangesInterleavedBetweenTargetsNotifyOnEverySwitch)
{
    GameObject* c = MakeChild("C", root, {BoundFieldsExtra::kClassID});
    // Sorted by class, then path (hash of "C" below "A"): C, A, then C again.
    Bind({FieldCurve(254, Hash("A"), Hash("m_Speed")), FieldCurve(254, Hash("C"), Hash("m_Speed")),
          FieldCurve(255, Hash("C"), Hash("m_Flag"))},
         3);
    ASSERT_EQ(bindings->floatCount, 3u);
    // The expected counts rest on this order. With A sorted first, the two curves on C would be
    // neighbours and C would be notified once.
    ASSERT_LT(Hash("C"), Hash("A"));
    Fields(a).awakes.clear();
    Fields(c).awakes.clear();
    kinetra::ValueArray& values = Defaults();
    for (uint32_t i = 0; i < 3; ++i)
        values.m_FloatValues[i] = 5.0f;
    WriteFloatProperties(*bindings, values);
    EXPECT_EQ(Fields(a).awakes, std::vector<int32_t>{16});
    // Both curves reach the same component, one by its base class 254 and the other by its own
    // class 255.
    EXPECT_EQ(Fields(c).awakes, (std::vector<int32_t>{16, 16}));
    EXPECT_EQ(Fields(c).m_Speed, 5.0f);
    EXPECT_TRUE(Fields(c).m_Flag);
}

// The second argument of a transform curve selects position for 1, rotation for 2 and scale for 3.
// Curves on the root are held back from the general write and have a write of their own, which
// leaves the position alone while root motion is in charge.
TEST_F(AnimatorBindingTest, TransformCurvesWriteTheirTargetsAndTheRootOnlyWithoutRootMotion)
{
    TransformOf(a).SetLocalPosition(Vector3f(1, 2, 3));
    // The 13 floats are two positions and a scale of 3 each and a rotation of 4.
    Bind({TransformCurve(0, 1), TransformCurve(0, 3), TransformCurve(Hash("A"), 1), TransformCurve(Hash("B"), 2)}, 13);
    ASSERT_EQ(bindings->transformCount, 4u);
    EXPECT_EQ(bindings->boundKinds, 11);
    kinetra::ValueArray& values = Defaults();
    const uint32_t slotOfA = 1; // path 0 sorts first
    EXPECT_EQ(values.m_PositionValues[slotOfA].y, 2.0f);
    // Slots are counted separately for positions, rotations and scales, so the root has slot 0 in
    // two arrays. It has no rotation curve, which is shown as -1.
    EXPECT_EQ(bindings->rootPositionSlot, 0);
    EXPECT_EQ(bindings->rootScaleSlot, 0);
    EXPECT_EQ(bindings->rootRotationSlot, -1);
    // Even with root motion there is something to write, namely the scale.
    EXPECT_TRUE(HasRootTransformWrites(*bindings, true));

    values.m_PositionValues[0] = kinetra::float3{9, 9, 9, 0};
    values.m_PositionValues[slotOfA] = kinetra::float3{4, 5, 6, 0};
    values.m_QuaternionValues[0] = kinetra::float4{0, 0, 0, 0};
    values.m_ScaleValues[0] = kinetra::float3{2, 2, 2, 0};
    // Starts B away from the identity, with w at 0. The zero quaternion in its slot is no
    // rotation, and the write has to turn it into one with w at 1; a skipped write would leave the
    // 0.
    TransformOf(b).SetLocalRotation(Quaternionf(0, 1, 0, 0));
    // Passing the root makes this call leave its curves out, so its position stays 0 although slot
    // 0 holds 9.
    WriteTransformProperties(*bindings, values, &TransformOf(root));
    EXPECT_EQ(TransformOf(a).GetLocalPosition().x, 4.0f);
    EXPECT_EQ(TransformOf(b).GetLocalRotation().w, 1.0f);
    EXPECT_EQ(TransformOf(root).GetLocalPosition().x, 0.0f);

    // True stands for root motion: the scale is written and the position is not. The same call
    // with false writes the position as well.
    WriteRootTransformProperties(*bindings, values, TransformOf(root), true);
    EXPECT_EQ(TransformOf(root).GetLocalPosition().x, 0.0f);
    EXPECT_EQ(TransformOf(root).GetLocalScale().x, 2.0f);
    WriteRootTransformProperties(*bindings, values, TransformOf(root), false);
    EXPECT_EQ(TransformOf(root).GetLocalPosition().x, 9.0f);
}

TEST_F(AnimatorBindingTest, ADestroyedTransformIsNeverWrittenAgain)
{
    Bind({TransformCurve(Hash("A"), 1), TransformCurve(Hash("B"), 1), FieldCurve(254, Hash("A"), Hash("m_Speed"))}, 7);
    // Slots follow the order of the path hashes, so the slot of B is worked out and not assumed.
    const uint32_t slotOfB = Hash("A") < Hash("B") ? 1 : 0;
    DestroyObjectImmediate(a);
    // Destroying the object must clear the binding at once. It holds an address inside the dead
    // component, which the float write below would otherwise use.
    EXPECT_EQ(bindings->floatBindings[0].kind, 0);
    kinetra::ValueArray& values = Defaults();
    values.m_PositionValues[slotOfB] = kinetra::float3{7, 0, 0, 0};
    WriteTransformProperties(*bindings, values, nullptr);
    WriteFloatProperties(*bindings, values);
    // B still takes its own slot.
    EXPECT_EQ(TransformOf(b).GetLocalPosition().x, 7.0f);
}

// The position of B is animated and is kept in any case. Constants are dropped from the end of
// their order, stopping at the first that differs. If only the scale of B matches, it goes and two
// curves are left; if only the position of A matches, it stays because the differing scale comes
// after it, and three are left. Values are compared with a small tolerance, so 3.000005 counts as
// 3.
TEST_F(AnimatorBindingTest, ConstantCurvesEqualToTheSceneAreDropped)
{
    TransformOf(a).SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(b).SetLocalScale(Vector3f(2, 2, 2));
    struct Case
    {
        const char* label;
        std::vector<float> constants;
        uint32_t kept;
    };
    // Constant curves: A's position, then B's scale (attribute order).
    const Case cases[] = {
        {"both equal", {1, 2, 3.000005f, 2, 2, 2}, 1},
        {"last differs", {1, 2, 3, 2, 2, 2.1f}, 3},
        {"first differs", {1, 2.5f, 3, 2, 2, 2}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Bind({TransformCurve(Hash("B"), 1), TransformCurve(Hash("A"), 1), TransformCurve(Hash("B"), 3)}, 3, c.constants,
             true);
        ASSERT_EQ(set->animatedTransformCount, 1u);
        EXPECT_EQ(bindings->transformCount, c.kept);
        EXPECT_EQ(bindings->allConstantsDropped, c.kept == 1 ? 1 : 0);
        // The layout of the value array shrinks along with the bindings, so that the two still
        // describe the same curves.
        EXPECT_EQ(bindings->valueSet->valueArrayConstant->m_ValueArray.m_Count, c.kept);
        // The next round binds again and overwrites both pointers. They are reset as well, because
        // TearDown runs after the last round.
        DestroyAnimatorPropertyBindings(bindings, allocator);
        DestroyClipSetBindings(set, allocator);
        bindings = nullptr;
        set = nullptr;
    }
}

// A curve of class 95 drives a controller parameter and has no object in the scene to read, so its
// default is the parameter's own 0.75. The curve on m_Speed still starts from the component. The
// test then uses the same controller to see which layers affect root motion.
TEST_F(AnimatorBindingTest, CurveDrivenParametersStartFromTheControllersDefaults)
{
    Fields(a).m_Speed = 3;
    kinetra::memory::ChainedAllocator constants(kMemAnimation);
    kinetra_test::ControllerSpec spec;
    // Two layers, of which only the second gets a mask. The first has nothing to exclude the
    // root-motion path and is expected to affect it with either avatar setting.
    spec.layerDefaultWeights = {1, 1};
    spec.parameters = {{Hash("Bool"), kinetra::kBoolType, 1}, {Hash("Blend"), kinetra::kFloatType, 0.75f}};
    kinetra::ControllerConstant* controller = kinetra_test::BuildControllerConstant(spec, constants);
    // The mask weights the path of A alone, so the result for the second layer turns on whether
    // root motion is taken from A.
    kinetra::SkeletonMask* mask = kinetra_test::NewBuiltRecord<kinetra::SkeletonMask>(constants);
    kinetra_test::FillBuiltArray(mask->m_Data, {kinetra::SkeletonMaskElement{Hash("A"), 1.0f}}, constants);
    controller->m_LayerArray[1]->m_SkeletonMask.Set(mask);
    AnimationClip* clip = MakeClip({FieldCurve(95, 0, Hash("Blend")), FieldCurve(254, Hash("A"), Hash("m_Speed"))}, 2);
    set = BuildControllerClipSetBindings(controller, {PPtr<AnimationClip>(clip)}, allocator);
    bindings = BindAnimatorProperties(*set, TransformOf(root), nullptr, controller, false, allocator);
    ASSERT_EQ(bindings->floatCount, 2u);
    // The Animator's curve sorts first (class 95 before 254).
    EXPECT_EQ(set->setConstant->m_ParameterCurveIndex[1], 0);
    EXPECT_EQ(Defaults().m_FloatValues[0], 0.75f);
    EXPECT_EQ(Defaults().m_FloatValues[1], 3.0f);
    EXPECT_EQ(bindings->floatBindings[0].kind, 0);
    // Without an avatar the root-motion path is 0, which the second layer's mask does not weight.
    EXPECT_EQ(bindings->valueSet->layerAffectsRootMotion[0], 1);
    EXPECT_EQ(bindings->valueSet->layerAffectsRootMotion[1], 0);
    // With "A" as the avatar's root-motion node the mask weights it.
    TestSkeleton skeleton{{"A"}};
    kinetra::AvatarConstant* avatar = kinetra::NewAvatarConstant(skeleton.skeleton, nullptr, nullptr, nullptr, nullptr,
                                                                 1, kinetra::xform(), skeleton.allocator);
    // Only the bindings are rebuilt. The clip set does not depend on the avatar and serves both
    // rounds.
    DestroyAnimatorPropertyBindings(bindings, allocator);
    bindings = BindAnimatorProperties(*set, TransformOf(root), avatar, controller, false, allocator);
    EXPECT_EQ(bindings->valueSet->layerAffectsRootMotion[0], 1);
    EXPECT_EQ(bindings->valueSet->layerAffectsRootMotion[1], 1);
    // Destroyed here and not in TearDown, because the avatar they were bound with is deleted next.
    DestroyAnimatorPropertyBindings(bindings, allocator);
    bindings = nullptr;
    kinetra::DeleteAvatarConstant(avatar, skeleton.allocator);
}

// A custom binding's property starts from what the binding reads and takes
// the writes with its own word; custom writes notify no one.
TEST_F(AnimatorBindingTest, CustomPropertiesCaptureAndWriteThroughTheirBinding)
{
    // One clip carries an attribute the binding accepts and one it refuses, both under kind 27.
    TestCustomBinding custom;
    cache->RegisterCustomBinding(254, 27, &custom);
    Bind({FieldCurve(254, Hash("A"), 1, false, 27), FieldCurve(254, Hash("A"), 2, false, 27)}, 2);
    // The refused curve keeps its place with kind 0, so the index of a curve and the index of its
    // value stay the same.
    ASSERT_EQ(bindings->floatCount, 2u);
    EXPECT_EQ(bindings->floatBindings[0].kind, 27);
    EXPECT_EQ(bindings->floatBindings[1].kind, 0);
    EXPECT_EQ(Defaults().m_FloatValues[0], 0.5f);
    Fields(a).awakes.clear();
    Defaults().m_FloatValues[0] = 0.75f;
    WriteFloatProperties(*bindings, Defaults());
    EXPECT_EQ(custom.value, 0.75f);
    EXPECT_EQ(custom.lastWord, 7u);
    EXPECT_TRUE(Fields(a).awakes.empty());
    cache->RegisterCustomBinding(254, 27, nullptr);
}

// Euler constants are in degrees; the scene's rotation is compared in them.
TEST_F(AnimatorBindingTest, ConstantEulerCurvesCompareInDegrees)
{
    // A turn of 90 degrees about y: the sine and cosine of half the angle, 45 degrees, are both
    // 0.70710677.
    TransformOf(a).SetLocalRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    struct Case
    {
        const char* label;
        float y;
        uint32_t kept;
    };
    // The animated position of B is one kept curve in each case. A constant of 90 equals the scene
    // and is dropped, which leaves 1. The same angle given as 1.5707964 is read as about a degree
    // and a half and is kept, and half a degree is already more than the tolerance allows.
    const Case cases[] = {{"degrees", 90.0f, 1}, {"radians", 1.5707964f, 2}, {"half a degree off", 90.5f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Bind({TransformCurve(Hash("B"), 1), TransformCurve(Hash("A"), 4, 10 + 4)}, 3, {0, c.y, 0}, true);
        ASSERT_EQ(set->animatedTransformCount, 1u);
        EXPECT_EQ(bindings->transformCount, c.kept);
        DestroyAnimatorPropertyBindings(bindings, allocator);
        DestroyClipSetBindings(set, allocator);
        bindings = nullptr;
        set = nullptr;
    }
}

// Of two objects on one path the first in the walk takes the curves.
TEST_F(AnimatorBindingTest, APathSharedByTwoObjectsBindsTheFirst)
{
    // A sibling of the same name, so it has the same path and hash as the first A. It was added
    // later and comes second in the walk.
    GameObject* second = MakeChild("A", root, {BoundFields::kClassID});
    Bind({TransformCurve(Hash("A"), 1), FieldCurve(254, Hash("A"), Hash("m_Speed"))}, 4);
    EXPECT_EQ(bindings->transformBindings[0].targetObject, &TransformOf(a));
    EXPECT_EQ(bindings->floatBindings[0].targetObject, &Fields(a));
    EXPECT_NE(bindings->floatBindings[0].targetObject, &Fields(second));
}

// With a humanoid avatar the human bones follow the humanoid pose, so their
// curves bind nothing; they still give the bones' nodes their value slots.
// A generic avatar over the same skeleton binds them.
TEST_F(AnimatorBindingTest, HumanBoneCurvesAreLeftToTheHumanoidPose)
{
    kinetra::memory::ChainedAllocator humanAllocator(kMemAnimation);
    kinetra_test::Humanoid humanoid = kinetra_test::BuildHumanoid(kinetra_test::HumanoidOptions(), humanAllocator);
    const int32_t hipsNode = humanoid.node[kinetra::kBoneHips], spineNode = humanoid.node[kinetra::kBoneSpine];
    // Renames nodes of the built skeleton so that their ids equal path hashes in the test scene:
    // the hips become A and the spine the child below it. Without this the avatar's bones and the
    // curves would not meet.
    uint32_t* ids = humanoid.skeleton->m_ID.Get();
    ids[0] = 0;
    ids[hipsNode] = Hash("A");
    ids[spineNode] = Hash("A/Spine");
    GameObject* spine = MakeChild("Spine", a);
    AnimationClip* clip =
        MakeClip({TransformCurve(Hash("A"), 1), TransformCurve(Hash("A/Spine"), 2), TransformCurve(Hash("B"), 1)}, 10);
    set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    const int32_t slotOfA = Hash("A") < Hash("B") ? 0 : 1;
    kinetra::AvatarConstant* generic = kinetra::NewAvatarConstant(humanoid.skeleton, nullptr, nullptr, nullptr, nullptr,
                                                                  -1, kinetra::xform(), humanAllocator);
    struct Case
    {
        const char* label;
        const kinetra::AvatarConstant* avatar;
        bool bonesBound;
    };
    const Case cases[] = {{"humanoid", humanoid.avatar, false}, {"generic", generic, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        bindings = BindAnimatorProperties(*set, TransformOf(root), c.avatar, nullptr, false, allocator);
        ASSERT_EQ(bindings->transformCount, 3u);
        std::vector<Object*> targets;
        for (uint32_t i = 0; i < 3; ++i)
            targets.push_back(bindings->transformBindings[i].targetObject);
        Object* const bone = c.bonesBound ? &TransformOf(a) : nullptr;
        Object* const spineBone = c.bonesBound ? &TransformOf(spine) : nullptr;
        // Positions come before rotations whatever their paths, and are sorted by path hash among
        // themselves. The spine's rotation is therefore last, while A and B may take either order.
        // The curve on B targets no bone and is bound with both avatars.
        const std::vector<Object*> positions =
            slotOfA == 0 ? std::vector<Object*>{bone, &TransformOf(b)} : std::vector<Object*>{&TransformOf(b), bone};
        EXPECT_EQ(targets, (std::vector<Object*>{positions[0], positions[1], spineBone}));
        const int32_t* slots = bindings->valueSet->nodeValueSlots;
        ASSERT_NE(slots, nullptr);
        // The table has three entries for a node, with the position first and the rotation second.
        // For node 2 these would be entries 6 and 7. The spine has only a rotation curve, so its
        // position entry is -1. The same slots are expected with both avatars, even where the bone
        // itself is not bound.
        EXPECT_EQ(slots[3 * hipsNode], slotOfA);
        EXPECT_EQ(slots[3 * spineNode + 1], 0);
        EXPECT_EQ(slots[3 * spineNode], -1);
        // The clip set is kept for the next avatar; only the bindings depend on it.
        DestroyAnimatorPropertyBindings(bindings, allocator);
        bindings = nullptr;
    }
    kinetra::DeleteAvatarConstant(generic, humanAllocator);
}

} // namespace
} // namespace animation_test
