// Rect transforms and their utility on fake engine functions that log every
// call: derived values are computed here from values read at the moment they
// are needed, and the layout helpers reach the engine only through the
// bindings.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/Tests/TransformFakes.h"
#include "ScriptAPI/UI/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The binding signatures name these engine-side value types. They are declared here without a
// definition, so the fakes take them by pointer and reinterpret that pointer as Vector2 or Rect,
// which holds only while both sides keep the same float layout.
struct Vector2f;
struct Rectf;

using KavelEngine::Camera;
using KavelEngine::Plane;
using KavelEngine::Rect;
using KavelEngine::RectTransform;
using KavelEngine::RectTransformUtility;
using KavelEngine::Vector2;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// A rect transform's engine side: the transform part first, where the
// transform fakes look for it.
struct RectFakeNode
{
    // Must stay the first member. A wrapper stores a single native address, which RectFakeNodeOf
    // reads as a RectFakeNode and the transform fakes read as a TransformFakeNode, so both have to
    // begin at the same byte.
    transform_fake::TransformFakeNode transform;
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    // Agrees with the default size and pivot: -0.5 * 100 = -50. The setters do not recompute it
    // when sizeDelta or pivot changes, so a test that depends on a particular rect assigns it on
    // the node.
    Rect rect{-50, -50, 100, 100};
};

// Calls to the rect and utility fakes in the order they arrive. The ray fake adds no entry, and
// the transform fakes keep a list of their own.
std::vector<std::string> g_RectFakeCalls;

// Resolves a binding's self argument to the fake node. A null object and a wrapper whose native
// pointer is zero both raise a NullReferenceException.
RectFakeNode& RectFakeNodeOf(ScriptingObject* self)
{
    auto* wrapper = FromBinding<RectTransform>(self);
    if (wrapper == nullptr || wrapper->m_NativePtr.value == 0)
        srt::Raise("System", "NullReferenceException", "");
    // Relies on Raise not coming back, since the wrapper is dereferenced here without another
    // check.
    return *reinterpret_cast<RectFakeNode*>(wrapper->m_NativePtr.value);
}

// One getter body serves the Vector2 properties. Member picks the node field, and Name is a string
// carried as a template argument, so every instantiation is a plain function that can be
// registered by address and still knows its own log text. With anchorMin it logs "get_anchorMin".
template <Vector2 RectFakeNode::*Member, transform_fake::TransformFakeName Name>
void RectFakeGet(ScriptingObject* self, Vector2f* out)
{
    // Logged before the node is resolved, so a call on a null object still leaves its entry.
    g_RectFakeCalls.push_back(std::string("get_") + Name.text);
    *reinterpret_cast<Vector2*>(out) = RectFakeNodeOf(self).*Member;
}

template <Vector2 RectFakeNode::*Member, transform_fake::TransformFakeName Name>
void RectFakeSet(ScriptingObject* self, const Vector2f* value)
{
    g_RectFakeCalls.push_back(std::string("set_") + Name.text);
    // Writes straight into the node, which lets a test check the field directly; going through the
    // property getter would add entries to the log under test.
    RectFakeNodeOf(self).*Member = *reinterpret_cast<const Vector2*>(value);
}

// The counterpart for the rectangle, which has a getter only. The entry "get_rect" is also what
// shows whether a helper asked for the rectangle at all.
void RectFakeGetRect(ScriptingObject* self, Rectf* out)
{
    g_RectFakeCalls.push_back("get_rect");
    *reinterpret_cast<Rect*>(out) = RectFakeNodeOf(self).rect;
}

// A camera's ray through a screen point: from the point at depth 0 straight ahead.
void RectFakeScreenPointToRay(ScriptingObject*, const Vector3f* point, ::Ray* result)
{
    // The whole point is the origin, z included, so the depth handed to the binding shows up in
    // the ray.
    const auto& in = *reinterpret_cast<const KavelEngine::Vector3*>(point);
    *reinterpret_cast<KavelEngine::Ray*>(result) = KavelEngine::Ray{in, KavelEngine::Vector3{0, 0, 1}};
}

