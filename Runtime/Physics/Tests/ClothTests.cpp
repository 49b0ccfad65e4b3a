/*
 * Drives a cloth component through its whole life without a running engine: settings are clamped
 * and forwarded, a kit cloth is built from a skinned mesh, and skinned vertices are fed in and
 * read back. The fixture registers the classes, installs a recording graphics device and a tag
 * manager, and offers builders for meshes, cloths and bare kit cloths. A typical test builds a
 * sheet, calls Initialize, hands a vertex buffer to UpdateFromRenderer and checks the kit cloth or
 * the buffer afterwards. The cloth remembers that buffer for its later read back, so the vectors
 * must outlive the calls that follow.
 */
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace physics_test;
using namespace physx;

namespace
{
// A cloth with its own class ID, so that MakeGameObject can add it like any other component. It
// overrides no cloth behaviour, so the tests run Cloth's own code.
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
        // The parent type passed is Component although the C++ base is Cloth. Size and factory
        // name the derived class, because that is the object being constructed.
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "ClothRecord",
                                  static_cast<int32_t>(sizeof(ClothRecord)), &ConstructObjectOfClass<ClothRecord>,
                                  false);
    }
};

// Keeps the real sphere or capsule accessors but leaves Recreate and TransformChanged empty and
// reports no rigid body. The cloth can then read radius, height, direction and transform while
// these hooks do nothing. The ID is a template parameter because each instantiation registers as a
// class of its own.
template <class Base, int32_t ID> class TestShapeCollider : public Base
{
public:
    using Super = Base;
    static constexpr int32_t kClassID = ID;
    // One per instantiation, so the sphere and the capsule versions don't share a class type.
    static inline ClassType s_ClassType;
    TestShapeCollider(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // Collider's class type is the parent handed over below, so it has to be registered first.
        // Both instantiations run this function, and the check makes the second one skip a
        // repeated registration.
        if (Object::GetClassType(Collider::kClassID) == nullptr)
            Collider::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Collider::s_ClassType, "TestShapeCollider",
                                  static_cast<int32_t>(sizeof(TestShapeCollider)),
                                  &ConstructObjectOfClass<TestShapeCollider>, false);
    }
    Component* GetRigidbody() const override { return nullptr; }
    void Recreate() override {}
    void TransformChanged(int32_t) override {}
};
using TestSphere = TestShapeCollider<SphereCollider, 255>;
using TestCapsule = TestShapeCollider<CapsuleCollider, 256>;

// Skinned vertices as the skinning writes them: position then normal.
struct ClothVertex
{
    // Positions and normals are interleaved, so both streams are walked with a stride of
    // sizeof(ClothVertex), each from its own start address.
    Vector3f position;
    Vector3f normal;
};

class ClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(ClothRecord::kClassID, &ClothRecord::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TestSphere::kClassID, &TestSphere::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TestCapsule::kClassID, &TestCapsule::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        // Renderer is the one class here with start-up and clean-up callbacks as well as a
        // registration.
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClass, nullptr, nullptr,
                               nullptr);
        // The callbacks above are in place before the base set-up runs, and the first object, the
        // tag manager, is produced only after it.
        PhysicsTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
        SetManagerInContext(ManagerContext::kTagManager, m_Tags);
    }
    // Undoes SetUp around the base tear-down. Renderers leave the scene and the pending ones are
    // processed while they still exist; the tag manager and the device stay reachable until the
    // base has finished.
    void TearDown() override
    {
        // Holds only the renderers that came from MakeClothOn. A test that makes a renderer
        // another way must add it to the list, and one that destroys a renderer early must take it
        // out, since these are plain pointers.
        for (SkinnedMeshRenderer* renderer : m_Renderers)
            renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        PhysicsTest::TearDown();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetGfxDevice(nullptr);
    }
    // A mesh of the positions with one triangle list.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        mesh->SetName("Sheet");
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        // With no indices the mesh keeps no triangle list, which the extraction failure test
        // relies on.
        if (!indices.empty())
            EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, 0,
                                         Mesh::kIndices16Bit));
        return mesh;
    }
    // A unit square in the xy plane stored on six vertices (four after welding).
    Mesh* MakeSheet(const std::vector<uint16_t>& indices = {0, 1, 2, 3, 4, 5})
    {
        // Vertices 1 and 3 are both (1,0,0), and 2 and 5 are both (0,1,0), so six become four.
        // Only welding joins the two triangles along that diagonal. Both wind so that their
        // normals point to +z.
        return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, indices);
    }
    // A cloth beside a skinned renderer of the mesh (none: no renderer).
    ClothRecord& MakeClothOn(Mesh* mesh, bool withRenderer = true)
    {
        // The mesh is ignored when no renderer is asked for. The cloth is returned before
        // Initialize, which leaves the caller room to change settings or colliders first.
        GameObject* gameObject =
            withRenderer ? MakeGameObject("Cloth", {SkinnedMeshRenderer::kClassID, ClothRecord::kClassID})
                         : MakeGameObject("Cloth", {ClothRecord::kClassID});
        if (withRenderer)
        {
            Get<SkinnedMeshRenderer>(gameObject).SetMesh(PPtr<Mesh>(mesh));
            m_Renderers.push_back(&Get<SkinnedMeshRenderer>(gameObject));
        }
        return Get<ClothRecord>(gameObject);
    }
    static std::vector<ClothVertex> SheetVertices(float z)
    {
        // Same vertex order as MakeSheet, so index i here is mesh vertex i, with the sheet shifted
        // to depth z.
        std::vector<ClothVertex> v = {{{0, 0, z}, {}}, {{1, 0, z}, {}}, {{0, 1, z}, {}},
                                      {{1, 0, z}, {}}, {{1, 1, z}, {}}, {{0, 1, z}, {}}};
        return v;
    }
    // The cloth later writes through these addresses, so the vector must not be resized or
    // destroyed between UpdateFromRenderer and the read back. It must also not be empty.
    static void* Positions(std::vector<ClothVertex>& v) { return &v[0].position; }
    static void* Normals(std::vector<ClothVertex>& v) { return &v[0].normal; }

    RecordingGfxDevice m_Device;
    TagManager* m_Tags = nullptr;
    std::vector<SkinnedMeshRenderer*> m_Renderers;
    // Has no renderer and no kit cloth, which is enough for tests of the setters alone.
    ClothRecord& MakeCloth() { return Get<ClothRecord>(MakeGameObject("Cloth", {ClothRecord::kClassID})); }
    // A kit cloth of one triangle with one fixed particle.
    PxCloth* MakeKitCloth()
    {
        // An inverse weight of 0 stands for infinite mass, which pins particle 0; the other two
        // can move.
        const PxClothParticle particles[] = {{PxVec3(0, 0, 0), 0.0f}, {PxVec3(1, 0, 0), 1.0f}, {PxVec3(0, 1, 0), 1.0f}};
        const uint16_t triangle[] = {0, 1, 2};
        PxClothMeshDesc desc;
        // Points and inverse masses are read from the same particle array with the same stride,
        // starting at different members.
        desc.points = {3, sizeof(PxClothParticle), &particles[0].pos};
        desc.invMasses = {3, sizeof(PxClothParticle), &particles[0].invWeight};
        desc.triangles = {1, 3 * sizeof(uint16_t), triangle};
        // Must match the 16-bit index array, otherwise the cooker would read the triangle as
        // 32-bit indices.
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        // The fabric is kept in a member because the cloth refers to it. The caller releases the
        // cloth first and the fabric second, and a further call would overwrite the pointer.
        m_Fabric = PxClothFabricCreate(Physics(), desc, PxVec3(0, -1, 0));
        return m_Fabric != nullptr ? Physics().createCloth(PxTransform(), *m_Fabric, particles, 0) : nullptr;
    }
    PxClothFabric* m_Fabric = nullptr;
};

