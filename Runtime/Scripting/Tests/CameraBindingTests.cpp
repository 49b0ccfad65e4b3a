// The camera bindings called as script code calls them, on real cameras in
// the render manager's lists, with fake physics modules for the ray casts.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace objbind_test
{
namespace
{
using scripting_test::CheckedBinding;

// Registered below as KavelEngine.Camera, so ClassOf<CbCameraClass>() is the class that SetUp
// compares with klass_Camera and that CameraArray uses for its elements. It extends the test
// Behaviour, which makes it a component class on the script side.
struct CbCameraClass : scripting_test::Behaviour
{
    KV_CLASS(CbCameraClass);
};
void CbCameraClass::RegisterClass(ClassBuilder<CbCameraClass>& c)
{
    c.extends<scripting_test::Behaviour>();
}
// The script class registered as KavelEngine.Mesh. It extends EngineObject directly, because a
// mesh is an engine object but not a component.
struct CbMeshClass : scripting_test::EngineObject
{
    KV_CLASS(CbMeshClass);
};
void CbMeshClass::RegisterClass(ClassBuilder<CbMeshClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
// One registration callback adds both classes. The array has a single element, which is the 1
// passed to DeclareImage below; a further callback would need that count raised too.
const ImageRegistration kCameraBindingImage[] = {[](ImageBuilder& image)
                                                 {
                                                     image.add<CbCameraClass>("KavelEngine", "Camera");
                                                     image.add<CbMeshClass>("KavelEngine", "Mesh");
                                                 }};
// The comma expression runs DeclareImage during static initialisation and leaves true in the flag.
// It has to stand below kCameraBindingImage and run before the runtime starts, since SetUp skips
// the tests when the runtime came up without this image.
const bool g_CameraBindingImageAtStart = (DeclareImage("KavelEngineCameras.dll", kCameraBindingImage, 1), true);

using CbGetRect = void(Obj, Rectf*);
using CbConvert = void(Obj, const Vector3f*, Vector3f*);
using CbToRay = void(Obj, const Vector3f*, Ray*);
using CbGetObject = Obj();
using CbGetInt = int32_t(Obj);
using CbSetInt = void(Obj, int32_t);
using CbCount = int32_t();
using CbFill = int32_t(Obj);
using CbRaycast = Obj(Obj, const Ray*, float, int32_t, int32_t);
using CbRaycast2D = Obj(Obj, const Ray*, float, int32_t);

// Each member looks its binding up in its initialiser, so constructing a CbApi performs all the
// lookups. That is why the fixture constructs it late, once the assemblies are switched in.
struct CbApi
{
    // The names carry the full managed signature. An instance method leaves its receiver out of
    // the name but still gets it as the first Obj argument; the INTERNAL_CALL forms name the
    // camera as a parameter. Parameters marked with & arrive as pointers.
    CbGetRect* getRect = CheckedBinding<CbGetRect>("KavelEngine.Camera::INTERNAL_get_rect(KavelEngine.Rect&)");
    CbConvert* worldToScreen = CheckedBinding<CbConvert>(
        "KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(KavelEngine.Camera,KavelEngine.Vector3&,"
        "KavelEngine.Vector3&)");
    CbConvert* screenToWorld = CheckedBinding<CbConvert>(
        "KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(KavelEngine.Camera,KavelEngine.Vector3&,"
        "KavelEngine.Vector3&)");
    CbConvert* worldToViewport = CheckedBinding<CbConvert>(
        "KavelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(KavelEngine.Camera,KavelEngine.Vector3&,"
        "KavelEngine.Vector3&)");
    CbConvert* viewportToWorld = CheckedBinding<CbConvert>(
        "KavelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(KavelEngine.Camera,KavelEngine.Vector3&,"
        "KavelEngine.Vector3&)");
    CbConvert* screenToViewport = CheckedBinding<CbConvert>(
        "KavelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(KavelEngine.Camera,KavelEngine.Vector3&,"
        "KavelEngine.Vector3&)");
    CbToRay* screenPointToRay = CheckedBinding<CbToRay>(
        "KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(KavelEngine.Camera,KavelEngine.Vector3&,KavelEngine.Ray&)");
    CbGetObject* main = CheckedBinding<CbGetObject>("KavelEngine.Camera::get_main()");
    CbGetObject* allCameras = CheckedBinding<CbGetObject>("KavelEngine.Camera::get_allCameras()");
    CbCount* allCount = CheckedBinding<CbCount>("KavelEngine.Camera::get_allCamerasCount()");
    // A static method: the only argument is the array to fill, so the Obj here is an array and not
    // a camera.
    CbFill* getAll = CheckedBinding<CbFill>("KavelEngine.Camera::GetAllCameras(KavelEngine.Camera[])");
    CbGetInt* getDepthMode = CheckedBinding<CbGetInt>("KavelEngine.Camera::get_depthTextureMode()");
    CbSetInt* setDepthMode =
        CheckedBinding<CbSetInt>("KavelEngine.Camera::set_depthTextureMode(KavelEngine.DepthTextureMode)");
    CbGetInt* eventMask = CheckedBinding<CbGetInt>("KavelEngine.Camera::get_eventMask()");
    CbRaycast* raycast = CheckedBinding<CbRaycast>(
        "KavelEngine.Camera::INTERNAL_CALL_RaycastTry(KavelEngine.Camera,KavelEngine.Ray&,System.Single,System.Int32,"
        "KavelEngine.QueryTriggerInteraction)");
    // The 2D cast has no trigger parameter, hence a function type of its own with one argument
    // fewer than the 3D one.
    CbRaycast2D* raycast2D = CheckedBinding<CbRaycast2D>(
        "KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D(KavelEngine.Camera,KavelEngine.Ray&,System.Single,"
        "System.Int32)");
};

// The casts the bindings make, and the object they report as hit.
struct CbCast
{
    Ray ray;
    float distance;
    uint32_t mask;
    // The 3D module stores the trigger argument it was given; the 2D module has none to store and
    // writes -1.
    int32_t trigger;
};
// Answers every single ray with the preset hit object and keeps the arguments for the test to
// inspect. The particle and multi-hit queries do nothing.
class CbSceneRaycast : public IRaycast
{
public:
    int32_t SweepParticles(const dynamic_array<ParticleRay>&, ParticleRayHit*, uint32_t, bool, int32_t, int32_t,
                           bool) override
    {
        return 0;
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerTest>&, Collider* const*, int32_t) override {}
    bool Raycast(const Ray& ray, uint32_t mask, int32_t trigger, RaycastHit& out, float distance) override
    {
        // Recorded before the answer is given, so a cast that misses counts too. The ray test
        // relies on this when it expects two casts after one miss and one hit.
        casts.push_back({ray, distance, mask, trigger});
        // The hit record carries no collider. The object that was hit can be learnt only through
        // GetHitGameObject, which ignores the record and returns hit.
        out.m_Collider = nullptr;
        return hit != nullptr;
    }
    void RaycastAll(const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return hit; }
    std::vector<CbCast> casts;
    // Null means that the next casts miss. The pointer is borrowed from the test, which can change
    // it between calls.
    GameObject* hit = nullptr;
};
// The 2D counterpart of CbSceneRaycast, with the same convention: a null hit is a miss, and each
// cast is recorded whether or not it hits.
class CbPhysics2D : public IPhysics2D
{
public:
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptingObject* ConvertCollisionToScripting(const void*) override { return nullptr; }
    bool GetRayIntersection(const Ray& ray, uint32_t mask, RaycastHit2D& found, float distance) override
    {
        casts.push_back({ray, distance, mask, -1});
        found = RaycastHit2D{};
        return hit != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return hit; }
    int32_t CastParticleRays(const ParticleRay*, int32_t, ParticleRayHit*, uint32_t, int32_t) override { return 0; }
    int32_t GetCollidersFromInstanceIDs(const int32_t*, Component**, int32_t) override { return 0; }
    void TestParticleOverlaps(ParticleTriggerTest*, int32_t, Component* const*, int32_t) override {}
    std::vector<CbCast> casts;
    GameObject* hit = nullptr;
};

class CameraBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        ObjectBindingTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (ClassOf<CbCameraClass>() == nullptr)
            GTEST_SKIP() << "the runtime started without the camera binding image";
        // Makes the camera image one of the loaded assemblies. The binding lookups and the class
        // comparison below depend on this switch having happened.
        scripting_test::SwitchAssemblies(*m_Manager,
                                         {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                          "ObjectBindings.dll", "KavelEngineCameras.dll"});
        // Camera arrays are made of the class table's camera class.
        ASSERT_EQ(GetScriptingClassTable().klass_Camera, ClassOf<CbCameraClass>());
        InitializeRenderManager();
        m_Api.emplace();
        // Any failure recorded so far, in the lookups as well, becomes fatal here, and gtest then
        // does not run the test body.
        ASSERT_FALSE(HasFailure());
    }
    // The module slots are emptied first because the fakes are locals of a test body that has
    // already returned. The cameras leave the render manager's lists before it is cleaned up, and
    // only then does the base class tear down the rest.
    void TearDown() override
    {
        SetIRaycast(nullptr);
        SetIPhysics2D(nullptr);
        for (Camera* camera : m_Cameras)
            GetRenderManager().RemoveCamera(*camera);
        CleanupRenderManager();
        ObjectBindingTest::TearDown();
    }

    // Valid only once SetUp has reached the emplace; before that the optional is empty.
    const CbApi& Api() const { return *m_Api; }
    // A camera on its own active game object, listed with the render manager.
    Camera& MakeCamera(const char* name, uint16_t tag = 0, bool enabled = true)
    {
        GameObject* gameObject = MakeGameObject(name);
        auto* camera = static_cast<Camera*>(::Object::Produce(Camera::kClassID));
        camera->ResetToDefaults();
        camera->SetEnabled(enabled);
        gameObject->AddComponentInternal(camera);
        gameObject->SetTag(tag);
        // Listed explicitly whatever the enabled flag says, so a disabled camera is in the
        // manager's hands too. TearDown removes each camera through the raw pointer kept below, so
        // a test must not destroy one itself.
        GetRenderManager().AddCamera(*camera);
        m_Cameras.push_back(camera);
        return *camera;
    }
    static std::vector<Obj> Elements(Obj array)
    {
        std::vector<Obj> elements;
        for (uintptr_t i = 0; i < ScriptingArrayLength(array); ++i)
            elements.push_back(ScriptingArrayGetElement(array, i));
        return elements;
    }
    // Filling every element with a known wrapper lets a test tell an element the binding left
    // alone from one it set to null. The elements are references, hence the pointer size.
    static Obj CameraArray(intptr_t length, Obj fill)
    {
        ScriptingArrayPtr array =
            ScriptingArrayNew(ClassOf<CbCameraClass>(), static_cast<int32_t>(sizeof(void*)), length);
        for (intptr_t i = 0; i < length; ++i)
            ScriptingArraySetElement(array, static_cast<uintptr_t>(i), fill);
        return array;
    }

    // Optional because the lookups in CbApi's initialisers would run too early if it were a plain
    // member built with the fixture.
    std::optional<CbApi> m_Api;
    std::vector<Camera*> m_Cameras;
};
} // namespace