// The three utility bindings another part of the engine serves.
bool RectFakeContains(ScriptingObject* rect, const Vector2f* point, ScriptingObject* camera)
{
    const auto& p = *reinterpret_cast<const Vector2*>(point);
    // The entry records x and whether the two objects arrived: x = 5 with a rectangle and no
    // camera gives "contains 5 rect null". The cast drops the fraction, so tests pass whole
    // numbers.
    g_RectFakeCalls.push_back("contains " + std::to_string(static_cast<int>(p.x)) + (rect ? " rect" : " null") +
                              (camera ? " camera" : " null"));
    // The sign of x decides the answer, so a test can ask for either result through the point it
    // passes, even with a null rectangle.
    return p.x > 0;
}
void RectFakePixelAdjustPoint(const Vector2f* point, ScriptingObject*, ScriptingObject*, Vector2f* out)
{
    const auto& p = *reinterpret_cast<const Vector2*>(point);
    auto& o = *reinterpret_cast<Vector2*>(out);
    // Reads the output before writing it. The entry tells whether the caller handed over a zeroed
    // result, so this line has to stay ahead of the assignment.
    g_RectFakeCalls.push_back(o.x == 0 && o.y == 0 ? "adjust point into zero" : "adjust point");
    o = Vector2{std::round(p.x), std::round(p.y)};
}
// Ignores both objects and returns a fixed rectangle, so a match in the test means that the value
// came back through the output pointer.
void RectFakePixelAdjustRect(ScriptingObject*, ScriptingObject*, Rectf* out)
{
    g_RectFakeCalls.push_back("adjust rect");
    *reinterpret_cast<Rect*>(out) = Rect{1, 2, 3, 4};
}

// Handlers of the reapply-driven-properties event.
std::vector<std::string> g_RectHandlerCalls;
// A class registered with the script runtime so that delegates can be made from its methods. Both
// handlers ignore the rectangle and record just their name, which is enough to check the order of
// invocation.
struct RectTransformHandlers : srt::Object
{
    KV_CLASS(RectTransformHandlers);
    static void First(RectTransform*) { g_RectHandlerCalls.push_back("first"); }
    static void Second(RectTransform*) { g_RectHandlerCalls.push_back("second"); }
};
// The strings are the names RectHandler searches for, so they must change together with the names
// the tests pass.
void RectTransformHandlers::RegisterClass(srt::ClassBuilder<RectTransformHandlers>& c)
{
    c.method<&RectTransformHandlers::First>("First");
    c.method<&RectTransformHandlers::Second>("Second");
}
const srt::ImageRegistration kRectTransformApiImage[] = {
    [](srt::ImageBuilder& image) { image.add<RectTransformHandlers>("RectTransformTest", "Handlers"); },
};
// Declares the image while the program's globals are initialised, before a test can start the
// runtime. The comma operator drops the result of DeclareImage and yields true, which SetUp then
// asserts.
const bool g_RectTransformApiImageAtStart =
    (srt::DeclareImage("ScriptAPIRectTransformTests.dll", kRectTransformApiImage, 1), true);

// Builds a new delegate on each call, with a null target because the handlers are static. Two
// calls with the same name therefore give two separate objects for the same method.
RectTransform::DrivenPropertiesHandler* RectHandler(const char* method)
{
    return static_cast<RectTransform::DrivenPropertiesHandler*>(
        srt::DelegateNew(srt::ClassOf<RectTransform::DrivenPropertiesHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<RectTransformHandlers>(), method, -1)));
}