TEST_F(ClothTest, OutOfRangeSettingsAreClampedWithTheirMessages)
{
    ClothRecord& cloth = MakeCloth();
    // One setter call with the value to be read back. A null message means the input is in range
    // and nothing may be logged.
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> get;
        float expected;
        const char* message;
    };
    // Limits are inclusive except for stretching, where 0 itself draws a message yet still reads
    // back as 0. The last case sets damping again after the clamped 1.5, showing that a valid
    // value is stored unchanged.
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
        // Each case must see only its own messages, above all the last one, which expects an empty
        // log.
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
    // Attaches a hand-made kit cloth without Initialize, so the setters below are tested on their
    // own. The test keeps ownership of it.
    cloth.SetKitCloth(kit);
    cloth.SetHasFixedParticles(true);
    cloth.SetBendingStiffness(0.3f);
    cloth.SetStretchingStiffness(0.7f);
    cloth.SetDamping(0.2f);
    cloth.SetUseGravity(false);
    cloth.SetUseContinuousCollision(true);
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness, 0.3f);
    // One stretching value feeds both the vertical and the horizontal phases, while bending has
    // its own phase and value.
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 0.7f);
    EXPECT_FLOAT_EQ(kit->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness, 0.7f);
    // Rests on SetHasFixedParticles(true) above; with the flag cleared, the same reading below is
    // 0.
    EXPECT_EQ(kit->getTetherConfig().stiffness, 1.0f);
    EXPECT_FLOAT_EQ(kit->getDampingCoefficient().y, 0.2f);
    // The kit's flag is the inverse of the setting: gravity off means the disabling flag is set.
    EXPECT_NE(kit->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0);
    EXPECT_NE(kit->getClothFlags() & PxClothFlag::eSWEPT_CONTACT, 0);
    // Tethers need a fixed particle.
    cloth.SetHasFixedParticles(false);
    cloth.SetUseTethers(true);
    EXPECT_EQ(kit->getTetherConfig().stiffness, 0.0f);
    // Detached before the release so that the component isn't left pointing at a freed kit cloth.
    cloth.SetKitCloth(nullptr);
    kit->release();
    m_Fabric->release();
}

TEST_F(ClothTest, TheClothSceneGoesTheFrameAfterItsLastClothAndFrameTimesAreSmoothed)
{
    // Set before the scene exists, so the check below shows that a new cloth scene takes over the
    // manager's gravity.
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
    // A new sample counts for one hundredth: 0.0198 + 0.0004 = 0.0202, so one slow frame barely
    // moves the average.
    EXPECT_FLOAT_EQ(Manager().GetSmoothedFrameTime(), 0.99f * 0.02f + 0.01f * 0.04f);

    // The scene is now empty, but it goes only in the next UpdateClothScene.
    scene->removeActor(*kit);
    kit->release();
    m_Fabric->release();
    UpdateClothScene(0.02f, true);
    // Asks the kit objects directly, because GetOrCreateClothScene would make a new scene. The
    // local scene pointer must not be used from here on.
    EXPECT_EQ(GetPhysicsKitObjects().clothScene, nullptr);
}

// The kit cloth is built from the renderer's mesh: welded vertices become
// free particles in the cloth scene with the cloth as user object, the
// renderer carries the cloth, normals are area-weighted; Cleanup undoes it.
TEST_F(ClothTest, InitializeMakesAKitClothOfTheWeldedMeshInTheClothScene)
{
    ClothRecord& cloth = MakeClothOn(MakeSheet());
    cloth.Initialize();
    PxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getNbParticles(), 4u);
    EXPECT_EQ(cloth.GetParticleCount(), 4);
    EXPECT_EQ(kit->userData, &cloth);
    EXPECT_EQ(kit->getScene(), GetPhysicsKitObjects().clothScene);
    SkinnedMeshRenderer& renderer = Get<SkinnedMeshRenderer>(cloth.GetGameObjectPtr());
    // The renderer holds the cloth as an opaque PhysicsCloth pointer to the same address, hence
    // the cast instead of a conversion.
    EXPECT_EQ(renderer.GetCloth(), reinterpret_cast<PhysicsCloth*>(&cloth));
    ASSERT_EQ(cloth.GetCoefficients().size(), 4u);
    // The largest float means no limit, so by default no particle is held near its skinned place.
    EXPECT_EQ(cloth.GetCoefficients()[0].maxDistance, 3.4028235e38f);
    // Both triangles face +z, so whatever their area weights, each sum normalizes to (0,0,1), also
    // at the two shared particles.
    for (const Vector3f& n : cloth.GetParticleNormals())
        EXPECT_EQ(n, Vector3f(0, 0, 1));
    // Half the size of a sheet that spans 0 to 1 in x and y and is flat in z.
    EXPECT_EQ(cloth.GetLocalBounds().m_Extent, Vector3f(0.5f, 0.5f, 0.0f));
    // The settings reached it: one virtual particle per triangle when asked.
    cloth.SetDamping(0.25f);
    EXPECT_EQ(kit->getDampingCoefficient().x, 0.25f);
    cloth.SetUseVirtualParticles(true);
    // The sheet has two triangles, and the setting takes effect on a kit cloth that already
    // exists.
    EXPECT_EQ(kit->getNbVirtualParticles(), 2u);

    cloth.Cleanup();
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(renderer.GetCloth(), nullptr);
    EXPECT_EQ(cloth.GetParticleCount(), 0);
}