// The main camera is the first enabled camera on a main-camera-tagged game
// object, in the tag lookup's order.
TEST_F(CameraBindingTest, MainCameraIsTheFirstEnabledTaggedCamera)
{
    constexpr uint16_t kMainCameraTag = 5;
    EXPECT_EQ(Api().main(), nullptr);
    MakeCamera("Untagged");
    MakeCamera("Disabled", kMainCameraTag, false);
    // One camera lacks the tag and the other is disabled, so neither qualifies and the result is
    // still null, as it was with no camera at all.
    EXPECT_EQ(Api().main(), nullptr);
    Camera& first = MakeCamera("First", kMainCameraTag);
    MakeCamera("Second", kMainCameraTag);
    // The first check ties the binding to the native lookup, the second ties the result to First,
    // although Second is tagged and enabled as well.
    EXPECT_EQ(Api().main(), WrapperOf(FindMainCamera()));
    EXPECT_EQ(Api().main(), WrapperOf(&first));
}

// The count covers both lists; the fill needs room for all of them and nulls
// what lies past them.
TEST_F(CameraBindingTest, AllCamerasFillArraysOfAtLeastTheCount)
{
    Camera& a = MakeCamera("A");
    Camera& b = MakeCamera("B");
    b.SetDepth(1.0f);
    // Adds b again after its depth has changed. The count of 2 below shows that a repeated add
    // does not list a camera twice, and the expected order is A before B.
    GetRenderManager().AddCamera(b);
    const std::vector<Obj> expected = {WrapperOf(&a), WrapperOf(&b)};
    ASSERT_EQ(Api().allCount(), 2);
    Obj all = Api().allCameras();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Elements(all), expected);

    Obj filler = WrapperOf(&a);
    // Two cameras exist. Length 1 raises and leaves the filler in place, length 2 is filled
    // exactly, and length 4 gets A and B followed by two nulls that replace the filler.
    const struct
    {
        intptr_t length;
        Raised raised;
        std::vector<Obj> elements;
    } rows[] = {
        {1,
         {"ArgumentException", "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size."},
         {filler}},
        {2, {"none", ""}, expected},
        {4, {"none", ""}, {expected[0], expected[1], nullptr, nullptr}},
    };
    for (const auto& row : rows)
    {
        Obj array = CameraArray(row.length, filler);
        // Starts at -1 and is checked only in the rows that do not raise, where the binding must
        // return the number of cameras, 2, and not the array length.
        int32_t count = -1;
        EXPECT_EQ(Catch([&] { count = Api().getAll(array); }), row.raised) << row.length;
        EXPECT_EQ(Elements(array), row.elements) << row.length;
        if (row.raised.name == "none")
            EXPECT_EQ(count, 2);
    }
    EXPECT_EQ(Catch([&] { Api().getAll(nullptr); }), (Raised{"NullReferenceException", "(null)"}));
}

