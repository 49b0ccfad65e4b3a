// Cameras on fake engine functions: value types cross by address without a
// script-heap allocation, the ray casts pass their fixed arguments, and the
// render callbacks run their handlers in order.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The engine's names of the records that cross by address.
struct Vector3f;
// A different type from KavelEngine::Ray. With the using directive below, a plain Ray would be
// ambiguous, so the code writes ::Ray for the engine's record and KavelEngine::Ray for the
// script's.
struct Ray;

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Trace shared by the fakes and the handlers. Tests compare it whole, so an extra, missing or
// reordered call fails them; SetUp empties it.
std::vector<std::string> g_CameraApiCalls;
// What both ray cast fakes return; null stands for a cast that hit nothing.
ScriptingObject* g_CameraApiHit = nullptr;

// Casts each component to int, which drops fractions, so the tests use whole numbers to keep the
// text exact.
std::string CameraApiVector(const Vector3& v)
{
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + "," +
           std::to_string(static_cast<int>(v.z));
}
// Writes (x + 1, y + 2, z + 3) after checking that the result came in zeroed.
void CameraApiConvert(ScriptingObject*, const Vector3f* point, Vector3f* result)
{
    // The engine's record is only declared here, so the fake views the memory as the script's
    // Vector3. This relies on both having the same layout.
    const auto& in = *reinterpret_cast<const Vector3*>(point);
    auto& out = *reinterpret_cast<Vector3*>(result);
    // Logged before the write below, since the trace has to show what the result held on entry.
    g_CameraApiCalls.push_back("convert(" + CameraApiVector(in) + " into " + CameraApiVector(out) + ")");
    out = Vector3{in.x + 1, in.y + 2, in.z + 3};
}
// Uses the point as the origin and a fixed direction. It adds nothing to the trace, which is why
// the conversion test finds five entries after six calls.
void CameraApiToRay(ScriptingObject*, const Vector3f* point, ::Ray* result)
{
    const auto& in = *reinterpret_cast<const Vector3*>(point);
    auto& out = *reinterpret_cast<KavelEngine::Ray*>(result);
    out = KavelEngine::Ray{in, Vector3{0, 0, 1}};
}
// Ignores the camera it is given, so a null camera gets through, and leaves the ray's direction
// out of the trace.
ScriptingObject* CameraApiRaycast(ScriptingObject*, const ::Ray* ray, float distance, int32_t mask, int32_t trigger)
{
    const auto& r = *reinterpret_cast<const KavelEngine::Ray*>(ray);
    g_CameraApiCalls.push_back("3D(" + CameraApiVector(r.origin) + "," + std::to_string(static_cast<int>(distance)) +
                               "," + std::to_string(mask) + "," + std::to_string(trigger) + ")");
    return g_CameraApiHit;
}
ScriptingObject* CameraApiRaycast2D(ScriptingObject*, const ::Ray* ray, float distance, int32_t mask)
{
    const auto& r = *reinterpret_cast<const KavelEngine::Ray*>(ray);
    g_CameraApiCalls.push_back("2D(" + CameraApiVector(r.origin) + "," + std::to_string(static_cast<int>(distance)) +
                               "," + std::to_string(mask) + ")");
    return g_CameraApiHit;
}

