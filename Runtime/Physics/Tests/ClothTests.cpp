#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <functional>

using namespace physics_test;
using namespace physx;

namespace
{
class ClothRecord : public Cloth
{
public:
    using Super = Cloth;
    static constexpr int32_t kClassID = 254;
    static inline ClassType s_ClassType;
    ClothRecord(MemLabelId label, ObjectCreationMode mode) : Cloth(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "ClothRecord",
                                  static_cast<int32_t>(sizeof(ClothRecord)), &ConstructObjectOfClass<ClothRecord>,
                                  false);
    }
};

class ClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(ClothRecord::kClassID, &ClothRecord::RegisterClass, nullptr, nullptr, nullptr);
        PhysicsTest::SetUp();
    }
    ClothRecord& MakeCloth() { return Get<ClothRecord>(MakeGameObject("Cloth", {ClothRecord::kClassID})); }
    // A kit cloth of one triangle with one fixed particle.
    PxCloth* MakeKitCloth()
    {
        const PxClothParticle particles[] = {{PxVec3(0, 0, 0), 0.0f}, {PxVec3(1, 0, 0), 1.0f}, {PxVec3(0, 1, 0), 1.0f}};
        const uint16_t triangle[] = {0, 1, 2};
        PxClothMeshDesc desc;
        desc.points = {3, sizeof(PxClothParticle), &particles[0].pos};
        desc.invMasses = {3, sizeof(PxClothParticle), &particles[0].invWeight};
        desc.triangles = {1, 3 * sizeof(uint16_t), triangle};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        m_Fabric = PxClothFabricCreate(Physics(), desc, PxVec3(0, -1, 0));
        return m_Fabric != nullptr ? Physics().createCloth(PxTransform(), *m_Fabric, particles, 0) : nullptr;
    }
    PxClothFabric* m_Fabric = nullptr;
};

TEST_F(ClothTest, OutOfRangeSettingsAreClampedWithTheirMessages)
{
    ClothRecord& cloth = MakeCloth();
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> get;
        float expected;
        const char* message;
    };
    const Case cases[] = {
        {"damping 1.5", [&] { cloth.SetDamping(1.5f); }, [&] { return cloth.GetDamping(); }, 1.0f,
         "value must be smaller than or equal to 1"},
        {"bending -1", [&] { cloth.SetBendingStiffness(-1.0f); }, [&] { return cloth.GetBendingStiffness(); }, 0.0f,
         "value must be greater than or equal to 0"},
        {"stretching 0", [&] { cloth.SetStretchingStiffness(0.0f); }, [&] { return cloth.GetStretchingStiffness(); },
         0.0f, "value must be greater than 0"},
        {"stretching 2", [&] { cloth.SetStretchingStiffness(2.0f); }, [&] { return cloth.GetStretchingStiffness(); },
         1.0f, "value must be smaller than or equal to 1"},
        {"friction 3", [&] { cloth.SetFriction(3.0f); }, [&] { return cloth.GetFriction(); }, 1.0f,
         "value must be smaller than or equal to 1"},
        {"mass scale -2", [&] { cloth.SetCollisionMassScale(-2.0f); }, [&] { return cloth.GetCollisionMassScale(); },
         0.0f, "value must be greater than or equal to 0"},
        {"solver 0.5", [&] { cloth.SetSolverFrequency(0.5f); }, [&] { return cloth.GetSolverFrequency(); }, 1.0f,
         "value must be greater than or equal to 1"},
        {"sleep -1", [&] { cloth.SetSleepThreshold(-1.0f); }, [&] { return cloth.GetSleepThreshold(); }, 0.0f,
         "value must be greater than or equal to 0"},
        {"damping 0.25", [&] { cloth.SetDamping(0.25f); }, [&] { return cloth.GetDamping(); }, 0.25f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        c.set();
        EXPECT_EQ(c.get(), c.expected);
        if (c.message != nullptr)
            EXPECT_TRUE(m_Log.Contains(c.message));
        else
            EXPECT_TRUE(m_Log.lines().empty());
    }
}

TEST_F(ClothTest, SettingsReachTheKitCloth)
{
    ClothRecord& cloth = MakeCloth();
    PxCloth* kit = MakeKitCloth();
    ASSERT_NE(kit, nullptr);
    cloth.SetKitCloth(kit);
    cloth.SetHasFixedParticles(true);
    cloth.SetBendingStiffness(0.3f);
    cloth.SetStretchingStiffness(0.7f);
    cloth.SetDamping(0.2f);
    cloth.SetUseGravity(false);
    cloth.SetUseContinuousCollision(true);
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness, 0.3f);
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 0.7f);
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness, 0.7f);
    EXPECT_EQ(kit->getTetherConfig().stiffness, 1.0f);
    EXPECT_FLOAT_EQ(kit->getDampingCoefficient().y, 0.2f);
    EXPECT_NE(kit->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0);
    EXPECT_NE(kit->getClothFlags() & PxClothFlag::eSWEPT_CONTACT, 0);
    // Tethers need a fixed particle.
    cloth.SetHasFixedParticles(false);
    cloth.SetUseTethers(true);
    EXPECT_EQ(kit->getTetherConfig().stiffness, 0.0f);
    cloth.SetKitCloth(nullptr);
    kit->release();
    m_Fabric->release();
}

TEST_F(ClothTest, TheClothSceneGoesTheFrameAfterItsLastClothAndFrameTimesAreSmoothed)
{
    Manager().SetGravity(Vector3f(0, -2, 0));
    PxScene* scene = GetOrCreateClothScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetOrCreateClothScene(), scene);
    EXPECT_EQ(scene->getGravity().y, -2.0f);
    PxCloth* kit = MakeKitCloth();
    ASSERT_NE(kit, nullptr);
    scene->addActor(*kit);

    UpdateClothScene(0.02f, true);
    EXPECT_EQ(GetPhysicsKitObjects().clothScene, scene);
    EXPECT_FLOAT_EQ(Manager().GetSmoothedFrameTime(), 0.02f);
    UpdateClothScene(0.04f, true);
    EXPECT_FLOAT_EQ(Manager().GetSmoothedFrameTime(), 0.99f * 0.02f + 0.01f * 0.04f);

    scene->removeActor(*kit);
    kit->release();
    m_Fabric->release();
    UpdateClothScene(0.02f, true);
    EXPECT_EQ(GetPhysicsKitObjects().clothScene, nullptr);
}
} // namespace