// Motion vectors without depth get depth added, with a warning; a destroyed
// camera raises before anything is written.
TEST_F(CameraBindingTest, DepthModeAndMissingCamera)
{
    Camera& camera = MakeCamera("Cam");
    Obj wrapper = WrapperOf(&camera);
    {
        scripting_test::LogRecorder log;
        // Mode 4 is set without bit 1, so the setter adds it: 4 | 1 = 5, the value read back
        // below. The recorder's scope ends after this call, and exactly one message is expected in
        // it.
        Api().setDepthMode(wrapper, 4);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                      "Motion vectors require depth texture. Adding this flag to depthTexureMode"});
    }
    EXPECT_EQ(Api().getDepthMode(wrapper), 5);
    // All 32 bits set, read as a signed integer: a camera starts with every layer in its event
    // mask.
    EXPECT_EQ(Api().eventMask(wrapper), -1);

    // The nines mark the rectangle as untouched. They must survive the call with a null camera,
    // while the valid call after it must overwrite them, giving a width of 1.
    Rectf rect(9, 9, 9, 9);
    EXPECT_EQ(Catch([&] { Api().getRect(nullptr, &rect); }), (Raised{"NullReferenceException", ""}));
    EXPECT_EQ(rect.x, 9.0f) << "nothing written";
    Api().getRect(wrapper, &rect);
    EXPECT_EQ(rect.width, 1.0f);
}

