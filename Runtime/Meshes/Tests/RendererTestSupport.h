#pragma once

// A small concrete renderer and a fixture with game objects, the tag manager
// and the renderer scene, for the renderer component tests. Test code only.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Its local bounds are set by the test; it records the visibility messages
// its game object gets and can run a hook while the scene registration is
// refreshed.
class TestRendererComponent : public Renderer
{
public:
    using Super = Renderer;
    static constexpr int32_t kClassID = 254;
    static inline ClassType s_ClassType;
    static inline std::function<void(TestRendererComponent&)> s_RefreshHook;

    TestRendererComponent(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    int32_t GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        if (Object::GetClassType(Renderer::kClassID) == nullptr)
            Renderer::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Renderer::s_ClassType, "TestRendererComponent",
                                  static_cast<int32_t>(sizeof(TestRendererComponent)),
                                  &ConstructObjectOfClass<TestRendererComponent>, false);
    }
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(kClassID, kOnBecameVisible, &Record, kMessageParamNone);
        GameObject::RegisterMessageHandler(kClassID, kOnBecameInvisible, &Record, kMessageParamNone);
    }

    void UpdateLocalBounds() override { m_RendererData.localAABB = localBounds; }
    void RefreshSceneRegistration() override
    {
        Renderer::RefreshSceneRegistration();
        if (s_RefreshHook)
            s_RefreshHook(*this);
    }

    AABB localBounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1));

private:
    static void Record(Object* receiver, int32_t messageID, MessageData&)
    {
        Deliveries().push_back({GetMessageHandlerPtr()->GetMessageName(messageID), OwnerName(receiver), 0});
    }
};

class RendererTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        TestRendererComponent::s_RefreshHook = nullptr;
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(TestRendererComponent::kClassID, &TestRendererComponent::RegisterClass,
                               &TestRendererComponent::InitializeClass, nullptr, nullptr);
        GameObjectTest::SetUp();
        m_Tags = Produce<TagManager>();
        SetManagerInContext(ManagerContext::kTagManager, m_Tags);
        ASSERT_NE(GetRendererScene(), nullptr);
    }
    void TearDown() override
    {
        TestRendererComponent::s_RefreshHook = nullptr;
        // Renderers leave the scene before they go, as deactivation does.
        for (TestRendererComponent* renderer : m_Renderers)
            renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
    }

    // A renderer on a new game object, awake as the engine adds it.
    TestRendererComponent& MakeRenderer(const char* name, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, {TestRendererComponent::kClassID}, active);
        auto* renderer = static_cast<TestRendererComponent*>(
            gameObject->QueryComponentExactClassID(TestRendererComponent::kClassID));
        m_Renderers.push_back(renderer);
        return *renderer;
    }
    // A renderer with no game object, as a reader fills one.
    TestRendererComponent& MakeDetachedRenderer()
    {
        auto* renderer = Produce<TestRendererComponent>();
        m_Renderers.push_back(renderer);
        return *renderer;
    }

    static RendererScene& Scene() { return *GetRendererScene(); }

    TagManager* m_Tags = nullptr;
    std::vector<TestRendererComponent*> m_Renderers;
};

// Builds the queue afresh over the renderers, all visible, through the
// scheduled node jobs; returns the node count.
template <class RendererClass>
uint32_t BuildRenderNodes(RenderNodeQueue& queue, const std::vector<RendererClass*>& renderers, uint32_t options = 0)
{
    queue.Cleanup();
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> indices;
    for (RendererClass* r : renderers)
    {
        nodes.push_back({r, 0, -1, 0, 0, 0, 0, 0, 0});
        bounds.push_back(AABB());
        indices.push_back(static_cast<uint32_t>(indices.size()));
    }
    SceneNodeArray arrays[kVisibleListCount] = {};
    IndexList lists[kVisibleListCount] = {};
    arrays[kVisibleDynamic] = {bounds.data(), nodes.data(), static_cast<uint32_t>(nodes.size())};
    lists[kVisibleDynamic] = {indices.data(), static_cast<uint32_t>(indices.size()),
                              static_cast<uint32_t>(indices.size())};
    FinishRenderNodeJobs(ScheduleRenderNodeJobs(queue, arrays, lists, nullptr, options));
    return queue.GetNodeCount();
}

// Renderers of one class that fill render nodes: material 7 ready, a queue,
// and the renderers made, which leave the scene before the objects go.
template <class RendererClass> class RendererNodeTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_Materials = std::make_unique<FakeMaterials>();
        m_Materials->Add(7);
    }
    void TearDown() override
    {
        for (RendererClass* renderer : m_Tracked)
            if (Object::IDToPointer(m_IDs[renderer]) != nullptr)
                renderer->RemoveFromScene();
        m_Queue.Cleanup();
        m_Materials.reset();
        ClearRenderNodeHooks();
        RendererTest::TearDown();
    }
    void Track(RendererClass& renderer)
    {
        m_Tracked.push_back(&renderer);
        m_IDs[&renderer] = renderer.GetInstanceID();
    }
    uint32_t Build(const std::vector<RendererClass*>& renderers, uint32_t options = 0)
    {
        return BuildRenderNodes(m_Queue, renderers, options);
    }

    std::unique_ptr<FakeMaterials> m_Materials;
    RenderNodeQueue m_Queue{kMemTempJobAlloc};
    std::vector<RendererClass*> m_Tracked;
    std::map<RendererClass*, InstanceID> m_IDs;
};