// Handlers that note the camera they get; the raising one stops the rest.
struct CameraApiHandlers : srt::Object
{
    KV_CLASS(CameraApiHandlers);
    // The camera of the current test, set in SetUp. Note compares against it by address, so a
    // handler given a different camera or null logs "(other)".
    static inline Camera* s_Expected = nullptr;
    static void Note(const char* name, Camera* camera)
    {
        g_CameraApiCalls.push_back(std::string(name) + (camera == s_Expected ? "(cam)" : "(other)"));
    }
    static void First(Camera* camera) { Note("first", camera); }
    static void Second(Camera* camera) { Note("second", camera); }
    static void Raising(Camera* camera)
    {
        // Logged before raising, so the trace proves that the handler was reached.
        Note("raising", camera);
        srt::RaiseInvalidOperation("handler failed");
    }
};
void CameraApiHandlers::RegisterClass(srt::ClassBuilder<CameraApiHandlers>& c)
{
    // These strings are the names CameraApiHandler looks up; a renamed handler has to change in
    // both places.
    c.method<&CameraApiHandlers::First>("First");
    c.method<&CameraApiHandlers::Second>("Second");
    c.method<&CameraApiHandlers::Raising>("Raising");
}
const srt::ImageRegistration kCameraApiImage[] = {
    [](srt::ImageBuilder& image) { image.add<CameraApiHandlers>("CameraTest", "Handlers"); },
};
// The comma expression declares the image while the program's static objects are being set up,
// before main and thus before a test starts the runtime. The 1 matches the single entry in
// kCameraApiImage.
const bool g_CameraApiImageAtStart = (srt::DeclareImage("ScriptAPICameraTests.dll", kCameraApiImage, 1), true);

// Builds a delegate for a static handler, hence the null target. The method is found by name; the
// -1 is not the handler's parameter count, which is one.
Camera::RenderHandler* CameraApiHandler(const char* method)
{
    return static_cast<Camera::RenderHandler*>(
        srt::DelegateNew(srt::ClassOf<Camera::RenderHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<CameraApiHandlers>(), method, -1)));
}
// The handler named first goes on the left of Combine and is the one expected to run first.
Camera::RenderHandler* CameraApiCombine(const char* first, const char* second)
{
    return static_cast<Camera::RenderHandler*>(
        srt::Delegate::Combine(CameraApiHandler(first), CameraApiHandler(second)));
}

class CameraApiTest : public ::testing::Test
{
protected:
    // All five point conversions share one fake, so a single expected result and trace entry serve
    // them all. The registrations are made once for the whole suite.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &CameraApiConvert);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &CameraApiConvert);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &CameraApiConvert);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &CameraApiConvert);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &CameraApiConvert);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &CameraApiToRay);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry", &CameraApiRaycast);
        RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D", &CameraApiRaycast2D);
    }
    void SetUp() override
    {
        // Has to succeed before NewObject below, which needs the running runtime; a failed
        // assertion leaves SetUp at once.
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_CameraApiImageAtStart);
        g_CameraApiCalls.clear();
        g_CameraApiHit = nullptr;
        m_Camera = kvapi::NewObject<Camera>();
        CameraApiHandlers::s_Expected = m_Camera;
    }
    // The handler fields are static and outlive the test, so handlers left in them would also run
    // in later tests.
    void TearDown() override
    {
        Camera::preCullHandlers = nullptr;
        Camera::preRenderHandlers = nullptr;
        Camera::postRenderHandlers = nullptr;
    }
    Camera* m_Camera = nullptr;
};
} // namespace

// Each conversion hands the engine the point and a zeroed result by address,
// returns what the engine wrote, and allocates nothing on the script heap.
TEST_F(CameraApiTest, ConversionsCrossByAddressWithoutAllocating)
{
    using Conversion = Vector3 (Camera::*)(Vector3);
    const Conversion conversions[] = {&Camera::WorldToScreenPoint, &Camera::WorldToViewportPoint,
                                      &Camera::ViewportToWorldPoint, &Camera::ScreenToWorldPoint,
                                      &Camera::ScreenToViewportPoint};
    // Taken after SetUp has created the camera, so that allocation is not counted against the
    // conversions.
    const uint64_t start = srt::GCAllocationCount();
    for (Conversion conversion : conversions)
    {
        const Vector3 result = (m_Camera->*conversion)(Vector3{10, 20, 30});
        // The fake adds 1, 2 and 3 to the components: 10,20,30 becomes 11,22,33. Getting the input
        // back would mean the engine's result was dropped.
        EXPECT_EQ(CameraApiVector(result), "11,22,33");
    }
    const KavelEngine::Ray ray = m_Camera->ScreenPointToRay(Vector3{4, 5, 6});
    EXPECT_EQ(srt::GCAllocationCount() - start, 0u);
    EXPECT_EQ(g_CameraApiCalls, std::vector<std::string>(5, "convert(10,20,30 into 0,0,0)"));
    EXPECT_EQ(CameraApiVector(ray.origin), "4,5,6");
    EXPECT_EQ(CameraApiVector(ray.direction), "0,0,1");
}