// The conversions hand the camera's own results back, bit for bit (without
// a screen they need not be finite).
TEST_F(CameraBindingTest, ConversionsAreTheCamerasOwn)
{
    Camera& camera = MakeCamera("Cam");
    Obj wrapper = WrapperOf(&camera);
    const Vector3f point(0.25f, 0.75f, 10.0f);
    // The expected values come from the native camera itself, so each row checks that a binding
    // reaches the matching method and not that the mathematics is right.
    const struct
    {
        CbConvert* binding;
        Vector3f expected;
    } rows[] = {
        {Api().worldToScreen, camera.WorldToScreenPoint(point)},
        {Api().screenToWorld, camera.ScreenToWorldPoint(point)},
        {Api().worldToViewport, camera.WorldToViewportPoint(point)},
        {Api().viewportToWorld, camera.ViewportToWorldPoint(point)},
        {Api().screenToViewport, camera.ScreenToViewportPoint(point)},
    };
    for (const auto& row : rows)
    {
        Vector3f result(7, 7, 7);
        row.binding(wrapper, &point, &result);
        // Bytes are compared because a result may be NaN, which is unequal to itself under ==. The
        // sevens put in beforehand make a binding that writes nothing fail. The streamed value is
        // the row index.
        EXPECT_EQ(std::memcmp(&result, &row.expected, sizeof(Vector3f)), 0) << &row - rows;
    }

    Ray ray{};
    Api().screenPointToRay(wrapper, &point, &ray);
    // The native method takes only x and y, so the point's z of 10 plays no part. The byte
    // comparison counts on CameraRay beginning with the same layout as Ray.
    const CameraRay own = camera.ScreenPointToRay(point.x, point.y);
    EXPECT_EQ(std::memcmp(&ray, &own, sizeof(Ray)), 0);
}