// Installs the fakes once for the suite, then gives each test a started runtime, empty logs and a
// list of handles that keep its wrappers alive. Nodes live on the test's stack, so a wrapper may
// be used only while its node is in scope.
class RectTransformApiTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp, so the fakes are in place by the time this suite starts
    // the runtime. In the accessor lines the field and its log text are separate template
    // arguments; a mismatch would compile and log the wrong property.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        transform_fake::RegisterTransformFakes();
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect", &RectFakeGetRect);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMin",
                             &RectFakeGet<&RectFakeNode::anchorMin, "anchorMin">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMin",
                             &RectFakeSet<&RectFakeNode::anchorMin, "anchorMin">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMax",
                             &RectFakeGet<&RectFakeNode::anchorMax, "anchorMax">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMax",
                             &RectFakeSet<&RectFakeNode::anchorMax, "anchorMax">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchoredPosition",
                             &RectFakeGet<&RectFakeNode::anchoredPosition, "anchoredPosition">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchoredPosition",
                             &RectFakeSet<&RectFakeNode::anchoredPosition, "anchoredPosition">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_sizeDelta",
                             &RectFakeGet<&RectFakeNode::sizeDelta, "sizeDelta">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_sizeDelta",
                             &RectFakeSet<&RectFakeNode::sizeDelta, "sizeDelta">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_pivot",
                             &RectFakeGet<&RectFakeNode::pivot, "pivot">);
        RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_pivot",
                             &RectFakeSet<&RectFakeNode::pivot, "pivot">);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &RectFakeScreenPointToRay);
        RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                             &RectFakeContains);
        RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                             &RectFakePixelAdjustPoint);
        RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                             &RectFakePixelAdjustRect);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_RectTransformApiImageAtStart);
        log_fake::RegisterLogFakes();
        // The returned messages are dropped on purpose: taking them empties the log, so a test
        // that counts messages starts from zero.
        log_fake::LogFakeTake();
        g_RectFakeCalls.clear();
        g_RectHandlerCalls.clear();
        transform_fake::g_TransformFakeCalls = {};
    }
    void TearDown() override
    {
        // The event is a static field that outlives the fixture. Without the reset, handlers added
        // by one test would still run in the next.
        RectTransform::reapplyDrivenProperties = nullptr;
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }

    // A wrapper over a new fake node, kept alive for the test.
    RectTransform* NewRect(RectFakeNode& node, KavelEngine::Transform* parent = nullptr)
    {
        // The wrapper gets the node's address, not a copy, so changes a test makes to the node
        // later are visible through the bindings.
        auto* wrapper = NewWrapper<RectTransform>(&node);
        Keep(wrapper);
        node.transform.parent = parent;
        // The link is recorded in both directions: sizing against a parent needs the parent
        // pointer, while recursive flips need the list of children.
        if (parent != nullptr)
            transform_fake::TransformFakeNodeOf(ToBinding(parent)).children.push_back(wrapper);
        return wrapper;
    }
    // Roots an object through a garbage collector handle that TearDown frees. Returning the
    // argument lets creation and rooting share one expression.
    template <class T> T* Keep(T* wrapper)
    {
        m_Roots.push_back(srt::GCHandleNew(wrapper, false));
        return wrapper;
    }
    // Returns the log and leaves it empty, so the next check sees only the calls made since this
    // one.
    static std::vector<std::string> TakeCalls() { return std::exchange(g_RectFakeCalls, {}); }

    std::vector<uint32_t> m_Roots;
};

// Checks the results of the offset setters and also their exact sequence of reads and writes. Size
// is read again before it is changed, and position and pivot are read again after the size has
// been written.
TEST_F(RectTransformApiTest, OffsetsReadEveryValueAgainAfterASet)
{
    RectFakeNode node;
    node.anchoredPosition = Vector2{10, 20};
    node.sizeDelta = Vector2{100, 50};
    node.pivot = Vector2{0.25f, 0.5f};
    RectTransform* rect = NewRect(node);

    // The current offset minimum changes nothing.
    rect->set_offsetMin(Vector2{10 - 25, 20 - 25});
    // The old minimum is position - size * pivot = (10 - 100 * 0.25, 20 - 50 * 0.5) = (-15, -5),
    // the value just passed, so the difference is zero. The log below shows that both setters run
    // even so.
    EXPECT_EQ(node.sizeDelta, (Vector2{100, 50}));
    EXPECT_EQ(node.anchoredPosition, (Vector2{10, 20}));
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"get_anchoredPosition", "get_sizeDelta", "get_pivot", "get_sizeDelta",
                                        "set_sizeDelta", "get_anchoredPosition", "get_pivot", "set_anchoredPosition"}));

    // Moving the lower-left edge by (-5, -10) keeps the upper-right edge.
    rect->set_offsetMin(Vector2{-20, -15});
    // The minimum goes from (-15, -5) to (-20, -15). Subtracting the difference (-5, -10) from the
    // size gives (105, 60), and the position moves by that difference times (1 - pivot), to (6.25,
    // 15).
    EXPECT_EQ(node.sizeDelta, (Vector2{105, 60}));
    EXPECT_EQ(node.anchoredPosition, (Vector2{10 - 5 * 0.75f, 20 - 10 * 0.5f}));
    TakeCalls();
    // The old maximum is position + size * (1 - pivot) = (6.25 + 78.75, 15 + 30) = (85, 45).
    // Passing (89, 47) is a change of (4, 2), which is added to the size.
    rect->set_offsetMax(Vector2{10 - 3.75f + 105 * 0.75f + 4, 15 + 30 + 2});
    EXPECT_EQ(node.sizeDelta, (Vector2{109, 62}));
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"get_anchoredPosition", "get_sizeDelta", "get_pivot", "get_sizeDelta",
                                        "set_sizeDelta", "get_anchoredPosition", "get_pivot", "set_anchoredPosition"}));
}

