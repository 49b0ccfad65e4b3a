// Physics raycasters over recording fakes of the engine's ray queries: the
// camera's ray and length, the mask the camera allows, nearest-first 3D hits
// and 2D hits with their renderer's sorting.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/PhysicsRaycasters.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Casts rays from the 3D and the 2D raycaster into a small fake physics world and checks the
// results they append. A test fills g_Ph with cameras and hits; the registered fakes filter those
// hits by the mask they are given, return them in stored order and record the arguments of each
// query. Ordering by distance, sorting values and result indices are thus left to the raycasters
// under test. The setup replaces g_Ph as a whole, so cameras and hits have to be added after it.
struct Vector3f;
struct Vector2f;
struct Ray;

using namespace KavelEngine;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiNode;

namespace
{
struct FakeCamera
{
    // All bits set: a camera that no test configures renders every layer.
    int32_t cullingMask = -1;
};
// A collider the fake physics can hit: its object's layer decides the mask test.
struct FakeHit
{
    srt::Object* collider = nullptr;
    // Used by the 3D query alone. The 2D fake does not pass it on, so a 2D result has to get its
    // distance from elsewhere.
    float distance = 0;
    float point[3] = {0, 0, 0};
};
struct FakePhysics
{
    std::map<srt::Object*, FakeCamera> cameras;
    srt::Object* mainCamera = nullptr;
    std::vector<FakeHit> hits3D, hits2D;
    std::map<srt::Object*, std::pair<int32_t, int32_t>> sorting; // renderer → layer id, order
    // What the queries received.
    std::vector<float> lengths;
    std::vector<int32_t> masks;
    // Two entries per query, against one each in lengths and masks.
    std::vector<float> origins; // x, y of each ray
};
// The fakes are registered as plain functions with no room for a context argument, so the fixture
// and the fakes meet in this one global.
FakePhysics g_Ph;

// The map's index operator adds a default entry for an unknown camera, so a camera made directly
// in a test needs no setup here.
FakeCamera& CameraOf(ScriptingObject* camera)
{
    return g_Ph.cameras[kvapi::FromBinding(camera)];
}
int32_t CullingMask(ScriptingObject* c)
{
    return CameraOf(c).cullingMask;
}
ScriptingObject* MainCamera()
{
    return kvapi::ToBinding(g_Ph.mainCamera);
}
// The layer is a bit number: mask 0b0110 admits layers 1 and 2, while layer 0 gives 1 & 6 = 0. A
// collider that is not in nodeOf makes at() throw.
bool LayerIn(srt::Object* collider, int32_t mask)
{
    return (mask & (1 << Ui().nodeOf.at(collider)->layer)) != 0;
}
// Called before any filtering, so even a query that hits nothing leaves a trace. An empty lengths
// list therefore proves that no query was made.
void Record(float x, float y, float length, int32_t mask)
{
    g_Ph.origins.push_back(x);
    g_Ph.origins.push_back(y);
    g_Ph.lengths.push_back(length);
    g_Ph.masks.push_back(mask);
}
// Ignores the direction and the last argument and keeps the stored order of the hits. Vector3f is
// only declared here, so the origin is read as plain floats.
ScriptingObject* RaycastAll(const Vector3f* origin, const Vector3f*, float length, int32_t mask, int32_t)
{
    const auto* o = reinterpret_cast<const float*>(origin);
    Record(o[0], o[1], length, mask);
    std::vector<RaycastHit> kept;
    for (const FakeHit& h : g_Ph.hits3D)
        if (LayerIn(h.collider, mask))
        {
            RaycastHit hit{};
            hit.m_Collider = static_cast<Collider*>(h.collider);
            hit.m_Distance = h.distance;
            hit.m_Point = Vector3{h.point[0], h.point[1], h.point[2]};
            hit.m_Normal = Vector3{0, 0, -1};
            kept.push_back(hit);
        }
    auto* array = kvapi::NewArray<RaycastHit>(static_cast<int32_t>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        array->data()[i] = kept[i];
    return kvapi::ToBinding(array);
}
// The parameter has the global Ray type, which is only declared here, so it is read as the script
// side's Ray of the same layout. Hits keep their stored order and the point loses its z.
ScriptingObject* RayIntersectionAll(const ::Ray* ray, float length, int32_t mask)
{
    const auto* r = reinterpret_cast<const KavelEngine::Ray*>(ray);
    Record(r->origin.x, r->origin.y, length, mask);
    std::vector<RaycastHit2D> kept;
    for (const FakeHit& h : g_Ph.hits2D)
        if (LayerIn(h.collider, mask))
        {
            RaycastHit2D hit{};
            hit.m_Collider = static_cast<Collider2D*>(h.collider);
            hit.m_Point = Vector2{h.point[0], h.point[1]};
            hit.m_Normal = Vector2{0, 1};
            kept.push_back(hit);
        }
    auto* array = kvapi::NewArray<RaycastHit2D>(static_cast<int32_t>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        array->data()[i] = kept[i];
    return kvapi::ToBinding(array);
}
// A renderer without an entry gets the pair (0, 0) from the map, here and in the order lookup
// below.
int32_t SortingLayer(ScriptingObject* r)
{
    return g_Ph.sorting[kvapi::FromBinding(r)].first;
}
int32_t SortingOrder(ScriptingObject* r)
{
    return g_Ph.sorting[kvapi::FromBinding(r)].second;
}

class UIPhysicsRaycasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::RegisterFakeInput();
        uitest::ResetUiFakeLog();
        static const bool once = []
        {
            using srt::RegisterInternalCall;
            RegisterInternalCall("KavelEngine.Camera::get_cullingMask()", &CullingMask);
            RegisterInternalCall("KavelEngine.Camera::get_main()", &MainCamera);
            RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_RaycastAll", &RaycastAll);
            RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", &RayIntersectionAll);
            RegisterInternalCall("KavelEngine.Renderer::get_sortingLayerID()", &SortingLayer);
            RegisterInternalCall("KavelEngine.Renderer::get_sortingOrder()", &SortingOrder);
            return true;
        }();
        (void)once;
        // Comes after the registrations but before any test code, and drops the previous test's
        // object pointers together with its recorded queries.
        g_Ph = FakePhysics{};
    }

    // A raycaster on an object with a camera of that culling mask and depth.
    template <class R> static R* MakeCaster(int32_t cullingMask, float depth = 0.0f, bool withCamera = true)
    {
        UiNode* node = uitest::UiMakeNode("caster");
        // Ten units off the z = 0 plane where the targets stand; the expected 2D distance counts
        // on this offset.
        node->position[2] = -10.0f;
        if (withCamera)
        {
            auto* camera = uitest::UiAddComponent<Camera>(node, "camera");
            g_Ph.cameras[camera].cullingMask = cullingMask;
            Ui().cameraDepth[camera] = depth;
        }
        R* caster = uitest::UiAddComponent<R>(node, "caster");
        caster->ctor();
        return caster;
    }
    // The layer feeds the mask test in LayerIn, and the position is what the 2D raycaster measures
    // its distance to. The hit point is given separately in FakeHit.
    template <class C> static srt::Object* Target(const char* name, int32_t layer, float x, float y)
    {
        UiNode* node = uitest::UiMakeNode(name);
        node->layer = layer;
        node->position[0] = x, node->position[1] = y;
        return uitest::UiAddComponent<C>(node, name);
    }
    static PointerEventData* Pointer(float x, float y)
    {
        PointerEventData* data = uitest::UiPointer(nullptr, InputButton::Left);
        data->position = Vector2{x, y};
        return data;
    }
    // Blank entries put in beforehand stand for the results of other raycasters, so a test can see
    // that hits are appended and their indices carry on from the count.
    static srt::List<RaycastResult>* Results(int32_t already = 0)
    {
        auto* list = uitest::UiKeep(kvapi::NewObject<srt::List<RaycastResult>>());
        list->ctor();
        for (int32_t i = 0; i < already; ++i)
            list->Add(RaycastResult{});
        return list;
    }
    static std::string NameOf(const RaycastResult& r) { return Ui().names[r.m_GameObject.object()]; }
};
} // namespace

