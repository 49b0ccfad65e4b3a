/*
 * Checks how mesh filters, mesh renderers and meshes stay in step: which mesh a renderer caches,
 * which bounds it reports and what its render nodes carry. A test typically builds a mesh with
 * MakeMesh, puts a filter and a renderer on one game object with MakeMeshRenderer, then edits,
 * swaps or destroys the mesh and reads the effect from the renderer, the node queue or the
 * recorded device calls. Each fixture registers its classes before it calls the set-up of the
 * fixture above it. Two static lists, of renderers filled on the main thread and of messages
 * received by probes, outlive a single test and are therefore emptied at set-up.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The last argument is a half-size, not an edge length: Box(0, 5, 0, 2) spans y from 3 to 7.
AABB Box(float cx, float cy, float cz, float e)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(e, e, e));
}

// Centre and extent are compared apart, so a failure tells whether the box moved or changed size.
void ExpectBounds(const AABB& actual, const AABB& expected)
{
    EXPECT_EQ(actual.m_Center, expected.m_Center);
    EXPECT_EQ(actual.m_Extent, expected.m_Extent);
}

// A stored mesh filter from before its field was renamed.
struct StoredOldMeshFilter
{
    PPtr<Mesh> mesh;
    static const char* GetTypeString() { return "MeshFilter"; }
    // The same method describes the layout to TypeTreeBuilder and writes the bytes through
    // BinaryStreamWriter, so the tree and the bytes of the old form can't disagree.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mesh, "m_LodMesh");
    }
};

// A global and not a fixture member, because the node hook is a plain function pointer and has no
// way to reach the fixture.
std::vector<BaseRenderer*> g_MainThreadFilled;
// Notes the renderer and then forwards to AddMeshRenderNodes, so the queue still gets its node and
// the node counts keep their meaning.
void RecordingMainThreadFiller(RenderNodeJobContext& context)
{
    g_MainThreadFilled.push_back(context.GetRenderer());
    AddMeshRenderNodes(context);
}

class MeshRendererTest : public RendererNodeTest<MeshRenderer>
{
protected:
    void SetUp() override
    {
        g_MainThreadFilled.clear();
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                               nullptr);
        RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                               nullptr, &MeshRenderer::CleanupClass);
        RendererNodeTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    // The base goes first, while the recording device is still set, so whatever it releases still
    // finds m_Device.
    void TearDown() override
    {
        RendererNodeTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A loaded mesh whose whole bounds hold its two corner vertices and
    // whose sub-meshes have the given bounds.
    Mesh& MakeMesh(float halfSize, const std::vector<AABB>& subMeshBounds = {Box(0, 0, 0, 1)})
    {
        Mesh* mesh = Produce<Mesh>();
        // The mesh is woken while still empty, so the geometry below arrives as an edit of a
        // loaded mesh and not as loaded data.
        mesh->AwakeAfterLoad(4);
        // Two opposite corners are enough to fix the whole bounds: a halfSize of 10 gives Box(0,
        // 0, 0, 10).
        const Vector3f corners[] = {Vector3f(-halfSize, -halfSize, -halfSize), Vector3f(halfSize, halfSize, halfSize)};
        mesh->SetVertices(corners, 2);
        // The count comes first so that the loop below has entries to fill. An empty list gives a
        // mesh without sub-meshes that still has vertices and whole bounds.
        mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshBounds.size()), false);
        // The sub-mesh bounds are written straight into the payload and need not agree with the
        // vertices. Tests use the difference to tell whether a renderer took sub-mesh bounds or
        // whole bounds.
        SharedMeshData& data = mesh->GetWritableMeshData();
        for (size_t i = 0; i < subMeshBounds.size(); ++i)
            data.m_SubMeshes[i].localAABB = subMeshBounds[i];
        return *mesh;
    }

    // A game object with a filter naming mesh and a renderer with one material.
    MeshRenderer& MakeMeshRenderer(Mesh* mesh, int32_t materials = 1)
    {
        GameObject* gameObject = MakeGameObject("Drawn");
        std::string error;
        auto* filter = static_cast<MeshFilter*>(AddComponent(*gameObject, MeshFilter::kClassID, nullptr, &error));
        // The filter has its mesh before the renderer exists, so the renderer has to pick the mesh
        // up when it is added.
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, MeshRenderer::kClassID, nullptr, &error));
        renderer->SetMaterialCount(materials);
        // An empty material reference is enough for drawing: a renderer made here yields a node as
        // long as it has a mesh.
        for (int32_t i = 0; i < materials; ++i)
            renderer->SetMaterial(PPtr<Material>(), i);
        Track(*renderer);
        return *renderer;
    }
    RecordingGfxDevice m_Device;
};

// Holds a mesh as a collider does, through a node in the mesh's user list,
// and records what the mesh tells it.
class MeshUserProbe : public Component
{
public:
    using Super = Component;
    // Has to differ from the class IDs registered beside it, or the lookup by exact class ID in
    // MakeProbe would be ambiguous.
    static constexpr int32_t kClassID = 249;
    static inline ClassType s_ClassType;
    struct Received
    {
        std::string message;
        std::string gameObject;
        uint64_t data;
        int32_t type;
        // Compares the owner's name alone, so two messages of one probe rank as equal. The sort in
        // TakeReceived depends on that.
        bool operator<(const Received& other) const { return gameObject < other.gameObject; }
        bool operator==(const Received& other) const
        {
            return message == other.message && gameObject == other.gameObject && data == other.data &&
                   type == other.type;
        }
    };
    // Shared by all probes because the message handler is a static function with only the receiver
    // to go by.
    static inline std::vector<Received> s_Received;

    MeshUserProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_MeshUser(*this) {}
    int32_t GetClassID() const override { return kClassID; }

    // The parent's class type must exist before it is passed as the base. The check keeps
    // Component from being registered a second time when another class has already done it.
    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "MeshUserProbe",
                                  static_cast<int32_t>(sizeof(MeshUserProbe)), &ConstructObjectOfClass<MeshUserProbe>,
                                  false);
    }
    // One handler serves all three mesh messages; Record tells them apart by the message ID it is
    // given.
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
            GameObject::RegisterMessageHandler(kClassID, *message, &Record, message->parameterType);
    }
    // This link is the only tie between probe and mesh: the probe keeps no pointer or reference of
    // its own, so a message that arrives must have come through the user list.
    void Hold(Mesh& mesh) { m_MeshUser.SetTarget(mesh.GetUsers()); }

private:
    // Turns the message ID into its name and the receiver into its game object's name, so
    // expectations can be written as text.
    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        s_Received.push_back(
            {GetMessageHandlerPtr()->GetMessageName(messageID), OwnerName(receiver), data.data, data.type});
    }

    UserListNode m_MeshUser;
};

// Adds probes beside the renderers, so a test can see the messages themselves and not just their
// effect on a renderer.
class MeshUsersTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshUserProbe::s_Received.clear();
        RegisterClassCallbacks(MeshUserProbe::kClassID, &MeshUserProbe::RegisterClass, &MeshUserProbe::InitializeClass,
                               nullptr, nullptr);
        MeshRendererTest::SetUp();
    }

    // The component is created along with the game object and then looked up; it receives nothing
    // from the mesh until Hold has linked it.
    MeshUserProbe& MakeProbe(const char* name, Mesh& mesh)
    {
        GameObject* gameObject = MakeGameObject(name, {MeshUserProbe::kClassID});
        auto* probe = static_cast<MeshUserProbe*>(gameObject->QueryComponentExactClassID(MeshUserProbe::kClassID));
        probe->Hold(mesh);
        return *probe;
    }

    // What the probes received since the last call, by game object.
    static std::vector<MeshUserProbe::Received> TakeReceived()
    {
        std::vector<MeshUserProbe::Received> received;
        // The swap leaves the shared list empty, which is what limits the next call to newer
        // messages.
        received.swap(MeshUserProbe::s_Received);
        // The order in which users are told is left open, but the order of messages to one user is
        // not. An unstable sort could exchange the two messages that one probe gets from a
        // bounds-changing edit.
        std::stable_sort(received.begin(), received.end());
        return received;
    }
};

// Covers reading a filter stored under the old field name, the names in the current type trees,
// and a round trip of the renderer's additional-streams reference. If the old name were no longer
// matched, the filter would come back without its mesh.
TEST_F(MeshRendererTest, StoredFieldsReadUnderTheirNamesAndTheOldFilterName)
{
    Mesh& mesh = MakeMesh(1);
    auto* filter = Produce<MeshFilter>();
    StoredOldMeshFilter old{PPtr<Mesh>(&mesh)};
    TypeTree storedTree;
    TypeTreeBuilder builder(kTransferSkipGameObjectReference, storedTree, nullptr, 0);
    builder.Transfer(old, "Base");
    // The old layout holds no game object reference, so the tree, the bytes and the reader all get
    // the flag that leaves it out.
    const StoredBytes stored([&](BinaryStreamWriter& writer) { old.Transfer(writer); },
                             kTransferSkipGameObjectReference);
    ReadObjectConverting(*filter, storedTree, stored, kTransferSkipGameObjectReference);
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), mesh.GetInstanceID());

    // The filter's one field, and the renderer's own field after the renderer's.
    const auto filterTree = BuildObjectTree(*filter);
    const TypeTreeIterator meshField = FindChild(filterTree->Root(), "m_Mesh");
    ASSERT_TRUE(meshField);
    EXPECT_STREQ(meshField.Type(), "PPtr<Mesh>");
    auto* renderer = Produce<MeshRenderer>();
    Track(*renderer);
    renderer->SetAdditionalVertexStreams(PPtr<Mesh>(&mesh));
    const auto rendererTree = BuildObjectTree(*renderer);
    TypeTreeIterator last;
    for (TypeTreeIterator child = rendererTree->Root().Children(); child; child = child.Next())
        last = child;
    EXPECT_STREQ(last.Name(), "m_AdditionalVertexStreams");
    auto* copy = Produce<MeshRenderer>();
    Track(*copy);
    ReadObject(*copy, StoreObject(*renderer, kTransferSkipGameObjectReference), kTransferSkipGameObjectReference);
    EXPECT_EQ(copy->GetAdditionalVertexStreams().GetInstanceID(), mesh.GetInstanceID());
    // The stored ID can be compared right after reading; the cached pointer is looked at once the
    // renderer has been woken.
    copy->AwakeAfterLoad(2);
    EXPECT_EQ(copy->GetCachedAdditionalMesh(), &mesh);
}

// Whichever component comes second has to complete the hand-over: a renderer added later takes the
// mesh from the filter, and a filter loaded later pushes its mesh to the renderer.
TEST_F(MeshRendererTest, FilterAndRendererAddedInEitherOrderShareTheMesh)
{
    Mesh& mesh = MakeMesh(1);
    for (const bool filterFirst : {true, false})
    {
        SCOPED_TRACE(filterFirst);
        GameObject* gameObject = MakeGameObject("Either");
        std::string error;
        MeshFilter* filter = nullptr;
        if (filterFirst)
        {
            filter = static_cast<MeshFilter*>(AddComponent(*gameObject, MeshFilter::kClassID, nullptr, &error));
            filter->SetSharedMesh(PPtr<Mesh>(&mesh));
        }
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, MeshRenderer::kClassID, nullptr, &error));
        Track(*renderer);
        if (!filterFirst)
        {
            // A filter read from a scene tells the renderer when it wakes.
            filter = static_cast<MeshFilter*>(AddComponent(*gameObject, MeshFilter::kClassID, nullptr, &error));
            StoredOldMeshFilter stored{PPtr<Mesh>(&mesh)};
            ReadObject(
                *filter,
                StoredBytes([&](BinaryStreamWriter& w) { stored.Transfer(w); }, kTransferSkipGameObjectReference),
                kTransferSkipGameObjectReference);
            // Reading the filter's fields must not reach over to the renderer yet; the hand-over
            // belongs to the wake-up on the next line.
            EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
            filter->AwakeAfterLoad(2);
        }
        EXPECT_EQ(renderer->GetSharedMesh(), mesh.GetInstanceID());
        EXPECT_EQ(renderer->GetCachedMesh(), &mesh);
        ExpectBounds(renderer->GetLocalAABB(), mesh.GetLocalAABB());
    }
}

// A renderer in a static batch stores one sub-mesh index per material, and its bounds are the box
// around just those sub-meshes of the combined mesh.
TEST_F(MeshRendererTest, StaticBatchBoundsEncloseTheRenderersSubMeshes)
{
    // On x the three sub-meshes span 0 to 2, -3 to -1 and -2 to 2. Indices 0 and 1 together give
    // -3 to 2, so centre -0.5 and half-size 2.5. Indices 0 and 9 take the first and the last: y
    // runs from -1 to 7, so centre 3 and half-size 4.
    Mesh& combined = MakeMesh(10, {Box(1, 0, 0, 1), Box(-2, 0, 0, 1), Box(0, 5, 0, 2)});
    Mesh& empty = MakeMesh(3, {});
    struct Case
    {
        const char* name;
        Mesh* mesh;
        std::vector<int32_t> subsets; // one per material
        AABB expected;
    };
    const Case cases[] = {
        {"one material", &combined, {2}, Box(0, 5, 0, 2)},
        {"two materials", &combined, {0, 1}, AABB(Vector3f(-0.5f, 0, 0), Vector3f(2.5f, 1, 1))},
        {"stored index beyond the sub-meshes takes the last",
         &combined,
         {0, 9},
         AABB(Vector3f(0, 3, 0), Vector3f(2, 4, 2))},
        {"negative stored index takes the first, as draws do", &combined, {-1}, Box(1, 0, 0, 1)},
        {"no sub-meshes", &empty, {4}, Box(0, 0, 0, 0)},
        {"not batched", &combined, {}, Box(0, 0, 0, 10)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshRenderer& renderer = MakeMeshRenderer(c.mesh, std::max<int32_t>(1, static_cast<int32_t>(c.subsets.size())));
        // Setting an index is what makes the renderer part of a batch. The last case has no
        // subsets, so the loop doesn't run and the renderer, which still gets one material,
        // reports the whole bounds.
        for (size_t i = 0; i < c.subsets.size(); ++i)
            renderer.SetSubMeshIndex(static_cast<int32_t>(i), c.subsets[i]);
        renderer.UpdateLocalBounds();
        ExpectBounds(renderer.GetRendererData().localAABB, c.expected);
        // The batch is named by the mesh's instance ID even when the mesh has no sub-meshes; 0
        // means not batched.
        EXPECT_EQ(renderer.GetStaticBatchMeshID(), c.subsets.empty() ? 0 : c.mesh->GetInstanceID());
    }
}

// Sub-mesh indices belong to the combined mesh they were set for, so another mesh has to drop them
// along with the batch ID.
TEST_F(MeshRendererTest, NewMeshAfterStaticBatchingDrawsUnbatchedWithWholeBounds)
{
    Mesh& combined = MakeMesh(10, {Box(1, 0, 0, 1), Box(-2, 0, 0, 1)});
    Mesh& other = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&combined);
    renderer.SetSubMeshIndex(0, 1);
    ExpectBounds(renderer.GetLocalAABB(), Box(-2, 0, 0, 1));
    // Had index 1 survived, it would be clamped to the only sub-mesh of the new mesh and give
    // Box(0, 0, 0, 1) instead of the whole box of half-size 4.
    renderer.SetSharedMesh(other.GetInstanceID());
    EXPECT_FALSE(renderer.IsPartOfStaticBatch());
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), 0);
    ExpectBounds(renderer.GetLocalAABB(), Box(0, 0, 0, 4));
    // Only the main mesh counts: a new additional-streams mesh keeps the bounds clean.
    renderer.GetLocalAABB();
    renderer.SetAdditionalVertexStreams(PPtr<Mesh>(&combined));
    EXPECT_FALSE(renderer.GetRendererData().boundsDirty);
}

TEST_F(MeshRendererTest, MeshEditsDirtyTheBoundsTheNextCullingSees)
{
    Mesh& mesh = MakeMesh(1);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    // The renderer needs a scene node first, since one of the two dirty marks checked below lives
    // there.
    Renderer::ProcessPendingRenderers(true);
    ASSERT_TRUE(renderer.IsInScene());
    // Both marks are cleared, the node's by hand and the renderer's by a bounds query, so that
    // only the edit can set them again.
    Scene().GetSceneNode(renderer.GetSceneHandle()).boundsDirty = 0;
    renderer.GetWorldAABB();
    const Vector3f bigger[] = {Vector3f(-3, -3, -3), Vector3f(3, 3, 3), Vector3f(0, 0, 0)};
    // Nothing is called on the renderer. It learns of the edit as a user of the mesh, and has to
    // mark both itself and its scene node.
    mesh.SetVertices(bigger, 3);
    EXPECT_TRUE(renderer.GetRendererData().boundsDirty);
    EXPECT_EQ(Scene().GetSceneNode(renderer.GetSceneHandle()).boundsDirty, 1);
    // The game object was never moved, so the world bounds equal the new local ones.
    ExpectBounds(renderer.GetWorldAABB(), Box(0, 0, 0, 3));
}

// A renderer outlives its mesh: it has to forget the pointer, produce no nodes and report empty
// bounds, then draw again once it is given another mesh.
TEST_F(MeshRendererTest, DestroyedMeshLeavesTheRendererDrawingNothing)
{
    Mesh& mesh = MakeMesh(1);
    Mesh& next = MakeMesh(2);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    DestroySingleObject(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    // FillRenderNode is called by hand, so the test provides a node slot and scratch pages itself.
    // The result -1 means that no node was written.
    PerThreadPageAllocator scratch(m_Queue.GetPageAllocator());
    m_Queue.GetNodeArray().resize_uninitialized(1);
    EXPECT_EQ(renderer.FillRenderNode(m_Queue, {&renderer, 0.0f, 0, &scratch}), -1);
    EXPECT_EQ(Build({&renderer}), 0u);
    ExpectBounds(renderer.GetLocalAABB(), Box(0, 0, 0, 0));

    renderer.SetSharedMesh(next.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), &next);
    EXPECT_EQ(Build({&renderer}), 1u);
    // A destroyed renderer leaves the mesh's users.
    EXPECT_EQ(next.GetUsers().GetCount(), 1);
    renderer.RemoveFromScene();
    DestroySingleObject(&renderer);
    EXPECT_EQ(next.GetUsers().GetCount(), 0);
    // The last Build left a node whose renderer is now gone, so the queue is emptied here and not
    // left to tear-down.
    m_Queue.Cleanup();
}

// Three renderers share one mesh and differ in one respect each: additional streams, static
// batching with two materials, and shadow casting turned off. One node per renderer is expected,
// also for the one with two materials.
TEST_F(MeshRendererTest, NodesCarryTheMeshTheBatchIdAndTheirFlags)
{
    Mesh& mesh = MakeMesh(1, {Box(0, 0, 0, 1), Box(0, 0, 0, 1)});
    Mesh& streams = MakeMesh(1);
    MeshRenderer& plain = MakeMeshRenderer(&mesh);
    plain.SetAdditionalVertexStreams(PPtr<Mesh>(&streams));
    MeshRenderer& batched = MakeMeshRenderer(&mesh, 2);
    batched.SetSubMeshIndex(0, 0);
    batched.SetSubMeshIndex(1, 1);
    MeshRenderer& noShadows = MakeMeshRenderer(&mesh);
    // Clears only the shadow bits; the renderer then appears without options but drops out when
    // just shadow casters are asked for.
    noShadows.GetRendererData().flags &= ~kShadowCastingMask;
    struct Case
    {
        uint32_t options;
        std::vector<MeshRenderer*> expected;
    };
    const Case cases[] = {{0, {&plain, &batched, &noShadows}}, {kRenderNodeShadowCastersOnly, {&plain, &batched}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(Build({&plain, &batched, &noShadows}, c.options), c.expected.size());
        for (uint32_t i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Queue.GetNode(i);
            auto* renderer = static_cast<MeshRenderer*>(static_cast<Renderer*>(node.renderer));
            EXPECT_EQ(renderer, c.expected[i]);
            const bool isBatched = renderer == &batched;
            EXPECT_EQ(node.meshSortID, mesh.GetMeshID());
            // Batching shows in two fields: the batch ID is the mesh's instance ID instead of 0,
            // and the draw flags lose the bit of value 2.
            EXPECT_EQ(node.staticBatchID, isBatched ? mesh.GetInstanceID() : 0);
            EXPECT_EQ(node.drawFlags, isBatched ? 1u : 3u);
            EXPECT_EQ(node.drawCallback, &DrawMeshNode);
            EXPECT_EQ(node.batchDrawCallback, &DrawMeshNodeBatch);
            EXPECT_EQ(node.cleanupCallback, &CleanupMeshNode);
            const auto& data = *static_cast<const MeshRenderingNodeData*>(node.customData);
            EXPECT_EQ(data.meshData, &mesh.GetSharedMeshData());
            // Only the renderer with additional streams carries a second mesh's data; for the
            // others the pointer has to be null.
            EXPECT_EQ(data.additionalMeshData != nullptr, renderer == &plain);
            EXPECT_EQ(data.rendererInstanceID, renderer->GetInstanceID());
        }
    }
    // The nodes keep the mesh data alive while the mesh is edited.
    const SharedMeshData* before = &mesh.GetSharedMeshData();
    // The edit has to go to a fresh payload, because the queued nodes still hold the old one.
    // Writing in place would change geometry that is already waiting to be drawn.
    const Vector3f moved[] = {Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    mesh.SetVertices(moved, 2);
    EXPECT_NE(&mesh.GetSharedMeshData(), before);
    EXPECT_EQ(static_cast<const MeshRenderingNodeData*>(m_Queue.GetNode(0).customData)->meshData, before);
}

// Each case makes one thing pending and checks who fills the node. A job may only fill a renderer
// that needs no upload, no bounds refresh and no material preparation.
TEST_F(MeshRendererTest, JobFillerLeavesUploadsDirtyBoundsAndUnreadyMaterialsToTheMainThread)
{
    // With the recording filler in the main-thread slot beside the threaded one, a renderer in
    // g_MainThreadFilled is one that the job left alone.
    RegisterRenderNodeHooks(kRendererMesh, &RecordingMainThreadFiller, &AddMeshRenderNodesThreaded, nullptr, nullptr);
    Mesh& clean = MakeMesh(1);
    Mesh& edited = MakeMesh(1);
    Mesh& streams = MakeMesh(1);
    // Serves the last case, the one whose material is not ready; the other cases use material 7.
    m_Materials->Add(8, 2000, true, false);
    struct Case
    {
        const char* name;
        Mesh* mesh;
        Mesh* additional;
        bool dirtyBounds;
        InstanceID material;
        bool deferred;
    };
    const Case cases[] = {
        {"ready", &clean, nullptr, false, 7, false},
        {"mesh upload pending", &edited, nullptr, false, 7, true},
        {"additional-streams upload pending", &clean, &streams, false, 7, true},
        {"bounds dirty", &clean, nullptr, true, 7, true},
        {"material not ready", &clean, nullptr, false, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every mesh is uploaded before each case, so nothing pending is carried over from the
        // case before.
        for (Mesh* mesh : {&clean, &edited, &streams})
            mesh->CreateMesh();
        MeshRenderer& renderer = MakeMeshRenderer(c.mesh);
        renderer.SetMaterial(PPtr<Material>(c.material), 0);
        renderer.SetAdditionalVertexStreams(PPtr<Mesh>(c.additional));
        renderer.RefreshBoundsIfDirty();
        if (c.mesh == &edited)
            edited.SetChannelsDirty(1, false);
        if (c.additional != nullptr)
            streams.SetChannelsDirty(1, false);
        // Cleans the bounds again after the channels were marked, so an upload case is deferred
        // for its upload alone. Only then does the dirty-bounds case mark them.
        renderer.RefreshBoundsIfDirty();
        if (c.dirtyBounds)
            renderer.BoundsChanged();
        g_MainThreadFilled.clear();
        // A node comes out in every case; what differs is whether the main-thread filler had to
        // run.
        EXPECT_EQ(Build({&renderer}), 1u);
        EXPECT_EQ(g_MainThreadFilled.size(), c.deferred ? 1u : 0u);
        // The main thread uploaded and refreshed what was pending.
        EXPECT_FALSE(c.mesh->IsDirty());
        EXPECT_FALSE(streams.IsDirty());
        EXPECT_FALSE(renderer.GetRendererData().boundsDirty);
    }
}
} // namespace

namespace
{
// One callback draws both instances, so it has to set each node's matrix right before that node's
// draw.
TEST_F(MeshRendererTest, BatchDrawDrawsEachInstanceUnderItsOwnMatrix)
{
    Mesh& mesh = MakeMesh(1, {Box(0, 0, 0, 1), Box(0, 0, 0, 1)});
    MeshRenderer& left = MakeMeshRenderer(&mesh);
    MeshRenderer& right = MakeMeshRenderer(&mesh);
    left.GetGameObject().QueryTransform()->SetPosition(Vector3f(-2, 0, 0));
    right.GetGameObject().QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    ASSERT_EQ(Build({&left, &right}), 2u);
    ShaderChannelBindings channels;
    channels.Bind(kVertexChannelPosition, 0);
    // The first number of each pair is the node index, which is why the matrix of node 0 is
    // expected before that of node 1.
    const BatchInstance instances[] = {{0, 1}, {1, 0}};
    BatchDrawRequest request = {};
    request.instances = instances;
    request.count = 2;
    // Drops the calls recorded so far, so that only those of the batch draw are compared.
    m_Device.calls.clear();
    m_Queue.GetNode(0).batchDrawCallback(m_Queue, request, &channels);
    // Keeps matrix and draw calls and cuts a draw down to its name, since only the order matters.
    // Searching backwards from position 0 makes each test a prefix match.
    std::vector<std::string> matricesAndDraws;
    for (const std::string& call : m_Device.calls)
        if (call.rfind("SetWorldMatrix", 0) == 0)
            matricesAndDraws.push_back(call);
        else if (call.rfind("DrawBuffers", 0) == 0)
            matricesAndDraws.push_back("DrawBuffers");
    // Rebuilds the text the device records for a matrix: a hash over 64 bytes, which are the
    // sixteen floats.
    const auto matrixOf = [&](uint32_t node)
    { return "SetWorldMatrix " + RecordingGfxDevice::Hash(m_Queue.GetNode(node).worldMatrix.GetPtr(), 64); };
    // If both matrices hashed alike, the order check below could not tell the nodes apart.
    EXPECT_NE(matrixOf(0), matrixOf(1));
    EXPECT_EQ(matricesAndDraws, (std::vector<std::string>{matrixOf(0), "DrawBuffers", matrixOf(1), "DrawBuffers"}));
}
} // namespace

// Follows one filter through several meshes. After each step the renderer's mesh ID, cached
// pointer, bounds and place in the user lists must all agree.
TEST_F(MeshRendererTest, TheFilterHandsEachNewMeshToItsRenderer)
{
    Mesh& first = MakeMesh(1);
    Mesh& second = MakeMesh(2);
    MeshRenderer& renderer = MakeMeshRenderer(&first);
    auto* filter =
        static_cast<MeshFilter*>(renderer.GetGameObjectPtr()->QueryComponentExactClassID(MeshFilter::kClassID));
    ASSERT_NE(filter, nullptr);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Mesh* expected;
    };
    // The steps run in order on the same pair, each starting from the state the one before left:
    // second, second again, none, first.
    const Step steps[] = {
        {"the filter names another mesh", [&] { filter->SetSharedMesh(PPtr<Mesh>(&second)); }, &second},
        {"the renderer was given another mesh: the filter's wins at the hand-over",
         [&]
         {
             // This bypasses the filter, which still names the second mesh, so its hand-over puts
             // that one back.
             renderer.SetSharedMesh(first.GetInstanceID());
             filter->AssignMeshToRenderer();
         },
         &second},
        {"no mesh", [&] { filter->SetSharedMesh(PPtr<Mesh>()); }, nullptr},
        {"a mesh again", [&] { filter->SetSharedMesh(PPtr<Mesh>(&first)); }, &first},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(renderer.GetSharedMesh(), step.expected != nullptr ? step.expected->GetInstanceID() : 0);
        EXPECT_EQ(renderer.GetCachedMesh(), step.expected);
        ExpectBounds(renderer.GetLocalAABB(),
                     step.expected != nullptr ? step.expected->GetLocalAABB() : Box(0, 0, 0, 0));
        // The renderer uses only the mesh it draws.
        EXPECT_EQ(first.GetUsers().GetCount(), step.expected == &first ? 1 : 0);
        EXPECT_EQ(second.GetUsers().GetCount(), step.expected == &second ? 1 : 0);
    }
}

// A mesh tells all its users and nobody else: the probe on the other mesh must not show up in any
// of the expected lists.
TEST_F(MeshUsersTest, MeshMessagesReachEveryUserWithTheMesh)
{
    Mesh& mesh = MakeMesh(1);
    Mesh& other = MakeMesh(1);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    MakeProbe("First", mesh);
    MakeProbe("Second", mesh);
    MakeProbe("Elsewhere", other);
    // Messages carry the mesh's address as a 64-bit number; going through uintptr_t keeps the
    // conversion right for any pointer size.
    const uint64_t meshData = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&mesh));
    using Received = MeshUserProbe::Received;
    // Builds the list in the order TakeReceived sorts it, by probe and then by sending order. Two
    // messages therefore give four entries, both for First and then both for Second.
    auto toBoth = [&](std::vector<const char*> messages)
    {
        std::vector<Received> expected;
        for (const char* user : {"First", "Second"})
            for (const char* message : messages)
                expected.push_back({message, user, meshData, Mesh::kClassID});
        return expected;
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<const char*> messages;
    };
    const Vector3f bigger[] = {Vector3f(-2, -2, -2), Vector3f(2, 2, 2), Vector3f(0, 0, 0)};
    const Case cases[] = {
        {"modified", [&] { mesh.NotifyUsers(kOnDidModifyMesh); }, {"OnDidModifyMesh"}},
        {"bounds", [&] { mesh.NotifyUsers(kOnDidModifyMeshBounds); }, {"OnDidModifyMeshBounds"}},
        {"an edit that changes the bounds",
         [&] { mesh.SetVertices(bigger, 3); },
         {"OnDidModifyMesh", "OnDidModifyMeshBounds"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Asking for the bounds cleans them, so the dirty flag checked after the act must come
        // from this case's message.
        renderer.GetLocalAABB();
        ASSERT_FALSE(renderer.GetRendererData().boundsDirty);
        c.act();
        EXPECT_EQ(TakeReceived(), toBoth(c.messages));
        EXPECT_TRUE(renderer.GetRendererData().boundsDirty) << "the renderer is a user too";
    }

    // Destruction tells every user once and leaves no links behind.
    DestroySingleObject(&mesh);
    EXPECT_EQ(TakeReceived(), toBoth({"OnDidModifyMeshDelete"}));
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    // The other mesh still has its own probe, so exactly one message arrives; destroying one mesh
    // must not cut links to another.
    other.NotifyUsers(kOnDidModifyMesh);
    EXPECT_EQ(TakeReceived().size(), 1u);
}