TEST_F(RectTransformApiTest, InsetsAndSizesFromAParentEdge)
{
    struct Case
    {
        RectTransform::Edge edge;
        int axis;
        float anchor, anchoredPosition;
    };
    // Inset 10, size 50, pivot 0.5 on both axes.
    const Case cases[] = {{RectTransform::Edge::Top, 1, 1, -35},
                          {RectTransform::Edge::Bottom, 1, 0, 35},
                          {RectTransform::Edge::Left, 0, 0, 35},
                          {RectTransform::Edge::Right, 0, 1, -35}};
    for (const Case& c : cases)
    {
        RectFakeNode node;
        // A value that none of the cases produces, so an untouched axis can be told from one that
        // was written.
        node.anchoredPosition = Vector2{7, 7};
        RectTransform* rect = NewRect(node);
        rect->SetInsetAndSizeFromParentEdge(c.edge, 10, 50);
        EXPECT_EQ(node.anchorMin.get_Item(c.axis), c.anchor);
        EXPECT_EQ(node.anchorMax.get_Item(c.axis), c.anchor);
        EXPECT_EQ(node.sizeDelta.get_Item(c.axis), 50);
        EXPECT_EQ(node.anchoredPosition.get_Item(c.axis), c.anchoredPosition);
        // The other axis is left alone.
        EXPECT_EQ(node.anchorMin.get_Item(1 - c.axis), 0.5f);
        EXPECT_EQ(node.sizeDelta.get_Item(1 - c.axis), 100);
        EXPECT_EQ(node.anchoredPosition.get_Item(1 - c.axis), 7);
    }
    // The pivot is read after the size delta was set.
    const std::vector<std::string> calls = TakeCalls();
    const auto setSize = std::find(calls.begin(), calls.end(), "set_sizeDelta");
    // If no size was set, the search starts at the end of the list and finds nothing, so that also
    // fails the check.
    EXPECT_NE(std::find(setSize, calls.end(), "get_pivot"), calls.end());
}

// The size delta is the wanted size minus the part of the parent that lies between the anchors.
TEST_F(RectTransformApiTest, SizesWithCurrentAnchorsSubtractTheParentSpan)
{
    RectFakeNode parentNode;
    parentNode.rect = Rect{0, 0, 200, 100};
    RectTransform* parent = NewRect(parentNode);
    RectFakeNode node;
    node.anchorMin = Vector2{0.25f, 0.0f};
    node.anchorMax = Vector2{0.75f, 1.0f};
    RectTransform* rect = NewRect(node, parent);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
    // Horizontally the anchors span 0.75 - 0.25 = 0.5 of 200, so 150 - 100 = 50. Vertically they
    // span the full 100, so 30 - 100 = -70; a negative delta is valid.
    EXPECT_EQ(node.sizeDelta, (Vector2{50, -70}));

    // Under a plain transform the parent counts as zero-sized.
    transform_fake::TransformFakeNode plainNode;
    auto* plain = Keep(NewWrapper<KavelEngine::Transform>(&plainNode));
    RectFakeNode child;
    child.anchorMax = Vector2{1, 1};
    child.anchorMin = Vector2{0, 0};
    RectTransform* under = NewRect(child, plain);
    EXPECT_EQ(under->GetParentSize(), (Vector2{0, 0}));
    // The anchors span the whole parent, but its size counts as zero, so the requested 40 is
    // stored unchanged: 40 - 0 * 1.
    under->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 40);
    EXPECT_EQ(child.sizeDelta.x, 40);
}