TEST_F(UIPhysicsRaycasterTest, HitsComeNearestFirstOnTheLayersTheCameraRendersAlongTheCameraRay)
{
    PhysicsRaycaster* caster = MakeCaster<PhysicsRaycaster>(0b0110);
    // Stored deliberately out of order. The mask 0b0110 removes the layer 0 hit although it is the
    // closest, and the rest must be sorted from 9, 2, 5 to 2, 5, 9.
    g_Ph.hits3D = {{Target<Collider>("far", 1, 0, 0), 9.0f},
                   {Target<Collider>("hidden", 0, 0, 0), 1.0f},
                   {Target<Collider>("near", 2, 0, 0), 2.0f, {1, 2, 3}},
                   {Target<Collider>("middle", 2, 0, 0), 5.0f}};
    EXPECT_EQ(caster->get_eventMask().m_Mask, -1);
    EXPECT_EQ(caster->get_finalEventMask(), 0b0110);
    srt::List<RaycastResult>* results = Results(2);
    caster->Raycast(Pointer(30, 40), results);
    ASSERT_EQ(results->get_Count(), 5) << "the layer the camera does not render is never hit";
    const char* order[] = {"near", "middle", "far"};
    for (int32_t i = 0; i < 3; ++i)
    {
        const RaycastResult r = results->get_Item(2 + i);
        EXPECT_EQ(NameOf(r), order[i]);
        // With two results already in the list the new ones are numbered 2, 3 and 4.
        EXPECT_EQ(r.index, static_cast<float>(2 + i));
        EXPECT_EQ(r.module, caster);
        EXPECT_EQ(r.sortingLayer, 0);
        EXPECT_EQ(r.screenPosition.x, 30.0f);
    }
    EXPECT_EQ(results->get_Item(2).distance, 2.0f);
    EXPECT_EQ(results->get_Item(2).worldPosition.z, 3.0f);
    EXPECT_EQ(g_Ph.origins, (std::vector<float>{30, 40}));
    ASSERT_EQ(g_Ph.lengths.size(), 1u);
    EXPECT_FLOAT_EQ(g_Ph.lengths[0], 999.7f);
    // The raycaster's own mask narrows it further.
    caster->set_eventMask(LayerMask{0b0010});
    EXPECT_EQ(caster->get_finalEventMask(), 0b0010);
}