// Casts go out only with a distance, a direction and a module; the mask is
// the camera's culling and event masks without layer 2, whatever the caller
// passes, and the direction is made unit length.
TEST_F(CameraBindingTest, RaycastsUseTheCamerasLayersAndAUnitRay)
{
    Camera& camera = MakeCamera("Cam");
    // The masks share 0x0F & 0x3C = 0x0C, which is layers 2 and 3. Taking out layer 2 (0x04)
    // leaves 0x08, the mask expected below. The 1 that the calls pass as their layer mask would be
    // visible if it were used.
    camera.SetCullingMask(0x0F);
    camera.SetEventMask(0x3C);
    Obj wrapper = WrapperOf(&camera);
    GameObject* target = MakeGameObject("Target");
    const Ray ray{Vector3f(1, 2, 3), Vector3f(0, 0, 4)};

    EXPECT_EQ(Api().raycast(wrapper, &ray, 5.0f, 1, 2), nullptr) << "no module";
    CbSceneRaycast physics;
    CbPhysics2D physics2D;
    SetIRaycast(&physics);
    SetIPhysics2D(&physics2D);
    // A direction this short counts as no direction, so the bindings return null without reaching
    // either module. The zero distance below is rejected in the same way, and both cast lists must
    // stay empty.
    const Ray shortRay{Vector3f(0, 0, 0), Vector3f(0, 0, 1e-5f)};
    EXPECT_EQ(Api().raycast(wrapper, &ray, 0.0f, 1, 2), nullptr);
    EXPECT_EQ(Api().raycast(wrapper, &shortRay, 5.0f, 1, 2), nullptr);
    EXPECT_EQ(Api().raycast2D(wrapper, &shortRay, 5.0f, 1), nullptr);
    EXPECT_TRUE(physics.casts.empty());
    EXPECT_TRUE(physics2D.casts.empty());

    // This cast reaches the module but misses, since hit is still null. It becomes casts[0], and
    // the successful one after it casts[1].
    EXPECT_EQ(Api().raycast(wrapper, &ray, 5.0f, 1, 2), nullptr);
    physics.hit = target;
    physics2D.hit = target;
    EXPECT_EQ(Api().raycast(wrapper, &ray, 5.0f, 1, 2), WrapperOf(target));
    EXPECT_EQ(Api().raycast2D(wrapper, &ray, 7.0f, 1), WrapperOf(target));
    ASSERT_EQ(physics.casts.size(), 2u);
    ASSERT_EQ(physics2D.casts.size(), 1u);
    // The direction (0, 0, 4) must arrive as (0, 0, 1), while the origin passes through unchanged.
    for (const CbCast& cast : {physics.casts[1], physics2D.casts[0]})
    {
        EXPECT_EQ(cast.mask, 0x08u);
        EXPECT_EQ(cast.ray.origin.y, 2.0f);
        EXPECT_EQ(cast.ray.direction.z, 1.0f);
    }
    EXPECT_EQ(physics.casts[1].trigger, 2);
    EXPECT_EQ(physics.casts[1].distance, 5.0f);
    EXPECT_EQ(physics2D.casts[0].distance, 7.0f);
    EXPECT_EQ(Catch([&] { Api().raycast(nullptr, &ray, 5.0f, 1, 2); }).name, "NullReferenceException");
}
} // namespace objbind_test