TEST_F(RectTransformApiTest, CornersNeedFourPlacesAndGoCounterclockwise)
{
    RectFakeNode node;
    node.rect = Rect{1, 2, 10, 20};
    RectTransform* rect = NewRect(node);
    auto* three =
        Keep(static_cast<srt::Array<KavelEngine::Vector3>*>(srt::ArrayNew(srt::ClassOf<KavelEngine::Vector3>(), 3)));
    (*three)[0] = KavelEngine::Vector3{9, 9, 9};
    rect->GetWorldCorners(three);
    // A short array produces one log message and no exception. The marker in the first element
    // survives and no rectangle was requested, so the length is checked before any other work.
    EXPECT_EQ(log_fake::LogFakeTake().size(), 1u);
    EXPECT_EQ((*three)[0].x, 9);
    EXPECT_TRUE(TakeCalls().empty());

    auto* four =
        Keep(static_cast<srt::Array<KavelEngine::Vector3>*>(srt::ArrayNew(srt::ClassOf<KavelEngine::Vector3>(), 4)));
    rect->GetLocalCorners(four);
    // The order is lower left, upper left, upper right, lower right. The far sides are 1 + 10 = 11
    // and 2 + 20 = 22.
    const float local[4][2] = {{1, 2}, {1, 22}, {11, 22}, {11, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*four)[i], (KavelEngine::Vector3{local[i][0], local[i][1], 0})) << i;
    // The world corners go through the transform (the fake adds (1, 2, 3)).
    rect->GetWorldCorners(four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*four)[i], (KavelEngine::Vector3{local[i][0] + 1, local[i][1] + 2, 3})) << i;
    EXPECT_TRUE(log_fake::LogFakeTake().empty());
}

TEST_F(RectTransformApiTest, RaysPlanesAndPointsOnTheRectangle)
{
    // A null camera and a wrapper made without a native object must behave alike. In both cases
    // the ray starts at z = -100 and points forward, without the help of a camera.
    for (Camera* camera : {static_cast<Camera*>(nullptr), Keep(NewWrapper<Camera>())})
    {
        const KavelEngine::Ray ray = RectTransformUtility::ScreenPointToRay(camera, Vector2{3, 4});
        EXPECT_EQ(ray.origin, (KavelEngine::Vector3{3, 4, -100}));
        EXPECT_EQ(ray.direction, (KavelEngine::Vector3{0, 0, 1}));
    }

    Plane plane{};
    // The plane is z = 5. A ray parallel to it reports 0, and one starting at z = 9 reports 5 - 9
    // = -4; both count as misses. From z = 1 the distance is 5 - 1 = 4, a hit.
    plane.ctor(KavelEngine::Vector3{0, 0, 2}, KavelEngine::Vector3{0, 0, 5});
    float enter = -1;
    EXPECT_FALSE(plane.Raycast(KavelEngine::Ray{{0, 0, 0}, {1, 0, 0}}, enter));
    EXPECT_EQ(enter, 0);
    EXPECT_FALSE(plane.Raycast(KavelEngine::Ray{{0, 0, 9}, {0, 0, 1}}, enter));
    EXPECT_FLOAT_EQ(enter, -4);
    EXPECT_TRUE(plane.Raycast(KavelEngine::Ray{{0, 0, 1}, {0, 0, 1}}, enter));
    EXPECT_FLOAT_EQ(enter, 4);

    // Through a live camera onto a rectangle 5 ahead, facing it.
    scriptapi_test::FakeNativeObject cameraNative{};
    Camera* camera = Keep(NewWrapper<Camera>(&cameraNative));
    RectFakeNode node;
    node.transform.rotation = KavelEngine::Quaternion{0, 0, 0, 1};
    node.transform.position = KavelEngine::Vector3{0, 0, 5};
    RectTransform* rect = NewRect(node);
    // Starts with a value that is neither expected result, so a call that left the output alone
    // would be noticed.
    Vector2 local{9, 9};
    // The ray goes straight ahead from (30, 40) and meets the rectangle's plane at (30, 40, 5).
    // The local point is (29, 38) once the fake has subtracted its offset and z is dropped.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{30, 40}, camera, local));
    // The fake's world-to-local step subtracts (1, 2, 3).
    EXPECT_EQ(local, (Vector2{29, 38}));
    // A rectangle turned edge-on to the ray is missed: zero out, false.
    node.transform.rotation = KavelEngine::Quaternion{0, 0.70710677f, 0, 0.70710677f};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{30, 40}, camera, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
    EXPECT_EQ(
        RaisedBy([&] { RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, Vector2{}, camera, local); }),
        "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(RectTransformApiTest, UtilityBindingsCrossByAddress)
{
    RectFakeNode node;
    RectTransform* rect = NewRect(node);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2{5, 0}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2{-5, 0}, nullptr));
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2{1.4f, 2.6f}, rect, nullptr), (Vector2{1, 3}));
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(rect, nullptr), (Rect{1, 2, 3, 4}));
    // The entry "adjust point into zero" shows that the result was cleared before its address was
    // passed to the binding.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"contains 5 rect null", "contains -5 null null",
                                                     "adjust point into zero", "adjust rect"}));
    EXPECT_NE(RectTransformUtility::s_Corners, nullptr);
}