TEST_F(UIPhysicsRaycasterTest, TwoDimensionalHitsTakeTheirRenderersSortingAndTheObjectsDistance)
{
    Physics2DRaycaster* caster = MakeCaster<Physics2DRaycaster>(-1);
    srt::Object* sprite = Target<Collider2D>("sprite", 0, 3, 4);
    auto* renderer = uitest::UiAddComponent<SpriteRenderer>(Ui().nodeOf.at(sprite), "sprite");
    // Layer 7 and order 5 differ from each other and from zero, so swapped or missing values would
    // show. The bare target has no renderer and must report 0 for both.
    g_Ph.sorting[renderer] = {7, 5};
    srt::Object* bare = Target<Collider2D>("bare", 0, 0, 0);
    g_Ph.hits2D = {{bare, 0, {1, 1, 0}}, {sprite, 0, {2, 2, 0}}};
    srt::List<RaycastResult>* results = Results(1);
    caster->Raycast(Pointer(5, 6), results);
    ASSERT_EQ(results->get_Count(), 3);
    const RaycastResult first = results->get_Item(1);
    const RaycastResult second = results->get_Item(2);
    EXPECT_EQ(NameOf(first), "bare") << "in the engine's order";
    EXPECT_EQ(first.sortingLayer, 0);
    EXPECT_EQ(first.sortingOrder, 0);
    EXPECT_EQ(first.index, 1.0f);
    EXPECT_EQ(NameOf(second), "sprite");
    EXPECT_EQ(second.sortingLayer, 7);
    EXPECT_EQ(second.sortingOrder, 5);
    // The root of 9 + 16 + 100 is 11.18. It is measured to the object's position and not to the
    // hit point (2, 2), which appears as the world position instead.
    EXPECT_FLOAT_EQ(second.distance, 11.180340f) << "camera (0, 0, -10) to object (3, 4, 0)";
    EXPECT_EQ(second.worldPosition.x, 2.0f);
    EXPECT_EQ(second.worldNormal.y, 1.0f);
    EXPECT_EQ(second.worldPosition.z, 0.0f);
}

TEST_F(UIPhysicsRaycasterTest, WithoutACameraNothingIsCastAndTheMainCameraStandsIn)
{
    PhysicsRaycaster* caster = MakeCaster<PhysicsRaycaster>(-1, 0.0f, false);
    // With neither an own nor a main camera there are fixed fallbacks: this depth, and a mask with
    // every bit set.
    EXPECT_EQ(caster->get_depth(), 16777215);
    EXPECT_EQ(caster->get_finalEventMask(), -1);
    srt::List<RaycastResult>* results = Results();
    caster->Raycast(Pointer(1, 1), results);
    Physics2DRaycaster* caster2D = MakeCaster<Physics2DRaycaster>(-1, 0.0f, false);
    caster2D->Raycast(Pointer(1, 1), results);
    EXPECT_EQ(results->get_Count(), 0);
    EXPECT_TRUE(g_Ph.lengths.empty()) << "no query without a camera";
    // The engine's main camera serves an object without one.
    UiNode* mainNode = uitest::UiMakeNode("main");
    auto* main = uitest::UiAddComponent<Camera>(mainNode, "main");
    Ui().cameraDepth[main] = 3.7f;
    g_Ph.cameras[main].cullingMask = 0b1;
    g_Ph.mainCamera = main;
    EXPECT_EQ(caster->get_eventCamera(), main);
    // The depth is an integer and the fraction is dropped, so 3.7 becomes 3.
    EXPECT_EQ(caster->get_depth(), 3);
    EXPECT_EQ(caster->get_finalEventMask(), 0b1);
    // A camera of its own wins once it exists.
    auto* own = uitest::UiAddComponent<Camera>(Ui().nodeOf.at(caster), "own");
    EXPECT_EQ(caster->get_eventCamera(), own);
}