namespace objbind_test
{
// A mesh drawn now under the pass a script set uses the current camera's
// view and gives the device its own view back afterwards.
TEST_F(CameraBindingTest, MeshDrawsNowUnderTheCurrentCamerasView)
{
    using DrawMesh = void(Obj, const Matrix4x4f*, int32_t);
    auto* draw = CheckedBinding<DrawMesh>("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(KavelEngine.Mesh,"
                                          "KavelEngine.Matrix4x4&,System.Int32)");
    ASSERT_NE(draw, nullptr);
    RecordingGfxDevice device;
    // The device is a local of this test, so the slot has to be cleared again before the function
    // returns.
    SetGfxDevice(&device);
    auto* shader = static_cast<Shader*>(::Object::Produce(Shader::kClassID));
    auto* mesh = static_cast<Mesh*>(::Object::Produce(Mesh::kClassID));
    mesh->ResetToDefaults();
    ShaderChannelBindings channels{};
    SetLastScriptedPass(shader->GetInstanceID(), &channels);

    Camera& camera = MakeCamera("Cam");
    Matrix4x4f own;
    // Any matrix that differs from the camera's view would do; it lets the two recorded calls be
    // told apart by their hashes.
    own.SetOrtho(0, 3, 0, 3, -1, 1);
    // The qualified name calls GfxDevice's own version without virtual dispatch, so the view is
    // set without going through the recording override.
    device.GfxDevice::SetViewMatrix(own);
    GetRenderManager().SetCurrentCamera(&camera);
    Matrix4x4f object;
    object.SetIdentity();
    // Drops whatever the set-up recorded, leaving only the calls made by the draw.
    device.calls.clear();
    draw(WrapperOf(mesh), &object, -1);
    std::vector<std::string> views;
    for (const std::string& call : device.calls)
        if (call.rfind("SetViewMatrix", 0) == 0)
            views.push_back(call);
    // Exactly two view changes, in this order: the camera's view for the draw, then the device's
    // earlier one. The hashes cover 64 bytes, the sixteen floats of a matrix.
    EXPECT_EQ(views, (std::vector<std::string>{"SetViewMatrix " +
                                                   RecordingGfxDevice::Hash(&camera.GetWorldToCameraMatrix(), 64),
                                               "SetViewMatrix " + RecordingGfxDevice::Hash(&own, 64)}));

    // Clears the global references to the local channels and to the camera first, then destroys
    // the mesh and shader while a device is still set. The device goes last.
    SetLastScriptedPass(0, nullptr);
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroySingleObject(mesh);
    DestroySingleObject(shader);
    SetGfxDevice(nullptr);
}
} // namespace objbind_test
