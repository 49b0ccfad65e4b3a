/*
 * Sets up engine objects natively, drives them through their script wrappers and compares the
 * results with the engine's own state. Each test body starts the player before it makes an object
 * and quits it at the end. The helpers chain in one order: make a game object, add a configured
 * component, then fetch the wrapper that script calls go through. Cast and particle results come
 * straight back from the call, but a collision report arrives while player frames run: the
 * receiver's handler copies it into a global, and the test polls that global's call count before
 * it reads the rest.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Physics/Physics.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

// Scripts cast into the player's physics worlds, receive its collision
// reports and edit its particle systems through the bindings the player
// registers. The script runtime starts once per process, hence fresh copies.
namespace
{
// A 3D collider over a kit shape the test makes, as the physics tests have one.
class OnPlayerRayCollider : public Collider
{
public:
    using Super = Collider;
    // One constant serves the registration, GetClassID and the id handed to Object::Produce, so
    // the three can't drift apart.
    static constexpr int32_t kClassID = 241;
    static inline ClassType s_ClassType;

    OnPlayerRayCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    // Names Collider's ClassType as the base and supplies the object size and the construct
    // function. The physics test passes this method to AddClassRegistration instead of calling it.
    static void RegisterClass()
    {
        Object::RegisterClassType(kClassID, s_ClassType, &Collider::s_ClassType, "OnPlayerRayCollider",
                                  static_cast<int32_t>(sizeof(OnPlayerRayCollider)),
                                  &ConstructObjectOfClass<OnPlayerRayCollider>, false);
    }
    // The kit actor behind the shape is static and made by the test, so there is no body component
    // to report.
    Component* GetRigidbody() const override { return nullptr; }
    // Recreate and TransformChanged do nothing because the test owns the shape. Moving the game
    // object therefore doesn't move the shape; the test places both at the origin.
    void Recreate() override {}
    void TransformChanged(int32_t) override {}

    // Its filter words name this collider on layer 0.
    void AttachShape(physx::PxShape* shape)
    {
        m_Shape = shape;
        shape->userData = this;
        // The pointer is widened to 64 bits first, so the shift by 32 below is defined whatever
        // the pointer size. Word 1 takes the low half and word 3 the high half: 0x123456780 gives
        // 0x23456780 and 0x1. Word 0 is the layer.
        const uint64_t address = reinterpret_cast<uintptr_t>(this);
        const physx::PxFilterData data(0, static_cast<physx::PxU32>(address), 0,
                                       static_cast<physx::PxU32>(address >> 32));
        // PhysX keeps separate filter words for simulation and for scene queries. The ray casts go
        // by the query set, so setting this one alone would not be enough for them.
        shape->setSimulationFilterData(data);
        shape->setQueryFilterData(data);
    }
};

GameObject* OnPlayerMakeGameObject(const char* name, const Vector3f& position)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObject->QueryTransform()->SetPosition(position);
    return gameObject;
}

// The class registered under classID must be T or derive from it, since the cast below is
// unchecked. The returned reference is to the component now on the game object.
template <class T> T& OnPlayerAdd(GameObject* gameObject, int32_t classID, void (*configure)(T&) = nullptr)
{
    auto* component = static_cast<T*>(Object::Produce(classID));
    component->ResetToDefaults();
    // Runs after ResetToDefaults, which could otherwise overwrite the configured values, and
    // before the component joins the object, so it arrives there already configured.
    if (configure != nullptr)
        configure(*component);
    gameObject->AddComponentInternal(component);
    return *component;
}

// The caller picks W to match the object's script class; the cast doesn't check it. The tests
// compare the results by address, which relies on one object giving the same wrapper each time.
template <class W> W* OnPlayerWrapper(Object* object)
{
    return reinterpret_cast<W*>(GetOrCreateScriptingWrapper(object));
}

// What the script behaviour's collision handler read off its report.
struct OnPlayerCollisionSeen
{
    int32_t calls = 0;
    KavelEngine::Collider2D* collider = nullptr;
    KavelEngine::Transform* transform = nullptr;
    // Minus one means that no handler has run or that the contact array was null, which keeps both
    // apart from an empty array's 0.
    int32_t contacts = -1;
    bool enabled = false;
    bool wasCollision2D = false;
};
// The handler is called from inside the player loop and has no other link to the test body, so the
// report is passed through this global.
OnPlayerCollisionSeen g_OnPlayerCollision;

// Added to the resting box, so the collider and transform it notes belong to the other object.
struct OnPlayerCollisionReceiver : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerCollisionReceiver);
    void OnCollisionEnter2D(KavelEngine::Collision2D* collision)
    {
        // Each call overwrites the fields of the one before; only the call count adds up.
        OnPlayerCollisionSeen& seen = g_OnPlayerCollision;
        ++seen.calls;
        // Tests for null itself and comes first, so a null report is already noted as false before
        // the lines below use the pointer.
        seen.wasCollision2D = collision != nullptr && collision->klass == srt::ClassOf<KavelEngine::Collision2D>();
        seen.collider = srt::Checked(collision)->get_collider().object();
        seen.transform = collision->get_transform().object();
        seen.contacts = collision->get_contacts() != nullptr ? collision->get_contacts()->Length() : -1;
        seen.enabled = collision->get_enabled();
    }
};
void OnPlayerCollisionReceiver::RegisterClass(srt::ClassBuilder<OnPlayerCollisionReceiver>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The string is the name the script class carries for this handler. Nothing here calls the
    // method directly, so a report can reach it only through this registration.
    c.method<&OnPlayerCollisionReceiver::OnCollisionEnter2D>("OnCollisionEnter2D", srt::Private);
}
const srt::ImageRegistration kOnPlayerPhysicsImage[] = {
    [](srt::ImageBuilder& image) { image.add<OnPlayerCollisionReceiver>("", "OnPlayerCollisionReceiver"); },
};
// Holds a pointer to the registration array, not a copy. Both have static storage, and std::size
// keeps the count in step with the array.
const PlayerTestImage kOnPlayerPhysicsTestImage{"PlayerPhysicsScriptTests.dll", kOnPlayerPhysicsImage,
                                                std::size(kOnPlayerPhysicsImage)};

// The sleep makes each frame last at least 2 ms of real time, so the 500 frames the collision wait
// allows span at least a second.
void OnPlayerPhysicsFrame()
{
    PlayerLoop(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
} // namespace

// A script's 2D line cast across a box reports the box's wrapper and the
// entry point; past the box or off its layer it returns the all-zero miss.
// A 3D ray cast hits a collider of the kit's scene; a moved body reports its
// new position. Two overlapping boxes give the script's handler a Collision2D.
TEST_F(SandboxFixture, ScriptCastsAndCollisionReportsReachThePlayersPhysics)
{
    ExpectInFreshProcess(
        [this]
        {
            // The crate below is produced by this id, so the class has to be known by then; it is
            // added before the player starts.
            AddClassRegistration(OnPlayerRayCollider::kClassID, &OnPlayerRayCollider::RegisterClass, nullptr, nullptr,
                                 nullptr);
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{}, kOnPlayerPhysicsTestImage);
            // A fatal assertion inside a called function returns from that function only, so the
            // body has to check for it and leave by itself.
            if (::testing::Test::HasFatalFailure())
                return;
            // 2D: a box of size 2 at x = 5.
            GameObject* boxObject = OnPlayerMakeGameObject("Box", Vector3f(5, 0, 0));
            // T is spelled out because it can't be deduced from a lambda. Without captures, the
            // lambda converts to the plain function pointer the helper takes.
            auto& box = OnPlayerAdd<BoxCollider2D>(boxObject, BoxCollider2D::kClassID,
                                                   [](BoxCollider2D& b) { b.m_Size = Vector2f(2, 2); });
            auto* boxWrapper = OnPlayerWrapper<KavelEngine::Collider2D>(&box);
            ASSERT_NE(boxWrapper, nullptr);
            EXPECT_EQ(srt::ClassGetFullName(boxWrapper->klass), "KavelEngine.Collider2D");
            // The mask -1 has every layer bit set. The box spans x from 4 to 6, so the line from 0
            // to 10 enters at x = 4, a fraction of 4 / 10 = 0.4, and the normal points back
            // towards the start.
            const KavelEngine::RaycastHit2D hit = KavelEngine::Physics2D::Linecast(KavelEngine::Vector2{0, 0}, KavelEngine::Vector2{10, 0}, -1);
            EXPECT_EQ(hit.get_collider().object(), boxWrapper);
            EXPECT_NEAR(hit.get_point().x, 4.0f, 1e-4f);
            EXPECT_NEAR(hit.get_fraction(), 0.4f, 1e-4f);
            EXPECT_NEAR(hit.get_normal().x, -1.0f, 1e-4f);
            // The box has no Rigidbody2D, so the body is null and the transform is that of the
            // collider's own object.
            EXPECT_EQ(hit.get_rigidbody(), nullptr);
            EXPECT_EQ(hit.get_transform().object(), OnPlayerWrapper<KavelEngine::Transform>(boxObject->QueryTransform()));
            // Three ways to miss: the line ends at x = 3, short of the face at 4; mask 2 has only
            // the bit of layer 1; the depth range 1 to 2 leaves out the box at z = 0.
            for (const KavelEngine::RaycastHit2D& miss : {KavelEngine::Physics2D::Linecast(KavelEngine::Vector2{0, 0}, KavelEngine::Vector2{3, 0}, -1),
                                             KavelEngine::Physics2D::Linecast(KavelEngine::Vector2{0, 0}, KavelEngine::Vector2{10, 0}, 2),
                                             KavelEngine::Physics2D::Linecast(KavelEngine::Vector2{0, 0}, KavelEngine::Vector2{10, 0}, -1, 1.0f, 2.0f)})
            {
                const auto* bytes = reinterpret_cast<const unsigned char*>(&miss);
                EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(miss), [](unsigned char b) { return b == 0; }));
            }

            // A body moved by the script.
            GameObject* mover = OnPlayerMakeGameObject("Mover", Vector3f(-20, 0, 0));
            auto& body = OnPlayerAdd<::Rigidbody2D>(mover, ::Rigidbody2D::kClassID);
            auto* bodyWrapper = OnPlayerWrapper<KavelEngine::Rigidbody2D>(&body);
            const KavelEngine::Vector2 start = bodyWrapper->get_position();
            EXPECT_EQ(start.x, -20.0f);
            // The result is not read here. The position is checked after the frames of the
            // collision wait below, since the move takes effect in a physics step.
            bodyWrapper->MovePosition(KavelEngine::Vector2{-18, 1});

            // 3D: a unit box of the kit's scene at z = 0.
            PhysicsKitObjects& kit = GetPhysicsKitObjects();
            ASSERT_NE(kit.scene, nullptr);
            GameObject* crateObject = OnPlayerMakeGameObject("Crate", Vector3f(0, 0, 0));
            auto& crate = OnPlayerAdd<OnPlayerRayCollider>(crateObject, OnPlayerRayCollider::kClassID);
            physx::PxRigidStatic* actor = kit.physics->createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, 0)));
            // Starts as null because getMaterials writes nothing when the kit has no material; the
            // assertion below then stops the test before createShape needs one.
            physx::PxMaterial* material = nullptr;
            kit.physics->getMaterials(&material, 1, 0);
            ASSERT_NE(material, nullptr);
            // PhysX box geometry takes half extents, so 0.5 gives faces at z = -0.5 and 0.5. The
            // shape gets its user data and filter words before its actor enters the scene, so no
            // query can meet it without them.
            crate.AttachShape(actor->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *material));
            kit.scene->addActor(*actor);
            KavelEngine::RaycastHit hit3D{};
            // From z = -10 along +z the near face at -0.5 is 9.5 away, well within the limit of
            // 100.
            ASSERT_TRUE(KavelEngine::Physics::Raycast(KavelEngine::Ray{KavelEngine::Vector3{0, 0, -10}, KavelEngine::Vector3{0, 0, 1}}, hit3D, 100.0f, -1));
            EXPECT_EQ(hit3D.get_collider().object(), OnPlayerWrapper<KavelEngine::Collider>(&crate));
            EXPECT_NEAR(hit3D.get_distance(), 9.5f, 1e-4f);
            EXPECT_NEAR(hit3D.get_point().z, -0.5f, 1e-4f);
            // The same ray with a limit of 5 ends at z = -5, short of the face.
            EXPECT_FALSE(KavelEngine::Physics::Raycast(KavelEngine::Ray{KavelEngine::Vector3{0, 0, -10}, KavelEngine::Vector3{0, 0, 1}}, hit3D, 5.0f, -1));
            srt::Array<KavelEngine::RaycastHit>* all = KavelEngine::Physics::RaycastAll(KavelEngine::Ray{KavelEngine::Vector3{0, 0, -10}, KavelEngine::Vector3{0, 0, 1}},
                                                              100.0f, -1);
            ASSERT_NE(all, nullptr);
            // Fatal on purpose, as the next line indexes the first element. The 2D boxes live in
            // another physics world and don't add to the count.
            ASSERT_EQ(all->Length(), 1);
            EXPECT_EQ((*all)[0].get_collider().object(), OnPlayerWrapper<KavelEngine::Collider>(&crate));

            // Collision report: a falling box overlapping a resting one.
            GameObject* ground = OnPlayerMakeGameObject("Ground", Vector3f(0, -30, 0));
            OnPlayerAdd<BoxCollider2D>(ground, BoxCollider2D::kClassID);
            // Its centre is half a unit above the ground's, so the boxes overlap from the start.
            // At this height both are far from the box and the mover used above.
            GameObject* faller = OnPlayerMakeGameObject("Faller", Vector3f(0, -29.5f, 0));
            auto& fallerBody = OnPlayerAdd<::Rigidbody2D>(faller, ::Rigidbody2D::kClassID);
            auto& fallerBox = OnPlayerAdd<BoxCollider2D>(faller, BoxCollider2D::kClassID);
            (void)fallerBox;
            auto* groundWrapper = OnPlayerWrapper<KavelEngine::GameObject>(ground);
            // Attached before the first frame runs, so the handler is in place when the contact
            // begins.
            KavelEngine::Ref<KavelEngine::Component> receiver =
                groundWrapper->AddComponent(kvapi::TypeObjectOf(srt::ClassOf<OnPlayerCollisionReceiver>()));
            ASSERT_TRUE(static_cast<bool>(receiver));
            // Stops at the first report, or gives up after 500 frames so that a missing report
            // fails the test instead of hanging it.
            for (int frame = 0; frame < 500 && g_OnPlayerCollision.calls == 0; ++frame)
                OnPlayerPhysicsFrame();
            ASSERT_GE(g_OnPlayerCollision.calls, 1);
            EXPECT_TRUE(g_OnPlayerCollision.wasCollision2D);
            EXPECT_EQ(g_OnPlayerCollision.collider, OnPlayerWrapper<KavelEngine::Collider2D>(&fallerBox));
            EXPECT_EQ(g_OnPlayerCollision.transform, OnPlayerWrapper<KavelEngine::Transform>(faller->QueryTransform()))
                << "the other side's live body gives the transform";
            EXPECT_GE(g_OnPlayerCollision.contacts, 1);
            EXPECT_TRUE(g_OnPlayerCollision.enabled);
            // The moved body went there in its next step (and drifts on with the
            // velocity the move gave it).
            EXPECT_NEAR(bodyWrapper->get_position().x, -18.0f, 0.5f);
            (void)fallerBody;
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// A script fades a system's particles through the particle array, and plays
// and stops a hierarchy of systems through the engine's single-system bindings.
TEST_F(SandboxFixture, ScriptsFadeParticlesAndPlayEffectHierarchies)
{
    ExpectInFreshProcess(
        [this]
        {
            // No test image is passed, because this test adds no script class of its own. It also
            // runs no player frame after the start, so the particles change only through the calls
            // made below.
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            if (::testing::Test::HasFatalFailure())
                return;
            using KavelEngine::Color32;
            using ScriptParticle = KavelEngine::ParticleSystem::Particle;

            GameObject* parent = OnPlayerMakeGameObject("Effect", Vector3f(0, 0, 0));
            auto& system = OnPlayerAdd<::ParticleSystem>(parent, ::ParticleSystem::kClassID);
            GameObject* child = OnPlayerMakeGameObject("Spark", Vector3f(0, 0, 0));
            // The parent link is what lets a call on the parent's wrapper reach the child system
            // later on.
            child->QueryTransform()->SetParent(parent->QueryTransform());
            auto& childSystem = OnPlayerAdd<::ParticleSystem>(child, ::ParticleSystem::kClassID);
            auto* wrapper = OnPlayerWrapper<KavelEngine::ParticleSystem>(&system);
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(srt::ClassGetFullName(wrapper->klass), "KavelEngine.ParticleSystem");

            // Three live particles put in by the script.
            auto* seed = static_cast<srt::Array<ScriptParticle>*>(srt::ArrayNew(srt::ClassOf<ScriptParticle>(), 3));
            for (int32_t i = 0; i < 3; ++i)
            {
                ScriptParticle& p = (*seed)[i];
                // The x position equals the index, so the order of the particles can be checked
                // after the round trip.
                p.m_Position = KavelEngine::Vector3{static_cast<float>(i), 0, 0};
                p.m_StartSize = KavelEngine::Vector3{1, 1, 1};
                p.m_StartColor = Color32{255, 255, 255, 200};
                p.m_Lifetime = 5.0f;
                p.m_StartLifetime = 5.0f;
            }
            wrapper->SetParticles(seed, 3);
            ASSERT_EQ(system.GetParticleCount(), 3u);

            // The game's fade.
            const int32_t capacity = wrapper->get_maxParticles();
            EXPECT_EQ(capacity, system.GetMaxParticles());
            auto* particles =
                static_cast<srt::Array<ScriptParticle>*>(srt::ArrayNew(srt::ClassOf<ScriptParticle>(), capacity));
            // The array has room for the system's maximum, while the return value says how many
            // entries were filled. The loop and the write back go by that count, not by the
            // array's length.
            const int32_t live = wrapper->GetParticles(particles);
            ASSERT_EQ(live, 3);
            for (int32_t i = 0; i < live; ++i)
            {
                EXPECT_EQ((*particles)[i].get_position().x, static_cast<float>(i));
                // This is a copy, so the new alpha has to be stored back in the array element, and
                // the array reaches the system only with SetParticles.
                Color32 colour = (*particles)[i].get_startColor();
                // The division is done in int, hence the cast; 200 becomes 100, and an odd alpha
                // would round down.
                colour.a = static_cast<uint8_t>(colour.a / 2);
                (*particles)[i].set_startColor(colour);
            }
            wrapper->SetParticles(particles, live);
            // One slot more than needed, so a fourth particle would show in the count. The loop
            // below skips that last slot by its address.
            ParticleSystemParticle native[4] = {};
            ASSERT_EQ(system.GetParticles(native, 4), 3u);
            for (const ParticleSystemParticle& p : native)
                if (&p != &native[3])
                    EXPECT_EQ(p.color.a, 100);
            // A null array reads and writes nothing.
            EXPECT_EQ(wrapper->GetParticles(nullptr), 0);

            // Clear, play and stop reach the child through the script's walk
            // (a system without particles stops at once).
            childSystem.SetParticles(native, 1);
            // The child was given a particle just above, so its count of zero shows that Clear
            // reached it and not that it was empty all along.
            wrapper->Clear();
            EXPECT_EQ(system.GetParticleCount(), 0u);
            EXPECT_EQ(childSystem.GetParticleCount(), 0u);
            // Both systems are stopped natively first, so the playing states checked next can only
            // come from the wrapper's Play.
            system.Stop();
            childSystem.Stop();
            wrapper->Play();
            EXPECT_TRUE(system.IsPlaying());
            EXPECT_TRUE(childSystem.IsPlaying());
            wrapper->Stop();
            EXPECT_FALSE(system.IsPlaying());
            EXPECT_FALSE(childSystem.IsPlaying());
            // False keeps the call to this system. The child was stopped by the wrapper's Stop
            // above and has to stay that way.
            wrapper->Play(false);
            EXPECT_TRUE(system.IsPlaying());
            EXPECT_FALSE(childSystem.IsPlaying());

            // A destroyed system raises before the engine does anything.
            auto* childWrapper = OnPlayerWrapper<KavelEngine::ParticleSystem>(&childSystem);
            // The wrapper was fetched beforehand and outlives the engine object, with its native
            // pointer set to zero. The childSystem reference must not be used from here on.
            DestroyObjectImmediate(&childSystem);
            EXPECT_EQ(childWrapper->m_NativePtr.value, 0);
            bool raised = false;
            try
            {
                // Expected to leave by a script exception; the flag tells that apart from a call
                // that returns quietly.
                childWrapper->Play();
            }
            catch (const srt::ScriptException&)
            {
                raised = true;
            }
            EXPECT_TRUE(raised);
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
