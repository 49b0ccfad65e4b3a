/*
 * Checks which collider pairs the physics filter lets through, first in the layer matrix and then
 * in PhysicsFilterShader itself. Filter data is built by hand: the low byte of word 0 carries the
 * layer, and words 1 and 3 carry the collider's address, through which the shader finds ignored
 * pairs. Both the matrix and the ignore relation are directional, so several cases are run in both
 * orders.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physx;
using namespace physics_test;

namespace
{
// Splits the collider's address over two 32-bit words. An address of 0x123456780 gives word 1 =
// 0x23456780 and word 3 = 0x1; a null collider gives zero in both, which the filter treats as
// having no identity.
PxFilterData FilterOf(const Collider* collider, uint32_t word0, uint32_t word2 = 0)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(collider);
    return PxFilterData(word0, static_cast<PxU32>(address), word2, static_cast<PxU32>(address >> 32));
}

struct FilterResult
{
    PxFilterFlags result;
    PxPairFlags flags;
};

// Starts the flags at a marker value, so a case can tell flags the shader left alone from flags it
// wrote.
FilterResult Filter(PxFilterObjectAttributes a, const PxFilterData& fa, PxFilterObjectAttributes b,
                    const PxFilterData& fb)
{
    PxPairFlags flags = 0xBEEF; // untouched when suppressed
    const PxFilterFlags result = PhysicsFilterShader(a, fa, b, fb, flags, nullptr, 0);
    return {result, flags};
}
} // namespace

TEST_F(PhysicsTest, TheLayerMatrixIsReadAtTheFirstLayersEntry)
{
    // A cleared bit means the layers ignore each other. Only row 3, bit 5 changes, so looking up
    // (5, 3) reads row 5 and still reports a collision.
    Manager().GetLayerCollisionMatrix()[3] &= ~(1u << 5);
    EXPECT_TRUE(Manager().GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(Manager().GetIgnoreLayerCollision(5, 3)); // not made symmetric
    EXPECT_FALSE(Manager().GetIgnoreLayerCollision(3, 4));
    // Out-of-range layers, whether first, second or negative, count as not ignored and log one
    // error. The log is cleared for each pair so the count stays at 1.
    for (auto [a, b] : {std::pair{40, 1}, std::pair{1, 32}, std::pair{-1, 0}})
    {
        m_Log.clear();
        EXPECT_FALSE(Manager().GetIgnoreLayerCollision(a, b));
        EXPECT_EQ(m_Log.Count("layer numbers must be between 0 and 31"), 1) << a << " " << b;
    }
}

TEST_F(PhysicsTest, ThePairFilterSuppressesOrSetsThePairFlags)
{
    Manager().GetLayerCollisionMatrix()[3] &= ~(1u << 5);
    GameObject* objects = MakeGameObject("Colliders");
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform());
    TestCollider& a = AddCollider(objects, *actor, PxSphereGeometry(1), false);
    TestCollider& b = AddCollider(objects, *actor, PxSphereGeometry(1), false);
    // Recorded on a alone, which is why the reversed pair further down still collides.
    a.SetIgnoring(&b, true);
    constexpr PxFilterObjectAttributes kSolid = PxFilterObjectFlag::eRIGID_DYNAMIC;
    constexpr PxFilterObjectAttributes kTrigger = PxFilterObjectFlag::eRIGID_STATIC | PxFilterObjectFlag::eTRIGGER;
    const PxFilterData none1(1, 0, 0, 0), none2(2, 0, 0, 0);

    struct Case
    {
        const char* what;
        PxFilterObjectAttributes attributesA;
        PxFilterData filterA;
        PxFilterObjectAttributes attributesB;
        PxFilterData filterB;
        PxFilterFlags result;
        PxPairFlags flags;
    };
    // A suppressed pair keeps the 0xBEEF marker. The 17 on B has bit 16 set as well as bit 1,
    // showing that a bit is tested and not the whole word. 3081 is 1025 + 2056, so the extra-flags
    // row keeps the usual bits and adds bits 3 and 11. Layer byte 40 is out of range and falls
    // back to colliding.
    const Case cases[] = {
        {"solid pair", kSolid, none1, kSolid, none2, PxFilterFlag::eDEFAULT, 1025},
        {"trigger pair", kTrigger, none1, kSolid, none2, PxFilterFlag::eDEFAULT, 20},
        {"layers 3 and 5", kSolid, PxFilterData(3, 0, 0, 0), kSolid, PxFilterData(5, 0, 0, 0), PxFilterFlag::eSUPPRESS,
         0xBEEF},
        {"trigger on layers 3 and 5", kTrigger, PxFilterData(3, 0, 0, 0), kSolid, PxFilterData(5, 0, 0, 0),
         PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"layers 5 and 3", kSolid, PxFilterData(5, 0, 0, 0), kSolid, PxFilterData(3, 0, 0, 0), PxFilterFlag::eDEFAULT,
         1025},
        {"layer byte 40", kSolid, PxFilterData(40, 0, 0, 0), kSolid, none1, PxFilterFlag::eDEFAULT, 1025},
        {"extra flags and the word-2 rule", kSolid, PxFilterData(0x0801, 0, 8, 0), kSolid,
         PxFilterData(0x0002, 0, 2, 0), PxFilterFlag::eDEFAULT, 3081},
        {"word 2 bit 16 on A", kSolid, PxFilterData(0, 0, 16, 0), kSolid, none1, PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"word 2 bit 16 on B", kSolid, none1, kSolid, PxFilterData(0, 0, 17, 0), PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"A ignores B", kSolid, FilterOf(&a, 0), kSolid, FilterOf(&b, 0), PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"B does not ignore A", kSolid, FilterOf(&b, 0), kSolid, FilterOf(&a, 0), PxFilterFlag::eDEFAULT, 1025},
        {"no identity: layer only", kSolid, FilterOf(nullptr, 3), kSolid, FilterOf(&b, 5), PxFilterFlag::eSUPPRESS,
         0xBEEF},
        {"no identity on a colliding layer", kSolid, FilterOf(nullptr, 0), kSolid, FilterOf(&b, 0),
         PxFilterFlag::eDEFAULT, 1025},
    };
    for (const Case& c : cases)
    {
        const FilterResult r = Filter(c.attributesA, c.filterA, c.attributesB, c.filterB);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.flags, c.flags) << c.what;
    }
    // The row with layer byte 40 causes this message.
    EXPECT_TRUE(m_Log.Contains("layer numbers must be between 0 and 31"));
    EXPECT_TRUE(IsCollisionPairIgnored(FilterOf(&a, 0), FilterOf(&b, 0)));
    EXPECT_FALSE(IsCollisionPairIgnored(FilterOf(&b, 0), FilterOf(&a, 0)));
    // A null collider on either side of the lookup cannot match an ignored pair, so the layers
    // alone decide.
    EXPECT_FALSE(IsCollisionPairIgnored(FilterOf(&a, 0), FilterOf(nullptr, 0)));
    actor->release();
}