// Degenerate triangles go before the fabric is made; what cannot become a
// cloth says why and makes no kit cloth.
TEST_F(ClothTest, DegenerateTrianglesGoAndFailuresSayWhy)
{
    // The middle triangle 0, 0, 1 repeats a vertex and so has no area. Two virtual particles
    // instead of three show that it was dropped. Here the setting is made before Initialize, so it
    // must also survive the build.
    ClothRecord& degenerate = MakeClothOn(MakeSheet({0, 1, 2, 0, 0, 1, 3, 4, 5}));
    degenerate.SetUseVirtualParticles(true);
    degenerate.Initialize();
    ASSERT_NE(degenerate.GetKitCloth(), nullptr);
    EXPECT_EQ(degenerate.GetKitCloth()->getNbVirtualParticles(), 2u);

    LogCapture log;
    ClothRecord& alone = MakeClothOn(nullptr, false);
    alone.Initialize();
    EXPECT_TRUE(log.Contains("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
    EXPECT_EQ(alone.GetKitCloth(), nullptr);

    ClothRecord& empty = MakeClothOn(MakeMesh({}, {}));
    empty.Initialize();
    EXPECT_TRUE(log.Contains("Cannot initialize Cloth: Unable to extract collision mesh"));
    EXPECT_EQ(empty.GetKitCloth(), nullptr);

    // Every particle held at its skinned place: nothing to simulate. The
    // coefficients stay while the mesh does.
    ClothRecord& fixed = MakeClothOn(MakeSheet());
    // The first call creates the coefficients so that the loop has something to change. The second
    // builds again from the same mesh, keeps the zeros, refuses, and leaves no kit cloth from the
    // first call behind.
    fixed.Initialize();
    for (ClothConstrainCoefficients& c : fixed.GetCoefficients())
        c.maxDistance = 0.0f;
    fixed.Initialize();
    EXPECT_TRUE(log.Contains("All cloth particles are fixed so the Cloth component is not initialized"));
    EXPECT_EQ(fixed.GetKitCloth(), nullptr);
}

// A teleport jumps the particles to the skinned pose once; the pose's
// constraints reach the kit; ReadBack writes the particles and their
// normals into the skinning's output, also through the physics module.
TEST_F(ClothTest, TheSkinnedPoseDrivesTheParticlesAndReadBackWritesThem)
{
    ClothRecord& cloth = MakeClothOn(MakeSheet());
    cloth.Initialize();
    PxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);

    std::vector<ClothVertex> skinned = SheetVertices(2.0f);
    // Has to come before the update that should jump. It holds for that one update, as the later
    // pose at depth 5 shows.
    cloth.SetTeleport();
    cloth.UpdateFromRenderer(Positions(skinned), Normals(skinned), sizeof(ClothVertex));
    // With unlimited coefficients no constraint is sent at all, rather than four loose ones.
    EXPECT_EQ(kit->getNbMotionConstraints(), 0u);
    EXPECT_EQ(kit->getNbSeparationConstraints(), 0u);
    cloth.ReadBack();
    for (const ClothVertex& v : skinned)
    {
        EXPECT_EQ(v.position.z, 2.0f);
        EXPECT_EQ(v.normal, Vector3f(0, 0, 1));
    }
    // In play a pose only pulls through the constraints: the particles stay.
    std::vector<ClothVertex> moved = SheetVertices(5.0f);
    // A null normal stream is accepted. ReadBack writes to the buffers of the latest update, so
    // the vertices in moved go from depth 5 back to 2, where the particles still are.
    cloth.UpdateFromRenderer(Positions(moved), nullptr, sizeof(ClothVertex));
    cloth.ReadBack();
    for (const ClothVertex& v : moved)
        EXPECT_EQ(v.position.z, 2.0f);

    // One particle held within 0.5 of its skinned place, and separation
    // spheres once a sphere distance is known.
    cloth.GetCoefficients()[0].maxDistance = 0.5f;
    cloth.UpdateFromRenderer(Positions(skinned), Normals(skinned), sizeof(ClothVertex));
    // One limited particle is enough to give all four a constraint, since the kit wants either
    // none or one per particle. The same holds for the separation spheres below.
    EXPECT_EQ(kit->getNbMotionConstraints(), 4u);
    EXPECT_EQ(kit->getNbSeparationConstraints(), 0u);
    cloth.GetCoefficients()[0].collisionSphereDistance = 0.1f;
    cloth.UpdateFromRenderer(Positions(skinned), Normals(skinned), sizeof(ClothVertex));
    EXPECT_EQ(kit->getNbSeparationConstraints(), 4u);
    // Default coefficients lift both limits, and the next update must clear the constraints
    // already in the kit.
    cloth.GetCoefficients()[0] = ClothConstrainCoefficients{};
    cloth.UpdateFromRenderer(Positions(skinned), Normals(skinned), sizeof(ClothVertex));
    EXPECT_EQ(kit->getNbMotionConstraints(), 0u);
    EXPECT_EQ(kit->getNbSeparationConstraints(), 0u);

    CreatePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    std::vector<ClothVertex> readBack = SheetVertices(0.0f);
    // The same buffer serves as input and output. Its vertices start at depth 0 and end at 2, so
    // the particles were written over the pose.
    physics->UpdateCloth(reinterpret_cast<PhysicsCloth*>(&cloth), Positions(readBack), Positions(readBack),
                         nullptr, 6, sizeof(ClothVertex), true);
    for (const ClothVertex& v : readBack)
        EXPECT_EQ(v.position.z, 2.0f);
    // The bounds follow the particles at depth 2, not the mesh at depth 0.
    EXPECT_EQ(physics->GetClothBounds(reinterpret_cast<PhysicsCloth*>(&cloth)).m_Center, Vector3f(0.5f, 0.5f, 2.0f));
    // The module is reached through a global getter, so it is taken down before another test can
    // find it.
    DestroyPhysicsModule();
}

// Sphere pairs give their live spheres and a capsule when both live and
// differ; a capsule collider gives two spheres and a capsule. Spheres lie
// in the renderer's frame with their world radius.
TEST_F(ClothTest, CollidersBecomeTheClothsSpheresAndCapsules)
{
    ClothRecord& cloth = MakeClothOn(MakeSheet());
    // Moving the renderer off the origin makes world and renderer positions differ, so a missing
    // conversion would show in the sphere checks.
    cloth.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    GameObject* a = MakeGameObject("A", {TestSphere::kClassID});
    GameObject* b = MakeGameObject("B", {TestSphere::kClassID});
    GameObject* c = MakeGameObject("C", {TestCapsule::kClassID});
    a->QueryTransform()->SetPosition(Vector3f(11, 0, 0));
    // The uneven, partly negative scale shows how the radius grows: the largest absolute factor
    // counts, so 0.5 becomes 0.5 x 3 = 1.5.
    a->QueryTransform()->SetLocalScale(Vector3f(1, -3, 2));
    Get<TestSphere>(a).SetRadius(0.5f);
    b->QueryTransform()->SetPosition(Vector3f(10, 2, 0));
    c->QueryTransform()->SetPosition(Vector3f(10, 0, 5));
    TestCapsule& capsule = Get<TestCapsule>(c);
    capsule.SetRadius(0.25f);
    capsule.SetHeight(3.0f);
    capsule.SetDirection(1);
    cloth.GetSphereColliders().push_back({Get<TestSphere>(a).GetInstanceID(), Get<TestSphere>(b).GetInstanceID()});
    // A pair of the same sphere adds nothing: A is in the list already, and a capsule needs two
    // different ends. The totals are A, B and two capsule ends for four spheres, and A-B plus the
    // collider for two capsules.
    cloth.GetSphereColliders().push_back({Get<TestSphere>(a).GetInstanceID(), Get<TestSphere>(a).GetInstanceID()});
    cloth.GetCapsuleColliders().push_back(capsule.GetInstanceID());
    cloth.Initialize();
    PxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getNbCollisionSpheres(), 4u);
    EXPECT_EQ(kit->getNbCollisionCapsules(), 2u);

    dynamic_array<PxClothCollisionSphere> spheres(kMemTempAlloc);
    // Sphere pairs come first in list order, then the ends of the capsule colliders, so indices 0
    // and 1 are A and B.
    cloth.GatherColliderSpheres(spheres);
    ASSERT_EQ(spheres.size(), 4u);
    // World x 11 less the renderer's 10.
    EXPECT_EQ(FromKitVector(spheres[0].pos), Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(spheres[0].radius, 1.5f);
    EXPECT_EQ(FromKitVector(spheres[1].pos), Vector3f(0, 2, 0));
    // The capsule's cylinder of 3 - 2 x 0.25 along y, its ends 1.25 from its centre.
    EXPECT_NEAR(std::max(spheres[2].pos.y, spheres[3].pos.y), 1.25f, 1e-5f);
    EXPECT_NEAR(std::min(spheres[2].pos.y, spheres[3].pos.y), -1.25f, 1e-5f);
    EXPECT_NEAR(spheres[2].pos.z, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(spheres[2].radius, 0.25f);

    // A sphere gone: its capsule goes with it, and calling again adds no capsule twice.
    // The component leaves its game object before it goes.
    TestSphere& gone = Get<TestSphere>(b);
    // Works because the sphere is the last component of its game object.
    b->GetComponentContainer().pop_back();
    DestroySingleObject(&gone);
    // The pair still stores the instance ID of the destroyed sphere, which no longer resolves.
    // Three spheres remain, A and the two ends, and only the collider's capsule.
    cloth.UpdateColliders();
    EXPECT_EQ(kit->getNbCollisionSpheres(), 3u);
    EXPECT_EQ(kit->getNbCollisionCapsules(), 1u);
    cloth.UpdateColliders();
    EXPECT_EQ(kit->getNbCollisionCapsules(), 1u);
}

// In play the scene's step moves the free particles under gravity and every
// cloth of the scene reads back; outside play, or with no frame time, nothing moves.
TEST_F(ClothTest, TheClothSceneStepsTheClothsAndReadsThemBack)
{
    Manager().SetGravity(Vector3f(0, -10, 0));
    ClothRecord& cloth = MakeClothOn(MakeSheet());
    cloth.Initialize();
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    std::vector<ClothVertex> skinned = SheetVertices(0.0f);
    // Gives the cloth the buffer that the steps below write to; the test never calls ReadBack
    // itself.
    cloth.UpdateFromRenderer(Positions(skinned), Normals(skinned), sizeof(ClothVertex));
    SimulateClothScene(0.02f, false);
    // Vertex 4 is the corner (1,1,0), which belongs to one triangle only. An exact comparison is
    // right because nothing may have moved.
    EXPECT_EQ(skinned[4].position.y, 1.0f);
    SimulateClothScene(0.0f, true);
    EXPECT_EQ(skinned[4].position.y, 1.0f);
    SimulateClothScene(0.02f, true);
    // Only the direction of the fall is checked, since the distance depends on the solver's steps
    // and the damping.
    EXPECT_LT(skinned[4].position.y, 1.0f);
    EXPECT_FALSE(std::isnan(skinned[4].position.y));
    FinishClothFrame();
}
} // namespace