// The 3D cast always passes trigger interaction 0; both return the engine's
// game object.
TEST_F(CameraApiTest, RaycastsPassTheirArgumentsAndTriggerInteractionZero)
{
    auto* target = kvapi::NewObject<GameObject>();
    // The fake stands on the engine side of the binding, so the wrapper has to be handed to it as
    // a ScriptingObject pointer.
    g_CameraApiHit = ToBinding(target);
    const KavelEngine::Ray ray{Vector3{1, 2, 3}, Vector3{0, 0, 1}};
    EXPECT_EQ(Camera::RaycastTry(m_Camera, ray, 50.0f, 7).object(), target);
    EXPECT_EQ(Camera::RaycastTry2D(m_Camera, ray, 60.0f, 9).object(), target);
    g_CameraApiHit = nullptr;
    // A null camera is passed through to the engine function rather than raising in the wrapper,
    // as the third trace entry below confirms.
    EXPECT_EQ(Camera::RaycastTry(nullptr, ray, 50.0f, 7).object(), nullptr);
    // Reads as origin, distance, mask and, for 3D, the trigger value: origin 1,2,3, distance 50,
    // mask 7, trigger 0. The 2D function has no trigger parameter.
    EXPECT_EQ(g_CameraApiCalls, (std::vector<std::string>{"3D(1,2,3,50,7,0)", "2D(1,2,3,60,9)", "3D(1,2,3,50,7,0)"}));
}

// With no handler a Fire member returns at once; combined handlers run in the
// order combined, each with the camera; a raising one stops the rest and its
// exception reaches the caller.
TEST_F(CameraApiTest, RenderCallbacksRunTheirHandlersInOrder)
{
    // Pairs each Fire function with the address of the static field it reads, so one loop can
    // install handlers and fire all three callbacks.
    const struct
    {
        void (*fire)(Camera*);
        Camera::RenderHandler** field;
    } callbacks[] = {
        {&Camera::FireOnPreCull, &Camera::preCullHandlers},
        {&Camera::FireOnPreRender, &Camera::preRenderHandlers},
        {&Camera::FireOnPostRender, &Camera::postRenderHandlers},
    };
    for (const auto& callback : callbacks)
    {
        // Works because the loop variable is a reference into the array; with a copy the pointer
        // difference would be meaningless.
        const int index = static_cast<int>(&callback - callbacks);
        g_CameraApiCalls.clear();
        EXPECT_EQ(scriptapi_test::RaisedBy([&] { callback.fire(nullptr); }), "") << index;
        EXPECT_TRUE(g_CameraApiCalls.empty()) << index;

        *callback.field = CameraApiCombine("First", "Second");
        EXPECT_EQ(scriptapi_test::RaisedBy([&] { callback.fire(m_Camera); }), "") << index;
        EXPECT_EQ(g_CameraApiCalls, (std::vector<std::string>{"first(cam)", "second(cam)"})) << index;

        g_CameraApiCalls.clear();
        *callback.field = CameraApiCombine("Raising", "Second");
        const std::string raised = scriptapi_test::RaisedBy([&] { callback.fire(m_Camera); });
        // The prefix up to and including the colon is 33 characters long, so the type is checked
        // and the message is not.
        EXPECT_EQ(raised.substr(0, 33), "System.InvalidOperationException:") << index;
        EXPECT_EQ(g_CameraApiCalls, std::vector<std::string>{"raising(cam)"}) << index;
        *callback.field = nullptr;
    }
}
