// The script side of the canvas classes on fake engine functions: the
// will-render event, the renderer's overloads that combine bindings and the
// group's raycast filter.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/UI/Canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KavelEngine::Canvas;
using KavelEngine::CanvasGroup;
using KavelEngine::CanvasRenderer;
using KavelEngine::ICanvasRaycastFilter;
using KavelEngine::Vector2;
using kvapi::FromBinding;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// Records handler runs and engine calls in one sequence. SetUp clears it, and tests also clear it
// between steps to look at one step alone.
std::vector<std::string> g_CanvasApiCalls;

// The handlers the event runs.
struct CanvasApiHandlers : srt::Object
{
    KV_CLASS(CanvasApiHandlers);
    static void First() { g_CanvasApiCalls.push_back("first"); }
    static void Second() { g_CanvasApiCalls.push_back("second"); }
    static void Throws()
    {
        // Recorded before the raise, so the trace shows that the handler started.
        g_CanvasApiCalls.push_back("throws");
        srt::Raise("System", "InvalidOperationException", "rebuild failed");
    }
};
void CanvasApiHandlers::RegisterClass(srt::ClassBuilder<CanvasApiHandlers>& c)
{
    c.method<&CanvasApiHandlers::First>("First");
    c.method<&CanvasApiHandlers::Second>("Second");
    c.method<&CanvasApiHandlers::Throws>("Throws");
}
const srt::ImageRegistration kCanvasApiImage[] = {
    [](srt::ImageBuilder& image) { image.add<CanvasApiHandlers>("CanvasApiTest", "Handlers"); },
};
// Runs during static initialization, so the handler class is declared before a fixture starts the
// runtime. SetUp checks the flag.
const bool g_CanvasApiImageAtStart = (srt::DeclareImage("ScriptAPICanvasTests.dll", kCanvasApiImage, 1), true);

// Returns a new delegate on each call, even for the same method. The handlers are static, so there
// is no target object.
Canvas::WillRenderHandler* CanvasApiHandler(const char* method)
{
    return static_cast<Canvas::WillRenderHandler*>(
        srt::DelegateNew(srt::ClassOf<Canvas::WillRenderHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<CanvasApiHandlers>(), method, -1)));
}

// A renderer's engine side: its material slots and texture.
struct CanvasApiRendererNode
{
    // Native addresses of the materials by slot; 0 marks a slot without one.
    std::vector<intptr_t> materials;
    intptr_t texture = 0;
};

// Undoes what NewWrapper did: the test stores the address of its node as the wrapper's native
// pointer, and this casts it back. The wrapper must therefore have been made with a node that is
// still alive.
CanvasApiRendererNode& CanvasApiNodeOf(ScriptingObject* self)
{
    return *reinterpret_cast<CanvasApiRendererNode*>(FromBinding<CanvasRenderer>(self)->m_NativePtr.value);
}
// Gives 0 for a null wrapper, so clearing a slot or texture is stored as "none" instead of
// dereferencing null.
intptr_t CanvasApiNativeOf(ScriptingObject* object)
{
    return object != nullptr ? FromBinding<KavelEngine::Object>(object)->m_NativePtr.value : 0;
}
int32_t CanvasApiGetMaterialCount(ScriptingObject* self)
{
    g_CanvasApiCalls.push_back("get_materialCount");
    return static_cast<int32_t>(CanvasApiNodeOf(self).materials.size());
}
void CanvasApiSetMaterialCount(ScriptingObject* self, int32_t count)
{
    g_CanvasApiCalls.push_back("set_materialCount " + std::to_string(count));
    // Slots added by growing start at 0 and existing ones keep their value. The count must not be
    // negative, as the cast would turn it into a huge size.
    CanvasApiNodeOf(self).materials.resize(static_cast<size_t>(count));
}
void CanvasApiSetMaterial(ScriptingObject* self, ScriptingObject* material, int32_t index)
{
    g_CanvasApiCalls.push_back("SetMaterial " + std::to_string(index));
    // at() throws when the slot does not exist, so the renderer has to raise the count before it
    // sets a material.
    CanvasApiNodeOf(self).materials.at(static_cast<size_t>(index)) = CanvasApiNativeOf(material);
}
void CanvasApiSetTexture(ScriptingObject* self, ScriptingObject* texture)
{
    g_CanvasApiCalls.push_back("SetTexture");
    CanvasApiNodeOf(self).texture = CanvasApiNativeOf(texture);
}
// The answer of the fake below. It is not reset by the fixture, so a test that changes it has to
// put it back.
bool g_CanvasApiBlocks = true;
bool CanvasApiGetBlocksRaycasts(ScriptingObject*)
{
    return g_CanvasApiBlocks;
}

class CanvasApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.CanvasRenderer::get_materialCount", &CanvasApiGetMaterialCount);
        srt::RegisterInternalCall("KavelEngine.CanvasRenderer::set_materialCount", &CanvasApiSetMaterialCount);
        srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SetMaterial", &CanvasApiSetMaterial);
        srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SetTexture", &CanvasApiSetTexture);
        srt::RegisterInternalCall("KavelEngine.CanvasGroup::get_blocksRaycasts", &CanvasApiGetBlocksRaycasts);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_CanvasApiImageAtStart);
        g_CanvasApiCalls.clear();
    }
    // Drops the static event's handlers so they cannot run in the next test, then frees the
    // handles that kept this test's wrappers alive.
    void TearDown() override
    {
        Canvas::willRenderHandlers = nullptr;
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    // Holds a wrapper through a GC handle until TearDown, so a later allocation in the same test
    // cannot cause it to be collected. Returns its argument so that it can wrap a creation in
    // place.
    template <class T> T* Keep(T* wrapper)
    {
        m_Roots.push_back(srt::GCHandleNew(wrapper, false));
        return wrapper;
    }

    std::vector<uint32_t> m_Roots;
};