// Covers flipping along one axis, with and without positioning and recursion, then swapping the
// axes, and finally a bad axis and a null rectangle.
TEST_F(RectTransformApiTest, FlippingMirrorsOrTransposesChildrenFirst)
{
    RectFakeNode parentNode;
    parentNode.pivot = Vector2{0.3f, 0.7f};
    parentNode.anchorMin = Vector2{0.1f, 0.2f};
    parentNode.anchorMax = Vector2{0.4f, 0.9f};
    parentNode.anchoredPosition = Vector2{5, -6};
    parentNode.sizeDelta = Vector2{11, 22};
    RectTransform* parent = NewRect(parentNode);
    RectFakeNode childNode;
    childNode.pivot = Vector2{0.1f, 0.2f};
    NewRect(childNode, parent);

    // Keeping positioning flips the pivot only; twice restores it exactly.
    RectTransformUtility::FlipLayoutOnAxis(parent, 0, true, false);
    RectTransformUtility::MirrorLayoutOnAxis(parent, 0, true, false);
    EXPECT_EQ(parentNode.pivot, (Vector2{0.3f, 0.7f}));
    EXPECT_EQ(childNode.pivot, (Vector2{0.1f, 0.2f}));
    TakeCalls();

    RectTransformUtility::FlipLayoutOnAxis(parent, 0, false, true);
    EXPECT_FLOAT_EQ(parentNode.pivot.x, 0.7f);
    EXPECT_EQ(parentNode.anchoredPosition, (Vector2{-5, -6}));
    // The anchors trade places as they are mirrored: the new minimum is 1 - 0.4 = 0.6 and the new
    // maximum is 1 - 0.1 = 0.9, so the minimum stays below the maximum.
    EXPECT_FLOAT_EQ(parentNode.anchorMin.x, 0.6f);
    EXPECT_FLOAT_EQ(parentNode.anchorMax.x, 0.9f);
    EXPECT_FLOAT_EQ(childNode.pivot.x, 0.9f);
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    // The child (reached first) is flipped before its parent's pivot is read.
    EXPECT_EQ(calls[0], "get_pivot");
    EXPECT_EQ(calls[1], "set_pivot");
    EXPECT_EQ(childNode.anchorMin.x, 0.5f);

    RectTransformUtility::SwapLayoutAxes(parent, false, false);
    // Swapping exchanges x and y: size (11, 22) becomes (22, 11), and the position (-5, -6) left
    // by the flip becomes (-6, -5).
    EXPECT_EQ(parentNode.sizeDelta, (Vector2{22, 11}));
    EXPECT_EQ(parentNode.anchoredPosition, (Vector2{-6, -5}));

    // Axis 2 raises the indexer's exception before anything changes, in a
    // recursive flip at the first descendant.
    TakeCalls();
    for (bool recursive : {false, true})
    {
        EXPECT_NE(RaisedBy([&] { RectTransformUtility::FlipLayoutOnAxis(parent, 2, false, recursive); }), "");
        // Reads may be logged before the exception. rfind with position 0 can match only at the
        // start of the text, so this rejects exactly the entries that begin with "set_".
        for (const std::string& call : TakeCalls())
            EXPECT_NE(call.rfind("set_", 0), 0u) << call;
    }
    // A null rectangle is left quietly.
    RectTransformUtility::FlipLayoutAxes(nullptr, false, true);
}

TEST_F(RectTransformApiTest, ReapplyHandlersRunInTheOrderAdded)
{
    RectFakeNode node;
    RectTransform* rect = NewRect(node);
    // Sending with no handler added must do nothing; the handler log checked below would show a
    // stray call.
    RectTransform::SendReapplyDrivenProperties(rect);
    RectTransform::add_reapplyDrivenProperties(RectHandler("Second"));
    RectTransform::add_reapplyDrivenProperties(RectHandler("First"));
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(g_RectHandlerCalls, (std::vector<std::string>{"second", "first"}));
    // This delegate is a new object, not the one added earlier, so removal has to match by method
    // and target rather than by identity.
    RectTransform::remove_reapplyDrivenProperties(RectHandler("Second"));
    g_RectHandlerCalls.clear();
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(g_RectHandlerCalls, (std::vector<std::string>{"first"}));
}
} // namespace