TEST_F(CanvasApiTest, TheWillRenderEventRunsItsHandlersInSubscriptionOrderUnderBothNames)
{
    // No subscriber: nothing happens.
    Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(g_CanvasApiCalls.empty());

    // The two handlers are added under different event names, yet must end up in one list, in the
    // order they were added.
    Canvas::add_willRenderCanvases(CanvasApiHandler("First"));
    Canvas::add_willRenderHandlers(CanvasApiHandler("Second"));
    Canvas::SendWillRenderCanvases();
    Canvas::ForceUpdateCanvases();
    Canvas::ForceWillRender();
    // Three ways of triggering the event, each running both handlers once, give six entries.
    EXPECT_EQ(g_CanvasApiCalls,
              (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));

    g_CanvasApiCalls.clear();
    // Passes a newly built delegate, not the one that was added, so removal has to match by method
    // rather than by object identity. It also removes a handler through one name while the other's
    // stays.
    Canvas::remove_willRenderCanvases(CanvasApiHandler("First"));
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(g_CanvasApiCalls, (std::vector<std::string>{"second"}));
}

TEST_F(CanvasApiTest, AThrowingHandlerStopsTheRestAndTheExceptionReachesTheCaller)
{
    Canvas::add_willRenderHandlers(CanvasApiHandler("First"));
    Canvas::add_willRenderHandlers(CanvasApiHandler("Throws"));
    Canvas::add_willRenderHandlers(CanvasApiHandler("Second"));
    EXPECT_EQ(RaisedBy([] { Canvas::SendWillRenderCanvases(); }),
              "System.InvalidOperationException: rebuild failed");
    // "first" ran before the exception and is not undone; "second" was subscribed after the
    // raising handler and is never reached.
    EXPECT_EQ(g_CanvasApiCalls, (std::vector<std::string>{"first", "throws"}));
}

TEST_F(CanvasApiTest, TheEngineFindsTheWillRenderMethodByName)
{
    const srt::Class* canvas = srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine", "Canvas");
    ASSERT_NE(canvas, nullptr);
    // The methods differ in their parameters, and -1 serves for all of them because the lookup
    // goes by name.
    for (const char* name : {"SendWillRenderCanvases", "ForceUpdateCanvases", "add_willRenderCanvases"})
        EXPECT_NE(srt::ClassGetMethodByName(canvas, name, -1), nullptr) << name;
    EXPECT_NE(srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine", "UIVertex"), nullptr);
}

TEST_F(CanvasApiTest, SetMaterialWithATextureMakesSlotZeroWhenMissingAndKeepsTheOthers)
{
    struct Case
    {
        size_t slots;
        std::vector<std::string> calls;
    };
    // The count is set to the larger of the current count and 1: 3 stays 3, and 0 becomes 1. The
    // set call is expected even when the count does not change.
    const Case cases[] = {
        {3, {"get_materialCount", "set_materialCount 3", "SetMaterial 0", "SetTexture"}},
        {0, {"get_materialCount", "set_materialCount 1", "SetMaterial 0", "SetTexture"}},
    };
    // Only the addresses matter: they act as three distinct native objects, and the integers are
    // never read.
    int material = 0, texture = 0, other = 0;
    for (const Case& c : cases)
    {
        g_CanvasApiCalls.clear();
        CanvasApiRendererNode node;
        // Fills the slots with a different material, so both the replacement of slot 0 and any
        // unwanted change to the others show up.
        node.materials.assign(c.slots, reinterpret_cast<intptr_t>(&other));
        auto* renderer = Keep(NewWrapper<CanvasRenderer>(&node));
        renderer->SetMaterial(Keep(NewWrapper<KavelEngine::Material>(&material)),
                              Keep(NewWrapper<KavelEngine::Texture>(&texture)));
        EXPECT_EQ(g_CanvasApiCalls, c.calls);
        ASSERT_EQ(node.materials.size(), std::max<size_t>(c.slots, 1));
        EXPECT_EQ(node.materials[0], reinterpret_cast<intptr_t>(&material));
        // Checks slots 1 and 2 in the first case; in the second there is just slot 0, so the loop
        // does nothing.
        for (size_t i = 1; i < node.materials.size(); ++i)
            EXPECT_EQ(node.materials[i], reinterpret_cast<intptr_t>(&other));
        EXPECT_EQ(node.texture, reinterpret_cast<intptr_t>(&texture));
    }
}

TEST_F(CanvasApiTest, AGroupAnswersTheRaycastFilterWithItsBlockingFlagWhateverItIsGiven)
{
    // Made without an engine object, which works here because the fake never looks at the
    // instance.
    auto* group = Keep(NewWrapper<CanvasGroup>());
    ASSERT_TRUE(srt::ObjectIsInstanceOf(group, srt::ClassOf<ICanvasRaycastFilter>()));
    for (bool blocks : {true, false})
    {
        g_CanvasApiBlocks = blocks;
        // One ordinary point and one far off any screen, both with a null camera: neither may
        // influence the answer.
        for (Vector2 point : {Vector2{0, 0}, Vector2{-1e9f, 3}})
        {
            EXPECT_EQ(group->AcceptsRaycast(point, nullptr), blocks);
            // Asks the same question through the interface, which has to reach the group's own
            // implementation.
            EXPECT_EQ(ICanvasRaycastFilter::IsRaycastLocationValid(group, point, static_cast<KavelEngine::Camera*>(nullptr)), blocks);
        }
    }
    // Restores the default, since the flag outlives this test.
    g_CanvasApiBlocks = true;
}
} // namespace
